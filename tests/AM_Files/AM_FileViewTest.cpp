/*
 * Maps files into memory and checks who owns the mapping and when it ends. Buffer is the handle
 * that can be moved and also wraps strings and byte vectors; FileMap::Impl can be copied and
 * shares its mapping with the copies. A failed load gives an empty handle and one log line.
 */
#include "AM_Files/AM_FileView.h"

#include "FileTestSupport.h"

#include <sys/stat.h>

using namespace file_test;

namespace
{

class FileViewTest : public TempFolderTest
{
protected:
    // Whether the process still maps the file (its path shows in the mapping list).
    static bool mapped(const fs::path& file)
    {
        // Linux lists the mappings of the process in this file, with the path of each mapped file.
        return readBytes("/proc/self/maps").find(file.string()) != std::string::npos;
    }
};

TEST_F(FileViewTest, WhatCannotBeMappedGivesAnEmptyHandleAndOneLine)
{
    fs::create_directories(root / "folder");
    // Opening a pipe for reading normally blocks until someone writes to it, so the loader has to
    // turn it away without waiting.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    // The system refuses to map zero bytes, so an empty file takes the failure path too.
    touch(root / "empty", "");
    for (const char* name : {"missing", "folder", "pipe", "empty"})
    {
        // Cleared for each name, so that the count of one below belongs to this case alone.
        TestLogCapture::lines().clear();
        const AM_FileView::Buffer view = AM_FileView::createFileMapView(root / name);
        EXPECT_TRUE(view.empty()) << name;
        EXPECT_EQ(view.data(), nullptr) << name;
        EXPECT_EQ(view.size(), 0u) << name;
        ASSERT_EQ(TestLogCapture::lines().size(), 1u) << name;
        EXPECT_EQ(TestLogCapture::countContaining("ERROR: FileMap::Impl::load " + (root / name).string() +
                                                  " failed - "),
                  1)
            << TestLogCapture::lines()[0];
    }
}

TEST_F(FileViewTest, TheLastOwnerUnmapsTheFile)
{
    const fs::path file = root / "skin.txt";
    touch(file, "skin bytes");
    // Declared outside the inner scope so that it outlives the other owners of the mapping.
    AM_FileView::FileMap::Impl kept;
    {
        AM_FileView::Buffer view = AM_FileView::createFileMapView(file);
        ASSERT_EQ(view.text(), "skin bytes");
        EXPECT_TRUE(mapped(file));
        AM_FileView::Buffer moved = std::move(view);
        EXPECT_TRUE(view.empty());
        EXPECT_EQ(moved.text(), "skin bytes");

        ASSERT_TRUE(AM_FileView::openFileMap(kept, file));
        AM_FileView::FileMap::Impl copy = kept; // shares the mapping
        EXPECT_EQ(copy.data(), kept.data());
        // Loading again replaces the mapping of this view only.
        touch(root / "other.txt", "other");
        ASSERT_TRUE(copy.load(root / "other.txt"));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data()), copy.size()), "other");
    }
    EXPECT_TRUE(mapped(file)); // `kept` still owns its mapping
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data()), kept.size()), "skin bytes");
    // Assigning an empty object releases the last owner; the view, its moved copy and the shared
    // copy went with the scope above.
    kept = AM_FileView::FileMap::Impl();
    EXPECT_FALSE(mapped(file));
    EXPECT_TRUE(TestLogCapture::lines().empty());
}

TEST(FileViewMemory, StringAndBufferViewsOwnTheirBytesWithoutCopying)
{
    AM_FileView::Buffer view;
    const void* original = nullptr;
    {
        std::string text(1000, 'p'); // beyond any small-string buffer: the heap block moves
        original = text.data();
        view = AM_FileView::createStringView(std::move(text));
    }
    // The same address proves that the heap block changed hands instead of being copied.
    EXPECT_EQ(view.data(), original);
    EXPECT_EQ(view.text(), std::string(1000, 'p'));

    std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6};
    const std::uint8_t* block = bytes.data();
    const AM_FileView::Buffer read = AM_FileView::createBufferedView(std::move(bytes), 4);
    EXPECT_EQ(read.data(), block);
    EXPECT_EQ(read.size(), 4u);
    // The given length can shorten the view but not extend it: 4 of 6 bytes gives 4, 10 of 2 gives
    // 2.
    EXPECT_EQ(AM_FileView::createBufferedView({1, 2}, 10).size(), 2u);

    const AM_FileView::Buffer none;
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
}

} // namespace
