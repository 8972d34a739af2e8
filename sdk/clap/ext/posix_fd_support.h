/*
 * Pairs a host table for adding, changing and dropping watches with the plug-in callback that
 * receives a watched descriptor's events as flag bits.
 */
#pragma once

#include "sdk/clap/plugin.h"

// The host's main loop watches our file descriptors (X11 connection, pipes).
// Main thread.
static constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

extern "C"
{

    enum
    {
        CLAP_POSIX_FD_READ = 1 << 0,
        CLAP_POSIX_FD_WRITE = 1 << 1,
        CLAP_POSIX_FD_ERROR = 1 << 2,
    };

    typedef uint32_t clap_posix_fd_flags_t;

    typedef struct clap_plugin_posix_fd_support
    {
        void (*on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
    } clap_plugin_posix_fd_support_t;

    typedef struct clap_host_posix_fd_support
    {
        bool (*register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        // A descriptor usually stays writable, so clear the write bit here once output is flushed,
        // or on_fd keeps firing.
        bool (*modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        bool (*unregister_fd)(const clap_host_t* host, int fd);
    } clap_host_posix_fd_support_t;
}
