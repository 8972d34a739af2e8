#pragma once

#include "platform/AM_FileSystemService.h"
#include "platform/PlatformTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/TempFolder.h"

namespace file_test
{
namespace fs = std::filesystem;

using platform_test::readBytes;
using platform_test::touch;

// Every path below `root`, relative to it and sorted: the whole state of a tree.
inline std::vector<std::string> treeOf(const fs::path& root)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(root, ec))) return names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.push_back(e.path().lexically_relative(root).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Answers rename and trash requests from a script and passes everything else, and a
// rename once its script has run out, to the platform.
class ScriptedFileSystem final : public AM_FileSystemService
{
public:
    ScriptedFileSystem() { previous = setFileSystemService(this); }
    ~ScriptedFileSystem() override { setFileSystemService(previous); }

    int rename(const fs::path& from, const fs::path& to) override
    {
        renames.emplace_back(from, to);
        if (renameAnswers.empty()) return platformFileSystemService().rename(from, to);
        const int answer = renameAnswers.front();
        renameAnswers.pop_front();
        return answer;
    }
    int moveToTrash(const fs::path& path) override
    {
        return trashAnswer ? *trashAnswer : platformFileSystemService().moveToTrash(path);
    }
    int openWithDesktop(const fs::path& path) override
    {
        opened.push_back(path);
        return openAnswer;
    }
    std::optional<std::uint64_t> volumeOf(const fs::path& path, std::error_code& ec) override
    {
        return platformFileSystemService().volumeOf(path, ec);
    }

    std::deque<int> renameAnswers;
    std::vector<std::pair<fs::path, fs::path>> renames;
    std::optional<int> trashAnswer;
    std::vector<fs::path> opened;
    int openAnswer = 0;

private:
    AM_FileSystemService* previous = nullptr;
};

// A fresh folder per test, the user's home inside it, and the debug log collected.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = testFolderFor("sarvo-files-");
        fs::remove_all(root);
        fs::create_directories(root / "home");
        saveEnv("HOME");
        saveEnv("XDG_DATA_HOME");
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
        if (secondVolumeRoot) fs::remove_all(*secondVolumeRoot, ec);
    }

    // A writable folder on a volume other than root's (a tmpfs), when the machine has one.
    std::optional<fs::path> secondVolume()
    {
        if (secondVolumeRoot) return secondVolumeRoot;
        struct stat a = {}, b = {};
        const fs::path shm = "/dev/shm";
        if (::stat(root.c_str(), &a) != 0 || ::stat(shm.c_str(), &b) != 0 || a.st_dev == b.st_dev ||
            ::access(shm.c_str(), W_OK) != 0)
            return std::nullopt;
        const fs::path folder = shm / root.filename();
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (!fs::create_directory(folder, ec)) return std::nullopt;
        secondVolumeRoot = folder;
        return folder;
    }

    fs::path root;
    TestLogCapture log;

private:
    void saveEnv(const char* name)
    {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    std::optional<fs::path> secondVolumeRoot;
};

} // namespace file_test
