#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// The directory finder belongs to the platform layer, which links above this library.
// Code down here that keeps files in the product's folders asks through this hook; the
// platform layer installs its finder when it is loaded, and tests may install their own.
using AM_DirectoryFinder = std::optional<std::filesystem::path> (*)(std::int32_t type, std::int32_t domain,
                                                                    std::string_view maker,
                                                                    std::string_view product,
                                                                    std::string_view subName,
                                                                    std::int32_t createMode);

// Installs the finder and returns the one it replaces (none at first).
AM_DirectoryFinder setDirectoryFinder(AM_DirectoryFinder finder);

// Asks the installed finder; no value when none is installed or it finds nothing.
std::optional<std::filesystem::path> findDirectory(std::int32_t type, std::int32_t domain,
                                                   std::string_view maker, std::string_view product,
                                                   std::string_view subName, std::int32_t createMode);
