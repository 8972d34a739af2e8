#pragma once
// The symbols a Linux host resolves with dlsym after loading NAME.vst3/Contents/x86_64-linux/NAME.so.
//
// The host calls ModuleEntry with the dlopen handle right after loading, then
// GetPluginFactory, and ModuleExit right before dlclose; it refuses a module that lacks any
// of the three. All are unmangled C symbols with default visibility.

#include "sdk/vst3/factory.h"

#define SARVO_VST3_EXPORT __attribute__((visibility("default")))

extern "C"
{
    // Returns a counted reference to the module's one factory.
    SARVO_VST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory();
    // false makes the host unload the module at once.
    SARVO_VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle);
    SARVO_VST3_EXPORT bool ModuleExit();
}

using GetFactoryProc = Steinberg::IPluginFactory* (*)();
using ModuleEntryFunc = bool (*)(void*);
using ModuleExitFunc = bool (*)();
