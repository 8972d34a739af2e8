#pragma once

#include <cstdint>

class AM_ViewMan;

// What a view showing the MIDI assignments keeps to follow the map's file: the file's write
// count it last loaded at. The view polls every kPollTicks timer ticks while it is shown,
// and the preferences send "MIDI_ASSIGN_MAP_CHANGED" with the new count after a write;
// either loads the map again through the view manager, and the view redraws. GUI thread only.
class AM_MidiAssignWatch
{
public:
    static constexpr std::int32_t kPollTicks = 25;

    std::int64_t lastSeen() const { return lastSeenStamp; }
    // Loads the map again when its write count moved since the last load; true when it did.
    bool poll(AM_ViewMan* viewMan);
    // Logs the message under the owner's name; a "MIDI_ASSIGN_MAP_CHANGED" whose count is
    // another than the last seen loads the map again. True when it did.
    bool receiveCom(AM_ViewMan* viewMan, const char* owner, const char* subject, const char* body);

private:
    std::int64_t lastSeenStamp = -1;
};
