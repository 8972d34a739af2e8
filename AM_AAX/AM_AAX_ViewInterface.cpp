/*
 * Connects an editor to an AAX effect by copying the effect's module and parameter tables through
 * custom-data blocks and answering the view's questions from those copies. attachViewMan must run
 * first: it fills the records, builds the map from host numbers to record positions, registers for
 * forwarded changes and looks for the engine. Values then take one of two roads, chosen by
 * editorDoor: straight from an engine in this process, or through host parameters and data blocks
 * when there is none. Edits leave through tellHost, while display texts and state travel through
 * the effect in both cases. release undoes the attachment and leaves the tables empty.
 */
#include "AM_AAX/AM_AAX_ViewInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "AM_AAX/AM_AAX_EffectGUI.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_EditorDoor.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "sdk/aax/AAX_CParameter.h"
#include "sdk/aax/AAX_IController.h"

// Only stores the raw pointers, which this class never deletes. The tables stay empty, and
// getParamInfo answers null, until attachViewMan has run.
AM_AAX_ViewInterface::AM_AAX_ViewInterface(AAX_CEffectParameters* parameters, AM_AAX_EffectGUI* owner,
                                           std::uint32_t parent)
    : effectParameters(parameters), gui(owner), parentWindow(parent)
{
}

AM_AAX_ViewInterface::~AM_AAX_ViewInterface()
{
    // The effect holds this object's address while registered, so the registration has to be
    // withdrawn before the object goes. A second release after an earlier one does nothing more,
    // because the records are empty and the flag is down.
    release();
}

void AM_AAX_ViewInterface::release()
{
    // A gesture the closing editor left open ends for the host, and the engine's values are
    // the ones shown from here.
    if (!records.empty()) closeEditorDoor();
    // Closing the door comes before the tables are cleared because tellHost looks up each
    // message's record in them; with empty records the closing messages would be dropped.
    if (registered && effectParameters)
    {
        // A null pointer under the same block takes back the address that attachViewMan handed
        // over.
        effectParameters->SetCustomData(AM_AAX_Parameters::k_ViewRegistration, 8, nullptr);
    }
    registered = false;
    records.clear();
    map.clear();
    // The base's pointer leads into map's storage, so it is reset together with the map and its
    // count.
    automatableMap = nullptr;
    automatableCount = 0;
}

// Reads a block of unknown length in two steps: ask for its size, then fetch that many bytes.
// False means that one of the calls failed and out must not be used; an empty block is a success
// with out empty.
bool AM_AAX_ViewInterface::readBlock(std::uint32_t block, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (!effectParameters) return false;
    // The variable works in both directions: it carries the block's identifier into the size query
    // and holds the byte count afterwards.
    std::uint32_t size = block;
    if (AAX_Failed(effectParameters->GetCustomData(AM_AAX_Parameters::k_PropertySize, 4, &size, nullptr)))
        return false;
    out.resize(size);
    if (size == 0) return true;
    std::uint32_t written = 0;
    return !AAX_Failed(effectParameters->GetCustomData(block, size, out.data(), &written));
}

// Loads the tables, connects the controls, numbers the host-visible parameters and finally looks
// for the engine. A table that cannot be read ends the attachment early, before the base attaches
// and before anything is registered with the effect.
void AM_AAX_ViewInterface::attachViewMan(AM_ViewMan* vm)
{
    std::vector<std::uint8_t> bytes;
    if (!readBlock(AM_AAX_Parameters::k_ModuleList, bytes))
    {
        AM_STD::logText("AM_AAX_ViewInterface: the module list could not be read");
        return;
    }
    // Integer division drops an incomplete entry at the end, and the copy below takes only whole
    // entries, so it cannot read past the bytes received.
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
    // The records keep the effect's order. A record's position here is also the identifier of its
    // own data block, which other methods recover by pointer subtraction.
    records.assign(bytes.size() / sizeof(AM_ParamInfo), AM_ParamInfo{});
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(AM_ParamInfo));

    // The records must be in place before this call, since the controls look up their parameters
    // while connecting. On a first attachment the engine is still null here, so values asked for
    // now come through the host or the data blocks.
    AM_View_Interface::attachViewMan(vm);

    const auto count = static_cast<std::int32_t>(
        std::count_if(records.begin(), records.end(), [](const AM_ParamInfo& r) { return hostVisible(r); }));
    // Slots start at -1, meaning that no record has claimed the number. For example, if record 0
    // is hidden, record 1 publishes index 1 and record 2 publishes index 0, the count is 2 and the
    // map becomes 2, 1.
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
        // If two records publish the same index, the later one takes the slot.
        map[static_cast<std::size_t>(published)] = static_cast<std::int32_t>(position);
    }
    // The count covers all host-visible records, including skipped ones, so a number below it can
    // still lead to an empty slot. The pointer stays good only while map is not resized.
    automatableCount = count;
    automatableMap = map.empty() ? nullptr : map.data();

    createModulatorList();
    // The address travels as an untyped pointer. With two base classes the AM_AAX_ViewClient part
    // may lie at another address than the object, so the cast fixes which type the receiver has to
    // convert it back to.
    registered = effectParameters &&
                 !AAX_Failed(effectParameters->SetCustomData(AM_AAX_Parameters::k_ViewRegistration, 8,
                                                             static_cast<AM_AAX_ViewClient*>(this)));

    // An engine address means something only inside the process that owns it. The process number
    // is therefore compared first, and the address is fetched only when both sides match.
    std::uint64_t pid = 0;
    std::uint32_t written = 0;
    if (effectParameters &&
        !AAX_Failed(effectParameters->GetCustomData(AM_AAX_Parameters::k_ProcessId, 8, &pid, &written)) &&
        pid == static_cast<std::uint64_t>(static_cast<std::uint32_t>(getpid())) &&
        !AAX_Failed(effectParameters->GetCustomData(AM_AAX_Parameters::k_AudioMan, 8, &engine, &written)))
    {
        // The controls read every value as they connected: the editor tick follows from here.
        if (engine) engine->getEditorDoor().forgetShown();
        return;
    }
    // Clearing the pointer makes editorDoor return null, which switches reading and telling to the
    // host and data blocks.
    engine = nullptr;
    AM_STD::logText("Failed to fetch AM_AudioMan");
}

// With automatable set, position is a host number and goes through the map first; otherwise it is
// a record position. Out-of-range positions and empty slots give null. The pointer leads into
// records, so it lasts only until release or the next attachment.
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

AM_EditorDoor* AM_AAX_ViewInterface::editorDoor()
{
    // A null answer is how the other methods learn that they must go through the host. An engine
    // without effect parameters counts as no door, since there would be no way to tell the host.
    return engine && effectParameters ? &engine->getEditorDoor() : nullptr;
}

// The record must be an element of records, because its distance from the start is the block
// identifier. For this kind of parameter maxValue holds the capacity in bytes: 256.0 sends 256
// bytes, and a negative value sends 0.
void AM_AAX_ViewInterface::blockWithoutDoor(const AM_ParamInfo& record, const void* block)
{
    effectParameters->SetCustomData(static_cast<AAX_CTypeID>(&record - records.data()),
                                    static_cast<std::uint32_t>(std::max(0.0f, record.maxValue)), block);
}

void AM_AAX_ViewInterface::tellHost(const AM_EditorMessage& message) noexcept
{
    using Kind = AM_EditorMessage::Kind;
    // The message carries a record position, not a host number, hence the lookup without the map.
    const AM_ParamInfo* r = getParamInfo(message.id, false);
    if (!r || !effectParameters) return;
    if (!hostVisible(*r))
    {
        // Touch and release exist only for parameters the host can see, so gestures on the others
        // end here.
        if (message.kind != Kind::Value) return;
        if (engine)
            // The value is in the engine; the effect decides whether the host hears more.
            effectParameters->SetCustomData(AM_AAX_Parameters::k_EditorValueSet, 4, &message.id);
        else
            // The engine is elsewhere: the effect's data block carries the value to it.
            effectParameters->SetCustomData(static_cast<AAX_CTypeID>(message.id), 4, &message.value);
        return;
    }
    // The identifier's text lives in a shared buffer the host's answer may reuse.
    char identifier[16] = {};
    // Copying one byte less than the zeroed buffer holds keeps the text terminated, with at most
    // 15 characters.
    std::strncpy(identifier, AM_AAX_Parameters::makeParameterId(publishedIndex(*r)), sizeof identifier - 1);
    AAX_Result result = AAX_SUCCESS;
    const char* what = "value";
    if (message.kind == Kind::Value)
    {
        // The host works in the range 0 to 1. With a minimum of 20 and a maximum of 220, the value
        // 70 becomes 50 / 200 = 0.25. A range of zero gives 0 instead of a division by zero, and
        // values outside the limits are clamped.
        const float range = r->maxValue - r->minValue;
        const double normalised =
            range == 0.0f ? 0.0 : std::clamp((message.value - r->minValue) / range, 0.0f, 1.0f);
        result = effectParameters->SetParameterNormalizedValue(identifier, normalised);
    }
    else if (message.kind == Kind::GestureBegin)
    {
        what = "touch";
        result = effectParameters->TouchParameter(identifier);
    }
    else if (message.kind == Kind::GestureEnd)
    {
        what = "release";
        result = effectParameters->ReleaseParameter(identifier);
    }
    // The caller gets no result from this method, so a refusal shows up only in the log.
    if (result != AAX_SUCCESS)
        AM_STD::logPrintf("AM_AAX_ViewInterface: the host refused the %s of parameter %s (%d)", what,
                          identifier, static_cast<int>(result));
}

float AM_AAX_ViewInterface::fetchParameterValue(std::int32_t position, bool automatable)
{
    // The engine holds what the host applied; the editor's own value while it is on its way.
    if (editorDoor()) return AM_View_Interface::fetchParameterValue(position, automatable);
    const AM_ParamInfo* r = getParamInfo(position, automatable);
    // Complex parameters have no single number and answer 0; getParameterValueComplex reads those.
    if (!r || position < 0 || r->kindLow() == kParamKind_Complex || !effectParameters) return 0.0f;
    // The position may have been a host number, so the record's own position is worked out again.
    // With the map 2, 1, host number 0 leads to record 2 and thus to data block 2.
    const auto index = static_cast<std::int32_t>(r - records.data());
    float value = 0.0f;
    if (hostVisible(*r))
    {
        double normalised = 0.0;
        // A failed query falls back to 0, which the conversion below turns into the parameter's
        // minimum.
        if (AAX_Failed(effectParameters->GetParameterNormalizedValue(
                AM_AAX_Parameters::makeParameterId(publishedIndex(*r)), &normalised)))
            normalised = 0.0;
        // This reverses the scaling in tellHost: with limits 20 and 220, 0.25 gives 20 + 200 *
        // 0.25 = 70.
        value = r->maxValue == r->minValue
                    ? r->minValue
                    : r->minValue + (r->maxValue - r->minValue) * static_cast<float>(normalised);
    }
    else
    {
        std::uint32_t written = 0;
        effectParameters->GetCustomData(static_cast<AAX_CTypeID>(index), 4, &value, &written);
    }
    return quantizeParameterValue(*r, value);
}

// Returns the parameter's bytes in a buffer shared by all complex parameters. A later call may
// overwrite or move it, so the caller has to use or copy the content before asking again. Null
// means a wrong kind, an unknown position or no capacity.
void* AM_AAX_ViewInterface::getParameterValueComplex(std::int32_t position, bool automatable)
{
    const AM_ParamInfo* r = getParamInfo(position, automatable);
    if (!r || position < 0 || r->kindLow() != kParamKind_Complex || !effectParameters) return nullptr;
    const auto size = static_cast<std::size_t>(std::max(0, static_cast<std::int32_t>(r->maxValue)));
    // Growing clears the whole buffer; a parameter that fits reuses it without clearing.
    if (size > complexBuffer.size()) complexBuffer.assign(size, 0);
    if (complexBuffer.empty()) return nullptr;
    std::uint32_t written = 0;
    effectParameters->GetCustomData(static_cast<AAX_CTypeID>(r - records.data()),
                                    static_cast<std::uint32_t>(complexBuffer.size()), complexBuffer.data(),
                                    &written);
    return complexBuffer.data();
}

// Handles just the click with modifier keys, passing it to the host's container so that the host
// can apply its own click gestures. That action counts as handled even when there is no container
// or record; any other action returns false.
bool AM_AAX_ViewInterface::handleHostParameterAction(std::int32_t position, std::int32_t action)
{
    if (action != kHostClickModifiers) return false;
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
    // AAX_Point takes the vertical size first, so the two arguments change places.
    if (AAX_IViewContainer* container = gui ? gui->GetViewContainer() : nullptr)
        container->SetViewSize(AAX_Point{height, width});
}

void AM_AAX_ViewInterface::presentPresetChanged()
{
    if (const AM_ParamInfo* file = findParameter("PCore", "PFile"))
    {
        // The text is only for the log and may be null. The program name is reported below whether
        // or not the parameter exists.
        const char* text = static_cast<const char*>(getParameterValueComplex(file->ParamID, false));
        AM_STD::logPrintf("AM_AAX_ViewInterface::presentPresetChanged() 1 %s", text ? text : "");
    }
    // Any last dot splits the extension off.
    reportProgramName(kAnyExtension);
}

void AM_AAX_ViewInterface::extern_setParameter(std::int32_t index, float value, std::int32_t, bool notifyHost)
{
    // With a door the editor tick already brings the engine's changes to the controls, so showing
    // them here too would give the display a second source.
    if (editorDoor()) return;
    AM_View_Interface::extern_setParameter(index, &value, notifyHost, false);
}

void AM_AAX_ViewInterface::getProcessDescription(AM_ProcessDescription& out)
{
    // Reading into a local description leaves the caller's one untouched when the effect does not
    // answer.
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

namespace
{
AM_ValueToString::ValueString emptyDisplay()
{
    AM_ValueToString::ValueString s;
    // Printing through a plain string format copies the template literally, including any percent
    // signs, and cuts it to the field's size.
    std::snprintf(s.templ, sizeof s.templ, "%s", AM_ValueToString::kTemplate);
    return s;
}

// A display request for the effect: an empty display record with the usual template.
template <class Request>
Request displayRequest(std::int32_t position, float value, std::int32_t mode)
{
    // Value initialisation clears the fields not set here. Both request types work because they
    // share these member names.
    Request request{};
    request.display = emptyDisplay();
    request.mode = mode;
    request.index = position;
    request.value = value;
    request.hasValue = 1;
    return request;
}
} // namespace

AM_ValueToString::ValueString& AM_AAX_ViewInterface::getCustomParameterDisplay(ValueString& out,
                                                                               std::int32_t position,
                                                                               float value, std::int32_t mode)
{
    auto request = displayRequest<AM_AAX_ValueDisplayRequest>(position, value, mode);
    // The effect writes its answer into the request itself. After a failure a fresh empty display
    // is returned, so nothing half written reaches the caller.
    return out = askDisplay(AM_AAX_Parameters::k_ValueDisplay, position, &request, sizeof request)
                     ? request.display
                     : emptyDisplay();
}

AM_ValueToString::ValueString&
AM_AAX_ViewInterface::getCustomParameterDisplayEx(ValueString& out, std::int32_t position, float value,
                                                  std::int32_t mode, std::int32_t extra)
{
    auto request = displayRequest<AM_AAX_ValueDisplayRequestEx>(position, value, mode);
    // Only the larger request has this field, so it is set after the shared helper has filled the
    // rest.
    request.extra = extra;
    return out = askDisplay(AM_AAX_Parameters::k_ValueDisplayEx, position, &request, sizeof request)
                     ? request.display
                     : emptyDisplay();
}

bool AM_AAX_ViewInterface::askDisplay(std::uint32_t block, std::int32_t position, void* request,
                                      std::uint32_t size)
{
    std::uint32_t written = 0;
    // The position is checked before the effect is asked, so an unknown parameter costs no call.
    return getParamInfo(position, false) && effectParameters &&
           !AAX_Failed(effectParameters->GetCustomData(block, size, request, &written));
}

std::vector<char>& AM_AAX_ViewInterface::getStateInfo(std::vector<char>& out, const char* moduleLongName)
{
    out.clear();
    // The module selection surrounds the read and is taken back afterwards even if the read fails,
    // so it does not leak into the next state call.
    const bool selected = selectModuleForState(moduleLongName);
    std::vector<std::uint8_t> bytes;
    if (readBlock(AM_AAX_Parameters::k_State, bytes))
    {
        AM_STD::logPrintf("State size %d", static_cast<std::int32_t>(bytes.size()));
        out.assign(bytes.begin(), bytes.end());
    }
    if (selected) deselectModuleForState(moduleLongName);
    return out;
}

void AM_AAX_ViewInterface::setStateInfo(const char* bytes, std::int32_t length, const char* moduleLongName,
                                        std::int32_t)
{
    // Missing or empty data leaves both the effect and the controls as they are.
    if (!bytes || length <= 0 || !effectParameters) return;
    const bool selected = selectModuleForState(moduleLongName);
    if (AAX_Failed(effectParameters->SetCustomData(AM_AAX_Parameters::k_State,
                                                   static_cast<std::uint32_t>(length), bytes)))
        AM_STD::logPrintf("AM_AAX_ViewInterface::setStateInfo: the effect refused the state of %d bytes",
                          length);
    if (selected) deselectModuleForState(moduleLongName);
    // Every control shows the loaded value; the editor tick then follows from these.
    constexpr std::uint32_t kNotShown = kParam_DisplayOnly | kParam_Internal;
    // The controls are refreshed after a refusal too, from whatever values the effect then holds.
    // Without a view manager there is nothing to show and the loop ends at once.
    for (std::int32_t p = 0; getViewMan() && p < getNumParameters(); ++p)
    {
        const AM_ParamInfo* r = getParamInfo(p, false);
        if (!r || r->kindLow() == kParamKind_Meter || (r->flags & kNotShown)) continue;
        if (r->kindLow() == kParamKind_Complex)
        {
            // The shared buffer is handed on before the next round can overwrite it. Host
            // notification is off, so showing a loaded value does not count as an edit.
            if (const void* block = getParameterValueComplex(p, false))
                AM_View_Interface::extern_setParameter(p, block, false, false);
        }
        else
        {
            const float v = fetchParameterValue(p, false);
            AM_View_Interface::extern_setParameter(p, &v, false, false);
        }
    }
    if (engine) engine->getEditorDoor().forgetShown();
}
