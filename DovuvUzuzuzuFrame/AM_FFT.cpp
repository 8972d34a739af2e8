/*
 * Wraps single-precision FFTW real transforms with plans made up front and a pool of scratch
 * spectra. The constructor plans both directions for the whole range of sizes under the
 * process-wide planner lock, and the destructor takes the same lock to destroy them.
 * reserveScratch must run before the first transform. forward and inverse then claim an area,
 * convert between FFTW's complex bins and the packed real layout, and give the area back when the
 * claim leaves scope.
 */
#include "DovuvUzuzuzuFrame/AM_FFT.h"

#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include "DovuvUzuzuzuFrame/AM_FFTWPlanner.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace
{
std::mutex& plannerMutex() { return AM_FFTWPlanner<fftwf_cleanup>::mutex(); }

constexpr int kMaxPoints = 1 << AM_FFT::kMaxCode;
constexpr int kCodes = AM_FFT::kMaxCode - AM_FFT::kMinCode + 1;

} // namespace

// Work areas of the complex half spectrum of the largest size; a transform claims one for
// its duration.
template <int Variant>
struct AM_FFT_T<Variant>::Scratch
{
    explicit Scratch(int n) : busy(static_cast<std::size_t>(n))
    {
        areas.reserve(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            areas.emplace_back(kMaxPoints / 2 + 1);
    }
    std::vector<std::vector<fftwf_complex>> areas;
    std::vector<std::atomic<bool>> busy;

    // The claimed area, or null when every area is in use.
    fftwf_complex* claim(std::size_t& index)
    {
        // The exchange tests and takes an area in one step, so two threads cannot get the same
        // one. Its acquire pairs with the release in release(), which hands over the memory as the
        // former user left it.
        for (index = 0; index < busy.size(); ++index)
            if (!busy[index].exchange(true, std::memory_order_acquire)) return areas[index].data();
        AM_RealtimeLog::post("FFT: no free scratch area, transform skipped");
        return nullptr;
    }
    void release(std::size_t index) { busy[index].store(false, std::memory_order_release); }
};

namespace
{
// Holds a claimed scratch area for one transform.
template <class S>
class Claim
{
public:
    explicit Claim(S* s) : scratch(s), bins(s ? s->claim(index) : nullptr)
    {
        if (!s) AM_RealtimeLog::post("FFT: transform before reserveScratch, skipped");
    }
    ~Claim()
    {
        if (bins) scratch->release(index);
    }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    S* scratch;
    // Declared before bins on purpose: members are initialised in declaration order, and
    // claim(index) writes the number here. Placed after bins, this initialiser would put 0 over
    // the claimed number.
    std::size_t index = 0;
    fftwf_complex* bins;
};
} // namespace

template <int Variant>
struct AM_FFT_T<Variant>::Plans
{
    fftwf_plan forward[kCodes] = {};
    fftwf_plan backward[kCodes] = {};
};

template <int Variant>
AM_FFT_T<Variant>::AM_FFT_T() : plans_(std::make_unique<Plans>())
{
    // Plans are made on throw-away arrays; FFTW_UNALIGNED lets the new-array execute
    // functions run them on any caller buffer.
    std::vector<float> real(kMaxPoints);
    std::vector<fftwf_complex> spectrum(kMaxPoints / 2 + 1);
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        for (int c = 0; c < kCodes; ++c)
        {
            const int n = 1 << (c + kMinCode);
            const unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
            plans_->forward[c] = fftwf_plan_dft_r2c_1d(n, real.data(), spectrum.data(), flags);
            plans_->backward[c] =
                fftwf_plan_dft_c2r_1d(n, spectrum.data(), real.data(), flags | FFTW_DESTROY_INPUT);
        }
    }
    AM_STD::logPrintf("FFT: Constructed backend %s", backendName());
}

template <int Variant>
AM_FFT_T<Variant>::~AM_FFT_T()
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    for (int c = 0; c < kCodes; ++c)
    {
        if (plans_->forward[c]) fftwf_destroy_plan(plans_->forward[c]);
        if (plans_->backward[c]) fftwf_destroy_plan(plans_->backward[c]);
    }
}

template <int Variant>
void AM_FFT_T<Variant>::reserveScratch(int areas)
{
    // The pool is replaced when it must grow and is never shrunk. Replacing it frees the old
    // areas, so no transform may be running.
    if (!scratch_ || static_cast<int>(scratch_->areas.size()) < areas)
        scratch_ = std::make_unique<Scratch>(std::max(areas, 1));
}

template <int Variant>
void AM_FFT_T<Variant>::forward(int sizeCode, float* input, float* output) const
{
    if (sizeCode < kMinCode || sizeCode > kMaxCode) return;
    const int n = 1 << sizeCode;
    const int half = n / 2;
    float* out = output ? output : input;
    const Claim<Scratch> claim(scratch_.get());
    fftwf_complex* bins = claim.bins;
    if (!bins) return;
    fftwf_execute_dft_r2c(plans_->forward[sizeCode - kMinCode], input, bins);
    // FFTW does not normalise: with n = 256 a cosine of amplitude 1 on bin 3 sums to 128 there,
    // and 128 * 2/256 gives 1.
    const float scale = 2.0f / static_cast<float>(n);
    out[0] = bins[0][0] * scale;
    out[half] = bins[half][0] * -scale;
    for (int k = 1; k < half; ++k)
    {
        out[k] = bins[k][0] * scale;
        out[half + k] = bins[k][1] * -scale;
    }
}

template <int Variant>
void AM_FFT_T<Variant>::inverse(int sizeCode, float* spectrum, float* output) const
{
    if (sizeCode < kMinCode || sizeCode > kMaxCode) return;
    const int n = 1 << sizeCode;
    const int half = n / 2;
    float* out = output ? output : spectrum;
    const Claim<Scratch> claim(scratch_.get());
    fftwf_complex* bins = claim.bins;
    if (!bins) return;
    // The halves undo forward's 2/n, because the unnormalised round trip multiplies by n: 2/n *
    // 0.5 * n = 1.
    bins[0][0] = spectrum[0] * 0.5f;
    bins[0][1] = 0.0f;
    bins[half][0] = spectrum[half] * -0.5f;
    bins[half][1] = 0.0f;
    for (int k = 1; k < half; ++k)
    {
        bins[k][0] = spectrum[k] * 0.5f;
        bins[k][1] = spectrum[half + k] * -0.5f;
    }
    // The plan may overwrite its input, which here is scratch. The spectrum was copied out before,
    // so out may be the same buffer.
    fftwf_execute_dft_c2r(plans_->backward[sizeCode - kMinCode], bins, out);
}

template class AM_FFT_T<0>;
