#pragma once

#include "wavetable/WaveEigen.h"
#include "wavetable/WaveFFT.h"
#include "wavetable/WaveFrameSelection.h"
#include "wavetable/WaveSpectra.h"

#include <cstdint>
#include <utility>
#include <vector>

// The analysis that turns a long recording into wavetable frames.
//
// Construction peak-normalises the signal, trims its leading and trailing zeros (and its last
// non-zero sample), cuts it into single periods and computes their spectra for an FFT length
// of 1024. get_FrameSelection then picks up to `count` periods by one of five modes:
// Total ranks all candidates by their summed dissimilarity to the others and keeps the least
// dissimilar; the four strategies of WaveFrameSelection spread the picks over the recording.
// Candidates are the voiced periods only unless all periods are asked for. get_Frames gives
// each picked period mean-free at a peak of 1, get_FramePositions its place in the signal.
//
// Everything runs on the caller's thread. Every failure is an exception with a fixed
// message (or Eigen's assertion text) that leaves the operation at once; nothing here
// catches, and the wave import catches everything, so no partial result is ever used.
enum class DissimilarityMode
{
    Total = 0,
    Blockwise = 1,
    Sequential = 2,
    Recursive = 3,
    MiddlePoint = 4,
};

class WaveAnalyzer
{
public:
    WaveAnalyzer(std::vector<double> signal, std::uint32_t Fs, double tolerance);

    WaveAnalysis::Selection get_FrameSelection(std::uint64_t frameCount, std::uint32_t FFTLen,
                                               bool allPeriods, DissimilarityMode mode);
    std::vector<std::vector<double>> get_Frames(const WaveAnalysis::Selection& indices) const;
    std::vector<float> get_FramePositions(const WaveAnalysis::Selection& indices) const;
    // 0: the scores of the voiced periods (in period order), 1: those of all periods.
    std::vector<double> get_TotalDissVector(int selector);

    const std::vector<WaveAnalysis::Period>& periods() const { return periods_; }
    const std::vector<bool>& voiced() const { return voiced_; }
    const WaveAnalysis::Vector& signal() const { return signal_; }
    const WaveAnalysis::Matrix& spectra() const { return spectra_; }
    // How often the spectra were computed: once at construction, again per change of length.
    int spectraComputations() const { return spectraComputations_; }

    static constexpr const char* kIllegalRate = "Your Fs_ or FFTLen are below 1, which is illegal";
    static constexpr const char* kNotFinite =
        "Your Signal contains NaNs or inf values, which is generally considered a bad move";
    static constexpr const char* kSilence =
        "Your Signal is digital silence, which is not particularily useful as wavetable";

private:
    void calc_Spectra(std::uint32_t FFTLen);
    void calc_TotalDiss(const WaveAnalysis::Vector& W);
    WaveAnalysis::Selection selectByTotal(std::uint64_t count, std::uint32_t FFTLen, bool allPeriods);
    std::vector<std::uint64_t> voicedPeriods() const;

    std::vector<WaveAnalysis::Period> periods_;
    WaveAnalysis::Vector totalAll_;
    WaveAnalysis::Vector totalVoiced_;
    std::uint32_t totalsFFTLen_ = 0;
    std::vector<bool> voiced_;
    WaveAnalysis::Vector signal_;
    std::uint32_t Fs_ = 0;
    double tolerance_ = 0.0;
    WaveAnalysis::Matrix spectra_;
    std::int32_t maxFrames_ = 32;
    WaveFFT fft_;
    int spectraComputations_ = 0;
};
