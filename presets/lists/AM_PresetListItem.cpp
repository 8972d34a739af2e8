/*
 * Turns directory entries and library rows into list items, names them for display and sorts them.
 * Rows pass through fromRow and then makeItems, which gives each record a heap entry of its own; a
 * path from a listing is split by the first constructor. Both ways end in displayNameOf, whose
 * result is stored once and later read by sortKey, so a changed entry needs its displayName set
 * anew. A move leaves the source's entry null, which getFullPath and sortKey check for.
 */
#include "presets/lists/AM_PresetListItem.h"

#include <algorithm>
#include <stdexcept>

#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_LogicalCompare.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"

PresetRecord PresetRecord::fromRow(AM_Presets::PresetInfo&& row)
{
    PresetRecord r;
    // Negative IDs become 0, the value for a row without one; a plain cast would turn -1 into
    // 18446744073709551615.
    r.number = static_cast<std::uint64_t>(std::max<std::int64_t>(row.presetID, 0));
    r.name = std::move(row.name);
    r.extension = std::move(row.extension);
    r.directory = std::move(row.folder);
    r.treePath = std::move(row.storedFolder);
    r.favourite = row.tagID;
    return r;
}

PresetListItem::PresetListItem(std::uint64_t index, const std::filesystem::path& fullPath,
                               std::u16string treePath, PresetFolder* owner)
    : entry(std::make_unique<Entry>()), folder(owner)
{
    entry->number = index;
    entry->name = fullPath.stem().string();
    entry->extension = fullPath.extension().string();
    entry->directory = AM_STD::wideOfPath(fullPath.parent_path());
    entry->treePath = std::move(treePath);
    displayName = displayNameOf(*entry);
}

PresetListItem::PresetListItem(std::unique_ptr<Entry> e, PresetFolder* owner) : entry(std::move(e)), folder(owner)
{
    if (entry) displayName = displayNameOf(*entry);
}

PresetListItem::PresetListItem(PresetListItem&& other) noexcept
    : entry(std::move(other.entry)), displayName(std::move(other.displayName)), folder(other.folder)
{
}

PresetListItem& PresetListItem::operator=(PresetListItem&& other) noexcept
{
    entry = std::move(other.entry);
    displayName = std::move(other.displayName);
    folder = other.folder;
    return *this;
}

std::u16string PresetListItem::getFullPath() const
{
    if (!entry) throw std::logic_error("PresetListItem::getFullPath: the item was moved from");
    std::u16string path = entry->directory;
    // A separator is added only where one is needed: "/p" gives "/p/Pad.fxp" and "/" gives
    // "/Pad.fxp". An empty directory gives the bare file name.
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\' && path.back() != u':') path += u'/';
    return path + AM_STD::utf8ToWideLenient(entry->name + entry->extension);
}

const std::string& PresetListItem::sortKey() const
{
    // The result is a reference, so an item without an entry needs a string that outlives the
    // call.
    static const std::string none;
    if (!displayName.empty()) return displayName;
    return entry ? entry->name : none;
}

std::string PresetListItem::displayNameOf(const Entry& e)
{
    struct Suffix
    {
        const char* extension;
        const char* suffix;
    };
    static constexpr Suffix kSuffixes[] = {
        {".aupreset", " (AU)"}, {".vstpreset", " (VST3)"}, {".fxp", " (VST)"},
        {".nksf", " (NKS)"},    {".nksfx", " (NKSFX)"},    {".tfx", " (TFX)"},
    };
    // Extensions are matched case-sensitively: Pad.fxp becomes "Pad (VST)", but Pad.KPZ matches
    // nothing and is shown as "Pad.KPZ".
    if (e.extension == ".kpz" || e.extension == ".tun") return {};
    for (const auto& s : kSuffixes)
        if (e.extension == s.extension) return e.name + s.suffix;
    return e.name + e.extension;
}

void PresetListItem::sortItems(std::vector<PresetListItem>& items, const PresetKeyComparison& compare)
{
    // Stable, so that equal keys keep the order their listing gave them.
    std::stable_sort(items.begin(), items.end(), [&](const PresetListItem& a, const PresetListItem& b)
                     { return compare(a.sortKey(), b.sortKey()) < 0; });
}

std::vector<PresetListItem> PresetListItem::makeItems(std::vector<Entry>&& entries, PresetFolder* owner,
                                                      const PresetKeyComparison& compare)
{
    std::vector<PresetListItem> items;
    items.reserve(entries.size());
    // The strings are moved out of the records, so the caller's vector keeps its size but not its
    // contents.
    for (auto& e : entries)
        items.emplace_back(std::make_unique<Entry>(std::move(e)), owner);
    if (compare) sortItems(items, compare);
    return items;
}

int compareLogicalLenient(std::string_view a, std::string_view b)
{
    return compareLogicalWide(AM_STD::utf8ToWideLenient(a), AM_STD::utf8ToWideLenient(b));
}
