#include "AM_View/Software/AM_PngDecoder.h"

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <string>

#include <png.h>

#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
std::atomic<std::int64_t> decoded{0};

// The largest image decoded: 64 million pixels (8192 x 8192), 256 MB of pixels. A header
// may claim any size in a few bytes, and the pixel vector is made before the rows are read.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

struct ReadState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    // The whole file, read through the data folder's checks before libpng sees a byte.
    std::string bytes;
    std::size_t offset = 0;
    // Why the decoding stopped, for the log: the first of libpng's errors or our own.
    std::string reason;
    ~ReadState()
    {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* st = static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > st->bytes.size() - st->offset)
    {
        st->reason = "truncated: the file ends after " + std::to_string(st->bytes.size()) + " bytes";
        png_error(png, "truncated");
    }
    std::memcpy(out, st->bytes.data() + st->offset, length);
    st->offset += length;
}

// libpng's errors long-jump back to decodeInto, where the file's name is logged with the
// first error's text; libpng would print its texts and warnings on standard error.
[[noreturn]] void jumpBack(png_structp png, png_const_charp message)
{
    auto* st = static_cast<ReadState*>(png_get_error_ptr(png));
    if (st && st->reason.empty()) st->reason = message && *message ? message : "libpng error";
    png_longjmp(png, 1);
}
void ignoreWarning(png_structp, png_const_charp) {}

// No pixels, or more than an image may have; empty for a size the decoder takes.
std::string sizeProblem(std::uint32_t w, std::uint32_t h)
{
    const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (w == 0 || h == 0) return size + ", none to show";
    if (static_cast<std::uint64_t>(w) * h > kMaxPixels)
        return size + ", more than the " + std::to_string(kMaxPixels) + " an image may have";
    return {};
}

std::uint32_t bigEndian32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v = v << 8 | static_cast<std::uint8_t>(b[at + k]);
    return v;
}

// What the header (the IHDR chunk every PNG starts with) says that the decoder refuses: no
// pixels, more pixels than an image may have, or a bit depth its colour type does not allow.
// Read before libpng, which would first look for the image data and name the file only as
// truncated when a bare header claims a huge size. Empty when the header passes, or when
// there is none to read (libpng then says what is wrong).
std::string headerProblem(const std::string& b)
{
    if (b.size() < 26 || b.compare(12, 4, "IHDR") != 0) return {};
    const std::uint32_t w = bigEndian32(b, 16), h = bigEndian32(b, 20);
    const int depth = static_cast<std::uint8_t>(b[24]), colourType = static_cast<std::uint8_t>(b[25]);
    if (std::string size = sizeProblem(w, h); !size.empty()) return size;
    const bool depthFits = depth == 8 || (depth == 16 && colourType != 3) ||
                           ((depth == 1 || depth == 2 || depth == 4) && (colourType == 0 || colourType == 3));
    const bool knownType =
        colourType == 0 || colourType == 2 || colourType == 3 || colourType == 4 || colourType == 6;
    if (!knownType) return "colour type " + std::to_string(colourType) + ", which PNG does not have";
    if (!depthFits)
        return "bit depth " + std::to_string(depth) + ", which colour type " + std::to_string(colourType) +
               " does not allow";
    return {};
}

// Everything libpng touches between setjmp and the jump back lives in the caller, so no
// destructor is skipped by the jump.
bool decodeInto(ReadState& st, double screenGamma, std::vector<std::uint8_t>& out, png_uint_32& w, png_uint_32& h,
                std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(st.png))) return false;
    png_set_read_fn(st.png, &st, readFromMemory);
    png_read_info(st.png, st.info);
    int depth = 0;
    int colourType = 0;
    png_get_IHDR(st.png, st.info, &w, &h, &depth, &colourType, nullptr, nullptr, nullptr);
    st.reason = sizeProblem(w, h);
    if (!st.reason.empty()) return false;

    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(st.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(st.png);
    if (depth == 16) png_set_strip_16(st.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(st.png);
    if (png_get_valid(st.png, st.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(st.png);
    else if (!(colourType & PNG_COLOR_MASK_ALPHA))
        png_set_filler(st.png, 0xFF, PNG_FILLER_AFTER);

    double fileGamma = 0.45455;
    int intent = 0;
    if (!png_get_sRGB(st.png, st.info, &intent)) png_get_gAMA(st.png, st.info, &fileGamma);
    png_set_gamma(st.png, screenGamma, fileGamma);
    // Blue first, alpha last: the order of our pixel maps.
    png_set_bgr(st.png);
    png_read_update_info(st.png, st.info);
    if (png_get_rowbytes(st.png, st.info) != static_cast<std::size_t>(w) * 4u)
    {
        st.reason = "bit depth " + std::to_string(depth) + " of colour type " + std::to_string(colourType) +
                    " does not come out as 8-bit BGRA";
        return false;
    }

    out.resize(static_cast<std::size_t>(w) * 4u * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = out.data() + static_cast<std::size_t>(y) * w * 4u;
    png_read_image(st.png, rows.data());
    png_read_end(st.png, nullptr);
    return true;
}
} // namespace

namespace AM_PngDecoder
{
std::mutex& imageLock()
{
    static std::mutex lock;
    return lock;
}

std::int64_t decodeCount()
{
    return decoded.load();
}

bool decodePngFile(const std::string& path, double screenGamma, std::vector<std::uint8_t>& out, std::int32_t& width,
                   std::int32_t& height, std::int32_t& strideBytes, bool premultiply)
{
    std::lock_guard<std::mutex> guard(imageLock());
    out.clear();
    width = height = strideBytes = 0;
    ReadState st;
    std::string reason;
    if (!AM_RegularFile::read(std::filesystem::u8path(path), AM_RegularFile::kImageBound, st.bytes, reason))
    {
        AM_STD::logPrintf("Can't open '%s': %s", path.c_str(), reason.c_str());
        return false;
    }
    st.reason = headerProblem(st.bytes);
    if (!st.reason.empty())
    {
        AM_STD::logPrintf("problem reading '%s': %s", path.c_str(), st.reason.c_str());
        return false;
    }
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, jumpBack, ignoreWarning);
    if (st.png) st.info = png_create_info_struct(st.png);
    if (!st.png || !st.info) return false;
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    std::vector<png_bytep> rows;
    if (!decodeInto(st, screenGamma, out, w, h, rows))
    {
        out.clear();
        AM_STD::logPrintf("problem reading '%s': %s", path.c_str(), st.reason.c_str());
        return false;
    }
    if (premultiply)
        for (std::size_t i = 0; i + 3 < out.size(); i += 4)
        {
            const unsigned a = out[i + 3];
            for (int k = 0; k < 3; ++k)
                out[i + k] = static_cast<std::uint8_t>((out[i + k] * a + 127) / 255);
        }
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    strideBytes = width * 4;
    ++decoded;
    return true;
}
} // namespace AM_PngDecoder
