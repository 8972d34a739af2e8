#pragma once

#include "ObjectLibrary/AM_Name32.h"

#include <string>
#include <vector>

// The one list of MIDI controller names (controllers 1 to 119) and the two fixed-size
// label lists that menus and preference definitions are built from.
struct AM_MidiCCName
{
    int controller;
    std::string name;
};

// Builds the controller-name list on first use; later calls return at once.
void fillMidiCCNames();
// The 119 entries in ascending controller order (built on first call).
const std::vector<AM_MidiCCName>& getMidiCCNames();
// The 119 labels, cut to 31 characters.
void getMidiCCNameList(std::vector<AM_Name32>& out);
// "None" followed by the 119 labels: position k stands for controller k.
void getMidiCCChoiceList(std::vector<AM_Name32>& out);
// The constant choice list built when the library loads.
const std::vector<AM_Name32>& midiCCChoiceListConst();
