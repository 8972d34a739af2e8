#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ObjectLibrary/AM_STD_String.h"

// A fresh folder under the system's temporary directory (or another base), removed with
// everything in it.
class TempFolder
{
public:
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path())
    {
        std::string pattern = (base / "sarvo-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }
    std::u16string wide(const std::string& name) const { return AM_STD::utf8ToWide(file(name)); }

    std::filesystem::path path;
};

// The folder a fixture keeps for the running test: prefix, process and test name. A
// parameterised test's name holds a "/", which would put the folder one level down and
// leave its parent behind when the fixture removes it, so the slash becomes "_".
inline std::filesystem::path testFolderFor(const std::string& prefix)
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + name);
}
