#pragma once

#include "wavetable/WaveAnalysisControl.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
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
//
// The analysis finds a period wherever it looks, also in noise: a noisy tone can come out
// as cycles of a few hertz that are no cycle of it at all. So the picked periods must
// repeat: each is correlated with the stretch of its length that follows it, and a mean
// correlation (the periods' strength) below kMinPeriodStrength fails the import. Clean and
// moderately noisy tones score above 0.75, the false periods of noisy tones below 0.5.
// Between them, a tone under as much noise again as its own level yields voiced "periods" of
// 4 to 30 Hz that still repeat as well as 0.6, since a long stretch of the tone correlates
// with the next: but the pitch search looks no lower than kLowestPitchHz, where its wide
// search starts, so a voiced period longer than that cycle is one it cannot support, and it
// fails the import too, with its length.
//
// run works on the calling thread, for seconds on a dense recording; WaveImportTask runs it
// on a thread of its own with progress and cancel, as the editor calls it.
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
    double periodStrength = 0.0; // of the picked periods, when analysed
    double longestPeriodHz = 0.0; // the pitch of the longest picked voiced period, when analysed (0: none)
    bool cancelled = false;
};

class WaveImport
{
public:
    static constexpr std::int64_t kLongWave = 10000;
    static constexpr double kTolerance = 0.04;
    static constexpr const char* kNotConvertible = "This wave cannot be converted into a wavetable";
    static constexpr double kMinPeriodStrength = 0.6;
    static constexpr double kLowestPitchHz = 25.0;

    static WaveImportResult run(const AM_AudioBuffer& buffer, const WaveImportSettings& settings) noexcept;
    static WaveImportResult run(const std::vector<float>& samples, std::int32_t sampleRate,
                                const WaveImportSettings& settings) noexcept;

    // The settings as the analysis takes them.
    static std::uint64_t frameCount(int maxFrames);
    static std::uint32_t fftLength(int precision);
    static int mode(int dissimilarity);
};

// One import on a thread of its own. The editor polls progress() (0..1) and finished() from
// its timer and may cancel() at any time; the result is read once finished() is true, or
// from wait(). The destructor cancels and joins.
class WaveImportTask
{
public:
    WaveImportTask(std::vector<float> samples, std::int32_t sampleRate, WaveImportSettings settings);
    ~WaveImportTask();
    WaveImportTask(const WaveImportTask&) = delete;
    WaveImportTask& operator=(const WaveImportTask&) = delete;

    void cancel() { control_.cancelled.store(true, std::memory_order_relaxed); }
    float progress() const { return control_.progress.load(std::memory_order_relaxed); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    const WaveImportResult& wait();

private:
    WaveAnalysis::Control control_;
    WaveImportResult result_;
    std::atomic<bool> finished_{false};
    std::thread worker_;
};
