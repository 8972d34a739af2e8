#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Naming files the user sees: finding a free name by counting, joining folder, name and
// extension, and keeping the characters out of names that presets may not carry. Names
// are UTF-8; paths are made from them unchanged (file names are UTF-8 bytes here).
namespace AM_STD
{
namespace fs = std::filesystem;

// The file name for a counter, such as "{} {}" of the name and the counter.
using NameMaker = std::function<std::string(std::int32_t counter)>;

// The first free one of: folder/name, then folder/maker(1) up to folder/maker(9998).
// Never throws: when all are taken (or a test of the file system fails) it logs the
// reason and gives no value.
std::optional<fs::path> uniquePath(const fs::path& folder, const std::string& name, const NameMaker& maker);

inline constexpr std::size_t kNoLengthLimit = std::numeric_limits<std::size_t>::max();

// The first free folder/(prefix + number + extension), continuing a number that ends the
// name ("Pad 007" tries "Pad 007.kpz", then "Pad 008.kpz", keeping the zero fill) or
// starting at 2 ("Pad" tries "Pad 2.kpz"). File names stay below `maxLength` bytes: the
// prefix loses bytes from its end, whole UTF-8 characters only. When number and
// extension alone reach the limit the result is empty and the reason logged. An error
// of the file system's existence test is thrown (std::filesystem::filesystem_error).
fs::path parseNumberSuffix(const fs::path& folder, const std::string& name, std::size_t maxLength,
                           const std::string& extension);

// folder/(name + extension), with a '.' between them unless the extension brings its own.
// An empty extension adds nothing.
fs::path makeFilePath(const fs::path& folder, const std::string& name, const std::string& extension);

// True when the name holds none of the 11 characters presets may not carry in their names
// (" % * / : < = > ? \ |); bytes of other characters, control characters included, pass.
bool findInvalidNameCharacter(std::string_view name);
// A copy with each of those characters replaced by a blank.
std::string sanitizeName(std::string_view name);

} // namespace AM_STD
