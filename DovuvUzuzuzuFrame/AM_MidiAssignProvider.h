#pragma once

#include <memory>

#include "DovuvUzuzuzuFrame/AM_IParameterProvider.h"
#include "ObjectLibrary/AM_MidiAssign.h"

// The names a MIDI assignment file uses, read from any parameter and module table: the
// engine's own, or the editor's plug-in interface to it. The provider keeps a reference to the table,
// which must outlive it.
std::shared_ptr<const AM_MIDIAssign::Provider> AM_makeMidiAssignProvider(AM_IParameterProvider& parameters);
