/*
 * Connects the engine's parameters with the editor's controls. A table holds a fixed row of port
 * pointers per parameter: connect() fills it, and extern_setParameter passes an incoming value
 * along the row to the owning controls. Changes made here go out through view_setParameter or,
 * where they must take effect at once, straight to the engine. setModuleTable has to run before
 * attachViewMan, which sizes the tables that connections and name look-ups depend on. InterCom
 * messages travel through an engine parameter and are polled, parsed and delivered here. Preset
 * lists, module selection and modulation targets build on the same look-ups.
 */
#include "AM_View/AM_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_InterComObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr const char* kCore = "PCore";
// A source selector with any of these flags is left out of selectorParameters in attachViewMan.
constexpr std::uint32_t kSelectorExclusions =
    kParam_SourceGroupAbove1 | kParam_SelectorDefault | kParam_Internal | kParam_Hidden;
// Size of the outgoing message buffer, and the limit for copying and parsing incoming messages.
// Sender and parser share it, so a message that fits one fits the other.
constexpr std::int32_t kParseBody = 1024;

bool isComplex(const AM_ParamInfo& p)
{
    return p.kindLow() == kParamKind_Complex;
}
// Kinds whose values are rounded to a whole number before they are displayed.
bool isIntKind(const AM_ParamInfo& p)
{
    return p.kindLow() == kParamKind_Int || p.kindLow() == kParamKind_ParamRef;
}

AM_ValueToString::ValueString emptyDisplay()
{
    AM_ValueToString::ValueString s;
    std::snprintf(s.templ, sizeof s.templ, "%s", AM_ValueToString::kTemplate);
    return s;
}

// Cuts text that is too long and still terminates it, provided capacity is above zero; null
// becomes an empty text.
void copyCut(char* to, std::size_t capacity, const char* from)
{
    std::snprintf(to, capacity, "%s", from ? from : "");
}
} // namespace

AM_View_Interface::AM_View_Interface() = default;

AM_View_Interface::~AM_View_Interface()
{
    // The modulation matrix model was built with a reference to this object, so it is reset in the
    // body, while the members still exist. The module table comes from AM_MemoryRecord and has to
    // go back there.
    viewMan = nullptr;
    freeTables();
    modulatorNames.clear();
    if (modules) AM_MemoryRecord::free(modules, __FILE__, __LINE__);
    modules = nullptr;
    selectorParameters.clear();
    modMatrixModel.reset();
    modulePresetLists.clear();
}

// Pointers and count are reset together: connect, isParameterConnected and findParameterInModule
// test them and refuse to work until attachViewMan has built new tables.
void AM_View_Interface::freeTables()
{
    if (connectionTable) AM_MemoryRecord::free(connectionTable, __FILE__, __LINE__);
    if (moduleFirstParameter) AM_MemoryRecord::free(moduleFirstParameter, __FILE__, __LINE__);
    connectionTable = nullptr;
    moduleFirstParameter = nullptr;
    connectionCount = 0;
}

// Keeps its own copy of the rows. The old copy is freed before the new rows are read, so `table`
// must not point into it, and entry pointers handed out earlier become invalid. moduleUsed runs
// parallel to the copy and starts again at zero. A null table or a count of zero or less leaves an
// empty table.
void AM_View_Interface::setModuleTable(const AM_ModuleTableEntry* table, std::int32_t count)
{
    if (modules) AM_MemoryRecord::free(modules, __FILE__, __LINE__);
    modules = nullptr;
    moduleCount = table && count > 0 ? count : 0;
    moduleUsed.assign(static_cast<std::size_t>(moduleCount), 0);
    if (moduleCount == 0) return;
    const auto bytes = sizeof(AM_ModuleTableEntry) * static_cast<std::size_t>(moduleCount);
    modules = static_cast<AM_ModuleTableEntry*>(AM_MemoryRecord::alloc(bytes, __FILE__, __LINE__));
    std::memcpy(modules, table, bytes);
}

void AM_View_Interface::copyModuleTable(AM_IParameterProvider& engine)
{
    std::vector<AM_ModuleTableEntry> table;
    // Missing entries are skipped, so a row's place in the copy can differ from its module number;
    // getModuleInfo therefore searches by the stored moduleIndex.
    for (std::int32_t i = 0; i < engine.getNumModuleInfos(); ++i)
        if (const AM_ModuleTableEntry* m = engine.getModuleInfo(i)) table.push_back(*m);
    setModuleTable(table.data(), static_cast<std::int32_t>(table.size()));
}

// --- parameter provider ---------------------------------------------------------------

const AM_ParamInfo* AM_View_Interface::getParamInfo(std::int32_t position, bool automatable)
{
    AM_AudioMan* engine = getAudioMan();
    return engine ? engine->getParamInfo(position, automatable) : nullptr;
}

std::int32_t AM_View_Interface::getNumParams(bool automatable)
{
    AM_AudioMan* engine = getAudioMan();
    if (!engine)
    {
        AM_STD::debugPrintf("AM_View_Interface::getNumParameters() failed...\n");
        return 0;
    }
    return engine->getNumParams(automatable);
}

std::int32_t AM_View_Interface::getNumInternalParams()
{
    return getNumParams(false);
}
std::int32_t AM_View_Interface::getNumParameters()
{
    return getNumParams(false);
}
std::int32_t AM_View_Interface::getNumParameters(bool automatable)
{
    return getNumParams(automatable);
}

std::int32_t AM_View_Interface::getNumModules()
{
    AM_AudioMan* engine = getAudioMan();
    // Without an engine the count of the editor's own copy stands in.
    return engine ? engine->getNumModuleInfos() : moduleCount;
}

const AM_ModuleTableEntry* AM_View_Interface::getModuleByName(std::string_view name)
{
    // The first entry whose short name matches wins. With hasAlias set, the field may hold further
    // names, which nameMatches is told about.
    for (std::int32_t i = 0; modules && i < moduleCount; ++i)
        if (nameMatches(modules[i].shortName, sizeof modules[i].shortName, modules[i].hasAlias != 0, name))
            return &modules[i];
    return nullptr;
}

const AM_ModuleTableEntry* AM_View_Interface::findModuleInfo(const char* name)
{
    return name ? getModuleByName(name) : nullptr;
}

const AM_ModuleTableEntry* AM_View_Interface::getModuleInfo(std::int32_t id)
{
    for (std::int32_t i = 0; modules && i < moduleCount; ++i)
        if (modules[i].moduleIndex == id) return &modules[i];
    return nullptr;
}

const AM_ModuleTableEntry* AM_View_Interface::getModuleByLongName(const char* longName)
{
    if (!modules || !longName) return nullptr;
    std::string wanted(longName);
    // Slashes are dropped from the wanted name but not from the table's names: "Env/Amp" finds an
    // entry called "EnvAmp". strnlen keeps the comparison inside a table name that fills its field
    // without a terminator.
    wanted.erase(std::remove(wanted.begin(), wanted.end(), '/'), wanted.end());
    for (std::int32_t i = 0; i < moduleCount; ++i)
        if (wanted ==
            std::string_view(modules[i].longName, strnlen(modules[i].longName, sizeof modules[i].longName)))
            return &modules[i];
    return nullptr;
}

float AM_View_Interface::getParameterValue(std::int32_t position, bool automatable)
{
    return fetchParameterValue(position, automatable);
}

void* AM_View_Interface::getParameterValueComplex(std::int32_t position, bool automatable)
{
    AM_AudioMan* engine = getAudioMan();
    if (position < 0 || !engine) return nullptr;
    const AM_ParamInfo* info = getParamInfo(position, automatable);
    if (!info || !isComplex(*info)) return nullptr;
    // With `automatable` the position is an index into the automatable map and has to be turned
    // into the full list's position, which is what the engine is asked for. A failed resolution
    // comes back negative and yields null.
    const std::int32_t internal = automatable ? getParameterIdSafe(position, true) : position;
    return internal >= 0 ? engine->getParameterValueComplex(internal) : nullptr;
}

AM_ValueToString::ValueString AM_View_Interface::getValueString(std::int32_t position, float value, bool)
{
    // The unnamed flag is ignored in the four value-string functions: the position is taken as one
    // in the full parameter list.
    ValueString out;
    return getParameterDisplayForValue(out, position, value, 0);
}

AM_ValueToString::ValueString AM_View_Interface::getCurrentValueString(std::int32_t position, bool)
{
    ValueString out;
    return getParameterDisplay(out, position, 0);
}

AM_ValueToString::ValueString AM_View_Interface::getValueStringVariant(std::int32_t position, float value,
                                                                       std::int32_t variant, bool)
{
    ValueString out;
    return getParameterDisplayForValueEx(out, position, value, variant, 0);
}

AM_ValueToString::ValueString AM_View_Interface::getCurrentValueStringVariant(std::int32_t position,
                                                                              std::int32_t variant, bool)
{
    ValueString out;
    return getParameterDisplayEx(out, position, variant, 0);
}

// --- display texts --------------------------------------------------------------------

AM_ValueToString::ValueString& AM_View_Interface::getParameterDisplayForValue(ValueString& out,
                                                                              std::int32_t position,
                                                                              float value,
                                                                              std::int32_t format)
{
    const AM_ParamInfo* info = getParamInfo(position, false);
    // Complex data has no single float to format, so it gets the bare template, like an unknown
    // parameter.
    if (!info || isComplex(*info)) return out = emptyDisplay();
    if (info->unitType == kUnit_Custom) return getCustomParameterDisplay(out, position, value, format);
    AM_AudioMan* engine = getAudioMan();
    out = engine ? engine->getValueString(position, value, false) : emptyDisplay();
    return out;
}

AM_ValueToString::ValueString& AM_View_Interface::getParameterDisplay(ValueString& out, std::int32_t position,
                                                                      std::int32_t format)
{
    const AM_ParamInfo* info = getParamInfo(position, false);
    if (!info) return out = emptyDisplay();
    // Complex data is shown as text. Its maxValue is taken as the capacity, so at most that many
    // characters are read even when no terminator is found, and never more than the output field
    // holds. With maxValue 8, a text of 12 characters shows its first 8.
    if (isComplex(*info))
    {
        out = emptyDisplay();
        const char* data = static_cast<const char*>(getParameterValueComplex(position, false));
        const auto limit = static_cast<std::size_t>(std::max(0.0f, info->maxValue));
        if (data)
            std::snprintf(out.value, sizeof out.value, "%.*s",
                          static_cast<int>(strnlen(data, std::min(limit, sizeof out.value - 1))), data);
        out.unit[0] = '\0';
        return out;
    }
    float value = getParameterValue(position, false);
    // Whole-number kinds are rounded half up before formatting: 2.4 shows as 2 and 2.5 as 3.
    if (isIntKind(*info)) value = std::floor(value + 0.5f);
    return getParameterDisplayForValue(out, position, value, format);
}

AM_ValueToString::ValueString&
AM_View_Interface::getParameterDisplayForValueEx(ValueString& out, std::int32_t position, float value,
                                                 std::int32_t format, std::int32_t format2)
{
    // Here `format` is the display variant that reaches the engine; `format2` is carried along but
    // ends unused in getCustomParameterDisplayEx.
    const AM_ParamInfo* info = getParamInfo(position, false);
    if (!info || isComplex(*info)) return out = emptyDisplay();
    return getCustomParameterDisplayEx(out, position, value, format, format2);
}

AM_ValueToString::ValueString& AM_View_Interface::getParameterDisplayEx(ValueString& out,
                                                                        std::int32_t position,
                                                                        std::int32_t format,
                                                                        std::int32_t format2)
{
    const AM_ParamInfo* info = getParamInfo(position, false);
    if (!info || isComplex(*info)) return out = emptyDisplay();
    float value = getParameterValue(position, false);
    if (isIntKind(*info)) value = std::floor(value + 0.5f);
    return getParameterDisplayForValueEx(out, position, value, format, format2);
}

AM_ValueToString::ValueString& AM_View_Interface::getCustomParameterDisplay(ValueString& out,
                                                                            std::int32_t position,
                                                                            float value, std::int32_t)
{
    AM_AudioMan* engine = getAudioMan();
    out = engine ? engine->getValueString(position, value, false) : emptyDisplay();
    return out;
}

AM_ValueToString::ValueString&
AM_View_Interface::getCustomParameterDisplayEx(ValueString& out, std::int32_t position, float value,
                                               std::int32_t format, std::int32_t)
{
    AM_AudioMan* engine = getAudioMan();
    out = engine ? engine->getValueStringVariant(position, value, format, false) : emptyDisplay();
    return out;
}

// --- attaching ------------------------------------------------------------------------

void AM_View_Interface::attachViewMan(AM_ViewMan* vm)
{
    // Rebuilds everything derived from the parameter list. The old connection table is freed, so
    // ports have to be connected again afterwards. The module table must already be set:
    // moduleFirstParameter is sized from moduleCount, and findParameter below finds nothing
    // without it.
    viewMan = vm;
    freeTables();
    const std::int32_t n = getNumParameters();
    connectionCount = n;
    if (n > 0)
    {
        // Parameter p owns kPortsPerParameter neighbouring entries starting at p *
        // kPortsPerParameter. If that constant were 8, parameter 3 would own entries 24 to 31.
        const auto entries = static_cast<std::size_t>(n) * kPortsPerParameter;
        connectionTable = static_cast<AM_ParameterPort**>(
            AM_MemoryRecord::alloc(entries * sizeof(AM_ParameterPort*), __FILE__, __LINE__));
        std::fill_n(connectionTable, entries, nullptr);
    }
    if (moduleCount > 0)
    {
        moduleFirstParameter = static_cast<std::int32_t*>(AM_MemoryRecord::alloc(
            static_cast<std::size_t>(moduleCount) * sizeof(std::int32_t), __FILE__, __LINE__));
        // -1 marks a module without parameters, which findParameterInModule then gives up on at
        // once.
        std::fill_n(moduleFirstParameter, moduleCount, -1);
    }
    selectorParameters.clear();
    metaParameterCount = 0;
    // Runs downwards so that the last write to moduleFirstParameter leaves a module's lowest
    // position. As a result selectorParameters is in descending order.
    for (std::int32_t p = n - 1; p >= 0; --p)
    {
        const AM_ParamInfo* info = getParamInfo(p, false);
        if (!info) continue;
        if (moduleFirstParameter && info->ownerIndex >= 0 && info->ownerIndex < moduleCount)
            moduleFirstParameter[info->ownerIndex] = p;
        if (info->kind == kParamKind_XYAxis) ++metaParameterCount;
        // A selector is listed if it holds whole numbers, is flagged as a source selector, carries
        // none of the excluded flags and has a range that does not start above zero.
        if (isIntKind(*info) && (info->flags & kParam_ModSourceSelector) &&
            !(info->flags & kSelectorExclusions) && !(info->minValue > 0.0f))
            selectorParameters.push_back(p);
    }
    modTargetSlotCount = 0;
    // Target slots are counted by probing "MT11", "MT12" and so on until a name is missing, so a
    // gap ends the count. The first row is taken as the measure for all rows in assignModTarget.
    // Without any XY axis parameter the count stays 0.
    if (metaParameterCount > 0)
        for (std::int32_t m = 1; m <= kMaxModTargetSlots; ++m)
        {
            char slot[16];
            std::snprintf(slot, sizeof slot, "MT1%d", m);
            if (!findParameter(kCore, slot)) break;
            ++modTargetSlotCount;
        }
    auto find = [this](const char* name, std::int32_t& into)
    {
        // ParamID serves as the position in the full parameter list, here and in the calls that
        // read or set values. A name the core lacks leaves its field as it was.
        if (const AM_ParamInfo* info = findParameter(kCore, name)) into = info->ParamID;
    };
    find("ModU1", modUsedParameter1);
    find("ModU2", modUsedParameter2);
    find("LED", ledParameter);
    AM_STD::logPrintf("LEDParam %d", ledParameter);
    find("PAGE", pageParameter);
    AM_STD::logPrintf("PAGEParam %d", pageParameter);
    find("PagesOn", pagesOnParameter);
    AM_STD::logPrintf("PagesOn %d", pagesOnParameter);
}

// --- look-ups -------------------------------------------------------------------------

const AM_ParamInfo* AM_View_Interface::findParameterInModule(std::int32_t module, const char* name)
{
    if (!name || !moduleFirstParameter || module < 0 || module >= moduleCount) return nullptr;
    const std::int32_t first = moduleFirstParameter[module];
    const std::int32_t n = connectionCount;
    if (first < 0 || n <= 0) return nullptr;
    // Starts at the module's lowest position and wraps, so the whole list is covered once: first
    // 90 of 100 visits 90 to 99, then 0 to 89. Starting there finds the module's parameters early
    // when they lie together.
    for (std::int32_t k = 0; k < n; ++k)
    {
        const AM_ParamInfo* info = getParamInfo((first + k) % n, false);
        if (!info || info->ownerIndex != module) continue;
        // Aliases follow the first name, each ended by a NUL, up to an empty name.
        const char* p = info->shortName;
        // The field may be full without a final terminator, so `end` bounds both strnlen and the
        // loop. For "Vol", "Volume" and an empty name, p moves from offset 0 to 4 to 11 and stops
        // there. Without hasAlias the body runs once.
        const char* end = info->shortName + sizeof info->shortName;
        do
        {
            const std::size_t len = strnlen(p, static_cast<std::size_t>(end - p));
            if (len == 0) break;
            if (std::string_view(p, len) == name) return info;
            p += len + 1;
        } while (info->hasAlias && p < end);
    }
    return nullptr;
}

const AM_ParamInfo* AM_View_Interface::findParameter(const char* moduleName, const char* name)
{
    if (!moduleName) return nullptr;
    const std::int32_t count = getNumModules();
    for (std::int32_t id = 0; id < count; ++id)
    {
        // The first module whose name matches decides the result: if it lacks the parameter, the
        // answer is null and no later module is tried.
        const AM_ModuleTableEntry* m = getModuleInfo(id);
        if (m && nameMatches(m->shortName, sizeof m->shortName, m->hasAlias != 0, moduleName))
            return findParameterInModule(id, name);
    }
    return nullptr;
}

std::int32_t AM_View_Interface::getParameterIdSafe(std::int32_t id, bool automatable)
{
    // Turns an id into a position in the full list, or returns a negative number, so callers test
    // for less than zero. With `automatable` the id is an index into automatableMap: for a map of
    // 5, -1, 9, id 2 gives 9 and id 1 gives -1, which is logged and returned.
    if (id < 0)
    {
        AM_STD::logPrintf("AM_View_Interface::getParameterIdSafe with paramID %d", id);
        return -1;
    }
    if (automatable)
    {
        if (!automatableMap)
        {
            AM_STD::logPrintf("AM_View_Interface::getParameterIdSafe no automatable table available!");
            return -1;
        }
        if (id >= automatableCount)
        {
            AM_STD::logPrintf("AM_View_Interface::getParameterIdSafe with numAutomatable paramID %d (>=%d)",
                              id, automatableCount);
            return -1;
        }
        id = automatableMap[id];
    }
    // Checked after the mapping, so it guards mapped entries as well as ids passed in directly.
    if (id >= getNumParameters())
    {
        AM_STD::logPrintf("AM_View_Interface::getParameterIdSafe with excessive paramID %d", id);
        return -1;
    }
    if (id < 0)
        AM_STD::logPrintf(
            "AM_View_Interface::getParameterIdSafe with paramID %d after resolving to automatable ID", id);
    return id;
}

std::int32_t AM_View_Interface::countParametersByKind(std::vector<std::int32_t>& perModule,
                                                      std::vector<std::uint32_t>& kinds)
{
    // Counts the parameters whose full kind value is in `kinds`, leaving out internal ones. A
    // parameter whose owner is not in the module table still adds to the total, so the total can
    // exceed the sum of perModule.
    perModule.assign(static_cast<std::size_t>(std::max(0, moduleCount)), 0);
    std::int32_t total = 0;
    const std::int32_t n = getNumParameters();
    for (std::int32_t p = 0; p < n; ++p)
    {
        const AM_ParamInfo* info = getParamInfo(p, false);
        if (!info || (info->flags & kParam_Internal)) continue;
        if (std::find(kinds.begin(), kinds.end(), info->kind) == kinds.end()) continue;
        if (info->ownerIndex >= 0 && info->ownerIndex < moduleCount)
            ++perModule[static_cast<std::size_t>(info->ownerIndex)];
        ++total;
    }
    // The caller's list is emptied, so it has to be filled again before another count.
    kinds.clear();
    return total;
}

// --- values from the editor and from outside ------------------------------------------

std::int32_t AM_View_Interface::extern_setParameter(std::int32_t id, const void* value, bool automatable,
                                                    bool show)
{
    // Path of an incoming value to the controls: resolve the id, quantise plain values, follow up
    // on the special parameters, then hand the value to the connected ports. Returns what the last
    // owner's setParameterValue answered, or 0 if nothing was reached.
    if (!viewMan || viewMan->isClosing())
    {
        AM_STD::debugPrintf(
            "AM_View_Interface::extern_setParameter: cannot set parameter because ViewMan is null "
            "or about do be deleted!");
        return 0;
    }
    if (!value)
    {
        AM_STD::logPrintf("AM_View_Interface::extern_setParameter with NULL value");
        return 0;
    }
    const std::int32_t position = getParameterIdSafe(id, automatable);
    if (position < 0)
    {
        AM_STD::logPrintf("AM_View_Interface::extern_setParameter didn't successfully resolve paramID %d",
                          id);
        return 0;
    }
    const AM_ParamInfo* info = getParamInfo(position, false);
    if (!info)
    {
        AM_STD::logPrintf("AM_View_Interface::extern_setParameter with inParamInfo NULL %d", position);
        return 0;
    }
    if (isModulatorParameter(info)) viewMan->modulatorParameterChanged(position);
    float quantised = 0.0f;
    const void* shown = value;
    // Only for these kinds does `value` point to a float that can be quantised. For the others the
    // pointer is passed on untouched, and the receiver has to know what it points to.
    if (!isComplex(*info) && info->kindLow() <= kParamKind_ParamRef)
    {
        quantised = quantizeParameterValue(*info, *static_cast<const float*>(value));
        shown = &quantised;
        if (position == ledParameter) viewMan->setLedValue(quantised);
        // selectPageForParameter may already have switched the page for this edit. The exchange
        // reads that mark and clears it, so one switch is skipped and the next page change is
        // followed again.
        if (position == pageParameter && !std::exchange(pageSelectedForEdit, false))
            selectPageNow(position, &quantised);
    }
    std::int32_t result = 0;
    if (!connectionTable || position >= connectionCount) return result;
    AM_ParameterPort** row = connectionTable + static_cast<std::ptrdiff_t>(position) * kPortsPerParameter;
    bool first = true;
    for (std::int32_t k = 0; k < kPortsPerParameter; ++k)
    {
        AM_ParameterPort* port = row[k];
        // Gaps left by disconnected ports, and ports without an owner, are passed over without
        // ending the row.
        if (!port || !port->owner) continue;
        result = port->owner->setParameterValue(port->port, shown);
        // Although the value goes to all connected controls, just the first one with an owner
        // displays it.
        if (show && first) port->owner->showParameterValue(port->port, shown);
        first = false;
    }
    return result;
}

bool AM_View_Interface::selectPageForParameter(std::int32_t position, const void* value)
{
    // Remembers whether the page was switched, so that the extern_setParameter call for the same
    // edit does not switch it again.
    pageSelectedForEdit = selectPageNow(position, value);
    return pageSelectedForEdit;
}

bool AM_View_Interface::selectPageNow(std::int32_t position, const void* value)
{
    if (!viewMan || viewMan->isClosing() || !value || position < 0 || position != pageParameter) return false;
    const AM_ParamInfo* info = getParamInfo(position, false);
    if (!info || isComplex(*info) || info->kindLow() >= 6) return false;
    // When the core has a PagesOn parameter, it must read exactly 1 for pages to switch. Without
    // that parameter switching is allowed.
    if (pagesOnParameter >= 0 && fetchParameterValue(pagesOnParameter, false) != 1.0f) return false;
    const float quantised = quantizeParameterValue(*info, *static_cast<const float*>(value));
    char page[32];
    // A quantised value of 3 selects "#page3".
    std::snprintf(page, sizeof page, "#page%d", static_cast<int>(quantised));
    AM_STD::logPrintf("touch selecting page '%s'", page);
    viewMan->selectPage(page);
    return true;
}

std::int32_t AM_View_Interface::showEdit(std::int32_t position, const void* value)
{
    // `show` is false because displaying is done below, with the value as it was passed in.
    // extern_setParameter handles the quantised one.
    const std::int32_t externResult = extern_setParameter(position, value, false, false);
    // Drops a mark that extern_setParameter did not use up, for instance after an early return, so
    // it cannot suppress a later page switch.
    pageSelectedForEdit = false;
    if (!connectionTable || position < 0 || position >= connectionCount || !viewMan) return externResult;
    const AM_ParamInfo* info = getParamInfo(position, false);
    if (!info) return 0;
    std::int32_t result = 0;
    AM_ParameterPort* firstEntry =
        connectionTable[static_cast<std::ptrdiff_t>(position) * kPortsPerParameter];
    if (firstEntry)
    {
        if (firstEntry->owner)
            firstEntry->owner->showParameterValue(firstEntry->port, value);
        else
            AM_STD::logPrintf("No owner for parameter %d", position);
        result = externResult;
    }
    else if (!isComplex(*info) && !(info->flags & kParam_Locked))
    {
        // With no port in the first slot, the info line stands in for a control and shows the
        // module's long name, the parameter's name and the current value.
        if (AM_InfoLine* line = viewMan->getInfoLine(0))
        {
            char name[96];
            const AM_ModuleTableEntry* m = getModuleInfo(info->ownerIndex);
            std::snprintf(name, sizeof name, "%s %s", m ? m->longName : "", info->longName);
            line->setNameText(m ? name : info->longName);
            ValueString text;
            getParameterDisplay(text, position, 0);
            const std::string plain = AM_ValueToString::formatValueString(text);
            const std::int32_t preference = viewMan->getParameterValuesPreference();
            // Preference 0, or a parameter without variants, shows the plain text. With variants,
            // preference 2 shows the variant alone, and other non-zero settings show the plain
            // text with the variant as secondary text.
            if (info->numDisplayVariants > 0 && preference != 0)
            {
                // The lowest variant number among the first eight is used: 4, 2, 7 gives 2.
                std::int32_t smallest = info->displayVariants[0];
                for (std::int32_t i = 1; i < info->numDisplayVariants && i < 8; ++i)
                    smallest = std::min(smallest, info->displayVariants[i]);
                ValueString alt;
                getParameterDisplayEx(alt, position, smallest, 0);
                const std::string altText = AM_ValueToString::formatValueString(alt);
                if (preference == 2)
                    line->setValueText(altText.c_str());
                else
                {
                    line->setValueText(plain.c_str());
                    copyCut(line->secondaryText, sizeof line->secondaryText, altText.c_str());
                }
            }
            else
                line->setValueText(plain.c_str());
            viewMan->showInfoLine(0);
        }
        // Keeps the log short: after one report the next comes 200 such edits later.
        if (--unconnectedCountdown <= 0)
        {
            unconnectedCountdown = 200;
            AM_STD::logPrintf("Param %d is not connected to any control", position);
        }
    }
    // Such a parameter changes others too, so a refresh is requested and the result is 0, whatever
    // the control answered.
    if (info->flags & kParam_ChangesOthers)
    {
        viewMan->setPresetRefresh(true);
        result = 0;
    }
    return result;
}

void AM_View_Interface::setParameterString(const AM_ParamInfo& parameter, const char* text)
{
    // For text parameters maxValue is the size in bytes, terminator included: 16 leaves room for
    // 15 characters. The buffer has that full size and is zero-filled behind the text, so a
    // receiver that copies maxValue bytes stays within it.
    const auto capacity = static_cast<std::size_t>(std::max(1.0f, parameter.maxValue));
    std::vector<char> buffer(capacity, '\0');
    if (text) std::strncpy(buffer.data(), text, capacity);
    buffer[capacity - 1] = '\0';
    view_setParameter(parameter.ParamID, buffer.data());
}

void AM_View_Interface::resendModuleParameters(std::int32_t module, bool recurse)
{
    // Sends the engine's current values to the controls again; a negative module number takes in
    // all modules. Meters, data delivered on request, internal parameters and those without a
    // connected port are left out.
    const std::int32_t n = getNumParameters();
    for (std::int32_t p = 0; p < n; ++p)
    {
        const AM_ParamInfo* info = getParamInfo(p, false);
        if (!info || (module >= 0 && info->ownerIndex != module)) continue;
        if (info->kindLow() == kParamKind_Meter ||
            (isComplex(*info) && info->complexKind() == kParamComplex_OnRequest) ||
            (info->flags & kParam_Internal) || !isParameterConnected(p))
            continue;
        if (isComplex(*info))
        {
            if (void* data = getParameterValueComplex(p, false)) extern_setParameter(p, data, false, false);
        }
        else
        {
            const float v = fetchParameterValue(p, false);
            extern_setParameter(p, &v, false, false);
        }
    }
    // Members are resent one level deep, as the inner call turns recursion off. The member list
    // ends at the first negative entry or after 32.
    if (recurse && module >= 0)
        if (const AM_ModuleTableEntry* m = getModuleInfo(module))
            for (std::int32_t k = 0; k < 32 && m->members[k] >= 0; ++k)
                resendModuleParameters(m->members[k], false);
}

void AM_View_Interface::republishModuleParameters(std::int32_t module, bool withSubModules)
{
    // What the host sees is what the automatable map names; the rest is the editor's own.
    if (automatableMap)
        for (std::int32_t hostIndex = 0; hostIndex < automatableCount; ++hostIndex)
        {
            // The walk goes over host indices because publishing needs both numbers, the host's
            // index and the full list's position. Negative map entries name no parameter and are
            // passed over.
            const std::int32_t position = automatableMap[hostIndex];
            const AM_ParamInfo* info = position >= 0 ? getParamInfo(position, false) : nullptr;
            if (!info || info->ownerIndex != module) continue;
            if (isComplex(*info))
            {
                // Text is not published to the host.
                if (info->complexKind() == kParamComplex_Text) continue;
                if (void* data = getParameterValueComplex(position, false))
                    publishParameterToHost(hostIndex, position, data);
            }
            else
            {
                const float v = fetchParameterValue(position, false);
                publishParameterToHost(hostIndex, position, &v);
            }
        }
    // Same one-level rule as in resendModuleParameters: members are republished without their own
    // members.
    if (withSubModules && module >= 0)
        if (const AM_ModuleTableEntry* m = getModuleInfo(module))
            for (std::int32_t k = 0; k < 32 && m->members[k] >= 0; ++k)
                republishModuleParameters(m->members[k], false);
}

// --- connections ----------------------------------------------------------------------

bool AM_View_Interface::connect(AM_ParameterPort* port, std::int32_t position, bool on)
{
    // Moves a port to a parameter's row. It is taken out of its old row first, so it sits in one
    // row at most, and with `on` false the work ends there. A bad position or a full row returns
    // false and leaves the port disconnected, with parameter -1.
    if (!port || !connectionTable) return false;
    auto removeFrom = [this, port](std::int32_t p)
    {
        if (p < 0 || p >= connectionCount) return;
        AM_ParameterPort** row = connectionTable + static_cast<std::ptrdiff_t>(p) * kPortsPerParameter;
        for (std::int32_t k = 0; k < kPortsPerParameter; ++k)
            if (row[k] == port)
            {
                row[k] = nullptr;
                return;
            }
    };
    if (port->parameter >= 0) removeFrom(port->parameter);
    port->parameter = -1;
    if (!on) return true;
    if (position < 0 || position >= connectionCount) return false;
    // Clears an entry for this port that its own `parameter` field did not know about, so the port
    // cannot appear twice in the row.
    removeFrom(position);
    AM_ParameterPort** row = connectionTable + static_cast<std::ptrdiff_t>(position) * kPortsPerParameter;
    // Takes the first gap, so slots freed by earlier disconnects are used again and the order in a
    // row need not be the order of connecting.
    for (std::int32_t k = 0; k < kPortsPerParameter; ++k)
        if (!row[k])
        {
            row[k] = port;
            port->parameter = position;
            return true;
        }
    const AM_ParamInfo* info = getParamInfo(position, false);
    AM_STD::logPrintf(
        "Error: AM_View_Interface::connect, no empty slot found to connect parameter. param: %s",
        info ? info->longName : "");
    return false;
}

bool AM_View_Interface::isParameterConnected(std::int32_t position)
{
    if (!connectionTable || position < 0 || position >= connectionCount) return false;
    const AM_ParameterPort* const* row =
        connectionTable + static_cast<std::ptrdiff_t>(position) * kPortsPerParameter;
    // Looks at the whole row, because disconnecting can leave the first slot empty while later
    // ones are in use.
    return std::any_of(row, row + kPortsPerParameter, [](const AM_ParameterPort* p) { return p != nullptr; });
}

void AM_View_Interface::checkUnconnectedParameters()
{
    const std::int32_t n = getNumParameters(true);
    for (std::int32_t h = 0; h < n; ++h)
    {
        const std::int32_t p = automatableMap && h < automatableCount ? automatableMap[h] : -1;
        if (p >= 0 && !isParameterConnected(p))
            if (const AM_ParamInfo* info = getParamInfo(p, false)) (void)getModuleInfo(info->ownerIndex);
    }
}

std::vector<std::pair<AM_ViewControl*, AM_ParameterPort*>>
AM_View_Interface::getConnectedControls(std::int32_t id, bool automatable)
{
    std::vector<std::pair<AM_ViewControl*, AM_ParameterPort*>> out;
    if (!viewMan || viewMan->isClosing())
    {
        AM_STD::logPrintf(
            "AM_View_Interface::getConnectedControls: cannot set parameter because ViewMan is null "
            "or about do be deleted!");
        return out;
    }
    const std::int32_t position = getParameterIdSafe(id, automatable);
    if (position < 0 || !connectionTable || position >= connectionCount)
    {
        AM_STD::logPrintf("AM_View_Interface::getConnectedControls didn't successfully resolve paramID %d",
                          id);
        return out;
    }
    // The pairs come in slot order, the same order in which extern_setParameter reaches the
    // controls.
    AM_ParameterPort** row = connectionTable + static_cast<std::ptrdiff_t>(position) * kPortsPerParameter;
    for (std::int32_t k = 0; k < kPortsPerParameter; ++k)
    {
        if (!row[k]) continue;
        if (!row[k]->owner) break;
        out.emplace_back(row[k]->owner, row[k]);
    }
    return out;
}

// --- locking and value names ----------------------------------------------------------

void AM_View_Interface::lockParameter(AM_ParamInfo* parameter, bool lock)
{
    if (!parameter) return;
    const bool locked = (parameter->flags & kParam_Locked) != 0;
    // Nothing is sent when the state is already right, so repeated calls cause no extra messages.
    if (locked == lock) return;
    char position[16];
    std::snprintf(position, sizeof position, "%d", parameter->ParamID);
    if (lock)
    {
        // The flag is changed here first and the core is then told by message, with the
        // parameter's position as decimal text in the body.
        parameter->flags |= kParam_Locked;
        sendInterComMessage("PCore,GC1", "lock Parameter", position);
    }
    else
    {
        parameter->flags &= ~static_cast<std::uint32_t>(kParam_Locked);
        sendInterComMessage("PCore,GC1", "unlock Parameter", position);
    }
}

std::vector<AM_Name32> AM_View_Interface::createValueNameList(const AM_ParamInfo& parameter)
{
    // One name per whole step, both ends included: a range of 0 to 3 gives 4 names. The vector
    // gets one more entry, which stays default-constructed, so its size is the number of values
    // plus one.
    const auto n = static_cast<std::int32_t>(parameter.maxValue - parameter.minValue) + 1;
    std::vector<AM_Name32> names(static_cast<std::size_t>(std::max(0, n) + 1));
    for (std::int32_t i = 0; i < n; ++i)
    {
        ValueString text;
        // The qualified name calls this class's own version even if a derived class overrides it.
        AM_View_Interface::getParameterDisplayForValue(text, parameter.ParamID,
                                                       parameter.minValue + static_cast<float>(i), 0);
        names[static_cast<std::size_t>(i)].assign(AM_ValueToString::formatValueString(text));
    }
    return names;
}

// --- messages -------------------------------------------------------------------------

void AM_View_Interface::sendInterComMessage(const char* addressee, const char* subject, const char* body)
{
    // Sending a message means writing text to the iMSG parameter of the iCom module. That module
    // is looked up for each message, so a missing one is reported at the time of sending.
    const AM_ModuleTableEntry* iCom = nullptr;
    const std::int32_t count = getNumModules();
    for (std::int32_t id = 0; id < count && !iCom; ++id)
    {
        const AM_ModuleTableEntry* m = getModuleInfo(id);
        if (m && nameMatches(m->shortName, sizeof m->shortName, m->hasAlias != 0, "iCom")) iCom = m;
    }
    const AM_ParamInfo* message = iCom ? findParameterInModule(iCom->moduleIndex, "iMSG") : nullptr;
    // An overlong subject or addressee cancels the message instead of being cut: a shortened name
    // could reach a different receiver or mean something else.
    if (subject && std::strlen(subject) > kMaxMessageName)
    {
        AM_STD::logPrintf(
            "this subject string will explode in your face (32 chars max). will return instead.. "
            "it's for your own good. trust me.");
        return;
    }
    if (addressee && std::strlen(addressee) > kMaxMessageName)
    {
        AM_STD::logPrintf(
            "this addressee string will explode in your face (32 chars max). will return instead.. "
            "it's for your own good. trust me.");
        return;
    }
    if (!message)
    {
        AM_STD::logPrintf("CAN'T FIND iCom:iMSG");
        return;
    }
    char buffer[kParseBody] = {};
    // Builds the form that dispatchMessage takes apart: addressee "ViewMan", subject "open" and
    // body "12" become \@ViewMan\#open\+12 as text. A body that does not fit is cut at the end of
    // the buffer, so maxMessageBody is the way to ask beforehand.
    std::snprintf(buffer, sizeof buffer, "\\@%s\\#%s\\+%s", addressee ? addressee : "",
                  subject ? subject : "", body ? body : "");
    view_setParameter(message->ParamID, buffer);
}

std::size_t AM_View_Interface::maxMessageBody(const char* addressee, const char* subject)
{
    // "\\@" addressee "\\#" subject "\\+" body, then the terminator.
    const std::size_t header =
        6 + (addressee ? std::strlen(addressee) : 0) + (subject ? std::strlen(subject) : 0);
    // One byte of the slot is kept for the terminator. With a slot size of 1024, a 7-character
    // addressee and a 4-character subject, the header takes 17 and 1006 remain. Names that use up
    // the slot give 0 instead of wrapping below zero.
    const std::size_t slot = static_cast<std::size_t>(AM_InterComObject::kSlotSize) - 1;
    return header < slot ? slot - header : 0;
}

void AM_View_Interface::pollInterCom()
{
    const AM_ParamInfo* queued = findParameter("iCom", "MSGqd");
    if (!queued)
    {
        AM_STD::logPrintf("can't find InterCom message queue parameter");
        return;
    }
    const AM_ParamInfo* transmit = findParameter("iCom", "iMSGt");
    // The messages are copied out under the queue's mutex and delivered after it is
    // released: a handler that answers (a clipboard reply, a preference change) queues
    // into the engine again, which takes the same mutex.
    std::vector<std::string> messages;
    {
        // The count and the texts are read under one lock, so the number cannot change between
        // counting and fetching. The early return below releases the lock through the guard.
        std::lock_guard lock(AM_InterComObject::interComMutex());
        const auto n = static_cast<std::int32_t>(fetchParameterValue(queued->ParamID, false));
        if (n > 0 && !transmit)
        {
            AM_STD::logPrintf("CAN'T FIND iCom:iMSG");
            return;
        }
        for (std::int32_t i = 0; i < n; ++i)
        {
            // The same parameter is read once per queued message. The text is copied at once, as
            // the pointer is not relied on beyond this turn, and the length is bounded in case no
            // terminator is found.
            const char* text = static_cast<const char*>(getParameterValueComplex(transmit->ParamID, false));
            if (text) messages.emplace_back(text, strnlen(text, kParseBody));
        }
    }
    for (const std::string& text : messages)
        dispatchMessage(text.c_str());
}

void AM_View_Interface::dispatchMessage(const char* text)
{
    // Splits a message into addressees, subject and body, then delivers it. The text
    // \@ViewMan,Knob\#open\+12 gives the addressees "ViewMan" and "Knob", the subject "open" and
    // the body "12".
    constexpr std::int32_t kAddressees = AM_InterComObject::kMaxAddressees;
    char addressees[kAddressees][32] = {};
    char subject[40] = {};
    char body[kParseBody] = {};
    std::int32_t numAddressees = 0;
    std::size_t used = 0;
    enum
    {
        kNone,
        kAddressee,
        kSubject,
        kBody
    } part = kNone;
    for (std::int32_t i = 0; i < kParseBody && text[i] != '\0'; ++i)
    {
        const char c = text[i];
        // A backslash before any other character is ordinary text. Looking one character ahead
        // stays inside the string, because text[i] is not the terminator. A marker is recognised
        // in any part, so a body that contains one is split there.
        if (c == '\\' && (text[i + 1] == '@' || text[i + 1] == '#' || text[i + 1] == '+'))
        {
            const char m = text[++i];
            part = m == '@' ? kAddressee : (m == '#' ? kSubject : kBody);
            used = 0;
            if (part == kAddressee) numAddressees = 1;
            continue;
        }
        switch (part)
        {
        case kAddressee:
            if (c == ',')
            {
                // A ninth addressee would have no slot: the rest of the list is dropped.
                if (numAddressees >= kAddressees)
                {
                    part = kNone;
                    break;
                }
                ++numAddressees;
                used = 0;
            }
            else if (used < 31)
                addressees[numAddressees - 1][used++] = c;
            break;
        case kSubject:
            // The buffers start zeroed and filling stops one short of the end, so overlong parts
            // are cut and stay terminated.
            if (used < sizeof subject - 1) subject[used++] = c;
            break;
        case kBody:
            if (used < sizeof body - 1) body[used++] = c;
            break;
        default:
            break;
        }
    }
    // notifyBoss below carries no data, so these pointers make the message available to its
    // receivers. They point into local buffers and are cleared before returning: a receiver that
    // needs the text later must copy it.
    currentSubject = subject;
    currentBody = body;
    std::uint32_t mask = 0;
    bool toViewMan = false;
    for (std::int32_t k = 0; k < numAddressees; ++k)
    {
        // A non-zero mask means the name stands for a kind of receiver. A zero mask leaves it to
        // the second loop, which takes it as the name of a single GUI object.
        const std::uint32_t bit = AM_InterComObject::kindMask(addressees[k]);
        mask |= bit;
        if (bit && std::strcmp(addressees[k], "ViewMan") == 0) toViewMan = true;
    }
    if (viewMan && mask != 0)
    {
        if (toViewMan)
            viewMan->receiveCom(subject, body);
        else
            viewMan->notifyBoss(mask, kMsg_InterCom, 0, nullptr);
    }
    for (std::int32_t k = 0; k < numAddressees; ++k)
    {
        if (AM_InterComObject::kindMask(addressees[k]) != 0 || !viewMan) continue;
        // A name that finds nothing, or an object that is not a control, is passed over without a
        // report.
        if (auto* object =
                dynamic_cast<AM_ViewControl*>(findGuiObjectByName(viewMan->getRootView(), addressees[k])))
            object->receiveCom(subject, body);
    }
    currentSubject = nullptr;
    currentBody = nullptr;
}

void AM_View_Interface::unexpectedCall1()
{
    AM_STD::debugPrintf("WTF 1?!?\n");
}
void AM_View_Interface::unexpectedCall2()
{
    AM_STD::debugPrintf("WTF 2?!?\n");
}

// --- modules --------------------------------------------------------------------------

void AM_View_Interface::markModuleUsed(const AM_ModuleTableEntry* m, bool used)
{
    // The entry must point into `modules`, because its distance from the start is the index into
    // moduleUsed.
    if (!m) return;
    const std::int32_t flag = used ? kModuleUsedFlag : 0;
    std::int32_t& own = moduleUsed[static_cast<std::size_t>(m - modules)];
    // With the flag already right, the members are left as they are, even if one was changed on
    // its own in the meantime.
    if (own == flag) return;
    own = flag;
    // A circuit's members (one level) go with it.
    for (std::int16_t member : m->members)
        if (member >= 0 && member != m->moduleIndex)
            if (const AM_ModuleTableEntry* child = getModuleInfo(member))
                moduleUsed[static_cast<std::size_t>(child - modules)] = flag;
}

void AM_View_Interface::setModuleUsed(const char* shortName, bool used)
{
    markModuleUsed(shortName ? getModuleByName(shortName) : nullptr, used);
}

void AM_View_Interface::setModuleUsedByLongName(const char* longName, bool used)
{
    markModuleUsed(getModuleByLongName(longName), used);
}

bool AM_View_Interface::isModuleUsed(std::int32_t moduleId)
{
    const AM_ModuleTableEntry* m = getModuleInfo(moduleId);
    return m && moduleUsed[static_cast<std::size_t>(m - modules)] != 0;
}

bool AM_View_Interface::isModuleActive(std::int32_t moduleId)
{
    const AM_ModuleTableEntry* m = getModuleInfo(moduleId);
    if (!m) return false;
    // With an engine, the module itself says whether it is active, and a module the engine lacks
    // counts as inactive. The editor's own usage flags answer only when there is no engine.
    if (AM_AudioMan* engine = getAudioMan())
    {
        AM_AudioObject* module = engine->getModule(m->moduleIndex);
        return module && module->isActive(module->getModuleIndex());
    }
    return moduleUsed[static_cast<std::size_t>(m - modules)] != 0;
}

bool AM_View_Interface::isModuleActive(const AM_ModuleTableEntry* module)
{
    return module && isModuleActive(module->moduleIndex);
}

bool AM_View_Interface::isModuleUsedByName(const char* shortName)
{
    const AM_ModuleTableEntry* m = shortName ? getModuleByName(shortName) : nullptr;
    return m && moduleUsed[static_cast<std::size_t>(m - modules)] != 0;
}

void AM_View_Interface::setSelectedModule(const char* longName, void* object)
{
    // Without a name nothing stays selected, the object neither.
    selectedModuleObject = longName ? object : nullptr;
    // An unknown name leaves id -1 and an empty module name, though the object passed with it is
    // kept.
    const AM_ModuleTableEntry* m = longName ? getModuleByLongName(longName) : nullptr;
    selectedModuleId = m ? m->moduleIndex : -1;
    selectedModuleName.clear();
    if (!m) return;
    // Stored without slashes, the form in which getModuleByLongName compares names.
    for (const char* c = longName; *c; ++c)
        if (*c != '/') selectedModuleName += *c;
    AM_STD::logPrintf("module selected: %s as %s", longName, selectedModuleName.c_str());
}

// --- modulators and targets -----------------------------------------------------------

void AM_View_Interface::createModulatorList()
{
    // Takes the value names of the source selector with the widest range as the names of all
    // modulators. Selectors with an active step mask are skipped, and on equal width the first one
    // stays.
    const AM_ParamInfo* widest = nullptr;
    const std::int32_t n = getNumParameters();
    for (std::int32_t p = 0; p < n; ++p)
    {
        const AM_ParamInfo* info = getParamInfo(p, false);
        if (!info || info->kindLow() != kParamKind_Int || !(info->flags & kParam_ModSourceSelector) ||
            info->stepMaskActive)
            continue;
        if (!widest || info->maxValue - info->minValue > widest->maxValue - widest->minValue) widest = info;
    }
    if (!widest) return;
    // Assumes that the values start at 0: a maximum of 46 means 47 entries, counting the one for
    // value 0. If no selector qualifies, the function has already returned and the old list
    // remains.
    modulatorCount = static_cast<std::int32_t>(widest->maxValue) + 1;
    if (!modulatorNames.empty())
        AM_STD::logPrintf("Warning: AM_View_Interface::createModulatorList probably called multiple times ( "
                          "ModSourceString != nullptr )");
    modulatorNames = createValueNameList(*widest);
}

bool AM_View_Interface::isModulatorParameter(const AM_ParamInfo* p)
{
    if (!p) return false;
    if ((p->kind == kParamKind_Int && (p->flags & kParam_ModSourceSelector)) ||
        (p->flags & kParam_ViewSelector))
        return true;
    // The two usage masks count as modulator parameters too, so extern_setParameter reports their
    // changes to the view manager as well.
    return p->ParamID == modUsedParameter1 || p->ParamID == modUsedParameter2;
}

void AM_View_Interface::updateModulatorUsage(bool force, std::int32_t argument)
{
    // Needs the module table and the names from createModulatorList; without them there is nothing
    // to mark.
    if (!modules || modulatorNames.empty()) return;
    auto mask = [this](std::int32_t position) {
        // A mask without a usable position reads as all ones, so its modulators count as in use.
        return position <= 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(fetchParameterValue(position, false));
    };
    const std::uint32_t masks[2] = {mask(modUsedParameter1), mask(modUsedParameter2)};
    const std::uint32_t last[2] = {lastModUsed1, lastModUsed2};
    for (std::int32_t w = 0; w < 2; ++w)
        for (std::int32_t j = 0; j < 23 && j < modulatorCount - w * 23 - 1; ++j)
        {
            const bool on = (masks[w] >> j) & 1u;
            if (!force && on == static_cast<bool>((last[w] >> j) & 1u)) continue;
            const auto entry = static_cast<std::size_t>(w * 23 + 1 + j);
            if (entry >= modulatorNames.size()) continue;
            setModuleUsedByLongName(modulatorNames[entry].c_str(), on);
            if (viewMan)
                viewMan->notifyBoss(AM_ViewControl::kKindControl, kMsg_UnitState, on ? 1 : 0,
                                    const_cast<char*>(modulatorNames[entry].c_str()));
        }
    // Stored after the loop, which still compares against the previous masks. The closing message
    // goes out even when no bit changed.
    lastModUsed1 = masks[0];
    lastModUsed2 = masks[1];
    if (viewMan) viewMan->notifyBoss(AM_ViewControl::kKindControl, kMsg_ParameterChanged, argument, nullptr);
}

std::int32_t AM_View_Interface::getModTarget(std::int32_t row, std::int32_t column)
{
    char name[40];
    // Row and column count from 0 and the names from 1: row 0, column 1 reads "MT12". A missing
    // slot gives -1, the same value that assignModTarget writes for an unassigned one.
    std::snprintf(name, sizeof name, "MT%d%d", row + 1, column + 1);
    const AM_ParamInfo* info = findParameter(kCore, name);
    return info ? static_cast<std::int32_t>(fetchParameterValue(info->ParamID, false)) : -1;
}

void AM_View_Interface::assignModTarget(std::int32_t row, std::int32_t parameter, std::int32_t column)
{
    // Column -1 asks for a choice and works as a toggle: a parameter that already is a target in
    // this row gets unassigned, otherwise it goes to a free slot.
    if (parameter >= 1 && parameter <= 65534 && column == -1)
    {
        std::int32_t freeColumn = -1;
        // Runs from right to left, so the last free slot seen is the leftmost. With slots holding
        // 5, -1, -1, parameter 7 goes to column 1, while parameter 5 is found in column 0 and
        // cleared. In a full row nothing changes.
        for (std::int32_t c = modTargetSlotCount - 1; c >= 0; --c)
        {
            const std::int32_t current = getModTarget(row, c);
            if (current == parameter)
            {
                freeColumn = c;
                parameter = -1;
                break;
            }
            if (current == -1) freeColumn = c;
        }
        column = freeColumn;
        if (column < 0) return;
    }
    const std::int32_t c = column + 1;
    char name[40];
    std::snprintf(name, sizeof name, "MT%d%d", row + 1, c);
    const AM_ParamInfo* slot = findParameter(kCore, name);
    if (!slot) return;
    // Negative numbers and 65535 both mean no target and are stored as -1.
    const float target = parameter < 0 || parameter == 65535 ? -1.0f : static_cast<float>(parameter);
    view_setParameter(slot->ParamID, &target);
    const AM_ParamInfo* info = target >= 0.0f ? getParamInfo(parameter, false) : nullptr;
    if (viewMan)
        if (AM_InfoLine* line = viewMan->getInfoLine(0))
        {
            char text[160];
            if (info)
                std::snprintf(text, sizeof text, "%s -> %s", slot->longName, info->longName);
            else
                std::snprintf(text, sizeof text, "%s unassigned", slot->longName);
            line->setNameText(text);
            viewMan->showInfoLine(0);
        }
    const float lo = info ? info->minValue : -100.0f;
    const float hi = info ? info->maxValue : 100.0f;
    const float v = info ? fetchParameterValue(parameter, false) : 0.0f;
    // The distances from the current value to both ends of the target's range. For a range of 0 to
    // 1 and a value of 0.25 they are 0.75 and -0.25, and the limits set below become -1 and 1.
    // Without a target the range counts as -100 to 100 around 0.
    const float values[2] = {hi - v, lo - v};
    const char* prefixes[2] = {"ML", "MR"};
    for (std::int32_t k = 0; k < 2; ++k)
    {
        std::snprintf(name, sizeof name, "%s%d%d", prefixes[k], row + 1, c);
        if (const AM_ParamInfo* range = findParameter(kCore, name))
        {
            // Rewrites the range in the parameter's own record, so the new limits hold for whoever
            // reads that record. They are set before the value is sent, because the value belongs
            // to the new range.
            auto* editable = const_cast<AM_ParamInfo*>(range);
            editable->minValue = -(hi - lo);
            editable->maxValue = hi - lo;
            editable->defaultValue = 0.0f;
            view_setParameter(range->ParamID, &values[k]);
        }
    }
}

// --- meta names, pages and the instance -----------------------------------------------

std::int32_t AM_View_Interface::beginMetaParameterNames()
{
    // Call this first, then getNextMetaParameterName as many times as the returned count.
    metaCursor = 0;
    return metaParameterCount;
}

const char* AM_View_Interface::getNextMetaParameterName()
{
    const std::int32_t n = getNumParameters();
    for (std::int32_t k = 0; k < n; ++k)
    {
        // The cursor moves before it looks, so after a restart position 0 is examined last: with 4
        // parameters the order is 1, 2, 3, 0. It wraps, so further calls start over with the same
        // names.
        metaCursor = metaCursor + 1 >= n ? 0 : metaCursor + 1;
        const AM_ParamInfo* info = getParamInfo(metaCursor, false);
        if (info && info->kind == kParamKind_XYAxis) return info->longName;
    }
    return "NoMeta";
}

void AM_View_Interface::selectPage(std::int32_t page)
{
    setCoreValue("PAGE", static_cast<float>(page));
}

std::int32_t AM_View_Interface::corePosition(const char* name)
{
    const AM_ParamInfo* info = findParameter(kCore, name);
    return info ? info->ParamID : -1;
}

void AM_View_Interface::setCoreValue(const char* name, float value)
{
    const std::int32_t position = corePosition(name);
    // A name the core does not have is ignored, so callers need no check of their own.
    if (position >= 0) view_setParameter(position, &value);
}

void AM_View_Interface::setInstanceFlag(bool on)
{
    const std::int32_t position = corePosition("0Instnc");
    if (position < 0) return;
    const float value = on ? 1.0f : 0.0f;
    // Written straight to the engine when there is one; view_setParameter is the way without it.
    if (AM_AudioMan* engine = getAudioMan())
        engine->setParameterValue(position, value, false);
    else
        view_setParameter(position, &value);
}

void AM_View_Interface::clearMidiLearnSelection(std::int32_t)
{
    if (viewMan) viewMan->clearMidiLearnSelection();
}

bool AM_View_Interface::selectModuleForState(const char* moduleLongName)
{
    // Continues only for a kept list of kind 2. A null name has the kind -1, so the code below can
    // rely on a name.
    if (getKeptListKind(moduleLongName) != 2) return false;
    const AM_ParamInfo* select = findParameter(kCore, "SelMod");
    if (!select)
    {
        AM_STD::debugPrintf("findParameter ( PCore, SelMod ) FAILED\n");
        return false;
    }
    // A list name may name a sub-folder after the module: "Envelope 1/Pads".
    std::string wanted = moduleLongName;
    // Cut before the look-up, because getModuleByLongName merely drops slashes and would search
    // for "Envelope 1Pads".
    wanted = wanted.substr(0, wanted.find('/'));
    const AM_ModuleTableEntry* m = getModuleByLongName(wanted.c_str());
    if (!m)
    {
        AM_STD::debugPrintf("getStateInfo Module not found: %s/n", moduleLongName);
        return false;
    }
    const auto id = static_cast<float>(m->moduleIndex);
    AM_STD::debugPrintf("setting ModuleSelect %f - %s\n", static_cast<double>(id), moduleLongName);
    setSelectedModule(*select, id);
    return true;
}

void AM_View_Interface::deselectModuleForState(const char* moduleLongName)
{
    if (getKeptListKind(moduleLongName) != 2) return;
    if (const AM_ParamInfo* select = findParameter(kCore, "SelMod")) setSelectedModule(*select, 0.0f);
}

void AM_View_Interface::setSelectedModule(const AM_ParamInfo& select, float id)
{
    // The engine reads the selection in the state call that follows at once: it is set on
    // the engine itself, as a change queued for the audio thread would come too late.
    if (AM_AudioMan* engine = getAudioMan())
        engine->setParameterValue(select.ParamID, id, false);
    else
        view_setParameter(select.ParamID, &id);
}

std::vector<char>& AM_View_Interface::getStateInfo(std::vector<char>& out, const char* moduleLongName)
{
    out.clear();
    // The engine's state call depends on the selected module, so the order is select, ask,
    // deselect. An exception is caught and logged, so the deselection below is reached in that
    // case too. Without an engine, or after a failure, `out` stays empty.
    const bool selected = selectModuleForState(moduleLongName);
    if (AM_AudioMan* engine = getAudioMan())
    {
        try
        {
            std::int32_t length = 0;
            // The text is copied by its reported length, so zero bytes inside it are kept.
            if (const char* text = engine->getStateInfo(&length, 0, nullptr); text && length > 0)
                out.assign(text, text + length);
        }
        catch (const std::exception& e)
        {
            AM_STD::logPrintf("AM_View_Interface::getStateInfo failed: %s", e.what());
        }
    }
    if (selected) deselectModuleForState(moduleLongName);
    return out;
}

std::vector<char>& AM_View_Interface::createJukeboxPatch(std::vector<char>& out)
{
    // The patch's modules belong to another engine: none of them is found here.
    AM_STD::logPrintf("can't find %s:%s", "JBox", "Patch");
    out.clear();
    return out;
}

// --- module preset lists --------------------------------------------------------------

ModulePresetList* AM_View_Interface::createModulePresetList(const PresetListRequest& request)
{
    if (!presetListFactory) return nullptr;
    std::shared_ptr<ModulePresetList> list = presetListFactory(*this, request);
    if (!list) return nullptr;
    // This object keeps a share in the list. The raw pointer returned here, and later by
    // findModulePresetList, can be relied on until resetModulePresetLists or destruction.
    modulePresetLists.push_back({request.name, request.kind, list});
    return list.get();
}

ModulePresetList* AM_View_Interface::findModulePresetList(const char* name)
{
    if (!name || !*name) return nullptr;
    for (const KeptList& k : modulePresetLists)
        if (k.name == name) return k.list.get();
    return nullptr;
}

std::string AM_View_Interface::getTuningPresetListName(const AM_ParamInfo& tuningParameter)
{
    // Created on first request and found by name after that. If no list can be made, the returned
    // text says so and is not a list name.
    if (findModulePresetList("Tuning")) return "Tuning";
    PresetListRequest request{"Tuning", "Tuning", 4, static_cast<std::int32_t>(tuningParameter.maxValue),
                              tuningParameter.ParamID};
    return createModulePresetList(request) ? "Tuning" : "not applicable";
}

void AM_View_Interface::resetModulePresetLists()
{
    modulePresetLists.clear();
    // The rows' objects go together with the lists. getModMatrixModel creates the model if there
    // is none yet.
    getModMatrixModel().discardRowObjects();
}

void AM_View_Interface::setCurrentFile(const char* domain, const char* list, std::int32_t, std::int32_t index)
{
    if (!domain || !list) return;
    // One index is kept per pair of domain and list, and a later call replaces it. The unnamed
    // argument is not stored.
    currentFiles[{domain, list}] = index;
}

std::optional<std::int32_t> AM_View_Interface::getCurrentFile(const char* domain, const char* list) const
{
    if (!domain || !list) return std::nullopt;
    const auto it = currentFiles.find({domain, list});
    if (it == currentFiles.end()) return std::nullopt;
    return it->second;
}

std::int32_t AM_View_Interface::getKeptListKind(const char* name) const
{
    if (!name) return -1;
    for (const KeptList& k : modulePresetLists)
        if (k.name == name) return k.kind;
    return -1;
}

void AM_View_Interface::applyPresetFromEngine(ModulePresetList& list, const std::string& name,
                                              const std::string& extension)
{
    // The functions in presetListAccess are optional; an unset one makes the call do nothing.
    if (presetListAccess.applyFromEngine) presetListAccess.applyFromEngine(list, name, extension);
}

void AM_View_Interface::selectPendingPreset(ModulePresetList& list, const std::string& name,
                                            const std::string& extension)
{
    if (presetListAccess.selectPending) presetListAccess.selectPending(list, name, extension);
}

std::string AM_View_Interface::getCurrentPresetName(const char* listName)
{
    ModulePresetList* list = findModulePresetList(listName);
    return list && presetListAccess.currentPresetName ? presetListAccess.currentPresetName(*list)
                                                      : std::string();
}

AM_View_Interface::ProgramName AM_View_Interface::splitProgramName(const std::string& text,
                                                                   std::size_t shortestExtension)
{
    // Four characters or fewer count as no name, and reportProgramName then selects nothing.
    if (text.size() <= 4) return {};
    const std::size_t dot = text.find_last_of('.');
    // A dot starts an extension only if enough characters follow. With a shortest extension of 3,
    // "Lead.kpz" splits into "Lead" and ".kpz", while "Bass v1.2" has one character after its dot
    // and stays whole.
    if (dot != std::string::npos && text.size() - dot - 1 >= shortestExtension)
        return {text.substr(0, dot), text.substr(dot)};
    return {text, {}};
}

bool AM_View_Interface::reportProgramName(std::size_t shortestExtension)
{
    const AM_ParamInfo* file = findParameter("PCore", "PFile");
    ModulePresetList* list = findModulePresetList("Presets");
    if (!file || !list) return false;
    const char* text = static_cast<const char*>(getParameterValueComplex(file->ParamID, false));
    constexpr std::size_t kLongestName = 256;
    // Reading stops at the parameter's own capacity or at 256, whichever is smaller, so a text
    // without a terminator is not read past it.
    const std::size_t capacity =
        std::min(kLongestName, static_cast<std::size_t>(std::max(0.0f, file->maxValue)));
    const ProgramName split = splitProgramName(
        text ? std::string(text, strnlen(text, capacity)) : std::string(), shortestExtension);
    // An empty name leaves the list's selection alone. The result is still true: false means that
    // the parameter or the list is missing.
    if (!split.name.empty()) selectPendingPreset(*list, split.name, split.extension);
    return true;
}

void AM_View_Interface::presentPresetChanged()
{
    ModulePresetList* list = findModulePresetList("Presets");
    const std::string name = getCurrentPresetName("Presets");
    // A missing "Presets" list also gives an empty name, so past this point `list` is not null.
    if (name.empty())
    {
        AM_STD::logPrintf("AM_View_Interface::presentPresetChanged - NULL");
        return;
    }
    AM_STD::logPrintf("AM_View_Interface::presentPresetChanged - '%s'", name.c_str());
    // A list that shows no real preset takes the one the restored state names.
    if (name != "..." && name != "initialize") return;
    const std::string stored =
        presetListAccess.storedPresetName ? presetListAccess.storedPresetName() : std::string();
    if (stored.empty()) return;
    AM_STD::logPrintf("AM_View_Interface::presentPresetChanged stored preset: '%s'", stored.c_str());
    if (name == "initialize")
    {
        AM_STD::logPrintf("would normally return here... wrong?");
        return;
    }
    // Cuts the path at the last separator of either kind: "Bank/Lead" becomes "Lead".
    const std::size_t slash = stored.find_last_of("/\\");
    const std::string leaf = slash == std::string::npos ? stored : stored.substr(slash + 1);
    AM_STD::logPrintf("AM_View_Interface::presentPresetChanged settingpreset to '%s'", leaf.c_str());
    if (presetListAccess.selectPending) presetListAccess.selectPending(*list, leaf, ".kpz");
}

AM_ModMatrixModel& AM_View_Interface::getModMatrixModel()
{
    // Built on first use and kept until this object is destroyed, so the returned reference stays
    // good for that time.
    if (!modMatrixModel) modMatrixModel = std::make_unique<AM_ModMatrixModel>(*this);
    return *modMatrixModel;
}
