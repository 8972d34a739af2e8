#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// PNG files into 32-bit pixels, bytes blue, green, red, alpha per pixel, top row first.
//
// Palette, grey, 16-bit and alpha-less files are widened by libpng while it reads, so the
// rows always land in the output vector of width x 4 x height bytes. Colours are gamma
// corrected from the file's gamma (sRGB counts as 0.45455, as does a file without gAMA)
// to the given screen gamma. Decoding holds the process-wide image lock, so decoding from
// the image-loader thread and from the GUI thread never overlaps.
namespace AM_PngDecoder
{
std::mutex& imageLock();

// True on success. A file that cannot be opened logs "Can't open '%s'", a broken one
// "problem reading '%s'"; the outputs are then left empty.
bool decodePngFile(const std::string& path, double screenGamma, std::vector<std::uint8_t>& out,
                   std::int32_t& width, std::int32_t& height, std::int32_t& strideBytes, bool premultiply);

// How many files were decoded successfully in this process (for tests and benchmarks).
std::int64_t decodeCount();
} // namespace AM_PngDecoder
