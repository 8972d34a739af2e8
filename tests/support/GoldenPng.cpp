/*
 * Compares a drawn picture with a stored PNG, or replaces that PNG when an environment variable
 * asks for it. The comparison goes from finding the golden's path to reading it, checking its size
 * and then measuring each pixel's four channels. A failure at any of the later steps first saves
 * pictures to look at and adds their paths to the assertion text. Reading and writing use the same
 * byte layout, so a picture that is stored and loaded again compares equal word for word.
 */
#include "support/GoldenPng.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace GoldenPng
{

namespace
{
std::string goldenPath(const std::string& name)
{
    return std::string(SARVO_TEST_DATA) + "/view/" + name + ".png";
}

// Unset, empty and "0" mean no; any other value means yes, even "no".
bool updateRequested()
{
    const char* v = std::getenv("SARVO_UPDATE_GOLDENS");
    return v && *v && std::string(v) != "0";
}

// Returned as int so that two channels can be subtracted without wrapping: 0x80FF4020 at shift 8
// gives 0x40.
int channel(std::uint32_t word, int shift)
{
    return static_cast<int>((word >> shift) & 0xFFu);
}

// Indexes b by a's pixel count, so both must have the same size; matches() checks that before a
// golden gets here.
Image difference(const Image& a, const Image& b)
{
    Image d;
    d.width = a.width;
    d.height = a.height;
    d.pixels.resize(a.pixels.size());
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
    {
        std::uint32_t word = 0xFF000000u;
        for (int shift : {0, 8, 16, 24})
        {
            // A difference of 1 becomes 16 and one of 15 becomes 240; from 16 on it stays at 255,
            // which keeps it from spilling into the next channel.
            const int diff = std::min(255, 16 * std::abs(channel(a.pixels[i], shift) - channel(b.pixels[i], shift)));
            // Alpha differences show in all three colours of an opaque pixel.
            if (shift == 24)
                word |= static_cast<std::uint32_t>(diff) * 0x010101u;
            else
                word |= static_cast<std::uint32_t>(diff) << shift;
        }
        d.pixels[i] = word;
    }
    return d;
}

// Without a golden of the same size there is nothing to subtract, so null leaves out the
// difference image. A picture that cannot be written is only noted in the returned text.
std::string writeFailureImages(const std::string& name, const Image& actual, const Image* golden)
{
    const std::filesystem::path dir = std::filesystem::current_path() / "golden-failures";
    // With the error code a folder that cannot be made does not throw; the writes below then fail
    // and report it.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    const std::string actualPath = (dir / (name + ".actual.png")).string();
    std::ostringstream out;
    out << "\n  actual image: " << actualPath;
    if (!write(actualPath, actual, error)) out << " (not written: " << error << ")";
    if (golden)
    {
        const std::string diffPath = (dir / (name + ".diff.png")).string();
        out << "\n  difference image: " << diffPath;
        if (!write(diffPath, difference(actual, *golden), error)) out << " (not written: " << error << ")";
    }
    return out.str();
}
} // namespace

// A file that cannot be opened leaves the image untouched; one that fails while decoding has
// already given it its size.
bool read(const std::string& path, Image& image, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
    {
        error = png.message;
        return false;
    }
    // Set between the two calls: the first fills in the file's own format, the second converts to
    // the one found here.
    png.format = PNG_FORMAT_BGRA; // the bytes of a little-endian 0xAARRGGBB word
    image.width = static_cast<std::int32_t>(png.width);
    image.height = static_cast<std::int32_t>(png.height);
    image.pixels.assign(static_cast<std::size_t>(png.width) * png.height, 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
    {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool write(const std::string& path, const Image& image, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_BGRA;
    // Row stride 0 means rows without padding, as Image keeps them.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr))
    {
        error = png.message;
        return false;
    }
    return true;
}

Image fromBuffer(const std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t strideWords)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The stride counts words, not bytes, and padding is dropped: with width 3 and stride 4, row 2
    // is read from word 8 and lands at word 6.
    for (std::int32_t y = 0; y < height; ++y)
        std::copy_n(pixels + static_cast<std::ptrdiff_t>(y) * strideWords, width,
                    image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
    return image;
}

::testing::AssertionResult matches(const std::string& name, const Image& actual, std::int32_t tolerance)
{
    const std::string path = goldenPath(name);
    std::string error;
    // Returns before any golden is read, so an update run passes whatever the picture shows.
    if (updateRequested())
    {
        if (!write(path, actual, error)) return ::testing::AssertionFailure() << "cannot write " << path << ": " << error;
        return ::testing::AssertionSuccess() << "golden written: " << path;
    }
    Image golden;
    if (!read(path, golden, error))
        return ::testing::AssertionFailure() << "no golden " << path << " (" << error
                                             << "); run with SARVO_UPDATE_GOLDENS=1 to create it"
                                             << writeFailureImages(name, actual, nullptr);
    // Must come before the loop, which uses one index for both pictures.
    if (golden.width != actual.width || golden.height != actual.height)
        return ::testing::AssertionFailure() << "golden " << path << " is " << golden.width << " x " << golden.height
                                             << ", the image " << actual.width << " x " << actual.height
                                             << writeFailureImages(name, actual, nullptr);
    std::int32_t mismatched = 0;
    int worst = 0;
    std::size_t firstBad = 0;
    for (std::size_t i = 0; i < golden.pixels.size(); ++i)
    {
        int d = 0;
        for (int shift : {0, 8, 16, 24})
            d = std::max(d, std::abs(channel(golden.pixels[i], shift) - channel(actual.pixels[i], shift)));
        // d is the pixel's largest channel difference, so a pixel counts once however many
        // channels are off.
        if (d > tolerance)
        {
            if (mismatched++ == 0) firstBad = i;
            worst = std::max(worst, d);
        }
    }
    if (mismatched == 0) return ::testing::AssertionSuccess();
    // A mismatch was found, so the width is not zero. At width 48, index 100 is reported as (4,
    // 2).
    const auto w = static_cast<std::size_t>(golden.width);
    std::ostringstream out;
    out << std::hex << std::uppercase << "golden " << path << ": " << std::dec << mismatched
        << " pixels differ by more than " << tolerance << " (at most " << worst << "), the first at ("
        << firstBad % w << ", " << firstBad / w << "): golden 0x" << std::hex << golden.pixels[firstBad]
        << ", actual 0x" << actual.pixels[firstBad];
    return ::testing::AssertionFailure() << out.str() << writeFailureImages(name, actual, &golden);
}

} // namespace GoldenPng
