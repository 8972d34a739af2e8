/*
 * Runs real forward, real inverse and complex inverse transforms in double precision through FFTW.
 * Each one asks plan() for the entry of its kind and length, copies the input into the buffers
 * that entry owns, executes, and copies the result out. Those buffers are reused by the next call
 * of the same kind and length, so one object must not transform on two threads at once; the mutex
 * covers only the making and destroying of plans.
 */
#include "wavetable/WaveFFT.h"

#include "DovuvUzuzuzuFrame/AM_FFTWPlanner.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

namespace
{
// FFTW's planning and destroying calls are not thread-safe, unlike fftw_execute, so both happen
// under this lock.
std::mutex& plannerMutex() { return AM_FFTWPlanner<fftw_cleanup>::mutex(); }

template <class T>
T* allocate(std::size_t count)
{
    // fftw_malloc gives the alignment FFTW's SIMD code wants. Asking for at least one element
    // keeps null a sign of failure only.
    void* p = fftw_malloc(sizeof(T) * (count ? count : 1));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
}
} // namespace

struct WaveFFT::Plan
{
    fftw_plan plan = nullptr;
    double* real = nullptr;
    fftw_complex* in = nullptr;
    fftw_complex* out = nullptr;

    Plan() = default;
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    ~Plan()
    {
        if (plan)
        {
            std::lock_guard<std::mutex> lock(plannerMutex());
            fftw_destroy_plan(plan);
        }
        fftw_free(real);
        fftw_free(in);
        fftw_free(out);
    }
};

WaveFFT::WaveFFT() = default;
WaveFFT::~WaveFFT() = default;
// A copy starts without plans and makes its own on first use, because a Plan owns its buffers and
// cannot be copied. Assignment likewise only drops the plans of the target.
WaveFFT::WaveFFT(const WaveFFT&) {}
WaveFFT& WaveFFT::operator=(const WaveFFT& other)
{
    if (this != &other) plans_.clear();
    return *this;
}
WaveFFT::WaveFFT(WaveFFT&&) noexcept = default;
WaveFFT& WaveFFT::operator=(WaveFFT&&) noexcept = default;

std::size_t WaveFFT::planCount() const
{
    return plans_.size();
}

// The slot is filled only once planning has succeeded. After a throw it stays empty, the
// half-built Plan frees its buffers, and the next call tries again.
WaveFFT::Plan& WaveFFT::plan(Kind kind, std::size_t n)
{
    auto& slot = plans_[{kind, n}];
    if (slot) return *slot;
    auto p = std::make_unique<Plan>();
    const int len = static_cast<int>(n);
    // Estimated plans: the lengths follow the pitch of the recording, so a measured plan
    // would cost more than the few transforms of that length it serves.
    const unsigned flags = FFTW_ESTIMATE;
    switch (kind)
    {
    case kRealForward:
        p->real = allocate<double>(n);
        p->out = allocate<fftw_complex>(n / 2 + 1);
        {
            std::lock_guard<std::mutex> lock(plannerMutex());
            p->plan = fftw_plan_dft_r2c_1d(len, p->real, p->out, flags);
        }
        break;
    case kRealInverse:
        p->in = allocate<fftw_complex>(n / 2 + 1);
        p->real = allocate<double>(n);
        {
            std::lock_guard<std::mutex> lock(plannerMutex());
            // The transform may overwrite its input, which costs nothing here: rfftInverse refills
            // the buffer before each run.
            p->plan = fftw_plan_dft_c2r_1d(len, p->in, p->real, flags | FFTW_DESTROY_INPUT);
        }
        break;
    case kComplexInverse:
        p->in = allocate<fftw_complex>(n);
        p->out = allocate<fftw_complex>(n);
        {
            std::lock_guard<std::mutex> lock(plannerMutex());
            p->plan = fftw_plan_dft_1d(len, p->in, p->out, FFTW_BACKWARD, flags);
        }
        break;
    }
    if (!p->plan) throw std::runtime_error("FFT: no plan for this length");
    slot = std::move(p);
    return *slot;
}

WaveAnalysis::ComplexVector WaveFFT::rfftForward(const WaveAnalysis::Vector& x, Scaling scaling)
{
    const std::size_t n = static_cast<std::size_t>(x.size());
    if (n == 0) return WaveAnalysis::ComplexVector(1).setZero();
    Plan& p = plan(kRealForward, n);
    std::memcpy(p.real, x.data(), n * sizeof(double));
    fftw_execute(p.plan);
    // Orthonormal scaling divides by the root of the length: four ones sum to 4 in bin 0, which
    // becomes 2.
    const double scale = scaling == Scaling::Orthonormal ? 1.0 / std::sqrt(static_cast<double>(n)) : 1.0;
    // Real input has mirrored bins, so FFTW returns only the first n / 2 + 1: 1024 samples give
    // 513 bins, 5 give 3.
    WaveAnalysis::ComplexVector bins(static_cast<Eigen::Index>(n / 2 + 1));
    for (std::size_t k = 0; k < n / 2 + 1; ++k)
        bins[static_cast<Eigen::Index>(k)] = std::complex<double>(p.out[k][0], p.out[k][1]) * scale;
    return bins;
}

WaveAnalysis::Vector WaveFFT::rfftInverse(const WaveAnalysis::ComplexVector& bins)
{
    const std::size_t m = static_cast<std::size_t>(bins.size());
    if (m < 2) return WaveAnalysis::Vector();
    // The bin count cannot tell an odd length from an even one, so the even one is taken: 513 bins
    // give 1024 samples.
    const std::size_t n = 2 * (m - 1);
    Plan& p = plan(kRealInverse, n);
    for (std::size_t k = 0; k < m; ++k)
    {
        p.in[k][0] = bins[static_cast<Eigen::Index>(k)].real();
        p.in[k][1] = bins[static_cast<Eigen::Index>(k)].imag();
    }
    fftw_execute(p.plan);
    // FFTW leaves the sum unscaled; dividing by n makes this undo an unscaled rfftForward of even
    // length.
    return Eigen::Map<const WaveAnalysis::Vector>(p.real, static_cast<Eigen::Index>(n)) /
           static_cast<double>(n);
}

// The result keeps FFTW's unscaled sum, without a division by n: {1, 1} gives {2, 0}.
WaveAnalysis::ComplexVector WaveFFT::ifft(const WaveAnalysis::ComplexVector& x)
{
    const std::size_t n = static_cast<std::size_t>(x.size());
    if (n == 0) return WaveAnalysis::ComplexVector();
    Plan& p = plan(kComplexInverse, n);
    static_assert(sizeof(fftw_complex) == sizeof(std::complex<double>));
    std::memcpy(p.in, x.data(), n * sizeof(fftw_complex));
    fftw_execute(p.plan);
    WaveAnalysis::ComplexVector y(static_cast<Eigen::Index>(n));
    std::memcpy(static_cast<void*>(y.data()), p.out, n * sizeof(fftw_complex));
    return y;
}
