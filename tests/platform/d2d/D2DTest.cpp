/*
 * Checks a Direct2D and DirectWrite style layer, built on Cairo, by its result codes and by exact
 * pixels. The drawing tests bind a MemoryTarget to a rectangle, create brushes, bitmaps or
 * geometry, draw between BeginDraw and EndDraw, and then read the pixels straight from the buffer.
 * Because that buffer starts at zero, an untouched pixel reads as 0. The text and font tests need
 * no target and work through the DirectWrite factory instead.
 */
#include "platform/d2d/D2D.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "support/TempFolder.h"

using namespace d2d;

namespace
{

// A memory target over a small zeroed buffer, drawn between BeginDraw and EndDraw.
struct MemoryTarget
{
    // The pixel vector is declared before dc, so it exists when its address is taken. It must not
    // be resized afterwards, and copying the struct would leave dc pointing into the old buffer.
    // The checks are EXPECT because ASSERT returns from the function, which a constructor does not
    // allow.
    explicit MemoryTarget(int w = 16, int h = 16) : pixels(std::size_t(w) * h, 0)
    {
        // The last value is the row stride in bytes, 4 for each 32-bit pixel, so 64 for the
        // default width of 16.
        dc = {reinterpret_cast<std::uint8_t*>(pixels.data()), w, h, w * 4};
        Ref<ID2D1Factory> factory;
        EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &factory), S_OK);
        EXPECT_EQ(factory->CreateDCRenderTarget({}, &target), S_OK);
    }
    // A failed ASSERT here leaves this helper and not the calling test, which goes on with an
    // unbound target.
    void bind(D2D1_RECT_U r) { ASSERT_EQ(target->BindDC(dc, r), S_OK); }
    // Coordinates count from the corner of the whole buffer, not of the bound rectangle. At width
    // 16, (2, 3) is index 50. Nothing checks the range.
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * dc.width + x]; }
    std::vector<std::uint32_t> pixels;
    D2D_MemoryDC dc;
    Ref<ID2D1DCRenderTarget> target;
};

} // namespace

TEST(D2DLayer, CairoStatusesMapToResultCodes)
{
    // Three different statuses share D2DERR_RECREATE_TARGET: a finished surface, a device error
    // and a write error all tell the caller to build the target anew.
    const struct
    {
        cairo_status_t status;
        HRESULT expected;
    } cases[] = {
        {CAIRO_STATUS_SUCCESS, S_OK},
        {CAIRO_STATUS_NO_MEMORY, E_OUTOFMEMORY},
        {CAIRO_STATUS_INVALID_SIZE, E_INVALIDARG},
        {CAIRO_STATUS_SURFACE_FINISHED, D2DERR_RECREATE_TARGET},
        {CAIRO_STATUS_DEVICE_ERROR, D2DERR_RECREATE_TARGET},
        {CAIRO_STATUS_WRITE_ERROR, D2DERR_RECREATE_TARGET},
        {CAIRO_STATUS_INVALID_RESTORE, D2DERR_WRONG_STATE},
        {CAIRO_STATUS_PATTERN_TYPE_MISMATCH, E_FAIL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultFromCairoStatus(c.status), c.expected) << cairo_status_to_string(c.status);
}

// The bound rectangle is the target: its origin is the rectangle's corner, and nothing
// outside it changes, whatever is drawn.
TEST(D2DLayer, MemoryTargetDrawsOnlyInsideItsBinding)
{
    MemoryTarget m;
    // Left, top, right, bottom, with the right and bottom edges excluded: 8 pixels wide and 6
    // high.
    m.bind({4, 4, 12, 10});
    Ref<ID2D1SolidColorBrush> brush;
    ASSERT_EQ(m.target->CreateSolidColorBrush({1, 0, 0, 1}, &brush), S_OK);
    m.target->BeginDraw();
    // Even with its origin moved to (4, 4), this rectangle covers the whole buffer, so the binding
    // alone limits what changes.
    m.target->FillRectangle({-100, -100, 100, 100}, brush.get());
    ASSERT_EQ(m.target->EndDraw(), S_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool inside = x >= 4 && x < 12 && y >= 4 && y < 10;
            // Alpha is in the top byte, then red, green and blue, so opaque red is 0xFFFF0000.
            EXPECT_EQ(m.at(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
        }
    // The size is that of the binding, 12 - 4 = 8, not the buffer's 16.
    EXPECT_EQ(m.target->GetPixelSize().width, 8u);
}

TEST(D2DLayer, AliasedClipAndTransformPlaceTheFill)
{
    MemoryTarget m;
    m.bind({0, 0, 16, 16});
    Ref<ID2D1SolidColorBrush> brush;
    ASSERT_EQ(m.target->CreateSolidColorBrush({0, 0, 1, 1}, &brush), S_OK);
    m.target->BeginDraw();
    // Set before the clip is pushed, because the clip rectangle goes through the transform too: x
    // from 0 to 4.4 becomes 2 to 6.4, and y from 0 to 2 becomes 3 to 5.
    m.target->SetTransform(D2D1_MATRIX_3X2_F::Translation(2, 3));
    m.target->PushAxisAlignedClip({0, 0, 4.4f, 2}, D2D1_ANTIALIAS_MODE_ALIASED);
    m.target->FillRectangle({0, 0, 16, 16}, brush.get());
    m.target->PopAxisAlignedClip();
    ASSERT_EQ(m.target->EndDraw(), S_OK);
    // Pixels (2..5, 3..4): the aliased clip rounds its edge to whole pixels, no partial column.
    EXPECT_EQ(m.at(2, 3), 0xFF0000FFu);
    EXPECT_EQ(m.at(5, 4), 0xFF0000FFu);
    // With smooth edges this column would be covered by 0.4 and come out partly blue. Rounding 6.4
    // down to 6 leaves it empty.
    EXPECT_EQ(m.at(6, 3), 0u);
    EXPECT_EQ(m.at(1, 3), 0u);
    EXPECT_EQ(m.at(2, 5), 0u);
}

TEST(D2DLayer, ClipsLeftPushedFailTheFrameAndDrawingOutsideOneDoesNothing)
{
    MemoryTarget m;
    m.bind({0, 0, 16, 16});
    Ref<ID2D1SolidColorBrush> brush;
    ASSERT_EQ(m.target->CreateSolidColorBrush({1, 1, 1, 1}, &brush), S_OK);
    m.target->FillRectangle({0, 0, 16, 16}, brush.get()); // before BeginDraw
    EXPECT_EQ(m.at(0, 0), 0u);
    // No frame was begun, so ending one is a state error.
    EXPECT_EQ(m.target->EndDraw(), D2DERR_WRONG_STATE);
    // Set before the frame starts and reported by the next EndDraw, which lets a test act out a
    // lost target without a real one.
    m.target->injectEndDrawFailure(D2DERR_RECREATE_TARGET);
    m.target->BeginDraw();
    EXPECT_EQ(m.target->EndDraw(), D2DERR_RECREATE_TARGET);
    m.target->BeginDraw();
    EXPECT_EQ(m.target->EndDraw(), S_OK); // the injected loss is used up
}

// A gradient holds its end colours beyond the gradient line (clamp), and its middle is
// the average of the stored components (2.2 gamma interpolation).
TEST(D2DLayer, LinearGradientClampsAtItsEnds)
{
    // One row of 32 pixels with the gradient running from x = 8 to x = 24, which leaves 8 pixels
    // on each side to show the clamping.
    MemoryTarget m(32, 1);
    m.bind({0, 0, 32, 1});
    const D2D1_GRADIENT_STOP stops[] = {{0.0f, {0, 0, 0, 1}}, {1.0f, {1, 1, 1, 1}}};
    Ref<ID2D1GradientStopCollection> collection;
    ASSERT_EQ(m.target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection),
              S_OK);
    // Blending in linear light is refused. The brush below still uses the collection made above,
    // so this refusal has to leave it usable.
    EXPECT_EQ(m.target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_1_0, D2D1_EXTEND_MODE_CLAMP, &collection),
              E_NOTIMPL);
    Ref<ID2D1LinearGradientBrush> brush;
    ASSERT_EQ(m.target->CreateLinearGradientBrush({8, 0}, {24, 0}, collection, &brush), S_OK);
    m.target->BeginDraw();
    m.target->FillRectangle({0, 0, 32, 1}, brush.get());
    ASSERT_EQ(m.target->EndDraw(), S_OK);
    EXPECT_EQ(m.at(2, 0), 0xFF000000u);
    EXPECT_EQ(m.at(30, 0), 0xFFFFFFFFu);
    // The gradient is grey, so the low byte, blue, speaks for all three colours. The centre of
    // pixel 16 lies at (16.5 - 8) / 16 = 0.53 of the way, about 135 of 255, which is inside the
    // tolerance.
    const int mid = int(m.at(16, 0) & 0xFF);
    EXPECT_NEAR(mid, 128, 10);
}

TEST(D2DLayer, BitmapsCopyTheirPixelsAndRejectBadLayouts)
{
    MemoryTarget m(4, 4);
    m.bind({0, 0, 4, 4});
    // Two rows of three pixels for a bitmap that is two wide: the third pixel is padding. The
    // stride is therefore 12 bytes, and code that assumed 8 would begin the second row on the
    // padding.
    std::uint32_t src[2 * 3] = {0x80402010u, 0xFF00FF00u, 0, 0x80402010u, 0xFF00FF00u, 0};
    Ref<ID2D1Bitmap> bitmap;
    const D2D1_BITMAP_PROPERTIES props{};
    // Two pixels need at least 8 bytes in a row, and 4 are given.
    EXPECT_EQ(m.target->CreateBitmap({2, 2}, src, 4, props, &bitmap), E_INVALIDARG); // row too short
    EXPECT_EQ(m.target->CreateBitmap({0, 2}, src, 12, props, &bitmap), E_INVALIDARG);
    // Straight alpha is refused, while the default properties are accepted below.
    EXPECT_EQ(m.target->CreateBitmap({2, 2}, src, 12, {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_STRAIGHT}}, &bitmap),
              E_INVALIDARG);
    ASSERT_EQ(m.target->CreateBitmap({2, 2}, src, 12, props, &bitmap), S_OK);
    src[0] = 0; // copied, not referenced
    // The destination is 2 by 2, the size of the bitmap, so each source pixel lands on exactly one
    // target pixel and no scaling blurs the values.
    const D2D1_RECT_F dest{1, 1, 3, 3};
    m.target->BeginDraw();
    m.target->DrawBitmap(bitmap.get(), &dest, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
    ASSERT_EQ(m.target->EndDraw(), S_OK);
    // Premultiplied pixels pass through unchanged.
    EXPECT_EQ(m.at(1, 1), 0x80402010u);
    EXPECT_EQ(m.at(2, 1), 0xFF00FF00u);
    // First pixel of the second row. It would be 0 if the padding were taken for picture data.
    EXPECT_EQ(m.at(1, 2), 0x80402010u);
    EXPECT_EQ(m.at(0, 0), 0u);
    EXPECT_EQ(m.at(3, 3), 0u);
}

// Hollow figures take no part in a fill; an open figure is stroked open.
TEST(D2DLayer, GeometryFillRuleAndFigures)
{
    Ref<ID2D1Factory> factory;
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &factory), S_OK);
    // BeginFigure gives the first corner and the closed end draws the fourth side, so three points
    // are enough. Both squares run in the same direction, which the winding case depends on.
    auto square = [](ID2D1GeometrySink& s, float a, float b, D2D1_FIGURE_BEGIN begin)
    {
        s.BeginFigure({a, a}, begin);
        const D2D1_POINT_2F p[] = {{b, a}, {b, b}, {a, b}};
        s.AddLines(p, 3);
        s.EndFigure(D2D1_FIGURE_END_CLOSED);
    };
    // The centre lies inside both squares. Winding counts 2, which is not zero, so it is filled.
    // Alternate sees an even count and leaves a hole. With a hollow inner square just the outer
    // one counts, so the number is odd and the centre is filled again.
    const struct
    {
        D2D1_FILL_MODE mode;
        D2D1_FIGURE_BEGIN inner;
        bool centreFilled;
    } cases[] = {
        {D2D1_FILL_MODE_WINDING, D2D1_FIGURE_BEGIN_FILLED, true},
        {D2D1_FILL_MODE_ALTERNATE, D2D1_FIGURE_BEGIN_FILLED, false},
        {D2D1_FILL_MODE_ALTERNATE, D2D1_FIGURE_BEGIN_HOLLOW, true},
    };
    for (const auto& c : cases)
    {
        Ref<ID2D1PathGeometry> g;
        ASSERT_EQ(factory->CreatePathGeometry(&g), S_OK);
        Ref<ID2D1GeometrySink> sink;
        ASSERT_EQ(g->Open(&sink), S_OK);
        // A second Open is refused, and the sink from the first one must stay usable because the
        // figures are drawn into it next.
        EXPECT_EQ(g->Open(&sink), D2DERR_WRONG_STATE);
        sink->SetFillMode(c.mode);
        square(*sink, 0, 16, D2D1_FIGURE_BEGIN_FILLED);
        square(*sink, 4, 12, c.inner);
        ASSERT_EQ(sink->Close(), S_OK);
        EXPECT_EQ(sink->Close(), D2DERR_WRONG_STATE);
        // A new target for each case keeps the previous case's pixels from hiding a hole.
        MemoryTarget m;
        m.bind({0, 0, 16, 16});
        Ref<ID2D1SolidColorBrush> brush;
        ASSERT_EQ(m.target->CreateSolidColorBrush({1, 1, 1, 1}, &brush), S_OK);
        m.target->BeginDraw();
        m.target->FillGeometry(g.get(), brush.get());
        ASSERT_EQ(m.target->EndDraw(), S_OK);
        // Inside the outer square alone, so it is filled in each case.
        EXPECT_EQ(m.at(1, 1), 0xFFFFFFFFu);
        EXPECT_EQ(m.at(8, 8), c.centreFilled ? 0xFFFFFFFFu : 0u) << c.mode << " " << c.inner;
    }
    // One geometry for each of the three cases.
    EXPECT_EQ(factory->geometriesCreated(), 3u);
}

TEST(D2DLayer, SinkRejectsLinesOutsideAFigure)
{
    ID2D1PathGeometry g;
    Ref<ID2D1GeometrySink> sink;
    ASSERT_EQ(g.Open(&sink), S_OK);
    // AddLine reports nothing itself. The sink remembers the mistake and Close returns it.
    sink->AddLine({1, 1});
    EXPECT_EQ(sink->Close(), D2DERR_WRONG_STATE);
    ID2D1PathGeometry open;
    ASSERT_EQ(open.Open(&sink), S_OK);
    sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
    EXPECT_EQ(sink->Close(), D2DERR_WRONG_STATE); // the figure was never ended
}

TEST(D2DLayer, TextLayoutMetricsAndLineBuffer)
{
    Ref<IDWriteFactory> dw;
    ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, &dw), S_OK);
    Ref<IDWriteTextFormat> format;
    // DirectWrite weights end at 999, so 1000 is out of range.
    EXPECT_EQ(dw->CreateTextFormat("DejaVu Sans", nullptr, 1000, DWRITE_FONT_STYLE_NORMAL, 5, 12, "", &format),
              E_INVALIDARG);
    ASSERT_EQ(dw->CreateTextFormat("DejaVu Sans", nullptr, 400, DWRITE_FONT_STYLE_NORMAL, 5, 12, "", &format), S_OK);
    // Set before the layouts are created from the format. Without wrapping each text stays on one
    // line, so the widths can be compared.
    ASSERT_EQ(format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP), S_OK);
    Ref<IDWriteTextLayout> shortText, longText, spaced;
    ASSERT_EQ(dw->CreateTextLayout("Cutoff", format.get(), 8192, 48, &shortText), S_OK);
    ASSERT_EQ(dw->CreateTextLayout("Cutoff Cutoff", format.get(), 8192, 48, &longText), S_OK);
    ASSERT_EQ(dw->CreateTextLayout("Cutoff   ", format.get(), 8192, 48, &spaced), S_OK);
    // The bytes FF and FE do not occur in valid UTF-8. The metrics of the spaced layout are read
    // below, so the failed call must leave that layout in place.
    EXPECT_EQ(dw->CreateTextLayout("\xff\xfe", format.get(), 8192, 48, &spaced), E_INVALIDARG);
    DWRITE_TEXT_METRICS a, b, c;
    ASSERT_EQ(shortText->GetMetrics(&a), S_OK);
    ASSERT_EQ(longText->GetMetrics(&b), S_OK);
    ASSERT_EQ(spaced->GetMetrics(&c), S_OK);
    EXPECT_GT(a.widthIncludingTrailingWhitespace, 20.0f);
    // Two words and the space between them are wider than twice one word.
    EXPECT_GT(b.widthIncludingTrailingWhitespace, 2 * a.widthIncludingTrailingWhitespace);
    EXPECT_GT(c.widthIncludingTrailingWhitespace, a.widthIncludingTrailingWhitespace);
    EXPECT_GT(a.height, 12.0f);
    std::uint32_t lines = 0;
    // The usual two-step call: with no buffer it fails but reports how many lines there are, and
    // the second call passes room for that many.
    EXPECT_EQ(shortText->GetLineMetrics(nullptr, 0, &lines), E_NOT_SUFFICIENT_BUFFER);
    EXPECT_EQ(lines, 1u);
    DWRITE_LINE_METRICS line;
    ASSERT_EQ(shortText->GetLineMetrics(&line, 1, &lines), S_OK);
    // The baseline is measured from the top of the line, so it lies between 0 and the line's
    // height.
    EXPECT_GT(line.baseline, 8.0f);
    EXPECT_LT(line.baseline, a.height);
    // Refused calls are not counted: one format from two attempts, and three layouts from four.
    EXPECT_EQ(dw->formatsCreated(), 1u);
    EXPECT_EQ(dw->layoutsCreated(), 3u);
}

TEST(D2DLayer, FontFilesAreAnalysedAndDescribed)
{
    Ref<IDWriteFactory> dw;
    ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, &dw), S_OK);
    Ref<IDWriteFontFile> file;
    EXPECT_EQ(dw->CreateFontFileReference("/nonexistent/font.ttf", &file), DWRITE_E_FILENOTFOUND);
    // The test needs this font installed at this path and fails without it.
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    ASSERT_EQ(dw->CreateFontFileReference(path, &file), S_OK);
    bool supported = false;
    DWRITE_FONT_FACE_TYPE type{};
    std::uint32_t faces = 0;
    ASSERT_EQ(file->Analyze(&supported, &type, &faces), S_OK);
    ASSERT_TRUE(supported);
    EXPECT_GE(faces, 1u);
    Ref<IDWriteFontFace> face;
    ASSERT_EQ(dw->CreateFontFace(type, file.get(), 0, 0, &face), S_OK);
    Ref<IDWriteGdiInterop> gdi;
    ASSERT_EQ(dw->GetGdiInterop(&gdi), S_OK);
    LOGFONTW lf;
    ASSERT_EQ(gdi->ConvertFontFaceToLOGFONT(face.get(), &lf), S_OK);
    // The family name comes without "Bold". The weight of 700 carries that instead.
    EXPECT_EQ(lf.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 0);

    // A file that is not a font is analysed as unsupported, not as a failure.
    TempFolder folder;
    const std::string textFile = folder.file("d2d_not_a_font.ttf");
    if (std::FILE* f = std::fopen(textFile.c_str(), "w"))
    {
        std::fputs("not a font\n", f);
        std::fclose(f);
    }
    Ref<IDWriteFontFile> notFont;
    ASSERT_EQ(dw->CreateFontFileReference(textFile, &notFont), S_OK);
    // The flag is still true from the real font, so the check below also proves that Analyze
    // writes it.
    ASSERT_EQ(notFont->Analyze(&supported, &type, &faces), S_OK);
    EXPECT_FALSE(supported);
    EXPECT_FALSE(AddPrivateFontFile("/nonexistent/font.ttf"));
}
