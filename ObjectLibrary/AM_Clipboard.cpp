#include "ObjectLibrary/AM_Clipboard.h"

#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_String.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace AM_Clipboard
{

namespace
{

// A file that cannot be opened reads as no bytes at all.
Bytes readWholeFile(const WidePath& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) return {};
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool matches(const Entry& entry, const KeyQuery& query)
{
    if (query.kindFilter && entry.kind != query.kind) return false;
    if (query.promisedFilter && entry.promised != query.promisedValue) return false;
    if (query.formatKeys.empty()) return true;
    for (std::int32_t key : query.formatKeys)
        if (key == entry.formatKey) return true;
    return false;
}

std::shared_ptr<DataProvider> providerOf(const Entry& entry)
{
    if (const auto* provider = std::get_if<std::shared_ptr<DataProvider>>(&entry.value)) return *provider;
    return nullptr;
}

} // namespace

void Item::setBytes(const Bytes& bytes, std::int32_t key)
{
    entries_.push_back({kBytesEntry, key, false, bytes});
}

void Item::setString(const std::string& text, std::int32_t key)
{
    entries_.push_back({kTextEntry, key, false, text});
}

void Item::setString(std::string&& text, std::int32_t key)
{
    entries_.push_back({kTextEntry, key, false, std::move(text)});
}

void Item::setString(const char* text, std::int32_t key)
{
    entries_.push_back({kTextEntry, key, false, std::string(text)});
}

void Item::setPromise(const PathPromise& promise, std::int32_t key)
{
    entries_.push_back({kPathEntry, key, true, promise});
}

void Item::addEntry(Entry entry)
{
    entries_.push_back(std::move(entry));
}

void Item::addSourceTexts(const SourceList& list)
{
    std::int32_t type = 0;
    switch (list.moduleKind())
    {
    case 0:
        type = kPatch;
        break;
    case 2:
        type = kModulePreset;
        break;
    case 4:
        type = kTune;
        break;
    default:
        throw std::runtime_error("unsupported type");
    }
    if (fileTypeTable().at(type).productBound)
    {
        setString(list.productName(), kProduct);
        setString(list.subProductName(), kSubProduct);
    }
    setString(list.shortModuleType(), kShortModuleType);
}

std::optional<std::int32_t> Item::resolveKey(std::optional<std::int32_t> key) const
{
    if (key) return key;
    if (entries_.empty()) return std::nullopt;
    return entries_.front().formatKey;
}

const Entry* Item::firstOf(std::int32_t kind, std::int32_t key) const
{
    for (const auto& entry : entries_)
        if (entry.kind == kind && entry.formatKey == key) return &entry;
    return nullptr;
}

const Entry* Item::findEntry(const KeyQuery& query) const
{
    for (const auto& entry : entries_)
        if (matches(entry, query)) return &entry;
    return nullptr;
}

std::optional<WidePath> Item::getPath(std::optional<std::int32_t> key) const
{
    const auto format = resolveKey(key);
    if (!format) return std::nullopt;
    for (const auto& entry : entries_)
        if (entry.kind == kPathEntry && entry.formatKey == *format && !entry.promised)
            return std::get<WidePath>(entry.value);
    return std::nullopt;
}

std::optional<WidePath> Item::getPromisedPath(const WidePath& folder, std::optional<std::int32_t> key) const
{
    const auto format = resolveKey(key);
    if (!format) return std::nullopt;
    for (const auto& entry : entries_)
    {
        if (entry.kind != kPathEntry || entry.formatKey != *format || !entry.promised) continue;
        if (auto provider = providerOf(entry)) return provider->promisedPath(*this, *format, folder);
        return std::get<PathPromise>(entry.value)(*this, folder);
    }
    return std::nullopt;
}

std::optional<Bytes> Item::getBytes(std::optional<std::int32_t> key, bool readFiles) const
{
    const auto format = resolveKey(key);
    if (!format) return std::nullopt;
    for (const auto& entry : entries_)
    {
        if (entry.formatKey != *format) continue;
        if (entry.kind == kBytesEntry)
        {
            if (!entry.promised) return std::get<Bytes>(entry.value);
            if (auto provider = providerOf(entry)) return provider->bytes(*this, *format);
            return std::get<BytePromise>(entry.value)(*this);
        }
        if (entry.kind == kTextEntry)
        {
            std::optional<std::string> text;
            if (!entry.promised)
                text = std::get<std::string>(entry.value);
            else if (auto provider = providerOf(entry))
                text = provider->text(*this, *format);
            else
                text = std::get<TextPromise>(entry.value)(*this);
            if (text) return Bytes(text->begin(), text->end());
        }
    }
    if (readFiles)
    {
        if (const Entry* path = firstOf(kPathEntry, *format))
            return readWholeFile(std::get<WidePath>(path->value));
    }
    return std::nullopt;
}

std::optional<std::string> Item::getText(std::optional<std::int32_t> key, bool readFiles) const
{
    const auto format = resolveKey(key);
    if (!format) return std::nullopt;
    const bool textType = isTextType(*format);
    for (const auto& entry : entries_)
    {
        if (entry.formatKey != *format) continue;
        if (entry.kind == kTextEntry)
        {
            if (!entry.promised) return std::get<std::string>(entry.value);
            if (auto provider = providerOf(entry)) return provider->text(*this, *format);
            return std::get<TextPromise>(entry.value)(*this);
        }
        if (entry.kind == kBytesEntry)
        {
            if (!textType) return std::nullopt;
            if (!entry.promised)
            {
                const auto& bytes = std::get<Bytes>(entry.value);
                return std::string(bytes.begin(), bytes.end());
            }
            if (auto provider = providerOf(entry)) return provider->text(*this, *format);
            const auto bytes = std::get<BytePromise>(entry.value)(*this);
            if (!bytes) return std::nullopt;
            return std::string(bytes->begin(), bytes->end());
        }
    }
    if (readFiles && textType)
    {
        if (const Entry* path = firstOf(kPathEntry, *format))
        {
            const Bytes bytes = readWholeFile(std::get<WidePath>(path->value));
            return std::string(bytes.begin(), bytes.end());
        }
    }
    return std::nullopt;
}

std::int32_t Item::checkSource(const SourceList& list) const
{
    const auto moduleType = getText(kShortModuleType, true);
    if (!moduleType) return 3;
    const std::string subProduct = getText(kSubProduct, true).value_or(std::string());
    const std::string listType = list.shortModuleType();
    if (listType == "main" && *moduleType == "main")
        return list.matchProductName(subProduct, list.subProductName());
    return list.matchModulePreset(subProduct, list.subProductName(), listType, *moduleType);
}

void Items::add(Item& item)
{
    Item copy;
    static_cast<AM_UserDataMixIn&>(copy) = static_cast<const AM_UserDataMixIn&>(item);
    copy.entries_ = std::move(item.entries_);
    item.entries_.clear();
    items_.push_back(std::move(copy));
    ++revision_;
}

std::vector<std::pair<const Item*, const Entry*>> Items::select(const KeyQuery& query) const
{
    std::vector<std::pair<const Item*, const Entry*>> result;
    for (const auto& item : items_)
        if (const Entry* entry = item.findEntry(query)) result.emplace_back(&item, entry);
    return result;
}

const Item* Items::findFirst(const KeyQuery& query) const
{
    for (const auto& item : items_)
        if (item.findEntry(query)) return &item;
    return nullptr;
}

std::vector<const Item*> Items::filter(const KeyQuery& query) const
{
    std::vector<const Item*> result;
    for (const auto& item : items_)
        if (item.findEntry(query)) result.push_back(&item);
    return result;
}

std::size_t Items::count(const KeyQuery& query) const
{
    std::size_t result = 0;
    for (const auto& item : items_)
        if (item.findEntry(query)) ++result;
    return result;
}

std::vector<WidePath> Items::collectPaths(const KeyQuery& query, const SourceList* list) const
{
    std::vector<WidePath> paths;
    for (const auto& [item, entry] : select(query))
    {
        if (list && item->checkSource(*list) != 0) continue;
        paths.push_back(std::get<WidePath>(entry->value));
    }
    return paths;
}

std::vector<WidePath> Items::collectData(const SourceList& list,
                                          const std::optional<std::vector<std::int32_t>>& keys) const
{
    const std::vector<std::int32_t> formats = keys ? *keys : list.clipboardTypes();
    std::vector<WidePath> paths;
    for (const auto& item : items_)
    {
        for (std::int32_t key : formats)
        {
            if (auto path = item.getPath(key))
            {
                if (item.checkSource(list) == 0) paths.push_back(std::move(*path));
                break;
            }
        }
    }
    return paths;
}

std::optional<std::string> Items::getText(std::int32_t key) const
{
    const Item* chosen = nullptr;
    for (const auto& item : items_)
        if (item.firstOf(kTextEntry, key))
        {
            chosen = &item;
            break;
        }
    if (!chosen)
    {
        for (const auto& item : items_)
            if (item.findEntry(KeyQuery{0, false, {key}, false, false}))
            {
                chosen = &item;
                break;
            }
    }
    if (!chosen) return std::nullopt;
    return chosen->getText(key, true);
}

std::optional<WidePath> Items::getPath(std::int32_t key) const
{
    for (const auto& item : items_)
        if (item.firstOf(kPathEntry, key)) return item.getPath(key);
    return std::nullopt;
}

std::string logText(const std::optional<WidePath>& path)
{
    if (!path) return "[std::nullopt]";
    return AM_STD::wideToUtf8(*path);
}

} // namespace AM_Clipboard
