/*
 * Joins one audio engine to an AAX host: it publishes the engine's parameters, carries values both
 * ways, saves and restores the state as one chunk and answers the editor's data requests.
 * EffectInit comes first, since it makes the engine and the parameter list, with the bypass at
 * position 0 and the published index in hexadecimal as the identifier of the others. Host changes
 * enter through UpdateParameterNormalizedValue; engine changes return through engineCallback, and
 * forwardingHostChange stops the echo between them. ResetFieldData hands the engine's address to
 * the processing side. Uninitialize, or failing that the destructor, frees the engine.
 */
#include "AM_AAX/AM_AAX_Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

#include "AM_AAX/AM_AAX_CStateDisplayDelegate.h"
#include "AM_AAX/AM_AAX_Process.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_SampleDelay.h"
#include "modules/SarvoPro_AudioMan.h"
#include "sdk/aax/AAX_IController.h"

namespace
{

// Kinds that EffectInit publishes as 32-bit integers with whole steps, so their values must go
// back through SetValueWithInt32. A parameter reference counts as one of them.
bool isIntegerKind(std::uint32_t kind)
{
    return kind == kParamKind_Int || kind == kParamKind_ParamRef;
}
// Kinds whose values go to the host through SetValueWithFloat. Complex and meter kinds are in
// neither group, so code that tests both groups leaves them untouched.
bool isContinuousKind(std::uint32_t kind)
{
    return kind == kParamKind_Float || kind == kParamKind_XYAxis;
}

// Keeps the low 32 bits of the address, because the log format prints it with %x. It tells
// instances apart in the log and cannot be turned back into a pointer.
unsigned logAddress(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

// Limits the text to maxLength characters, not counting a terminating zero. A negative limit means
// no limit, and 0 empties the text.
void cutTo(std::string& text, std::int32_t maxLength)
{
    if (maxLength >= 0 && text.size() > static_cast<std::size_t>(maxLength))
        text.resize(static_cast<std::size_t>(maxLength));
}

// Two decimals, in at most maxLength - 1 characters, since snprintf counts its terminating zero in
// the buffer: 12.5 with a limit of 4 gives "12.", with a limit of 6 "12.50". This is one character
// tighter than cutTo.
std::string printed(double value, std::int32_t maxLength)
{
    // Without this a negative limit would turn into a huge buffer size, and a limit of 0 would
    // leave no byte for the terminating zero read below.
    if (maxLength <= 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(maxLength));
    std::snprintf(buffer.data(), buffer.size(), "%.2f", value);
    return std::string(buffer.data());
}

// False (the block left as it was) for a presence byte that is neither 0 nor 1.
template <class Request>
bool answerDisplayRequest(AM_AudioMan& engine, std::uint8_t* bytes, std::optional<std::int32_t> variant)
{
    // Works on a copy, because the caller's bytes need not be aligned for the request type.
    Request request;
    std::memcpy(&request, bytes, sizeof request);
    if (request.hasValue > 1)
    {
        AM_STD::logPrintf("ERROR: value display request with a presence flag of %d refused",
                          request.hasValue);
        return false;
    }
    // With a value given, the text is for that value; otherwise it is for the parameter's current
    // one. The index is the engine's own, not the published one, hence the false in the four
    // calls.
    const std::int32_t index = request.index;
    const bool given = request.hasValue == 1;
    if (variant)
        request.display = given ? engine.getValueStringVariant(index, request.value, *variant, false)
                                : engine.getCurrentValueStringVariant(index, *variant, false);
    else
        request.display = given ? engine.getValueString(index, request.value, false)
                                : engine.getCurrentValueString(index, false);
    // Only the text goes back, over the start of the block; the bytes after it still hold the
    // request.
    std::memcpy(bytes, &request.display, sizeof request.display);
    return true;
}

// The byte count is optional for the caller, so a null pointer is accepted.
void setWritten(std::uint32_t* written, std::uint32_t n)
{
    if (written) *written = n;
}

// The engine's sixteen bypass delay lines; the engine owns and frees them.
void installBypassDelays(AM_AudioMan& engine)
{
    constexpr std::int32_t kBypassDelayLength = 4096;
    for (AM_SampleDelay*& line : engine.sampleDelays)
    {
        // Deleting a null line does nothing, so this works on empty slots as well as on lines from
        // an earlier call.
        delete line;
        line = new AM_SampleDelay(kBypassDelayLength);
    }
}

// Copies the state text into the engine's state cache; its length, 0 when the engine
// cannot write its state (logged: nothing is thrown at the host).
std::int32_t prepareStateInfo(AM_AudioMan& engine) noexcept
{
    try
    {
        // The count leaves out the terminating zero, which GetChunkSize adds.
        return engine.prepareStateInfo(nullptr);
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(prepareStateInfo): %s", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR(prepareStateInfo): unknown exception");
    }
    return 0;
}

// False, with the reader's error logged, when the text could not be read.
bool readState(AM_AudioMan& engine, const char* data, std::int32_t length, bool merge) noexcept
{
    // A length of 0 passes and is left for the engine to judge; a negative one stops here.
    if (!data || length < 0) return false;
    try
    {
        // The last argument is the merge choice as a number. Unlike readHostState, success here
        // means just that nothing was thrown.
        engine.setStateInfo(data, length, merge ? 1 : 0);
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR: the state could not be read - %s", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR: the state could not be read - unknown exception");
    }
    return false;
}

// A chunk the host restores: read only when it reads whole as a state of this product, so
// a foreign, damaged or cut chunk is refused (the engine logs why) and the sound stays.
bool readHostState(AM_AudioMan& engine, const char* data, std::int32_t length, bool merge) noexcept
{
    if (!data || length < 0) return false;
    try
    {
        // Merging selects the engine's host state mode, used for a chunk that comes with a
        // session; any other chunk loads in the sound state mode. The engine's own verdict is
        // passed on, so false can come without an exception.
        return engine.loadHostState(data, length,
                                    merge ? AM_AudioMan::kHostStateMode : AM_AudioMan::kSoundStateMode);
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR: the state could not be read - %s", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR: the state could not be read - unknown exception");
    }
    return false;
}

// The current state text without the writer's zero padding, or null (logged).
const char* stateText(AM_AudioMan& engine, std::int32_t& length) noexcept
{
    // Cleared first, so that the caller gets 0 together with null on the failing paths.
    length = 0;
    try
    {
        const char* text = engine.getStateInfo(&length, 0, nullptr);
        if (!text) length = 0;
        // A 16-byte result holding "abc" and thirteen zeros counts down to 3. Text of zeros alone
        // ends at length 0 with the pointer still set.
        while (text && length > 0 && text[length - 1] == '\0')
            --length;
        return text;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(getStateInfo): %s", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR(getStateInfo): unknown exception");
    }
    length = 0;
    return nullptr;
}
} // namespace

// Just the plug-in id is kept here. The engine is made from it in EffectInit, so nothing that
// needs the engine works before that call.
AM_AAX_Parameters::AM_AAX_Parameters(const AM_PluginDefinition& definition) : pluginId(definition.pluginId)
{
    AM_STD::logPrintf("inPlugDef name %s sub %s", definition.productName, definition.productName);
}

AM_AAX_Parameters::~AM_AAX_Parameters()
{
    // A host that deletes the instance without uninitialising it still gets its engine freed.
    if (engine)
    {
        // The host has stopped processing: nothing waits for a block from here on.
        engine->hostBlocksStopped();
        // The order matters: blocks are declared stopped first so that shutdown does not wait for
        // one, and the memory goes last. After Uninitialize the pointer is null and this whole
        // step is skipped.
        engine->shutdown();
        delete engine;
        engine = nullptr;
    }
}

// Ownership passes to the caller. EffectInit stores the result, and Uninitialize or the destructor
// deletes it.
SarvoPro_AudioMan* AM_AAX_Parameters::createEngine(std::uint32_t id)
{
    return new SarvoPro_AudioMan(id);
}

// Writes the index as lower case hexadecimal without a prefix, so 26 becomes "1a";
// parseParameterId reverses it. The text sits in one static buffer and holds only until the next
// call.
const char* AM_AAX_Parameters::makeParameterId(std::int32_t publishedIndex)
{
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(publishedIndex));
    return buffer;
}

// Reads hexadecimal digits of either case up to the first other character. Null, empty text and a
// text that starts with no such digit all give 0, which is also a real index. "MasterBypassID" is
// such a text, so callers must sort out the bypass before they parse.
std::int32_t AM_AAX_Parameters::parseParameterId(const char* identifier)
{
    std::uint32_t index = 0;
    for (const char* p = identifier; p && *p; ++p)
    {
        const char c = *p;
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            break;
        // Each digit moves the earlier ones up four bits: "1a" gives 1, then 16 + 10 = 26. Beyond
        // eight digits the leading ones fall out at the top.
        index = (index << 4) | digit;
    }
    return static_cast<std::int32_t>(index);
}

// Known notices give a literal. Others are spelled into the caller's array, and the result then
// points there, so the array must outlive the use of the name.
const char* AM_AAX_Parameters::notificationName(AAX_CTypeID type, char (&fallback)[5])
{
    switch (type)
    {
    case AAX_eNotificationEvent_ASPreviewState:
        return "AAX_eNotificationEvent_ASPreviewState";
    case AAX_eNotificationEvent_ASProcessingState:
        return "AAX_eNotificationEvent_ASProcessingState";
    case AAX_eNotificationEvent_DelayCompensationState:
        return "AAX_eNotificationEvent_DelayCompensationState";
    case AAX_eNotificationEvent_GUIClosed:
        return "AAX_eNotificationEvent_GUIClosed";
    case AAX_eNotificationEvent_GUIOpened:
        return "AAX_eNotificationEvent_GUIOpened";
    case AAX_eNotificationEvent_InsertPositionChanged:
        return "AAX_eNotificationEvent_InsertPositionChanged";
    case AAX_eNotificationEvent_EnteringOfflineMode:
        return "AAX_eNotificationEvent_EnteringOfflineMode";
    case AAX_eNotificationEvent_ExitingOfflineMode:
        return "AAX_eNotificationEvent_ExitingOfflineMode";
    case AAX_eNotificationEvent_PresetOpened:
        return "AAX_eNotificationEvent_PresetOpened";
    case AAX_eNotificationEvent_SignalLatencyChanged:
        return "AAX_eNotificationEvent_SignalLatencyChanged";
    case AAX_eNotificationEvent_SessionBeingOpened:
        return "AAX_eNotificationEvent_SessionBeingOpened";
    case AAX_eNotificationEvent_SessionPathChanged:
        return "AAX_eNotificationEvent_SessionPathChanged";
    case AAX_eNotificationEvent_TrackNameChanged:
        return "AAX_eNotificationEvent_TrackNameChanged";
    case AAX_eNotificationEvent_TrackPositionChanged:
        return "AAX_eNotificationEvent_TrackPositionChanged";
    case AAX_eNotificationEvent_TrackUIDChanged:
        return "AAX_eNotificationEvent_TrackUIDChanged";
    default:
        break;
    }
    // Takes the highest byte first, with shifts of 24, 16, 8 and 0: 0x41424344 gives "ABCD". Bytes
    // are not checked for being printable.
    for (int i = 0; i < 4; ++i)
        fallback[i] = static_cast<char>((type >> (24 - 8 * i)) & 0xFF);
    fallback[4] = '\0';
    return fallback;
}

// Builds the instance in a fixed order: bypass parameter, engine, published parameters, then
// packet, latency and delay lines. The parameter loop reads the engine's records and values, so
// the engine has to be engaged before it.
AAX_Result AM_AAX_Parameters::EffectInit()
{
    AM_STD::logPrintf("EffectInit");
    masterBypassId = "MasterBypassID";

    auto* bypass = new AAX_CParameter<bool>(masterBypassId.Get(), AAX_CString("Master Bypass"), false,
                                            AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    // The bypass must be added first. UpdateParametersInHost starts at position 1 to skip it, and
    // parameterOfPublished expects published index n at position n + 1.
    mParameterManager.AddParameter(bypass);

    engine = createEngine(pluginId);
    engine->setPluginAPI("AAX");
    engine->engage();
    // The host owns the published values: the editor's reach the engine as the host hands
    // them back through UpdateParameterNormalizedValue.
    engine->getEditorDoor().setHostApplies(true);
    engine->setHostName("Pro Tools");
    // The engine reports its changes through this static function, with this object as the
    // context, until the engine is freed.
    engine->setHostCallback(&AM_AAX_Parameters::engineCallback, this);

    // True as the last argument addresses parameters by published index, false by the engine's own
    // index. The two differ, and a record's hostIndex leads from the second to the first.
    const std::int32_t count = engine->getNumParams(true);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const AM_ParamInfo* info = engine->getParamInfo(i, true);
        if (!info) continue;
        const std::uint32_t kind = info->kindLow();
        // A skipped meter leaves no gap in the list, but identifiers still use i. With a meter at
        // index 3, index 4 lands at position 4 instead of 5 and keeps the identifier "4".
        if (kind == kParamKind_Meter) continue;
        // The length is bounded by the array, because a name that fills it completely has no
        // terminating zero.
        const AAX_CString name(
            std::string_view(info->longName, strnlen(info->longName, sizeof info->longName)));
        const float v = engine->getParameterValue(i, true);
        const char* id = makeParameterId(i);
        AAX_IParameter* parameter = nullptr;
        if (isIntegerKind(kind))
        {
            const auto minimum = static_cast<std::int32_t>(info->minValue);
            const auto maximum = static_cast<std::int32_t>(info->maxValue);
            const AM_Name32* names = nullptr;
            const std::int32_t nameCount = engine->getValueNames(i, &names, true);
            // A parameter with value names shows those names, counted from its minimum. One
            // without them gets a plain number with no decimals.
            if (nameCount > 0 && names)
                parameter = new AAX_CParameter<std::int32_t>(
                    id, name, static_cast<std::int32_t>(v),
                    AAX_CStateTaperDelegate<std::int32_t>(minimum, maximum),
                    AM_AAX_CStateDisplayDelegate<std::int32_t>(nameCount,
                                                               reinterpret_cast<const char*>(names), minimum),
                    true);
            else
                parameter = new AAX_CParameter<std::int32_t>(
                    id, name, static_cast<std::int32_t>(v),
                    AAX_CLinearTaperDelegate<std::int32_t, 1>(minimum, maximum),
                    AAX_CNumberDisplayDelegate<std::int32_t, 2, 0>(), true);
            // Both ends count as steps: a range of 0 to 3 has 4.
            parameter->SetNumberOfSteps(static_cast<std::uint32_t>(info->maxValue - info->minValue + 1.0f));
            parameter->SetType(AAX_eParameterType_Discrete);
        }
        else
        {
            // Continuous kinds, and a published complex parameter, which hosts see as one.
            parameter = new AAX_CParameter<float>(
                id, name, v, AAX_CLinearTaperDelegate<float, 0>(info->minValue, info->maxValue),
                AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
            // One step for each hundredth, matching the two decimals shown: a range of -12 to 12
            // gives 2400 steps.
            parameter->SetNumberOfSteps(
                static_cast<std::uint32_t>((info->maxValue - info->minValue) * 100.0f));
        }
        mParameterManager.AddParameter(parameter);
    }

    // Field 0 is also the field GenerateCoefficients posts to; the two have to stay the same.
    mPacketDispatcher.RegisterPacket(masterBypassId.Get(), 0,
                                     &AAX_CPacketDispatcher::GenerateSingleValuePacket);
    // Gives the host its first latency figure. Later ones come through the engine's latency
    // notice.
    reportLatency();
    installBypassDelays(*engine);
    AM_STD::logPrintf("done EffectInit");
    return AAX_SUCCESS;
}

// A static function fits the engine's callback slot; the context leads back to the instance. A
// null context is ignored, and the engine always gets 0 back.
std::intptr_t AM_AAX_Parameters::engineCallback(std::int32_t opcode, std::intptr_t value, void* context,
                                                std::intptr_t)
{
    if (auto* self = static_cast<AM_AAX_Parameters*>(context)) self->handleEngineNotification(opcode, value);
    return 0;
}

// What the value means depends on the code: for a changed parameter it is the engine's own index,
// and the other cases do not use it.
void AM_AAX_Parameters::handleEngineNotification(std::int32_t code, std::intptr_t value)
{
    if (!engine) return;
    switch (code)
    {
    case AM_AudioMan::kHost_ParameterChanged:
    {
        const auto index = static_cast<std::int32_t>(value);
        const AM_ParamInfo* info = engine->getParamInfo(index, false);
        if (!info) return;
        const std::uint32_t kind = info->kindLow();
        if (kind == kParamKind_Complex)
        {
            // Complex values do not go to the host's list, even when published. They are queued in
            // the parameter manager, and without one the notice is dropped.
            if (AM_ParaMan* pm = engine->getParaMan()) pm->queueComplexUpdate(index);
            return;
        }
        const std::int32_t published = info->hostIndex;
        // A negative host index marks a parameter the host does not know, so its change goes to
        // the registered editor instead.
        if (published >= 0)
        {
            // UpdateParameterNormalizedValue raises the flag around its call into the engine.
            // Without this return, the host's parameter would be set again from inside the host's
            // own update.
            if (forwardingHostChange) return; // the host's own change coming back
            const float v = engine->getParameterValue(published, true);
            AAX_IParameter* parameter = parameterOfPublished(published);
            if (!parameter) return;
            // Rounds to the nearest whole number, because a cast alone would cut 2.9999 to 2; with
            // 0.5 added and floor it becomes 3. Floor also keeps negatives right: -2.9999 becomes
            // -3.
            if (isIntegerKind(kind))
                parameter->SetValueWithInt32(static_cast<std::int32_t>(std::floor(v + 0.5f)));
            else if (isContinuousKind(kind))
                parameter->SetValueWithFloat(v);
        }
        else if (registeredView)
            // For an editor without the engine's door (the engine in another process); one that
            // shares the door follows the engine on its tick instead.
            registeredView->extern_setParameter(index, engine->getParameterValue(index, false), 0, false);
        return;
    }
    // The host's parameters are brought up to date before the editor is told of the new preset.
    case AM_AudioMan::kHost_AllParametersChanged:
        UpdateParametersInHost();
        if (registeredView) registeredView->presentPresetChanged();
        return;
    case AM_AudioMan::kHost_LatencyChanged:
        reportLatency();
        return;
    case AM_AudioMan::kHost_TimerTick:
        // A quad block longer than the zeros at hand asked for more on the audio thread.
        if (AM_AAX_Process::silenceWanted() > AM_AAX_Process::silenceLength()) AM_AAX_Process::growSilence(0);
        return;
    default:
        return;
    }
}

// Runs at the end of EffectInit and on each latency notice from the engine. Without a controller
// the figure is only logged.
void AM_AAX_Parameters::reportLatency()
{
    if (!engine) return;
    const AM_ProcessDescription* d = engine->getProcessDescription();
    AM_STD::logPrintf("%s AAX telling %s about %d samples latency", d->pluginName, engine->getHostName(),
                      d->latency);
    if (AAX_IController* controller = Controller()) controller->SetSignalLatency(d->latency);
}

// Copies the engine's current values into the host's parameters after changes that can touch
// several at once: a loaded state, a preset, or a parameter flagged as changing others.
void AM_AAX_Parameters::UpdateParametersInHost()
{
    AM_STD::logPrintf("AM_AAX_Parameters::UpdateParametersInHost()");
    // Starts at 1 because position 0 is the bypass. Its identifier would parse as 0, and it would
    // be given the value of published parameter 0.
    if (engine)
        for (std::int32_t i = 1; i < mParameterManager.NumParameters(); ++i)
        {
            AAX_IParameter* parameter = mParameterManager.GetParameter(i);
            if (!parameter) continue;
            // The index comes from the identifier and not from the position, since skipped meters
            // shift positions.
            const std::int32_t published = parseParameterId(parameter->Identifier().Get());
            const AM_ParamInfo* info = engine->getParamInfo(published, true);
            if (!info) continue;
            const float v = engine->getParameterValue(published, true);
            const std::uint32_t kind = info->kindLow();
            if (isIntegerKind(kind))
                parameter->SetValueWithInt32(static_cast<std::int32_t>(std::floor(v + 0.5f)));
            else if (isContinuousKind(kind))
                parameter->SetValueWithFloat(v);
        }
    AM_STD::logPrintf("/ AM_AAX_Parameters::UpdateParametersInHost()");
}

// The host's path into the engine. The list's copy is updated first, then either the bypass is
// marked for posting or the engine gets the value. An unknown identifier changes nothing.
AAX_Result AM_AAX_Parameters::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value,
                                                             AAX_EUpdateSource)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(identifier);
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    // Not a number is caught first, because clamp compares and would let it through. Other values
    // stop at the ends: 1.2 becomes 1.
    value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    parameter->UpdateNormalizedValue(value);
    // The bypass goes no further here: GenerateCoefficients reads it from the list and posts it.
    if (masterBypassId == identifier)
        bypassChanged = true;
    else if (engine)
    {
        const std::int32_t index = parseParameterId(identifier);
        // Must surround the engine call, as the engine can report the change before that call
        // returns, and handleEngineNotification has to recognise it.
        forwardingHostChange = true;
        engine->setParameterValueNormalized(index, static_cast<float>(value), true);
        // CompareActiveChunk reads this count. The bypass does not add to it, while
        // mNumPlugInChanges below counts both.
        ++hostChangeCount;
        forwardingHostChange = false;
    }
    ++mNumPlugInChanges;
    return AAX_SUCCESS;
}

// Posts the bypass state when it has changed since the last successful post; otherwise there is
// nothing to send.
AAX_Result AM_AAX_Parameters::GenerateCoefficients()
{
    if (!bypassChanged) return AAX_SUCCESS;
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(masterBypassId.Get());
    bool on = false;
    if (!parameter || !parameter->GetValueAsBool(&on)) return AAX_SUCCESS;
    // The packet is a 32-bit 1 or 0, not a bool, so four bytes are posted.
    const std::int32_t packet = on ? 1 : 0;
    AAX_IController* controller = Controller();
    // The change mark stays set on this path, so the next call tries to post again.
    if (!controller || AAX_Failed(controller->PostPacket(0, &packet, sizeof packet)))
        return AAX_ERROR_NULL_OBJECT;
    bypassChanged = false;
    return AAX_SUCCESS;
}

AAX_IParameter* AM_AAX_Parameters::parameterOfPublished(std::int32_t published) const
{
    // Position published + 1 unless published meters (which the list skips) shift it.
    const char* id = makeParameterId(published);
    // The expected position is tried first and confirmed by its identifier; the search by
    // identifier is the fallback. Index 5 is expected at position 6. With one meter before it, it
    // sits at 5, position 6 holds "6", and the search finds it.
    AAX_IParameter* candidate = mParameterManager.GetParameter(published + 1);
    if (candidate && candidate->Identifier() == id) return candidate;
    return mParameterManager.GetParameterByID(id);
}

// A record that is not null also proves that the engine exists, which callers rely on when they
// use the engine next. The bypass must be handled before this call, since its identifier parses as
// index 0.
const AM_ParamInfo* AM_AAX_Parameters::publishedRecord(AAX_CParamID identifier) const
{
    if (!engine || !identifier) return nullptr;
    return engine->getParamInfo(parseParameterId(identifier), true);
}

AAX_Result AM_AAX_Parameters::GetParameterStringFromValue(AAX_CParamID identifier, double value,
                                                          AAX_CString* valueString,
                                                          std::int32_t maxLength) const
{
    // The bypass is no engine parameter: its own texts ("bypass", "on").
    if (masterBypassId == identifier)
        return AAX_CEffectParameters::GetParameterStringFromValue(identifier, value, valueString, maxLength);
    const AM_ParamInfo* info = publishedRecord(identifier);
    if (!info) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!valueString) return AAX_ERROR_NULL_OBJECT;
    // Not a number has no text; a value past 0..1 shows the end it passed.
    if (std::isnan(value)) return AAX_ERROR_INVALID_VALUE;
    value = std::clamp(value, 0.0, 1.0);
    const std::int32_t index = parseParameterId(identifier);
    // A complex parameter has no plain range to convert into, so the normalised number itself is
    // shown.
    if (info->kindLow() == kParamKind_Complex)
    {
        valueString->Set(printed(value, maxLength));
        return AAX_SUCCESS;
    }
    // Maps 0..1 onto the parameter's range: with -24 to 24, 0.75 gives -24 + 48 * 0.75 = 12. The
    // sum is done in double and narrowed once at the end.
    const auto plain = static_cast<float>(static_cast<double>(info->minValue) +
                                          (static_cast<double>(info->maxValue) - info->minValue) * value);
    std::string text = AM_ValueToString::formatValueString(engine->getValueString(index, plain, true));
    // The cut comes after formatting, so the limit applies to the text the host sees.
    cutTo(text, maxLength);
    valueString->Set(text);
    return AAX_SUCCESS;
}

// The same rules as GetParameterStringFromValue, but for the value the engine holds now, so there
// is no number from the host to check or convert.
AAX_Result AM_AAX_Parameters::GetParameterValueString(AAX_CParamID identifier, AAX_CString* valueString,
                                                      std::int32_t maxLength) const
{
    if (masterBypassId == identifier)
        return AAX_CEffectParameters::GetParameterValueString(identifier, valueString, maxLength);
    const AM_ParamInfo* info = publishedRecord(identifier);
    if (!info) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!valueString) return AAX_ERROR_NULL_OBJECT;
    const std::int32_t index = parseParameterId(identifier);
    if (info->kindLow() == kParamKind_Complex)
    {
        valueString->Set(printed(engine->getParameterValue(index, true), maxLength));
        return AAX_SUCCESS;
    }
    std::string text = AM_ValueToString::formatValueString(engine->getDisplayValueString(index, true));
    cutTo(text, maxLength);
    valueString->Set(text);
    return AAX_SUCCESS;
}

// Fills the field through which the processing side finds the engine, after passing the host's
// sample rate on. The checks come first, so a refusal leaves both the engine and the field as they
// were.
AAX_Result AM_AAX_Parameters::ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) const
{
    AM_STD::logPrintf("ResetFieldData");
    if (!engine)
    {
        AM_STD::logPrintf("Failed acquiring AudioMan!");
        return AAX_ERROR_INVALID_FIELD_INDEX;
    }
    // Field 4 is the one that holds engine pointers; any other is refused.
    if (field != 4) return AAX_ERROR_INVALID_FIELD_INDEX;
    AAX_IController* controller = Controller();
    if (!controller)
    {
        AM_STD::logPrintf("Failed acquiring AAX Controller!");
        return AAX_ERROR_INVALID_FIELD_INDEX;
    }
    AAX_CSampleRate rate = 0.0f;
    if (AAX_Failed(controller->GetSampleRate(&rate)) || !AM_AudioMan::canRender(rate, 1))
    {
        // A rate the engine cannot run is refused rather than replaced by one it would
        // render nonsense at.
        AM_STD::logPrintf("ERROR: ResetFieldData refused: sample rate %f", static_cast<double>(rate));
        return AAX_ERROR_INVALID_FIELD_INDEX;
    }
    // The rate and its inverse must change together, and before the reset is requested, so that
    // the reset works with the new rate. At 48000 the inverse is about 0.0000208 seconds.
    if (AM_ProcessRecord* r = engine->getProcessRecord())
    {
        r->sampleRate = rate;
        r->secondsPerSample = 1.0 / static_cast<double>(rate);
    }
    engine->requestReset();
    // The quad procedure's zeros, laid in before processing starts.
    AM_AAX_Process::growSilence(AM_AAX_Process::kSilenceLength);
    // One pointer takes 8 bytes, so a field of 32 bytes gets 4 copies. Bytes beyond the last whole
    // 8 are left alone.
    const std::uint32_t copies = size / 8;
    AM_STD::logPrintf("AM_AAX_Parameters::ResetFieldData AudioMen: %d", static_cast<std::int32_t>(copies));
    // Converted to the base type before its bytes are copied, because the reader takes them as an
    // AM_AudioMan pointer. The copies do not own the engine and are void once it is deleted.
    AM_AudioMan* pointer = engine;
    for (std::uint32_t i = 0; data && i < copies; ++i)
        std::memcpy(static_cast<char*>(data) + 8 * i, &pointer, sizeof pointer);
    return AAX_SUCCESS;
}

AAX_Result AM_AAX_Parameters::NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size)
{
    char code[5];
    AM_STD::logPrintf("[%x]AM_AAX_Parameters::NotificationReceived(%s, size:%u)", logAddress(this),
                      notificationName(type, code), static_cast<unsigned>(size));
    // The base class sees each notice first. Its result is returned except for the two offline
    // notices, which report success.
    const AAX_Result result = AAX_CEffectParameters::NotificationReceived(type, data, size);
    switch (type)
    {
    case AAX_eNotificationEvent_EnteringOfflineMode:
        // Render mode 1 is offline and 0 is live. The mode is compared first so that a repeated
        // notice does not set it again.
        if (engine && engine->getRenderMode() != 1) engine->setRenderMode(1);
        return AAX_SUCCESS;
    case AAX_eNotificationEvent_ExitingOfflineMode:
        if (engine && engine->getRenderMode() != 0) engine->setRenderMode(0);
        return AAX_SUCCESS;
    case AAX_eNotificationEvent_PresetOpened:
        // Remembers what kind of load comes next: 1 for a preset, 2 for a session. SetChunk merges
        // on 2 alone and then clears it.
        sessionLoadState = 1;
        return result;
    case AAX_eNotificationEvent_SessionBeingOpened:
        sessionLoadState = 2;
        return result;
    default:
        return result;
    }
}

// Frees the engine in the same order as the destructor, then drops what was borrowed, and lets the
// base class finish last. With the engine pointer null, a second call or the later destructor does
// not free it again.
AAX_Result AM_AAX_Parameters::Uninitialize()
{
    AM_STD::logPrintf("AM_AAX_Parameters::Uninitialize  1 ");
    if (engine)
    {
        // The host has stopped processing: nothing waits for a block from here on.
        engine->hostBlocksStopped();
        engine->shutdown();
        delete engine;
        engine = nullptr;
    }
    registeredView = nullptr;
    // The cached text came from the engine, so the pointer must not outlive it. A later state
    // request then finds no text and copies nothing.
    cachedState = nullptr;
    cachedStateSize = 0;
    AM_STD::logPrintf("AM_AAX_Parameters::Uninitialize  2 ");
    const AAX_Result result = AAX_CEffectParameters::Uninitialize();
    AM_STD::logPrintf("AM_AAX_Parameters::Uninitialize  3 ");
    return result;
}

// --- state chunk -----------------------------------------------------------------------------

AAX_Result AM_AAX_Parameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* chunkId) const
{
    // There is a single chunk, at index 0.
    if (index != 0) return AAX_ERROR_INVALID_CHUNK_INDEX;
    if (!chunkId) return AAX_ERROR_NULL_OBJECT;
    *chunkId = kChunkId;
    return AAX_SUCCESS;
}

AAX_Result AM_AAX_Parameters::GetChunkSize(AAX_CTypeID chunkId, std::uint32_t* size) const
{
    // A request for another chunk, or without an engine, succeeds and leaves the size untouched.
    if (chunkId != kChunkId || !engine || !size) return AAX_SUCCESS;
    // The data is the text and its terminating zero: the host sizes the chunk from this.
    preparedChunkSize = prepareStateInfo(*engine) + 1;
    *size = static_cast<std::uint32_t>(preparedChunkSize);
    return AAX_SUCCESS;
}

// Delivers the state that GetChunkSize prepared. The size query has to come first, as it both
// writes the engine's state cache and sets the room this method may fill.
AAX_Result AM_AAX_Parameters::GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const
{
    if (chunkId != kChunkId || !engine || !chunk) return AAX_SUCCESS;
    AM_STD::logPrintf("GetChunk");
    std::int32_t length = 0;
    const char* text = engine->fetchStateInfo(&length);
    if (!text) length = 0;
    // The host sized the chunk by the last size query; without one there is no room at all.
    const std::int32_t room = preparedChunkSize;
    // The room is good for one chunk. A second call without a new size query gets the header and a
    // data size of 0.
    preparedChunkSize = 0;
    chunk->fVersion = kChunkVersion;
    chunk->fManufacturerID = kManufacturerId;
    chunk->fProductID = AM_PluginDefinitions::table()[0].pluginId;
    chunk->fPlugInID = engine->getPluginId();
    chunk->fChunkID = kChunkId;
    // With a text of 500 characters the reported size is 501: at most min(500, 501 - 1) = 500 are
    // copied, the zero goes to offset 500, and the size is 501 again. If the text has grown since
    // the query, it is cut to fit.
    if (text && length > 0 && room > 0)
    {
        // The text up to the cache's end or its first zero, then one zero: never more than
        // the size GetChunkSize reported.
        const std::size_t n = strnlen(text, static_cast<std::size_t>(std::min(length, room - 1)));
        std::memcpy(chunk->fData, text, n);
        chunk->fData[n] = '\0';
        chunk->fSize = static_cast<std::int32_t>(n) + 1;
    }
    else
        chunk->fSize = 0;
    AM_STD::logPrintf("/ GetChunk");
    return AAX_SUCCESS;
}

bool AM_AAX_Parameters::validChunk(const AAX_SPlugInChunk* chunk) const
{
    if (!chunk) return false;
    const std::int32_t size = chunk->fSize;
    // Checked before the search below, which would otherwise read as far as a damaged size says.
    // The smallest valid chunk is a lone zero, an empty text.
    if (size < 1 || size > kMaxChunkData) return false;
    // One state text that ends exactly where the size says: a cut chunk lacks the final
    // zero, a padded or oversized one has it earlier.
    const void* zero = std::memchr(chunk->fData, '\0', static_cast<std::size_t>(size));
    // The first zero must be the last byte. "abc" and its zero with size 4 has it at offset 3 and
    // passes; the same text with size 6 should have it at 5 and fails, as does a chunk with no
    // zero at all.
    return zero == chunk->fData + size - 1;
}

// Restores a chunk in steps: check its form, choose merge or replace, load it into the engine,
// then refresh the host's parameters. A failure at either of the first checks or in the load
// leaves the host's parameters alone.
AAX_Result AM_AAX_Parameters::SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    if (chunkId != kChunkId || !engine) return AAX_SUCCESS;
    AM_STD::logPrintf("[%x]AM_AAX_Parameters::SetChunk (%d)", logAddress(this), sessionLoadState);
    if (!validChunk(chunk))
    {
        AM_STD::logPrintf("ERROR(SetChunk): chunk data of %d bytes is not one state text; state kept",
                          chunk ? chunk->fSize : -1);
        return AAX_ERROR_INVALID_CHUNK_DATA;
    }
    const bool merge = sessionLoadState == 2;
    // The host's notice covers the one load that follows it.
    sessionLoadState = 0;
    // The size counts the terminating zero, and the reader wants the text alone, hence one less.
    if (!readHostState(*engine, chunk->fData, chunk->fSize - 1, merge)) return AAX_ERROR_INVALID_CHUNK_DATA;
    UpdateParametersInHost();
    // Cleared last, so that changes counted while the host's parameters were refreshed do not mark
    // the loaded state as altered.
    hostChangeCount = 0;
    return AAX_SUCCESS;
}

// Does not look at the chunk's data. Equal means that the host has changed no engine parameter
// since the last restored chunk, judged by hostChangeCount, so a value moved away and back still
// counts as different.
AAX_Result AM_AAX_Parameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const
{
    if (chunk && isEqual && chunk->fChunkID == kChunkId) *isEqual = hostChangeCount == 0 ? 1 : 0;
    return AAX_SUCCESS;
}

// --- editor data exchange ------------------------------------------------------------------------

AAX_Result AM_AAX_Parameters::GetCustomData(AAX_CTypeID dataBlockId, std::uint32_t size, void* data,
                                            std::uint32_t* written) const
{
    // Set to 0 first, because many early returns below report success without data. The count, not
    // the result, tells the caller whether anything was copied.
    setWritten(written, 0);
    if (!engine) return AAX_SUCCESS;
    auto* bytes = static_cast<std::uint8_t*>(data);
    switch (dataBlockId)
    {
    // The block serves both ways: its first four bytes name the item asked about and are
    // overwritten with that item's size in bytes. An unknown item gives 0.
    case k_PropertySize:
    {
        AM_STD::logPrintf("k_PropertySize");
        AM_STD::logPrintf("AM_AAX_Parameters::getPropertySize");
        if (!bytes || size < 4) return AAX_SUCCESS;
        std::uint32_t asked = 0;
        std::memcpy(&asked, bytes, 4);
        std::uint32_t answer = 0;
        switch (asked)
        {
        case k_ParamInfoList:
        {
            const std::int32_t n = engine->getNumParams(false);
            AM_STD::logPrintf("GetCustomData k_ParamInfoList numParameterInfos %d", n);
            answer = static_cast<std::uint32_t>(n) * sizeof(AM_ParamInfo);
            break;
        }
        case k_ModuleList:
        {
            const std::int32_t m = engine->getNumModuleInfos();
            AM_STD::logPrintf("GetCustomData k_ModuleList numInfos %d", m);
            answer = static_cast<std::uint32_t>(m) * sizeof(AM_ModuleTableEntry);
            break;
        }
        case k_ValueDisplay:
            answer = sizeof(AM_AAX_ValueDisplayRequest);
            break;
        case k_ValueDisplayEx:
            answer = sizeof(AM_AAX_ValueDisplayRequestEx);
            break;
        case k_PluginInfo:
            answer = sizeof(AM_ProcessDescription);
            break;
        case k_AudioMan:
        case k_ProcessId:
            answer = 8;
            break;
        case k_State:
        {
            std::int32_t length = 0;
            // Asking for the size also captures the text, and the later state request copies
            // exactly this capture, so pointer and length must be stored together.
            cachedState = stateText(*engine, length);
            cachedStateSize = length;
            answer = static_cast<std::uint32_t>(length);
            break;
        }
        default:
            // Any other number is taken as the engine's own parameter index. For a complex
            // parameter maxValue is its size in bytes, so 256 there answers 256; the rest are one
            // 4-byte float.
            if (const AM_ParamInfo* info = engine->getParamInfo(static_cast<std::int32_t>(asked), false))
                answer = info->kindLow() == kParamKind_Complex
                             ? static_cast<std::uint32_t>(static_cast<std::int32_t>(info->maxValue))
                             : 4u;
            break;
        }
        std::memcpy(bytes, &answer, 4);
        setWritten(written, 4);
        return AAX_SUCCESS;
    }
    case k_ParamInfoList:
    {
        const std::int32_t n = engine->getNumParams(false);
        // Multiplied in 64 bits, so that the product cannot wrap round and slip under the size
        // given.
        const std::uint64_t need = static_cast<std::uint64_t>(n) * sizeof(AM_ParamInfo);
        if (!bytes || need > size) return AAX_SUCCESS;
        for (std::int32_t i = 0; i < n; ++i)
        {
            const AM_ParamInfo* info = engine->getParamInfo(i, false);
            if (info)
                std::memcpy(bytes + static_cast<std::size_t>(i) * sizeof(AM_ParamInfo), info,
                            sizeof(AM_ParamInfo));
            else
                std::memset(bytes + static_cast<std::size_t>(i) * sizeof(AM_ParamInfo), 0,
                            sizeof(AM_ParamInfo));
        }
        setWritten(written, static_cast<std::uint32_t>(need));
        return AAX_SUCCESS;
    }
    case k_ModuleList:
    {
        const std::int32_t m = engine->getNumModuleInfos();
        const std::uint64_t need = static_cast<std::uint64_t>(m) * sizeof(AM_ModuleTableEntry);
        if (!bytes || need > size) return AAX_SUCCESS;
        for (std::int32_t i = 0; i < m; ++i)
        {
            std::uint8_t* slot = bytes + static_cast<std::size_t>(i) * sizeof(AM_ModuleTableEntry);
            if (const AM_ModuleTableEntry* e = engine->getModuleInfo(i))
                std::memcpy(slot, e, sizeof(AM_ModuleTableEntry));
            else
                std::memset(slot, 0, sizeof(AM_ModuleTableEntry));
        }
        setWritten(written, static_cast<std::uint32_t>(need));
        return AAX_SUCCESS;
    }
    case k_ValueDisplay:
    {
        if (bytes && size >= sizeof(AM_AAX_ValueDisplayRequest) &&
            !answerDisplayRequest<AM_AAX_ValueDisplayRequest>(*engine, bytes, std::nullopt))
            return AAX_ERROR_INVALID_FIELD_INDEX;
        setWritten(written, sizeof(AM_AAX_ValueDisplayRequest));
        return AAX_SUCCESS;
    }
    case k_ValueDisplayEx:
    {
        if (bytes && size >= sizeof(AM_AAX_ValueDisplayRequestEx))
        {
            // The variant is read out of the block on its own, since the shared template takes it
            // as an argument and does not know this request's extra field.
            std::int32_t extra = 0;
            std::memcpy(&extra, bytes + offsetof(AM_AAX_ValueDisplayRequestEx, extra), sizeof extra);
            if (!answerDisplayRequest<AM_AAX_ValueDisplayRequestEx>(*engine, bytes, extra))
                return AAX_ERROR_INVALID_FIELD_INDEX;
        }
        setWritten(written, sizeof(AM_AAX_ValueDisplayRequestEx));
        return AAX_SUCCESS;
    }
    case k_PluginInfo:
        if (!bytes || size < sizeof(AM_ProcessDescription)) return AAX_SUCCESS;
        std::memcpy(bytes, engine->getProcessDescription(), sizeof(AM_ProcessDescription));
        setWritten(written, sizeof(AM_ProcessDescription));
        return AAX_SUCCESS;
    case k_State:
        // The size query must come before this one, since it supplies both text and length. A
        // buffer smaller than that length gets nothing rather than a cut text.
        if (!cachedState)
        {
            AM_STD::logPrintf("can not get k_State prior to size query");
            return AAX_SUCCESS;
        }
        if (!bytes || static_cast<std::uint32_t>(cachedStateSize) > size) return AAX_SUCCESS;
        std::memcpy(bytes, cachedState, static_cast<std::size_t>(cachedStateSize));
        setWritten(written, static_cast<std::uint32_t>(cachedStateSize));
        return AAX_SUCCESS;
    case k_AudioMan:
    {
        if (!bytes || size < 8) return AAX_SUCCESS;
        // Hands over the address itself, as the base type. It has meaning only inside the process
        // that k_ProcessId reports, and only while the engine lives.
        AM_AudioMan* pointer = engine;
        std::memcpy(bytes, &pointer, 8);
        setWritten(written, 8);
        return AAX_SUCCESS;
    }
    case k_ProcessId:
    {
        if (!bytes || size < 8) return AAX_SUCCESS;
        const auto pid = static_cast<std::uint64_t>(static_cast<std::uint32_t>(::getpid()));
        std::memcpy(bytes, &pid, 8);
        setWritten(written, 8);
        return AAX_SUCCESS;
    }
    // Registration works through SetCustomData alone, so reading it gives nothing back.
    case k_ViewRegistration:
        return AAX_SUCCESS;
    default:
        break;
    }
    // What is left is a parameter, named by the engine's own index, so unpublished ones can be
    // read too.
    const auto index = static_cast<std::int32_t>(dataBlockId);
    const AM_ParamInfo* info = engine->getParamInfo(index, false);
    if (!info || !bytes) return AAX_SUCCESS;
    if (info->kindLow() == kParamKind_Complex)
    {
        const auto n = static_cast<std::int32_t>(info->maxValue);
        // A negative capacity is refused before the cast, where it would become a huge unsigned
        // number. The whole value must fit, as no part of it is ever copied.
        if (n < 0 || static_cast<std::uint32_t>(n) > size) return AAX_SUCCESS;
        // A parameter with no value yet reads as zeros, so the caller's buffer holds no leftovers.
        if (const void* value = engine->getParameterValueComplex(index))
            std::memcpy(bytes, value, static_cast<std::size_t>(n));
        else
            std::memset(bytes, 0, static_cast<std::size_t>(n));
        setWritten(written, static_cast<std::uint32_t>(n));
        return AAX_SUCCESS;
    }
    if (size < 4) return AAX_SUCCESS;
    const float value = engine->getParameterValue(index, false);
    std::memcpy(bytes, &value, 4);
    setWritten(written, 4);
    return AAX_SUCCESS;
}

AAX_Result AM_AAX_Parameters::SetCustomData(AAX_CTypeID dataBlockId, std::uint32_t size, const void* data)
{
    // Handled before the checks on engine and data, because null is a valid argument here: it
    // removes the editor. The pointer is borrowed, so the editor must clear it before it goes
    // away.
    if (dataBlockId == k_ViewRegistration)
    {
        registeredView = static_cast<AM_AAX_ViewClient*>(const_cast<void*>(data));
        return AAX_SUCCESS;
    }
    if (!engine || !data) return AAX_SUCCESS;
    // Carries just an index: nothing is set here. When that parameter is flagged as changing
    // others, the host's copies are refreshed.
    if (dataBlockId == k_EditorValueSet)
    {
        if (size < 4) return AAX_SUCCESS;
        std::int32_t index = -1;
        std::memcpy(&index, data, 4);
        const AM_ParamInfo* info = engine->getParamInfo(index, false);
        if (info && (info->flags & kParam_ChangesOthers)) UpdateParametersInHost();
        return AAX_SUCCESS;
    }
    if (dataBlockId == k_State)
    {
        // The limit also keeps the cast to a signed length below from overflowing.
        if (size > static_cast<std::uint32_t>(kMaxChunkData)) return AAX_SUCCESS;
        // An editor's state always replaces and never merges, and it goes through the plain
        // reader, not the stricter one used for host chunks.
        if (!readState(*engine, static_cast<const char*>(data), static_cast<std::int32_t>(size), false))
            return AAX_ERROR_INVALID_CHUNK_DATA;
        UpdateParametersInHost();
        return AAX_SUCCESS;
    }
    const auto index = static_cast<std::int32_t>(dataBlockId);
    const AM_ParamInfo* info = engine->getParamInfo(index, false);
    if (!info) return AAX_SUCCESS;
    if (info->kindLow() == kParamKind_Complex)
    {
        const auto n = static_cast<std::int32_t>(info->maxValue);
        if (n <= 0) return AAX_SUCCESS;
        // The engine reads the parameter's whole capacity: a shorter block is padded with zeros.
        std::vector<std::uint8_t> block(static_cast<std::size_t>(n), 0);
        // Copies the smaller of the two sizes: with a capacity of 64, a block of 10 bytes is
        // followed by 54 zeros, and one of 100 is cut to 64.
        std::memcpy(block.data(), data, std::min<std::size_t>(size, block.size()));
        engine->setParameterValueComplex(index, block.data(), 0);
        return AAX_SUCCESS;
    }
    if (size < 4) return AAX_SUCCESS;
    float value = 0.0f;
    // Copied byte by byte, since the caller's data need not be aligned for a float.
    std::memcpy(&value, data, 4);
    engine->setParameterValue(index, value, false);
    // Other published values may have moved with this one, so the host's copies are all read
    // again, after the engine has taken the new value.
    if (info->flags & kParam_ChangesOthers) UpdateParametersInHost();
    return AAX_SUCCESS;
}
