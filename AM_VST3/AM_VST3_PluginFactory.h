#pragma once

// The module's class factory: one class, the SarvoPro processor.
//
// GetPluginFactory hands out one process-wide factory; it deletes itself and leaves the
// process-wide slot when its last reference goes, so a later call builds a new one. The
// class information is built once per process.

#include <atomic>
#include <cstdint>

#include "sdk/vst3/vst3.h"

class AM_VST3_PluginFactory final : public Steinberg::IPluginFactory3
{
public:
    static constexpr const char* kVendor = "ostra";
    static constexpr const char* kClassName = "Sarvo Pro";
    static constexpr const char* kSubCategories = "Instrument|ostra";
    static constexpr const char* kSdkVersion = "VST 3.7.8";
    static constexpr Steinberg::uint32 kClassFlags = 2;

    // The process-wide factory with one more reference (created when there is none).
    static AM_VST3_PluginFactory* instance();
    // The context the host gave the factory, or null; it may offer the host's run loop.
    static Steinberg::FUnknown* hostContext();

    // The 16 class-id bytes: a fixed prefix and the plug-in identifier's four characters.
    static void classId(Steinberg::TUID out, std::uint32_t pluginId);
    static const Steinberg::PClassInfo2& classInfo();

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;
    Steinberg::tresult getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 countClasses() override;
    Steinberg::tresult getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                      void** obj) override;
    Steinberg::tresult getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult setHostContext(Steinberg::FUnknown* context) override;

private:
    AM_VST3_PluginFactory() = default;
    ~AM_VST3_PluginFactory();

    std::atomic<Steinberg::uint32> refCount{1};
};
