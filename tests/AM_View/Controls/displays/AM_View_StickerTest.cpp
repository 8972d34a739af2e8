// The sticker: its text on the "Text" port, short and long, the edit dialog, a stray end of
// entry, the picture set by name, by menu and by wheel, and the place it is dragged to
// and put back at from the state.

#include "AM_View/Controls/displays/AM_View_Sticker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/MenuActions.h"
#include "AM_View/SliderTestEngine.h"
#include "AM_View/StickerPictures.h"

namespace
{
constexpr std::uint32_t kStickerAllLayers = 0xFFFFFFFFu;

class StickerDialogs : public AM_ViewDialogService
{
public:
    void showDialog(const std::string& name, const Values& values, Done done) override
    {
        shown.push_back(name);
        asked = values;
        Values result = values;
        result["NameText"] = answer;
        done("Edit", result);
    }
    std::vector<std::string> shown;
    Values asked;
    std::string answer;
};

struct StickerRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_Pane* pane = nullptr;

    StickerRig()
    {
        vm.clearSetup();
        pane = new AM_View_Pane(&vm, {100, 50, 200, 100});
        vm.getSkinRoot()->addChildControl(pane, kStickerAllLayers, false);
    }
    AM_View_Sticker* make(const AM_Rect& bounds = {110, 60, 40, 20})
    {
        auto* sticker = new AM_View_Sticker(&vm, bounds);
        pane->addChildControl(sticker, kStickerAllLayers, false);
        sticker->setEditMode(false);
        return sticker;
    }
    std::string text(const char* name)
    {
        const auto* block =
            static_cast<const char*>(vi.getParameterValueComplex(vi.position("STICK", name), false));
        return block ? std::string(block) : std::string();
    }
};
} // namespace

// A text parameter of 20 bytes lives in the short buffer, one of 100 in a buffer of its own;
// the dialog cuts what is typed to the buffer's capacity less one and sends it.
TEST(Sticker, TheDialogCutsTheTextToItsParameter)
{
    for (const auto& [parameter, capacity, dialog] : {std::tuple{"Note", 20, "AM_View_Sticker.edit"},
                                                      std::tuple{"LNote", 100, "AM_View_Sticker.editLong"}})
    {
        StickerRig rig;
        StickerDialogs dialogs;
        rig.vm.setDialogService(&dialogs);
        AM_View_Sticker* sticker = rig.make();
        ASSERT_TRUE(
            sticker->connectParameterPort(AM_View_Sticker::kTextPort, rig.vi.parameter("STICK", parameter)));
        EXPECT_EQ(sticker->getTextCapacity(), capacity);
        sticker->doubleClick({120, 70}, 0);
        EXPECT_TRUE(dialogs.shown.empty()) << "the text is not editable";

        sticker->setProperty("textEditable", 0, "YES");
        dialogs.answer = std::string(150, 'w');
        sticker->doubleClick({120, 70}, 0);
        ASSERT_EQ(dialogs.shown, std::vector<std::string>{dialog}) << parameter;
        EXPECT_EQ(dialogs.asked["TitleText"], "Sticker Name");
        EXPECT_EQ(dialogs.asked["NameSize"], std::to_string(std::max(32, capacity)));
        EXPECT_EQ(std::string(sticker->getText()), std::string(static_cast<std::size_t>(capacity - 1), 'w'))
            << parameter;
        EXPECT_EQ(rig.text(parameter), std::string(static_cast<std::size_t>(capacity - 1), 'w')) << parameter;
    }
}

// A text loaded with the state shows; an end of entry that nobody filled leaves it.
TEST(Sticker, AStrayEndOfEntryLeavesTheText)
{
    StickerRig rig;
    AM_View_Sticker* sticker = rig.make();
    ASSERT_TRUE(sticker->connectParameterPort(AM_View_Sticker::kTextPort, rig.vi.parameter("STICK", "Note")));
    sticker->setParameterValue(AM_View_Sticker::kTextPort, "Buy milk");
    EXPECT_STREQ(sticker->getText(), "Buy milk");
    sticker->receiveMessage(nullptr, kMsg_TextInputDone, 0, nullptr);
    EXPECT_STREQ(sticker->getText(), "Buy milk");
    EXPECT_EQ(rig.text("Note"), "");
    // A filled entry goes out, cut to the parameter.
    std::snprintf(sticker->getEntryText(), 64, "%s", "Call the studio back today");
    sticker->receiveMessage(nullptr, kMsg_TextInputDone, 0, nullptr);
    EXPECT_EQ(rig.text("Note"), "Call the studio bac");
}

TEST(Sticker, PictureLabelsDropANumberPrefix)
{
    const std::pair<const char*, const char*> cases[] = {
        {"01_Yellow.png", "Yellow"},    {"Yellow_1.png", "Yellow_1"}, {"12_.png", "12_"},
        {"7_Big_Note.png", "Big_Note"}, {"a1_Blue.png", "a1_Blue"},   {"Plain", "Plain"},
    };
    for (const auto& [file, label] : cases)
        EXPECT_EQ(AM_View_Sticker::pictureLabel(file), label) << file;
}

// An empty name picks the first picture that loads, an unknown one none; the menu lists
// every picture, the broken one marked, the current one checked, and a choice sends its name.
TEST(Sticker, PicturesByNameAndByMenu)
{
    StickerRig rig;
    AM_MultiFrameGraphic* set =
        makePictureSet(rig.vm, "Notes", {"!01_Broken.png", "02_Yellow.png", "03_Red.png"});
    AM_View_Sticker* sticker = rig.make();
    sticker->setGraphic(set, 0);
    ASSERT_TRUE(sticker->connectParameterPort(AM_View_Sticker::kImagePort, rig.vi.parameter("STICK", "Img")));
    sticker->setParameterValue(AM_View_Sticker::kImagePort, "");
    EXPECT_EQ(sticker->getImageIndex(), 1);
    sticker->setParameterValue(AM_View_Sticker::kImagePort, "nothing.png");
    EXPECT_EQ(sticker->getImageIndex(), -1);
    sticker->setParameterValue(AM_View_Sticker::kImagePort, "03_Red.png");
    EXPECT_EQ(sticker->getImageIndex(), 2);

    AM_Menu::Menu menu = sticker->buildPictureMenu();
    ASSERT_NE(findMenuAction(menu, "Broken (Format Error)"), nullptr);
    ASSERT_NE(findMenuAction(menu, "Red"), nullptr);
    EXPECT_TRUE(findMenuAction(menu, "Red")->isChecked());
    EXPECT_EQ(findMenuAction(menu, "Open custom folder.. "), nullptr);
    runMenuAction(findMenuAction(menu, "Yellow"));
    EXPECT_EQ(rig.text("Img"), "02_Yellow.png");
    EXPECT_EQ(sticker->getImageIndex(), 1);
    // The broken one cannot be chosen.
    sticker->selectPicture(0);
    EXPECT_EQ(sticker->getImageIndex(), 1);
}

// The wheel steps over a picture that fails to load and stops at the ends of the set.
TEST(Sticker, TheWheelSkipsABrokenPicture)
{
    StickerRig rig;
    AM_MultiFrameGraphic* set =
        makePictureSet(rig.vm, "Notes", {"01_Yellow.png", "!02_Broken.png", "03_Red.png"});
    AM_View_Sticker* sticker = rig.make();
    sticker->setGraphic(set, 0);
    ASSERT_TRUE(sticker->connectParameterPort(AM_View_Sticker::kImagePort, rig.vi.parameter("STICK", "Img")));
    sticker->setParameterValue(AM_View_Sticker::kImagePort, "01_Yellow.png");
    sticker->mouseWheel(0, 1, 0, {120, 70}, false);
    EXPECT_EQ(rig.text("Img"), "03_Red.png");
    EXPECT_EQ(sticker->getImageIndex(), 2) << "the engine's answer set the index";
    const auto sentBefore = rig.vi.sent;
    sticker->mouseWheel(0, 1, 0, {120, 70}, false);
    EXPECT_EQ(rig.vi.sent, sentBefore) << "nothing past the last";
    sticker->mouseWheel(0, -1, 0, {120, 70}, false);
    EXPECT_EQ(rig.text("Img"), "01_Yellow.png");
}

// Dragged, a sticker stays inside its pane and sends its place relative to it; a new
// sticker over the same state is hidden until its timer has put it there.
TEST(Sticker, ItsPlaceStaysInThePaneAndComesBackWithTheState)
{
    StickerRig rig;
    AM_View_Sticker* sticker = rig.make();
    sticker->setProperty("movable", 0, "YES");
    ASSERT_TRUE(
        sticker->connectParameterPort(AM_View_Sticker::kPositionXPort, rig.vi.parameter("STICK", "PosX")));
    ASSERT_TRUE(
        sticker->connectParameterPort(AM_View_Sticker::kPositionYPort, rig.vi.parameter("STICK", "PosY")));
    ASSERT_TRUE(sticker->mouseDown({120, 70}, 0));
    sticker->mouseDrag({150.4f, 90.6f});
    EXPECT_EQ(sticker->getBounds().x, 140.0f);
    EXPECT_EQ(sticker->getBounds().y, 81.0f);
    EXPECT_EQ(rig.vi.get("STICK", "PosX"), 40.0f);
    EXPECT_EQ(rig.vi.get("STICK", "PosY"), 31.0f);
    sticker->mouseDrag({1000, -500});
    EXPECT_EQ(sticker->getBounds().x, 260.0f) << "right edge on the pane's";
    EXPECT_EQ(sticker->getBounds().y, 50.0f) << "top edge on the pane's";
    sticker->mouseDrag({150.4f, 90.6f});

    AM_View_Sticker* restored = rig.make();
    restored->setProperty("movable", 0, "YES");
    restored->connectParameterPort(AM_View_Sticker::kPositionXPort, rig.vi.parameter("STICK", "PosX"));
    restored->connectParameterPort(AM_View_Sticker::kPositionYPort, rig.vi.parameter("STICK", "PosY"));
    restored->setVisibleInLayers(true, kStickerAllLayers, false);
    EXPECT_FALSE(restored->isVisible(false)) << "not shown before it is placed";
    restored->timerTick();
    EXPECT_TRUE(restored->isPositioned());
    EXPECT_TRUE(restored->isVisible(false));
    EXPECT_EQ(restored->getBounds().x, 140.0f);
    EXPECT_EQ(restored->getBounds().y, 81.0f);
}
