/*
 * Drives a plug-in's process() on a second thread while the calling thread loads states and
 * presets, saves, and serves callbacks, and gathers whatever goes wrong as text. runConcurrent()
 * prepares the states and event blocks first, then starts the loop, paces its loads by the number
 * of blocks done, and compares the final state byte for byte. AudioThread supplies the CLAP calls,
 * and AudioLoop owns the thread and its tallies. The threads steer each other through atomic
 * flags; the tallies are read after stop() has joined the thread.
 */
#include "tools/clap_host/ClapConcurrent.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/DovuvUzuzuzuFrame/AM_AllocationCounter.h"
#include "tools/clap_host/ClapAllocationProbe.h"

namespace clap_test_host
{
namespace
{
constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 256;
constexpr int kVariants = 8;    // blocks the audio thread cycles through
// Eight blocks of 256 frames are 2048 frames, about 43 ms of sound at 48 kHz; the loop does not
// wait for real time, so they usually pass faster.
constexpr int kBlocksBetweenLoads = 8;

// The host parameters the blocks automate: those whose change hooks rebuild module state
// (trigger modes, delay times, stereo links, module switches), modulation-source selectors
// (a set recounts which sources are used, beside the main thread's saves) and a few plain
// ones.
std::vector<clap_param_info_t> automatedParameters(const clap_plugin_t* plugin)
{
    // Gives at most 12 hooked, 2 source and 4 plain parameters, in that order. Without the params
    // extension the list is empty, which runConcurrent() reports as a failure.
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    std::vector<clap_param_info_t> hooked, sources, plain;
    if (!params) return hooked;
    const std::uint32_t n = params->count(plugin);
    for (std::uint32_t k = 0; k < n; ++k)
    {
        clap_param_info_t info{};
        if (!params->get_info(plugin, k, &info) || !(info.flags & CLAP_PARAM_IS_AUTOMATABLE)) continue;
        if (info.max_value <= info.min_value) continue;
        // A name that matches both tests counts as hooked. Once its group is full, a hooked or
        // source parameter is dropped and never moves into the plain group.
        const bool hookName = std::strstr(info.name, "Trigger") || std::strstr(info.name, "Delay") ||
                              std::strstr(info.name, "Link") || std::strstr(info.name, "Active");
        const bool sourceName = std::strstr(info.name, "Source") != nullptr;
        if (hookName && hooked.size() < 12)
            hooked.push_back(info);
        else if (sourceName && !hookName && sources.size() < 2)
            sources.push_back(info);
        else if (!hookName && !sourceName && plain.size() < 4 && (info.flags & CLAP_PARAM_IS_STEPPED) == 0)
            plain.push_back(info);
    }
    hooked.insert(hooked.end(), sources.begin(), sources.end());
    hooked.insert(hooked.end(), plain.begin(), plain.end());
    return hooked;
}

// Filled once and kept for the whole run: process() hands the plug-in pointers into both members,
// so a block must not be rebuilt while the loop runs.
struct Block
{
    EventList events;
    clap_event_transport_t transport{};
};

clap_event_transport_t transportOf(int variant)
{
    clap_event_transport_t t{};
    t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    // Variants 0, 1, 4 and 5 play and the others stand still, so the transport starts and stops
    // twice in each cycle of eight blocks.
    if (variant % 4 < 2) t.flags |= CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 100.0 + 10.0 * variant;
    t.tsig_num = variant % 3 == 0 ? 3 : 4;
    t.tsig_denom = 4;
    // CLAP beat times are fixed point with 31 fractional bits, so variant 3 sits exactly on beat
    // 3.
    t.song_pos_beats = static_cast<clap_beattime>(variant) << 31;
    return t;
}

// Block `variant` of the loop; a quiet block keeps notes and the transport but changes no
// parameter, so the state saved at the end is the state loaded.
void buildBlock(Block& b, int variant, const std::vector<clap_param_info_t>& automated, bool quiet)
{
    // Quiet blocks all carry the transport of variant 0, so tempo, metre and play state stay the
    // same from block to block.
    b.transport = transportOf(quiet ? 0 : variant);
    const auto key = static_cast<std::int16_t>(48 + variant * 3);
    if (!quiet) b.events.transport(0, b.transport);
    b.events.noteOn(1, key, 0.7, 0, variant);
    if (!quiet)
    {
        // CLAP wants input events in time order. With at most 18 parameters, four frames apart
        // from frame 8, the last one falls on frame 76, well before the MIDI events at 150.
        std::uint32_t time = 8;
        for (const clap_param_info_t& p : automated)
        {
            // A module switch is set on again and again (its hook runs on every set): switched
            // off, the module would silence the blocks that show the engine rendered.
            const bool moduleSwitch = std::strstr(p.name, "Active") != nullptr;
            // The time is a multiple of 4, so the variant alone decides the parity: odd blocks set
            // the maximum and even blocks the minimum. Each parameter that is not a module switch
            // therefore flips with every loud block.
            const double value = moduleSwitch || (variant + time) % 2 != 0 ? p.max_value : p.min_value;
            b.events.paramValue(time, p.id, value);
            time += 4;
        }
        // The highest variant, 7, gives 105 here and 112 for the pitch bend below, both within
        // MIDI's seven-bit data range.
        b.events.midi(150, 0xB0, 1, static_cast<std::uint8_t>(variant * 15));
        b.events.midi(160, 0xB0, 20, static_cast<std::uint8_t>(variant * 15));
        b.events.midi(170, 0xE0, 0, static_cast<std::uint8_t>(variant * 16));
    }
    b.events.noteOff(kBlock - 8, key, 0, variant);
}

// The CLAP side of the audio thread: prepared blocks and buffers, handed to the loop.
class AudioThread
{
public:
    // Blocks and buffers are built here, before the thread exists, so the loop finds them ready.
    // The output struct points at this object's own channel array, so the object has to stay where
    // it was constructed.
    AudioThread(const clap_plugin_t* p, Host& h, const std::vector<clap_param_info_t>& automated) : plugin(p), host(h)
    {
        for (int v = 0; v < kVariants; ++v)
        {
            buildBlock(loud[v], v, automated, false);
            buildBlock(still[v], v, automated, true);
        }
        for (int c = 0; c < 2; ++c)
        {
            buffers[c].assign(kBlock, 0.0f);
            channels[c] = buffers[c].data();
        }
        out.data32 = channels;
        out.channel_count = 2;
    }

    void start()
    {
        // The last argument stores the thread's id in the host before start_processing() can run,
        // because AudioLoop holds the new thread back until the announcement has returned.
        loop.start({[this] { return plugin->start_processing(plugin); },
                    [this](long block, bool quiet) -> const std::vector<float>& { return process(block, quiet); },
                    [this] { plugin->stop_processing(plugin); }},
                   [this](std::thread::id id) { host.audioThread = id; });
    }
    AudioLoop loop;

private:
    const std::vector<float>& process(long block, bool quiet)
    {
        // The block number picks the variant, so block 10 plays variant 2. Switching to quiet
        // keeps the position in the cycle and changes just the set the block comes from.
        const Block& b = (quiet ? still : loud)[block % kVariants];
        clap_process_t p{};
        p.steady_time = block * kBlock;
        p.frames_count = kBlock;
        p.transport = &b.transport;
        p.audio_outputs = &out;
        p.audio_outputs_count = 1;
        p.in_events = b.events.input();
        p.out_events = &outEvents;
        plugin->process(plugin, &p);
        // Whether a block sounded is judged on the first channel alone.
        return buffers[0];
    }

    const clap_plugin_t* plugin;
    Host& host;
    Block loud[kVariants], still[kVariants];
    std::vector<float> buffers[2];
    float* channels[2] = {};
    clap_audio_buffer_t out{};
    // Accepts each output event and drops it, so the host stores nothing and adds no allocation of
    // its own to the counted call.
    clap_output_events_t outEvents{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
};

// Small preset files, each a merge of a few values (hooked ones among them).
std::vector<std::string> writePresets(const std::string& folder)
{
    std::vector<std::string> paths;
    std::filesystem::create_directories(folder);
    // The voice counts change too: the voice circuit reports each new count from the audio
    // thread, and the main-thread callback reads it.
    static const char* const kTexts[] = {
        "#cm=VKnob\nviAmt=37.00\n#cm=Dly\nMDelay=3\nLink=1\n#cm=VCC\nVoices=2\n",
        "#cm=VKnob\nviAmt=5.00\n#cm=ENV1\nTrig=1\n",
        "#cm=ENV1\nTrig=0\n#cm=Dly\nMDelay=9\nLink=0\n#cm=VKnob\nviAmt=80.00\n#cm=VCC\nVoices=7\n",
    };
    int n = 0;
    for (const char* text : kTexts)
    {
        const std::string path = folder + "/concurrent_" + std::to_string(n++) + ".kpz";
        // The temporary stream is closed at the end of this statement, so the file is written out
        // before its path is handed on.
        std::ofstream(path, std::ios::binary) << text;
        paths.push_back(path);
    }
    return paths;
}

} // namespace

// The calls are stored before the thread is created, and the thread then spins until released is
// set. The release store pairs with the acquire load in run(), so whatever the announcement wrote
// is visible to the first call made there.
void AudioLoop::start(Calls c, const std::function<void(std::thread::id)>& announce)
{
    calls = std::move(c);
    thread = std::thread([this] { run(); });
    if (announce) announce(thread.get_id());
    released.store(true, std::memory_order_release);
}

// A block in progress is finished and the end call made before the join returns. The joinable test
// lets this be called again, or without a started thread.
void AudioLoop::stop()
{
    stopping.store(true, std::memory_order_release);
    if (thread.joinable()) thread.join();
}

// Waits for n blocks to finish after the call, counting one already in progress: at 40 done, n = 8
// waits for 48. It returns false if the loop ends first, for instance because the begin call
// refused. The serve function runs on the waiting thread, between sleeps of 200 microseconds.
bool AudioLoop::waitBlocks(long n, const std::function<void()>& serve) const
{
    const long until = blocks() + n;
    while (blocks() < until)
    {
        if (finished.load(std::memory_order_acquire)) return false;
        if (serve) serve();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void AudioLoop::run()
{
    while (!released.load(std::memory_order_acquire))
        std::this_thread::yield();
    // If the begin call refuses, no block runs and the end call is left out, but finished is still
    // set below, so a waiting thread does not hang.
    began = calls.begin();
    for (long block = 0; began && !stopping.load(std::memory_order_acquire); ++block)
    {
        // The first kWarmBlocks blocks are processed but left out of the tallies, so one-time
        // allocations on a thread's first blocks do not count against the plug-in.
        const bool counting = block >= kWarmBlocks && allocationProbeAvailable();
        if (counting) startCountingAllocations();
        AM_AllocationCounter::begin();
        const std::vector<float>& out = calls.process(block, quiet.load(std::memory_order_acquire));
        AM_AllocationCounter::end();
        if (counting)
        {
            locks += AM_AllocationCounter::locks();
            allocations += stopCountingAllocations();
        }
        if (sounding(out)) ++sounded;
        // Published last, so a thread that sees this block as done knows that its process call has
        // returned.
        done.store(block + 1, std::memory_order_release);
    }
    if (began) calls.end();
    finished.store(true, std::memory_order_release);
}

// A block sounds as soon as one sample differs from 0.99 times the one before it. All zeros pass
// as silent because 0 equals 0 * 0.99, and a block of fewer than two samples is silent too.
bool sounding(const std::vector<float>& samples)
{
    // A held or muted block only lets its last sample die away, by 1 % a sample.
    for (std::size_t j = 1; j < samples.size(); ++j)
        if (samples[j] != samples[j - 1] * 0.99f) return true;
    return false;
}

// Trouble during set-up ends the run early, while a failed load or save later is noted and the run
// goes on, so one result can carry several failures.
ConcurrentResult runConcurrent(PluginLibrary& library, const char* pluginId, const ConcurrentOptions& options)
{
    ConcurrentResult result;
    auto fail = [&](std::string text) { result.failures.push_back(std::move(text)); };
    Host host("sarvo_clap_host");
    Instance instance(library, host, pluginId);
    if (!instance.created() || !instance.init() || !instance.activate(kRate, 1, kBlock))
    {
        fail("the plug-in did not create, init or activate");
        return result;
    }
    const clap_plugin_t* plugin = instance.get();
    const auto* presetLoad =
        static_cast<const clap_plugin_preset_load_t*>(plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD));
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    const std::vector<clap_param_info_t> automated = automatedParameters(plugin);
    if (automated.empty()) fail("no automatable parameter found");

    // The states the main thread loads: the default and one per preset, made before the
    // audio thread runs.
    const std::vector<std::string> presets = writePresets(options.folder);
    std::vector<std::vector<std::uint8_t>> states(1);
    if (!instance.saveState(states[0])) fail("the first state save failed");
    for (const std::string& path : presets)
    {
        if (!presetLoad || !presetLoad->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), nullptr))
        {
            fail("preset " + path + " did not load before processing");
            continue;
        }
        states.emplace_back();
        if (!instance.saveState(states.back())) fail("a state save failed");
    }
    // Past this point the preset extension and the params extension are known to exist, since a
    // missing one has already left a failure. Each preset also has its saved state, so the loop
    // below can use the pointers and indices unchecked.
    if (!result.failures.empty()) return result;

    // Runs on this thread before the audio thread starts, and loads the default state, so the
    // presets tried above do not carry over into the run.
    checkProbesSeeWork([&] { instance.loadState(states.front()); }, result.failures);

    AudioThread audio(plugin, host, automated);
    audio.start();
    // Holds the first load back until the warm-up is over, so the loads run beside blocks that are
    // being counted.
    audio.loop.waitBlocks(AudioLoop::kWarmBlocks);
    for (int i = 0; i < options.loads; ++i)
    {
        // Even rounds load a state and odd rounds a preset, each cycling through its own list.
        // With four states and three presets, rounds 0, 2, 4, 6 and 8 load states 0, 1, 2, 3 and
        // 0, and rounds 1, 3, 5 and 7 load presets 0, 1, 2 and 0.
        if (i % 2 == 0)
        {
            ++result.stateLoads;
            if (!instance.loadState(states[static_cast<std::size_t>(i / 2) % states.size()]))
                fail("state load " + std::to_string(i) + " failed");
        }
        else
        {
            ++result.presetLoads;
            const std::string& path = presets[static_cast<std::size_t>(i / 2) % presets.size()];
            if (!presetLoad->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), nullptr))
                fail("preset load " + std::to_string(i) + " failed");
        }
        // The audio thread renders between the loads too, long enough for the fade-in after
        // the load to sound: the timers, reads and the next load's reading and checking run
        // beside blocks that are inside the engine. Meanwhile the host serves the plug-in's
        // main-thread callback as its idle loop would, reading what the blocks report (the
        // voice count among it) while they run.
        audio.loop.waitBlocks(kBlocksBetweenLoads, [&] { instance.onMainThread(); });
        // A save between the loads, beside blocks that set source selectors.
        std::vector<std::uint8_t> between;
        if (!instance.saveState(between)) fail("state save " + std::to_string(i) + " failed");
        ++result.saves;
        if (i % 8 == 0)
        {
            instance.runTimers();
            instance.onMainThread();
            // The values read are thrown away; what matters is that the reads happen while blocks
            // are setting the same parameters.
            double value = 0.0;
            for (const clap_param_info_t& p : automated)
                params->get_value(plugin, p.id, &value);
        }
    }

    // The last load with processing still running lands whole.
    audio.loop.setQuiet(true);
    // The first of these blocks may have begun before the switch to quiet. The second began after
    // it, so no loud block can change a parameter once the load below starts.
    audio.loop.waitBlocks(2);
    const std::vector<std::uint8_t>& last = states.back();
    if (!instance.loadState(last)) fail("the last state load failed");
    audio.loop.waitBlocks(4);
    std::vector<std::uint8_t> saved;
    if (!instance.saveState(saved))
        fail("the state save while processing failed");
    else if (saved != last)
        fail("the state saved while processing is not the state loaded last, " + firstDifference(saved, last));
    result.blocks = audio.loop.blocks();
    audio.loop.stop();
    result.sounded = audio.loop.sounded;
    checkRunEnd(audio.loop, options.loads, result.failures);
    if (!audio.loop.began) fail("start_processing failed");
    saved.clear();
    if (!instance.saveState(saved) || saved != last)
        fail("the state saved after processing is not the state loaded last");
    // The set-up loads count as well: with 10 rounds, 5 presets load during the run and 3 before
    // it, so the host must have been told of 8.
    if (static_cast<long>(host.presetsLoaded.size()) != result.presetLoads + static_cast<long>(presets.size()))
        fail("the host heard of " + std::to_string(host.presetsLoaded.size()) + " preset loads");
    if (const std::string wrong = host.wrongThreadReport(); !wrong.empty()) fail(wrong);
    result.counted = allocationProbeAvailable();
    result.allocations = audio.loop.allocations;
    result.locks = audio.loop.locks;
    return result;
}

// A tally of zero proves something only if the probes can see the plug-in at all. The work passed
// in must therefore allocate, and must lock where locks are counted. Without the allocation probe
// the work is not run.
void checkProbesSeeWork(const std::function<void()>& work, std::vector<std::string>& failures)
{
    if (!allocationProbeAvailable()) return;
    startCountingAllocations();
    AM_AllocationCounter::begin();
    work();
    AM_AllocationCounter::end();
    if (stopCountingAllocations() == 0)
        failures.push_back("the allocation probe does not see the plug-in's allocations");
    if (AM_AllocationCounter::countsLocks() && AM_AllocationCounter::locks() == 0)
        failures.push_back("the lock probe does not see the plug-in's locks");
}

// Call this after the loop has stopped. The allocation and lock tallies cover the blocks after the
// warm-up, and nothing is added to them in a build without the probe.
void checkRunEnd(const AudioLoop& loop, long loads, std::vector<std::string>& failures)
{
    // The bar rises with the number of loads: 40 loads need at least 10 sounding blocks. Below
    // four loads the integer division gives 0, and this check cannot fail.
    if (loop.sounded < loads / 4)
        failures.push_back("only " + std::to_string(loop.sounded) +
                           " blocks sounded: the loads held the engine off nearly always");
    if (loop.allocations != 0)
        failures.push_back("the audio thread allocated " + std::to_string(loop.allocations) +
                           " times inside process");
    if (loop.locks != 0)
        failures.push_back("the audio thread locked " + std::to_string(loop.locks) + " times inside process");
    if (loop.blocks() < 100)
        failures.push_back("only " + std::to_string(loop.blocks()) + " blocks were processed");
}

std::string describeRun(long blocks, long sounded, const std::string& beside, bool counted, long allocations,
                        long locks)
{
    // The counts are printed only if they were taken, so a zero from a build without the probe is
    // not mistaken for a result.
    return std::to_string(blocks) + " blocks (" + std::to_string(sounded) + " sounding) beside " + beside +
           ", " +
           (counted ? std::to_string(allocations) + " allocations and " + std::to_string(locks) +
                          " locks on the audio thread"
                    : std::string("allocations not counted (sanitizer build)"));
}

std::string describe(const ConcurrentResult& r)
{
    return describeRun(r.blocks, r.sounded,
                       std::to_string(r.stateLoads) + " state and " + std::to_string(r.presetLoads) +
                           " preset loads and " + std::to_string(r.saves) + " saves",
                       r.counted, r.allocations, r.locks);
}
} // namespace clap_test_host
