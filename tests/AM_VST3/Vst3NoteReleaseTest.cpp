// Notes end as a host ends them: after a flood of events queued between two blocks, by
// the note id whatever key or tuning the note-off names, by channel and pitch whatever
// tuning a note without an id carries, and when an event's offset lies past its block.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Vst3TestHost.h"

namespace
{
using namespace Steinberg;
using namespace vst3test;

constexpr int32 kBlock = 256;

// The largest magnitude over all channels, so a sound in just one of them still counts; a block
// without samples gives 0.
float blockPeak(const AudioBlock& block)
{
    float peak = 0.0f;
    for (const auto& channel : block.samples)
        for (const float x : channel)
            peak = std::max(peak, std::fabs(x));
    return peak;
}

// Renders one block of kBlock samples and returns its peak. Event offsets count from the start of
// this block, and a null list means the block brings no events or no parameter changes.
float render(AM_VST3_Processor& p, EventList* events = nullptr, ParameterChanges* changes = nullptr)
{
    AudioBlock block(kBlock);
    block.data.inputEvents = events;
    block.data.inputParameterChanges = changes;
    p.process(block.data);
    return blockPeak(block);
}

// The peak of the last of four seconds rendered after the release.
float tailPeak(AM_VST3_Processor& p)
{
    // 4 * 48000 / 256 gives 750 blocks. The last second is 48000 / 256 = 187 in whole blocks, so
    // peaks count from block 563 on and the three seconds before it leave room for the release to
    // fade.
    const int blocks = static_cast<int>(4.0 * 48000.0 / kBlock);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        const float x = render(p);
        if (b >= blocks - 48000 / kBlock) peak = std::max(peak, x);
    }
    return peak;
}

// Controller ids are 200000 + 16 * controller + channel, so this is controller 1 on channel 0.
constexpr Vst::ParamID kModWheelProxy = 200000 + 16 * 1 + 0;

TEST(Vst3NoteRelease, FloodsQueuedOutsideTheRenderLeaveNoNoteHanging)
{
    const struct
    {
        const char* name;
        std::function<void(AM_VST3_Processor&)> flood;
    } floods[] = {
        {"192 state loads",
         [](AM_VST3_Processor& p)
         {
             MemoryStream saved;
             ASSERT_EQ(p.getState(&saved), kResultOk);
             for (int i = 0; i < 192; ++i)
             {
                 // Each load gets its own stream over the saved bytes, so it reads from their
                 // start. A failed ASSERT here leaves only the lambda; the test still goes on to
                 // the note-off.
                 MemoryStream in(saved.bytes);
                 ASSERT_EQ(p.setState(&in), kResultOk);
             }
         }},
        {"3072 controller edits",
         [](AM_VST3_Processor& p)
         {
             for (int i = 0; i < 3072; ++i)
                 p.setParamNormalized(kModWheelProxy, (i % 128) / 127.0);
         }},
        {"1600 edits on both sides",
         [](AM_VST3_Processor& p)
         {
             ParameterChanges changes;
             for (int i = 0; i < 1600; ++i)
             {
                 p.setParamNormalized(kModWheelProxy, (i % 128) / 127.0);
                 // Half a sweep away from the edit above (64/127 against 0 at i = 0), so the two
                 // values never agree and neither can pass for an echo of the other.
                 changes.set(kModWheelProxy, ((i + 64) % 128) / 127.0);
                 // A block of zero samples takes in the parameter changes without rendering audio,
                 // so the flood still falls between two rendered blocks.
                 AudioBlock empty(0);
                 empty.data.inputParameterChanges = &changes;
                 p.process(empty.data);
             }
         }},
    };
    for (const auto& f : floods)
    {
        SCOPED_TRACE(f.name);
        Plugin plugin;
        AM_VST3_Processor& p = *plugin.processor;
        EventList on;
        on.noteOn(0, 60, 0.8f);
        render(p, &on);
        float sounding = 0.0f;
        for (int b = 0; b < 40; ++b)
            sounding = std::max(sounding, render(p));
        // Proves that the note sounded; without this, a plugin that stays silent would pass the
        // tail check below.
        ASSERT_GT(sounding, 1e-3f);
        f.flood(p);
        EventList off;
        off.noteOff(0, 60);
        render(p, &off);
        EXPECT_LT(tailPeak(p), 1e-4f);
    }
}

TEST(Vst3NoteRelease, NoteOffsFindTheirNoteByIdAndOffsetsPastTheBlockKeepTheirOrder)
{
    const struct
    {
        const char* name;
        int16 onPitch;
        float onCents;
        int32 onId, onOffset;
        int16 offPitch;
        float offCents;
        int32 offId;
        // With 0 the note-off comes in the very next block, before the note has been heard.
        int holdBlocks; // blocks between the note-on's block and the note-off's
        int others = 0; // notes with ids played and ended while the note is held
    } cases[] = {
        {"id, tuning differs", 60, 150.0f, 7, 0, 60, 0.0f, 7, 20},
        {"id, key differs", 60, 0.0f, 8, 0, 67, 0.0f, 8, 20},
        {"id, key differs, after more notes than the id table holds", 60, 0.0f, 9, 0, 67, 0.0f, 9, 20, 300},
        {"no id: the key", 60, 0.0f, -1, 0, 60, 0.0f, -1, 20},
        {"note-on past its block, note-off in the next", 60, 0.0f, -1, kBlock + 300, 60, 0.0f, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plugin plugin;
        AM_VST3_Processor& p = *plugin.processor;
        EventList on;
        on.noteOn(0, c.onPitch, 0.8f, c.onOffset, c.onCents, c.onId);
        render(p, &on);
        float sounding = 0.0f;
        for (int b = 0; b < c.holdBlocks; ++b)
            sounding = std::max(sounding, render(p));
        if (c.holdBlocks > 0)
        {
            ASSERT_GT(sounding, 1e-3f);
        }
        // Runs in steps of 16, so 300 becomes 19 blocks with 304 notes. Their ids start at 100 and
        // their keys at 72, clear of the held note's ids and keys, and each note ends one sample
        // after it starts.
        for (int k = 0; k < c.others; k += 16)
        {
            EventList others;
            for (int32 n = 0; n < 16; ++n)
            {
                others.noteOn(0, static_cast<int16>(72 + n), 0.8f, 2 * n, 0.0f, 100 + k + n);
                others.noteOff(0, static_cast<int16>(72 + n), 2 * n + 1, 0.0f, 100 + k + n);
            }
            render(p, &others);
        }
        // In the last case the note-on's offset is 556 in a block of 256. Carried over as it
        // stands, it would fall at sample 300 of this block, after the note-off at 10, and the
        // note would hang.
        EventList off;
        off.noteOff(0, c.offPitch, 10, c.offCents, c.offId);
        render(p, &off);
        EXPECT_LT(tailPeak(p), 1e-4f);
    }
}

// Without a note id the note-off names its note by channel and pitch: the tuning only
// detunes the voice, however far, and the note-off's own tuning names nothing.
TEST(Vst3NoteRelease, NoteOffsWithoutAnIdEndTheirNoteWhateverItsTuning)
{
    // The values crowd around half a semitone, where rounding the tuned pitch would name another
    // key (60.51 becomes 61), and include whole semitones, where it equals another key exactly.
    const float tunings[] = {-1200.0f, -700.0f, -150.0f, -100.0f, -51.0f, -50.0f, -49.0f, -1.0f,  0.0f,
                             1.0f,     49.0f,   50.0f,   51.0f,   100.0f, 150.0f, 700.0f, 1200.0f};
    for (const float cents : tunings)
        for (const bool offTuned : {false, true})
        {
            SCOPED_TRACE(testing::Message() << cents << " cents, note-off tuned " << offTuned);
            Plugin plugin;
            AM_VST3_Processor& p = *plugin.processor;
            EventList on;
            on.noteOn(0, 60, 0.8f, 0, cents);
            render(p, &on);
            float sounding = 0.0f;
            for (int b = 0; b < 20; ++b)
                sounding = std::max(sounding, render(p));
            ASSERT_GT(sounding, 1e-3f);
            EventList off;
            off.noteOff(0, 60, 10, offTuned ? cents : 0.0f);
            render(p, &off);
            EXPECT_LT(tailPeak(p), 1e-4f);
        }
}

} // namespace
