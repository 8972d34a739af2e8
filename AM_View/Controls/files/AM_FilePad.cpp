/*
 * Puts paths of wav files into a set of text ports, taking them from a menu opened by a mouse
 * press or from files dropped on the control. Paste, the file dialog, the sample folder entries
 * and drops all end in takePath, which checks the length, picks a port through firstFreeSlot and
 * sends the text. The member path keeps the last path accepted and clear empties it; draw reads
 * its length to choose the fill. Two drag flags, set while a drag hovers and reset when it leaves
 * or drops, override that fill.
 */
#include "AM_View/Controls/files/AM_FilePad.h"

#include <cstring>
#include <optional>
#include <system_error>

#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_Dialogs.h"
#include "platform/AM_DirectoryFinder.h"

namespace fs = std::filesystem;

namespace
{
const std::int32_t kTextKinds[] = {kParamKind_Text};
// Built once at static initialisation, so the table outlives every pad that declares its ports
// from it. Port numbers start at 0 but the names at 1: port 0 is "File Path 1".
struct PadPorts
{
    AM_ViewPortDefinition table[AM_FilePad::kPorts];
    PadPorts()
    {
        for (std::int32_t p = 0; p < AM_FilePad::kPorts; ++p)
        {
            table[p].number = static_cast<std::uint32_t>(p);
            std::snprintf(table[p].name, sizeof table[p].name, "File Path %d", p + 1);
            table[p].numTypes = 1;
            table[p].types = kTextKinds;
        }
    }
};
const PadPorts kPortTable;
const AM_Name32 kColours[] = {AM_Name32("Background"), AM_Name32("Accept"), AM_Name32("Reject"),
                              AM_Name32("Loaded")};
const AM_Name32 kGraphics[] = {AM_Name32("File BG"), AM_Name32("File Accept"), AM_Name32("File Reject"),
                               AM_Name32("File Loaded")};

AM_Clipboard::KeyQuery wavQuery()
{
    AM_Clipboard::KeyQuery query;
    query.formatKeys = {kWav_Audio};
    return query;
}

// Reads a fixed-size text field that may lack a terminator: it stops at the first zero byte or at
// capacity, whichever comes first. With capacity 4, "ab" gives two characters and an unterminated
// "abcd" gives four.
std::string field(const char* text, std::size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}
} // namespace

AM_FilePad::AM_FilePad(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    // Each 4 is the length of the array after it, so adding a colour or graphic name means
    // changing its count too.
    declareResources(0, kPorts, kPortTable.table, 0, nullptr, 4, kColours, 4, kGraphics, true);
}

AM_FilePad::~AM_FilePad() = default;

std::int32_t AM_FilePad::describeProperties(AM_View_Property* records)
{
    // The base class fills the first n records and this one goes after them, so the array needs
    // room for one more than the base count.
    std::int32_t n = AM_ViewControl::describeProperties(records);
    records[n++] = yesNoProperty("Use Sampefolder", &useSampleFolder, false);
    return n;
}

std::string AM_FilePad::portText(std::int32_t port)
{
    const AM_ParamInfo* info = getParamInfo(port);
    if (!info) return {};
    const void* block = getPortComplexData(port);
    if (!block) return {};
    // The port's maximum value serves as the text capacity. It is clamped at 0 because converting
    // a negative float to an unsigned size is undefined; a capacity of 0 reads as empty text.
    return field(static_cast<const char*>(block), static_cast<std::size_t>(std::max(info->maxValue, 0.0f)));
}

// Returns the lowest connected port without text, or the last connected one when all are filled,
// so a further file replaces that entry. With ports 0 to 2 connected and text in 0 and 1 it gives
// 2, and still 2 once that is filled. With nothing connected it gives 0.
std::int32_t AM_FilePad::firstFreeSlot()
{
    std::int32_t last = -1;
    for (std::int32_t p = 0; p < kPorts; ++p)
    {
        if (!getParamInfo(p)) continue;
        if (portText(p).empty()) return p;
        last = p;
    }
    return last < 0 ? 0 : last;
}

bool AM_FilePad::takePath(const fs::path& file)
{
    const std::string text = file.string();
    // A path of exactly kMaxPath bytes still passes. A refusal leaves both the ports and the
    // remembered path as they were.
    if (text.size() > kMaxPath)
    {
        AM_STD::logPrintf("AM_FilePad: a path of %zu bytes does not fit the %zu-byte field, refused",
                          text.size(), kMaxPath);
        return false;
    }
    path = text;
    setAndSendParameterValue(firstFreeSlot(), path.c_str());
    invalidate();
    return true;
}

void AM_FilePad::pasteFromClipboard()
{
    AM_ViewClipboard* clipboard = viewMan ? viewMan->getClipboard() : nullptr;
    std::optional<AM_Clipboard::Items> items = clipboard ? clipboard->paste() : std::nullopt;
    if (!items) return;
    // The filtered pointers refer to entries of items, which therefore has to stay alive for the
    // whole loop.
    for (const AM_Clipboard::Item* item : items->filter(wavQuery()))
        if (const std::optional<AM_Clipboard::WidePath> p = item->getPath(kWav_Audio))
        {
            const std::string utf8 = AM_STD::wideToUtf8(*p);
            AM_STD::logPrintf("Paste: %s", utf8.c_str());
            takePath(fs::path(utf8));
        }
}

void AM_FilePad::clear()
{
    path.clear();
    const char empty[1] = {0};
    // Goes through every port, connected or not, unlike firstFreeSlot, which skips the unconnected
    // ones.
    for (std::int32_t p = 0; p < kPorts; ++p)
        setAndSendParameterValue(p, empty);
    invalidate();
}

void AM_FilePad::pickFile()
{
    AM_STD::logText("Pick File...");
    const AM_ProcessDescription d = viewMan ? viewMan->getPluginDescription() : AM_ProcessDescription{};
    const std::optional<fs::path> folder = findDirectory(
        DirectoryType::Wavetables, DirectoryDomain::User, AM_FolderNames::kDefaultMaker,
        field(d.productName, sizeof d.productName), field(d.pluginName, sizeof d.pluginName), 0);
    // Without a start folder no dialog opens, and a cancelled dialog changes nothing.
    if (!folder) return;
    const std::optional<fs::path> chosen =
        showFileOpenDialog("Select a Sample", AM_FileFilter{"Sample", {".wav"}}, *folder);
    if (chosen) takePath(*chosen);
}

void AM_FilePad::fillMenu(AM_Menu::Menu& menu)
{
    AM_ViewClipboard* clipboard = viewMan ? viewMan->getClipboard() : nullptr;
    // Paste is listed only if the clipboard holds a wav entry now; choosing it reads the clipboard
    // again.
    if (const std::optional<AM_Clipboard::Items> items = clipboard ? clipboard->paste() : std::nullopt;
        items && items->count(wavQuery()) > 0)
        menu.addAction("Paste", [this] { pasteFromClipboard(); });
    menu.addAction("Clear", [this] { clear(); });
    menu.addAction("Pick File", [this] { pickFile(); });
    if (!useSampleFolder) return;
    const AM_ProcessDescription d = viewMan ? viewMan->getPluginDescription() : AM_ProcessDescription{};
    const std::optional<fs::path> samples =
        findDirectory(DirectoryType::Samples, DirectoryDomain::Common, field(d.maker, sizeof d.maker),
                      field(d.productName, sizeof d.productName), field(d.pluginName, sizeof d.pluginName),
                      DirectoryCreateMode::MustExist);
    if (!samples) return;
    const std::vector<fs::path> files = AM_FilesystemSupport::list(*samples, false, 1);
    if (files.empty()) return;
    menu.addSeparator();
    // Each action copies its file path, since the list is gone when this method returns.
    for (const fs::path& file : files)
        menu.addAction(file.filename().string(), true, [this, file] { takePath(file); });
}

bool AM_FilePad::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    // The menu is rebuilt on each press, so its entries follow the current clipboard and sample
    // folder.
    AM_Menu::Menu menu(viewMan);
    fillMenu(menu);
    viewMan->showMenuAt(point, modifiers, menu);
    return true;
}

void AM_FilePad::dropOver(AM_DragDrop::RoutedDrop& drop)
{
    AM_DragDrop::DropQuery answer;
    answer.count = 0;
    answer.text = "Not Allowed";
    answer.effect = AM_DragDrop::kEffectNone;
    dragAccept = false;
    if (drop.session.items.count(wavQuery()) > 0)
    {
        // Keeps only bit 0 of what the drag source allows: 3 gives 1, 2 gives 0.
        answer.effect = drop.session.allowedEffects & 1u;
        drop.session.chosenEffect = answer.effect;
        answer.text = "Load Sample";
        dragAccept = true;
    }
    drop.noteFeedback(answer);
    dragHover = true;
    invalidate();
}

void AM_FilePad::dropLeave(AM_DragDrop::RoutedDrop&)
{
    dragHover = dragAccept = false;
    invalidate();
}

void AM_FilePad::dropHere(AM_DragDrop::RoutedDrop& routed)
{
    drop(routed.session);
}

bool AM_FilePad::drop(AM_DragDrop::Session& session)
{
    // Reset ahead of the early returns, so the hover colour goes away whether the drop is taken or
    // refused.
    dragHover = dragAccept = false;
    invalidate();
    // A sound set being installed, or a library that scans, takes no drop.
    if (viewMan && viewMan->dropsBlocked()) return false;
    const std::vector<const AM_Clipboard::Item*> wavs = session.items.filter(wavQuery());
    if (wavs.empty())
    {
        AM_STD::logText("No Wav files in clipboard...");
        return false;
    }
    bool taken = false;
    for (const AM_Clipboard::Item* item : wavs)
    {
        const std::optional<AM_Clipboard::WidePath> p = item->getPath(kWav_Audio);
        if (!p)
        {
            AM_STD::logText("Paste has no value");
            continue;
        }
        const std::string utf8 = AM_STD::wideToUtf8(*p);
        AM_STD::logPrintf("Drop: %s", utf8.c_str());
        // takePath stands on the left so that it runs for every file; the other way round, the
        // first success would skip the rest. One accepted file is enough to return true.
        taken = takePath(fs::path(utf8)) || taken;
    }
    return taken;
}

void AM_FilePad::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0, 1.0f, nullptr, nullptr);
    // Colours are packed as red, green, blue, alpha from the high byte down. A hovering drag wins
    // over the path length: green if it carries a wav entry, red if not.
    std::uint32_t colour = path.size() >= kDarkBelow ? 0xb3b3b3ffu : 0x000000ffu;
    if (dragHover) colour = dragAccept ? 0x00ff00ffu : 0xff0000ffu;
    context.setColourRGBA32(colour);
    context.fillRect(bounds);
}
