#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AM_AudioBuffer;

// The editor's wave import up to the curves: from a WAV file's samples to the frames the
// spline editor fits one curve each to.
//
// The first channel is scaled to a peak of 1. Up to kLongWave samples it is one frame as it
// is (a single cycle drawn or rendered elsewhere); a longer wave goes through WaveAnalyzer
// with the editor's settings, and its frames come back ordered by where they lie in the
// recording (position 0..100). Any failure of the analysis is caught here: the result then
// says the wave could not be converted, with the reason, and holds no frames.
struct WaveImportSettings
{
    int maxFrames = 10;      // "Max Frames": 2..16
    int precision = 2;       // Low, Medium, High, Extreme: FFT length 256 << precision
    bool pitchOrAll = false; // "PitchOrAll": every period is a candidate, not only voiced ones
    int dissimilarity = 0;   // Total, Blockwise, Sequential, Recursive, MiddlePoint
};

struct WaveImportFrame
{
    std::vector<double> samples;
    int position = 0; // 0..100 through the recording
};

struct WaveImportResult
{
    bool ok = false;
    bool analysed = false;
    std::vector<WaveImportFrame> frames;
    std::string error; // why the wave could not be converted
};

class WaveImport
{
public:
    static constexpr std::int64_t kLongWave = 10000;
    static constexpr double kTolerance = 0.04;
    static constexpr const char* kNotConvertible = "This wave cannot be converted into a wavetable";

    static WaveImportResult run(const AM_AudioBuffer& buffer, const WaveImportSettings& settings) noexcept;
    static WaveImportResult run(const std::vector<float>& samples, std::int32_t sampleRate,
                                const WaveImportSettings& settings) noexcept;

    // The settings as the analysis takes them.
    static std::uint64_t frameCount(int maxFrames);
    static std::uint32_t fftLength(int precision);
    static int mode(int dissimilarity);
};
