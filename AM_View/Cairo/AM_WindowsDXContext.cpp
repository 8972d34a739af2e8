/*
 * Supplies the fonts, brush, bitmaps, log lines and text conversions that device drawing rests on.
 * applyDXFont asks selectFont for a description, which registers the font file and reads family,
 * weight and slant from its first face; a changed description empties the text caches in
 * AM_DXState. setDXFontFolder just marks the font invalid, so applyDXFont has to run again before
 * the new folder takes effect. Log flags and registered fonts belong to the process, while caches
 * and the brush belong to one state record.
 */
#include "AM_View/Cairo/AM_WindowsDXContext.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/x11/AM_XcbConnection.h"

using namespace d2d;

AM_RendererRuntime& AM_RendererRuntime::get()
{
    // Built on the first call and shared from then on, so a DPI set through one caller is seen by
    // all others.
    static AM_RendererRuntime runtime;
    return runtime;
}

AM_WindowDpiInfo AM_RendererRuntime::queryWindowDpi(std::uint32_t) const
{
    return dpi;
}

AM_GraphicsAdapterInfo AM_RendererRuntime::queryAdapters(std::uint32_t) const
{
    return adapters;
}

std::uint64_t AM_DXFnv1a(std::string_view bytes)
{
    // The standard FNV-1a start value and, below, its prime. The xor comes before the
    // multiplication, and the product wraps modulo 2^64 as the algorithm expects.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

AM_DXKey& AM_DXKey::addUtf16(std::string_view utf8)
{
    // The converter reads up to a terminating zero, which a string_view need not have, so the view
    // is copied into a string first.
    const std::u16string wide = AM_DXUtf8ToWide(std::string(utf8).c_str());
    return raw(wide.data(), wide.size() * sizeof(char16_t));
}

AM_DXState::~AM_DXState()
{
    // Text objects first, then the device objects they were made beside.
    dwrite.reset();
    textFormats.clear();
    textLayouts.clear();
    geometries.clear();
    solidBrush.reset();
    currentTarget.reset();
    factory.reset();
}

bool AM_DXState::ensureDWrite()
{
    // A failure leaves the pointer null, so the next call tries again.
    if (!dwrite && FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, &dwrite)))
        dwrite.reset();
    return dwrite != nullptr;
}

void AM_DXState::clearTextCaches()
{
    textFormats.clear();
    textLayouts.clear();
}

// ---- Settings lines ---------------------------------------------------------------------

namespace
{
// Slot 0 is the hybrid renderer and slot 1 the native one; contexts of the same renderer share a
// slot.
bool settingsLogged[2] = {false, false};
bool fontFallbackLogged[2] = {false, false};
} // namespace

const char* AM_DXDpiMode(float dpiScale, float contextScale)
{
    // A scale within one percent of 1 counts as unscaled. Above that, a monitor at 1.5 with a
    // context at 1.5 is host-physical, since 1.5 is at least 1.47; with a context at 1.0 it is
    // host-logical.
    if (dpiScale <= 1.01f)
        return "standard";
    // The host works in physical pixels when the context itself is scaled up to (nearly)
    // the monitor's scale; a context at 1.0 on a barely scaled monitor is logical.
    return contextScale > 1.01f && contextScale >= 0.98f * dpiScale ? "host-physical" : "host-logical";
}

const char* AM_DXPlatformName(std::int32_t major, std::int32_t minor)
{
    // The tests run from newest to oldest, so 6.3 stops at win8.1. The runtime's default of 0.0
    // passes them all and ends as plain "windows".
    if (major >= 10)
        return "win10+";
    if (major == 6 && minor >= 3)
        return "win8.1";
    if (major == 6 && minor == 2)
        return "win8";
    if (major == 6 && minor == 1)
        return "win7";
    return "windows";
}

void resetDirect2DLogOnce()
{
    settingsLogged[0] = settingsLogged[1] = false;
    fontFallbackLogged[0] = fontFallbackLogged[1] = false;
}

void logDirect2DSettings(AM_DXRenderer renderer, std::uint32_t window, float contextScale)
{
    bool& logged = settingsLogged[renderer == AM_DXRenderer::Native ? 1 : 0];
    if (logged)
        return;
    logged = true; // set first: a line that fails to write is not tried every frame
    const AM_RendererRuntime& runtime = AM_RendererRuntime::get();
    const AM_WindowDpiInfo dpi = runtime.queryWindowDpi(window);
    const AM_GraphicsAdapterInfo gpu = runtime.queryAdapters(window);
    const bool native = renderer == AM_DXRenderer::Native;
    const char* name = native ? "dx2d" : "dxhybrid";
    const char* platform = AM_DXPlatformName(runtime.versionMajor, runtime.versionMinor);
    const char* mode = AM_DXDpiMode(dpi.scale, contextScale);
    // One number is printed when both axes agree, such as dpi=96, and a pair such as dpi=96/120
    // when they differ.
    if (dpi.dpiX == dpi.dpiY)
        AM_STD::logPrintf("DX2D settings renderer=%s platform=%s dpi=%u dpiScale=%.2f dpiMode=%s dpiAware=%s "
                          "rtType=%s nativeWindow=%d nativeOffscreen=%d perf=v4",
                          name, platform, dpi.dpiX, double(dpi.scale), mode, dpi.awareness.c_str(), "default", 1,
                          native ? 1 : 0);
    else
        AM_STD::logPrintf("DX2D settings renderer=%s platform=%s dpi=%u/%u dpiScale=%.2f dpiMode=%s dpiAware=%s "
                          "rtType=%s nativeWindow=%d nativeOffscreen=%d perf=v4",
                          name, platform, dpi.dpiX, dpi.dpiY, double(dpi.scale), mode, dpi.awareness.c_str(),
                          "default", 1, native ? 1 : 0);
    const char* monitor = gpu.monitorDescription.empty() ? "-" : gpu.monitorDescription.c_str();
    // The largest adapter is left out when it is unknown or has the same description as the
    // monitor's own.
    if (gpu.largestDescription.empty() || gpu.largestDescription == gpu.monitorDescription)
        AM_STD::logPrintf("DX2D gpu monitor='%s' vendor=0x%x dedicatedMB=%u adapters=%d", monitor, gpu.monitorVendor,
                          gpu.monitorDedicatedMB, gpu.adapterCount);
    else
        AM_STD::logPrintf("DX2D gpu monitor='%s' vendor=0x%x dedicatedMB=%u adapters=%d largest='%s' "
                          "largestVendor=0x%x largestDedicatedMB=%u",
                          monitor, gpu.monitorVendor, gpu.monitorDedicatedMB, gpu.adapterCount,
                          gpu.largestDescription.c_str(), gpu.largestVendor, gpu.largestDedicatedMB);
}

// ---- Fonts ------------------------------------------------------------------------------

namespace
{
std::size_t registrations = 0;

std::unordered_set<std::uint64_t>& privateFonts()
{
    static std::unordered_set<std::uint64_t> paths;
    return paths;
}

std::uint64_t pathKey(const std::string& path)
{
    const std::u16string wide = AM_DXUtf8ToWide(path.c_str());
    // The hash runs over the raw UTF-16 code units, two bytes for each.
    return AM_DXFnv1a(std::string_view(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
}

std::string fallbackFontFile(const std::string& folder)
{
    if (folder.empty())
        return {};
    std::string reason;
    const std::filesystem::path vera = std::filesystem::path(folder) / "Vera.ttf";
    // The reason is dropped here: an unusable file gives an empty path, which selectFont answers
    // with the default family.
    return AM_RegularFile::check(vera, AM_RegularFile::kFontBound, reason) ? vera.string() : std::string();
}
} // namespace

bool registerPrivateFont(const std::string& path)
{
    const std::uint64_t key = pathKey(path);
    // A path registered before returns here, without a second look at the file.
    if (privateFonts().count(key))
        return true;
    // fontconfig opens the file itself: a pipe or a device there would stall or flood it.
    std::string reason;
    if (!AM_RegularFile::check(path, AM_RegularFile::kFontBound, reason))
    {
        // A missing file falls back to the default family without a word, as before.
        if (reason.find("No such file") == std::string::npos)
            AM_STD::logPrintf("ERROR(DX2D): font '%s' is not read: %s", path.c_str(), reason.c_str());
        return false;
    }
    if (!AddPrivateFontFile(path))
        return false;
    // Recorded after the font was accepted, so a path that failed is tried again on the next
    // request.
    privateFonts().insert(key);
    ++registrations;
    return true;
}

std::size_t privateFontRegistrations()
{
    return registrations;
}

std::int32_t AM_DXClampWeight(std::int32_t weight)
{
    // A weight of 0 becomes 1 and 1200 becomes 999.
    return std::clamp(weight, 1, 999);
}

AM_DXFontDescription selectFont(AM_DXRenderer renderer, IDWriteFactory* dwrite, const std::string& fontFile,
                                const std::string& fontFolder)
{
    const AM_DXFontDescription fallback;
    // A named file wins even if it later proves unreadable; the folder is searched just when no
    // file is named.
    const std::string path = !fontFile.empty() ? fontFile : fallbackFontFile(fontFolder);
    if (path.empty())
    {
        bool& logged = fontFallbackLogged[renderer == AM_DXRenderer::Native ? 1 : 0];
        if (!logged)
        {
            logged = true;
            AM_STD::logPrintf("DX2D font selection: no font path available, using family fallback '%s'",
                              fallback.family.c_str());
        }
        return fallback;
    }
    if (!dwrite)
        return fallback;
    // Registered before the family name is taken from the file, because a private font can be
    // found by name only once it is registered.
    registerPrivateFont(path);
    Ref<IDWriteFontFile> file;
    if (FAILED(dwrite->CreateFontFileReference(path, &file)) || !file)
        return fallback;
    bool supported = false;
    DWRITE_FONT_FACE_TYPE type = DWRITE_FONT_FACE_TYPE_UNKNOWN;
    std::uint32_t faces = 0;
    if (FAILED(file->Analyze(&supported, &type, &faces)) || !supported || faces == 0)
        return fallback;
    Ref<IDWriteFontFace> face;
    Ref<IDWriteGdiInterop> gdi;
    LOGFONTW lf;
    // The chain stops at the first failure, so no step uses an object that the step before did not
    // deliver. Face index 0 means that a collection contributes its first face.
    if (FAILED(dwrite->CreateFontFace(type, file.get(), 0, 0, &face)) || !face || FAILED(dwrite->GetGdiInterop(&gdi)) ||
        !gdi || FAILED(gdi->ConvertFontFaceToLOGFONT(face.get(), &lf)))
        return fallback;
    AM_DXFontDescription d;
    // An empty face name keeps the default family, while weight and style still come from the
    // file.
    if (!lf.lfFaceName.empty())
        d.family = lf.lfFaceName;
    d.weight = AM_DXClampWeight(lf.lfWeight);
    // LOGFONT carries just an italic flag, so the style is 0 or 2, never DirectWrite's oblique
    // value 1. Stretch 5 is DirectWrite's normal width.
    d.style = lf.lfItalic ? 2 : 0;
    d.stretch = 5;
    d.path = path;
    return d;
}

void applyDXFont(AM_DXRenderer renderer, AM_DXState& state, const void* record, const std::string& fontFile)
{
    // The record is compared by address and never read. If its font file changes in place,
    // fontsValid must be cleared before this call or the old font stays.
    if (state.fontsValid && state.fontRecord == record)
        return;
    state.fontRecord = record;
    // fontsValid is set at the very end, so leaving here before a first success makes the next
    // call try again.
    if (!state.ensureDWrite())
        return;
    const AM_DXFontDescription d = selectFont(renderer, state.dwrite.get(), fontFile, state.fontFolder);
    // Cached formats and layouts were made for the old description. Two records that resolve to
    // the same font keep the caches and the generation number.
    if (!(d == state.font))
    {
        state.font = d;
        state.clearTextCaches();
        ++state.fontGeneration;
    }
    state.fontsValid = true;
}

namespace
{
// A folder as a path to compare: "a/b/", "a/./b" and "a/b" are one folder.
std::filesystem::path folderPath(const std::string& folder)
{
    // Works on the text alone, without touching the disk, so symbolic links are not resolved. A
    // trailing slash leaves an empty file name, which is why "a/b/" is replaced by its parent path
    // "a/b"; the root keeps its slash.
    std::filesystem::path p = std::filesystem::path(folder).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path())
        p = p.parent_path();
    return p;
}
} // namespace

void setDXFontFolder(AM_DXState& state, const std::string& folder)
{
    if (folderPath(folder) == folderPath(state.fontFolder))
        return;
    state.fontFolder = folder;
    // The old description stays in state.font until applyDXFont sees this flag and selects again,
    // even for the same record.
    state.fontsValid = false;
    state.clearTextCaches();
    ++state.fontGeneration;
}

// ---- Brushes and bitmaps ----------------------------------------------------------------

ID2D1SolidColorBrush* getSolidBrush(AM_DXState& state, ID2D1RenderTarget* target, const D2D1_COLOR_F& colour)
{
    if (!target)
        return nullptr;
    // A brush belongs to the target that made it, so it is reused for that target alone. The state
    // owns the returned brush and the next call may recolour it, so finish drawing with one colour
    // before asking for another.
    if (state.solidBrush && state.solidBrushTarget == target)
    {
        state.solidBrush->SetColor(colour);
        return state.solidBrush.get();
    }
    // Dropped before the new one is made, so a failure leaves an empty cache instead of a brush
    // paired with the wrong target.
    state.solidBrush.reset();
    state.solidBrushTarget = nullptr;
    Ref<ID2D1SolidColorBrush> brush;
    if (FAILED(target->CreateSolidColorBrush(colour, &brush)) || !brush)
        return nullptr;
    state.solidBrush = brush;
    state.solidBrushTarget = target;
    return brush.get();
}

std::uint32_t AM_DXPremultiply(std::uint32_t p)
{
    // The added 127 rounds to the nearest value. For 0x80FF8000 alpha is 128: 255 becomes 128, 128
    // becomes 64 and 0 stays 0, giving 0x80804000.
    const std::uint32_t a = p >> 24;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
}

Ref<ID2D1Bitmap> createBitmapFromPixels(ID2D1RenderTarget* target, const std::uint32_t* pixels, std::int32_t width,
                                        std::int32_t height, std::int32_t rowBytes)
{
    // Source rows may be padded, so rowBytes can exceed width * 4 but not fall below it.
    if (!target || !pixels || width <= 0 || height <= 0 || rowBytes < width * 4)
        return nullptr;
    // The copy has no row padding, so its pitch is exactly width * 4 whatever the source used.
    std::vector<std::uint32_t> packed(std::size_t(width) * std::size_t(height));
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    for (std::int32_t y = 0; y < height; ++y)
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(base + std::size_t(y) * std::size_t(rowBytes));
        for (std::int32_t x = 0; x < width; ++x)
            packed[std::size_t(y) * std::size_t(width) + std::size_t(x)] = AM_DXPremultiply(row[x]);
    }
    Ref<ID2D1Bitmap> bitmap;
    // At 96 DPI one bitmap unit equals one pixel.
    const D2D1_BITMAP_PROPERTIES props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
    if (FAILED(target->CreateBitmap({std::uint32_t(width), std::uint32_t(height)}, packed.data(),
                                    std::uint32_t(width) * 4, props, &bitmap)))
        return nullptr;
    return bitmap;
}

void AM_DXWatchConnections()
{
    AM_XcbConnection::setCloseHook(&d2d::ForgetConnection);
}

ID2D1Factory* getDirect2DFactory()
{
    static Ref<ID2D1Factory> factory;
    // The static keeps the reference, so callers borrow the pointer and must not release it. A
    // failed creation is tried again on the next call.
    if (!factory && FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &factory)))
        factory.reset();
    return factory.get();
}

// ---- Text conversions -------------------------------------------------------------------

std::u16string AM_DXUtf8ToWide(const char* s)
{
    std::u16string out;
    if (!s)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p)
    {
        std::uint32_t c = *p;
        // The lead byte's top bits give the number of bytes that follow: 110 means one, 1110 two
        // and 11110 three. A stray continuation byte or a value from 0xF8 up gives -1 and rejects
        // the whole text.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0)
            return {};
        c = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int i = 1; i <= extra; ++i)
        {
            // The terminating zero is no continuation byte, so a sequence cut short ends here
            // before anything past the end is read.
            if ((p[i] & 0xC0) != 0x80)
                return {};
            c = (c << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const std::uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        // The bytes C0 80, for instance, decode to 0, which is below the two-byte minimum of 0x80.
        if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return {};
        p += extra + 1;
        if (c >= 0x10000)
        {
            // U+1F600 leaves 0xF600 here; its upper ten bits give 0xD83D and its lower ten 0xDE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(char16_t(c));
    }
    return out;
}

std::string AM_DXWideToUtf8(const char16_t* s)
{
    std::string out;
    if (!s)
        return out;
    for (; *s; ++s)
    {
        std::uint32_t c = *s;
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // At the end of the text s[1] is the terminator, which fails this test, so a lone high
            // surrogate empties the result.
            if (s[1] < 0xDC00 || s[1] > 0xDFFF)
                return {};
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The extra step
            // below skips the second unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (std::uint32_t(s[1]) - 0xDC00);
            ++s;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return {};
        if (c < 0x80)
            out.push_back(char(c));
        else if (c < 0x800)
        {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            // U+20AC takes this branch and becomes E2 82 AC.
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
