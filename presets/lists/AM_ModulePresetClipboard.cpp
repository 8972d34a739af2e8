/*
 * Carries one module's settings over the clipboard as preset text that the engine writes and
 * reads. Copying puts a single item there that holds the text under two keys, next to keys that
 * tell where it came from. Detection reads the module type back from such an item or from the
 * header of plain text, and the paste check compares it with the target module. Pasting looks up
 * the target again, records the undo state first and then loads, and the engine republishes the
 * module's parameters once at the end.
 */
#include "presets/lists/AM_ModulePresetClipboard.h"

#include <cctype>
#include <filesystem>
#include <vector>

#include "AM_Files/AM_FileView.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "ObjectLibrary/iAM_ViewMan.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "presets/manager/AM_PresetCompatibility.h"
#include "presets/manager/AM_PresetFileType.h"
#include "presets/manager/AM_PresetManagerNames.h"

namespace ModulePresetClipboard
{

namespace
{

// Both pointers are borrowed. The module can be found while its list is not, so callers test the
// two of them.
struct FoundModule
{
    const AM_ModuleTableEntry* module = nullptr;
    ModulePresetList* list = nullptr;
};

FoundModule findModule(iAM_View_Interface& plugIn, std::string_view shortName)
{
    FoundModule found;
    found.module = plugIn.getModuleByName(shortName);
    if (!found.module) return found;
    // The short name is a fixed array that may be filled to its end without a terminating zero, so
    // its length is bounded by the array's size.
    const std::string name(found.module->shortName, strnlen(found.module->shortName, sizeof found.module->shortName));
    found.list = plugIn.findModulePresetList(name.c_str());
    // The list may be known by the caller's spelling and not by the table's, so that one is tried
    // second.
    if (!found.list) found.list = plugIn.findModulePresetList(std::string(shortName).c_str());
    return found;
}

// A present (not promised) entry of the key.
const AM_Clipboard::Entry* presentEntry(const AM_Clipboard::Item& item, std::int32_t key)
{
    return item.findEntry({0, false, {key}, false, true});
}

// Text from elsewhere is taken when this product, or one whose presets it reads, made it.
std::optional<std::string> acceptedTextModule(iAM_ViewMan& viewMan, const std::string& text)
{
    std::string module, product;
    if (!AM_Parser::scanHeaderKeys(text, module, product)) return std::nullopt;
    if (module.empty()) return std::nullopt;
    // Logged before the product is compared, so text that is then refused for its product leaves a
    // note too.
    AM_STD::logFormatted("Note: Found text with module preset type '{}' of product '{}' in clipboard", module, product);
    if (!AM_Presets::productMatches(viewMan.productName(), product)) return std::nullopt;
    return module;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which the
// bytes of non-ASCII text can have where char is signed.
std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Hands one entry's value to the module; false when it held nothing to hand over.
bool loadEntry(iAM_View_Interface& plugIn, const ModulePresetList& list, const AM_Clipboard::Item& item,
               const AM_Clipboard::Entry& entry, std::string& name)
{
    const std::string moduleName = list.getName();
    const auto hand = [&](const char* data, std::size_t size) {
        plugIn.setStateInfo(data, static_cast<std::int32_t>(size), moduleName.c_str(), 0);
    };
    const auto presetName = item.getText(kPresetName);
    // Text, raw bytes and a file path each reach the engine as a pointer and a size. Another kind
    // of value returns false and leaves the name as it was.
    if (const auto* text = std::get_if<std::string>(&entry.value))
        hand(text->data(), text->size());
    else if (const auto* bytes = std::get_if<AM_Clipboard::Bytes>(&entry.value))
        hand(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    else if (const auto* path = std::get_if<AM_Clipboard::WidePath>(&entry.value))
    {
        const std::filesystem::path file = AM_STD::pathOfWide(*path);
        // The view has to live until the engine call returns, since the call gets a pointer into
        // the mapping. An empty view still counts as loaded.
        const AM_FileView::Buffer view = AM_FileView::createFileMapView(file);
        // A file that cannot be mapped hands over no bytes.
        hand(view.empty() ? "" : view.text().data(), view.empty() ? 0 : view.text().size());
        // The name stored with the item wins over the file's stem; without one, "Pluck.kpz" gives
        // "Pluck".
        name = presetName.value_or(file.stem().string());
        return true;
    }
    else
        return false;
    name = presetName.value_or(std::string());
    return true;
}

// Has to run before the first value is loaded, or the record would already hold the pasted state.
// The closures keep a bare pointer to the engine, which must outlive the undo record.
void pushWholeStateUndo(iAM_ViewMan& viewMan, iAM_View_Interface& plugIn)
{
    iAM_ViewMan::StateUndo record;
    plugIn.getStateInfo(record.state, "Presets");
    iAM_View_Interface* engine = &plugIn;
    // A paste changes only the module's values, not the preset's name or folder, so the
    // state after it is the engine's state alone.
    auto captureAfter = [engine] {
        iAM_ViewMan::StateUndo after;
        engine->getStateInfo(after.state, "Presets");
        return after;
    };
    viewMan.addStateUndo(std::move(record), captureAfter, [engine](const iAM_ViewMan::StateUndo& r) {
        engine->setStateInfo(r.state.data(), static_cast<std::int32_t>(r.state.size()), "Presets", 0);
    });
}

} // namespace

// Also returns true without a view manager or an engine, in which case the clipboard keeps what it
// had.
bool copyModulePreset(ModulePresetList& list, const std::optional<std::string>& presetName)
{
    iAM_ViewMan* viewMan = list.viewMan();
    iAM_View_Interface* plugIn = list.plugIn();
    if (!viewMan || !plugIn) return true;
    std::vector<char> state;
    plugIn->getStateInfo(state, list.getName().c_str());
    std::string text(state.begin(), state.end());
    AM_Clipboard::Item item;
    item.setString(text, kModulePreset);
    AM_Presets::fromList(item, list);
    item.setString(list.getKey(), kShortModuleName);
    // An empty name is not stored, so a paste treats it just like a missing one.
    if (presetName && !presetName->empty()) item.setString(*presetName, kPresetName);
    // The move comes last because the module preset entry above needs the text before it is given
    // away.
    item.setString(std::move(text), kText);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    viewMan->copyToClipboard(std::move(items));
    return true;
}

// The view manager passed in is not read, because the list found by name brings its own.
bool copyModulePresetOf(iAM_ViewMan&, iAM_View_Interface& plugIn, std::string_view moduleShortName,
                        const std::optional<std::string>& presetName)
{
    const FoundModule found = findModule(plugIn, moduleShortName);
    if (!found.module || !found.list) return false;
    return copyModulePreset(*found.list, presetName);
}

std::optional<std::string> detectModulePresetText(iAM_ViewMan& viewMan)
{
    const std::optional<AM_Clipboard::Items> content = viewMan.clipboardContent();
    if (!content) return std::nullopt;
    // The pointers lead into content, which must stay in scope while they are used. The loop
    // overwrites them, so the last fitting item of each kind is the one examined.
    const AM_Clipboard::Item* presetItem = nullptr;
    const AM_Clipboard::Item* textItem = nullptr;
    for (const AM_Clipboard::Item& item : content->items())
    {
        // An item whose module preset is only promised is passed over whole.
        if (item.findEntry({0, false, {kModulePreset}, true, true})) continue;
        if (presentEntry(item, kModulePreset)) presetItem = &item;
        if (presentEntry(item, kText)) textItem = &item;
    }
    try
    {
        // An item with a module preset settles the answer: when it is refused, the plain text is
        // not looked at.
        if (presetItem)
        {
            const auto module = presetItem->getText(kShortModuleType);
            if (!module) return std::nullopt;
            const auto product = presetItem->getText(kProduct);
            const auto plugInName = presetItem->getText(kSubProduct);
            // Just a product or plug-in name that is present and differs refuses the item; a
            // missing one is accepted.
            if (product && *product != viewMan.productName()) return std::nullopt;
            if (plugInName && *plugInName != viewMan.plugInName()) return std::nullopt;
            return module;
        }
        if (textItem)
            if (const auto text = textItem->getText(kText); text && !text->empty())
                return acceptedTextModule(viewMan, *text);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: could not read the clipboard's module preset - {}", std::string(e.what()));
    }
    return std::nullopt;
}

bool canPasteModulePreset(iAM_ViewMan& viewMan, iAM_View_Interface& plugIn, std::string_view moduleShortName)
{
    const FoundModule found = findModule(plugIn, moduleShortName);
    if (!found.module || !found.list) return false;
    const auto module = detectModulePresetText(viewMan);
    if (!module) return false;
    // Both sides are upper-cased first, so "Envelope" and "ENVELOPE" agree.
    if (AM_PresetManager::sameModuleFolderName(upper(*module), upper(found.list->getModuleFolderName()))) return true;
    // Plain preset text names its module by the short name ("#cm=ENV1" reads "ENV"), while
    // items copied from a list carry the list's folder name ("Envelope"): either fits.
    const std::string shortName(found.module->shortName, strnlen(found.module->shortName, sizeof found.module->shortName));
    return upper(*module) == upper(AM_PresetManager::mapEnvelopeName(shortName));
}

std::optional<std::string> pasteModulePresetText(iAM_ViewMan& viewMan, iAM_View_Interface& plugIn,
                                                 std::string_view moduleShortName, bool undo)
{
    const FoundModule found = findModule(plugIn, moduleShortName);
    if (!found.module || !found.list) return std::nullopt;
    const std::optional<AM_Clipboard::Items> content = viewMan.clipboardContent();
    if (!content) return std::nullopt;
    // The record is pushed before it is known whether something will load, so a call without a
    // fitting clipboard still adds an undo step.
    if (undo) pushWholeStateUndo(viewMan, plugIn);

    std::optional<std::string> name;
    // Just a buffer: the result is set from it after a load succeeded, which keeps an empty name
    // apart from no paste.
    std::string loadedName;
    try
    {
        for (const AM_Clipboard::Item& item : content->items())
            if (const AM_Clipboard::Entry* entry = presentEntry(item, kModulePreset))
                if (loadEntry(plugIn, *found.list, item, *entry, loadedName)) name = loadedName;
        // Tests the optional and not its text, so a preset that came without a name also skips
        // this pass. An item from copyModulePreset holds both forms and would otherwise be loaded
        // twice.
        if (!name)
            for (const AM_Clipboard::Item& item : content->items())
                if (const AM_Clipboard::Entry* entry = presentEntry(item, kText))
                {
                    const auto text = item.getText(kText);
                    if (!text || !acceptedTextModule(viewMan, *text)) continue;
                    if (loadEntry(plugIn, *found.list, item, *entry, loadedName)) name = loadedName;
                }
    }
    catch (const std::exception& e)
    {
        // An exception ends the loading but keeps a name that was already set, so what did load is
        // still republished below.
        AM_STD::logFormatted("ERROR: could not paste the clipboard's module preset - {}", std::string(e.what()));
    }
    if (name) plugIn.republishModuleParameters(found.module->moduleIndex, true);
    return name;
}

} // namespace ModulePresetClipboard
