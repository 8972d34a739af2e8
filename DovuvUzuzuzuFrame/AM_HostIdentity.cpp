/*
 * Compares the host's name with a few known ones, by prefix or in full, and returns the caller's
 * settings with the matching changes; null changes nothing.
 */
#include "DovuvUzuzuzuFrame/AM_HostIdentity.h"

#include <cstring>

#include "ObjectLibrary/AM_STD_Log.h"

AM_HostIdentity AM_HostIdentity::forHost(const char* hostName, AM_HostIdentity current)
{
    if (!hostName) return current;
    if (std::strncmp(hostName, "Cuba", 4) == 0 || std::strncmp(hostName, "Nuen", 4) == 0)
    {
        AM_STD::logPrintf("Cubase/Nuendo safe reporting activated");
        current.idlePolicy = kIdleOnRequests;
    }
    if (std::strcmp(hostName, "Bitwig Studio") == 0) current.channelLayoutReporting = false;
    return current;
}
