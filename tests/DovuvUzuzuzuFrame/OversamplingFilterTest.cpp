/*
 * Checks a stereo filter that raises the sample rate into one interleaved buffer and brings it
 * back down again. For n samples a channel the buffer holds 2 x factor x n floats, left and right
 * in turn, and down-sampling works on that same buffer. A filter carries its state from call to
 * call, so call lengths, pairing of filters and choice of registers must not change the stream.
 * Most of the tests therefore run the same signal through two sets of filters, called in different
 * ways, and compare the results exactly. When adding one, give each factor and each direction its
 * own filters, and copy an input that is needed twice.
 */
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"
#include "simd/SimdPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The factors that really filter. Factor 1 and an unsupported one just interleave, and have tests
// of their own.
const int kFactors[] = {2, 4, 8, 16, 32};

// Runs a whole signal up and straight down again, and returns the left channel; the right one is
// copied out just when asked for. The caller passes in both filters, so their state outlives the
// call and decides how the output begins.
std::vector<float> upDown(OversamplingFilter& up, OversamplingFilter& down, const std::vector<float>& l,
                          const std::vector<float>& r, int factor, std::vector<float>* rightOut = nullptr)
{
    const int n = static_cast<int>(l.size());
    // For 512 samples at factor 4 this is 4096 floats: 2048 frames of two channels.
    std::vector<float> work(2 * factor * n);
    up.upsample_Interleave(work.data(), l.data(), r.data(), n, factor);
    std::vector<float> ol(n), orr(n);
    down.downsample_DeInterleave(ol.data(), orr.data(), work.data(), n, factor);
    if (rightOut)
        *rightOut = orr;
    return ol;
}
} // namespace

TEST(OversamplingFilter, FactorOneInterleavesUnchanged)
{
    // One filter can serve both directions here, since nothing is filtered at factor 1 and the
    // values must come back exactly.
    OversamplingFilter f;
    const std::vector<float> l = {1, 2, 3, 4, 5}, r = {-1, -2, -3, -4, -5};
    std::vector<float> work(10);
    f.upsample_Interleave(work.data(), l.data(), r.data(), 5, 1);
    EXPECT_EQ(work, (std::vector<float>{1, -1, 2, -2, 3, -3, 4, -4, 5, -5}));
    std::vector<float> ol(5), orr(5);
    f.downsample_DeInterleave(ol.data(), orr.data(), work.data(), 5, 1);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
}

TEST(OversamplingFilter, UnsupportedFactorPassesThrough)
{
    OversamplingFilter f;
    const std::vector<float> l = {1, 2, 3}, r = {4, 5, 6};
    // Sized for factor 3, 2 x 3 x 3 floats, though passing through fills just the first 6. The
    // fill value is none of the inputs, so a float left unwritten among those 6 can't pass for a
    // result.
    std::vector<float> work(18, -7.0f);
    f.upsample_Interleave(work.data(), l.data(), r.data(), 3, 3);
    EXPECT_EQ(std::vector<float>(work.begin(), work.begin() + 6), (std::vector<float>{1, 4, 2, 5, 3, 6}));
    std::vector<float> ol(3), orr(3);
    f.downsample_DeInterleave(ol.data(), orr.data(), work.data(), 3, 3);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
}

TEST(OversamplingFilter, ConstantPassesEveryFactor)
{
    for (int factor : kFactors)
    {
        OversamplingFilter up, down;
        // The channels differ in size and sign, so a mix-up of left and right can't go unnoticed.
        const std::vector<float> l(512, 0.75f), r(512, -0.5f);
        std::vector<float> work(2 * factor * 512);
        up.upsample_Interleave(work.data(), l.data(), r.data(), 512, factor);
        // Both output phases of the raised stream settle to the constant.
        for (int i = 2 * factor * 512 - 8; i < 2 * factor * 512; i += 2)
        {
            EXPECT_NEAR(work[i], 0.75f, 1e-4f) << "factor " << factor;
            EXPECT_NEAR(work[i + 1], -0.5f, 1e-4f) << "factor " << factor;
        }
        // The first up-sampler has already taken in 512 samples. A new one makes the round trip
        // start from the initial state again.
        OversamplingFilter up2;
        std::vector<float> right;
        const auto left = upDown(up2, down, l, r, factor, &right);
        // Just the last sample is compared, because the earlier ones still contain the settling of
        // both directions.
        EXPECT_NEAR(left.back(), 0.75f, 1e-4f) << "factor " << factor;
        EXPECT_NEAR(right.back(), -0.5f, 1e-4f) << "factor " << factor;
    }
}

TEST(OversamplingFilter, SineBelowNyquistSurvivesRoundTrip)
{
    const double rate = 48000.0, freq = 1000.0;
    // At 48000 Hz a 1000 Hz sine repeats every 48 samples, so the second half, which is measured,
    // spans more than 42 periods.
    const int n = 4096;
    std::vector<float> l(n), r(n);
    for (int i = 0; i < n; ++i)
    {
        l[i] = static_cast<float>(std::sin(2 * M_PI * freq * i / rate));
        r[i] = static_cast<float>(std::cos(2 * M_PI * freq * i / rate));
    }
    for (int factor : kFactors)
    {
        OversamplingFilter up, down;
        const auto out = upDown(up, down, l, r, factor);
        // The cascade delays the signal; compare levels after it settles.
        double inPower = 0, outPower = 0;
        for (int i = n / 2; i < n; ++i)
        {
            inPower += double(l[i]) * l[i];
            outPower += double(out[i]) * out[i];
        }
        // A ratio of powers, so the factor before the logarithm is 10. The 0.05 dB allowed are
        // about 1.2 percent in power, or 0.6 percent in amplitude.
        EXPECT_NEAR(10 * std::log10(outPower / inPower), 0.0, 0.05) << "factor " << factor;
    }
}

TEST(OversamplingFilter, SplitCallsMatchOneCall)
{
    for (int factor : kFactors)
    {
        std::vector<float> l(128), r(128);
        for (int i = 0; i < 128; ++i)
        {
            l[i] = std::sin(0.37f * i);
            // A ramp from -0.3 to 0.3 that repeats every 7 samples. The second half starts at step
            // 64 % 7 = 1, so the two pieces don't carry the same data.
            r[i] = (i % 7) * 0.1f - 0.3f;
        }
        OversamplingFilter whole;
        std::vector<float> one(2 * factor * 128);
        whole.upsample_Interleave(one.data(), l.data(), r.data(), 128, factor);

        OversamplingFilter split;
        std::vector<float> two(2 * factor * 128);
        split.upsample_Interleave(two.data(), l.data(), r.data(), 64, factor);
        // The same filter goes on where its first call stopped. Input moves on by 64 samples but
        // output by 2 x factor x 64 floats, which is 512 at factor 4.
        split.upsample_Interleave(two.data() + 2 * factor * 64, l.data() + 64, r.data() + 64, 64, factor);
        EXPECT_EQ(one, two) << "factor " << factor;

        // Down-sampling with odd counts carries its state the same way.
        std::vector<float> a = one, b = one;
        // Two new filters and two copies of the raised stream: down-sampling may overwrite its
        // input, so a and b can't be one buffer.
        OversamplingFilter d1, d2;
        std::vector<float> la(128), ra(128), lb(128), rb(128);
        d1.downsample_DeInterleave(la.data(), ra.data(), a.data(), 128, factor);
        d2.downsample_DeInterleave(lb.data(), rb.data(), b.data(), 5, factor);
        // 5 and 123 add up to the 128 samples of the single call. At factor 4 the second piece
        // starts 2 x 4 x 5 = 40 floats into the buffer.
        d2.downsample_DeInterleave(lb.data() + 5, rb.data() + 5, b.data() + 2 * factor * 5, 123, factor);
        EXPECT_EQ(la, lb) << "factor " << factor;
        EXPECT_EQ(ra, rb) << "factor " << factor;
    }
}

// Each stage runs in place in the caller's buffer, so every call length must leave the
// stream the same as one long call and write nothing past 2 x factor x count floats.
TEST(OversamplingFilter, UpsamplingInPiecesOfAnyLengthStaysInsideItsBuffer)
{
    // Each list is one stream cut into calls. They include single samples, odd lengths, and a
    // short call both before and after a long one.
    const std::vector<std::vector<int>> pieces = {{1, 1, 1, 1}, {1, 2, 3, 7}, {5, 123}, {64, 51, 13}, {33, 2}};
    for (int factor : kFactors)
        for (const auto& lengths : pieces)
        {
            int total = 0;
            for (int n : lengths)
                total += n;
            // The length differs from list to list, 4 samples for the first and 128 for the third,
            // so the reference is worked out anew for each.
            std::vector<float> l(total), r(total);
            for (int i = 0; i < total; ++i)
            {
                l[i] = std::sin(0.21f * i);
                r[i] = std::cos(0.05f * i) - 0.25f;
            }
            OversamplingFilter whole;
            std::vector<float> one(2 * factor * total);
            whole.upsample_Interleave(one.data(), l.data(), r.data(), total, factor);

            OversamplingFilter split;
            std::vector<float> joined;
            int at = 0;
            for (int n : lengths)
            {
                const float canary = 12345.0f;
                // Eight extra floats lie behind the space the call may use. The whole buffer
                // starts with the marker value, and those eight must still hold it afterwards.
                std::vector<float> work(2 * factor * n + 8, canary);
                split.upsample_Interleave(work.data(), l.data() + at, r.data() + at, n, factor);
                for (int k = 2 * factor * n; k < 2 * factor * n + 8; ++k)
                    ASSERT_EQ(work[k], canary) << "factor " << factor << ", length " << n;
                // Just the permitted part is joined on, without the marker floats, so the result
                // has the same length as the single call's.
                joined.insert(joined.end(), work.begin(), work.begin() + 2 * factor * n);
                at += n;
            }
            EXPECT_EQ(one, joined) << "factor " << factor << ", first piece " << lengths[0];
        }
}

// Two voices' mono outputs down-sampled in one pass give each voice's own bits, with the
// pass's state handed back: paired and alone calls alternate, with odd lengths.
TEST(OversamplingFilter, AMonoPairDownSamplesAsEachFilterAlone)
{
    // Each entry is a length and whether the pair runs in one pass. The lone calls of 5 and 32
    // samples follow paired ones, so they give the right output just if the paired pass left its
    // state in each filter.
    const int calls[][2] = {{64, 1}, {5, 0}, {123, 1}, {64, 1}, {32, 0}, {7, 1}};
    for (int factor : {1, 2, 4, 8, 16, 32})
    {
        OversamplingFilter aloneA, aloneB, pairedA, pairedB;
        int at = 0;
        for (const auto& call : calls)
        {
            const int n = call[0];
            const bool paired = call[1] != 0;
            // Mono frames: the signal on the left, silence on the right.
            std::vector<float> inA(2 * factor * n, 0.0f), inB(2 * factor * n, 0.0f);
            for (int k = 0; k < factor * n; ++k)
            {
                // Time goes on across calls: at counts samples at the low rate, so at factor 4 the
                // second call begins at frame 64 x 4 = 256.
                const float t = static_cast<float>(at * factor + k);
                inA[2 * k] = std::sin(0.013f * t) + 0.2f * std::sin(1.9f * t);
                inB[2 * k] = (k % 11) * 0.07f - 0.35f;
            }
            at += n;
            // The lone calls need somewhere to put the right channel. It is silent here and isn't
            // compared.
            std::vector<float> workA = inA, workB = inB, spare(n);
            std::vector<float> wantA(n), wantB(n), gotA(n), gotB(n);
            aloneA.downsample_DeInterleave(wantA.data(), spare.data(), workA.data(), n, factor);
            aloneB.downsample_DeInterleave(wantB.data(), spare.data(), workB.data(), n, factor);
            // The reference calls have worked in these buffers, so the input is put back before
            // the filters under test read it.
            workA = inA;
            workB = inB;
            // Takes no right outputs, since both inputs are mono with a silent right side.
            if (paired)
                OversamplingFilter::downsampleMonoPair(pairedA, gotA.data(), workA.data(), pairedB, gotB.data(),
                                                       workB.data(), n, factor);
            else
            {
                pairedA.downsample_DeInterleave(gotA.data(), spare.data(), workA.data(), n, factor);
                pairedB.downsample_DeInterleave(gotB.data(), spare.data(), workB.data(), n, factor);
            }
            EXPECT_EQ(gotA, wantA) << "factor " << factor << " call of " << n;
            EXPECT_EQ(gotB, wantB) << "factor " << factor << " call of " << n;
        }
    }
}

namespace
{
// The same floats bit for bit (a sign of zero or a NaN's payload counts).
::testing::AssertionResult sameBits(const std::vector<float>& got, const std::vector<float>& want)
{
    // Checked first, because the loop below indexes both vectors by the length of one.
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "float " << i << ": " << got[i] << " vs " << want[i];
    return ::testing::AssertionSuccess();
}

// A sine plus a small staircase that repeats every 7 samples. The position at is part of both, so
// a call that starts at 64 continues the signal of the call that ended at 63. With an offset of 0
// just the sine is left.
std::vector<float> testSignal(int n, int at, float rate, float offset)
{
    std::vector<float> v(n);
    for (int k = 0; k < n; ++k)
        v[k] = std::sin(rate * static_cast<float>(at + k)) + offset * static_cast<float>((at + k) % 7);
    return v;
}
} // namespace

// Filters stepped two in one pass (two voices' up-sampling, two voices' stereo or two mono
// pairs' down-sampling) give each filter's own output and leave its state as its own call
// would, on SSE2 and on AVX2 registers (the single filters' down-sampling between the
// paired calls takes the same registers): calls together and alone alternate over one run,
// with lengths that are not multiples of anything, for every factor and one the filter
// does not have.
class OversamplingFilterTwo : public ::testing::TestWithParam<bool>
{
};

TEST_P(OversamplingFilterTwo, TwoFiltersInOnePassGiveEachFiltersOwnBits)
{
    const bool avx2 = GetParam();
    // Skipped and not passed, so a report shows that the AVX2 half didn't run on this machine.
    if (avx2 && !Simd::available(Simd::Path::avx2))
        GTEST_SKIP() << "no AVX2 on this processor";
    // Length, then whether the filters run together. The state changes hands both ways: the lone
    // calls of 5 and 32 follow paired ones and are followed by paired ones.
    const int calls[][2] = {{64, 1}, {5, 0}, {123, 1}, {1, 1}, {32, 0}, {7, 1}, {64, 1}};
    for (int factor : {1, 2, 4, 8, 16, 32, 3})
    {
        // Buffer sizes go by f, while the calls below still get the factor itself. For factor 3 a
        // call of 64 samples thus fills 128 floats.
        const int f = factor == 3 ? 1 : factor; // the unknown factor passes the frames through
        // All of these live through the whole run of calls for one factor. Were they made anew for
        // each call, an error in the state left behind would never reach an output.
        OversamplingFilter alone[2], together[2];
        OversamplingFilter downAlone[2], downTogether[2];
        OversamplingFilter monoAlone[4], monoTogether[4];
        int at = 0;
        for (const auto& call : calls)
        {
            const int n = call[0];
            const bool paired = call[1] != 0;
            std::vector<float> in[4];
            // Every channel has its own rate and staircase, from 0.05 and none for channel 0 to
            // 0.38 and 0.03 for channel 3, so swapped channels or filters give different bits.
            for (int c = 0; c < 4; ++c)
                in[c] = testSignal(n, at, 0.05f + 0.11f * static_cast<float>(c), 0.01f * static_cast<float>(c));
            at += n;
            // Up: filters 0 and 1 up-sample (in0, in1) and (in2, in3).
            std::vector<float> upWant[2], upGot[2];
            for (int v = 0; v < 2; ++v)
            {
                upWant[v].assign(2 * f * n, 0.0f);
                upGot[v].assign(2 * f * n, 0.0f);
                alone[v].upsample_Interleave(upWant[v].data(), in[2 * v].data(), in[2 * v + 1].data(), n, factor);
            }
            if (paired)
                OversamplingFilter::upsampleTwo(together[0], upGot[0].data(), in[0].data(), in[1].data(), together[1],
                                                upGot[1].data(), in[2].data(), in[3].data(), n, factor, avx2);
            else
                for (int v = 0; v < 2; ++v)
                    together[v].upsample_Interleave(upGot[v].data(), in[2 * v].data(), in[2 * v + 1].data(), n,
                                                    factor);
            for (int v = 0; v < 2; ++v)
                EXPECT_TRUE(sameBits(upGot[v], upWant[v])) << "up, factor " << factor << " call of " << n;

            // Down, stereo: filters 0 and 1 take back what was up-sampled.
            std::vector<float> outWant[4], outGot[4];
            for (int c = 0; c < 4; ++c)
            {
                outWant[c].assign(n, 0.0f);
                outGot[c].assign(n, 0.0f);
            }
            // Both sides start from the reference's up-sampled stream, not from the one under
            // test, so an error in going up isn't reported again as one in going down. Each gets
            // its own copy to work in.
            std::vector<float> workWant[2] = {upWant[0], upWant[1]}, workGot[2] = {upWant[0], upWant[1]};
            // The reference passes false and so stays on SSE2 in both runs of this test. In the
            // AVX2 run the comparison is therefore also one between the two register widths.
            for (int v = 0; v < 2; ++v)
                downAlone[v].downsample_DeInterleave(outWant[2 * v].data(), outWant[2 * v + 1].data(),
                                                     workWant[v].data(), n, factor, false);
            if (paired)
                OversamplingFilter::downsampleTwo(downTogether[0], outGot[0].data(), outGot[1].data(),
                                                  workGot[0].data(), downTogether[1], outGot[2].data(),
                                                  outGot[3].data(), workGot[1].data(), n, factor, avx2);
            else
                for (int v = 0; v < 2; ++v)
                    downTogether[v].downsample_DeInterleave(outGot[2 * v].data(), outGot[2 * v + 1].data(),
                                                            workGot[v].data(), n, factor, avx2);
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(sameBits(outGot[c], outWant[c])) << "down, factor " << factor << " call of " << n;

            // Down, two mono pairs: four more filters, each with a mono signal (its right
            // channel silent), pair up as (0, 1) and (2, 3).
            std::vector<float> mono[4], monoWant[4], monoGot[4];
            for (int c = 0; c < 4; ++c)
            {
                mono[c].assign(2 * f * n, 0.0f);
                // Writes the even floats alone, so the right channel keeps the zeros from the line
                // above. The staircase repeats after 5 to 8 frames, depending on the channel.
                for (int k = 0; k < f * n; ++k)
                    mono[c][2 * k] = 0.3f * std::sin((0.07f + 0.05f * static_cast<float>(c)) *
                                                     static_cast<float>(at * f + k)) +
                                     0.01f * static_cast<float>(k % (5 + c));
                monoWant[c].assign(n, 0.0f);
                monoGot[c].assign(n, 0.0f);
            }
            std::vector<float> spare(n);
            for (int c = 0; c < 4; ++c)
            {
                std::vector<float> work = mono[c];
                monoAlone[c].downsample_DeInterleave(monoWant[c].data(), spare.data(), work.data(), n, factor,
                                                     false);
            }
            // The lone filters worked on copies of their own, so mono still holds the untouched
            // input for the second set.
            std::vector<float> work[4] = {mono[0], mono[1], mono[2], mono[3]};
            if (paired)
                OversamplingFilter::downsampleMonoPairs(monoTogether[0], monoGot[0].data(), work[0].data(),
                                                        monoTogether[1], monoGot[1].data(), work[1].data(),
                                                        monoTogether[2], monoGot[2].data(), work[2].data(),
                                                        monoTogether[3], monoGot[3].data(), work[3].data(), n, factor,
                                                        avx2);
            else
                for (int c = 0; c < 4; ++c)
                    monoTogether[c].downsample_DeInterleave(monoGot[c].data(), spare.data(), work[c].data(), n,
                                                            factor, avx2);
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(sameBits(monoGot[c], monoWant[c])) << "mono pairs, factor " << factor << " call of " << n;
        }
    }
}

// Runs the test above once for each register width and ends its name in Sse2 or Avx2, so a failure
// tells which of them differs.
INSTANTIATE_TEST_SUITE_P(Registers, OversamplingFilterTwo, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Avx2" : "Sse2"; });

// One filter's down-sampling on AVX2 registers staggers its sections over the vectors of a
// long enough call and goes vector by vector in a short one: every length, around the
// point where one becomes the other and on both sides of an odd step, gives the SSE2
// stage's bits and hands the same state on to the next call.
TEST(OversamplingFilter, OneFilterDownSamplesOnAvx2AsOnSse2AtEveryCallLength)
{
    if (!Simd::available(Simd::Path::avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    // Short calls come after long ones towards the end, 3 after 64 and 2 after 123, so state is
    // also handed from the staggered way to the one that goes vector by vector, not just the other
    // way round.
    const int counts[] = {1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 31, 64, 3, 123, 2, 33};
    for (int factor : {2, 4, 8, 16, 32})
    {
        // Both filters see all the lengths in turn without a reset. A wrong state after one call
        // thus turns up in the outputs of a later one, even if that call's own output was right.
        OversamplingFilter sse2, avx2;
        int at = 0;
        for (int n : counts)
        {
            std::vector<float> frames(2 * factor * n);
            for (std::size_t k = 0; k < frames.size(); ++k)
                frames[k] = std::sin(0.031f * static_cast<float>(at + static_cast<int>(k))) +
                            0.05f * static_cast<float>((at + static_cast<int>(k)) % 9) - 0.2f;
            // Counts floats and not frames, so left and right are the even and odd samples of one
            // running signal. At factor 2 the first call, of one sample, moves it on by 4.
            at += static_cast<int>(frames.size());
            std::vector<float> work = frames, wantL(n), wantR(n), gotL(n), gotR(n);
            sse2.downsample_DeInterleave(wantL.data(), wantR.data(), work.data(), n, factor, false);
            // The SSE2 call has used the buffer up, so the second filter gets the same frames
            // afresh. The last argument is then the one thing that differs between the two calls.
            work = frames;
            avx2.downsample_DeInterleave(gotL.data(), gotR.data(), work.data(), n, factor, true);
            EXPECT_TRUE(sameBits(gotL, wantL)) << "factor " << factor << ", call of " << n;
            EXPECT_TRUE(sameBits(gotR, wantR)) << "factor " << factor << ", call of " << n;
        }
    }
}
