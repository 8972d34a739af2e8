#pragma once

#include <atomic>
#include <chrono>
#include <thread>

// A test thread that stands for a block or a load waits here for the test to let it go, but
// never longer than `bound`: a fault that keeps the other side from answering still ends the
// test, with the other side's assertions failing instead of a hang.
inline void waitForFlag(const std::atomic<bool>& flag, std::chrono::milliseconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!flag && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}
