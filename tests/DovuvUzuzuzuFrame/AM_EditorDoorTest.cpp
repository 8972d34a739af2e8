// The editor door: what the host is told and in which order, what the editor reads back
// while its change is on the way, and what it follows of the engine's own changes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "AM_AudioManTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_EditorDoor.h"

namespace
{
// What a format would tell its host, in order.
struct RecordingSink final : AM_EditorDoorSink
{
    void tell(const AM_EditorMessage& m) noexcept override
    {
        static const char* const kNames[] = {"value", "begin", "end", "block", "load"};
        told.push_back(std::string(kNames[static_cast<int>(m.kind)]) + " " + std::to_string(m.id));
        values.push_back(m.value);
    }
    std::vector<std::string> told;
    std::vector<float> values;
};

class EditorDoor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.engage();
        level = engine.findParameter("FLT", "Level")->ParamID;
        cutoff = engine.findParameter("FLT", "Cutoff")->ParamID;
    }
    AM_EditorDoor& door() { return engine.getEditorDoor(); }
    float value(std::int32_t id) { return engine.getParameterValue(id, false); }
    std::string name(std::int32_t id) const { return std::to_string(id); }

    AM_EngineTables tables;
    AM_TestEngine engine;
    RecordingSink sink;
    std::int32_t level = -1, cutoff = -1;
};
} // namespace

TEST_F(EditorDoor, AValueReachesTheEngineAtOnceAndTheHostWhenDrained)
{
    ASSERT_TRUE(door().setValue(level, 0.25f));
    EXPECT_FLOAT_EQ(value(level), 0.25f) << "read back with no block to apply it";
    EXPECT_TRUE(door().isPending(level));
    EXPECT_FALSE(door().isPending(cutoff));
    EXPECT_TRUE(sink.told.empty());

    EXPECT_EQ(door().drain(sink), 1u);
    EXPECT_EQ(sink.told, std::vector<std::string>{"value " + name(level)});
    EXPECT_FLOAT_EQ(sink.values[0], 0.25f);
    EXPECT_FALSE(door().isPending(level));
    EXPECT_EQ(door().drain(sink), 0u) << "nothing is told twice";
}

TEST_F(EditorDoor, TheEditorShowsItsOwnValueUntilTheEngineConfirmsThenTheEngines)
{
    // An edit, then the host's automation before the block that tells the host of the edit.
    door().setValue(level, 0.75f);
    engine.setParameterValue(level, 0.125f, false);
    EXPECT_FLOAT_EQ(door().shownValue(level, value(level)), 0.75f) << "the control does not jump back";
    door().drain(sink);
    EXPECT_FLOAT_EQ(door().shownValue(level, value(level)), 0.125f) << "then the engine's value";
}

TEST_F(EditorDoor, AGestureKeepsTheEditorsValueUntilItsEndIsDrained)
{
    const float before = value(level);
    ASSERT_TRUE(door().beginGesture(level));
    EXPECT_FLOAT_EQ(door().shownValue(level, 0.9f), before) << "what it showed as the gesture began";
    door().setValue(level, 0.3f);
    door().setValue(level, 0.4f);
    door().drain(sink);
    engine.setParameterValue(level, 0.9f, false); // a link writing the parameter mid-gesture
    EXPECT_TRUE(door().isPending(level)) << "under the pointer";
    EXPECT_FLOAT_EQ(door().shownValue(level, value(level)), 0.4f);
    door().endGesture(level);
    EXPECT_TRUE(door().isPending(level)) << "until the host has the end";
    door().drain(sink);
    EXPECT_FALSE(door().isPending(level));
    EXPECT_FLOAT_EQ(door().shownValue(level, value(level)), 0.9f);
    const std::string id = name(level);
    EXPECT_EQ(sink.told,
              (std::vector<std::string>{"begin " + id, "value " + id, "value " + id, "end " + id}));
}

TEST_F(EditorDoor, ALoadReplacesTheEditsStillOnTheirWay)
{
    door().setValue(level, 0.2f);
    door().beginGesture(cutoff);
    std::int32_t length = 0;
    const char* text = engine.getStateInfo(&length, 0, nullptr);
    ASSERT_TRUE(text && length > 0);
    const std::string state(text, static_cast<std::size_t>(length)); // with Level at 0.2
    door().setValue(level, 0.6f);
    ASSERT_TRUE(door().load(state.data(), static_cast<std::int32_t>(state.size()), 0));
    EXPECT_FLOAT_EQ(value(level), 0.2f);
    EXPECT_FALSE(door().isPending(level)) << "the loaded value is shown at once";
    EXPECT_TRUE(door().isPending(cutoff)) << "a gesture under the pointer stays open";
    door().drain(sink);
    EXPECT_EQ(sink.told.back(), "load -1") << "after the edits it replaced";
    EXPECT_FALSE(door().isPending(level)) << "the older messages drained do not reopen it";
}

// An editor closed under the pointer: the host hears the end of the gesture it held, and
// neither that parameter nor one whose value was still on its way keeps the editor's value.
TEST_F(EditorDoor, ClosingTheEditorEndsItsGesturesAndDropsItsPendingValues)
{
    door().beginGesture(level);
    door().setValue(level, 0.3f);
    door().drain(sink);
    door().setValue(cutoff, 0.7f);
    EXPECT_EQ(door().closeEditor(), 1);
    EXPECT_FALSE(door().isPending(level)) << "the gesture is over";
    EXPECT_FALSE(door().isPending(cutoff));
    engine.setParameterValue(level, 0.9f, false);
    EXPECT_FLOAT_EQ(door().shownValue(level, value(level)), 0.9f) << "the engine's value is shown";
    door().drain(sink);
    const std::string l = name(level), c = name(cutoff);
    EXPECT_EQ(sink.told, (std::vector<std::string>{"begin " + l, "value " + l, "value " + c, "end " + l}));
    EXPECT_FALSE(door().isPending(level)) << "draining the end does not reopen it";

    sink.told.clear();
    EXPECT_EQ(door().closeEditor(), 0);
    EXPECT_EQ(door().drain(sink), 0u) << "a gesture ends once";
}

// Where the host owns the value (AAX), an edit waits for the host's answer: whatever the host
// applies, or nothing when it refuses, is what the engine holds and the editor then shows.
TEST_F(EditorDoor, WhereTheHostAppliesTheValueTheHostsAnswerWins)
{
    door().setHostApplies(true);
    ASSERT_FALSE(door().appliesAtOnce(level)) << "a published value";
    const float before = value(level);
    const struct
    {
        const char* host;
        float edit;
        float answer; // NAN: the host refuses
    } cases[] = {
        {"applies the edit", 0.25f, 0.25f},
        {"rewrites it", 0.75f, 0.5f},
        {"refuses it", 0.125f, NAN},
    };
    float held = before;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.host);
        sink.told.clear();
        sink.values.clear();
        ASSERT_TRUE(door().setValue(level, c.edit));
        EXPECT_FLOAT_EQ(value(level), held) << "not applied before the host answers";
        EXPECT_FLOAT_EQ(door().shownValue(level, value(level)), c.edit) << "the control holds its drag";
        door().drain(sink);
        ASSERT_EQ(sink.told, std::vector<std::string>{"value " + name(level)});
        EXPECT_FLOAT_EQ(sink.values[0], c.edit) << "the host is told the editor's value";
        if (!std::isnan(c.answer))
        {
            engine.setParameterValue(level, c.answer, false); // the host hands its value back
            held = c.answer;
        }
        EXPECT_FLOAT_EQ(value(level), held);
        EXPECT_FLOAT_EQ(door().shownValue(level, value(level)), held) << "the host's word is shown";
        std::vector<std::pair<std::int32_t, float>> shown;
        door().follow([&](std::int32_t id, float v) { shown.emplace_back(id, v); });
        EXPECT_EQ(shown, (std::vector<std::pair<std::int32_t, float>>{{level, held}}))
            << "the dragged control comes back to it, even where the engine did not move";
    }
    door().setHostApplies(false);
    door().setValue(level, 0.875f);
    EXPECT_FLOAT_EQ(value(level), 0.875f) << "otherwise the value goes in at once";
}

TEST_F(EditorDoor, AFullRingRefusesTheNoticeButTheEngineKeepsTheValue)
{
    std::uint32_t accepted = 0;
    for (std::uint32_t k = 0; k < AM_EditorDoor::kRingSize; ++k)
        accepted += door().setValue(level, k % 2 ? 0.5f : 0.25f);
    EXPECT_EQ(accepted, AM_EditorDoor::kRingSize - 1);
    EXPECT_FALSE(door().hasRoom());
    EXPECT_FALSE(door().beginGesture(level));
    EXPECT_FALSE(door().setValue(level, 0.875f));
    EXPECT_FLOAT_EQ(value(level), 0.875f);
    EXPECT_EQ(door().drain(sink), AM_EditorDoor::kRingSize - 1);
    EXPECT_FALSE(door().isPending(level)) << "the refused post left nothing pending";
    EXPECT_TRUE(door().hasRoom());
}

TEST_F(EditorDoor, FollowTellsTheEditorTheEnginesChangesAndSettlesOnTheLast)
{
    std::vector<std::pair<std::int32_t, float>> shown;
    const auto follow = [&]
    {
        shown.clear();
        door().follow([&](std::int32_t id, float v) { shown.emplace_back(id, v); });
    };
    follow();
    EXPECT_TRUE(shown.empty()) << "the first tick takes the values the editor read";

    engine.setParameterValue(cutoff, 440.0f, false);
    follow();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, cutoff);
    EXPECT_FLOAT_EQ(shown[0].second, 440.0f);
    follow();
    EXPECT_TRUE(shown.empty()) << "once per change";

    // The editor's edit, the engine's own change and the host's automation between two
    // ticks: the pending edit is not overwritten, then the editor settles on the last.
    door().setValue(cutoff, 880.0f);
    engine.setParameterValue(cutoff, 1200.0f, false);
    follow();
    EXPECT_TRUE(shown.empty()) << "pending";
    door().drain(sink);
    engine.setParameterValue(cutoff, 660.0f, false);
    follow();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].second, 660.0f);

    door().forgetShown();
    engine.setParameterValue(cutoff, 330.0f, false);
    follow();
    EXPECT_TRUE(shown.empty()) << "a new editor read the values itself";
}

// Under the thread checker: the editor thread posts and reads back while the audio thread
// drains and a third thread asks what the editor shows; the host hears every value in order.
TEST_F(EditorDoor, OneProducerOneConsumerAndReadersOnAnyThread)
{
    constexpr int kValues = 20000;
    std::atomic<bool> done{false};
    std::vector<float> told;
    told.reserve(kValues);
    struct Collect final : AM_EditorDoorSink
    {
        explicit Collect(std::vector<float>& o) : out(o) {}
        void tell(const AM_EditorMessage& m) noexcept override
        {
            if (m.kind == AM_EditorMessage::Kind::Value) out.push_back(m.value);
        }
        std::vector<float>& out;
    } collect(told);
    std::thread audio(
        [&]
        {
            while (!done.load())
                door().drain(collect);
            door().drain(collect);
        });
    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                const float v = door().shownValue(level, 0.0f);
                ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
            }
        });
    for (int k = 1; k <= kValues; ++k)
    {
        const float v = static_cast<float>(k) / kValues;
        while (!door().hasRoom())
            std::this_thread::yield();
        door().setValue(level, v);
    }
    done.store(true);
    audio.join();
    reader.join();
    ASSERT_EQ(told.size(), static_cast<std::size_t>(kValues));
    for (int k = 1; k <= kValues; ++k)
        ASSERT_FLOAT_EQ(told[static_cast<std::size_t>(k - 1)], static_cast<float>(k) / kValues);
    EXPECT_FALSE(door().isPending(level));
    EXPECT_FLOAT_EQ(value(level), 1.0f);
}
