/*
 * Creates zip archives with the writer and reads them back through a fresh reader to see what
 * reached the disk. A writer handles one archive at a time: create opens it, the add calls collect
 * members, commit writes a stage and keeps the archive open, and close writes the rest. The tests
 * pin which calls are refused and that a refused call does not spoil the archive.
 */
#include "AM_Files/AM_FileArchiveWriter.h"
#include "AM_Files/AM_FileArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace archive_test;

namespace
{

std::vector<std::uint8_t> bytesOf(const std::string& s)
{
    return {s.begin(), s.end()};
}

// Opens the archive anew on every call, so it sees what is on disk and not what the writer still
// holds. The two markers in angle brackets keep a missing archive or member apart from an empty
// member, which gives "".
std::string member(const fs::path& zip, const char* name)
{
    AM_FileArchive::ZIP::Reader reader;
    if (!reader.open(zip, false, AM_FileArchive::keepEverything)) return "<no archive>";
    const auto view = reader.loadFile(name);
    if (!view) return "<none>";
    return std::string(reinterpret_cast<const char*>(view->data()), view->size());
}

TEST(ZipWriter, CreateRefusesAnExistingPathAndLeavesItAlone)
{
    TempDir dir("writer-exists");
    const fs::path path = dir.path() / "a.zip";
    writeFile(path, "not mine to touch");
    TestLogCapture log;
    AM_FileArchive::ZIP::Writer writer(".zip");
    EXPECT_FALSE(writer.create(path));
    EXPECT_EQ(readFile(path), "not mine to touch");
    EXPECT_EQ(TestLogCapture::countEqual("ERROR: Archive " + path.string() + " already exists."), 1);
    // The refused create left nothing open, so there is nothing to close and the result is false.
    EXPECT_FALSE(writer.close());
}

TEST(ZipWriter, EmptyCloseLeavesNoFile)
{
    TempDir dir("writer-empty");
    AM_FileArchive::ZIP::Writer writer(".zip");
    ASSERT_TRUE(writer.create(dir.path() / "a.zip"));
    EXPECT_FALSE(writer.create(dir.path() / "b.zip")); // one archive at a time
    // Closing without members succeeds, but no empty archive stays behind. The refused second
    // create did not disturb the first.
    EXPECT_TRUE(writer.close());
    EXPECT_FALSE(fs::exists(dir.path() / "a.zip"));
}

TEST(ZipWriter, CommitWritesAStageAndKeepsTheArchiveOpen)
{
    TempDir dir("writer-commit");
    const fs::path path = dir.path() / "set.ostra-soundset";
    auto writer = AM_FileArchive::createWriter(AM_FileArchive::ArchiveType::SoundSet);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->extension(), ".ostra-soundset");
    ASSERT_TRUE(writer->create(path));
    {
        const auto first = bytesOf("first");
        // Backslashes in member names become forward slashes in the archive, as the lookup below
        // shows.
        ASSERT_TRUE(writer->addDirectory("Presets\\SarvoPro"));
        ASSERT_TRUE(writer->addBytes("Presets\\SarvoPro\\a.kpz", first, false));
        ASSERT_TRUE(writer->commit());
    } // the first stage's bytes may go once committed
    EXPECT_EQ(member(path, "Presets/SarvoPro/a.kpz"), "first");
    // These buffers live past close, which writes the second stage, just as the first stage's
    // bytes had to live until commit.
    const auto second = bytesOf("second"), again = bytesOf("again");
    const auto empty = bytesOf("");
    ASSERT_TRUE(writer->addBytes("b.kpz", second, false));
    // A name already taken is refused unless the last argument allows replacing. With true,
    // "again" takes the place of "second", and b.kpz is listed once, at its old position.
    EXPECT_FALSE(writer->addBytes("b.kpz", again, false));
    EXPECT_TRUE(writer->addBytes("b.kpz", again, true));
    EXPECT_TRUE(writer->addBytes("empty.txt", empty, false));
    EXPECT_FALSE(writer->addBytes("../escape.txt", second, false));
    writeFile(dir.path() / "disk.txt", "from disk");
    EXPECT_TRUE(writer->addFile("disk.txt", dir.path() / "disk.txt", false));
    // A source that cannot be read fails this one call; the later close still succeeds.
    EXPECT_FALSE(writer->addFile("nothing.txt", dir.path() / "nothing.txt", false));
    ASSERT_TRUE(writer->close());

    AM_FileArchive::ZIP::Reader reader;
    ASSERT_TRUE(reader.open(path, false, AM_FileArchive::keepEverything));
    std::vector<std::string> names;
    for (const auto& e : reader.entries())
        names.push_back(e.name.generic_string() + (e.folder ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Presets/SarvoPro/", "Presets/SarvoPro/a.kpz", "b.kpz",
                                               "empty.txt", "disk.txt"}));
    EXPECT_EQ(member(path, "b.kpz"), "again");
    EXPECT_EQ(member(path, "disk.txt"), "from disk");
    EXPECT_EQ(member(path, "empty.txt"), "");
}

TEST(ZipWriter, OnlyZipKindsGetAWriter)
{
    // A folder or no archive at all is nothing a writer could write, so the result is an empty
    // pointer.
    EXPECT_FALSE(AM_FileArchive::createWriter(AM_FileArchive::ArchiveType::Folder));
    EXPECT_FALSE(AM_FileArchive::createWriter(AM_FileArchive::ArchiveType::None));
    EXPECT_EQ(AM_FileArchive::createWriter(AM_FileArchive::ArchiveType::Locale)->extension(),
              ".ostra-locale");
}

} // namespace
