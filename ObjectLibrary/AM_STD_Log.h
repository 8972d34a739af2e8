#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "ObjectLibrary/AM_STD_Format.h"

// The debug log: the one diagnostic channel of every subsystem and thread.
//
// No levels, no time stamps. Messages go to SarvoPro.log on the user's Desktop only if
// the user created that file, else into ostra-log/SarvoPro.log if the user created an
// "ostra-log" folder there; otherwise to the debugger output (standard error here).
// The first message of a process decides; the file then stays open. A process writes
// at most 100,001 messages, then one line saying that later messages are dropped. The
// log never raises to its caller except when a format holds more conversions than
// arguments (the formatter's own exceptions).
namespace AM_STD
{

void logPrintf(const char* format, ...);
// A finished text, written unchanged: a '%' in it is an ordinary character.
void logText(const char* text);
void logArgs(const char* format, const void* const& pointer);
void logArgs(const char* format, const std::int32_t& a, const std::int32_t& b);
void logWrite(const char* format, ArgList& args);

// Builds folder/SarvoPro.log into path and opens it for reading ("r") or for writing. A log
// is written on to the end, so each session's lines follow the last one's; once the file
// has reached kLogFileLimit bytes it becomes SarvoPro.log.1 (replacing an older one) and a
// new file starts, so the log never takes more than about twice the limit.
std::FILE* openLogFile(const std::string& folder, std::string& path, bool write);
inline constexpr std::uintmax_t kLogFileLimit = 4u << 20;

// Accepts a message and discards it.
void debugPrintf(const char* format, ...);
// True on a thread that is rendering: the log then writes into the real-time log.
bool onRealtimeThread() noexcept;

namespace detail
{
template <class T>
concept PathLike = requires(const T& p)
{
    p.string();
    p.filename();
    p.extension();
};

template <class T>
decltype(auto) logValue(const T& v)
{
    if constexpr (PathLike<T>)
        return v.string(); // a path shows as its text, without quotes
    else
        return (v);
}

template <class T>
using LogValue = std::remove_cvref_t<decltype(logValue(std::declval<const T&>()))>;

template <class... V>
std::string formatValues(fmt::string_view format, const V&... values)
{
    return fmt::vformat(format, fmt::make_format_args(values...));
}
} // namespace detail

// A "{}" message rendered by fmt and written verbatim. Never raises to the caller.
template <class... A>
void logFormatted(fmt::format_string<detail::LogValue<A>...> format, const A&... values)
{
    try
    {
        if (onRealtimeThread())
        {
            // No string on the heap: the line goes to the real-time log as it is.
            char line[256];
            const auto r = fmt::vformat_to_n(line, sizeof line - 1, static_cast<fmt::string_view>(format),
                                             fmt::make_format_args(detail::logValue(values)...));
            line[std::min<std::size_t>(r.size, sizeof line - 1)] = '\0';
            logText(line);
            return;
        }
        logText(
            detail::formatValues(static_cast<fmt::string_view>(format), detail::logValue(values)...).c_str());
    }
    catch (const std::exception& e)
    {
        logPrintf("ERROR(logFormatted): %s", e.what());
    }
    catch (...)
    {
    }
}

// Hooks for the unit tests: where the log thinks the Desktop is, where debugger
// output goes, and a fresh start of the process-wide state.
namespace LogTesting
{
using DebuggerSink = void (*)(const char* piece);
// Closes a log file that is open, sets the message count to 0 and makes the next
// message look for the log file again, in `desktop` (empty: no Desktop at all).
void reset(const std::string& desktop);
// Back to the user's real Desktop folder.
void resetToUserDesktop();
// Installs a receiver of debugger-output pieces; null restores standard error.
DebuggerSink setDebuggerSink(DebuggerSink sink);
void setMessageCount(std::int32_t count);
std::int32_t messageCount();
} // namespace LogTesting

} // namespace AM_STD

using AM_STD::logFormatted;

// Floating-point self-test: 0 ordinary, 1 infinite, 2 not a number, 3 magnitude above
// 100000. With a check name, anomalies are logged under that name.
std::int32_t test_Float(float value, const char* checkName);

// Logs the current call stack, one line per frame. Returns 0.
std::int32_t printStackTrace();
