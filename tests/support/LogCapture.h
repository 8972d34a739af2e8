#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_STD_Log.h"

// Collects the debug-log lines written while it lives (the log goes to its debugger output
// because the fake Desktop is empty; nothing reaches a real Desktop). Each line is kept
// without its line end.
//
// Archive tasks log from their worker threads while the test thread counts lines, so the
// collection and the counts take one lock. lines() hands out the collection itself for
// tests that read it once their workers are joined; snapshot() copies it under the lock.
class TestLogCapture
{
public:
    TestLogCapture()
    {
        {
            std::lock_guard<std::mutex> hold(lock());
            lines().clear();
        }
        AM_STD::LogTesting::reset("");
        previous = AM_STD::LogTesting::setDebuggerSink(&collect);
    }
    ~TestLogCapture()
    {
        AM_STD::LogTesting::setDebuggerSink(previous);
        AM_STD::LogTesting::resetToUserDesktop();
    }
    TestLogCapture(const TestLogCapture&) = delete;
    TestLogCapture& operator=(const TestLogCapture&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> hold(lock());
        return lines();
    }
    // Lines that are exactly text.
    static std::int32_t countEqual(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(lock());
        std::int32_t n = 0;
        for (const auto& l : lines())
            if (l == text) ++n;
        return n;
    }
    // Lines that contain text.
    static int countContaining(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(lock());
        int n = 0;
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static void collect(const char* piece)
    {
        std::string s(piece);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        std::lock_guard<std::mutex> hold(lock());
        lines().push_back(std::move(s));
    }
    AM_STD::LogTesting::DebuggerSink previous = nullptr;
};
