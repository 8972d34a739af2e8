// Parameters, the editor-to-audio ring with its gestures, and host-message routing.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ClapTestRig.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

using namespace clap_test_host;

namespace
{
// The tests follow parameter values in both directions between host, editor and engine. Editor
// edits wait in the door until process, or a flush on the audio thread, turns them into output
// events and engine values. Messages the engine sends from the audio thread wait in another queue
// until main-thread work delivers them. Two numberings meet here: the engine and the door use
// ParamID, while host calls and events use hostIndex, so the tests translate between them. The
// helpers pick a parameter with a usable range and filter the parameter events from a block's
// output.
const AM_ParamInfo* continuousParameter(SarvoPro_AudioMan& engine)
{
    for (std::int32_t k = 0; k < engine.getNumParams(true); ++k)
    {
        const AM_ParamInfo* info = engine.getParamInfo(k, true);
        if (info && info->kindLow() != kParamKind_Int && info->kindLow() != kParamKind_Complex &&
            info->kindLow() != kParamKind_ParamRef && info->maxValue > info->minValue + 1.0f &&
            !(info->flags & kParam_Locked))
            return info;
    }
    return nullptr;
}

// The CLAP event types run value, modulation, gesture begin, gesture end, so the range test takes
// in modulation, which the last condition removes again. Notes and other events are dropped.
std::vector<OutputEvent> paramEvents(const Instance& i)
{
    std::vector<OutputEvent> out;
    for (const OutputEvent& e : i.outputEvents)
        if (e.header.type >= CLAP_EVENT_PARAM_VALUE && e.header.type <= CLAP_EVENT_PARAM_GESTURE_END &&
            e.header.type != CLAP_EVENT_PARAM_MOD)
            out.push_back(e);
    return out;
}
} // namespace

TEST(ClapParams, InfoMatchesTheEnginesPublishedParameters)
{
    ClapRig rig;
    rig.create().init();
    const auto* params = rig.instance->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const clap_plugin_t* p = rig.instance->get();
    const std::uint32_t n = params->count(p);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, static_cast<std::uint32_t>(rig.engine().getNumParams(true)));
    for (std::uint32_t k = 0; k < n; ++k)
    {
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(p, k, &info));
        const AM_ParamInfo* r = rig.engine().getParamInfo(static_cast<std::int32_t>(k), true);
        // The id a host sees is hostIndex, which need not be confused with the position k or the
        // engine's ParamID.
        EXPECT_EQ(info.id, static_cast<clap_id>(r->hostIndex));
        EXPECT_STREQ(info.name, r->longName);
        // The engine's limits are floats and the host's are doubles; widening a float is exact, so
        // plain equality holds.
        EXPECT_EQ(info.min_value, r->minValue);
        EXPECT_EQ(info.max_value, r->maxValue);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0,
                  r->kindLow() == kParamKind_Int || r->kindLow() == kParamKind_ParamRef)
            << info.name;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, (r->flags & kParam_Automatable) != 0);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_READONLY) != 0, (r->flags & kParam_Locked) != 0);
        EXPECT_EQ(info.flags & (CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_ENUM), 0u);
        double value = 0.0;
        ASSERT_TRUE(params->get_value(p, info.id, &value));
        // Taking the smaller and the larger limit lets the check hold for a parameter whose range
        // runs downwards as well.
        EXPECT_GE(value, std::min(info.min_value, info.max_value));
        EXPECT_LE(value, std::max(info.min_value, info.max_value));
    }
    clap_param_info_t none{};
    // Indices run from 0 to n - 1, so n is the first one that must be refused.
    EXPECT_FALSE(params->get_info(p, n, &none));
    double v = 0.0;
    EXPECT_FALSE(params->get_value(p, n + 10, &v));
}

TEST(ClapParams, ValueTextsBothWays)
{
    ClapRig rig;
    rig.create().init();
    const auto* params = rig.instance->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const clap_plugin_t* p = rig.instance->get();
    const AM_ParamInfo* r = continuousParameter(rig.engine());
    ASSERT_NE(r, nullptr);
    const clap_id id = static_cast<clap_id>(r->hostIndex);
    const double x = r->minValue + 0.3 * (r->maxValue - r->minValue);
    char text[128];
    ASSERT_TRUE(params->value_to_text(p, id, x, text, sizeof text));
    EXPECT_GT(std::strlen(text), 0u);
    double back = 0.0;
    ASSERT_TRUE(params->text_to_value(p, id, text, &back)) << text;
    // The text carries few decimals, so the value comes back rounded: on a range 100 wide it may
    // be off by up to 2.
    EXPECT_NEAR(back, x, 0.02 * (r->maxValue - r->minValue)) << text;
    EXPECT_FALSE(params->value_to_text(p, id, x, nullptr, 10));
    EXPECT_FALSE(params->value_to_text(p, id, x, text, 0));
    EXPECT_FALSE(params->value_to_text(p, 1u << 30, x, text, sizeof text));
    EXPECT_FALSE(params->text_to_value(p, id, "not a number at all", &back));
    // Four bytes hold three characters and the terminator. A text that is too long is cut, not
    // refused, so the call still returns true.
    char tiny[4];
    ASSERT_TRUE(params->value_to_text(p, id, x, tiny, sizeof tiny));
    EXPECT_EQ(std::strlen(tiny), 3u);
}

// What a host shows of the panel's values carries their units (or the shape's names, with
// the value itself where the text holds no number), and each text reads back to its value.
TEST(ClapParams, HostTextsOfPanelValuesCarryTheirUnits)
{
    ClapRig rig;
    rig.create().init();
    const auto* params = rig.instance->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const clap_plugin_t* p = rig.instance->get();
    // The value is the parameter's own number, and the text may show a converted one: 50 on FFMDpt
    // reads "9.00 st" and 100 on the delay's LP reads "11.8 kHz". Reading a text back therefore
    // has to undo the conversion as well as strip the unit.
    const struct
    {
        const char* module;
        const char* parameter;
        double value;
        const char* text;
    } cases[] = {
        {"VCO", "subWav", 4.0, "Sqr"},         {"VCO", "Wave1", 3.25, "Saw < Sqr 3.25"},
        {"VCF", "FM1Dpt", -24.0, "-24.00 st"}, {"VCF", "FFMDpt", 50.0, "9.00 st"},
        {"LFO1", "FMDpt", 1.5, "1.50 oct"},    {"Chrs", "Rate", 100.0, "5.00 Hz"},
        {"Dly", "LP", 100.0, "11.8 kHz"},      {"Dly", "HP", 25.0, "25.00 %"},
        {"NSE", "Vol", 50.0, "50.00 %"},       {"VCA", "Pan", -35.0, "-35.00 %"},
        {"Rev", "Size", 150.0, "150.00 %"},    {"MM1", "ViaDpt", 100.0, "100.00 %"},
    };
    for (const auto& c : cases)
    {
        // Module and parameter names lead to the engine's id, so the record is looked up with
        // false; the host calls below need the hostIndex from that record.
        const std::int32_t internal = rig.engine().getParameterId(c.module, c.parameter);
        const AM_ParamInfo* info = internal >= 0 ? rig.engine().getParamInfo(internal, false) : nullptr;
        ASSERT_NE(info, nullptr) << c.module << " " << c.parameter;
        if (!(info->flags & kParam_Automatable)) continue; // not published
        const auto id = static_cast<clap_id>(info->hostIndex);
        char text[128] = {};
        ASSERT_TRUE(params->value_to_text(p, id, c.value, text, sizeof text)) << c.parameter;
        EXPECT_STREQ(text, c.text) << c.module << " " << c.parameter;
        double back = -1.0;
        ASSERT_TRUE(params->text_to_value(p, id, text, &back)) << text;
        char again[128] = {};
        ASSERT_TRUE(params->value_to_text(p, id, back, again, sizeof again));
        // The round trip is compared by text, not by number: many values share the text "11.8
        // kHz", so back may differ slightly from the value in the table.
        EXPECT_STREQ(again, text) << c.module << " " << c.parameter;
    }
}

TEST(ClapParams, EditorGesturesTravelThroughTheDoorAndHoldOffHostAutomation)
{
    ClapRig rig;
    Instance& i = rig.start();
    const AM_ParamInfo* r = continuousParameter(rig.engine());
    ASSERT_NE(r, nullptr);
    const auto pid = static_cast<std::uint32_t>(r->ParamID);
    const clap_id hid = static_cast<clap_id>(r->hostIndex);
    // The two values lie at 20 and 80 percent of the range with a tolerance of 0.1 percent, so it
    // is clear whose value won: on a range of 0 to 100 they are 20 and 80, give or take 0.1.
    const float a = r->minValue + 0.2f * (r->maxValue - r->minValue);
    const float b = r->minValue + 0.8f * (r->maxValue - r->minValue);
    const float tolerance = 1e-3f * (r->maxValue - r->minValue);

    AM_CLAP_Plugin& plugin = rig.plugin();
    AM_EditorDoor& door = plugin.editorDoor();
    const auto id = static_cast<std::int32_t>(pid);
    ASSERT_TRUE(door.beginGesture(id));
    // A second begin for the same parameter is accepted but does not nest: one gesture is open
    // afterwards, and one end closes it.
    ASSERT_TRUE(door.beginGesture(id));
    ASSERT_TRUE(door.setValue(id, a));
    EventList host;
    host.paramValue(0, hid, b); // the editor holds the parameter: ignored
    i.process(128, &host);
    EXPECT_NEAR(rig.engine().getParameterValue(r->ParamID, false), a, tolerance);
    EXPECT_EQ(plugin.gestures().size(), 1u);

    const std::vector<OutputEvent> out = paramEvents(i);
    // The three events are both begins and the editor's value. The ignored host value adds none.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out[0].as<clap_event_param_gesture_t>().param_id, hid);
    EXPECT_EQ(out[2].header.type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(out[2].as<clap_event_param_value_t>().param_id, hid);
    EXPECT_NEAR(out[2].as<clap_event_param_value_t>().value, a, 1e-6);

    ASSERT_TRUE(door.endGesture(id));
    // The same event list is sent again, so the only difference from the first block is the
    // gesture's end, and this time the host's b reaches the engine.
    i.process(128, &host); // the end passes the door before the host value applies
    EXPECT_TRUE(plugin.gestures().empty());
    EXPECT_NEAR(rig.engine().getParameterValue(r->ParamID, false), b, tolerance);
    // An end with no gesture open is accepted as well and leaves the set empty.
    ASSERT_TRUE(door.endGesture(id));
    i.process(128);
    EXPECT_TRUE(plugin.gestures().empty());
}

TEST(ClapParams, AFullDoorDropsTheNewestNotices)
{
    ClapRig rig;
    rig.create().init();
    AM_EditorDoor& door = rig.plugin().editorDoor();
    const AM_ParamInfo* r = continuousParameter(rig.engine());
    ASSERT_NE(r, nullptr);
    int accepted = 0;
    // setValue answers true or false, so the sum counts the accepted notices: 4095 of the 5000,
    // with 905 refused because nothing empties the door meanwhile.
    for (int k = 0; k < 5000; ++k)
        accepted += door.setValue(r->ParamID, r->minValue);
    EXPECT_EQ(accepted, 4095);
    // The door was filled before activation, so activating must keep the waiting notices.
    rig.instance->activate(48000, 1, 64);
    rig.instance->startProcessing();
    rig.instance->process(64);
    // One block of 64 frames hands over all 4095 notices, after which the door takes new ones
    // again.
    EXPECT_EQ(paramEvents(*rig.instance).size(), 4095u);
    EXPECT_TRUE(door.setValue(r->ParamID, r->minValue));
}

TEST(ClapParams, FlushOnTheMainThreadLeavesTheEditorDoorToTheAudioThread)
{
    ClapRig rig;
    rig.create().init();
    const AM_ParamInfo* r = continuousParameter(rig.engine());
    ASSERT_NE(r, nullptr);
    rig.plugin().editorDoor().setValue(r->ParamID, r->minValue);
    const auto* params = rig.instance->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    int pushed = 0;
    // A lambda without captures converts to the C function pointer CLAP wants, so the counter
    // travels through ctx.
    clap_output_events_t out{&pushed, [](const clap_output_events_t* l, const clap_event_header_t*)
                             {
                                 ++*static_cast<int*>(l->ctx);
                                 return true;
                             }};
    EventList in;
    // The host has not been told that this is the audio thread, so the flush must leave the notice
    // where it is.
    params->flush(rig.instance->get(), in.input(), &out);
    EXPECT_EQ(pushed, 0);
    // The same flush from the same thread, now declared to be the audio thread, delivers the
    // notice. That also proves the first flush did not discard it.
    rig.host.audioThread = std::this_thread::get_id();
    params->flush(rig.instance->get(), in.input(), &out);
    EXPECT_EQ(pushed, 1);
}

// --- host messages -------------------------------------------------------------------------

TEST(ClapHostMessages, LatencyChangesRestartOncePerBurst)
{
    ClapRig rig;
    Instance& i = rig.create();
    i.init();
    AM_CLAP_Plugin::audioManHostCallback(3, 0, &rig.plugin(), 0);
    // The second message arrives while a restart is already pending, so it adds no further
    // request.
    AM_CLAP_Plugin::audioManHostCallback(3, 0, &rig.plugin(), 0);
    EXPECT_EQ(rig.host.restartRequests, 1);
    EXPECT_TRUE(rig.plugin().latencyRestartPending());
    EXPECT_EQ(rig.host.latencyChanged, 0);
    // CLAP lets a plugin announce a new latency only while it is being activated, hence the
    // restart request first and latencyChanged counted here.
    ASSERT_TRUE(i.activate(48000, 1, 256));
    EXPECT_EQ(rig.host.latencyChanged, 1);
    EXPECT_FALSE(rig.plugin().latencyRestartPending());
    i.deactivate();
    // Activation cleared the pending mark, so a later change asks for a restart again and the
    // count goes from 1 to 2.
    AM_CLAP_Plugin::audioManHostCallback(3, 0, &rig.plugin(), 0);
    EXPECT_EQ(rig.host.restartRequests, 2);
}

TEST(ClapHostMessages, ValueAndTextChangesRescanAndMarkDirty)
{
    ClapRig rig;
    rig.create().init();
    AM_CLAP_Plugin::audioManHostCallback(2, 0, &rig.plugin(), 0);
    AM_CLAP_Plugin::audioManHostCallback(12, 0, &rig.plugin(), 0);
    AM_CLAP_Plugin::audioManHostCallback(7, 0, &rig.plugin(), 0);
    AM_CLAP_Plugin::audioManHostCallback(11, 0, &rig.plugin(), 0);
    // The counts are totals over all four messages: one rescan of values, one of texts and two
    // marks as changed. Sent from the main thread, they reach the host at once.
    EXPECT_EQ(rig.host.rescanValues, 1);
    EXPECT_EQ(rig.host.rescanTexts, 1);
    EXPECT_EQ(rig.host.markedDirty, 2);
}

TEST(ClapHostMessages, MessagesFromTheAudioThreadWaitForTheMainThreadEvenWithoutThreadChecks)
{
    for (bool threadCheck : {true, false})
    {
        ClapRig rig;
        rig.host.offerThreadCheck = threadCheck;
        Instance& i = rig.start();
        AM_CLAP_Plugin* plugin = &rig.plugin();
        std::thread audio(
            [&]
            {
                rig.host.audioThread = std::this_thread::get_id();
                // A block runs before the messages, so they come from a thread that has already
                // carried audio, also in the pass where the host offers no thread check.
                i.process(64);
                AM_CLAP_Plugin::audioManHostCallback(2, 0, plugin, 0);
                AM_CLAP_Plugin::audioManHostCallback(10, 16 * 65536 + 130, plugin, 0);
            });
        audio.join();
        EXPECT_EQ(rig.host.rescanValues, 0) << threadCheck;
        // Two messages are waiting but one callback request covers them.
        EXPECT_EQ(rig.host.callbackRequests, 1) << threadCheck;
        i.runTimers(); // the host timer drains the main-thread ring
        EXPECT_EQ(rig.host.rescanValues, 1) << threadCheck;
        EXPECT_GE(rig.host.voiceInfoChanged, 1);
        // The thread has been joined and its id may be given out again, so the host forgets it
        // before the rig is torn down.
        rig.host.audioThread = {};
    }
}

TEST(ClapHostMessages, VoiceCountKeepsTheLowSevenBits)
{
    ClapRig rig;
    Instance& i = rig.start();
    i.process(64);
    rig.host.audioThread = std::this_thread::get_id();
    // The value packs two numbers: 20 in the upper 16 bits is the capacity, and the low half holds
    // 130, which is 128 + 2, so its low seven bits give 2 voices.
    AM_CLAP_Plugin::audioManHostCallback(10, 20 * 65536 + 130, &rig.plugin(), 0);
    const int before = rig.host.voiceInfoChanged;
    // Message 10 was queued because this thread counts as the audio thread; pumping delivers it,
    // and the host hears of one more change.
    AM_CLAP_Plugin::pumpMainThread(&rig.plugin());
    clap_voice_info_t info{};
    ASSERT_TRUE(rig.plugin().voiceInfoGet(&info));
    EXPECT_EQ(info.voice_count, 2u);
    EXPECT_EQ(info.voice_capacity, 20u);
    EXPECT_EQ(rig.host.voiceInfoChanged, before + 1);
}

TEST(ClapHostMessages, ParameterChangesTheEngineReportsReachTheHostAfterTheBlock)
{
    ClapRig rig;
    Instance& i = rig.start();
    const AM_ParamInfo* r = continuousParameter(rig.engine());
    ASSERT_NE(r, nullptr);
    rig.plugin().parameterChanged(r->ParamID, 0.5f);
    rig.plugin().parameterChanged(-7, 0.5f); // no such parameter: dropped
    i.process(200);
    std::vector<OutputEvent> out = paramEvents(i);
    ASSERT_EQ(out.size(), 1u);
    // Changes reported by the engine are stamped with the block's last frame, 199 of 200.
    EXPECT_EQ(out[0].header.time, 199u);
    EXPECT_EQ(out[0].header.flags, 0u);
    EXPECT_EQ(out[0].as<clap_event_param_value_t>().param_id, static_cast<clap_id>(r->hostIndex));
    EXPECT_EQ(out[0].as<clap_event_param_value_t>().value, 0.5);
    // Emptied so that the next check sees just the second block, which shows that a change is sent
    // once.
    i.outputEvents.clear();
    i.process(200);
    EXPECT_TRUE(paramEvents(i).empty());
}
