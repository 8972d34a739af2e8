#pragma once

// The process-wide CLAP globals of the library: the entry's reference count under its
// lock, the host's path, and what init builds and the last deinit frees (descriptors,
// state converters, preset-discovery providers). Factory calls read them on the main
// thread while the library is initialised.

#include <cstdint>
#include <string>

#include "sdk/clap/clap.h"

namespace AM_CLAP_Globals
{
bool init(const char* pluginPath);
void deinit();
const void* getFactory(const char* factoryId);
std::int64_t referenceCount();
const std::string& pluginPath();
// Descriptor `index`, or null beyond the array (or before init).
const clap_plugin_descriptor_t* descriptor(std::uint32_t index);
std::uint32_t descriptorCount();
} // namespace AM_CLAP_Globals
