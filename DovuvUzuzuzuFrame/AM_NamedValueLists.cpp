/*
 * Keeps one table that writers extend under a mutex while look-ups scan it without locking. A new
 * list is stored first and counted afterwards, so a look-up that trusts the count meets finished
 * entries only.
 */
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace
{
struct Table
{
    std::mutex addMutex; // writers only
    std::array<std::unique_ptr<const AM_NamedValueList>, AM_NamedValueLists::kMaxLists> lists;
    std::atomic<std::int32_t> count{0};
};

Table& table()
{
    static Table t;
    return t;
}
} // namespace

namespace AM_NamedValueLists
{
bool add(AM_NamedValueList list)
{
    Table& t = table();
    std::lock_guard lock(t.addMutex);
    const std::int32_t n = t.count.load(std::memory_order_relaxed);
    if (n >= kMaxLists) return false;
    t.lists[static_cast<std::size_t>(n)] = std::make_unique<const AM_NamedValueList>(std::move(list));
    // Released last and paired with the acquire load in find: slot n is fully visible before the
    // count covers it.
    t.count.store(n + 1, std::memory_order_release);
    return true;
}

const AM_NamedValueList* find(std::string_view group, std::string_view key)
{
    Table& t = table();
    const std::int32_t n = t.count.load(std::memory_order_acquire);
    const AM_NamedValueList* shared = nullptr;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_NamedValueList* list = t.lists[static_cast<std::size_t>(i)].get();
        if (list->key != key) continue;
        if (list->group == group) return list;
        // The first list with an empty group is only remembered, since an exact group match may
        // still follow.
        if (list->group.empty() && !shared) shared = list;
    }
    return shared;
}

void resetForTesting()
{
    Table& t = table();
    std::lock_guard lock(t.addMutex);
    t.count.store(0, std::memory_order_release);
    for (auto& list : t.lists)
        list.reset();
}
} // namespace AM_NamedValueLists
