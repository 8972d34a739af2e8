// The tag filter in an editor window under Xvfb over the small library: its sections, a
// category made current and one of its tags chosen by clicks, drawn with the Vera font
// (compared with a golden).

#include <gtest/gtest.h>

#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/Controls/presets/AM_View_TagFilter.h"
#include "tests/AM_View/Window/ControlWindowRig.h"
#include "tests/AM_View/Controls/presets/PresetBrowserRig.h"
#include "tests/support/XvfbServer.h"

namespace
{
// Shows one tag filter in an X window and drives it as a user would: buttons are found by their
// flow and text, clicked at their centres, and the result is read from the filter's state and then
// from the drawn frame. Set-up has to finish first, since it creates the filter that the helpers
// use. The server is a function static, started on first use and shared by later callers.
XvfbServer& tagFilterWindowXvfb()
{
    static XvfbServer s;
    return s;
}

class TagFilterWindow : public PresetBrowserRig
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(tagFilterWindowXvfb());
        SARVO_USE_ONLY_VERA_FONT();
        std::string error;
        ASSERT_TRUE(rig.open(tagFilterWindowXvfb().displayName(), &vi, error)) << error;
        AM_AGG_ViewMan& vm = rig.vm();
        filter = new AM_View_TagFilter(&vm, {0, 0, kWidth, kHeight});
        const std::pair<std::int32_t, std::uint32_t> colours[] = {
            {0, 0x262b35ffu},  {2, 0x323844ffu},  {3, 0xe0e0e0ffu},  {6, 0x566070ffu},
            {7, 0x3a4150ffu},  {9, 0xc8c8c8ffu},  {10, 0xf0a040ffu}, {12, 0x202020ffu},
            {13, 0xa04040ffu}, {15, 0xffffffffu}, {36, 0x8090c0ffu}, {18, 0x8090c0ffu}};
        // Slot 10, for example, gets a colour named "filter 10"; the slot numbers need not run in
        // order.
        for (const auto& [slot, rgba] : colours)
        {
            auto* c = new AM_Colour(&vm, ("filter " + std::to_string(slot)).c_str(), rgba);
            vm.addColour(c);
            filter->setColour(c, slot);
        }
        rig.place(filter);
        ASSERT_TRUE(rig.show(error)) << error;
        // The test sends the skin's set-up message itself, after the colours are set and the
        // window is shown.
        filter->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    }
    AM_StateButton::Control* button(const std::string& flow, const std::string& text)
    {
        // The flow's buttons are fetched afresh on each call, and the first with exactly this text
        // wins; null means none matched.
        for (AM_StateButton::Control* b : filter->buttonsOf(flow))
            if (b->getText() == text) return b;
        return nullptr;
    }
    void clickOn(AM_StateButton::Control* b)
    {
        // A null button fails the test but returns only from this helper, so the test body goes on
        // to its next step.
        ASSERT_TRUE(b);
        const AM_Rect& r = b->getBounds();
        rig.click(r.x + r.width / 2.0f, r.y + r.height / 2.0f, 30);
    }

    // Window and filter share this size, so the filter fills the frame that is compared.
    static constexpr std::int32_t kWidth = 240, kHeight = 260;
    ControlWindowRig rig{kWidth, kHeight};
    AM_View_TagFilter* filter = nullptr;
};
} // namespace

TEST_F(TagFilterWindow, ACategoryAndOneOfItsTagsChosenByClicksDrawAsTheirGolden)
{
    rig.ticks(30);
    AM_StateButton::Control* bass = button("Categories", "Bass");
    ASSERT_TRUE(bass);
    EXPECT_GT(bass->getBounds().width, 20.0f) << "measured with the font";
    clickOn(bass);
    EXPECT_EQ(filter->getCurrentCategory(), 2);
    clickOn(button("SubCategories", "Sub"));
    clickOn(button("Character", "Warm"));
    // The vector comparison also checks order and count: Sub, then Warm, and no entry for the
    // category Bass.
    EXPECT_EQ(filter->getSelectedTags(),
              (std::vector<std::int64_t>{browserRigLibrary::TagVocabulary::kSub,
                                         browserRigLibrary::TagVocabulary::kWarm}));
    EXPECT_TRUE(GoldenPng::matches("tag_filter_window", rig.frame(), 3));
}
