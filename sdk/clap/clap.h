#pragma once

// Everything the plug-in side of our CLAP adapter uses of the CLAP 1.2.10
// binary interface, declared by us. Hosts load the library through the
// exported clap_entry (entry.h), ask it for factories, and talk to instances
// through the function tables of plugin.h and ext/. Layouts must match the
// published x86-64 interface byte for byte; tests/sdk/clap checks every
// struct, field, constant and identifier against the published table.

#include "sdk/clap/abi.h"
#include "sdk/clap/audio_buffer.h"
#include "sdk/clap/color.h"
#include "sdk/clap/entry.h"
#include "sdk/clap/events.h"
#include "sdk/clap/fixedpoint.h"
#include "sdk/clap/host.h"
#include "sdk/clap/id.h"
#include "sdk/clap/plugin.h"
#include "sdk/clap/plugin_features.h"
#include "sdk/clap/process.h"
#include "sdk/clap/stream.h"
#include "sdk/clap/string_sizes.h"
#include "sdk/clap/timestamp.h"
#include "sdk/clap/universal_plugin_id.h"
#include "sdk/clap/version.h"

#include "sdk/clap/factory/plugin_factory.h"
#include "sdk/clap/factory/preset_discovery.h"

#include "sdk/clap/ext/ambisonic.h"
#include "sdk/clap/ext/audio_ports.h"
#include "sdk/clap/ext/audio_ports_activation.h"
#include "sdk/clap/ext/audio_ports_config.h"
#include "sdk/clap/ext/configurable_audio_ports.h"
#include "sdk/clap/ext/context_menu.h"
#include "sdk/clap/ext/gui.h"
#include "sdk/clap/ext/latency.h"
#include "sdk/clap/ext/log.h"
#include "sdk/clap/ext/note_name.h"
#include "sdk/clap/ext/note_ports.h"
#include "sdk/clap/ext/param_indication.h"
#include "sdk/clap/ext/params.h"
#include "sdk/clap/ext/posix_fd_support.h"
#include "sdk/clap/ext/preset_load.h"
#include "sdk/clap/ext/remote_controls.h"
#include "sdk/clap/ext/render.h"
#include "sdk/clap/ext/state.h"
#include "sdk/clap/ext/state_context.h"
#include "sdk/clap/ext/surround.h"
#include "sdk/clap/ext/tail.h"
#include "sdk/clap/ext/thread_check.h"
#include "sdk/clap/ext/thread_pool.h"
#include "sdk/clap/ext/timer_support.h"
#include "sdk/clap/ext/track_info.h"
#include "sdk/clap/ext/voice_info.h"

// Drafts: no stability promise; kept apart so their users are easy to find.
#include "sdk/clap/ext/draft/gain_adjustment_metering.h"
#include "sdk/clap/ext/draft/param_hovered.h"
#include "sdk/clap/factory/draft/plugin_state_converter.h"
