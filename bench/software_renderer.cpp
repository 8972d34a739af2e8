// The software renderer: a full 1200 x 800 redraw of a small skin of our own (panes,
// frames, PNG graphics and labels drawn through the context) at scale 1 and 2; presenting
// a frame to an X window by shared memory and by put-image; PNG decoding in MB per
// second; glyphs per second with and without anti-aliasing; a GUI scale change from 1.0
// to 2.0 with its context resize.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_GuiScale.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/Software/AM_AGG_Graphic.h"
#include "AM_View/Software/AM_PngDecoder.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/TempFolder.h"
// The benchmark programs link no test support library; the Xvfb starter is small enough
// to compile in.
#include "tests/support/XvfbServer.cpp"

namespace
{
// A generated skin is drawn through AM_AGG_Context, and each benchmark isolates one part of
// getting a frame to the screen. Skin has writePng make its two images, loads them and repeats one
// fixed layout; the redraw benchmark times that drawing, while the present benchmark draws it once
// and times only the transfer to the window. The decode benchmark reuses writePng and needs no
// Skin. The font folder is shared by all contexts, so it is set before text is drawn. ScaleHost
// gives AM_GuiScale fixed answers, so a scale change runs without a window.
const char* const kVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

bool writePng(const std::string& path, std::int32_t w, std::int32_t h)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero value, so this branch releases
    // the structs and the file for a failure in the calls below.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row of four bytes per pixel is refilled for each line, since png_write_row takes a
    // single row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4);
    for (std::int32_t y = 0; y < h; ++y)
    {
        for (std::int32_t x = 0; x < w; ++x)
        {
            const std::int32_t dx = x - w / 2;
            const std::int32_t dy = y - h / 2;
            // The radius is half the width. At 64 x 64, row 32, x = 0 gives 1024 < 1024 and stays
            // transparent, while x = 1 gives 961 and is opaque. The 600 x 60 header is therefore
            // opaque except near its left and right ends.
            const bool inside = dx * dx + dy * dy < (w / 2) * (w / 2);
            // Dividing by w keeps the ramp below 255: for w = 64 the last column gives 63 * 255 /
            // 64 = 251.
            row[x * 4 + 0] = static_cast<std::uint8_t>(x * 255 / w);
            row[x * 4 + 1] = static_cast<std::uint8_t>(y * 255 / h);
            row[x * 4 + 2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            row[x * 4 + 3] = inside ? 255 : 0;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// The fixture skin: twelve panes with frames, forty knobs from one PNG, a header image
// and a label under every knob.
struct Skin
{
    // Declared before the graphics that are loaded from it, so it is destroyed after them.
    TempFolder folder;
    std::unique_ptr<AM_AGG_Graphic> knob;
    std::unique_ptr<AM_AGG_Graphic> header;

    // Both PNGs have to be on disk before the graphics load them. Loading is asked for here, so
    // that it does not fall into the first timed draw.
    Skin()
    {
        writePng(folder.file("knob.png"), 64, 64);
        writePng(folder.file("header.png"), 600, 60);
        knob = std::make_unique<AM_AGG_Graphic>(nullptr, folder.file("knob.png"), "knob.png", 0);
        header = std::make_unique<AM_AGG_Graphic>(nullptr, folder.file("header.png"), "header.png", 0);
        knob->ensureLoaded();
        header->ensureLoaded();
        AM_AGG_Context::setSharedFontFolder(kVeraFolder);
    }

    // Coordinates are in unscaled 1200 x 800 units; the context's scale turns them into pixels.
    // The order is back to front, so knobs and labels land on top of the panes.
    void draw(AM_AGG_Context& c)
    {
        c.beginDraw();
        c.setColourRGBAf(0.12f, 0.13f, 0.15f, 1.0f);
        c.fillRect({0.0f, 0.0f, 1200.0f, 800.0f});
        header->draw(c, {300.0f, 10.0f, 600.0f, 60.0f});
        for (std::int32_t p = 0; p < 12; ++p)
        {
            // Four columns by three rows, with p / 4 as integer division: p = 5 sits at (315,
            // 325), and p = 11 ends at (1185, 780), still inside the area.
            const AM_Rect pane{20.0f + (p % 4) * 295.0f, 90.0f + (p / 4) * 235.0f, 280.0f, 220.0f};
            c.setColourRGBAf(0.2f, 0.22f, 0.25f, 0.9f);
            c.fillRect(pane);
            c.setColourRGBAf(0.6f, 0.6f, 0.7f, 1.0f);
            c.frameRect(pane);
        }
        c.setFontSize(10.0f);
        for (std::int32_t k = 0; k < 40; ++k)
        {
            // Ten columns by four rows: k = 39 puts its knob at (1048, 620) and its label from y =
            // 688 to 702.
            const float x = 40.0f + (k % 10) * 112.0f;
            const float y = 110.0f + (k / 10) * 170.0f;
            knob->draw(c, {x, y, 64.0f, 64.0f});
            c.setColourRGBAf(0.9f, 0.9f, 0.9f, 1.0f);
            c.drawText("Cutoff", {x - 10.0f, y + 68.0f, 84.0f, 14.0f}, 1, 1);
        }
    }
};

// Argument: the GUI scale (1 or 2).
void BM_FullRedrawFixtureSkin(benchmark::State& state)
{
    Skin skin;
    const auto s = static_cast<float>(state.range(0));
    AM_AGG_Context c;
    // Scale 2 draws the same layout into 2400 x 1600 pixels, four times as many as scale 1.
    c.setScale(s, static_cast<std::int32_t>(1200 * s), static_cast<std::int32_t>(800 * s));
    for (auto _ : state)
    {
        skin.draw(c);
        benchmark::DoNotOptimize(c.getPixel(600, 400));
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRedrawFixtureSkin)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Argument: 1 shared memory, 0 put-image.
void BM_Present1200x800(benchmark::State& state)
{
    // Static, so one server is started at the first call and serves both arguments and repeated
    // calls.
    static XvfbServer server;
    if (!server.running())
    {
        state.SkipWithError(("no X server: " + server.failure()).c_str());
        return;
    }
    std::string error;
    auto x = AM_XcbConnection::open(server.displayName().c_str(), error);
    if (!x)
    {
        // SkipWithError only marks the run as failed, so the return is needed: x is null here and
        // is dereferenced below.
        state.SkipWithError(error.c_str());
        return;
    }
    x->setSharedMemoryAllowed(state.range(0) != 0);
    // Without this check, a server lacking shared memory would have put-image timings reported
    // under argument 1.
    if (state.range(0) && !x->usesSharedMemory())
    {
        state.SkipWithError("the server offers no shared memory");
        return;
    }
    const std::uint32_t window = x->createWindow(0, 1200, 800);
    AM_AGG_Context c;
    c.setBounds(0.0f, 0.0f, 1200.0f, 800.0f);
    // The context is given a raw pointer to the connection; x is declared before c and so outlives
    // it.
    c.setOwnWindow(x.get(), window);
    Skin skin;
    skin.draw(c);
    for (auto _ : state)
    {
        c.presentRect({0.0f, 0.0f, 1200.0f, 800.0f}, false);
        // XCB queues its requests, so the sync belongs in the timed loop; otherwise the figure
        // could cover little more than the queueing.
        x->sync();
    }
    // One frame is 1200 * 800 = 960,000 pixels, or 0.96 megapixels.
    state.counters["MP/s"] =
        benchmark::Counter(0.96 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    x->destroyWindow(window);
}
BENCHMARK(BM_Present1200x800)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state)
{
    TempFolder folder;
    const std::string path = folder.file("decode.png");
    writePng(path, 512, 512);
    // Size of the compressed file, for the first rate. The second counts 512 * 512 * 4 bytes,
    // about 1.05 MB per image, so the two differ by the compression ratio.
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::vector<std::uint8_t> out;
    std::int32_t w = 0, h = 0, stride = 0;
    for (auto _ : state)
    {
        AM_PngDecoder::decodePngFile(path, 2.2, out, w, h, stride, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file MB/s"] =
        benchmark::Counter(megabytes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["decoded MB/s"] =
        benchmark::Counter(512.0 * 512.0 * 4.0 / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

// Argument: 1 anti-aliased outlines, 0 monochrome bitmaps.
void BM_Glyphs(benchmark::State& state)
{
    // Set here as well because this benchmark builds no Skin and can be run alone through a
    // filter.
    AM_AGG_Context::setSharedFontFolder(kVeraFolder);
    AM_AGG_Context c(600, 40);
    c.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    c.setTextAntialiasing(state.range(0) != 0);
    c.setFontSize(12.0f);
    const char* text = "The quick brown fox jumps over the lazy dog 0123456789";
    // Counts characters, so the nine spaces are among the 54 glyphs per pass.
    const auto glyphs = static_cast<double>(std::char_traits<char>::length(text));
    for (auto _ : state)
    {
        c.drawText(text, {0.0f, 0.0f, 600.0f, 40.0f}, 0, 1);
        benchmark::DoNotOptimize(c.getPixel(10, 20));
    }
    state.counters["glyphs/s"] = benchmark::Counter(glyphs * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Glyphs)->Arg(1)->Arg(0);

// The view size is constant and the notifications do nothing, so the time measured is that of
// AM_GuiScale and of the real context it is handed.
struct ScaleHost : iGuiScaleHost
{
    AM_AGG_Context context;
    bool topViewSize(float& w, float& h) override
    {
        w = 1200.0f;
        h = 800.0f;
        return true;
    }
    bool hasPluginInterface() override { return true; }
    bool safeViewSize(float&, float&) override { return false; }
    AM_Context* drawingContext() override { return &context; }
    void requestHostResize(std::int32_t, std::int32_t) override {}
    void scaleChanged() override {}
    void redrawAll() override {}
    const char* storedGraphicsGamma() override { return nullptr; }
    void storeGraphicsGamma(const char*) override {}
    bool reloadGraphics() override { return false; }
};

void BM_ScaleChange1To2(benchmark::State& state)
{
    ScaleHost host;
    AM_GuiScale scale(host);
    scale.applyGuiScale(1.0f);
    for (auto _ : state)
    {
        // The change up is measured; the way back is not.
        scale.applyGuiScale(2.0f);
        // Returning to 1.0 makes every pass a real change; otherwise the second pass would ask for
        // the scale already set.
        state.PauseTiming();
        scale.applyGuiScale(1.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScaleChange1To2)->Unit(benchmark::kMicrosecond);
} // namespace
