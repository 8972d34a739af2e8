#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_FrameLogCapture.h"
#include "FilterTestSignals.h"
#include "NetworkReference.h"
#include "modules/SvfMath.h"
#include "modules/TravellerNetwork.h"
#include "modules/TravellerNewton.h"
#include "simd/SimdPath.h"

namespace
{

constexpr float kFs = 176400.0f;

// Per lane: note, q, and whether the lane is a high-pass section (input at the middle).
struct LaneSetup
{
    float note;
    float q;
    bool highPass;
};

template <class Net>
void configure(Net& net, const LaneSetup* lanes, float blend, float tilt)
{
    typename Net::Vec notes, q, b, off, gain, t;
    for (int l = 0; l < Net::kLanes; ++l)
    {
        notes[l] = lanes[l].note;
        q[l] = lanes[l].q;
        b[l] = blend;
        off[l] = -0.04f;
        gain[l] = -6.0f;
        t[l] = tilt;
    }
    net.coefficients(notes, q, b, off, gain, t);
}

template <class Net>
void splitInput(const LaneSetup* lanes, double x, typename Net::Vec& v, typename Net::Vec& m)
{
    using T = std::remove_reference_t<decltype(v[0])>;
    for (int l = 0; l < Net::kLanes; ++l)
    {
        v[l] = lanes[l].highPass ? T(0) : T(x);
        m[l] = lanes[l].highPass ? T(x) : T(0);
    }
}

// The register paths of the networks' iterations: SSE2, AVX2, and AVX2 with the two pairs'
// sixteen lanes in one AVX-512 register. usePath answers whether the processor has the path.
using Registers = Simd::Path;

bool usePath(Registers r)
{
    return Simd::choose(r) == r;
}

// Puts the register path back to the one in use before.
struct DefaultRegisters
{
    Simd::Path was = Simd::path();
    ~DefaultRegisters() { Simd::choose(was); }
};

const LaneSetup kLanes4[4] = {
    {60.0f, 0.1875f, true}, {75.0f, 0.0f, true}, {80.0f, 0.0f, false}, {64.0f, 0.375f, false}};
const LaneSetup kLanes2[2] = {{40.0f, 0.1875f, true}, {90.0f, 0.0f, false}};

template <class Net>
void checkResiduals(const LaneSetup* lanes)
{
    Net net;
    net.setup(kFs);
    configure(net, lanes, 0.5f, 3.0f);
    int checked = 0;
    for (int n = 0; n < 20000; ++n)
    {
        const double x = 3.0 * std::sin(0.02 * n) + 1.5 * std::sin(0.17 * n);
        typename Net::Vec v, m, r1, r2, r3;
        splitInput<Net>(lanes, x, v, m);
        const Net before = net;
        net.solve(v, m);
        ASSERT_TRUE(net.converged) << n;
        before.residuals(v, m, net.x1, net.x2, net.x3, r1, r2, r3);
        for (int l = 0; l < Net::kLanes; ++l)
        {
            ASSERT_LT(std::fabs(r1[l]), 1e-4) << n << " " << l;
            ASSERT_LT(std::fabs(r2[l]), 1e-4) << n << " " << l;
            ASSERT_LT(std::fabs(r3[l]), 1e-4) << n << " " << l;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 20000);
}

TEST(TravellerNetwork, ConvergedStepsSatisfyTheNodeEquations)
{
    checkResiduals<TravellerNetwork<float, 4>>(kLanes4);
    checkResiduals<TravellerNetwork<double, 2>>(kLanes2);
}

// The network linearised at rest: the exponential branches by their slope w, the tanh
// element by its slope at the offset; solved exactly per sample in double precision.
template <class Net>
struct LinearNetwork
{
    double s1 = 0, s2 = 0, s3 = 0, z1 = 0, z2 = 0;
    double step(const Net& net, int l, double v, double m)
    {
        const double w = net.w[l];
        const double h = 1e-4;
        const double slope =
            (SvfMath::fastTanhNet(double(net.C0[l]) + h) - SvfMath::fastTanhNet(double(net.C0[l]) - h)) / (2 * h);
        const double beta = double(net.E[l]) * double(net.B[l]) * slope;
        const double c = double(net.sigmaPlus[l]) * v, d = double(net.sigmaMinus[l]) * v;
        // Rows: (a11 x1 + a12 x2 = r1), (a21 x1 + a22 x2 + a23 x3 = r2), (a32 x2 + a33 x3 = r3)
        const double a11 = -2 * w - 1, a12 = w + beta, a21 = w, a22 = -2 * w - 1, a23 = w, a32 = w + beta,
                     a33 = -2 * w - 1;
        const double r1 = -(w * c + s1), r2 = -(s2 + m), r3 = -(w * d + s3);
        // Eliminate x1 and x3 into the middle row.
        const double x2 = (r2 - a21 * r1 / a11 - a23 * r3 / a33) / (a22 - a21 * a12 / a11 - a23 * a32 / a33);
        const double x1 = (r1 - a12 * x2) / a11;
        const double x3 = (r3 - a32 * x2) / a33;
        const double u = beta * x2;
        s1 = 2 * (x1 - u) - s1;
        s2 = 2 * (x2 - m) - s2;
        s3 = 2 * (x3 - u) - s3;
        const auto& dc = net.dc;
        const double v3 = x2 - z2;
        const double v1 = double(dc.a1[l]) * z1 + double(dc.a2[l]) * v3;
        const double v2 = z2 + double(dc.a2[l]) * z1 + double(dc.a3[l]) * v3;
        z1 = 2 * v1 - z1;
        z2 = 2 * v2 - z2;
        return x2 - 2 * v1 - v2;
    }
};

template <class Net>
void checkLinear(const LaneSetup* lanes)
{
    for (int lane = 0; lane < Net::kLanes; ++lane)
        for (double f : {30.0, 100.0, 400.0, 1200.0, 3500.0, 8000.0, 14000.0, 20000.0})
        {
            Net net;
            net.setup(kFs);
            configure(net, lanes, 0.5f, 3.0f);
            LinearNetwork<Net> lin;
            const auto nonlinear = [&](double x)
            {
                typename Net::Vec v, m;
                splitInput<Net>(lanes, x, v, m);
                return static_cast<double>(net.solve(v, m)[lane]);
            };
            const auto linear = [&](double x)
            {
                const bool hp = lanes[lane].highPass;
                return lin.step(net, lane, hp ? 0.0 : x, hp ? x : 0.0);
            };
            const double gn = measureSine(nonlinear, f, kFs, 1e-3).gain;
            const double gl = measureSine(linear, f, kFs, 1e-3).gain;
            if (gl < 1e-4) continue;
            EXPECT_NEAR(toDb(gn), toDb(gl), 0.5) << "lane " << lane << " f " << f;
        }
}

TEST(TravellerNetwork, LowLevelResponseMatchesTheLinearisedNetwork)
{
    checkLinear<TravellerNetwork<float, 4>>(kLanes4);
    checkLinear<TravellerNetwork<double, 2>>(kLanes2);
}

TEST(TravellerNetwork, CoefficientEdgeCases)
{
    using Net = TravellerNetwork<float, 4>;
    const float b6 = std::pow(10.0f, -6.0f / 20.0f);
    struct Case
    {
        float q, blend, expectB;
    };
    const Case cases[] = {{0.0f, 0.0f, b6},        {0.75f, 0.0f, b6},  {1.0f / 3.0f, 1.0f, b6},
                          {1.0f / 3.0f, 0.3f, b6}, {0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.5f * b6}};
    for (const auto& k : cases)
    {
        Net net;
        net.setup(kFs);
        const LaneSetup lanes[4] = {{69, k.q, false}, {69, k.q, false}, {69, k.q, false}, {69, k.q, false}};
        configure(net, lanes, k.blend, 0.0f);
        EXPECT_NEAR(net.B[0], k.expectB, 2e-3f * b6) << k.q << " " << k.blend;
        if (k.expectB == 0.0f)
            EXPECT_EQ(net.E[0], 0.0f);
        else
            EXPECT_NEAR(net.E[0], 3.0f * k.q / net.B[0], 1e-5f);
    }

    // A change of blend or tilt takes effect although q stays the same.
    {
        Net net;
        net.setup(kFs);
        const LaneSetup lanes[4] = {{69, 0.5f, false}, {69, 0.5f, false}, {69, 0.5f, false}, {69, 0.5f, false}};
        configure(net, lanes, 0.0f, 0.0f);
        EXPECT_NEAR(net.B[0], b6, 1e-5f);
        configure(net, lanes, 1.0f, 6.0f);
        EXPECT_NEAR(net.B[0], 1.5f * b6, 2e-3f);
        EXPECT_NEAR(net.sigmaPlus[0], std::pow(10.0f, 6.0f / 20.0f), 2e-3f);
    }

    // Notes clamp at 150, frequencies at 30 kHz and angles at 0.4 pi.
    Net a, b;
    a.setup(kFs);
    b.setup(44100.0f);
    const LaneSetup high[4] = {{150, 0.2f, false}, {200, 0.2f, false}, {69, 0.2f, false}, {-20, 0.2f, false}};
    configure(a, high, 0.0f, 0.0f);
    configure(b, high, 0.0f, 0.0f);
    EXPECT_EQ(a.w[0], a.w[1]);
    EXPECT_NEAR(a.w[0], std::tan(M_PI * 30000.0 / kFs), 2e-3);
    EXPECT_NEAR(a.w[2], std::tan(M_PI * 440.0 / kFs), 1e-4);
    EXPECT_NEAR(b.w[0], SvfMath::tanApprox(0.4f * 3.14159265f), 1e-5f);
    EXPECT_NEAR(a.w[3], std::tan(M_PI * 440.0 * std::pow(2.0, -69.0 / 12.0) / kFs), 1e-5);
}

// Two networks solved together: each lands within the solver's tolerance of its own solve
// and its solutions satisfy its node equations; when they cannot converge together, each
// takes its own path (restart and report included), as if solved alone.
TEST(TravellerNetwork, TwoNetworksSolvedTogetherSolveAsEachAlone)
{
    using Net = TravellerNetwork<float, 4>;
    TravellerSolverEvents::logAndReset();
    AM_FrameLogCapture log;
    const LaneSetup other[4] = {
        {40.0f, 0.1875f, true}, {52.0f, 0.5f, true}, {96.0f, 0.2f, false}, {110.0f, 0.375f, false}};
    Net first, second;
    first.setup(kFs);
    second.setup(kFs);
    configure(first, kLanes4, 0.5f, 0.0f);
    configure(second, other, 0.2f, 3.0f);
    Net firstAlone = first, secondAlone = second, firstSse2 = first, secondSse2 = second;
    // Whichever register path the processor takes, the networks sound alike: the AVX2
    // iterations fuse products and sums, so their lanes part from the SSE2 path's in the last
    // bits and stay as close as the tolerance keeps them.
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    // The pair's path against SSE2: without AVX2 both would be SSE2.
    if (!Simd::chooseWide(true)) GTEST_SKIP() << "no AVX2 on this processor: nothing to set against SSE2";
    double largest = 0.0, largestApart = 0.0;
    for (int n = 0; n < 5000; ++n)
    {
        Net::Vec v1, m1, v2, m2, o1, o2, r1, r2, r3;
        splitInput<Net>(kLanes4, 3.0 * std::sin(0.02 * n), v1, m1);
        splitInput<Net>(other, (n / 40) % 2 ? 2.5 : -2.5, v2, m2);
        const Net before = second;
        Net::solvePair(first, v1, m1, o1, second, v2, m2, o2);
        ASSERT_TRUE(first.converged && second.converged) << n;
        Net::Vec e1, e2;
        Simd::chooseWide(false);
        Net::solvePair(firstSse2, v1, m1, e1, secondSse2, v2, m2, e2);
        Simd::chooseWide(true);
        for (int l = 0; l < 4; ++l)
            largestApart = std::max({largestApart, std::fabs(static_cast<double>(e1[l]) - o1[l]),
                                     std::fabs(static_cast<double>(e2[l]) - o2[l])});
        before.residuals(v2, m2, second.x1, second.x2, second.x3, r1, r2, r3);
        const Net::Vec a1 = firstAlone.solve(v1, m1), a2 = secondAlone.solve(v2, m2);
        for (int l = 0; l < 4; ++l)
        {
            ASSERT_LT(std::fabs(r2[l]), 1e-4) << n << " " << l;
            largest = std::max({largest, std::fabs(static_cast<double>(o1[l]) - a1[l]),
                                std::fabs(static_cast<double>(o2[l]) - a2[l])});
        }
    }
    EXPECT_LT(largest, 1e-3);
    EXPECT_LT(largestApart, 1e-4);
    EXPECT_EQ(TravellerSolverEvents::failed.load(), 0);

    // A tolerance no step can meet: each network restarts alone and is reported.
    first.tolerance = second.tolerance = firstAlone.tolerance = secondAlone.tolerance = -1.0f;
    firstAlone = first;
    secondAlone = second;
    Net::Vec v1, m1, v2, m2, o1, o2;
    splitInput<Net>(kLanes4, 0.7, v1, m1);
    splitInput<Net>(other, -0.4, v2, m2);
    Net::solvePair(first, v1, m1, o1, second, v2, m2, o2);
    const Net::Vec a1 = firstAlone.solve(v1, m1), a2 = secondAlone.solve(v2, m2);
    for (int l = 0; l < 4; ++l)
    {
        EXPECT_EQ(o1[l], a1[l]);
        EXPECT_EQ(o2[l], a2[l]);
        EXPECT_EQ(first.s1[l], firstAlone.s1[l]);
        EXPECT_EQ(second.x2[l], secondAlone.x2[l]);
    }
    EXPECT_EQ(TravellerSolverEvents::failed.load(), 4); // two networks, each alone and paired
    TravellerSolverEvents::logAndReset();
}

namespace
{
// Whether lanes [0, lanes) of networks a and b and of their outputs hold the same bits: the
// outputs, states, solutions and their history, and the DC blockers.
::testing::AssertionResult sameNetworkLaneBits(const TravellerNetwork<float, 4>& a,
                                               const TravellerNetwork<float, 4>::Vec& outA,
                                               const TravellerNetwork<float, 4>& b,
                                               const TravellerNetwork<float, 4>::Vec& outB, int lanes)
{
    using Net = TravellerNetwork<float, 4>;
    const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    for (int l = 0; l < lanes; ++l)
    {
        if (!same(outA[l], outB[l])) return ::testing::AssertionFailure() << "output, lane " << l;
        for (const auto field : {&Net::x1, &Net::x2, &Net::x3, &Net::x1p, &Net::x3pp, &Net::s1, &Net::s2, &Net::s3})
            if (!same((a.*field)[l], (b.*field)[l])) return ::testing::AssertionFailure() << "state, lane " << l;
        if (!same(a.dc.z1[l], b.dc.z1[l])) return ::testing::AssertionFailure() << "DC blocker, lane " << l;
    }
    return ::testing::AssertionSuccess();
}
} // namespace

// Two pairs solved in one loop (solvePairs), or four (solvePairsTwice, the second two with
// the first two's inputs and tolerances swapped): every network leaves exactly what
// solvePair on its own pair leaves (outputs, states, history, iteration counts, reports),
// whichever pair converges first, when one pair cannot converge, and when a pair cannot
// iterate together.
TEST(TravellerNetwork, TwoPairsInOneLoopSolveAsEachPairAlone)
{
    using Net = TravellerNetwork<float, 4>;
    struct Case
    {
        const char* name;
        Registers registers;
        double amplitude[2]; // of pair 0's and pair 1's inputs
        float tolerance[4];  // per network
        int nanAt;           // sample at which network 1's lane 2 state goes NaN (-1: never)
        int pairs = 2;       // solved in one call
        // Set: each pair's states stay packed in the register's layout from sample to sample
        // (put back into the networks after each, for the comparison).
        bool packed = false;
    };
    using enum Registers;
    const Case cases[] = {
        {"second_pair_quiet", avx512, {3.0, 0.05}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1},
        {"second_pair_quiet_avx2", avx2, {3.0, 0.05}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1},
        {"second_pair_quiet_sse2", sse2, {3.0, 0.05}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1},
        {"first_pair_quiet", avx512, {0.05, 3.0}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1},
        {"first_pair_quiet_avx2", avx2, {0.05, 3.0}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1},
        {"first_pair_quiet_sse2", sse2, {0.05, 3.0}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1},
        {"both_loud", avx512, {2.0, 2.5}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1},
        {"both_loud_avx2", avx2, {2.0, 2.5}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1},
        {"second_pair_never_converges", avx512, {3.0, 1.0}, {2e-5f, 2e-5f, -1.0f, -1.0f}, -1},
        {"second_pair_never_converges_avx2", avx2, {3.0, 1.0}, {2e-5f, 2e-5f, -1.0f, -1.0f}, -1},
        {"first_pair_never_converges", avx512, {1.0, 3.0}, {-1.0f, -1.0f, 2e-5f, 2e-5f}, -1},
        {"first_pair_never_converges_sse2", sse2, {1.0, 3.0}, {-1.0f, -1.0f, 2e-5f, 2e-5f}, -1},
        {"coarse_second_pair", avx512, {3.0, 3.0}, {2e-5f, 2e-5f, 1e-2f, 1e-2f}, -1},
        {"coarse_second_pair_avx2", avx2, {3.0, 3.0}, {2e-5f, 2e-5f, 1e-2f, 1e-2f}, -1},
        {"second_pair_split_tolerance", avx512, {3.0, 1.0}, {2e-5f, 2e-5f, 2e-5f, 1e-3f}, -1},
        {"second_pair_split_tolerance_avx2", avx2, {3.0, 1.0}, {2e-5f, 2e-5f, 2e-5f, 1e-3f}, -1},
        {"lane_goes_non_finite", avx512, {3.0, 0.5}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, 300},
        {"lane_goes_non_finite_avx2", avx2, {3.0, 0.5}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, 300},
        {"four_pairs", avx512, {3.0, 0.05}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1, 4},
        {"four_pairs_avx2", avx2, {3.0, 0.05}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1, 4},
        {"four_pairs_sse2", sse2, {0.05, 3.0}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1, 4},
        {"four_pairs_split_tolerance", avx512, {3.0, 1.0}, {2e-5f, 2e-5f, 2e-5f, 1e-3f}, -1, 4},
        {"four_pairs_one_never_converges", avx512, {3.0, 1.0}, {2e-5f, 2e-5f, -1.0f, -1.0f}, -1, 4},
        {"four_pairs_lane_goes_non_finite", avx512, {3.0, 0.5}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, 300, 4},
        {"packed", avx2, {3.0, 0.05}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1, 2, true},
        {"packed_first_pair_quiet", avx2, {0.05, 3.0}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, -1, 2, true},
        {"packed_pair_never_converges", avx2, {3.0, 1.0}, {2e-5f, 2e-5f, -1.0f, -1.0f}, -1, 2, true},
        {"packed_lane_goes_non_finite", avx2, {3.0, 0.5}, {2e-5f, 2e-5f, 2e-5f, 2e-5f}, 300, 2, true},
    };
    const LaneSetup setups[4][4] = {
        {{60.0f, 0.1875f, true}, {75.0f, 0.0f, true}, {80.0f, 0.0f, false}, {64.0f, 0.375f, false}},
        {{40.0f, 0.1875f, true}, {52.0f, 0.5f, true}, {96.0f, 0.2f, false}, {110.0f, 0.375f, false}},
        {{70.0f, 0.1875f, true}, {70.0f, 0.3f, true}, {85.0f, 0.375f, false}, {85.0f, 0.1f, false}},
        {{30.0f, 0.1875f, true}, {100.0f, 0.45f, true}, {58.0f, 0.375f, false}, {120.0f, 0.2f, false}}};
    DefaultRegisters guard;
    AM_FrameLogCapture log;
    std::string missing;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!usePath(c.registers))
        {
            missing += std::string(" ") + c.name; // a path this processor does not have
            continue;
        }
        TravellerSolverEvents::logAndReset();
        const int count = 2 * c.pairs;
        // Network k's pair of the table (the second four swap the table's two pairs).
        const auto table = [](int k) { return k < 4 ? k : (k + 2) % 4; };
        Net joint[8], alone[8];
        for (int k = 0; k < count; ++k)
        {
            joint[k].setup(kFs);
            configure(joint[k], setups[k % 4], 0.2f + 0.2f * (k % 4), k % 2 ? 3.0f : 0.0f);
            joint[k].tolerance = c.tolerance[table(k)];
            alone[k] = joint[k];
        }
        int countsDiffer = 0;
        std::int32_t jointFailed = 0, aloneFailed = 0;
        PackedNetworks packs[2];
        Net* jointNets[4] = {&joint[0], &joint[1], &joint[2], &joint[3]};
        if (c.packed)
        {
            ASSERT_TRUE(Net::pairsOnAvx2(jointNets));
            for (int h = 0; h < 2; ++h)
                packs[h].take(jointNets + 2 * h, 4);
        }
        for (int n = 0; n < 600; ++n)
        {
            if (n == c.nanAt)
            {
                joint[1].s3[2] = alone[1].s3[2] = std::nanf("");
                if (c.packed) packs[0].take(jointNets, 4);
            }
            Net::Vec v[8], m[8], o[8], e[8];
            Net* nets[8];
            const Net::Vec* ends[8];
            const Net::Vec* middles[8];
            Net::Vec* outs[8];
            for (int k = 0; k < count; ++k)
            {
                splitInput<Net>(setups[k % 4],
                                c.amplitude[table(k) / 2] * std::sin((0.013 + 0.007 * (k % 4)) * n), v[k], m[k]);
                nets[k] = &joint[k];
                ends[k] = &v[k];
                middles[k] = &m[k];
                outs[k] = &o[k];
            }
            if (c.packed)
            {
                travellerSolvePairsPackedAvx2(2, packs, nets, ends, middles, outs);
                for (int h = 0; h < 2; ++h)
                    packs[h].putBack(nets + 2 * h, 4);
            }
            else if (c.pairs == 4)
                Net::solvePairsTwice(nets, ends, middles, outs);
            else
                Net::solvePairs(nets, ends, middles, outs);
            jointFailed += TravellerSolverEvents::logAndReset();
            for (int k = 0; k < count; k += 2)
                Net::solvePair(alone[k], v[k], m[k], e[k], alone[k + 1], v[k + 1], m[k + 1], e[k + 1]);
            aloneFailed += TravellerSolverEvents::logAndReset();
            countsDiffer += joint[0].iterations != joint[2].iterations;
            for (int k = 0; k < count; ++k)
            {
                const Net &a = joint[k], &b = alone[k];
                ASSERT_EQ(a.iterations, b.iterations) << n << " " << k;
                ASSERT_EQ(a.converged, b.converged) << n << " " << k;
                ASSERT_EQ(a.laneResets, b.laneResets) << n << " " << k;
                ASSERT_TRUE(sameNetworkLaneBits(a, o[k], b, e[k], 4)) << n << " " << k;
            }
        }
        EXPECT_EQ(jointFailed, aloneFailed);
        // The table means what it says: the pairs' counts part ways, a pair that cannot
        // converge is reported, a NaN lane restarts.
        if (c.amplitude[0] != c.amplitude[1] || c.tolerance[0] != c.tolerance[2])
        {
            EXPECT_GT(countsDiffer, 0);
        }
        if (c.tolerance[0] < 0.0f || c.tolerance[2] < 0.0f)
        {
            EXPECT_EQ(jointFailed, count / 2 * 600);
        }
        if (c.nanAt >= 0)
        {
            EXPECT_EQ(joint[1].laneResets, 1);
        }
    }
    if (!missing.empty()) GTEST_SKIP() << "cases on a path this processor lacks, not run:" << missing;
}

// Networks that use only lanes 0 and 1, four to a register (solveTwoLaneQuads): lanes 0
// and 1 of every network leave exactly what solvePair of its pair leaves, with its pair's
// iteration count and reports, whichever half of a register converges first, when a pair
// cannot converge and when a lane goes non-finite, on eight-lane registers and two registers'
// worth in one of sixteen lanes. The reference networks carry lanes 0 and
// 1 again in lanes 2 and 3, so those lanes never set a count of their own.
TEST(TravellerNetwork, TwoLaneNetworksFourToARegisterSolveAsTheirPairs)
{
    using Net = TravellerNetwork<float, 4>;
    struct Case
    {
        const char* name;
        Registers registers;
        int quads;
        double amplitude[4]; // of pair h's inputs
        float tolerance;     // of pair 1 (the others take 2e-5)
        int nanAt = -1;      // sample at which network 1's lane 1 state goes NaN
        // Set: the states stay packed in the register's layout from sample to sample (put
        // back into the networks after each, for the comparison).
        bool packed = false;
    };
    using enum Registers;
    const Case cases[] = {
        {"halves_part_ways", avx2, 1, {3.0, 0.05}, 2e-5f},
        {"first_half_later", avx2, 1, {0.05, 3.0}, 2e-5f},
        {"two_registers", avx2, 2, {3.0, 0.05, 0.5, 2.0}, 2e-5f},
        {"two_registers_sse2", sse2, 2, {3.0, 0.05, 0.5, 2.0}, 2e-5f},
        // A pair that cannot converge in the register's other half solves alone.
        {"half_never_converges", avx2, 2, {3.0, 400.0, 1.0, 0.2}, 2e-5f},
        // Tolerances that differ keep the pairs apart.
        {"coarse_pair", avx2, 2, {3.0, 3.0, 1.0, 1.0}, 1e-2f},
        {"lane_goes_non_finite", avx2, 2, {3.0, 0.5, 1.0, 2.0}, 2e-5f, 300},
        {"packed", avx2, 1, {3.0, 0.05}, 2e-5f, -1, true},
        {"packed_two_registers", avx2, 2, {3.0, 0.05, 0.5, 2.0}, 2e-5f, -1, true},
        {"packed_half_never_converges", avx2, 2, {3.0, 400.0, 1.0, 0.2}, 2e-5f, -1, true},
        {"packed_lane_goes_non_finite", avx2, 2, {3.0, 0.5, 1.0, 2.0}, 2e-5f, 300, true},
        // Two registers' worth in one sixteen-lane register, each pair with its own count.
        {"packed_one_register_avx512", avx512, 2, {3.0, 0.05, 0.5, 2.0}, 2e-5f, -1, true},
        {"packed_last_pair_first_avx512", avx512, 2, {2.0, 3.0, 1.0, 0.05}, 2e-5f, -1, true},
        {"packed_pair_never_converges_avx512", avx512, 2, {3.0, 400.0, 1.0, 0.2}, 2e-5f, -1, true},
        {"packed_lane_goes_non_finite_avx512", avx512, 2, {3.0, 0.5, 1.0, 2.0}, 2e-5f, 300, true},
    };
    const LaneSetup setups[4][2] = {{{60.0f, 0.375f, false}, {75.0f, 0.0f, false}},
                                    {{40.0f, 0.1875f, false}, {96.0f, 0.2f, false}},
                                    {{70.0f, 0.375f, false}, {85.0f, 0.1f, false}},
                                    {{30.0f, 0.375f, true}, {100.0f, 0.45f, false}}};
    DefaultRegisters guard;
    AM_FrameLogCapture log;
    std::string missing;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!usePath(c.registers))
        {
            missing += std::string(" ") + c.name;
            continue;
        }
        TravellerSolverEvents::logAndReset();
        const int count = 4 * c.quads;
        Net joint[8], alone[8];
        for (int k = 0; k < count; ++k)
        {
            const LaneSetup* two = setups[k % 4];
            const LaneSetup lanes[4] = {two[0], two[1], two[0], two[1]};
            joint[k].setup(kFs);
            configure(joint[k], lanes, 0.2f + 0.2f * (k % 4), k % 2 ? 3.0f : 0.0f);
            joint[k].tolerance = k / 2 == 1 ? c.tolerance : 2e-5f;
            alone[k] = joint[k];
        }
        int countsDiffer = 0, highCountsDiffer = 0;
        std::int32_t jointFailed = 0, aloneFailed = 0;
        PackedNetworks packs[2];
        Net* jointNets[8];
        for (int k = 0; k < count; ++k)
            jointNets[k] = &joint[k];
        if (c.packed)
        {
            ASSERT_TRUE(Net::twoLanesTogether(jointNets, count));
            for (int q = 0; q < c.quads; ++q)
                packs[q].take(jointNets + 4 * q, 2);
        }
        for (int n = 0; n < 600; ++n)
        {
            if (n == c.nanAt)
            {
                for (Net* net : {&joint[1], &alone[1]})
                    net->s3[1] = net->s3[3] = std::nanf("");
                if (c.packed) packs[0].take(jointNets, 2);
            }
            Net::Vec v[8], m[8], o[8], e[8];
            Net* nets[8];
            const Net::Vec* ends[8];
            const Net::Vec* middles[8];
            Net::Vec* outs[8];
            for (int k = 0; k < count; ++k)
            {
                const LaneSetup* two = setups[k % 4];
                const LaneSetup lanes[4] = {two[0], two[1], two[0], two[1]};
                splitInput<Net>(lanes, c.amplitude[k / 2] * std::sin((0.013 + 0.007 * (k % 4)) * n), v[k], m[k]);
                nets[k] = &joint[k];
                ends[k] = &v[k];
                middles[k] = &m[k];
                outs[k] = &o[k];
            }
            if (c.packed)
            {
                if (c.registers == avx512)
                    travellerSolveTwoLanePackedAvx512(packs, nets, ends, middles, outs);
                else
                    travellerSolveTwoLanePackedAvx2(c.quads, packs, nets, ends, middles, outs);
                for (int q = 0; q < c.quads; ++q)
                    packs[q].putBack(nets + 4 * q, 2);
            }
            else
                Net::solveTwoLaneQuads(c.quads, nets, ends, middles, outs);
            jointFailed += TravellerSolverEvents::logAndReset();
            for (int k = 0; k < count; k += 2)
                Net::solvePair(alone[k], v[k], m[k], e[k], alone[k + 1], v[k + 1], m[k + 1], e[k + 1]);
            aloneFailed += TravellerSolverEvents::logAndReset();
            countsDiffer += joint[0].iterations != joint[2].iterations;
            highCountsDiffer += c.quads == 2 && joint[4].iterations != joint[6].iterations;
            for (int k = 0; k < count; ++k)
            {
                const Net &a = joint[k], &b = alone[k];
                // A pair that solves alone solves its idle lanes too, which here stood still
                // while the reference's carried lanes 0 and 1: its own lanes part from the
                // reference's from then on.
                if (c.amplitude[k / 2] > 100.0) continue;
                ASSERT_EQ(a.converged, b.converged) << n << " " << k;
                ASSERT_EQ(a.iterations, b.iterations) << n << " " << k;
                ASSERT_EQ(a.laneResets > 0, b.laneResets > 0) << n << " " << k;
                ASSERT_TRUE(sameNetworkLaneBits(a, o[k], b, e[k], 2)) << n << " " << k;
            }
        }
        // The table means what it says: the halves' counts part ways, a pair that cannot
        // converge is reported, a NaN lane restarts.
        EXPECT_GT(countsDiffer, 0);
        if (c.registers == avx512)
        {
            // The sixteen-lane register's upper pairs part ways too.
            EXPECT_GT(highCountsDiffer, 0);
        }
        if (c.amplitude[1] > 100.0)
        {
            EXPECT_GT(jointFailed, 0);
            EXPECT_GT(aloneFailed, 0);
        }
        else
        {
            EXPECT_EQ(jointFailed, aloneFailed);
        }
        if (c.nanAt >= 0)
        {
            EXPECT_GT(joint[1].laneResets, 0);
        }
    }
    if (!missing.empty()) GTEST_SKIP() << "cases on a path this processor lacks, not run:" << missing;
}

// A pair's whole step on registers (start, iterations, finish of both networks in eight
// lanes) leaves exactly what the step in parts leaves: the start per network, the joint
// iterations on the lanes packed side by side, the finish per network. Networks whose
// switches differ take the step in parts; a switch set to 2 acts as 1 there, which gives the
// reference here.
TEST(TravellerNetwork, APairsWholeStepOnRegistersEqualsTheStepInParts)
{
    using Net = TravellerNetwork<float, 4>;
    struct Case
    {
        const char* name;
        Registers registers;
        int pairs;
        std::uint8_t prediction, correction;
        float tolerance; // of the second pair (of the pair when there is one)
        int nanAt;       // sample at which network 0's lane 1 state goes bad (-1: never)
        float bad = std::nanf(""); // what it becomes
    };
    using enum Registers;
    const Case cases[] = {
        {"one_pair", avx2, 1, 1, 1, 2e-5f, -1},
        {"one_pair_sse2", sse2, 1, 1, 1, 2e-5f, -1},
        {"two_pairs", avx512, 2, 1, 1, 2e-5f, -1},
        {"two_pairs_avx2", avx2, 2, 1, 1, 2e-5f, -1},
        {"two_pairs_sse2", sse2, 2, 1, 1, 2e-5f, -1},
        {"no_prediction", avx512, 2, 0, 1, 2e-5f, -1},
        {"no_prediction_avx2", avx2, 2, 0, 1, 2e-5f, -1},
        {"no_prediction_sse2", sse2, 1, 0, 1, 2e-5f, -1},
        {"no_correction", avx2, 1, 1, 0, 2e-5f, -1},
        {"no_correction_avx512", avx512, 2, 1, 0, 2e-5f, -1},
        {"no_correction_sse2", sse2, 2, 1, 0, 2e-5f, -1},
        {"second_pair_never_converges", avx512, 2, 1, 1, -1.0f, -1},
        {"second_pair_never_converges_avx2", avx2, 2, 1, 1, -1.0f, -1},
        {"one_pair_never_converges_sse2", sse2, 1, 1, 1, -1.0f, -1},
        {"lane_goes_non_finite", avx512, 2, 1, 1, 2e-5f, 200},
        {"lane_goes_non_finite_avx2", avx2, 2, 1, 1, 2e-5f, 200},
        {"lane_goes_non_finite_sse2", sse2, 1, 1, 1, 2e-5f, 200},
        {"lane_goes_infinite", avx512, 2, 1, 1, 2e-5f, 200, INFINITY},
        {"lane_goes_infinite_avx2", avx2, 2, 1, 1, 2e-5f, 200, INFINITY},
        {"lane_goes_infinite_sse2", sse2, 2, 1, 1, 2e-5f, 200, -INFINITY},
    };
    const LaneSetup setups[4][4] = {
        {{60.0f, 0.1875f, true}, {75.0f, 0.0f, true}, {80.0f, 0.0f, false}, {64.0f, 0.375f, false}},
        {{40.0f, 0.1875f, true}, {52.0f, 0.5f, true}, {96.0f, 0.2f, false}, {110.0f, 0.375f, false}},
        {{70.0f, 0.1875f, true}, {70.0f, 0.3f, true}, {85.0f, 0.375f, false}, {85.0f, 0.1f, false}},
        {{30.0f, 0.1875f, true}, {100.0f, 0.45f, true}, {58.0f, 0.375f, false}, {120.0f, 0.2f, false}}};
    DefaultRegisters guard;
    AM_FrameLogCapture log;
    std::string missing;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!usePath(c.registers))
        {
            missing += std::string(" ") + c.name; // a path this processor does not have
            continue;
        }
        TravellerSolverEvents::logAndReset();
        const int nets = 2 * c.pairs;
        Net whole[4], parts[4];
        for (int k = 0; k < nets; ++k)
        {
            whole[k].setup(kFs);
            configure(whole[k], setups[k], 0.3f + 0.15f * k, k % 2 ? 2.0f : -1.0f);
            whole[k].prediction = c.prediction;
            whole[k].correction = c.correction;
            if (k >= 2 || c.pairs == 1) whole[k].tolerance = c.tolerance;
            parts[k] = whole[k];
            // The same switches in effect, but not the same values: the step in parts.
            if (k % 2)
            {
                if (c.prediction)
                    parts[k].prediction = 2;
                else
                    parts[k].correction = 2;
            }
        }
        std::int32_t wholeFailed = 0, partsFailed = 0;
        for (int n = 0; n < 500; ++n)
        {
            if (n == c.nanAt) whole[0].s2[1] = parts[0].s2[1] = c.bad;
            Net::Vec v[4], m[4], o[4], e[4];
            for (int k = 0; k < nets; ++k)
                splitInput<Net>(setups[k], (1.0 + k) * std::sin((0.011 + 0.005 * k) * n), v[k], m[k]);
            if (c.pairs == 1)
            {
                Net::solvePair(whole[0], v[0], m[0], o[0], whole[1], v[1], m[1], o[1]);
                wholeFailed += TravellerSolverEvents::logAndReset();
                Net::solvePair(parts[0], v[0], m[0], e[0], parts[1], v[1], m[1], e[1]);
            }
            else
            {
                Net* const w[4] = {&whole[0], &whole[1], &whole[2], &whole[3]};
                Net* const p[4] = {&parts[0], &parts[1], &parts[2], &parts[3]};
                const Net::Vec* const ends[4] = {&v[0], &v[1], &v[2], &v[3]};
                const Net::Vec* const middles[4] = {&m[0], &m[1], &m[2], &m[3]};
                Net::Vec* const wo[4] = {&o[0], &o[1], &o[2], &o[3]};
                Net::Vec* const po[4] = {&e[0], &e[1], &e[2], &e[3]};
                Net::solvePairs(w, ends, middles, wo);
                wholeFailed += TravellerSolverEvents::logAndReset();
                Net::solvePairs(p, ends, middles, po);
            }
            partsFailed += TravellerSolverEvents::logAndReset();
            for (int k = 0; k < nets; ++k)
            {
                const Net &a = whole[k], &b = parts[k];
                ASSERT_EQ(a.iterations, b.iterations) << n << " " << k;
                ASSERT_EQ(a.converged, b.converged) << n << " " << k;
                ASSERT_EQ(a.laneResets, b.laneResets) << n << " " << k;
                for (int l = 0; l < 4; ++l)
                {
                    ASSERT_EQ(std::memcmp(&o[k][l], &e[k][l], sizeof(float)), 0) << n << " " << k << " " << l;
                    for (const auto field : {&Net::x1, &Net::x2, &Net::x3, &Net::x1p, &Net::x2p, &Net::x3p, &Net::x1pp,
                                             &Net::x2pp, &Net::x3pp, &Net::s1, &Net::s2, &Net::s3})
                        ASSERT_EQ(std::memcmp(&(a.*field)[l], &(b.*field)[l], sizeof(float)), 0)
                            << n << " " << k << " " << l;
                    ASSERT_EQ(std::memcmp(&a.dc.z1[l], &b.dc.z1[l], sizeof(float)), 0) << n << " " << k << " " << l;
                    ASSERT_EQ(std::memcmp(&a.dc.z2[l], &b.dc.z2[l], sizeof(float)), 0) << n << " " << k << " " << l;
                }
            }
        }
        EXPECT_EQ(wholeFailed, partsFailed);
        if (c.tolerance < 0.0f)
        {
            EXPECT_EQ(wholeFailed, 2 * 500);
        }
        if (c.nanAt >= 0)
        {
            EXPECT_EQ(whole[0].laneResets, 1);
        }
    }
    if (!missing.empty()) GTEST_SKIP() << "cases on a path this processor lacks, not run:" << missing;
}

// The tuning of a group's networks together, two to a register, gives each network the w
// and clamped notes its own tune gives, and both equal the one-lane formula (exp2Cubic, the
// clamps, tanApprox), whatever the count, the rates and the notes (out of range and NaN
// included). So does the tuning of the notes laid out flat (tuneLanes), one rate for all,
// whatever lane of a register a note falls in and however many registers' worth there are.
TEST(TravellerNetwork, NetworksTunedTogetherAsEachAlone)
{
    using Net = TravellerNetwork<float, 4>;
    struct Case
    {
        const char* name;
        bool avx2;
        int count;
        int otherRateAt; // network that runs at 44.1 kHz (-1: none)
    };
    const Case cases[] = {
        {"one", true, 1, -1},          {"one_sse2", false, 1, -1},        {"two", true, 2, -1},
        {"three_sse2", false, 3, -1},  {"five", true, 5, -1},             {"eight", true, 8, -1},
        {"eight_sse2", false, 8, -1},  {"pair_rates_differ", true, 4, 1}, {"pair_rates_differ_sse2", false, 4, 2},
        {"last_alone_other_rate", true, 7, 6},
    };
    const auto reference = [](float note, float fs, float& clamped)
    {
        clamped = note < 0.0f ? 0.0f : (note > 150.0f ? 150.0f : note);
        const float f = 110.0f * SvfMath::exp2Cubic((clamped - 69.0f) * (1.0f / 12.0f)) * 4.0f;
        const float limited = f < 0.0f ? 0.0f : (f > 30000.0f ? 30000.0f : f);
        const float ratio = limited / fs;
        const float omega = (ratio < 0.0f ? 0.0f : (ratio > 0.4f ? 0.4f : ratio)) * 3.14159265f;
        return SvfMath::tanApprox(omega);
    };
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; };
    struct RegisterPathGuard
    {
        Simd::Path was = Simd::path();
        ~RegisterPathGuard() { Simd::choose(was); }
    } guard;
    const float edges[] = {-20.0f, 0.0f, 69.0f, 150.0f, 151.5f, std::nanf(""), 12.25f, 143.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Simd::chooseWide(c.avx2);
        Net together[8], alone[8];
        for (int k = 0; k < c.count; ++k)
        {
            together[k].setup(k == c.otherRateAt ? 44100.0f : kFs);
            alone[k] = together[k];
        }
        for (int n = 0; n < 300; ++n)
        {
            Net::Vec notes[8];
            for (int k = 0; k < c.count; ++k)
                for (int l = 0; l < 4; ++l)
                    notes[k][l] = n < 8 ? edges[(n + k + l) % 8]
                                        : 75.0f + 80.0f * static_cast<float>(std::sin(0.05 * n + 0.7 * k + 1.9 * l));
            Net* nets[8];
            const Net::Vec* noteRefs[8];
            for (int k = 0; k < c.count; ++k)
            {
                nets[k] = &together[k];
                noteRefs[k] = &notes[k];
                alone[k].tune(notes[k]);
            }
            Net::tuneAll(nets, noteRefs, c.count);
            // Each network's notes flat after the one before's: with an odd count the last
            // register is half full.
            alignas(32) float flat[32] = {}, flatW[32], flatClamped[32];
            for (int k = 0; k < c.count; ++k)
                for (int l = 0; l < 4; ++l)
                    flat[4 * k + l] = notes[k][l];
            if (c.otherRateAt < 0) Net::tuneLanes(flat, kFs, flatW, flatClamped, 4 * c.count);
            for (int k = 0; k < c.count; ++k)
                for (int l = 0; l < 4; ++l)
                {
                    float clamped;
                    const float w = reference(notes[k][l], together[k].fs, clamped);
                    ASSERT_TRUE(same(together[k].w[l], alone[k].w[l])) << n << " " << k << " " << l;
                    ASSERT_TRUE(same(together[k].lastNote[l], alone[k].lastNote[l])) << n << " " << k << " " << l;
                    ASSERT_TRUE(same(alone[k].w[l], w)) << n << " " << k << " " << l << " " << alone[k].w[l] << " " << w;
                    ASSERT_TRUE(same(alone[k].lastNote[l], clamped)) << n << " " << k << " " << l;
                    if (c.otherRateAt >= 0) continue;
                    ASSERT_TRUE(same(flatW[4 * k + l], w)) << n << " " << k << " " << l;
                    ASSERT_TRUE(same(flatClamped[4 * k + l], clamped)) << n << " " << k << " " << l;
                }
        }
    }
}

TEST(TravellerNetwork, AFailedSolveRestartsFromTheLastSolutionAndIsReportedLater)
{
    using Net = TravellerNetwork<float, 4>;
    TravellerSolverEvents::logAndReset(); // whatever earlier renders left
    AM_FrameLogCapture log;
    Net net;
    net.setup(kFs);
    configure(net, kLanes4, 0.5f, 0.0f);
    Net::Vec v, m;
    for (int n = 0; n < 50; ++n)
    {
        splitInput<Net>(kLanes4, std::sin(0.1 * n), v, m);
        net.solve(v, m);
    }
    EXPECT_EQ(TravellerSolverEvents::failed.load(), 0);

    // A tolerance no step can meet: every run uses all its iterations.
    Net restart = net;
    net.tolerance = -1.0f;
    restart.tolerance = -1.0f;
    splitInput<Net>(kLanes4, 0.7, v, m);
    const Net::Vec out = net.solve(v, m);
    const Net::Vec expect = restart.solve(v, m, true);
    for (int l = 0; l < 4; ++l)
    {
        EXPECT_EQ(out[l], expect[l]);
        EXPECT_EQ(net.s1[l], restart.s1[l]); // the states moved once
        EXPECT_EQ(net.x2[l], restart.x2[l]);
    }
    EXPECT_FALSE(net.converged);
    EXPECT_EQ(TravellerSolverEvents::failed.load(), 1);
    EXPECT_EQ(TravellerSolverEvents::rescued.load(), 0);
    EXPECT_EQ(log.count("Iteration"), 0); // nothing is logged on the audio path

    EXPECT_EQ(TravellerSolverEvents::logAndReset(), 1);
    EXPECT_EQ(log.count("Iteration 49: x1"), 1);
    EXPECT_EQ(log.count("State in"), 1);
    EXPECT_EQ(TravellerSolverEvents::failed.load(), 0);
    EXPECT_EQ(TravellerSolverEvents::logAndReset(), 0);

    // With the verbose flag a failing solve outputs 0 and leaves the states alone.
    const Net frozen = net;
    const Net::Vec zero = net.solve(v, m, false, true);
    for (int l = 0; l < 4; ++l)
    {
        EXPECT_EQ(zero[l], 0.0f);
        EXPECT_EQ(net.s1[l], frozen.s1[l]);
    }
    TravellerSolverEvents::logAndReset();
}

TEST(TravellerNetwork, ANonFiniteLaneRestartsAlone)
{
    using Net = TravellerNetwork<double, 2>;
    Net net, ref;
    for (Net* p : {&net, &ref})
    {
        p->setup(kFs);
        configure(*p, kLanes2, 0.5f, 0.0f);
    }
    Net::Vec v, m;
    for (int n = 0; n < 100; ++n)
    {
        splitInput<Net>(kLanes2, std::sin(0.1 * n), v, m);
        net.solve(v, m);
        ref.solve(v, m);
    }
    net.s3[1] = std::nan("");
    splitInput<Net>(kLanes2, 0.2, v, m);
    const Net::Vec a = net.solve(v, m);
    const Net::Vec b = ref.solve(v, m);
    EXPECT_NEAR(a[0], b[0], 1e-9); // the healthy lane may stop an iteration earlier alone
    EXPECT_EQ(a[1], 0.0);
    EXPECT_EQ(net.laneResets, 1);
    for (int n = 0; n < 100; ++n)
    {
        splitInput<Net>(kLanes2, std::sin(0.1 * n), v, m);
        EXPECT_TRUE(std::isfinite(net.solve(v, m)[1]));
    }
    TravellerSolverEvents::logAndReset();
}

// The pair step's test for lanes to clear misses none: an infinity of either sign or a NaN
// in any lane of any of the four registers it looks at is seen, also next to the opposite
// infinity in the same lane or with huge finite values around it; finite values whose sum
// stays finite (zeros of both signs, the smallest and large magnitudes) are not.
TEST(TravellerNetwork, TheNonFiniteTestOfAPairsStepMissesNoLane)
{
    using SvfSimd::F4x2;
    const float big = 1e37f, tiny = 1e-45f;
    const float finite[][8] = {{0.0f, -0.0f, 1.0f, -1.0f, tiny, -tiny, big, -big},
                               {big, big, -big, 3.0f, -2.5f, 0.0f, 1e-30f, 7.0f}};
    const auto reg = [](const float* lanes)
    {
        alignas(16) float lo[4], hi[4];
        std::memcpy(lo, lanes, sizeof lo);
        std::memcpy(hi, lanes + 4, sizeof hi);
        return F4x2{SvfSimd::F4::load(lo), SvfSimd::F4::load(hi)};
    };
    for (const auto& base : finite)
    {
        EXPECT_FALSE(anyNonFinite(reg(base), reg(base), reg(base), reg(finite[0])));
        for (const float bad : {INFINITY, -INFINITY, std::nanf("")})
            for (int arg = 0; arg < 4; ++arg)
                for (int lane = 0; lane < 8; ++lane)
                {
                    float regs[4][8];
                    for (auto& r : regs)
                        std::memcpy(r, base, sizeof r);
                    regs[arg][lane] = bad;
                    if (std::isinf(bad)) regs[(arg + 1) % 4][lane] = -bad; // inf - inf in one lane
                    EXPECT_TRUE(anyNonFinite(reg(regs[0]), reg(regs[1]), reg(regs[2]), reg(regs[3])))
                        << bad << " " << arg << " " << lane;
                    regs[(arg + 1) % 4][lane] = base[lane];
                    EXPECT_TRUE(anyNonFinite(reg(regs[0]), reg(regs[1]), reg(regs[2]), reg(regs[3])))
                        << bad << " " << arg << " " << lane;
                }
    }
}

// One Newton iteration against the Jacobian solve written out plainly (the diagonal and -f
// as they are, the solve by cofactors), lane by lane in scalar floats: the register form
// must give its bits, zeros' signs included, for states at rest, states whose residuals
// cancel exactly (to zeros of either sign) and random states.
TEST(TravellerNetwork, ANewtonIterationGivesThePlainJacobianSolvesBits)
{
    using SvfSimd::F4;
    enum Field
    {
        kC, kD, kM, kW, kB, kE, kC0, kF, kS1, kS2, kS3, kP1, kP2, kP3, kFields
    };
    const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    const auto minT = [](float a, float b) { return a < b ? a : b; }; // minps and maxps
    const auto maxT = [](float a, float b) { return a > b ? a : b; };
    const float maxStep = 2.0f, tolerance = 2e-5f;
    std::uint32_t seed = 12345;
    const auto uniform = [&](float lo, float hi)
    {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    struct Case
    {
        const char* name;
        int states;
        float spread;  // of the inputs, states and estimate
        int cancel;    // 1: residuals cancel to +0, 2: states of -0, 0: neither
    };
    const Case cases[] = {
        {"random", 4000, 3.0f, 0}, {"small", 1000, 1e-3f, 0}, {"at_rest", 4, 0.0f, 0},
        {"residuals_cancel", 1000, 2.0f, 1}, {"negative_zeros", 4, 0.0f, 2},
    };
    for (const Case& cs : cases)
        for (int n = 0; n < cs.states; ++n)
        {
            alignas(16) float v[kFields][4];
            for (int l = 0; l < 4; ++l)
            {
                for (int f : {kC, kD, kM, kS1, kS2, kS3, kP1, kP2, kP3})
                    v[f][l] = cs.cancel == 2 ? -0.0f : uniform(-cs.spread, cs.spread);
                v[kW][l] = uniform(1e-4f, 1.3f);
                v[kB][l] = uniform(0.3f, 3.0f);
                v[kE][l] = uniform(0.0f, 1.5f);
                v[kC0][l] = uniform(-0.1f, 0.1f);
                v[kF][l] = v[kE][l] * uniform(-0.2f, 0.2f);
            }
            const auto state = [&]
            {
                const auto r = [&](int f) { return F4::load(v[f]); };
                return NetworkNewton<F4, float>(r(kC), r(kD), r(kM), r(kW), r(kB), r(kE), r(kC0), r(kF), r(kS1),
                                                r(kS2), r(kS3), r(kP1), r(kP2), r(kP3));
            };
            NetworkNewton<F4, float> s = state();
            auto part = s.first();
            alignas(16) float t[4], ga[4], i[4], o[4], qq[4];
            part.t.store(t);
            part.ga.store(ga);
            part.i.store(i);
            part.o.store(o);
            part.qq.store(qq);
            if (cs.cancel == 1)
            {
                // s1..s3 and F that make u and the three residuals exactly +0.
                for (int l = 0; l < 4; ++l)
                {
                    v[kF][l] = v[kE][l] * t[l];
                    v[kS1][l] = -(ga[l] - i[l] - v[kP1][l]);
                    v[kS3][l] = -(o[l] - qq[l] - v[kP3][l]);
                    v[kM][l] = 0.0f;
                    v[kS2][l] = -(i[l] - o[l] - v[kP2][l]);
                }
                s = state();
                part = s.first();
            }
            const bool done = s.second(part, maxStep, tolerance, nullptr);
            alignas(16) float got[6][4];
            s.p1.store(got[0]);
            s.p2.store(got[1]);
            s.p3.store(got[2]);
            s.u.store(got[3]);
            s.vd.store(got[4]);
            s.d2.store(got[5]);
            bool wantDone = true;
            for (int l = 0; l < 4; ++l)
            {
                const float one = 1.0f;
                const float u = v[kE][l] * t[l] - v[kF][l];
                const float vd = (one - t[l] * t[l]) * v[kE][l] * v[kB][l];
                const float p1 = v[kP1][l], p2 = v[kP2][l], p3 = v[kP3][l];
                const float f1 = ga[l] - i[l] - p1 + v[kS1][l] + u;
                const float f2 = i[l] - o[l] - p2 + v[kS2][l] + v[kM][l];
                const float f3 = o[l] - qq[l] - p3 + v[kS3][l] + u;
                const float j11 = -ga[l] - i[l] - one, j12 = i[l] + vd;
                const float j21 = i[l], j22 = -i[l] - o[l] - one, j23 = o[l];
                const float j32 = o[l] + vd, j33 = -o[l] - qq[l] - one;
                const float r1 = -f1, r2 = -f2, r3 = -f3;
                const float minor = j22 * j33 - j23 * j32;
                const float det = j11 * minor - j12 * j21 * j33;
                const float inv = one / det;
                const float mid = r2 * j33 - j23 * r3;
                const auto clampStep = [&](float x) { return maxT(-maxStep, minT(maxStep, x)); };
                const float d1 = clampStep((r1 * minor - j12 * mid) * inv);
                const float d2 = clampStep((j11 * mid - r1 * j21 * j33) * inv);
                const float d3 =
                    clampStep((j11 * (j22 * r3 - r2 * j32) - j12 * j21 * r3 + r1 * j21 * j32) * inv);
                const float want[6] = {p1 + d1, p2 + d2, p3 + d3, u, vd, d2};
                for (int k = 0; k < 6; ++k)
                    ASSERT_EQ(bits(got[k][l]), bits(want[k]))
                        << cs.name << " state " << n << " lane " << l << " value " << k << ": " << got[k][l]
                        << " against " << want[k];
                const float worst = maxT(maxT(std::fabs(d1), std::fabs(d2)), std::fabs(d3));
                wantDone = wantDone && !(worst > tolerance);
            }
            ASSERT_EQ(done, wantDone) << cs.name << " state " << n;
        }
}

// The Newton step's own exp and tanh on pairs of registers (constants read from memory), and
// on the AVX-512 path's registers, give the bits of Simd::fastExp and fastTanhNet on
// broadcast constants in every lane: over the working range, around the powers and past the
// exponent's clamps, at zero of both signs, at the infinities and NaN.
TEST(TravellerNetwork, TheNewtonStepsExpAndTanhGiveSvfSimdsBits)
{
    std::vector<float> xs = {0.0f, -0.0f, 1e-30f, -1e-30f, 200.0f, -200.0f, 1e30f, -1e30f,
                             INFINITY, -INFINITY, std::nanf("")};
    for (int n = 0; n <= 4000; ++n)
        xs.push_back(-100.0f + 0.05f * static_cast<float>(n) + 1e-4f * static_cast<float>(n % 7));
    // Around every power the exponent takes, up to its clamps and past them: the arguments
    // whose power (z log2 e, rounded) is an integer or half an integer, and their neighbours,
    // where the rounding of the power's integer part decides between two of them.
    for (int k = -264; k <= 264; ++k)
    {
        const float power = 0.5f * static_cast<float>(k);
        float z = power * 0.693147181f;
        for (int step = 0; step < 24; ++step)
            z = std::nextafter(z, -INFINITY);
        for (int step = 0; step < 48; ++step, z = std::nextafter(z, INFINITY))
            if (std::fabs(z * Simd::ExpTanhConstants::log2e - power) <= 4e-5f) xs.push_back(z);
    }
    while (xs.size() % 16 != 0)
        xs.push_back(0.5f);
    const auto bits = [](float x)
    {
        std::uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    // The AVX-512 kernels' forms (sixteen lanes, their own rounding of the power's integer
    // part and their own exponent step) against the formulas with their products and sums
    // fused, as the wide registers fuse them, where the processor has them (NaN gives a NaN).
    if (Simd::available(Simd::Path::avx512))
    {
        using C = Simd::ExpTanhConstants;
        const auto minT = [](float a, float b) { return a < b ? a : b; }; // minps and maxps
        const auto maxT = [](float a, float b) { return a > b ? a : b; };
        const auto fusedExp = [&](float z)
        {
            const float w = maxT(C::expLow, minT(C::expHigh, z * C::log2e));
            const float sum = (w - C::half) + C::magic;
            const float f = w - (sum - C::magic);
            const float p = std::fma(std::fma(std::fma(std::fma(C::exp4, f, C::exp3), f, C::exp2), f, C::exp1), f,
                                     C::one);
            return std::bit_cast<float>(bits(p) + (bits(sum) << 23));
        };
        const auto fusedTanh = [](float v)
        {
            const float v2 = v * v;
            const float q = v * std::fma(v2, std::fma(v2, std::fma(v2, C::tanh3, C::tanh2), C::tanh1), C::tanh0);
            return q / std::sqrt(std::fma(q, q, C::one));
        };
        std::vector<float> exps(xs.size()), tanhs(xs.size());
        travellerExpTanhAvx512(xs.data(), exps.data(), tanhs.data(), static_cast<int>(xs.size()));
        for (std::size_t k = 0; k < xs.size(); ++k)
        {
            const float want[2] = {fusedExp(xs[k]), fusedTanh(xs[k])}, got[2] = {exps[k], tanhs[k]};
            for (int f = 0; f < 2; ++f)
                if (std::isnan(want[f]))
                    ASSERT_TRUE(std::isnan(got[f])) << (f == 0 ? "exp" : "tanh") << " of " << xs[k];
                else
                    ASSERT_EQ(bits(got[f]), bits(want[f])) << (f == 0 ? "exp" : "tanh") << " of " << xs[k];
        }
    }
    for (std::size_t k = 0; k < xs.size(); k += 8)
    {
        alignas(16) float in[8], got[8], want[8];
        std::copy(xs.begin() + static_cast<std::ptrdiff_t>(k), xs.begin() + static_cast<std::ptrdiff_t>(k + 8), in);
        const SvfSimd::F4x2 x = SvfSimd::F4x2::load(in);
        struct Form
        {
            const char* name;
            SvfSimd::F4x2 got, want;
        };
        const Form forms[] = {{"exp", NewtonPairMath::exp(x), SvfSimd::fastExp(x)},
                              {"tanh", NewtonPairMath::tanh(x), SvfSimd::fastTanhNet(x)}};
        for (const Form& f : forms)
        {
            f.got.store(got);
            f.want.store(want);
            for (int l = 0; l < 8; ++l)
                ASSERT_EQ(bits(got[l]), bits(want[l])) << f.name << " of " << in[l];
        }
    }
}

} // namespace

namespace
{
// A chain of sections as the voice runs them: lane 0 takes the input (at the middle node for
// a high-pass section, at both ends for a low-pass one), each later lane the previous
// sample's output of the lane before.
template <class Net>
double compareChain(const LaneSetup* lanes, double level, int samples)
{
    Net net;
    net.setup(kFs);
    network_reference::Section ref[4];
    double previous[4] = {}, worst = 0, peak = 0;
    for (int l = 0; l < Net::kLanes; ++l)
        ref[l].setup(kFs);
    for (int n = 0; n < samples; ++n)
    {
        // A swept cutoff, a signal driving the branches well into their curves, and a jump.
        const double sweep = 10.0 * std::sin(2e-4 * n);
        double x = level * (std::sin(0.031 * n) + 0.6 * std::sin(0.0071 * n + 1.0));
        if (n >= samples / 2 && n < samples / 2 + 200) x += 8.0 * level;
        typename Net::Vec notes, q, blend, offset, gain, tilt, v, m;
        for (int l = 0; l < Net::kLanes; ++l)
        {
            notes[l] = static_cast<float>(lanes[l].note + sweep);
            q[l] = lanes[l].q, blend[l] = 0.3f, offset[l] = -0.04f, gain[l] = -6.0f, tilt[l] = 3.0f;
            const double in = l == 0 ? x : previous[l - 1];
            v[l] = lanes[l].highPass ? 0 : in;
            m[l] = lanes[l].highPass ? in : 0;
        }
        net.coefficients(notes, q, blend, offset, gain, tilt);
        const typename Net::Vec out = net.solve(v, m);
        EXPECT_TRUE(net.converged) << n;
        for (int l = 0; l < Net::kLanes; ++l)
        {
            ref[l].coefficients(notes[l], q[l], 0.3f, -0.04f, -6.0f, 3.0f);
            const double want = ref[l].solve(v[l], m[l]);
            EXPECT_LE(ref[l].iterations, 49) << n << " lane " << l;
            worst = std::max(worst, std::fabs(static_cast<double>(out[l]) - want));
            peak = std::max(peak, std::fabs(want));
            previous[l] = static_cast<double>(out[l]);
        }
    }
    EXPECT_GT(peak, 0.1 * level);
    return worst / peak;
}
} // namespace

TEST(TravellerNetwork, SectionsFollowTheNetworkFormulas)
{
    const LaneSetup two[2] = {{50.0f, 0.5f * 0.7f + 0.1875f, true}, {80.0f, 0.75f * 0.7f, false}};
    const LaneSetup four[4] = {
        {50.0f, 0.1875f, true}, {50.0f, 0.5f * 0.9f + 0.1875f, true}, {85.0f, 0.375f, false}, {85.0f, 0.75f * 0.9f, false}};
    for (double level : {0.05, 1.5})
    {
        SCOPED_TRACE(level);
        EXPECT_LT((compareChain<TravellerNetwork<double, 2>>(two, level, 20000)), 1e-6);
        EXPECT_LT((compareChain<TravellerNetwork<float, 4>>(four, level, 20000)), 1e-4);
    }
}
