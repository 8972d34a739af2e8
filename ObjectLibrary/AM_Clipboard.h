#pragma once

// What the editor copies, pastes, drags and drops: a list of items, each one thing being
// transferred (a preset, a module preset, a tuning, a file). An item carries typed entries
// under format keys of the file-type table: file paths, bytes and texts, each held
// directly or produced on demand by a promise when the receiver asks for it. The system
// clipboard and drag-and-drop layers fill and read these items; promises run on the GUI
// thread during paste and drop or inside the drag loop.

#include "ObjectLibrary/AM_UserDataMixIn.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace AM_Clipboard
{

using WidePath = std::u16string;
using Bytes = std::vector<std::uint8_t>;

class Item;

// Produces entry values on demand; shared by the entries that use it.
class DataProvider
{
public:
    virtual ~DataProvider() = default;
    virtual std::optional<WidePath> promisedPath(const Item& item, std::int32_t key,
                                                 const WidePath& folder) = 0;
    virtual std::optional<Bytes> bytes(const Item& item, std::int32_t key) = 0;
    virtual std::optional<std::string> text(const Item& item, std::int32_t key) = 0;
};

// Writes the file into the folder and returns its path.
using PathPromise = std::function<std::optional<WidePath>(const Item& item, const WidePath& folder)>;
using TextPromise = std::function<std::optional<std::string>(const Item& item)>;
using BytePromise = std::function<std::optional<Bytes>(const Item& item)>;

enum EntryKind : std::int32_t
{
    kPathEntry = 1,
    kBytesEntry = 2,
    kTextEntry = 3,
};

using EntryValue = std::variant<WidePath, Bytes, std::string, std::shared_ptr<DataProvider>, PathPromise,
                                TextPromise, BytePromise>;

struct Entry
{
    std::int32_t kind = 0;
    std::int32_t formatKey = 0;
    bool promised = false;
    EntryValue value;
};

struct KeyQuery
{
    std::int32_t kind = 0;
    bool kindFilter = false;
    std::vector<std::int32_t> formatKeys; // empty: every key
    bool promisedValue = false;
    bool promisedFilter = false;
};

// What the clipboard needs to know of a module preset list (the list belongs to the preset
// browser) and of the preset library's product matching.
class SourceList
{
public:
    virtual ~SourceList() = default;
    // 0 patches, 2 module presets, 4 tunings.
    virtual std::int32_t moduleKind() const = 0;
    virtual std::string shortModuleType() const = 0;
    virtual std::string productName() const = 0;
    virtual std::string subProductName() const = 0;
    // The format keys the list accepts.
    virtual std::vector<std::int32_t> clipboardTypes() const = 0;
    // 0 when equal or an accepted alias.
    virtual std::int32_t matchProductName(const std::string& itemSubProduct,
                                          const std::string& listSubProduct) const = 0;
    // 0 when a module preset of the item's product and type may go into the list's module.
    virtual std::int32_t matchModulePreset(const std::string& itemSubProduct,
                                           const std::string& listSubProduct,
                                           const std::string& listModuleType,
                                           const std::string& itemModuleType) const = 0;
};

class Item : public AM_UserDataMixIn
{
public:
    ~Item() override = default;

    // Each call appends an entry; none replaces an entry of the same key.
    void setBytes(const Bytes& bytes, std::int32_t key);
    void setString(const std::string& text, std::int32_t key);
    void setString(std::string&& text, std::int32_t key);
    void setString(const char* text, std::int32_t key);
    void setPromise(const PathPromise& promise, std::int32_t key);
    void addEntry(Entry entry);
    // The product, sub-product and module-type texts that tell where the list's items come from.
    void addSourceTexts(const SourceList& list);

    // Without a key, the key of the first entry is used.
    const Entry* findEntry(const KeyQuery& query) const;
    std::optional<WidePath> getPath(std::optional<std::int32_t> key = std::nullopt) const;
    std::optional<WidePath> getPromisedPath(const WidePath& folder,
                                            std::optional<std::int32_t> key = std::nullopt) const;
    std::optional<Bytes> getBytes(std::optional<std::int32_t> key = std::nullopt,
                                  bool readFiles = false) const;
    std::optional<std::string> getText(std::optional<std::int32_t> key = std::nullopt,
                                       bool readFiles = false) const;
    // 0 when the item may be pasted into the list.
    std::int32_t checkSource(const SourceList& list) const;

    const std::vector<Entry>& entries() const { return entries_; }

private:
    friend class Items;
    std::optional<std::int32_t> resolveKey(std::optional<std::int32_t> key) const;
    const Entry* firstOf(std::int32_t kind, std::int32_t key) const;

    std::vector<Entry> entries_;
};

// An item list with the revision counter that every addition raises.
class Items
{
public:
    // Appends a copy of the item's user data with the item's entries moved out of it.
    void add(Item& item);
    void add(Item&& item) { add(item); }

    // For each item in order, its first matching entry.
    std::vector<std::pair<const Item*, const Entry*>> select(const KeyQuery& query) const;
    const Item* findFirst(const KeyQuery& query) const;
    std::vector<const Item*> filter(const KeyQuery& query) const;
    std::size_t count(const KeyQuery& query) const;
    // The paths of the first matching entries, leaving out items the list would refuse.
    std::vector<WidePath> collectPaths(const KeyQuery& query, const SourceList* list) const;
    // One path per item the list accepts, under the first of the keys the item has a path for.
    std::vector<WidePath>
    collectData(const SourceList& list,
                 const std::optional<std::vector<std::int32_t>>& keys = std::nullopt) const;
    std::optional<std::string> getText(std::int32_t key) const;
    std::optional<WidePath> getPath(std::int32_t key) const;

    const std::vector<Item>& items() const { return items_; }
    std::uint64_t revision() const { return revision_; }
    void clear()
    {
        items_.clear();
        ++revision_;
    }

private:
    std::vector<Item> items_;
    std::uint64_t revision_ = 0;
};

// Log form of an optional path: its text, or "[std::nullopt]" when there is none.
std::string logText(const std::optional<WidePath>& path);

} // namespace AM_Clipboard
