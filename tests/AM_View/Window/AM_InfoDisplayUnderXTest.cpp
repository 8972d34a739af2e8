// The status line in an editor window under Xvfb, drawn with the Vera font: each of its
// states (a preset's name, a parameter's name and value, an archive's progress, the update
// link in place of an init preset's name) as the window shows it, against its golden.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"
#include "tests/AM_View/Window/ControlWindowRig.h"
#include "tests/AM_View/TableInterfaceRig.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& infoDisplayUnderXXvfb()
{
    static XvfbServer s;
    return s;
}

struct StatusLineInterface : TableInterface
{
    StatusLineInterface()
    {
        addModule("PCore");
        finishTable();
    }
};

class InfoDisplayUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(infoDisplayUnderXXvfb());
        SARVO_USE_ONLY_VERA_FONT();
        std::string error;
        ASSERT_TRUE(rig.open(infoDisplayUnderXXvfb().displayName(), &vi, error)) << error;
        AM_AGG_ViewMan& vm = rig.vm();
        display = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(&vm, {10, 10, 300, 40}));
        rig.place(display);
        display->setClockForTesting([this] { return clock; });
        display->setProperty("font", 0, "Vera");
        display->setFontSize(10.0f);
        display->setProperty("infodisplaytype", 0, "3");
        display->setColour(vm.findColour("black"), AM_View_InfoDisplay::kColourBackground);
        display->setColour(vm.findColour("white"), AM_View_InfoDisplay::kColourText);
        display->setColour(vm.findColour("red"), AM_View_InfoDisplay::kColourProgressBar);
        display->setColour(vm.findColour("white"), AM_View_InfoDisplay::kColourUpdateLink);
        vm.updateDisplayChain();
        ASSERT_TRUE(rig.show(error)) << error;
    }
    void presetName(std::string name)
    {
        display->receiveMessage(nullptr, kMsg_PresetName, 0, &name);
        // The value texts wait out the quiet period a preset name starts.
        for (int i = 0; i < AM_View_InfoDisplay::kQuietTicks; ++i)
            display->timerTick();
    }
    bool shows(const char* golden) { return GoldenPng::matches(golden, rig.frame(), 8); }

    StatusLineInterface vi; // outlives the window's view manager
    ControlWindowRig rig{320, 60};
    AM_View_InfoDisplay* display = nullptr;
    std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
};
} // namespace

TEST_F(InfoDisplayUnderX, EachStateMatchesItsGolden)
{
    presetName("Warm Pad");
    EXPECT_TRUE(shows("info_display_preset"));

    AM_InfoLine* line = rig.vm().getInfoLine(0);
    ASSERT_NE(line, nullptr);
    line->setNameText("Cutoff");
    line->setValueText("12.5 Hz");
    display->receiveMessage(nullptr, kMsg_DisplayValue, 0, nullptr);
    EXPECT_TRUE(shows("info_display_value"));

    auto progress = std::make_shared<AM_DisplayInfo::SingleReporterProgress>();
    progress->setText("Pads");
    progress->setCount(3);
    progress->setIndex(2);
    progress->setProgress(49.6f);
    display->receiveMessage(nullptr, kMsg_Progress, 0, progress.get());
    display->timerTick();
    EXPECT_TRUE(shows("info_display_progress_window"));
    // Finished, the progress leaves after six seconds.
    progress->setFinished();
    display->timerTick();
    clock += std::chrono::seconds(7);
    display->timerTick();
    ASSERT_FALSE(display->hasProgressSource());

    EXPECT_EQ(AM_View_InfoDisplay::announceUpdatePage(rig.vm(), "https://ostra.example/sarvopro/update"), 1);
    presetName("initialize");
    EXPECT_TRUE(shows("info_display_update_link"));
    EXPECT_GT(display->getLinkRect().width, 0.0f);
}
