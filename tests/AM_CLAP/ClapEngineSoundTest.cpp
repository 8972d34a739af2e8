// Sound through the built plug-in: a note's pitch and level, restored states and host
// block sizes.

#include <gtest/gtest.h>

#include "tests/support/SignalMeasure.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/clap_host/ClapTestHost.h"
#include "tools/clap_host/ClapValidator.h"

using namespace clap_test_host;

namespace
{
// Runs the steps in the order the plug-in needs, and && stops at the first one that fails, so
// nothing is activated after a failed init. The minimum of 1 frame lets a test send blocks of any
// size from 1 to block.
bool start(Instance& i, double rate, std::uint32_t block)
{
    return i.created() && i.init() && i.activate(rate, 1, block) && i.startProcessing();
}

// Root mean square of the samples in [begin, end). The divisor is the length asked for, even where
// s ends sooner, so callers keep the range within what was rendered; an empty range gives 0.
double rms(const std::vector<float>& s, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (std::size_t k = begin; k < end && k < s.size(); ++k)
        sum += static_cast<double>(s[k]) * s[k];
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

} // namespace

TEST(ClapEngineSound, ANoteSoundsAtItsPitch)
{
    PluginLibrary lib(SARVO_CLAP_BUNDLE);
    ASSERT_TRUE(lib.ok()) << lib.error();
    const struct
    {
        std::int16_t key;
        double hz;
    } notes[] = {{57, 220.0}, {69, 440.0}, {81, 880.0}};
    for (const auto& n : notes)
    {
        // A fresh host and instance for each key, so no earlier note still rings in the
        // measurement.
        Host host;
        Instance i(lib, host, "com.ostra.sarvopro");
        ASSERT_TRUE(start(i, 48000, 480));
        EventList events;
        events.noteOn(0, n.key, 0.9);
        i.process(480, &events);
        // With the block above this makes 100 x 480 = 48000 frames, one second at 48 kHz. The
        // output gathers in left and right across calls, and no note-off is sent, so the note is
        // held throughout.
        for (int b = 0; b < 99; ++b)
            i.process(480);
        ASSERT_TRUE(allFinite(i.left) && allFinite(i.right));
        // Past the attack: clearly audible and at the note's pitch within 2 %.
        EXPECT_GT(rms(i.left, 12000, 48000), 1e-3) << n.key;
        // For key 69 the tolerance is 8.8 Hz, while the next key lies about 26 Hz higher, so a
        // note off by one semitone fails.
        EXPECT_NEAR(SignalMeasure::fundamental(i.left, 12000, 24000, 48000.0), n.hz, 0.02 * n.hz) << n.key;
    }
}

TEST(ClapEngineSound, ARestoredStateRendersTheSameSamples)
{
    PluginLibrary lib(SARVO_CLAP_BUNDLE);
    ASSERT_TRUE(lib.ok());
    Host host;
    Instance a(lib, host, "com.ostra.sarvopro");
    ASSERT_TRUE(start(a, 48000, 512));
    std::vector<std::uint8_t> state;
    ASSERT_TRUE(a.saveState(state));
    Instance b(lib, host, "com.ostra.sarvopro");
    // The state goes in between init and activate, which is why start() is not used here.
    ASSERT_TRUE(b.created() && b.init() && b.loadState(state));
    ASSERT_TRUE(b.activate(48000, 1, 512) && b.startProcessing());
    renderPhrase(a, 48000, 48000, 512);
    renderPhrase(b, 48000, 48000, 512);
    // Two silent renders would also be equal; this rules that out.
    EXPECT_GT(peak(a.left), 1e-3);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST(ClapEngineSound, RandomBlockSizesRenderLikeOneBlock)
{
    PluginLibrary lib(SARVO_CLAP_BUNDLE);
    ASSERT_TRUE(lib.ok());
    Host host;
    Instance whole(lib, host, "com.ostra.sarvopro");
    Instance pieces(lib, host, "com.ostra.sarvopro");
    ASSERT_TRUE(start(whole, 48000, 4096) && start(pieces, 48000, 4096));
    EventList on;
    on.noteOn(0, 64, 0.8);
    whole.process(4096, &on);
    // The sizes add up to 4096, the length of the single block, and include 16 and 64 with their
    // neighbours on both sides.
    const std::uint32_t sizes[] = {1, 15, 16, 17, 63, 64, 65, 1000, 2855};
    pieces.process(sizes[0], &on);
    for (std::size_t k = 1; k < std::size(sizes); ++k)
        pieces.process(sizes[k]);
    // The loop below indexes both outputs by the length of one, so a mismatch must end the test
    // here.
    ASSERT_EQ(whole.left.size(), pieces.left.size());
    EXPECT_GT(peak(whole.left), 1e-3);
    for (std::size_t k = 0; k < whole.left.size(); ++k)
        ASSERT_NEAR(whole.left[k], pieces.left[k], 1e-5f) << k;
}

// A value the host flushes while no block runs (the plug-in inactive, or active and not
// processing) is the value the first block plays: the output level turned down to nothing
// is silent from the first note on, not gliding down from where it was.
TEST(ClapEngineSound, AValueFlushedOutsideBlocksPlaysFromTheFirstBlock)
{
    PluginLibrary lib(SARVO_CLAP_BUNDLE);
    ASSERT_TRUE(lib.ok()) << lib.error();
    for (const bool active : {false, true})
    {
        SCOPED_TRACE(active ? "flushed while active" : "flushed while inactive");
        Host host;
        Instance i(lib, host, "com.ostra.sarvopro");
        ASSERT_TRUE(i.created() && i.init());
        // Each case activates exactly once: the active one here, before the flush, and the
        // inactive one after it.
        const bool activeAtFlush = !active || i.activate(48000, 1, 256);
        ASSERT_TRUE(activeAtFlush);
        const auto* params = i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        ASSERT_NE(params, nullptr);
        clap_param_info_t output{};
        bool found = false;
        // !found is tested before the next get_info, so output still holds the matching parameter
        // when the loop ends.
        for (std::uint32_t k = 0; k < params->count(i.get()) && !found; ++k)
            found = params->get_info(i.get(), k, &output) && std::string(output.name) == "Output";
        ASSERT_TRUE(found);
        double before = 0.0;
        ASSERT_TRUE(params->get_value(i.get(), output.id, &before));
        // Were the level already at its minimum, silence would prove nothing about the flush.
        ASSERT_GT(before, output.min_value);
        EventList events;
        events.paramValue(0, output.id, output.min_value);
        params->flush(i.get(), events.input(), nullptr);
        const bool activeNow = active || i.activate(48000, 1, 256);
        ASSERT_TRUE(activeNow);
        ASSERT_TRUE(i.startProcessing());
        EventList note;
        note.noteOn(0, 60, 0.9);
        i.process(256, &note);
        for (int b = 0; b < 40; ++b)
            i.process(256);
        // The peak covers all 41 blocks from the first frame, so even a short glide down at the
        // start would show.
        EXPECT_LT(std::max(peak(i.left), peak(i.right)), 1e-5);
    }
}
