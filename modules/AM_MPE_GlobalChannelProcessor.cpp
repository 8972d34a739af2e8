/*
 * Sits in an event chain and treats channel 0 as the global channel and channels from 1 up as
 * members. While Status is On, processEvent passes events through transform, which turns member
 * pitch bend, pressure and timbre into per-note events and copies global controls to the member
 * channels. What is not consumed is forwarded, and with Status Off everything is. The bend range
 * comes from a range event, a preference or a default, and resetMemberChannels sends neutral
 * values when the mode changes or the chain restarts.
 */
#include "modules/AM_MPE_GlobalChannelProcessor.h"

#include <algorithm>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Built once and shared by all instances; getValueNames calls the function stored in this record.
const AM_ParamInfo& statusInfo()
{
    static const AM_ParamInfo record = []
    {
        AM_ParamInfo r;
        AM_ParamInfo::init(r, "Status", "Status", kParamKind_Int, 0.0f, 1.0f, 0.0f, kUnit_Generic);
        r.flags = 0x8080;
        r.storageKind = kParamStorage_ParameterBlock;
        r.valueNames = [](std::int32_t, const AM_Name32** table) -> std::int32_t
        {
            static const AM_Name32 names[2] = {AM_Name32("Off"), AM_Name32("On")};
            if (table) *table = names;
            return 2;
        };
        return r;
    }();
    return record;
}

// Selects the global events that are repeated on the member channels. Notes are not among them,
// since one key would otherwise start a note on every member.
bool copiedToMembers(const AM_MidiEvent& e)
{
    switch (e.type)
    {
    case AMET_PitchBend:
        return true;
    case AMET_Pressure:
        return e.key == -1; // channel pressure only
    case AMET_Controller:
    case AMET_ModWheel:
    case AMET_AllNotesOff:
    case AMET_Sustain:
    case AMET_ControlA:
    case AMET_ControlB:
    case AMET_ControlC:
    case AMET_ControlD:
    case AMET_MPE_Timbre:
        return true;
    default:
        return false;
    }
}
} // namespace

AM_MPE_GlobalChannelProcessor::AM_MPE_GlobalChannelProcessor(AM_IAudioObjectEngine* owningEngine,
                                                             const char* moduleName)
    : AM_AudioObject(owningEngine, moduleName)
{
    numParameters = 1;
    numChannels = 1;
}

AM_MPE_GlobalChannelProcessor::~AM_MPE_GlobalChannelProcessor() = default;

AM_AudioMan* AM_MPE_GlobalChannelProcessor::audioMan() const
{
    return dynamic_cast<AM_AudioMan*>(engine);
}

// A range received by MIDI wins over the preference, and the preference over the built-in default.
float AM_MPE_GlobalChannelProcessor::lookupPitchBendRange(AM_AudioMan* e)
{
    if (!e) return kDefaultPitchBendRange;
    if (e->mpeRangeFromMidi) return e->mpePitchBendRange;
    if (const AudioPrefEnum* pref = e->getPreference("MPE Pitch Bend Range"))
        return static_cast<float>(pref->number);
    return kDefaultPitchBendRange;
}

bool AM_MPE_GlobalChannelProcessor::timbreIsBipolar(AM_AudioMan* e)
{
    const AudioPrefEnum* pref = e ? e->getPreference("MPE Timbre Polarity") : nullptr;
    // Without an engine or the preference, timbre counts as unipolar and rests at 0.
    return pref && pref->number != 0;
}

void AM_MPE_GlobalChannelProcessor::update()
{
    AM_AudioMan* e = audioMan();
    pitchBendRange = lookupPitchBendRange(e);
    // Both ids are cleared first and later set only as a pair, so transform need test just the
    // controller id.
    timbreControllerId = timbreTargetId = -1;
    if (!e) return;
    // The timbre controller belongs to the voice circuit; engines that keep it with the
    // core parameters offer it there. Looked up quietly: one of the two has none.
    auto find = [e](AM_AudioObject* m, const char* parameter) -> std::int32_t
    {
        for (std::int32_t k = 0; k < m->numParameters; ++k)
            if (const AM_ParamInfo* info = m->getLocalParameterInfo(k);
                info && nameMatches(info->shortName, sizeof info->shortName, info->hasAlias != 0, parameter))
                return e->findParameterIndex(m->getModuleIndex(), k);
        return -1;
    };
    for (const char* owner : {"VCC", "PCore"})
    {
        AM_AudioObject* m = e->findModuleByName(owner);
        if (!m) continue;
        const std::int32_t controller = find(m, "MPE_CC");
        const std::int32_t target = find(m, "MPE_Tgt");
        // A module that offers only one of the two parameters is passed over, so the ids never
        // come from different modules.
        if (controller >= 0 && target >= 0)
        {
            timbreControllerId = controller;
            timbreTargetId = target;
            return;
        }
    }
}

const AM_ParamInfo* AM_MPE_GlobalChannelProcessor::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex == 0 ? &statusInfo() : nullptr;
}

std::int32_t AM_MPE_GlobalChannelProcessor::getValueNames(std::int32_t localIndex, const AM_Name32** table)
{
    if (localIndex != 0) return 0;
    return statusInfo().valueNames(0, table);
}

void* AM_MPE_GlobalChannelProcessor::getParameterPointer(std::int32_t localIndex)
{
    if (localIndex != 0) return nullptr;
    // Until the block is assigned the value lives in ownStatus; status() makes the same choice.
    return parameterBlock ? static_cast<void*>(parameterBlock) : static_cast<void*>(&ownStatus);
}

std::int32_t AM_MPE_GlobalChannelProcessor::status() const
{
    return parameterBlock ? *reinterpret_cast<const std::int32_t*>(parameterBlock) : ownStatus;
}

void AM_MPE_GlobalChannelProcessor::parameterChanged(AM_ParameterUpdate& change)
{
    if (change.localIndex != 0) return;
    // The neutral values go out only on a real change between Off and On, so repeated writes of
    // the same value do not disturb sounding notes. The active flag holds the last known mode.
    if (change.value == 0.0f && active)
    {
        resetMemberChannels();
        active = false;
    }
    else if (change.value == 1.0f && !active)
    {
        resetMemberChannels();
        active = true;
    }
}

void AM_MPE_GlobalChannelProcessor::reset()
{
    if (active) resetMemberChannels();
}

void AM_MPE_GlobalChannelProcessor::send(AM_MidiEvent& event, std::uint32_t time)
{
    // Works on a copy of the time, so that the field form still gets the original one if
    // forwardEvent changes its argument.
    std::uint32_t t = time;
    // The field form is the fallback for when forwardEvent returns false.
    if (!forwardEvent(event, t)) forwardEventFields(event.type, event.id, event.field1, event.field2, time);
}

void AM_MPE_GlobalChannelProcessor::sendPerNoteCopy(const AM_MidiEvent& event, double scale,
                                                    std::uint32_t time)
{
    AM_MidiEvent copy = event;
    // The first field now carries the key in place of what the channel event had there. Only value
    // is scaled; field2 is copied as it was.
    copy.field1 = static_cast<float>(event.key);
    copy.value = scale * event.value;
    copy.type = event.type == AMET_PitchBend  ? AMET_MPE_PitchBend
                : event.type == AMET_Pressure ? AMET_MPE_Pressure
                                              : AMET_MPE_Timbre;
    send(copy, time);
}

// Returns true when the event is used up and must not be forwarded. It does not look at Status,
// which lets resetMemberChannels use it while the mode is being switched off.
bool AM_MPE_GlobalChannelProcessor::transform(AM_MidiEvent& e, std::uint32_t& time)
{
    const bool member = e.channel >= 1;
    if (member && e.type == AMET_PitchBend)
    {
        AM_AudioMan* owner = audioMan();
        // The range is looked up for each bend, so a new range or preference applies without
        // another update(). The stored member serves when the engine is no AM_AudioMan.
        const float range = owner ? lookupPitchBendRange(owner) : pitchBendRange;
        // The factor is 1/64 of the range: with a range of 48, a full bend of 1.0 is sent as 0.75.
        sendPerNoteCopy(e, static_cast<double>(range) * 0.015625, time);
        return true;
    }
    if (member && (e.type == AMET_Pressure || e.type == AMET_ControlA))
    {
        sendPerNoteCopy(e, 1.0, time);
        return true;
    }
    if (member && e.type == AMET_Controller && timbreControllerId >= 0 && engine)
    {
        const auto cc = static_cast<std::int32_t>(engine->getParameterValue(timbreControllerId, false));
        if (static_cast<std::int32_t>(e.field1) == cc)
        {
            const auto target = static_cast<std::int32_t>(engine->getParameterValue(timbreTargetId, false));
            // Target 0 swallows the controller and sends nothing. Other targets are sent one
            // lower, so 3 becomes 2 in field1.
            if (target == 0) return true;
            AM_MidiEvent timbre = e;
            timbre.type = AMET_MPE_Timbre;
            timbre.field1 = static_cast<float>(target - 1);
            // value is taken from the limited field2, so both forms of the event carry the same
            // number.
            timbre.field2 = std::clamp(e.field2, 0.0f, 1.0f);
            timbre.value = static_cast<double>(timbre.field2);
            send(timbre, time);
            return true;
        }
    }
    if (e.channel != 0 || !copiedToMembers(e)) return false;
    // The copies skip the per-note conversion and keep their plain type. Returning false
    // afterwards lets processEvent forward the channel 0 original as well.
    for (std::int32_t m = 1; m <= kMemberChannels; ++m)
    {
        AM_MidiEvent copy = e;
        copy.id = m;
        copy.channel = m;
        // The four control types go out in field form directly. The comparison relies on
        // AMET_ControlA to AMET_ControlD being contiguous enum values.
        if (e.type >= AMET_ControlA && e.type <= AMET_ControlD)
            forwardEventFields(copy.type, m, copy.field1, copy.field2, time);
        else
            send(copy, time);
    }
    return false;
}

bool AM_MPE_GlobalChannelProcessor::processEvent(AM_MidiEvent& e, std::uint32_t& time)
{
    // Handled before the Status test, so a range that arrives while the mode is Off is already
    // known when it is switched on. The event itself still travels on.
    if (e.type == AMET_MPE_PitchBendRange && e.channel >= 0)
    {
        pitchBendRange = static_cast<float>(e.value);
        // A range of 0 is kept in this module but not given to the engine, where it would override
        // the preference and flatten every member bend.
        if (e.value > 0.0)
            if (AM_AudioMan* owner = audioMan())
            {
                owner->mpePitchBendRange = pitchBendRange;
                owner->mpeRangeFromMidi = 1;
            }
        AM_RealtimeLog::post("AM_MPE_GlobalChannelProcessor MPE Member Channel Pitchbend set to %f semitones",
                             e.value);
    }
    if (status() == 1)
    {
        // Follows the status cell even if parameterChanged has not reported it, so that a later
        // switch to Off still resets the members.
        active = true;
        bool consumed = transform(e, time);
        // These member events stop here even when transform did not convert them: a controller on
        // channel 3 that is not the timbre controller goes no further, while member notes do.
        if (e.channel > 0 && (e.type == AMET_Controller || e.type == AMET_ModWheel ||
                              e.type == AMET_Pressure || e.type == AMET_Sustain))
            consumed = true;
        if (consumed) return true;
    }
    return forwardEvent(e, time);
}

void AM_MPE_GlobalChannelProcessor::resetMemberChannels()
{
    std::uint32_t time = 0;
    auto neutral = [](std::int32_t type, std::int32_t channel, float position, float value)
    {
        AM_MidiEvent e;
        e.type = type;
        e.id = channel;
        e.channel = channel;
        e.field1 = position;
        e.field2 = value;
        e.value = static_cast<double>(value);
        e.timestamp = 0;
        // Key -1 marks the pressure event as channel pressure; with a key number copiedToMembers
        // would refuse it.
        e.key = -1;
        e.noteId = -1;
        return e;
    };
    // Sent as channel 0 events, these fan out in transform to every member in their plain types.
    // The return value is ignored, so channel 0 itself gets no neutral event.
    for (std::int32_t type :
         {AMET_Pressure, AMET_ControlA, AMET_PitchBend, AMET_ControlB, AMET_Sustain, AMET_ModWheel})
    {
        AM_MidiEvent e = neutral(type, 0, 0.0f, 0.0f);
        transform(e, time);
    }
    // A bipolar timbre rests in the middle of its range, so 0 would push it fully to one side.
    const float timbreRest = timbreIsBipolar(audioMan()) ? 0.5f : 0.0f;
    // The second pass uses member channels, so transform turns these three into the per-note
    // types, which the plain copies above do not reset.
    for (std::int32_t m = 1; m <= kMemberChannels; ++m)
    {
        AM_MidiEvent pressure = neutral(AMET_Pressure, m, static_cast<float>(m), 0.0f);
        transform(pressure, time);
        AM_MidiEvent timbre = neutral(AMET_ControlA, m, 0.0f, timbreRest);
        transform(timbre, time);
        AM_MidiEvent bend = neutral(AMET_PitchBend, m, 0.0f, 0.0f);
        transform(bend, time);
    }
}
