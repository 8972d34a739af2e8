// The help menu's "Copy Build Information" under Xvfb: with Shift held a click on the help
// button offers the entry, and the text it copies is pasted by another X client.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Window/AM_X11ViewClipboard.h"
#include "AM_View/Controls/AM_BuildInfo.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "tests/AM_View/TableInterfaceRig.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& helpMenuUnderXXvfb()
{
    // Built on the first call and kept until the program exits, so the check that a server is
    // available and the display name read after it refer to the same server.
    static XvfbServer s;
    return s;
}

struct HelpXInterface : TableInterface
{
    HelpXInterface() { finishTable(); }
};
} // namespace

TEST(HelpMenuUnderX, CopiedBuildInformationIsPastedByAnotherClient)
{
    SARVO_REQUIRE_XVFB(helpMenuUnderXXvfb());
    std::string error;
    const std::string name = helpMenuUnderXXvfb().displayName();
    const char* display = name.c_str();
    std::unique_ptr<AM_X11Clipboard> ours = AM_X11Clipboard::open(display, error);
    ASSERT_TRUE(ours) << error;
    // A second connection to the same display stands in for the other program, so the text has to
    // travel through the X server rather than be read back from the object that wrote it.
    std::unique_ptr<AM_X11Clipboard> theirs = AM_X11Clipboard::open(display, error);
    ASSERT_TRUE(theirs) << error;
    // The clipboard and the interface are declared before the view manager, which receives
    // pointers to both, so they are destroyed after it, even when an assertion returns early.
    AM_X11ViewClipboard clipboard(*ours);
    HelpXInterface vi;
    AM_ViewMan vm(&vi, nullptr);
    AM_ProcessDescription d{};
    std::snprintf(d.productName, sizeof d.productName, "SarvoPro");
    std::snprintf(d.pluginName, sizeof d.pluginName, "SarvoPro");
    vm.setPluginDescription(d);
    vm.setClipboard(&clipboard);
    // The skin names its controls by type, so the classes are provided and registered before it is
    // parsed.
    AM_View_Button::provideControlClass();
    AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
    vm.registerControlTypesAndColours();
    const std::string skin = "CONTROL type='Pane' name='Main' bounds='0 0 100 40' parent='root'\n"
                             "CONTROL type='Button On-Off' name='Help' bounds='10 10 26 12' parent='Main'\n"
                             "PROPERTY control='Help' name='ActionID' id='1' value='5F776562'\n";
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), true);
    vm.getRootControl()->setEditMode(false);
    vm.getRootControl()->setVisibleInLayers(true, 0xFFFFFFFFu, true);
    auto* help = dynamic_cast<AM_View_Button*>(findGuiObjectByName(vm.getRootControl(), "Help"));
    ASSERT_NE(help, nullptr);

    // Without Shift there is no copy entry; with Shift it comes first.
    const auto entries = [&vm]
    {
        // Menu entries count from 1, which leaves 0 free to mean that nothing was chosen.
        std::vector<std::string> texts;
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text) texts.push_back(e->text);
        return texts;
    };
    help->mouseDown({12, 12}, 0);
    ASSERT_TRUE(vm.isMenuOpen());
    const std::vector<std::string> plain = entries();
    EXPECT_EQ(std::find(plain.begin(), plain.end(), "Copy Build Information"), plain.end());
    // Ends the first menu without choosing an entry, so the open menu seen after the Shift click
    // is a new one.
    vm.finishPopupMenu(0);
    help->mouseDown({12, 12}, AM_Modifier::Shift);
    ASSERT_TRUE(vm.isMenuOpen());
    // Stays 0 if the entry is missing, and the loop stops at the first match.
    std::int32_t chosen = 0;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount() && !chosen; ++i)
        if (const AM_MenuEntry* e = vm.getMenuEntry(i);
            e && e->text && std::string(e->text) == "Copy Build Information")
            chosen = i;
    ASSERT_NE(chosen, 0);
    vm.finishPopupMenu(chosen);
    EXPECT_TRUE(ours->owns());

    AM_X11Clipboard& editorSide = *ours;
    // Both clients run on this thread, so while one waits in its read, the hook lets the owner
    // handle the request. Without it nothing here would pump the owner during the wait.
    theirs->setWaitHook([&editorSide] { editorSide.pump(); });
    std::optional<AM_Clipboard::Items> pasted = theirs->read();
    theirs->setWaitHook(nullptr);
    ASSERT_TRUE(pasted) << "the other client got no answer";
    // Missing text becomes an empty string, which fails the checks below instead of dereferencing
    // an empty optional.
    const std::string text = pasted->getText(AM_ViewClipboard::kTextKey).value_or("");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the version number open.
    EXPECT_EQ(text.rfind("product: SarvoPro plugin: SarvoPro version: ", 0), 0u) << text;
    EXPECT_NE(text.find(std::string("branch: ") + AM_BuildInfo::branchName() + " hash: " +
                        AM_BuildInfo::shortCommitHash() + " (" + AM_BuildInfo::fullCommitHash() + ")"),
              std::string::npos)
        << text;
    vm.setClipboard(nullptr);
}
