#pragma once

#include <filesystem>
#include <optional>

// The file of the engine library itself. At load it is taken from the loader (the
// object that holds one of the library's own functions); the library's entry points
// may set it again, and tests point it at a temporary tree.
namespace AM_LibraryModule
{
void setModulePath(const std::filesystem::path& file);
std::filesystem::path modulePath();
} // namespace AM_LibraryModule

// The canonical path of the library file; no value when it is unknown or missing.
std::optional<std::filesystem::path> getBinaryPath();
