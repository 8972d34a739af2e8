// sarvo_vst3_host: drives the built VST3 bundle the way a host does, from the command line.
//
//   sarvo_vst3_host check MODULE.so
//   sarvo_vst3_host concurrent MODULE.so [--loads N]
//   sarvo_vst3_host paramsets MODULE.so [--rounds N] [--after-blocks-only]
//   sarvo_vst3_host activations MODULE.so
//   sarvo_vst3_host hold MODULE.so [seconds]
//
// The check mode: what a host reads when it lists the plug-in, and its state. A program
// list, when there is one, is the one the root unit names and holds programs with names
// of their own, not only numbered placeholders (hosts show it as the preset menu); a
// program-change parameter is published with a program list and only with one; a state
// saved, loaded into a fresh instance and saved again gives the same bytes.
//
// The concurrent mode: an audio thread calls process() back to back (notes, host values of
// parameters whose change hooks rebuild module state, MIDI controllers through their
// parameters, a transport that starts, stops and changes tempo) while the main thread loads
// states with setState, sets parameters through the edit controller (every MIDI-controller
// parameter in turn among them), saves states with getState while those sets wait for the
// audio thread, runs the plug-in's run-loop timer and reads values. Run under ThreadSanitizer
// it reports every unsynchronised access between the two threads; in a plain build the audio
// thread's allocations and locks inside process() are counted and must be zero. At the end
// one more state is loaded with processing running, and the state the plug-in then saves
// must be that state.
//
// The paramsets mode: a thread processes a burst of blocks and ends without stopping
// processing (a host that pauses its audio thread, or a validator's thread that finishes);
// the main thread sets every automatable parameter and every MIDI-controller parameter
// through the edit controller, round after round, and saves the state after each round,
// while those blocks run, and then N rounds more (500 unless given) with the blocks
// stopped. Every set must return within a bound (a set never waits for the audio thread),
// the rounds after the blocks within another, and each parameter must then read its last
// set as it reads it when set before any block. --after-blocks-only leaves out the rounds
// beside the blocks.
//
// The activations mode: quick deactivations and activations with a note held in each (200
// with blocks of 256 frames, 20 with blocks of 4096) must each start from silence, so the
// last activation's note peaks like the first's; and a note taken in the block before a
// deactivation but not started yet (it waits for the engine's latency) does not sound
// after the next activation. Sixteen notes in the block that sets Voices to 16 (the first
// after an activation, or a later one) all sound.
//
// The hold mode: the editor attached to a window of the host's own on $DISPLAY, served for
// that long (60 s unless given; SIGTERM ends it early, closing the editor as a host does)
// while silent blocks run, for a user's or a script's pointer and keys.

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AM_VST3/AM_VST3_Text.h"
#include "tests/AM_VST3/Vst3TestHost.h"
#include "tools/clap_host/ClapAllocationProbe.h"
#include "tools/clap_host/ClapConcurrent.h"
#include "tools/clap_host/ClapEditorHost.h"

using namespace Steinberg;
using namespace vst3test;

namespace
{
constexpr int32 kBlock = 256;
constexpr int kVariants = 8;
constexpr int kBlocksBetweenLoads = 8;
// The processor's own identifiers of the MIDI controller parameters (channel 1, CC 1 and 20).
constexpr Vst::ParamID kMidiIdBase = AM_VST3_Processor::kMidiIdBase;
constexpr int kMidiCount = AM_VST3_Processor::kMidiParameterCount;
// The concurrent mode's MIDI-controller sets between two loads.
constexpr int kMidiSetsPerLoad = 16;
// The paramsets mode: the burst of blocks before the sets, the bound on all the sets (a few
// milliseconds are expected) and on the longest single set.
constexpr int kBurstBlocks = 500;
constexpr std::chrono::seconds kSetsBound{10};
constexpr std::chrono::milliseconds kLongestSet{50};

// The module opened and entered once, however many instances it makes.
struct Module
{
    explicit Module(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        auto entry = symbol<ModuleEntryFunc>("ModuleEntry");
        exitFn = symbol<ModuleExitFunc>("ModuleExit");
        getFactory = symbol<GetFactoryProc>("GetPluginFactory");
        entered = handle && entry && exitFn && getFactory && entry(handle);
        if (!entered) error = handle ? "no entry" : dlerror();
    }
    ~Module()
    {
        if (entered) exitFn();
        if (handle) dlclose(handle);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    template <class Fn>
    Fn symbol(const char* name) const
    {
        return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
    }
    void* handle;
    ModuleExitFunc exitFn = nullptr;
    GetFactoryProc getFactory = nullptr;
    bool entered = false;
    std::string error;
};

// One component of the module's first class, initialised with its controller connected
// to a handler, as a host makes it; what failed goes to `failures`.
struct Instance
{
    Instance(const Module& module, std::vector<std::string>& failures)
    {
        if (!module.entered)
        {
            failures.push_back("cannot load the module: " + module.error);
            return;
        }
        factory = module.getFactory();
        PClassInfo info{};
        void* object = nullptr;
        if (!factory || factory->getClassInfo(0, &info) != kResultOk ||
            factory->createInstance(info.cid, Vst::IComponent::iid, &object) != kResultOk || !object)
        {
            failures.push_back("the factory did not create the component");
            return;
        }
        component = static_cast<Vst::IComponent*>(object);
        void* p = nullptr;
        void* c = nullptr;
        component->queryInterface(Vst::IAudioProcessor::iid, &p);
        component->queryInterface(Vst::IEditController::iid, &c);
        processor = static_cast<Vst::IAudioProcessor*>(p);
        controller = static_cast<Vst::IEditController*>(c);
        host.runLoop = &loop;
        if (!processor || !controller || component->initialize(&host) != kResultOk)
        {
            failures.push_back("the component has no processor or controller, or did not initialise");
            return;
        }
        initialised = true;
        controller->setComponentHandler(&handler);
    }
    ~Instance()
    {
        if (initialised)
        {
            component->terminate();
            controller->setComponentHandler(nullptr);
        }
        if (controller) controller->release();
        if (processor) processor->release();
        if (component) component->release();
        if (factory) factory->release();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    bool ok() const { return initialised; }

    RunLoop loop;
    HostApplication host{"sarvo_vst3_host"};
    ComponentHandler handler;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    bool initialised = false;
};

std::string titleOf(const Vst::ParameterInfo& info)
{
    std::string text;
    for (const Vst::TChar* c = info.title; *c && text.size() < 127; ++c)
        text += *c < 128 ? static_cast<char>(*c) : '?';
    return text;
}

// One prepared block: everything the audio thread hands over is built before it starts.
struct Block
{
    ParameterChanges changes;
    EventList events;
    Vst::ProcessContext context{};
};

void buildBlock(Block& b, int variant, const std::vector<Vst::ParamID>& automated, bool quiet)
{
    b.context.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid |
                      Vst::ProcessContext::kProjectTimeMusicValid;
    if (!quiet && variant % 4 < 2) b.context.state |= Vst::ProcessContext::kPlaying;
    b.context.tempo = quiet ? 120.0 : 100.0 + 10.0 * variant;
    b.context.timeSigNumerator = !quiet && variant % 3 == 0 ? 3 : 4;
    b.context.timeSigDenominator = 4;
    b.context.projectTimeMusic = variant;
    const auto key = static_cast<int16>(48 + variant * 3);
    b.events.noteOn(0, key, 0.7f, 1);
    b.events.noteOff(0, key, kBlock - 8);
    if (quiet) return;
    int32 offset = 8;
    for (const Vst::ParamID id : automated)
    {
        b.changes.set(id, (variant + offset) % 2 == 0 ? 0.0 : 1.0, offset);
        offset += 4;
    }
    b.changes.set(kMidiIdBase + 16 * 1, variant / 8.0, 150);
    b.changes.set(kMidiIdBase + 16 * 20, variant / 8.0, 160);
}

// The VST3 side of the audio thread: prepared blocks and buffers, handed to the loop.
class AudioThread
{
public:
    AudioThread(Vst::IAudioProcessor* p, const std::vector<Vst::ParamID>& automated) : processor(p)
    {
        for (int v = 0; v < kVariants; ++v)
        {
            buildBlock(loud[v], v, automated, false);
            buildBlock(still[v], v, automated, true);
        }
    }
    void start()
    {
        loop.start({[this]
                    {
                        processor->setProcessing(true); // the processor answers "not implemented"
                        return true;
                    },
                    [this](long block, bool quiet) -> const std::vector<float>& { return process(block, quiet); },
                    [this] { processor->setProcessing(false); }});
    }
    clap_test_host::AudioLoop loop;

private:
    const std::vector<float>& process(long block, bool quiet)
    {
        Block& b = (quiet ? still : loud)[block % kVariants];
        Vst::ProcessData& data = audio.data;
        data.inputParameterChanges = &b.changes;
        data.outputParameterChanges = nullptr;
        data.inputEvents = &b.events;
        data.processContext = &b.context;
        processor->process(data);
        return audio.samples[0];
    }

    Vst::IAudioProcessor* processor;
    Block loud[kVariants], still[kVariants];
    AudioBlock audio{kBlock};
};

struct Result
{
    std::vector<std::string> failures;
    long blocks = 0, sounded = 0, allocations = 0, locks = 0;
    int loads = 0, sets = 0, midiSets = 0, saves = 0;
};

bool saveState(Vst::IComponent* component, std::string& out)
{
    MemoryStream stream;
    if (component->getState(&stream) != kResultOk) return false;
    out = stream.bytes;
    return true;
}

bool loadState(Vst::IComponent* component, const std::string& state)
{
    MemoryStream stream(state);
    return component->setState(&stream) == kResultOk;
}

Result runConcurrent(const char* path, int loads)
{
    Result r;
    auto fail = [&](std::string text) { r.failures.push_back(std::move(text)); };
    Module module(path);
    Instance instance(module, r.failures);
    if (!instance.ok()) return r;
    Vst::IComponent* component = instance.component;
    Vst::IAudioProcessor* processor = instance.processor;
    Vst::IEditController* controller = instance.controller;
    RunLoop& loop = instance.loop;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, 48000.0};
    processor->setupProcessing(setup);
    component->setActive(true);

    // Parameters whose hooks rebuild module state, modulation-source selectors (a set
    // recounts the sources in use) and a few plain ones.
    std::vector<Vst::ParamID> automated, sources, plain;
    for (int32 k = 0; k < controller->getParameterCount(); ++k)
    {
        Vst::ParameterInfo p{};
        if (controller->getParameterInfo(k, p) != kResultOk || !(p.flags & Vst::ParameterInfo::kCanAutomate))
            continue;
        if (p.id >= AM_VST3_Processor::kHiddenIdBase) continue;
        const std::string title = titleOf(p);
        const bool hook = title.find("Trigger") != std::string::npos || title.find("Delay") != std::string::npos ||
                          title.find("Link") != std::string::npos || title.find("Active") != std::string::npos;
        const bool source = title.find("Source") != std::string::npos;
        if (hook && automated.size() < 12)
            automated.push_back(p.id);
        else if (source && !hook && sources.size() < 2)
            sources.push_back(p.id);
        else if (!hook && !source && plain.size() < 4 && p.stepCount == 0)
            plain.push_back(p.id);
    }
    automated.insert(automated.end(), sources.begin(), sources.end());
    automated.insert(automated.end(), plain.begin(), plain.end());
    if (automated.empty()) fail("no automatable parameter found");

    // States to load: the default and three others made by setting values, before processing.
    std::vector<std::string> states(1);
    if (!saveState(component, states[0])) fail("the first state save failed");
    for (int s = 1; s < 4; ++s)
    {
        for (std::size_t k = 0; k < automated.size(); ++k)
            controller->setParamNormalized(automated[k], ((k + s) % 3) / 2.0);
        states.emplace_back();
        if (!saveState(component, states.back())) fail("a state save failed");
    }
    if (!r.failures.empty()) return r;

    clap_test_host::checkProbesSeeWork([&] { loadState(component, states.front()); }, r.failures);
    {
        AudioThread audio(processor, automated);
        audio.start();
        audio.loop.waitBlocks(clap_test_host::AudioLoop::kWarmBlocks);
        for (int i = 0; i < loads; ++i)
        {
            ++r.loads;
            if (!loadState(component, states[static_cast<std::size_t>(i) % states.size()]))
                fail("state load " + std::to_string(i) + " failed");
            // The controller's own changes (a host's editor or automation lane on the main thread).
            const Vst::ParamID id = automated[static_cast<std::size_t>(i) % automated.size()];
            controller->setParamNormalized(id, (i % 2) ? 1.0 : 0.0);
            ++r.sets;
            // MIDI-controller parameters in turn, every controller, channel pressure and pitch
            // bend of every channel over the run, as a host's generic editor sets them.
            for (int c = 0; c < kMidiSetsPerLoad; ++c, ++r.midiSets)
                controller->setParamNormalized(kMidiIdBase +
                                                   static_cast<Vst::ParamID>(r.midiSets % kMidiCount),
                                               ((i + c) % 128) / 127.0);
            // A save beside the blocks, while the sets above wait for the audio thread.
            std::string between;
            if (!saveState(component, between)) fail("state save " + std::to_string(i) + " failed");
            ++r.saves;
            // Blocks inside the engine between the loads, long enough for the fade-in.
            audio.loop.waitBlocks(kBlocksBetweenLoads);
            if (i % 8 == 0)
            {
                for (const auto& [timer, ms] : std::vector(loop.timers))
                    timer->onTimer();
                for (const Vst::ParamID a : automated)
                    (void)controller->getParamNormalized(a);
            }
        }
        audio.loop.setQuiet(true);
        audio.loop.waitBlocks(2);
        const std::string& last = states.back();
        if (!loadState(component, last)) fail("the last state load failed");
        audio.loop.waitBlocks(4);
        std::string saved;
        if (!saveState(component, saved) || saved != last)
            fail("the state saved while processing is not the state loaded last");
        r.blocks = audio.loop.blocks();
        audio.loop.stop();
        saved.clear();
        if (!saveState(component, saved) || saved != last)
            fail("the state saved after processing is not the state loaded last");
        r.allocations = audio.loop.allocations;
        r.locks = audio.loop.locks;
        r.sounded = audio.loop.sounded;
        clap_test_host::checkRunEnd(audio.loop, loads, r.failures);
    }

    component->setActive(false);
    return r;
}

std::string placeholderName(int32 index)
{
    return "Program " + std::to_string(index);
}

Result runCheck(const char* path, std::string& summary)
{
    Result r;
    auto fail = [&](std::string text) { r.failures.push_back(std::move(text)); };
    Module module(path);
    Instance first(module, r.failures);
    if (!first.ok()) return r;

    void* u = nullptr;
    first.controller->queryInterface(Vst::IUnitInfo::iid, &u);
    auto* units = static_cast<Vst::IUnitInfo*>(u);
    int32 lists = 0, programs = 0, named = 0;
    if (!units)
        fail("the controller has no unit information");
    else
    {
        Vst::UnitInfo root{};
        if (units->getUnitInfo(0, root) != kResultOk) fail("the root unit cannot be read");
        lists = units->getProgramListCount();
        bool rootListFound = root.programListId == Vst::kNoProgramListId;
        for (int32 k = 0; k < lists; ++k)
        {
            Vst::ProgramListInfo list{};
            if (units->getProgramListInfo(k, list) != kResultOk)
            {
                fail("program list " + std::to_string(k) + " cannot be read");
                continue;
            }
            rootListFound = rootListFound || list.id == root.programListId;
            int32 own = 0;
            for (int32 i = 0; i < list.programCount; ++i)
            {
                Vst::String128 name{};
                if (units->getProgramName(list.id, i, name) != kResultOk)
                {
                    fail("program " + std::to_string(i) + " of list " + std::to_string(list.id) +
                         " has no name");
                    continue;
                }
                const std::string text = AM_VST3_Text::toUtf8(name, 128);
                if (text.empty()) fail("program " + std::to_string(i) + " has an empty name");
                own += text != placeholderName(i);
            }
            if (own == 0)
                fail("program list " + std::to_string(list.id) + " holds " +
                     std::to_string(list.programCount) + " numbered placeholders and no program of its own");
            programs += list.programCount;
            named += own;
        }
        if (!rootListFound)
            fail("the root unit names program list " + std::to_string(root.programListId) +
                 ", which is not published");
        units->release();
    }
    // A program-change parameter goes with the program list: hosts select the list's
    // programs through it, and without a list they list its steps as presets named by
    // their texts ("0" to "127").
    int32 programParameters = 0;
    for (int32 k = 0; k < first.controller->getParameterCount(); ++k)
    {
        Vst::ParameterInfo p{};
        if (first.controller->getParameterInfo(k, p) == kResultOk &&
            (p.flags & Vst::ParameterInfo::kIsProgramChange))
            ++programParameters;
    }
    if (programParameters > 0 && lists == 0)
        fail("a program-change parameter is published without a program list: hosts list its steps as "
             "presets");
    if (programParameters == 0 && lists > 0)
        fail("the program list has no program-change parameter to select in it");

    std::string state, again;
    if (!saveState(first.component, state))
        fail("the state save failed");
    else
    {
        Instance second(module, r.failures);
        if (second.ok() && (!loadState(second.component, state) || !saveState(second.component, again)))
            fail("the state did not load into a fresh instance and save again");
        else if (second.ok() && again != state)
            fail("save, load and save again gave other bytes (" + std::to_string(again.size()) + " against " +
                 std::to_string(state.size()) + ")");
    }
    summary = std::to_string(lists) + " program lists (" + std::to_string(named) + " of " +
              std::to_string(programs) + " programs named), state " + std::to_string(state.size()) +
              " bytes saved, loaded and saved again";
    return r;
}
// Set up for 48 kHz and active while it lives, as a host keeps an instance it plays.
struct Active
{
    explicit Active(Instance& i, int32 maxBlock = kBlock) : instance(i)
    {
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, 48000.0};
        instance.processor->setupProcessing(setup);
        instance.component->setActive(true);
    }
    ~Active() { instance.component->setActive(false); }
    Active(const Active&) = delete;
    Active& operator=(const Active&) = delete;
    Instance& instance;
};

// The value a round sets: a step of a stepped parameter, anywhere in the range otherwise,
// different from round to round.
double roundValue(const Vst::ParameterInfo& p, int round, int index)
{
    const int k = (round * 7 + index * 3) % 11;
    if (p.stepCount > 0) return static_cast<double>(k % (p.stepCount + 1)) / p.stepCount;
    return k / 10.0;
}

Result runParamSets(const char* path, int rounds, bool besideBlocks)
{
    Result r;
    auto fail = [&](std::string text) { r.failures.push_back(std::move(text)); };
    Module module(path);
    Instance instance(module, r.failures);
    if (!instance.ok()) return r;
    const Active active(instance);
    Vst::IEditController* controller = instance.controller;
    std::vector<Vst::ParameterInfo> params;
    for (int32 k = 0; k < controller->getParameterCount(); ++k)
    {
        Vst::ParameterInfo p{};
        if (controller->getParameterInfo(k, p) != kResultOk || (p.flags & Vst::ParameterInfo::kIsReadOnly))
            continue;
        // The MIDI-controller parameters too: a host sets them like any other.
        const bool midi = p.id >= kMidiIdBase && p.id < kMidiIdBase + kMidiCount;
        if (midi || ((p.flags & Vst::ParameterInfo::kCanAutomate) && p.id < AM_VST3_Processor::kHiddenIdBase))
            params.push_back(p);
    }
    if (params.empty())
    {
        fail("no automatable parameter found");
        return r;
    }

    // What each parameter reads after its last round's value is set before any block: the
    // plug-in may move a value it does not take (a source selector skips sources of another
    // kind).
    std::vector<double> expected;
    for (std::size_t k = 0; k < params.size(); ++k)
        controller->setParamNormalized(params[k].id, roundValue(params[k], rounds - 1, static_cast<int>(k)));
    for (const Vst::ParameterInfo& p : params)
        expected.push_back(controller->getParamNormalized(p.id));

    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    const auto setRound = [&](int round)
    {
        for (std::size_t k = 0; k < params.size(); ++k)
        {
            const auto before = Clock::now();
            controller->setParamNormalized(params[k].id, roundValue(params[k], round, static_cast<int>(k)));
            longest = std::max(longest, Clock::now() - before);
            ++r.sets;
        }
    };
    const auto ms = [](Clock::duration d)
    { return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); };

    // A burst of blocks on a thread of its own, which then ends without stopping processing;
    // the main thread sets round after round beside it until it has ended.
    std::atomic<bool> blocksEnded{false};
    std::thread audio(
        [&]
        {
            AudioBlock block{kBlock};
            EventList events;
            events.noteOn(0, 60, 0.8f, 0);
            block.data.inputEvents = &events;
            for (int b = 0; b < kBurstBlocks; ++b)
            {
                instance.processor->process(block.data);
                events.events.clear();
                ++r.blocks;
            }
            blocksEnded.store(true);
        });
    const auto besideStart = Clock::now();
    int besideRounds = 0;
    // One round at least, so that sets meet blocks however fast the blocks end. A state is
    // saved after each round, while the round's sets wait for the audio thread.
    if (besideBlocks)
        do
        {
            setRound(besideRounds++);
            std::string state;
            if (!saveState(instance.component, state)) fail("a state save beside the blocks failed");
            ++r.saves;
        } while (!blocksEnded.load() && Clock::now() - besideStart < kSetsBound);
    audio.join();
    const int besideSets = r.sets;
    std::printf("%d sets of %zu parameters and %d state saves beside %d blocks on another thread: %s ms, the "
                "longest set %s ms\n",
                besideSets, params.size(), r.saves, kBurstBlocks, ms(Clock::now() - besideStart).c_str(),
                ms(longest).c_str());
    if (longest > kLongestSet) fail("a set beside the blocks took " + ms(longest) + " ms");

    const auto start = Clock::now();
    longest = {};
    for (int round = 0; round < rounds; ++round)
    {
        setRound(round);
        // A set that waits for the audio thread would make this take minutes: stop early.
        if (Clock::now() - start > kSetsBound) break;
    }
    const auto took = Clock::now() - start;
    std::printf("%d sets of %zu parameters with blocks stopped: %s ms, the longest %s ms\n", r.sets - besideSets,
                params.size(), ms(took).c_str(), ms(longest).c_str());
    if (took > kSetsBound || longest > kLongestSet)
        fail("the sets with blocks stopped took " + ms(took) + " ms, one of them " + ms(longest) + " ms");
    if (r.sets - besideSets != rounds * static_cast<int>(params.size())) return r;
    auto checkReads = [&](const char* when)
    {
        int wrong = 0;
        for (std::size_t k = 0; k < params.size(); ++k)
        {
            const double got = controller->getParamNormalized(params[k].id);
            if (std::fabs(got - expected[k]) > 1e-4 && ++wrong <= 5)
                fail("parameter " + titleOf(params[k]) + " reads " + std::to_string(got) + " " + when +
                     ", its last set reads " + std::to_string(expected[k]));
        }
        if (wrong > 5) fail(std::to_string(wrong) + " parameters do not read their last set " + when);
    };
    checkReads("with blocks stopped");
    // Blocks come again: they apply what waited, and the last sets stay.
    std::thread again(
        [&]
        {
            AudioBlock block{kBlock};
            for (int b = 0; b < 4; ++b)
                instance.processor->process(block.data);
        });
    again.join();
    checkReads("once blocks came again");
    return r;
}
double peakOf(const AudioBlock& block)
{
    double peak = 0.0;
    for (const auto& channel : block.samples)
        for (const float x : channel)
            peak = std::max(peak, static_cast<double>(std::fabs(x)));
    return peak;
}

// Quick deactivations and activations with blocks of `frames`, `blocks` of them each and a
// note at the start of the first: each activation starts from silence, so its note peaks
// like the first activation's. With `lateNote`, a second note comes at the last frame of
// the last block, too late to start before the deactivation: it must not sound in the
// next activation either.
void checkActivationCycles(const Module& module, int32 frames, int blocks, int cycles, bool lateNote,
                           Result& r)
{
    Instance instance(module, r.failures);
    if (!instance.ok()) return;
    const Active active(instance, frames);
    double first = 0.0, highest = 0.0;
    AudioBlock block{frames};
    for (int k = 0; k < cycles; ++k)
    {
        instance.component->setActive(false);
        instance.component->setActive(true);
        EventList events;
        events.noteOn(0, 60, 0.8f, 0);
        block.data.inputEvents = &events;
        double peak = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            if (lateNote && b == blocks - 1) events.noteOn(0, 67, 0.8f, frames - 1);
            instance.processor->process(block.data);
            events.events.clear();
            ++r.blocks;
            peak = std::max(peak, peakOf(block));
        }
        if (k == 0) first = peak;
        highest = std::max(highest, peak);
    }
    const auto db = [](double x) { return std::to_string(20.0 * std::log10(x)); };
    std::printf(
        "%d activations with a note each in %d blocks of %d: the first peaks at %s dBFS, the highest at "
        "%s dBFS\n",
        cycles, blocks, static_cast<int>(frames), db(first).c_str(), db(highest).c_str());
    if (!(first > 1e-3) || highest > first * 1.12)
        r.failures.push_back("notes of earlier activations sound on (blocks of " + std::to_string(frames) +
                             "): the first activation peaks at " + db(first) + " dBFS, the highest at " +
                             db(highest) + " dBFS");
}

// A note the plug-in has taken but not started yet (it waits past its block for the
// engine's latency) ends with the activation like every other: nothing of it sounds after
// the next setActive(true).
void checkActivationEndsNotesNotYetStarted(const Module& module, Result& r)
{
    const struct
    {
        int32 frames, noteAt; // the first block, its note-on
    } cases[] = {{1, 0}, {7, 3}, {16, 15}, {17, 0}, {kBlock, 236}, {kBlock, 255}};
    for (const auto& c : cases)
    {
        Instance instance(module, r.failures);
        if (!instance.ok()) return;
        const Active active(instance);
        AudioBlock first{c.frames};
        EventList events;
        events.noteOn(0, 60, 0.8f, c.noteAt);
        first.data.inputEvents = &events;
        instance.processor->process(first.data);
        instance.component->setActive(false);
        instance.component->setActive(true);
        AudioBlock block{kBlock};
        double peak = 0.0;
        for (int b = 0; b < static_cast<int>(2.5 * 48000 / kBlock); ++b)
        {
            instance.processor->process(block.data);
            ++r.blocks;
            peak = std::max(peak, peakOf(block));
        }
        if (peak >= 1e-4)
            r.failures.push_back("a note-on at frame " + std::to_string(c.noteAt) + " of a first block of " +
                                 std::to_string(c.frames) + " sounds after a new activation, " +
                                 std::to_string(20.0 * std::log10(peak)) + " dBFS");
    }
}

// Sixteen notes in the block of a change of the voice count, the first after an activation
// or a later one, sound as when the count changed a block earlier.
void checkNotesBesideAVoiceCountChange(const Module& module, Result& r)
{
    // The render's peak with the notes in block `noteBlock` and Voices at 16 from block
    // `valueBlock` on.
    const auto render = [&](int noteBlock, int valueBlock)
    {
        Instance instance(module, r.failures);
        if (!instance.ok()) return -1.0;
        Vst::ParamID voices = 0;
        bool found = false;
        for (int32 k = 0; k < instance.controller->getParameterCount() && !found; ++k)
        {
            Vst::ParameterInfo p{};
            // The title may come after its module's ("module/Voices"), as a preference asks.
            const std::string title =
                instance.controller->getParameterInfo(k, p) == kResultOk ? titleOf(p) : "";
            found = title.substr(title.rfind('/') + 1) == "Voices" && p.stepCount == 7;
            voices = p.id;
        }
        if (!found)
        {
            r.failures.push_back("no Voices parameter with eight steps");
            return -1.0;
        }
        const Active active(instance);
        AudioBlock block{kBlock};
        double peak = 0.0;
        for (int b = 0; b < static_cast<int>(0.5 * 48000 / kBlock); ++b)
        {
            EventList events;
            ParameterChanges changes;
            if (b == noteBlock)
                for (int16 n = 0; n < 16; ++n)
                    events.noteOn(0, static_cast<int16>(48 + n), 0.8f, 0);
            if (b == valueBlock) changes.set(voices, 1.0, 0);
            block.data.inputEvents = &events;
            block.data.inputParameterChanges = &changes;
            instance.processor->process(block.data);
            block.data.inputEvents = nullptr;
            block.data.inputParameterChanges = nullptr;
            ++r.blocks;
            peak = std::max(peak, peakOf(block));
        }
        return peak;
    };
    const double reference = render(4, 3);
    for (const int b : {0, 4})
    {
        const double p = render(b, b);
        if (!(reference > 1e-3) || std::fabs(p - reference) > 0.1 * reference)
            r.failures.push_back("16 notes in block " + std::to_string(b) + " beside Voices 16 peak at " +
                                 std::to_string(p) + ", with the value a block before at " +
                                 std::to_string(reference));
    }
}

Result runActivations(const char* path)
{
    Result r;
    Module module(path);
    checkActivationCycles(module, kBlock, 4, 200, false, r);
    checkActivationCycles(module, 4096, 2, 20, true, r);
    checkActivationEndsNotesNotYetStarted(module, r);
    checkNotesBesideAVoiceCountChange(module, r);
    return r;
}

// The editor view's frame and run loop, served as a host's main loop serves it: each
// registered descriptor when it is readable, each timer at its interval.
class PolledPlugFrame : public PlugFrame
{
public:
    // Serves the view for `ms` milliseconds. Copies of the lists are walked, since a callback
    // may register or unregister.
    void servePolled(int ms)
    {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (auto now = Clock::now(); now < end; now = Clock::now())
        {
            auto wait = end - now;
            for (const auto& [h, interval] : timers)
                wait = std::min(wait, std::max(Clock::duration::zero(), dueOf(h, interval, now) - now));
            std::vector<pollfd> watched;
            for (const auto& [h, fd] : handlers)
                watched.push_back({fd, POLLIN, 0});
            const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
            if (::poll(watched.data(), watched.size(), static_cast<int>(waitMs)) > 0)
                for (const auto& [h, fd] : std::vector(handlers))
                    for (const pollfd& p : watched)
                        if (p.fd == fd && p.revents) h->onFDIsSet(fd);
            now = Clock::now();
            for (const auto& [h, interval] : std::vector(timers))
                if (dueOf(h, interval, now) <= now)
                {
                    lastRun[h] = now;
                    h->onTimer();
                }
        }
    }

private:
    std::chrono::steady_clock::time_point dueOf(Linux::ITimerHandler* h, Linux::TimerInterval interval,
                                                std::chrono::steady_clock::time_point now)
    {
        const auto at = lastRun.try_emplace(h, now).first;
        return at->second + std::chrono::milliseconds(std::max<Linux::TimerInterval>(interval, 1));
    }
    std::map<Linux::ITimerHandler*, std::chrono::steady_clock::time_point> lastRun;
};

volatile std::sig_atomic_t holdEnded = 0;

Result runHold(const char* path, double seconds)
{
    Result r;
    auto fail = [&](std::string text) { r.failures.push_back(std::move(text)); };
    // Taken from the start: a SIGTERM while the plug-in still loads ends the hold as soon as the
    // editor is up, which then closes as a host closes it.
    std::signal(SIGTERM, [](int) { holdEnded = 1; });
    clap_test_host::EditorHost x(nullptr);
    if (!x.ok())
    {
        fail(x.error());
        return r;
    }
    Module module(path);
    Instance instance(module, r.failures);
    if (!instance.ok()) return r;
    const Active active(instance);
    IPlugView* view = instance.controller->createView(Vst::ViewType::kEditor);
    ViewRect size{};
    if (!view || view->getSize(&size) != kResultOk)
    {
        if (view) view->release();
        fail("the plug-in has no editor view");
        return r;
    }
    const std::int32_t w = size.right - size.left, h = size.bottom - size.top;
    const std::uint32_t window = x.createWindow(w, h);
    PolledPlugFrame frame;
    view->setFrame(&frame);
    if (!window || view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)),
                                  kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        view->setFrame(nullptr);
        view->release();
        fail("the editor did not attach to window " + std::to_string(window));
        return r;
    }
    std::printf("editor %d x %d in window 0x%x for %.0f s\n", w, h, static_cast<unsigned>(window), seconds);
    std::fflush(stdout);
    // Blocks keep running beside the editor, silent, as a host's transport stopped.
    AudioBlock block{kBlock};
    for (int round = 0; round < static_cast<int>(seconds * 20) && !holdEnded; ++round)
    {
        frame.servePolled(50);
        instance.processor->process(block.data);
        ++r.blocks;
    }
    view->removed();
    view->setFrame(nullptr);
    view->release();
    x.destroyWindow(window);
    return r;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    int loads = 1000;
    int rounds = 500;
    bool besideBlocks = true;
    for (int k = 1; k < argc; ++k)
    {
        if (std::strcmp(argv[k], "--loads") == 0 && k + 1 < argc)
            loads = std::atoi(argv[++k]);
        else if (std::strcmp(argv[k], "--rounds") == 0 && k + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++k]));
        else if (std::strcmp(argv[k], "--after-blocks-only") == 0)
            besideBlocks = false;
        else
            args.emplace_back(argv[k]);
    }
    const bool hold = !args.empty() && args[0] == "hold" && (args.size() == 2 || args.size() == 3);
    const bool known = hold || (args.size() == 2 && (args[0] == "concurrent" || args[0] == "check" ||
                                                     args[0] == "paramsets" || args[0] == "activations"));
    if (!known)
    {
        std::fprintf(stderr, "usage: sarvo_vst3_host check|concurrent MODULE.so [--loads N]\n"
                             "       sarvo_vst3_host paramsets MODULE.so [--rounds N] [--after-blocks-only]\n"
                             "       sarvo_vst3_host activations MODULE.so\n"
                             "       sarvo_vst3_host hold MODULE.so [seconds]\n");
        return 2;
    }
    if (args[0] == "paramsets" || args[0] == "activations" || hold)
    {
        const Result r = hold ? runHold(args[1].c_str(), args.size() == 3 ? std::atof(args[2].c_str()) : 60.0)
                         : args[0] == "paramsets" ? runParamSets(args[1].c_str(), rounds, besideBlocks)
                                                  : runActivations(args[1].c_str());
        for (const std::string& f : r.failures)
            std::printf("FAIL: %s\n", f.c_str());
        return r.failures.empty() ? 0 : 1;
    }
    if (args[0] == "check")
    {
        std::string summary;
        const Result r = runCheck(args[1].c_str(), summary);
        for (const std::string& f : r.failures)
            std::printf("FAIL: %s\n", f.c_str());
        std::printf("%s\n", r.failures.empty() ? summary.c_str() : "checks failed");
        return r.failures.empty() ? 0 : 1;
    }
    const Result r = runConcurrent(args[1].c_str(), loads);
    for (const std::string& f : r.failures)
        std::printf("FAIL: %s\n", f.c_str());
    const std::string beside = std::to_string(r.loads) + " state loads, " + std::to_string(r.saves) +
                               " saves, " + std::to_string(r.sets) + " controller sets and " +
                               std::to_string(r.midiSets) + " MIDI-controller sets";
    std::printf("%s\n", clap_test_host::describeRun(r.blocks, r.sounded, beside,
                                                    clap_test_host::allocationProbeAvailable(), r.allocations,
                                                    r.locks)
                            .c_str());
    return r.failures.empty() ? 0 : 1;
}
