#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A small 2-D device layer shaped like the hardware drawing interfaces the editor's
// second renderer was designed against: a factory, render targets (window, bitmap and
// memory-DC targets), brushes, gradient stops, path geometries, bitmaps, axis-aligned
// clips, transforms, text formats and layouts, and result codes. It is drawn by Cairo
// (the X server's RENDER extension for window and bitmap targets, image surfaces for
// memory targets) with Pango for text and fontconfig for font files.
//
// Objects are reference counted through shared pointers: dropping the last reference
// releases the object. Everything runs on the editor's GUI thread; nothing is locked.
// No call throws: failures come back as negative result codes.
//
// Pixels are 32-bit words, bytes blue, green, red, alpha in memory, premultiplied:
// exactly Cairo's ARGB32 on a little-endian machine, so memory is shared, not converted.

struct _cairo;
struct _cairo_surface;
struct _PangoLayout;
struct _PangoFontDescription;
struct _FcPattern;
struct _PangoContext;
struct xcb_connection_t;

namespace d2d
{

using HRESULT = std::int32_t;
template <class T>
using Ref = std::shared_ptr<T>;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
constexpr HRESULT D2DERR_WRONG_STATE = static_cast<HRESULT>(0x88990001u);
constexpr HRESULT D2DERR_RECREATE_TARGET = static_cast<HRESULT>(0x8899000Cu);
constexpr HRESULT DWRITE_E_FILEFORMAT = static_cast<HRESULT>(0x88985000u);
constexpr HRESULT DWRITE_E_FILENOTFOUND = static_cast<HRESULT>(0x88985003u);

inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

// The result code of a Cairo status: a lost device or a finished surface asks for the
// target to be made again; bad sizes are invalid arguments.
HRESULT resultFromCairoStatus(int cairoStatus);

struct D2D1_COLOR_F
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};
struct D2D1_POINT_2F
{
    float x = 0.0f, y = 0.0f;
};
struct D2D1_SIZE_F
{
    float width = 0.0f, height = 0.0f;
};
struct D2D1_SIZE_U
{
    std::uint32_t width = 0, height = 0;
};
struct D2D1_RECT_F
{
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};
struct D2D1_RECT_U
{
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct D2D1_ROUNDED_RECT
{
    D2D1_RECT_F rect;
    float radiusX = 0.0f, radiusY = 0.0f;
};
// x' = x * m11 + y * m21 + dx, y' = x * m12 + y * m22 + dy
struct D2D1_MATRIX_3X2_F
{
    float m11 = 1.0f, m12 = 0.0f, m21 = 0.0f, m22 = 1.0f, dx = 0.0f, dy = 0.0f;
    static D2D1_MATRIX_3X2_F Identity() { return {}; }
    static D2D1_MATRIX_3X2_F Translation(float x, float y) { return {1.0f, 0.0f, 0.0f, 1.0f, x, y}; }
    // Degrees, clockwise on the screen (y grows downwards), about a centre.
    static D2D1_MATRIX_3X2_F Rotation(float degrees, D2D1_POINT_2F centre);
    // This transform followed by `then`.
    D2D1_MATRIX_3X2_F operator*(const D2D1_MATRIX_3X2_F& then) const;
};
struct D2D1_GRADIENT_STOP
{
    float position = 0.0f;
    D2D1_COLOR_F color;
};

enum DXGI_FORMAT : std::uint32_t
{
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};
enum D2D1_ALPHA_MODE : std::uint32_t
{
    D2D1_ALPHA_MODE_UNKNOWN = 0,
    D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
    D2D1_ALPHA_MODE_STRAIGHT = 2,
    D2D1_ALPHA_MODE_IGNORE = 3,
};
struct D2D1_PIXEL_FORMAT
{
    DXGI_FORMAT format = DXGI_FORMAT_B8G8R8A8_UNORM;
    D2D1_ALPHA_MODE alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
};
struct D2D1_BITMAP_PROPERTIES
{
    D2D1_PIXEL_FORMAT pixelFormat;
    float dpiX = 96.0f, dpiY = 96.0f;
};
struct D2D1_RENDER_TARGET_PROPERTIES
{
    D2D1_PIXEL_FORMAT pixelFormat;
    float dpiX = 96.0f, dpiY = 96.0f;
};
enum D2D1_PRESENT_OPTIONS : std::uint32_t
{
    D2D1_PRESENT_OPTIONS_NONE = 0,
    D2D1_PRESENT_OPTIONS_RETAIN_CONTENTS = 1,
    D2D1_PRESENT_OPTIONS_IMMEDIATELY = 2,
};
// The window of a window target: an X window on an xcb connection of the caller's.
struct D2D1_HWND_RENDER_TARGET_PROPERTIES
{
    xcb_connection_t* connection = nullptr;
    std::uint32_t hwnd = 0;
    D2D1_SIZE_U pixelSize;
    std::uint32_t presentOptions = D2D1_PRESENT_OPTIONS_NONE;
};
enum D2D1_ANTIALIAS_MODE : std::uint32_t
{
    D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0,
    D2D1_ANTIALIAS_MODE_ALIASED = 1,
};
enum D2D1_TEXT_ANTIALIAS_MODE : std::uint32_t
{
    D2D1_TEXT_ANTIALIAS_MODE_DEFAULT = 0,
    D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE = 2,
    D2D1_TEXT_ANTIALIAS_MODE_ALIASED = 3,
};
enum D2D1_BITMAP_INTERPOLATION_MODE : std::uint32_t
{
    D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
    D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1,
};
enum D2D1_GAMMA : std::uint32_t
{
    D2D1_GAMMA_2_2 = 0,
    D2D1_GAMMA_1_0 = 1,
};
enum D2D1_EXTEND_MODE : std::uint32_t
{
    D2D1_EXTEND_MODE_CLAMP = 0,
    D2D1_EXTEND_MODE_WRAP = 1,
    D2D1_EXTEND_MODE_MIRROR = 2,
};
enum D2D1_FILL_MODE : std::uint32_t
{
    D2D1_FILL_MODE_ALTERNATE = 0,
    D2D1_FILL_MODE_WINDING = 1,
};
enum D2D1_FIGURE_BEGIN : std::uint32_t
{
    D2D1_FIGURE_BEGIN_FILLED = 0,
    D2D1_FIGURE_BEGIN_HOLLOW = 1,
};
enum D2D1_FIGURE_END : std::uint32_t
{
    D2D1_FIGURE_END_OPEN = 0,
    D2D1_FIGURE_END_CLOSED = 1,
};
enum D2D1_DRAW_TEXT_OPTIONS : std::uint32_t
{
    D2D1_DRAW_TEXT_OPTIONS_NONE = 0,
    D2D1_DRAW_TEXT_OPTIONS_CLIP = 2,
};
enum D2D1_FACTORY_TYPE : std::uint32_t
{
    D2D1_FACTORY_TYPE_SINGLE_THREADED = 0,
    D2D1_FACTORY_TYPE_MULTI_THREADED = 1,
};

// ---- Brushes, bitmaps and geometries ---------------------------------------------------

class ID2D1Brush
{
public:
    virtual ~ID2D1Brush() = default;
    // Sets the brush as the source of a Cairo context; false when it cannot be.
    virtual bool applyTo(_cairo* cr) const = 0;
};

class ID2D1SolidColorBrush final : public ID2D1Brush
{
public:
    explicit ID2D1SolidColorBrush(const D2D1_COLOR_F& c) : colour(c) {}
    void SetColor(const D2D1_COLOR_F& c) { colour = c; }
    D2D1_COLOR_F GetColor() const { return colour; }
    bool applyTo(_cairo* cr) const override;

private:
    D2D1_COLOR_F colour;
};

class ID2D1GradientStopCollection
{
public:
    ID2D1GradientStopCollection(std::vector<D2D1_GRADIENT_STOP> s, D2D1_GAMMA g, D2D1_EXTEND_MODE e)
        : stops(std::move(s)), gamma(g), extend(e)
    {
    }
    const std::vector<D2D1_GRADIENT_STOP> stops;
    const D2D1_GAMMA gamma;
    const D2D1_EXTEND_MODE extend;
};

class ID2D1LinearGradientBrush final : public ID2D1Brush
{
public:
    ID2D1LinearGradientBrush(D2D1_POINT_2F s, D2D1_POINT_2F e, Ref<ID2D1GradientStopCollection> c)
        : start(s), end(e), stops(std::move(c))
    {
    }
    bool applyTo(_cairo* cr) const override;
    D2D1_POINT_2F GetStartPoint() const { return start; }
    D2D1_POINT_2F GetEndPoint() const { return end; }

private:
    D2D1_POINT_2F start, end;
    Ref<ID2D1GradientStopCollection> stops;
};

// A bitmap: a Cairo surface of premultiplied ARGB32 pixels (an image in memory, or an X
// pixmap for the bitmap of a bitmap render target).
class ID2D1Bitmap
{
public:
    ID2D1Bitmap(_cairo_surface* surface, D2D1_SIZE_U size);
    ~ID2D1Bitmap();
    ID2D1Bitmap(const ID2D1Bitmap&) = delete;
    ID2D1Bitmap& operator=(const ID2D1Bitmap&) = delete;
    D2D1_SIZE_U GetPixelSize() const { return size; }
    _cairo_surface* surface() const { return surf; }

private:
    _cairo_surface* surf = nullptr;
    D2D1_SIZE_U size;
};

class ID2D1GeometrySink;

// A path geometry: figures of straight segments and a fill rule, filled or stroked by
// any target. It is built once through its sink and never changes afterwards.
class ID2D1PathGeometry
{
public:
    struct Figure
    {
        std::vector<D2D1_POINT_2F> points;
        bool filled = true;
        bool closed = false;
    };
    // The sink that builds this geometry; a second Open fails.
    HRESULT Open(Ref<ID2D1GeometrySink>* sink);
    const std::vector<Figure>& figures() const { return figs; }
    D2D1_FILL_MODE fillMode() const { return mode; }

private:
    friend class ID2D1GeometrySink;
    std::vector<Figure> figs;
    D2D1_FILL_MODE mode = D2D1_FILL_MODE_ALTERNATE;
    bool opened = false;
    bool closedSink = false;
};

class ID2D1GeometrySink
{
public:
    explicit ID2D1GeometrySink(ID2D1PathGeometry& g) : geometry(g) {}
    void SetFillMode(D2D1_FILL_MODE m) { geometry.mode = m; }
    void BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin);
    void AddLine(D2D1_POINT_2F p);
    void AddLines(const D2D1_POINT_2F* p, std::uint32_t count);
    void EndFigure(D2D1_FIGURE_END end);
    // Fails when a figure is still open or the sink was closed before.
    HRESULT Close();

private:
    ID2D1PathGeometry& geometry;
    bool inFigure = false;
    bool failed = false;
};

class IDWriteTextLayout;

// How many drawing calls of each kind a target received: the renderer's shortcuts and
// caches are only visible through them.
struct D2D_CallCounts
{
    std::uint32_t fillRectangle = 0, drawRectangle = 0, fillRoundedRectangle = 0, drawRoundedRectangle = 0,
                  drawLine = 0, fillGeometry = 0, drawGeometry = 0, drawBitmap = 0, drawTextLayout = 0,
                  pushClip = 0, popClip = 0, beginDraw = 0, endDraw = 0;
};

// ---- Render targets -------------------------------------------------------------------

class ID2D1BitmapRenderTarget;

class ID2D1RenderTarget
{
public:
    virtual ~ID2D1RenderTarget();
    ID2D1RenderTarget(const ID2D1RenderTarget&) = delete;
    ID2D1RenderTarget& operator=(const ID2D1RenderTarget&) = delete;

    void BeginDraw();
    // Flushes the drawing; D2DERR_RECREATE_TARGET when the surface behind the target is
    // gone, D2DERR_WRONG_STATE without BeginDraw, E_FAIL for clips left pushed.
    virtual HRESULT EndDraw();
    void SetTransform(const D2D1_MATRIX_3X2_F& m) { transform = m; }
    void GetTransform(D2D1_MATRIX_3X2_F* m) const { *m = transform; }
    void SetDpi(float x, float y)
    {
        dpiX = x;
        dpiY = y;
    }
    void SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE m) { textMode = m; }
    D2D1_TEXT_ANTIALIAS_MODE GetTextAntialiasMode() const { return textMode; }
    virtual D2D1_SIZE_U GetPixelSize() const { return pixelSize; }

    // The clip rectangle is taken in the space of the current transform.
    void PushAxisAlignedClip(const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode);
    void PopAxisAlignedClip();
    void Clear(const D2D1_COLOR_F* colour);
    void FillRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush);
    void DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, float strokeWidth);
    void FillRoundedRectangle(const D2D1_ROUNDED_RECT& rect, ID2D1Brush* brush);
    void DrawRoundedRectangle(const D2D1_ROUNDED_RECT& rect, ID2D1Brush* brush, float strokeWidth);
    void DrawLine(D2D1_POINT_2F a, D2D1_POINT_2F b, ID2D1Brush* brush, float strokeWidth);
    void FillGeometry(const ID2D1PathGeometry* geometry, ID2D1Brush* brush);
    void DrawGeometry(const ID2D1PathGeometry* geometry, ID2D1Brush* brush, float strokeWidth);
    // Null destination: the bitmap's own size at the origin; null source: all of it.
    void DrawBitmap(const ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, float opacity,
                    D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* source);
    void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                        D2D1_DRAW_TEXT_OPTIONS options);

    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& colour, Ref<ID2D1SolidColorBrush>* out);
    HRESULT CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, std::uint32_t count, D2D1_GAMMA gamma,
                                         D2D1_EXTEND_MODE extend, Ref<ID2D1GradientStopCollection>* out);
    HRESULT CreateLinearGradientBrush(D2D1_POINT_2F start, D2D1_POINT_2F end,
                                      Ref<ID2D1GradientStopCollection> stops, Ref<ID2D1LinearGradientBrush>* out);
    // Copies width x height pixels of `pitch` bytes a row into a new bitmap. Only
    // B8G8R8A8 with premultiplied or ignored alpha is supported.
    HRESULT CreateBitmap(D2D1_SIZE_U size, const void* pixels, std::uint32_t pitch,
                         const D2D1_BITMAP_PROPERTIES& properties, Ref<ID2D1Bitmap>* out);
    // A bitmap target of the pixel size on the same device (an X pixmap beside a window).
    HRESULT CreateCompatibleRenderTarget(D2D1_SIZE_F desiredSize, D2D1_SIZE_U pixelSize, D2D1_PIXEL_FORMAT format,
                                         Ref<ID2D1BitmapRenderTarget>* out);

    const D2D_CallCounts& calls() const { return counts; }
    // Makes the next EndDraw answer `hr` as a lost device would (tests of the recovery).
    void injectEndDrawFailure(HRESULT hr) { injected = hr; }
    bool isDrawing() const { return cr != nullptr; }

protected:
    ID2D1RenderTarget() = default;
    // The surface drawing goes to; null when there is none (an unbound DC target).
    virtual _cairo_surface* drawingSurface() const { return surface; }
    // Applies the transform to the Cairo context before a drawing call; false outside
    // BeginDraw ... EndDraw.
    bool prepare();
    void fillCurrentPath(ID2D1Brush* brush);
    void strokeCurrentPath(ID2D1Brush* brush, float width);

    _cairo_surface* surface = nullptr;
    _cairo* cr = nullptr;
    D2D1_SIZE_U pixelSize;
    D2D1_MATRIX_3X2_F transform;
    float dpiX = 96.0f, dpiY = 96.0f;
    D2D1_TEXT_ANTIALIAS_MODE textMode = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
    std::int32_t clipDepth = 0;
    D2D_CallCounts counts;
    HRESULT injected = S_OK;
};

class ID2D1BitmapRenderTarget final : public ID2D1RenderTarget
{
public:
    ID2D1BitmapRenderTarget(_cairo_surface* similar, D2D1_SIZE_U size);
    // The target's own pixels as a bitmap (shared, not copied).
    HRESULT GetBitmap(Ref<ID2D1Bitmap>* out);
};

// A target on an X window, drawn by the X server.
class ID2D1HwndRenderTarget final : public ID2D1RenderTarget
{
public:
    ID2D1HwndRenderTarget(xcb_connection_t* connection, std::uint32_t window, _cairo_surface* s, D2D1_SIZE_U size);
    HRESULT Resize(D2D1_SIZE_U size);
    HRESULT EndDraw() override;
    std::uint32_t window() const { return win; }

private:
    xcb_connection_t* connection;
    std::uint32_t win;
};

// Memory a DC render target draws into: 32-bit top-down rows, owned by the caller.
struct D2D_MemoryDC
{
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowBytes = 0;
};

// A target over caller memory, bound to a rectangle of it: the target's origin is the
// rectangle's top left, and nothing outside the rectangle is touched.
class ID2D1DCRenderTarget final : public ID2D1RenderTarget
{
public:
    ID2D1DCRenderTarget() = default;
    HRESULT BindDC(const D2D_MemoryDC& dc, const D2D1_RECT_U& rect);
};

class ID2D1Factory
{
public:
    ID2D1Factory() = default;
    HRESULT CreatePathGeometry(Ref<ID2D1PathGeometry>* out);
    HRESULT CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& properties,
                                   const D2D1_HWND_RENDER_TARGET_PROPERTIES& window,
                                   Ref<ID2D1HwndRenderTarget>* out);
    HRESULT CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& properties, Ref<ID2D1DCRenderTarget>* out);
    std::uint32_t geometriesCreated() const { return geometryCount; }

private:
    std::uint32_t geometryCount = 0;
};

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE type, Ref<ID2D1Factory>* out);

// Cairo keeps what it learnt of an X connection (screens, visuals) keyed by the
// connection's address, for the life of the process. A connection about to close must be
// forgotten first: a later connection at the same address would otherwise meet the old
// screens and abort. Safe for connections the layer never drew on.
void ForgetConnection(xcb_connection_t* connection);

// ---- Text -----------------------------------------------------------------------------

enum DWRITE_FONT_STYLE : std::uint32_t
{
    DWRITE_FONT_STYLE_NORMAL = 0,
    DWRITE_FONT_STYLE_OBLIQUE = 1,
    DWRITE_FONT_STYLE_ITALIC = 2,
};
enum DWRITE_TEXT_ALIGNMENT : std::uint32_t
{
    DWRITE_TEXT_ALIGNMENT_LEADING = 0,
    DWRITE_TEXT_ALIGNMENT_TRAILING = 1,
    DWRITE_TEXT_ALIGNMENT_CENTER = 2,
};
enum DWRITE_PARAGRAPH_ALIGNMENT : std::uint32_t
{
    DWRITE_PARAGRAPH_ALIGNMENT_NEAR = 0,
    DWRITE_PARAGRAPH_ALIGNMENT_FAR = 1,
    DWRITE_PARAGRAPH_ALIGNMENT_CENTER = 2,
};
enum DWRITE_WORD_WRAPPING : std::uint32_t
{
    DWRITE_WORD_WRAPPING_WRAP = 0,
    DWRITE_WORD_WRAPPING_NO_WRAP = 1,
};
enum DWRITE_FACTORY_TYPE : std::uint32_t
{
    DWRITE_FACTORY_TYPE_SHARED = 0,
    DWRITE_FACTORY_TYPE_ISOLATED = 1,
};
enum DWRITE_FONT_FACE_TYPE : std::uint32_t
{
    DWRITE_FONT_FACE_TYPE_UNKNOWN = 0,
    DWRITE_FONT_FACE_TYPE_TRUETYPE = 1,
};

struct DWRITE_TEXT_METRICS
{
    float left = 0, top = 0, width = 0, widthIncludingTrailingWhitespace = 0, height = 0;
    float layoutWidth = 0, layoutHeight = 0;
    std::uint32_t lineCount = 0;
};
struct DWRITE_LINE_METRICS
{
    std::uint32_t length = 0;
    float height = 0, baseline = 0;
};

class IDWriteTextFormat
{
public:
    IDWriteTextFormat(_PangoFontDescription* description, float size);
    ~IDWriteTextFormat();
    IDWriteTextFormat(const IDWriteTextFormat&) = delete;
    IDWriteTextFormat& operator=(const IDWriteTextFormat&) = delete;
    HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT a);
    HRESULT SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT a);
    HRESULT SetWordWrapping(DWRITE_WORD_WRAPPING w);
    float GetFontSize() const { return fontSize; }
    const _PangoFontDescription* description() const { return desc; }
    DWRITE_TEXT_ALIGNMENT textAlignment() const { return alignment; }
    DWRITE_WORD_WRAPPING wordWrapping() const { return wrapping; }

private:
    _PangoFontDescription* desc;
    float fontSize;
    DWRITE_TEXT_ALIGNMENT alignment = DWRITE_TEXT_ALIGNMENT_LEADING;
    DWRITE_PARAGRAPH_ALIGNMENT paragraph = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
    DWRITE_WORD_WRAPPING wrapping = DWRITE_WORD_WRAPPING_WRAP;
};

class IDWriteTextLayout
{
public:
    IDWriteTextLayout(_PangoLayout* layout, float maxWidth, float maxHeight);
    ~IDWriteTextLayout();
    IDWriteTextLayout(const IDWriteTextLayout&) = delete;
    IDWriteTextLayout& operator=(const IDWriteTextLayout&) = delete;
    HRESULT GetMetrics(DWRITE_TEXT_METRICS* out) const;
    // E_NOT_SUFFICIENT_BUFFER (with the line count in `actual`) when `count` is short.
    HRESULT GetLineMetrics(DWRITE_LINE_METRICS* out, std::uint32_t count, std::uint32_t* actual) const;
    // The laid-out text, UTF-8.
    std::string_view GetText() const;
    float GetMaxWidth() const { return maxW; }
    float GetMaxHeight() const { return maxH; }
    _PangoLayout* layout() const { return pango; }

private:
    _PangoLayout* pango;
    float maxW, maxH;
};

// A font file and the faces in it, read by fontconfig.
class IDWriteFontFile
{
public:
    explicit IDWriteFontFile(std::string p) : path(std::move(p)) {}
    // `supported` false (and S_OK) for a file that is not a font; a failure when the
    // file cannot be read.
    HRESULT Analyze(bool* supported, DWRITE_FONT_FACE_TYPE* faceType, std::uint32_t* faceCount) const;
    const std::string& filePath() const { return path; }

private:
    std::string path;
};

class IDWriteFontFace
{
public:
    explicit IDWriteFontFace(_FcPattern* p) : pattern(p) {}
    ~IDWriteFontFace();
    IDWriteFontFace(const IDWriteFontFace&) = delete;
    IDWriteFontFace& operator=(const IDWriteFontFace&) = delete;
    const _FcPattern* face() const { return pattern; }

private:
    _FcPattern* pattern;
};

// The classic font description of a face.
struct LOGFONTW
{
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::string lfFaceName; // UTF-8
};

class IDWriteGdiInterop
{
public:
    HRESULT ConvertFontFaceToLOGFONT(const IDWriteFontFace* face, LOGFONTW* out) const;
};

class IDWriteFactory
{
public:
    IDWriteFactory();
    ~IDWriteFactory();
    IDWriteFactory(const IDWriteFactory&) = delete;
    IDWriteFactory& operator=(const IDWriteFactory&) = delete;
    // `collection` must be null (the system's fonts and the private ones).
    HRESULT CreateTextFormat(std::string_view family, const void* collection, std::int32_t weight,
                             DWRITE_FONT_STYLE style, std::int32_t stretch, float size, std::string_view locale,
                             Ref<IDWriteTextFormat>* out);
    HRESULT CreateTextLayout(std::string_view utf8, const IDWriteTextFormat* format, float maxWidth,
                             float maxHeight, Ref<IDWriteTextLayout>* out);
    HRESULT CreateFontFileReference(const std::string& path, Ref<IDWriteFontFile>* out);
    HRESULT CreateFontFace(DWRITE_FONT_FACE_TYPE type, const IDWriteFontFile* file, std::uint32_t faceIndex,
                           std::uint32_t simulations, Ref<IDWriteFontFace>* out);
    HRESULT GetGdiInterop(Ref<IDWriteGdiInterop>* out);
    std::uint32_t formatsCreated() const { return formatCount; }
    std::uint32_t layoutsCreated() const { return layoutCount; }

private:
    _PangoContext* context = nullptr;
    std::uint32_t formatCount = 0;
    std::uint32_t layoutCount = 0;
};

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE type, Ref<IDWriteFactory>* out);

// Makes a font file usable by family name in this process only (fontconfig application
// fonts); false when the file cannot be added.
bool AddPrivateFontFile(const std::string& path);

} // namespace d2d
