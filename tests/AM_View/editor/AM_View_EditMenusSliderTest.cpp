// The inspector row as a channel slider of the colour editor.
#include "AM_View/editor/AM_View_EditMenus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_ColourView.h"
#include "support/OpenMenu.h"

namespace
{
// Stands in for the system clipboard: what copy() stores stays in memory, where a test can read it
// back or replace it.
class FakeClipboard : public AM_ViewClipboard
{
public:
    // Returns a copy and leaves contents in place, so pasting twice gives the same items. Before
    // the first copy the optional is empty, which means nothing to paste.
    std::optional<AM_Clipboard::Items> paste() override { return contents; }
    void copy(AM_Clipboard::Items items) override { contents = std::move(items); }
    std::optional<AM_Clipboard::Items> contents;
};

// A colour view and one slider of 120 x 12, both in play mode, and a colour to edit.
struct Rig
{
    AM_ViewMan vm;
    FakeClipboard clipboard;
    // The rig does not delete these three objects. They are created with new and handed to vm by
    // addControl and addColour, so they are used only while vm lives.
    AM_View_ColourView* view = nullptr;
    AM_View_EditMenus* slider = nullptr;
    AM_Colour* colour = nullptr;

    Rig()
    {
        vm.registerControlTypesAndColours();
        vm.setClipboard(&clipboard);
        view = new AM_View_ColourView(&vm, AM_Rect{0.0f, 0.0f, 100.0f, 100.0f});
        view->setEditMode(false);
        vm.addControl(view, 0);
        slider = new AM_View_EditMenus(&vm, AM_Rect{0.0f, 0.0f, 120.0f, 12.0f});
        slider->setEditMode(false);
        vm.addControl(slider, 0);
        // Colours are packed as RRGGBBAA here: red 0x80, green 0x40, blue 0x20, alpha 0xFF. Many
        // expected values below are derived from these four bytes.
        colour = new AM_Colour(&vm, "Edited", 0x804020FFu);
        colour->setEditFlags(true, false, false);
        // Brings hue, saturation and value in step with the RGB bytes before a test binds a slider
        // to one of them.
        colour->rgbToHsv();
        vm.addColour(colour);
    }
    // Members are destroyed in reverse order, so clipboard goes before vm. Detaching it first
    // keeps vm from holding a pointer to a dead object while it is torn down itself.
    ~Rig() { vm.setClipboard(nullptr); }
    // y is 6, the middle of the 12 pixel row, so only x varies between calls. The result of
    // mouseDown is dropped; a test that needs it calls the slider directly.
    void press(float x, std::uint32_t modifiers = 0) { slider->mouseDown(vec2{x, 6.0f}, modifiers); }
    void drag(float x) { slider->mouseDrag(vec2{x, 6.0f}); }
};
} // namespace

TEST(ColourSlider, BindingReadsTheComponentAsAWholeNumber)
{
    // One binding and what the slider should report for it. Saturation is (128 - 32) / 128 = 0.75,
    // which gives 191 on the 0 to 255 scale, and value is the largest channel, 128.
    struct Case
    {
        std::int32_t component;
        std::int32_t value;
        std::int32_t max;
        const char* textColour;
    };
    // 0x80 = 128, 0x40 = 64, 0x20 = 32; hue of (128, 64, 32) is 20 degrees.
    const Case cases[] = {{AM_View_EditMenus::kRed, 128, 255, "trans red"},
                          {AM_View_EditMenus::kGreen, 64, 255, "trans green"},
                          {AM_View_EditMenus::kBlue, 32, 255, "trans blue"},
                          {AM_View_EditMenus::kAlpha, 255, 255, "trans black"},
                          {AM_View_EditMenus::kHue, 20, 360, "green"},
                          {AM_View_EditMenus::kSaturation, 191, 255, "orange"},
                          {AM_View_EditMenus::kValue, 128, 255, "trans white"},
                          {42, 128, 255, "trans red"}}; // an unknown kind edits red
    // All cases share one rig, so binding must leave the colour untouched: a component altered by
    // one case would show up as a wrong value in a later one.
    Rig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.component);
        rig.slider->editColourComponent(rig.view, rig.colour, c.component, false);
        EXPECT_EQ(rig.slider->getMenuMode(), AM_View_EditMenus::k_EditmenuMode_ColourComponent);
        EXPECT_EQ(rig.slider->getComponentValue(), c.value);
        EXPECT_EQ(rig.slider->getComponentMax(), c.max);
        // The text slot is compared by pointer with the colour vm finds under that name, so
        // rebinding has to replace the slot and not just the number shown.
        EXPECT_EQ(rig.slider->getColour(AM_View_EditMenus::kSlotText), rig.vm.findColour(c.textColour));
    }
}

TEST(ColourSlider, DragsMoveOnePerPixelSidewaysAndClampToTheRange)
{
    Rig rig;
    rig.slider->editColourComponent(rig.view, rig.colour, AM_View_EditMenus::kRed, false);
    rig.press(50.0f);
    // Ten pixels to the right of the press add ten to the starting value: 128 + 10 = 138.
    rig.drag(60.0f);
    EXPECT_EQ(rig.slider->getComponentValue(), 138);
    EXPECT_NEAR(rig.colour->getRed(), 138.0f / 255.0f, 1e-5f);
    // Red changed, so the colour's hue, saturation and value follow.
    AM_Colour check(&rig.vm, "check", 0u);
    // A second colour with the same RGB serves as the reference: its hue is computed afresh, so a
    // stale hue in the edited colour would differ from it.
    check.setRGBAf(rig.colour->getRed(), rig.colour->getGreen(), rig.colour->getBlue(), 1.0f);
    check.rgbToHsv();
    EXPECT_NEAR(rig.colour->getHue(), check.getHue(), 1e-3f);
    // 350 pixels right of the press would give 128 + 350 = 478, which is cut to 255. The next drag
    // goes far to the left and stops at 0, with no release in between.
    rig.drag(400.0f);
    EXPECT_EQ(rig.slider->getComponentValue(), 255);
    EXPECT_FLOAT_EQ(rig.colour->getRed(), 1.0f);
    rig.drag(-1000.0f);
    EXPECT_EQ(rig.slider->getComponentValue(), 0);
    EXPECT_FLOAT_EQ(rig.colour->getRed(), 0.0f);
}

TEST(ColourSlider, HueRunsInDegreesAndTheWheelStepsByOne)
{
    Rig rig;
    rig.slider->editColourComponent(rig.view, rig.colour, AM_View_EditMenus::kHue, false);
    // The second argument carries the wheel steps: 20 + 100 = 120 degrees. The 1000 steps further
    // down are cut to 360 and do not wrap round to a small angle.
    rig.slider->mouseWheel(0, 100, 0, vec2{0.0f, 0.0f}, false);
    EXPECT_EQ(rig.slider->getComponentValue(), 120);
    EXPECT_FLOAT_EQ(rig.colour->getHue(), 120.0f);
    // The RGB channels follow the new hue: green is now the largest.
    EXPECT_GT(rig.colour->getGreen(), rig.colour->getRed());
    EXPECT_GT(rig.colour->getGreen(), rig.colour->getBlue());
    rig.slider->mouseWheel(0, 1000, 0, vec2{0.0f, 0.0f}, false);
    EXPECT_EQ(rig.slider->getComponentValue(), 360);
}

TEST(ColourSlider, EveryPressRecordsTheColourForUndo)
{
    Rig rig;
    rig.slider->editColourComponent(rig.view, rig.colour, AM_View_EditMenus::kBlue, false);
    // The packed value is taken before the press, because the undo further down must bring back
    // exactly this state.
    const std::uint32_t before = rig.colour->getRGBA32();
    rig.press(10.0f);
    rig.drag(40.0f);
    rig.slider->mouseUp(vec2{40.0f, 6.0f});
    // Closes the step that the press opened, so that undo() has a finished step to take back. The
    // drag moved blue from 32 to 62.
    rig.vm.commitUndo();
    ASSERT_NE(rig.colour->getRGBA32(), before);
    rig.vm.undo();
    EXPECT_EQ(rig.colour->getRGBA32(), before);

    // Unbound, a press neither records nor starts a drag.
    rig.slider->editColourComponent(nullptr, nullptr, AM_View_EditMenus::kBlue, false);
    // Calls mouseDown directly because the return value matters here: false means the press was
    // not taken. No open undo step may be left behind either.
    EXPECT_FALSE(rig.slider->mouseDown(vec2{10.0f, 6.0f}, 0));
    EXPECT_EQ(rig.vm.getUndoHistory().getOpenStep(), nullptr);
}

TEST(ColourSlider, AltAppliesTheComponentToTheWholeGradient)
{
    Rig rig;
    auto* top = new AM_Colour(&rig.vm, "Top", 0x000000FFu);
    top->setLocation(1.0f);
    rig.colour->add(top);
    // The view is given the gradient as its current colour, and the slider is bound to that same
    // view, before the Alt drag that has to reach both elements.
    rig.view->setCurrentColour(rig.colour);
    rig.slider->editColourComponent(rig.view, rig.colour, AM_View_EditMenus::kAlpha, false);
    rig.press(100.0f, AM_View_EditMenus::kAltKey);
    rig.drag(50.0f);
    // Both elements start at alpha 255, and 50 pixels to the left give 255 - 50 = 205.
    EXPECT_EQ(rig.slider->getComponentValue(), 205);
    EXPECT_NEAR(top->getAlpha(), 205.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(rig.colour->getAlpha(), 205.0f / 255.0f, 1e-5f);

    // Without Alt only the bound element changes.
    rig.press(50.0f);
    // This drag lowers the bound colour by another ten. The top element must stay at 205, so the
    // Alt state of the earlier press may not carry over to this one.
    rig.drag(40.0f);
    EXPECT_NEAR(top->getAlpha(), 205.0f / 255.0f, 1e-5f);
}

TEST(ColourSlider, CopyAndPasteThroughTheContextMenu)
{
    Rig rig;
    AM_Colour* other = new AM_Colour(&rig.vm, "Other", 0x112233FFu);
    rig.vm.addColour(other);
    const auto choose = [&rig](const std::string& text)
    {
        // Picks the entry with this text from the open menu. If that fails the menu is cleared,
        // and the false result lets the ASSERT at the call stop the test.
        if (OpenMenu::choose(rig.vm, text)) return true;
        rig.vm.clearMenu();
        return false;
    };
    rig.slider->editColourComponent(rig.view, rig.colour, AM_View_EditMenus::kRed, false);
    rig.press(5.0f, AM_View_EditMenus::kContextClick);
    ASSERT_TRUE(choose("copy"));
    ASSERT_TRUE(rig.clipboard.pasteText().has_value());
    EXPECT_EQ(*rig.clipboard.pasteText(), rig.colour->getHexText());

    // A hex text on the clipboard wins.
    rig.slider->editColourComponent(rig.view, other, AM_View_EditMenus::kRed, false);
    rig.press(5.0f, AM_View_EditMenus::kContextClick);
    ASSERT_TRUE(choose("paste"));
    EXPECT_EQ(other->getRGBA32(), rig.colour->getRGBA32());
    // The slider shows the pasted red, 0x80 = 128, without being bound again; before the paste it
    // was 0x11 = 17.
    EXPECT_EQ(rig.slider->getComponentValue(), 128);

    // Without one the kept channels are pasted.
    other->setRGBA32(0x112233FFu);
    rig.clipboard.copyText("not a colour");
    rig.press(5.0f, AM_View_EditMenus::kContextClick);
    ASSERT_TRUE(choose("paste"));
    EXPECT_EQ(other->getRGBA32(), rig.colour->getRGBA32());
}

TEST(ColourSlider, DrawsAStripWithItsMarkerOrABar)
{
    Rig rig;
    AM_Context context;
    context.resize(120, 12);
    // Red at 128: the strip runs black to red with green 64 and blue 32 kept; the marker
    // sits at 118 x 128/255.
    rig.slider->editColourComponent(rig.view, rig.colour, AM_View_EditMenus::kRed, false);
    context.clear();
    rig.slider->draw(context);
    // The pointer is fetched once and read again after later clears and draws, which works as long
    // as the context is not resized in between.
    const std::uint32_t* px = context.getPixels();
    const std::int32_t stride = context.getStride();
    const auto at = [&](std::int32_t x, std::int32_t y) { return px[y * stride + x]; };
    // Pixels hold alpha in the top byte, then red, green and blue, unlike the RRGGBBAA order of
    // the AM_Colour constructor.
    const auto redOf = [](std::uint32_t p) { return (p >> 16) & 0xFFu; };
    // Red grows linearly over the inner 118 pixels: about 4 / 118 x 255 = 9 at x = 5 and 113 / 118
    // x 255 = 244 at x = 114.
    EXPECT_LT(redOf(at(5, 6)), 16u);
    EXPECT_GT(redOf(at(114, 6)), 240u);
    // Near x = 1 + 118 x 128/255 = 60.2: a white line inside a black frame.
    bool white = false, black = false;
    // Scans a few pixels around 60.2 rather than testing one, since the marker's centre falls
    // between whole pixels.
    for (std::int32_t x = 56; x <= 63; ++x)
    {
        const std::uint32_t p = at(x, 6);
        white = white || ((p & 0xFFu) > 180u && ((p >> 8) & 0xFFu) > 180u && redOf(p) > 180u);
        black = black || (p & 0xFFFFFFu) < 0x202020u;
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(black);
    // At x = 52 the strip has covered 51 of 118 pixels, so red is about 110, inside the limits of
    // 90 and 130.
    EXPECT_GT(redOf(at(52, 6)), 90u); // the strip around the marker is red at about 50 %
    EXPECT_LT(redOf(at(52, 6)), 130u);
    EXPECT_EQ(at(0, 0), 0u);                              // a pixel border stays clear

    // Alpha at 255 fills the bar across the whole inner width.
    rig.slider->editColourComponent(rig.view, rig.colour, AM_View_EditMenus::kAlpha, false);
    context.clear();
    rig.slider->draw(context);
    EXPECT_NE(at(117, 6) >> 24, 0u);
    // The colour is changed directly and the slider is not bound again, so draw() has to read the
    // current alpha. A quarter of 118 pixels ends near x = 30: x = 20 is filled and x = 60 is
    // empty.
    rig.colour->setRGBAf(rig.colour->getRed(), rig.colour->getGreen(), rig.colour->getBlue(), 0.25f);
    context.clear();
    rig.slider->draw(context);
    EXPECT_EQ(at(60, 6), 0u);
    EXPECT_NE(at(20, 6) >> 24, 0u);
}

TEST(ColourSlider, TheColourViewBindsItsSlidersByName)
{
    Rig rig;
    // The name must be in place before setCurrentColour below, because the view finds its sliders
    // by it. This one is row 1, column 1 and serves as the template.
    rig.slider->setName("*i*ColSlider_1_1");
    auto* gradient = new AM_Colour(&rig.vm, "Grad", 0xFF0000FFu);
    auto* top = new AM_Colour(&rig.vm, "Grad top", 0x0000FFFFu);
    top->setLocation(1.0f);
    gradient->add(top);
    rig.vm.addColour(gradient);
    rig.view->setMainEditor(true);
    rig.view->setCurrentColour(gradient);
    // One row of five per element: the template is cloned for the others.
    for (std::int32_t row = 1; row <= 2; ++row)
        for (std::int32_t column = 1; column <= 5; ++column)
        {
            // Names count from 1 while elements and components count from 0, so "*i*ColSlider_2_3"
            // must edit component 2 of element 1.
            const std::string name = "*i*ColSlider_" + std::to_string(row) + "_" + std::to_string(column);
            auto* s = dynamic_cast<AM_View_EditMenus*>(findGuiObjectByName(rig.vm.getRootControl(), name.c_str()));
            ASSERT_NE(s, nullptr) << name;
            EXPECT_EQ(s->getComponentColour(), gradient->getElement(row - 1)) << name;
            EXPECT_EQ(s->getComponent(), column - 1) << name;
        }
}

TEST(ColourSlider, TheSlotsStartWithTheThemesDefaultsAndTheBorderIsThickerWhenHighlighted)
{
    Rig rig;
    auto* border = new AM_Colour(&rig.vm, "defaultBorder", 0xFF0000FFu);
    rig.vm.addColour(border);
    // Created after the border colour was added, so that the default can be found by name. The
    // rig's own slider was made before that colour existed.
    auto* row = new AM_View_EditMenus(&rig.vm, AM_Rect{0.0f, 0.0f, 120.0f, 12.0f});
    rig.vm.addControl(row, 0);
    const char* const names[] = {"Background", "Border", "Text", "HiLite"};
    for (std::int32_t i = 0; i < AM_View_EditMenus::kSlotCount; ++i)
        EXPECT_STREQ(row->getColourSlotName(i), names[i]);
    EXPECT_EQ(row->getColour(AM_View_EditMenus::kSlotBorder), border);
    EXPECT_EQ(row->getColour(AM_View_EditMenus::kSlotBackground), nullptr) << "no such colour in the theme";

    // An unbound bar draws nothing but the border: 1 pixel, or 3 for the gradient element
    // under the pointer.
    const struct
    {
        bool highlighted;
        std::int32_t width;
    } cases[] = {{false, 1}, {true, 3}};
    AM_Context context;
    context.resize(120, 12);
    const std::uint32_t* px = context.getPixels();
    const auto redAt = [&](std::int32_t x, std::int32_t y)
    { return ((px[y * context.getStride() + x] >> 16) & 0xFFu) > 200u; };
    for (const auto& k : cases)
    {
        row->editColourComponent(rig.view, nullptr, AM_View_EditMenus::kAlpha, k.highlighted);
        context.clear();
        row->draw(context);
        // x counts inwards from the edge and serves for the left side, the right side and, as a
        // row number, the top.
        for (std::int32_t x = 0; x < k.width; ++x)
        {
            EXPECT_TRUE(redAt(x, 6)) << x << " of " << k.width;
            EXPECT_TRUE(redAt(119 - x, 6)) << x << " of " << k.width;
            EXPECT_TRUE(redAt(60, x)) << x << " of " << k.width;
        }
        // The first pixel past the border must not be red, which catches a border that is too
        // thick; the loop above catches one that is too thin.
        EXPECT_FALSE(redAt(k.width, 6)) << k.width;
        EXPECT_FALSE(redAt(60, 6));
    }
    // The row is still in its highlighted state with a 3 pixel border, so clearing the slot is the
    // only reason for the edge to turn empty.
    row->setColour(nullptr, AM_View_EditMenus::kSlotBorder);
    context.clear();
    row->draw(context);
    EXPECT_FALSE(redAt(0, 6)) << "no border colour, no border";
}
