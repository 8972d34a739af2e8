/*
 * Builds a DirectWrite-shaped text interface on top of Pango, cairo and fontconfig. IDWriteFactory
 * holds one Pango context; a text format wraps a font description, and CreateTextLayout combines
 * context, format and UTF-8 text into a Pango layout that can then be measured. Font files follow
 * a separate path, from a checked path to a fontconfig pattern to a LOGFONTW description. Wrapper
 * objects own the Pango or fontconfig handle passed to them and release it in their destructors,
 * while failures come back as HRESULT codes.
 */
#include "platform/d2d/D2D.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace d2d
{

// Takes ownership of the description, which the destructor frees, so the caller must not free it
// or hand it to a second format.
IDWriteTextFormat::IDWriteTextFormat(PangoFontDescription* d, float size) : desc(d), fontSize(size) {}

IDWriteTextFormat::~IDWriteTextFormat()
{
    pango_font_description_free(desc);
}

// A value past CENTER is refused and the earlier setting stays. Changes reach only layouts created
// afterwards, because CreateTextLayout reads the format once and the layout keeps no link to it.
HRESULT IDWriteTextFormat::SetTextAlignment(DWRITE_TEXT_ALIGNMENT a)
{
    if (a > DWRITE_TEXT_ALIGNMENT_CENTER)
        return E_INVALIDARG;
    alignment = a;
    return S_OK;
}

// The value is only stored here; CreateTextLayout does not apply it to the Pango layout.
HRESULT IDWriteTextFormat::SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT a)
{
    if (a > DWRITE_PARAGRAPH_ALIGNMENT_CENTER)
        return E_INVALIDARG;
    paragraph = a;
    return S_OK;
}

HRESULT IDWriteTextFormat::SetWordWrapping(DWRITE_WORD_WRAPPING w)
{
    if (w > DWRITE_WORD_WRAPPING_NO_WRAP)
        return E_INVALIDARG;
    wrapping = w;
    return S_OK;
}

// Adopts the caller's reference to the Pango layout; the destructor drops it. The two limits are
// kept just to be reported by GetMetrics.
IDWriteTextLayout::IDWriteTextLayout(PangoLayout* l, float w, float h) : pango(l), maxW(w), maxH(h) {}

IDWriteTextLayout::~IDWriteTextLayout()
{
    g_object_unref(pango);
}

// The view points into memory owned by the Pango layout, so it must not outlive this object.
std::string_view IDWriteTextLayout::GetText() const
{
    const char* t = pango_layout_get_text(pango);
    return t ? std::string_view(t) : std::string_view();
}

HRESULT IDWriteTextLayout::GetMetrics(DWRITE_TEXT_METRICS* out) const
{
    if (!out)
        return E_INVALIDARG;
    PangoRectangle ink, logical;
    pango_layout_get_extents(pango, &ink, &logical);
    // Pango's logical extents keep trailing spaces; the ink-free width drops them.
    const float full = float(logical.width) / PANGO_SCALE;
    *out = {};
    // Pango measures in units of 1/1024 pixel, hence the division by PANGO_SCALE: a logical height
    // of 20480 becomes 20. The offset can be nonzero when lines are centred or right-aligned
    // inside a set width.
    out->left = float(logical.x) / PANGO_SCALE;
    out->top = float(logical.y) / PANGO_SCALE;
    out->widthIncludingTrailingWhitespace = full;
    out->width = full;
    out->height = float(logical.height) / PANGO_SCALE;
    out->layoutWidth = maxW;
    out->layoutHeight = maxH;
    out->lineCount = std::uint32_t(pango_layout_get_line_count(pango));
    return S_OK;
}

// Supports the two-call pattern: the line count is written to actual even when the buffer is null
// or too small, so a caller can ask first, allocate and call again.
HRESULT IDWriteTextLayout::GetLineMetrics(DWRITE_LINE_METRICS* out, std::uint32_t count, std::uint32_t* actual) const
{
    const std::uint32_t lines = std::uint32_t(pango_layout_get_line_count(pango));
    if (actual)
        *actual = lines;
    if (!out || count < lines)
        return E_NOT_SUFFICIENT_BUFFER;
    PangoLayoutIter* it = pango_layout_get_iter(pango);
    std::uint32_t i = 0;
    do
    {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        // Pango counts a line's length in UTF-8 bytes, not in characters.
        out[i].length = line ? std::uint32_t(line->length) : 0;
        out[i].height = float(logical.height) / PANGO_SCALE;
        // The iterator gives the baseline from the top of the whole layout, so the line's own top
        // is subtracted. With a line top of 20480 and a baseline of 35840, the result is 15360 /
        // 1024 = 15 pixels.
        out[i].baseline = float(pango_layout_iter_get_baseline(it) - logical.y) / PANGO_SCALE;
        ++i;
    } while (i < lines && pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return S_OK;
}

IDWriteFontFace::~IDWriteFontFace()
{
    if (pattern)
        FcPatternDestroy(pattern);
}

// A file that exists but cannot be read as a font is not an error: the call returns S_OK with
// supported false, the type unknown and a count of zero. Only a missing or non-regular file gives
// DWRITE_E_FILENOTFOUND.
HRESULT IDWriteFontFile::Analyze(bool* supported, DWRITE_FONT_FACE_TYPE* faceType, std::uint32_t* faceCount) const
{
    if (!supported || !faceType || !faceCount)
        return E_INVALIDARG;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return DWRITE_E_FILENOTFOUND;
    int count = 0;
    // Queries face 0 only, but fontconfig also fills count with the number of faces in the file,
    // which matters for collections.
    FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    *supported = p != nullptr && count > 0;
    *faceType = *supported ? DWRITE_FONT_FACE_TYPE_TRUETYPE : DWRITE_FONT_FACE_TYPE_UNKNOWN;
    *faceCount = *supported ? std::uint32_t(count) : 0;
    if (p)
        FcPatternDestroy(p);
    return S_OK;
}

HRESULT IDWriteGdiInterop::ConvertFontFaceToLOGFONT(const IDWriteFontFace* face, LOGFONTW* out) const
{
    if (!face || !face->face() || !out)
        return E_INVALIDARG;
    auto* p = const_cast<FcPattern*>(face->face());
    *out = {};
    // The returned string belongs to the pattern and must not be freed here.
    FcChar8* family = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, 0, &family) == FcResultMatch && family)
        out->lfFaceName = reinterpret_cast<const char*>(family);
    // The default survives when the pattern has no usable weight. Fontconfig uses its own scale,
    // so the value is converted: FC_WEIGHT_REGULAR, 80, becomes 400.
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    out->lfWeight = FcWeightToOpenType(weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    // Oblique faces count as italic too, since anything other than roman sets the flag.
    out->lfItalic = slant != FC_SLANT_ROMAN ? 1 : 0;
    return S_OK;
}

IDWriteFactory::IDWriteFactory()
{
    context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Unhinted outlines and metrics: a layout measures the same at every position and
    // on every target, so measured and drawn widths agree.
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, o);
    cairo_font_options_destroy(o);
}

IDWriteFactory::~IDWriteFactory()
{
    if (context)
        g_object_unref(context);
}

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE type, Ref<IDWriteFactory>* out)
{
    if (!out || type > DWRITE_FACTORY_TYPE_ISOLATED)
        return E_INVALIDARG;
    *out = std::make_shared<IDWriteFactory>();
    return S_OK;
}

static PangoStretch pangoStretch(std::int32_t s)
{
    // The nine stretches 1 (ultra-condensed) .. 9 (ultra-expanded), 5 normal.
    return static_cast<PangoStretch>(std::clamp(s, 1, 9) - 1);
}

// The unnamed string argument is ignored, and a non-null collection is refused. formatCount rises
// only for formats that were really created.
HRESULT IDWriteFactory::CreateTextFormat(std::string_view family, const void* collection, std::int32_t weight,
                                         DWRITE_FONT_STYLE style, std::int32_t stretch, float size,
                                         std::string_view, Ref<IDWriteTextFormat>* out)
{
    // Writing the size test as a negated comparison also rejects NaN, which compares false with
    // everything; isfinite then rejects infinity.
    if (!out || collection || family.empty() || weight < 1 || weight > 999 || stretch < 1 || stretch > 9 ||
        !(size > 0.0f) || !std::isfinite(size))
        return E_INVALIDARG;
    PangoFontDescription* d = pango_font_description_new();
    // Pango needs a zero-terminated string, which a string_view does not promise.
    const std::string name(family);
    pango_font_description_set_family(d, name.c_str());
    pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(d, style == DWRITE_FONT_STYLE_ITALIC    ? PANGO_STYLE_ITALIC
                                        : style == DWRITE_FONT_STYLE_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                                             : PANGO_STYLE_NORMAL);
    // The range check above already holds stretch to 1..9; a normal stretch of 5 becomes 4,
    // Pango's value for normal.
    pango_font_description_set_stretch(d, pangoStretch(stretch));
    // Sizes are in pixels (96 DPI device units), as the targets' units are.
    pango_font_description_set_absolute_size(d, double(size) * PANGO_SCALE);
    *out = std::make_shared<IDWriteTextFormat>(d, size);
    ++formatCount;
    return S_OK;
}

HRESULT IDWriteFactory::CreateTextLayout(std::string_view utf8, const IDWriteTextFormat* format, float maxWidth,
                                         float maxHeight, Ref<IDWriteTextLayout>* out)
{
    if (!out || !format || !context || !(maxWidth >= 0.0f) || !(maxHeight >= 0.0f))
        return E_INVALIDARG;
    // Pango expects valid UTF-8, so bad text is refused before a layout is allocated.
    if (!g_utf8_validate(utf8.data(), gssize(utf8.size()), nullptr))
        return E_INVALIDARG;
    PangoLayout* l = pango_layout_new(context);
    // Pango copies both the description and the text, so the layout does not depend on the format
    // or the caller's buffer afterwards.
    pango_layout_set_font_description(l, format->description());
    pango_layout_set_text(l, utf8.data(), int(utf8.size()));
    // Without wrapping no width is set, so lines break only at paragraph separators and alignment
    // works relative to the longest line. With wrapping, a maxWidth of 200 becomes 204800 Pango
    // units.
    if (format->wordWrapping() == DWRITE_WORD_WRAPPING_WRAP)
    {
        pango_layout_set_width(l, int(maxWidth * PANGO_SCALE));
        pango_layout_set_wrap(l, PANGO_WRAP_WORD);
    }
    pango_layout_set_alignment(l, format->textAlignment() == DWRITE_TEXT_ALIGNMENT_CENTER     ? PANGO_ALIGN_CENTER
                                  : format->textAlignment() == DWRITE_TEXT_ALIGNMENT_TRAILING ? PANGO_ALIGN_RIGHT
                                                                                              : PANGO_ALIGN_LEFT);
    *out = std::make_shared<IDWriteTextLayout>(l, maxWidth, maxHeight);
    ++layoutCount;
    return S_OK;
}

HRESULT IDWriteFactory::CreateFontFileReference(const std::string& path, Ref<IDWriteFontFile>* out)
{
    if (!out || path.empty())
        return E_INVALIDARG;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return DWRITE_E_FILENOTFOUND;
    *out = std::make_shared<IDWriteFontFile>(path);
    return S_OK;
}

// The face type is only compared with UNKNOWN; fontconfig decides whether the file and index can
// be loaded. The pattern it returns passes to the new IDWriteFontFace, which destroys it.
HRESULT IDWriteFactory::CreateFontFace(DWRITE_FONT_FACE_TYPE type, const IDWriteFontFile* file,
                                       std::uint32_t faceIndex, std::uint32_t, Ref<IDWriteFontFace>* out)
{
    if (!out || !file || type == DWRITE_FONT_FACE_TYPE_UNKNOWN)
        return E_INVALIDARG;
    int count = 0;
    FcPattern* p =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file->filePath().c_str()), int(faceIndex), nullptr, &count);
    if (!p)
        return DWRITE_E_FILEFORMAT;
    *out = std::make_shared<IDWriteFontFace>(p);
    return S_OK;
}

HRESULT IDWriteFactory::GetGdiInterop(Ref<IDWriteGdiInterop>* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = std::make_shared<IDWriteGdiInterop>();
    return S_OK;
}

// Adds the file to the application fonts of the current fontconfig configuration, so its family
// can then be named in CreateTextFormat. Returns false if the path is not a regular file or
// fontconfig refuses it.
bool AddPrivateFontFile(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())))
        return false;
    // Pango caches the font configuration; it has to look again to see the new face.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    // The default map may use another backend on some platforms, and the cast is valid only for a
    // fontconfig-based one.
    if (PANGO_IS_FC_FONT_MAP(map))
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    return true;
}

} // namespace d2d
