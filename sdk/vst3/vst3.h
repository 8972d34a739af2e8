#pragma once
// Our declaration of the VST3 binary interface (revision 3.7.14) for x86-64 Linux.
//
// Hosts load the plug-in as a shared library and talk to it only through the C++ interface
// tables, structures and constants declared in these headers, so each must match what the
// hosts were compiled with, byte for byte and slot for slot; tests/sdk/vst3 checks every
// declaration against the recorded layout of the real interface.

#include "sdk/vst3/component.h"
#include "sdk/vst3/controller.h"
#include "sdk/vst3/entry.h"
#include "sdk/vst3/events.h"
#include "sdk/vst3/factory.h"
#include "sdk/vst3/funknown.h"
#include "sdk/vst3/host.h"
#include "sdk/vst3/keycodes.h"
#include "sdk/vst3/midi.h"
#include "sdk/vst3/noteexpression.h"
#include "sdk/vst3/params.h"
#include "sdk/vst3/processcontext.h"
#include "sdk/vst3/processor.h"
#include "sdk/vst3/runloop.h"
#include "sdk/vst3/speaker.h"
#include "sdk/vst3/stream.h"
#include "sdk/vst3/types.h"
#include "sdk/vst3/units.h"
#include "sdk/vst3/view.h"
