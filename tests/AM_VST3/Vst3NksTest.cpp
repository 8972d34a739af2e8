// NKS: the property protocol, the description of parameters for NKS hardware, and the
// metadata document the host reads.

#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AM_VST3/AM_VST3_ControllerPages.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "Vst3TestHost.h"
#include "modules/SarvoPro_AudioMan.h"
#include "sdk/nks/NksMetadata.h"

namespace
{
using namespace Steinberg;
using namespace vst3test;
using namespace nks::metadata;

TEST(Vst3Nks, PropertyRequests)
{
    // Made directly and not through Plugin: these requests are answered without initialize having
    // been called by the test.
    AM_VST3_Processor p(0x764B736D);
    const struct
    {
        uint32 op, property;
        // For 0x6E69 the size has to fit the property: 4 for 13 and 8 for 32 are accepted, while
        // 13 with 8 is refused. The 0x4E49 and 0x4E69 rows are answered with a size of 0.
        int32 size;
        int32 result;
        // Each op treats the block differently: 0x4E49 writes one word, 0x4E69 writes two, and
        // 0x6E69 leaves the caller's block as it was. An unknown op or property gives 0 and
        // touches nothing.
        std::int32_t first, second; // what a data block of two words receives
    } cases[] = {
        {0x4E49, 12, 0, 1, 3, -7}, {0x4E49, 13, 0, 1, 0, -7},  {0x4E49, 32, 0, 1, 2, -7},
        {0x4E69, 12, 0, 1, 4, 0},  {0x4E69, 13, 0, 1, 4, 1},   {0x4E69, 32, 0, 1, 8, 1},
        {0x6E69, 13, 4, 1, 2, -7}, {0x6E69, 32, 8, 1, 2, -7},  {0x6E69, 13, 8, 0, 2, -7},
        {0x6E69, 12, 4, 0, 2, -7}, {0x4E49, 14, 0, 0, -7, -7}, {0x1234, 12, 0, 0, -7, -7},
    };
    for (const auto& c : cases)
    {
        // -7 marks a word as unwritten, since no row has it as an answer.
        std::int32_t data[2] = {c.op == 0x6E69 ? 2 : -7, -7};
        EXPECT_EQ(p.nksRequest(nks::Selector::make(c.op, c.property), c.size, data), c.result)
            << std::hex << c.op << " " << std::dec << c.property;
        EXPECT_EQ(data[0], c.first) << std::hex << c.op << " " << std::dec << c.property;
        EXPECT_EQ(data[1], c.second) << std::hex << c.op << " " << std::dec << c.property;
    }
    // A read with nowhere to write is not handled.
    EXPECT_EQ(p.nksRequest(nks::Selector::make(0x4E49, 12), 4, nullptr), 0);
}

AM_ParamInfo record(std::uint32_t kind, float lo, float hi, std::uint32_t flags = kParam_Automatable)
{
    // Everything not set here stays zero, so kind, range and flags are what the records of the
    // cases differ in.
    AM_ParamInfo r{};
    r.kind = kind;
    r.minValue = lo;
    r.maxValue = hi;
    r.flags = flags;
    std::strcpy(r.longName, "Test");
    return r;
}

TEST(Vst3Nks, ParametersAreDescribedForTheHardware)
{
    AM_VST3_Processor p(0x764B736D);
    // The table below holds references to these lists, so they have to stay alive and unchanged
    // until the loop is done.
    const std::vector<AM_Name32> offOn = {AM_Name32("Off"), AM_Name32("On")};
    const std::vector<AM_Name32> lowHigh = {AM_Name32("Low"), AM_Name32("High")};
    const std::vector<AM_Name32> waves = {AM_Name32("Saw"), AM_Name32("Pulse"), AM_Name32("sine")};
    const std::vector<AM_Name32> filters = {AM_Name32("LP 24db"), AM_Name32("LP 12db"), AM_Name32("HP"),
                                            AM_Name32("BP")};
    const std::vector<AM_Name32> three = {AM_Name32("A"), AM_Name32("B"), AM_Name32("Sample and Hold")};
    const std::vector<AM_Name32> none;
    const struct
    {
        const char* what;
        AM_ParamInfo r;
        const std::vector<AM_Name32>& names;
        // A range that starts below zero is described as bipolar, symmetric or not: -1..1 and
        // -1..3 both are.
        ParameterType type;
        // Flag 0x400 asks for waveform names and 0x200 for filter names: with them "Pulse" becomes
        // "square" and "LP 24db" becomes "resonant_lo_pass". Without the flag the same wave names
        // are passed on as they are, as ValueNames.
        Style style;
        // Maximum - minimum + 1 for whole-number parameters, so -12..12 gives 12 + 12 + 1 = 25; 0
        // for continuous ones.
        std::int32_t count;
        // One text per value. "Sample and Hold" is squeezed to eight characters: its first four,
        // three dots and its last, "Samp...d". A range of 0..3 with three names has none for value
        // 3, which gets "MISMATCH" so that the number of texts still equals the count.
        std::vector<std::string> values;
    } cases[] = {
        {"switch Off/On",
         record(kParamKind_Int, 0, 1),
         offOn,
         ParameterType::Switch,
         Style::OnOff,
         2,
         {"Off", "On"}},
        {"two named values",
         record(kParamKind_Int, 0, 1),
         lowHigh,
         ParameterType::Switch,
         Style::PlainList,
         2,
         {"Low", "High"}},
        {"-12..12 unnamed",
         record(kParamKind_Int, -12, 12),
         none,
         ParameterType::SteppedBipolar,
         Style::PlainList,
         25,
         {"-12", "-11", "-10", "-9", "-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1", "0",
          "1",   "2",   "3",   "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12"}},
        {"waveforms",
         record(kParamKind_Int, 0, 2, kParam_Automatable | 0x400),
         waves,
         ParameterType::Stepped,
         Style::WaveformNames,
         3,
         {"saw", "square", "sine"}},
        {"filters",
         record(kParamKind_Int, 0, 3, kParam_Automatable | 0x200),
         filters,
         ParameterType::Stepped,
         Style::FilterNames,
         4,
         {"resonant_lo_pass", "lo_pass", "hi_pass", "band_pass"}},
        {"waveform names without the hint",
         record(kParamKind_Int, 0, 2),
         waves,
         ParameterType::Stepped,
         Style::ValueNames,
         3,
         {"Saw", "Pulse", "sine"}},
        {"one name short, a long one squeezed",
         record(kParamKind_Int, 0, 3),
         three,
         ParameterType::Stepped,
         Style::ValueNames,
         4,
         {"A", "B", "Samp...d", "MISMATCH"}},
        {"bipolar continuous",
         record(kParamKind_Float, -1, 1),
         none,
         ParameterType::ContinuousBipolar,
         Style::Default,
         0,
         {}},
        {"offset continuous",
         record(kParamKind_Float, -1, 3),
         none,
         ParameterType::ContinuousBipolar,
         Style::Default,
         0,
         {}},
        {"plain continuous",
         record(kParamKind_Float, 0, 1),
         none,
         ParameterType::Continuous,
         Style::Default,
         0,
         {}},
    };
    for (const auto& c : cases)
    {
        // Fresh for each row, so values left from the row before cannot make a check pass.
        ParameterDescription d;
        ASSERT_TRUE(
            p.describeNksParameter(c.r, c.names.data(), static_cast<std::int32_t>(c.names.size()), "M", d))
            << c.what;
        EXPECT_EQ(d.type, c.type) << c.what;
        EXPECT_EQ(d.style, c.style) << c.what;
        EXPECT_EQ(d.valueCount, c.count) << c.what;
        EXPECT_EQ(d.displayValues, c.values) << c.what;
    }
    ParameterDescription d;
    EXPECT_FALSE(p.describeNksParameter(record(kParamKind_Meter, 0, 1), nullptr, 0, "M", d));
    // Names counted but not handed over: no values, and the list is not fitted.
    ASSERT_TRUE(p.describeNksParameter(record(kParamKind_Int, 0, 3), nullptr, 3, "M", d));
    EXPECT_EQ(d.type, ParameterType::Stepped);
    EXPECT_EQ(d.style, Style::PlainList);
    // The count still comes from the range, 3 - 0 + 1 = 4, and not from the three names announced.
    EXPECT_EQ(d.valueCount, 4);
    EXPECT_TRUE(d.displayValues.empty());
    // A two-valued parameter without names is an on/off switch.
    ASSERT_TRUE(p.describeNksParameter(record(kParamKind_Int, 0, 1), nullptr, 0, "M", d));
    EXPECT_EQ(d.style, Style::OnOff);
    EXPECT_EQ(d.displayValues, (std::vector<std::string>{"0", "1"}));
}

// The document decoded as a host would.
msgpack::object_handle decode(const std::vector<std::uint8_t>& bytes)
{
    // The returned handle owns the memory of the decoded tree. Pointers obtained through field are
    // good only as long as it lives, so the tests keep it in a local variable.
    return msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const msgpack::object* field(const msgpack::object& map, const std::string& key)
{
    if (map.type != msgpack::type::MAP) return nullptr;
    // A linear search over the pairs; the first match wins. as<std::string> throws for a key that
    // is not text, so the maps must have text keys.
    for (std::uint32_t i = 0; i < map.via.map.size; ++i)
        if (map.via.map.ptr[i].key.as<std::string>() == key) return &map.via.map.ptr[i].val;
    return nullptr;
}

TEST(Vst3Nks, MetadataDocumentCarriesTheDescriptionsInIdOrder)
{
    ParameterDescriptiveInfo info;
    // Stored as 7 and then 2, yet read back below as 2 and then 7: the document follows the ids,
    // not the order of insertion.
    info[7] = {ParameterType::Switch, Style::OnOff, 2, {"Off", "On"}};
    info[2] = {ParameterType::Continuous, Style::Default, 0, {}};
    ParameterNavigation navigation;
    // An id of -1 stands for an empty place; it has to survive in the document so that later
    // places keep their positions.
    navigation.performanceMode.push_back({"Main", {{3, "Cutoff"}, {-1, "space"}}});
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(write(info, navigation, bytes).id, Result::Id::Ok);

    const auto handle = decode(bytes);
    const msgpack::object& root = handle.get();
    ASSERT_NE(field(root, "version"), nullptr);
    EXPECT_EQ(field(root, "version")->as<int>(), kVersion);
    const msgpack::object* params = field(*field(root, "parameter_descriptive_info"), "parameters");
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->via.array.size, 2u);
    EXPECT_EQ(field(params->via.array.ptr[0], "id")->as<int>(), 2);
    const msgpack::object& sw = params->via.array.ptr[1];
    EXPECT_EQ(field(sw, "id")->as<int>(), 7);
    // The enumerators travel as numbers, Switch as 2 and OnOff as 3. Reordering the enums would
    // change what a host reads.
    EXPECT_EQ(field(sw, "type")->as<int>(), 2);
    EXPECT_EQ(field(sw, "style")->as<int>(), 3);
    EXPECT_EQ(field(sw, "value_count")->as<int>(), 2);
    EXPECT_EQ(field(sw, "display_values")->as<std::vector<std::string>>(),
              (std::vector<std::string>{"Off", "On"}));
    const msgpack::object* nav = field(root, "parameter_navigation");
    ASSERT_NE(nav, nullptr);
    const msgpack::object& section = field(*nav, "performance_mode")->via.array.ptr[0];
    EXPECT_EQ(field(section, "name")->as<std::string>(), "Main");
    EXPECT_EQ(field(field(section, "parameters")->via.array.ptr[1], "id")->as<int>(), -1);
    // No groups were given, but the key is still written, with an empty array.
    EXPECT_EQ(field(*nav, "groups")->via.array.size, 0u);

    // Indexing adds a third parameter, id 1, whose negative count is invalid; write has to report
    // failure for the whole document.
    info[1].valueCount = -1;
    EXPECT_NE(write(info, navigation, bytes).id, Result::Id::Ok);
}

TEST(Vst3Nks, MetadataRequestWritesTheEnginesDescription)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    EXPECT_EQ(p.getNksMetadata(nullptr), kResultFalse);
    MemoryStream out;
    out.maxChunk = 100;
    ASSERT_EQ(p.getNksMetadata(&out), kResultOk);
    const std::vector<std::uint8_t> bytes(out.bytes.begin(), out.bytes.end());
    const auto handle = decode(bytes);
    const msgpack::object* params = field(*field(handle.get(), "parameter_descriptive_info"), "parameters");
    ASSERT_NE(params, nullptr);
    // Every stepped parameter has exactly as many texts as values; continuous ones none.
    for (std::uint32_t i = 0; i < params->via.array.size; ++i)
    {
        const msgpack::object& d = params->via.array.ptr[i];
        EXPECT_EQ(static_cast<int>(field(d, "display_values")->via.array.size),
                  field(d, "value_count")->as<int>());
        EXPECT_LT(field(d, "id")->as<int>(), p.getEngine()->getNumParams(true));
    }
}

} // namespace

namespace
{
using P = AM_VST3_Processor;

// Display names module.short; the parameter "gone" has none.
bool displayName(void*, const std::string& module, const std::string& shortName, std::string& out)
{
    // On false the builders fall back to the short name, so out is left untouched.
    if (shortName == "gone") return false;
    out = module + "." + shortName;
    return true;
}

TEST(Vst3Nks, GroupsCollectFilterAndOrderParametersPerModule)
{
    const std::vector<P::NksGroupDefinition> definitions = {{"Sound", {"Oscillator", "Filter"}},
                                                            {"Fx", {"Delay"}}};
    // A filter lists the parameters a module may show. Oscillator has no entry here and keeps all
    // of its own, including Fine.
    const std::map<std::string, std::vector<std::string>> filters = {{"Filter", {"Cut", "Res", "gone"}}};
    const std::map<std::string, std::vector<std::string>> order = {{"Oscillator", {"Wave", "Tune"}}};
    // Chorus belongs to no definition, so its parameter 7 appears in no group.
    const std::vector<P::NksParameterRef> parameters = {
        {0, "Oscillator", "Tune"}, {1, "Oscillator", "Fine"}, {2, "Filter", "Drive"},
        {3, "Filter", "Res"},      {4, "Filter", "Cut"},      {5, "Delay", "Time"},
        {6, "Oscillator", "Wave"}, {7, "Chorus", "Rate"},     {8, "Filter", "gone"},
    };
    const auto groups = P::buildNksGroups(definitions, filters, order, parameters, displayName, nullptr);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Sound");
    ASSERT_EQ(groups[0].modules.size(), 2u);
    const ModuleList& osc = groups[0].modules[0];
    EXPECT_EQ(osc.name, "Oscillator");
    ASSERT_EQ(osc.entries.size(), 3u);
    // The preferred order first, the rest after in published order.
    EXPECT_EQ(osc.entries[0].id, 6);
    EXPECT_EQ(osc.entries[1].id, 0);
    EXPECT_EQ(osc.entries[2].id, 1);
    EXPECT_EQ(osc.entries[0].name, "Oscillator.Wave");
    const ModuleList& filter = groups[0].modules[1];
    ASSERT_EQ(filter.entries.size(), 3u); // Drive is filtered out
    // The filter names Cut before Res, but it only selects: Res (3) comes before Cut (4) as in the
    // parameter list, because Filter has no entry in order.
    EXPECT_EQ(filter.entries[0].id, 3);
    EXPECT_EQ(filter.entries[2].name, "gone"); // no display name: the short name stays
    ASSERT_EQ(groups[1].modules.size(), 1u);
    EXPECT_EQ(groups[1].modules[0].entries[0].id, 5);
}

TEST(Vst3Nks, PerformancePagesMergeSectionsOfOneName)
{
    // A place is an id, a short name and a module text. What follows the ": " in that text is the
    // module name for display, so "VCO: Oscillator" with "Tune" gives "Oscillator.Tune".
    const std::vector<P::NksPage> pages = {
        {{"Osc", {{1, "Tune", "VCO: Oscillator"}, {-1, "", ""}}},
         {"Osc", {{2, "Wave", "VCO: Oscillator"}}},
         {"Env", {{3, "Att", ""}}}},
        {{"Env", {{4, "Dec", "ENV1: Envelope 1"}}}},
    };
    const auto sections = P::buildNksPerformanceMode(pages, displayName, nullptr);
    // The first page's two neighbouring Osc sections join into one with 2 + 1 = 3 entries, and its
    // Env follows; the second page's Env is the third section.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].name, "Osc");
    ASSERT_EQ(sections[0].entries.size(), 3u);
    EXPECT_EQ(sections[0].entries[0].name, "Oscillator.Tune");
    EXPECT_EQ(sections[0].entries[1].id, -1);
    EXPECT_EQ(sections[0].entries[1].name, "space");
    EXPECT_EQ(sections[1].entries[0].name, "Att"); // no module: the short name
    // A page ends its open section: the same name on the next page starts a new one.
    EXPECT_EQ(sections[2].name, "Env");
    EXPECT_EQ(sections[2].entries[0].name, "Envelope 1.Dec");
    EXPECT_TRUE(P::buildNksPerformanceMode({}, displayName, nullptr).empty());
}

TEST(Vst3Nks, ControllerPagesBecomePerformancePagesByPublishedId)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    SarvoPro_AudioMan& engine = *p.getEngine();
    const AM_ParamInfo* shown = nullptr;
    const AM_ParamInfo* hidden = nullptr;
    for (std::int32_t i = 0; i < engine.getNumParams(false) && !(shown && hidden); ++i)
    {
        const AM_ParamInfo* r = engine.getParamInfo(i, false);
        // The module's long name is compared further down, so a parameter without a module cannot
        // serve as an example.
        if (!r || !engine.getModuleDescriptor(r->ownerIndex)) continue;
        // Seen by the host means automatable and with a published index; failing either makes the
        // parameter hidden.
        if ((r->flags & kParam_Automatable) && r->hostIndex >= 0)
            shown = shown ? shown : r;
        else
            hidden = hidden ? hidden : r;
    }
    ASSERT_TRUE(shown && hidden);
    AM_ControllerLayoutPage page;
    page.name = "Page 1";
    AM_ControllerLayoutPageSection section;
    section.name = "Main";
    // The cast gives the null the same type as its neighbours, without which the list's element
    // type could not be deduced.
    for (const AM_ParamInfo* r : {shown, static_cast<const AM_ParamInfo*>(nullptr), hidden})
    {
        AM_ControllerLayoutParameter slot;
        slot.parameter = r;
        if (r) slot.name = r->longName;
        section.parameters.push_back(slot);
    }
    page.sections.push_back(section);

    // The same page twice: each input page has to give its own output page, and its section must
    // not merge with the equal one before it.
    const std::vector<P::NksPage> pages = p.nksPagesFromLayout({page, page});
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(pages[0][0].name, "Main");
    const auto& places = pages[0][0].places;
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].id, shown->hostIndex);
    EXPECT_EQ(places[0].shortName, std::string(shown->shortName));
    EXPECT_EQ(places[0].module, std::string(engine.getModuleDescriptor(shown->ownerIndex)->longName));
    EXPECT_EQ(places[1].id, -1) << "an empty slot";
    EXPECT_EQ(places[2].id, -1) << "a parameter the host does not see is no place of the host's";
    const auto sections = P::buildNksPerformanceMode(pages, displayName, nullptr);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].entries[2].name, "space");

    // This engine lays no pages out: the metadata's performance mode stays empty.
    EXPECT_TRUE(p.nksPagesFromLayout(AM_VST3_ControllerPages(engine)).empty());
}

} // namespace
