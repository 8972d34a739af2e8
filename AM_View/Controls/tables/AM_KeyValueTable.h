#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A small ordered table of text keys and text values with an entry limit and a one-line
// text form: entries key>value joined by ':', in byte-wise key order. The two separators
// are escaped with a backslash inside keys and values ('>' first, then ':'); a backslash
// itself is not, so a key or value ending in one does not survive a round trip.
//
// The wire registry keeps its colour map in one (jack key -> colour index) and finds
// orphaned cable chains with another. Malformed entries are logged and skipped. No locks:
// each table belongs to one thread.
class AM_KeyValueTable
{
public:
    explicit AM_KeyValueTable(std::uint32_t maxEntries) : maxEntries(maxEntries) {}

    // An existing key takes the new value; a new key is added only while the table has room.
    void set(const std::string& key, const std::string& value);
    bool contains(const std::string& key) const { return entries.count(key) != 0; }
    // The value of a present key (an empty text for a missing one).
    std::string get(const std::string& key) const;
    std::size_t erase(const std::string& key) { return entries.erase(key); }
    void eraseIfPresent(const std::string& key);
    bool containsValue(const std::string& value) const;
    std::vector<std::string> keys() const;
    // Removes every entry whose value is v, then, to any depth, the entries whose value is
    // a key that went.
    void removeChainTo(const std::string& value);
    std::string toText() const;
    // Replaces the contents with the entries of a text.
    void parse(const std::string& text);
    void clear() { entries.clear(); }
    std::size_t size() const { return entries.size(); }
    std::uint32_t getMaxEntries() const { return maxEntries; }

    // The first position from 1 on where c stands without a backslash before it; -1 when
    // there is none (a c at position 0 never counts).
    static std::int32_t findUnescaped(const std::string& text, char c);

private:
    void parseEntry(const std::string& entry);

    std::map<std::string, std::string> entries;
    std::uint32_t maxEntries;
};
