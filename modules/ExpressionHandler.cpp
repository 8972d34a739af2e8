/*
 * Keeps values in an array in the order they were stored. store drops replaced and expired entries
 * before appending, so find can scan from the back and return the newest match. Both stamp an
 * entry's time, which expiry, eviction and purge then read.
 */
#include "modules/ExpressionHandler.h"

#include "ObjectLibrary/AM_STD_Log.h"

template <class Drop>
void ExpressionHandler::removeIf(Drop drop)
{
    // Compacts in place: kept never passes i, so drop sees each entry unmodified, with its
    // original index, and survivors keep their order.
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (!drop(entries[i], i)) entries[kept++] = entries[i];
    count = kept;
}

void ExpressionHandler::store(std::int32_t key, std::int32_t channel, std::int32_t noteId, double value,
                              std::uint64_t now)
{
    if (key == -1 && channel == -1 && noteId == -1)
        count = 0;
    else
        removeIf(
            [&](const Entry& e, std::int32_t)
            {
                if (noteId != -1 && e.noteId == noteId) return true;
                if (e.key == key && e.channel == channel) return true;
                const bool global = e.key == -1 && e.noteId == -1;
                // An age of exactly 16 survives here, while purge already removes it.
                return !global && age(e, now) > kMaxAge;
            });
    if (count == kCapacity)
    {
        // find refreshes times, so the least recently used entry need not be at index 0.
        std::int32_t oldest = 0;
        for (std::int32_t i = 1; i < count; ++i)
            if (entries[i].time < entries[oldest].time) oldest = i;
        removeIf([oldest](const Entry&, std::int32_t i) { return i == oldest; });
    }
    entries[count++] = {key, channel, noteId, value, now};
}

ExpressionHandler::Entry* ExpressionHandler::find(std::int32_t channel, std::int32_t key,
                                                  std::int32_t noteId, std::uint64_t now)
{
    for (std::int32_t i = count - 1; i >= 0; --i)
    {
        Entry& e = entries[i];
        // An entry with a note id matches on that id alone; otherwise key 60, channel -1 fits key
        // 60 on every channel.
        const bool match = e.noteId == -1
                               ? (e.channel == -1 || e.channel == channel) && (e.key == -1 || e.key == key)
                               : e.noteId == noteId;
        if (!match) continue;
        e.time = now;
        return &e;
    }
    return nullptr;
}

std::int32_t ExpressionHandler::purge(std::int32_t key, std::int32_t channel, std::int32_t noteId,
                                      std::uint64_t now)
{
    const std::int32_t before = count;
    removeIf(
        [&](const Entry& e, std::int32_t position)
        {
            // Here -1 is compared literally, not as a wildcard.
            if (e.key != key || e.channel != channel || e.noteId != noteId || age(e, now) < kMaxAge)
                return false;
            AM_STD::logPrintf("purging %d event because it wasn't set ina while and requested for purge",
                              position);
            return true;
        });
    return before - count;
}
