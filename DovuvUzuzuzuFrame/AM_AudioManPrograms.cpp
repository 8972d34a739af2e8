// MIDI programs and banks, and loading a preset file by path.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_StateTextCheck.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_DirectoryFinder.h"

namespace
{
constexpr std::int32_t kFxpHeaderSize = 60;

bool hiddenEntry(const std::filesystem::path& p)
{
    const std::string name = p.filename().string();
    return name.empty() || name[0] == '.' || name.rfind("__MACOSX", 0) == 0;
}

// A folder's files and folders in ascending path order, without hidden entries.
std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (!hiddenEntry(entry.path())) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The PCore texts that loading a program sets beside its state.
constexpr const char* kProgramTexts[] = {"PFold", "DFold", "PFile"};

bool isPresetExtension(const std::string& extension)
{
    static constexpr const char* kList[] = {"kpz", "aupreset", "vstpreset", "fxp", "fxb", "nksf", "nksfx"};
    for (const char* e : kList)
        if (extension == e) return true;
    return false;
}

// The text inside an ".fxp" or NKS container is checked as a host's state is: the
// reader skips what it does not know, so an empty or foreign body would otherwise
// "load" without changing a value and be reported as loaded.
void requireWholeState(const char* text, std::int64_t length)
{
    std::string reason;
    if (!AM_StateTextCheck::readsWhole(text, length, &reason))
        throw std::runtime_error("the preset holds no state: " + reason);
}
} // namespace

AM_AudioMan::NksStateReader AM_AudioMan::nksStateReader = nullptr;

bool AM_AudioMan::setMidiProgram(std::int32_t program, char* outText)
{
    AM_RealtimeLog::post("AM_AudioMan::setMidiProgram( int inProgram, char* outText )"); // audio thread
    AM_SharedCell::store(midiActivity, 1.0f);
    AM_InstanceRec* rec = getInstanceRecord();
    const auto programs = rec ? rec->midiPrograms : nullptr;
    if (!programs || programs->empty()) return false;
    const AM_MidiProgram* found = nullptr;
    for (const AM_MidiProgram& entry : *programs)
        if (entry.bank == midiBank && entry.program == program)
        {
            found = &entry;
            break;
        }
    if (!found) return false;
    if (outText) std::memcpy(outText, found->name, sizeof found->name);

    if (isRendering)
    {
        presetFadeGain = 0.0f;
        PresetFadeStage = 0;
        // A program change inside the render: the parameter manager's reader waits for the
        // main thread's ramps, so the new sound is read on the engine's timer; the output
        // stays muted until then.
        pendingMidiProgram.store(static_cast<std::int32_t>(found - programs->data()), std::memory_order_release);
        return true;
    }
    applyMidiProgram(*found);
    return true;
}

void AM_AudioMan::applyMidiProgram(const AM_MidiProgram& entry)
{
    // From the timer while blocks may run, or from inside a block (no wait there).
    const RenderHold hold(*this);
    if (!hold.held()) return;
    presetFadeGain = 0.0f;
    PresetFadeStage = 0;
    if (paraMan)
        paraMan->setStateSnapshot(entry.state.data(), static_cast<std::int32_t>(entry.state.size()));
    PresetFadeStage = 1;
}

void AM_AudioMan::applyPendingMidiProgram()
{
    const std::int32_t index = pendingMidiProgram.exchange(-1, std::memory_order_acq_rel);
    if (index < 0) return;
    AM_InstanceRec* rec = getInstanceRecord();
    const auto programs = rec ? rec->midiPrograms : nullptr;
    if (!programs || index >= static_cast<std::int32_t>(programs->size())) return;
    applyMidiProgram((*programs)[static_cast<std::size_t>(index)]);
}

void AM_AudioMan::createMidiPrograms()
{
    AM_STD::logPrintf("void AM_AudioMan::createMidiPrograms()");
    std::int32_t length = 0;
    std::string saved;
    if (paraMan)
    {
        const char* text = getStateInfo(&length, 1, nullptr);
        if (text && length > 0) saved.assign(text, static_cast<std::size_t>(length));
    }
    // Each program below writes its folder and name into these texts. The display folder
    // is an instance setting, which the sound load that restores the state below does not
    // set, so the saved state alone would not bring it back: the next save would carry the
    // programs folder, and save, load and save again would differ.
    std::vector<std::pair<std::int32_t, std::string>> texts;
    if (paraMan)
        for (const char* parameter : kProgramTexts)
            if (const AM_ParamInfo* info = findParameterQuiet("PCore", parameter))
            {
                const auto* text = static_cast<const char*>(getParameterValueComplex(info->ParamID));
                const auto capacity = static_cast<std::size_t>(std::max(info->maxValue, 0.0f));
                texts.emplace_back(info->ParamID,
                                   text ? std::string(text, strnlen(text, capacity)) : std::string());
            }

    if (AM_InstanceRec* rec = getInstanceRecord())
    {
        auto entries = std::make_shared<std::vector<AM_MidiProgram>>();
        const AM_PluginNames names = pluginNames();
        const auto folder = findDirectory(DirectoryType::MidiPrograms, DirectoryDomain::Common, names.maker.view(),
                                           names.product.view(), names.subName.view(),
                                           DirectoryCreateMode::MustExist);
        rec->bankFolders.clear();
        std::error_code ec;
        if (folder && std::filesystem::is_directory(*folder, ec))
        {
            const std::vector<std::filesystem::path> list = listFolder(*folder);
            for (const auto& p : list)
                rec->bankFolders.push_back(p.wstring());
            const bool single = list.size() == 1;
            if (!list.empty() && (!single || std::filesystem::is_directory(list.front(), ec)))
            {
                createMidiBank(list, 0, *entries);
                std::int32_t bank = 1;
                for (const auto& p : list)
                    if (std::filesystem::is_directory(p, ec)) createMidiBank(listFolder(p), bank++, *entries);
            }
        }
        rec->midiPrograms = std::move(entries);
    }

    if (!saved.empty()) setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), 0);
    for (const auto& [parameter, text] : texts)
        setParameterValueComplex(parameter, text.c_str(), static_cast<std::int32_t>(text.size() + 1));
}

void AM_AudioMan::createMidiBank(const std::vector<std::filesystem::path>& paths, std::int32_t bank,
                                 std::vector<AM_MidiProgram>& entries)
{
    AM_STD::logPrintf("void AM_AudioMan::createMidiBank()");
    std::int32_t program = 0;
    for (const auto& path : paths)
    {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) continue;
        const std::string extension = path.extension().string();
        if (extension != ".kpz" && extension != ".fxp") continue;

        // A file that cannot be read would be listed with the sound loaded before it; it
        // keeps its number so the programs after it keep theirs.
        if (!loadPreset(path.wstring()))
        {
            ++program;
            continue;
        }
        const std::string folder = path.parent_path().string();
        if (paraMan)
            for (const char* parameter : {"PFold", "DFold"})
                if (const AM_ParamInfo* info = findParameterQuiet("PCore", parameter))
                {
                    const auto capacity = static_cast<std::size_t>(std::max(info->maxValue, 1.0f));
                    std::string text = folder.substr(0, capacity - 1);
                    setParameterValueComplex(info->ParamID, text.c_str(), static_cast<std::int32_t>(text.size() + 1));
                }

        char name[64] = {};
        std::snprintf(name, sizeof name, "%d:%d %s", bank, program, path.filename().string().c_str());
        std::string text(name);
        const std::size_t dot = text.rfind('.');
        if (dot != std::string::npos && isPresetExtension(text.substr(dot + 1))) text.erase(dot);
        setPresetFileName(text.c_str());

        std::int32_t length = 0;
        const std::uint8_t* state = paraMan ? paraMan->getStateSnapshot(&length) : nullptr;
        if (state && length > 0)
        {
            AM_MidiProgram entry;
            entry.path = path.wstring();
            std::memcpy(entry.name, text.c_str(), std::min<std::size_t>(text.size(), sizeof entry.name - 1));
            entry.bank = bank;
            entry.program = program;
            entry.state.assign(state, state + length);
            entries.push_back(std::move(entry));
        }
        ++program;
    }
}

bool AM_AudioMan::loadPreset(const std::wstring& path)
{
    const std::filesystem::path file(path);
    AM_STD::logFormatted("void AM_AudioMan::loadPreset({})", file.string());
    bool loaded = false;
    try
    {
        std::string bytes, reason;
        if (!AM_RegularFile::read(file, AM_RegularFile::kPresetBound, bytes, reason))
            throw std::runtime_error(reason);
        const char* data = bytes.data();
        // Fits an int: the bound is far below 2 GiB.
        const auto size = static_cast<std::int64_t>(bytes.size());
        const std::string extension = file.extension().string();
        if (extension == ".kpz")
        {
            loaded = applyStateInfo(data, static_cast<std::int32_t>(size), 0);
        }
        else if (extension == ".fxp")
        {
            if (size < kFxpHeaderSize) throw std::runtime_error("FXP file shorter than its header");
            requireWholeState(data + kFxpHeaderSize, size - kFxpHeaderSize);
            loaded = applyStateInfo(data + kFxpHeaderSize, static_cast<std::int32_t>(size - kFxpHeaderSize), 0);
        }
        else if (extension == ".nksf" || extension == ".nksfx")
        {
            if (!nksStateReader) throw std::runtime_error("no NKS reader in this build");
            std::string state, error;
            if (!nksStateReader(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size),
                                static_cast<std::int32_t>(pluginId), state, error))
                throw std::runtime_error(error);
            requireWholeState(state.data(), static_cast<std::int64_t>(state.size()));
            loaded = applyStateInfo(state.data(), static_cast<std::int32_t>(state.size()), 0);
        }
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: Could not load preset at '{}' - {}", file.string(), e.what());
    }
    return loaded;
}
