#pragma once

#include <memory>

// Real-valued FFT of 256 to 16384 points (size code c stands for 2^c points).
//
// Spectrum layout, N floats in one buffer: positions 0 .. N/2-1 hold the real parts of bins
// 0 .. N/2-1 scaled by 2/N, position N/2 the Nyquist value scaled by -2/N, and positions
// N/2+1 .. N-1 the imaginary parts of bins 1 .. N/2-1 scaled by -2/N. The negative factor
// turns the sign of the forward kernel exp(-2 pi i n k / N), so a sine reads positive.
// `inverse` undoes `forward` exactly.
//
// Plans are made once at construction (planning is not thread-safe in the backend and is
// serialised process-wide); transforms only read them, so several threads may transform
// with one instance at a time. Each transform borrows one of the instance's scratch areas,
// which reserveScratch allocates (the engine does it when it engages): a transform never
// allocates, and one that finds no free area leaves its output alone and says so in the
// real-time log.
template <int Variant>
class AM_FFT_T
{
public:
    static constexpr int kMinCode = 8;
    static constexpr int kMaxCode = 14;

    AM_FFT_T();
    ~AM_FFT_T();
    AM_FFT_T(const AM_FFT_T&) = delete;
    AM_FFT_T& operator=(const AM_FFT_T&) = delete;

    // Forward transform of 2^sizeCode real samples into `output` (or in place when null).
    void forward(int sizeCode, float* input, float* output) const;
    // Inverse of forward: the time signal goes to `output` (or into `spectrum` when null).
    void inverse(int sizeCode, float* spectrum, float* output) const;
    // Room for this many transforms at once (main thread, before any transform).
    static constexpr int kScratchAreas = 4;
    void reserveScratch(int areas = kScratchAreas);

    static const char* backendName() { return "fftw"; }

private:
    struct Plans;
    struct Scratch;
    std::unique_ptr<Plans> plans_;
    std::unique_ptr<Scratch> scratch_;
};

using AM_FFT = AM_FFT_T<0>;
extern template class AM_FFT_T<0>;
