// The button's caption is drawn in the editor's default font, whatever font the control
// drawn before it left in the drawing context.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Font.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/text/AM_View_Label.h"

namespace
{
const char* const kCaptionVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

// The pixels of the control's bounds, drawn over white after `before` drew (when given).
std::vector<std::uint32_t> captionPixels(AM_ViewControl& control, AM_ViewControl* before)
{
    // Large enough for both controls: the label ends at x 100 and y 56, the button at x 62 and y
    // 18.
    constexpr std::int32_t kW = 120;
    constexpr std::int32_t kH = 60;
    AM_AGG_Context context(kW, kH);
    context.setScale(1.0f, kW, kH);
    context.beginDraw();
    context.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    context.fillRect({0.0f, 0.0f, static_cast<float>(kW), static_cast<float>(kH)});
    // Uses the same context as the control under test, so whatever font this drawing sets is still
    // there when the caption is drawn.
    if (before) before->draw(context);
    control.draw(context);
    // Only the control's own area is returned. The label starts at y 40, below the button, so its
    // ink cannot cause a difference.
    const AM_Rect b = control.getBounds();
    std::vector<std::uint32_t> out;
    const std::uint32_t* pixels = context.getPixels();
    for (auto y = static_cast<std::int32_t>(b.y); y < static_cast<std::int32_t>(b.y + b.height); ++y)
        for (auto x = static_cast<std::int32_t>(b.x); x < static_cast<std::int32_t>(b.x + b.width); ++x)
            out.push_back(pixels[y * kW + x]);
    return out;
}
} // namespace

TEST(ButtonCaption, TheCaptionFontDoesNotFollowTheControlDrawnBefore)
{
    if (!std::filesystem::exists(std::string(kCaptionVeraFolder) + "/VeraMoBd.ttf"))
        GTEST_SKIP() << "ttf-bitstream-vera is not installed";
    // The folder is set twice, for the drawing context's own default font and for the view manager
    // that resolves the label's named font.
    AM_AGG_Context::setSharedFontFolder(kCaptionVeraFolder);
    AM_ViewMan vm;
    vm.setFontsFolderPath(kCaptionVeraFolder);
    AM_View_Button::provideControlClass();
    vm.registerControlTypesAndColours();
    const AM_Rect labelBounds{0, 40, 100, 16};
    auto* label = dynamic_cast<AM_View_Label*>(vm.createControl("Label", &labelBounds));
    ASSERT_NE(label, nullptr);
    label->setProperty("font", 0, "VeraMoBd");
    // Without a font of its own the label would leave nothing behind in the context, and the
    // comparison below would pass without testing anything.
    ASSERT_NE(label->getFont(), nullptr);
    AM_ViewControl::setLabelText(label, "mono");

    AM_View_Button button(&vm, {2, 2, 60, 16});
    button.configure(0, "Caption", false);
    button.setTextSize(12.0f);
    button.setColour(vm.findColour("black"), 2);
    const std::vector<std::uint32_t> alone = captionPixels(button, nullptr);
    // Guards the comparison that follows: two all-white pictures would be equal as well.
    EXPECT_NE(alone, std::vector<std::uint32_t>(alone.size(), 0xFFFFFFFFu)) << "no caption drawn";
    EXPECT_EQ(captionPixels(button, label), alone);
    // The label was created without being added to a parent, so the test deletes it itself, while
    // the view manager still exists.
    delete label;
}
