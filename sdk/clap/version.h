#pragma once

#include "sdk/clap/abi.h"

extern "C"
{

// The interface revision we were written against. Hosts compare the major
// number only: any 1.x host loads a 1.x plug-in.
#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 10

    typedef struct clap_version
    {
        uint32_t major;
        uint32_t minor;
        uint32_t revision;
    } clap_version_t;

    static constexpr clap_version_t CLAP_VERSION = {
        (uint32_t)CLAP_VERSION_MAJOR, (uint32_t)CLAP_VERSION_MINOR, (uint32_t)CLAP_VERSION_REVISION};

    // Version 0.x were pre-releases with another binary interface.
    static inline constexpr bool clap_version_is_compatible(const clap_version_t v)
    {
        return v.major >= 1;
    }
}
