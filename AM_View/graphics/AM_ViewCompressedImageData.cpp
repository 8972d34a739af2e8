/*
 * Stores a context's bitmap as runs of pixels with nonzero alpha and writes them back into a
 * bitmap. compressFrom scans each row from left to right and hands every visible stretch to an
 * AM_ViewPixelRun, which splits the words into bytes; writeTo joins them again through wordAt.
 * Transparent pixels are not stored, so writing back leaves the target's words at those places as
 * they were.
 */
#include "AM_View/graphics/AM_ViewCompressedImageData.h"

#include "AM_View/graphics/AM_Context.h"
#include "ObjectLibrary/AM_STD_Log.h"

AM_ViewPixelRun::AM_ViewPixelRun(std::int32_t x, std::int32_t y, const std::uint32_t* words, std::uint16_t n)
    : startX(x), rowY(y)
{
    // length stays 0 and pixels stays null here, so wordAt answers 0 for every index.
    if (n == 0 || !words)
    {
        AM_STD::logPrintf("error: AM_ViewPixelRun::AM_ViewPixelRun -> dataLengthInPixels == 0 (start x %d)",
                          x);
        return;
    }
    length = n;
    pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(n) * 4u);
    for (std::size_t i = 0; i < n; ++i)
    {
        // The word 0x80FF4020 is stored as the bytes FF, 40, 20, 80.
        const std::uint32_t w = words[i];
        pixels[i * 4 + 0] = static_cast<std::uint8_t>(w >> 16);
        pixels[i * 4 + 1] = static_cast<std::uint8_t>(w >> 8);
        pixels[i * 4 + 2] = static_cast<std::uint8_t>(w);
        pixels[i * 4 + 3] = static_cast<std::uint8_t>(w >> 24);
    }
}

std::uint32_t AM_ViewPixelRun::wordAt(std::int32_t i) const
{
    if (i < 0 || i >= length) return 0;
    const std::uint8_t* p = pixels.get() + static_cast<std::size_t>(i) * 4u;
    return (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
           (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}

void AM_ViewCompressedImageData::clear()
{
    runs.clear();
    state = 0;
}

void AM_ViewCompressedImageData::compressFrom(AM_Context* context)
{
    clear();
    if (!context) return;
    AM_BitmapAccess a;
    context->bitmapAccess(a, 0, "compressedImage");
    // The stride counts pixel words, not bytes, because the row address comes from arithmetic on
    // 32-bit pointers.
    if (!a.pixels || a.width < 1 || a.height < 1 || a.stride < a.width) return;
    for (std::int32_t y = 0; y < a.height; ++y)
    {
        const std::uint32_t* row =
            a.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(a.stride);
        std::int32_t pending = 0; // visible pixels before x not yet in a run
        auto close = [&](std::int32_t end)
        {
            // end is exclusive: with 3 pending pixels and end 10 the run covers x 7 to 9. pending
            // never exceeds kMaxRunLength, so it fits 16 bits.
            runs.push_back(std::make_unique<AM_ViewPixelRun>(end - pending, y, row + (end - pending),
                                                             static_cast<std::uint16_t>(pending)));
            pending = 0;
        };
        for (std::int32_t x = 0; x < a.width; ++x)
        {
            if ((row[x] >> 24) > 0)
            {
                // A full run is stored and the stretch goes on in the next one.
                if (pending == kMaxRunLength) close(x);
                ++pending;
            }
            else if (pending > 0)
                close(x);
        }
        // A stretch that reaches the right edge meets no transparent pixel to end it.
        if (pending > 0) close(a.width);
    }
    state = 1;
}

void AM_ViewCompressedImageData::writeTo(AM_Context& target) const
{
    AM_BitmapAccess a;
    target.bitmapAccess(a, 2, "compressedImage");
    if (!a.pixels || a.width < 1 || a.height < 1 || a.stride < a.width) return;
    for (const auto& run : runs)
    {
        if (run->rowY < 0 || run->rowY >= a.height) continue;
        std::uint32_t* row =
            a.pixels + static_cast<std::size_t>(run->rowY) * static_cast<std::size_t>(a.stride);
        for (std::int32_t i = 0; i < run->length; ++i)
        {
            // Added in 64 bits so that startX + i cannot overflow before the range test.
            const std::int64_t x = static_cast<std::int64_t>(run->startX) + i;
            if (x >= 0 && x < a.width) row[x] = run->wordAt(i);
        }
    }
}
