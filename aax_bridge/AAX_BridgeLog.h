#pragma once

#include <memory>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/logger.h>

// The bridge's own diagnostic log: a text file "SarvoPro_AAX_Bridge.txt" in the Desktop
// folder "ostra-log", the folder that also switches on the engine's debug log. Without
// that folder the bridge logs nothing. The decision is taken once per load of the
// library; every line is flushed before the call that wrote it returns.
namespace AAX_Bridge
{
// Builds the logger "logger" (appending file sink, "[%Y-%m-%d %H:%M:%S.%e %l] %v" in
// local time, "\r\n" line ends) when the log folder exists; empty otherwise. Never throws.
std::shared_ptr<spdlog::logger> createLogger();

// The handle set at library load; empty when logging is off.
spdlog::logger* bridgeLogger();

// One entry point's name at info level.
void logEntryName(std::string_view name);

template <class... A>
void logInfo(fmt::format_string<A...> format, A&&... values)
{
    if (spdlog::logger* log = bridgeLogger())
    {
        log->info(format, std::forward<A>(values)...);
        log->flush();
    }
}

template <class... A>
void logError(fmt::format_string<A...> format, A&&... values)
{
    if (spdlog::logger* log = bridgeLogger())
    {
        log->error(format, std::forward<A>(values)...);
        log->flush();
    }
}

void flushLog();
} // namespace AAX_Bridge
