#pragma once

// One band-limited oscillator: sine, triangle, saw and pulse over one phase accumulator.
//
// How the band-limiting works
// ---------------------------
// Every sample the naive (aliasing) waveform value is added into a 256-slot ring at the
// write slot, and the output is taken 128 slots behind it. Whenever a step of the phase
// crosses a discontinuity of value (saw wrap, pulse edge) or of slope (triangle corner),
// a residual (band-limited step minus ideal step, or the same for a ramp) centred on the
// discontinuity's sub-sample position is added over all 256 slots, so the correction
// reaches 128 samples into the past of the output and 128 into its future. The two
// residual tables are shared by every oscillator of the process and built once.
//
// Sync: a master hands each registered slave an event at every phase wrap (its position
// inside the slave's sample); the slave reacts in the same sample according to its sync
// mode, which is why a slave must always be processed after its master.
//
// Everything here runs on the audio thread, allocation-free, except the one-time build
// of the tables on first construction.

#include <cstdint>

class SarvoPro_OscBlep
{
public:
    static constexpr int kRingSize = 256;
    static constexpr int kLookAhead = 128;
    static constexpr int kTableRows = 64; // sub-sample positions; the table keeps one more row
    static constexpr int kMaxSlaves = 8;

    enum SyncMode : std::uint8_t
    {
        kSyncNudge = 0,
        kSyncJump = 1,
        kSyncFlip = 2,
        kSyncDetune = 3,
        kSyncDivide = 4,
        kSyncBounce = 5,
        kSyncPolarity = 6,
    };

    using ResidualTable = float[kTableRows + 1][kRingSize];

    struct Component
    {
        float level;
        float phaseOffset;
        float gain;
        float polarity;
    };
    struct PulseComponent
    {
        float level;
        float phaseOffset;
        float gain;
        float polarity;
        float width;
        float previousWidth;
    };
    struct SyncEvent
    {
        float time; // position of the master's wrap inside this oscillator's sample, 0..0.99999
        float masterPhase;
        float masterIncrement;
        std::int32_t masterWrapCount;
    };

    // What one of a master's wraps hands its slaves, kept for later: a master with a wrap
    // log runs on its own, and each slave takes the notices of a master sample just before
    // the sample of its own where it would have been handed them.
    struct Notice
    {
        std::uint64_t sample; // the master's sample counter at the wrap
        float time;
        float phase;
        float frequency;
        std::int32_t wrapCount;
        std::uint8_t fromPrime;
    };
    struct WrapLog
    {
        Notice* notices;
        int capacity;
        int count;
        std::uint64_t masterRate;
    };

    // The result of one phase step: the new phase, how many times it wrapped and when the
    // last wrap happened (a fraction of the step).
    struct Advance
    {
        float phase;
        std::int32_t wraps;
        float time;
    };

    SarvoPro_OscBlep();

    void reset(bool keepPhase);
    void setSyncMode(std::uint8_t mode);
    void setPhaseInvert(bool on);
    void reprime(float frequency);
    // One output sample; frequency in cycles per sample of this oscillator's clock.
    float process(float frequency);
    // One sample that nobody hears: the phase, its wraps, the sync events and the slaves'
    // notifications go on as in process, but no band-limiting or waveform is computed and
    // the answer is 0. The next process rebuilds the ring from the present phase, so the
    // oscillator sounds on as if it had never stopped (up to the residual tails of steps
    // older than the look-ahead, which the rebuild cannot know).
    float skip(float frequency);
    // process for an oscillator whose heard components stay those of `waveforms` (as
    // soundingWaveforms answers) until the levels next change: the step computes only them.
    // The state of the others is kept as process keeps it, so the samples are the same.
    static constexpr unsigned kAnyWaveform = 16;
    using HeardStep = float (*)(SarvoPro_OscBlep&, float frequency);
    static HeardStep heardStep(unsigned waveforms);
    unsigned soundingWaveforms() const;
    // `count` samples that nobody hears, at frequencies[0 .. count-1], for an oscillator no
    // sync event can reach meanwhile (its master skips it): the state is left as that many
    // skip calls leave it, from one walk of the phase.
    void skipRow(const float* frequencies, int count);
    // skipRow for an oscillator whose master logged its wraps: before its sample k it takes
    // the notices `log` holds from *next on of the master's samples below (first + k + 1) x
    // perSample, as the master's own calls would have handed them; *next moves past them.
    void skipRow(const float* frequencies, int count, const WrapLog& log, int* next, std::uint64_t first,
                 std::uint64_t perSample);
    // A master's notice, handed to this oscillator as the master's wrap would hand it.
    void takeNotice(const Notice& notice, std::uint64_t masterRate);
    // The notices of `log` from *next on of master samples below `end`; answers how many.
    int takeNotices(const WrapLog& log, int* next, std::uint64_t end);
    // heardStep over a row: sample k has frequencies[k] and the pulse width widths[k].
    using HeardRow = void (*)(SarvoPro_OscBlep&, const float* frequencies, const float* widths, float* out,
                              int count);
    static HeardRow heardRow(unsigned waveforms);
    // Increments of the pitches pitch[k] + depth[k] x (source[k] x sourceGain) x 0.36 (depth
    // held where `depth` is null) at 1 / invRate samples per second, eight to an AVX register:
    // the oscillator section's conversion, operation for operation. Answers how many it took
    // (a multiple of 8; none where AVX2 is not built).
    static int fmIncrementsAvx2(const float* pitch, const float* depth, float heldDepth, const float* source,
                                float sourceGain, float* out, int count, float invRate);
    // The register kernels of one path (SarvoPro_OscBlep.cpp).
    struct Kernels;
    // The new phase for a sync event, or -1 when the phase must not jump.
    float computeSyncPhase(const SyncEvent& event, float phase);

    float naiveValue(float phase) const;
    static Advance advancePhase(float phase, float increment);

    // The process-wide tables (built on first use, safe against concurrent first use).
    static const ResidualTable& stepTable();
    static const ResidualTable& rampTable();
    static bool tablesBuilt();
    static void buildTables();

    // --- state, in declaration order ------------------------------------------------
    alignas(16) float ring[kRingSize];
    std::uint32_t writeIndex;
    std::uint32_t readIndex;
    std::uint64_t slaveCount;
    SarvoPro_OscBlep* slaves[kMaxSlaves];
    float syncAmount;
    std::uint8_t syncMode;
    std::int32_t syncCounter;
    std::int32_t wrapCount;
    float freqRatio;
    float maxIncrement;
    std::uint64_t divide;
    // Divide: how many of this oscillator's samples its phase runs ahead of the divided
    // master's. A master that runs N times faster looks ahead (kLookAhead) over fewer of
    // this oscillator's samples, so without the lead its wraps would sound late here.
    float divideLead;
    std::uint64_t rngState;
    float rngScale;
    std::uint8_t flipPending;
    std::uint8_t reversePending;
    SyncEvent syncEvent;
    std::uint8_t syncPending;
    Component sine;
    Component saw;
    Component triangle;
    PulseComponent pulse;
    float phase;
    float increment;
    float direction;
    std::uint8_t primePending;
    std::uint64_t rate;
    std::uint64_t sampleCounter;
    std::uint8_t ringStale = 0; // skip ran since the last process
    // Set while this oscillator runs ahead of its slaves: its wraps go here instead of to them.
    WrapLog* wrapLog = nullptr;

private:
    // What a row's steps hand on: the components' positions at the end of a step, which the
    // next one starts from, and their amplitudes, which stay while the levels do.
    struct Carry
    {
        float start[4];
        float amplitude[4];
        bool valid;
    };
    template <bool kHeard, unsigned kWaveforms>
    float step(float frequency, Carry* carry = nullptr);
    template <unsigned kWaveforms>
    static float heardStepOf(SarvoPro_OscBlep& o, float frequency);
    template <unsigned kWaveforms>
    void heardRun(const float* frequencies, const float* widths, float* out, int count, const Carry& carry);
    template <unsigned kWaveforms>
    static void heardRowOf(SarvoPro_OscBlep& o, const float* frequencies, const float* widths, float* out,
                           int count);
    void skipRowFrom(const float* frequencies, int count, const WrapLog* log, int* next, std::uint64_t first,
                     std::uint64_t perSample);
    template <bool kHeard>
    void prime(float frequency);
    template <bool kHeard>
    Advance syncedStep(float (&end)[4]);
    // The ring as kLookAhead steps at the present increment that end on the present phase
    // would have left it.
    void rebuildRing();
    void addResidual(const ResidualTable& table, float time, float amount);
    // ring[k] += a0 x t0[k] + a1 x t1[k] over `count` slots, on AVX registers (in its own file).
    static void addResidualRunAvx2(float* ring, const float* t0, const float* t1, float a0, float a1, int count);
    // A row's steps on AVX registers, eight at a time, for as long as a block of eight wraps
    // nowhere and crosses nothing: answers how
    // many steps it took (a multiple of 8) and leaves `run`, the ring and `out` as those steps
    // of the row's four-step blocks would (in its own file).
    struct FastRun
    {
        // the state carried from step to step
        float phase;
        float increment;
        std::uint32_t writeIndex;
        float previousWidth;
        float start[4]; // the positions at the last step's end (sine, triangle, saw, pulse)
        // constant over the row
        float ratio, limit, direction;
        float offset[4];
        float amplitude[4];
        bool on[4];
    };
    // kWaveforms: the components it computes, as heardRun's (kAnyWaveform: those `run.on` names).
    template <unsigned kWaveforms>
    static int fastRunAvx2(FastRun& run, float* ring, const float* frequencies, const float* widths,
                           float* out, int count);
    // Corrections for a step from phase a over `wraps` wraps to phase b at `speed` cycles
    // per sample, the step beginning `offset` samples into the current sample; `end` holds
    // the components' positions in their cycles at b (sine, triangle, saw, pulse); `from`,
    // where given, holds them at a.
    template <unsigned kWaveforms>
    void wrapCorrections(float a, Advance to, float speed, float offset, const float (&end)[4],
                         const float* from = nullptr);
    template <unsigned kWaveforms, class Hot, class Spill>
    void correctionsIn(Hot& h, float a, Advance to, float speed, float offset, const float (&end)[4],
                       const float* from, Spill spill);
    void sawResiduals(float u0, std::int32_t n, float s, float speed, float offset);
    void pulseResiduals(float u0, float u1, std::int32_t n, float s, float c, float speed, float offset);
    void triangleResiduals(float u0, std::int32_t n, std::int32_t h0, std::int32_t h1, float s, float speed,
                           float offset);
    void slopeCorrections(float at, float time, float speed);
    void pushSample();
    void notifySlaves(float time, float frequency, bool fromPrime);
};
