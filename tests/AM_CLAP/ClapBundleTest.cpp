// The built SarvoPro.clap as hosts see it: loaded with dlopen, only its entry and the
// installer exports visible, and the validator checks of the test host passing.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "tools/clap_host/ClapTestHost.h"
#include "tools/clap_host/ClapValidator.h"

using namespace clap_test_host;

TEST(ClapBundle, ExportsOnlyTheEntryAndTheInstallerFunctions)
{
    void* h = dlopen(SARVO_CLAP_BUNDLE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char* name : {"clap_entry", "getBuildNo", "getPlugName", "checkWritePermissions"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    for (const char* name : {"_ZN14AM_CLAP_Plugin7processEPK12clap_process", "_ZN7AM_STD9logPrintfEPKcz"})
        EXPECT_EQ(dlsym(h, name), nullptr) << name;
    using PlugName = const char* (*)(std::int32_t);
    auto plugName = reinterpret_cast<PlugName>(dlsym(h, "getPlugName"));
    ASSERT_NE(plugName, nullptr);
    EXPECT_STREQ(plugName(0), "Sarvo Pro");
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
