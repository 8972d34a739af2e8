#pragma once

// The preset library keeps its paths as UTF-16 text (the editor as wide text); these are such
// a path as the file system takes it, and a file system path as UTF-16 text (bytes that are
// no UTF-8 each become one character, as utf8ToWideLenient reads them).

#include <filesystem>
#include <string>
#include <string_view>

#include "ObjectLibrary/AM_STD_String.h"

namespace AM_STD
{
inline std::filesystem::path pathOfWide(std::u16string_view wide)
{
    return std::filesystem::path(wideToUtf8(wide));
}

inline std::filesystem::path pathOfWide(std::wstring_view wide)
{
    return std::filesystem::path(wideToUtf8(wide));
}

inline std::u16string wideOfPath(const std::filesystem::path& path)
{
    return utf8ToWideLenient(path.string());
}
} // namespace AM_STD
