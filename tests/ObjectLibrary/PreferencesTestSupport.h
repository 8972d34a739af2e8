/*
 * Gives tests a support folder of their own and a record of what gets logged. SupportFolderTest
 * installs supportFinder and collectLog as plain functions, so the state they work on lives in
 * globals that SetUp fills and TearDown or the next SetUp clears.
 */
#pragma once

#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "support/TempFolder.h"

namespace prefs_test
{

// Guards gLog; hold it for every read or write of that string.
inline std::mutex gLogMutex;
inline std::string gLog;
inline std::filesystem::path gSupport; // what the finder answers for the support folder

inline void collectLog(const char* piece)
{
    std::lock_guard lock(gLogMutex);
    gLog += piece;
}

inline std::optional<std::filesystem::path> supportFinder(std::int32_t type, std::int32_t domain,
                                                          std::string_view, std::string_view product,
                                                          std::string_view, std::int32_t)
{
    // Any other request gets no folder, and so does every request after TearDown has emptied
    // gSupport.
    if (type != 8 || domain != 1 || product.empty() || gSupport.empty()) return std::nullopt;
    return gSupport;
}

inline std::string readBytes(const std::filesystem::path& p)
{
    // A file that cannot be opened reads as an empty string, so a missing file looks the same as
    // an empty one.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes)
{
    // Replaces earlier content but creates no parent folder, which must already exist.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string fixture(const std::string& name)
{
    return readBytes(std::filesystem::path(SARVO_TEST_DATA) / name);
}

// A temporary support folder answered by the directory finder, and the debug log
// collected into gLog.
class SupportFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = testFolderFor("sarvo-prefs-");
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Support");
        // Set before the finder is installed, so that no lookup through it meets an empty path.
        gSupport = root / "Support";
        previousFinder = setDirectoryFinder(&supportFinder);
        AM_STD::LogTesting::reset("");
        previousSink = AM_STD::LogTesting::setDebuggerSink(&collectLog);
        std::lock_guard lock(gLogMutex);
        // Comes last, so messages logged during the setup do not count for the test.
        gLog.clear();
    }
    void TearDown() override
    {
        // The hooks go back before the folder is deleted, so the finder no longer hands out a path
        // that is about to vanish.
        AM_STD::LogTesting::setDebuggerSink(previousSink);
        AM_STD::LogTesting::resetToUserDesktop();
        setDirectoryFinder(previousFinder);
        gSupport.clear();
        std::filesystem::remove_all(root);
    }
    static std::string log()
    {
        // Returns a copy made under the lock, so callers can search it while logging goes on.
        std::lock_guard lock(gLogMutex);
        return gLog;
    }
    static bool logged(const std::string& text) { return log().find(text) != std::string::npos; }

    std::filesystem::path root;
    AM_DirectoryFinder previousFinder = nullptr;
    AM_STD::LogTesting::DebuggerSink previousSink = nullptr;
};

} // namespace prefs_test
