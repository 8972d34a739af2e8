/*
 * Writes small PNG files through libpng from samples held in memory, reporting failure as false.
 * The ramp writer only fills in a description and hands it to the general writer, which checks the
 * sample count before it touches the disk.
 */
#include "AM_View/Software/PngFixtures.h"

#include <cstdio>

#include <png.h>

namespace PngFixtures
{
namespace
{
std::int32_t channels(std::int32_t colourType)
{
    switch (colourType)
    {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}
} // namespace

bool write(const std::string& path, const File& file)
{
    // Bytes in one row without padding: 5 RGB pixels at depth 16 take 5 * 3 * 2 = 30.
    const std::size_t rowBytes =
        static_cast<std::size_t>(file.width) * channels(file.colourType) * (file.bitDepth == 16 ? 2 : 1);
    // Checked before opening, so a mismatch neither creates nor truncates the file.
    if (file.samples.size() != rowBytes * file.height) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // libpng reports errors by jumping back here with a nonzero value, which skips the writing and
    // falls through to the cleanup.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok)
    {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(file.width), static_cast<png_uint_32>(file.height),
                     file.bitDepth, file.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (file.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        if (file.gamma > 0.0) png_set_gAMA(png, info, file.gamma);
        png_write_info(png, info);
        for (std::int32_t y = 0; y < file.height; ++y)
            png_write_row(png, file.samples.data() + rowBytes * static_cast<std::size_t>(y));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

bool writeRamp(const std::string& path, std::int32_t w, std::int32_t h, std::uint8_t alpha)
{
    File s;
    s.width = w;
    s.height = h;
    // The casts wrap at 256: x = 37 gives 259, stored as 3.
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            s.samples.insert(s.samples.end(), {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                                               static_cast<std::uint8_t>(x + y), alpha});
    return write(path, s);
}
} // namespace PngFixtures
