// The built SarvoPro.clap as hosts see it: loaded with dlopen, only its entry, the
// installer exports and the AAX entry points visible, and the test host's validator
// checks passing.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AM_Files/NKS_PresetIO.h"

#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"
#include "tools/clap_host/ClapEditorCheck.h"
#include "tools/clap_host/ClapTestHost.h"
#include "tools/clap_host/ClapTextCheck.h"
#include "tools/clap_host/ClapValidator.h"

using namespace clap_test_host;

TEST(ClapBundle, ExportsOnlyTheEntryAndTheInstallerFunctions)
{
    void* h = dlopen(SARVO_CLAP_BUNDLE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char* name : {"clap_entry", "getBuildNo", "getPlugName", "checkWritePermissions"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    // The AAX bridge's engine library is this one, on x86-64; the 32-bit library has no AAX
    // host to serve and carries none of its entry points.
    for (const char* name : {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                             "ACFCanUnloadNow", "ACFStartup", "ACFShutdown", "ACFGetSDKVersion"})
#if defined(__x86_64__)
        EXPECT_NE(dlsym(h, name), nullptr) << name;
#else
        EXPECT_EQ(dlsym(h, name), nullptr) << name;
#endif
    // Nor what the bundle takes from the preset library: a host's own SQLite or preset code
    // must never bind to ours.
    for (const char* name : {"_ZN14AM_CLAP_Plugin7processEPK12clap_process", "_ZN7AM_STD9logPrintfEPKcz",
                             "_ZN9AM_Parser9parseMetaESt17basic_string_viewIcSt11char_traitsIcEERNS_8DelegateE",
                             "sqlite3_open_v2", "sqlite3_initialize"})
        EXPECT_EQ(dlsym(h, name), nullptr) << name;
    using PlugName = const char* (*)(std::int32_t);
    auto plugName = reinterpret_cast<PlugName>(dlsym(h, "getPlugName"));
    ASSERT_NE(plugName, nullptr);
    // The installer's names are the product table's.
    EXPECT_STREQ(plugName(0), "SarvoPro");
    EXPECT_STREQ(plugName(1), "");
    dlclose(h);
}

TEST(ClapBundle, ValidatorChecksPass)
{
    PluginLibrary lib(SARVO_CLAP_BUNDLE);
    ASSERT_TRUE(lib.ok()) << lib.error();
    const std::vector<std::string> failures = validate(lib, "com.ostra.sarvopro");
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

// Every parameter's text of NaN, both infinities and values past either end, asked of the
// loaded bundle: the plug-in refuses the values that are no number of any range and shows the
// end a value passed; it reads no value from "nan" or "inf". (The 32-bit build once wrote two
// gigabytes before a ten-byte text for the noise colour's NaN.)
TEST(ClapBundle, ValueTextsOfNaNInfinitiesAndValuesPastTheRange)
{
    PluginLibrary lib(SARVO_CLAP_BUNDLE);
    ASSERT_TRUE(lib.ok()) << lib.error();
    {
        Host host("SarvoPro test host");
        Instance instance(lib, host, "com.ostra.sarvopro");
        ASSERT_TRUE(instance.created() && instance.init());
        int asked = 0;
        for (const std::string& f : checkValueTextsOfUnheldValues(instance, asked))
            ADD_FAILURE() << f;
        EXPECT_GT(asked, 1000);
        const auto* params = instance.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        ASSERT_NE(params, nullptr);
        for (std::uint32_t k = 0; k < params->count(instance.get()); ++k)
        {
            clap_param_info_t info{};
            ASSERT_TRUE(params->get_info(instance.get(), k, &info));
            for (const double v : {std::nan(""), double(INFINITY), -double(INFINITY)})
            {
                char text[64] = "untouched";
                EXPECT_FALSE(params->value_to_text(instance.get(), info.id, v, text, sizeof text))
                    << info.name << " " << v << ": '" << text << "'";
            }
        }
    }
    AM_InstanceRecs::resetForTesting();
}

// Hosts unload a plug-in and load it again in one process (a rescan, one session closed and
// the next opened). The bundle stays mapped, so all it keeps for the process (preference
// tables, the controls' registry, X, font and glib state) meets a second start: the second
// load plays and its editor opens, draws and closes as the first one's did.
TEST(ClapBundle, UnloadedAndLoadedAgainItPlaysAndItsEditorDrawsAsBefore)
{
    XvfbServer server;
    SARVO_REQUIRE_XVFB(server);
    // The plug-in's editor opens the display a host's user has: $DISPLAY.
    const char* const before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    setenv("DISPLAY", server.displayName().c_str(), 1);
    struct Restore
    {
        const char* value;
        ~Restore() { value ? setenv("DISPLAY", value, 1) : unsetenv("DISPLAY"); }
    } restore{before ? kept.c_str() : nullptr};
    for (int load = 1; load <= 2; ++load)
    {
        PluginLibrary lib(SARVO_CLAP_BUNDLE);
        ASSERT_TRUE(lib.ok()) << lib.error();
        {
            Host host;
            Instance instance(lib, host, "com.ostra.sarvopro");
            ASSERT_TRUE(instance.created() && instance.init() && instance.activate(48000.0, 1, 512) &&
                        instance.startProcessing())
                << "load " << load;
            renderPhrase(instance, 48000.0, 24000, 512);
            EXPECT_GT(peak(instance.left), 0.01) << "load " << load;
        }
        std::string summary;
        for (const std::string& failure : checkEditor(lib, "com.ostra.sarvopro", server.displayName().c_str(), summary))
            ADD_FAILURE() << "load " << load << ": " << failure;
    }
}

TEST(ClapBundle, PresetLoadOfAnNksFileReachesTheEngine)
{
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/nks/written.nksf", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<std::uint8_t> fixture((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
    NKS_Preset preset = NKS_PresetIO::read(fixture.data(), fixture.size(), 0x764B736D);
    preset.pluginState = "#cm=VKnob\nviAmt=37.00\n";
    TempFolder folder;
    const std::string path = folder.file("clap_bundle_load.nksf");
    NKS_PresetIO::writeFile(path, preset);
    // NKS files whose plug-in state is empty or sets nothing: refused like a broken file.
    std::vector<std::string> refused;
    for (const char* body : {"", "no settings here\n"})
    {
        preset.pluginState = body;
        refused.push_back(folder.file("clap_bundle_body" + std::to_string(refused.size()) + ".nksf"));
        NKS_PresetIO::writeFile(refused.back(), preset);
    }
    const std::string broken = folder.file("clap_bundle_broken.nksf");
    refused.push_back(broken);
    {
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("RIFF\x04\0\0\0NIKX", f);
        std::fclose(f);
    }

    PluginLibrary lib(SARVO_CLAP_BUNDLE);
    ASSERT_TRUE(lib.ok()) << lib.error();
    Host host;
    {
        Instance instance(lib, host, "com.ostra.sarvopro");
        ASSERT_TRUE(instance.created());
        ASSERT_TRUE(instance.init());
        const auto* load = instance.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
        ASSERT_NE(load, nullptr);
        const auto amountInState = [&]
        {
            std::vector<std::uint8_t> state;
            EXPECT_TRUE(instance.saveState(state));
            // The engine writes the parameter under its own spelling.
            return std::string(state.begin(), state.end()).find("Amt=37.00\n") != std::string::npos;
        };
        ASSERT_FALSE(amountInState());
        for (const std::string& file : refused)
        {
            host.presetErrors.clear();
            host.presetsLoaded.clear();
            EXPECT_FALSE(load->from_location(instance.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                             file.c_str(), nullptr))
                << file;
            instance.onMainThread();
            EXPECT_EQ(host.presetErrors, std::vector<std::string>{file});
            EXPECT_TRUE(host.presetsLoaded.empty()) << file;
            EXPECT_FALSE(amountInState());
        }
        EXPECT_TRUE(
            load->from_location(instance.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), nullptr));
        EXPECT_TRUE(amountInState());
    }
    AM_InstanceRecs::resetForTesting();
}
