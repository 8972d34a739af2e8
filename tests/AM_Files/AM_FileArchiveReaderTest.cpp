/*
 * Builds folders and zip files in temporary directories, opens them through the zip and folder
 * readers, and checks what is listed, loaded, extracted, logged and left on disk. The fixture
 * packs one sound folder with the zip writer, so the two readers can be compared entry by entry.
 * Malformed archives come from rawZip instead, which lets a test declare sizes, checksums and
 * names that do not fit the data. In the tests a reader has to be opened before its entries mean
 * anything, and a log capture is created before the call whose lines it counts.
 */
#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveWriter.h"
#include "ArchiveTestSupport.h"
#include "support/LogCapture.h"
#include "support/Sanitized.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using namespace archive_test;
using AM_FileArchive::Entry;

namespace
{

// name, folder, size, crc (files only)
using Listed = std::tuple<std::string, bool, std::uint64_t, std::optional<std::uint32_t>>;

// Flattens a reader's entries into sorted tuples, so two readers can be compared whatever order
// they walk their source in. A folder's CRC is replaced by nullopt, so a difference there does not
// count, while files must agree on theirs.
std::vector<Listed> listing(const AM_FileArchive::Reader& reader)
{
    std::vector<Listed> out;
    for (const Entry& e : reader.entries())
        out.emplace_back(e.name.generic_string(), e.folder, e.size, e.folder ? std::nullopt : e.crc);
    std::sort(out.begin(), out.end());
    return out;
}

std::string loaded(AM_FileArchive::Reader& reader, const char* name)
{
    const auto view = reader.loadFile(name);
    if (!view) return "<none>";
    return std::string(reinterpret_cast<const char*>(view->data()), view->size());
}

// The same set as a folder and as a zip packed from it by the writer.
class BothReaders : public ::testing::Test
{
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so the tests can rely on both
    // the folder and the zip being complete.
    void SetUp() override
    {
        folder = dir.path() / "Pads";
        writeFile(folder / "config.json", kSetConfig);
        writeFile(folder / "Presets" / "SarvoPro" / "Deep.kpz", "preset bytes");
        writeFile(folder / "Documentation" / "empty.txt", "");
        // No file is written below Modules, so it has to be created explicitly; it checks that an
        // empty folder gets an entry in both forms.
        fs::create_directories(folder / "Modules");
        zipPath = dir.path() / "Pads.ostra-soundset";
        AM_FileArchive::ZIP::Writer writer(".ostra-soundset");
        ASSERT_TRUE(writer.create(zipPath));
        // Holds the contents of all packed files until after close(), so bytes handed to the
        // writer stay valid however late it reads them. When the outer vector grows, the inner
        // vectors are moved and their heap buffers stay where they are.
        std::vector<std::vector<std::uint8_t>> kept;
        for (const auto& item : fs::recursive_directory_iterator(folder))
        {
            // Names are relative to the folder, so the zip has no leading "Pads" component and its
            // listing can equal the folder's.
            const fs::path name = item.path().lexically_relative(folder);
            if (item.is_directory())
            {
                ASSERT_TRUE(writer.addDirectory(name));
                continue;
            }
            const std::string bytes = readFile(item.path());
            kept.emplace_back(bytes.begin(), bytes.end());
            ASSERT_TRUE(writer.addBytes(name, kept.back(), false));
        }
        ASSERT_TRUE(writer.close());
    }
    TempDir dir{"readers"};
    fs::path folder, zipPath;
};

TEST_F(BothReaders, ListOneSetAlike)
{
    auto zip = AM_FileArchive::openArchive(zipPath);
    auto plain = AM_FileArchive::openArchive(folder);
    ASSERT_TRUE(zip && plain);
    ASSERT_TRUE(zip->open(zipPath, false, AM_FileArchive::keepEverything));
    ASSERT_TRUE(plain->open(folder, false, AM_FileArchive::keepEverything));
    // Sizes and file CRCs are part of this comparison, so the folder reader has to report the same
    // checksums as the zip.
    EXPECT_EQ(listing(*zip), listing(*plain));
    // Names, kinds and sizes; the CRCs already matched between the readers above.
    const std::vector<std::tuple<std::string, bool, std::uint64_t>> expected{
        {"Documentation", true, 0},
        {"Documentation/empty.txt", false, 0},
        {"Modules", true, 0},
        {"Presets", true, 0},
        {"Presets/SarvoPro", true, 0},
        {"Presets/SarvoPro/Deep.kpz", false, 12},
        {"config.json", false, std::string(kSetConfig).size()},
    };
    std::vector<std::tuple<std::string, bool, std::uint64_t>> got;
    // Sorting is by byte value, which puts the upper-case names before "config.json" in the
    // expected list.
    for (const auto& [name, isFolder, size, crc] : listing(*zip))
        got.emplace_back(name, isFolder, size);
    EXPECT_EQ(got, expected);
    const std::string preset = "preset bytes";
    // The checksum is worked out independently with zlib over the 12 bytes, because two readers
    // that agree could still both be wrong.
    EXPECT_EQ(zip->findEntry("Presets/SarvoPro/Deep.kpz")->crc,
              static_cast<std::uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(preset.data()), uInt(preset.size()))));
    for (AM_FileArchive::Reader* reader : {zip.get(), plain.get()})
    {
        // Lookups accept backslashes as separators but stay case-sensitive, in the folder as well
        // as in the zip.
        EXPECT_TRUE(reader->findEntry("Presets\\SarvoPro\\Deep.kpz"));
        EXPECT_FALSE(reader->findEntry("presets/SarvoPro/Deep.kpz"));
        EXPECT_EQ(loaded(*reader, "Presets\\SarvoPro\\Deep.kpz"), "preset bytes");
        EXPECT_EQ(reader->title(), "Pads");
        EXPECT_EQ(*reader->userData<std::uint32_t>("min_product_version"), 66051u);
        EXPECT_EQ(*reader->userData<std::int32_t>("revision"), 3);
    }
    EXPECT_TRUE(zip->close());
    // A second close() reports failure because nothing is open any more.
    EXPECT_FALSE(zip->close());
}

TEST_F(BothReaders, FolderWithRootListsItsNameFirst)
{
    AM_FileArchive::DIR::Reader reader;
    ASSERT_TRUE(reader.open(folder, true, AM_FileArchive::keepEverything));
    ASSERT_FALSE(reader.entries().empty());
    // The listing is deliberately not sorted here: the root itself must come first, ahead of what
    // it contains.
    EXPECT_EQ(reader.entries().front().name, "Pads");
    for (const Entry& e : reader.entries())
        EXPECT_EQ(*e.name.begin(), "Pads") << e.name;
    EXPECT_EQ(loaded(reader, "Pads/Presets/SarvoPro/Deep.kpz"), "preset bytes");
}

TEST_F(BothReaders, FolderLeavesOutLinksThatCouldLeadAnywhere)
{
    writeFile(dir.path() / "secret.txt", "not part of the set");
    // The link's target lies outside the folder that is opened, so following it would bring
    // foreign contents into the set.
    fs::create_symlink(dir.path() / "secret.txt", folder / "Documentation" / "link.txt");
    TestLogCapture log;
    AM_FileArchive::DIR::Reader reader;
    ASSERT_TRUE(reader.open(folder, false, AM_FileArchive::keepEverything));
    EXPECT_FALSE(reader.findEntry("Documentation/link.txt"));
    EXPECT_EQ(TestLogCapture::countContaining("entry 'Documentation/link.txt' left out - it is a link."), 1);
}

TEST_F(BothReaders, ExtractRefusesAnExistingFileAndKeepsIt)
{
    AM_FileArchive::ZIP::Reader reader;
    ASSERT_TRUE(reader.open(zipPath, false, AM_FileArchive::keepEverything));
    const fs::path target = dir.path() / "out.kpz";
    writeFile(target, "mine");
    // Refusal must come before the target is touched: the old contents survive and the error names
    // the path.
    EXPECT_FALSE(reader.extractFile("Presets/SarvoPro/Deep.kpz", target));
    EXPECT_EQ(readFile(target), "mine");
    EXPECT_NE(reader.lastError().find(target.string()), std::string::npos);
    // A missing parent directory is a failure too, and it is not created. The next call shows that
    // the same reader still extracts after two refusals.
    EXPECT_FALSE(reader.extractFile("Presets/SarvoPro/Deep.kpz", dir.path() / "missing" / "x.kpz"));
    EXPECT_TRUE(reader.extractFile("Presets/SarvoPro/Deep.kpz", dir.path() / "new.kpz"));
    EXPECT_EQ(readFile(dir.path() / "new.kpz"), "preset bytes");
}

TEST(ZipReader, ListsBackslashNamesAndTellsFoldersByTheirSlash)
{
    TempDir dir("zipnames");
    const fs::path path = dir.path() / "a.zip";
    // The unwanted "__MACOSX/config.json" comes first on purpose, so a title taken from the first
    // member with that file name would be wrong.
    writeFile(path, rawZip({{"__MACOSX/config.json", "junk"},
                            {"config.json", kSetConfig},
                            {"Docs\\Read me.txt", "hi"},
                            {"Docs/", ""},
                            {"empty", ""}}));
    AM_FileArchive::ZIP::Reader reader;
    ASSERT_TRUE(
        reader.open(path, false, [](const fs::path& p) { return p.begin()->string() == "__MACOSX"; }));
    // The filter returns true for what is to be left out, so four of the five members remain, in
    // archive order. The indexes below depend on that order.
    ASSERT_EQ(reader.entries().size(), 4u);
    EXPECT_EQ(reader.entries()[1].name, "Docs/Read me.txt");
    EXPECT_TRUE(reader.entries()[2].folder);
    EXPECT_EQ(reader.entries()[2].name, "Docs");
    EXPECT_FALSE(reader.entries()[3].folder); // an empty file stays a file
    EXPECT_EQ(reader.title(), "Pads");        // read from the right member
}

TEST(ZipReader, MemberWithWrongLengthFailsToLoadAndArchiveStillCloses)
{
    TempDir dir("ziplength");
    const fs::path path = dir.path() / "a.zip";
    // The first member declares 5 bytes but holds the 11 of "hello world".
    writeFile(path, rawZip({{"short.txt", "hello world", 5u}, {"fine.txt", "ok"}}));
    TestLogCapture log;
    AM_FileArchive::ZIP::Reader reader;
    // Opening succeeds because the wrong length only shows when the member is read; the failure
    // then stays with that member and "fine.txt" still loads.
    ASSERT_TRUE(reader.open(path, false, AM_FileArchive::keepEverything));
    EXPECT_FALSE(reader.loadFile("short.txt"));
    EXPECT_EQ(TestLogCapture::countContaining("ERROR: while loading file short.txt in zip archive"), 1);
    EXPECT_EQ(loaded(reader, "fine.txt"), "ok");
    EXPECT_TRUE(reader.close());
}

TEST(ZipReader, AFolderListedBeforeAFileOfItsNameLeavesLookupsToTheFile)
{
    TempDir dir("zipclash");
    const fs::path path = dir.path() / "a.zip";
    // Without its slash the folder has the same name as the file. Both stay listed, unlike two
    // entries of the same name and kind, and the lookup must not stop at the folder.
    writeFile(path, rawZip({{"x/", ""}, {"x", "file"}}));
    AM_FileArchive::ZIP::Reader reader;
    ASSERT_TRUE(reader.open(path, false, AM_FileArchive::keepEverything));
    EXPECT_EQ(listing(reader).size(), 2u);
    EXPECT_EQ(loaded(reader, "x"), "file");
}

// One archive with its expected outcome. An archive may be refused as a whole, or open with some
// members left out; listed holds the surviving names in archive order, and logLine must appear
// exactly once.
struct HostileCase
{
    const char* name;
    std::vector<RawMember> members;
    bool opens;
    std::vector<std::string> listed;
    const char* logLine;
};

TEST(ZipReader, HostileArchivesAreRefusedOrLeftOutWithALogLine)
{
    std::vector<HostileCase> cases;
    // Covers parent steps, an absolute path, a climb from inside a folder and a drive letter. Only
    // the line for "../x" is matched; the others are proved left out by the listing.
    cases.push_back({"climbing names",
                     {{"../x", "a"}, {"/etc/x", "b"}, {"a/../../b", "c"}, {"C:/x", "d"}, {"ok.txt", "e"}},
                     true,
                     {"ok.txt"},
                     "entry '../x' left out - '..' component."});
    // The declared size alone, 0xFFFFFFF0 or 4294967280, refuses the whole archive, including the
    // harmless "ok.txt".
    cases.push_back({"an entry past the size limit",
                     {{"big.bin", "0123456789", 0xFFFFFFF0u, 8}, {"ok.txt", "e"}},
                     false,
                     {},
                     "entry 'big.bin' declares 4294967280 bytes, more than the limits allow."});
    // Names are compared after backslashes become slashes, so the second spelling of "Docs/a.txt"
    // is a duplicate and the first one wins. A repeated folder is listed once as well.
    cases.push_back({"one name listed twice",
                     {{"Docs/a.txt", "first"}, {"Docs\\a.txt", "second one"}, {"b/", ""}, {"b/", ""}},
                     true,
                     {"Docs/a.txt", "b"},
                     "entry 'Docs\\a.txt' left out - listed twice."});
    std::vector<RawMember> many(300000);
    // Distinct names make sure the entry count is what refuses this archive, not the check for
    // duplicates.
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].name = "f" + std::to_string(i);
    cases.push_back({"too many entries", std::move(many), false, {}, "300000 entries, more than 200000."});
    TempDir dir("hostile");
    for (const HostileCase& c : cases)
    {
        const fs::path path = dir.path() / "h.zip";
        writeFile(path, rawZip(c.members));
        TestLogCapture log;
        AM_FileArchive::ZIP::Reader reader;
        EXPECT_EQ(reader.open(path, false, AM_FileArchive::keepEverything), c.opens) << c.name;
        // Checked even when open() fails, since a refused archive must leave no entries behind.
        std::vector<std::string> listed;
        for (const Entry& e : reader.entries())
            listed.push_back(e.name.generic_string());
        EXPECT_EQ(listed, c.listed) << c.name;
        EXPECT_EQ(TestLogCapture::countContaining(c.logLine), 1) << c.name;
    }
}

TEST(ZipReader, TotalDeclaredSizeHasItsOwnLimit)
{
    TempDir dir("total");
    const fs::path path = dir.path() / "t.zip";
    writeFile(path, rawZip({{"a", "xxxx"}, {"b", "xxxx"}, {"c", "xxxx"}}));
    AM_FileArchive::ZIP::Reader reader;
    AM_FileArchive::Limits limits;
    // The three members declare 4 bytes each, 12 in total: a limit of 10 refuses them and a limit
    // of exactly 12 lets them through. The same reader can be opened again after the refusal.
    limits.maxTotalSize = 10;
    reader.setLimits(limits);
    EXPECT_FALSE(reader.open(path, false, AM_FileArchive::keepEverything));
    limits.maxTotalSize = 12;
    reader.setLimits(limits);
    EXPECT_TRUE(reader.open(path, false, AM_FileArchive::keepEverything));
}

TEST(ZipReader, MissingOrBrokenFileFailsToOpen)
{
    TempDir dir("broken");
    writeFile(dir.path() / "junk.zip", "this is no zip");
    TestLogCapture log;
    AM_FileArchive::ZIP::Reader reader;
    EXPECT_FALSE(reader.open(dir.path() / "missing.zip", false, AM_FileArchive::keepEverything));
    EXPECT_FALSE(reader.open(dir.path() / "junk.zip", false, AM_FileArchive::keepEverything));
    EXPECT_EQ(TestLogCapture::countContaining("ERROR: Could not open archive"), 2);
    // Neither open() succeeded, so there is nothing to close.
    EXPECT_FALSE(reader.close());
}

} // namespace

namespace
{

// Lists direct children only, in whatever order the iterator gives. That is enough for comparing
// with an empty list; other comparisons would need sorting.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    return names;
}

// One way for an extraction to fail after it has begun; error is a piece of text that lastError()
// must contain.
struct FailedExtractCase
{
    const char* name;
    RawMember member;
    std::uint64_t fileSizeLimit; // 0: none
    const char* error;
};

} // namespace

// The checksum is only known once the last byte has arrived, and a disk fills at any byte:
// either way the destination must not be left holding part of an entry.
TEST(ZipReader, FailedExtractionSaysWhyAndLeavesNothing)
{
    const std::vector<FailedExtractCase> cases = {
        {"damaged checksum",
         {"Presets/a.kpz", std::string(3000, 'p'), std::nullopt, 0, 0x12345678u},
         0,
         "checksum mismatch in entry 'Presets/a.kpz'"},
        {"damaged deflated checksum",
         []
         {
             // The checksum is overwritten after the member is built, so the 3 MiB deflated stream
             // itself stays intact and only the final comparison can fail.
             auto m = deflatedZeros("Presets/a.kpz", 3u << 20);
             m.crc = 1;
             return m;
         }(),
         0, "checksum mismatch in entry 'Presets/a.kpz'"},
        {"full disk", deflatedZeros("Presets/a.kpz", 4u << 20), 1u << 20, "File too large"},
    };
    TempDir dir("zipfail");
    for (const FailedExtractCase& c : cases)
    {
        const fs::path path = dir.path() / "f.zip";
        const fs::path out = dir.path() / "out";
        // Starts every case with an empty output folder, so a leftover found below belongs to this
        // case.
        fs::remove_all(out);
        fs::create_directories(out);
        writeFile(path, rawZip({c.member}));
        TestLogCapture log;
        AM_FileArchive::ZIP::Reader reader;
        ASSERT_TRUE(reader.open(path, false, AM_FileArchive::keepEverything)) << c.name;
        bool extracted = true;
        {
            // The limit lives only in this block, so it covers the extraction and is gone before
            // later cases write their files. With a 1 MiB limit the 4 MiB entry fails partway
            // through.
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit) limit.emplace(c.fileSizeLimit);
            extracted = reader.extractFile("Presets/a.kpz", out / "a.kpz");
        }
        EXPECT_FALSE(extracted) << c.name;
        EXPECT_NE(reader.lastError().find(c.error), std::string::npos)
            << c.name << ": " << reader.lastError();
        EXPECT_EQ(reader.lastError().find("lenght"), std::string::npos) << c.name;
        EXPECT_EQ(namesIn(out), std::vector<std::string>{}) << c.name;
        // Loading must fail for the damaged entries. In the full disk case the entry itself is
        // sound, so either result is accepted.
        EXPECT_FALSE(reader.loadFile("Presets/a.kpz") && c.fileSizeLimit == 0) << c.name;
        EXPECT_TRUE(reader.close()) << c.name;
    }
}

// A folder's listing is what an install's budget and its verification counted: a file that
// changed size after it was listed is no longer that entry, so it is refused, and nothing of
// it is left.
TEST_F(BothReaders, FolderFileThatChangedSizeSinceItsListingIsRefused)
{
    const struct
    {
        const char* label;
        std::string now;
        const char* error;
    } cases[] = {
        {"grown", "preset bytes and a great many more", "grew beyond the 12 bytes"},
        {"shrunk", "preset", "shrank to 6 bytes"},
    };
    const fs::path preset = folder / "Presets" / "SarvoPro" / "Deep.kpz";
    for (const auto& c : cases)
    {
        // Restores the 12 bytes before each listing, because the previous case left the file
        // changed. The order is what matters: list, change the file, then extract.
        writeFile(preset, "preset bytes");
        AM_FileArchive::DIR::Reader reader;
        ASSERT_TRUE(reader.open(folder, false, AM_FileArchive::keepEverything));
        writeFile(preset, c.now);
        const fs::path out = dir.path() / c.label;
        fs::create_directories(out);
        TestLogCapture log;
        EXPECT_FALSE(reader.extractFile("Presets/SarvoPro/Deep.kpz", out / "Deep.kpz")) << c.label;
        EXPECT_NE(reader.lastError().find(c.error), std::string::npos)
            << c.label << ": " << reader.lastError();
        EXPECT_EQ(namesIn(out), std::vector<std::string>{}) << c.label;
    }
}

// A child process does the extraction, so its peak resident size is the extraction's alone.
TEST(ZipReader, ExtractionHoldsOnlyAPieceOfALargeEntry)
{
    if (kSanitized) GTEST_SKIP() << "sanitizers keep freed memory and shadow it, which the peak would count";
    constexpr std::uint32_t kEntry = 192u << 20;
    TempDir dir("zipbig");
    const fs::path path = dir.path() / "big.zip";
    writeFile(path, rawZip({deflatedZeros("Wavetables/big.wav", kEntry)}));
    // The zip must stay below about 400 KB, so that holding the packed file in memory could not
    // noticeably affect the peak measured below.
    ASSERT_LT(fs::file_size(path), kEntry / 500);
    const fs::path target = dir.path() / "big.wav";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // No assertions are used in the child, as their failures would not reach the parent's test
        // result; the exit code carries the outcome. _exit also skips exit handlers and the
        // flushing of buffers copied from the parent.
        AM_FileArchive::ZIP::Reader reader;
        const bool ok = reader.open(path, false, AM_FileArchive::keepEverything) &&
                        reader.extractFile("Wavetables/big.wav", target);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the resource usage of this one child, not a total over all children.
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Confirms that the full 192 MiB was written, so a low peak cannot come from stopping early.
    EXPECT_EQ(fs::file_size(target), kEntry);
    // Linux reports ru_maxrss in KiB, hence the factor of 1024.
    const std::uint64_t peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    // The bound is 64 MiB, a third of the entry. It leaves room for the pages of the test program
    // itself, yet a reader that held the whole entry would exceed it.
    EXPECT_LT(peakBytes, kEntry / 3) << "peak resident size " << (peakBytes >> 20) << " MiB";
}
