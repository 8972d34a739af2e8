#pragma once

#include <cstddef>
#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioBuffer.h"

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
// ours. Runs on the caller's thread (editor or script); a loader is never shared.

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

class AM_WavLoader
{
public:
    // The wavetable name of the last file read (empty without a name chunk).
    char name[256] = {};
    AM_AudioBuffer audio;

    // UTF-8 path. True when the file was read and `audio` holds its samples.
    bool readWave(const char* path);

    // `samples` holds frameCount * samplesPerFrame floats. True when the complete file is
    // in place; false (logged) leaves whatever was at the path untouched.
    static bool writeWavetableMarker(const AM_WavetableInfo& info, const char* path, const char* name,
                                     const float* samples);

    // The 48 bytes of the "clm " chunk, without a terminating zero.
    static const char kMarkerText[49];
};
