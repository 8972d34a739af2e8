#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Plain functions the product's installer finds by name in the engine library and calls
// while it installs. They take and return only plain values; wide strings are UTF-16
// and 8-bit strings UTF-8 on this platform. No exception leaves them: one is logged and the
// call answers 0, an empty text or nothing.
#define AM_INSTALLER_EXPORT extern "C" __attribute__((visibility("default")))

// Logging probes: "HELLO WORLD!" and "Log: <text>".
AM_INSTALLER_EXPORT void Function1() noexcept;
AM_INSTALLER_EXPORT void Function2(const char16_t* text) noexcept;
// 1 when the current user may write into the folder that would hold path (the nearest
// existing ancestor folder), else 0. Never throws.
AM_INSTALLER_EXPORT std::int32_t checkWritePermissions(const char16_t* path) noexcept;
// The target of a shortcut, or an empty text. The result is a process-wide buffer that
// the next call overwrites; one thread at a time.
AM_INSTALLER_EXPORT const char* resolveShortcut(const char16_t* path) noexcept;
AM_INSTALLER_EXPORT std::int32_t getBuildNo() noexcept;
// The product name of entry index of the product table, as the engine reports it, or an
// empty text when there is no such entry or no engine has installed its table.
AM_INSTALLER_EXPORT const char* getPlugName(std::int32_t index) noexcept;

constexpr std::int32_t kAM_BuildNumber = 23941;

// The engine installs the source of getPlugName's answers.
using AM_PlugNameSource = const char* (*)(std::int32_t index);
void setPlugNameSource(AM_PlugNameSource source);

// How checkWritePermissions asks the system whether a folder is writable for the
// effective user; tests install their own. Answers true when writing is allowed.
using AM_WriteAccessCheck = bool (*)(const std::filesystem::path& folder);
AM_WriteAccessCheck setWriteAccessCheck(AM_WriteAccessCheck check);

// The text of a component result code: the calling thread's error description when one
// was set, a fixed text for interface-specific codes, else the system's message (empty
// when there is none).
std::string hresultText(std::int32_t code);
// Sets (or with an empty text clears) the calling thread's error description.
void setErrorInfoText(const std::string& text);
