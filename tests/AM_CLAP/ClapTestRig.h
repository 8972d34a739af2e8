#pragma once

// The CLAP entry linked into the test binary, driven through the test host.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// A fresh folder of what a host's folder walk may find under a preset's name:
// "folder.kpz" a folder, "pipe.kpz" a named pipe without a writer, "zero.kpz" a link to
// /dev/zero, and "huge.kpz" that starts with `text` and is sparse up to `hugeSize` bytes.
inline std::filesystem::path makeSpecialPresetPaths(const std::string& name, const std::string& text,
                                                    std::uint64_t hugeSize)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.kpz");
    ::mkfifo((dir / "pipe.kpz").c_str(), 0600);
    fs::create_symlink("/dev/zero", dir / "zero.kpz");
    std::ofstream(dir / "huge.kpz") << text;
    fs::resize_file(dir / "huge.kpz", hugeSize);
    return dir;
}
