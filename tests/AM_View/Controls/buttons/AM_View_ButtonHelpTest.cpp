// The help menu a "_web" button opens: its entries with and without Shift, the user
// guide's lookup, the back panel's entry, what the entries do, and the old menus' help
// commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/Controls/AM_BuildInfo.h"
#include "AM_View/viewman/AM_GuiActionOpen.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/TableInterfaceRig.h"

namespace
{
// An interface with an empty parameter table. Messages to other components are kept as one string
// each, with bars between addressee, subject and body, so a single comparison checks the three
// parts.
struct HelpTestInterface : TableInterface
{
    HelpTestInterface() { finishTable(); }
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override
    {
        sent.push_back(std::string(addressee) + "|" + subject + "|" + body);
    }
    std::vector<std::string> sent;
};

// Takes copies and never has anything to paste. A copy without an entry under the text key leaves
// an empty string rather than the previous text.
struct HelpClipboard : AM_ViewClipboard
{
    std::optional<AM_Clipboard::Items> paste() override { return std::nullopt; }
    void copy(AM_Clipboard::Items items) override { text = items.getText(kTextKey).value_or(""); }
    std::string text;
};

// The desktop's opener, recorded: no browser or file manager starts.
struct HelpOpener
{
    std::vector<std::string> opened;
    HelpOpener()
    {
        // The opener is set through a static function and the lambda holds this object's address.
        // The destructor therefore puts an empty function back, or a later test would call into a
        // destroyed recorder. Returning true reports each target as opened.
        AM_GuiActionOpen::setOpener(
            [this](const std::string& target)
            {
                opened.push_back(target);
                return true;
            });
    }
    ~HelpOpener() { AM_GuiActionOpen::setOpener({}); }
};

struct HelpRig
{
    HelpTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    HelpClipboard clipboard;
    HelpOpener opener;
    std::filesystem::path docs;
    // The folder service reads this at each call, so a test can take the folder away after the rig
    // is built without touching the files.
    bool docsExist = true;
    std::int32_t installs = 0;

    HelpRig()
    {
        // The X's are overwritten in place with the unique part of the name, so this must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/sarvo_helpmenu_XXXXXX";
        docs = ::mkdtemp(pattern);
        AM_ProcessDescription d{};
        std::snprintf(d.productName, sizeof d.productName, "SarvoPro");
        std::snprintf(d.pluginName, sizeof d.pluginName, "SarvoProFx");
        vm.setPluginDescription(d);
        vm.setClipboard(&clipboard);
        AM_ViewMan::HelpServices services;
        services.documentationFolder = [this]
        { return docsExist ? std::optional<std::filesystem::path>(docs) : std::nullopt; };
        services.installSoundSet = [this] { ++installs; };
        vm.setHelpServices(services);
        // Both classes are provided before the types are registered, and that in turn comes before
        // the skin text that names them as 'Pane' and 'Button On-Off'.
        AM_View_Button::provideControlClass();
        AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
        vm.registerControlTypesAndColours();
        read("CONTROL type='Pane' name='Main' bounds='0 0 400 300' parent='root' layerMask='ffffffff'\n"
             "CONTROL type='Button On-Off' name='Help' bounds='10 10 26 12' parent='Main' "
             "layerMask='ffffffff'\n"
             "PROPERTY control='Help' name='ActionID' id='1' value='5F776562'\n");
        button = dynamic_cast<AM_View_Button*>(findGuiObjectByName(vm.getRootControl(), "Help"));
    }
    ~HelpRig()
    {
        // The clipboard is declared after the view manager and so is destroyed before it. Taking
        // it off here keeps the manager from holding a pointer to a dead object while it shuts
        // down itself.
        vm.setClipboard(nullptr);
        std::filesystem::remove_all(docs);
    }
    // Leaves edit mode and shows the root again after each text, because tests read further
    // controls once the rig is up.
    void read(const std::string& text)
    {
        vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);
        vm.getRootControl()->setEditMode(false);
        vm.getRootControl()->setVisibleInLayers(true, 0xFFFFFFFFu, true);
    }
    // Kept from the skin: a test renames it.
    AM_View_Button* button = nullptr;
    AM_View_Button* help() { return button; }
    // The temporary stream is flushed and closed at the end of the statement, so the file is on
    // disk when this returns.
    void touch(const char* name) { std::ofstream(docs / name) << "pdf\n"; }
    // The labels of the menu, "-" for a separator.
    std::vector<std::string> labels(std::uint32_t modifiers)
    {
        // Builds the menu directly, without a click or popup, so the labels can be read at any
        // time without leaving a menu open. The texts are copied out because the items go with the
        // local menu.
        AM_Menu::Menu menu(&vm);
        help()->buildHelpMenu(menu, modifiers);
        std::vector<std::string> out;
        for (const auto& item : menu.getItems())
            out.push_back(dynamic_cast<AM_Menu::Separator*>(item.get()) ? "-" : item->getText());
        return out;
    }
    // Opens the menu with a click and chooses the entry of that label from the popup table.
    void choose(const std::string& label, std::uint32_t modifiers = 0)
    {
        // The point lies inside the button, which starts at 10, 10 and measures 26 by 12. A failed
        // assertion here leaves only this helper; the test that called it goes on.
        help()->mouseDown({12, 12}, modifiers);
        ASSERT_TRUE(vm.isMenuOpen()) << "the click opened no menu";
        // Menu entries count from 1, so the last index is the count itself. Zero is kept for
        // closing without a choice.
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text && label == e->text)
            {
                vm.finishPopupMenu(i);
                return;
            }
        // Closes the menu before failing, so that the next click does not meet one still open.
        vm.finishPopupMenu(0);
        FAIL() << "no entry " << label;
    }
};

const std::vector<std::string> kHelpTail = {
    "Docs Folder", "Support Forum", "ostra on Social Media", "ostra on YouTube", "-", "Install Soundset..."};
} // namespace

// Without Shift the menu starts with the maker's site and ends with the installation when
// there is no back panel; Shift puts the two build entries and a separator first; a
// user guide shows once it can be told apart from other guides.
TEST(ButtonHelpMenu, EntriesFollowShiftTheUserGuideAndTheBackPanel)
{
    HelpRig rig;
    std::vector<std::string> plain = {"Visit sarvopro.audio"};
    plain.insert(plain.end(), kHelpTail.begin(), kHelpTail.end());
    EXPECT_EQ(rig.labels(0), plain);
    std::vector<std::string> shifted = {"Copy Build Information", "Copy Commit Full SHA1", "-"};
    // The shifted menu is the plain one with three entries put in front: seven entries become ten.
    shifted.insert(shifted.end(), plain.begin(), plain.end());
    EXPECT_EQ(rig.labels(AM_Modifier::Shift), shifted);

    // Two guides, neither the product's own: no "User Guide"; the product's own decides.
    rig.touch("A user guide.pdf");
    rig.touch("B user guide.pdf");
    // With two candidates and no product name to decide, the lookup gives nothing rather than the
    // first match.
    EXPECT_FALSE(rig.help()->findUserGuide());
    EXPECT_EQ(rig.labels(0), plain);
    rig.touch("SarvoPro user guide.pdf");
    EXPECT_EQ(rig.help()->findUserGuide(), rig.docs / "SarvoPro user guide.pdf");
    // The guide comes directly after the entry for the site, at index 1, and pushes the rest down
    // by one.
    EXPECT_EQ(rig.labels(0)[1], "User Guide");
    // The three files are still there; only the folder service now answers with nothing, and the
    // lookup must cope with that.
    rig.docsExist = false;
    EXPECT_FALSE(rig.help()->findUserGuide());

    rig.read("CONTROL type='Pane' name='*mpm* Back Panel' bounds='0 0 50 50' parent='Main' "
             "layerMask='ffffffff'\n");
    auto* panel =
        dynamic_cast<AM_ViewControl*>(findGuiObjectByName(rig.vm.getRootControl(), "*mpm* Back Panel"));
    ASSERT_NE(panel, nullptr);
    std::vector<std::string> labels = rig.labels(0);
    // Guards the index below: the size is unsigned, so taking 2 from a shorter list would wrap
    // round to a huge number.
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[labels.size() - 2], "-");
    EXPECT_EQ(labels.back(), "Close Module Performance Meter");
    // The panel's entry is a switch whose label follows the panel's visibility: "Close ..." while
    // it is shown, the bare name once it is hidden. Choosing it twice returns to the start.
    rig.choose("Close Module Performance Meter");
    EXPECT_FALSE(panel->isVisible(false));
    EXPECT_EQ(rig.labels(0).back(), "Module Performance Meter");
    rig.choose("Module Performance Meter");
    EXPECT_TRUE(panel->isVisible(false));
}

// A click opens the menu instead of running the GUI action; the entries open the maker's
// pages, the documentation folder and the installation, and copy the build's identity.
TEST(ButtonHelpMenu, AClickOpensTheMenuWhoseEntriesReachTheirTargets)
{
    HelpRig rig;
    rig.help()->mouseDown({12, 12}, 0);
    EXPECT_TRUE(rig.vm.isMenuOpen());
    EXPECT_TRUE(rig.opener.opened.empty()) << "the click itself opened a page";
    // Closes the menu without a choice, so the first use of the helper below starts from a closed
    // one.
    rig.vm.finishPopupMenu(0);

    rig.choose("Visit sarvopro.audio");
    rig.choose("Support Forum");
    rig.choose("Docs Folder");
    // A button whose name is a web address sends the site entry there instead of to the home page.
    // The label stays the same, which is why the same text is chosen a second time.
    rig.help()->setName("https://example.org/help");
    rig.choose("Visit sarvopro.audio");
    const std::vector<std::string> opened = {AM_GuiActionOpen::kHomePage, AM_GuiActionOpen::kSupportForumPage,
                                             rig.docs.string(), "https://example.org/help"};
    EXPECT_EQ(rig.opener.opened, opened);

    rig.choose("Install Soundset...");
    EXPECT_EQ(rig.installs, 1);
    rig.choose("Copy Commit Full SHA1", AM_Modifier::Shift);
    EXPECT_EQ(rig.clipboard.text, AM_BuildInfo::fullCommitHash());
    rig.choose("Copy Build Information", AM_Modifier::Shift);
    // The version is packed in one word: the major number from bit 16 up, the minor in bits 8 to
    // 15 and the patch in the lowest eight. 0x00010203 would read 1.2.3.
    const std::uint32_t v = AM_BuildInfo::versionWord();
    EXPECT_EQ(rig.clipboard.text, "product: SarvoPro plugin: SarvoProFx version: " + std::to_string(v >> 16) +
                                      "." + std::to_string((v >> 8) & 0xFFu) + "." +
                                      std::to_string(v & 0xFFu) + " branch: " + AM_BuildInfo::branchName() +
                                      " hash: " + AM_BuildInfo::shortCommitHash() + " (" +
                                      AM_BuildInfo::fullCommitHash() + ")");
}

// The old menus' help commands, kind 5 by their high half.
TEST(ButtonHelpMenu, TheOldHelpCommandsOpenCopyReportAndInstall)
{
    HelpRig rig;
    AM_View_Button* button = rig.help();
    // Runs a command as an old menu would. The item number goes in the high half of the id and the
    // control-specific kind in the low half; the payload is optional and only item 621 gets one
    // here.
    const auto run = [&](std::int32_t item, void* payload = nullptr)
    {
        AM_MenuEntry entry;
        entry.id = (item << 16) | AM_EditMenuCmd_ControlSpecific;
        entry.payload = payload;
        return button->executeMenuCommand({0, 0}, 0, 1, entry);
    };
    const struct
    {
        std::int32_t item;
        std::string copied;
    } copies[] = {{624, AM_BuildInfo::shortCommitHash()},
                  {625, AM_BuildInfo::fullCommitHash()},
                  {626, AM_BuildInfo::buildNumber()},
                  {627, AM_BuildInfo::branchName()}};
    for (const auto& c : copies)
    {
        // Cleared before each run, so text left by the command before cannot pass for this one's
        // copy.
        rig.clipboard.text.clear();
        EXPECT_TRUE(run(c.item));
        EXPECT_EQ(rig.clipboard.text, c.copied) << c.item;
    }
    EXPECT_EQ(std::string(AM_BuildInfo::shortCommitHash()).size(), 7u);

    EXPECT_TRUE(run(622));
    // The whole list is compared, so a second message or a different addressee would fail as well.
    EXPECT_EQ(rig.vi.sent, std::vector<std::string>{"AudioMan|create report|for me"});
    EXPECT_TRUE(run(623));
    EXPECT_EQ(rig.installs, 1);

    rig.touch("SarvoPro user guide.pdf");
    // Kept in a named string because the payload is a bare pointer into it, which must stay valid
    // while the command runs.
    const std::string guide = (rig.docs / "SarvoPro user guide.pdf").string();
    EXPECT_TRUE(run(616));
    EXPECT_TRUE(run(617));
    EXPECT_TRUE(run(618));
    EXPECT_TRUE(run(620));
    // With a path as payload the command opens that file. Without one, in the next call, it opens
    // the documentation folder.
    EXPECT_TRUE(run(621, const_cast<char*>(guide.c_str())));
    EXPECT_TRUE(run(621));
    // Six commands give six targets in the order they ran. Items 618 and 620 reach the first and
    // the third of the social pages.
    const std::vector<std::string> opened = {AM_GuiActionOpen::kHomePage,
                                             AM_GuiActionOpen::kSupportForumPage,
                                             AM_GuiActionOpen::kSocialPages[0],
                                             AM_GuiActionOpen::kSocialPages[2],
                                             guide,
                                             rig.docs.string()};
    EXPECT_EQ(rig.opener.opened, opened);
}
