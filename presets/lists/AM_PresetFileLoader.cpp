/*
 * Takes a preset, module preset or tuning file from disk to the engine. loadPath locks the mutex
 * and dispatches by list kind; for whole presets the extension then picks the reader. The readers
 * follow one course: check that the file exists, get at its preset data, and pass that on through
 * handToEngine, while a tuning is parsed into a table and set as a parameter instead. They turn a
 * std::exception into a log line and false, and loadPath stops whatever else escapes. A successful
 * load ends in checkOutdated, whose flag is shared by all loaders of the process.
 */
#include "presets/lists/AM_PresetFileLoader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <system_error>

#include "AM_Files/AM_Exception.h"
#include "AM_Files/AM_FileView.h"
#include "AM_Files/NKS_PresetIO.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/iAM_ViewMan.h"
#include "presets/lists/AM_PresetFileFormats.h"
#include "presets/lists/AM_TuningFile.h"

namespace
{
// Once queued, the notice is never queued again in this process, whichever instance or
// list loads the next outdated preset.
std::atomic<bool> gOutdatedNoticeShown{false};

constexpr const char* kMakerWebAddress = "https://www.ostra.audio";

AM_PresetFileFormats::Bytes bytesOf(const AM_FileView::Buffer& view)
{
    return {view.data(), static_cast<std::size_t>(view.size())};
}

std::string utf8(const std::filesystem::path& path) { return path.string(); }
} // namespace

// Keeps the interface, view manager and owner as plain pointers without owning them. Each may be
// null and is tested before use, so a new use needs the same test.
PresetFileLoader::PresetFileLoader(iAM_View_Interface* vi, iAM_ViewMan* vm, std::string listName, std::int32_t listKind,
                                   Owner* listOwner)
    : viewInterface(vi), viewMan(vm), name(std::move(listName)), kind(listKind), owner(listOwner)
{
}

// The definition table is asked first; the built-in constant answers when it has no entry of that
// name, so callers get an id to compare with either way.
std::uint32_t PresetFileLoader::productPluginId()
{
    const AM_PluginDefinition* d = findPluginDefinitionByName("SarvoPro");
    return d ? d->pluginId : AM_PluginDefinitions::kSarvoProId;
}

bool PresetFileLoader::outdatedNoticeShown() { return gOutdatedNoticeShown.load(); }
void PresetFileLoader::resetOutdatedNoticeForTesting() { gOutdatedNoticeShown.store(false); }

// The single way out for state data: native, foreign and module presets all pass here, tagged with
// the list's name. Without a plug-in interface nothing is sent.
void PresetFileLoader::handToEngine(const std::uint8_t* bytes, std::size_t size)
{
    if (!viewInterface) return;
    viewInterface->setStateInfo(reinterpret_cast<const char*>(bytes), static_cast<std::int32_t>(size), name.c_str(),
                                0);
}

// The lock spans the whole load, including the owner's callbacks and the outdated check. The mutex
// is recursive, so a callback that takes it again on this thread does not block itself.
bool PresetFileLoader::loadPath(const std::filesystem::path& path)
{
    std::lock_guard lock(*mutex);
    try
    {
        bool loaded = false;
        switch (kind)
        {
        case kPresets:
        case kForeignPresets:
            loaded = loadPresetFile(path);
            break;
        case kModulePresets:
            loaded = loadModulePresetFile(path);
            break;
        case kTunings:
            loaded = loadTuningFile(path);
            break;
        default:
            // A kind outside the enum, such as 3, ends here before a file is touched or the owner
            // told.
            return false;
        }
        // Comes after the load because the parameter it reads describes the state the engine holds
        // now; a failed load skips it.
        if (loaded) checkOutdated();
        return loaded;
    }
    catch (...)
    {
        // Reached by exceptions not derived from std::exception, and by those thrown outside the
        // readers' own try blocks, for instance in ensurePathExists or in presetFileChosen.
        AM_STD::logPrintf("Error: could not load path %s\n", utf8(path).c_str());
        return false;
    }
}

void PresetFileLoader::checkOutdated()
{
    if (!viewInterface) return;
    const AM_ParamInfo* outdated = viewInterface->findParameter("PCore", "outDtd");
    // An interface without this parameter counts as not outdated, as does a value of exactly 0;
    // 1.0 goes on to the notice.
    if (!outdated || viewInterface->getParameterValue(outdated->ParamID, false) == 0.0f) return;
    // exchange tests and sets the flag in one step, so of two loaders arriving together at most
    // one goes on.
    if (gOutdatedNoticeShown.exchange(true) || !viewMan) return;
    // The task runs later and may outlive this loader, so it captures the view manager itself
    // rather than `this`.
    iAM_ViewMan* vm = viewMan;
    vm->addDeferredTask([vm] {
        const std::string text =
            AM_Locale::getString(vm->locale(), "This preset (and probably more...) was created with a much newer "
                                               "software version. It may not sound as intended.\n\nPlease "
                                               "download the latest updates from ") +
            kMakerWebAddress + "!";
        vm->showChoiceBox(text, AM_Locale::getString(vm->locale(), "Plug-In too old for Preset!"), {"OK"},
                          iAM_ViewMan::Icon::None);
        return true;
    });
}

bool PresetFileLoader::ensurePathExists(const std::filesystem::path& path, bool report)
{
    std::error_code ec;
    // The error_code form does not throw on a file-system error; such a path then counts as
    // missing, just like an absent file.
    if (std::filesystem::exists(path, ec)) return true;
    // A link whose target is gone is a leftover the user knows about: no box, no refresh.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return false;
    const std::string file = utf8(path);
    AM_STD::logFormatted("File at '{}' could not be found. Will refresh now.", file);
    if (report && viewMan)
    {
        // The text is translated with its placeholder still inside, since the lookup key must stay
        // the same for every file. The name goes in afterwards, and a translation without the
        // placeholder is shown as it is.
        std::string text =
            AM_Locale::getString(viewMan->locale(), "File at '{filename}' could not be found. Will refresh now.");
        const std::string key = "{filename}";
        if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), file);
        viewMan->showChoiceBox(text, AM_Locale::getString(viewMan->locale(), "Files/Folder Changed Error!"), {"OK"},
                               iAM_ViewMan::Icon::Error);
    }
    // Told even when `report` is false: that flag governs the box alone.
    if (owner) owner->fileVanished();
    return false;
}

bool PresetFileLoader::loadPresetFile(const std::filesystem::path& path)
{
    // Compared exactly: a capital extension is not one of ours.
    const std::string extension = path.extension().string();
    // Stays false for an extension none of the branches knows; no reader runs then, so nothing is
    // logged either.
    bool loaded = false;
    if (extension == ".kpz")
        loaded = loadNativePresetFile(path);
    else if (extension == ".fxp")
        loaded = loadFxpFile(path);
    else if (extension == ".vstpreset")
        loaded = loadVstPresetFile(path);
    else if (extension == ".nksf" || extension == ".nksfx")
        loaded = loadNksFile(path);
    else if (extension == ".tfx")
        loaded = loadTfxFile(path);
    // Runs after the reader, whatever its result. The path is still passed on when the file was
    // missing, in which case fileVanished has already been called.
    if (owner) owner->presetFileChosen(path);
    return loaded;
}

// A native file has no wrapper, so the whole mapping is handed over from its first byte.
bool PresetFileLoader::loadNativePresetFile(const std::filesystem::path& path)
{
    if (!ensurePathExists(path, true)) return false;
    try
    {
        const AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
        // An empty file is refused without a log line; the engine never sees a block of size 0
        // from here.
        if (view.empty()) return false;
        handToEngine(view.data(), static_cast<std::size_t>(view.size()));
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("exception while trying to load kpz file: %s", e.what());
        return false;
    }
}

bool PresetFileLoader::loadFxpFile(const std::filesystem::path& path)
{
    if (!ensurePathExists(path, true)) return false;
    try
    {
        const AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
        if (view.empty()) return false;
        // The result points into the mapping and holds no copy, so `view` must stay alive until
        // handToEngine has returned.
        const auto data = AM_PresetFileFormats::fxpPresetData(bytesOf(view), utf8(path));
        if (!data) return false;
        handToEngine(data->data, data->size);
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("exception while trying to load VST2/fxp file: %s", e.what());
        return false;
    }
}

bool PresetFileLoader::loadVstPresetFile(const std::filesystem::path& path)
{
    if (!ensurePathExists(path, true)) return false;
    try
    {
        const AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
        if (view.empty()) return false;
        const auto data = AM_PresetFileFormats::vstPresetData(bytesOf(view), utf8(path));
        // A list that points outside the file is refused whole: none of it is trusted.
        if (!data.readable) return false;
        if (data.componentState) handToEngine(data.componentState->data, data.componentState->size);
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("exception while trying to load VST3/vstpreset file: %s", e.what());
        return false;
    }
}

bool PresetFileLoader::loadNksFile(const std::filesystem::path& path)
{
    if (!ensurePathExists(path, true)) return false;
    try
    {
        // Unlike the mapped formats, this reader returns an object that owns its state bytes;
        // `preset` has to live through the hand-over below.
        const NKS_Preset preset =
            NKS_PresetIO::readFile(path, static_cast<std::int32_t>(productPluginId()));
        handToEngine(reinterpret_cast<const std::uint8_t*>(preset.pluginState.data()), preset.pluginState.size());
        return true;
    }
    catch (const AM_Exception& e)
    {
        AM_STD::logPrintf("exception while trying to load nksf: %s", e.what());
    }
    catch (const std::exception& e)
    {
        // what() may be null or empty here, and a null must not reach %s, hence the substitute
        // text.
        const char* reason = e.what();
        AM_STD::logPrintf("exception while trying to load nksf: %s", reason && *reason ? reason : "Unknown exception");
    }
    return false;
}

bool PresetFileLoader::loadTfxFile(const std::filesystem::path& path)
{
    if (!ensurePathExists(path, true)) return false;
    try
    {
        const AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
        if (view.empty()) return false;
        // The product id goes along because the header of such a file names a plug-in, and one
        // naming another is refused.
        const auto data = AM_PresetFileFormats::tfxPresetData(bytesOf(view), utf8(path), productPluginId());
        if (!data) return false;
        handToEngine(data->data, data->size);
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("exception while trying to load ProTools/tfx file: %s", e.what());
        return false;
    }
}

bool PresetFileLoader::loadModulePresetFile(const std::filesystem::path& path)
{
    if (!ensurePathExists(path, true)) return false;
    try
    {
        const AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
        if (view.empty()) return false;
        handToEngine(view.data(), static_cast<std::size_t>(view.size()));
        // Done after the hand-over, so that the parameters published are those of the new state.
        // The list's name doubles as the module's name; if no module has it, this step is left
        // out.
        if (viewInterface)
            if (const AM_ModuleTableEntry* module = viewInterface->getModuleByName(name))
                viewInterface->republishModuleParameters(module->moduleIndex, false);
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("Error while loading '%s': %s", utf8(path).c_str(), e.what());
        return false;
    }
}

bool PresetFileLoader::loadTuningFile(const std::filesystem::path& path)
{
    // Checked before the file, so a list without a tuning parameter raises no missing-file box.
    if (tuningParameter < 0)
    {
        AM_STD::logPrintf("Error can't load tuning: Tune Parameter ID not set.");
        return false;
    }
    if (!ensurePathExists(path, true)) return false;
    try
    {
        const AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
        if (view.empty()) return false;
        AM_TuningFile::Table table;
        AM_TuningFile::readTuningTable(table, view.text());
        // Stands between reading and setting: the engine receives the limited pitches, not the raw
        // values of the file.
        AM_TuningFile::limitPitches(table);
        if (viewInterface) viewInterface->view_setParameter(tuningParameter, table.data());
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("Error while loading '%s': %s", utf8(path).c_str(), e.what());
        return false;
    }
}

// Besides a missing parameter, a null text also leaves `out` untouched, so the caller should fill
// it beforehand.
void getPresetnameFromState(iAM_View_Interface& plugIn, char (&out)[256])
{
    const AM_ParamInfo* info = plugIn.findParameter("PCore", "PFile");
    if (!info) return;
    const char* text = static_cast<const char*>(plugIn.getParameterValueComplex(info->ParamID, false));
    if (!text) return;
    // Room is kept for the terminator: a maxValue of 1024 gives 255, one of 100 gives 100. A
    // negative one becomes 0 before the cast to an unsigned type, and the name is then empty.
    const std::size_t capacity = std::min<std::size_t>(sizeof out - 1, static_cast<std::size_t>(std::max(0.0f, info->maxValue)));
    const std::size_t length = strnlen(text, capacity);
    std::memcpy(out, text, length);
    out[length] = '\0';
    AM_STD::logPrintf("AM_View_Interface::getPresetnameFromState %s", out);
    // "Bass.kpz" becomes "Bass", while "a.kp" with its 4 characters stays whole. The cut ignores
    // what follows the dot, so "Pad v1.2" becomes "Pad v1"; a name whose only dot comes first is
    // kept.
    if (length > 4)
        if (char* dot = std::strrchr(out, '.'); dot && dot != out) *dot = '\0';
}
