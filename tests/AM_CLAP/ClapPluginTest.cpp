// Instance lifecycle, audio and note ports, and the state stream.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ClapTestRig.h"
#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "support/TempFolder.h"

using namespace clap_test_host;

// Every rig joins a test host to a plugin instance, and the tests call the plugin through CLAP
// while looking behind it with rig.engine(). Lifecycle calls build on each other: create, init,
// activate, startProcessing, process, and back through stopProcessing and deactivate. Port layouts
// are chosen while inactive and seen in the engine's process record afterwards. The state tests
// save one instance into a byte vector, load it into another whose values were first moved away,
// and save again to compare the bytes. Saved states open with a "#pgm=" line, followed by the
// engine's own text.
TEST(ClapPlugin, PluginApiFollowsTheHostName)
{
    const struct
    {
        const char* host;
        const char* api;
    } cases[] = {
        {"Clap-As-VST3-Wrapper", "VST3*"}, {"Clap-As-AUV2-Wrapper", "AUv2*"}, {"Another Host", "CLAP"}};
    for (const auto& c : cases)
    {
        ClapRig rig(c.host);
        rig.create();
        // The instance has been created but not initialised, so the API text must already be
        // settled from the host's name by then.
        EXPECT_STREQ(rig.engine().getPluginAPI(), c.api) << c.host;
        EXPECT_STREQ(rig.engine().getHostName(), c.host);
    }
}

TEST(ClapPlugin, CallsOutOfOrderAreRefusedAndReported)
{
    ClapRig rig;
    Instance& i = rig.create();
    EXPECT_FALSE(i.activate(48000, 1, 512));
    EXPECT_TRUE(rig.host.logLines.empty()); // no host log before init; the report went to stderr
    ASSERT_TRUE(i.init());
    ASSERT_TRUE(i.activate(48000, 1, 512));
    // The second activation is refused without undoing the first, so the deactivate that follows
    // is still a valid one.
    EXPECT_FALSE(i.activate(48000, 1, 512));
    EXPECT_TRUE(rig.host.hasLog("The plugin was activated twice."));
    i.deactivate();
    i.deactivate();
    EXPECT_TRUE(rig.host.hasLog("The plugin was deactivated twice."));
    // Processing an inactive instance answers with an error instead of rendering.
    EXPECT_EQ(i.process(64), CLAP_PROCESS_ERROR);
}

TEST(ClapPlugin, ActivationSetsTheRateResetsAndRunsTheTimer)
{
    ClapRig rig;
    Instance& i = rig.create();
    ASSERT_TRUE(i.init());
    // The rates go up and down between passes and the block sizes range from 1 to 4096, so every
    // activation has to take over new settings from the one before.
    const struct
    {
        double rate;
        std::uint32_t block;
    } cases[] = {{44100, 64}, {96000, 4096}, {22050, 1}, {192000, 2048}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(i.activate(c.rate, 1, c.block));
        EXPECT_FLOAT_EQ(rig.engine().getProcessRecord()->sampleRate, static_cast<float>(c.rate));
        EXPECT_TRUE(rig.engine().resetRequested.load());
        // Activation registers one timer and deactivation removes it. A timer left behind would
        // make the size 2 in the next pass.
        ASSERT_EQ(rig.host.timers.size(), 1u);
        EXPECT_EQ(rig.host.timers[0].periodMs, 33u);
        ASSERT_TRUE(i.startProcessing());
        EXPECT_EQ(i.process(c.block), CLAP_PROCESS_CONTINUE);
        i.runTimers();
        i.stopProcessing();
        i.deactivate();
        EXPECT_TRUE(rig.host.timers.empty());
        // Cleared by hand so that a true flag in the next pass can only come from the next
        // activation.
        rig.engine().resetRequested.store(false);
    }
}

// The timer extension is optional: a host without it hears nothing about it, and the main-
// thread callback that process() asks for once a timer period of audio runs the engine's
// timers instead, activation after activation.
TEST(ClapPlugin, WithoutTheHostsTimerTheMainThreadCallbackRunsTheTimersWork)
{
    ClapRig rig;
    // Set before the instance is created, so the plugin meets a host without timers from the
    // start.
    rig.host.offerTimer = false;
    Instance& i = rig.create();
    ASSERT_TRUE(i.init());
    for (int activation = 0; activation < 3; ++activation)
    {
        ASSERT_TRUE(i.activate(48000.0, 1, 512));
        ASSERT_TRUE(i.startProcessing());
        const int asked = rig.host.callbackRequests;
        for (int block = 0; block < 6; ++block) // 64 ms: one or two timer periods
            i.process(512);
        // Six blocks of 512 are 3072 frames and a period of 33 ms is 1584 frames at 48 kHz, so one
        // request or two are due. A request for every block would give six.
        EXPECT_GE(rig.host.callbackRequests, asked + 1) << activation;
        EXPECT_LE(rig.host.callbackRequests, asked + 2) << activation;
        // The engine's timer is due after its 50 ms; the callback runs it.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        // Read after the wait, so the increase below has to come from onMainThread.
        const std::int64_t before = rig.engine().lastTickTime;
        i.onMainThread();
        EXPECT_GT(rig.engine().lastTickTime, before) << activation;
        i.stopProcessing();
        i.deactivate();
    }
    // Touching the extension the host lacks would be logged as misbehaviour, so no line of that
    // severity may appear.
    for (const auto& [severity, text] : rig.host.logLines)
        EXPECT_NE(severity, CLAP_LOG_HOST_MISBEHAVING) << text;
}

TEST(ClapPlugin, RenderModes)
{
    ClapRig rig;
    rig.create().init();
    const auto* render = rig.instance->extension<clap_plugin_render_t>(CLAP_EXT_RENDER);
    ASSERT_NE(render, nullptr);
    EXPECT_FALSE(render->has_hard_realtime_requirement(rig.instance->get()));
    EXPECT_TRUE(render->set(rig.instance->get(), CLAP_RENDER_OFFLINE));
    // The engine numbers its modes like CLAP: 0 for realtime and 1 for offline. A value of 2 is
    // neither and is refused.
    EXPECT_EQ(rig.engine().getRenderMode(), 1);
    EXPECT_TRUE(render->set(rig.instance->get(), CLAP_RENDER_REALTIME));
    EXPECT_EQ(rig.engine().getRenderMode(), 0);
    EXPECT_FALSE(render->set(rig.instance->get(), 2));
}

// The first block of an offline render, on the host's audio thread, leaves the engine's tick
// to the main thread: it asks for a main-thread callback (the host's timer is not due yet),
// and the callback runs the tick, which tells the host of a waiting latency change there.
// Every host call comes on its own thread.
TEST(ClapPlugin, TheFirstOfflineBlockHandsTheEngineTickToTheMainThread)
{
    ClapRig rig;
    clap_test_host::Instance& i = rig.create();
    ASSERT_TRUE(i.init());
    const auto* render = i.extension<clap_plugin_render_t>(CLAP_EXT_RENDER);
    ASSERT_TRUE(render && render->set(i.get(), CLAP_RENDER_OFFLINE));
    ASSERT_TRUE(i.activate(48000.0, 1, 512));
    ASSERT_FALSE(rig.host.timers.empty()) << "the host's timer drives the engine";
    // Raising the latency by 32 leaves a change waiting in the engine. Nothing reaches the host
    // until a tick runs, which makes the tick's thread visible.
    rig.engine().setLatency(rig.engine().getProcessDescription()->latency + 32);
    // Both counters are read after activation and the latency change, so the differences below
    // belong to the audio block and the callback.
    const int asked = rig.host.callbackRequests;
    const int restarts = rig.host.restartRequests;

    std::thread audio(
        [&]
        {
            // A failing ASSERT returns from the lambda only; the test itself continues after the
            // join.
            ASSERT_TRUE(i.startProcessing());
            i.process(64);
            i.stopProcessing();
        });
    // The join comes before the counters are read, so the two threads do not use them at the same
    // time.
    audio.join();
    EXPECT_EQ(rig.host.callbackRequests, asked + 1);
    EXPECT_EQ(rig.host.restartRequests, restarts) << "nothing is told from the audio thread";

    const std::int64_t before = rig.engine().lastTickTime;
    // This plays the host's answer to the callback request.
    i.onMainThread();
    EXPECT_GT(rig.engine().lastTickTime, before) << "the callback ran the engine's tick";
    EXPECT_EQ(rig.host.restartRequests, restarts + 1) << "the latency change, told on the main thread";
    EXPECT_EQ(rig.host.wrongThreadReport(), "");
    i.deactivate();
}

// The test host's own thread check: a main-thread function called from another thread is
// counted and named, one called on the main thread is not.
TEST(ClapPlugin, TheTestHostNamesAMainThreadCallFromAnotherThread)
{
    clap_test_host::Host host;
    const clap_host_t* h = host.clapHost();
    const auto* latency = static_cast<const clap_host_latency_t*>(h->get_extension(h, CLAP_EXT_LATENCY));
    ASSERT_NE(latency, nullptr);
    latency->changed(h);
    EXPECT_EQ(host.wrongThreadReport(), "");
    // The same call is made once on the main thread and once here, so the count of 1 and the name
    // in the report belong to this one.
    std::thread other([&] { latency->changed(h); });
    other.join();
    EXPECT_EQ(host.wrongThreadCalls.load(), 1);
    EXPECT_EQ(host.wrongThreadReport(), "1 host calls on the wrong thread, the first latency.changed");
}

TEST(ClapPlugin, ExtensionsOfferedAndNot)
{
    ClapRig rig;
    rig.create().init();
    // A host takes any non-null pointer as support, so the false rows matter as much as the true
    // ones: offering one of those extensions means changing its row too.
    const struct
    {
        const char* id;
        bool offered;
    } cases[] = {
        {CLAP_EXT_STATE, true},
        {CLAP_EXT_PARAMS, true},
        {CLAP_EXT_AUDIO_PORTS, true},
        {CLAP_EXT_AUDIO_PORTS_CONFIG, true},
        {CLAP_EXT_CONFIGURABLE_AUDIO_PORTS, true},
        {CLAP_EXT_SURROUND, true},
        {CLAP_EXT_SURROUND_COMPAT, true},
        {CLAP_EXT_NOTE_PORTS, true},
        {CLAP_EXT_LATENCY, true},
        {CLAP_EXT_RENDER, true},
        {CLAP_EXT_TIMER_SUPPORT, true},
        {CLAP_EXT_PRESET_LOAD, true},
        {CLAP_EXT_PRESET_LOAD_COMPAT, true},
        {CLAP_EXT_REMOTE_CONTROLS, true},
        {CLAP_EXT_THREAD_POOL, true},
        {CLAP_EXT_POSIX_FD_SUPPORT, true},
        {CLAP_EXT_GUI, true},
        {CLAP_EXT_VOICE_INFO, false},
        {CLAP_EXT_STATE_CONTEXT, false},
        {CLAP_EXT_TAIL, false},
        {CLAP_EXT_NOTE_NAME, false},
        {CLAP_EXT_GAIN_ADJUSTMENT_METERING, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rig.instance->get()->get_extension(rig.instance->get(), c.id) != nullptr, c.offered)
            << c.id;
}

// --- ports ---------------------------------------------------------------------------------

TEST(ClapPorts, StereoOutputByDefaultAndTwoConfigurations)
{
    ClapRig rig;
    rig.create().init();
    const clap_plugin_t* p = rig.instance->get();
    const auto* ports = rig.instance->extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    // The plugin has no audio input, so the input side counts 0 and every index on it is refused.
    EXPECT_EQ(ports->count(p, true), 0u);
    EXPECT_EQ(ports->count(p, false), 1u);
    clap_audio_port_info_t info{};
    EXPECT_FALSE(ports->get(p, 0, true, &info));
    ASSERT_TRUE(ports->get(p, 0, false, &info));
    EXPECT_STREQ(info.name, "Main Output");
    EXPECT_EQ(info.channel_count, 2u);
    EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
    // Compared as a whole and not bit by bit, so any further port flag would fail here.
    EXPECT_EQ(info.flags, static_cast<std::uint32_t>(CLAP_AUDIO_PORT_IS_MAIN));
    EXPECT_FALSE(ports->get(p, 1, false, &info));

    const auto* configs =
        rig.instance->extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_EQ(configs->count(p), 2u);
    const char* names[] = {"Mono", "Stereo"};
    // A configuration's id equals its index and its channel count is one more: id 0 is mono with 1
    // channel, id 1 stereo with 2.
    for (std::uint32_t k = 0; k < 2; ++k)
    {
        clap_audio_ports_config_t c{};
        ASSERT_TRUE(configs->get(p, k, &c));
        EXPECT_EQ(c.id, k);
        EXPECT_STREQ(c.name, names[k]);
        EXPECT_EQ(c.main_output_channel_count, k + 1);
        EXPECT_EQ(c.input_port_count, 0u);
        EXPECT_EQ(c.output_port_count, 1u);
        EXPECT_FALSE(c.has_main_input);
        // Without a main input the flag is false and the type is null, not an empty string.
        EXPECT_EQ(c.main_input_port_type, nullptr);
        EXPECT_STREQ(c.main_output_port_type, k == 0 ? CLAP_PORT_MONO : CLAP_PORT_STEREO);
    }
    clap_audio_ports_config_t c{};
    EXPECT_FALSE(configs->get(p, 2, &c));

    // Mono: one channel, and the port says so.
    ASSERT_TRUE(configs->select(p, 0));
    ASSERT_TRUE(ports->get(p, 0, false, &info));
    EXPECT_EQ(info.channel_count, 1u);
    EXPECT_STREQ(info.port_type, CLAP_PORT_MONO);
    // Id 2 is one past the last configuration. The refused choice leaves mono in place, which the
    // process record below confirms.
    EXPECT_FALSE(configs->select(p, 2));

    // Only output channel 0 is connected although the host passes two.
    ASSERT_TRUE(rig.instance->activate(48000, 1, 256));
    EXPECT_FALSE(configs->select(p, 1)); // refused while active
    rig.instance->startProcessing();
    rig.instance->process(256);
    // The record keeps the channel pointers of the block just processed. All slots from 1 to 15
    // must be null, or the engine would write into channels the mono layout does not have.
    const AM_ProcessRecord* r = rig.engine().getProcessRecord();
    EXPECT_NE(r->outputs[0], nullptr);
    for (int k = 1; k < 16; ++k)
        EXPECT_EQ(r->outputs[k], nullptr) << k;
}

TEST(ClapPorts, ConfigurationRequests)
{
    ClapRig rig;
    rig.create().init();
    const clap_plugin_t* p = rig.instance->get();
    const auto* cfg =
        rig.instance->extension<clap_plugin_configurable_audio_ports_t>(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS);
    // The numbers are CLAP's surround positions: 0 front left, 1 front right, 2 front centre. The
    // requests hold bare pointers to these arrays.
    static const std::uint8_t lrc[3] = {0, 1, 2};
    static const std::uint8_t stereo[2] = {0, 1};
    static const std::uint8_t swapped[2] = {1, 0};
    using R = clap_audio_port_configuration_request_t;
    // The fields of a request are, in order, input or not, port index, channel count, port type
    // and port details. A list is judged as a whole, so one impossible request refuses it even
    // next to a good one, and an empty list is refused too. A surround request for two channels
    // passes with the map 0, 1 but not with 1, 0, because the channels are not reordered.
    const struct
    {
        std::vector<R> requests;
        bool ok;
    } cases[] = {
        {{}, false},
        {{R{false, 0, 2, CLAP_PORT_STEREO, nullptr}}, true},
        {{R{false, 0, 3, CLAP_PORT_SURROUND, lrc}}, false},
        {{R{false, 0, 2, CLAP_PORT_STEREO, nullptr}, R{true, 0, 1, CLAP_PORT_MONO, nullptr}}, false},
        // There is no input port to give channels; asking for none on it is no request.
        {{R{false, 0, 2, CLAP_PORT_STEREO, nullptr}, R{true, 0, 0, nullptr, nullptr}}, true},
        {{R{true, 0, 0, nullptr, nullptr}, R{false, 0, 1, CLAP_PORT_MONO, nullptr}}, true},
        {{R{true, 0, 1, CLAP_PORT_MONO, nullptr}}, false},
        {{R{false, 1, 2, CLAP_PORT_STEREO, nullptr}}, false},
        {{R{true, 2, 2, CLAP_PORT_STEREO, nullptr}}, false},
        {{R{false, 0, 2, CLAP_PORT_SURROUND, stereo}}, true},
        {{R{false, 0, 2, CLAP_PORT_SURROUND, swapped}}, false},
    };
    int n = 0;
    for (const auto& c : cases)
        EXPECT_EQ(
            cfg->can_apply_configuration(p, c.requests.data(), static_cast<std::uint32_t>(c.requests.size())),
            c.ok)
            << "case " << n++;
    const R mono{false, 0, 1, CLAP_PORT_MONO, nullptr};
    const R monoInput{true, 0, 1, CLAP_PORT_MONO, nullptr};
    // The refused request must change nothing, so the output keeps its default 2 channels; the
    // mono request after it brings the count to 1.
    EXPECT_FALSE(cfg->apply_configuration(p, &monoInput, 1));
    EXPECT_EQ(rig.plugin().currentConfiguration().main_output_channel_count, 2u);
    ASSERT_TRUE(cfg->apply_configuration(p, &mono, 1));
    EXPECT_EQ(rig.plugin().currentConfiguration().main_output_channel_count, 1u);
}

TEST(ClapPorts, SurroundMasksAndChannelMaps)
{
    ClapRig rig;
    rig.create().init();
    const clap_plugin_t* p = rig.instance->get();
    const auto* s = rig.instance->extension<clap_plugin_surround_t>(CLAP_EXT_SURROUND);
    // Each bit of a mask is one speaker position: 1 is front left and 3 is front left and right. A
    // mask of 7 adds the centre and is refused, as are the empty mask and the larger ones.
    for (std::uint64_t mask : {1ull, 3ull})
        EXPECT_TRUE(s->is_channel_mask_supported(p, mask)) << mask;
    for (std::uint64_t mask : {0ull, 7ull, 63ull, 1599ull})
        EXPECT_FALSE(s->is_channel_mask_supported(p, mask)) << mask;
    // Filled with 9 so that entries the plugin really wrote can be told from untouched ones.
    std::uint8_t map[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Room for one entry is too little for two channels. The answer is 0, not a partial map.
    EXPECT_EQ(s->get_channel_map(p, false, 0, map, 1), 0u);
    ASSERT_EQ(s->get_channel_map(p, false, 0, map, 8), 2u);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(s->get_channel_map(p, false, 1, map, 8), 0u);
    EXPECT_EQ(s->get_channel_map(p, true, 0, map, 8), 0u); // no input port
    EXPECT_EQ(s->get_channel_map(p, false, 2, map, 8), 0u);
}

TEST(ClapPorts, OneNoteInput)
{
    ClapRig rig;
    rig.create().init();
    const clap_plugin_t* p = rig.instance->get();
    const auto* n = rig.instance->extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    EXPECT_EQ(n->count(p, true), 1u);
    EXPECT_EQ(n->count(p, false), 0u);
    clap_note_port_info_t info{};
    ASSERT_TRUE(n->get(p, 0, true, &info));
    EXPECT_EQ(info.id, 0u);
    // 7 is 1 + 2 + 4, the bits for CLAP notes, MIDI and MIDI MPE; the bit for MIDI 2 is not set.
    EXPECT_EQ(info.supported_dialects, 7u);
    EXPECT_EQ(info.preferred_dialect, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_CLAP));
    EXPECT_STREQ(info.name, "MIDI Input");
    EXPECT_FALSE(n->get(p, 1, true, &info));
    EXPECT_FALSE(n->get(p, 0, false, &info));
}

// --- state ---------------------------------------------------------------------------------

namespace
{
// The name is the complex value of one engine parameter. A missing parameter and a null value both
// read as an empty string, so callers can compare without a null check.
std::string programName(ClapRig& rig)
{
    const AM_ParamInfo* file = rig.engine().findParameter("PCore", "PFile");
    const char* t =
        file ? static_cast<const char*>(rig.engine().getParameterValueComplex(file->ParamID)) : nullptr;
    return t ? t : "";
}

// ASSERT_NE needs a function returning void and leaves just this helper, so a test goes on after a
// failure in here.
void setProgramName(ClapRig& rig, const char* name)
{
    const AM_ParamInfo* file = rig.engine().findParameter("PCore", "PFile");
    ASSERT_NE(file, nullptr);
    rig.engine().setParameterValueComplex(file->ParamID, name, 0);
}

// The line feed is included, so the length of the result is also the offset at which the rest of
// the state begins. A stream without a line feed comes back whole.
std::string firstLine(const std::vector<std::uint8_t>& s)
{
    const auto lf = std::find(s.begin(), s.end(), '\n');
    return std::string(s.begin(), lf == s.end() ? s.end() : lf + 1);
}

std::vector<std::uint8_t> bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

// `n` chunk sections, each declaring and expanding to the largest size the reader takes.
std::string bomb(int n)
{
    // Static, so the 32,000,000 bytes are encoded once however often this is called. Each section
    // stays within the limit for one, so bomb(3), with 96,000,000 bytes in total, can be refused
    // only by a bound on the sum.
    static const std::string code = AM_ChunkCodec::encode(std::vector<std::uint8_t>(32000000, 0).data(), 32000000);
    std::string text;
    for (int k = 0; k < n; ++k)
        text += "\n$$$$32000000\n" + code + "\n";
    return text;
}
} // namespace

TEST(ClapState, ProgramNameHeader)
{
    // A leading dot alone does not replace the name: ".abc" is kept, while ".", ".a" and the names
    // starting with two dots are written as "initialize", as is the empty name.
    const struct
    {
        const char* name;
        const char* header;
    } cases[] = {
        {"", "#pgm=initialize\n"},         {".", "#pgm=initialize\n"},     {"..", "#pgm=initialize\n"},
        {".a", "#pgm=initialize\n"},       {"..abc", "#pgm=initialize\n"}, {".abc", "#pgm=.abc\n"},
        {"Brass Pad", "#pgm=Brass Pad\n"},
    };
    ClapRig rig;
    rig.create().init();
    for (const auto& c : cases)
    {
        setProgramName(rig, c.name);
        std::vector<std::uint8_t> state;
        ASSERT_TRUE(rig.instance->saveState(state, 3));
        EXPECT_EQ(firstLine(state), c.header) << "'" << c.name << "'";
    }
}

TEST(ClapState, SavedStateRestoresNameAndValuesIntoAFreshInstance)
{
    ClapRig rig;
    rig.create().init();
    setProgramName(rig, "Round Trip");
    const AM_ParamInfo* p = nullptr;
    for (std::int32_t k = 0; k < rig.engine().getNumParams(true) && !p; ++k)
    {
        const AM_ParamInfo* info = rig.engine().getParamInfo(k, true);
        // Any unlocked parameter with a real range will do, stepped ones included, which is why
        // the value is read back after it is set.
        if (info && info->kindLow() != kParamKind_Complex && info->maxValue > info->minValue &&
            !(info->flags & kParam_Locked))
            p = info;
    }
    ASSERT_NE(p, nullptr);
    const float target = p->minValue + 0.75f * (p->maxValue - p->minValue);
    rig.engine().setParameterValue(p->ParamID, target, false);
    // The engine may store something other than the requested target, so the comparison uses what
    // it really holds.
    const float stored = rig.engine().getParameterValue(p->ParamID, false);
    std::vector<std::uint8_t> state;
    ASSERT_TRUE(rig.instance->saveState(state));

    ClapRig other;
    other.create().init();
    // The second instance is first moved to other values and another name, so a match afterwards
    // has to come from the loaded state. The ParamID found in the first engine is used for the
    // second as well.
    other.engine().setParameterValue(p->ParamID, p->minValue, false);
    setProgramName(other, "Before");
    ASSERT_TRUE(other.instance->loadState(state, 5));
    EXPECT_EQ(programName(other), "Round Trip");
    EXPECT_FLOAT_EQ(other.engine().getParameterValue(p->ParamID, false), stored);
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(other.instance->saveState(again));
    EXPECT_EQ(again, state);
}

// Save, load into a fresh instance, save again: the same bytes, whatever names the saved
// instance had before and however its name was written.
TEST(ClapState, ASavedStateSavesAgainAsTheSameBytes)
{
    const struct
    {
        std::vector<const char*> names; // in the order they were set; the last one is saved
        const char* header;
    } cases[] = {
        {{"A rather long program name", "Short"}, "#pgm=Short\n"},
        {{"..abc"}, "#pgm=initialize\n"},
        {{"A rather long program name", "../Pads/Warm"}, "#pgm=initialize\n"},
        {{".."}, "#pgm=initialize\n"},
    };
    for (const auto& c : cases)
    {
        ClapRig rig;
        rig.create().init();
        // In two cases a long name is followed by a shorter one. Left-over characters of the long
        // name must not reach the saved bytes, or the two saves would differ.
        for (const char* name : c.names)
            setProgramName(rig, name);
        std::vector<std::uint8_t> state;
        ASSERT_TRUE(rig.instance->saveState(state));
        EXPECT_EQ(firstLine(state), c.header) << c.names.back();

        ClapRig other;
        other.create().init();
        setProgramName(other, "Another name before the load");
        ASSERT_TRUE(other.instance->loadState(state));
        // For "..abc" the header says "initialize" but the restored name is "..abc". It comes from
        // the engine text behind the header, so the fallback in the header must not be taken as a
        // name.
        EXPECT_EQ(programName(other), c.names.back());
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(other.instance->saveState(again));
        // Compared inside EXPECT_TRUE so that a failure prints the name and not two whole states.
        EXPECT_TRUE(again == state) << c.names.back();
    }
}

TEST(ClapState, ARestoredProjectKeepsNoValueFromBeforeTheLoad)
{
    // The saved instance is at its defaults; the loading one has every parameter moved.
    ClapRig saved;
    saved.create().init();
    std::vector<std::uint8_t> state;
    ASSERT_TRUE(saved.instance->saveState(state));

    ClapRig other;
    other.create().init();
    SarvoPro_AudioMan& e = other.engine();
    std::vector<std::pair<std::int32_t, float>> expected;
    for (std::int32_t k = 0; k < e.getNumParams(true); ++k)
    {
        const AM_ParamInfo* published = e.getParamInfo(k, true);
        // The published list is walked by index, and each entry's ParamID then leads to the
        // engine's own record, whose flags and limits are used from here on.
        const AM_ParamInfo* info = published ? e.getParamInfo(published->ParamID, false) : nullptr;
        // Hidden parameters (the wheels' positions) are performance state, not part of a sound.
        if (!info || info->kindLow() == kParamKind_Complex || !(info->maxValue > info->minValue) ||
            (info->flags & (kParam_Locked | kParam_Hidden)))
            continue;
        // The expected value is read from the saved instance, not from the one about to be
        // changed.
        expected.emplace_back(info->ParamID, saved.engine().getParameterValue(info->ParamID, false));
        const float before = e.getParameterValue(info->ParamID, false);
        // Goes to the maximum, or to the minimum if the value is already there, so every collected
        // parameter really differs from its starting value before the load.
        e.setParameterValue(info->ParamID, before == info->maxValue ? info->minValue : info->maxValue, false);
    }
    // With no parameter collected the loop at the end would check nothing and still pass.
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(other.instance->loadState(state));
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ(e.getParameterValue(id, false), value) << e.getParamInfo(id, false)->longName;
}

// A project is restored as it was saved: the parameters the user locked come back locked and
// with their saved values, and the instance's own settings (the control sources' controller
// numbers here) come back too, where a preset load would keep the instance's.
TEST(ClapState, AProjectRestoresLocksAndInstanceSettings)
{
    ClapRig saved;
    saved.create().init();
    SarvoPro_AudioMan& s = saved.engine();
    const AM_ParamInfo* control = s.findParameter("PCore", "CtrlA");
    ASSERT_NE(control, nullptr);
    // The test depends on CtrlA being an instance setting; without that flag it would say nothing
    // about how such settings are restored.
    ASSERT_TRUE(control->flags & kParam_InstanceSetting);
    const AM_ParamInfo* locked = nullptr;
    for (std::int32_t k = 0; k < s.getNumParams(true) && !locked; ++k)
    {
        const AM_ParamInfo* info = s.getParamInfo(k, true);
        if (info && info->kindLow() == kParamKind_Float && info->maxValue > info->minValue &&
            !(info->flags & (kParam_Locked | kParam_Hidden | kParam_InstanceSetting)))
            locked = s.getParamInfo(info->ParamID, false);
    }
    ASSERT_NE(locked, nullptr);
    const float lockedValue = locked->minValue + 0.25f * (locked->maxValue - locked->minValue);
    s.setParameterValue(control->ParamID, 7.0f, false);
    s.setParameterValue(locked->ParamID, lockedValue, false);
    const float storedLocked = s.getParameterValue(locked->ParamID, false);
    // The value is set first and the lock added afterwards, so the test does not depend on what
    // setting a locked parameter does. The same order is used for the loading instance.
    s.getParaMan()->getParamInfoMutable(locked->ParamID)->flags |= kParam_Locked;
    std::vector<std::uint8_t> state;
    ASSERT_TRUE(saved.instance->saveState(state));

    // Into a fresh instance, and into one where the same parameter is locked at another value.
    for (const bool lockedBefore : {false, true})
    {
        ClapRig other;
        other.create().init();
        SarvoPro_AudioMan& e = other.engine();
        // Starts from the maximum, while the saved value lies a quarter of the way up the range,
        // so an unchanged value would be noticed.
        e.setParameterValue(locked->ParamID, locked->maxValue, false);
        if (lockedBefore) e.getParaMan()->getParamInfoMutable(locked->ParamID)->flags |= kParam_Locked;
        ASSERT_TRUE(other.instance->loadState(state));
        EXPECT_FLOAT_EQ(e.getParameterValue(control->ParamID, false), 7.0f) << lockedBefore;
        EXPECT_FLOAT_EQ(e.getParameterValue(locked->ParamID, false), storedLocked) << lockedBefore;
        // In the pass with lockedBefore false the lock can only come from the state. In the other
        // pass the lock is there already and must not keep the saved value out.
        EXPECT_TRUE(e.getParamInfo(locked->ParamID, false)->flags & kParam_Locked) << lockedBefore;
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(other.instance->saveState(again));
        EXPECT_TRUE(again == state) << lockedBefore;
    }
}

// The instance's own settings (the browser's display folder, the default controllers) are
// part of a saved project: a restored one shows them as they were saved.
TEST(ClapState, InstanceSettingsOfASavedStateAreRestored)
{
    ClapRig rig;
    rig.create().init();
    SarvoPro_AudioMan& e = rig.engine();
    const AM_ParamInfo* dFold = e.findParameter("PCore", "DFold");
    const AM_ParamInfo* ctrlA = e.findParameter("PCore", "CtrlA");
    ASSERT_NE(dFold, nullptr);
    ASSERT_NE(ctrlA, nullptr);
    // One setting is a text and the other a number, so both ways of storing a value are covered.
    e.setParameterValueComplex(dFold->ParamID, "/home/user/Sounds/Pads", 0);
    e.setParameterValue(ctrlA->ParamID, 74.0f, false);
    std::vector<std::uint8_t> state;
    ASSERT_TRUE(rig.instance->saveState(state));

    ClapRig other;
    other.create().init();
    SarvoPro_AudioMan& o = other.engine();
    // A different folder is set first, so finding the saved one afterwards proves that the load
    // replaced it.
    o.setParameterValueComplex(dFold->ParamID, "/elsewhere", 0);
    ASSERT_TRUE(other.instance->loadState(state));
    const auto* folder = static_cast<const char*>(o.getParameterValueComplex(dFold->ParamID));
    EXPECT_STREQ(folder ? folder : "", "/home/user/Sounds/Pads");
    EXPECT_FLOAT_EQ(o.getParameterValue(ctrlA->ParamID, false), 74.0f);
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(other.instance->saveState(again));
    EXPECT_TRUE(again == state) << firstLine(again);
}

TEST(ClapState, StreamsThatLoadAndStreamsThatAreRefused)
{
    ClapRig rig;
    rig.create().init();
    // The engine text carries the program name too; a header name overrides it.
    setProgramName(rig, "In Body");
    std::vector<std::uint8_t> good;
    rig.instance->saveState(good);
    // The header is cut off by its length. Building the string from iterators keeps any zero bytes
    // in the engine text, where a C string would end at the first.
    const std::string body(good.begin() + static_cast<std::ptrdiff_t>(firstLine(good).size()), good.end());

    // The header is found behind leading garbage too, and with an empty or missing header name the
    // one in the engine text counts. The binary case has length 14 because its 13 characters are
    // followed by the literal's closing zero. The last case cuts the text at its first zero byte,
    // if it has one, before adding the oversized sections.
    const struct
    {
        std::string stream;
        bool loads;
        const char* nameAfter;
    } cases[] = {
        {"#pgm=Named\n" + body, true, "Named"},
        {"garbage before #pgm=Later\n" + body, true, "Later"},
        {"#pgm=\n" + body, true, "In Body"},
        {body, true, "In Body"},
        {"abc", false, "Kept"},
        {"", false, "Kept"},
        {std::string("\x01\x02\x03\x04\x05\x06 binary", 14), false, "Kept"},
        // Chunk sections that would expand past the bound of one text.
        {"#pgm=Bomb\n" + body.substr(0, body.find('\0')) + bomb(3), false, "Kept"},
    };
    for (const auto& c : cases)
    {
        // Set again for each stream, since a successful load changes the name. Finding "Kept"
        // after a refusal shows that the engine was left alone.
        setProgramName(rig, "Kept");
        EXPECT_EQ(rig.instance->loadState(bytes(c.stream)), c.loads) << c.stream.substr(0, 20);
        EXPECT_EQ(programName(rig), c.nameAfter) << c.stream.substr(0, 20);
    }
}

TEST(ClapState, FailingStreams)
{
    ClapRig rig;
    rig.create().init();
    const auto* state = rig.instance->extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    int calls = 0;
    clap_ostream_t refuse{&calls,
                          [](const clap_ostream_t* s, const void*, std::uint64_t) -> std::int64_t
                          {
                              ++*static_cast<int*>(s->ctx);
                              return 0;
                          }};
    EXPECT_FALSE(state->save(rig.instance->get(), &refuse));
    // The stream accepts 0 bytes. One call means that the save gives up at once instead of
    // offering the same data for ever.
    EXPECT_EQ(calls, 1);
    clap_istream_t broken{nullptr,
                          [](const clap_istream_t*, void*, std::uint64_t) -> std::int64_t { return -1; }};
    setProgramName(rig, "Kept");
    EXPECT_FALSE(state->load(rig.instance->get(), &broken));
    EXPECT_EQ(programName(rig), "Kept");
    // A stream without end is refused once it is past any preset's size.
    clap_istream_t endless{nullptr,
                           [](const clap_istream_t*, void* buffer, std::uint64_t size) -> std::int64_t
                           {
                               std::memset(buffer, 'a', size);
                               return static_cast<std::int64_t>(size);
                           }};
    // The stream never reports an end or an error, so the load has to stop on a limit of its own;
    // without one this call would not return.
    EXPECT_FALSE(state->load(rig.instance->get(), &endless));
    EXPECT_EQ(programName(rig), "Kept");
}

TEST(ClapState, PresetLoadHandsFilesToTheEnginesLoader)
{
    ClapRig rig;
    rig.create().init();
    const auto* load = rig.instance->extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    const AM_ParamInfo* amount = rig.engine().findParameter("VKnob", "viAmt");
    ASSERT_NE(amount, nullptr);
    const auto value = [&] { return rig.engine().getParameterValue(amount->ParamID, false); };
    const std::string text = "#cm=VKnob\nviAmt=37.00\n";
    // The file's ending decides how it is read: the same text loads from ".kpz" and is refused as
    // ".txt". For ".fxp" the first 60 bytes are skipped, and the run of F shows that their content
    // is not checked, while 20 bytes are too few to hold that header.
    const struct
    {
        const char* file;
        std::string content;
        bool loads;
    } cases[] = {
        {"clap_load.kpz", text, true},
        // A ".fxp" carries the text behind its 60-byte header.
        {"clap_load.fxp", std::string(60, 'F') + text, true},
        {"clap_short.fxp", std::string(20, 'F'), false},
        // Its body is checked as a state is: empty, or text that sets nothing, is no preset.
        {"clap_empty.fxp", std::string(60, 'F'), false},
        {"clap_words.fxp", std::string(60, 'F') + "no settings here\n", false},
        {"clap_load.txt", text, false},
    };
    TempFolder folder;
    for (const auto& c : cases)
    {
        // Back to 5 before each file, so 37 can only come from this file and a refused one must
        // leave 5 behind.
        rig.engine().setParameterValue(amount->ParamID, 5.0f, false);
        const std::string path = folder.file(c.file);
        {
            // The file is closed before the load, so the buffered bytes have been written out by
            // the time the engine reads it.
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.content.data(), 1, c.content.size(), f);
            std::fclose(f);
        }
        rig.host.presetErrors.clear();
        rig.host.presetsLoaded.clear();
        EXPECT_EQ(load->from_location(rig.instance->get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(),
                                      nullptr),
                  c.loads)
            << c.file;
        EXPECT_FLOAT_EQ(value(), c.loads ? 37.0f : 5.0f) << c.file;
        // Each attempt is reported to the host exactly once, either as an error or as a loaded
        // preset.
        EXPECT_EQ(rig.host.presetErrors.size(), c.loads ? 0u : 1u) << c.file;
        EXPECT_EQ(rig.host.presetsLoaded.size(), c.loads ? 1u : 0u) << c.file;
    }
    rig.engine().setParameterValue(amount->ParamID, 5.0f, false);
    EXPECT_FALSE(load->from_location(rig.instance->get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                     "/nonexistent/preset.kpz", nullptr));
    // Only files on disk: another location kind does not reach the engine.
    const std::string kpz = folder.file("clap_load.kpz");
    // This is the path of the file that loaded in the first case, so the refusal can only be due
    // to the kind of location.
    EXPECT_FALSE(load->from_location(rig.instance->get(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, kpz.c_str(),
                                     nullptr));
    EXPECT_FLOAT_EQ(value(), 5.0f);
}

// What a host's folder walk may hand over as a preset: refused at once, reported, the
// sound kept; the preset load and the discovery's metadata read alike.
TEST(ClapState, PresetLocationsThatAreNoPresetFilesAreRefusedWithoutBlocking)
{
    // 4ull << 30 plus 100 is 4,294,967,396. Cut to 32 bits that leaves 100, so a size check on a
    // shortened number would take the file for a small one.
    const std::filesystem::path dir =
        makeSpecialPresetPaths("clap-special", "#cm=VKnob\nviAmt=37.00\n", (4ull << 30) + 100);

    ClapRig rig;
    rig.create().init();
    const auto* load = rig.instance->extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    const AM_ParamInfo* amount = rig.engine().findParameter("VKnob", "viAmt");
    ASSERT_NE(amount, nullptr);
    rig.engine().setParameterValue(amount->ParamID, 5.0f, false);
    // Opening a named pipe for reading blocks while it has no writer, so a load without protection
    // against that would hang in this loop instead of failing a check.
    for (const char* name : {"folder.kpz", "pipe.kpz", "zero.kpz", "huge.kpz"})
    {
        const std::string path = (dir / name).string();
        rig.host.presetErrors.clear();
        EXPECT_FALSE(load->from_location(rig.instance->get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                         path.c_str(), nullptr))
            << name;
        // The whole list is compared: one error per attempt, naming the path that was asked for.
        EXPECT_EQ(rig.host.presetErrors, std::vector<std::string>{path}) << name;
        EXPECT_FLOAT_EQ(rig.engine().getParameterValue(amount->ParamID, false), 5.0f) << name;
    }
    std::filesystem::remove_all(dir);
}

// --- thread pool ---------------------------------------------------------------------------

TEST(ClapPlugin, TheEngineReachesTheHostThreadPoolOnlyWhenTheHostHasOne)
{
    for (const bool offered : {true, false})
    {
        ClapRig rig;
        rig.host.offerThreadPool = offered;
        Instance& i = rig.create();
        ASSERT_TRUE(i.init());
        EXPECT_TRUE(rig.engine().threadPoolTask == nullptr);
        // The engine's request function is set only when the host has a pool, so the engine can
        // tell from null that it has to do the work itself.
        EXPECT_EQ(rig.engine().threadPoolRequest != nullptr, offered);
        // The plugin offers its own side of the extension in both passes, whether or not the host
        // has a pool.
        const auto* pool = i.extension<clap_plugin_thread_pool_t>(CLAP_EXT_THREAD_POOL);
        ASSERT_NE(pool, nullptr);
        pool->exec(i.get(), 0); // no task function: nothing happens
        if (!offered) continue;

        std::vector<std::uint32_t> ran;
        // The indices are collected without a lock and expected in the order 0, 1, 2, so this
        // relies on the test host running the tasks one after another.
        rig.engine().threadPoolTask = [&](std::uint32_t index) { ran.push_back(index); };
        // Off the audio thread the request is refused and reaches no host.
        EXPECT_FALSE(rig.engine().threadPoolRequest(3));
        EXPECT_EQ(rig.host.threadPoolRequests, 0);
        // Nothing but the declared audio thread changes between the two requests, so the thread is
        // what decides whether one reaches the host.
        rig.host.audioThread = std::this_thread::get_id();
        EXPECT_TRUE(rig.engine().threadPoolRequest(3));
        EXPECT_EQ(rig.host.threadPoolRequests, 1);
        EXPECT_EQ(ran, (std::vector<std::uint32_t>{0, 1, 2}));
    }
}
