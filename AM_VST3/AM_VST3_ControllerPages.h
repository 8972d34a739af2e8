#pragma once

#include <vector>

#include "DovuvUzuzuzuFrame/AM_ControllerLayout.h"

class AM_AudioMan;

// The controller pages the VST3 adapter describes: the engine's layout of kind 2 with eight
// parameters a page, at most its first two pages. An engine without a layout gives none.
std::vector<AM_ControllerLayoutPage> AM_VST3_ControllerPages(AM_AudioMan& engine);
