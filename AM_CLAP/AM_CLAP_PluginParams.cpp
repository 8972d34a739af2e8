// Parameters, remote controls and the editor door's output events of AM_CLAP_Plugin.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
// Bits of the second flag word that open a parameter to host modulation.
constexpr std::uint32_t kModulatable = 1u << 5;
constexpr std::uint32_t kModulatablePerNote = 1u << 6;
// Counts only together with the two bits above: second-word flags of 0xA0 (bits 5 and 7) give
// plain modulation, without per-note or per-channel.
constexpr std::uint32_t kModulatablePerChannel = 1u << 7;
constexpr std::uint32_t kKindList = 0;
constexpr std::uint32_t kKindComplex = 4;
constexpr std::uint32_t kKindStepped = 5;
} // namespace

// Looks up a record by the host's numbering, 0 to count - 1. The INT32_MAX test must come before
// the cast: CLAP_INVALID_ID would become -1, which is below the count and would pass the range
// test. A non-null result also tells the caller that the engine exists.
const AM_ParamInfo* AM_CLAP_Plugin::byHost(clap_id id)
{
    if (!engine || id > static_cast<clap_id>(INT32_MAX)) return nullptr;
    const std::int32_t n = engine->getNumParams(true);
    if (static_cast<std::int32_t>(id) >= n) return nullptr;
    return engine->getParamInfo(static_cast<std::int32_t>(id), true);
}

// The same lookup in the engine's own numbering, which the editor's messages use. The id is signed
// here, so negative values are refused explicitly.
const AM_ParamInfo* AM_CLAP_Plugin::byInternal(std::int32_t id)
{
    if (!engine || id < 0 || id >= engine->getNumParams(false)) return nullptr;
    return engine->getParamInfo(id, false);
}

// Translates one engine record into the host's description. It uses the engine unchecked, so the
// record must come from a successful lookup.
void AM_CLAP_Plugin::fillParamInfo(const AM_ParamInfo& r, clap_param_info_t& info)
{
    // Clearing first matters because the flags below are only ever added with |=.
    info = {};
    info.id = static_cast<clap_id>(r.hostIndex);
    info.cookie = nullptr;
    std::string module;
    const AM_ModuleTableEntry* entry = r.ownerIndex >= 0 ? engine->getModuleInfo(r.ownerIndex) : nullptr;
    if (entry)
        module = shortModuleNames
                     ? std::string(entry->shortName, strnlen(entry->shortName, sizeof entry->shortName))
                     : std::string(entry->longName, strnlen(entry->longName, sizeof entry->longName));
    // strnlen bounds the read, so a name that fills its array without a terminator is still read
    // correctly.
    std::string name(r.longName, strnlen(r.longName, sizeof r.longName));
    // With the prefix on, a parameter "Tune" in a module "Osc" is shown as "Osc/Tune"; without a
    // module entry no stray slash appears.
    if (prefixWithModule && entry) name = module + "/" + name;
    std::snprintf(info.name, sizeof info.name, "%s", name.c_str());
    std::snprintf(info.module, sizeof info.module, "%s", module.c_str());
    info.min_value = r.minValue;
    info.max_value = r.maxValue;
    info.default_value = r.defaultValue;
    const std::uint32_t kind = r.kindLow();
    if (kind == kKindList || kind == kKindStepped) info.flags |= CLAP_PARAM_IS_STEPPED;
    if (r.flags & kParam_Locked) info.flags |= CLAP_PARAM_IS_READONLY;
    // Modulation is nested inside automation: a record with all three modulation bits but no
    // kParam_Automatable is offered for neither.
    if (r.flags & kParam_Automatable)
    {
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
        if (r.flags2 & kModulatable)
        {
            info.flags |= CLAP_PARAM_IS_MODULATABLE;
            if (r.flags2 & kModulatablePerNote)
            {
                info.flags |= CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID | CLAP_PARAM_IS_MODULATABLE_PER_KEY;
                if (r.flags2 & kModulatablePerChannel) info.flags |= CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL;
            }
        }
    }
}

std::uint32_t AM_CLAP_Plugin::paramsCount()
{
    if (!engine) return 0;
    const std::int32_t n = engine->getNumParams(true);
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

bool AM_CLAP_Plugin::paramsInfo(std::uint32_t index, clap_param_info_t* info)
{
    // The host's list index doubles as the parameter id, so one range check serves both.
    const AM_ParamInfo* r = byHost(index);
    if (!r) return false;
    fillParamInfo(*r, *info);
    return true;
}

bool AM_CLAP_Plugin::paramsValue(clap_id id, double* value)
{
    const AM_ParamInfo* r = byHost(id);
    if (!r) return false;
    // The clamp below sorts the two limits first, since std::clamp is undefined when the lower
    // bound exceeds the upper. A record running from 1 to 0 is clamped to 0..1.
    const float v = engine->getParameterValue(static_cast<std::int32_t>(id), true);
    *value = std::clamp(static_cast<double>(v), static_cast<double>(std::min(r->minValue, r->maxValue)),
                        static_cast<double>(std::max(r->minValue, r->maxValue)));
    return true;
}

bool AM_CLAP_Plugin::paramsValueToText(clap_id id, double value, char* buffer, std::uint32_t size)
{
    if (!buffer || size == 0) return false;
    const AM_ParamInfo* r = byHost(id);
    if (!r) return false;
    // No parameter holds an infinity or NaN, so neither has a text; a value past the range
    // shows the end it passed, which is what the parameter would take.
    if (!std::isfinite(value)) return false;
    // std::clamp lets NaN through, which is why the finite test has to come first.
    value = std::clamp(value, static_cast<double>(std::min(r->minValue, r->maxValue)),
                       static_cast<double>(std::max(r->minValue, r->maxValue)));
    // This kind bypasses the engine's text and shows two decimals, so 0.256 reads "0.26".
    if (r->kindLow() == kKindComplex)
        std::snprintf(buffer, size, "%.2f", value);
    else
    {
        const AM_ValueToString::ValueString s =
            engine->getValueString(static_cast<std::int32_t>(id), static_cast<float>(value), true);
        // The engine may reword the number for the host before the unit is added, so hostValueText
        // sees the text without it. A text "-6.0" with unit "dB" ends as "-6.0 dB".
        std::string text = engine->hostValueText(static_cast<std::int32_t>(id), static_cast<float>(value), true,
                                                 std::string(s.text()));
        const std::string unit(s.unitText());
        if (!unit.empty()) text += " " + unit;
        // A text longer than the buffer is cut and still terminated, and the call still succeeds.
        std::snprintf(buffer, size, "%s", text.c_str());
    }
    return true;
}

bool AM_CLAP_Plugin::paramsTextToValue(clap_id id, const char* text, double* value)
{
    // Besides refusing unknown ids, this guards the engine call below. On any failure the caller's
    // value is left untouched.
    if (!byHost(id)) return false;
    const AM_AudioMan::ParsedValue parsed =
        engine->parseValueText(static_cast<std::int32_t>(id), text, true, false);
    if (!parsed.valid || !std::isfinite(parsed.value)) return false;
    *value = parsed.value;
    return true;
}

void AM_CLAP_Plugin::paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (!engine)
    {
        report("AM_CLAP_Plugin::paramsFlush failed because AudioMan is NULL");
        return;
    }
    // A flush from the audio thread is a block without audio: it waits for a load that
    // holds the engine as a block does, its values kept in the intake. A flush from the main
    // thread (an inactive plug-in) opens no block, so it never marks blocks as running, and
    // leaves the ring to the next block: the ring has one consumer, the audio thread.
    std::optional<AM_HostIntake::BlockScope> block;
    // The optional keeps the scope open until the function returns, so it covers the incoming
    // values as well as the editor's output.
    if (onAudioThread()) block.emplace(intake());
    // The editor's changes go out before the host's values are applied. If a load holds the
    // engine, entered is false and they stay in the door for a later drain.
    if (out && block && block->entered) processOutputQueue(out);
    if (!in) return;
    const std::uint32_t n = in->size(in);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // Event types are numbered per space, so the space is checked before the cast. Everything
        // except core parameter values is ignored in a flush.
        const clap_event_header_t* e = in->get(in, i);
        if (e && e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_PARAM_VALUE)
            applyHostParameterValue(*reinterpret_cast<const clap_event_param_value_t*>(e), true);
    }
}

std::uint32_t AM_CLAP_Plugin::remoteControlsCount()
{
    // The product engine describes no remote-control pages.
    return 0;
}

bool AM_CLAP_Plugin::remoteControlsGet(std::uint32_t index, clap_remote_controls_page_t*)
{
    // With a count of zero this is false for every index, and the page is never written.
    return index < remoteControlsCount();
}

AM_EditorDoor& AM_CLAP_Plugin::editorDoor()
{
    // There is no null check here: callers make sure the engine exists first, as paramsFlush does.
    return engine->getEditorDoor();
}

void AM_CLAP_Plugin::processOutputQueue(const clap_output_events_t* out)
{
    bool known = false;
    // The call fills in known before && reads it, so the operand order matters. A host that cannot
    // tell threads apart causes no message, and the drain runs in either case.
    if (!hostSaysAudioThread(known) && known)
        AM_STD::logPrintf("thread-error: this code must be running on the audio thread");
    // A stack adapter that passes each drained message to tellHost with this call's output list,
    // without allocating.
    struct Teller final : AM_EditorDoorSink
    {
        Teller(AM_CLAP_Plugin& p, const clap_output_events_t* o) : plugin(p), out(o) {}
        void tell(const AM_EditorMessage& message) noexcept override { plugin.tellHost(out, message); }
        AM_CLAP_Plugin& plugin;
        const clap_output_events_t* out;
    } teller(*this, out);
    editorDoor().drain(teller);
}

void AM_CLAP_Plugin::tellHost(const clap_output_events_t* out, const AM_EditorMessage& message) noexcept
{
    using Kind = AM_EditorMessage::Kind;
    // Blocks and loads have no event: the host reads a load's values on its rescan.
    if (message.kind != Kind::Value && message.kind != Kind::GestureBegin && message.kind != Kind::GestureEnd)
        return;
    // Messages carry engine ids while the host knows only hostIndex: engine id 12 with hostIndex 3
    // goes out as parameter 3. Parameters that are not automatable or have no host index are
    // dropped silently.
    const AM_ParamInfo* info = byInternal(message.id);
    if (!info || !(info->flags & kParam_Automatable) || info->hostIndex < 0) return;
    const clap_id hostId = static_cast<clap_id>(info->hostIndex);
    if (message.kind == Kind::Value)
    {
        pushParamValue(out, hostId, message.value, 0);
        return;
    }
    const bool begin = message.kind == Kind::GestureBegin;
    clap_event_param_gesture_t g{};
    g.header.size = sizeof g;
    g.header.time = outputEventTime;
    g.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    g.header.type =
        static_cast<std::uint16_t>(begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END);
    g.param_id = hostId;
    // Sent before the list is consulted, so the bookkeeping below never holds an event back from
    // the host.
    pushOut(out, &g.header);
    auto held = std::find(gestureList.begin(), gestureList.end(), hostId);
    if (begin)
    {
        // The list holds each id at most once. When it is full the id is left out, because growing
        // the vector would allocate on the audio thread; the matching end then finds nothing to
        // erase and only logs.
        if (held != gestureList.end())
            AM_RealtimeLog::post("GUI is already holding param %d, won't readd!", static_cast<int>(hostId));
        else if (gestureList.size() < gestureList.capacity())
            gestureList.push_back(hostId);
    }
    else if (held == gestureList.end())
        AM_RealtimeLog::post("GUI wasn't holding param %d anymore, so cannot drop!",
                             static_cast<int>(hostId));
    else
        gestureList.erase(held);
}

void AM_CLAP_Plugin::parameterChanged(std::int32_t id, float value)
{
    // Sends nothing to the host itself. The change goes to the intake, and the overload taking an
    // AM_ParamInfo is the sink side that receives reports for the host's output.
    intake().reportParameterChange(id, value);
}
