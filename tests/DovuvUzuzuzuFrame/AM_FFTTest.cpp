/*
 * Pins down the contract of the transform through its numeric results. The size code is the
 * base-two logarithm of the length, so 11 means 2048 samples, and a null output pointer makes the
 * transform work in place. Cosine amplitudes land in the first half of the spectrum and sine
 * amplitudes in the second. Scratch has to be reserved before the first transform, and several
 * threads may then share one instance.
 */
#include "DovuvUzuzuzuFrame/AM_FFT.h"
#include "DovuvUzuzuzuFrame/AM_AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

#include <cmath>
#include <random>
#include <vector>

TEST(FFT, ConstantAndCosineLayout)
{
    AM_FFT fft;
    fft.reserveScratch();
    const int n = 2048;
    std::vector<float> ones(n, 1.0f), spectrum(n);
    fft.forward(11, ones.data(), spectrum.data());
    // Both checks follow from a scale of 2/n: 2048 ones sum to 2048 and give 2 here, while a unit
    // cosine sums to n/2 in its bin and gives 1.
    EXPECT_NEAR(spectrum[0], 2.0f, 1e-5f);
    for (int i = 1; i < n; ++i)
        ASSERT_NEAR(spectrum[i], 0.0f, 1e-5f) << i;

    std::vector<float> wave(n);
    for (int i = 0; i < n; ++i)
        wave[i] = static_cast<float>(std::cos(2 * M_PI * 5 * i / n));
    // Five whole cycles fit the buffer, so nothing leaks into neighbouring bins.
    fft.forward(11, wave.data(), nullptr); // in place
    EXPECT_NEAR(wave[5], 1.0f, 1e-5f);
    EXPECT_NEAR(wave[n / 2 + 5], 0.0f, 1e-5f);

    // A sine reads positive in the imaginary half.
    for (int i = 0; i < n; ++i)
        wave[i] = static_cast<float>(std::sin(2 * M_PI * 7 * i / n));
    fft.forward(11, wave.data(), nullptr);
    EXPECT_NEAR(wave[n / 2 + 7], 1.0f, 1e-5f);
    EXPECT_NEAR(wave[7], 0.0f, 1e-5f);
}

TEST(FFT, EverySizeRoundTrips)
{
    AM_FFT fft;
    fft.reserveScratch();
    // The fixed seed gives the same samples on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int code = 8; code <= 14; ++code)
    {
        const int n = 1 << code;
        std::vector<float> x(n), spectrum(n), back(n);
        for (auto& v : x)
            v = dist(rng);
        fft.forward(code, x.data(), spectrum.data());
        fft.inverse(code, spectrum.data(), back.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], x[i], 2e-5f) << "size " << n << " at " << i;
        // In place in both directions.
        std::vector<float> y = x;
        // Works on a copy, because x must stay intact as the reference.
        fft.forward(code, y.data(), nullptr);
        fft.inverse(code, y.data(), nullptr);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(y[i], x[i], 2e-5f) << "size " << n << " at " << i;
    }
}

TEST(FFT, SizeCodesOutsideRangeLeaveBuffersAlone)
{
    AM_FFT fft;
    fft.reserveScratch();
    for (int code : {7, 15, -1})
    {
        // Room for 32768 samples, enough even for code 15, so a transform that ran by mistake
        // would show as changed values, not as writes past the end.
        std::vector<float> x(1 << 15, 0.5f), out(1 << 15, -1.0f);
        fft.forward(code, x.data(), out.data());
        fft.inverse(code, x.data(), nullptr);
        EXPECT_EQ(x, std::vector<float>(1 << 15, 0.5f));
        EXPECT_EQ(out, std::vector<float>(1 << 15, -1.0f));
    }
}

// The scratch is the instance's, reserved before the render: a transform on a thread that
// never transformed before (a host's new audio thread) allocates nothing, and transforms on
// several threads at once each get an area of their own.
TEST(FFT, TransformsOnNewThreadsAllocateNothingAndMayRunTogether)
{
    AM_FFT fft;
    fft.reserveScratch();
    const int n = 1 << 12;
    std::vector<float> wave(n);
    for (int i = 0; i < n; ++i)
        wave[i] = static_cast<float>(std::cos(2 * M_PI * 9 * i / n));
    auto work = [&](std::int64_t& allocations, float& bin)
    {
        // Both vectors are built before counting begins; their own allocations would otherwise
        // spoil the zero.
        std::vector<float> x = wave, spectrum(n);
        AM_AllocationCounter::begin();
        for (int k = 0; k < 50; ++k)
            fft.forward(12, x.data(), spectrum.data());
        allocations = AM_AllocationCounter::end();
        bin = spectrum[9];
    };
    // Starts at -1 so that a worker that never stored its count cannot pass for one that allocated
    // nothing.
    std::int64_t a1 = -1, a2 = -1;
    float b1 = 0.0f, b2 = 0.0f;
    std::thread t1(work, std::ref(a1), std::ref(b1)), t2(work, std::ref(a2), std::ref(b2));
    t1.join();
    t2.join();
    EXPECT_EQ(a1, 0);
    EXPECT_EQ(a2, 0);
    EXPECT_NEAR(b1, 1.0f, 1e-5f);
    EXPECT_NEAR(b2, 1.0f, 1e-5f);
}

TEST(FFT, WithoutScratchATransformLeavesItsOutputAlone)
{
    AM_FFT fft;
    std::vector<float> x(256, 0.5f), out(256, -1.0f);
    // Code 8 is within range and matches the 256 samples, which leaves the unreserved scratch as
    // the only reason to do nothing.
    fft.forward(8, x.data(), out.data());
    EXPECT_EQ(out, std::vector<float>(256, -1.0f));
}
