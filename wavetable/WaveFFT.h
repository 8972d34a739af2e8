#pragma once

#include "wavetable/WaveEigen.h"

#include <cstdint>
#include <map>
#include <memory>

// The transforms of the wave analysis, in double precision on FFTW.
//
// Conventions: rfftForward of n real samples gives the n/2 + 1 bins of exp(-2 pi i n k / N),
// unscaled or scaled by 1/sqrt(n) (orthonormal); rfftInverse of m bins gives 2(m - 1) real
// samples scaled by 1/(2(m - 1)), so it undoes the unscaled forward transform of an even
// length; ifft is the unscaled complex transform with the positive exponent.
//
// Plans are made the first time a length is asked for and kept for the object's life, with
// aligned work buffers of their own: the segmentation asks for the same few lengths many
// thousand times. FFTW's planner (and plan destruction) is not thread-safe, so those calls
// are serialised process-wide; executing a plan is safe, so two analyzers on two threads
// only meet when one of them makes or drops a plan. One object is used by one thread.
class WaveFFT
{
public:
    enum class Scaling
    {
        None,
        Orthonormal,
    };

    WaveFFT();
    ~WaveFFT();
    // Plans are a cache: a copy starts without any and makes its own.
    WaveFFT(const WaveFFT&);
    WaveFFT& operator=(const WaveFFT&);
    WaveFFT(WaveFFT&&) noexcept;
    WaveFFT& operator=(WaveFFT&&) noexcept;

    WaveAnalysis::ComplexVector rfftForward(const WaveAnalysis::Vector& x, Scaling scaling);
    WaveAnalysis::Vector rfftInverse(const WaveAnalysis::ComplexVector& bins);
    WaveAnalysis::ComplexVector ifft(const WaveAnalysis::ComplexVector& x);

    // Plans held, for the tests of plan reuse.
    std::size_t planCount() const;

private:
    struct Plan;
    enum Kind
    {
        kRealForward,
        kRealInverse,
        kComplexInverse,
    };
    Plan& plan(Kind kind, std::size_t n);
    std::map<std::pair<int, std::size_t>, std::unique_ptr<Plan>> plans_;
};
