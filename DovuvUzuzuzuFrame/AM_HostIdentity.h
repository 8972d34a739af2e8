#pragma once

#include <cstdint>

// What the engine changes for particular hosts, decided from the host's name alone.
struct AM_HostIdentity
{
    // Idle only when processing starts (0x8) or the transport changes (0x10): hosts of the
    // "Cuba"/"Nuen" family re-query latency at the wrong moments otherwise.
    static constexpr std::uint32_t kIdleOnRequests = 24;

    std::uint32_t idlePolicy;
    bool channelLayoutReporting;

    // The policy for a host name, logging what it turns on. `current` is what the engine
    // has so far; the name only ever narrows it.
    static AM_HostIdentity forHost(const char* hostName, AM_HostIdentity current);
};
