/*
 * Shared scaffolding for the platform tests: small file helpers, a fixture that redirects
 * process-wide state into a temporary tree, and a dialog service driven by prepared answers. Setup
 * saves the module path, environment and log sink before replacing them, and teardown puts them
 * back. The captured log is global to the test program and guarded by one mutex. Tests that open
 * dialogs fill the answer queues first and inspect the recorded requests afterwards.
 */
#pragma once

#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Dialogs.h"
#include "platform/AM_LibraryModule.h"
#include "platform/AM_Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "support/TempFolder.h"

namespace platform_test
{
namespace fs = std::filesystem;

// Guards gLog, since pieces may arrive while a test reads. Being inline, both variables exist once
// in the program, however many test sources include this header.
inline std::mutex gLogMutex;
inline std::string gLog;

inline void collectLog(const char* piece)
{
    // Pieces are joined without separators, so a search finds text that arrived in several parts.
    std::lock_guard lock(gLogMutex);
    gLog += piece;
}

inline void touch(const fs::path& p, const std::string& bytes = "x")
{
    // Missing parent folders are made first, as opening the stream would not create them. An
    // existing file is overwritten, not appended to.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string readBytes(const fs::path& p)
{
    // A file that is missing or unreadable gives an empty string, the same as an empty file.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary tree standing for one machine: the library in root/lib, the user's home
// in root/home, and the two registry stores in root. The debug log goes to gLog.
class TempTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = testFolderFor("sarvo-platform-");
        // Clears what an earlier run that was cut short may have left.
        fs::remove_all(root);
        lib = root / "lib";
        home = root / "home";
        fs::create_directories(lib);
        fs::create_directories(home);
        touch(lib / "SarvoPro.so");
        previousModule = AM_LibraryModule::modulePath();
        AM_LibraryModule::setModulePath(lib / "SarvoPro.so");
        AM_Registry::setStoreFile(AM_Registry::Root::CurrentUser, root / "user.reg");
        AM_Registry::setStoreFile(AM_Registry::Root::LocalMachine, root / "machine.reg");
        // Saving has to come before the changes below, or teardown would restore the test's
        // values.
        saveEnv("HOME");
        saveEnv("XDG_CONFIG_HOME");
        saveEnv("XDG_DATA_HOME");
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        AM_STD::LogTesting::reset("");
        previousSink = AM_STD::LogTesting::setDebuggerSink(&collectLog);
        // Cleared last, so a test starts with an empty log even if the setup itself logged
        // something.
        std::lock_guard lock(gLogMutex);
        gLog.clear();
    }
    void TearDown() override
    {
        AM_STD::LogTesting::setDebuggerSink(previousSink);
        AM_STD::LogTesting::resetToUserDesktop();
        // A variable that was unset before is removed again and not set to an empty string.
        for (const auto& [name, value] : savedEnv)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        AM_Registry::setStoreFile(AM_Registry::Root::CurrentUser, {});
        AM_Registry::setStoreFile(AM_Registry::Root::LocalMachine, {});
        AM_LibraryModule::setModulePath(previousModule);
        std::error_code ec;
        // A test may have taken permissions from the root folder, which would block the removal.
        // Errors go to ec, so failed cleanup neither throws nor fails the test.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    void saveEnv(const char* name)
    {
        const char* v = std::getenv(name);
        // Stores a copy, because the pointer from getenv may not survive a later setenv.
        savedEnv.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    // A valid data folder: <parent>/SarvoPro.data holding "Data".
    fs::path makeDataFolder(const fs::path& parent, const std::string& product = "SarvoPro")
    {
        const fs::path folder = parent / (product + ".data");
        fs::create_directories(folder / "Data");
        return folder;
    }
    void writeMachineRegistry(const std::string& text) { touch(root / "machine.reg", text); }
    void writeUserRegistry(const std::string& text) { touch(root / "user.reg", text); }
    static std::string log()
    {
        // Returns a copy made under the lock, so callers can search it while logging goes on.
        std::lock_guard lock(gLogMutex);
        return gLog;
    }
    static bool logged(const std::string& text) { return log().find(text) != std::string::npos; }

    fs::path root, lib, home;
    fs::path previousModule;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv;
    AM_STD::LogTesting::DebuggerSink previousSink = nullptr;
};

// A dialog service that answers from a script and records what it was asked.
class ScriptedDialogs : public AM_DialogService
{
public:
    // Installs itself for its own lifetime and then hands back to the service before it. Nested
    // instances must therefore be destroyed in reverse order, as locals are.
    ScriptedDialogs() { previous = setDialogService(this); }
    ~ScriptedDialogs() override { setDialogService(previous); }

    int showMessageBox(const AM_MessageBoxRequest& request) override
    {
        boxes.push_back(request);
        // A box with no answer left fails the test but still returns, so the code under test runs
        // on. The request was stored before this check and can be inspected either way.
        if (boxAnswers.empty())
        {
            ADD_FAILURE() << "unexpected box '" << request.title << "': " << request.message;
            return 0;
        }
        const int answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    std::optional<fs::path> showFileDialog(const AM_FileDialogRequest& request) override
    {
        pickers.push_back(request);
        if (pickAnswers.empty())
        {
            ADD_FAILURE() << "unexpected picker '" << request.title << "'";
            return std::nullopt;
        }
        // Copied before pop_front destroys the element.
        const auto answer = pickAnswers.front();
        pickAnswers.pop_front();
        return answer;
    }

    std::deque<int> boxAnswers; // control identifiers
    // An entry of nullopt is a scripted answer without a path; an empty queue means that no picker
    // was expected.
    std::deque<std::optional<fs::path>> pickAnswers;
    std::vector<AM_MessageBoxRequest> boxes;
    std::vector<AM_FileDialogRequest> pickers;
    AM_DialogService* previous = nullptr;
};

} // namespace platform_test
