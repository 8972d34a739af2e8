#pragma once

// A per-note value store: up to 64 values keyed by (key, channel, note id), -1 standing
// for "any". New values replace those of the same note; values of single notes that
// were not written for 16 sub-blocks give way when a new one arrives; a value for every
// note (key and id -1) survives until replaced. Fixed storage: safe on the audio thread.

#include <cstdint>

class ExpressionHandler
{
public:
    static constexpr std::int32_t kCapacity = 64;
    static constexpr std::uint64_t kMaxAge = 16; // sub-blocks

    struct Entry
    {
        std::int32_t key;
        std::int32_t channel;
        std::int32_t noteId;
        double value;
        std::uint64_t time; // sub-block time of the last write or read
    };

    void clear() { count = 0; }
    void store(std::int32_t key, std::int32_t channel, std::int32_t noteId, double value, std::uint64_t now);
    // The newest entry that applies to a voice playing (channel, key, noteId), or null;
    // a found entry counts as used at `now`. An empty store (the usual case while no note
    // expression arrives) answers without a call.
    Entry* lookup(std::int32_t channel, std::int32_t key, std::int32_t noteId, std::uint64_t now)
    {
        return count > 0 ? find(channel, key, noteId, now) : nullptr;
    }
    // Removes entries of exactly this note written kMaxAge or more sub-blocks ago.
    std::int32_t purge(std::int32_t key, std::int32_t channel, std::int32_t noteId, std::uint64_t now);

    std::int32_t size() const { return count; }
    const Entry& at(std::int32_t i) const { return entries[i]; }

    static std::uint64_t age(const Entry& e, std::uint64_t now) { return now > e.time ? now - e.time : 0; }

private:
    // lookup's search over the entries.
    Entry* find(std::int32_t channel, std::int32_t key, std::int32_t noteId, std::uint64_t now);
    template <class Drop>
    void removeIf(Drop drop);

    Entry entries[kCapacity] = {};
    std::int32_t count = 0;
};
