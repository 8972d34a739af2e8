#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

class AM_Colour;

// The colour of a modulation source, found by the name its parameter shows: the skin
// names colours "ModColour_LFO", "ModHighlightColour_Env" and so on, one per kind of
// source, so "LFO 1" and "Env_2" find their kind's colour after the number is dropped,
// and everything else the prefix's "Default". Answers are cached per name, also the
// answer that no colour fits, because the lookup runs on every redraw of a modulation
// display. GUI thread only.
class AM_ModulationColours
{
public:
    // Finds a named colour of the skin (AM_ViewMan::findColour); null when none.
    using Finder = std::function<AM_Colour*(const char* name)>;
    explicit AM_ModulationColours(Finder finder) : find(std::move(finder)) {}

    // The colour for a source showing displayName; null when none fits.
    AM_Colour* lookup(const std::string& prefix, const std::string& displayName);

    // The name without a trailing number: the text before the later of the first blank
    // and the first underscore, when what follows is only digits or one letter; else the
    // name itself.
    static std::string withoutNumber(const std::string& name);

private:
    AM_Colour* cachedOrFound(const std::string& key);

    Finder find;
    std::map<std::string, AM_Colour*> cache; // null: known to have no colour
};
