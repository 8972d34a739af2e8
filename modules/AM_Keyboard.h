#pragma once

// Which MIDI keys are down and with which velocity; the combined gate (any key down) goes
// to a GatePublisher. Keys outside 0..127 are refused with a log line and never index
// the tables.

#include <cstdint>

#include "modules/GatePublisher.h"

class AM_Keyboard
{
public:
    static constexpr std::int32_t kNumKeys = 128;

    virtual void subscribeForGateStateChanges(GatePublisher::Subscriber* s);
    virtual void unsubscribeFromGateStateChanges(GatePublisher::Subscriber* s);
    virtual ~AM_Keyboard();
    virtual void onKeyDown(std::int32_t key, std::int32_t velocity);
    virtual void onKeyRelease(std::int32_t key, std::int32_t velocity);
    virtual void releaseAllKeys();
    virtual std::int32_t lowestKeyDown();
    virtual std::int32_t highestKeyDown();
    virtual std::int32_t nextKeyDownAbove(std::int32_t key);
    virtual std::int32_t nextKeyDownBelow(std::int32_t key);
    virtual std::int32_t highestKey() { return kNumKeys - 1; }
    virtual void clearAllKeys();
    virtual std::int32_t getVelocityForKey(std::int32_t key);
    virtual std::int32_t getPressedCount() { return pressedCount; }
    virtual bool isKeyDown(std::int32_t key) { return getVelocityForKey(key) > 0; }

    static bool isMidiKey(std::int32_t key) { return key >= 0 && key < kNumKeys; }

    std::uint8_t velocities[kNumKeys] = {};
    std::int32_t pressedCount = 0;
    GatePublisher gatePublisher;
};
