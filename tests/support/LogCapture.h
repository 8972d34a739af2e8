#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_STD_Log.h"

// Collects the debug-log lines written while it lives (the log goes to its debugger output
// because the fake Desktop is empty; nothing reaches a real Desktop). Each line is kept
// without its line end.
class TestLogCapture
{
public:
    TestLogCapture()
    {
        lines().clear();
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
    // Lines that are exactly text.
    static std::int32_t countEqual(const std::string& text)
    {
        std::int32_t n = 0;
        for (const auto& l : lines())
            if (l == text) ++n;
        return n;
    }
    // Lines that contain text.
    static int countContaining(const std::string& text)
    {
        int n = 0;
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    static void collect(const char* piece)
    {
        std::string s(piece);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        lines().push_back(s);
    }
    AM_STD::LogTesting::DebuggerSink previous = nullptr;
};
