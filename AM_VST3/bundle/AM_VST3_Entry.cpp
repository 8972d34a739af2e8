// The symbols a Linux VST3 host resolves in SarvoPro.so.
//
// ModuleEntry and ModuleExit are the Linux forms of the module's start and end calls; the
// host calls them around every use of the factory. The module keeps no state of its own
// between them: the factory lives by its references.

#include <dlfcn.h>

#include "AM_Files/NKS_PresetIO.h"
#include "AM_VST3/AM_VST3_PluginFactory.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "platform/AM_LibraryModule.h"
#include "sdk/vst3/entry.h"

namespace
{
void* gModuleHandle = nullptr;
// The engine links below the NKS code, so the module gives its preset loader the reader
// as soon as it is loaded, before any host call.
[[maybe_unused]] const bool kNksReaderInstalled =
    (AM_AudioMan::nksStateReader = &NKS_PresetIO::readPluginState, true);
} // namespace

extern "C"
{
    SARVO_VST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory()
    try
    {
        return AM_VST3_PluginFactory::instance();
    }
    catch (...)
    {
        return AM_Guarded::caught("VST3 GetPluginFactory", nullptr);
    }

    SARVO_VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
    try
    {
        gModuleHandle = sharedLibraryHandle;
        // The data-folder discovery starts from the library's own file.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&GetPluginFactory), &info) != 0 && info.dli_fname)
            AM_LibraryModule::setModulePath(info.dli_fname);
        return true;
    }
    catch (...)
    {
        return AM_Guarded::caught("VST3 ModuleEntry", false);
    }

    SARVO_VST3_EXPORT bool ModuleExit()
    {
        gModuleHandle = nullptr;
        return true;
    }
}
