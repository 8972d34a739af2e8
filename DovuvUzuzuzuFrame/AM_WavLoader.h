#pragma once

#include <cstddef>
#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioBuffer.h"
#include "DovuvUzuzuzuFrame/AM_FFT.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "DovuvUzuzuzuFrame/WaveScriptFilter.h"

#include <memory>
#include <string>
#include <vector>

class AM_WaveScriptBudget;

// WAV files in and out of the wavetable editor and the wave script.
//
// readWave turns a RIFF "WAVE" file into de-interleaved float channels plus the wavetable
// name of our own "osWT" chunk. Every PCM width, 32- and 64-bit float decode; A-law,
// mu-law and extensible files are known by name only and come out as silence of the
// right length. The file is untrusted: chunk sizes are only claims, so only the bytes the
// file really holds are allocated and read, and every failure is a log line and a false
// result with the loader's buffer as it was.
//
// writeWavetableMarker writes a finished wavetable as mono 32-bit float at 44100 Hz with
// the chunks "fmt ", "osWT", "clm " and "data", in that order. The file is laid out beside
// its target and renamed over it only once it is complete, so a failed export never
// destroys the wavetable that had the name before.
//
// RIFF structure goes through libgig's RIFF classes; decoding, scaling and logging are
// ours. Runs on the caller's thread (editor or script); a loader is never shared. A script
// run and the scripts it imports draw on one AM_WaveScriptBudget, and AM_WaveScriptTask
// runs a script on a worker that can be cancelled (AM_WaveScriptTask.h).

// What the caller knows of a wavetable it exports; callers zero it before filling it.
struct AM_WavetableInfo
{
    std::uint32_t checksum = 0;
    std::uint32_t samplesPerFrame = 0;
    std::uint32_t frameCount = 0;
};

// The body of the "osWT" chunk, little-endian.
struct AM_WavetableNameChunk
{
    std::uint32_t checksum;
    std::uint32_t frameCount;
    std::uint32_t samplesPerFrame;
    std::uint32_t zero;
    char name[256];
};
static_assert(sizeof(AM_WavetableNameChunk) == 272);
static_assert(offsetof(AM_WavetableNameChunk, samplesPerFrame) == 8);
static_assert(offsetof(AM_WavetableNameChunk, name) == 16);

// The first 16 bytes of a "fmt " chunk, little-endian.
struct AM_WaveFormatHeader
{
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 24;
};
static_assert(sizeof(AM_WaveFormatHeader) == 16);
static_assert(offsetof(AM_WaveFormatHeader, blockAlign) == 12);

// What one use of readWave may read. A header can claim gigabytes that a wavetable has no
// use for, so a file past any bound is refused from its header, before a sample is read.
// A rate below 1 Hz counts as 44100 Hz for the seconds, as the wave import takes it.
struct AM_WaveReadLimits
{
    std::int64_t maxFrames = 0;
    std::int32_t maxChannels = 0;
    double maxSeconds = 0.0;
    const char* use = ""; // names the use in the refusal

    // The editor's wave import and the wave script's Import: a recording or a wavetable
    // to cut into frames (256 frames of 2048 samples are 12 s at 44.1 kHz).
    static constexpr AM_WaveReadLimits wavetableImport()
    {
        return {std::int64_t(1) << 22, 8, 120.0, "a wavetable import"};
    }
    // A WAV file dropped on a data graph's sample path: a sample the engine plays.
    static constexpr AM_WaveReadLimits dataGraphDrop()
    {
        return {std::int64_t(1) << 25, 8, 600.0, "a data graph's sample"};
    }
};

// Four-character codes of the wave script's choice arguments (Replace is 0).
constexpr std::int32_t waveScriptCode(const char (&c)[5])
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c[0]) << 24 | static_cast<std::uint32_t>(c[1]) << 16 |
                                     static_cast<std::uint32_t>(c[2]) << 8 | static_cast<std::uint32_t>(c[3]));
}

class AM_WavLoader
{
public:
    AM_WavLoader();
    ~AM_WavLoader();
    AM_WavLoader(const AM_WavLoader&) = delete;
    AM_WavLoader& operator=(const AM_WavLoader&) = delete;

    // The wavetable name of the last file read (empty without a name chunk).
    char name[256] = {};
    AM_AudioBuffer audio;

    // --- Wave-script interpreter. A loader is meant for one run; what the run leaves
    // (buffers, info text, settings) is read by the caller afterwards.

    static constexpr std::int32_t kFrameSize = 2048;
    static constexpr std::int32_t kMaxFrames = 256;
    static constexpr std::int32_t kTextCapacity = 256;

    // Result codes of a run besides the commands' own.
    static constexpr std::int32_t kParseFailed = 8;

    // Runs a zero-terminated script with room for maxFrames frames (frameSize must be
    // 2048). 0 on success, 8 when a line does not parse, 15 when the budget's work or time
    // is spent, 16 when it was cancelled, else the failed command's code; on failure
    // infoText holds "Error in Line ..." . progress, when given, is written before every
    // line. Without a budget the run takes one of the default limits for itself.
    std::int32_t runScript(std::int32_t maxFrames, std::int32_t frameSize, const char* text, std::int32_t length,
                           float* progress = nullptr);
    void seedRandom(std::int32_t seed);
    float nextRandom();
    // What the run (and the scripts it imports) may spend; see AM_WaveScriptTask.h.
    std::shared_ptr<AM_WaveScriptBudget> budget;

    // Commands (the settings below are their arguments).
    std::int32_t generateFrames(const char* formula, std::int32_t mode);
    void scriptifyFrame();
    void moveFrames();
    void interpolateFrames();
    void normalizeFrames();
    std::int32_t importFrames();
    std::int32_t exportFrames();
    void curveCommand(std::int32_t id, float morphPosition, std::int32_t morphType);
    void pointCommand(const char* xy, const char* iv, const char* ov, const char* mv, const char* loopStart,
                      const char* loopEnd);
    void loopRegionCommand(const char* startText, const char* endText);
    void fitCurve(std::int32_t id, std::int32_t maxPoints, std::int32_t simplifyTo, std::int32_t maxRounds,
                  float maxError);
    double envelopeAt(double x) const;

    // Reads a script file (its first 16 MiB - 1 bytes) and runs it with room for 256
    // frames; Import and Export then reach files inside the script's folder only.
    bool runScriptFile(const char* path, float* progress = nullptr);
    // The path a script's Import or Export names, or empty (logged) when the name is not
    // a relative path inside the script's folder, or the script came from no file.
    std::string scriptRelativePath(const char* name) const;

    // One loaded file while Import copies from it.
    struct ImportSource
    {
        const float* samples = nullptr;
        std::int64_t totalSamples = 0;
        std::int32_t samplesPerFrame = 0;
        std::int32_t frameCount = 0;
        std::int32_t nestingDepth = 0;
        std::unique_ptr<AM_WavLoader> wave;   // its wave part reads WAV files
        std::unique_ptr<AM_WavLoader> nested; // runs an imported script
        std::shared_ptr<AM_WaveScriptBudget> budget; // the importing run's, handed on
        char message[kTextCapacity] = {};
        std::string path;

        // 0, 1 no such file, 2 unknown extension or unreadable WAV, 5 fewer than 32
        // samples, 9 the imported script failed.
        std::int32_t load(AM_WavetableInfo& description, const std::string& file);
    };
    float* bufferOf(std::int32_t code) const;
    // Frames the current run allocated (0 before any run).
    std::int32_t allocatedFrames() const { return bufferFrames; }

    char scriptName[kTextCapacity] = {};
    float* mainBuffer = nullptr;
    float* aux1Buffer = nullptr;
    float* aux2Buffer = nullptr;
    std::int32_t importDepth = 0;
    char infoText[kTextCapacity] = {};
    std::int32_t frameCount = 256;
    const char* fileName = nullptr;
    std::int32_t blendMode = 0;
    std::int32_t source = 0;
    std::int32_t target = 0;
    std::int32_t start = 0;
    std::int32_t end = 255;
    std::int32_t lowest = 1;
    std::int32_t highest = 1023;
    std::int32_t direction = 0;
    std::int32_t from = 0;
    std::int32_t seed = 0;
    std::int32_t interpolationType = 0;
    std::int32_t weighting = 1;
    float interpolationThreshold = -60.0f;
    std::int32_t snippets = 500;
    std::int32_t metric = 0;
    std::int32_t base = 0;
    float level = 0.0f;
    std::int32_t envelopeCurve = 0;
    float envelopeTimes[8] = {};  // T1 .. T8
    float envelopeLevels[9] = {}; // L0 .. L8
    float frameRandom[kMaxFrames] = {};
    float sampleRandom[kFrameSize] = {};
    std::int32_t maxHarmonics = 32;
    float scriptifyThreshold = -60.0f;
    WaveScriptFilter filters[16];
    std::int32_t filterSlot = 0;
    AM_FFT fft;
    std::uint32_t randomX = 0;
    std::uint32_t randomC = 0;
    float morphPositions[100] = {};
    std::vector<std::unique_ptr<UnoSpline::Array>> curves;
    // The path of the running script file: empty for a script from no file.
    std::string scriptPath;

    // Formula variables of the command being generated, bound by address.
    struct FormulaState
    {
        double phase = 0, table = 0, input = 0, value = 0, yz = 0, index = 0, frame = 0;
        double main = 0, aux1 = 0, aux2 = 0, rand = 0, randf = 0, rands = 0;
    };
    FormulaState formula;

    // UTF-8 path. True when the file was read and `audio` holds its samples; a file whose
    // header passes the limits is refused (logged, readError says why) before it is read.
    bool readWave(const char* path, const AM_WaveReadLimits& limits = AM_WaveReadLimits::wavetableImport());
    // Why the last readWave failed, when it says more than its log lines.
    std::string readError;

    // `samples` holds frameCount * samplesPerFrame floats. True when the complete file is
    // in place; false (logged) leaves whatever was at the path untouched.
    static bool writeWavetableMarker(const AM_WavetableInfo& info, const char* path, const char* name,
                                     const float* samples);

    // The 48 bytes of the "clm " chunk, without a terminating zero.
    static const char kMarkerText[49];

private:
    void releaseBuffers();
    std::int32_t bufferFrames = 0;
};

// Blend modes of the wave script's Blend argument.
namespace WaveBlend
{
constexpr std::int32_t kReplace = 0;
constexpr std::int32_t kAdd = waveScriptCode("add ");
constexpr std::int32_t kSub = waveScriptCode("sub ");
constexpr std::int32_t kMultiply = waveScriptCode("mul ");
constexpr std::int32_t kMultiplyAbs = waveScriptCode("mula");
constexpr std::int32_t kDivide = waveScriptCode("div ");
constexpr std::int32_t kDivideAbs = waveScriptCode("diva");
constexpr std::int32_t kMin = waveScriptCode("min ");
constexpr std::int32_t kMax = waveScriptCode("max ");
} // namespace WaveBlend

// Combines count new values into destination by a blend mode (unknown modes replace).
void blendSamples(float* destination, const float* values, std::int32_t count, std::int32_t mode);
