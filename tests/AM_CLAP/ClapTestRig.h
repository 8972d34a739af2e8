#pragma once

// The CLAP entry linked into the test binary, driven through the test host.

#include <memory>
#include <string>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "modules/SarvoPro_AudioMan.h"
#include "tools/clap_host/ClapTestHost.h"

inline constexpr const char* kSarvoClapId = "com.ostra.sarvopro";

struct ClapRig
{
    clap_test_host::PluginLibrary library{&clap_entry, "/opt/test/SarvoPro.clap"};
    clap_test_host::Host host;
    std::unique_ptr<clap_test_host::Instance> instance;

    explicit ClapRig(std::string hostName = "SarvoPro test host") : host(std::move(hostName)) {}
    ~ClapRig()
    {
        instance.reset();
        AM_InstanceRecs::resetForTesting();
    }

    clap_test_host::Instance& create()
    {
        instance = std::make_unique<clap_test_host::Instance>(library, host, kSarvoClapId);
        return *instance;
    }
    // Created, initialised, active and processing.
    clap_test_host::Instance& start(double rate = 48000.0, std::uint32_t block = 512)
    {
        create();
        instance->init();
        instance->activate(rate, 1, block);
        instance->startProcessing();
        return *instance;
    }
    AM_CLAP_Plugin& plugin() { return *AM_CLAP_Plugin::from(instance->get()); }
    SarvoPro_AudioMan& engine() { return *plugin().getEngine(); }
};
