// Hosts dlopen the plug-in and look up the unmangled data symbol clap_entry;
// a C++-mangled or hidden symbol means the host silently finds no plug-in.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "sdk/clap/entry.h"

namespace
{

TEST(ClapEntryExport, HostFindsEntryByItsCName)
{
    void* library = dlopen(SARVO_CLAP_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    ASSERT_NE(entry, nullptr) << "clap_entry is not exported unmangled";
    EXPECT_EQ(dlsym(library, "sdk_clap_probe_hidden_marker"), nullptr)
        << "probe was not built with hidden visibility";

    EXPECT_EQ(entry->clap_version.major, 1u);
    EXPECT_EQ(entry->clap_version.minor, 2u);
    EXPECT_EQ(entry->clap_version.revision, 10u);
    ASSERT_NE(entry->init, nullptr);
    EXPECT_TRUE(entry->init("/probe/path"));
    EXPECT_EQ(entry->get_factory("clap.plugin-factory"), nullptr);
    entry->deinit();

    dlclose(library);
}

} // namespace
