/*
 * Keeps a copy of the engine's parameter records and answers the editor's look-ups from it.
 * attachViewMan drives this: it drops the old tables, copies the records, lets the base class
 * connect, then builds the map from host ids to positions. A change in the engine's records
 * therefore reaches getParamInfo only with the next attach. The preset methods tie the list
 * "Presets" to the names and state that the engine or host reports.
 */
#include "AM_VST3/AM_Base_View_Interface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AM_View/viewman/AM_FxpProgram.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr const char* kPresetList = "Presets";
constexpr std::size_t kMaxPresetFileText = 256;

// Both the visible count and the map in attachViewMan rest on this test; if they used different
// ones, the map's size would no longer fit the ids entered in it.
bool hostVisible(const AM_ParamInfo& r)
{
    return (r.flags & kParam_Automatable) != 0;
}

} // namespace

AM_Base_View_Interface::AM_Base_View_Interface()
{
    AM_STD::logText("AM_Base_View_Interface::AM_Base_View_Interface()");
    setPresetExtension("fxp");
}

AM_Base_View_Interface::~AM_Base_View_Interface()
{
    AM_STD::logText("AM_Base_View_Interface::~AM_Base_View_Interface()");
    freeTables();
}

// automatableMap points to the same memory as ownAutomatableMap, so it is cleared but not freed a
// second time. Resetting the counts with the pointers makes look-ups answer null or -1 until the
// next attach, and a repeated call does nothing.
void AM_Base_View_Interface::freeTables()
{
    if (params) AM_MemoryRecord::free(params, __FILE__, __LINE__);
    if (ownAutomatableMap) AM_MemoryRecord::free(ownAutomatableMap, __FILE__, __LINE__);
    params = nullptr;
    ownAutomatableMap = nullptr;
    automatableMap = nullptr;
    paramCount = 0;
    automatableCount = 0;
}

// With automatable set, position is a host id and is translated first: if the map holds 7 for id
// 2, the call returns the record at position 7. An unmapped id gives null, as does a position past
// the end.
const AM_ParamInfo* AM_Base_View_Interface::getParamInfo(std::int32_t position, bool automatable)
{
    if (!params || position < 0) return nullptr;
    if (automatable)
    {
        position = mappedPosition(position);
        if (position < 0) return nullptr;
    }
    return position < paramCount ? &params[position] : nullptr;
}

// Slots that no parameter claimed hold -1 themselves, so callers see the same answer for an
// unclaimed id as for one out of range.
std::int32_t AM_Base_View_Interface::mappedPosition(std::int32_t hostId) const
{
    if (!ownAutomatableMap || hostId < 0 || hostId >= automatableCount) return -1;
    return ownAutomatableMap[hostId];
}

std::int32_t AM_Base_View_Interface::getNumParams(bool automatable)
{
    return automatable ? automatableCount : paramCount;
}

// May run again for another view manager, hence the tables are freed first. Without an engine they
// stay empty, and the base class still attaches.
void AM_Base_View_Interface::attachViewMan(AM_ViewMan* vm)
{
    freeTables();
    AM_AudioMan* engine = getAudioMan();
    // The module records, each marked as used by this editor.
    std::vector<AM_ModuleTableEntry> table;
    const std::int32_t engineModules = engine ? engine->getNumModuleInfos() : 0;
    for (std::int32_t i = 0; i < engineModules; ++i)
        if (const AM_ModuleTableEntry* m = engine->getModuleInfo(i)) table.push_back(*m);
    setModuleTable(table.data(), static_cast<std::int32_t>(table.size()));
    moduleCount = static_cast<std::int32_t>(table.size());
    for (const AM_ModuleTableEntry& m : table)
        setModuleUsed(m.shortName, true);

    const std::int32_t n = engine ? engine->getNumParams(false) : 0;
    if (n > 0)
    {
        params = static_cast<AM_ParamInfo*>(
            AM_MemoryRecord::alloc(sizeof(AM_ParamInfo) * static_cast<std::size_t>(n), __FILE__, __LINE__));
        std::int32_t visible = 0;
        for (std::int32_t p = 0; p < n; ++p)
        {
            const AM_ParamInfo* r = engine->getParamInfo(p, false);
            if (r)
                std::memcpy(&params[p], r, sizeof(AM_ParamInfo));
            else
            {
                // A gap in the engine's table stays an unusable record rather than garbage.
                std::memset(static_cast<void*>(&params[p]), 0, sizeof(AM_ParamInfo));
                params[p].ParamID = p;
                params[p].hostIndex = -1;
                params[p].ownerIndex = -1;
            }
            if (hostVisible(params[p])) ++visible;
        }
        paramCount = n;
        automatableCount = visible;
    }

    // The records are in place before the base class connects, so look-ups by position already
    // work during this call. The map does not exist yet: look-ups by host id give null or -1 until
    // it is built below.
    AM_View_Interface::attachViewMan(vm);

    if (automatableCount > 0)
    {
        ownAutomatableMap = static_cast<std::int32_t*>(AM_MemoryRecord::alloc(
            sizeof(std::int32_t) * static_cast<std::size_t>(automatableCount), __FILE__, __LINE__));
        // Starting from -1 keeps an unclaimed id, such as that of a complex parameter skipped
        // below, from pointing at position 0.
        std::fill_n(ownAutomatableMap, automatableCount, -1);
        for (std::int32_t p = 0; p < paramCount; ++p)
        {
            const AM_ParamInfo& r = params[p];
            if (r.kindLow() == kParamKind_Complex || !hostVisible(r)) continue;
            // A published id outside the host-visible count would write past the map.
            if (r.hostIndex < 0 || r.hostIndex >= automatableCount)
            {
                AM_STD::logPrintf(
                    "AM_Base_View_Interface: parameter %d skipped, published index %d outside 0..%d", p,
                    r.hostIndex, automatableCount - 1);
                continue;
            }
            // When two records publish the same index, the one at the higher position wins.
            ownAutomatableMap[r.hostIndex] = p;
        }
        automatableMap = ownAutomatableMap;
    }

    createModulatorList();
    // The controls read every value as they connected: the editor tick follows from here.
    if (engine) engine->getEditorDoor().forgetShown();
    if (vm) vm->invalidateAll();
}

void AM_Base_View_Interface::getPluginInfo(AM_ParaManPluginInfo& out)
{
    if (AM_AudioMan* engine = getAudioMan()) out = engine->getPluginInfo();
}

void AM_Base_View_Interface::getProcessDescription(AM_ProcessDescription& out)
{
    if (AM_AudioMan* engine = getAudioMan())
        if (const AM_ProcessDescription* d = engine->getProcessDescription()) out = *d;
}

// The buffer is cleared first, so each early return hands back an empty chunk rather than the
// previous one.
std::vector<char>& AM_Base_View_Interface::getFxpProgram(std::vector<char>& out)
{
    out.clear();
    AM_AudioMan* engine = getAudioMan();
    if (!engine) return out;
    std::int32_t length = 0;
    const char* state = engine->getStateInfo(&length, 0, nullptr);
    if (!state || length <= 0) return out;
    // Before an attach there is no snapshot, and the count then comes from the engine itself.
    const std::int32_t visible = params ? automatableCount : engine->getNumParams(true);
    return AM_FxpProgram::write(out, engine->getPluginId(), static_cast<std::uint32_t>(visible),
                                getCurrentPresetName(kPresetList), state, static_cast<std::size_t>(length));
}

void AM_Base_View_Interface::setExternalPresetName(const char* name)
{
    if (!name) return;
    if (ModulePresetList* list = findModulePresetList(kPresetList))
        applyPresetFromEngine(*list, name, ".fxp");
    if (AM_ViewMan* vm = getViewMan()) vm->invalidateAll();
    AM_STD::logText("externSetPresetName");
}

void AM_Base_View_Interface::nativePresetChanged()
{
    AM_STD::logPrintf("AM_Base_View_Interface::nativePresetChanged( %s )",
                      getCurrentPresetName(kPresetList).c_str());
    if (AM_ViewMan* vm = getViewMan())
    {
        vm->handlePresetNameChanged();
        vm->invalidateAll();
    }
}

// "Lead.v2.fxp" gives "Lead.v2" and "fxp"; ".hidden" stays whole with no extension; "a.fx", at 4
// characters, gives an empty name, which presentPresetChanged treats as nothing to select.
AM_Base_View_Interface::SplitName AM_Base_View_Interface::splitStoredPresetName(const std::string& text)
{
    if (text.size() <= 4) return {};
    const std::size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {text, {}};
    return {text.substr(0, dot), text.substr(dot + 1)};
}

std::int32_t AM_Base_View_Interface::presetFileParameter()
{
    const AM_ParamInfo* info = findParameter("PCore", "PFile");
    return info ? info->ParamID : -1;
}

std::string AM_Base_View_Interface::presetFileText()
{
    const std::int32_t position = presetFileParameter();
    AM_AudioMan* engine = getAudioMan();
    const AM_ParamInfo* info = position >= 0 && engine ? engine->getParamInfo(position, false) : nullptr;
    if (!info || info->kindLow() != kParamKind_Complex) return {};
    const char* text = static_cast<const char*>(engine->getParameterValueComplex(position));
    if (!text) return {};
    // For this text parameter maxValue serves as the capacity of its buffer. 64 limits the read to
    // 64 characters, 1000 is cut to 256, and a negative value gives an empty text. The bound
    // matters because the text may fill its buffer without a terminating zero.
    const std::size_t capacity =
        std::min<std::size_t>(kMaxPresetFileText, static_cast<std::size_t>(std::max(0.0f, info->maxValue)));
    return std::string(text, strnlen(text, capacity));
}

void AM_Base_View_Interface::presentPresetChanged()
{
    AM_STD::logText("AM_Base_View_Interface::presentPresetChanged()");
    ModulePresetList* list = findModulePresetList(kPresetList);
    // The flag covers one report only and is cleared here. The list is then left alone, but the
    // base class is still notified.
    if (ignorePresetNotification)
    {
        ignorePresetNotification = false;
        AM_STD::logText("ignorePresetNotification true");
    }
    else if (list)
    {
        std::string current = getCurrentPresetName(kPresetList);
        if (current == "...") current = "initialize";
        applyPresetFromEngine(*list, current, getPresetExtension());
        std::string stored = presetFileText();
        if (stored == "...") stored = "initialize";
        AM_STD::logPrintf("presentPresetChanged saved in state is %s", stored.c_str());
        const SplitName split = splitStoredPresetName(stored);
        // The stored file name is used only if it names the current preset: "Lead.fxp" matches
        // "Lead" and passes on the extension "fxp". If both texts were "...", both are now
        // "initialize" and match with an empty extension.
        if (!split.name.empty() && split.name == current)
            selectPendingPreset(*list, split.name, split.extension);
    }
    AM_View_Interface::presentPresetChanged();
}
