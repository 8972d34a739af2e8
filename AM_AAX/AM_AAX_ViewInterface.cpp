#include "AM_AAX/AM_AAX_ViewInterface.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "AM_AAX/AM_AAX_EffectGUI.h"
#include <cstdio>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "sdk/aax/AAX_CParameter.h"
#include "sdk/aax/AAX_IController.h"

AM_AAX_ViewInterface::AM_AAX_ViewInterface(AAX_CEffectParameters* parameters, AM_AAX_EffectGUI* owner,
                                           std::uint32_t parent)
    : effectParameters(parameters), gui(owner), parentWindow(parent)
{
}

AM_AAX_ViewInterface::~AM_AAX_ViewInterface()
{
    release();
}

void AM_AAX_ViewInterface::release()
{
    if (registered && effectParameters)
    {
        effectParameters->SetCustomData(AM_AAX_Parameters::k_ViewRegistration, 8, nullptr);
    }
    registered = false;
    records.clear();
    map.clear();
    automatableMap = nullptr;
    automatableCount = 0;
}

bool AM_AAX_ViewInterface::readBlock(std::uint32_t block, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (!effectParameters) return false;
    std::uint32_t size = block;
    if (AAX_Failed(effectParameters->GetCustomData(AM_AAX_Parameters::k_PropertySize, 4, &size, nullptr)))
        return false;
    out.resize(size);
    if (size == 0) return true;
    std::uint32_t written = 0;
    return !AAX_Failed(effectParameters->GetCustomData(block, size, out.data(), &written));
}

void AM_AAX_ViewInterface::attachViewMan(AM_ViewMan* vm)
{
    std::vector<std::uint8_t> bytes;
    if (!readBlock(AM_AAX_Parameters::k_ModuleList, bytes))
    {
        AM_STD::logText("AM_AAX_ViewInterface: the module list could not be read");
        return;
    }
    std::vector<AM_ModuleTableEntry> modules(bytes.size() / sizeof(AM_ModuleTableEntry));
    if (!modules.empty())
        std::memcpy(modules.data(), bytes.data(), modules.size() * sizeof(AM_ModuleTableEntry));
    setModuleTable(modules.data(), static_cast<std::int32_t>(modules.size()));
    // Every module the effect reports is in use in this editor.
    for (const AM_ModuleTableEntry& m : modules)
        setModuleUsed(m.shortName, true);

    if (!readBlock(AM_AAX_Parameters::k_ParamInfoList, bytes))
    {
        AM_STD::logText("AM_AAX_ViewInterface: the parameter list could not be read");
        return;
    }
    records.assign(bytes.size() / sizeof(AM_ParamInfo), AM_ParamInfo{});
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(AM_ParamInfo));

    AM_View_Interface::attachViewMan(vm);

    const auto count = static_cast<std::int32_t>(
        std::count_if(records.begin(), records.end(), [](const AM_ParamInfo& r) { return hostVisible(r); }));
    map.assign(static_cast<std::size_t>(count), -1);
    if (count > 0)
        AM_STD::logPrintf("numAutomatable %d - numParams %d", count,
                          static_cast<std::int32_t>(records.size()));
    for (std::size_t position = 0; position < records.size(); ++position)
    {
        const AM_ParamInfo& r = records[position];
        if (!hostVisible(r)) continue;
        const std::int32_t published = publishedIndex(r);
        // A published index beyond the host-visible count would write past the map; such
        // a record is left out of the host's numbering rather than trusted.
        if (published < 0 || published >= count)
        {
            AM_STD::logPrintf("AM_AAX_ViewInterface: parameter %d skipped, published index %d outside 0..%d",
                              static_cast<std::int32_t>(position), published, count - 1);
            continue;
        }
        map[static_cast<std::size_t>(published)] = static_cast<std::int32_t>(position);
    }
    automatableCount = count;
    automatableMap = map.empty() ? nullptr : map.data();

    createModulatorList();
    registered = effectParameters &&
                 !AAX_Failed(effectParameters->SetCustomData(AM_AAX_Parameters::k_ViewRegistration, 8,
                                                             static_cast<AM_AAX_ViewClient*>(this)));

    std::uint64_t pid = 0;
    std::uint32_t written = 0;
    if (effectParameters &&
        !AAX_Failed(effectParameters->GetCustomData(AM_AAX_Parameters::k_ProcessId, 8, &pid, &written)) &&
        pid == static_cast<std::uint64_t>(static_cast<std::uint32_t>(getpid())) &&
        !AAX_Failed(effectParameters->GetCustomData(AM_AAX_Parameters::k_AudioMan, 8, &engine, &written)))
        return;
    engine = nullptr;
    AM_STD::logText("Failed to fetch AM_AudioMan");
}

const AM_ParamInfo* AM_AAX_ViewInterface::getParamInfo(std::int32_t position, bool automatable)
{
    if (records.empty() || position < 0) return nullptr;
    if (automatable)
    {
        if (position >= static_cast<std::int32_t>(map.size())) return nullptr;
        position = map[static_cast<std::size_t>(position)];
        if (position < 0) return nullptr;
    }
    return position < static_cast<std::int32_t>(records.size()) ? &records[static_cast<std::size_t>(position)]
                                                                : nullptr;
}

std::int32_t AM_AAX_ViewInterface::getNumParams(bool automatable)
{
    return automatable ? automatableCount : static_cast<std::int32_t>(records.size());
}

std::int32_t AM_AAX_ViewInterface::view_setParameter(std::int32_t position, const void* value)
{
    const AM_ParamInfo* r = getParamInfo(position, false);
    if (!r || !value || !effectParameters) return 0;
    const auto block = static_cast<AAX_CTypeID>(position);
    if (r->kindLow() == kParamKind_Complex)
        effectParameters->SetCustomData(
            block, static_cast<std::uint32_t>(static_cast<std::int32_t>(r->maxValue)), value);
    else if (hostVisible(*r))
    {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        const float range = r->maxValue - r->minValue;
        const double normalised = range == 0.0f ? 0.0 : std::clamp((v - r->minValue) / range, 0.0f, 1.0f);
        effectParameters->UpdateParameterNormalizedValue(
            AM_AAX_Parameters::makeParameterId(publishedIndex(*r)), normalised,
            AAX_eUpdateSource_Unspecified);
    }
    else
        effectParameters->SetCustomData(block, 4, value);
    return AM_View_Interface::view_setParameter(position, value);
}

float AM_AAX_ViewInterface::fetchParameterValue(std::int32_t position, bool automatable)
{
    const AM_ParamInfo* r = getParamInfo(position, automatable);
    if (!r || position < 0 || r->kindLow() == kParamKind_Complex || !effectParameters) return 0.0f;
    float value = 0.0f;
    if (hostVisible(*r))
    {
        double normalised = 0.0;
        if (AAX_Failed(effectParameters->GetParameterNormalizedValue(
                AM_AAX_Parameters::makeParameterId(publishedIndex(*r)), &normalised)))
            normalised = 0.0;
        value = r->maxValue == r->minValue
                    ? r->minValue
                    : r->minValue + (r->maxValue - r->minValue) * static_cast<float>(normalised);
    }
    else
    {
        std::uint32_t written = 0;
        const auto block = static_cast<AAX_CTypeID>(r - records.data());
        effectParameters->GetCustomData(block, 4, &value, &written);
    }
    return quantizeParameterValue(*r, value);
}

void* AM_AAX_ViewInterface::getParameterValueComplex(std::int32_t position, bool automatable)
{
    const AM_ParamInfo* r = getParamInfo(position, automatable);
    if (!r || position < 0 || r->kindLow() != kParamKind_Complex || !effectParameters) return nullptr;
    const auto size = static_cast<std::size_t>(std::max(0, static_cast<std::int32_t>(r->maxValue)));
    if (size > complexBuffer.size()) complexBuffer.assign(size, 0);
    if (complexBuffer.empty()) return nullptr;
    std::uint32_t written = 0;
    effectParameters->GetCustomData(static_cast<AAX_CTypeID>(r - records.data()),
                                    static_cast<std::uint32_t>(complexBuffer.size()), complexBuffer.data(),
                                    &written);
    return complexBuffer.data();
}

void AM_AAX_ViewInterface::parameterEditGesture(std::int32_t position, bool begin)
{
    const AM_ParamInfo* r = getParamInfo(position, false);
    if (!r || !hostVisible(*r) || !effectParameters) return;
    const auto identifier = AM_AAX_Parameters::makeParameterId(publishedIndex(*r));
    AM_STD::logPrintf("AM_AAX_ViewInterface: parameter %s %s", identifier, begin ? "touched" : "released");
    AAX_IController* controller = effectParameters->Controller();
    AAX_IAutomationDelegate* automation = controller ? controller->GetAutomationDelegate() : nullptr;
    if (!automation) return;
    const AAX_Result result =
        begin ? automation->PostTouchRequest(identifier) : automation->PostReleaseRequest(identifier);
    if (result != AAX_SUCCESS)
        AM_STD::logPrintf("AM_AAX_ViewInterface: the host refused the %s of parameter %s (%d)",
                          begin ? "touch" : "release", identifier, static_cast<int>(result));
}

bool AM_AAX_ViewInterface::handleHostParameterAction(std::int32_t position, std::int32_t action)
{
    if (action != 14) return false;
    AAX_IViewContainer* container = gui ? gui->GetViewContainer() : nullptr;
    const AM_ParamInfo* r = getParamInfo(position, false);
    if (container && r)
    {
        std::uint32_t modifiers = 0;
        container->GetModifiers(&modifiers);
        container->HandleParameterMouseDown(AM_AAX_Parameters::makeParameterId(publishedIndex(*r)),
                                            modifiers);
    }
    return true;
}

void AM_AAX_ViewInterface::requestResize(float width, float height)
{
    if (AAX_IViewContainer* container = gui ? gui->GetViewContainer() : nullptr)
        container->SetViewSize(AAX_Point{height, width});
}

void AM_AAX_ViewInterface::presentPresetChanged()
{
    if (const AM_ParamInfo* file = findParameter("PCore", "PFile"))
    {
        const char* text = static_cast<const char*>(getParameterValueComplex(file->ParamID, false));
        AM_STD::logPrintf("AM_AAX_ViewInterface::presentPresetChanged() 1 %s", text ? text : "");
    }
    // Any last dot splits the extension off.
    reportProgramName(0);
}

void AM_AAX_ViewInterface::extern_setParameter(std::int32_t index, float value, std::int32_t, bool notifyHost)
{
    AM_View_Interface::extern_setParameter(index, &value, notifyHost, false);
}

void AM_AAX_ViewInterface::getProcessDescription(AM_ProcessDescription& out)
{
    AM_ProcessDescription read;
    if (getPluginInfo(read)) out = read;
}

bool AM_AAX_ViewInterface::getPluginInfo(AM_ProcessDescription& out)
{
    std::uint32_t written = 0;
    if (effectParameters && !AAX_Failed(effectParameters->GetCustomData(AM_AAX_Parameters::k_PluginInfo,
                                                                        sizeof out, &out, &written)))
        return true;
    AM_STD::logPrintf("unable to retrieve plugin info...");
    return false;
}
