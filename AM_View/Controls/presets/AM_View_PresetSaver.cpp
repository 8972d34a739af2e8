/*
 * Shows the name of a module's current preset and offers several ways to replace or save it: the
 * preset browser, a context menu, the clipboard and dropped files. With no preset parameter
 * connected, the same control is a save button for whole patches. The role is worked out again at
 * each use from the preset port and from the list name stored when that port was connected, so
 * connecting comes before clicks, menus and drops. Preset lists are looked up by name through the
 * view interface and may be absent. Text for a parameter is packed into a zero-padded block before
 * it is sent, and text arriving in setParameterValue is what draw shows. A separate part supplies
 * button actions that swap the settings of two modules of one family.
 */
#include "AM_View/Controls/presets/AM_View_PresetSaver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/control/AM_ViewControl_StateUndo.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/layout/AM_BrowserPaneTables.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/Controls/presets/AM_View_PresetManager.h"
#include "AM_View/Controls/presets/AM_View_PresetSelector.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_DialogEntries.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/lists/AM_FileFolders.h"
#include "presets/lists/AM_ModulePresetClipboard.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "presets/lists/AM_PresetListItem.h"

namespace
{
const std::int32_t kPresetKinds[] = {static_cast<std::int32_t>(kParamKind_Text)};
const std::int32_t kNumberKinds[] = {static_cast<std::int32_t>(kParamKind_Int),
                                     static_cast<std::int32_t>(kParamKind_Float)};
const std::int32_t kTableKinds[] = {
    static_cast<std::int32_t>(kParamKind_Int), static_cast<std::int32_t>(kParamKind_Float),
    static_cast<std::int32_t>(kParamKind_Complex), static_cast<std::int32_t>(kParamKind_DataBlock)};
// The third number of each entry is the length of the kinds array beside it (1, 2 and 4), so a
// kind added to an array has to be counted here as well.
const AM_ViewPortDefinition kSaverPorts[] = {
    {0, "MPreset", 1, kPresetKinds}, {1, "Format", 2, kNumberKinds}, {2, "Lockable", 4, kTableKinds}};
// The order matters, because draw fetches colours by index: 0 fills the background, 1 strokes the
// border and 2 writes the text.
const AM_Name32 kSaverColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Text"),
                                   AM_Name32("BackgroundHilite"), AM_Name32("TextHilite")};
const AM_Name32 kSaverGraphics[] = {AM_Name32("PresetSaverBackground"), AM_Name32("PresetSaverForeGround")};
constexpr std::size_t kHeaderLength = 5;   // "#pgm="
// With the 5 bytes of "#pgm=" taken off, 58 bytes remain for the preset name when a state is
// copied.
constexpr std::size_t kHeaderLineMax = 63; // the header line without its line feed
// Reading accepts longer names than copying writes, so text from elsewhere may carry a name of up
// to 255 bytes.
constexpr std::size_t kReportedNameMax = 255;
// Used in two roles: buildFormatMenu compares it with the product name to decide whether to offer
// the state entries, and the clipboard methods pass it as the module whose state is read or set.
constexpr const char* kStateModule = "Klamper";

// The longest prefix of at most `limit` bytes that ends at a whole UTF-8 character.
std::string cutUtf8(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) return text;
    // A byte of the form 10xxxxxx continues a character, so the cut moves back until the first
    // byte left out starts a new one. For "aé" (61 C3 A9) and a limit of 2, byte 2 is A9, so n
    // drops to 1 and the result is "a" rather than "a" with half a character. Reading text[n] is
    // in range because the text is longer than the limit here.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

std::string replaceNamed(std::string text, const std::string& key, const std::string& value)
{
    const std::string placeholder = "{" + key + "}";
    // The search goes on behind the inserted value, so a value that itself contains the
    // placeholder is not expanded again and the loop ends. With key "name" and value "Reverb",
    // "Save {name} settings" becomes "Save Reverb settings".
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

std::string valueOf(const AM_ViewDialogService::Values& values, const std::string& key, bool& present)
{
    // The flag tells a field the dialog did not return from one the user left empty; both give an
    // empty string.
    const auto it = values.find(key);
    present = it != values.end();
    return present ? it->second : std::string();
}

std::string parameterText(AM_View_Interface& vi, const AM_ParamInfo* p)
{
    if (!p) return {};
    const auto* data = static_cast<const char*>(vi.getParameterValueComplex(p->ParamID, false));
    if (!data) return {};
    // For a text parameter maxValue is the size of its buffer in bytes. It bounds strnlen, so a
    // buffer filled to the end without a terminator is not read past its end, and a size of zero
    // or less gives an empty text.
    const std::size_t cap = p->maxValue > 0.0f ? static_cast<std::size_t>(p->maxValue) : 0;
    return std::string(data, strnlen(data, cap));
}

// A text parameter's block is sent whole: the text cut at a whole character to leave room
// for its terminator, zero padded, so that no half a character reaches the engine or a
// file name.
std::vector<char> textBlock(const AM_ParamInfo& p, const std::string& text)
{
    // A maxValue of 32 gives a block of 32 bytes with at most 31 bytes of text. At 1 or below the
    // block is a single zero byte, so there is a terminator in every case.
    const std::size_t cap = p.maxValue > 1.0f ? static_cast<std::size_t>(p.maxValue) : 1;
    std::vector<char> block(cap, '\0');
    const std::string cut = cutUtf8(text, cap - 1);
    std::memcpy(block.data(), cut.data(), cut.size());
    return block;
}

void setParameterText(AM_View_Interface& vi, const AM_ParamInfo* p, const std::string& text)
{
    // A null parameter is skipped, which lets callers pass on the result of a lookup without
    // testing it first.
    if (p) vi.view_setParameter(p->ParamID, textBlock(*p, text).data());
}

std::string stemOf(const std::u16string& path)
{
    // Just the last extension goes: "Pad.v2.abc" gives "Pad.v2".
    return AM_STD::wideToUtf8(std::filesystem::path(path).stem().u16string());
}
} // namespace

AM_View_PresetSaver::AM_View_PresetSaver(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    setDefaultName(getObjectId());
    displayText.reserve(64);
    // The counts 3, 5 and 2 are the lengths of the port, colour and graphic tables above and have
    // to change together with them.
    declareResources(0, 3, kSaverPorts, 0, nullptr, 5, kSaverColours, 2, kSaverGraphics, false);
}

AM_View_PresetSaver::~AM_View_PresetSaver() = default;

// --- lists and ports -------------------------------------------------------------------

ModulePresetList* AM_View_PresetSaver::findList(const std::string& name) const
{
    // Null when there is no view manager, no interface or no list of that name, so each caller
    // tests the result before using it.
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findModulePresetList(name.c_str()) : nullptr;
}

const AM_ParamInfo* AM_View_PresetSaver::presetParameter()
{
    // A port can exist without being connected; its parameter index is then negative. The null
    // returned in that case is what makes the control act as a patch saver in the other methods.
    const AM_ParameterPort* p = getPort(kPortPreset);
    return p && p->parameter >= 0 ? getParamInfo(kPortPreset) : nullptr;
}

AM_ViewControl* AM_View_PresetSaver::findNamed(const char* name) const
{
    // The search starts at the root control and runs anew on each call, so a control added or
    // removed meanwhile is taken into account. An object of that name which is not a view control
    // also gives null.
    if (!viewMan || !viewMan->getRootControl()) return nullptr;
    return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(viewMan->getRootControl(), name));
}

bool AM_View_PresetSaver::libraryReady(ModulePresetList* list) const
{
    // Accepts a null list, so the result of findList can be passed straight in. Saving a patch
    // waits for this, because the library has to be open and must not be busy with other work.
    return list && list->getDatabase(1) != nullptr && list->isLibraryIdle();
}

std::int32_t AM_View_PresetSaver::getPresetKind()
{
    // Without a parameter the control stands for whole patches, whatever its list name. A
    // connected parameter is a tuning or a module preset according to its long name, unless the
    // list is "Presets".
    const AM_ParamInfo* p = presetParameter();
    if (!p || listName == "Presets") return ModulePresetList::kKindPresets;
    if (std::strcmp(p->longName, "Tuning") == 0) return ModulePresetList::kKindTunings;
    return ModulePresetList::kKindModulePresets;
}

bool AM_View_PresetSaver::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // The list name is taken from the parameter passed in and not from the port, since the port
    // itself is connected by the base call at the end.
    if (port == kPortPreset && parameter && vi)
    {
        // For a module the parameter's long name is the list's name and its short name the list's
        // key. For a tuning the interface supplies the list name, and the key comes from the list,
        // if it exists.
        if (std::strcmp(parameter->longName, "Tuning") != 0)
        {
            listName = parameter->longName;
            moduleName = parameter->shortName;
            // Several controls may be connected to the same parameter; the test keeps a second one
            // from requesting the same list again.
            if (!vi->findModulePresetList(listName.c_str()))
            {
                AM_View_Interface::PresetListRequest request;
                request.name = listName;
                request.key = moduleName;
                request.kind = ModulePresetList::kKindModulePresets;
                // The parameter's maxValue, its text size, goes into the request as the count; a
                // value of zero or less is passed as 0.
                request.count =
                    parameter->maxValue > 0.0f ? static_cast<std::int32_t>(parameter->maxValue) : 0;
                vi->createModulePresetList(request);
            }
            if (AM_ViewControl* type = findNamed("_PresetType")) setLabelText(type, listName.c_str());
        }
        else
        {
            listName = vi->getTuningPresetListName(*parameter);
            if (ModulePresetList* list = vi->findModulePresetList(listName.c_str()))
                moduleName = list->getKey();
            const AM_ModuleTableEntry* module = vi->getModuleInfo(parameter->ownerIndex);
            const char* shortName = module ? module->shortName : "";
            // The tuning table is looked up in the module that owns the tuning parameter and goes
            // onto the lockable port. A connected lockable port is what later adds the MIDI learn
            // entries to the context menu.
            if (const AM_ParamInfo* table = vi->findParameter(shortName, "MTunT"))
                AM_FontControl::connectParameterPort(kPortLockable, table);
            else
                AM_STD::logPrintf("NO TUNINGTBALE FOUND - %s", shortName);
        }
    }
    return AM_FontControl::connectParameterPort(port, parameter);
}

std::int32_t AM_View_PresetSaver::setParameterValue(std::int32_t port, const void* value)
{
    if (port == kPortPreset && value)
    {
        // The text is copied, so the caller's buffer need not outlive the call. It has to end in a
        // zero, which the blocks made by textBlock do.
        displayText = static_cast<const char*>(value);
        invalidate();
    }
    else if (port == kPortFormat && value)
    {
        // The format arrives as a float and is cut to a whole number. It is passed on to the
        // interface because playMouseDown asks the interface, not this member, which save dialog
        // to open.
        format = static_cast<std::int32_t>(*static_cast<const float*>(value));
        if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
            vi->setPresetFormat(format);
    }
    return AM_FontControl::setParameterValue(port, value);
}

bool AM_View_PresetSaver::setStringParameterText(const std::string& text)
{
    // Goes through the preset port, so the new name is set and sent like any other change of that
    // parameter. Without a connected parameter nothing is sent and the result is false.
    const AM_ParamInfo* p = presetParameter();
    if (!p) return false;
    setAndSendParameterValue(kPortPreset, textBlock(*p, text).data());
    return true;
}

std::string AM_View_PresetSaver::cleanDialogText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 128 up are kept because they are parts of UTF-8 characters. Of the control
        // codes tab, line feed and carriage return stay, as a description may span several lines;
        // the others are dropped and logged.
        if (b >= 128 || b == 9 || b == 10 || b == 13 || (b >= 32 && b != 127))
            out.push_back(c);
        else
            AM_STD::logPrintf("illegal code %d. ignored because it's < 32", static_cast<int>(b));
    }
    // The cast to unsigned char is needed because isspace is undefined for the negative values
    // that bytes above 127 have where char is signed.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!out.empty() && blank(out.back()))
        out.pop_back();
    std::size_t start = 0;
    // The bound also covers text that held nothing but blanks: out is empty by now and the result
    // is an empty string, which the dialogs take as no name.
    while (start < out.size() && blank(out[start]))
        ++start;
    return out.substr(start);
}

// --- clicks and info line --------------------------------------------------------------

bool AM_View_PresetSaver::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return false;
    ModulePresetList* list = findList(listName);
    // Controls for module presets and tunings never reach the saving code below. Their plain click
    // opens the browser if the option is on and the view has a "_PresetFolders" control; a right
    // click, or a view without that control, gives the context menu.
    if (getPresetKind() != ModulePresetList::kKindPresets || presetParameter())
    {
        if ((modifiers & kRight) == 0 && openBrowserOption && findNamed("_PresetFolders"))
        {
            clickSelector();
            return false;
        }
        return showContextMenu(point, modifiers);
    }
    if (modifiers & kRight)
    {
        // The format port is connected on the first right click, if the skin did not connect it
        // already. If the parameter cannot be found, no menu opens and the click is handled like a
        // plain one by the code below.
        const AM_ParameterPort* formatPort = getPort(kPortFormat);
        if (formatPort && formatPort->parameter < 0)
            if (const AM_ParamInfo* form = vi->findParameter("PCore", "PForm"))
                connectParameterPort(kPortFormat, form);
        if (getPort(kPortFormat)->parameter >= 0) return showFormatMenu(point, modifiers);
    }
    // Alt saves under the current name without a dialog, provided the library is ready. Ctrl or
    // Shift in addition then steps to the previous or next preset, and Ctrl wins when both are
    // held.
    if (modifiers & kAlt)
    {
        if (list)
        {
            if (libraryReady(list)) list->savePresetAs(list->getPresetName(), true, true, nullptr);
            if (modifiers & kCtrl)
                list->loadPreviousPreset();
            else if (modifiers & kShift)
                list->loadNextPreset();
        }
        return false;
    }
    // Format 0 is the native one, which asks for a name alone; the other formats open the dialog
    // that also asks for author, description and usage.
    if (vi->getPresetFormat() != 0)
        saveKPZPatch();
    else
        saveNativePatch();
    return false;
}

void AM_View_PresetSaver::clickSelector()
{
    const AM_ParamInfo* p = presetParameter();
    // A tuning's list name differs from its parameter's long name, so tunings use the stored list
    // name. So does a control without a parameter.
    const std::string name = getPresetKind() == ModulePresetList::kKindTunings || !p ? listName : p->longName;
    bool wasAttached = false;
    if (auto* folders = dynamic_cast<AM_View_PresetManager*>(findNamed("_PresetFolders")))
    {
        // The name has to be set before binding, since bindPresetList takes no argument and the
        // tree knows its list by that name.
        folders->setListName(name);
        folders->bindPresetList();
        folders->invalidate();
    }
    if (auto* selector = dynamic_cast<AM_View_PresetSelector*>(findNamed("_ModulePresets")))
    {
        // Read before setPresetSaver, which attaches this saver and would make the answer true
        // every time.
        wasAttached = selector->hasPresetSaver(this);
        selector->setListName(name);
        selector->setPresetSaver(this);
        selector->invalidate();
    }
    if (AM_ViewControl* type = findNamed("_PresetType")) setLabelText(type, listName.c_str());
    // A click works as a toggle for each saver. A hidden pane is shown; a visible one is hidden if
    // it already belonged to this saver. If it belonged to another saver it stays open and now
    // shows this saver's list, so changing from one module to the next takes one click.
    if (clientPane)
    {
        if (!clientPane->isVisible(true))
            clientPane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        else if (wasAttached)
            clientPane->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    }
}

bool AM_View_PresetSaver::mouseEnter(const vec2&, const vec2&)
{
    if (!viewMan) return false;
    if (AM_InfoLine* line = viewMan->getInfoLine(1))
    {
        // Clears what the control under the pointer before may have left in the shared info line,
        // so that its parameter and second text do not stand beside this control's text.
        line->parameter = nullptr;
        line->setNameText("");
        const std::string text = getPresetKind() == ModulePresetList::kKindPresets ? "Save Preset" : listName;
        // At most 31 bytes are shown, cut at a whole character so that a long list name does not
        // end in a broken one.
        line->setValueText(cutUtf8(text, 31).c_str());
        line->secondaryText[0] = 0;
        viewMan->setInfoLineState(1, 1);
    }
    return false;
}

void AM_View_PresetSaver::mouseExited(const vec2&, const vec2&)
{
    if (!viewMan) return;
    if (AM_InfoLine* line = viewMan->getInfoLine(1))
    {
        // Both texts are emptied and the state set back to 0, undoing what mouseEnter put there.
        line->setNameText("");
        line->setValueText("");
        viewMan->setInfoLineState(1, 0);
    }
}

// --- save dialogs ----------------------------------------------------------------------

void AM_View_PresetSaver::saveNativePatch()
{
    // Whole patches belong to the list "Presets", so this does not look at the control's own list
    // name.
    ModulePresetList* list = findList("Presets");
    AM_ViewDialogService* service = viewMan ? viewMan->getDialogService() : nullptr;
    // Tested before the dialog opens, so the user is not asked for a name that could not be saved.
    if (!service || !libraryReady(list)) return;
    AM_ViewDialogService::Values values;
    // Two entries share the key "Name": the text proposed for the field and the greatest length it
    // accepts.
    values.insert(makeTextEntry("Name", list->proposeSaveName(list->getPresetName())));
    values.insert(makeSizeEntry("Name", static_cast<std::uint32_t>(list->maxNameLength)));
    // The answer arrives through the callback. It captures the list and not the control, and the
    // helpers it calls need no control either.
    service->showDialog("AM_View_PresetSaver.saveNativePatch", values,
                        [list](const std::string& button, const AM_ViewDialogService::Values& result)
                        {
                            if (button != "Save") return;
                            bool present = false;
                            const std::string name =
                                cleanDialogText(valueOf(result, AM_BrowserPaneTables::kNameTextKey, present));
                            // A name made of blanks or control codes is empty after cleaning and
                            // saves nothing.
                            if (present && !name.empty()) list->savePresetAs(name, false, false, nullptr);
                        });
}

void AM_View_PresetSaver::saveKPZPatch()
{
    ModulePresetList* list = findList("Presets");
    AM_ViewDialogService* service = viewMan ? viewMan->getDialogService() : nullptr;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!service || !vi || !libraryReady(list)) return;
    const AM_ParamInfo* author = vi->findParameter("PCore", "MetaA");
    const AM_ParamInfo* description = vi->findParameter("PCore", "MetaD");
    const AM_ParamInfo* usage = vi->findParameter("PCore", "MetaH");
    // A missing parameter gives a limit of 0. Its field is skipped again when the answer is
    // stored, so the dialog also works where one of the three parameters does not exist.
    const auto limit = [](const AM_ParamInfo* p)
    { return p && p->maxValue > 0.0f ? static_cast<std::uint32_t>(p->maxValue) : 0u; };
    // The old texts are read before the dialog opens and kept in the callback, because they are
    // needed again if the save fails.
    const std::string oldAuthor = parameterText(*vi, author);
    const std::string oldDescription = parameterText(*vi, description);
    const std::string oldUsage = parameterText(*vi, usage);
    AM_ViewDialogService::Values values;
    values.insert(makeTextEntry("Name", list->proposeSaveName(list->getPresetName())));
    values.insert(makeSizeEntry("Name", static_cast<std::uint32_t>(list->maxNameLength)));
    values.insert(makeTextEntry("Author", oldAuthor));
    values.insert(makeSizeEntry("Author", limit(author)));
    values.insert(makeTextEntry("Description", oldDescription));
    values.insert(makeSizeEntry("Description", limit(description)));
    values.insert(makeTextEntry("Usage", oldUsage));
    values.insert(makeSizeEntry("Usage", limit(usage)));
    service->showDialog(
        "AM_View_PresetSaver.saveKPZPatch", values,
        [list, vi, author, description, usage, oldAuthor, oldDescription,
         oldUsage](const std::string& button, const AM_ViewDialogService::Values& result)
        {
            if (button != "Save") return;
            bool present = false;
            const std::string name =
                cleanDialogText(valueOf(result, AM_BrowserPaneTables::kNameTextKey, present));
            // Checked before the fields are written, so an answer without a usable name leaves
            // author, description and usage as they were.
            if (name.empty()) return;
            const std::pair<const char*, const AM_ParamInfo*> fields[] = {
                {AM_BrowserPaneTables::kAuthorTextKey, author},
                {AM_BrowserPaneTables::kDescriptionTextKey, description},
                {AM_BrowserPaneTables::kUsageTextKey, usage}};
            // The texts are written to their parameters before the save, since savePresetAs
            // receives just the name. A field that came back empty is written as empty; one that
            // did not come back keeps its old text.
            for (const auto& [key, parameter] : fields)
            {
                const std::string text = valueOf(result, key, present);
                if (!present || !parameter) continue;
                const std::string cleaned = cleanDialogText(text);
                setParameterText(*vi, parameter, cleaned);
            }
            // A failed save puts all three texts back, so the running patch does not keep a
            // description that was never stored with it.
            if (!list->savePresetAs(name, false, false, nullptr))
            {
                setParameterText(*vi, usage, oldUsage);
                setParameterText(*vi, description, oldDescription);
                setParameterText(*vi, author, oldAuthor);
            }
        });
}

void AM_View_PresetSaver::saveModule()
{
    const AM_ParamInfo* p = presetParameter();
    AM_ViewDialogService* service = viewMan ? viewMan->getDialogService() : nullptr;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    ModulePresetList* list = p ? findList(p->longName) : nullptr;
    if (!service || !vi || !list) return;
    const std::string text = parameterText(*vi, p);
    // Stored on the list now, because the callback captures the list and not the parameter the
    // name belongs to.
    list->nameParameter = p->ParamID;
    // The placeholder is filled after translation, so a translated text can put the module's name
    // at any position.
    const std::string title =
        replaceNamed(AM_Locale::getString(viewMan->getRuntime().locale.get(), "{moduleName} settings"),
                     "moduleName", list->getName());
    AM_ViewDialogService::Values values;
    values.insert(makeTextEntry("Title", title));
    values.insert(makeTextEntry("Name", list->proposeSaveName(text)));
    values.insert(makeSizeEntry("Name", static_cast<std::uint32_t>(list->maxNameLength)));
    // The proposed name starts from the text the parameter holds, not from the patch name, and
    // saving goes to saveModulePreset, which stores this one module instead of a whole patch.
    service->showDialog("AM_View_PresetSaver.saveModule", values,
                        [list](const std::string& button, const AM_ViewDialogService::Values& result)
                        {
                            if (button != "Save") return;
                            bool present = false;
                            const std::string name =
                                cleanDialogText(valueOf(result, AM_BrowserPaneTables::kNameTextKey, present));
                            if (!name.empty()) list->saveModulePreset(name);
                        });
}

// --- menus -----------------------------------------------------------------------------

AM_Menu::Menu AM_View_PresetSaver::buildFormatMenu()
{
    AM_Menu::Menu menu(viewMan);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // Without a format parameter the menu stays empty, the tag and state entries included.
    const AM_ParamInfo* form = getPort(kPortFormat)->parameter >= 0 ? getParamInfo(kPortFormat) : nullptr;
    if (!vi || !form) return menu;
    const std::int32_t current = vi->getPresetFormat();
    ModulePresetList* presets = findList("Presets");
    // NKS files can be offered only where the user's NKS preset folder may be written.
    const bool nks = presets && presets->getNksPresetPath("probe").has_value();
    // The maximum belongs to the range: with a maxValue of 3 the loop offers the values 0, 1, 2
    // and 3. Each label is the text the interface shows for that value.
    for (std::int32_t v = 0; static_cast<float>(v) <= form->maxValue; ++v)
    {
        AM_View_Interface::ValueString shown;
        vi->getParameterDisplayForValue(shown, form->ParamID, static_cast<float>(v), 0);
        const std::string label = shown.value;
        if ((label == "nksf" || label == "nksfx") && !nks) continue;
        // The value is captured by copy, so each entry keeps its own number. The choice goes both
        // to the port and to the interface, whose format the next plain click reads.
        AM_Menu::Action* action =
            menu.addAction(label, true,
                           [this, v]
                           {
                               const float value = static_cast<float>(v);
                               setAndSendParameterValue(kPortFormat, &value);
                               if (AM_View_Interface* i = viewMan ? viewMan->getViewInterface() : nullptr)
                                   i->setPresetFormat(v);
                           });
        // All formats can carry a check mark, and the one the interface reports as current has it,
        // so the entries read as a group of alternatives.
        action->setFlags(action->getFlags() | AM_Menu::Action::kCheckable |
                         (v == current ? AM_Menu::Action::kChecked : 0u));
    }
    ModulePresetList* list = findList(listName);
    // The entry depends on the pane's present state. Closing is possible at any time, while
    // opening waits for an idle library.
    if (AM_ViewControl* tags = findNamed("TagPane"); tags && list)
    {
        menu.addSeparator();
        if (tags->isVisible(true))
            menu.addAction("Close Tags", [tags] { tags->setVisibleInLayers(false, 0xFFFFFFFFu, false); });
        else
            menu.addAction("Tag this Patch", [tags] { tags->setVisibleInLayers(true, 0xFFFFFFFFu, false); })
                ->setEnabled(libraryReady(list));
    }
    if (viewMan->getPluginDescription().productName == std::string(kStateModule))
    {
        menu.addAction("Copy current settings to Clipboard", [this] { copyStateToClipboard(); });
        AM_Clipboard::KeyQuery text;
        // The same format number that copyStateToClipboard writes, so the entry is enabled when
        // the clipboard holds an item of that kind.
        text.formatKeys = {24};
        const auto paste = viewMan->getPasteSession();
        menu.addAction("Load settings from Clipboard", [this] { menuCommand_LoadPresetFromClipBoard(); })
            ->setEnabled(paste && paste->clipboard().items.findFirst(text) != nullptr);
    }
    return menu;
}

bool AM_View_PresetSaver::showFormatMenu(const vec2& point, std::uint32_t modifiers)
{
    // The view manager needs no test here, because playMouseDown has returned already if there is
    // none.
    AM_Menu::Menu menu = buildFormatMenu();
    viewMan->showMenuAt(point, modifiers, menu);
    return true;
}

std::string AM_View_PresetSaver::presetMenuText(ModulePresetList& list,
                                                const std::vector<PresetListItem*>& items, std::size_t index)
{
    const auto nameOf = [&](std::size_t i)
    {
        // An item without a display name falls back to the name of its library entry, if it has
        // one.
        const PresetListItem& item = *items[i];
        return item.displayName.empty() && item.entry ? item.entry->name : item.displayName;
    };
    const std::string name = nameOf(index);
    // Only the neighbours are compared, which finds equal names because they stand next to each
    // other in a list ordered by name. In "Bass", "Bass", "Lead" the first two are twins and get a
    // folder added, while "Lead" stays plain.
    const bool twin =
        (index > 0 && nameOf(index - 1) == name) || (index + 1 < items.size() && nameOf(index + 1) == name);
    if (!twin) return name;
    const auto& children = list.getRoot().getChildren();
    // The folder tag needs the directories the presets come from, and the merged folder directly
    // under the root knows them. Without it the plain name is used.
    auto* top = children.empty() ? nullptr : dynamic_cast<PresetMergedFSFolder*>(children.front().get());
    if (!top)
    {
        AM_STD::logPrintf("ERROR: Could not find root path for module");
        return name;
    }
    const std::filesystem::path full(items[index]->getFullPath());
    for (const std::u16string& root : top->getRootPaths())
    {
        // The comparison is made on the path text alone and does not touch the disk. An empty
        // result or one that begins with ".." means the preset does not lie under this root, so
        // the next root is tried.
        const std::filesystem::path relative =
            full.parent_path().lexically_relative(std::filesystem::path(root));
        if (relative.empty() || relative.native().starts_with("..")) continue;
        // "." means that the preset lies directly in the root, where there is no folder to name.
        if (relative == ".") return name;
        // The first folder below the root is enough to tell twins apart at a glance: with root
        // /presets, the file /presets/Warm/Soft/Bass.x is listed as "Bass [Warm]".
        return name + " [" + AM_STD::wideToUtf8(relative.begin()->u16string()) + "]";
    }
    return name;
}

namespace
{
using PathCallback = std::function<void(const std::u16string&)>;

bool addFolderPresetActions(AM_Menu::Menu& menu, ModulePresetList& list, PresetFolder* folder,
                            const PathCallback& callback)
{
    // A folder's items can be read only after the list shows that folder, so building a menu moves
    // the list about. Callers put the shown folder back afterwards.
    list.showFolder(folder, false);
    const std::vector<PresetListItem*> items = list.getItemList();
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        // The path is copied into the action instead of the item pointer, because the list goes on
        // to show other folders before the user picks an entry.
        const std::u16string path = items[i]->getFullPath();
        menu.addAction(AM_View_PresetSaver::presetMenuText(list, items, i), true,
                       [callback, path] { callback(path); });
    }
    return !items.empty();
}

// The folder's sub-folders that hold presets as sub-menus (a separator first when the menu
// holds entries already, and one after them), then the folder's own presets; true when it
// added any.
bool addFolderMenus(AM_Menu::Menu& menu, ModulePresetList& list, PresetFolder* top,
                    const PathCallback& callback, bool hadEntries)
{
    bool separated = false;
    bool anySubMenu = false;
    // Direct children alone are visited; there is no descent into deeper levels.
    for (const auto& child : top->getChildren())
    {
        // The child is shown first just to learn whether it holds presets, so that an empty folder
        // does not leave an empty sub-menu.
        list.showFolder(child.get(), false);
        if (list.getItemList().empty()) continue;
        if (!separated) menu.addSeparator();
        separated = true;
        AM_Menu::Menu sub(menu.getViewMan(), child->getName(), true);
        addFolderPresetActions(sub, list, child.get(), callback);
        menu.addSubMenu(std::move(sub));
        anySubMenu = true;
    }
    // Sets the folder's own presets apart from what is above them. With sub-menus one separator
    // follows them; without any, one is added if the list had entries before; with neither there
    // is none.
    if (anySubMenu || (hadEntries && !separated)) menu.addSeparator();
    // The call has to stand on the left: with anySubMenu first, the short circuit would leave out
    // the folder's own presets as soon as one sub-menu existed.
    return addFolderPresetActions(menu, list, top, callback) || anySubMenu;
}

void addModulePresetMenus(AM_Menu::Menu& menu, ModulePresetList& list, const PathCallback& callback)
{
    // Read before the walk starts, because each folder visited replaces the items the list holds.
    const bool hadEntries = !list.getItemList().empty();
    // Building walks the folders; the list shows the folder it showed before afterwards.
    const std::u16string shown = list.getShownFolderPath();
    const auto& rootChildren = list.getRoot().getChildren();
    if (rootChildren.size() == 1)
        addFolderMenus(menu, list, rootChildren.front().get(), callback, hadEntries);
    else
    {
        // A list over several domains ("Local", "User"): each domain that holds presets is
        // a sub-menu of its own, built as a single top folder is.
        bool separated = false;
        for (const auto& domain : rootChildren)
        {
            AM_Menu::Menu sub(menu.getViewMan(), domain->getName(), true);
            // A domain without presets returns false and its sub-menu is dropped, so the separator
            // is added when the first filled domain turns up.
            if (!addFolderMenus(sub, list, domain.get(), callback, false)) continue;
            if (!separated && hadEntries) menu.addSeparator();
            separated = true;
            menu.addSubMenu(std::move(sub));
        }
    }
    // The folder is found again by its path and not through a kept pointer. If the path no longer
    // leads to a folder, the list stays at the last one visited.
    if (PresetFolder* before = list.folderAt(shown)) list.showFolder(before, false);
}
} // namespace

void AM_View_PresetSaver::addModulePresets(AM_Menu::Menu& menu, ModulePresetList& list,
                                           const std::function<void(const std::u16string&)>& callback)
{
    // Makes the file-local builder available to other controls; the callback receives the path of
    // the preset the user picks.
    addModulePresetMenus(menu, list, callback);
}

AM_Menu::Menu AM_View_PresetSaver::buildContextMenu()
{
    AM_Menu::Menu menu(viewMan);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return menu;
    // Paste is listed at all times but enabled just while the clipboard holds something that fits
    // this module.
    if (canCopyPaste)
    {
        menu.addAction("Copy", [this] { copy(); });
        ModulePresetList* list = findList(listName);
        menu.addAction("Paste", [this] { paste(); })
            ->setEnabled(list && list->viewMan() &&
                         ModulePresetClipboard::canPasteModulePreset(*list->viewMan(), *vi, moduleName));
    }
    const AM_ParamInfo* p = presetParameter();
    // Saving settings is offered for module presets: not for whole patches, not for tunings and
    // not where the skin has switched it off.
    if (p && listName != "Presets" && std::strcmp(p->longName, "Tuning") != 0 && canSave)
    {
        const std::string text =
            replaceNamed(AM_Locale::getString(viewMan->getRuntime().locale.get(), "Save {name} settings"),
                         "name", p->longName);
        menu.addAction(text, true, [this] { saveModule(); });
    }
    // The English locale shows the key with the file manager's name, the Linux stand-in for "Finder".
    if (!listName.empty()) menu.addAction("Show in Finder", [this] { revealPresetLocation(); });
    if (ModulePresetList* list = findList(listName))
    {
        // Puts the list on its default folder before the walk, so this is the folder that
        // addModulePresetMenus remembers and returns to.
        list->showFolder(&list->getRoot(), false);
        list->selectDefaultFolder(false);
        // Loading a file does not go through the preset port, so the name is sent separately,
        // taken from the file name without its extension.
        addModulePresetMenus(menu, *list,
                             [this, list](const std::u16string& path)
                             {
                                 list->loadPresetPath(path);
                                 setStringParameterText(stemOf(path));
                             });
    }
    if (getPort(kPortLockable)->parameter >= 0)
    {
        menu.addSeparator();
        addMidiLearnMenuEntries(menu);
    }
    return menu;
}

bool AM_View_PresetSaver::showContextMenu(const vec2& point, std::uint32_t modifiers)
{
    // As with the format menu, playMouseDown has already made sure that a view manager exists.
    AM_Menu::Menu menu = buildContextMenu();
    viewMan->showMenuAt(point, modifiers, menu);
    return true;
}

// --- clipboard -------------------------------------------------------------------------

std::string AM_View_PresetSaver::makeStateClipboardText(const std::string& presetName,
                                                        const std::vector<char>& state)
{
    // The text is one header line followed by the state. The name "Bass" gives "#pgm=Bass", a line
    // feed and the state text; the limit applies to the header before the line feed is added.
    std::string text = cutUtf8("#pgm=" + presetName, kHeaderLineMax);
    text.push_back('\n');
    // The state counts as text and ends at its first zero byte, or at the end of the buffer if
    // there is none.
    text.append(state.data(), strnlen(state.data(), state.size()));
    return text;
}

std::optional<AM_View_PresetSaver::ParsedStateText>
AM_View_PresetSaver::parseStateClipboardText(const std::string& text)
{
    // Text shorter than the header cannot be a copied state; the caller logs this and loads
    // nothing.
    if (text.size() < kHeaderLength) return std::nullopt;
    ParsedStateText parsed;
    parsed.stateStart = kHeaderLength;
    if (text.compare(0, kHeaderLength, "#pgm=") == 0)
    {
        // Without a line feed find returns npos, and the minimum turns that into the end of the
        // text. In "#pgm=Bass" with a state behind it the line feed is at 9, so the name is the 4
        // bytes from position 5.
        const std::size_t end = std::min(text.find('\n', kHeaderLength), text.size());
        const std::size_t length = std::min(end - kHeaderLength, kReportedNameMax);
        parsed.name = cutUtf8(text.substr(kHeaderLength, length), kReportedNameMax);
        parsed.stateStart = kHeaderLength + length;
    }
    return parsed;
}

void AM_View_PresetSaver::copyStateToClipboard()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    std::vector<char> state;
    // Asks for the one module's state; swapModuleSettings passes null in the same place to get the
    // whole state.
    vi->getStateInfo(state, kStateModule);
    const std::string name = vi->getCurrentPresetName("Presets");
    AM_Clipboard::Item item;
    item.setString(makeStateClipboardText(name, state), 24);
    if (auto session = viewMan->getCopySession()) session->add(std::move(item));
}

void AM_View_PresetSaver::menuCommand_LoadPresetFromClipBoard()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const auto session = viewMan ? viewMan->getPasteSession() : nullptr;
    if (!vi || !session) return;
    AM_Clipboard::KeyQuery query;
    query.formatKeys = {24};
    const AM_Clipboard::Item* item = session->clipboard().items.findFirst(query);
    // No item of this format ends the method silently, while an item with empty text is logged, as
    // the menu entry was enabled for it.
    const std::optional<std::string> text = item ? item->getText(24) : std::nullopt;
    if (!text) return;
    if (text->empty())
    {
        AM_STD::logPrintf("menuCommand_LoadPresetFromClipBoard -> clipboard is empty?");
        return;
    }
    const auto parsed = parseStateClipboardText(*text);
    if (!parsed)
    {
        AM_STD::logPrintf(
            "menuCommand_LoadPresetFromClipBoard -> the clipboard text is shorter than its header");
        return;
    }
    // The preset name changes only if the text had a header to take it from.
    if (parsed->name)
    {
        vi->presentPresetChanged();
        vi->setExternalPresetName(parsed->name->c_str());
    }
    const std::string state = text->substr(parsed->stateStart);
    vi->setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), kStateModule, 0);
}

bool AM_View_PresetSaver::copy()
{
    AM_STD::logPrintf("void AM_View_PresetSaver::copy()");
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    ModulePresetList* list = findList(listName);
    // The clipboard helper works on the view manager held by the list, not on this control's own,
    // so a list without one cannot copy.
    if (!vi || !list || !list->viewMan()) return false;
    return ModulePresetClipboard::copyModulePresetOf(*list->viewMan(), *vi, moduleName, displayText);
}

void AM_View_PresetSaver::paste()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    ModulePresetList* list = findList(listName);
    iAM_ViewMan* host = list ? list->viewMan() : nullptr;
    // Tested again although the menu entry was enabled by the same test, because the clipboard may
    // have changed while the menu was open.
    if (!vi || !host || !ModulePresetClipboard::canPasteModulePreset(*host, *vi, moduleName)) return;
    const auto name = ModulePresetClipboard::pasteModulePresetText(*host, *vi, moduleName, true);
    // A pasted preset without a name leaves the shown name alone.
    if (name && !name->empty()) setStringParameterText(*name);
}

void AM_View_PresetSaver::revealPresetLocation()
{
    if (listName.empty()) return;
    ModulePresetList* list = findList(listName);
    if (!list) return;
    if (!displayText.empty())
    {
        const std::vector<PresetListItem*> items = list->getItemList();
        // Searched from the end, so the last of several items with the same name wins. If its file
        // no longer exists the search stops, and the save folder is opened instead.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
        {
            const std::u16string path = (*it)->getFullPath();
            if (stemOf(path) != displayText) continue;
            // The overload with an error code reports an unreadable path as not existing instead
            // of throwing.
            std::error_code error;
            if (std::filesystem::exists(std::filesystem::path(path), error))
            {
                AM_FilesystemSupport::revealInShell(std::filesystem::path(path));
                return;
            }
            break;
        }
    }
    // Reached when no name is shown, when the name is not among the items listed at the moment, or
    // when its file is gone.
    if (PresetFileFolder* folder = list->getSaveFolder())
    {
        std::error_code error;
        const std::filesystem::path directory(folder->getDirectory());
        if (std::filesystem::exists(directory, error)) AM_FilesystemSupport::revealInShell(directory);
    }
}

// --- drop ------------------------------------------------------------------------------

void AM_View_PresetSaver::dropVerdict(AM_DragDrop::DropQuery& query, AM_DragDrop::Session& session)
{
    // Starts from an empty answer. The early returns leave its text empty, which dropOver turns
    // into a refusal.
    query = AM_DragDrop::DropQuery{};
    ModulePresetList* list = findList(listName);
    if (!list) return;
    const ModulePresetListSource source(*list);
    AM_Clipboard::KeyQuery paths;
    paths.formatKeys = list->getClipboardTypes();
    const auto found = session.items.collectPaths(paths, nullptr);
    const auto all = session.items.filter(AM_Clipboard::KeyQuery{});
    // Takes a drag with exactly one item that gives exactly one path. The second count also
    // refuses a preset dragged together with something else, and the source test has to accept the
    // item for this list.
    if (found.size() != 1 || all.size() != 1 || all.front()->checkSource(source) != 0) return;
    if ((session.allowedEffects & AM_DragDrop::kUnpack) == 0)
    {
        session.chosenEffect = AM_DragDrop::kEffectNone;
        return;
    }
    session.chosenEffect = AM_DragDrop::kUnpack;
    query.effect = AM_DragDrop::kUnpack;
    query.count = 1;
    const std::string stem = stemOf(found.front());
    // The module text is filled in here, since it needs two values. The other two leave their
    // placeholder in place and hand its name and value over as the argument.
    switch (list->getModuleKind())
    {
    case ModulePresetList::kKindModulePresets:
        query.text = replaceNamed(replaceNamed(AM_Locale::getString(viewMan->getRuntime().locale.get(),
                                                                    "Load {module} Preset '{presetName}'"),
                                               "presetName", stem),
                                  "module", listName);
        break;
    case ModulePresetList::kKindTunings:
        query.text = "Load Tune File '{name}'";
        query.argumentName = "name";
        query.argumentValue = stem;
        break;
    case ModulePresetList::kKindPresets:
        query.text = "Load Preset '{presetName}'";
        query.argumentName = "presetName";
        query.argumentValue = stem;
        break;
    default:
        // dropOver catches this and replaces the effect set above with a refusal, so a list of
        // another kind ends as a refused drag.
        throw std::runtime_error("unsupported type");
    }
}

bool AM_View_PresetSaver::drop(AM_DragDrop::Session& session)
{
    ModulePresetList* list = findList(listName);
    if (!list) return false;
    const ModulePresetListSource source(*list);
    const auto paths = session.items.collectData(source);
    // Checked again on the data itself, as collecting it for the list's source is a separate step
    // from the path query the verdict used.
    if (paths.size() != 1) return false;
    const std::u16string path = paths.front();
    list->loadPresetPath(path);
    // The shown name is kept two bytes below the list's maximum: a maximum of 32 allows 30. The
    // test avoids a negative number, which would turn into a huge size.
    const std::size_t limit = list->maxNameLength > 2 ? static_cast<std::size_t>(list->maxNameLength - 2) : 0;
    setStringParameterText(cutUtf8(stemOf(path), limit));
    return true;
}

void AM_View_PresetSaver::dropOver(AM_DragDrop::RoutedDrop& routed)
{
    AM_DragDrop::DropQuery query;
    try
    {
        dropVerdict(query, routed.session);
    }
    catch (const std::exception& e)
    {
        // A list of a kind the saver cannot load takes nothing.
        AM_STD::logPrintf("ERROR(AM_View_PresetSaver::dropOver): %s", e.what());
        query = AM_DragDrop::refusingAnswer();
    }
    if (query.text.empty()) query = AM_DragDrop::refusingAnswer();
    // The answer goes to the routed drop as feedback, and its effect to the session, so the two
    // agree even after a refusal.
    routed.noteFeedback(query);
    routed.session.chosenEffect = query.effect;
}

void AM_View_PresetSaver::dropHere(AM_DragDrop::RoutedDrop& routed)
{
    // Only a drag the saver said yes to loads.
    dropOver(routed);
    if (routed.answer.effect == AM_DragDrop::kEffectNone) return;
    drop(routed.session);
}

// --- drawing and properties ------------------------------------------------------------

void AM_View_PresetSaver::draw(AM_Context& c)
{
    const AM_Rect b = bounds;
    // The clip keeps long text inside the bounds and is paired with popClip at the end, so an
    // early return between the two would leave it in force for whatever is drawn next.
    c.pushClip();
    c.intersectClip(b);
    // Painted from back to front: picture, background colour, border, text. Each part is left out
    // if the skin does not supply it.
    if (AM_Graphic* g = getGraphic(0)) g->paint(c, b, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* back = getColour(0))
    {
        c.setColour(back);
        c.fillRect(b);
    }
    if (AM_Colour* border = getColour(1))
    {
        c.setColour(border);
        // The stroke lies half on each side of its path, so moving the path in by 0.5 keeps it
        // inside. With x 10 and width 100 the path runs from 10.5 to 109.5 and the line covers 10
        // to 110.
        c.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 1.0f);
    }
    AM_Colour* text = getColour(2);
    // A patch saver has no parameter and so shows no text, just its picture, fill and border.
    if (text && presetParameter())
    {
        c.setFont(getFont());
        c.setFontSize(getFontSize());
        c.setColour(text);
        AM_Rect r = b;
        r.y += getFontVOffset();
        if (displayText.empty())
            AM_TextControl::drawAligned(c, "none", r, getFontAlignment(), getFontVAlignment(), getFontSize());
        else
            AM_TextControl::drawAligned(c, displayText.c_str(), r, textAlign, textVAlign, getFontSize());
    }
    c.popClip();
}

void AM_View_PresetSaver::outputProperties(std::FILE* file)
{
    AM_FontControl::outputProperties(file);
    // The pane is written by name, since setProperty finds it again by searching for that name.
    if (clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", getName(),
                     clientPane->getName());
}

void AM_View_PresetSaver::setProperty(const char* name, std::int32_t index, const char* value)
{
    AM_FontControl::setProperty(name, index, value);
    // The pane has to exist in the view when this runs, otherwise the pointer becomes null. A null
    // value detaches the pane.
    if (name && std::strcmp(name, "clientpane") == 0) clientPane = value ? findNamed(value) : nullptr;
}

std::int32_t AM_View_PresetSaver::describeProperties(AM_View_Property* records)
{
    // The three options go behind the records of the base class, so the array needs room for both,
    // and the returned count covers both.
    std::int32_t n = AM_FontControl::describeProperties(records);
    records[n++] = yesNoProperty("openBrowserOption", &openBrowserOption, true);
    records[n++] = yesNoProperty("canCopyPaste", &canCopyPaste, true);
    records[n++] = yesNoProperty("canSave", &canSave, true);
    return n;
}

// --- module swap -----------------------------------------------------------------------

std::string AM_View_PresetSaver::getProviderName()
{
    return getName();
}

std::string AM_View_PresetSaver::moduleFamilyKey(const char* shortName)
{
    std::string key = shortName ? shortName : "";
    // Trailing digits and spaces go, so numbered modules of one kind share a key: "Env 12" and
    // "Env 3" both give "Env". A null name gives an empty key.
    while (!key.empty() && (std::isdigit(static_cast<unsigned char>(key.back())) || key.back() == ' '))
        key.pop_back();
    return key;
}

std::optional<std::pair<const AM_ModuleTableEntry*, const AM_ModuleTableEntry*>>
AM_View_PresetSaver::findSwapPartner(AM_View_Interface& vi, const AM_ModuleTableEntry& module,
                                     std::int32_t listedId)
{
    const AM_ModuleTableEntry* a = vi.getModuleInfo(listedId);
    if (!a) return std::nullopt;
    const std::string key = moduleFamilyKey(a->shortName);
    for (const std::int16_t e : module.members)
    {
        if (e == -1) break;
        // Considering only higher ids yields each pair once, seen from its lower member. With two
        // modules of one family at ids 5 and 6, id 5 finds 6 and id 6 finds nothing.
        if (e <= listedId) continue;
        const AM_ModuleTableEntry* b = vi.getModuleInfo(e);
        if (b && moduleFamilyKey(b->shortName) == key) return std::make_pair(a, b);
    }
    return std::nullopt;
}

void AM_View_PresetSaver::ensureModulePresetList(const AM_ModuleTableEntry& module, std::uint64_t limit)
{
    // The view manager and its interface have to exist; getActions tests both before calling.
    AM_View_Interface* vi = viewMan->getViewInterface();
    if (vi->findModulePresetList(module.longName)) return;
    AM_View_Interface::PresetListRequest request;
    request.name = module.longName;
    request.key = module.shortName;
    request.kind = ModulePresetList::kKindModulePresets;
    // The limit is the maxValue of the saver's own preset parameter, used for both partners on the
    // footing that modules of one family have equal name sizes.
    request.count = static_cast<std::int32_t>(limit);
    vi->createModulePresetList(request);
}

namespace
{
// A button action that holds its own copies of the two module entries, and so does not rely on the
// table lookup that supplied them.
class SwapModule final : public View_ButtonAction
{
public:
    SwapModule(View_AbstractButtonActionProvider* provider, const std::string& name,
               const AM_ModuleTableEntry& a, const AM_ModuleTableEntry& b)
        : View_ButtonAction(provider, name.c_str(), false), moduleA(a), moduleB(b)
    {
    }
    void trigger(View_ButtonActionClient* client) override
    {
        auto* control = dynamic_cast<AM_ViewControl*>(client);
        AM_ViewMan* vm = control ? control->getViewMan() : nullptr;
        if (!vm) return;
        // Holding Shift switches remapping off: the settings change places, but modulation that
        // points at one module stays with it.
        AM_View_PresetSaver::swapModuleSettings(*vm, moduleA, moduleB, !vm->getShiftKey().isPressed());
    }
    AM_ModuleTableEntry moduleA;
    AM_ModuleTableEntry moduleB;
};

bool isModulationTarget(const AM_ParamInfo& p)
{
    // This flag rules a parameter out before the others are looked at. Otherwise either of two
    // routes is enough: a float marked as a modulation target, or a parameter that is automatable
    // and can be modulated by the host.
    if (p.flags2 & kParam2_CoreAutomatable) return false;
    return (p.kindLow() == kParamKind_Float && (p.flags & kParam_ModTarget)) ||
           ((p.flags2 & kParam2_HostModulatable) && (p.flags & kParam_Automatable));
}
} // namespace

void AM_View_PresetSaver::getActions(std::vector<View_ButtonAction*>& list)
{
    std::uint64_t limit = 0;
    const AM_ParamInfo* p = presetParameter();
    bool current = false;
    if (p)
    {
        limit = p->maxValue > 0.0f ? static_cast<std::uint64_t>(p->maxValue) : 0;
        // The actions are rebuilt when the connected parameter has changed since the last call;
        // for the same parameter the existing ones are handed out again. Without a parameter they
        // are rebuilt on each call.
        current = p->ParamID == lastSwapParameterId;
        lastSwapParameterId = p->ParamID;
    }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!current && vi)
    {
        // Removes the pairs of the previous module first, or they would stay in the list beside
        // the new ones.
        deleteAllActions();
        const AM_ModuleTableEntry* m = moduleName.empty() ? nullptr : vi->getModuleByName(moduleName);
        if (m)
            for (const std::int16_t d : m->members)
            {
                // The member table has a fixed size, and -1 marks the end of its used part.
                if (d == -1) break;
                const auto pair = findSwapPartner(*vi, *m, d);
                if (!pair) continue;
                // Both partners get a preset list if they have none yet, under their long names,
                // just as connecting a preset port would have made them.
                ensureModulePresetList(*pair->first, limit);
                ensureModulePresetList(*pair->second, limit);
                char name[96];
                // A longer name is cut to 95 characters and still terminated.
                std::snprintf(name, sizeof name, "Swap %s with %s", pair->first->shortName,
                              pair->second->shortName);
                addOwnedAction(new SwapModule(this, name, *pair->first, *pair->second));
            }
    }
    View_AbstractButtonActionProvider::getActions(list);
}

void AM_View_PresetSaver::swapModuleSettings(AM_ViewMan& viewMan, const AM_ModuleTableEntry& a,
                                             const AM_ModuleTableEntry& b, bool remap)
{
    AM_View_Interface* vi = viewMan.getViewInterface();
    if (!vi) return;
    std::vector<char> textA, textB;
    // Both states are read before either is written. Writing one first would make the second read
    // return settings that had already been swapped, and both modules would end up alike.
    vi->getStateInfo(textA, a.longName);
    vi->getStateInfo(textB, b.longName);
    // One undo step holds the whole state from before, so that both modules come back.
    iAM_ViewMan::StateUndo before;
    vi->getStateInfo(before.state, nullptr);
    const auto capture = [vi]
    {
        iAM_ViewMan::StateUndo s;
        vi->getStateInfo(s.state, nullptr);
        return s;
    };
    // Takes the two entries by value, because the undo step lives on after this call and its
    // references would be gone. Setting the state is followed by a resend of both modules, the
    // same as after the swap itself.
    const auto restore = [vi, a, b](const iAM_ViewMan::StateUndo& s)
    {
        vi->setStateInfo(s.state.data(), static_cast<std::int32_t>(s.state.size()), nullptr, 0);
        vi->resendModuleParameters(a.moduleIndex, false);
        vi->resendModuleParameters(b.moduleIndex, false);
    };
    // Registered with the state taken before the first write below; once the settings have been
    // exchanged it could no longer be read.
    viewMan.addUndo(new AM_ViewControl_StateUndo(std::move(before), capture, restore, {}));
    vi->setStateInfo(textB.data(), static_cast<std::int32_t>(textB.size()), a.longName, 0);
    vi->setStateInfo(textA.data(), static_cast<std::int32_t>(textA.size()), b.longName, 0);
    if (remap)
    {
        // Collected in ascending order of index, so front() is each module's first modulation
        // target.
        std::vector<std::int32_t> inA, inB;
        const std::int32_t count = vi->getNumParams(false);
        for (std::int32_t i = 0; i < count; ++i)
            if (const AM_ParamInfo* p = vi->getParamInfo(i, false); p && isModulationTarget(*p))
            {
                if (p->ownerIndex == a.moduleIndex) inA.push_back(i);
                if (p->ownerIndex == b.moduleIndex) inB.push_back(i);
            }
        if (!inA.empty() && !inB.empty())
        {
            // One offset serves all targets, which relies on both modules having their targets in
            // the same arrangement. With targets 10 to 12 in a and 40 to 42 in b the offset is 30:
            // a reference to 11 becomes 41 and one to 42 becomes 12.
            const std::int32_t offset = inB.front() - inA.front();
            const auto contains = [](const std::vector<std::int32_t>& v, std::int32_t x)
            { return std::find(v.begin(), v.end(), x) != v.end(); };
            for (std::int32_t i = 0; i < count; ++i)
            {
                const AM_ParamInfo* p = vi->getParamInfo(i, false);
                // A parameter of this kind holds the index of another parameter as its value; a
                // negative value refers to none. References to targets outside the two modules are
                // left unchanged.
                if (!p || p->kindLow() != kParamKind_ParamRef) continue;
                const auto v = static_cast<std::int32_t>(vi->getParameterValue(i, false));
                if (v < 0) continue;
                float moved = 0.0f;
                if (contains(inA, v))
                    moved = static_cast<float>(v + offset);
                else if (contains(inB, v))
                    moved = static_cast<float>(v - offset);
                else
                    continue;
                // Each reference is visited once and moved at most once, so one sent from a to b
                // is not sent back by the second branch.
                vi->view_setParameter(i, &moved);
            }
        }
    }
    // Comes last, so that what is sent out for both modules is the settings after the swap and the
    // remapping.
    vi->resendModuleParameters(a.moduleIndex, false);
    vi->resendModuleParameters(b.moduleIndex, false);
}
