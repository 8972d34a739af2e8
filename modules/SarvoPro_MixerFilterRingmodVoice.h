#pragma once

// The per-voice signal path of "VCF: Filter".
//
// Data flow of one slice (up to 64 host samples, 16-sample sub-blocks), audio thread:
//
//   osc1, osc2 --up xF--+                                +--> ring modulator (digital or diode)
//   sub, noise --up xF--+--> five mixer gains + feedback -+--> clip --> filter --> x0.6 --down xF--> out
//                                      ^                                  |
//                                      +---- 3 x feedback low-pass <------+  (one sample later)
//
// F is 4 below 64 kHz host rate and 2 above. The filter is one of three nonlinear models,
// chosen per slice by "VCF Mode": the cascade of state-variable lanes (LP/HP), the spread
// band-pass lanes (BP) or the chain of three-node Newton sections (LP+HP). Every filter
// object lives inside the voice; nothing is allocated while rendering.
//
// Parameters are read once per slice from the module's parameter block and ramped
// linearly across the slice at the oversampled rate; modulation (cutoff sources, key
// follow, the filter envelope) is read once per 4 host samples. A note start requests a
// reset, done at the beginning of the next slice, so every note starts from cleared filter
// states and unramped parameters.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"
#include "DovuvUzuzuzuFrame/WaveScriptFilter.h"
#include "modules/CascadeBank.h"
#include "modules/OutputDcBlocker.h"
#include "modules/SarvoPro_MixerFilterRingmod.h"
#include "modules/SpreadBank.h"
#include "modules/TravellerNetwork.h"
#include "modules/ClipLanes.h"
#include "modules/VariClip.h"
#include "simd/Ramp.h"

struct FilterFrontLanes;

// One slice as the voice sees it: the voice's four input channels and its output channel
// (64-sample slice buffers, sub-block k at sample 16 k), the modulation rows of the voice
// (16 values per source per slice) and the looked-up envelope sources.
struct SarvoPro_MixerFilterRingmodSlice
{
    const float* input[4] = {}; // oscillator 1, oscillator 2, sub oscillator, noise
    float* output = nullptr;
    const float* modulation = nullptr;
    std::int32_t numModSources = 0;
    std::int32_t envelopeSource[2] = {0, 0}; // "Envelope 1", "Envelope 2"
    float sampleRate = 44100.0f;
};

class SarvoPro_MixerFilterRingmodVoice : public AM_SimpleAudioObject::Voice
{
public:
    // The grouped front's register kernels of one path (SarvoPro_MixerFilterRingmodVoice.cpp).
    struct FrontKernels;
    using Data = SarvoPro_MixerFilterRingmod::Data;
    static constexpr int kSubBlock = AM_AudioObject::kSubBlock;
    static constexpr int kMaxSubBlocks = 4;
    static constexpr int kMaxSlice = kSubBlock * kMaxSubBlocks;
    static constexpr int kMaxFactor = 4;
    static constexpr int kModStep = 4; // host samples per modulation value
    // Oversampled samples over which an unheard feedback's low-pass steps at a slice's end.
    static constexpr int kLowPassMemory = 128;
    static constexpr float kRingThreshold = 0.666666687f;
    static constexpr float kRingCurvature = 0.0432476588f;

    // The mixer levels' and the filter controls' ramps across a slice.
    using ParamSmoother = Simd::LinearRamp<float, Simd::RampSettle::AtTarget>;

    enum Smoother
    {
        kOsc1,
        kOsc2,
        kSub,
        kNoise,
        kRing,
        kFeedback,
        kCutoff,
        kKeyFollow,
        kSpread,
        kResonance,
        kNumSmoothers
    };

    SarvoPro_MixerFilterRingmodVoice() = default;
    ~SarvoPro_MixerFilterRingmodVoice() override = default;

    void attach(AM_ProcessRecord* record) override;
    void reset() override;
    void gate(std::int32_t action, float value, float second) override;
    void firstRun() override;
    void process(std::int32_t* sliceStart, std::int32_t* sliceLength, void* unused, AM_ProcessRecord* record) override;

    // Renders numSubBlocks sub-blocks from sub-block firstSubBlock of the slice buffers.
    void render(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks,
                const SarvoPro_MixerFilterRingmodSlice& io);

    // Renders count voices over the same sub-blocks, voice v with params[v] and io[v], each
    // sounding as render would make it. Voices of the LP/HP or the BP filter with one stages
    // setting at one rate share filter cores, one voice per lane, kGroupLanes at a time (two
    // cores stepped together), one pair of cores for each heard lane of the voices' banks
    // (each LP/HP stage, each BP band): the cores' Newton solve costs about the same for one
    // lane or eight, so it is paid once for the group. Each lane of the shared solve stops
    // where it converges, as in the voice's own core, with the same operations, so a voice's
    // output is its own render in every bit. Voices of the LP+HP mode with one stages setting
    // go in pairs, their Newton sections solved together; a pair iterates until its slower
    // network converges, so there a voice stays within the solver's tolerance of its own
    // render. The others render alone.
    static constexpr int kGroupLanes = 2 * SvfCore::kLanes;
    static constexpr int kMaxGroup = 16;
    static void renderGroup(SarvoPro_MixerFilterRingmodVoice* const* voices, const Data* const* params,
                            const SarvoPro_MixerFilterRingmodSlice* const* io, std::int32_t count,
                            std::int32_t firstSubBlock, std::int32_t numSubBlocks);

    // A shared-core group whose mix does not hear the feedback works its mix and the mix's
    // clippers out a modulation step ahead of the feedback (on by default); off, the mix
    // steps with the feedback sample by sample. Both give the same bits; tests compare them.
    // Returns the previous choice.
    static bool chooseMixAhead(bool on);
    // A feedback nobody hears in a slice (its level held at 0, and neither the filter FM nor
    // the ring modulator reading it) is not clipped, and its low-pass steps only over the
    // slice's last kLowPassMemory oversampled samples (on by default). The output is the same
    // either way while it stays unheard; the low-pass comes out of each slice within the
    // floats' rounding of where stepping every sample leaves it. Tests compare the two.
    // Returns the previous choice.
    static bool chooseQuietFeedback(bool on);

    static int oversamplingFactor(float hostRate) { return hostRate < 64000.0f ? 4 : 2; }
    // v > 0: +v/2 dB; below: linear towards silence at -100.
    static float mixerGain(float v);
    // Resonance percent to r' with the mode's curve constant k.
    static float resonanceCurve(float percent, float k);
    // The analog ring modulator before its output shaper.
    static float ringDiode(float a, float b, float driveSquared);
    static float ringAnalog(float a, float b, float drive);

    // The source channels (bit 0 oscillator 1, 1 oscillator 2, 2 sub, 3 noise) the next
    // slice rendered with p will not read: the channel's level is held at silence and neither
    // the ring modulator nor the filter FM takes it. The answer is kept and holds for that
    // slice (see render).
    std::uint32_t claimUnheardChannels(const Data& p);

    // --- state, in the order the voice keeps it -------------------------------------
    std::uint8_t jump = 0;
    std::uint8_t resetRequest = 0;
    ParamSmoother smoothers[kNumSmoothers];
    float ringThreshold = kRingThreshold;
    float ringCurvature = kRingCurvature;
    OversamplingFilter overA; // oscillators 1 and 2 up, the output down
    OversamplingFilter overB; // sub oscillator and noise up
    WaveScriptFilter feedbackLowpass[3];
    VariClip<ADAA2> clipMain;
    VariClip<ADAA2> clipFeedback;
    float prevFilterOut = 0.0f;
    float filteredFeedback = 0.0f;
    float tapMixerFeedback = 0.0f;
    float tapMixer = 0.0f;
    float filterRate = 0.0f;
    // The LP+HP mode's output at the host rate (see OutputDcBlocker.h); at rest in the others.
    OutputDcBlocker outputDc;
    std::uint32_t claimedUnheard = 0; // the channels promised unread for the coming slice
    // The last two sections (one stage's both, three stages' fifth and sixth) in lanes 0
    // and 1; lanes 2 and 3 rest at zero with lane 1's coefficients, so they converge at
    // once and never hold back a solve.
    TravellerNetwork<float, 4> travellerTail;
    TravellerNetwork<float, 4> travellerF;
    float prevF[4] = {};
    float prevTail[2] = {};
    CascadeBank cascade;
    SpreadBank spread;

    // A slice kept while the voice circuit gathers voices for a group render: the modulated
    // parameters, the four input channels and the range, and the output the group render
    // writes, all at their slice-buffer positions.
    struct KeptSlice
    {
        Data params{};
        alignas(16) float input[4][kMaxSlice] = {};
        alignas(16) float output[kMaxSlice] = {};
        std::int32_t firstSubBlock = 0;
        std::int32_t numSubBlocks = 0;
        bool pending = false;
    };
    KeptSlice kept;
    // Keeps the slice when the voice could share a filter core with others; answers whether
    // it did (otherwise the voice renders at once).
    bool keepSlice(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks, AM_ProcessRecord* record);
    // Puts the kept inputs and the rendered output into the slice buffers, as process
    // would have left them.
    void restoreKeptSlice(AM_ProcessRecord* record) const;

    // Newton statistics of the last slice (LP+HP): iterations summed over solves, the
    // largest count and the number of solves.
    std::int64_t iterationSum = 0;
    std::int32_t iterationMax = 0;
    std::int32_t solveCount = 0;

private:
    struct SliceRun;
    struct QuietFeedback;

    void setupRate(float fs);
    // The stages of render: set-up of the slice (false: nothing more to render), the
    // modulation of a group of kModStep host samples, the mix of one oversampled sample, the
    // state-variable filters' input, the Newton filter's sample, its output, and the
    // down-sampling.
    // With deferUpsampling the oscillators and noise are not up-sampled yet: upsampleSlices
    // does it for a group's voices (before their first sample), two filters at a time.
    bool beginSlice(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks,
                    const SarvoPro_MixerFilterRingmodSlice& io, SliceRun& run, bool deferUpsampling = false);
    static void upsampleSlices(SarvoPro_MixerFilterRingmodVoice* const* voices, SliceRun* runs, int count);
    void loadModulation(SliceRun& run, int g);
    float mixSample(SliceRun& run, int os);
    float stateVariableInput(const SliceRun& run, float mix);
    // The ring modulator's sample (0 while its level is held at silence).
    static float ringSample(const SliceRun& run, float osc1, float osc2, float sub, float feedback);
    // The ring modulator of the front's first `count` lanes (runs[v] is lane v's): on
    // `registers` SSE2 registers, or one AVX register on the wide path's front kernels, when
    // every lane takes the same inputs; otherwise voice by voice.
    static void ringFront(FilterFrontLanes& front, const SliceRun* runs, int count, int registers,
                          const FrontKernels& kernels);
    float newtonSample(SliceRun& run, float mix, int j);
    // newtonSample's parts: the notes and q of the sections and whether their coefficients
    // are due, the filter input (the feedback through its clipper joined to the mix), the
    // single-precision sections' coefficients and inputs, and their output taken.
    struct NewtonNotes
    {
        float h, qH, qL;
        bool update;
    };
    static NewtonNotes newtonNotes(const SliceRun& run, int j);
    float newtonInput(SliceRun& run, float mix);
    // newtonInput's two halves, for a pair whose feedback clippers step in register lanes:
    // the feedback before its clipper, and the input from the mix and the clipped feedback.
    float newtonFeedback() const;
    float newtonInput(SliceRun& run, float mix, float clippedFeedback);
    // The single-precision sections' coefficients of sample j where its notes moved.
    void sectionNotes(SliceRun& run, int j);
    // sectionNotes of a Newton group's voices (of one stages setting and one rate), for the
    // voices whose notes are due (bit v: voice v): each voice's sections take two notes (the
    // high-pass sections' and the cutoff), and those of all of them are tuned in one pass,
    // each note once. The cutoff notes, resonances and spreads come in lanes (lane v is voice
    // v), 16-byte aligned arrays of count rounded up to four values. The per-section values
    // are looked at again only where the resonance moved since the voice's last look in the
    // slice (lastRr, aligned likewise; every voice looks when first).
    static void groupSectionNotes(SarvoPro_MixerFilterRingmodVoice* const* voices, SliceRun* runs, int count,
                                  std::uint32_t due, const float* n, const float* rr, const float* spread, bool first,
                                  float* lastRr);
    // Their inputs, x for the first section (after sectionNotes).
    void sectionInputs(SliceRun& run, float x, TravellerNetwork<float, 4>::Vec& v, TravellerNetwork<float, 4>::Vec& m);
    float sectionOutput(const TravellerNetwork<float, 4>::Vec& o);
    // The tail sections of one and three stages after the first four (x is the input of one
    // stage's first section); answers their output.
    float tailSections(SliceRun& run, float x, int j);
    // tailSections' two halves around the solve: the coefficients and the inputs, then the
    // count of the solve and the output.
    void tailInputs(SliceRun& run, float x, int j, TravellerNetwork<float, 4>::Vec& v,
                    TravellerNetwork<float, 4>::Vec& m);
    // Three stages' tail sections all sit on the cutoff note, which the fourth section was
    // tuned to in this sample: its w and clamped note become theirs. With `sections`, their
    // per-section values are set from the low-pass q qL too (what moves with the resonance).
    void tuneThreeStageTail(SliceRun& run, float qL, bool sections);
    float tailOutput(const TravellerNetwork<float, 4>::Vec& o);
    void endSample(SliceRun& run, int os, float y, float result);
    void endSlice(SliceRun& run);
    // endSlice of two voices of one group; their down-sampling runs as one stereo pass.
    static void endSlices(SarvoPro_MixerFilterRingmodVoice& a, SliceRun& runA, SarvoPro_MixerFilterRingmodVoice& b,
                          SliceRun& runB);
    // endSlice of a group's voices, two at a time (two pairs in one loop).
    static void endSlices(SarvoPro_MixerFilterRingmodVoice* const* voices, SliceRun* runs, int count);
    // After the down-sampling: the DC blockers of the voices in the LP+HP mode, four voices
    // at a time; the others' blockers are cleared, so a switch to that mode starts at rest.
    static void blockOutputDc(SarvoPro_MixerFilterRingmodVoice* const* voices, const SliceRun* runs,
                              int count);
    void countSolve(int iterations);

    static bool sharesCore(const Data& p, const SarvoPro_MixerFilterRingmodSlice& io, const Data& first,
                           const SarvoPro_MixerFilterRingmodSlice& firstIo);
    static bool sharesNetwork(const Data& p, const SarvoPro_MixerFilterRingmodSlice& io, const Data& first,
                              const SarvoPro_MixerFilterRingmodSlice& firstIo);
    // Up to four pairs of LP+HP voices (members 2p and 2p + 1): each pair's networks solve
    // together, and the voices' fronts and clippers share registers.
    static constexpr int kNetworkLanes = 8;
    struct NetworkPairsRun;
    static void renderNetworkPairs(SarvoPro_MixerFilterRingmodVoice* const* voices, const Data* const* params,
                                   const SarvoPro_MixerFilterRingmodSlice* const* io, const int* members, int size,
                                   std::int32_t firstSubBlock, std::int32_t numSubBlocks);
    // The group's voices into the lanes of the per-sample front (lane l is voice l; the
    // lanes past the last voice read voice 0's sources), and the states it steps back; noteHeld
    // where the cutoff, key follow and resonance rest for the slice.
    static void loadFront(FilterFrontLanes& front, SarvoPro_MixerFilterRingmodVoice* const* group,
                          const SliceRun* runs, int lanes);
    // Modulation step g of the group's voices (loadModulation) into the front's lanes, and the
    // cutoff note's held parts worked out where noteHeld (on `registers` SSE2 registers, or
    // one AVX register where the slice's front kernels are the wide path's).
    static void loadFrontModulation(FilterFrontLanes& front, SarvoPro_MixerFilterRingmodVoice* const* group,
                                    SliceRun* runs, int lanes, int g, int registers,
                                    const FrontKernels& kernels);
    static void storeFront(const FilterFrontLanes& front, SarvoPro_MixerFilterRingmodVoice* const* group, int lanes);
    static void renderSharedCore(SarvoPro_MixerFilterRingmodVoice* const* voices, const Data* const* params,
                                 const SarvoPro_MixerFilterRingmodSlice* const* io, const int* members, int size,
                                 std::int32_t firstSubBlock, std::int32_t numSubBlocks);
    // Two shared-core groups (first and second, members of voices) over the same
    // sub-blocks, each sounding as renderSharedCore makes it; their cores' solves run in
    // one loop, so one group's Newton chain fills the other's latencies.
    struct SharedCoreRun;
    static void renderSharedCores(SarvoPro_MixerFilterRingmodVoice* const* voices, const Data* const* params,
                                  const SarvoPro_MixerFilterRingmodSlice* const* io, const int* first, int firstSize,
                                  const int* second, int secondSize, std::int32_t firstSubBlock,
                                  std::int32_t numSubBlocks);
};
