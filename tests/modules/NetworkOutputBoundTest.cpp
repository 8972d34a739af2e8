// How far the LP+HP section network's single-precision steps may lie from the exact step.
// The mode's renders cannot be held to a kept render sample by sample: a resonant or driven
// chord carries a change in the last bits of one step (a tolerance moved by 5 %, one more
// iteration) on to differences of 1e-4 to 0.3 of full scale within a second, so any change
// of the solver's arithmetic or stop rule moves them, whether it is more accurate or less.
// What a change can be held to is each step: from the state the single-precision network
// holds, its output against the same step solved to 1e-12 in double precision
// (TravellerNetwork<double, 2>, with the single-precision network's coefficients and states
// copied bit for bit), over a table of cases, through each of the group's register paths.
// The bound is -120 dB of the output's peak (the sections' outputs reach 2 to 6 here); the
// steps' rounding in single precision takes up to a third of it (their largest errors are
// 4e-7 to 9e-7).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "modules/TravellerNetwork.h"
#include "simd/SimdPath.h"

namespace
{

using Net = TravellerNetwork<float, 4>;
using Exact = TravellerNetwork<double, 2>;

struct BoundCase
{
    const char* name;
    float rate;
    float notes[4];
    float q[4];
    bool highPass[4];
    float level; // input amplitude
    float tilt;  // dB
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each network of a group takes the case's lanes with its notes moved up by 4 semitones a
// network (a chord), so the lanes of a register differ.
const BoundCase kCases[] = {
    {"default",
     48000.0f,
     {60, 60, 80, 80},
     {0.1875f, 0.5f, 0.375f, 0.6f},
     {true, true, false, false},
     1.0f,
     0.0f},
    {"resonant",
     48000.0f,
     {50, 50, 70, 70},
     {0.1875f, 0.6875f, 0.375f, 0.75f},
     {true, true, false, false},
     1.0f,
     0.0f},
    {"driven",
     48000.0f,
     {55, 55, 75, 75},
     {0.1875f, 0.6f, 0.375f, 0.7f},
     {true, true, false, false},
     2.5f,
     6.0f},
    {"near_nyquist_44k",
     44100.0f,
     {140, 145, 148, 150},
     {0.1875f, 0.6875f, 0.375f, 0.75f},
     {true, true, false, false},
     1.5f,
     0.0f},
    {"low_cutoff",
     48000.0f,
     {0, 10, 20, 30},
     {0.1875f, 0.6875f, 0.375f, 0.75f},
     {true, true, false, false},
     2.0f,
     -6.0f},
    {"three_stages_96k",
     96000.0f,
     {60, 60, 60, 85},
     {0.1875f, 0.1875f, 0.6f, 0.375f},
     {true, true, true, false},
     2.0f,
     3.0f},
};

enum class Path
{
    alone,        // each network's own solve
    pairsTwice,   // eight networks as the two stages' group steps them
    twoLaneQuads, // eight networks' lanes 0 and 1, as the three stages' tails
};

// Lanes from..from + 1 of f, coefficients, states and history, in e; e solves to 1e-12.
void mirror(const Net& f, int from, Exact& e)
{
    const auto copy = [&](const Net::Vec& a, Exact::Vec& b)
    {
        for (int l = 0; l < 2; ++l)
            b[l] = static_cast<double>(a[from + l]);
    };
    copy(f.s1, e.s1), copy(f.s2, e.s2), copy(f.s3, e.s3);
    copy(f.x1, e.x1), copy(f.x2, e.x2), copy(f.x3, e.x3);
    copy(f.x1p, e.x1p), copy(f.x2p, e.x2p), copy(f.x3p, e.x3p);
    copy(f.x1pp, e.x1pp), copy(f.x2pp, e.x2pp), copy(f.x3pp, e.x3pp);
    copy(f.w, e.w), copy(f.B, e.B), copy(f.E, e.E), copy(f.C0, e.C0), copy(f.F, e.F);
    copy(f.sigmaPlus, e.sigmaPlus), copy(f.sigmaMinus, e.sigmaMinus);
    copy(f.dc.z1, e.dc.z1), copy(f.dc.z2, e.dc.z2);
    copy(f.dc.a1, e.dc.a1), copy(f.dc.a2, e.dc.a2), copy(f.dc.a3, e.dc.a3);
    e.prediction = f.prediction;
    e.correction = f.correction;
    e.tolerance = 1e-12f;
}

struct Worst
{
    double error = 0.0, peak = 0.0;
    int sample = -1, net = -1, lane = -1, unconverged = 0;
};

// A tenth of a second of the case through the path: the largest difference of a step's
// output from the exact step from the same state.
Worst run(const BoundCase& c, Path path)
{
    constexpr int kNets = 8;
    const int lanes = path == Path::twoLaneQuads ? 2 : 4;
    Net nets[kNets];
    for (Net& n : nets)
        n.setup(c.rate);
    double phase[kNets][4] = {};
    Worst worst;
    const int samples = static_cast<int>(c.rate / 10);
    for (int n = 0; n < samples; ++n)
    {
        Net::Vec ends[kNets], middles[kNets], outs[kNets];
        Exact exact[kNets][2];
        // A slow sweep of the cutoff, saws (whose jumps take the longest solves) and a burst
        // twice as loud in the middle.
        const float sweep = 6.0f * std::sin(static_cast<float>(n) * 3e-4f);
        const double burst = n >= samples / 2 && n < samples / 2 + 300 ? 2.0 : 1.0;
        for (int k = 0; k < kNets; ++k)
        {
            Net::Vec notes, q, blend, offset, gain, tilt;
            for (int l = 0; l < 4; ++l)
            {
                notes[l] = c.notes[l] + 4.0f * static_cast<float>(k) + sweep;
                q[l] = c.q[l], blend[l] = 0.3f, offset[l] = -0.04f, gain[l] = -6.0f, tilt[l] = c.tilt;
                phase[k][l] += 110.0 * std::exp2((33.0 + 5.0 * k + 7.0 * l) / 12.0) / c.rate;
                phase[k][l] -= std::floor(phase[k][l]);
                const float x = static_cast<float>(burst * c.level * (2.0 * phase[k][l] - 1.0));
                ends[k][l] = c.highPass[l] ? 0.0f : x;
                middles[k][l] = c.highPass[l] ? x : 0.0f;
            }
            nets[k].coefficients(notes, q, blend, offset, gain, tilt);
            for (int h = 0; h < 2; ++h)
                mirror(nets[k], 2 * h, exact[k][h]);
        }
        Net* netPtrs[kNets];
        const Net::Vec* endPtrs[kNets];
        const Net::Vec* middlePtrs[kNets];
        Net::Vec* outPtrs[kNets];
        for (int k = 0; k < kNets; ++k)
            netPtrs[k] = &nets[k], endPtrs[k] = &ends[k], middlePtrs[k] = &middles[k], outPtrs[k] = &outs[k];
        switch (path)
        {
        case Path::alone:
            for (int k = 0; k < kNets; ++k)
                outs[k] = nets[k].solve(ends[k], middles[k]);
            break;
        case Path::pairsTwice:
            Net::solvePairsTwice(netPtrs, endPtrs, middlePtrs, outPtrs);
            break;
        case Path::twoLaneQuads:
            Net::solveTwoLaneQuads(2, netPtrs, endPtrs, middlePtrs, outPtrs);
            break;
        }
        for (int k = 0; k < kNets; ++k)
            for (int h = 0; h < lanes / 2; ++h)
            {
                Exact::Vec v, m;
                for (int l = 0; l < 2; ++l)
                    v[l] = ends[k][2 * h + l], m[l] = middles[k][2 * h + l];
                const Exact::Vec want = exact[k][h].solve(v, m);
                worst.unconverged += exact[k][h].converged ? 0 : 1;
                for (int l = 0; l < 2; ++l)
                {
                    const double e = std::fabs(static_cast<double>(outs[k][2 * h + l]) - want[l]);
                    worst.peak = std::max(worst.peak, std::fabs(want[l]));
                    if (e > worst.error)
                        worst.error = e, worst.sample = n, worst.net = k, worst.lane = 2 * h + l;
                }
            }
    }
    return worst;
}

// Puts the register path back to the one in use before.
struct DefaultRegisters
{
    Simd::Path was = Simd::path();
    ~DefaultRegisters() { Simd::choose(was); }
};

class NetworkOutputBound : public ::testing::TestWithParam<BoundCase>
{
};

} // namespace

// Through each register path the processor has (SSE2, AVX2, AVX-512) and each way the voices
// group their sections, every step of every lane lies within -120 dB of the output's peak of
// the exact step from the same state; the exact steps converge (the reference holds).
TEST_P(NetworkOutputBound, StepsStayWithinMinus120dBOfTheExactStep)
{
    const BoundCase& c = GetParam();
    const DefaultRegisters restore;
    for (const Simd::Path registers : {Simd::Path::sse2, Simd::Path::avx2, Simd::Path::avx512})
    {
        if (Simd::choose(registers) != registers) continue;
        for (const Path path : {Path::alone, Path::pairsTwice, Path::twoLaneQuads})
        {
            const Worst w = run(c, path);
            const std::string where = std::string(c.name) + " registers " +
                                      std::to_string(static_cast<int>(registers)) + " path " +
                                      std::to_string(static_cast<int>(path));
            EXPECT_EQ(w.unconverged, 0) << where;
            EXPECT_GT(w.peak, 0.05) << where;
            EXPECT_LT(w.error, 1e-6 * w.peak)
                << where << ": sample " << w.sample << " network " << w.net << " lane " << w.lane;
            if (std::getenv("SARVO_PRINT_BOUND"))
                std::printf("%-18s registers %d path %d: largest step error %.3e (peak %.2f, %.1f dB)\n",
                            c.name, static_cast<int>(registers), static_cast<int>(path), w.error, w.peak,
                            20.0 * std::log10(w.error / w.peak));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Network, NetworkOutputBound, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return info.param.name; });
