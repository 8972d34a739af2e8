/*
 * Checks how a note number is retuned through a client that may or may not have a tuning master.
 * With no client or no master the note comes back unchanged; otherwise the frequency from the
 * channel's table or the global one is turned back into a fractional note. A scripted client
 * supplies the tables for most cases. The last test, built only when a substitute library is
 * configured, goes through real dynamic loading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <dlfcn.h>

#include "DovuvUzuzuzuFrame/AM_Object.h"
#include "DovuvUzuzuzuFrame/AM_TuningClient.h"

namespace
{
double tableFor(int note, double cents)
{
    // Equal temperament around note 69 at 440, shifted by cents: note 69 with 1200 cents gives
    // 880.
    return 440.0 * std::exp2((note - 69 + cents / 100.0) / 12.0);
}

// A tuning master scripted by the test.
class ScriptedClient : public AM_TuningClient
{
public:
    bool hasMaster() const override { return master; }
    bool useMultiChannelTuning(std::int32_t channel) const override { return channel == multiChannel; }
    const double* tuningTable() const override { return globalPresent ? global : nullptr; }
    const double* multiChannelTuningTable(std::int32_t channel) const override
    {
        return channel == multiChannel ? perChannel : nullptr;
    }
    void tune(double* table, double cents)
    {
        for (int n = 0; n < 128; ++n)
            table[n] = tableFor(n, cents);
    }

    bool master = true;
    bool globalPresent = true;
    std::int32_t multiChannel = -1;
    double global[128];
    double perChannel[128];
};
} // namespace

TEST(AM_TuningClient, NotesKeepTheirPitchWithoutAMaster)
{
    for (std::int32_t note : {0, 60, 127, 128, 200, -3})
        EXPECT_EQ(mtsRetunedNote(nullptr, note, 0), static_cast<float>(note));

    ScriptedClient client;
    client.master = false;
    EXPECT_EQ(mtsRetunedNote(&client, 61, 0), 61.0f);
    // Without a master the tables are not consulted at all, so the request flag stays clear.
    EXPECT_FALSE(client.frequencyRequested());

    // Without the tuning library the client is equal temperament.
    auto missing = AM_TuningClient::create("/nonexistent/libMTS.so");
    EXPECT_FALSE(missing->hasMaster());
    EXPECT_EQ(mtsRetunedNote(missing.get(), 64, 1), 64.0f);
    auto standard = AM_TuningClient::create();
    // This holds only while no master is active in a tuning library installed on the test machine.
    EXPECT_EQ(mtsRetunedNote(standard.get(), 64, 1), 64.0f);
}

TEST(AM_TuningClient, RetunesFromTheMastersTables)
{
    ScriptedClient client;
    client.tune(client.global, 50);
    client.tune(client.perChannel, -100);
    client.multiChannel = 3;

    struct Case
    {
        std::int32_t note;
        std::int32_t channel;
        float expected;
    };
    // A caller without a channel does not switch multi-channel tuning on.
    EXPECT_NEAR(mtsRetunedNote(&client, 60, -1), 60.5f, 1e-4f);
    EXPECT_FALSE(client.supportsMultiChannel());
    EXPECT_TRUE(client.frequencyRequested());
    EXPECT_NEAR(mtsRetunedNote(&client, 60, 0x1F3), 60.5f, 1e-4f); // low byte 0xF3: not a MIDI channel
    EXPECT_FALSE(client.supportsMultiChannel());
    // Channel 19 is 0x13 and wraps to 3, and 0x103 has the low byte 3, so both use the channel's
    // table and give 59. Note 0 may fall to -1, and note 200, past the 128 entries, still gets the
    // 50 cent offset.
    for (const Case& c : {Case{60, 3, 59.0f}, Case{60, 4, 60.5f}, Case{0, 3, -1.0f}, Case{127, 0, 127.5f},
                          Case{200, 0, 200.5f}, Case{60, 19, 59.0f}, Case{60, 0x103, 59.0f}})
        EXPECT_NEAR(mtsRetunedNote(&client, c.note, c.channel), c.expected, 1e-4f)
            << c.note << "/" << c.channel;
    EXPECT_TRUE(client.supportsMultiChannel());

    // The master went away between the two questions: the local table, else no retuning.
    client.globalPresent = false;
    client.multiChannel = -1;
    // With a master but neither a global nor a local table, the note must pass through unchanged.
    EXPECT_EQ(mtsRetunedNote(&client, 60, 0), 60.0f);
    double local[128];
    for (int n = 0; n < 128; ++n)
        local[n] = tableFor(n, 25);
    client.setLocalTuning(local);
    EXPECT_NEAR(mtsRetunedNote(&client, 60, 0), 60.25f, 1e-4f);
}

#ifdef SARVO_FAKE_MTS
TEST(AM_TuningClient, BindsTheTuningLibraryByName)
{
    // Loading a library already in the process yields the same instance, so these control
    // functions change the very state the client reads.
    void* control = dlopen(SARVO_FAKE_MTS, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(control, nullptr) << dlerror();
    auto setMaster = reinterpret_cast<void (*)(bool, double)>(dlsym(control, "FakeMts_setMaster"));
    auto setChannel = reinterpret_cast<void (*)(int, bool, double)>(dlsym(control, "FakeMts_setChannel"));
    auto clients = reinterpret_cast<int (*)()>(dlsym(control, "FakeMts_clients"));
    ASSERT_TRUE(setMaster && setChannel && clients);

    setMaster(false, 0);
    {
        auto client = AM_TuningClient::create(SARVO_FAKE_MTS);
        EXPECT_EQ(clients(), 1);
        EXPECT_FALSE(client->hasMaster());
        EXPECT_EQ(mtsRetunedNote(client.get(), 69, 0), 69.0f);

        setMaster(true, -30);
        setChannel(2, true, 200);
        // The client was created while there was no master, so this shows that the state is
        // queried on each call and not remembered from creation.
        EXPECT_TRUE(client->hasMaster());
        EXPECT_NEAR(mtsRetunedNote(client.get(), 69, 0), 68.7f, 1e-4f);
        EXPECT_NEAR(mtsRetunedNote(client.get(), 69, 2), 71.0f, 1e-4f);
        // With the channel's own tuning off, the note falls back to the global -30 cents: 69 - 0.3
        // = 68.7.
        setChannel(2, false, 200);
        EXPECT_NEAR(mtsRetunedNote(client.get(), 69, 2), 68.7f, 1e-4f);
    }
    // The client must have left its scope by now, because its destruction is what signs it off
    // from the library.
    EXPECT_EQ(clients(), 0);
    dlclose(control);
}
#endif
