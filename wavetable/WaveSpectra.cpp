/*
 * Turns the periods of a signal into columns of normalised magnitudes, and computes loudness
 * weights for the same number of bins. For each period, periodSpectra builds a frame of fixed
 * length, shrinking long periods with resampleFourier and zero-padding short ones, tapers it with
 * hannWindow and transforms it through the caller's WaveFFT. get_AWeights needs no signal: it
 * works from the two constant tables, and takes the same bin count so that its entries match the
 * spectrum rows.
 */
#include "wavetable/WaveSpectra.h"

#include "wavetable/WaveAnalysisControl.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace WaveAnalysis
{
// Third-octave A-weighting, closed at 96 kHz so that every bin below it has a row. Three
// infrasonic rows (8, 12.5 and 16 Hz) differ slightly from the usual published values; they
// stay as they are so that an import keeps choosing the same frames.
const double kLoudnessHz[kLoudnessRows] = {
    6.3,  8,    10,   12.5, 16,   20,   25,    31.5,  40,    50,    63,    80,   100,
    125,  160,  200,  250,  315,  400,  500,   630,   800,   1000,  1250,  1600, 2000,
    2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000, 96000,
};
// Paired by index with kLoudnessHz, so both tables must keep the same order and length.
const double kLoudnessDb[kLoudnessRows] = {
    -85.4, -77.6, -70.4, -63.6, -56.4, -50.5, -44.7, -39.4, -34.6, -30.2, -26.2, -22.5, -19.1,
    -16.1, -13.4, -10.9, -8.6,  -6.6,  -4.8,  -3.2,  -1.9,  -0.8,  0.0,   0.6,   1.0,   1.2,
    1.3,   1.2,   1.0,   0.5,   -0.1,  -1.1,  -2.5,  -4.3,  -6.6,  -9.3,  -90.0,
};

// The ends fall to zero: 5 points give 0, 0.5, 1, 0.5, 0.
Vector hannWindow(Eigen::Index length)
{
    Vector w(length);
    if (length == 1)
    {
        w(0) = 1.0;
        return w;
    }
    for (Eigen::Index i = 0; i < length; ++i)
    {
        const double s =
            std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(length - 1));
        w[i] = s * s;
    }
    return w;
}

Vector resampleFourier(WaveFFT& fft, const Vector& x, Eigen::Index length)
{
    const Eigen::Index n = x.size();
    if (length == n) return x;
    if (n == 0) return Vector::Zero(length);
    const ComplexVector X = fft.rfftForward(x, WaveFFT::Scaling::Orthonormal);
    // Y is the full two-sided spectrum, so the negative frequencies are filled in as conjugates to
    // keep the result real. Growing 4 samples to 8 gives Y(0) = X(0), Y(1) = X(1), Y(7) =
    // conj(X(1)) and half of X(2) in both Y(2) and Y(6).
    ComplexVector Y = ComplexVector::Zero(length);
    if (n < length)
    {
        const Eigen::Index h = (n + 1) / 2;
        for (Eigen::Index k = 0; k < h; ++k)
            Y(k) = X(k);
        for (Eigen::Index k = 1; k < h; ++k)
            Y(length - k) = std::conj(X(k));
        if (n % 2 == 0)
        {
            // The Nyquist bin of an even length belongs to both halves of the longer spectrum.
            Y(h) = X(n / 2) * 0.5;
            Y(length - h) = X(n / 2) * 0.5;
        }
    }
    else
    {
        const Eigen::Index h = (length + 1) / 2;
        for (Eigen::Index k = 0; k < h; ++k)
            Y(k) = X(k);
        for (Eigen::Index k = 1; k < h; ++k)
            Y(length - k) = std::conj(X(k));
        // At an even target length the bins +length/2 and -length/2 fall on one entry, which
        // therefore carries both contributions; taking the real part below leaves twice the real
        // part of X(length / 2).
        if (length % 2 == 0) Y(length / 2) = X(length / 2) * 2.0;
    }
    // The divisor uses the source length n, not the target length, so that resampling keeps the
    // amplitude.
    return fft.ifft(Y).real() / std::sqrt(static_cast<double>(n));
}

Matrix periodSpectra(WaveFFT& fft, const Vector& signal, const std::vector<Period>& periods,
                     std::uint32_t bins)
{
    const Eigen::Index a = static_cast<Eigen::Index>(bins);
    const Eigen::Index frameLength = 2 * a;
    Matrix spectra = Matrix::Zero(a, static_cast<Eigen::Index>(periods.size()));
    const Vector window = hannWindow(frameLength);
    Vector frame(frameLength);
    for (std::size_t i = 0; i < periods.size(); ++i)
    {
        checkpoint(0.4f, 0.6f, static_cast<double>(i) / static_cast<double>(periods.size()));
        const auto [start, end] = periods[i];
        // Checked: a boundary past the signal ends the analysis here, not in memory beyond it.
        const Vector p =
            signal.segment(static_cast<Eigen::Index>(start), static_cast<Eigen::Index>(end - start));
        if (p.size() > frameLength)
        {
            frame = resampleFourier(fft, p, frameLength).cwiseProduct(window);
        }
        else
        {
            frame.setZero();
            // The window spans the period, not the frame, so the taper reaches zero where the
            // padding begins.
            frame.head(p.size()) = p.cwiseProduct(hannWindow(p.size()));
        }
        const ComplexVector X = fft.rfftForward(frame, WaveFFT::Scaling::Orthonormal);
        auto column = spectra.col(static_cast<Eigen::Index>(i));
        // The frame's transform also has a Nyquist bin at index a, which head(a) drops. column
        // refers into spectra, so these writes land in the result.
        column = X.head(a).cwiseAbs();
        const double largest = column.maxCoeff();
        if (largest > 0.0) column /= largest;
    }
    spectra.array() = spectra.array().max(1e-7); // in place: no second matrix of a minute's spectra
    return spectra;
}

Vector get_AWeights(std::uint32_t bins, std::uint32_t sampleRate)
{
    const Eigen::Index a = static_cast<Eigen::Index>(bins);
    const Eigen::Map<const Vector> hz(kLoudnessHz, kLoudnessRows);
    const Eigen::Map<const Vector> db(kLoudnessDb, kLoudnessRows);
    // Upper edges lie half a third-octave above the centres, a factor of about 1.122: the 1000 Hz
    // row ends near 1122 Hz.
    const Vector upper = hz * std::pow(10.0, 0.05);
    Vector weights = Vector::Zero(a);
    Eigen::Index row = 0;
    Eigen::Index runStart = 0;
    auto closeRun = [&](Eigen::Index runEnd)
    {
        const double gain = std::pow(10.0, db(row) / 10.0);
        const double share = gain / static_cast<double>(runEnd - runStart);
        weights.segment(runStart, runEnd - runStart).setConstant(share);
    };
    for (Eigen::Index k = 0; k < a; ++k)
    {
        const double f =
            static_cast<double>(sampleRate) * static_cast<double>(k) / static_cast<double>(2 * a);
        if (f > upper(row))
        {
            // Must run before row advances, because closeRun reads the current row. The run is
            // never empty: bin 0 is at 0 Hz and cannot pass the first edge, so k is beyond
            // runStart here.
            closeRun(k);
            // Several rows may be passed at once, and those without a bin add nothing. With 1024
            // bins at 48000 Hz, bin 1 lies at 23.4 Hz and moves from the 6.3 Hz row straight to
            // the 25 Hz row.
            while (f > upper(row)) // checked: a bin above the last row fails here
                ++row;
            runStart = k;
        }
    }
    if (a > 0) closeRun(a);
    return weights;
}
} // namespace WaveAnalysis
