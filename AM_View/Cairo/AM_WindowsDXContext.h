#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "platform/d2d/D2D.h"

// What the two device-drawn renderers share: the interface other contexts use to hand
// pixels to them, the per-context device state record, the one-time settings lines,
// font selection with private font files, the one cached solid brush and bitmaps made
// from straight-alpha pixel blocks. GUI thread only; nothing here is locked.

// ---- The renderer runtime's answers the settings lines need -----------------------------

struct AM_WindowDpiInfo
{
    std::uint32_t dpiX = 96;
    std::uint32_t dpiY = 96;
    float scale = 1.0f; // never below 1
    std::string awareness = "per-monitor";
    bool dpiFound = false;
    // Where the DPI came from: "Xft.dpi", "monitor size" or "none".
    std::string dpiSource = "none";
};

// The adapter of the window's monitor and the one with the most dedicated memory. An X
// server offers no adapter query: everything stays empty there.
struct AM_GraphicsAdapterInfo
{
    std::string monitorDescription;
    std::uint32_t monitorVendor = 0;
    std::uint32_t monitorDedicatedMB = 0;
    std::int32_t adapterCount = 0;
    std::string largestDescription;
    std::uint32_t largestVendor = 0;
    std::uint32_t largestDedicatedMB = 0;
};

// The process-wide record of optional system queries. The DPI answer can be replaced
// (the editor window knows its monitor's DPI; tests set their own).
class AM_RendererRuntime
{
public:
    static AM_RendererRuntime& get();
    AM_WindowDpiInfo queryWindowDpi(std::uint32_t window) const;
    AM_GraphicsAdapterInfo queryAdapters(std::uint32_t window) const;
    void setWindowDpi(const AM_WindowDpiInfo& info) { dpi = info; }
    void setAdapters(const AM_GraphicsAdapterInfo& info) { adapters = info; }
    // No system version is known on this platform: 0.0.
    std::int32_t versionMajor = 0;
    std::int32_t versionMinor = 0;

private:
    AM_WindowDpiInfo dpi;
    AM_GraphicsAdapterInfo adapters;
};

// ---- Font description, caches, state record ---------------------------------------------

struct AM_DXFontDescription
{
    std::string family = "Segoe UI"; // UTF-8
    std::string path;
    std::int32_t weight = 400; // 1..999
    std::int32_t style = 0;    // 0 normal, 2 italic
    std::int32_t stretch = 5;
    bool operator==(const AM_DXFontDescription&) const = default;
};

// 64-bit FNV-1a over the bytes of a cache key.
std::uint64_t AM_DXFnv1a(std::string_view bytes);
struct AM_DXKeyHash
{
    std::size_t operator()(const std::string& key) const { return std::size_t(AM_DXFnv1a(key)); }
};

// Builds a cache key field by field: numbers as their memory bytes, texts as UTF-16
// code units.
class AM_DXKey
{
public:
    AM_DXKey& add(float v) { return raw(&v, sizeof v); }
    AM_DXKey& add(std::int32_t v) { return raw(&v, sizeof v); }
    AM_DXKey& add(std::uint32_t v) { return raw(&v, sizeof v); }
    AM_DXKey& addByte(std::uint8_t v) { return raw(&v, 1); }
    AM_DXKey& addUtf16(std::string_view utf8);
    AM_DXKey& addBytes(std::string_view bytes) { return raw(bytes.data(), bytes.size()); }
    const std::string& bytes() const { return key; }

private:
    AM_DXKey& raw(const void* p, std::size_t n)
    {
        key.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string key;
};

struct AM_DXLayoutEntry
{
    d2d::Ref<d2d::IDWriteTextLayout> layout;
    float width = 0.0f;
    float baseline = 0.0f;
    float height = 0.0f;
};

struct AM_DXGeometryEntry
{
    d2d::Ref<d2d::ID2D1PathGeometry> geometry;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f; // logical bounding box
};

// The state a device-drawn context keeps for its drawing. Owned by the context.
struct AM_DXState
{
    static constexpr std::size_t kMaxFormats = 63;
    static constexpr std::size_t kMaxLayouts = 511;
    static constexpr std::size_t kMaxGeometries = 4096;

    d2d::Ref<d2d::ID2D1Factory> factory;
    d2d::Ref<d2d::ID2D1RenderTarget> currentTarget;
    bool drawingOpen = false;
    d2d::Ref<d2d::ID2D1SolidColorBrush> solidBrush;
    const d2d::ID2D1RenderTarget* solidBrushTarget = nullptr;
    AM_DXFontDescription font;
    const void* fontRecord = nullptr;
    bool fontsValid = false;
    std::uint32_t fontGeneration = 0;
    std::string fontFolder;
    std::unordered_map<std::string, d2d::Ref<d2d::IDWriteTextFormat>, AM_DXKeyHash> textFormats;
    std::unordered_map<std::string, AM_DXLayoutEntry, AM_DXKeyHash> textLayouts;
    std::unordered_map<std::string, AM_DXGeometryEntry, AM_DXKeyHash> geometries;
    std::uint32_t targetGeneration = 0;
    struct PendingPixmap
    {
        const AM_Context* identity = nullptr;
        std::string name;
        std::string label;
        std::uint32_t width = 0, height = 0, version = 0;
    } pendingPixmap;
    d2d::Ref<d2d::IDWriteFactory> dwrite;

    ~AM_DXState();
    // Creates the text factory on first need; false when it cannot be made.
    bool ensureDWrite();
    void clearTextCaches();
};

// The two renderers: each logs its settings once and its font fallback once.
enum class AM_DXRenderer
{
    Hybrid = 0,
    Native = 1
};

// "standard", "host-logical" or "host-physical" for a DPI scale and a context scale.
const char* AM_DXDpiMode(float dpiScale, float contextScale);
// "win10+", "win8.1", "win8", "win7" or "windows".
const char* AM_DXPlatformName(std::int32_t major, std::int32_t minor);
// Writes the settings and GPU lines once per process and renderer.
void logDirect2DSettings(AM_DXRenderer renderer, std::uint32_t window, float contextScale);
// Forgets that the lines were written (tests only).
void resetDirect2DLogOnce();

// A LOGFONT weight as a text-format weight: 1..999.
std::int32_t AM_DXClampWeight(std::int32_t weight);
// The font a font record asks for: its file when it names one, else the fallback file in
// the font folder; never fails (the default description when nothing works).
AM_DXFontDescription selectFont(AM_DXRenderer renderer, d2d::IDWriteFactory* dwrite, const std::string& fontFile,
                                const std::string& fontFolder);
// True when the path is (now) a private font of the process; a path registers once.
bool registerPrivateFont(const std::string& path);
// How many times a file was handed to the font configuration (tests).
std::size_t privateFontRegistrations();

// Applies a font to a state record: reselects when the record or validity changed and
// clears the text caches when the description changed.
void applyDXFont(AM_DXRenderer renderer, AM_DXState& state, const void* record, const std::string& fontFile);
// A new font folder invalidates the fonts and text caches; the same one changes nothing.
void setDXFontFolder(AM_DXState& state, const std::string& folder);

// The cached solid brush set to the colour, made again for another target; null when
// it cannot be made.
d2d::ID2D1SolidColorBrush* getSolidBrush(AM_DXState& state, d2d::ID2D1RenderTarget* target,
                                         const d2d::D2D1_COLOR_F& colour);
// A bitmap from straight-alpha pixels (premultiplied on the way), or null.
d2d::Ref<d2d::ID2D1Bitmap> createBitmapFromPixels(d2d::ID2D1RenderTarget* target, const std::uint32_t* pixels,
                                                  std::int32_t width, std::int32_t height, std::int32_t rowBytes);
// Premultiplies one straight-alpha pixel word: c' = (c * a + 127) / 255.
std::uint32_t AM_DXPremultiply(std::uint32_t bgra);
// Has every editor connection that closes forget what the device layer learnt of it
// first (d2d::ForgetConnection), so a new connection at the same address starts clean.
// Called by everything that draws on a connection; once is enough.
void AM_DXWatchConnections();
// The hybrid renderer's factory: made on first call, kept for the process.
d2d::ID2D1Factory* getDirect2DFactory();

// UTF-8 <-> UTF-16; a null, empty or malformed input gives an empty result.
std::u16string AM_DXUtf8ToWide(const char* utf8);
std::string AM_DXWideToUtf8(const char16_t* wide);
