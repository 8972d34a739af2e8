#pragma once

#include <cstdint>
#include <cstring>

// Takes a fuzz input apart byte by byte; past its end every byte is 0.
struct FuzzReader
{
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t byte()
    {
        if (!size) return 0;
        --size;
        return *data++;
    }
    // Mostly small numbers in steps of `step` with a fraction; one time in five any float
    // bit pattern (NaN, infinities, huge and tiny values).
    float number(float step)
    {
        const std::uint8_t kind = byte();
        if (kind < 200) return static_cast<float>(static_cast<std::int8_t>(byte())) * step + byte() / 256.0f;
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | byte();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};
