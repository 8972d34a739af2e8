#pragma once

#include <functional>
#include <string>

// The script compiler and machine report through the debug log. Everything they say goes
// through this one entry so that a test can watch the messages of the code it drives.
namespace AM_PScriptLog
{
void log(const char* format, ...);

// Receives every rendered message in addition to the debug log (null to stop). Not
// synchronised: install it before scripts run and remove it afterwards.
void setObserver(std::function<void(const std::string&)> observer);
} // namespace AM_PScriptLog
