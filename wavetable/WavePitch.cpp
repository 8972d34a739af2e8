#include "wavetable/WavePitch.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>

namespace WaveAnalysis
{
namespace
{
// The steps as tuned: there is no 0.4 between 0.35 and 0.45.
constexpr double kThresholds[] = {0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.45};

// r(tau) = sum x[j] x[j + tau] for tau = 0 .. n-1: the window padded to twice its length so
// that the circular correlation of the FFT equals the linear one.
Vector autocorrelation(WaveFFT& fft, const Vector& x)
{
    const Eigen::Index n = x.size();
    Vector padded = Vector::Zero(2 * n);
    padded.head(n) = x;
    ComplexVector bins = fft.rfftForward(padded, WaveFFT::Scaling::None);
    bins = bins.cwiseAbs2().cast<std::complex<double>>();
    return fft.rfftInverse(bins).head(n);
}

// The vertex of the parabola through (t, d(t)) for t = tau-1, tau, tau+1, solved as the 3x3
// least-squares system it is (exact for three points).
double parabolaVertex(const Vector& d, Eigen::Index tau)
{
    Eigen::Matrix3d A;
    Eigen::Vector3d y;
    for (int r = 0; r < 3; ++r)
    {
        const double t = static_cast<double>(tau - 1 + r);
        A(r, 0) = 1.0;
        A(r, 1) = t;
        A(r, 2) = t * t;
        y(r) = d(tau - 1 + r);
    }
    const Eigen::Vector3d c = A.colPivHouseholderQr().solve(y);
    const double vertex = -c(1) / (2.0 * c(2));
    // A dip of d' need not be a dip of d: a parabola that opens downward, or is nearly flat,
    // puts its vertex anywhere (even below zero), and a period like that would stall the
    // segmentation. The accepted lag is the better answer then.
    if (!std::isfinite(vertex) || std::abs(vertex - static_cast<double>(tau)) > 1.0)
        return static_cast<double>(tau);
    return vertex;
}
} // namespace

std::pair<double, double> detectPitchYin(WaveFFT& fft, const Vector& window, double fmin, std::uint32_t Fs)
{
    const Eigen::Index n = window.size();
    // Checked access: an empty window fails here with Eigen's index assertion.
    if (window(0) == 0.0 && window(n - 1) == 0.0 && window.cwiseAbs().sum() == 0.0)
    {
        AM_STD::logText("No Pitch detected ( zero-array )");
        return {0.0, 0.0};
    }

    std::uint64_t L = 0;
    if (n >= 2)
    {
        L = static_cast<std::uint64_t>(n - 2);
        const double cap = std::ceil(static_cast<double>(Fs) / fmin);
        if (fmin > 0.0 && cap < static_cast<double>(L)) L = static_cast<std::uint64_t>(cap);
    }
    const Eigen::Index lags = static_cast<Eigen::Index>(L);

    const Vector r = autocorrelation(fft, window);
    Vector energy(n); // energy(i) = x[0]^2 + ... + x[i]^2
    double running = 0.0;
    for (Eigen::Index i = 0; i < n; ++i)
    {
        running += window[i] * window[i];
        energy[i] = running;
    }

    Vector d(lags + 1);
    for (Eigen::Index tau = 0; tau <= lags; ++tau)
        d[tau] = energy(n - 1) + energy(n - 1 - tau) - (tau > 0 ? energy(tau - 1) : 0.0) - 2.0 * r(tau);

    Vector dn(lags + 1);
    dn[0] = 1.0;
    double sum = 0.0;
    for (Eigen::Index tau = 1; tau <= lags; ++tau)
    {
        sum += d[tau];
        dn[tau] = d[tau] * static_cast<double>(tau) / sum;
    }

    for (const double theta : kThresholds)
    {
        for (Eigen::Index tau = 1; tau + 2 <= lags; ++tau)
        {
            if (dn[tau] < theta && dn[tau] < dn[tau - 1] && dn[tau] <= dn[tau + 1])
            {
                const double period = parabolaVertex(d, tau);
                return {static_cast<double>(Fs) / period, period};
            }
        }
    }
    return {0.0, 0.0};
}
} // namespace WaveAnalysis
