/*
 * Exercises the font control together with the font list that all such controls share, even across
 * editors. The fixture gives an editor a folder of font files; creating the first control builds
 * the list from it, and deleting the last one releases it. On top of that the tests follow a font
 * name through the property, the saved text, the menus and cloning. Because the list is shared,
 * the tests depend on no font control being left alive from before.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Font.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace
{
// An editor whose fonts folder holds two fonts.
class FontControls : public ::testing::Test
{
protected:
    FontControls()
    {
        // The files hold no real font data: the list takes its names from the file names without
        // the extension, and these tests draw nothing.
        for (const char* name : {"Alpha.ttf", "Beta.ttf"})
            std::ofstream(folder.path / name) << "font";
        vm.setFontsFolderPath(folder.path.string());
    }

    std::unique_ptr<AM_FontControl> make()
    {
        auto c = std::make_unique<AM_FontControl>(&vm, AM_Rect{0.0f, 0.0f, 80.0f, 20.0f});
        // The name appears in the saved property lines and in the log message, which are compared
        // as whole strings.
        c->setName("Label 1");
        return c;
    }

    TempFolder folder;
    AM_ViewMan vm;
};

// Returns what the control saves, by writing to a stream in memory. The buffer and its size are
// only dependable after fclose, and the buffer belongs to the caller, hence the copy and the free.
std::string written(AM_FontControl& c)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    c.outputProperties(f);
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    return out;
}
} // namespace

TEST_F(FontControls, SettingsComeFromThePreferencesAndTheListLivesWithTheControls)
{
    auto first = make();
    EXPECT_EQ(first->getFont(), nullptr);
    EXPECT_EQ(first->getFontAlignment(), 1);
    EXPECT_EQ(first->getFontVAlignment(), 1);
    EXPECT_FLOAT_EQ(first->getFontSize(), 9.0f);
    EXPECT_FLOAT_EQ(first->getFontVOffset(), -2.0f);
    ASSERT_NE(AM_FontList::find("Beta"), nullptr);

    // A font added later is seen only once every font control has gone.
    std::ofstream(folder.path / "Gamma.ttf") << "font";
    AM_ViewMan other;
    other.setFontsFolderPath(folder.path.string());
    // Asking for a preference that is not there stores the given default, so the control created
    // next starts at 14 instead of 9.
    other.getPreferenceFloat("Font", "FontSize", 14.0f);
    auto second = std::make_unique<AM_FontControl>(&other, AM_Rect{});
    EXPECT_FLOAT_EQ(second->getFontSize(), 14.0f) << "a stored preference sets every new control";
    // The second control belongs to another editor but finds the list already built, so the folder
    // is not read again.
    EXPECT_EQ(AM_FontList::find("Gamma"), nullptr);
    EXPECT_EQ(AM_FontControl::liveCount(), 2);
    first.reset();
    EXPECT_NE(AM_FontList::head(), nullptr);
    second.reset();
    EXPECT_EQ(AM_FontList::head(), nullptr);
    // With the count back at zero the list was released, so this control reads the folder afresh
    // and picks up the new file.
    auto third = make();
    EXPECT_NE(AM_FontList::find("Gamma"), nullptr);
}

TEST_F(FontControls, FontPropertyNamesAListFontExactly)
{
    auto c = make();
    TestLogCapture log;
    c->setProperty("font", 0, "Beta");
    ASSERT_NE(c->getFont(), nullptr);
    EXPECT_STREQ(c->getFont()->getName(), "Beta");
    EXPECT_EQ(written(*c), "\nPROPERTY control='Label 1' name='font' id='0' value='Beta'");
    c->setProperty("font", 0, nullptr);
    EXPECT_EQ(c->getFont(), AM_FontList::head()) << "a missing value takes the first font";
    // Names are compared with case, so "beta" finds nothing; the earlier font is cleared rather
    // than kept, and the miss is logged.
    c->setProperty("font", 0, "beta");
    EXPECT_EQ(c->getFont(), nullptr);
    EXPECT_EQ(TestLogCapture::countEqual("Label 1 - Font unavailable: beta"), 1);
    EXPECT_EQ(written(*c), "") << "no font, no line";
    c->setProperty("other", 0, "Alpha");
    EXPECT_EQ(c->getFont(), nullptr);
}

namespace
{
// Records the names the control base announces as changed.
class ChangeRecordingFontControl : public AM_FontControl
{
public:
    using AM_FontControl::AM_FontControl;
    void propertyChanged(const char* name) override { changed.emplace_back(name); }
    std::vector<std::string> changed;
};
} // namespace

TEST_F(FontControls, FontPropertyGoesOnToTheBaseAndItsLineComesFirst)
{
    ChangeRecordingFontControl c(&vm, AM_Rect{0.0f, 0.0f, 80.0f, 20.0f});
    c.setName("Label 1");
    c.setProperty("font", 0, "Alpha");
    c.setProperty("font", 0, "Missing");
    EXPECT_EQ(c.changed, (std::vector<std::string>{"font", "font"})) << "found or not, the base hears it";

    c.setProperty("font", 0, "Beta");
    // A size that differs from the default gets a line of its own; at the default 9 only the font
    // line is written, as the test of exact names shows.
    c.setFontSize(13.0f);
    EXPECT_EQ(written(c), "\nPROPERTY control='Label 1' name='font' id='0' value='Beta'"
                          "\nPROPERTY control='Label 1' name='FontSize' id='0' value='13.00'");
}

TEST_F(FontControls, WithoutFontsFolderThereIsNoListAndTheErrorIsLogged)
{
    // Has to be in place before the control is created, because the constructor is what logs the
    // error.
    TestLogCapture log;
    AM_ViewMan bare;
    AM_FontControl c(&bare, AM_Rect{});
    EXPECT_EQ(AM_FontList::head(), nullptr);
    EXPECT_EQ(TestLogCapture::countEqual(
                  "ERROR(AM_FontControl::AM_FontControl): Could not create font list, no font path set."),
              1);
    c.setProperty("font", 0, "Alpha");
    EXPECT_EQ(c.getFont(), nullptr);
}

// Each record carries a pointer to the control's own field, so a write through it changes the
// control without a setter: storing 2 in the third record is read back as the alignment. The value
// names are indexed by the setting, which makes 2 of the vertical alignment "bottom".
TEST_F(FontControls, InspectorRecordsPointAtTheFourSettings)
{
    auto c = make();
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    ASSERT_EQ(c->describeProperties(records), AM_FontControl::kNumFontProperties);
    struct Expected
    {
        const char* name;
        std::int32_t kind;
        float minimum, maximum, defaultValue;
    };
    const Expected expected[] = {{"FontSize", AM_View_Property::kFloat, 7, 100, 9},
                                 {"FontVOffset", AM_View_Property::kFloat, -20, 20, -2},
                                 {"FontAlignment", AM_View_Property::kInteger, 0, 2, 1},
                                 {"FontVAlignment", AM_View_Property::kInteger, 0, 2, 1}};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(records[i].name, expected[i].name);
        EXPECT_EQ(records[i].kind, expected[i].kind);
        EXPECT_FLOAT_EQ(records[i].minimum, expected[i].minimum);
        EXPECT_FLOAT_EQ(records[i].maximum, expected[i].maximum);
        EXPECT_FLOAT_EQ(records[i].defaultValue, expected[i].defaultValue);
    }
    *static_cast<std::int32_t*>(records[2].value) = 2;
    EXPECT_EQ(c->getFontAlignment(), 2);
    EXPECT_STREQ(records[3].nameList[2].c_str(), "bottom");
}

// The font entries carry a pointer into the shared list and the size entries a number; a tick
// marks the current choice. Sizes start at 6px, so index 3 is 9px, the default, and index 9 is
// 18px. The result of executeMenuCommand tells whether the font control dealt with the call:
// choosing nothing counts as dealt with, while a foreign entry or another menu id gives false.
TEST_F(FontControls, MenusListFontsAndSizesAndTheirChoicesApply)
{
    auto c = make();
    c->setProperty("font", 0, "Alpha");
    const auto menus = c->buildFontMenus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].title, "Font");
    ASSERT_EQ(menus[0].entries.size(), 2u);
    // The folder walk's order is the list's order.
    const std::size_t alpha = menus[0].entries[0].label == "Alpha" ? 0 : 1;
    const std::size_t beta = 1 - alpha;
    EXPECT_EQ(menus[0].entries[beta].label, "Beta");
    EXPECT_EQ(menus[0].entries[alpha].font, AM_FontList::find("Alpha"));
    EXPECT_TRUE(menus[0].entries[alpha].ticked);
    EXPECT_FALSE(menus[0].entries[beta].ticked);
    EXPECT_EQ(menus[1].title, "Font Size");
    ASSERT_EQ(menus[1].entries.size(), 15u);
    EXPECT_EQ(menus[1].entries.front().label, "6px");
    EXPECT_EQ(menus[1].entries.back().label, "72px");
    EXPECT_TRUE(menus[1].entries[3].ticked) << "9px";

    const std::int32_t redraws = c->getRedrawCount();
    EXPECT_TRUE(c->executeMenuCommand(AM_FontControl::kContextMenuId, &menus[1].entries[9]));
    EXPECT_FLOAT_EQ(c->getFontSize(), 18.0f);
    EXPECT_TRUE(c->executeMenuCommand(AM_FontControl::kContextMenuId, &menus[0].entries[beta]));
    EXPECT_STREQ(c->getFont()->getName(), "Beta");
    EXPECT_GT(c->getRedrawCount(), redraws);
    EXPECT_TRUE(c->executeMenuCommand(AM_FontControl::kContextMenuId, nullptr)) << "nothing chosen";
    AM_FontControl::MenuEntry other{"Other", 24, nullptr, 0.0f, false};
    EXPECT_FALSE(c->executeMenuCommand(AM_FontControl::kContextMenuId, &other)) << "the control base's";
    EXPECT_FALSE(c->executeMenuCommand(5, &menus[0].entries[0])) << "another menu";
}

// Every setting is moved off its default first (13 for 9, 2 for 1, 0 for 1, 3 for -2), so a value
// that was not copied would show up. The font is compared by pointer, since both controls refer to
// the same list entry.
TEST_F(FontControls, ClonesTakeTheSettingsAndTheFont)
{
    auto c = make();
    c->setProperty("font", 0, "Beta");
    c->setFontSize(13.0f);
    c->setFontAlignment(2);
    c->setFontVAlignment(0);
    c->setFontVOffset(3.0f);
    auto copy = make();
    c->copyAttributesTo(*copy);
    EXPECT_EQ(copy->getFont(), c->getFont());
    EXPECT_FLOAT_EQ(copy->getFontSize(), 13.0f);
    EXPECT_EQ(copy->getFontAlignment(), 2);
    EXPECT_EQ(copy->getFontVAlignment(), 0);
    EXPECT_FLOAT_EQ(copy->getFontVOffset(), 3.0f);
}
