/*
 * Implements the table on a std::map, whose order fixes the order of the text form. toText escapes
 * the separators and joins the entries; parse cuts the text at unescaped separators first and
 * unescapes each half afterwards, so a separator inside a key or value is not taken for a real
 * one.
 */
#include "AM_View/Controls/tables/AM_KeyValueTable.h"

#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, because the replacement may contain `from`: in
    // "a>b" the '>' at 1 becomes "\>", and the next search starts at 3. Restarting at 1 would loop
    // forever. `from` must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string escaped(std::string text)
{
    replaceAll(text, ">", "\\>");
    replaceAll(text, ":", "\\:");
    return text;
}

std::string unescaped(std::string text)
{
    replaceAll(text, "\\>", ">");
    replaceAll(text, "\\:", ":");
    return text;
}
} // namespace

void AM_KeyValueTable::set(const std::string& key, const std::string& value)
{
    // Looked up before the limit is tested, so a full table still accepts new values for the keys
    // it has.
    if (const auto found = entries.find(key); found != entries.end())
    {
        found->second = value;
        return;
    }
    if (entries.size() >= maxEntries)
    {
        AM_STD::logPrintf("can't add new entry. max size of %d entries reached.",
                          static_cast<int>(maxEntries));
        return;
    }
    entries.emplace(key, value);
}

std::string AM_KeyValueTable::get(const std::string& key) const
{
    const auto found = entries.find(key);
    return found != entries.end() ? found->second : std::string();
}

void AM_KeyValueTable::eraseIfPresent(const std::string& key)
{
    if (contains(key)) erase(key);
}

bool AM_KeyValueTable::containsValue(const std::string& value) const
{
    for (const auto& [k, v] : entries)
        if (v == value) return true;
    return false;
}

std::vector<std::string> AM_KeyValueTable::keys() const
{
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& entry : entries)
        out.push_back(entry.first);
    return out;
}

void AM_KeyValueTable::removeChainTo(const std::string& value)
{
    // Iterative, so a long chain cannot exhaust the stack: every key that goes is itself
    // a value whose entries go next.
    std::vector<std::string> pending{value};
    while (!pending.empty())
    {
        // Copied, since pop_back destroys the element. With a>b and b>c, removing c takes b, then
        // a. Each key queued has just been erased, so entries that form a circle end too.
        const std::string v = pending.back();
        pending.pop_back();
        for (auto it = entries.begin(); it != entries.end();)
        {
            if (it->second != v)
            {
                ++it;
                continue;
            }
            // The key is saved before erase destroys the entry; erase then returns the iterator to
            // go on with.
            pending.push_back(it->first);
            it = entries.erase(it);
        }
    }
}

std::string AM_KeyValueTable::toText() const
{
    std::string out;
    bool first = true;
    for (const auto& [k, v] : entries)
    {
        if (!first) out += ':';
        first = false;
        out += escaped(k) + '>' + escaped(v);
    }
    return out;
}

std::int32_t AM_KeyValueTable::findUnescaped(const std::string& text, char c)
{
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == c && text[i - 1] != '\\') return static_cast<std::int32_t>(i);
    return -1;
}

void AM_KeyValueTable::parse(const std::string& source)
{
    entries.clear();
    std::string text = source;
    for (std::int32_t p = findUnescaped(text, ':'); p >= 0; p = findUnescaped(text, ':'))
    {
        // For "a>1:b>2" the ':' at 3 gives "a>1", and "b>2" is left for the next round or the
        // final call.
        parseEntry(text.substr(0, static_cast<std::size_t>(p)));
        text.erase(0, static_cast<std::size_t>(p) + 1);
        if (text.empty()) return;
    }
    if (!text.empty()) parseEntry(text);
}

void AM_KeyValueTable::parseEntry(const std::string& entry)
{
    const std::int32_t a = findUnescaped(entry, '>');
    if (a < 0)
    {
        AM_STD::logPrintf("parser error: can't find '>' in string %s", entry.c_str());
        return;
    }
    const std::string key = entry.substr(0, static_cast<std::size_t>(a));
    const std::string value = entry.substr(static_cast<std::size_t>(a) + 1);
    if (key.empty() || value.empty())
    {
        AM_STD::logPrintf("error: key or value is empty!");
        return;
    }
    set(unescaped(key), unescaped(value));
}
