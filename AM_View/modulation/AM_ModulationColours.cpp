/*
 * Turns a modulation source's displayed name into a skin colour by trying ever more general keys,
 * and keeps the hits and a final miss in one map.
 */
#include "AM_View/modulation/AM_ModulationColours.h"

#include <algorithm>
#include <cctype>

#include "ObjectLibrary/AM_STD_Log.h"

std::string AM_ModulationColours::withoutNumber(const std::string& name)
{
    const std::size_t blank = name.find(' ');
    const std::size_t underscore = name.find('_');
    std::size_t cut = std::string::npos;
    // With both separators present the later one cuts: "Mod_Env 2" has them at 3 and 7, so the
    // tail is "2" and the result "Mod_Env".
    if (blank != std::string::npos && underscore != std::string::npos)
        cut = std::max(blank, underscore);
    else
        cut = blank != std::string::npos ? blank : underscore;
    if (cut == std::string::npos) return name;
    const std::string tail = name.substr(cut + 1);
    const bool digits = !tail.empty() && std::all_of(tail.begin(), tail.end(),
                                                     [](unsigned char c) { return std::isdigit(c) != 0; });
    const bool letter = tail.size() == 1 && std::isalpha(static_cast<unsigned char>(tail[0])) != 0;
    return digits || letter ? name.substr(0, cut) : name;
}

AM_Colour* AM_ModulationColours::cachedOrFound(const std::string& key)
{
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    AM_Colour* colour = find ? find(key.c_str()) : nullptr;
    // A miss is not stored here, because lookup still has more general keys to try.
    if (colour) cache[key] = colour;
    return colour;
}

AM_Colour* AM_ModulationColours::lookup(const std::string& prefix, const std::string& displayName)
{
    const std::string key = prefix + displayName;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (AM_Colour* colour = cachedOrFound(key)) return colour;
    const std::string stripped = withoutNumber(displayName);
    // A name such as " 1" strips to nothing, and the bare prefix is not worth a search.
    if (!stripped.empty() && stripped != displayName)
        if (AM_Colour* colour = cachedOrFound(prefix + stripped)) return colour;
    if (AM_Colour* colour = cachedOrFound(prefix + "Default")) return colour;
    AM_STD::logPrintf("no ModColour");
    // Stored under the full name's key, so the next lookup of this name ends at the first check,
    // without another search or log line.
    cache[key] = nullptr;
    return nullptr;
}
