#pragma once

#include <cstdint>

// A delay line on a power-of-two ring. The AAX wrapper keeps one per host channel to
// delay the input of a bypassed engine by the engine's base latency, so that bypassing
// does not shift the signal against what the host compensates for.
//
// `set(n)` delays by exactly n samples (0 passes the input straight through), at most
// size - 1. Runs on the audio thread: no allocation after construction, diagnostics go
// through the render log.
class AM_SampleDelay
{
public:
    // `size` must be a power of two; anything else is rounded up to one.
    explicit AM_SampleDelay(std::int32_t size);
    ~AM_SampleDelay();
    AM_SampleDelay(const AM_SampleDelay&) = delete;
    AM_SampleDelay& operator=(const AM_SampleDelay&) = delete;

    void set(std::int32_t inputLength);
    std::int32_t getDelay() const { return delay; }
    std::int32_t getSize() const { return size; }

    float process(float input)
    {
        buffer[writeIndex] = input;
        const float output = buffer[(writeIndex - delay) & mask];
        writeIndex = (writeIndex + 1) & mask;
        return output;
    }
    // `count` samples through the line; `in` and `out` may be the same buffer.
    void process(const float* in, float* out, std::int32_t count);
    // Feeds samples without reading, so a later `process` continues seamlessly.
    void push(const float* in, std::int32_t count);
    void clear();

    bool active = true;

private:
    float* buffer = nullptr;
    std::int32_t delay;
    std::int32_t size;
    std::int32_t mask;
    std::int32_t writeIndex = 0;
};
