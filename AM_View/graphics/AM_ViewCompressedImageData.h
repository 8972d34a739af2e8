#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class AM_Context;

// A rendered image kept as runs of its pixels that are not fully transparent.
//
// The modulation-wire views cache their drawn wires this way: a worker draws the wires
// into an offscreen context, the view captures it here, and paint writes the runs back
// instead of drawing the wires again. Mostly transparent images shrink to a fraction of
// their bitmap. Memory only, never written to a file. The owner serialises capture and
// reading (capture may run on its worker thread); nothing here locks.

// Adjacent pixels of one row whose alpha is above 0. Pixels are stored as bytes red,
// green, blue, alpha (the context's word 0xAARRGGBB taken apart).
class AM_ViewPixelRun
{
public:
    // Copies `length` context pixel words. A length of 0 is logged and stores nothing.
    AM_ViewPixelRun(std::int32_t startX, std::int32_t rowY, const std::uint32_t* words, std::uint16_t length);
    virtual ~AM_ViewPixelRun() = default;
    AM_ViewPixelRun(const AM_ViewPixelRun&) = delete;
    AM_ViewPixelRun& operator=(const AM_ViewPixelRun&) = delete;

    std::int32_t startX = 0;
    std::int32_t rowY = 0;
    std::unique_ptr<std::uint8_t[]> pixels; // length x 4 bytes
    std::uint16_t length = 0;

    // Pixel i as the context's word again.
    std::uint32_t wordAt(std::int32_t i) const;
};

class AM_ViewCompressedImageData
{
public:
    // The longest run; a longer stretch of visible pixels is kept as several runs.
    static constexpr std::int32_t kMaxRunLength = 65535;

    AM_ViewCompressedImageData() = default;
    virtual ~AM_ViewCompressedImageData() = default;

    // Replaces the contents by a capture of the context's pixels (state 1 once done).
    // Without a context or a usable buffer the data stays empty with state 0.
    void compressFrom(AM_Context* context);
    // Writes every run back into the target, each pixel replacing the target's word;
    // what lies outside the target is skipped.
    void writeTo(AM_Context& target) const;
    void clear();

    const std::vector<std::unique_ptr<AM_ViewPixelRun>>& getRuns() const { return runs; }
    std::uint16_t getState() const { return state; }
    void setState(std::uint16_t s) { state = s; }

private:
    std::vector<std::unique_ptr<AM_ViewPixelRun>> runs;
    std::uint16_t state = 0;
};
