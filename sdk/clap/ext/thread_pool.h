#pragma once

#include "sdk/clap/plugin.h"

// Spreads work of one process call over the host's worker threads.
static constexpr char CLAP_EXT_THREAD_POOL[] = "clap.thread-pool";

extern "C"
{

    typedef struct clap_plugin_thread_pool
    {
        // Runs task task_index; called on a worker thread (or the audio thread).
        void (*exec)(const clap_plugin_t* plugin, uint32_t task_index);
    } clap_plugin_thread_pool_t;

    typedef struct clap_host_thread_pool
    {
        // Audio thread, inside process only. Returns once every task has run;
        // false means the pool is unavailable and we must run the tasks ourselves.
        bool (*request_exec)(const clap_host_t* host, uint32_t num_tasks);
    } clap_host_thread_pool_t;
}
