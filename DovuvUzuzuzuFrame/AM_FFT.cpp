#include "DovuvUzuzuzuFrame/AM_FFT.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <fftw3.h>

#include <mutex>
#include <vector>

namespace
{
std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}

// FFTW keeps its planner in globals of its own library. When a host unloads the plug-in,
// that library goes with it, so the planner is released while the plug-in unloads (all
// engines, and with them all plans, are gone by then).
struct PlannerRelease
{
    PlannerRelease() { plannerMutex(); } // the mutex must outlive this object
    ~PlannerRelease()
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftwf_cleanup();
    }
} gPlannerRelease;

constexpr int kMaxPoints = 1 << AM_FFT::kMaxCode;
constexpr int kCodes = AM_FFT::kMaxCode - AM_FFT::kMinCode + 1;

// The calling thread's work area: the complex half spectrum of the largest size.
fftwf_complex* threadScratch()
{
    thread_local std::vector<fftwf_complex> scratch(kMaxPoints / 2 + 1);
    return scratch.data();
}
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
            plans_->backward[c] = fftwf_plan_dft_c2r_1d(n, spectrum.data(), real.data(), flags | FFTW_DESTROY_INPUT);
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
        if (plans_->forward[c])
            fftwf_destroy_plan(plans_->forward[c]);
        if (plans_->backward[c])
            fftwf_destroy_plan(plans_->backward[c]);
    }
}

template <int Variant>
void AM_FFT_T<Variant>::forward(int sizeCode, float* input, float* output) const
{
    if (sizeCode < kMinCode || sizeCode > kMaxCode)
        return;
    const int n = 1 << sizeCode;
    const int half = n / 2;
    float* out = output ? output : input;
    fftwf_complex* bins = threadScratch();
    fftwf_execute_dft_r2c(plans_->forward[sizeCode - kMinCode], input, bins);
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
    if (sizeCode < kMinCode || sizeCode > kMaxCode)
        return;
    const int n = 1 << sizeCode;
    const int half = n / 2;
    float* out = output ? output : spectrum;
    fftwf_complex* bins = threadScratch();
    bins[0][0] = spectrum[0] * 0.5f;
    bins[0][1] = 0.0f;
    bins[half][0] = spectrum[half] * -0.5f;
    bins[half][1] = 0.0f;
    for (int k = 1; k < half; ++k)
    {
        bins[k][0] = spectrum[k] * 0.5f;
        bins[k][1] = spectrum[half + k] * -0.5f;
    }
    fftwf_execute_dft_c2r(plans_->backward[sizeCode - kMinCode], bins, out);
}

template class AM_FFT_T<0>;
