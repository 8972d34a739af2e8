#include "aax_bridge/AAX_BridgeLog.h"

#include "platform/AM_KnownFolders.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

namespace AAX_Bridge
{
namespace
{
constexpr const char* kLoggerName = "logger";

// Lives from the library's static initialisation to its unloading. The registry belongs
// to the spdlog library, which may stay loaded after we are gone, so our entry leaves
// it with us; a later load of the bridge registers afresh.
struct LogHandle
{
    std::shared_ptr<spdlog::logger> logger = createLogger();
    ~LogHandle()
    {
        if (!logger) return;
        try
        {
            logger->flush();
            spdlog::drop(kLoggerName);
        }
        catch (...)
        {
        }
        logger.reset();
    }
};
LogHandle gLog;
} // namespace

std::shared_ptr<spdlog::logger> createLogger()
{
    std::optional<std::filesystem::path> desktop;
    try
    {
        desktop = getKnownFolder(AM_KnownFolder::Desktop);
    }
    catch (...)
    {
        return {};
    }
    if (!desktop) return {};
    const std::filesystem::path folder = *desktop / "ostra-log";
    std::error_code ec;
    // The user opts in by creating the folder; the bridge never creates it.
    if (!std::filesystem::is_directory(folder, ec)) return {};
    bool registered = false;
    try
    {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
            (folder / "SarvoPro_AAX_Bridge.txt").string(), false);
        auto logger = std::make_shared<spdlog::logger>(kLoggerName, std::move(sink));
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "[%Y-%m-%d %H:%M:%S.%e %l] %v", spdlog::pattern_time_type::local, "\r\n"));
        spdlog::register_logger(logger);
        registered = true;
        logger->info("Log created.");
        logger->flush();
        return logger;
    }
    catch (...)
    {
        try
        {
            if (registered) spdlog::drop(kLoggerName);
        }
        catch (...)
        {
        }
        return {};
    }
}

spdlog::logger* bridgeLogger()
{
    return gLog.logger.get();
}

void logEntryName(std::string_view name)
{
    if (spdlog::logger* log = bridgeLogger())
    {
        log->info("{}", name);
        log->flush();
    }
}

void flushLog()
{
    if (spdlog::logger* log = bridgeLogger()) log->flush();
}
} // namespace AAX_Bridge
