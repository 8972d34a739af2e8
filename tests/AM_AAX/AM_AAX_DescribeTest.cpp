/*
 * Checks what the plug-in tells an AAX host about itself. A scan runs startup, registration and
 * shutdown through the ACF entry points, and the collection they hand out is compared with literal
 * names, identifiers, fields and meters. Other tests call the describe functions directly, with
 * hand-made product records or with descriptors told to refuse, to reach the branches the real
 * product does not take. The last test creates a parameters object and an editor through the class
 * factory and follows the unload answer while they live. The assert handler, the editor offer and
 * the instance records are process-wide, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "AM_AAX/AM_AAX_Describe.h"
#include "AM_AAX/AM_AAX_EffectGUI.h"
#include "AM_AAX/AM_AAX_Process.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "sdk/aax/AAX_ACF.h"
#include "sdk/aax/AAX_CEffectParameters.h"
#include "sdk/aax/AAX_Describe.h"
#include "tests/AM_AAX/AM_AAX_TestHost.h"

// With C linkage the parameter types are not part of the symbol, so a signature that drifts from
// these declarations still links. Change both sides together.
extern "C" ACFRESULT ACFRegisterPlugin(IACFUnknown*, void**);
extern "C" ACFRESULT ACFRegisterComponent(IACFUnknown*, std::uint32_t, void**);
extern "C" ACFRESULT ACFGetClassFactory(IACFUnknown*, const void*, const void*, void**);
extern "C" ACFRESULT ACFCanUnloadNow(IACFUnknown*);
extern "C" ACFRESULT ACFStartup(IACFUnknown*);
extern "C" ACFRESULT ACFShutdown(IACFUnknown*);
extern "C" ACFRESULT ACFGetSDKVersion(std::uint64_t*);

namespace
{
constexpr const char* kEffectId = "com.ostra.SarvoPro.aax.effect.id";

// Gives the first field with this index, or null when the component declares none, which is how a
// test proves a field absent. The pointer leads into the component's own list and dies with it.
const AAX_CFieldDescription* field(const AAX_CComponentDescriptor& c, AAX_CFieldIndex index)
{
    for (const auto& f : c.fields)
        if (f.field == index) return &f;
    return nullptr;
}

// The result of GetProperty is ignored. A property that was never set shows as the marker -12345,
// which differs from one that was set to 0.
std::int32_t property(const AAX_CPropertyMap& m, std::int32_t id)
{
    std::int32_t v = -12345;
    m.GetProperty(id, &v);
    return v;
}

// Keeps the entry points started for one test and shuts them down on every way out, an early
// return from an ASSERT included. The collection is borrowed, so use it only while the Scan lives.
struct Scan
{
    Scan()
    {
        // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function and
        // cannot be used in a constructor. The test itself checks the pointer for null.
        EXPECT_EQ(ACFStartup(nullptr), ACF_OK);
        void* definition = nullptr;
        EXPECT_EQ(ACFRegisterPlugin(nullptr, &definition), ACF_OK);
        collection = static_cast<AAX_CCollection*>(definition);
    }
    ~Scan() { ACFShutdown(nullptr); }
    AAX_CCollection* collection = nullptr;
};

TEST(AM_AAX_Describe, OneEffectWithAMonoAndAStereoComponentThroughTheEntryPoints)
{
    Scan scan;
    ASSERT_NE(scan.collection, nullptr);
    const AAX_CCollection& c = *scan.collection;
    EXPECT_EQ(c.manufacturerName, "ostra");
    EXPECT_EQ(c.packageNames, std::vector<std::string>{"SarvoPro"});
    EXPECT_EQ(c.packageVersion, 1u);
    ASSERT_EQ(c.effects.size(), 1u);
    EXPECT_EQ(c.effects[0].first, kEffectId);

    void* component = nullptr;
    // Index 0 must lead to the very descriptor the collection holds, not to a copy, hence the
    // comparison of addresses. Index 1 is already past the single effect.
    EXPECT_EQ(ACFRegisterComponent(nullptr, 0, &component), ACF_OK);
    const auto& effect = *static_cast<const AAX_CEffectDescriptor*>(component);
    EXPECT_EQ(&effect, c.effects[0].second);
    EXPECT_EQ(ACFRegisterComponent(nullptr, 1, &component), ACF_E_INVALIDARG);

    EXPECT_EQ(effect.names, std::vector<std::string>{"SarvoPro"});
    EXPECT_EQ(effect.categories, static_cast<std::uint32_t>(AAX_ePlugInCategory_SWGenerators));
    EXPECT_NE(effect.createParameters, nullptr);
    EXPECT_NE(effect.createGUI, nullptr);
    // Fatal, because the loop below indexes components 0 and 1.
    ASSERT_EQ(effect.components.size(), 2u);

    const std::uint32_t id = AM_PluginDefinitions::kSarvoProId;
    // For this two-output product the native identifier is the product id plus eight times the
    // stem format's value: mono is 1 and adds 8, stereo is 0x10002 and adds 0x80010.
    struct Expect
    {
        std::uint32_t format;
        std::vector<AAX_CTypeID> meters;
        std::uint32_t nativeId;
    };
    const Expect expected[] = {
        {AAX_eStemFormat_Mono, {AAX_FourCC("MIn "), AAX_FourCC("MOut")}, id + 8},
        {AAX_eStemFormat_Stereo,
         {AAX_FourCC("InL "), AAX_FourCC("InR "), AAX_FourCC("OutL"), AAX_FourCC("OutR")},
         id + 0x80010},
    };
    for (std::size_t k = 0; k < 2; ++k)
    {
        const AAX_CComponentDescriptor& comp = effect.components[k];
        const Expect& e = expected[k];
        ASSERT_EQ(comp.processProcs.size(), 1u);
        EXPECT_EQ(comp.processProcs[0].proc, AM_AAX_Process::procedureFor(e.format));
        const AAX_CPropertyMap& p = comp.processProcs[0].properties;
        EXPECT_EQ(property(p, AAX_eProperty_InputStemFormat), static_cast<std::int32_t>(e.format));
        EXPECT_EQ(property(p, AAX_eProperty_OutputStemFormat), static_cast<std::int32_t>(e.format));
        EXPECT_EQ(property(p, AAX_eProperty_ManufacturerID), static_cast<std::int32_t>(AAX_FourCC("Ostr")));
        EXPECT_EQ(property(p, AAX_eProperty_ProductID), static_cast<std::int32_t>(AAX_FourCC("vKsm")));
        EXPECT_EQ(property(p, AAX_eProperty_CanBypass), 1);
        EXPECT_EQ(property(p, AAX_eProperty_PlugInID_Native), static_cast<std::int32_t>(e.nativeId));
        // The marker coming back means the property is absent, in line with the missing field 9
        // below.
        EXPECT_EQ(property(p, AAX_eProperty_SupportsSideChainInput), -12345);

        EXPECT_EQ(field(comp, 9), nullptr); // no side chain
        ASSERT_NE(field(comp, 8), nullptr);
        EXPECT_EQ(field(comp, 8)->meterIds, e.meters);
        ASSERT_NE(field(comp, 0), nullptr);
        EXPECT_EQ(field(comp, 0)->kind, AAX_CFieldDescription::kDataInPort);
        EXPECT_EQ(field(comp, 0)->size, 4u);
        EXPECT_EQ(field(comp, 4)->kind, AAX_CFieldDescription::kPrivateData);
        EXPECT_EQ(field(comp, 4)->size, 8u);
        EXPECT_EQ(field(comp, 5)->kind, AAX_CFieldDescription::kAudioIn);
        EXPECT_EQ(field(comp, 6)->kind, AAX_CFieldDescription::kAudioOut);
        EXPECT_EQ(field(comp, 7)->kind, AAX_CFieldDescription::kBufferLength);
        const char* names[] = {"SarvoPro MIDI In", "SarvoPro MIDI Out", "SarvoPro MIDI Transport"};
        const AAX_EMIDINodeType types[] = {AAX_eMIDINodeType_LocalInput, AAX_eMIDINodeType_LocalOutput,
                                           AAX_eMIDINodeType_Transport};
        for (int n = 0; n < 3; ++n)
        {
            // The MIDI nodes sit in fields 1, 2 and 3, in the order of the two arrays above. The
            // mask 0xffff has a bit for each of the sixteen MIDI channels.
            const AAX_CFieldDescription* f = field(comp, 1 + n);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->name, names[n]);
            EXPECT_EQ(f->option, types[n]);
            EXPECT_EQ(f->channelMask, 0xffffu);
        }
    }

    // Two channels: no centre, LFE or surround descriptions; all nine gain-reduction ones.
    std::set<std::string> meterNames;
    for (const auto& m : effect.meters)
    {
        meterNames.insert(m.name);
        EXPECT_EQ(property(m.properties, AAX_eProperty_Meter_Orientation), 0) << m.name;
    }
    // Counted on the list itself, as the set of names would hide a meter described twice.
    EXPECT_EQ(effect.meters.size(), 6u + 9u);
    for (const char* n : {"Input", "LeftIn", "RightIn", "Output", "LeftOut", "RightOut", "GainReductionMono",
                          "GainReductionSurroundSideRight"})
        EXPECT_TRUE(meterNames.count(n)) << n;
    for (const char* n : {"CenterIn", "LfeOut", "SurroundLeftIn", "SurroundSideLeftOut"})
        EXPECT_FALSE(meterNames.count(n)) << n;
    // Found by name, so the order of the meters is free. This ties the name to the identifier OutL
    // that the stereo component lists.
    const auto out = std::find_if(effect.meters.begin(), effect.meters.end(),
                                  [](const auto& m) { return m.name == "LeftOut"; });
    ASSERT_NE(out, effect.meters.end());
    EXPECT_EQ(out->id, AAX_FourCC("OutL"));
    EXPECT_EQ(property(out->properties, AAX_eProperty_Meter_Type), AAX_eMeterType_Output);
}

TEST(AM_AAX_Describe, WiderProductsGetMoreComponentsMetersAndTheShiftedNativeIdentifier)
{
    // The values are matched to the members by position, so a member added in the middle of
    // AM_PluginDefinition can shift them without a compile error.
    AM_PluginDefinition wide{0, AAX_FourCC("Wide"), "Wide", "ostra", 0, 6, 0, 1, 0, 0, 0, 0};
    // With more than two outputs the product code moves up by eight bits, losing its top byte, and
    // the low byte takes the format's ordinal: 6 for 5.1, 1 for stereo.
    EXPECT_EQ(AM_AAX_Describe::nativeIdentifier(wide, AAX_eStemFormat_5_1), (AAX_FourCC("Wide") << 8) | 6u);
    EXPECT_EQ(AM_AAX_Describe::nativeIdentifier(wide, AAX_eStemFormat_Stereo),
              (AAX_FourCC("Wide") << 8) | 1u);
    AM_PluginDefinition narrow = wide;
    narrow.numOutputs = 2;
    // With two outputs the code stays in place and the offset is added, 8 for mono, as for the
    // shipped product above.
    EXPECT_EQ(AM_AAX_Describe::nativeIdentifier(narrow, AAX_eStemFormat_Mono), AAX_FourCC("Wide") + 8u);
    // The record's first flag byte keeps the id's upper three bytes in place.
    AM_PluginDefinition lowByte = wide;
    lowByte.lowByteNativeId = 1;
    EXPECT_EQ(AM_AAX_Describe::nativeIdentifier(lowByte, AAX_eStemFormat_5_1),
              (AAX_FourCC("Wide") & ~0xFFu) | 6u);
    for (std::uint32_t f :
         {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_eStemFormat_LCR, AAX_eStemFormat_Quad,
          AAX_eStemFormat_5_0, AAX_eStemFormat_5_1, AAX_eStemFormat_7_0_DTS, AAX_eStemFormat_7_1_DTS})
        EXPECT_NE(AM_AAX_Process::procedureFor(f), nullptr) << f;
    // A value that is none of the eight formats above gets null, not the procedure of some
    // neighbouring format.
    EXPECT_EQ(AM_AAX_Process::procedureFor(0x30003), nullptr);
}

TEST(AM_AAX_Describe, TheRecordsSecondFlagByteAddsTheGainReductionMeters)
{
    // A copy, so that changing the flag leaves the shared product table as it was.
    AM_PluginDefinition record = AM_PluginDefinitions::table()[0];
    const std::vector<AAX_CTypeID> plain{AAX_FourCC("InL "), AAX_FourCC("InR "), AAX_FourCC("OutL"),
                                         AAX_FourCC("OutR")};
    for (const std::uint8_t flag : {0, 1})
    {
        record.gainReductionMeters = flag;
        AAX_CComponentDescriptor component;
        AM_AAX_Describe::describeComponent(AAX_eStemFormat_Stereo, &component, record);
        std::vector<AAX_CTypeID> expected = plain;
        // The vectors are compared in order: the gain-reduction meters must follow the inputs and
        // outputs. Flag 0 gives four identifiers, flag 1 gives six.
        if (flag) expected.insert(expected.end(), {AAX_FourCC("GR L"), AAX_FourCC("GR R")});
        ASSERT_NE(field(component, 8), nullptr);
        EXPECT_EQ(field(component, 8)->meterIds, expected) << int{flag};
    }
}

// Global because the assert handler is a plain function pointer with no argument to carry a
// collector.
std::vector<std::string> gReports;
void collectReport(const char*, std::int32_t, const char* condition)
{
    gReports.emplace_back(condition);
}

TEST(AM_AAX_Describe, MissingDescriptorsEndTheEffectAndBadStemFormatsAreReported)
{
    AAX_CEffectDescriptor noComponents;
    noComponents.refuseComponents = true;
    EXPECT_EQ(AM_AAX_Describe::describeEffect(&noComponents, 0), AAX_ERROR_NULL_OBJECT);

    AAX_CEffectDescriptor noMaps;
    noMaps.refusePropertyMaps = true;
    EXPECT_EQ(AM_AAX_Describe::describeEffect(&noMaps, 0), AAX_ERROR_NULL_OBJECT);

    // The handler is put back before the first assertion below, so a fatal failure cannot leave
    // collectReport installed for later tests.
    const AAX_AssertHandler previous = AAX_SetAssertHandler(&collectReport);
    gReports.clear();
    AAX_CComponentDescriptor component;
    // describeComponent returns no result here, so a bad format shows itself through the assert
    // handler alone. It runs first, which makes its report gReports[0].
    AM_AAX_Describe::describeComponent(0x30003, &component, 0);
    AAX_CComponentDescriptor noProperties;
    noProperties.refusePropertyMaps = true;
    AM_AAX_Describe::describeComponent(AAX_eStemFormat_Stereo, &noProperties, 0);
    AAX_SetAssertHandler(previous);
    ASSERT_GE(gReports.size(), 2u);
    // A search from the end limited to position 0 tests for a prefix; the rest of the long
    // condition is left open.
    EXPECT_EQ(gReports[0].rfind("inStemFormat == AAX_eStemFormat_Mono ||", 0), 0u);
    EXPECT_TRUE(std::find(gReports.begin(), gReports.end(), "properties") != gReports.end());
    EXPECT_TRUE(noProperties.processProcs.empty());
}

TEST(AM_AAX_Entry, ClassFactoryCreatesTheEffectAndCountsLiveObjects)
{
    AM_InstanceRecs::resetForTesting();
    Scan scan;
    std::uint64_t version = 0;
    EXPECT_EQ(ACFGetSDKVersion(&version), ACF_OK);
    EXPECT_NE(version, 0u);
    EXPECT_EQ(ACFCanUnloadNow(nullptr), ACF_OK);
    void* object = nullptr;
    EXPECT_EQ(ACFGetClassFactory(nullptr, "com.ostra.Other.aax.effect.id",
                                 kAAX_ProcPtrID_Create_EffectParameters, &object),
              ACF_E_INVALIDARG);
    ASSERT_EQ(ACFGetClassFactory(nullptr, kEffectId, kAAX_ProcPtrID_Create_EffectParameters, &object),
              ACF_OK);
    // A void pointer must be cast back to the base it was handed out as. Only from there may
    // dynamic_cast go down to the derived class; a direct cast could give a wrong address.
    auto* effect = static_cast<AAX_CEffectParameters*>(object);
    ASSERT_NE(dynamic_cast<AM_AAX_Parameters*>(effect), nullptr);
    EXPECT_EQ(ACFCanUnloadNow(nullptr), ACF_FALSE);
    // The editor is offered too, and counts while the host keeps it.
    void* gui = nullptr;
    ASSERT_EQ(ACFGetClassFactory(nullptr, kEffectId, kAAX_ProcPtrID_Create_EffectGUI, &gui), ACF_OK);
    ASSERT_NE(dynamic_cast<AM_AAX_EffectGUI*>(static_cast<AAX_IEffectGUI*>(gui)), nullptr);
    delete effect;
    EXPECT_EQ(ACFCanUnloadNow(nullptr), ACF_FALSE) << "the editor is still alive";
    delete static_cast<AAX_IEffectGUI*>(gui);
    EXPECT_EQ(ACFCanUnloadNow(nullptr), ACF_OK);
    // Taken back, the host gets no editor.
    AM_AAX_EffectGUI::offerToHosts(false);
    EXPECT_EQ(ACFGetClassFactory(nullptr, kEffectId, kAAX_ProcPtrID_Create_EffectGUI, &gui), ACF_E_NOINTERFACE);
    // The offer holds for the whole process, so it is restored for the tests that follow.
    AM_AAX_EffectGUI::offerToHosts(true);
    AM_InstanceRecs::resetForTesting();
}
} // namespace
