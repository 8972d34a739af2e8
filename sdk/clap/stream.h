#pragma once

#include "sdk/clap/abi.h"

extern "C"
{

    // State streams. Both may move fewer bytes than asked: callers loop until done.
    // read answers the bytes read, 0 at the end, negative on error; write answers
    // the bytes written, negative on error.
    typedef struct clap_istream
    {
        void* ctx; // reserved for the host
        int64_t (*read)(const struct clap_istream* stream, void* buffer, uint64_t size);
    } clap_istream_t;

    typedef struct clap_ostream
    {
        void* ctx; // reserved for the host
        int64_t (*write)(const struct clap_ostream* stream, const void* buffer, uint64_t size);
    } clap_ostream_t;
}
