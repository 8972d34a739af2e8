/*
 * Decides when the assignment map has to be loaded again, by comparing a write count with the one
 * last seen.
 */
#include "AM_View/Controls/tables/AM_MidiAssignWatch.h"

#include <cstdio>
#include <cstring>

#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_STD_Log.h"

bool AM_MidiAssignWatch::poll(AM_ViewMan* viewMan)
{
    // The initial -1 matches no unsigned count, so the first poll loads.
    if (static_cast<std::int64_t>(AM_MIDIAssign::writeCounter()) == lastSeenStamp) return false;
    if (viewMan) viewMan->loadMidiAssignFile();
    // Read again after the load, so a count that moved meanwhile does not trigger another.
    lastSeenStamp = static_cast<std::int64_t>(AM_MIDIAssign::writeCounter());
    return true;
}

bool AM_MidiAssignWatch::receiveCom(AM_ViewMan* viewMan, const char* owner, const char* subject,
                                    const char* body)
{
    AM_STD::logPrintf("%s::receiveCom: %s %s", owner, subject ? subject : "", body ? body : "");
    if (!subject || std::strcmp(subject, "MIDI_ASSIGN_MAP_CHANGED") != 0) return false;
    std::int32_t stamp = 0;
    if (!body || std::sscanf(body, "%d", &stamp) != 1)
    {
        AM_STD::logPrintf("format error.. will not do anything");
        return false;
    }
    // The counter is unsigned; the message carries it as a signed number.
    const auto seen = static_cast<std::int64_t>(static_cast<std::uint32_t>(stamp));
    // A count already taken by poll is not loaded twice. A body of "-1" stands for 4294967295.
    if (seen == lastSeenStamp) return false;
    if (viewMan) viewMan->loadMidiAssignFile();
    lastSeenStamp = seen;
    return true;
}
