/*
 * Ties clipboard items and preset folders to the list they come from or are dropped on.
 * ModulePresetListSource presents a list as a source: fromList uses it to stamp an item, and
 * checkCompatibility uses it to compare a stamped item with the receiving list. Items without a
 * stamp are judged by their files instead. The verdicts share one set of codes: 0 fits, 1 wrong
 * product, 2 wrong module, 3 unusable file. IncompatibleItems counts codes already stored on the
 * items, so marking has to happen before reportIncompatibleItems turns the counts into a log line
 * and a message box. Copying a folder's presets is a separate job that also carries their database
 * marks along.
 */
#include "presets/lists/AM_PresetListClipboard.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "AM_Files/AM_STD_Paths.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/manager/AM_PresetCompatibility.h"
#include "presets/manager/AM_PresetManagerNames.h"

ModulePresetListSource::ModulePresetListSource(const ModulePresetList& owner) : list(owner) {}

std::int32_t ModulePresetListSource::moduleKind() const { return list.getModuleKind(); }

std::string ModulePresetListSource::shortModuleType() const { return list.getModuleFolderName(); }

// Empty when the list has no view manager, as is the sub-product name.
std::string ModulePresetListSource::productName() const
{
    return list.viewMan() ? list.viewMan()->plugInInfo().mainProduct : std::string();
}

std::string ModulePresetListSource::subProductName() const
{
    return list.viewMan() ? list.viewMan()->plugInInfo().subProduct : std::string();
}

std::vector<std::int32_t> ModulePresetListSource::clipboardTypes() const { return list.getClipboardTypes(); }

// An item is judged against the product the engine describes, not the editor's sub-product
// name the item model hands in.
std::int32_t ModulePresetListSource::matchProductName(const std::string& itemSubProduct, const std::string&) const
{
    return AM_Presets::productMatches(AM_Presets::listProductName(list), itemSubProduct) ? 0 : 1;
}

std::int32_t ModulePresetListSource::matchModulePreset(const std::string& itemSubProduct, const std::string&,
                                                       const std::string& listModuleType,
                                                       const std::string& itemModuleType) const
{
    // An item stamped by an earlier release may carry its module name with a trailing blank.
    const std::string& itemModule =
        AM_PresetManager::sameModuleFolderName(listModuleType, itemModuleType) ? listModuleType : itemModuleType;
    // Both product and module go into this check, but a mismatch is reported as 2 whichever of
    // them caused it.
    return AM_Presets::moduleCompatible(AM_Presets::listProductName(list), itemSubProduct, listModuleType, itemModule)
               ? 0
               : 2;
}

namespace AM_Presets
{

// Asks the plug-in's process description first and falls back to the view manager's product name.
// With neither at hand the result is empty.
std::string listProductName(const ModulePresetList& list)
{
    if (iAM_View_Interface* plugIn = list.plugIn())
    {
        // Zeroed before the call, so a plug-in that fills in no product name leaves an empty one
        // and the fallback applies.
        AM_ProcessDescription description{};
        plugIn->getProcessDescription(description);
        // The length is bounded by the field's size, because a name that fills the whole field has
        // no terminating zero.
        const std::string product(description.productName,
                                  strnlen(description.productName, sizeof(description.productName)));
        if (!product.empty()) return product;
    }
    return list.viewMan() ? list.viewMan()->productName() : std::string();
}

void fromList(AM_Clipboard::Item& item, const ModulePresetList& list)
{
    item.addSourceTexts(ModulePresetListSource(list));
}

std::int32_t checkCompatibility(const AM_Clipboard::Item& item, const ModulePresetList& list)
{
    // An origin text that cannot be read (a failing promise) tells nothing about the item.
    try
    {
        // The comparison calls back into the source's match functions, which supply codes 1 and 2
        // for product and module.
        return item.checkSource(ModulePresetListSource(list));
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: could not read the origin of a clipboard item - {}", std::string(e.what()));
        return 3;
    }
}

// Copies the folder's own presets, not those of its sub-folders. False means the directory could
// not be provided; single presets that fail are logged and the result is still true.
bool copyFolderPresets(PresetFolder& folder, const std::filesystem::path& directory, ModulePresetList& list)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // create_directory also returns false for a directory that already exists, hence the second
    // test.
    if (!fs::create_directory(directory, ec) && !fs::is_directory(directory, ec)) return false;
    AM_Presets::Database* db = list.getDatabase(1);
    // Without a database the files are still copied; just the rescan and the transfer of marks are
    // left out.
    Database::Impl* impl = db && db->impl ? db->impl.get() : nullptr;
    const std::size_t limit = static_cast<std::size_t>(std::max(1, list.maxNameLength));
    for (const PresetListItem& preset : folder.getPresets())
    {
        const fs::path source(AM_STD::wideToUtf8(preset.getFullPath()));
        fs::path result = directory / source.filename();
        // Caught per preset, so one that throws does not keep the others from being copied.
        try
        {
            // A taken name gets a number instead of being overwritten. If no name comes back, the
            // empty result is caught below before copy_file is called.
            if (fs::exists(fs::symlink_status(result, ec)))
                result = AM_STD::parseNumberSuffix(directory, source.stem().string(), limit, source.extension().string());
            if (result.empty() || !fs::copy_file(source, result, fs::copy_options::none, ec) || ec)
            {
                AM_STD::logFormatted("ERROR: could not copy '{}' to '{}'.", source.string(), result.string());
                continue;
            }
            if (!impl) continue;
            // The rescan has to follow the copy, as it supplies the new file's database ID. The
            // source's mark is then set on that ID; if either ID or the mark is missing, the copy
            // stays unmarked.
            const auto made = impl->rescanPresetFile(AM_STD::wideOfPath(directory), result.stem().string(),
                                                     result.extension().string());
            const auto from = impl->getPresetIDForFile(preset.getFullPath());
            if (made && from)
                if (const auto mark = impl->getPresetTagInRange(*from)) impl->setPresetTagInRange(*made, *mark);
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR: could not copy '{}' to '{}' - {}.", source.string(), result.string(),
                                 std::string(e.what()));
        }
    }
    return true;
}

// A stamp decides on its own, without looking at the path. Otherwise a directory goes to the
// folder check, whose code is returned as it is, and a file's code is first translated into a
// clipboard code. A path that cannot be queried does not count as a directory and takes the file
// branch.
std::int32_t checkClipboardCompatibility(const AM_Clipboard::Item& item, const ModulePresetList& list,
                                         const std::filesystem::path& path)
{
    if (item.findEntry({0, false, {kShortModuleType}})) return checkCompatibility(item, list);
    const std::string product = listProductName(list);
    const std::string module = list.getModuleFolderName();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return checkPresetFolder(path, product, module);
    return clipboardErrorForCode(checkPresetFile(path, product, module).code);
}

// Codes outside 0 to 3 are not counted at all, so they affect neither the message nor the choice
// of title.
void IncompatibleItems::add(std::int32_t error)
{
    switch (error)
    {
    case 0:
        ++accepted;
        break;
    case 1:
        ++products;
        break;
    case 2:
        ++modules;
        break;
    case 3:
        ++files;
        break;
    default:
        break;
    }
}

// The test runs one way: the offered key must be a kind of an accepted type, not the reverse. Keys
// unknown to the file type table are refused before that question is asked.
bool acceptsClipboardType(const std::vector<std::int32_t>& types, std::int32_t key)
{
    if (!fileTypeTable().contains(key)) return false;
    return std::any_of(types.begin(), types.end(), [key](std::int32_t t) { return isFileTypeKindOf(key, t); });
}

// Items offering no accepted type are ignored, and an item without a stored code counts as
// accepted. One unmarked preset, one preset with code 2 and one unrelated item give accepted 1 and
// modules 1.
IncompatibleItems IncompatibleItems::of(const std::vector<AM_Clipboard::Item>& items,
                                        const std::vector<std::int32_t>& acceptedTypes)
{
    const auto accepted = [&acceptedTypes](const AM_Clipboard::Entry& e)
    { return acceptsClipboardType(acceptedTypes, e.formatKey); };
    IncompatibleItems counts;
    for (const AM_Clipboard::Item& item : items)
    {
        if (std::none_of(item.entries().begin(), item.entries().end(), accepted)) continue;
        const std::int32_t* error = item.userData<std::int32_t>(kClipboardErrorKey);
        counts.add(error ? *error : 0);
    }
    return counts;
}

// File errors hide the other kinds: files 1 and products 2 still gives the message about files.
// Products and modules share one message when both occur. An empty text means there is nothing to
// report.
std::string IncompatibleItems::message() const
{
    if (files > 0) return "Contains incompatible files.";
    if (products > 0)
        return modules > 0 ? "Contains incompatible product or modules files." : "Contains incompatible product files.";
    if (modules > 0) return "Contains incompatible module files.";
    return {};
}

void reportIncompatibleItems(iAM_ViewMan* viewMan, const std::vector<AM_Clipboard::Item>& marked,
                             const std::vector<std::int32_t>& acceptedTypes, const std::string& titleNone,
                             const std::string& titleSome)
{
    const IncompatibleItems items = IncompatibleItems::of(marked, acceptedTypes);
    const std::string message = items.message();
    if (message.empty()) return;
    // titleSome is for a drop of which a part was accepted, titleNone for one where nothing was.
    const std::string& title = items.accepted > 0 ? titleSome : titleNone;
    // Logged before the view manager is tested, so the report is kept even if no box can be shown.
    // The log gets the untranslated texts, which also serve as keys for the translated ones in the
    // box.
    AM_STD::logFormatted("{}: {}", title, message);
    if (!viewMan) return;
    AM_Locale* locale = viewMan->locale();
    viewMan->showChoiceBox(AM_Locale::getString(locale, message.c_str()), AM_Locale::getString(locale, title.c_str()),
                           {AM_Locale::getString(locale, "OK")}, iAM_ViewMan::Icon::None);
}

} // namespace AM_Presets
