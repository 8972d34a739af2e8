#pragma once

// The section filter of the "LP+HP" mode: three capacitor nodes in a row joined by
// exponential (diode-like) branches, with a tanh transconductance driven by the middle
// node feeding both outer nodes. Inputs enter at the two ends (low-pass) or at the middle
// node (high-pass); the output is the middle node, DC-blocked.
//
// Each sample is one trapezoidal step, solved by Newton's method in three variables with
// the 3x3 Jacobian inverted in closed form. The start is a quadratic extrapolation of the
// last three solutions (scaled back when it would jump far). When 49 iterations do not
// converge, the step is solved again from the last solution without extrapolation, and
// that run decides the output.
//
// The lanes are independent sections that share one instruction stream: four in single
// precision (TravellerNetwork<float, 4>) or two in double precision
// (TravellerNetwork<double, 2>). The voice chains them, feeding a section from the
// previous sample's output of the one before.
//
// A solve that fails is counted on the audio thread (TravellerSolverEvents) and reported
// later by the engine timer; nothing here writes the log, allocates or locks. A lane
// whose state becomes non-finite is cleared on its own.

#include <atomic>
#include <cstdint>

#include "modules/SvfCore.h"

// Process-wide record of solver trouble, written on audio threads and read by the engine's
// timer. Each field is atomic on its own; the diagnostics of the last event may mix two
// events when they race, which is acceptable for a log line.
struct TravellerSolverEvents
{
    enum Diag
    {
        kIterations,
        kX1,
        kX2,
        kX3,
        kF1,
        kF2,
        kF3,
        kPivot,
        kInput,
        kS1,
        kS2,
        kS3,
        kW,
        kFallbackIterations,
        kNumDiag
    };

    // Solves that did not converge with the extrapolated start.
    static std::atomic<std::int32_t> failed;
    // Of those, the ones the restart from the last solution solved.
    static std::atomic<std::int32_t> rescued;
    static std::atomic<float> last[kNumDiag];

    static void record(const float* diag);
    // Called by the engine timer (main thread): logs what happened since the last call and
    // clears the counters. Returns the number of failed solves it reported.
    static std::int32_t logAndReset();
};

template <class T, int N>
class TravellerNetwork
{
public:
    using Vec = SvfLanes<T, N>;
    static constexpr int kLanes = N;
    static constexpr int kMaxIterations = 49;
    static constexpr T kMaxStep = T(2);

    TravellerNetwork();

    // Per-rate values and DC blocker for fs; clears all states; forces a full coefficient
    // update on the next call.
    void setup(float fs);
    // States, solutions, their history and the DC blocker back to rest.
    void clearState();
    void clearLane(int lane);

    // Per lane: cutoff note, q, blend, tanh offset, tanh input gain (dB), input tilt (dB).
    void coefficients(const Vec& notes, const Vec& q, const Vec& blend, const Vec& offset, const Vec& gainDb,
                      const Vec& tiltDb);
    // coefficients in two parts: what follows from the per-section values (looked at again
    // only when one of them moved), and the tuning, w from the cutoff notes.
    void setSections(const Vec& q, const Vec& blend, const Vec& offset, const Vec& gainDb, const Vec& tiltDb);
    void tune(const Vec& notes);
    // nets[k]->tune(*notes[k]) for k < count, the networks' chains side by side.
    static void tuneAll(TravellerNetwork* const* nets, const Vec* const* notes, int count);
    // The w and clamped note tune gives each of count notes at the rate fs, lane by lane, for
    // networks whose lanes share notes: each distinct note is worked out once. The arrays
    // are 32-byte aligned and hold count rounded up to eight values.
    static void tuneLanes(const float* notes, float fs, float* w, float* clamped, int count);

    // One sample: end input v (scaled by the tilt at the two ends) and middle input m.
    Vec solve(const Vec& endInput, const Vec& middleInput, bool linear = false, bool verbose = false);

    // One sample of two networks together, as solve on each: their Newton iterations
    // share one instruction stream (two SSE registers for the single-precision form), so
    // one network's iterations fill the other's latencies, and run until the slowest lane
    // of either converges. Should they not converge together, each network solves alone.
    static void solvePair(TravellerNetwork& first, const Vec& firstEnd, const Vec& firstMiddle, Vec& firstOut,
                          TravellerNetwork& second, const Vec& secondEnd, const Vec& secondMiddle, Vec& secondOut);
    // Two pairs at once (nets[0] with nets[1], nets[2] with nets[3]), each pair as solvePair
    // gives it: the two pairs' iterations run in one loop, so their latency chains overlap,
    // while each pair keeps its own iteration count.
    static void solvePairs(TravellerNetwork* const* nets, const Vec* const* ends, const Vec* const* middles,
                           Vec* const* outs);
    // Four pairs at once (nets[2k] with nets[2k + 1]), as solvePairs on nets[0..3] and on
    // nets[4..7] gives them: on AVX-512 the two halves' sixteen lanes each fill a register,
    // and both registers' iterations run in one loop.
    static void solvePairsTwice(TravellerNetwork* const* nets, const Vec* const* ends, const Vec* const* middles,
                                Vec* const* outs);
    // solvePairs (quads 1) or solvePairsTwice (quads 2) of networks of which only lanes 0 and
    // 1 carry sections (three stages' tails): where the processor has AVX2 four networks'
    // lanes fill one register. The other lanes' states are not kept up, nor are their
    // outputs to be read.
    static void solveTwoLaneQuads(int quads, TravellerNetwork* const* nets, const Vec* const* ends,
                                  const Vec* const* middles, Vec* const* outs);
    // Whether solveTwoLaneQuads takes nets[0..count) four to a register: AVX2 in use, one
    // tolerance and the same switches.
    static bool twoLanesTogether(TravellerNetwork* const* nets, int count);
    // Whether solvePairs takes nets[0..3] whole on AVX2 registers (neither AVX-512 nor its
    // other cases), so that their states may stay packed (travellerSolvePairsPackedAvx2).
    static bool pairsOnAvx2(TravellerNetwork* const* nets);
    // After a step: a lane whose output (out) or state is not finite restarts on its own,
    // with the output 0.
    void clearNonFinite(Vec& out);
    // Residuals F1..F3 of the node equations at (x1, x2, x3) for the current states and
    // inputs; used to check solutions.
    void residuals(const Vec& endInput, const Vec& middleInput, const Vec& p1, const Vec& p2, const Vec& p3, Vec& r1,
                   Vec& r2, Vec& r3) const;

    std::uint8_t prediction = 1;
    std::uint8_t correction = 1;
    float tolerance = 2e-5f;
    std::int32_t iterations = 0;
    // Whether the last solve (the restart, when there was one) converged.
    bool converged = true;

    Vec s1{}, s2{}, s3{};
    Vec x1{}, x2{}, x3{};
    Vec x1p{}, x2p{}, x3p{};    // previous solution
    Vec x1pp{}, x2pp{}, x3pp{}; // the one before
    SvfDcBlocker<T, N> dc;

    float fs = 0.0f;
    float invFs = 0.0f;
    float noteOffset = 0.0f;

    Vec lastNote{}, highestNote{}, lastQ{};
    Vec lastBlend{}, lastOffset{}, lastGain{}, lastTilt{};

    Vec w{}, B{}, E{}, C0{}, F{}, sigmaPlus{}, sigmaMinus{}, q3{};

    // Lanes restarted because they went non-finite, since construction.
    std::int32_t laneResets = 0;

private:
    // Two networks' lanes side by side for the joint iterations: 0-3 the first's, 4-7 the
    // second's.
    struct PairLanes;
    // Whether the two can iterate together.
    static bool pairable(const TravellerNetwork& first, const TravellerNetwork& second)
    {
        return first.tolerance == second.tolerance;
    }
    // Whether their whole steps can run on one register each (NetworkPairStep).
    static bool sameSwitches(const TravellerNetwork& first, const TravellerNetwork& second)
    {
        return first.prediction == second.prediction && first.correction == second.correction;
    }
    // solvePairs past its usual case (pairable networks with the same switches, solved whole
    // on registers): kept out of line, with its frame.
    [[gnu::noinline]] static void solvePairsApart(TravellerNetwork* const* nets, const Vec* const* ends,
                                                  const Vec* const* middles, Vec* const* outs);
    // Whether solvePairs on nets[0..3] takes its usual case.
    static bool usualPairs(TravellerNetwork* const* nets)
    {
        return pairable(*nets[0], *nets[1]) && pairable(*nets[2], *nets[3]) && sameSwitches(*nets[0], *nets[1]) &&
               sameSwitches(*nets[2], *nets[3]);
    }
    // The pairs' whole steps on registers: pairs (1 or 2) pairs, nets[2k] with nets[2k + 1].
    static void solveWhole(int pairs, TravellerNetwork* const* nets, const Vec* const* ends,
                           const Vec* const* middles, Vec* const* outs);
    static void startPair(TravellerNetwork& first, const Vec& firstEnd, const Vec& firstMiddle,
                          TravellerNetwork& second, const Vec& secondEnd, const Vec& secondMiddle, PairLanes& lanes);
    // After the joint iterations (it of them): each network finishes its step, or, when
    // they did not converge, solves alone.
    static void finishPair(int it, const PairLanes& lanes, TravellerNetwork& first, const Vec& firstEnd,
                           const Vec& firstMiddle, Vec& firstOut, TravellerNetwork& second, const Vec& secondEnd,
                           const Vec& secondMiddle, Vec& secondOut);
    // The step's start: the end inputs through the tilt (c, d) and the first estimate, the
    // last solution extrapolated unless linear.
    void start(const Vec& v, bool linear, Vec& c, Vec& d, Vec& p1, Vec& p2, Vec& p3) const;
    int iterate(const Vec& c, const Vec& d, const Vec& m, Vec& p1, Vec& p2, Vec& p3, Vec& u, Vec& vd, Vec& lastStep2,
                float* diag) const;
    Vec finish(const Vec& m, const Vec& p1, const Vec& p2, const Vec& p3, Vec u, const Vec& vd, const Vec& lastStep2);
};

extern template class TravellerNetwork<float, 4>;
extern template class TravellerNetwork<double, 2>;
