/*
 * Keeps one velocity per MIDI key, where zero means up, and a running count of the keys that are
 * down. Key events change the table and the count together and then publish the gate as "count is
 * not zero", so the gate falls when the last held key goes up. The searches for held keys scan the
 * velocity table and do not use the count.
 */
#include "modules/AM_Keyboard.h"

#include <algorithm>

#include "ObjectLibrary/AM_STD_Log.h"

AM_Keyboard::~AM_Keyboard() = default;

void AM_Keyboard::subscribeForGateStateChanges(GatePublisher::Subscriber* s)
{
    gatePublisher.subscribeForGateStateChanges(s);
}

void AM_Keyboard::unsubscribeFromGateStateChanges(GatePublisher::Subscriber* s)
{
    gatePublisher.unsubscribeFromGateStateChanges(s);
}

void AM_Keyboard::onKeyDown(std::int32_t key, std::int32_t velocity)
{
    // A refused key changes neither table nor count, but the current gate is still published
    // below.
    if (!isMidiKey(key))
        AM_STD::logPrintf("Error: AM_Keyboard::onKeyDown -> you passed a note value outside of midi range!");
    else
    {
        // The count is of keys down: a repeated note-on of a held key (two sources, or
        // an unmatched note-on) must not leave the gate on after its release.
        const bool wasDown = velocities[key] > 0;
        // A velocity of zero or less stores 0 and so acts as a release; 200 is stored as 127.
        velocities[key] = static_cast<std::uint8_t>(std::clamp(velocity, 0, 127));
        const bool isDown = velocities[key] > 0;
        if (isDown && !wasDown) ++pressedCount;
        if (wasDown && !isDown && pressedCount > 0) --pressedCount;
    }
    gatePublisher.publishGateState(pressedCount != 0);
}

void AM_Keyboard::onKeyRelease(std::int32_t key, std::int32_t)
{
    if (!isMidiKey(key))
        AM_STD::logPrintf(
            "Error: AM_Keyboard::onKeyRelease -> you passed a note value outside of midi range!");
    else
    {
        // Releasing a key that is already up must not lower the count, or the gate would drop
        // while another key is held.
        if (velocities[key] > 0 && pressedCount > 0) --pressedCount;
        velocities[key] = 0;
    }
    gatePublisher.publishGateState(pressedCount != 0);
}

void AM_Keyboard::releaseAllKeys()
{
    clearAllKeys();
    gatePublisher.publishGateState(false);
}

void AM_Keyboard::clearAllKeys()
{
    for (std::uint8_t& v : velocities)
        v = 0;
    pressedCount = 0;
    gatePublisher.publishGateState(false);
}

std::int32_t AM_Keyboard::getVelocityForKey(std::int32_t key)
{
    if (!isMidiKey(key))
    {
        AM_STD::logPrintf(
            "Error: AM_Keyboard::getVelocityForKey -> you passed a note value outside of midi range! %d",
            key);
        return 0;
    }
    return velocities[key];
}

std::int32_t AM_Keyboard::lowestKeyDown()
{
    return nextKeyDownAbove(-1);
}

std::int32_t AM_Keyboard::highestKeyDown()
{
    return nextKeyDownBelow(kNumKeys);
}

std::int32_t AM_Keyboard::nextKeyDownAbove(std::int32_t key)
{
    // The search excludes the given key, so callers can step through a chord: with 60 and 64 held,
    // -1 gives 60, 60 gives 64 and 64 gives -1.
    for (std::int32_t k = key < -1 ? 0 : key + 1; k < kNumKeys; ++k)
        if (velocities[k] > 0) return k;
    return -1;
}

std::int32_t AM_Keyboard::nextKeyDownBelow(std::int32_t key)
{
    // A start above the table is pulled back to key 127; kNumKeys itself also begins there, which
    // highestKeyDown relies on.
    for (std::int32_t k = key > kNumKeys ? kNumKeys - 1 : key - 1; k >= 0; --k)
        if (velocities[k] > 0) return k;
    return -1;
}
