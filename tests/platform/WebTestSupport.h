#pragma once

#include "platform/AM_WebClient.h"

#include <chrono>
#include <functional>
#include <thread>

namespace sarvo_test
{

// Drains the completion queue the way the editor's timer does, until `done` holds or about
// thirty seconds have passed.
inline bool pumpUntil(AM::Web::CompletionQueue& queue, const std::function<bool()>& done)
{
    for (int i = 0; i < 3000; ++i)
    {
        queue.drain();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace sarvo_test
