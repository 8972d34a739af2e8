#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace AM_Presets
{

// The extension stored as format code (column format of main.presets): 1 ".kpz",
// 2 ".nksf", 3 ".aupreset", 4 ".fxp", 5 ".vstpreset", 6 ".nksfx", 7 ".tfx"; any other code
// gives an empty text.
std::string extensionFromFormat(std::int64_t format);

// The format code the library stores for a path or a bare extension ("fxp" and ".fxp" alike):
// 1, 3, 4, 5 or 7, compared case-sensitively; 0 for anything else, ".nksf" and ".nksfx"
// included, which the library never holds.
std::int64_t formatFromExtension(std::string_view text);

// True for the extensions of every preset kind the library knows, stored or not
// (case-sensitive, so "X.KPZ" is none).
bool isPresetFileExtension(const std::filesystem::path& path);

} // namespace AM_Presets
