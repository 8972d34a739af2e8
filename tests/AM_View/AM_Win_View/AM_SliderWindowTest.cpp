// The product skin's cutoff slider as the user meets it in the editor window under X:
// a drag changes the engine's parameter in one undo step and its value display follows,
// Shift drags finer and a Control-click resets it. The skin's volume knob and filter-type
// switch the same way: drags, a wheel notch and the hover text, and their drawing, the
// knob with its modulation spot and ring, at scales 1 and 2. The pads' fixture skin (the
// XY and multi-XY pads, the meta range editor and the knob companion) in place of the
// product skin, drawn by the window at scales 1 and 2.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AM_View/AM_GuiObject.h"
#include "AM_View/AM_InfoLine.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/AM_View_Slider.h"
#include "AM_View/Controls/AM_View_ValueDisplay.h"
#include "AM_View/Controls/AM_View_Display.h"
#include "AM_View/Controls/AM_View_Knob.h"
#include "AM_View/Controls/AM_View_KnobInt.h"
#include "AM_View/Controls/AM_View_Slider.h"
#include "AM_View/Controls/AM_View_ValueDisplay.h"
#include "AM_View/AM_Win_View/AM_Editor.h"
#include "AM_View/Controls/AM_View_KnobModCompanion.h"
#include "AM_View/Controls/AM_View_MetaRange.h"
#include "AM_View/AM_Win_View/AM_EditorWindow.h"
#include "AM_View/AM_Win_Context.h"
#include "AM_View/AM_Win_ViewMan.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/GoldenPng.h"
#include "tests/AM_View/SliderTestEngine.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/PreferenceOverride.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& sliderWindowXvfb()
{
    static XvfbServer s;
    return s;
}

AM_ProcessDescription sliderWindowDescription()
{
    AM_ProcessDescription d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.maker, "ostra");
    std::strcpy(d.productName, "SarvoPro");
    std::strcpy(d.pluginName, "SarvoPro");
    return d;
}

// The product's editor in a window of the test server, over the test interface, with the
// product's images and skin in a data folder of its own (a derived fixture may change the
// folder before the editor opens).
class SliderWindowEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(sliderWindowXvfb());
        std::string error;
        host = AM_XcbConnection::open(sliderWindowXvfb().displayName().c_str(), error);
        ASSERT_TRUE(host) << error;
        parent = host->createWindow(0, 1200, 790);
        const std::filesystem::path resources =
            std::filesystem::path(SARVO_TEST_DATA) / ".." / ".." / "resources";
        for (const char* folder : {"Images", "Scripts"})
            std::filesystem::copy(resources / folder, data.path / folder,
                                  std::filesystem::copy_options::recursive);
        installProductLocale(data.path);
        beforeOpening();
        AM_Editor::Options options;
        options.display = sliderWindowXvfb().displayName();
        options.dataFolder = data.path;
        options.forceSoftware = true;
        options.loaderTiming = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), 10};
        editor = AM_Editor::open(&vi, sliderWindowDescription(), parent, options, error);
        ASSERT_TRUE(editor) << error;
        tickUntil([this] { return editor->window().getPaintCount() > 0; });
    }
    virtual void beforeOpening() {}
    void TearDown() override
    {
        editor.reset();
        if (host) host->destroyWindow(parent);
    }
    void tickUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            editor->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    SliderTestInterface vi;
    std::unique_ptr<AM_XcbConnection> host;
    std::uint32_t parent = 0;
    TempFolder data;
    std::unique_ptr<AM_Editor> editor;
};

class SliderWindow : public SliderWindowEditor
{
protected:
    void SetUp() override
    {
        SliderWindowEditor::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        cutoff =
            dynamic_cast<AM_View_Slider*>(findGuiObjectByName(editor->viewMan().getRootControl(), "Cutoff"));
        ASSERT_NE(cutoff, nullptr);
    }
    // A press at x on the cutoff slider's middle line, a move by dx and the release, with
    // the X modifier state held; ticks until the engine saw the change.
    void dragCutoff(float x, float dx, std::uint16_t state)
    {
        const AM_Rect& b = cutoff->getBounds();
        const auto px = static_cast<std::int32_t>(b.x + x);
        const auto py = static_cast<std::int32_t>(b.y + b.height / 2);
        const std::int32_t before = vi.sent;
        AM_X11Window& window = editor->window().window();
        window.sendButton(true, 1, px, py, state);
        window.sendMotion(px + static_cast<std::int32_t>(dx), py, static_cast<std::uint16_t>(state | 0x100));
        window.sendButton(false, 1, px + static_cast<std::int32_t>(dx), py,
                          static_cast<std::uint16_t>(state | 0x100));
        tickUntil([&] { return vi.sent > before && !cutoff->isMouseGestureActive(); });
    }

    // A press at the point, a move by (dx, dy) and the release, with the X modifier state
    // held; ticks until the gesture ended and the engine saw a value.
    void dragAt(AM_ViewControl& c, std::int32_t px, std::int32_t py, std::int32_t dx, std::int32_t dy,
                std::uint16_t state)
    {
        const std::int32_t before = vi.sent;
        AM_X11Window& window = editor->window().window();
        window.sendButton(true, 1, px, py, state);
        window.sendMotion(px + dx, py + dy, static_cast<std::uint16_t>(state | 0x100));
        window.sendButton(false, 1, px + dx, py + dy, static_cast<std::uint16_t>(state | 0x100));
        tickUntil([&] { return vi.sent > before && !c.isMouseGestureActive(); });
    }
    // Synthetic X events move no pointer, and a control that hides the pointer from its
    // press drags by the real pointer's movement: the drags below keep it shown. The real
    // pointer's drag is checked in our CLAP host through the server's test extension.
    struct PointerShown : PreferenceOverride
    {
        explicit PointerShown(AM_ViewMan& v) : PreferenceOverride(v, "All", "Hide Mouse On Drag", "NO", "YES") {}
    };
    template <class T>
    T* named(const char* name)
    {
        return dynamic_cast<T*>(findGuiObjectByName(editor->viewMan().getRootControl(), name));
    }
    static std::pair<std::int32_t, std::int32_t> centreOf(const AM_ViewControl& c)
    {
        const AM_Rect& b = c.getBounds();
        return {static_cast<std::int32_t>(b.x + b.width / 2), static_cast<std::int32_t>(b.y + b.height / 2)};
    }

    AM_View_Slider* cutoff = nullptr;
};
} // namespace

TEST_F(SliderWindow, ADragChangesCutoffInOneUndoStepShiftIsFinerControlClickResets)
{
    auto* display = dynamic_cast<AM_View_ValueDisplay*>(
        findGuiObjectByName(editor->viewMan().getRootControl(), "Cutoff Value"));
    ASSERT_NE(display, nullptr);
    ASSERT_FLOAT_EQ(vi.get("VCF", "Cutoff"), 50.0f);
    EXPECT_EQ(display->valueText(), "50.0");
    // 100 over 200 pixels of travel: 0.2 per pixel.
    dragCutoff(50, 20, 0);
    EXPECT_FLOAT_EQ(vi.get("VCF", "Cutoff"), 54.0f);
    // The display hears of the change on the editor's timer, not from the slider.
    tickUntil([&] { return display->getLastValue() == 54.0f; });
    EXPECT_FLOAT_EQ(display->getLastValue(), 54.0f);
    EXPECT_EQ(display->valueText(), "54.0");
    EXPECT_EQ(editor->viewMan().getUndoHistory().stepCount(), 1);
    editor->viewMan().undo();
    EXPECT_FLOAT_EQ(vi.get("VCF", "Cutoff"), 50.0f);

    // Each press away from the last one: two presses at one spot are a double click,
    // which resets.
    dragCutoff(100, 20, 1); // Shift
    EXPECT_NEAR(vi.get("VCF", "Cutoff"), 50.2f, 1e-4f);

    dragCutoff(150, 0, 4); // Control
    EXPECT_FLOAT_EQ(vi.get("VCF", "Cutoff"), 50.0f);
}

// The beam from MM1's destination display onto the cutoff slider, as a user drags it.
TEST_F(SliderWindow, ABeamFromTheMatrixDestOntoCutoffAssignsItInOneUndoStep)
{
    auto* dest = dynamic_cast<AM_View_Display*>(findGuiObjectByName(editor->viewMan().getRootControl(), "MM1 Dest"));
    ASSERT_NE(dest, nullptr);
    ASSERT_FLOAT_EQ(vi.get("MM1", "Dest1"), -1.0f);
    const AM_Rect& d = dest->getBounds();
    const AM_Rect& c = cutoff->getBounds();
    const auto fromX = static_cast<std::int32_t>(d.x + d.width / 2), fromY = static_cast<std::int32_t>(d.y + d.height / 2);
    const auto toX = static_cast<std::int32_t>(c.x + c.width / 3), toY = static_cast<std::int32_t>(c.y + c.height / 2);
    AM_X11Window& window = editor->window().window();
    window.sendButton(true, 1, fromX, fromY, 0);
    window.sendMotion((fromX + toX) / 2, (fromY + toY) / 2, 0x100);
    window.sendMotion(toX, toY, 0x100);
    tickUntil([&] { return dest->getBeamTarget() == cutoff; });
    EXPECT_EQ(dest->getBeamTarget(), cutoff);
    window.sendButton(false, 1, toX, toY, 0x100);
    tickUntil([&] { return !dest->isBeamDragging(); });
    EXPECT_FALSE(dest->isBeamDragging());
    EXPECT_EQ(dest->getBeamTarget(), nullptr);
    EXPECT_FLOAT_EQ(vi.get("MM1", "Dest1"), static_cast<float>(vi.position("VCF", "Cutoff")));
    EXPECT_EQ(editor->viewMan().getUndoHistory().stepCount(), 1);
    editor->viewMan().undo();
    EXPECT_FLOAT_EQ(vi.get("MM1", "Dest1"), -1.0f);
}

// Closing the editor while a beam is drawn: the beam's target lives with its display,
// so nothing of the closed editor stays referenced (the sanitizer trees check the reads).
TEST_F(SliderWindow, ClosingTheEditorDuringABeamLeavesNothingReferenced)
{
    auto* dest = dynamic_cast<AM_View_Display*>(findGuiObjectByName(editor->viewMan().getRootControl(), "MM1 Dest"));
    ASSERT_NE(dest, nullptr);
    const AM_Rect& d = dest->getBounds();
    const AM_Rect& c = cutoff->getBounds();
    AM_X11Window& window = editor->window().window();
    window.sendButton(true, 1, static_cast<std::int32_t>(d.x + 5), static_cast<std::int32_t>(d.y + 5), 0);
    window.sendMotion(static_cast<std::int32_t>(c.x + 20), static_cast<std::int32_t>(c.y + c.height / 2), 0x100);
    tickUntil([&] { return dest->getBeamTarget() == cutoff; });
    ASSERT_TRUE(dest->isBeamDragging());
    editor.reset();
    // A second editor starts without any beam of the first.
    std::string error;
    AM_Editor::Options options;
    options.display = sliderWindowXvfb().displayName();
    options.dataFolder = data.path;
    options.forceSoftware = true;
    options.loaderTiming = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), 10};
    editor = AM_Editor::open(&vi, sliderWindowDescription(), parent, options, error);
    ASSERT_TRUE(editor) << error;
    auto* again = dynamic_cast<AM_View_Display*>(findGuiObjectByName(editor->viewMan().getRootControl(), "MM1 Dest"));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isBeamDragging());
    EXPECT_EQ(again->getBeamTarget(), nullptr);
    EXPECT_EQ(editor->viewMan().overlayIndex(again), -1);
}

TEST_F(SliderWindow, TheVolumeKnobDragsInOneGestureAndOneStepTheWheelAddsOneHoverShowsTheText)
{
    auto* knob = named<AM_View_Knob>("Amp Volume");
    ASSERT_NE(knob, nullptr);
    ASSERT_FLOAT_EQ(vi.get("VCA", "Vol"), 50.0f);
    const PointerShown shown(editor->viewMan());
    const auto [x, y] = centreOf(*knob);
    const std::int32_t id = vi.position("VCA", "Vol");
    vi.gestures.clear();
    dragAt(*knob, x, y, 0, -40, 0);
    EXPECT_FLOAT_EQ(vi.get("VCA", "Vol"), 70.0f);
    EXPECT_EQ(vi.gestures, (std::vector<std::pair<std::int32_t, bool>>{{id, true}, {id, false}}));
    EXPECT_EQ(editor->viewMan().getUndoHistory().stepCount(), 1);
    editor->viewMan().undo();
    EXPECT_FLOAT_EQ(vi.get("VCA", "Vol"), 50.0f);

    dragAt(*knob, x - 5, y, 0, -40, 1); // Shift
    EXPECT_NEAR(vi.get("VCA", "Vol"), 50.4f, 1e-4f);

    AM_X11Window& window = editor->window().window();
    // One notch of the wheel turned up (button 4).
    const float before = vi.get("VCA", "Vol");
    window.sendMotion(x, y, 0);
    window.sendButton(true, 4, x, y, 0);
    window.sendButton(false, 4, x, y, 0);
    tickUntil([&] { return vi.get("VCA", "Vol") != before; });
    EXPECT_FLOAT_EQ(vi.get("VCA", "Vol"), before + 1.0f);
    // The pointer resting on the knob shows its display text.
    window.sendMotion(x + 1, y + 1, 0);
    tickUntil([&] { return std::string(editor->viewMan().getInfoLine(0)->valueText) == "51.4"; });
    EXPECT_STREQ(editor->viewMan().getInfoLine(0)->valueText, "51.4");
}

TEST_F(SliderWindow, TheFilterTypeSwitchStepsByFortyPixelsInOneStepAndNamesTheValue)
{
    auto* type = named<AM_View_KnobInt>("Filter Type");
    ASSERT_NE(type, nullptr);
    const PointerShown shown(editor->viewMan());
    const auto [x, y] = centreOf(*type);
    dragAt(*type, x, y, 0, -40, 0);
    EXPECT_FLOAT_EQ(vi.get("VCF", "VCFMode"), 1.0f);
    EXPECT_EQ(editor->viewMan().getUndoHistory().stepCount(), 1);
    EXPECT_STREQ(editor->viewMan().getInfoLine(0)->valueText, "Band Pass");
    editor->viewMan().undo();
    EXPECT_FLOAT_EQ(vi.get("VCF", "VCFMode"), 0.0f);
}

// The filter row's knobs and switch as the window shows them: the volume knob modulated,
// its spot and its ring (MM1 from LFO 1, depth 30, shown), the switch on its middle
// position, at scales 1 and 2.
TEST_F(SliderWindow, TheFilterRowsKnobsAndSwitchDrawTheirGoldensAtScales1And2)
{
    auto* knob = named<AM_View_Knob>("Amp Volume");
    ASSERT_NE(knob, nullptr);
    vi.set("MM1", "Source", 15);
    vi.set("MM1", "Dest1", static_cast<float>(vi.position("VCA", "Vol")));
    vi.set("MM1", "Depth1", 30.0f);
    knob->selectModulation(vi.parameter("MM1", "Depth1"), nullptr);
    const float bandPass = 1.0f;
    vi.view_setParameter(vi.position("VCF", "VCFMode"), &bandPass);
    tickUntil([&] { return editor->imageLoader().getPasses() > 0 && !editor->imageLoader().isRunning(); });
    const AM_Rect& b = knob->getBounds();
    for (std::int32_t scale : {1, 2})
    {
        if (scale == 2)
        {
            editor->viewMan().setUserScale(2.0f, true);
            if (AM_Win_Context* c = editor->viewMan().getWinContext()) c->setScale(2.0f, 2400, 1580);
        }
        const std::int32_t painted = editor->window().getPaintCount();
        editor->viewMan().invalidateAll();
        tickUntil([&] { return editor->window().getPaintCount() != painted; });
        editor->connection().sync();
        AM_Win_Context* context = editor->viewMan().getWinContext();
        ASSERT_NE(context, nullptr);
        // From the resonance knob to the filter-type switch, 150 x 50 view units.
        const auto x0 = static_cast<std::int32_t>(b.x - 60) * scale;
        const auto y0 = static_cast<std::int32_t>(b.y - 5) * scale;
        const std::int32_t w = 150 * scale, h = 50 * scale;
        const std::uint32_t* pixels = context->getPixels() + y0 * context->getStride() + x0;
        EXPECT_TRUE(GoldenPng::matches("product_skin_knobs_" + std::to_string(scale) + "x",
                                       GoldenPng::fromBuffer(pixels, w, h, context->getStride()), 3));
    }
}

namespace
{
// The editor opened on the pads' fixture skin: it stands in for the product's skin file.
class PadsSkinWindow : public SliderWindowEditor
{
protected:
    void beforeOpening() override
    {
        std::filesystem::copy_file(std::filesystem::path(SARVO_TEST_DATA) / "view" / "skins" / "PadsFixtureSkin.txt",
                                   data.path / "Scripts" / "SarvoPro.txt",
                                   std::filesystem::copy_options::overwrite_existing);
        vi.valueTexts[vi.position("FILT", "Cutoff Source")] = {"None", "Env"};
        vi.set("FILT", "Cutoff Source", 1.0f);
        vi.set("FILT", "Cutoff Depth", 50.0f);
        vi.set("PCore", "MT11", static_cast<float>(vi.position("VCF1", "Res")));
        vi.set("PCore", "X_1", 60.0f);
        vi.set("MXY", "X1", -20.0f);
        vi.set("MXY", "CUT2", 30.0f);
        vi.set("MXY", "RES2", 25.0f);
    }
};
} // namespace

TEST_F(PadsSkinWindow, TheFixtureSkinDrawsItsGoldensAtScales1And2)
{
    AM_ViewControl* root = editor->viewMan().getRootControl();
    for (const char* name : {"Pad XY", "Pad Multi", "Pad Meta", "Pad Cutoff", "Pad Companion"})
        ASSERT_NE(findGuiObjectByName(root, name), nullptr) << name;
    auto* companion = dynamic_cast<AM_View_KnobModCompanion::Control*>(findGuiObjectByName(root, "Pad Companion"));
    ASSERT_NE(companion, nullptr);
    ASSERT_NE(companion->modKnob(), nullptr);
    tickUntil([&] { return editor->imageLoader().getPasses() > 0 && !editor->imageLoader().isRunning(); });
    for (std::int32_t scale : {1, 2})
    {
        if (scale == 2)
        {
            editor->viewMan().setUserScale(2.0f, true);
            if (AM_Win_Context* c = editor->viewMan().getWinContext()) c->setScale(2.0f, 2400, 1580);
        }
        const std::int32_t painted = editor->window().getPaintCount();
        editor->viewMan().invalidateAll();
        tickUntil([&] { return editor->window().getPaintCount() != painted; });
        editor->connection().sync();
        AM_Win_Context* context = editor->viewMan().getWinContext();
        ASSERT_NE(context, nullptr);
        const std::int32_t w = 380 * scale, h = 210 * scale;
        EXPECT_TRUE(GoldenPng::matches("pads_window_" + std::to_string(scale) + "x",
                                       GoldenPng::fromBuffer(context->getPixels(), w, h, context->getStride()), 3));
    }
}
