/*
 * Keeps two fixed tables for the whole process, product records and shared preferences objects, in
 * one static created on first use. Engines count in through countInstance and out through
 * releaseInstance. A record keeps its id after the last release, so the same product finds its old
 * record again.
 */
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"

#include <array>

#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"

namespace
{
struct Tables
{
    std::array<AM_InstanceRec, AM_InstanceRecs::kMaxRecords> records{};
    std::array<AM_PreferencesAudio*, AM_InstanceRecs::kMaxPreferences> preferences{};

    // The members still exist while this body runs, so destroyPreferences can reach both tables
    // through tables().
    ~Tables() { AM_InstanceRecs::destroyPreferences(); }
};

Tables& tables()
{
    static Tables t;
    return t;
}
} // namespace

namespace AM_InstanceRecs
{
AM_InstanceRec* records()
{
    return tables().records.data();
}

AM_InstanceRec* find(std::uint32_t pluginId)
{
    for (AM_InstanceRec& r : tables().records)
        if (r.pluginId != 0 && r.pluginId == pluginId) return &r;
    return nullptr;
}

AM_InstanceRec* countInstance(std::uint32_t pluginId)
{
    if (pluginId == 0) return nullptr;
    if (AM_InstanceRec* r = find(pluginId))
    {
        ++r->instanceCount;
        return r;
    }
    for (AM_InstanceRec& r : tables().records)
        if (r.pluginId == 0)
        {
            r.pluginId = pluginId;
            r.instanceCount = 1;
            return &r;
        }
    return nullptr;
}

std::int32_t releaseInstance(std::uint32_t pluginId)
{
    AM_InstanceRec* r = find(pluginId);
    if (!r) return 0;
    const std::int32_t before = r->instanceCount;
    r->instanceCount = before - 1;
    // A count of 1 drops to 0 here and the shared data goes; a count of 2 drops to 1 and keeps it.
    if (before == 1)
    {
        r->customParamTable.reset();
        r->bankFolders.clear();
        r->midiPrograms.reset();
    }
    return before;
}

AM_PreferencesAudio** preferenceSlots()
{
    return tables().preferences.data();
}

void destroyPreferences()
{
    for (AM_PreferencesAudio*& p : tables().preferences)
    {
        delete p;
        p = nullptr;
    }
    // Records hold plain pointers to the objects just deleted, so these are cleared too.
    for (AM_InstanceRec& r : tables().records)
        r.preferences = nullptr;
}

void resetForTesting()
{
    destroyPreferences();
    for (AM_InstanceRec& r : tables().records)
        r = AM_InstanceRec{};
}
} // namespace AM_InstanceRecs
