#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_Files/NKS_Preset.h"

// The entry to NKS preset files for code that does not want the chunk model: the engine's
// preset loader (through a hook of plain function pointers, since the engine links below
// this library) and the preset lists' import and export.
namespace NKS_PresetIO
{
// Decodes a whole NKS file image. `pluginId` is the "VST.magic" assumed when the file's
// "PLID" chunk carries none. Throws the AM_Exception classes (not an NKS file, a missing
// chunk, broken or invalid content) and msgpack-c's errors, all std::exception.
NKS_Preset read(const std::uint8_t* bytes, std::size_t size, std::int32_t pluginId);
NKS_Preset readFile(const std::filesystem::path& path, std::int32_t pluginId);

// Encodes a preset as an NKS file image with the chunks "NISI", "NICA", "PLID", "PCHK",
// each of version 1. Throws when the preset is not valid NKS (missing name, vendor,
// device type, bank chain or pages, neighbouring equal sections).
std::vector<std::uint8_t> write(const NKS_Preset& preset);
// write, then stores the image at the path; an existing file stays as it was on failure.
void writeFile(const std::filesystem::path& path, const NKS_Preset& preset);

// The hooks' shape: nothing is thrown across them. On failure they return false and put
// the exception's text into `error` (to be logged by the caller).
using PluginStateReader = bool (*)(const std::uint8_t* bytes, std::size_t size, std::int32_t pluginId,
                                   std::string& pluginState, std::string& error);
using PresetReader = bool (*)(const std::uint8_t* bytes, std::size_t size, std::int32_t pluginId,
                              NKS_Preset& preset, std::string& error);
using PresetWriter = bool (*)(const NKS_Preset& preset, std::vector<std::uint8_t>& bytes, std::string& error);

// The plug-in state of an NKS file image: what the engine's preset loader hands to
// setStateInfo.
bool readPluginState(const std::uint8_t* bytes, std::size_t size, std::int32_t pluginId,
                     std::string& pluginState, std::string& error) noexcept;
bool readPreset(const std::uint8_t* bytes, std::size_t size, std::int32_t pluginId, NKS_Preset& preset,
                std::string& error) noexcept;
bool writePreset(const NKS_Preset& preset, std::vector<std::uint8_t>& bytes, std::string& error) noexcept;
} // namespace NKS_PresetIO
