/*
 * Counts note-offs under a held pedal and sends them again later. Both event forms go through
 * handle(), which keeps the pedal flags and the counter per key and answers whether the event
 * itself goes on. The two callers differ in how they forward events and released note-offs. The
 * kernel does nothing, because the work happens as events arrive.
 */
#include "DovuvUzuzuzuFrame/AM_MIDI_Hold.h"

#include <cmath>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"

namespace
{
void holdKernel(std::int32_t*, std::int32_t*, CircuitModule*, AM_ProcessRecord*) {}
} // namespace

AM_MIDI_Hold::AM_MIDI_Hold(AM_IAudioObjectEngine* owner, const char* moduleName)
    : AM_AudioObject(owner, moduleName)
{
    numParameters = 0;
    addFlags(kAM_MidiChainMember | kAM_MultiInstance);
}

AM_MIDI_Hold::~AM_MIDI_Hold() = default;

AM_ProcessKernel AM_MIDI_Hold::getProcessFunction(AM_ProcessRecord*)
{
    return holdKernel;
}

void AM_MIDI_Hold::initialise()
{
    // A repeated call changes nothing, so note-offs already counted are not lost.
    if (initialised) return;
    // The cast gives null for another kind of engine, and each pedal then starts as up.
    auto* audioMan = dynamic_cast<AM_AudioMan*>(engine);
    for (std::int32_t c = 0; c < kChannels; ++c)
        sustainDown[c] = audioMan && audioMan->sustainHeld[c] ? 1 : 0;
    std::memset(heldNoteOffs, 0, sizeof heldNoteOffs);
    initialised = 1;
}

template <class Release>
bool AM_MIDI_Hold::handle(std::int32_t type, std::int32_t channel, float key, float value, Release release)
{
    // Events outside the channel range are not the pedal's business.
    if (channel < 0 || channel >= kChannels) return true;
    auto releaseChannel = [&]
    {
        for (std::int32_t k = 0; k < kKeys; ++k)
        {
            // A key struck and let go three times under the pedal has n = 3 and gets three
            // note-offs.
            const std::uint32_t n = heldNoteOffs[channel][k];
            heldNoteOffs[channel][k] = 0;
            for (std::uint32_t i = 0; i < n; ++i)
                release(k);
        }
    };
    switch (type)
    {
    case AMET_Sustain:
        if (value >= 64.0f)
            sustainDown[channel] = 1;
        else
        {
            sustainDown[channel] = 0;
            releaseChannel();
        }
        return true;
    case AMET_AllNotesOff:
        // The pedal flag stays as it is, so later note-offs are still held.
        releaseChannel();
        return true;
    case AMET_Note:
        // A note with value 0 is a note-off. Its key is rounded, so 59.6 counts as 60; a key
        // outside 0 to 127 has no counter and passes on.
        if (value == 0.0f && sustainDown[channel])
        {
            const auto k = static_cast<std::int32_t>(std::floor(key + 0.5f));
            if (k >= 0 && k < kKeys)
            {
                ++heldNoteOffs[channel][k];
                return false;
            }
        }
        return true;
    default:
        return true;
    }
}

bool AM_MIDI_Hold::processEvent(AM_MidiEvent& event, std::uint32_t& time)
{
    const float value = static_cast<float>(event.field2);
    const bool passOn =
        handle(event.type, event.id, event.field1, value,
               [&](std::int32_t key)
               {
                   AM_MidiEvent off;
                   off.setFields(AMET_Note, event.id, static_cast<float>(key), 0.0f, time);
                   // The voices read notes in their field form only: a released
                   // note-off that no link takes as a record goes on as fields,
                   // as the engine hands on every event, or the note never ends.
                   std::uint32_t t = time;
                   if (!forwardEvent(off, t))
                       forwardEventFields(AMET_Note, event.id, static_cast<float>(key), 0.0f, time);
               });
    // A held note-off answers true, since it has been dealt with here.
    return passOn ? forwardEvent(event, time) : true;
}

void AM_MIDI_Hold::processEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                                      std::uint32_t time)
{
    if (handle(type, id, field1, field2,
               [&](std::int32_t key)
               { forwardEventFields(AMET_Note, id, static_cast<float>(key), 0.0f, time); }))
        forwardEventFields(type, id, field1, field2, time);
}
