// Saving the engine's state through a list (native text, FXP program, patch text or an NKS
// file), duplicating presets to free numbered names and converting them to the current save
// format. Everything runs on the editor thread and reports failures in a box or the log;
// nothing is thrown out of these operations.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "AM_Files/AM_Exception.h"
#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_Files/AM_RiffFile.h"
#include "AM_Files/AM_STD_Paths.h"
#include "AM_Files/ControllerAssignmentChunk.h"
#include "AM_Files/NKS_ChunkProperties.h"
#include "AM_Files/NKS_Data.h"
#include "AM_Files/NKS_File.h"
#include "AM_Files/NKS_PresetConverter.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_PluginNames.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_DirectoryFinder.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_ModulePresetListText.h"
#include "presets/lists/AM_PresetSaving.h"
#include "presets/tags/AM_TagsDescription.h"

namespace fs = std::filesystem;
using ModulePresetListText::fill;

namespace
{
constexpr const char* kSaveFailedTitle = "Saving preset failed!";
constexpr const char* kSorryText =
    "Sorry, this didn't work.\nPlease check your permissions or contact ostra support.";
constexpr const char* kInvalidNameText = "The name '{filename}' contains characters that are not allowed.";

// Follows the parent chain upwards, so a folder lies at itself. A null folder or a null ancestor
// gives false, which duplicatePresets relies on when a preset's folder is no longer in the tree.
bool liesAtOrBelow(const PresetFolder* folder, const PresetFolder* ancestor)
{
    for (const PresetFolder* f = folder; f; f = f->getParent())
        if (f == ancestor) return true;
    return false;
}

// Yields null for a null folder and for one that is not a directory on disk, such as an author or
// bank folder, so a single test covers both cases.
PresetFileFolder* asFileFolder(PresetFolder* folder)
{
    return dynamic_cast<PresetFileFolder*>(folder);
}

// An error while looking counts as not existing, so the callers that save go on to the write test
// instead of ending in an exception.
bool pathExists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

// Clears the engine's "do not save instance" flag however a save ends.
class InstanceFlag
{
public:
    // The destructor sets the flag to false and does not restore an earlier value, so two of these
    // must not be nested: the inner one would clear the flag for the outer.
    explicit InstanceFlag(iAM_View_Interface& p) : plugIn(p) { plugIn.setInstanceFlag(true); }
    ~InstanceFlag() { plugIn.setInstanceFlag(false); }
    InstanceFlag(const InstanceFlag&) = delete;
    InstanceFlag& operator=(const InstanceFlag&) = delete;

private:
    iAM_View_Interface& plugIn;
};
} // namespace

// --- targets and folders ------------------------------------------------------------------

ModulePresetList::ConversionTarget ModulePresetList::getConversionTarget(const std::string& name,
                                                                         const PresetFolder* folder,
                                                                         std::int32_t format)
{
    // The path stays empty when there is no place to save, and callers must test for that. Formats
    // 0, 1 and 45 need a file folder; format 3 ignores the folder given and uses the NKS
    // directory. Any unlisted format falls back to .kpz and format 1.
    ConversionTarget target;
    switch (format)
    {
    case 0:
        target.extension = plugInInterface ? plugInInterface->getPresetExtension() : "";
        target.format = 0;
        break;
    case 3:
        // Effects get ".nksfx". Instruments, and a list without a view manager to ask, get
        // ".nksf".
        target.extension = viewManager && !viewManager->isInstrument() ? ".nksfx" : ".nksf";
        target.format = 3;
        if (auto path = getNksPresetPath(name + target.extension)) target.path = *path;
        return target;
    case 45:
        target.extension = ".repatch";
        target.format = 45;
        break;
    default:
        target.extension = ".kpz";
        target.format = 1;
        break;
    }
    if (const auto* file = dynamic_cast<const PresetFileFolder*>(folder))
        target.path = AM_STD::wideOfPath(
            AM_STD::makeFilePath(AM_STD::pathOfWide(file->getDirectory()), name, target.extension));
    return target;
}

// Tries one source after another and takes the first that is a directory on disk: the current
// folder, the current item's folder, the current preset's folder, the shown folder, then User and
// Local. May still return null, which callers have to handle.
PresetFileFolder* ModulePresetList::getSaveFolder()
{
    PresetFileFolder* found = asFileFolder(getCurrentFileFolder());
    if (!found)
        if (auto [item, index] = findCurrentItem(); item && item->entry)
            found = asFileFolder(rootFolder->findFolderByPath(item->entry->treePath, true));
    if (!found && !presetFolderPath.empty())
        found = asFileFolder(rootFolder->findFolderByPath(presetFolderPath, true));
    if (!found) found = asFileFolder(getShownFolder());
    if (!found) found = domainFileFolder("User");
    if (!found) found = domainFileFolder("Local");
    // With this option a folder outside User is replaced by User itself, while a subfolder of User
    // is kept. When there is no User folder, the folder found above stands.
    if (found && options[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].get() && !saveOutsideUserAllowed)
        if (PresetFileFolder* user = domainFileFolder("User"); user && !liesAtOrBelow(found, user))
            found = user;
    return found;
}

// Falls back from an empty name to the module's display name and then to "...". Only with
// generational saving does it look at the disk and move on to a numbered name, and only if the
// proposed one is taken.
std::string ModulePresetList::proposeSaveName(const std::string& name)
{
    std::string result = name;
    if (result.empty()) result = moduleDisplayName;
    if (result.empty()) result = "...";
    if (!options[PresetBrowserPrefs::kGenerationalSave].get() || generationalSaveSuppressed) return result;
    PresetFileFolder* folder = getSaveFolder();
    if (!folder) return result;
    // A current preset with the extension "host" has no file extension to reuse, so the search is
    // made for .kpz files.
    const std::string extension = presetExtension == "host" ? ".kpz" : presetExtension;
    const fs::path directory = AM_STD::pathOfWide(folder->getDirectory());
    try
    {
        if (fs::exists(AM_STD::makeFilePath(directory, result, extension)))
        {
            const fs::path next = AM_STD::parseNumberSuffix(
                directory, result, static_cast<std::size_t>(std::max(1, maxNameLength)), extension);
            // An empty path means no numbered name was found, and the plain one is proposed.
            // Otherwise stem() drops just the last extension, so dots inside the name are kept.
            if (!next.empty()) result = next.stem().string();
        }
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(proposeSaveName): {}", std::string(e.what()));
    }
    return result;
}

// --- saving -------------------------------------------------------------------------------

bool ModulePresetList::savePresetToFolder(const std::string& name, bool quiet, PresetFolder* folder)
{
    // The name is refused when this returns false. The same reading applies to the other name
    // tests in these operations.
    if (!AM_STD::findInvalidNameCharacter(name))
    {
        showErrorBox(kSaveFailedTitle, fill(localised(kInvalidNameText), {{"filename", name}}));
        return false;
    }
    // The earlier value is put back at the end instead of false, so a save made while the list is
    // already applying a state does not clear the flag for the outer step. Standard exceptions are
    // caught below, so the line that restores it is reached.
    const bool wasApplying = applyingFromEngine;
    applyingFromEngine = true;
    const std::string cleaned = ModulePresetListText::trimmed(AM_STD::sanitizeName(name));
    bool result = false;
    try
    {
        if (moduleKind == kKindPresets || moduleKind == kKindForeignPresets)
            result = savePresetAs(cleaned, true, quiet, folder);
        else if (moduleKind == kKindModulePresets)
            result = saveModulePreset(cleaned);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(savePresetToFolder): {}", std::string(e.what()));
        result = false;
    }
    applyingFromEngine = wasApplying;
    return result;
}

// Settles the target and any existing file, brings the engine's name and state up to date, writes
// the file, and then adjusts library and tree. NKS files leave after the writing step. The result
// reflects the file alone, not the library update.
bool ModulePresetList::savePresetAs(const std::string& name, bool overwriteWithoutAsking, bool quiet,
                                    PresetFolder* folderArgument)
{
    if (!plugInInterface) return false;
    // A folder that was passed in but is not a directory on disk makes the save fail; it is not
    // quietly replaced by getSaveFolder.
    PresetFileFolder* folder = folderArgument ? asFileFolder(folderArgument) : getSaveFolder();
    if (!folder) return false;
    if (!AM_STD::findInvalidNameCharacter(name))
    {
        showErrorBox(kSaveFailedTitle, fill(localised(kInvalidNameText), {{"filename", name}}));
        return false;
    }
    const ConversionTarget target = getConversionTarget(name, folder, plugInInterface->getPresetFormat());
    if (target.path.empty())
    {
        if (target.format == 3)
            showErrorBox("Error", localised("Can't access NKS directory"));
        else
            AM_STD::logFormatted("ERROR: no file path to save '{}' at.", name);
        return false;
    }
    const fs::path path = AM_STD::pathOfWide(target.path);
    AM_Presets::Database::Impl* impl = library && library->impl ? library->impl.get() : nullptr;
    // Kept as a path because the folder object may be gone once the library update has rebuilt the
    // tree.
    const std::u16string folderTreePath = folder->getPath();

    // Recorded before a backup moves the old file away. It stays true afterwards, so the saved
    // preset can take over the library row of the file it replaces.
    const bool existed = pathExists(path);
    std::optional<std::int64_t> existingID;
    if (existed)
    {
        const std::int32_t choice = overwriteWithoutAsking
                                        ? AM_PresetSaving::kOverwrite
                                        : AM_PresetSaving::askOverwriteOrBackup(viewManager);
        if (choice == AM_PresetSaving::kCancel) return false;
        if (choice == AM_PresetSaving::kBackupAndSave)
        {
            AM_STD::logPrintf("backing up Patch @ path '%s'", path.string().c_str());
            BackupResult backup;
            try
            {
                backup = moveToBackup(target.path);
            }
            catch (const std::exception& e)
            {
                // moveToBackup can throw while it tests or deletes older backups. That is treated
                // like a failed move: the save stops and the old file is not overwritten.
                backup = {e.what(), true};
            }
            if (backup.failed)
            {
                showErrorBox(kSaveFailedTitle, localised(kSorryText));
                return false;
            }
        }
        else
            AM_STD::logPrintf("overwriting Patch @ path '%s'", path.string().c_str());
        if (impl) try
            {
                existingID = impl->getPresetID(name, target.extension, AM_STD::wideToUtf8(folderTreePath));
            }
            catch (const std::exception& e)
            {
                AM_STD::logFormatted("ERROR(getPresetID): {}", std::string(e.what()));
            }
    }
    else if (!AM_PresetSaving::canWriteFile(path))
    {
        AM_STD::logPrintf("Error occured while test writing file: '%s'", path.string().c_str());
        showErrorBox(kSaveFailedTitle, localised(kSorryText));
        return false;
    }

    sendShownFolderToAudioMan(folder);
    // Done before the state is read below, so that the engine already carries the new name. No id
    // is passed, since a new preset gets its row only after the file exists.
    if (target.format != 45) applyStateFromEngine(name, target.extension, std::nullopt);
    sendPresetNameToAudioMan();

    // Lives until the function returns, so the flag covers the writing and the library update and
    // is cleared on each way out.
    const InstanceFlag instanceFlag(*plugInInterface);
    bool result = false;
    bool wrote = true;
    std::vector<char> bytes;
    switch (target.format)
    {
    case 0:
        // The program carries the meta parameters: they must be the current preset's.
        sendMetaParameters();
        result = AM_PresetSaving::writeStateFile(path, plugInInterface->getFxpProgram(bytes));
        break;
    case 1:
        result = AM_PresetSaving::writeStateFile(path, plugInInterface->getStateInfo(bytes, "Presets"));
        break;
    case 3:
        result = saveNksPreset(name, target.path);
        // Makes the function return right after the switch. The NKS file goes to a directory of
        // its own, so there is no row or tree folder to update, and saveNksPreset has logged its
        // own errors.
        wrote = false;
        break;
    case 45:
        result = AM_PresetSaving::writeStateFile(path, plugInInterface->getRepatchState(bytes));
        break;
    // getConversionTarget produces only the formats 0, 1, 3 and 45, so a format added there needs
    // a case here as well.
    default:
        return false;
    }
    if (!wrote) return result;

    // The file is already on disk or has already failed at this point. An exception from the
    // library is logged and leaves the result as it is.
    try
    {
        // The folder tree may be rebuilt below: the folder is found again by its tree path.
        const bool inShown = liesAtOrBelow(folder, getDisplayRoot());
        const bool isListed = folderAt(shownFolderPath) == folder;
        std::optional<std::int64_t> savedID = existingID;
        // A failed write leaves the library alone, so no row is made for a file that is not there.
        if (impl && result)
        {
            // An overwritten preset keeps its id, and with it whatever refers to that id. A file
            // that existed but had no row is treated as new in the branch below.
            if (existed && existingID)
                impl->rescanPresetKeepingID(*existingID, target.path);
            else if (!path.filename().string().starts_with("._"))
            {
                savedID =
                    impl->rescanPresetFile(folder->getDirectory(), path.stem().string(), target.extension);
                impl->bumpChangeCount();
                forwardPresetsChanged();
                forwardFolderContentsChanged();
                // The second time the state is applied for a new preset, now with the id that was
                // not known before writing. A quiet save leaves this out.
                if (!quiet && savedID) applyStateFromEngine(name, target.extension, savedID);
            }
        }
        const PresetListItem* item =
            savedID ? findItemByPresetID(*savedID, true) : findItemByPath(target.path);
        // Switches folders only when the user could not see the result otherwise: the target lies
        // within the displayed root, is not the listed folder, and the list has no item for the
        // preset. A quiet save never switches.
        if (inShown && !isListed && !quiet && !item)
        {
            if (PresetFolder* again = folderAt(folderTreePath)) showFolder(again, true);
            post(kMsg_ShowFolderInTree, 0, std::shared_ptr<void>(std::shared_ptr<void>(), this));
        }
        forwardFolderStructureChanged(true);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: updating the library after saving '{}': {}", path.string(),
                             std::string(e.what()));
    }
    if (!result) showErrorBox(kSaveFailedTitle, localised(kSorryText));
    return result;
}

// The state is fetched before anything on disk is touched, so an engine that delivers nothing
// leaves no directory or file behind. Always saves as .kpz into the shown folder, creating its
// directory if needed.
bool ModulePresetList::saveModulePreset(const std::string& name)
{
    if (!plugInInterface) return false;
    std::vector<char> bytes;
    // Asks for the state under this list's own name, not under "Presets" as a full save does.
    plugInInterface->getStateInfo(bytes, listName.c_str());
    if (bytes.empty())
    {
        AM_STD::logPrintf("Error can't save module preset: state empty.");
        return false;
    }
    // The listed folder, also when its directory vanished meanwhile: it is made again below.
    auto* folder = asFileFolder(folderAt(shownFolderPath));
    if (!folder)
    {
        AM_STD::logPrintf("Error can't save module preset: no target folder selected.");
        return false;
    }
    const fs::path directory = AM_STD::pathOfWide(folder->getDirectory());
    if (!pathExists(directory) && !AM_FilesystemSupport::ensureDirectory(directory))
    {
        AM_STD::logFormatted("ERROR: could not create the module preset folder '{}'.", directory.string());
        showErrorBox("Saving module preset failed!", localised(kSorryText));
        return false;
    }
    if (!AM_STD::findInvalidNameCharacter(name))
    {
        showErrorBox("Saving module preset failed!", fill(localised(kInvalidNameText), {{"filename", name}}));
        return false;
    }
    const fs::path path = AM_STD::makeFilePath(directory, name, ".kpz");
    if (pathExists(path))
    {
        const std::int32_t choice = AM_PresetSaving::askOverwriteOrBackup(viewManager);
        if (choice == AM_PresetSaving::kCancel) return false;
        if (choice == AM_PresetSaving::kBackupAndSave)
        {
            AM_STD::logPrintf("backing up Module Patch @ path '%s'", path.string().c_str());
            // A module preset is saved even when its backup failed; the user asked to save.
            try
            {
                moveToBackup(AM_STD::wideOfPath(path));
            }
            catch (const std::exception& e)
            {
                AM_STD::logFormatted("ERROR: [moveToBackup()] - {}", std::string(e.what()));
            }
        }
        else
            AM_STD::logPrintf("overwriting Module Patch @ path '%s'", path.string().c_str());
    }
    else if (!AM_PresetSaving::canWriteFile(path))
    {
        AM_STD::logPrintf("Error occured while test writing file: '%s'", path.string().c_str());
        showErrorBox(kSaveFailedTitle, localised(kSorryText));
        return false;
    }
    if (!AM_PresetSaving::writeStateFile(path, bytes)) return false;
    selectDefaultFolder(true);
    presetName = name;
    if (nameParameter)
    {
        // Used when the engine cannot describe the parameter. Otherwise the parameter's maxValue
        // is taken as the size of its text.
        std::int32_t capacity = 256;
        if (plugInInterface)
            if (AM_AudioMan* engine = plugInInterface->getAudioMan())
                if (const AM_ParamInfo* info = engine->getParamInfo(*nameParameter, false))
                    capacity = std::max(1, static_cast<std::int32_t>(info->maxValue));
        // The buffer starts as zeros and at most size - 1 bytes are copied, so the text is always
        // terminated. With a maxValue of 32, a longer name is cut to 31 bytes.
        std::vector<char> text(static_cast<std::size_t>(std::max<std::int32_t>(capacity, 1)), '\0');
        std::strncpy(text.data(), name.c_str(), text.size() - 1);
        plugInInterface->view_setParameter(*nameParameter, text.data());
    }
    // The item is looked up after selectDefaultFolder, so it comes from the refreshed list. If the
    // list does not show the file, the selection is left alone.
    if (PresetListItem* item = findItemByPath(AM_STD::wideOfPath(path))) selectItem(item);
    notifyPresetChanged(true);
    return true;
}

// --- NKS export ---------------------------------------------------------------------------

std::optional<std::u16string> ModulePresetList::getNksPresetPath(const std::string& fileName)
{
    // Stays empty without a view manager, and the directory is then looked up with empty names.
    AM_PluginNames names;
    if (viewManager)
    {
        const PlugInInfo& info = viewManager->plugInInfo();
        names.maker.assign(info.manufacturer.c_str());
        names.product.assign(info.mainProduct.c_str());
        names.subName.assign(info.subProduct.c_str());
    }
    const auto folder =
        AM_Preferences::buildInstancePath(DirectoryType::NKS, DirectoryDomain::Common, &names, 0);
    if (!folder)
    {
        AM_STD::logPrintf("AM_FileErr occurred while trying to get the NKS preset folder");
        return std::nullopt;
    }
    std::error_code ec;
    const fs::perms bits = fs::status(*folder, ec).permissions();
    // The question mark appears in the log when the directory could not be examined at all.
    const std::string text = ec ? std::string("?") : AM_FilesystemSupport::permissionsToString(bits);
    AM_STD::logFormatted("{} - {}", folder->string(), text);
    // Both owner bits are required. This reads the permission flags and makes no trial write, so
    // saving can still fail later and is reported there.
    const bool ownerMay = !ec && (bits & fs::perms::owner_read) != fs::perms::none &&
                          (bits & fs::perms::owner_write) != fs::perms::none;
    if (!ownerMay)
    {
        AM_STD::logFormatted("No permission to save in nks preset directory: '{}' - {}", folder->string(),
                             text);
        return std::nullopt;
    }
    // Only names the file; nothing is created here.
    return AM_STD::wideOfPath(*folder / fileName);
}

// Replaces whatever out held before with one page for each layout page, and returns the same
// object. Without an engine the layout stays empty and the result has no pages, which
// saveNksPreset then handles.
ControllerAssignmentChunk& ModulePresetList::buildControllerAssignments(ControllerAssignmentChunk& out)
{
    std::vector<std::vector<std::int32_t>> layout;
    // May be null. The loop below uses it untested, which holds because only an engine can have
    // filled the layout.
    AM_AudioMan* engine = plugInInterface ? plugInInterface->getAudioMan() : nullptr;
    if (engine) engine->getControllerLayoutPages(5, ControllerAssignmentChunk::kSlotsPerPage, layout);
    out = ControllerAssignmentChunk();
    for (const std::vector<std::int32_t>& page : layout)
    {
        out.addPage();
        // Entries beyond the slots of a page are dropped, and a shorter page leaves its remaining
        // slots as addPage made them.
        for (std::size_t slot = 0; slot < page.size() && slot < ControllerAssignmentChunk::kSlotsPerPage;
             ++slot)
        {
            // A negative id marks an empty slot. Skipping it keeps the others in position: a page
            // of 12, -1, 40 fills slots 0 and 2.
            if (page[slot] < 0) continue;
            // The page added last is the one being filled, hence size() - 1.
            ParameterAssignmetChunk& assignment = out.getParameterAssignment(
                static_cast<std::int32_t>(out.pages.size() - 1), static_cast<std::int32_t>(slot));
            assignment.setIntValue(&ParameterAssignmetChunkProperty::id, page[slot]);
            // longName is a fixed array that may be full without a terminator, so the length is
            // limited to the size of the array. A parameter the engine cannot describe keeps its
            // id but gets no name.
            if (const AM_ParamInfo* info = engine->getParamInfo(page[slot], false))
                assignment.setStringValue(
                    &ParameterAssignmetChunkProperty::name,
                    std::string(info->longName, strnlen(info->longName, sizeof info->longName)));
        }
    }
    return out;
}

// Blanks two folder parameters, builds and saves the NKS file, and then restores the parameters on
// success and failure alike. A return placed between the blanking and the restoring would leave
// the engine without its folders.
bool ModulePresetList::saveNksPreset(const std::string& name, const std::u16string& path)
{
    if (!plugInInterface) return false;
    // The saved state carries no folder paths of this machine.
    struct Remembered
    {
        const AM_ParamInfo* info = nullptr;
        std::string text;
    };
    // An entry whose info stays null was not found, so it was not blanked and is not restored
    // either.
    Remembered folders[2];
    const char* const kNames[2] = {"PFold", "DFold"};
    for (int i = 0; i < 2; ++i)
        if (const AM_ParamInfo* info = findPCoreParameter(kNames[i]))
        {
            folders[i] = {info, readPCoreText(kNames[i])};
            plugInInterface->setParameterString(*info, "");
        }

    bool result = false;
    try
    {
        // Thrown instead of returned, so that the folder parameters are still put back below the
        // handlers.
        if (!library || !library->impl)
            throw std::runtime_error("no preset library to take the NKS tags from");
        AM_Tags::Description& description = library->impl->tagsDescription();
        // A library whose tags have no NKS map still exports: the preset then has no types or modes.
        static const NKS_DefaultMapping kNoMapping;
        const NKS_Mapping& mapping =
            description.nksMapping ? *description.nksMapping : static_cast<const NKS_Mapping&>(kNoMapping);

        const std::string programLine = "#pgm=" + name;
        std::vector<char> state;
        // Has to come after the blanking above, as this is the text that goes into the file.
        plugInInterface->getStateInfo(state, listName.c_str());

        AM_RiffFile riff(AM_RiffFile::makeId("NIKS"));
        for (const auto& id : {AM_RiffFile::makeId("NISI"), AM_RiffFile::makeId("NICA"),
                               AM_RiffFile::makeId("PLID"), AM_RiffFile::makeId("PCHK")})
            if (!riff.getSubChunk(id)) riff.addSubChunk(id, 1);

        NKS_Data data;
        const std::string product = viewManager ? viewManager->productName() : std::string("SarvoPro");
        // For a product without a definition the plug-in id is simply not set, and the export goes
        // on.
        if (const AM_PluginDefinition* definition = findPluginDefinitionByName(product.c_str()))
            data.pluginInfo.setIntValue(&PluginInfoChunkProperty::VST_magic,
                                        static_cast<std::int32_t>(definition->pluginId));

        NKS_PresetConverter::SoundInfoHeader header;
        header.name = name;
        header.vendor = "ostra";
        header.deviceType = viewManager && !viewManager->isInstrument() ? "FX" : "INST";
        header.bankChain = {product};
        // A failed conversion is only logged. The file is still written with the complete plug-in
        // state, though its sound information may be incomplete.
        if (!NKS_PresetConverter::convert(&data, header, mapping, state.data(),
                                          static_cast<std::uint32_t>(state.size()), description.vocabulary()))
            AM_STD::logPrintf("NKS_PresetConverter::convert returned false with Preset %s", name.c_str());

        ControllerAssignmentChunk pages;
        buildControllerAssignments(pages);
        data.controllerAssignments.pages = pages.pages;
        // An engine without a controller layout still needs one page for the file to be valid
        // NKS: hosts then show eight free knobs.
        if (data.controllerAssignments.pages.empty()) data.controllerAssignments.addPage();

        // The block is the program line, a newline and the state. For the name "Bass" and a state
        // of 100 bytes that is 9 + 1 + 100 = 110 bytes.
        const std::size_t total = programLine.size() + 1 + state.size();
        // The block's size is passed on as 32 bits. Without this test a larger total would be cut
        // by the cast, and the copies below would write past the block.
        if (total > UINT32_MAX) throw std::length_error("preset state too large for an NKS file");
        std::uint8_t* block = data.allocatePluginState(static_cast<std::uint32_t>(total));
        std::memcpy(block, programLine.data(), programLine.size());
        block[programLine.size()] = '\n';
        // The data pointer of an empty vector may be null, which memcpy does not allow even for a
        // length of zero.
        if (!state.empty()) std::memcpy(block + programLine.size() + 1, state.data(), state.size());

        NKS_File file(riff, data);
        const std::string target = AM_STD::wideToUtf8(path);
        AM_STD::logPrintf("saving nks preset %s", target.c_str());
        file.save(target);
        // Set as the last step, so any exception before it leaves the result false.
        result = true;
    }
    catch (const AM_Exception& e)
    {
        AM_STD::logPrintf("Error while trying to write nks file! %s\n", e.what());
    }
    catch (const std::exception& e)
    {
        const char* reason = e.what();
        AM_STD::logPrintf("Error while trying to write nks file! %s\n",
                          reason && *reason ? reason : "Unknown exception");
    }

    // Restores in the reverse order of blanking. Each buffer is sized from the parameter's
    // maxValue, at least 1, and filled up to size - 1 bytes so that it stays terminated.
    for (int i = 1; i >= 0; --i)
        if (folders[i].info)
        {
            std::vector<char> text(static_cast<std::size_t>(std::max(1.0f, folders[i].info->maxValue)), '\0');
            std::strncpy(text.data(), folders[i].text.c_str(), text.size() - 1);
            plugInInterface->view_setParameter(folders[i].info->ParamID, text.data());
        }
    return result;
}

// --- duplicating and converting -----------------------------------------------------------

bool ModulePresetList::duplicatePresets(const std::vector<PresetListItem*>& selected)
{
    // Copies the files one at a time, registers each in the library, and afterwards selects the
    // copies. Apart from an empty selection the result is true, even if single copies failed;
    // those are reported one by one.
    if (selected.empty()) return false;
    AM_Presets::Database::Impl* impl = library && library->impl ? library->impl.get() : nullptr;
    // The user folder setting applies to the "Presets" list only. Other lists duplicate next to
    // the original.
    const bool intoUser =
        options[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].get() && listName == "Presets";
    std::vector<std::u16string> newPaths;
    std::u16string firstFolder;
    bool oneFolder = true;
    // Items and folders may be rebuilt by the library below: take what is needed first.
    struct Source
    {
        std::string name, extension;
        std::u16string directory, treePath;
    };
    std::vector<Source> sources;
    for (const PresetListItem* item : selected)
        if (item && item->entry)
            sources.push_back(
                {item->entry->name, item->entry->extension, item->entry->directory, item->entry->treePath});

    for (const Source& s : sources)
    {
        PresetFolder* destination = rootFolder->findFolderByPath(s.treePath, true);
        fs::path directory = AM_STD::pathOfWide(s.directory);
        const fs::path source = AM_STD::makeFilePath(directory, s.name, s.extension);
        fs::path copy;
        try
        {
            // The first candidate is a free numbered name beside the original.
            copy = AM_STD::parseNumberSuffix(
                directory, s.name, static_cast<std::size_t>(std::max(1, maxNameLength)), s.extension);
            if (intoUser)
                if (PresetFileFolder* user = domainFileFolder("User");
                    user && !liesAtOrBelow(destination, user))
                {
                    destination = user;
                    directory = AM_STD::pathOfWide(user->getDirectory());
                    // A name that is free beside the original may be taken in User, so the search
                    // is repeated there, starting from the candidate already found.
                    copy = AM_STD::parseNumberSuffix(directory, copy.stem().string(),
                                                     static_cast<std::size_t>(std::max(1, maxNameLength)),
                                                     copy.extension().string());
                }
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR(duplicatePresets): {}", std::string(e.what()));
            continue;
        }
        if (copy.empty()) continue;
        const std::u16string destinationPath = destination ? destination->getPath() : std::u16string();
        // The first destination is the reference, and one that differs clears oneFolder for good:
        // destinations A, A, B end with false, and no single folder is opened at the end.
        if (newPaths.empty() && firstFolder.empty())
            firstFolder = destinationPath;
        else if (destinationPath != firstFolder)
            oneFolder = false;
        if (!getFileLoader().ensurePathExists(source, true)) continue;
        std::error_code ec;
        // With the option none an existing target is an error, so a file that appeared after the
        // name was chosen is not overwritten.
        fs::copy_file(source, copy, fs::copy_options::none, ec);
        if (ec)
        {
            // Missing permission gets the general advice; any other error is shown in the system's
            // own words.
            const bool denied =
                ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
            showErrorBox("Duplicating preset failed!", denied ? localised(kSorryText) : ec.message());
        }
        else if (impl)
            try
            {
                // A duplicate keeps the favourite mark, no other tag.
                const auto made = impl->rescanPresetFile(AM_STD::wideOfPath(directory), copy.stem().string(),
                                                         copy.extension().string());
                const auto original = impl->getPresetIDForFile(AM_STD::wideOfPath(source));
                if (made && original)
                    if (const auto mark = impl->getPresetTagInRange(*original))
                        impl->setPresetTagInRange(*made, *mark);
            }
            catch (const std::exception& e)
            {
                AM_STD::logFormatted("ERROR(duplicatePresets): {}", std::string(e.what()));
            }
        newPaths.push_back(AM_STD::wideOfPath(copy));
    }

    forwardFolderContentsChanged();
    clearSelection();
    bool first = true;
    for (const std::u16string& p : newPaths)
    {
        PresetListItem* item = findItemByPath(p);
        // The list may have no item for a path, for instance when its copy failed, and then the
        // next one can still become the first.
        if (!item) continue;
        // Only the first copy found is loaded into the engine. The others are just added to the
        // selection, so one duplicate action causes one preset change.
        if (first)
        {
            first = false;
            loadItem(*item);
        }
        else if (!isSelected(item))
            addToSelection(item, true);
    }
    // The common folder is opened only if the list currently stands in a file folder; from other
    // views the default selection is used.
    if (oneFolder && getCurrentFileFolder())
    {
        if (PresetFolder* destination = folderAt(firstFolder)) showFolder(destination, true);
    }
    else
        selectDefaultFolder(true);
    return true;
}

// Puts the outcome of a whole batch into one box. The count failed is of presets while notSaved
// holds reasons, and a preset may have several: one failed preset with two errors reads "A preset
// was not saved:" followed by two lines.
void ModulePresetList::reportConversion(std::int32_t format, const std::string& extension, std::int32_t saved,
                                        std::int32_t failed, const std::vector<std::string>& notSaved) const
{
    for (const std::string& line : notSaved)
        AM_STD::logFormatted("ERROR: preset conversion: {}", line);
    // Only an NKS host has to be told to rescan, and only if at least one file was written.
    const bool rescanNotice = format == 3 && saved > 0;
    // A conversion to another format without failures ends silently. The log lines above are
    // written even when there is no view manager.
    if (!viewManager || (!rescanNotice && notSaved.empty())) return;
    std::string text;
    if (rescanNotice)
        text = saved == 1
                   ? fill(localised(
                              "A preset was saved as {presetType}. Please go to preferences page in your NKS "
                              "host and rescan the {pluginName} factory preset directory."),
                          {{"presetType", extension}, {"pluginName", viewManager->plugInName()}})
                   : fill(localised(
                              "{presetCount} presets were saved as {presetType}. Please go to preferences "
                              "page in your NKS host and rescan the {pluginName} factory preset directory."),
                          {{"presetCount", std::to_string(saved)},
                           {"presetType", extension},
                           {"pluginName", viewManager->plugInName()}});
    if (!notSaved.empty())
    {
        if (!text.empty()) text += "\n\n";
        text += failed == 1 ? localised("A preset was not saved:")
                            : fill(localised("{presetCount} presets were not saved:"),
                                   {{"presetCount", std::to_string(failed)}});
        // A box has room for a screenful; the log holds them all.
        constexpr std::size_t kShown = 20;
        // With 25 reasons, 20 are listed and the closing line says that 5 more are in the log.
        for (std::size_t i = 0; i < notSaved.size() && i < kShown; ++i)
            text += "\n" + notSaved[i];
        if (notSaved.size() > kShown)
            text += "\n" + fill(localised("... and {count} more (see the log)."),
                                {{"count", std::to_string(notSaved.size() - kShown)}});
    }
    // When some presets were saved as NKS and others failed, both parts share this box under the
    // neutral title; the error icon is for reports of failures alone.
    if (rescanNotice)
        viewManager->showChoiceBox(text, localised("Preset Conversion"), {"OK"}, iAM_ViewMan::Icon::None);
    else
        viewManager->showChoiceBox(text, localised(kSaveFailedTitle), {"OK"}, iAM_ViewMan::Icon::Error);
}

// Converts by loading each preset into the engine and saving it in the engine's current format.
// All conflicts are settled before the first load, and the previous state is put back before the
// report appears. True means the batch ran; single failures are found in the report only.
bool ModulePresetList::convertPresets(const std::vector<PresetListItem*>& selected)
{
    if (selected.empty() || !plugInInterface) return false;
    const std::int32_t format = plugInInterface->getPresetFormat();
    // Serves the report only. The extension of each written file comes from getConversionTarget.
    std::string extension;
    switch (format)
    {
    case 0:
        extension = plugInInterface->getPresetExtension();
        // The report shows a leading dot either way: "fxp" becomes ".fxp".
        if (extension.empty() || extension.front() != '.') extension = "." + extension;
        break;
    case 3:
        extension = viewManager && !viewManager->isInstrument() ? ".nksfx" : ".nksf";
        break;
    case 45:
        extension = ".repatch";
        break;
    default:
        extension = ".kpz";
        break;
    }

    // The engine's state before, given back at the end whatever the saves did.
    std::vector<char> stateBefore;
    plugInInterface->getStateInfo(stateBefore, "Presets");
    const std::string nameBefore = presetName;
    const std::string extensionBefore = presetExtension;
    const std::u16string folderBefore = presetFolderPath;
    const std::optional<std::int64_t> idBefore = presetID;

    // Holds paths rather than item pointers, since each load or save may rebuild the list and
    // leave the pointers dangling.
    std::vector<std::u16string> work;
    for (const PresetListItem* item : selected)
        if (item && item->entry) work.push_back(item->getFullPath());

    std::vector<std::u16string> conflicts;
    fs::path lastConflict;
    // A pass that only looks. It can end the whole operation on an empty target path while the
    // engine still holds the user's state.
    for (const std::u16string& p : work)
    {
        const PresetListItem* item = findItemByPath(p);
        if (!item) continue;
        const PresetFolder* folder = rootFolder->findFolderByPath(item->entry->treePath, true);
        const ConversionTarget target = getConversionTarget(item->entry->name, folder, format);
        if (target.path.empty())
        {
            showErrorBox("Error", localised("Can't access NKS directory"));
            return false;
        }
        if (pathExists(AM_STD::pathOfWide(target.path)))
        {
            conflicts.push_back(p);
            lastConflict = AM_STD::pathOfWide(target.path);
        }
    }
    if (!conflicts.empty())
    {
        static const std::string kReplace = "Replace";
        static const std::string kSkip = "Skip";
        static const std::string kCancel = "Cancel";
        std::string title;
        std::string text;
        if (conflicts.size() == 1)
        {
            title = fill("{filename} already exists", {{"filename", lastConflict.filename().string()}});
            text = fill("Preset '{filename}' already exists at '{parentPath}'",
                        {{"filename", lastConflict.filename().string()},
                         {"parentPath", lastConflict.parent_path().string()}});
        }
        else
        {
            title = fill("{count} presets already exist", {{"count", std::to_string(conflicts.size())}});
            text = fill("{count} of {type} presets already exist",
                        {{"count", std::to_string(conflicts.size())}, {"type", std::to_string(work.size())}});
        }
        std::vector<std::string> buttons{kReplace, kSkip, kCancel};
        // Skip is offered only if something would be left to convert. With 2 conflicts among 5
        // presets all three buttons appear; with 5 of 5, or a single preset, just Replace and
        // Cancel.
        if (work.size() == 1 || conflicts.size() == work.size()) buttons = {kReplace, kCancel};
        std::optional<std::size_t> pressed;
        if (viewManager) pressed = viewManager->showChoiceBox(text, title, buttons, iAM_ViewMan::Icon::None);
        // The index is turned back into the button's text because Cancel sits at 1 or at 2
        // depending on the buttons shown. No view manager, no answer or an index out of range all
        // count as Cancel.
        const std::string answer = pressed && *pressed < buttons.size() ? buttons[*pressed] : kCancel;
        if (answer == kCancel) return false;
        if (answer == kSkip)
            std::erase_if(work, [&](const std::u16string& p)
                          { return std::find(conflicts.begin(), conflicts.end(), p) != conflicts.end(); });
    }

    // A name the file system refuses is never loaded or saved; every preset that is not
    // saved, and why, goes into the one report at the end.
    std::int32_t saved = 0;
    std::int32_t failed = 0;
    std::vector<std::string> notSaved; // a line for each reason
    for (const std::u16string& p : work)
    {
        const PresetListItem* item = findItemByPath(p);
        // A preset that has left the list meanwhile counts as neither saved nor failed.
        if (!item) continue;
        // Name and tree path are copied before loading, as the item may not outlive loadPath.
        const std::string name = item->entry->name;
        const std::u16string treePath = item->entry->treePath;
        if (!AM_STD::findInvalidNameCharacter(name))
        {
            notSaved.push_back(fill(localised(kInvalidNameText), {{"filename", name}}));
            ++failed;
            continue;
        }
        // Puts the preset into the engine, because the save that follows writes whatever state the
        // engine holds.
        loadPath(p);
        std::vector<std::string> errors;
        // Points to a vector that lives for this one pass of the loop, so the pointer has to be
        // cleared right after the save and before the vector is destroyed.
        batchErrors = &errors;
        // The folder is looked up again each time: a save may rebuild the tree.
        const bool ok = savePresetToFolder(name, true, rootFolder->findFolderByPath(treePath, true));
        batchErrors = nullptr;
        if (ok)
        {
            ++saved;
            continue;
        }
        ++failed;
        // A failure that left no text gets the general one, so each failed preset has at least one
        // line in the report.
        if (errors.empty()) errors.push_back(localised(kSorryText));
        for (const std::string& error : errors)
            notSaved.push_back(fmt::format("'{}': {}", name, error));
    }

    // Gives the engine its full state first. Name, extension, folder and id follow below, so that
    // they describe the restored state and not the last converted preset.
    plugInInterface->setStateInfo(stateBefore.data(), static_cast<std::int32_t>(stateBefore.size()),
                                  "Presets", 0);
    // The list converting may not be the "Presets" list itself, so the one that tracks the current
    // preset is looked up by name.
    if (ModulePresetList* main = plugInInterface->findModulePresetList("Presets"))
    {
        main->applyStateFromEngine(nameBefore, extensionBefore, idBefore);
        main->setCurrentPreset(nameBefore, extensionBefore, folderBefore, idBefore);
        main->sendPresetNameToAudioMan();
    }
    // The host and the controls follow on the editor's next tick, once, rather than after
    // every preset the batch loaded.
    if (viewManager) viewManager->requestParameterRefresh();
    postWithName(kMsg_PresetListRefreshed);
    postWithName(kMsg_PresetChanged);

    reportConversion(format, extension, saved, failed, notSaved);
    forwardFolderContentsChanged();
    // The root is found again from its remembered path, as the saves may have replaced the folder
    // object.
    setDisplayRootFolder(folderAt(displayRootPath));
    return true;
}
