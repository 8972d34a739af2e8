#pragma once

// Power-of-two delay lines of the effect modules, and the view of one processing slice that
// the effects render.
//
// Delay lines: the long lines of the chorus, delay and plate reverb live in one shared block
// that the framework owns (getSharedMemory, main thread, before processing); a line only
// points into it. Short lines (the delay's diffusers) own their storage, taken at prepare
// time, never while rendering. Reads and writes are masked index arithmetic, so the inner
// loops have no branch and no division.
//
// Slice view: an effect kernel renders in place on one stereo pair of the slice buffers.
// The view carries what the kernel needs of the engine's process record: the rates, the
// tempo and the four channel pointers at the slice start; tests and benchmarks hand their
// own buffers to the same code.

#include <cstdint>

struct AM_ProcessRecord;
struct CircuitModule;

class SarvoPro_DelayLine
{
public:
    float* data = nullptr;
    std::int32_t length = 0; // the read offset
    std::int32_t size = 0;
    std::int32_t mask = 0;
    std::int32_t writePos = 0;
    std::int32_t owns = 0;
    std::int32_t lastAlert = -1; // the last request that hit the mask, logged once

    // A line over caller storage of `capacity` samples (a power of two): length and mask
    // capacity - 1, write position 0.
    void attach(float* storage, std::int32_t capacity);
    // A line over its own zeroed storage; false when the storage cannot be had.
    bool allocate(std::int32_t capacity);
    void release();
    void clear();

    // Limits the request to the mask; a request above it is logged once per new value.
    void setLength(std::int32_t requested);

    // The value written length + 1 samples ago, read before this sample's write.
    float read() const { return data[(mask - length + writePos) & mask]; }
    float readAt(std::int32_t offset) const { return data[(mask - offset + writePos) & mask]; }
    // Tap t after this sample's write: the value written t samples before the latest one.
    float tap(std::int32_t t) const { return data[(writePos + mask - t) & mask]; }
    void write(float x)
    {
        data[writePos & mask] = x;
        writePos = (writePos + 1) & mask;
    }
};

struct SarvoPro_EffectSlice
{
    float sampleRate = 48000.0f;
    float inverseRate = 1.0f / 48000.0f;
    double tempo = 120.0;
    const float* inL = nullptr;
    const float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
};

namespace SarvoPro_Effects
{
// The slice view of a main-circuit module entry: its input and output pairs in the record's
// slice buffers (channel c at 64 c, sub-block k at sample 16 k), the rate and the tempo.
SarvoPro_EffectSlice sliceOf(const AM_ProcessRecord& record, const CircuitModule& entry,
                             std::int32_t firstSubBlock);

// Zero for denormal, infinite and not-a-number values.
float sanitize(float x);
} // namespace SarvoPro_Effects
