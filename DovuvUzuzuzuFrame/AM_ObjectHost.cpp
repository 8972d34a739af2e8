/*
 * Keeps the registered objects in one array without gaps and delivers messages by walking it. The
 * array is replaced by a larger one when nearly full, and an object that finds no room is left
 * without a boss. On destruction the remaining objects are told first, then the array is freed.
 */
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
AM_ObjectHost::Entry* allocateEntries(std::int32_t n)
{
    const std::size_t bytes = sizeof(AM_ObjectHost::Entry) * static_cast<std::size_t>(n > 0 ? n : 1);
    void* p = AM_MemoryRecord::alloc(bytes, __FILE__, __LINE__);
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, bytes);
    return static_cast<AM_ObjectHost::Entry*>(p);
}
} // namespace

AM_ObjectHost::AM_ObjectHost(std::int32_t initialCapacity)
{
    capacity = initialCapacity > 0 ? (initialCapacity < kMaxCapacity ? initialCapacity : kMaxCapacity) : 0;
    entries = allocateEntries(capacity);
    setName("ObjectHost");
}

AM_ObjectHost::~AM_ObjectHost()
{
    const std::int32_t n = count;
    for (std::int32_t i = 0; i < n && i < count; ++i)
    {
        AM_Object* object = entries[i].object;
        // The base receiveMessage clears the object's boss here, so its destructor will not call
        // into the freed host later.
        object->receiveMessage(nullptr, kMsg_HostGoingAway, 0, this);
        AM_STD::logPrintf("Object still alive while shutting down: %s", object->getName());
    }
    AM_MemoryRecord::free(entries, __FILE__, __LINE__);
}

void AM_ObjectHost::setName(const char* newName)
{
    std::memset(name, 0, sizeof name);
    // At most 31 characters are copied, so the last zeroed byte stays as the terminator.
    if (newName) std::memcpy(name, newName, strnlen(newName, sizeof name - 1));
}

void AM_ObjectHost::grow()
{
    // Steps rise with the size: 50 grows to 60, 500 to 600, 5000 to 6000, and from 90000 on the
    // result is 100000.
    std::int32_t step = 10000;
    if (capacity < 100)
        step = 10;
    else if (capacity < 1000)
        step = 100;
    else if (capacity < 10000)
        step = 1000;
    std::int32_t newCapacity = capacity + step;
    if (newCapacity > kMaxCapacity) newCapacity = kMaxCapacity;
    if (newCapacity <= capacity) return;
    Entry* bigger = allocateEntries(newCapacity);
    if (count > 0) std::memcpy(bigger, entries, sizeof(Entry) * static_cast<std::size_t>(count));
    AM_MemoryRecord::free(entries, __FILE__, __LINE__);
    entries = bigger;
    capacity = newCapacity;
}

void AM_ObjectHost::addObject(AM_Object* object)
{
    if (!object) return;
    // Grows while one entry is still free: with capacity 10, the tenth object raises it to 20. At
    // kMaxCapacity the last entry is used as well.
    if (count >= capacity - 1 && capacity < kMaxCapacity)
    {
        AM_STD::logPrintf("Number of Objects exceeded %d. Please increase initial size in AM_Host!",
                          capacity);
        grow();
    }
    if (count >= capacity)
    {
        AM_STD::logPrintf("ERROR: AM_ObjectHost %s is full (%d objects), %s not registered", name, capacity,
                          object->getName());
        object->boss = nullptr;
        return;
    }
    entries[count].object = object;
    entries[count].flags = object->getFlags();
    ++count;
}

void AM_ObjectHost::removeObject(AM_Object* object)
{
    // From the end: trees leave last node first, so a long chain finds each of its nodes
    // at the end of the table instead of searching it whole.
    for (std::int32_t i = count - 1; i >= 0; --i)
    {
        if (entries[i].object == object)
        {
            --count;
            entries[i] = entries[count];
            entries[count] = Entry{nullptr, 0};
            break;
        }
    }
    if (object) object->boss = nullptr;
}

void AM_ObjectHost::broadcast(AM_Object* sender, std::uint32_t mask, std::uint32_t message,
                              std::int32_t argument, void* out)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Copied out, because a receiver that registers another object can make grow free the
        // array this entry lies in.
        const Entry e = entries[i];
        if (e.object == sender) continue;
        // A mask of 0 reaches every object but the sender; otherwise one common bit is enough.
        if (mask != 0 && (e.flags & mask) == 0) continue;
        e.object->receiveMessage(sender, message, argument, out);
    }
}
