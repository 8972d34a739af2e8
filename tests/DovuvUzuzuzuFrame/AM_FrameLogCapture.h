#pragma once

#include <string>

#include "ObjectLibrary/AM_RealtimeLog.h"
#include "tests/support/LogCapture.h"

// Collects debug-log lines for the duration of a test (the log goes to its debugger
// output because the fake Desktop is empty).
class AM_FrameLogCapture : public TestLogCapture
{
public:
    // Lines the audio-thread code left in the realtime log count too.
    int count(const std::string& text) const
    {
        AM_RealtimeLog::flush();
        return countContaining(text);
    }
};
