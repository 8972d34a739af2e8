#pragma once

#include <string>
#include <vector>

#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

// Collects debug-log lines for the duration of a test (the log goes to its debugger
// output because the fake Desktop is empty).
class AM_FrameLogCapture
{
public:
    AM_FrameLogCapture()
    {
        lines().clear();
        AM_STD::LogTesting::reset("");
        previous = AM_STD::LogTesting::setDebuggerSink(&collect);
    }
    ~AM_FrameLogCapture()
    {
        AM_STD::LogTesting::setDebuggerSink(previous);
        AM_STD::LogTesting::resetToUserDesktop();
    }

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    // Lines the audio-thread code left in the realtime log count too.
    int count(const std::string& text) const
    {
        AM_RealtimeLog::flush();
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
