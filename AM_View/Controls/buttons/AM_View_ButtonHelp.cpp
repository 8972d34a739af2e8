// The help menu of the "_web" button and the old menus' help commands.

#include <cstring>
#include <string>
#include <system_error>

#include "AM_View/viewman/AM_GuiActionOpen.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_BuildInfo.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr const char* kBackPanelName = "*mpm* Back Panel";
// The label of the maker-site entry.
constexpr const char* kMakerSiteLabel = "Visit sarvopro.audio";

// Reads a fixed-size character field: the copy stops at the first zero byte or after capacity
// characters. A field filled to its last byte without a terminator is therefore never read past
// its end.
std::string helpField(const char* text, std::size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

// Gives a folder only when it exists on disk at the time of the call. A null view manager, an
// unset documentationFolder service, a service that returns nothing and a path that is not a
// directory all give nullopt, so callers have one case to test.
std::optional<std::filesystem::path> documentationFolder(AM_ViewMan* vm)
{
    if (!vm || !vm->getHelpServices().documentationFolder) return std::nullopt;
    std::optional<std::filesystem::path> folder = vm->getHelpServices().documentationFolder();
    // With an error code the check reports an unreadable path as "not a directory" instead of
    // throwing.
    std::error_code error;
    if (!folder || !std::filesystem::is_directory(*folder, error)) return std::nullopt;
    return folder;
}

// Asks for the folder again at each call and does nothing when there is none.
void openDocumentationFolder(AM_ViewMan* vm)
{
    if (const std::optional<std::filesystem::path> folder = documentationFolder(vm))
        AM_GuiActionOpen::openLocal(folder->string().c_str());
}

// The service is optional, so it is tested before the call; without it the user's choice leaves
// only a line in the log.
void installSoundSet(AM_ViewMan* vm)
{
    if (vm && vm->getHelpServices().installSoundSet)
        vm->getHelpServices().installSoundSet();
    else
        AM_STD::logText("the sound-set installation is not available in this editor");
}

// Without a view manager or a clipboard the text is dropped silently.
void copyToClipboard(AM_ViewMan* vm, const std::string& text)
{
    if (AM_ViewClipboard* clipboard = vm ? vm->getClipboard() : nullptr) clipboard->copyText(text);
}

// Entry 2 and command 616: the button's own name when it is an address.
const char* makerSiteAddress(const std::string& buttonName)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The result points into buttonName and is valid only as long as that string; callers must
    // keep it alive through their use of the address. Any other name gives null.
    return buttonName.rfind("http", 0) == 0 ? buttonName.c_str() : nullptr;
}
} // namespace

// The version word packs three numbers: everything above bit 15, then two bytes. 0x00020A03 is
// written as 2.10.3.
std::string AM_View_Button::buildInformation() const
{
    // Without a view manager a value-initialised description stands in, so the text can still be
    // built.
    const AM_ProcessDescription d = viewMan ? viewMan->getPluginDescription() : AM_ProcessDescription{};
    const std::uint32_t version = AM_BuildInfo::versionWord();
    return "product: " + helpField(d.productName, sizeof d.productName) +
           " plugin: " + helpField(d.pluginName, sizeof d.pluginName) +
           " version: " + std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFFu) + "." +
           std::to_string(version & 0xFFu) + " " + "branch: " + AM_BuildInfo::branchName() +
           " hash: " + AM_BuildInfo::shortCommitHash() + " (" + AM_BuildInfo::fullCommitHash() + ")";
}

void AM_View_Button::copyBuildInformation()
{
    copyToClipboard(viewMan, buildInformation());
}

void AM_View_Button::copyCommitHash()
{
    copyToClipboard(viewMan, AM_BuildInfo::fullCommitHash());
}

// Prefers the file named exactly after the product. Failing that, it takes the one entry of the
// folder whose name contains "user guide.pdf", and gives nullopt when there is no such entry or
// more than one.
std::optional<std::filesystem::path> AM_View_Button::findUserGuide() const
{
    const std::optional<std::filesystem::path> folder = documentationFolder(viewMan);
    if (!folder) return std::nullopt;
    // viewMan needs no test here: documentationFolder returns a folder only for a non-null view
    // manager.
    const AM_ProcessDescription& d = viewMan->getPluginDescription();
    const std::filesystem::path own =
        *folder / (helpField(d.productName, sizeof d.productName) + " user guide.pdf");
    std::error_code error;
    if (std::filesystem::is_regular_file(own, error)) return own;
    std::optional<std::filesystem::path> found;
    // Both the opening and the stepping use the error code, so a folder that cannot be read ends
    // the loop rather than throwing out of the menu code.
    for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end;
         it.increment(error))
    {
        // The name is compared case-sensitively, and the text may stand anywhere in it.
        if (it->path().filename().string().find("user guide.pdf") == std::string::npos) continue;
        // Two candidates and no product's own: which one is meant cannot be told.
        if (found) return std::nullopt;
        found = it->path();
    }
    return found;
}

// The actions capture the view manager and copies of what they need, never the button itself, so a
// choice does not depend on the button still existing. They do hold the view manager as a plain
// pointer, so it must outlive the menu.
void AM_View_Button::buildHelpMenu(AM_Menu::Menu& menu, std::uint32_t modifiers)
{
    AM_ViewMan* vm = viewMan;
    if (!vm) return;
    if (modifiers & AM_Modifier::Shift)
    {
        // The text is put together now, because buildInformation needs the button; the hash below
        // needs nothing from it and is fetched when chosen.
        menu.addAction("Copy Build Information",
                       [vm, text = buildInformation()] { copyToClipboard(vm, text); });
        menu.addAction("Copy Commit Full SHA1",
                       [vm] { copyToClipboard(vm, AM_BuildInfo::fullCommitHash()); });
        menu.addSeparator();
    }
    // The name is captured as a string of its own because makerSiteAddress returns a pointer into
    // it, which must stay valid during executeGuiAction.
    menu.addAction(kMakerSiteLabel, true,
                   [vm, name = std::string(getName())]
                   { vm->executeGuiAction(kHelpAction, makerSiteAddress(name), 0); });
    // The entry appears only if a guide was found while building, and it opens that path without
    // searching again.
    if (const std::optional<std::filesystem::path> guide = findUserGuide())
        menu.addAction("User Guide", [path = guide->string()] { AM_GuiActionOpen::openLocal(path.c_str()); });
    menu.addAction("Docs Folder", [vm] { openDocumentationFolder(vm); });
    // Copied to a local so that the page actions below capture the value; naming the member inside
    // them would capture the button.
    const std::uint32_t code = actionId;
    const struct
    {
        const char* label;
        const char* address;
    } pages[] = {{"Support Forum", AM_GuiActionOpen::kSupportForumPage},
                 {"ostra on Social Media", AM_GuiActionOpen::kSocialPages[0]},
                 {"ostra on YouTube", AM_GuiActionOpen::kSocialPages[1]}};
    for (const auto& page : pages)
        menu.addAction(page.label,
                       [vm, code, address = page.address] { vm->executeGuiAction(code, address, 0); });
    menu.addSeparator();
    menu.addAction("Install Soundset...", [vm] { installSoundSet(vm); });
    AM_ViewControl* root = vm->getRootControl();
    // The cast gives null both when no object has that name and when the object found is not a
    // control. Leaving before the separator is added keeps the menu from ending in an empty group.
    auto* panel = root ? dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, kBackPanelName)) : nullptr;
    if (!panel) return;
    menu.addSeparator();
    // The panel is looked up again when chosen: the skin may have changed meanwhile.
    if (panel->isVisible(false))
        menu.addAction("Close Module Performance Meter",
                       [vm]
                       {
                           AM_ViewControl* r = vm->getRootControl();
                           if (auto* p =
                                   r ? dynamic_cast<AM_ViewControl*>(findGuiObjectByName(r, kBackPanelName))
                                     : nullptr)
                               p->setVisibleInLayers(false, 0xFFFFFFFFu, false);
                       });
    else
        menu.addAction("Module Performance Meter", [vm] { vm->getBackPanel(); });
}

// The result tells whether there was a view manager to show the menu, not whether an entry was
// chosen.
bool AM_View_Button::showHelpMenu(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    AM_Menu::Menu menu(viewMan);
    buildHelpMenu(menu, modifiers);
    viewMan->showMenuAt(point, 0, menu);
    return true;
}

// Returns true when the command is dealt with, which includes the case of no view manager, where
// it is dropped. Only a number outside 616 to 627 gives false, so that the caller can tell it was
// not a help command.
bool AM_View_Button::executeHelpCommand(std::int32_t command, const AM_MenuEntry& entry)
{
    AM_ViewMan* vm = viewMan;
    if (!vm) return true;
    // Index into the social pages, meaningful only for the three commands that use it: 618 gives 0
    // and 620 gives 2.
    const std::int32_t social = command - 618;
    switch (command)
    {
    case 616:
        // getName() is turned into a temporary string that lives until the end of this whole call,
        // so the address taken from it stays valid for executeGuiAction.
        vm->executeGuiAction(kHelpAction, makerSiteAddress(getName()), 0);
        break;
    case 617:
        vm->executeGuiAction(kHelpAction, AM_GuiActionOpen::kSupportForumPage, 0);
        break;
    case 618:
    case 619:
    case 620:
        vm->executeGuiAction(kHelpAction, AM_GuiActionOpen::kSocialPages[social], 0);
        break;
    case 621:
        // The payload is read as a C string holding the guide's path. A null or empty one falls
        // back to the documentation folder.
        if (const auto* guide = static_cast<const char*>(entry.payload); guide && *guide)
            AM_GuiActionOpen::openLocal(guide);
        else
            openDocumentationFolder(vm);
        break;
    case 622:
        // Without an interface nothing is sent, yet the command still counts as handled.
        if (AM_View_Interface* vi = vm->getViewInterface())
            vi->sendInterComMessage("AudioMan", "create report", "for me");
        break;
    case 623:
        installSoundSet(vm);
        break;
    case 624:
        copyToClipboard(vm, AM_BuildInfo::shortCommitHash());
        break;
    case 625:
        copyToClipboard(vm, AM_BuildInfo::fullCommitHash());
        break;
    case 626:
        copyToClipboard(vm, AM_BuildInfo::buildNumber());
        break;
    case 627:
        copyToClipboard(vm, AM_BuildInfo::branchName());
        break;
    default:
        return false;
    }
    return true;
}
