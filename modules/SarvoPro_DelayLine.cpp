/*
 * Manages circular sample lines, over a caller's block or their own heap storage, and bounds their
 * read offset. Both set-up paths go through attach, which drops the former storage and sets the
 * mask that the header's read and write wrap with. Two helpers serve the kernels: one turns a
 * process record and module entry into channel pointers, the other zeroes unusable floats.
 */
#include "modules/SarvoPro_DelayLine.h"

#include <cmath>
#include <cstring>
#include <new>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/CircuitModule.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

void SarvoPro_DelayLine::attach(float* storage, std::int32_t capacity)
{
    release();
    data = storage;
    size = capacity;
    mask = capacity - 1;
    length = mask;
    writePos = 0;
    owns = 0;
    lastAlert = -1;
}

bool SarvoPro_DelayLine::allocate(std::int32_t capacity)
{
    release();
    float* storage = new (std::nothrow) float[static_cast<std::size_t>(capacity)];
    if (!storage) return false;
    attach(storage, capacity);
    // attach has just set owns to 0, so ownership is marked after it; marked earlier, the array
    // would never be freed.
    owns = 1;
    clear();
    return true;
}

void SarvoPro_DelayLine::release()
{
    if (owns && data) delete[] data;
    data = nullptr;
    owns = 0;
    size = 0;
    mask = 0;
    length = 0;
    writePos = 0;
}

void SarvoPro_DelayLine::clear()
{
    if (data) std::memset(data, 0, static_cast<std::size_t>(size) * sizeof(float));
}

void SarvoPro_DelayLine::setLength(std::int32_t requested)
{
    if (requested >= mask)
    {
        // Only extreme sample rates get here; one line per new request keeps the audio
        // thread from writing the log every slice.
        if (requested > mask && requested != lastAlert)
        {
            lastAlert = requested;
            AM_RealtimeLog::post("ALERT! sampleDelay::set(): inLen (%d) >= mask (%d)", requested, mask);
        }
        // At length == mask, read() lands on the slot about to be overwritten, the oldest sample;
        // one more would wrap to the newest.
        requested = mask;
    }
    length = requested < 0 ? 0 : requested;
}

namespace SarvoPro_Effects
{
SarvoPro_EffectSlice sliceOf(const AM_ProcessRecord& record, const CircuitModule& entry,
                             std::int32_t firstSubBlock)
{
    SarvoPro_EffectSlice io;
    io.sampleRate = record.sampleRate;
    io.inverseRate = record.sampleRate > 0.0f ? 1.0f / record.sampleRate : 0.0f;
    io.tempo = record.tempo;
    float* in = record.scratch + 64 * entry.inputOffset + 16 * firstSubBlock;
    float* out = record.scratch + 64 * entry.outputOffset + 16 * firstSubBlock;
    io.inL = in;
    io.inR = in + 64;
    io.outL = out;
    io.outR = out + 64;
    return io;
}

float sanitize(float x)
{
    // isnormal is also false for zero, which comes out as zero anyway.
    return std::isnormal(x) ? x : 0.0f;
}
} // namespace SarvoPro_Effects
