/*
 * Shows the chosen wavetable or modal profile and lets the user change it by menu or by stepping
 * listeners. The trees are shared by the selectors of the process, one per mode, and built on
 * first need; a selector remembers its file as the text currentPath, not as a node, so it can be
 * looked up again after a rebuild. A choice sets currentPath and goes out through selectFile as a
 * record on the file port. Records coming in pass the checks of setParameterValue, which stores
 * them and derives currentPath again. draw works out both text lines from that state on each call.
 */
#include "AM_View/Controls/files/AM_View_WavetableSelector.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>

#include <utf8cpp/utf8.h>

#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/files/AM_FileTree.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace fs = std::filesystem;

namespace
{
const std::int32_t kFileKinds[] = {kParamKind_Complex};
const std::int32_t kStatusKinds[] = {kParamKind_Meter};
const AM_ViewPortDefinition kPorts[] = {{0, "Wavetable File", 1, kFileKinds},
                                        {1, "Wavetable Status", 1, kStatusKinds}};
// The order matters: listenerValueChanged uses the port number as an index into its log texts and
// derives direction and step size from it.
const AM_ViewPortDefinition kListeners[] = {{0, "Prev Folder", 0, nullptr},
                                            {1, "Next Folder", 0, nullptr},
                                            {2, "Prev Table", 0, nullptr},
                                            {3, "Next Table", 0, nullptr}};
const AM_Name32 kColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Text"),
                              AM_Name32("BackgroundHilite"), AM_Name32("TextHilite")};
const AM_Name32 kGraphics[] = {
    AM_Name32("WavetableSelectorBackground"), AM_Name32("WavetableSelectorArrowPrevOff"),
    AM_Name32("WavetableSelectorArrowPrevOn"), AM_Name32("WavetableSelectorArrowNextOff")};
// Shared with the tree's own entries, so executeMenuCommand recognises files, folders and commands
// by one kind.
constexpr std::int32_t kMenuKind = AM_FileTree::kMenuKind;

// The wavetable and modal-profile trees and the large-library flag of the process.
struct SharedTrees
{
    // Indexed by a selector's mode. Replacing a tree deletes its nodes for all selectors that use
    // it, so no node pointer may be kept across buildFileTree(true).
    std::unique_ptr<AM_FileTree> trees[2];
    // One flag for both trees: either can set it in buildFileTree, and only releaseSharedTrees
    // clears it.
    bool largeLibrary = false;
};
SharedTrees& shared()
{
    static SharedTrees s;
    return s;
}

// Both spellings are listed because extensions are compared with case; a file ending in ".Wav"
// matches neither.
const std::vector<std::string>& extensionsOf(std::int32_t mode)
{
    static const std::vector<std::string> wavetables{".wav", ".WAV", ".osm", ".OSM"};
    static const std::vector<std::string> profiles{".osmodal", ".OSMODAL", ".csv", ".CSV"};
    return mode == 0 ? wavetables : profiles;
}

// Stops at the capacity, so a field filled to its last byte without a terminator is still read
// within its bounds.
std::string field(const char* text, std::size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

// The text cut to at most `limit` bytes without splitting a character.
std::string cutWhole(std::string text, std::size_t limit)
{
    if (text.size() <= limit) return text;
    // The text is longer than the limit here, so text[end] exists. With limit 4 and "abcé" (5
    // bytes), text[4] is the second byte of é, end steps back to 3, and "abc" remains.
    std::size_t end = limit;
    // Continuation bytes of a character that would be cut go with it.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    text.resize(end);
    return text;
}
} // namespace

// Any mode other than 0 becomes 1, since the mode indexes the two shared trees.
AM_View_WavetableSelector::AM_View_WavetableSelector(AM_ViewMan* vm, const AM_Rect& r, std::int32_t m)
    : AM_ControlClass(vm, r), mode(m == 0 ? 0 : 1)
{
    setNumberedName(getTypeName()->typeName, getObjectId());
    // setParameterValue refuses records without the tag, so the selector's own record carries it
    // from the start.
    record.tag = AM_WaveFileRecord::kTag;
    // The counts 2, 4, 5 and 4 are the lengths of the four tables above and must change with them.
    declareResources(0, 2, kPorts, 4, kListeners, 5, kColours, 4, kGraphics, true);
}

AM_View_WavetableSelector::~AM_View_WavetableSelector() = default;

AM_ViewControl* AM_View_WavetableSelector::createModalProfileSelector(AM_ViewMan* vm, const AM_Rect& r)
{
    return new AM_View_WavetableSelector(vm, r, 1);
}

bool AM_View_WavetableSelector::isLargeLibrary()
{
    return shared().largeLibrary;
}

// Node pointers into either tree are invalid afterwards. Selectors may go on: tree() gives null
// until the next buildFileTree, which builds the tree anew.
void AM_View_WavetableSelector::releaseSharedTrees()
{
    shared().trees[0].reset();
    shared().trees[1].reset();
    shared().largeLibrary = false;
}

AM_FileTree* AM_View_WavetableSelector::tree() const
{
    return shared().trees[mode].get();
}

// Without a view manager the search runs with an empty description. An empty result means no
// directory was found, and callers go on without one.
std::optional<fs::path> AM_View_WavetableSelector::modeDirectory() const
{
    const AM_ProcessDescription d = viewMan ? viewMan->getPluginDescription() : AM_ProcessDescription{};
    return findDirectory(mode == 0 ? 15 : 16, 1, field(d.maker, sizeof d.maker),
                         field(d.productName, sizeof d.productName), field(d.pluginName, sizeof d.pluginName),
                         0);
}

bool AM_View_WavetableSelector::pathFits(const std::string& path, const char* what)
{
    if (path.size() <= kMaxPath) return true;
    AM_STD::logPrintf(
        "AM_View_WavetableSelector: the %s of %zu bytes does not fit its %zu-byte field, refused", what,
        path.size(), kMaxPath);
    return false;
}

// Without `force` an existing tree is kept, so this is cheap to call before each use.
void AM_View_WavetableSelector::buildFileTree(bool force)
{
    std::unique_ptr<AM_FileTree>& slot = shared().trees[mode];
    if (slot && !force) return;
    // The old tree is deleted here, before the new one is filled. When no directory is found, an
    // empty folder node stays in the slot, so later calls without `force` do not search again.
    slot = std::make_unique<AM_FileTree>();
    slot->folder = true;
    std::int32_t folders = 0, files = 0;
    if (const std::optional<fs::path> directory = modeDirectory())
        AM_FileTree::build(slot.get(), *directory, extensionsOf(mode), true, &folders, &files);
    // Exceeding one of the two limits is enough. The flag switches playMouseDown from nested
    // sub-menus to separate folder and file lists.
    if (folders > kLargeFolders || files > kLargeFiles) shared().largeLibrary = true;
}

std::int32_t AM_View_WavetableSelector::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                       std::int32_t argument, void* data)
{
    if (message == kMsg_FoldersChanged)
    {
        // Builds only the tree of this selector's mode; currentPath stays and is looked up in the
        // new tree at the next use.
        buildFileTree(true);
        return 0;
    }
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

std::int32_t AM_View_WavetableSelector::setParameterValue(std::int32_t port, const void* value)
{
    if (port != kPortFile || !value) return 0;
    // The engine's block is taken only when it is a whole record: a block of another size
    // would be read past its end, and without the tag it is no record.
    const AM_ParamInfo* info = getParamInfo(kPortFile);
    const std::int32_t length = info ? info->editorComplexLength() : 0;
    // The block is copied to a local record and checked there, so a refused one leaves `record`
    // and currentPath as they were.
    AM_WaveFileRecord incoming{};
    if (length != static_cast<std::int32_t>(sizeof incoming))
    {
        AM_STD::logPrintf("AM_View_WavetableSelector: a block of %d bytes is no wavetable record, ignored",
                          length);
        return 0;
    }
    std::memcpy(&incoming, value, sizeof incoming);
    if (incoming.tag != AM_WaveFileRecord::kTag)
    {
        AM_STD::logPrintf("AM_View_WavetableSelector: a block without the record's tag, ignored");
        return 0;
    }
    // The path is read as a C string further down, so it must end inside its field.
    if (strnlen(incoming.path, sizeof incoming.path) == sizeof incoming.path)
    {
        AM_STD::logPrintf("AM_View_WavetableSelector: a record whose path has no end, ignored");
        return 0;
    }
    record = incoming;
    // Must come before buildFileTree, which picks the tree by mode. Other states leave the mode
    // alone; nothing here sets it back to 0.
    if (record.state == AM_WaveFileRecord::kStateModal) mode = 1;
    buildFileTree(false);
    currentPath.clear();
    // In a formula record the path field holds the formula's text, so currentPath stays empty.
    if (record.state != AM_WaveFileRecord::kStateFormula)
    {
        // The record's path is relative to the root: "/w" and "A/b.wav" give "/w/A/b.wav". An
        // empty one gives "/w/", with a trailing separator.
        const std::string full = (fs::path(tree() ? tree()->name : std::string()) / record.path).string();
        if (pathFits(full, "path")) currentPath = full;
    }
    invalidate();
    return 0;
}

void AM_View_WavetableSelector::sendRecord(const AM_WaveFileRecord& r)
{
    setAndSendParameterValue(kPortFile, &r);
}

// An empty path has no extension and ends at the first check, so nothing is sent. The function
// fills a record of its own and does not touch the member `record`.
void AM_View_WavetableSelector::selectFile(const fs::path& relativePath)
{
    const std::string extension = relativePath.extension().string();
    const std::vector<std::string>& allowed = extensionsOf(mode);
    if (std::find(allowed.begin(), allowed.end(), extension) == allowed.end()) return;
    const std::string text = relativePath.string();
    if (!pathFits(text, "file path")) return;
    // Zeroed first because the copy below brings no terminator; the zero after the text ends it,
    // which needs kMaxPath to be smaller than the field.
    AM_WaveFileRecord r{};
    std::memcpy(r.path, text.data(), text.size());
    r.tag = AM_WaveFileRecord::kTag;
    r.sourceKind = mode == 0 ? AM_WaveFileRecord::kSourceWavetable : AM_WaveFileRecord::kSourceModal;
    r.state = AM_WaveFileRecord::kStateFile;
    sendRecord(r);
}

void AM_View_WavetableSelector::listenerPortChanged(std::int32_t port, const void* value)
{
    // The value arrives as a float and is rounded to the nearest whole number: 0.4 becomes 0 and
    // does nothing, 0.6 becomes 1 and steps.
    if (value)
        listenerValueChanged(port, static_cast<std::int32_t>(std::lround(*static_cast<const float*>(value))));
}

void AM_View_WavetableSelector::listenerValueChanged(std::int32_t port, std::int32_t value)
{
    AM_STD::logPrintf("AM_View_WavetableSelector::listenerValueChanged %d %d", port, value);
    // Zero is ignored, so a button that sends 1 and then 0 makes one step. The range check also
    // guards the index into `logs`.
    if (value == 0 || port < kPrevFolder || port > kNextTable) return;
    // Registered before stepFile, while the port still has the old file.
    if (const AM_ParamInfo* info = getParamInfo(kPortFile); info && viewMan)
        viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Wave Table", info, this));
    static const char* const logs[] = {"PREVIOUS FOLDER", "NEXT FOLDER", "PREVIOUS FILE", "NEXT FILE"};
    AM_STD::logText(logs[port]);
    stepFile(port <= kNextFolder, port == kPrevFolder || port == kPrevTable);
    invalidate();
}

// Finds the neighbours of the current file in one walk in menu order, files before sub-folders.
// With A/1, A/2, B/3, B/4 and B/3 current, previous and previousOther are both A/2 and next is
// B/4; nextOther stays null, so a folder step forwards wraps to A/1.
void AM_View_WavetableSelector::stepFile(bool folderStep, bool backwards)
{
    buildFileTree(false);
    AM_FileTree* root = tree();
    if (!root) return;
    AM_FileTree* current = root->findByPath(currentPath);
    // An unknown file counts as the root: everything then lies after it, so a forward step takes
    // the first file and a backward step wraps to the last.
    if (!current) current = root;
    AM_FileTree *first = nullptr, *last = nullptr, *previous = nullptr, *previousOther = nullptr,
                *next = nullptr, *nextOther = nullptr;
    bool after = current == root;
    // Pre-order over the whole tree, without recursion.
    AM_FileTree* node = root;
    while (node)
    {
        if (node == current)
            after = true;
        else if (!node->folder)
        {
            // The current file never gets here, so `first` and `last` name other files and a wrap
            // cannot land on the file already chosen.
            last = node;
            if (!first) first = node;
            const bool otherFolder = node->getParent() != current->getParent();
            if (!after)
            {
                previous = node;
                if (otherFolder) previousOther = node;
            }
            else
            {
                if (!next) next = node;
                // Takes the first file of another folder after the current one, whereas
                // previousOther is overwritten up to the last one before it.
                if (!nextOther && otherFolder) nextOther = node;
            }
        }
        if (node->firstChild())
        {
            node = node->firstChild();
            continue;
        }
        // Climbs until a node has a following sibling; above the root the node becomes null and
        // the walk ends.
        while (node && !node->nextSibling())
            node = node->parentNode();
        if (node) node = node->nextSibling();
    }
    AM_FileTree* target =
        folderStep ? (backwards ? previousOther : nextOther) : (backwards ? previous : next);
    if (!target) target = backwards ? last : first;
    // Reached when the tree holds no file besides the current one; the empty path makes selectFile
    // return without sending.
    if (!target)
    {
        selectFile({});
        return;
    }
    const std::string full = target->getFullPath().string();
    // Checked before currentPath changes, so a refused path leaves the selection as it was.
    if (!pathFits(full, "path")) return;
    currentPath = full;
    selectFile(target->getRelativePath());
}

bool AM_View_WavetableSelector::mouseEnter(const vec2&, const vec2&)
{
    // Without parameter information the hover is accepted; otherwise kParamNoHover turns it off.
    const AM_ParamInfo* info = getParamInfo(kPortFile);
    return !info || (info->flags & kParamNoHover) == 0;
}

bool AM_View_WavetableSelector::playMouseDown(const vec2& point, std::uint32_t)
{
    if (!viewMan) return false;
    buildFileTree(false);
    AM_FileTree* root = tree();
    AM_FileTree* current = root ? root->findByPath(currentPath) : nullptr;
    // The menu still opens then, just without a check mark.
    if (!current) AM_STD::logText("current == nullptr");
    // Entries are added between this call and runMenu, which shows them.
    viewMan->beginPopupMenu(this, point, 0);
    AM_FileTree* start = root;
    // Skips a chain of folders with one child each, so the menu opens where there is a choice. The
    // chain may end on a file, which is why a start without children is handled below.
    if (start && start->getNumChildren() == 1) start = start->firstChild()->firstBranchingNode();
    const bool strip = mode == 1;
    if (start)
    {
        if (!shared().largeLibrary)
        {
            if (start->firstChild())
                AM_FileTree::addToMenu(start->firstChild(), 0, *viewMan, current, true, strip);
            else
                AM_FileTree::addToMenu(start, 0, *viewMan, current, false, strip);
        }
        else if (point.y < bounds.y + bounds.height / 2.0f)
        {
            // In a large library a press on the upper half lists the folders and one on the lower
            // half the files of a single folder.
            if (start->folder && start->firstChild())
            {
                const bool checked = current && current->getParent() == start;
                viewMan->addPopupItem(0, kMenuKind, start->getName(), start,
                                      AM_FileTree::kCheckable | (checked ? AM_FileTree::kChecked : 0u),
                                      nullptr);
                AM_FileTree::addFoldersToMenu(start->firstChild(), *viewMan, current);
            }
            if (start->nextSibling()) AM_FileTree::addFoldersToMenu(start->nextSibling(), *viewMan, current);
        }
        else
        {
            // The folder picked from the folder list comes first, then the current file's folder,
            // then the start. A browsed folder that a rebuild removed is not found and falls
            // through to the start.
            AM_FileTree* folder = nullptr;
            if (browsingFolder && root)
                folder = root->findByPath(browsedFolderPath);
            else if (current && current != root)
                folder = current->parentNode();
            if (!folder) folder = start;
            AM_FileTree::addFilesToMenu(folder->firstChild(), *viewMan, current, strip);
        }
    }
    AM_PopupEntries::addSeparator(*viewMan);
    // Commands share the nodes' kind but carry no node; executeMenuCommand tells them apart by the
    // item part of their number.
    viewMan->addPopupItem(0, AM_PopupEntries::command(kMenuKind, kCmdRefresh),
                          mode == 0 ? "Refresh Wavetables" : "Refresh Modal Profiles", nullptr, 0, nullptr);
    viewMan->addPopupItem(0, AM_PopupEntries::command(kMenuKind, kCmdReveal), "Show in Explorer", nullptr, 0,
                          nullptr);
    if (mode == 0 && record.state != AM_WaveFileRecord::kStateNothing)
        viewMan->addPopupItem(0, AM_PopupEntries::command(kMenuKind, kCmdUnload), "Unload Current", nullptr,
                              0, nullptr);
    viewMan->runMenu(0);
    return false;
}

bool AM_View_WavetableSelector::executeMenuCommand(const vec2& point, std::int32_t kind,
                                                   std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    // Entry number 0 is taken as handled without any action.
    if (entryNumber == 0) return true;
    if (kind == static_cast<std::int32_t>(kContextMenuId))
    {
        if (AM_PopupEntries::kindOf(entry.id) == 16) return true;
        return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
    }
    if (kind != 0 || AM_PopupEntries::kindOf(entry.id) != kMenuKind)
        return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
    // Commands are settled in the switch; entries for files and folders pass through its default
    // and are read from entry.value.
    switch (AM_PopupEntries::itemOf(entry.id))
    {
    case kCmdRefresh:
        buildFileTree(true);
        return true;
    case kCmdReveal:
    {
        std::string folder = currentPath;
        // currentPath can end in a separator when the record's path is empty. Without trimming,
        // the parent of "/w/" would be "/w" itself instead of the folder that holds it.
        while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        const fs::path parent = fs::path(folder).parent_path();
        std::error_code error;
        // The error code form does not throw when the folder cannot be queried; nothing is opened
        // then.
        if (!parent.empty() && fs::exists(parent, error)) AM_FilesystemSupport::revealInShell(parent);
        return true;
    }
    case kCmdUnload:
    {
        // The whole record is reset, so no old path or source kind is sent along; the tag has to
        // be set again after that.
        record = AM_WaveFileRecord{};
        record.tag = AM_WaveFileRecord::kTag;
        record.state = AM_WaveFileRecord::kStateNothing;
        currentPath.clear();
        sendRecord(record);
        return true;
    }
    default:
        break;
    }
    // The pointer was stored when the menu was filled, so the tree must not have been rebuilt in
    // between.
    auto* node = static_cast<AM_FileTree*>(entry.value);
    if (!node) return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
    if (!node->folder)
    {
        // Choosing a file ends the browsing, so the upper line shows the file's own folder again.
        browsingFolder = false;
        const std::string full = node->getFullPath().string();
        // Returns true since the entry was meant for this control, although nothing is selected.
        if (!pathFits(full, "path")) return true;
        currentPath = full;
        AM_STD::logPrintf("before pathChanged() %s", currentPath.c_str());
        AM_STD::logPrintf("relative File %s", node->getRelativePath().string().c_str());
        selectFile(node->getRelativePath());
        invalidate();
        return true;
    }
    if (shared().largeLibrary)
    {
        const std::string full = node->getFullPath().string();
        if (!pathFits(full, "folder path")) return true;
        // Picking a folder sends nothing to the engine. It decides which files the next press on
        // the lower half lists and which name draw puts in the upper line.
        browsingFolder = true;
        browsedFolderPath = full;
        browsedFolderName = cutWhole(node->getName(), kMaxText);
        invalidate();
        return true;
    }
    AM_STD::logText("user chose wavtebale directory... why?");
    return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void AM_View_WavetableSelector::timerTick()
{
    const AM_ParameterPort* status = getPort(kPortStatus);
    // lastProgress is not updated while the control is hidden, so a change in that time is noticed
    // on the first visible tick.
    if (!status || status->parameter < 0 || !isVisible(false)) return;
    const float progress = getValue(kPortStatus);
    // Work is done only on a change: after 0.2, the values 0.4, 0.4, 1, 1 redraw twice and read
    // the record once.
    if (progress == lastProgress) return;
    lastProgress = progress;
    AM_STD::logPrintf("AM_View_WavetableSelector progress %f", static_cast<double>(progress));
    if (progress == 1.0f)
        if (void* block = getPortComplexData(kPortFile)) setParameterValue(kPortFile, block);
    invalidate();
}

void AM_View_WavetableSelector::visibilitySet(bool shown)
{
    // Shown or hidden, the folder being browsed is left; a repeated notice changes nothing.
    if (shown != wasShown) browsingFolder = false;
    wasShown = shown;
}

void AM_View_WavetableSelector::updateDisplayTexts()
{
    if (record.state == AM_WaveFileRecord::kStateNothing)
    {
        upperText = "Click here to";
        nameText = mode == 0 ? "Browse Wavetables" : "Browse Modal Profiles";
        return;
    }
    if (record.state == AM_WaveFileRecord::kStateFormula)
    {
        // Twenty characters, not bytes: a formula's character is never split.
        const std::string formula = field(record.path, sizeof record.path);
        // Each turn takes one lead byte and its continuation bytes, so `end` always lies between
        // characters. The dots are added to short formulas as well.
        std::size_t end = 0;
        for (int n = 0; n < 20 && end < formula.size(); ++n)
        {
            ++end;
            while (end < formula.size() && (static_cast<unsigned char>(formula[end]) & 0xC0u) == 0x80u)
                ++end;
        }
        nameText = formula.substr(0, end) + "...";
        upperText = "<formula>";
        return;
    }
    // A path under five bytes counts as none and is replaced by the "Factory" folder. This changes
    // currentPath itself, so stepping and revealing start from there afterwards.
    if (currentPath.size() < 5)
        if (const std::optional<fs::path> directory = modeDirectory())
        {
            const std::string factory = (*directory / "Factory").string();
            if (pathFits(factory, "path")) currentPath = factory;
        }
    nameText = cutWhole(fs::path(currentPath).stem().string(), kMaxText);
    // These three source kinds replace the folder name in the upper line; the file's name stays in
    // the lower one.
    switch (record.sourceKind)
    {
    case AM_WaveFileRecord::kSourceEmbedded:
        upperText = "Embedded in Preset";
        return;
    case AM_WaveFileRecord::kSourceNotFound:
        upperText = "File Not Found";
        return;
    case AM_WaveFileRecord::kSourcePresetFolder:
        upperText = "Preset Directory";
        return;
    default:
        break;
    }
    std::error_code error;
    // The disk is asked on each call: an existing "/w/Pads/soft.wav" shows "Pads" above "soft", a
    // missing one "<empty>".
    if (fs::is_regular_file(currentPath, error))
        upperText = cutWhole(fs::path(currentPath).parent_path().filename().string(), kMaxText);
    else
        upperText = "<empty>";
}

std::string AM_View_WavetableSelector::fitText(AM_Context& context, std::string text, float width)
{
    // The width is scaled because it is compared with the context's measured text width. Each turn
    // removes at least one byte, so the loop ends at the latest with an empty text.
    const float limit = width * context.getScale();
    while (!text.empty() && context.measureTextWidth(text) > limit)
    {
        // The last character goes whole; bytes that do not make one with what precedes
        // them (a stray continuation byte, a cut sequence) go one at a time, so no valid
        // character before them is lost.
        auto start = text.end();
        try
        {
            // prior goes back to the lead byte, and next must then end exactly at the text's end.
            // For é followed by a stray 0x80, next stops one byte early, so just the stray byte is
            // removed.
            utf8::prior(start, text.begin());
            auto probe = start;
            utf8::next(probe, text.end());
            if (probe != text.end()) start = text.end() - 1;
        }
        catch (const utf8::exception&)
        {
            // prior may have moved `start` before it threw, so it is set anew.
            start = text.end() - 1;
        }
        text.erase(start, text.end());
    }
    return text;
}

void AM_View_WavetableSelector::draw(AM_Context& context)
{
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0, 1.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(kColBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* c = getColour(kColBorder))
    {
        context.setColour(c);
        // Inset by half a unit so that a stroke of width 1 stays inside the bounds: at x = 10 its
        // centre is 10.5 and it covers 10 to 11.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    AM_Colour* text = getColour(kColText);
    // Without a text colour the texts are not updated either.
    if (!text) return;
    context.setColour(text);
    AM_Rect r{bounds.x, bounds.y + getFontVOffset(), bounds.width, bounds.height / 2.0f};
    // Both texts are filled anew before fitText shortens them in place; otherwise a text cut for a
    // narrow control would stay cut after it grew.
    updateDisplayTexts();
    upperText = fitText(context, browsingFolder ? browsedFolderName : upperText, r.width);
    context.drawText(upperText.c_str(), r, getFontAlignment(), getFontVAlignment());
    // The second line takes the lower half of the control, moved by the same font offset as the
    // first.
    r.y += r.height;
    nameText = fitText(context, nameText, r.width);
    context.drawText(nameText.c_str(), r, getFontAlignment(), getFontVAlignment());
}
