#pragma once

// Stereo oversampling by 2, 4, 8, 16 or 32 around the voices' nonlinear stages.
//
// Each factor is a cascade of 2x stages; every stage is a polyphase IIR half-band filter
// built from two chains of first-order allpass sections. Work runs on 4-lane vectors that
// hold two consecutive stereo frames (L, R of the earlier frame in lanes 0 and 1, L, R of
// the later one in lanes 2 and 3), so lanes 0/1 always run the path-0 chain and lanes 2/3
// the path-1 chain and both channels share one instruction stream.
//
// Everything happens inside the caller's buffers; nothing is allocated. One filter belongs
// to one voice and runs only on the audio thread that renders it.
#include "simd/SimdPath.h"

class OversamplingFilter
{
public:
    static constexpr int kMaxSections = 6;
    static constexpr int kStages = 5;

    struct Vec4
    {
        float v[4];
    };

    struct StageState
    {
        Vec4 x1;                // previous input of the first section
        Vec4 y[kMaxSections];   // previous output of each section
        float carry[2];         // down stages: path-1 result of the last vector of the previous call
    };

    OversamplingFilter() { reset(); }

    void reset();

    // Reads `count` frames from left/right and writes factor x count interleaved frames
    // to `out`, which must hold 2 x factor x count floats and doubles as the work area.
    void upsample_Interleave(float* out, const float* left, const float* right, int count, int factor);

    // Reads factor x count interleaved frames from `in` (overwritten as the work area) and
    // writes `count` frames to the two outputs. The registers (by default the process's path;
    // as for the two-filter passes below, a wide one only where it is available) change the
    // speed, never the bits: AVX runs the same operations in its three-operand forms. A bool
    // asks for AVX2 (true) or SSE2 (false).
    void downsample_DeInterleave(float* left, float* right, float* in, int count, int factor,
                                 Simd::Path registers = Simd::path());
    void downsample_DeInterleave(float* left, float* right, float* in, int count, int factor, bool avx2);

    // Two mono signals down-sampled in one pass: each filter's left channel carries its
    // signal and its right channel stays silent, so `b`'s frames and its left lanes' state
    // move into `a`'s silent right channel for the call and back after it. `inA` is the work
    // area; both outputs are bit for bit what each filter gives alone, since every lane runs
    // the same operations. Both right channels must be silent and at rest, as a filter fed
    // only zeros on its right channel leaves them.
    static void downsampleMonoPair(OversamplingFilter& a, float* outA, float* inA, OversamplingFilter& b,
                                   float* outB, const float* inB, int count, int factor);

    // upsample_Interleave of two filters, and downsample_DeInterleave of two, in one pass:
    // each filter's output and state are bit for bit those of its own call. On SSE2
    // registers both filters' chains run in one loop, so one recursion fills the other's
    // latencies; on AVX one register carries both (a in its low half, b in its high one).
    // The registers are by default the process's path; a caller names a wide one only where
    // Simd::available says it runs. The two filters' buffers must not overlap.
    static void upsampleTwo(OversamplingFilter& a, float* outA, const float* leftA, const float* rightA,
                            OversamplingFilter& b, float* outB, const float* leftB, const float* rightB, int count,
                            int factor, Simd::Path registers = Simd::path());
    static void upsampleTwo(OversamplingFilter& a, float* outA, const float* leftA, const float* rightA,
                            OversamplingFilter& b, float* outB, const float* leftB, const float* rightB, int count,
                            int factor, bool avx2);
    static void downsampleTwo(OversamplingFilter& a, float* leftA, float* rightA, float* inA, OversamplingFilter& b,
                              float* leftB, float* rightB, float* inB, int count, int factor,
                              Simd::Path registers = Simd::path());
    static void downsampleTwo(OversamplingFilter& a, float* leftA, float* rightA, float* inA, OversamplingFilter& b,
                              float* leftB, float* rightB, float* inB, int count, int factor, bool avx2);

    // downsampleMonoPair of the pairs (a, b) and (c, d) in one pass (downsampleTwo); the
    // four filters and buffers are distinct.
    static void downsampleMonoPairs(OversamplingFilter& a, float* outA, float* inA, OversamplingFilter& b,
                                    float* outB, const float* inB, OversamplingFilter& c, float* outC, float* inC,
                                    OversamplingFilter& d, float* outD, const float* inD, int count, int factor,
                                    Simd::Path registers = Simd::path());
    static void downsampleMonoPairs(OversamplingFilter& a, float* outA, float* inA, OversamplingFilter& b,
                                    float* outB, const float* inB, OversamplingFilter& c, float* outC, float* inC,
                                    OversamplingFilter& d, float* outD, const float* inD, int count, int factor,
                                    bool avx2);

private:
    // The down-sampling state of one channel (lanes 0 and 2: left, 1 and 3: right) of from
    // into a channel of to, in the first `stages` stages (those a factor uses; the others
    // stay where they are, the silent channels' at rest); clear leaves from's channel at rest.
    static void moveDownLanes(OversamplingFilter& from, int fromLane, OversamplingFilter& to, int toLane, bool clear,
                              int stages);

    StageState up_[kStages];
    StageState down_[kStages];
};
