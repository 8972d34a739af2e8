#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Golden images of drawing tests: small PNG files under tests/data/view/.
//
// A golden holds the bytes of a context buffer as they are: premultiplied blue, green,
// red, alpha, stored as the PNG's colour and alpha channels, so a comparison is exact
// (an image viewer shows translucent pixels darker than they will look composited).
// Pixels are compared per channel within a tolerance. A mismatch writes the actual
// image and a difference image (each channel's difference times 16, opaque) into
// golden-failures/ of the test's working folder. Goldens are written only on request:
// run the test with SARVO_UPDATE_GOLDENS=1 to create or replace them.
namespace GoldenPng
{

struct Image
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels; // rows of `width` words, 0xAARRGGBB
};

bool read(const std::string& path, Image& image, std::string& error);
bool write(const std::string& path, const Image& image, std::string& error);

// A copy of a buffer of `strideWords` words per row.
Image fromBuffer(const std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t strideWords);

// Compares with tests/data/view/<name>.png; every channel of every pixel may differ by
// at most `tolerance`.
::testing::AssertionResult matches(const std::string& name, const Image& actual, std::int32_t tolerance);

} // namespace GoldenPng
