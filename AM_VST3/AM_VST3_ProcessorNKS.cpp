// AM_VST3_Processor: the NKS property protocol and the parameter metadata for NKS hosts.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "AM_VST3/AM_VST3_Processor.h"
#include "AM_VST3/AM_VST3_ControllerPages.h"
#include "AM_VST3/AM_VST3_Text.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

using namespace Steinberg;
using namespace nks::metadata;

namespace
{
// Answers an NKS host: small property requests go through nksRequest, and getNksMetadata delivers
// the full description of the plug-in as one byte stream. For the stream it rebuilds two members
// from the engine, the description of the parameters by id and the navigation tree, then
// serialises them together. describeNksParameter, buildNksGroups and buildNksPerformanceMode work
// on plain data handed to them. The engine is read by the functions that call them, by
// nksPagesFromLayout and by the display-name callback. An id is the host's parameter index
// throughout, and a negative one stands for an empty place on a page.
std::string fixedText(const char* text, std::size_t capacity)
{
    // strnlen stops at the capacity, so a field filled to its last byte without a terminator is
    // still read within its bounds.
    return std::string(text, strnlen(text, capacity));
}

// Long value names are squeezed for the small displays of NKS hardware.
std::string shortenValueName(const std::string& name)
{
    // Names of up to 8 characters keep their spaces. Longer ones lose them first, and that can be
    // enough: "Low Pass 1" becomes "LowPass1" and is kept whole.
    if (name.size() < 9) return name;
    std::string squeezed;
    for (char c : name)
        if (!std::isspace(static_cast<unsigned char>(c))) squeezed += c;
    // The result is again 8 characters: four, three dots and the last one. Keeping the last
    // character tells numbered names apart: "Wavetable 1" and "Wavetable 2" become "Wave...1" and
    // "Wave...2".
    if (squeezed.size() > 8) squeezed = squeezed.substr(0, 4) + "..." + squeezed.back();
    return squeezed;
}
} // namespace

// The selector carries the operation in its upper 16 bits and the property number in its lower 16.
// The answer is 1 for a request that was handled and 0 for everything else, such as an unknown
// property, a missing buffer on read or a wrong size on write.
int32 AM_VST3_Processor::nksRequest(uint32 selector, int32 size, void* data)
try
{
    const uint32 operation = selector >> 16;
    const uint32 property = selector & 0xFFFF;
    if (property != 12 && property != 13 && property != 32) return 0;
    if (operation == nks::Selector::kRead)
    {
        if (!data) return 0;
        // Property 12 reads as 3, property 13 as 0 and property 32 as 2. The value is copied
        // bytewise because data is untyped and need not be aligned for an integer.
        const std::int32_t value = property == 12 ? 3 : property == 13 ? 0 : 2;
        std::memcpy(data, &value, sizeof value);
        return 1;
    }
    if (operation == nks::Selector::kDescribe)
    {
        // A describe request without a buffer still gets 1, so a host can ask whether a property
        // exists before it provides memory.
        if (data)
        {
            // The first number is the size that the write branch below demands, 8 for property 32
            // and 4 for 13. The second is 0 only for property 12, the one that a write refuses.
            // Keep both in step with that branch.
            const nks::PropertyDescription d{property == 32 ? 8 : 4, property == 12 ? 0 : 1};
            std::memcpy(data, &d, sizeof d);
        }
        return 1;
    }
    if (operation == nks::Selector::kWrite)
    {
        // The size must match exactly. A write that fails this test, or the one for property 32,
        // falls through to the final 0.
        if (property == 13 && size == 4 && data)
        {
            std::int32_t mode = 0;
            std::memcpy(&mode, data, sizeof mode);
            // The mode is only logged, and any number besides 1 and 2 is reported as not embedded.
            AM_STD::logPrintf("Set the plugin to %s view", mode == 2   ? "compact"
                                                       : mode == 1 ? "big"
                                                                   : "not embedded");
            return 1;
        }
        if (property == 32 && size == 8 && data)
        {
            std::int64_t version = 0;
            std::memcpy(&version, data, sizeof version);
            // The cast makes the 64-bit value fit the %d of the format.
            AM_STD::logPrintf("Current nks version of the host is: %d", static_cast<int>(version));
            return 1;
        }
    }
    return 0;
}
catch (...)
{
    // An exception must not travel into the host, so it ends here, with the same 0 that a refused
    // request gets.
    return AM_Guarded::caught("VST3 nksRequest", 0);
}

// Chooses the type from kind and range, then fills the list of value names, then derives the style
// from both, so the three steps must stay in this order. A false return means that the kind is
// neither stepped nor continuous, and the caller then leaves the id out.
bool AM_VST3_Processor::describeNksParameter(const AM_ParamInfo& record, const AM_Name32* names,
                                             std::int32_t n, const std::string& moduleName,
                                             ParameterDescription& d) const
{
    d = ParameterDescription{};
    const std::int32_t id = record.hostIndex;
    const std::uint32_t kind = record.kindLow();
    const bool stepped = kind == kParamKind_Int || kind == kParamKind_ParamRef;
    const bool continuous = kind == kParamKind_Float || kind == kParamKind_XYAxis;
    const float lo = record.minValue, hi = record.maxValue;
    const float range = hi - lo;
    // True for a range such as -12..12. A range of -1..2 is not symmetric: a stepped parameter
    // then counts as plain Stepped, while a continuous one is still bipolar because zero lies
    // inside its range.
    const bool symmetric = range > 0 && lo + hi == 0 && lo != hi;

    if (stepped)
    {
        // A range of exactly 1 means two values, wherever it starts: 0..1 and 5..6 are both
        // switches.
        if (range == 1.0f)
            d.type = ParameterType::Switch;
        else if (range > 1.0f)
            d.type = symmetric ? ParameterType::SteppedBipolar : ParameterType::Stepped;
        else
        {
            d.type = ParameterType::Continuous;
            AM_STD::logPrintf("NNG with range of 0 or smaller. What is this?");
        }
    }
    else if (continuous)
        d.type =
            symmetric || (lo < 0 && 0 < hi) ? ParameterType::ContinuousBipolar : ParameterType::Continuous;
    else
    {
        AM_STD::logPrintf("NNG: Neither stepped nor continuous parameter found. Decide what to do with this! "
                          "Ignoring for now...");
        return false;
    }

    bool filterNames = false, waveformNames = false, onOff = false;
    if (stepped)
    {
        // Both ends count, so 0..4 has a range of 4 and 5 values.
        d.valueCount = static_cast<std::int32_t>(range) + 1;
        if (d.type == ParameterType::Switch)
        {
            // The two names are compared only when there are exactly two, and in lower case, so
            // "Off"/"ON" matches as well.
            const std::string a = n == 2 && names ? AM_VST3_Text::lowerCase(names[0].view()) : "";
            const std::string b = n == 2 && names ? AM_VST3_Text::lowerCase(names[1].view()) : "";
            // The order matters: off/on counts as an on/off switch, on/off does not. A switch with
            // any other number of names, none included, is taken as on/off too.
            onOff = n != 2 || (a == "off" && b == "on") || (a == "disabled" && b == "enabled");
        }
        const std::string longName = fixedText(record.longName, sizeof record.longName);
        if (n != d.valueCount && !onOff && n != 0)
            AM_STD::logPrintf(
                "NNG: Parameter %d/%s: Calculated int parameter range deviates from amount of strings "
                "reported from AudioMan (%d vs %d).\nWill try to make fit later.",
                id, longName.c_str(), d.valueCount, n);
        bool fit = true;
        if (n > 0 && names)
        {
            for (std::int32_t i = 0; i < n; ++i)
            {
                const std::string name(names[i].view());
                // The lookup happens only for parameters that carry the hint. A name without a
                // match is shortened like any other, so one list can mix both sorts, and a single
                // match is enough to set filterNames.
                if (record.flags & kParamHint_FilterTypes)
                    if (auto f = filterKinds.find(name); f != filterKinds.end())
                    {
                        d.displayValues.push_back(f->second);
                        filterNames = true;
                        continue;
                    }
                if (record.flags & kParamHint_Waveforms)
                    if (auto w = waveformKinds.find(name); w != waveformKinds.end())
                    {
                        d.displayValues.push_back(w->second);
                        waveformNames = true;
                        continue;
                    }
                d.displayValues.push_back(shortenValueName(name));
            }
        }
        else if (n == 0)
        {
            // Without names the values are numbered from the lower end: -2..2 gives "-2", "-1",
            // "0", "1", "2".
            for (std::int32_t i = 0; i < d.valueCount; ++i)
                d.displayValues.push_back(std::to_string(static_cast<std::int32_t>(lo) + i));
        }
        else
        {
            if (!onOff)
                AM_STD::logPrintf("NNG: Acquiring parameter values failed for %s : %s", moduleName.c_str(),
                                  longName.c_str());
            // Names were reported but cannot be read. The list stays empty, because fit also keeps
            // the two loops below from filling it up.
            fit = false;
        }
        // Entry i belongs to the value lo + i, so the list must end up with exactly valueCount
        // entries. Three names for 5 values get two fillers, and 7 names lose the last two.
        // Working at the end leaves the earlier names at their values.
        while (fit && static_cast<std::int32_t>(d.displayValues.size()) < d.valueCount)
        {
            if (!onOff) AM_STD::logPrintf("NNG: Adding MISMATCH value string!");
            d.displayValues.push_back("MISMATCH");
        }
        while (fit && static_cast<std::int32_t>(d.displayValues.size()) > d.valueCount)
        {
            if (!onOff) AM_STD::logPrintf("NNG: Removing additional value string!");
            d.displayValues.pop_back();
        }
    }

    switch (d.type)
    {
    case ParameterType::Continuous:
    case ParameterType::ContinuousBipolar:
        d.style = Style::Default;
        break;
    case ParameterType::Switch:
        d.style = onOff ? Style::OnOff : Style::PlainList;
        break;
    case ParameterType::Stepped:
        // The empty list has to be tested first, and filter names win over waveform names when
        // both were found.
        d.style = d.displayValues.empty() ? Style::PlainList
                  : filterNames           ? Style::FilterNames
                  : waveformNames         ? Style::WaveformNames
                                          : Style::ValueNames;
        break;
    case ParameterType::SteppedBipolar:
        // A symmetric stepped range gets the plain list whatever names were found for it.
        d.style = Style::PlainList;
        break;
    default:
        AM_STD::logPrintf("NNG: Parameter seems broken, will use default style ...");
        d.style = Style::Broken;
        break;
    }
    return true;
}

// Ids without a record or with an unsupported kind are simply absent from the map, so its keys can
// have gaps.
void AM_VST3_Processor::buildNksParameterDescriptiveInfo(ParameterDescriptiveInfo& out)
{
    out.clear();
    // Without an engine the map stays empty, and getNksMetadata goes on to write that empty state.
    if (!engine) return;
    const std::int32_t P = engine->getNumParams(true);
    for (std::int32_t id = 0; id < P; ++id)
    {
        const AM_ParamInfo* record = engine->getParamInfo(id, true);
        if (!record)
        {
            AM_STD::logPrintf("Error? getNKS_ParameterDescriptiveInfo: Got null for paramID %d", id);
            continue;
        }
        const AM_Name32* names = nullptr;
        const std::int32_t n = engine->getValueNames(id, &names, true);
        ParameterDescription d;
        if (describeNksParameter(*record, names, n, moduleNameOf(*record, false), d)) out[id] = std::move(d);
    }
}

// Works in three passes: collect the parameters by group and module, sort each module's entries,
// then replace the short names by display names. Sorting has to come before renaming because the
// preferred order lists short names.
std::vector<Group>
AM_VST3_Processor::buildNksGroups(const std::vector<NksGroupDefinition>& definitions,
                                  const std::map<std::string, std::vector<std::string>>& filters,
                                  const std::map<std::string, std::vector<std::string>>& order,
                                  const std::vector<NksParameterRef>& parameters, NksDisplayName displayName,
                                  void* context)
{
    std::vector<Group> groups(definitions.size());
    for (std::size_t g = 0; g < definitions.size(); ++g)
        groups[g].name = definitions[g].name;
    for (const NksParameterRef& p : parameters)
    {
        std::size_t g = 0;
        // The first group that lists the module gets the parameter, even if a later group lists it
        // too. A parameter whose module is in no group is dropped.
        while (g < definitions.size() &&
               std::find(definitions[g].modules.begin(), definitions[g].modules.end(), p.module) ==
                   definitions[g].modules.end())
            ++g;
        if (g == definitions.size()) continue;
        // A module without a filter lets all its parameters through. One with a filter passes only
        // the short names listed, so an empty list passes none.
        if (const auto f = filters.find(p.module);
            f != filters.end() &&
            std::find(f->second.begin(), f->second.end(), p.shortName) == f->second.end())
            continue;
        auto& modules = groups[g].modules;
        auto m = std::find_if(modules.begin(), modules.end(),
                              [&](const ModuleList& l) { return l.name == p.module; });
        if (m == modules.end())
        {
            // push_back can move the elements, so m is taken afresh from the vector afterwards.
            modules.push_back({p.module, {}});
            m = modules.end() - 1;
        }
        m->entries.push_back({p.id, p.shortName});
    }
    for (Group& group : groups)
        for (ModuleList& list : group.modules)
        {
            // Named entries first in the preferred order, the rest after in theirs. A module
            // without a preferred order keeps the order collected.
            if (const auto o = order.find(list.name); o != order.end())
            {
                // With the entries C, A, B, A and the order A, B the result is A, A, B, C. The
                // taken marks make sure that an entry is copied once even if the order repeats a
                // name.
                std::vector<NavigationEntry> sorted;
                std::vector<bool> taken(list.entries.size(), false);
                for (const std::string& name : o->second)
                    for (std::size_t i = 0; i < list.entries.size(); ++i)
                        if (!taken[i] && list.entries[i].name == name)
                        {
                            sorted.push_back(list.entries[i]);
                            taken[i] = true;
                        }
                for (std::size_t i = 0; i < list.entries.size(); ++i)
                    if (!taken[i]) sorted.push_back(list.entries[i]);
                list.entries = std::move(sorted);
            }
            for (NavigationEntry& e : list.entries)
            {
                std::string shown;
                // If no callback is given or it finds nothing, the entry keeps its short name.
                if (displayName && displayName(context, list.name, e.name, shown))
                    e.name = shown;
                else
                    AM_STD::logPrintf("Error: original parameter not found!");
            }
        }
    return groups;
}

// Flattens the pages into one list of sections. Neighbouring sections of the same name on a page
// merge, but the close at the end of each page keeps a section from running on into the next.
std::vector<Section> AM_VST3_Processor::buildNksPerformanceMode(const std::vector<NksPage>& pages,
                                                                NksDisplayName displayName, void* context)
{
    // Stands for "no section open". An empty string could not do that, since a section without a
    // name is a valid one and has to be kept.
    static const std::string kMarker = "unlikelySectionNameDummy";
    std::vector<Section> sections;
    for (const NksPage& page : pages)
    {
        Section open{kMarker, {}};
        auto close = [&]
        {
            // The section is moved out and open is then assigned anew, so nothing of the old
            // entries remains in it.
            if (open.name != kMarker) sections.push_back(std::move(open));
            open = {kMarker, {}};
        };
        for (const NksPageSection& section : page)
        {
            // "Osc", "Osc", "Filter" gives two sections, the first with the places of both. "Osc",
            // "Filter", "Osc" gives three.
            if (section.name != open.name)
            {
                close();
                open.name = section.name;
            }
            for (const NksPagePlace& place : section.places)
            {
                if (place.id < 0)
                {
                    // The empty place gets an entry of its own so that the places after it keep
                    // their positions.
                    open.entries.push_back({-1, "space"});
                    continue;
                }
                std::string module = place.module;
                // Cuts a prefix up to the first colon, with one space after it: "A: Filter" and
                // "A:Filter" both become "Filter". At least two characters must follow the colon,
                // so "A:F" stays as it is.
                if (const std::size_t colon = module.find(':');
                    colon != std::string::npos && colon + 2 < module.size())
                    module.erase(0, colon + (module[colon + 1] == ' ' ? 2 : 1));
                std::string name = place.shortName;
                if (!place.module.empty() && displayName)
                {
                    std::string shown;
                    // If the lookup fails, the short name set above stands.
                    if (displayName(context, module, place.shortName, shown)) name = shown;
                }
                open.entries.push_back({place.id, name});
            }
        }
        close();
    }
    return sections;
}

// Copies the layout slot by slot, so pages, sections and places keep their number and order.
std::vector<AM_VST3_Processor::NksPage>
AM_VST3_Processor::nksPagesFromLayout(const std::vector<AM_ControllerLayoutPage>& layout)
{
    std::vector<NksPage> pages;
    for (const AM_ControllerLayoutPage& page : layout)
    {
        NksPage out;
        for (const AM_ControllerLayoutPageSection& section : page.sections)
        {
            NksPageSection s{section.name, {}};
            for (const AM_ControllerLayoutParameter& slot : section.parameters)
            {
                const AM_ParamInfo* r = slot.parameter;
                // A parameter that cannot be automated or has no host index has no id the host
                // could use, so its slot is treated like an empty one.
                if (r && (!(r->flags & kParam_Automatable) || r->hostIndex < 0))
                {
                    AM_STD::logPrintf("NNG: page parameter %s is not host-visible, its place stays empty",
                                      fixedText(r->shortName, sizeof r->shortName).c_str());
                    r = nullptr;
                }
                if (!r)
                {
                    s.places.push_back({});
                    continue;
                }
                // Without a module entry the name stays empty, and buildNksPerformanceMode then
                // shows the short name without a lookup.
                const AM_ModuleTableEntry* entry = engine ? engine->getModuleDescriptor(r->ownerIndex) : nullptr;
                s.places.push_back({r->hostIndex, fixedText(r->shortName, sizeof r->shortName),
                                    entry ? fixedText(entry->longName, sizeof entry->longName) : std::string()});
            }
            out.push_back(std::move(s));
        }
        pages.push_back(std::move(out));
    }
    return pages;
}

void AM_VST3_Processor::buildNksParameterNavigation(ParameterNavigation& out)
{
    // Both parts are cleared before the engine test, so a call without an engine leaves no old
    // pages behind.
    out.performanceMode.clear();
    out.groups.clear();
    if (!engine) return;
    // The product names no NKS groups or filters: only the preferred parameter order comes
    // from its modules. The performance pages are the engine's controller pages.
    const std::vector<NksGroupDefinition> definitions;
    const std::map<std::string, std::vector<std::string>> filters;
    const std::vector<NksPage> pages = nksPagesFromLayout(AM_VST3_ControllerPages(*engine));
    std::vector<NksParameterRef> parameters;
    for (std::int32_t id = 0; id < engine->getNumParams(true); ++id)
        if (const AM_ParamInfo* r = engine->getParamInfo(id, true))
            parameters.push_back({id, moduleNameOf(*r, false), fixedText(r->shortName, sizeof r->shortName)});
    // The lambda captures nothing and gets the processor through context, so whoever passes it on
    // must pass this along with it. An empty text counts as not found.
    auto shown = [](void* context, const std::string& module, const std::string& shortName, std::string& text)
    {
        text =
            static_cast<AM_VST3_Processor*>(context)->engine->getParamStr8(module.c_str(), shortName.c_str());
        return !text.empty();
    };
    out.groups =
        buildNksGroups(definitions, filters, engine->getModuleParameterNames(), parameters, shown, this);
    out.performanceMode = buildNksPerformanceMode(pages, shown, this);
}

// Both members are rebuilt on each call, so the stream shows the engine as it is now. A missing
// stream, a failed serialisation and a failed write all give kResultFalse.
tresult AM_VST3_Processor::getNksMetadata(IBStream* stream)
try
{
    if (!stream) return kResultFalse;
    buildNksParameterDescriptiveInfo(nksDescriptiveInfo);
    buildNksParameterNavigation(nksNavigation);
    std::vector<std::uint8_t> bytes;
    const Result result = write(nksDescriptiveInfo, nksNavigation, bytes);
    if (result.id != Result::Id::Ok)
    {
        AM_STD::logPrintf("ERROR: resultId != nks::metadata::Result::Id::Ok");
        return kResultFalse;
    }
    std::size_t written = 0;
    // A stream may take fewer bytes than offered. If it takes 600 of 1000, the next round offers
    // the remaining 400 from offset 600.
    while (written < bytes.size())
    {
        int32 now = 0;
        // The test of now is needed besides the result: a stream that reports success but takes
        // nothing would keep this loop running for ever.
        if (stream->write(bytes.data() + written, static_cast<int32>(bytes.size() - written), &now) !=
                kResultOk ||
            now <= 0)
            return kResultFalse;
        written += static_cast<std::size_t>(now);
    }
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getNksMetadata", kInternalError);
}
