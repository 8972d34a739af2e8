#include "AM_AAX/AM_AAX_Describe.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "AM_AAX/AM_AAX_EffectGUI.h"
#include "AM_AAX/AM_AAX_Parameters.h"
#include "AM_AAX/AM_AAX_Process.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr const char* kSourceStem = "AM_AAX_Describe";

struct StemVariant
{
    std::uint32_t format;
    std::uint32_t nativeSuffix;
    std::vector<AAX_CTypeID> inputs, outputs, gainReduction;
};

const std::vector<StemVariant>& stemVariants()
{
    static const std::vector<StemVariant> v = {
        {AAX_eStemFormat_Mono, 0, {AAX_FourCC("MIn ")}, {AAX_FourCC("MOut")}, {AAX_FourCC("GR  ")}},
        {AAX_eStemFormat_Stereo,
         1,
         {AAX_FourCC("InL "), AAX_FourCC("InR ")},
         {AAX_FourCC("OutL"), AAX_FourCC("OutR")},
         {AAX_FourCC("GR L"), AAX_FourCC("GR R")}},
        {AAX_eStemFormat_LCR,
         2,
         {AAX_FourCC("InL "), AAX_FourCC("InC "), AAX_FourCC("InR ")},
         {AAX_FourCC("OutL"), AAX_FourCC("OutC"), AAX_FourCC("OutR")},
         {AAX_FourCC("GR L"), AAX_FourCC("GR C"), AAX_FourCC("GR R")}},
        {AAX_eStemFormat_Quad,
         4,
         {AAX_FourCC("InL "), AAX_FourCC("InR "), AAX_FourCC("inSl"), AAX_FourCC("inSr")},
         {AAX_FourCC("OutL"), AAX_FourCC("OutR"), AAX_FourCC("OuSl"), AAX_FourCC("OuSr")},
         {AAX_FourCC("GR L"), AAX_FourCC("GR R"), AAX_FourCC("GRSl"), AAX_FourCC("GRSr")}},
        {AAX_eStemFormat_5_0,
         5,
         {AAX_FourCC("InL "), AAX_FourCC("InC "), AAX_FourCC("InR "), AAX_FourCC("inSl"), AAX_FourCC("inSr")},
         {AAX_FourCC("OutL"), AAX_FourCC("OutC"), AAX_FourCC("OutR"), AAX_FourCC("OuSl"), AAX_FourCC("OuSr")},
         {AAX_FourCC("GR L"), AAX_FourCC("GR C"), AAX_FourCC("GR R"), AAX_FourCC("GRSl"),
          AAX_FourCC("GRSr")}},
        {AAX_eStemFormat_5_1,
         6,
         {AAX_FourCC("InL "), AAX_FourCC("InC "), AAX_FourCC("InR "), AAX_FourCC("inSl"), AAX_FourCC("inSr"),
          AAX_FourCC("inLF")},
         {AAX_FourCC("OutL"), AAX_FourCC("OutC"), AAX_FourCC("OutR"), AAX_FourCC("OuSl"), AAX_FourCC("OuSr"),
          AAX_FourCC("OuLF")},
         {AAX_FourCC("GR L"), AAX_FourCC("GR C"), AAX_FourCC("GR R"), AAX_FourCC("GRSl"), AAX_FourCC("GRSr"),
          AAX_FourCC("GRLF")}},
        {AAX_eStemFormat_7_0_DTS,
         11,
         {AAX_FourCC("InL "), AAX_FourCC("InC "), AAX_FourCC("InR "), AAX_FourCC("inSl"), AAX_FourCC("inSr"),
          AAX_FourCC("iSsl"), AAX_FourCC("iSsr")},
         {AAX_FourCC("OutL"), AAX_FourCC("OutC"), AAX_FourCC("OutR"), AAX_FourCC("OuSl"), AAX_FourCC("OuSr"),
          AAX_FourCC("oSsl"), AAX_FourCC("oSsr")},
         {AAX_FourCC("GR L"), AAX_FourCC("GR C"), AAX_FourCC("GR R"), AAX_FourCC("GRSl"), AAX_FourCC("GRSr"),
          AAX_FourCC("gSsl"), AAX_FourCC("gSsr")}},
        {AAX_eStemFormat_7_1_DTS,
         12,
         {AAX_FourCC("InL "), AAX_FourCC("InC "), AAX_FourCC("InR "), AAX_FourCC("inSl"), AAX_FourCC("inSr"),
          AAX_FourCC("iSsl"), AAX_FourCC("iSsr"), AAX_FourCC("inLF")},
         {AAX_FourCC("OutL"), AAX_FourCC("OutC"), AAX_FourCC("OutR"), AAX_FourCC("OuSl"), AAX_FourCC("OuSr"),
          AAX_FourCC("oSsl"), AAX_FourCC("oSsr"), AAX_FourCC("OuLF")},
         {AAX_FourCC("GR L"), AAX_FourCC("GR C"), AAX_FourCC("GR R"), AAX_FourCC("GRSl"), AAX_FourCC("GRSr"),
          AAX_FourCC("gSsl"), AAX_FourCC("gSsr"), AAX_FourCC("GRLF")}},
    };
    return v;
}

const StemVariant* findVariant(std::uint32_t format)
{
    for (const StemVariant& v : stemVariants())
        if (v.format == format) return &v;
    return nullptr;
}

// Hosts check these legacy identifiers; none belongs to this product.
constexpr std::uint32_t kLegacyPluginIds[1] = {0};

bool isLegacyPluginId(std::uint32_t id)
{
    for (std::uint32_t legacy : kLegacyPluginIds)
        if (legacy != 0 && legacy == id) return true;
    return false;
}

void check(AAX_Result r, std::int32_t line, const char* condition = "err == AAX_SUCCESS")
{
    if (AAX_Failed(r)) AAX_AssertReport(kSourceStem, line, condition);
}

std::uint32_t categoryOf(std::int32_t kind)
{
    switch (kind)
    {
    case 0:
        return AAX_ePlugInCategory_SWGenerators;
    case 1:
        return AAX_ePlugInCategory_Delay;
    case 2:
    case 7:
        return AAX_ePlugInCategory_Modulation;
    case 3:
        return AAX_ePlugInCategory_Reverb;
    case 4:
    case 8:
        return AAX_ePlugInCategory_Harmonic;
    case 5:
        return AAX_ePlugInCategory_EQ;
    case 6:
        return AAX_ePlugInCategory_Dynamics;
    default:
        return AAX_ePlugInCategory_None;
    }
}

struct MeterDescription
{
    const char* name;
    const char* id;
    AAX_EMeterType type;
};

bool meterDescribed(const char* id, std::int32_t n)
{
    const std::string s(id);
    if (s == "InC " || s == "OutC") return n == 3 || n > 4;
    if (s == "inLF" || s == "OuLF") return n == 6 || n == 8;
    if (s == "inSl" || s == "inSr" || s == "OuSl" || s == "OuSr") return n > 3;
    if (s == "iSsl" || s == "iSsr" || s == "oSsl" || s == "oSsr") return n > 6;
    return true;
}

constexpr MeterDescription kMeterDescriptions[] = {
    {"Input", "MIn ", AAX_eMeterType_Input},
    {"LeftIn", "InL ", AAX_eMeterType_Input},
    {"RightIn", "InR ", AAX_eMeterType_Input},
    {"CenterIn", "InC ", AAX_eMeterType_Input},
    {"LfeIn", "inLF", AAX_eMeterType_Input},
    {"SurroundLeftIn", "inSl", AAX_eMeterType_Input},
    {"SurroundRightIn", "inSr", AAX_eMeterType_Input},
    {"SurroundSideLeftIn", "iSsl", AAX_eMeterType_Input},
    {"SurroundSideRightIn", "iSsr", AAX_eMeterType_Input},
    {"Output", "MOut", AAX_eMeterType_Output},
    {"LeftOut", "OutL", AAX_eMeterType_Output},
    {"RightOut", "OutR", AAX_eMeterType_Output},
    {"CenterOut", "OutC", AAX_eMeterType_Output},
    {"LfeOut", "OuLF", AAX_eMeterType_Output},
    {"SurroundLeftOut", "OuSl", AAX_eMeterType_Output},
    {"SurroundRightOut", "OuSr", AAX_eMeterType_Output},
    {"SurroundSideLeftOut", "oSsl", AAX_eMeterType_Output},
    {"SurroundSideRightOut", "oSsr", AAX_eMeterType_Output},
    {"GainReductionMono", "GR  ", AAX_eMeterType_CLGain},
    {"GainReductionLeft", "GR L", AAX_eMeterType_CLGain},
    {"GainReductionRight", "GR R", AAX_eMeterType_CLGain},
    {"GainReductionCenter", "GR C", AAX_eMeterType_CLGain},
    {"GainReductionLFE", "GRLF", AAX_eMeterType_CLGain},
    {"GainReductionSurroundLeft", "GRSl", AAX_eMeterType_CLGain},
    {"GainReductionSurroundRight", "GRSr", AAX_eMeterType_CLGain},
    {"GainReductionSurroundSideLeft", "gSsl", AAX_eMeterType_CLGain},
    {"GainReductionSurroundSideRight", "gSsr", AAX_eMeterType_CLGain},
};

AAX_CTypeID fourCC(const char* id)
{
    return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(id[0])) << 24) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(id[1])) << 16) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(id[2])) << 8) |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(id[3]));
}

template <std::int32_t K>
AAX_CEffectParameters* createParameters()
{
    AM_STD::logPrintf("Create %d", K);
    return new AM_AAX_Parameters(AM_PluginDefinitions::table()[K]);
}

template <std::size_t... K>
constexpr auto makeFactories(std::index_sequence<K...>)
{
    return std::array<AAX_CCreateParametersProc, sizeof...(K)>{
        &createParameters<static_cast<std::int32_t>(K)>...};
}
constexpr auto kFactories = makeFactories(std::make_index_sequence<AM_AAX_Describe::kFactoryCount>());

// Hosts are offered the editor from the start; only tests take the offer back.
std::atomic<AM_AAX_Describe::EditorFactory> gEditorFactory{&AM_AAX_EffectGUI::create};

std::int32_t productCount()
{
    const AM_PluginDefinition* t = AM_PluginDefinitions::table();
    std::int32_t n = 0;
    while (n < AM_PluginDefinitions::kMaxEntries && t[n].productName)
        ++n;
    return n;
}
} // namespace

namespace AM_AAX_Describe
{
AAX_CCreateParametersProc parametersFactory(std::int32_t productIndex)
{
    if (productIndex < 0 || productIndex >= kFactoryCount) return nullptr;
    return kFactories[static_cast<std::size_t>(productIndex)];
}

void setEditorFactory(EditorFactory factory)
{
    gEditorFactory.store(factory);
}

AAX_IEffectGUI* createEffectGUI()
{
    EditorFactory f = gEditorFactory.load();
    return f ? f() : nullptr;
}

void effectIdentifier(const AM_PluginDefinition& record, char (&buffer)[64])
{
    std::snprintf(buffer, sizeof buffer, "%s%s.aax.effect.id", kVendorPrefix, record.productName);
}

std::uint32_t nativeIdentifier(const AM_PluginDefinition& record, std::uint32_t stemFormat)
{
    std::uint32_t id = record.pluginId + 8u * stemFormat;
    const bool legacyPair = isLegacyPluginId(record.pluginId) &&
                            (stemFormat == AAX_eStemFormat_Mono || stemFormat == AAX_eStemFormat_Stereo);
    const StemVariant* v = findVariant(stemFormat);
    if (record.numOutputs > 2 && !legacyPair && v)
        id = (record.lowByteNativeId ? (record.pluginId & ~0xFFu) : (record.pluginId << 8)) | v->nativeSuffix;
    return id;
}

void describeComponent(std::uint32_t f, AAX_CComponentDescriptor* component, std::int32_t k)
{
    describeComponent(f, component, AM_PluginDefinitions::table()[k]);
}

void describeComponent(std::uint32_t f, AAX_CComponentDescriptor* component,
                       const AM_PluginDefinition& record)
{
    const StemVariant* variant = findVariant(f);
    if (!variant)
        AAX_AssertReport(
            kSourceStem, __LINE__,
            "inStemFormat == AAX_eStemFormat_Mono || inStemFormat == AAX_eStemFormat_Stereo || "
            "inStemFormat == AAX_eStemFormat_LCR || inStemFormat == AAX_eStemFormat_Quad || "
            "inStemFormat == AAX_eStemFormat_5_0 || inStemFormat == AAX_eStemFormat_5_1 || "
            "inStemFormat == AAX_eStemFormat_7_0_DTS || inStemFormat == AAX_eStemFormat_7_1_DTS");

    check(component->AddAudioIn(5), __LINE__);
    check(component->AddAudioOut(6), __LINE__);
    check(component->AddAudioBufferLength(7), __LINE__);
    if (record.numInputBuses == 2) check(component->AddSideChainIn(9), __LINE__);

    std::vector<AAX_CTypeID> meters;
    if (variant)
    {
        meters = variant->inputs;
        meters.insert(meters.end(), variant->outputs.begin(), variant->outputs.end());
        if (record.gainReductionMeters)
            meters.insert(meters.end(), variant->gainReduction.begin(), variant->gainReduction.end());
    }
    check(component->AddMeters(8, meters.data(), static_cast<std::uint32_t>(meters.size())), __LINE__);
    check(component->AddDataInPort(0, 4, AAX_eConstPacketSize_Unbuffered), __LINE__);

    char in[32], out[32], transport[32];
    std::snprintf(in, sizeof in, "%s MIDI In", record.productName);
    std::snprintf(out, sizeof out, "%s MIDI Out", record.productName);
    std::snprintf(transport, sizeof transport, "%s MIDI Transport", record.productName);
    check(component->AddMIDINode(1, AAX_eMIDINodeType_LocalInput, in, 0xffff), __LINE__, "err == 0");
    check(component->AddMIDINode(2, AAX_eMIDINodeType_LocalOutput, out, 0xffff), __LINE__, "err == 0");
    check(component->AddMIDINode(3, AAX_eMIDINodeType_Transport, transport, 0xffff), __LINE__, "err == 0");

    AM_STD::logPrintf("outDesc.AddPrivateData");
    check(component->AddPrivateData(4, 8, AAX_ePrivateDataOptions_DefaultOptions), __LINE__);
    AM_STD::logPrintf("/ outDesc.AddPrivateData");

    AAX_CPropertyMap* properties = component->NewPropertyMap();
    if (!properties)
    {
        AAX_AssertReport(kSourceStem, __LINE__, "properties");
        return;
    }
    check(
        properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<std::int32_t>(AAX_FourCC("Ostr"))),
        __LINE__);
    check(properties->AddProperty(AAX_eProperty_ProductID, static_cast<std::int32_t>(AAX_FourCC("vKsm"))),
          __LINE__);
    check(properties->AddProperty(AAX_eProperty_InputStemFormat, static_cast<std::int32_t>(f)), __LINE__);
    check(properties->AddProperty(AAX_eProperty_OutputStemFormat, static_cast<std::int32_t>(f)), __LINE__);
    check(properties->AddProperty(AAX_eProperty_CanBypass, 1), __LINE__);
    if (record.numInputBuses == 2)
        check(properties->AddProperty(AAX_eProperty_SupportsSideChainInput, 1), __LINE__);

    const std::uint32_t nativeId = nativeIdentifier(record, f);
    AM_STD::logPrintf("aax NativeID %d", static_cast<std::int32_t>(nativeId));
    check(properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<std::int32_t>(nativeId)),
          __LINE__);

    check(component->AddProcessProc_Native(AM_AAX_Process::procedureFor(f), properties, nullptr, nullptr),
          __LINE__);
}

AAX_Result describeEffect(AAX_CEffectDescriptor* descriptor, std::int32_t k)
{
    const AM_PluginDefinition& record = AM_PluginDefinitions::table()[k];
    AAX_CComponentDescriptor* component = descriptor->NewComponentDescriptor();
    if (!component) return AAX_ERROR_NULL_OBJECT;
    check(descriptor->AddName(record.productName), __LINE__);
    AM_STD::logPrintf("AAX processCategory %d", record.kind);
    check(descriptor->AddCategory(categoryOf(record.kind)), __LINE__);

    const std::int32_t variants = std::min<std::int32_t>(record.numOutputs, 8);
    for (std::int32_t v = 1; v <= variants; ++v)
    {
        component->Clear();
        describeComponent(stemVariants()[static_cast<std::size_t>(v - 1)].format, component, k);
        check(descriptor->AddComponent(component), __LINE__);
    }

    std::int32_t factoryIndex = k;
    if (k < 0 || k >= kFactoryCount)
    {
        AM_STD::logPrintf("AAX: Invalid indexInPlugDef %d", k);
        factoryIndex = 0;
    }
    AAX_CCreateParametersProc factory = parametersFactory(factoryIndex);
    check(descriptor->AddProcPtr(reinterpret_cast<void*>(factory), kAAX_ProcPtrID_Create_EffectParameters),
          __LINE__);
    AM_STD::logPrintf("iProcPtr %X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(factory)));
    AM_STD::logPrintf("Describing AM_AAX_EffectGUI_...");
    check(descriptor->AddProcPtr(reinterpret_cast<void*>(&createEffectGUI), kAAX_ProcPtrID_Create_EffectGUI),
          __LINE__);

    const std::int32_t n = record.numOutputs;
    for (const MeterDescription& m : kMeterDescriptions)
    {
        if (m.type != AAX_eMeterType_CLGain && !meterDescribed(m.id, n)) continue;
        AAX_CPropertyMap* properties = descriptor->NewPropertyMap();
        if (!properties) return AAX_ERROR_NULL_OBJECT;
        properties->AddProperty(AAX_eProperty_Meter_Type, m.type);
        properties->AddProperty(AAX_eProperty_Meter_Orientation, 0);
        check(descriptor->AddMeterDescription(fourCC(m.id), m.name, properties), __LINE__);
    }
    return AAX_SUCCESS;
}
} // namespace AM_AAX_Describe

AAX_Result GetEffectDescriptions(AAX_CCollection* collection)
{
    AM_STD::logPrintf("GetEffectDescriptions()");
    if (!collection) return AAX_ERROR_NULL_OBJECT;
    AAX_Result r = AAX_SUCCESS;
    const AM_PluginDefinition* table = AM_PluginDefinitions::table();
    const std::int32_t count = productCount();
    for (std::int32_t k = 0; k < count; ++k)
    {
        AAX_CEffectDescriptor* descriptor = collection->NewDescriptor();
        r = descriptor ? AM_AAX_Describe::describeEffect(descriptor, k) : AAX_ERROR_NULL_OBJECT;
        if (r != AAX_SUCCESS) continue;
        char id[64];
        AM_AAX_Describe::effectIdentifier(table[k], id);
        AM_STD::logPrintf("%d - %s", k, id);
        collection->AddEffect(id, descriptor);
    }
    collection->SetManufacturerName("ostra");
    collection->AddPackageName("SarvoPro");
    collection->SetPackageVersion(1);
    AM_STD::logPrintf("GetEffectDescriptions() Done!");
    return r;
}
