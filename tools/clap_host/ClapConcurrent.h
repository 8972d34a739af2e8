#pragma once

// The concurrent mode of the test host: the way hosts really drive a plug-in. An audio
// thread calls process() back to back (notes, parameter values of parameters whose change
// hooks rebuild module state, MIDI controllers, transport that starts, stops and changes
// tempo, modulation-source selectors) while the main thread loads states and preset files,
// saves states between them, runs the plug-in's timers and its main-thread callback, and
// reads parameter values. Under ThreadSanitizer every
// unsynchronised access between the two threads is reported; in a plain build the audio
// thread's allocations and locks are counted.
//
// At the end the host loads one state more with processing still running, lets a few
// blocks pass without automation, and checks that the state saved is the state loaded:
// no load was lost or half-applied on its way to the audio thread.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/clap_host/ClapTestHost.h"

namespace clap_test_host
{
struct ConcurrentOptions
{
    int loads = 1000;
    // Where the run writes its preset files (created when missing).
    std::string folder = "/tmp";
};

struct ConcurrentResult
{
    std::vector<std::string> failures;
    long blocks = 0, sounded = 0;
    int stateLoads = 0, presetLoads = 0, saves = 0;
    long allocations = 0, locks = 0; // on the audio thread, inside process()
    bool counted = false;            // false in sanitizer builds, where the probe is off
};

// Whether a block holds rendered sound rather than a mute's dying last sample.
bool sounding(const std::vector<float>& samples);

// The audio thread of a concurrent run (either format): `process(block, quiet)` back to back
// until stopped, with the allocations and locks of each call counted after the first blocks,
// and the blocks that sound. `quiet` asks for blocks that change no parameter.
class AudioLoop
{
public:
    static constexpr long kWarmBlocks = 16; // first touches (thread-locals, lazy tables) not counted
    struct Calls
    {
        std::function<bool()> begin; // start processing; false: no block runs
        std::function<const std::vector<float>&(long block, bool quiet)> process; // answers channel 0
        std::function<void()> end;
    };
    ~AudioLoop() { stop(); }
    // `announce` learns the thread's id before `begin` runs (a host's thread check).
    void start(Calls calls, const std::function<void(std::thread::id)>& announce = {});
    void stop();
    long blocks() const { return done.load(std::memory_order_acquire); }
    void setQuiet(bool q) { quiet.store(q, std::memory_order_release); }
    // Returns once `n` more blocks have run (false when the loop ended). `serve`, when
    // given, runs between the looks at the count: the host's main-thread work beside blocks
    // in flight, with nothing between the threads but what the plug-in itself orders.
    bool waitBlocks(long n, const std::function<void()>& serve = {}) const;
    // Read after stop().
    bool began = false;
    long allocations = 0, locks = 0, sounded = 0;

private:
    void run();
    Calls calls;
    std::thread thread;
    std::atomic<bool> released{false}, stopping{false}, quiet{false}, finished{false};
    std::atomic<long> done{0};
};

// What both formats' concurrent runs check and print alike.
// The probes see the plug-in's work: `work` (a state load on this thread) must count
// allocations and, where locks are counted, locks. Nothing is checked where the probe is
// off (sanitizer builds).
void checkProbesSeeWork(const std::function<void()>& work, std::vector<std::string>& failures);
// At the end of a run: no allocation or lock inside process, at least 100 blocks, and at
// least one sounding block for every four loads (the loads did not hold the engine off).
void checkRunEnd(const AudioLoop& loop, long loads, std::vector<std::string>& failures);
// "N blocks (S sounding) beside <beside>, A allocations and L locks on the audio thread".
std::string describeRun(long blocks, long sounded, const std::string& beside, bool counted, long allocations,
                        long locks);

ConcurrentResult runConcurrent(PluginLibrary& library, const char* pluginId, const ConcurrentOptions& options);
std::string describe(const ConcurrentResult& result);
} // namespace clap_test_host
