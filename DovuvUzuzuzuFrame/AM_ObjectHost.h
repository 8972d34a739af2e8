#pragma once

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_Object.h"

// The registry of the live objects of one engine (or one editor) and the boss that
// delivers their messages to each other.
//
// The host refers to its objects and owns none of them. Registration keeps order, so a
// broadcast reaches the objects in the order they registered; a removal moves the last
// entry into the hole. Broadcasts re-read the entry array and count at every step, so
// objects that register or leave while a message is being delivered are seen at once.
// Single-threaded by contract: the thread that builds and destroys the objects owns it.
class AM_ObjectHost
{
public:
    struct Entry
    {
        AM_Object* object;
        std::uint32_t flags; // copy of the object's flags word when it registered
    };

    // Growth stops here; registering beyond the allocated entries is refused.
    static constexpr std::int32_t kMaxCapacity = 100000;

    explicit AM_ObjectHost(std::int32_t capacity);
    AM_ObjectHost(const AM_ObjectHost&) = delete;
    AM_ObjectHost& operator=(const AM_ObjectHost&) = delete;

    virtual ~AM_ObjectHost();
    virtual void addObject(AM_Object* object);
    virtual void removeObject(AM_Object* object);
    virtual void broadcast(AM_Object* sender, std::uint32_t mask, std::uint32_t message,
                           std::int32_t argument, void* out);

    std::int32_t getCount() const { return count; }
    std::int32_t getCapacity() const { return capacity; }
    const Entry& entryAt(std::int32_t index) const { return entries[index]; }
    const char* getName() const { return name; }
    void setName(const char* newName);

private:
    void grow();

    Entry* entries = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    char name[32] = {};
};
