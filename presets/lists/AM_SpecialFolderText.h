#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/lists/AM_ModulePresetList.h"

// Texts the special folders show: looked up in the list's editor locale, with named
// "{argument}" places filled in; and the dropped paths they hand back, as UTF-8.
namespace AM_SpecialFolderText
{

inline std::string localised(const ModulePresetList& list, const char* key)
{
    return AM_Locale::getString(list.viewMan() ? list.viewMan()->locale() : nullptr, key);
}

inline std::string filled(std::string text, const std::vector<std::pair<std::string, std::string>>& arguments)
{
    for (const auto& [key, value] : arguments)
        if (const auto at = text.find("{" + key + "}"); at != std::string::npos) text.replace(at, key.size() + 2, value);
    return text;
}

inline std::vector<std::string> utf8Paths(const std::vector<std::u16string>& paths)
{
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const std::u16string& p : paths)
        out.push_back(AM_STD::wideToUtf8(p));
    return out;
}

} // namespace AM_SpecialFolderText
