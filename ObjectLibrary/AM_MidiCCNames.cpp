/*
 * Builds the display names of MIDI controllers 1 to 119 once and copies them into menu label
 * lists; gChoiceList makes its own copy during static initialisation, which also fills the shared
 * list at load time.
 */
#include "ObjectLibrary/AM_MidiCCNames.h"

namespace
{
// As a function-local static the list is constructed on first call, so static initialisers can use
// it in whatever order they run.
std::vector<AM_MidiCCName>& nameList()
{
    static std::vector<AM_MidiCCName> list;
    return list;
}

const char* functionOf(int cc)
{
    switch (cc)
    {
    case 1: return "Mod Wheel";
    case 2: return "Breath";
    case 4: return "Foot Ctrl";
    case 5: return "Portamento";
    case 7: return "Volume";
    case 8: return "Balance";
    case 9: return ""; // kept with its trailing blank, as stored presets show it
    case 10: return "Pan";
    case 11: return "Expression";
    case 12: return "Effects 1";
    case 13: return "Effects 2";
    case 64: return "Sustain";
    case 65: return "Portamento";
    case 66: return "Sostenuto";
    case 67: return "Soft Pedal";
    case 68: return "Legato";
    case 69: return "Hold 2";
    case 84: return "Portamento";
    default: return nullptr;
    }
}

// Fixed names win over the numbered ranges. The offsets let a group carry on: 19 gives "CC 19
// General 4" and 80 gives 80 - 75, so "CC 80 General 5". A controller in neither, such as 3, stays
// "CC 3".
std::string nameOf(int cc)
{
    std::string name = "CC " + std::to_string(cc);
    if (const char* f = functionOf(cc))
        return name + " " + f;
    if (cc >= 16 && cc <= 19)
        return name + " General " + std::to_string(cc - 15);
    if (cc >= 80 && cc <= 83)
        return name + " General " + std::to_string(cc - 75);
    if (cc >= 70 && cc <= 79)
        return name + " Sound " + std::to_string(cc - 69);
    if (cc >= 91 && cc <= 95)
        return name + " FX" + std::to_string(cc - 90) + " Depth";
    return name;
}

struct ConstChoiceList
{
    std::vector<AM_Name32> labels;
    ConstChoiceList() { getMidiCCChoiceList(labels); }
};
const ConstChoiceList gChoiceList;
} // namespace

void fillMidiCCNames()
{
    auto& list = nameList();
    if (!list.empty())
        return;
    // Built aside and moved in whole, because a non-empty list counts as finished and an exception
    // halfway must not leave a partial one.
    std::vector<AM_MidiCCName> built;
    built.reserve(119);
    for (int cc = 1; cc <= 119; ++cc)
        built.push_back({cc, nameOf(cc)});
    list = std::move(built);
}

const std::vector<AM_MidiCCName>& getMidiCCNames()
{
    fillMidiCCNames();
    return nameList();
}

void getMidiCCNameList(std::vector<AM_Name32>& out)
{
    out.clear();
    for (const auto& e : getMidiCCNames())
        out.emplace_back(e.name);
}

void getMidiCCChoiceList(std::vector<AM_Name32>& out)
{
    out.clear();
    out.emplace_back("None");
    for (const auto& e : getMidiCCNames())
        out.emplace_back(e.name);
}

const std::vector<AM_Name32>& midiCCChoiceListConst() { return gChoiceList.labels; }
