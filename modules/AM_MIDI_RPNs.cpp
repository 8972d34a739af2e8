#include "modules/AM_MIDI_RPNs.h"

#include <algorithm>
#include <cmath>

#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

AM_MIDI_RPNs::AM_MIDI_RPNs(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObject(owningEngine, moduleName)
{
    numParameters = 0;
    numChannels = 1;
}

AM_MIDI_RPNs::~AM_MIDI_RPNs() = default;

void AM_MIDI_RPNs::followChannel(std::int32_t channel)
{
    if (channel == rpnChannel) return;
    if (rpnLsb != kNullByte && rpnMsb != kNullByte)
        AM_RealtimeLog::post(
            "Warning: MIDI RPN sequence started on channel %d but wasn't yet finished on channel %d", channel,
            rpnChannel);
    rpnLsb = rpnMsb = dataLsb = dataMsb = kNone;
    rpnChannel = channel;
}

bool AM_MIDI_RPNs::receiveEvent(AM_MidiEvent& event, std::uint32_t&)
{
    if (event.type != AMET_Controller) return false;
    const auto number = static_cast<std::int32_t>(event.field1);
    // A data byte: out-of-range controller values are limited to seven bits, so the
    // parameter number never takes a shifted negative or oversized byte.
    const double scaled = std::floor(event.value * 127.0 + 0.5);
    const auto v = static_cast<std::int32_t>(std::clamp(scaled, 0.0, 127.0));
    switch (number)
    {
    case 101:
        followChannel(event.channel);
        rpnMsb = v;
        AM_RealtimeLog::post("RPN_MSB %d", v);
        break;
    case 100:
        followChannel(event.channel);
        rpnLsb = v;
        AM_RealtimeLog::post("RPN_LSB %d", v);
        break;
    case 6:
        if (isNullRpn()) break;
        followChannel(event.channel);
        dataMsb = v;
        AM_RealtimeLog::post("Value_MSB %d", v);
        send();
        break;
    case 38:
        if (isNullRpn()) break;
        followChannel(event.channel);
        dataLsb = v;
        AM_RealtimeLog::post("Value_LSB %d", v);
        send();
        break;
    default:
        break;
    }
    return false;
}

void AM_MIDI_RPNs::send()
{
    // Only pitch-bend sensitivity is served; a cleared selection (-1) is no RPN 0.
    if (rpnMsb != 0 || rpnLsb != 0) return;
    if (dataMsb == kNone && dataLsb == kNone) return;
    float range = dataMsb == kNone ? 0.0f : static_cast<float>(dataMsb);
    if (dataLsb >= 0) range += static_cast<float>(dataLsb) * 0.01f; // the LSB counts cents
    pitchBendRange = range;

    AM_MidiEvent out;
    out.type = AMET_MPE_PitchBendRange;
    out.id = rpnChannel;
    out.channel = rpnChannel;
    out.field1 = range;
    // The voice circuit reads the range from the value of the field form: a value of 0
    // there would set its "MPE" bend range to nothing.
    out.field2 = range;
    out.value = static_cast<double>(range);
    out.timestamp = 0;
    AM_RealtimeLog::post("AM_MIDI_RPNs sends Pitch Bend Range %f on channel %d", static_cast<double>(range),
                         rpnChannel);
    std::uint32_t time = 0;
    if (!forwardEvent(out, time)) forwardEventFields(out.type, out.id, out.field1, out.field2, 0);
}
