// The parameter manager's state exchange: snapshots, complex chunks, meters, the host
// list and the complex-update queue.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/CustomParamTable.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
std::uint32_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}
std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
constexpr std::uint32_t kSnapshotSkip = kParam_Hidden | kParam_DisplayOnly | kParam_InstanceSetting;
constexpr std::uint32_t kProgramRecord = 0xFFFF;
constexpr std::uint32_t kFirstReserved = 0xFFF1;
} // namespace

void AM_ParaMan::setSnapshotCapacity(std::int32_t capacity)
{
    if (snapshot) AM_MemoryRecord::free(snapshot, __FILE__, __LINE__);
    snapshotCapacity = std::max(capacity, 0);
    // The reported length runs up to 20 bytes past the last record; those bytes exist and are zero.
    const auto bytes = static_cast<std::size_t>(snapshotCapacity) + 32;
    snapshot = static_cast<std::uint8_t*>(AM_MemoryRecord::alloc(bytes, __FILE__, __LINE__));
    std::memset(snapshot, 0, bytes);
}

const std::uint8_t* AM_ParaMan::getStateSnapshot(std::int32_t* outLength)
{
    if (!snapshot) setSnapshotCapacity(kSnapshotCapacity);
    std::memset(snapshot, 0, static_cast<std::size_t>(snapshotCapacity) + 32);
    std::int64_t room = static_cast<std::int64_t>(snapshotCapacity) - 8;
    std::int32_t position = 0;
    if (room > 4)
    {
        put16(snapshot, 4);
        put16(snapshot + 2, kProgramRecord);
        AM_CoreProcessCells* proc = paraEngine ? paraEngine->getCoreProcessCells() : nullptr;
        put32(snapshot + 4, static_cast<std::uint32_t>(proc ? proc->programNumber : program));
        position = 8;
        room = static_cast<std::int64_t>(snapshotCapacity) - 16;
    }
    std::int32_t lastModule = -0x7FFFFFFF;
    bool running = true;
    for (std::int32_t id = 0; id < numParams && records; ++id)
    {
        const AM_ParamInfo& info = records[id];
        if (info.kind == kParamKind_Meter || (info.flags & kSnapshotSkip)) continue;
        if (info.ownerIndex != lastModule)
        {
            lastModule = info.ownerIndex;
            if (AM_AudioObject* m = moduleOf(info)) running = m->isActive(m->getModuleIndex());
        }
        if (!running) continue;
        const std::uint32_t kind = info.kindLow();
        if (kind == kParamKind_Int || kind == kParamKind_Float || kind == kParamKind_XYAxis ||
            kind == kParamKind_ParamRef)
        {
            if (room <= 4) continue;
            const float v = kind == kParamKind_Int ? AM_SharedCell::load(values[id]) : getParamValue(id);
            put16(snapshot + position, 4);
            put16(snapshot + position + 2, static_cast<std::uint32_t>(id));
            std::memcpy(snapshot + position + 4, &v, 4);
            position += 8;
            room -= 8;
            snapshot[position] = snapshot[position + 1] = 0;
        }
        else if (kind == kParamKind_Complex)
        {
            const auto capacity = static_cast<std::int32_t>(info.maxValue);
            if (capacity <= 0 || capacity > 0xFFFF || capacity >= room) continue;
            const std::int32_t padded = (capacity + 3) & ~3;
            put16(snapshot + position, static_cast<std::uint32_t>(capacity));
            put16(snapshot + position + 2, static_cast<std::uint32_t>(id));
            if (const void* block = paraEngine ? paraEngine->getParameterValueComplex(id) : nullptr)
                std::memcpy(snapshot + position + 4, block, static_cast<std::size_t>(capacity));
            position += 4 + padded;
            room -= 4 + padded;
            snapshot[position] = snapshot[position + 1] = 0;
        }
    }
    if (outLength) *outLength = (position | 3) + 17;
    return snapshot;
}

void AM_ParaMan::setStateSnapshot(const std::uint8_t* buffer, std::int32_t length)
{
    notifyBoss(kMsgToAll, kMsg_PresetRead, 0, nullptr);
    const bool wasLoading = loading;
    loading = true;
    while (records && acquireRamps(kOwnerMain) == Take::No)
        std::this_thread::yield();
    if (records)
    {
        for (std::int32_t k = 0; k < std::max(*activeCount, 0); ++k)
            ramps[activeList[k]].remaining = 0;
        *activeCount = 0;
    }
    std::int32_t offset = 0;
    while (buffer && records && offset + 4 <= length)
    {
        const std::uint32_t size = get16(buffer + offset);
        const std::uint32_t id = get16(buffer + offset + 2);
        if (size == 0) break;
        // A record that runs past the data is not read.
        if (offset + 4 + static_cast<std::int64_t>(size) > length)
        {
            AM_STD::logPrintf("ERROR(setStateSnapshot): record of %d bytes at %d runs past the end (%d)",
                              static_cast<std::int32_t>(size), offset, length);
            break;
        }
        const std::uint8_t* data = buffer + offset + 4;
        if (id == kProgramRecord)
        {
            if (size >= 4) setProgram(static_cast<std::int32_t>(get32(data)), false);
        }
        else if (id < kFirstReserved && static_cast<std::int32_t>(id) < numParams)
        {
            const AM_ParamInfo& info = records[id];
            const std::uint32_t kind = info.kindLow();
            if (!(info.flags & kParam_Locked) && kind != kParamKind_Meter && kind <= kParamKind_ParamRef)
            {
                if (kind == kParamKind_Complex)
                    setParameterValueComplex(static_cast<std::int32_t>(id), data,
                                             static_cast<std::int32_t>(size));
                else if (size >= 4)
                {
                    float v = 0.0f;
                    std::memcpy(&v, data, 4);
                    setParam(static_cast<std::int32_t>(id), v, 0.0f, true);
                }
            }
        }
        offset += 4 + static_cast<std::int32_t>((size + 3) & ~3u);
    }
    if (records)
    {
        *activeCount = -1;
        releaseRamps();
    }
    loading = wasLoading;
    notifyBoss(kMsgToAll, kMsg_PresetRead, kRevision, nullptr);
}

void AM_ParaMan::markChunk(std::int32_t id)
{
    if (id < 0 || id >= numParams) return;
    if (chunkMarks.size() < static_cast<std::size_t>(numParams))
        chunkMarks.resize(static_cast<std::size_t>(numParams), 0);
    chunkMarks[static_cast<std::size_t>(id)] = 1;
}

std::int32_t AM_ParaMan::writeComplexChunks(std::uint8_t* dest)
{
    if (!dest || !records) return 0;
    const AM_ModuleTableEntry* filter =
        moduleFilter > 0 && paraEngine ? paraEngine->getModuleDescriptor(moduleFilter) : nullptr;
    std::uint8_t* p = dest;
    for (std::int32_t id = 0; id < numParams; ++id)
    {
        AM_ParamInfo& info = records[id];
        if (moduleFilter > 0 && info.ownerIndex != moduleFilter)
        {
            AM_AudioObject* m = moduleOf(info);
            AM_AudioObject* parent = m ? m->getParentModule() : nullptr;
            bool listed = false;
            if (parent && parent->getModuleIndex() == moduleFilter && filter)
                for (std::int16_t member : filter->members)
                {
                    if (member < 0) break;
                    if (member == info.ownerIndex) listed = true;
                }
            if (!listed) continue;
        }
        const bool marked =
            static_cast<std::size_t>(id) < chunkMarks.size() && chunkMarks[static_cast<std::size_t>(id)];
        if (info.kindLow() != kParamKind_Complex || !marked ||
            (info.flags & (kParam_Hidden | kParam_DisplayOnly)))
            continue;
        chunkMarks[static_cast<std::size_t>(id)] = 0;
        const auto capacity = static_cast<std::int32_t>(info.maxValue);
        put32(p, 0x414D6263u);
        put32(p + 4, static_cast<std::uint32_t>(capacity));
        std::memcpy(p + 8, &info.minValue, 4);
        std::memcpy(p + 12, &info.defaultValue, 4);
        const void* block = paraEngine ? paraEngine->getParameterValueComplex(id) : nullptr;
        if (block)
            std::memcpy(p + 16, block, static_cast<std::size_t>(std::max(capacity, 0)));
        else
        {
            AM_STD::logPrintf("dataPtr == NULL");
            std::memset(p + 16, 0, static_cast<std::size_t>(std::max(capacity, 0)));
        }
        p += 16 + std::max(capacity, 0);
    }
    return static_cast<std::int32_t>(p - dest);
}

void AM_ParaMan::buildMeterList()
{
    meterIds.clear();
    for (std::int32_t id = 0; id < numParams && records; ++id)
        if (records[id].kind == kParamKind_Meter) meterIds.push_back(id);
    meterLast.assign(meterIds.size(), 0.0f);
    if (meterInterval == 0) meterInterval = 2048;
    meterCounter = 0;
}

void AM_ParaMan::meterTick(std::int32_t samples)
{
    meterCounter += samples;
    if (meterInterval <= 0 || meterCounter < meterInterval) return;
    for (std::size_t k = 0; k < meterIds.size(); ++k)
    {
        const std::int32_t id = meterIds[k];
        const float v = AM_SharedCell::load(cells[id] ? *static_cast<const float*>(cells[id]) : values[id]);
        if (v != meterLast[k] || std::isnan(v))
        {
            if (listener) listener->parameterChanged(id, v);
            meterLast[k] = v;
        }
    }
    meterCounter %= meterInterval;
}

void AM_ParaMan::buildHostList()
{
    std::vector<std::int32_t> order(static_cast<std::size_t>(numParams));
    for (std::int32_t id = 0; id < numParams; ++id)
    {
        AM_ParamInfo& info = records[id];
        AM_AudioObject* m = moduleOf(info);
        if (m && m->getAutomationBase() != 0 && info.automationSlot < 1000)
            info.automationSlot = m->getAutomationBase();
        if (info.ParamID != id)
            AM_STD::logPrintf("ALERT! params_Info[ i ].ParamID %d != Param %d", info.ParamID, id);
        order[static_cast<std::size_t>(id)] = id;
    }
    std::stable_sort(order.begin(), order.end(),
                     [this](std::int32_t a, std::int32_t b)
                     { return records[a].automationSlot < records[b].automationSlot; });
    numHostParameters = 0;
    for (std::int32_t id : order)
    {
        AM_ParamInfo& info = records[id];
        if (info.flags & kParam_Automatable)
        {
            info.hostIndex = numHostParameters;
            hostList[numHostParameters++] = id;
        }
        else
            info.hostIndex = -1;
    }
}

void AM_ParaMan::applyPublishedTable(const CustomParamTable* table)
{
    if (!table || !records) return;
    for (std::int32_t i = 0; i < numHostParameters; ++i)
    {
        const std::int32_t id = table->getInternalIDFromPublished(i);
        if (id < 0 || id >= numParams) continue;
        hostList[i] = id;
        records[id].hostIndex = i;
        if (const char* name = table->getPublishedName(i); name && name[0] != '\0')
        {
            std::memset(records[id].longName, 0, sizeof records[id].longName);
            std::memcpy(records[id].longName, name, strnlen(name, 22));
        }
    }
}

void AM_ParaMan::queueComplexUpdate(std::int32_t id)
{
    for (std::int32_t slot : complexQueue)
        if (slot == id) return;
    for (std::int32_t& slot : complexQueue)
        if (slot == 0)
        {
            slot = id;
            return;
        }
    complexQueue[0] = id;
}
