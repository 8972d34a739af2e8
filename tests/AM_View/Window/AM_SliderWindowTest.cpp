// The product skin's cutoff slider as the user meets it in the editor window under X:
// a drag changes the engine's parameter in one undo step and its value display follows,
// Control+Z takes the step back and Control+Shift+Z or Control+Y give it again, Shift drags
// finer and a Control-click resets it. The skin's volume knob and filter-type switch the
// same way: drags, a wheel notch and the hover text, and their drawing, the
// knob with its modulation spot and ring, at scales 1 and 2. The pads' fixture skin (the
// XY and multi-XY pads, the meta range editor and the knob companion) in place of the
// product skin, drawn by the window at scales 1 and 2; the point editors' fixture skin the
// same way. The step editor's fixture skin:
// its modes and trace drawn at both scales, the Alt keys it takes while it and the
// window have the focus, and its copy and paste through the X clipboard. The data graph's
// fixture skin: WAV files dragged in from another X client, and its peaks pasted there.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ObjectLibrary/AM_PreferencesView.h"
#include "AM_View/control/AM_Animation.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/curves/AM_UnorderedSplineEditor.h"
#include "AM_View/Controls/displays/AM_View_DataGraph.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/curves/AM_View_GenericStep.h"
#include "AM_View/Controls/displays/AM_View_GraphicsPlotter.h"
#include "AM_View/Controls/layout/AM_View_Groups.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/values/AM_View_KnobInt.h"
#include "AM_View/Controls/modulation/AM_View_KnobModCompanion.h"
#include "AM_View/Controls/values/AM_View_MetaRange.h"
#include "AM_View/Controls/presets/AM_View_ModuleSelector.h"
#include "AM_View/Controls/curves/AM_View_MultiOrder.h"
#include "AM_View/Controls/curves/AM_View_MultiStage.h"
#include "AM_View/Controls/curves/AM_View_Multipoint.h"
#include "AM_View/Controls/curves/AM_View_Scale4.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/Controls/layout/AM_View_StackedRack.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/Controls/displays/AM_View_Sticker.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "AM_View/Controls/text/AM_View_ValueDisplay.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "platform/x11/AM_X11DataFormats.h"
#include "platform/x11/AM_X11DropTarget.h"
#include "platform/x11/AM_X11Window.h"
#include "platform/x11/AM_XcbConnection.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "tests/AM_View/SliderTestEngine.h"
#include "tests/AM_View/Window/EditorWindowRig.h"
#include "tests/platform/x11/X11OtherProgram.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/GoldenScales.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/PreferenceOverride.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XTestPerson.h"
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
    return productProcessDescription();
}

// The product's editor in a window of the test server, over the test interface, with the
// product's images and skin in a data folder of its own (a derived fixture may change the
// folder before the editor opens).
class SliderWindowEditor : public EditorWindowRig
{
protected:
    XvfbServer& xvfb() override { return sliderWindowXvfb(); }
    void SetUp() override
    {
        EditorWindowRig::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        copyResources({"Images", "Scripts"});
        installProductLocale(data.path);
        beforeOpening();
        ASSERT_NO_FATAL_FAILURE(openEditor());
        tickUntil([this] { return editor->window().getPaintCount() > 0; });
    }
    virtual void beforeOpening() {}
    // An editor over the data folder in the host's window (the previous one closed first).
    void openEditor()
    {
        std::string error;
        editor = AM_Editor::open(&vi, sliderWindowDescription(), parent, options, error);
        ASSERT_TRUE(editor) << error;
    }
    // The editor and its window's context at the scale, the window `width` by `height`.
    void scaleTo(float scale, std::int32_t width, std::int32_t height)
    {
        editor->viewMan().setUserScale(scale, true);
        if (AM_Win_Context* c = editor->viewMan().getWinContext()) c->setScale(scale, width, height);
    }
    // The whole editor painted afresh and the server caught up; the window's context.
    AM_Win_Context* repaint()
    {
        const std::int32_t painted = editor->window().getPaintCount();
        editor->viewMan().invalidateAll();
        tickUntil([&] { return editor->window().getPaintCount() != painted; });
        editor->connection().sync();
        return editor->viewMan().getWinContext();
    }
    // As repaint, at scale 1 or (the window doubled) 2.
    AM_Win_Context* repaintAtScale(std::int32_t scale)
    {
        if (scale == 2) scaleTo(2.0f, 2400, 1580);
        return repaint();
    }

    SliderTestInterface vi;
};

class SliderWindow : public SliderWindowEditor
{
protected:
    // The filter row's slider, knobs, pad and switch of the product's earlier main view, kept
    // as a fixture of the control kinds it shows.
    void beforeOpening() override { useFixtureSkin("MainViewFixtureSkin.txt"); }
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
        explicit PointerShown(AM_ViewMan& v) : PreferenceOverride(v, "All", "Hide Mouse On Drag", "NO", "YES")
        {
        }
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

// The desktop's undo keys on the focused editor: Control+Z takes a drag back, Control+Shift+Z
// and Control+Y give it again (the window leaves Alt+Z to the host unless the key-focus
// control asks for Alt keys).
TEST_F(SliderWindow, ControlZUndoesControlShiftZAndControlYRedo)
{
    constexpr std::uint16_t kShiftState = 1, kControlState = 4;
    AM_X11Window& window = editor->window().window();
    const auto press = [&](std::uint32_t keysym, std::uint16_t state)
    {
        const std::uint8_t code = window.keycodeOf(keysym);
        ASSERT_NE(code, 0);
        window.sendKey(true, code, state);
        window.sendKey(false, code, state);
        editor->connection().sync();
    };
    dragCutoff(50, 20, 0);
    ASSERT_FLOAT_EQ(vi.get("VCF", "Cutoff"), 54.0f);
    const struct
    {
        std::uint32_t keysym;
        std::uint16_t state;
        float cutoff;
    } steps[] = {
        {XKB_KEY_z, kControlState, 50.0f},
        {XKB_KEY_z, kControlState | kShiftState, 54.0f},
        {XKB_KEY_z, kControlState, 50.0f},
        {XKB_KEY_y, kControlState, 54.0f},
    };
    for (const auto& step : steps)
    {
        press(step.keysym, step.state);
        tickUntil([&] { return vi.get("VCF", "Cutoff") == step.cutoff; });
        EXPECT_FLOAT_EQ(vi.get("VCF", "Cutoff"), step.cutoff) << "key " << step.keysym << " state " << step.state;
    }
}

// The beam from MM1's destination display onto the cutoff slider, as a user drags it.
TEST_F(SliderWindow, ABeamFromTheMatrixDestOntoCutoffAssignsItInOneUndoStep)
{
    auto* dest =
        dynamic_cast<AM_View_Display*>(findGuiObjectByName(editor->viewMan().getRootControl(), "MM1 Dest"));
    ASSERT_NE(dest, nullptr);
    ASSERT_FLOAT_EQ(vi.get("MM1", "Dest1"), -1.0f);
    const AM_Rect& d = dest->getBounds();
    const AM_Rect& c = cutoff->getBounds();
    const auto fromX = static_cast<std::int32_t>(d.x + d.width / 2),
               fromY = static_cast<std::int32_t>(d.y + d.height / 2);
    const auto toX = static_cast<std::int32_t>(c.x + c.width / 3),
               toY = static_cast<std::int32_t>(c.y + c.height / 2);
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
    auto* dest =
        dynamic_cast<AM_View_Display*>(findGuiObjectByName(editor->viewMan().getRootControl(), "MM1 Dest"));
    ASSERT_NE(dest, nullptr);
    const AM_Rect& d = dest->getBounds();
    const AM_Rect& c = cutoff->getBounds();
    AM_X11Window& window = editor->window().window();
    window.sendButton(true, 1, static_cast<std::int32_t>(d.x + 5), static_cast<std::int32_t>(d.y + 5), 0);
    window.sendMotion(static_cast<std::int32_t>(c.x + 20), static_cast<std::int32_t>(c.y + c.height / 2),
                      0x100);
    tickUntil([&] { return dest->getBeamTarget() == cutoff; });
    ASSERT_TRUE(dest->isBeamDragging());
    editor.reset();
    // A second editor starts without any beam of the first.
    ASSERT_NO_FATAL_FAILURE(openEditor());
    auto* again =
        dynamic_cast<AM_View_Display*>(findGuiObjectByName(editor->viewMan().getRootControl(), "MM1 Dest"));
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

TEST_F(SliderWindow, TheFilterPadMovesCutoffAndResonanceInOneStepADoubleClickResetsBoth)
{
    auto* pad = named<AM_ViewControl>("Filter Pad");
    ASSERT_NE(pad, nullptr);
    ASSERT_STREQ(pad->getTypeName()->typeName, "MetaXY");
    const PointerShown shown(editor->viewMan());
    const auto [x, y] = centreOf(*pad);
    // Both ranges are 100 wide: half a unit per pixel; right and up are positive.
    dragAt(*pad, x, y, 20, -10, 0);
    EXPECT_FLOAT_EQ(vi.get("VCF", "Cutoff"), 60.0f);
    EXPECT_FLOAT_EQ(vi.get("VCF", "Res"), 5.0f);
    EXPECT_EQ(editor->viewMan().getUndoHistory().stepCount(), 1);
    editor->viewMan().undo();
    EXPECT_FLOAT_EQ(vi.get("VCF", "Cutoff"), 50.0f);
    EXPECT_FLOAT_EQ(vi.get("VCF", "Res"), 0.0f);

    dragAt(*pad, x - 3, y, 20, -10, 0);
    ASSERT_FLOAT_EQ(vi.get("VCF", "Cutoff"), 60.0f);
    AM_X11Window& window = editor->window().window();
    for (int click = 0; click < 2; ++click)
    {
        window.sendButton(true, 1, x + 2, y + 2, 0);
        window.sendButton(false, 1, x + 2, y + 2, 0x100);
    }
    tickUntil([&] { return vi.get("VCF", "Cutoff") == 50.0f; });
    EXPECT_FLOAT_EQ(vi.get("VCF", "Cutoff"), 50.0f);
    EXPECT_FLOAT_EQ(vi.get("VCF", "Res"), 0.0f);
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
    GoldenPng::expectAtScales("product_skin_knobs", 3,
                              [&](std::int32_t scale, GoldenPng::Image& picture)
                              {
                                  AM_Win_Context* context = repaintAtScale(scale);
                                  ASSERT_NE(context, nullptr);
                                  // From the resonance knob to the filter-type switch, 150 x 50 view units.
                                  const auto x0 = static_cast<std::int32_t>(b.x - 60) * scale;
                                  const auto y0 = static_cast<std::int32_t>(b.y - 5) * scale;
                                  const std::int32_t w = 150 * scale, h = 50 * scale;
                                  const std::uint32_t* pixels =
                                      context->getPixels() + y0 * context->getStride() + x0;
                                  picture = GoldenPng::fromBuffer(pixels, w, h, context->getStride());
                              });
}

namespace
{
// The editor opened on the pads' fixture skin: it stands in for the product's skin file.
class PadsSkinWindow : public SliderWindowEditor
{
protected:
    void beforeOpening() override
    {
        useFixtureSkin("PadsFixtureSkin.txt");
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
    auto* companion =
        dynamic_cast<AM_View_KnobModCompanion::Control*>(findGuiObjectByName(root, "Pad Companion"));
    ASSERT_NE(companion, nullptr);
    ASSERT_NE(companion->modKnob(), nullptr);
    tickUntil([&] { return editor->imageLoader().getPasses() > 0 && !editor->imageLoader().isRunning(); });
    GoldenPng::expectAtScales("pads_window", 3,
                              [&](std::int32_t scale, GoldenPng::Image& picture)
                              {
                                  AM_Win_Context* context = repaintAtScale(scale);
                                  ASSERT_NE(context, nullptr);
                                  const std::int32_t w = 380 * scale, h = 210 * scale;
                                  picture =
                                      GoldenPng::fromBuffer(context->getPixels(), w, h, context->getStride());
                              });
}

namespace
{
// The editor opened on the point editors' fixture skin over the rig's blocks: a looped
// envelope with a shaded second one and its phase pointer, a single loop point on a long
// envelope (so its grid labels thin out), a key scale, a waveset with its morph curve,
// and the order strip's thumbnails.
class PointEditorsSkinWindow : public SliderWindowEditor
{
protected:
    VeraFontOnlyScope vera;
    template <class T>
    void layOut(const char* module, const char* name, const T& record)
    {
        std::vector<std::uint8_t>& b = vi.blocks[vi.position(module, name)];
        b.assign(static_cast<std::size_t>(vi.parameter(module, name)->maxValue), 0);
        std::memcpy(b.data(), &record, std::min(sizeof record, b.size()));
    }
    void beforeOpening() override
    {
        useFixtureSkin("PointEditorsFixtureSkin.txt");
        // The grid labels are drawn in the Vera font the test machine installs.
        std::filesystem::create_directories(data.path / "Fonts");
        std::filesystem::copy_file(std::string(kTestVeraFolder) + "/Vera.ttf",
                                   data.path / "Fonts" / "Vera.ttf");
        MSEGEnvelope looped = MSEGModel::makeDefault();
        const float levels[] = {0,    1,    0.7f, 0.5f, 0.8f, 0.3f, 0.6f, 0.4f, 0.9f,
                                0.2f, 0.5f, 0.6f, 0.3f, 0.7f, 0.4f, 0.1f, 0};
        for (std::int32_t i = 0; i <= 16; ++i)
        {
            looped.points[i].level = levels[i];
            looped.points[i].sCurve = i % 3 == 0 ? 0.6f : 0.0f;
        }
        layOut("MSEG", "MSEG1", looped);
        MSEGEnvelope shaded = MSEGModel::makeDefault();
        for (std::int32_t i = 0; i <= 16; ++i)
            shaded.points[i].level = 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.8f);
        layOut("MSEG", "MSEG2", shaded);
        MSEGEnvelope single = MSEGModel::makeDefault();
        single.numSegments = 30;
        single.loopStart = single.loopEnd = 12;
        for (std::int32_t i = 0; i <= 30; ++i)
        {
            single.points[i].time = static_cast<float>(i) * 2.0f;
            single.points[i].level = i % 2 ? 0.85f : 0.15f;
        }
        layOut("MSEG", "MSEG3", single);
        vi.set("MSEG", "Phase1", 5.5f);
        layOut("SCALE", "Scale", Scale4Block{0x1C405A6Au, 0x20607F50u, 0x30405060u, 0x7F7F7F7Fu});
        WavePointsBlock waves{};
        waves.pointCount = 6;
        for (std::int32_t w = 0; w < 16; ++w)
            for (std::int32_t i = 0; i < 6; ++i)
            {
                waves.pointX[w][i] = static_cast<float>(i) / 6.0f;
                waves.pointY[w][i] =
                    std::sin(static_cast<float>(i + w) * 1.1f) * (0.3f + 0.04f * static_cast<float>(w));
                waves.inTension[w][i] = waves.outTension[w][i] = 1.0f / 3.0f;
            }
        layOut("WAVE", "Curve", waves);
        layOut("WAVE", "Wavetables", WaveTableBlock{});
        vi.set("WAVE", "Select", vi.parameter("WAVE", "Select")->minValue + 2.4f);
    }
};
} // namespace

TEST_F(PointEditorsSkinWindow, TheFixtureSkinDrawsItsGoldensAtScales1And2)
{
    AM_ViewControl* root = editor->viewMan().getRootControl();
    auto* looped = dynamic_cast<AM_View_MultiStage*>(findGuiObjectByName(root, "Env Loop"));
    auto* single = dynamic_cast<AM_View_MultiStage*>(findGuiObjectByName(root, "Env Point"));
    auto* waves = dynamic_cast<AM_View_Multipoint*>(findGuiObjectByName(root, "Waves"));
    auto* order = dynamic_cast<AM_View_MultiOrder*>(findGuiObjectByName(root, "Order"));
    ASSERT_TRUE(looped && single && waves && order);
    ASSERT_NE(findGuiObjectByName(root, "Key Scale"), nullptr);
    ASSERT_EQ(order->getEditor(), waves);
    EXPECT_EQ(waves->currentWave, 2);
    char source[] = "MSEG2";
    looped->receiveMessage(nullptr, kMsg_UnitState, 1, source);
    char own[] = "MSEG1";
    looped->receiveMessage(nullptr, kMsg_UnitState, 1, own);
    single->doubleClick({300, 60}, 0);
    EXPECT_FLOAT_EQ(single->zoomSpan, 60.0f);
    tickUntil(
        [&] {
            return looped->lastPhase == 5.5f && order->staleCount == 0 &&
                   order->position[15] == order->target[15];
        });
    tickUntil([&] { return editor->imageLoader().getPasses() > 0 && !editor->imageLoader().isRunning(); });
    GoldenPng::expectAtScales("point_editors_window", 3,
                              [&](std::int32_t scale, GoldenPng::Image& picture)
                              {
                                  AM_Win_Context* context = repaintAtScale(scale);
                                  ASSERT_NE(context, nullptr);
                                  const std::int32_t w = 520 * scale, h = 260 * scale;
                                  picture =
                                      GoldenPng::fromBuffer(context->getPixels(), w, h, context->getStride());
                              });
}

namespace
{
// The editor opened on the step editor's fixture skin, its sixteen steps one sine cycle.
class StepSkinWindow : public SliderWindowEditor
{
protected:
    void beforeOpening() override
    {
        useFixtureSkin("StepFixtureSkin.txt");
        std::vector<std::uint8_t>& block = vi.blocks[vi.position("STEPSEQ", "Steps")];
        std::vector<float> values(128, 0.0f);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = std::sin(static_cast<float>(i) * 0.3927f) * 0.8f;
        std::memcpy(block.data(), values.data(), block.size());
    }
    void SetUp() override
    {
        SliderWindowEditor::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        step = dynamic_cast<AM_View_GenericStep*>(
            findGuiObjectByName(editor->viewMan().getRootControl(), "Step Editor"));
        ASSERT_NE(step, nullptr);
    }
    // The editor's area of the window, painted afresh at scales 1 and 2, each time after
    // `prepare`.
    void expectGoldens(
        const std::string& name, const std::function<void()>& prepare = [] {})
    {
        GoldenPng::expectAtScales(name, 3,
                                  [&](std::int32_t scale, GoldenPng::Image& picture)
                                  {
                                      prepare();
                                      AM_Win_Context* context = repaintAtScale(scale);
                                      ASSERT_NE(context, nullptr);
                                      const std::int32_t w = 240 * scale, h = 170 * scale;
                                      picture = GoldenPng::fromBuffer(context->getPixels(), w, h,
                                                                      context->getStride());
                                  });
    }
    void setEngine(const char* name, float v)
    {
        vi.set("STEPSEQ", name, v);
        vi.view_setParameter(vi.position("STEPSEQ", name), &v);
    }
    // A key with the X modifier state, pressed and released in the editor's window.
    void key(std::uint32_t keysym, std::uint16_t state)
    {
        AM_X11Window& window = editor->window().window();
        const std::uint8_t code = window.keycodeOf(keysym);
        ASSERT_NE(code, 0);
        window.sendKey(true, code, state);
        window.sendKey(false, code, state);
        // A round trip through the server, then the ticks that deliver the events.
        editor->connection().sync();
        for (int i = 0; i < 20; ++i)
        {
            editor->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void clickOn(const AM_ViewControl& c, float fx, float fy)
    {
        const AM_Rect& b = c.getBounds();
        AM_X11Window& window = editor->window().window();
        const auto x = static_cast<std::int32_t>(b.x + b.width * fx),
                   y = static_cast<std::int32_t>(b.y + b.height * fy);
        window.sendButton(true, 1, x, y, 0);
        window.sendButton(false, 1, x, y, 0x100);
        tickUntil([&] { return editor->viewMan().getActiveControl() == &c && !c.isMouseGestureActive(); });
    }

    AM_View_GenericStep* step = nullptr;
};
} // namespace

TEST_F(StepSkinWindow, BarsStairsLinesAndTheWaveTraceDrawTheirGoldensAtScales1And2)
{
    tickUntil([&] { return editor->imageLoader().getPasses() > 0 && !editor->imageLoader().isRunning(); });
    ASSERT_EQ(step->numSteps, 16);
    step->selectEveryNth(4);
    setEngine("Meter", 9.5f);
    tickUntil([&] { return step->meterStep == 9; });
    step->hoverStep = 6;
    step->hoverOnDot = true;
    const struct
    {
        const char* golden;
        float mode;
    } modes[] = {{"step_window_bars", 2}, {"step_window_stairs", 0}, {"step_window_lines", 1}};
    for (const auto& m : modes)
    {
        setEngine("StepMode", m.mode);
        ASSERT_EQ(step->stepMode, static_cast<std::int32_t>(m.mode));
        expectGoldens(m.golden);
        scaleTo(1.0f, 1200, 790);
    }
    // The wave trace: once the phase rests the timer stops redrawing, and a comb of eight
    // outputs is drawn from the history, moved on by one entry per picture.
    setEngine("WaveMode", 0);
    setEngine("Meter", 0.8f);
    setEngine("WaveVal", 0.6f);
    tickUntil([&] { return step->stepsShown == 0 && step->idleTicks > step->idleTickLimit; });
    EXPECT_FLOAT_EQ(step->waveValue, 0.6f);
    ASSERT_EQ(step->stepsShown, 0);
    std::array<float, 8> xs{}, ys{};
    for (std::size_t k = 0; k < 8; ++k)
    {
        xs[k] = 12.5f + 216 * (0.8f - 0.07f * static_cast<float>(k));
        ys[k] = 12.5f + 72.5f - std::sin(static_cast<float>(k)) * 50;
    }
    expectGoldens("step_window_trace",
                  [&]
                  {
                      // Each picture moves the history on: the newest entry comes from the phase.
                      step->traceX = xs;
                      step->traceY = ys;
                      std::rotate(step->traceX.begin(), step->traceX.begin() + 1, step->traceX.end());
                      std::rotate(step->traceY.begin(), step->traceY.begin() + 1, step->traceY.end());
                  });
}

TEST_F(StepSkinWindow, AltKeysReachTheFocusedStepEditorAndOtherwiseTheHost)
{
    auto* knob =
        dynamic_cast<AM_ViewControl*>(findGuiObjectByName(editor->viewMan().getRootControl(), "Step Knob"));
    ASSERT_NE(knob, nullptr);
    const PreferenceOverride shown(editor->viewMan(), "All", "Hide Mouse On Drag", "NO", "YES");
    editor->window().window().focus();
    tickUntil([&] { return editor->window().hasKeyboardFocus(); });
    ASSERT_TRUE(editor->window().hasKeyboardFocus());
    clickOn(*step, 0.9f, 0.9f);
    ASSERT_EQ(editor->viewMan().getActiveControl(), step);
    const std::int64_t left = editor->window().getKeysLeftToHost();

    // An Alt+digit, an Alt+arrow and an Alt+letter act on the focused step editor.
    key(XKB_KEY_3, XCB_MOD_MASK_1);
    EXPECT_TRUE(step->selectionActive);
    EXPECT_EQ(step->selected[3], 1);
    key(XKB_KEY_Right, XCB_MOD_MASK_1);
    EXPECT_EQ(step->selected[4], 1);
    EXPECT_EQ(step->selected[3], 0);
    key(XKB_KEY_d, XCB_MOD_MASK_1);
    EXPECT_FALSE(step->selectionActive);
    EXPECT_EQ(editor->window().getKeysLeftToHost(), left);

    // With the knob focused the Alt letter is the host's.
    clickOn(*knob, 0.5f, 0.5f);
    ASSERT_EQ(editor->viewMan().getActiveControl(), knob);
    key(XKB_KEY_a, XCB_MOD_MASK_1);
    EXPECT_FALSE(step->selectionActive);
    EXPECT_EQ(editor->window().getKeysLeftToHost(), left + 1);

    // With the editor's window unfocused as well, though the step editor has the key focus.
    clickOn(*step, 0.9f, 0.9f);
    xcb_set_input_focus(host->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, parent, XCB_CURRENT_TIME);
    xcb_flush(host->raw());
    tickUntil([&] { return !editor->window().hasKeyboardFocus(); });
    ASSERT_FALSE(editor->window().hasKeyboardFocus());
    key(XKB_KEY_a, XCB_MOD_MASK_1);
    EXPECT_FALSE(step->selectionActive);
    EXPECT_EQ(editor->window().getKeysLeftToHost(), left + 2);
    // Alt+Backspace still reaches the editor: the step editor resets its steps.
    key(XKB_KEY_BackSpace, XCB_MOD_MASK_1);
    EXPECT_FLOAT_EQ(step->steps[2], 0.0f);
    EXPECT_EQ(editor->window().getKeysLeftToHost(), left + 2);
}

TEST_F(StepSkinWindow, CopiedStepsReachAnotherClientAndItsNumberPastesOntoTheHoveredStep)
{
    AM_X11Clipboard* ours = editor->systemClipboard();
    ASSERT_NE(ours, nullptr);
    std::string error;
    std::unique_ptr<AM_X11Clipboard> theirs =
        AM_X11Clipboard::open(sliderWindowXvfb().displayName().c_str(), error);
    ASSERT_TRUE(theirs) << error;
    setEngine("NumSteps", 3); // five steps
    ASSERT_EQ(step->numSteps, 5);
    const float five[] = {1, 0.5f, 0, -0.5f, -1};
    std::copy(std::begin(five), std::end(five), step->steps.begin());
    step->copyStepsAsText();
    theirs->setWaitHook([ours] { ours->pump(); });
    std::optional<AM_Clipboard::Items> seen = theirs->read();
    theirs->setWaitHook(nullptr);
    ASSERT_TRUE(seen) << "the other client got no answer";
    const std::string text = "100.00000,\n50.00000,\n0.00000,\n-50.00000,\n-100.00000,\n";
    EXPECT_EQ(seen->getText(AM_ViewClipboard::kTextKey).value_or(""), text);

    // The same text pasted back restores the five values.
    step->steps.fill(0.25f);
    AM_X11Clipboard& otherSide = *theirs;
    ASSERT_TRUE(theirs->publish(*seen));
    ours->setWaitHook([&otherSide] { otherSide.pump(); });
    EXPECT_EQ(step->readClipboardValues(), AM_View_GenericStep::kClipNumbers);
    step->pasteIntoSteps();
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(step->steps[i], five[i]) << i;

    AM_Clipboard::Item item;
    item.setString("30", AM_ViewClipboard::kTextKey);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    ASSERT_TRUE(theirs->publish(std::move(items)));
    step->hoverStep = 2;
    step->readClipboardValues();
    ours->setWaitHook(nullptr);
    step->pasteIntoSteps();
    EXPECT_FLOAT_EQ(step->steps[2], 0.3f);
    // The engine's block follows.
    const auto* engine = reinterpret_cast<const float*>(vi.blocks[vi.position("STEPSEQ", "Steps")].data());
    EXPECT_FLOAT_EQ(engine[2], 0.3f);

    // A curve under the module-script format pastes one sample per step.
    UnoSpline::Array curve;
    for (const auto& [cx, cy] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}})
    {
        UnoSpline::Point q;
        q.x = cx;
        q.y = cy;
        curve.insertPoint(q, -1);
    }
    AM_Clipboard::Item script;
    script.setString(curve.toText(false, 1), 20);
    AM_Clipboard::Items scripts;
    scripts.add(std::move(script));
    ASSERT_TRUE(theirs->publish(scripts));
    ours->setWaitHook([&otherSide] { otherSide.pump(); });
    EXPECT_EQ(step->readClipboardValues(), AM_View_GenericStep::kClipCurve);
    ours->setWaitHook(nullptr);
    step->pasteIntoSteps();
    EXPECT_NEAR(step->steps[0], 1.0f, 1e-4f);
    EXPECT_NEAR(step->steps[4], -1.0f, 1e-4f);
}

TEST_F(StepSkinWindow, AWheelNotchWithHardSnapMovesTheStepByOneGridDivision)
{
    setEngine("GridSnap", 2);
    ASSERT_EQ(step->gridSnap, 2);
    const float before = step->steps[2];
    const float s = step->stepWidth();
    const auto x = static_cast<std::int32_t>(step->innerRect.x + 2.5f * s);
    const auto y = static_cast<std::int32_t>(step->valueHeight(-0.9f));
    AM_X11Window& window = editor->window().window();
    window.sendMotion(x, y, 0);
    window.sendButton(true, 4, x, y, 0);
    window.sendButton(false, 4, x, y, 0);
    tickUntil([&] { return step->steps[2] != before; });
    EXPECT_FLOAT_EQ(step->steps[2], step->snapValue(before + 0.25f));
    const auto* engine = reinterpret_cast<const float*>(vi.blocks[vi.position("STEPSEQ", "Steps")].data());
    EXPECT_FLOAT_EQ(engine[2], step->steps[2]);
}

TEST_F(StepSkinWindow, ARightClickOpensTheMenuWhoseRampIsOneUndoStep)
{
    std::string pick = "Ramp";
    editor->viewMan().setPopupRunner(
        [&pick](AM_PopupMenuPages&& pages) -> std::int32_t
        {
            for (const auto& page : pages.pages)
                for (const AM_PopupMenuRow& row : page)
                    if (!row.separator && row.subPage < 0 && row.label == pick) return row.entry;
            return 0;
        });
    const float s = step->stepWidth();
    const auto x = static_cast<std::int32_t>(step->innerRect.x + 3.5f * s);
    const auto y = static_cast<std::int32_t>(step->valueHeight(-0.95f));
    AM_X11Window& window = editor->window().window();
    window.sendButton(true, 3, x, y, 0);
    window.sendButton(false, 3, x, y, 0x400);
    tickUntil([&] { return std::fabs(step->steps[15] - 1.0f) < 1e-5f; });
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(step->steps[i], -1.0f + 2.0f * static_cast<float>(i) / 15.0f, 1e-5f) << i;
    EXPECT_EQ(editor->viewMan().getUndoHistory().stepCount(), 1);
    const auto* engine = reinterpret_cast<const float*>(vi.blocks[vi.position("STEPSEQ", "Steps")].data());
    EXPECT_EQ(std::memcmp(engine, step->steps.data(), 512), 0);
    editor->viewMan().undo();
    EXPECT_NEAR(step->steps[2], std::sin(2 * 0.3927f) * 0.8f, 1e-5f);
    editor->viewMan().setPopupRunner(nullptr);
}

namespace
{
// The editor opened on the data graph's fixture skin: one spectrum curve of 64 values from
// 20 Hz to 20 kHz with four peaks, the curve dipping below the graph between them.
class DataGraphSkinWindow : public SliderWindowEditor
{
protected:
    void beforeOpening() override
    {
        useFixtureSkin("DataGraphFixtureSkin.txt");
        std::vector<std::uint8_t>& b = vi.blocks[vi.position("GRAPH", "Curves")];
        const auto put = [&](std::size_t at, auto v) { std::memcpy(b.data() + at, &v, sizeof v); };
        put(0, std::int32_t{1});
        put(4, std::int32_t{64});
        std::memcpy(b.data() + 16, "Partials", 9);
        put(144, 0.2f);
        put(160, 0.01f);
        put(176, std::uint32_t{64});
        put(208, 20000.0f);
        put(212, 20.0f);
        put(352, std::int32_t{3});
        for (std::size_t k = 0; k < 64; ++k)
            put(384 + 4 * k, -0.1f);
        for (const std::size_t k : {15, 25, 31, 37})
            put(384 + 4 * k, 0.8f);
    }
    void SetUp() override
    {
        SliderWindowEditor::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        graph = dynamic_cast<AM_View_DataGraph*>(
            findGuiObjectByName(editor->viewMan().getRootControl(), "Sample Graph"));
        ASSERT_NE(graph, nullptr);
    }
    void TearDown() override
    {
        SliderWindowEditor::TearDown();
        // The graph's mode is a preference of its own section, which stays in the product's
        // preference table for the rest of the process once its editor is gone: the product's
        // editors that later tests open find the table as the product skin alone makes it.
        AM_PreferencesView::destroy(AM_PreferencesView::instance(sliderWindowDescription().pluginName));
    }
    std::string samplePath()
    {
        const auto& b = vi.blocks[vi.position("Sample", "SmpPath")];
        return b.empty() ? std::string() : std::string(reinterpret_cast<const char*>(b.data()));
    }

    AM_View_DataGraph* graph = nullptr;
};
} // namespace

TEST_F(DataGraphSkinWindow, TheFixtureSkinDrawsTheGraphAtScales1And2)
{
    GoldenPng::expectAtScales("datagraph_fixture_skin", 3,
                              [&](std::int32_t scale, GoldenPng::Image& picture)
                              {
                                  if (scale == 2) scaleTo(2.0f, 2400, 1580);
                                  // The timer renders the curve into the graph's picture at the window's
                                  // scale; its "glow" trail settles over the renders of a still curve.
                                  const std::int32_t renders = graph->renders();
                                  tickUntil([&] { return graph->renders() > renders + 40; });
                                  ASSERT_NE(graph->effectsPicture(), nullptr);
                                  EXPECT_EQ(graph->effectsPicture()->getPixelWidth(), 280 * scale);
                                  editor->viewMan().invalidateAll();
                                  for (int i = 0; i < 20; ++i)
                                      editor->tick();
                                  editor->connection().sync();
                                  AM_Win_Context* context = editor->viewMan().getWinContext();
                                  ASSERT_NE(context, nullptr);
                                  picture = GoldenPng::fromBuffer(context->getPixels(), 300 * scale,
                                                                  170 * scale, context->getStride());
                              });
}

TEST_F(DataGraphSkinWindow, WavFilesFromAnotherClientReachSamplePathAndThePeaksPasteThere)
{
    ASSERT_NE(editor->dropReceiver(), nullptr);
    // The graph takes samples only while the preset library is ready: a "Presets" list
    // whose library says so stands in for it.
    int list = 0;
    vi.setPresetListFactory(
        [&list](AM_View_Interface&, const AM_View_Interface::PresetListRequest&)
        {
            return std::shared_ptr<ModulePresetList>(reinterpret_cast<ModulePresetList*>(&list),
                                                     [](ModulePresetList*) {});
        });
    ASSERT_NE(vi.createModulePresetList({"Presets", "main", 0, 0, std::nullopt}), nullptr);
    AM_View_Interface::PresetListAccess access;
    access.libraryReady = [](ModulePresetList&) { return true; };
    vi.setPresetListAccess(access);
    const std::filesystem::path first = data.path / "Kick.wav", second = data.path / "Snare Top.wav";
    for (const auto& p : {first, second})
        std::ofstream(p, std::ios::binary) << "RIFF....WAVEfmt ";
    XdndSource source(sliderWindowXvfb().displayName());
    source.offer = {{"text/uri-list", AM_X11DataFormats::uriList({first, second})}};
    source.own("XdndSelection");
    editor->dropReceiver()->selection().setWaitHook([&] { source.serveKeeping(); });
    // Over the graph's middle, until the target has read what is dragged and says so.
    const XdndSource::DragAnswers answers =
        source.dragAndDrop(editor->window().id(), 150, 85, [&] { editor->tick(); });
    editor->dropReceiver()->selection().setWaitHook({});
    ASSERT_EQ(answers.status.size(), 5u);
    EXPECT_TRUE(answers.accepted()) << "the graph takes WAV files";
    EXPECT_EQ(answers.status[4], source.atom("XdndActionCopy"));
    EXPECT_TRUE(answers.dropped());
    // Both were sent in turn: the port keeps the second.
    EXPECT_EQ(samplePath(), second.string());
    vi.setPresetListAccess({});
    vi.resetModulePresetLists();

    // "Copy Peaks": another client reads the text from the CLIPBOARD selection.
    tickUntil([&] { return graph->paths().peaksMode(); });
    ASSERT_TRUE(graph->copyPeaks());
    OtherProgram reader(sliderWindowXvfb().displayName());
    const OtherProgram::Received pasted =
        reader.request("UTF8_STRING", [&] { editor->systemClipboard()->pump(); });
    ASSERT_TRUE(pasted.answered);
    EXPECT_EQ(pasted.data.rfind("Spectral Peaks Fundamental 1.0 = ", 0), 0u) << pasted.data;
    EXPECT_NE(pasted.data.find("Graph Partials (4 peaks)\n"), std::string::npos) << pasted.data;
}

namespace
{
class FilePadSkinWindow : public SliderWindowEditor
{
protected:
    void beforeOpening() override { useFixtureSkin("FilePadFixtureSkin.txt"); }
    std::string samplePath()
    {
        const auto& b = vi.blocks[vi.position("Sample", "SmpPath")];
        return b.empty() ? std::string() : std::string(reinterpret_cast<const char*>(b.data()));
    }
};
} // namespace

// A file manager drags a WAV file onto the file pad asking for a copy, as it always does:
// the pad loads the sample (its own effect, which the window offers beside the copy).
TEST_F(FilePadSkinWindow, AWavFileFromAFileManagerIsTakenByTheFilePad)
{
    ASSERT_NE(editor->dropReceiver(), nullptr);
    const std::filesystem::path wav = data.path / "Kick.wav";
    std::ofstream(wav, std::ios::binary) << "RIFF....WAVEfmt ";
    XdndSource source(sliderWindowXvfb().displayName());
    source.offer = {{"text/uri-list", AM_X11DataFormats::uriList({wav})}};
    source.own("XdndSelection");
    editor->dropReceiver()->selection().setWaitHook([&] { source.serveKeeping(); });
    std::string shown;
    const XdndSource::DragAnswers answers = source.dragAndDrop(
        editor->window().id(), 100, 60, [&] { editor->tick(); },
        [&] { shown = editor->viewMan().getDropDescription(); });
    editor->dropReceiver()->selection().setWaitHook({});
    EXPECT_EQ(shown, "Load Sample");
    ASSERT_TRUE(answers.accepted()) << "the pad takes WAV files";
    EXPECT_EQ(answers.status[4], source.atom("XdndActionCopy")) << "the file manager keeps its file";
    EXPECT_TRUE(answers.dropped());
    EXPECT_EQ(samplePath(), wav.string());
}

namespace
{
// The editor opened on the module grid's fixture skin: four lanes, a crossing connection
// from lane 1 into lane 2, a module switched off and one removed.
class GridSkinWindow : public SliderWindowEditor
{
protected:
    void beforeOpening() override
    {
        useFixtureSkin("GridFixtureSkin.txt");
        GridStructure s{};
        s.magic = GridStructure::kMagic;
        s.columns = 4;
        s.rows = 16;
        const auto place = [&](std::int32_t row, std::int32_t lane, const char* name, std::uint32_t flags)
        {
            s.cells[row][lane].setName(name);
            s.cells[row][lane].flags = flags;
        };
        place(0, 0, "OSC1", GridObject::kActive | GridObject::inputALane(0));
        place(0, 1, "OSC2", GridObject::kActive | GridObject::inputALane(1));
        place(1, 0, "VCF", GridObject::kActive | GridObject::inputALane(0));
        place(1, 1, "ENV1", GridObject::inputALane(1));
        place(2, 1, "MIX", GridObject::kActive | GridObject::inputALane(0));
        place(3, 2, "LFO1", GridObject::kActive | GridObject::kRemoved);
        std::vector<std::uint8_t>& b = vi.blocks[vi.position("GRID", "Struct")];
        b.assign(sizeof s, 0);
        std::memcpy(b.data(), &s, sizeof s);
    }
    void SetUp() override
    {
        SliderWindowEditor::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        grid = dynamic_cast<AM_View_Grid*>(
            findGuiObjectByName(editor->viewMan().getRootControl(), "Module Grid"));
        ASSERT_NE(grid, nullptr);
    }
    AM_View_Grid* grid = nullptr;
};
} // namespace

// The skin's stacked rack is the grid's client: it stacks the panels of the modules the grid
// shows, every active one in the grid's order ("Auto" with nothing selected).
TEST_F(GridSkinWindow, TheSkinsStackedRackShowsThePanelsOfTheModulesTheGridShows)
{
    auto* rack = dynamic_cast<AM_View_StackedRack*>(
        findGuiObjectByName(editor->viewMan().getRootControl(), "Module Rack"));
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(grid->getStackedRack(), rack) << "the skin names it the grid's rack";
    const auto shown = [&]
    {
        std::vector<std::string> names;
        for (const AM_ViewControl* m : rack->getMembers())
            names.emplace_back(m->getName());
        return names;
    };
    tickUntil([&] { return !rack->getMembers().empty(); });
    EXPECT_EQ(shown(), (std::vector<std::string>{"Panel OSC1", "Panel VCF", "Panel MIX"}))
        << "the panels of every active module, in the grid's order";
}

// Another program drags a module preset file over XDND onto the grid's filter: the drag
// offers to replace the module, and the drop re-installs the filter at its place and loads
// the file through the filter's own preset list.
TEST_F(GridSkinWindow, APresetFileFromAnotherClientLoadsIntoTheModulesList)
{
    ASSERT_NE(editor->dropReceiver(), nullptr);
    ModulePresetList* filters = nullptr;
    tickUntil([&] { return (filters = vi.findModulePresetList("VCF")) != nullptr; });
    ASSERT_NE(filters, nullptr) << "the grid asks for the filter's preset list";
    const std::filesystem::path preset = data.path / "Bright Filter.kpz";
    // A module preset of the filter: its header names the product and the module.
    const std::string text = "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n#cm=VCF\n";
    std::ofstream(preset, std::ios::binary) << text;

    XdndSource source(sliderWindowXvfb().displayName());
    source.offer = {{"text/uri-list", AM_X11DataFormats::uriList({preset})}};
    source.own("XdndSelection");
    editor->dropReceiver()->selection().setWaitHook([&] { source.serveKeeping(); });
    const AM_Rect vcf = grid->cellRect(1, 0);
    std::string shown;
    const XdndSource::DragAnswers answers = source.dragAndDrop(
        editor->window().id(), static_cast<std::int16_t>(vcf.x + 4), static_cast<std::int16_t>(vcf.y + 4),
        [&] { editor->tick(); }, [&] { shown = editor->viewMan().getDropDescription(); });
    editor->dropReceiver()->selection().setWaitHook({});
    EXPECT_TRUE(answers.accepted()) << "the filter takes the file";
    EXPECT_EQ(shown, "Replace Module VCF with module") << "a preset of the filter itself";
    ASSERT_EQ(answers.finished.size(), 5u) << "the drop ends";
    EXPECT_EQ(vi.lastStateName, "VCF") << "the filter's list loaded the file";
    EXPECT_EQ(vi.lastState, text);
    EXPECT_EQ(grid->cell(1, 0).nameView(), "VCF");
    EXPECT_TRUE(grid->cell(1, 0).active()) << "re-installed at its place";
}

TEST_F(GridSkinWindow, CellsPinsAndConnectionsDrawTheirGoldensAtScales1And2)
{
    ASSERT_EQ(grid->cell(1, 0).nameView(), "VCF") << "the grid took the engine's structure";
    grid->selectCell(1, 0);
    GoldenPng::expectAtScales("grid_fixture_skin", 3,
                              [&](std::int32_t scale, GoldenPng::Image& picture)
                              {
                                  if (scale == 2) scaleTo(2.0f, 600, 400);
                                  editor->viewMan().invalidateAll();
                                  for (int i = 0; i < 10; ++i)
                                      editor->tick();
                                  editor->connection().sync();
                                  AM_Win_Context* context = editor->viewMan().getWinContext();
                                  ASSERT_NE(context, nullptr);
                                  picture = GoldenPng::fromBuffer(context->getPixels(), 300 * scale,
                                                                  200 * scale, context->getStride());
                              });
}

namespace
{
// The editor opened on the spline editor's fixture skin: the wave editor over "CURVES" with
// its palette, range slider and curve selector.
class SplineSkinWindow : public SliderWindowEditor
{
protected:
    void beforeOpening() override { useFixtureSkin("SplineEditorFixtureSkin.txt"); }
    void SetUp() override
    {
        SliderWindowEditor::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        spline = dynamic_cast<AM_UnorderedSplineEditor*>(
            findGuiObjectByName(editor->viewMan().getRootControl(), "Spline Editor"));
        ASSERT_NE(spline, nullptr);
        spline->connectCurvePorts();
        tickUntil([&] { return spline->getPort(3)->parameter >= 0; });
    }
    AM_UnorderedSplineEditor* spline = nullptr;
};
} // namespace

TEST_F(SplineSkinWindow, EachModeAndTheSelectorDrawInTheWindow)
{
    for (const std::int32_t mode : {AM_UnorderedSplineEditor::kEdit, AM_UnorderedSplineEditor::kShapes,
                                    AM_UnorderedSplineEditor::kMorph})
    {
        SCOPED_TRACE(mode);
        spline->itemChosen(mode, 1);
        editor->viewMan().invalidateAll();
        for (int i = 0; i < 40; ++i)
            editor->tick();
        editor->connection().sync();
        AM_Win_Context* context = editor->viewMan().getWinContext();
        ASSERT_NE(context, nullptr);
        EXPECT_TRUE(GoldenPng::matches(
            "spline_editor_window_" + std::to_string(mode),
            GoldenPng::fromBuffer(context->getPixels(), 480, 330, context->getStride()), 3));
    }
}

TEST_F(SplineSkinWindow, AWavFileFromAnotherClientBecomesTheCurve)
{
    // One cycle of a sine, 16-bit mono.
    const std::filesystem::path wav = data.path / "Cycle.wav";
    {
        std::ofstream out(wav, std::ios::binary);
        const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        const std::uint32_t n = 1000;
        out.write("RIFF", 4);
        u32(36 + 2 * n);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(44100);
        u32(88200);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(2 * n);
        for (std::uint32_t k = 0; k < n; ++k)
            u16(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(30000.0 * std::sin(2.0 * M_PI * k / n))));
    }
    const float before = spline->getEditCurve().valueAt(0.25f, true);
    XdndSource source(sliderWindowXvfb().displayName());
    source.offer = {{"text/uri-list", AM_X11DataFormats::uriList({wav})}};
    source.own("XdndSelection");
    const xcb_window_t window = editor->window().id();
    const xcb_window_t proxy = source.proxyOf(window);
    auto* at = xcb_translate_coordinates_reply(
        source.c,
        xcb_translate_coordinates(source.c, window,
                                  xcb_setup_roots_iterator(xcb_get_setup(source.c)).data->root, 190, 100),
        nullptr);
    ASSERT_NE(at, nullptr);
    const auto rootX = static_cast<std::uint32_t>(at->dst_x), rootY = static_cast<std::uint32_t>(at->dst_y);
    std::free(at);
    editor->dropReceiver()->selection().setWaitHook([&] { source.serveKeeping(); });
    const auto pump = [&] { editor->tick(); };
    source.send(proxy, window, "XdndEnter", 5u << 24, source.atom("text/uri-list"), 0, 0);
    std::vector<std::uint32_t> status;
    for (std::uint32_t step = 0; step < 20 && (status.size() < 5 || !(status[1] & 1u)); ++step)
    {
        source.send(proxy, window, "XdndPosition", 0, ((rootX + step) << 16) | rootY, XCB_CURRENT_TIME,
                    source.atom("XdndActionCopy"));
        status = source.await("XdndStatus", pump);
    }
    ASSERT_EQ(status.size(), 5u);
    EXPECT_EQ(status[1] & 1u, 1u) << "the editor takes WAV files";
    source.send(proxy, window, "XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    const std::vector<std::uint32_t> finished = source.await("XdndFinished", pump);
    editor->dropReceiver()->selection().setWaitHook({});
    ASSERT_EQ(finished.size(), 5u);
    EXPECT_NEAR(spline->getEditCurve().valueAt(0.25f, true), 1.0f, 0.05f) << "was " << before;
    const auto* engine = static_cast<const UnoSpline::Array*>(
        vi.getParameterValueComplex(vi.position("CURVES", "Curve1"), false));
    EXPECT_NEAR(engine->valueAt(0.25f, true), 1.0f, 0.05f);
}

namespace
{
// The editor opened on the notes' fixture skin: a sticker picture set of two in the
// images' "Stickers" folder, the sticker's stored place and a scene of three sprites.
class NotesSkinWindow : public SliderWindowEditor
{
protected:
    void beforeOpening() override
    {
        useFixtureSkin("NotesFixtureSkin.txt");
        const std::filesystem::path notes = data.path / "Images" / "Stickers" / "Notes";
        std::filesystem::create_directories(notes);
        std::filesystem::copy_file(data.path / "Images" / "Animations" / "Led04.png",
                                   notes / "01_Yellow.png");
        std::filesystem::copy_file(data.path / "Images" / "Animations" / "Led06.png", notes / "02_Red.png");
        vi.set("STICK", "PosX", 30.0f);
        vi.set("STICK", "PosY", 40.0f);
        auto& scene = *static_cast<AM_View_GraphicsPlotter::Scene*>(
            vi.getParameterValueComplex(vi.position("SCENE", "Scene"), false));
        scene.sprites[0] = {0.25f, 0.25f, 0, 1.0f, 0.25f};
        scene.sprites[1] = {0.5f, 0.5f, 0, 0.5f, 0.5f};
        scene.sprites[2] = {0.75f, 0.8f, 0, 0.25f, 0.4f};
        scene.count = 3;
        scene.changed = 1;
    }
    AM_View_Sticker* sticker()
    {
        return dynamic_cast<AM_View_Sticker*>(
            findGuiObjectByName(editor->viewMan().getRootControl(), "Note Sticker"));
    }
    void reopen()
    {
        editor.reset();
        ASSERT_NO_FATAL_FAILURE(openEditor());
        tickUntil([this] { return editor->window().getPaintCount() > 0; });
    }
};
} // namespace

// The sticker shows at its stored place on the board; dragged by the window's events it
// stays on the board, and an editor opened again over the same state puts it back there.
TEST_F(NotesSkinWindow, TheStickersPlaceComesBackWithTheState)
{
    AM_View_Sticker* note = sticker();
    ASSERT_NE(note, nullptr);
    tickUntil([&] { return note->isPositioned(); });
    ASSERT_TRUE(note->isPositioned());
    EXPECT_TRUE(note->isVisible(false));
    EXPECT_EQ(note->getBounds().x, 40.0f);
    EXPECT_EQ(note->getBounds().y, 50.0f);
    EXPECT_EQ(note->getImageIndex(), 0);

    const std::int32_t before = vi.sent;
    AM_X11Window& window = editor->window().window();
    window.sendButton(true, 1, 50, 60, 0);
    window.sendMotion(100, 80, 0x100);
    window.sendMotion(370, 200, 0x100);
    window.sendButton(false, 1, 370, 200, 0x100);
    tickUntil(
        [&] {
            return vi.sent > before + 3 && vi.get("STICK", "PosX") == 136.0f && !note->isMouseGestureActive();
        });
    EXPECT_EQ(note->getBounds().x, 10.0f + 200 - 64) << "the board's right edge";
    EXPECT_EQ(note->getBounds().y, 10.0f + 120 - 24) << "the board's bottom edge";
    EXPECT_EQ(vi.get("STICK", "PosX"), 200.0f - 64);
    EXPECT_EQ(vi.get("STICK", "PosY"), 120.0f - 24);

    reopen();
    note = sticker();
    ASSERT_NE(note, nullptr);
    tickUntil([&] { return note->isPositioned(); });
    EXPECT_EQ(note->getBounds().x, 146.0f);
    EXPECT_EQ(note->getBounds().y, 106.0f);
    EXPECT_TRUE(note->isVisible(false));
}

// Three sprites of the scene, scaled and faded, beside the sticker; the scene's changed
// flag is cleared once the window drew it.
TEST_F(NotesSkinWindow, TheSceneDrawsItsSprites)
{
    tickUntil([&] { return editor->imageLoader().getPasses() > 0 && !editor->imageLoader().isRunning(); });
    auto& scene = *static_cast<AM_View_GraphicsPlotter::Scene*>(
        vi.getParameterValueComplex(vi.position("SCENE", "Scene"), false));
    tickUntil([&] { return scene.changed == 0; });
    EXPECT_EQ(scene.changed, 0);
    AM_View_Sticker* note = sticker();
    ASSERT_NE(note, nullptr);
    tickUntil([&] { return note->isPositioned(); });
    ASSERT_NE(note->getGraphic(0), nullptr) << "the picture set of the Stickers folder";
    EXPECT_STREQ(note->getGraphic(0)->typeName(), "multi");
    AM_Win_Context* context = repaint();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(GoldenPng::matches(
        "notes_window_1x", GoldenPng::fromBuffer(context->getPixels(), 380, 210, context->getStride()), 3));
}

namespace
{
// The server's pointer and keys moved as a person would, on the rig's own server.
bool xtestPerson(const std::vector<std::string>& args)
{
    return ::xtestPerson(sliderWindowXvfb().displayName(), args);
}

// The module grid beside one of its companions in a fixture skin over the rig's "GRID"
// module, driven by the server's own pointer and keyboard.
class GridCompanionWindow : public SliderWindowEditor
{
protected:
    struct Placed
    {
        std::int32_t row, lane;
        const char* name;
        std::uint32_t flags;
    };
    static GridStructure arrangement(const std::vector<Placed>& cells)
    {
        GridStructure s{};
        s.magic = GridStructure::kMagic;
        s.columns = 4;
        s.rows = 16;
        for (const Placed& p : cells)
        {
            s.cells[p.row][p.lane].setName(p.name);
            s.cells[p.row][p.lane].flags = p.flags;
        }
        return s;
    }
    // The engine's block of the parameter holds the structure (before opening).
    void engineHolds(const char* parameter, const GridStructure& s)
    {
        std::vector<std::uint8_t>& b = vi.blocks[vi.position("GRID", parameter)];
        b.assign(sizeof s, 0);
        std::memcpy(b.data(), &s, sizeof s);
    }
    // The skin's texts are drawn in the Vera font the test machine installs (before opening).
    void useFixtureSkinInVera(const char* file)
    {
        useFixtureSkin(file);
        std::filesystem::create_directories(data.path / "Fonts");
        std::filesystem::copy_file(std::string(kTestVeraFolder) + "/Vera.ttf",
                                   data.path / "Fonts" / "Vera.ttf");
    }
    const GridStructure& engineStructure()
    {
        return *reinterpret_cast<const GridStructure*>(vi.blocks[vi.position("GRID", "Struct")].data());
    }
    void SetUp() override
    {
        SliderWindowEditor::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        grid = named<AM_View_Grid>("Module Grid");
        ASSERT_NE(grid, nullptr);
        if (!xtestPerson({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    }
    template <class T>
    T* named(const char* name)
    {
        return dynamic_cast<T*>(findGuiObjectByName(editor->viewMan().getRootControl(), name));
    }
    void serve(int ticks = 20)
    {
        editor->connection().sync();
        for (int i = 0; i < ticks; ++i)
        {
            editor->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Frames until every glide and slide has come to rest, as a person waits before the
    // next click.
    void settle()
    {
        serve(5);
        const AM::Animation::Manager& animations = editor->viewMan().getRuntime().animations;
        for (int i = 0; i < 2000 && animations.runningCount() + animations.finishedCount() > 0; ++i)
            serve(1);
    }
    // The pointer to the window's point, then the xdotool command (a click unless given),
    // the modifier key held down around it; the editor has the events after.
    void personAt(float x, float y, std::vector<std::string> then = {"click", "1"},
                  const char* held = nullptr, int servedAfter = 20)
    {
        std::vector<std::string> words{"mousemove", "--window", std::to_string(editor->window().id()),
                                       std::to_string(static_cast<int>(x)),
                                       std::to_string(static_cast<int>(y))};
        ASSERT_TRUE(xtestPerson(words));
        serve(5);
        words.clear();
        if (held) words.insert(words.end(), {"keydown", held});
        words.insert(words.end(), then.begin(), then.end());
        if (held) words.insert(words.end(), {"keyup", held});
        ASSERT_TRUE(xtestPerson(words));
        serve(servedAfter);
    }
    void clickCell(std::int32_t row, std::int32_t lane, const char* held = nullptr)
    {
        const AM_Rect r = grid->cellRect(row, lane);
        personAt(r.x + r.width / 2, r.y + r.height / 2, {"click", "1"}, held);
    }
    void clickOn(const AM_ViewControl& c, std::vector<std::string> then = {"click", "1"})
    {
        settle();
        const AM_Rect& r = c.getBounds();
        personAt(r.x + r.width / 2, r.y + r.height / 2, std::move(then));
    }
    // A golden of the window's rectangle, drawn afresh.
    ::testing::AssertionResult windowMatches(const std::string& golden, const AM_Rect& r)
    {
        editor->viewMan().invalidateAll();
        serve(10);
        AM_Win_Context* context = editor->viewMan().getWinContext();
        if (!context) return ::testing::AssertionFailure() << "no context";
        const std::uint32_t* first = context->getPixels() +
                                     static_cast<std::ptrdiff_t>(r.y) * context->getStride() +
                                     static_cast<std::ptrdiff_t>(r.x);
        return GoldenPng::matches(golden,
                                  GoldenPng::fromBuffer(first, static_cast<std::int32_t>(r.width),
                                                        static_cast<std::int32_t>(r.height),
                                                        context->getStride()),
                                  3);
    }

    VeraFontOnlyScope vera;
    AM_View_Grid* grid = nullptr;
};

using GroupNames = std::vector<std::string>;

// The groups rack beside the grid: five modules, the groups the engine's block holds.
class GroupsSkinWindow : public GridCompanionWindow
{
protected:
    void beforeOpening() override
    {
        useFixtureSkinInVera("GroupsFixtureSkin.txt");
        engineHolds("Struct", arrangement({{0, 0, "VCF", GridObject::kActive},
                                           {0, 1, "VCA", GridObject::kActive},
                                           {1, 0, "ENV1", GridObject::kActive},
                                           {1, 1, "LFO1", GridObject::kActive},
                                           {2, 0, "GATE", GridObject::kActive}}));
        if (!stored.is_null()) storeGroups(stored);
    }
    void SetUp() override
    {
        GridCompanionWindow::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        rack = named<AM_View_Groups::Control>("Groups Rack");
        ASSERT_NE(rack, nullptr);
    }
    std::vector<std::uint8_t>& block() { return vi.blocks[vi.position("GRID", "Groups")]; }
    // The engine's block as a host would have restored it: the CBOR, zeros, its length.
    void storeGroups(const nlohmann::json& groups)
    {
        const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(groups);
        std::vector<std::uint8_t>& b = block();
        b.assign(256, 0);
        std::copy(cbor.begin(), cbor.end(), b.begin());
        const auto length = static_cast<std::uint32_t>(cbor.size());
        std::memcpy(b.data() + b.size() - 4, &length, 4);
    }
    // What the engine's block holds, decoded here.
    nlohmann::json storedGroups()
    {
        const std::vector<std::uint8_t>& b = block();
        std::uint32_t length = 0;
        std::memcpy(&length, b.data() + b.size() - 4, 4);
        if (length > b.size() - 4) return "bad length";
        return nlohmann::json::from_cbor(b.begin(), b.begin() + length, true, false);
    }
    AM_ViewControl& member(const std::string& name)
    {
        auto* c = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(rack, name.c_str()));
        EXPECT_NE(c, nullptr) << name;
        return c ? *c : *rack;
    }
    GroupNames shownMembers() const
    {
        GroupNames names;
        for (const AM_ViewControl* m : rack->getMembers())
            names.emplace_back(m->getName());
        return names;
    }
    // A right click on the group's button chooses the entry of its menu.
    void chooseFromMenu(const std::string& group, const std::string& entry)
    {
        editor->viewMan().setPopupRunner(
            [entry](AM_PopupMenuPages&& pages) -> std::int32_t
            {
                for (const auto& page : pages.pages)
                    for (const AM_PopupMenuRow& row : page)
                        if (!row.separator && row.subPage < 0 && row.label == entry) return row.entry;
                return 0;
            });
        clickOn(member(group + " Button"), {"click", "3"});
        editor->viewMan().setPopupRunner(nullptr);
    }

    nlohmann::json stored; // the groups the engine holds when the editor opens (none: null)
    AM_View_Groups::Control* rack = nullptr;
};
} // namespace

// Clicks in the grid select two modules, and the temporary pane's button makes a group of
// them that the engine's block holds; a click on the group's button brings them back after
// another selection, and a second click clears the grid's selection. Alt+Backspace deletes
// the selected group while the rack has the key focus.
TEST_F(GroupsSkinWindow, ANewGroupOfTheClickedModulesIsStoredAndSelectsThemAgain)
{
    EXPECT_TRUE(shownMembers().empty()) << "no group, nothing selected";
    clickCell(0, 0);
    clickCell(1, 0, "alt");
    ASSERT_EQ(grid->getSelection(), (GroupNames{"VCF", "ENV1"}));
    EXPECT_EQ(shownMembers(), (GroupNames{"GroupTmp Pane"}));
    clickOn(member("GroupTmp Button"));
    EXPECT_EQ(storedGroups().dump(), R"([{"elements":["VCF","ENV1"],"name":"New Group"},null,null,null])");
    EXPECT_EQ(shownMembers(), (GroupNames{"Group1 Pane"}));
    EXPECT_FALSE(rack->isGroupButtonOff(0));
    EXPECT_EQ(dynamic_cast<AM_View_TextInput&>(member("Group1 Name")).getText(), "New Group");

    clickCell(2, 0);
    EXPECT_EQ(grid->getSelection(), (GroupNames{"GATE"}));
    EXPECT_TRUE(rack->isGroupButtonOff(0));
    clickOn(member("Group1 Button"));
    EXPECT_EQ(grid->getSelection(), (GroupNames{"VCF", "ENV1"}));
    EXPECT_FALSE(rack->isGroupButtonOff(0));
    clickOn(member("Group1 Button"));
    EXPECT_TRUE(grid->getSelection().empty());
    EXPECT_TRUE(rack->isGroupButtonOff(0));

    // A second new group takes the next name and the key focus: Alt+Backspace deletes it,
    // the selected group, and leaves the first.
    clickCell(2, 0);
    clickOn(member("GroupTmp Button"));
    ASSERT_EQ(storedGroups()[1].dump(), R"({"elements":["GATE"],"name":"New Group 1"})");
    ASSERT_TRUE(xtestPerson({"key", "alt+BackSpace"}));
    serve();
    EXPECT_EQ(storedGroups().dump(), R"([{"elements":["VCF","ENV1"],"name":"New Group"},null,null,null])");
}

// A double click on a group's name field opens the text field, typed keys and Return
// rename the group in the engine's block; "Update To Selection" from the group's menu
// takes the grid's selection in its place.
TEST_F(GroupsSkinWindow, ATypedNameAndTheUpdatedSelectionReachTheBlock)
{
    clickCell(0, 0);
    clickOn(member("GroupTmp Button"));
    ASSERT_EQ(storedGroups()[0]["name"], "New Group");
    clickOn(member("Group1 Name"), {"click", "--repeat", "2", "--delay", "80", "1"});
    tickUntil([&] { return editor->openTextField() != nullptr; });
    ASSERT_NE(editor->openTextField(), nullptr) << "the double click edits the name";
    ASSERT_TRUE(xtestPerson({"type", "--delay", "20", "Pads"}));
    ASSERT_TRUE(xtestPerson({"key", "Return"}));
    tickUntil([&] { return editor->openTextField() == nullptr; });
    EXPECT_EQ(storedGroups().dump(), R"([{"elements":["VCF"],"name":"Pads"},null,null,null])");
    EXPECT_EQ(dynamic_cast<AM_View_TextInput&>(member("Group1 Name")).getText(), "Pads");

    clickCell(0, 1);
    clickCell(1, 1, "alt");
    ASSERT_EQ(grid->getSelection(), (GroupNames{"VCA", "LFO1"}));
    chooseFromMenu("Group1", "Update To Selection");
    EXPECT_EQ(storedGroups().dump(), R"([{"elements":["VCA","LFO1"],"name":"Pads"},null,null,null])");
    EXPECT_FALSE(rack->isGroupButtonOff(0));
    EXPECT_EQ(shownMembers(), (GroupNames{"Group1 Pane"})) << "the selection is the group now";
}

namespace
{
// The rack over a block of three stored groups.
class GroupsOfThreeSkinWindow : public GroupsSkinWindow
{
protected:
    void beforeOpening() override
    {
        stored = nlohmann::json::array({{{"elements", {"VCF", "ENV1"}}, {"name", "Osc"}},
                                        {{"elements", {"VCA"}}, {"name", "Amp"}},
                                        {{"elements", {"LFO1", "GATE"}}, {"name", "Mod"}},
                                        nullptr});
        GroupsSkinWindow::beforeOpening();
    }
};
} // namespace

// "Delete" from the first group's menu moves the other two down in one undo step; the
// editor's undo button gives the block back, and the rack shows all three groups again.
TEST_F(GroupsOfThreeSkinWindow, DeletingAGroupShiftsTheRestAndTheUndoButtonRestoresTheBlock)
{
    settle();
    EXPECT_EQ(shownMembers(), (GroupNames{"Group1 Pane", "Group2 Pane", "Group3 Pane"}))
        << "the stored groups, nothing selected";
    const std::vector<std::uint8_t> before = block();
    const std::int32_t steps = editor->viewMan().getUndoHistory().stepCount();
    chooseFromMenu("Group1", "Delete");
    EXPECT_EQ(storedGroups().dump(),
              R"([{"elements":["VCA"],"name":"Amp"},{"elements":["LFO1","GATE"],"name":"Mod"},null,null])");
    EXPECT_EQ(editor->viewMan().getUndoHistory().stepCount(), steps + 1);
    settle();
    EXPECT_EQ(shownMembers(), (GroupNames{"Group1 Pane", "Group2 Pane"}));
    EXPECT_EQ(dynamic_cast<AM_View_TextInput&>(member("Group1 Name")).getText(), "Amp");

    clickOn(*named<AM_ViewControl>("Undo Button"));
    tickUntil([&] { return block() == before; });
    EXPECT_EQ(block(), before) << "undo gives the engine its block back";
    EXPECT_EQ(rack->getGroups()[0].name, "Osc");
    EXPECT_EQ(dynamic_cast<AM_View_TextInput&>(member("Group1 Name")).getText(), "Osc");
    settle();
    EXPECT_EQ(shownMembers(), (GroupNames{"Group1 Pane", "Group2 Pane", "Group3 Pane"}))
        << "the restored group's pane is back";
    // The second group's button selects what the block gave back.
    clickOn(member("Group2 Button"));
    EXPECT_EQ(grid->getSelection(), (GroupNames{"VCA"}));
}

// The rack with three groups, the second selected in the grid by its button.
TEST_F(GroupsOfThreeSkinWindow, TheRackDrawsItsGolden)
{
    clickOn(member("Group2 Button"));
    ASSERT_EQ(grid->getSelection(), (GroupNames{"VCA"}));
    ASSERT_FALSE(rack->isGroupButtonOff(1));
    settle();
    EXPECT_TRUE(windowMatches("groups_rack_fixture_skin", {0, 0, 480, 220}));
}

namespace
{
// The module selector beside the grid: three modules placed, the LFO taken out and free to
// install; the default arrangement the selector's buttons come from.
class SelectorSkinWindow : public GridCompanionWindow
{
protected:
    void beforeOpening() override
    {
        useFixtureSkinInVera("SelectorFixtureSkin.txt");
        engineHolds("Struct", arrangement({{0, 0, "VCF", GridObject::kActive},
                                           {0, 1, "VCA", GridObject::kActive},
                                           {1, 0, "ENV1", GridObject::kActive},
                                           {3, 3, "LFO1", GridObject::kRemoved}}));
        engineHolds("DefStr", arrangement({{0, 0, "VCF", GridObject::kActive},
                                           {0, 1, "VCA", GridObject::kActive},
                                           {1, 0, "ENV1", GridObject::kActive},
                                           {1, 1, "LFO1", GridObject::kActive}}));
    }
    void SetUp() override
    {
        GridCompanionWindow::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        selector = named<AM_View_ModuleSelector>("Module Selector");
        ASSERT_NE(selector, nullptr);
        // The loaded skin's slide out, which stands at its end at once, ends.
        settle();
    }
    // A click on the empty cell, then the selector's place frame by frame until it rests.
    std::vector<float> slideInFor(std::int32_t row, std::int32_t lane)
    {
        std::vector<float> places;
        const AM_Rect r = grid->cellRect(row, lane);
        personAt(r.x + r.width / 2, r.y + r.height / 2, {"click", "1"}, nullptr, 0);
        for (int i = 0; i < 2000 && (places.empty() || selector->isSliding()); ++i)
        {
            serve(1);
            places.push_back(selector->getBounds().x);
        }
        settle();
        return places;
    }
    AM_StateButton::Control* button(const std::string& module)
    {
        const auto found = selector->getButtons().find(module);
        return found == selector->getButtons().end() ? nullptr : found->second;
    }

    AM_View_ModuleSelector* selector = nullptr;
};
} // namespace

// A click on an empty cell slides the selector in from the scroll view's right edge over
// 200 ms; its headers are the display groups of the default arrangement's modules. A click
// on the free module's button installs it in that cell, where the engine's structure
// holds it, and the selector slides out.
TEST_F(SelectorSkinWindow, AnEmptyCellSlidesItInAndAModuleButtonInstallsThere)
{
    EXPECT_FALSE(selector->isVisible(false)) << "out of sight until a cell asks";
    EXPECT_EQ(selector->getSlideState(), 0);
    const auto started = std::chrono::steady_clock::now();
    const std::vector<float> places = slideInFor(2, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    ASSERT_GE(places.size(), 3u) << "frames of the slide";
    EXPECT_GT(places.front(), 300.0f + 85.0f) << "it starts near the right edge";
    EXPECT_TRUE(std::is_sorted(places.rbegin(), places.rend())) << "leftwards all the way";
    EXPECT_TRUE(std::any_of(places.begin(), places.end(), [](float x) { return x > 300.0f && x < 470.0f; }));
    EXPECT_EQ(selector->getBounds().x, 300.0f);
    EXPECT_TRUE(selector->isVisible(false));
    EXPECT_EQ(selector->getSlideState(), 1);

    std::vector<std::string> headers;
    for (const auto& c : selector->getCategories())
        headers.push_back(c.header ? c.header->getText() : "(none)");
    EXPECT_EQ(headers, (std::vector<std::string>{"OSC", "FILTER", "FX"}));
    ASSERT_NE(button("VCF"), nullptr);
    EXPECT_EQ(button("VCF")->getCurrentState(), 0) << "placed";
    ASSERT_NE(button("LFO1"), nullptr);
    ASSERT_EQ(button("LFO1")->getCurrentState(), 1) << "free to install";

    clickOn(*button("LFO1"));
    EXPECT_EQ(grid->cell(2, 1).nameView(), "LFO1");
    EXPECT_TRUE(grid->cell(2, 1).active());
    EXPECT_EQ(engineStructure().cells[2][1].nameView(), "LFO1") << "the engine has the new arrangement";
    EXPECT_NE(engineStructure().cells[2][1].flags & GridObject::kActive, 0u);
    EXPECT_EQ(engineStructure().cells[3][3].nameView(), "") << "moved from where it was kept";
    settle();
    EXPECT_EQ(selector->getSlideState(), 0);
    EXPECT_FALSE(selector->isVisible(false));
    EXPECT_EQ(button("LFO1")->getCurrentState(), 0) << "placed now";
}

// Slid in, the selector goes again on a click on its background, on another grid's focus
// (kMsg_OtherGridFocus) and when the presets are loaded (kMsg_PresetChanged); the cell is free after.
TEST_F(SelectorSkinWindow, ItSlidesOutOnABackgroundClickAnotherGridsFocusAndLoadedPresets)
{
    AM_ViewControl* page = named<AM_ViewControl>("Selector Page");
    ASSERT_NE(page, nullptr);
    char presets[] = "Presets";
    const struct
    {
        const char* way;
        std::function<void()> send;
    } ways[] = {
        {"a click on its background", [&] { personAt(385.0f, 180.0f); }},
        {"another grid's focus", [&] { grid->receiveMessage(page, kMsg_OtherGridFocus, 0, nullptr); }},
        {"presets loaded", [&] { grid->receiveMessage(nullptr, kMsg_PresetChanged, 0, presets); }},
    };
    for (const auto& w : ways)
    {
        slideInFor(2, 1);
        ASSERT_EQ(selector->getSlideState(), 1) << w.way;
        ASSERT_EQ(grid->getFocusCell(), (AM_View_Grid::CellIndex{2, 1})) << w.way;
        w.send();
        settle();
        EXPECT_EQ(selector->getSlideState(), 0) << w.way;
        EXPECT_FALSE(selector->isVisible(false)) << w.way;
        EXPECT_EQ(selector->getBounds().x, 300.0f + selector->getBounds().width)
            << w.way << ": beyond the right edge";
        EXPECT_FALSE(grid->getFocusCell()) << w.way;
        EXPECT_EQ(engineStructure().cells[2][1].nameView(), "") << w.way << ": nothing installed";
    }
}

// The slid-in selector beside the grid: a header per display group, the placed modules'
// buttons and the free one's.
TEST_F(SelectorSkinWindow, TheSlidInSelectorDrawsItsGolden)
{
    slideInFor(2, 1);
    ASSERT_EQ(selector->getBounds().x, 300.0f);
    EXPECT_TRUE(windowMatches("module_selector_fixture_skin", {0, 0, 480, 200}));
}

namespace
{
// The editor opened on the module selector's fixture skin: the grid holds OSC1 and VCF
// and has ENV1 removed, free to install; the selector in the scroll view beside it lists
// the three modules of the default arrangement.
class SelectorDragSkinWindow : public SliderWindowEditor
{
protected:
    void beforeOpening() override
    {
        useFixtureSkin("SelectorDragFixtureSkin.txt");
        GridStructure s{};
        s.magic = GridStructure::kMagic;
        s.columns = 4;
        s.rows = 16;
        s.cells[0][0].setName("OSC1");
        s.cells[0][0].flags = GridObject::kActive;
        s.cells[1][0].setName("VCF");
        s.cells[1][0].flags = GridObject::kActive;
        s.cells[1][1].setName("ENV1");
        s.cells[1][1].flags = GridObject::kRemoved;
        for (const char* block : {"Struct", "DefStr"})
        {
            std::vector<std::uint8_t>& b = vi.blocks[vi.position("GRID", block)];
            b.assign(sizeof s, 0);
            std::memcpy(b.data(), &s, sizeof s);
        }
    }
    void SetUp() override
    {
        SliderWindowEditor::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        grid = dynamic_cast<AM_View_Grid*>(
            findGuiObjectByName(editor->viewMan().getRootControl(), "Module Grid"));
        selector = dynamic_cast<AM_View_ModuleSelector*>(
            findGuiObjectByName(editor->viewMan().getRootControl(), "Module Selector"));
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(selector, nullptr);
    }
    bool person(const std::vector<std::string>& args)
    {
        return ::xtestPerson(sliderWindowXvfb().displayName(), args);
    }
    // Moves the real pointer to the point of the editor's window.
    bool pointTo(float x, float y)
    {
        return person({"mousemove", "--window", std::to_string(editor->window().id()),
                       std::to_string(static_cast<int>(x)), std::to_string(static_cast<int>(y))});
    }
    const GridStructure& engineArrangement()
    {
        return *reinterpret_cast<const GridStructure*>(vi.blocks[vi.position("GRID", "Struct")].data());
    }
    AM_View_Grid* grid = nullptr;
    AM_View_ModuleSelector* selector = nullptr;
};
} // namespace

// A person clicks an empty cell, the selector slides in, and they drag the free ENV1's
// button with the real pointer onto another empty cell: the drag goes out through XDND and
// comes back to the grid, which installs ENV1 where it was let go, not in the clicked cell.
TEST_F(SelectorDragSkinWindow, AModuleDraggedFromTheSelectorLandsOnTheEmptyCell)
{
    ASSERT_NE(editor->dropReceiver(), nullptr);
    if (!person({"mousemove", "1", "1"})) GTEST_SKIP() << "xdotool could not run";
    // The loaded skin slid the selector out of the way first.
    tickUntil([&] { return !selector->isSliding(); });
    const AM_Rect clicked = grid->cellRect(2, 2);
    ASSERT_TRUE(pointTo(clicked.x + clicked.width / 2, clicked.y + clicked.height / 2));
    ASSERT_TRUE(person({"click", "1"}));
    AM_StateButton::Control* env = nullptr;
    tickUntil(
        [&]
        {
            const auto found = selector->getButtons().find("ENV1");
            env = found == selector->getButtons().end() ? nullptr : found->second;
            return env && selector->getSlideState() == 1 && !selector->isSliding();
        });
    ASSERT_NE(env, nullptr) << "the selector built its buttons";
    ASSERT_EQ(selector->getSlideState(), 1) << "the click slid the selector in";
    ASSERT_EQ(env->getCurrentState(), 1) << "ENV1 is free to install";

    const AM_Rect& b = env->getBounds();
    ASSERT_TRUE(pointTo(b.x + b.width / 2, b.y + b.height / 2));
    for (int i = 0; i < 20; ++i)
        editor->tick();
    ASSERT_TRUE(person({"mousedown", "1"}));
    tickUntil([&] { return selector->getPressedButton() == env; });
    ASSERT_EQ(selector->getPressedButton(), env);
    // Once the drag runs it holds the editor's thread until the button goes up: the moves
    // and the release come from beside it, as a hand's would.
    const AM_Rect target = grid->cellRect(3, 1);
    bool released = false;
    std::thread hand(
        [&]
        {
            const float fromX = b.x + b.width / 2, fromY = b.y + b.height / 2;
            const float toX = target.x + target.width / 2, toY = target.y + target.height / 2;
            for (int step = 1; step <= 8; ++step)
            {
                const float t = static_cast<float>(step) / 8.0f;
                pointTo(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
            }
            pointTo(toX + 1, toY);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            released = person({"mouseup", "1"});
        });
    for (int i = 0; i < 400 && engineArrangement().cells[3][1].nameView() != "ENV1"; ++i)
    {
        editor->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    hand.join();
    for (int i = 0; i < 20; ++i)
        editor->tick();
    EXPECT_TRUE(released);
    EXPECT_EQ(engineArrangement().cells[3][1].nameView(), "ENV1") << "installed where it was let go";
    EXPECT_TRUE(engineArrangement().cells[3][1].active());
    EXPECT_TRUE(engineArrangement().cells[2][2].nameView().empty()) << "the clicked cell stays empty";
    EXPECT_EQ(grid->cell(3, 1).nameView(), "ENV1");
}
