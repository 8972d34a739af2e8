/*
 * Tests how a set's JSON config becomes typed values, how the same JSON is checked for problems
 * and notes, and how install receipts are named, written and read back. The reading cases run one
 * table through readConfigValues and compare the return value, the stored values and the log. The
 * checking cases go through checkConfigValues, which fills a VerifyResult instead. The remaining
 * tests cover the title fallback, the shipped locale folder and the rule that recognises an
 * archive of NKS previews.
 */
#include "AM_Files/AM_FileArchiveConfig.h"
#include "AM_Files/AM_FileArchiveReader.h"
#include "ProductFolderSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
namespace Key = AM_FileArchive::ConfigKey;
using AM_FileArchive::VerifyResult;

namespace
{

// Reading takes the JSON from the case, so this path matters just for the text of log lines and
// for the title fallback.
const fs::path kArchive = "/sets/Dark Pads.ostra-soundset";

// One config text with what reading it must return, store and log. A null logLine is a strict
// demand: a single logged line of any kind fails the case.
struct ReadCase
{
    const char* name;
    const char* json;
    // True does not mean that each key was good: a value of the wrong type is dropped and logged
    // while the read still succeeds. False stands for an unknown type or JSON that cannot be read
    // to its end.
    bool result;
    // May be empty, as in the case that is not JSON; the test then skips the look at the values.
    std::function<void(const AM_UserDataMixIn&)> check;
    const char* logLine; // contained in one line, or null for no line at all
};

class ConfigRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ConfigRead, KeepsTypedValues)
{
    const ReadCase& c = GetParam();
    // The capture has to exist before the read, since the log lines of that call are what gets
    // counted.
    TestLogCapture log;
    AM_UserDataMixIn values;
    EXPECT_EQ(AM_FileArchive::readConfigValues(values, kArchive, c.json), c.result);
    if (c.check) c.check(values);
    if (c.logLine)
        EXPECT_EQ(TestLogCapture::countContaining(c.logLine), 1) << c.logLine;
    else
        EXPECT_TRUE(TestLogCapture::lines().empty()) << TestLogCapture::lines().front();
}

// Sets every key that a sound set is asked for, so its case can demand an empty log. Leaving one
// out would bring a "missed key" line, as the shorter cases show.
const char* const kFullSet = R"({"type":"ostra-soundset","manufacturer":"ostra","main_product":"SarvoPro",
  "sub_product":["SarvoPro","Quint2"],"min_product_version":"1.2.3","title":"Dark Pads ","author":"A",
  "copyright":"C","description":"D","revision":-7,"factory_content":"yes","install_nks_content":"yes"})";

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigRead,
    ::testing::Values(
        ReadCase{"full", kFullSet, true,
                 [](const AM_UserDataMixIn& v)
                 {
                     EXPECT_EQ(*v.userData<std::string>(Key::kMainProduct), "SarvoPro");
                     EXPECT_EQ(*v.userData<std::vector<std::string>>(Key::kSubProduct),
                               (std::vector<std::string>{"SarvoPro", "Quint2"}));
                     // The version is packed as major * 65536 + minor * 256 + patch: "1.2.3" gives
                     // 65536 + 512 + 3 = 66051.
                     EXPECT_EQ(*v.userData<std::uint32_t>(Key::kMinProductVersion), 66051u);
                     EXPECT_EQ(*v.userData<std::string>(Key::kTitle), "Dark Pads "); // read untrimmed
                     EXPECT_EQ(*v.userData<std::int32_t>(Key::kRevision), -7);
                     // Tests presence alone, because the type under which the "yes" is stored is
                     // not part of this case.
                     EXPECT_TRUE(v.getUserData(Key::kInstallNksContent));
                 },
                 nullptr},
        ReadCase{"one sub-product as a string",
                 R"({"type":"ostra-soundset","sub_product":"Quint2","min_product_version":"1"})", true,
                 [](const AM_UserDataMixIn& v)
                 {
                     // A single string is stored as a list of one, so readers of this key can ask
                     // for a vector whichever form the config used.
                     EXPECT_EQ(*v.userData<std::vector<std::string>>(Key::kSubProduct),
                               std::vector<std::string>{"Quint2"});
                     // Groups left out count as zero: "1" is read as 1.0.0, which is 1 << 16 =
                     // 65536.
                     EXPECT_EQ(*v.userData<std::uint32_t>(Key::kMinProductVersion), 65536u);
                 },
                 "missed key 'manufacturer'"},
        ReadCase{"minor 300 keeps its low bits", R"({"type":"ostra-soundset","min_product_version":"1.300"})",
                 true,
                 [](const AM_UserDataMixIn& v)
                 { EXPECT_EQ(*v.userData<std::uint32_t>(Key::kMinProductVersion), (1u << 16) | (44u << 8)); },
                 "missed key 'title'"},
        ReadCase{"four version groups store nothing",
                 R"({"type":"ostra-soundset","min_product_version":"1.2.3.4"})", true,
                 [](const AM_UserDataMixIn& v) { EXPECT_FALSE(v.getUserData(Key::kMinProductVersion)); },
                 "missed key 'revision'"},
        ReadCase{"a version group without digits", R"({"type":"ostra-soundset","min_product_version":"1.x"})",
                 true,
                 [](const AM_UserDataMixIn& v) { EXPECT_FALSE(v.getUserData(Key::kMinProductVersion)); },
                 "value '1.x' creates exception: 'invalid stoi argument'."},
        ReadCase{"sub-product of another type", R"({"type":"ostra-soundset","sub_product":5})", true,
                 [](const AM_UserDataMixIn& v) { EXPECT_FALSE(v.getUserData(Key::kSubProduct)); },
                 "Warning: wrong type of key 'sub_product' in config file of archive /sets/Dark "
                 "Pads.ostra-soundset."},
        ReadCase{"title of another type", R"({"type":"ostra-soundset","title":3})", true,
                 [](const AM_UserDataMixIn& v) { EXPECT_FALSE(v.getUserData(Key::kTitle)); },
                 "key 'title' is not of type string."},
        ReadCase{"locale", R"({"type":"ostra-locale","language":"de","revision":4,"title":"x"})", true,
                 [](const AM_UserDataMixIn& v)
                 {
                     // A locale keeps its language and revision; the title in the same JSON is not
                     // stored, hence two entries and not three.
                     EXPECT_EQ(v.userDataMap().size(), 2u);
                     EXPECT_EQ(*v.userData<std::string>(Key::kLanguage), "de");
                 },
                 nullptr},
        ReadCase{"unknown type", R"({"type":"other","title":"x"})", false,
                 [](const AM_UserDataMixIn& v) { EXPECT_TRUE(v.userDataMap().empty()); }, nullptr},
        ReadCase{"no type reads a sound set", R"({"title":"x"})", true,
                 [](const AM_UserDataMixIn& v) { EXPECT_EQ(*v.userData<std::string>(Key::kTitle), "x"); },
                 "Error: config file of '/sets/Dark Pads.ostra-soundset' hasn't required key 'type'."},
        ReadCase{"not JSON", "{\"type\": // comment\n\"ostra-soundset\"}", false, nullptr,
                 "Error: config file malformed - "},
        ReadCase{"a sub-product that is no text keeps what came before",
                 R"({"type":"ostra-soundset","manufacturer":"m","sub_product":["a",1]})", false,
                 [](const AM_UserDataMixIn& v)
                 {
                     // Values are stored as they are read, so a failure halfway leaves the earlier
                     // ones in place. The list itself is stored whole or not at all: its good
                     // first element "a" does not survive the bad second one.
                     EXPECT_EQ(*v.userData<std::string>(Key::kManufacturer), "m");
                     EXPECT_FALSE(v.getUserData(Key::kSubProduct));
                 },
                 "Error: config file malformed - "}),
    [](const auto& info)
    {
        // GoogleTest accepts letters, digits and underscores in a parameter name, so everything
        // else is replaced: "not JSON" runs as "not_JSON". Two case names must not become equal
        // this way, because names within a suite have to be unique.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(ConfigRead, TitleFallsBackToFileNameWithExtension)
{
    AM_UserDataMixIn values;
    // With no title stored, the file name is taken with its extension; a stored title then wins
    // over it.
    EXPECT_EQ(AM_FileArchive::titleOf(values, kArchive), "Dark Pads.ostra-soundset");
    values.setUserData(Key::kTitle, std::string("Pads"));
    EXPECT_EQ(AM_FileArchive::titleOf(values, kArchive), "Pads");
}

// The locale the product ships, read as the editor reads it at every open: a locale
// archive, with every key its reader asks for.
TEST(ConfigRead, TheShippedLocaleArchiveHoldsEveryRequiredKey)
{
    TestLogCapture log;
    const fs::path shipped = fs::path(SARVO_TEST_DATA) / ".." / ".." / "resources" / "Locale" / "en";
    // The process id keeps test processes that run at the same time out of each other's folder.
    // The removal that follows clears what an earlier process with the same id may have left.
    const fs::path folder = fs::temp_directory_path() / ("sarvo-locale-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The copy gives the folder a name ending in .ostra-locale, and keeps the test from opening
    // the product's own resource folder.
    fs::copy(shipped, folder / "en.ostra-locale", fs::copy_options::recursive);
    std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::openArchive(folder / "en.ostra-locale");
    // Fatal checks, since the reader is dereferenced right after; the same holds for the language
    // pointer further down, which is null when the key is not stored.
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->open(folder / "en.ostra-locale", false, [](const fs::path&) { return true; }));
    EXPECT_TRUE(reader->readConfig());
    ASSERT_NE(reader->userData<std::string>(Key::kLanguage), nullptr);
    EXPECT_EQ(*reader->userData<std::string>(Key::kLanguage), "en");
    // userData yields a pointer, so this asks whether a revision of that type is stored, whatever
    // its number.
    EXPECT_TRUE(reader->userData<std::int32_t>(Key::kRevision));
    EXPECT_EQ(TestLogCapture::countContaining("missed key"), 0);
    EXPECT_EQ(TestLogCapture::countContaining("hasn't required key"), 0);
    EXPECT_EQ(TestLogCapture::countContaining("Error"), 0);
    // The reader goes before the folder it was opened on is deleted.
    reader.reset();
    fs::remove_all(folder);
}

struct CheckCase
{
    const char* json;
    const char* problem; // null: none expected
    const char* note;    // null: not looked for
};

TEST(ConfigCheck, WordsEveryProblem)
{
    // The inside of a JSON object that lacks just the version. It has no braces, so with() can
    // append a version to it; the appended text must start with a comma.
    const char* const base = R"("type":"ostra-soundset","manufacturer":"m","main_product":"p",)"
                             R"("sub_product":"s","title":"t","revision":1)";
    const auto with = [&](const std::string& more) { return "{" + std::string(base) + more + "}"; };
    const struct
    {
        // Holds its own string because with() returns a temporary; a plain pointer into that would
        // dangle once the table is built.
        std::string json;
        const char* problem;
        const char* note;
    } cases[] = {
        {with(R"(,"min_product_version":"1.2.3")"), nullptr,
         "config: key 'min_product_version' has value '1.2.3'."},
        {with(R"(,"min_product_version":"1.2.3.4")"),
         "config: key 'min_product_version' value '1.2.3.4' has not the correct format of 'x', 'x.x' or "
         "'x.x.x'",
         nullptr},
        {with(R"(,"min_product_version":"1..2")"),
         "config: key 'min_product_version' value '1..2' has not the correct format of 'x', 'x.x' or 'x.x.x'",
         nullptr},
        {with(R"(,"min_product_version":".1")"),
         "config: key 'min_product_version' value '.1' has not the correct format of 'x', 'x.x' or 'x.x.x'",
         nullptr},
        {with(R"(,"min_product_version":"1.")"),
         "config: key 'min_product_version' value '1.' has not the correct format of 'x', 'x.x' or 'x.x.x'",
         nullptr},
        {with(R"(,"min_product_version":"1.2b")"),
         "config: key 'min_product_version' has invalid string value '1.2b'.", nullptr},
        {R"({"type":"ostra-soundset","manufacturer":" m","main_product":"p","sub_product":["a","b"],)"
         R"("min_product_version":"1","title":"t","revision":1})",
         "config: key 'manufacturer' has value ' m' which should be trimmed to 'm'.",
         "config: key 'sub_product' has values: ['a', 'b']."},
        {R"({"type":"ostra-soundset","manufacturer":"m","main_product":"p","sub_product":3,)"
         R"("min_product_version":"1","title":"t","revision":"1"})",
         "config: wrong type of key 'sub_product'.", nullptr},
        {R"({"type":"ostra-soundset","manufacturer":"m","main_product":"p","sub_product":"s",)"
         R"("min_product_version":"1","title":"t","revision":"1"})",
         "config: key 'revision' is not of type integer.", "config: key 'author' not set."},
        {R"({"type":"ostra-soundset"})", "config: missing key 'title'.", "'config.json' found."},
        {"{ nope", "config: file malformed: '", nullptr},
    };
    for (const auto& c : cases)
    {
        VerifyResult result;
        // Takes a string_view or nothing at all. An empty optional stands for an archive without
        // config.json, which is a different problem from an unreadable one.
        AM_FileArchive::checkConfigValues(std::string_view(c.json), result);
        if (c.problem)
        {
            bool found = false;
            // rfind with position 0 matches at the start alone, so it is a prefix test. This lets
            // the malformed case leave out the parser's own wording, which follows the quote.
            for (const auto& p : result.problems)
                found = found || p.rfind(c.problem, 0) == 0;
            EXPECT_TRUE(found) << c.json << " lacks problem " << c.problem;
        }
        else
        {
            // front() is evaluated only when the expectation fails, so it is never called on an
            // empty list.
            EXPECT_TRUE(result.problems.empty()) << c.json << ": " << result.problems.front();
        }
        if (c.note)
        {
            // Notes are compared in full, unlike the problems above, which need to match just at
            // their start.
            EXPECT_NE(std::find(result.notes.begin(), result.notes.end(), c.note), result.notes.end())
                << c.json << " lacks note " << c.note;
        }
    }
    VerifyResult missing;
    AM_FileArchive::checkConfigValues(std::nullopt, missing);
    EXPECT_EQ(missing.problems, std::vector<std::string>{"config: file 'config.json' not found"});
}

TEST(Receipts, NamesFromTitlesArePlainFileNames)
{
    const struct
    {
        // Separators become underscores first and then a leading dot does too: "../../evil" turns
        // into ".._.._evil" and ends as "_._.._evil". An empty title still needs a file name and
        // gets "_".
        const char* title;
        const char* name;
    } cases[] = {
        {"Dark Pads", "Dark Pads"},   {"Dark Pads.ostra-soundset", "Dark Pads.ostra-soundset"},
        {"../../evil", "_._.._evil"}, {"a/b\\c", "a_b_c"},
        {".hidden", "_hidden"},       {"", "_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_FileArchive::receiptFileName(c.title), c.name) << c.title;
}

class ReceiptFolder : public ::testing::Test
{
protected:
    StandInProduct product{"receipts", {"SarvoPro"}};
};

TEST_F(ReceiptFolder, ReceiptRoundTripsSortedWithIndentFour)
{
    // The title climbs on purpose: the file name must be made plain while the receipt's text keeps
    // the title unchanged, because the lookup below uses the original title again.
    ASSERT_TRUE(AM_FileArchive::writeInstallReceipt("ostra", "SarvoPro", "Quint2", 66051, "../Dark Pads", -2,
                                                    {1700000000, 1700000060}));
    const auto path = AM_FileArchive::installReceiptPath("ostra", "SarvoPro", "../Dark Pads");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "_._Dark Pads.json");
    EXPECT_EQ(path->parent_path().filename(), "Receipts");
    // Read in binary so that the comparison covers the exact bytes, line ends included.
    std::ifstream in(*path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keys are in byte order, which puts capitals before small letters, and no line break follows
    // the closing brace. The two dates come from the pair passed last, the start first.
    EXPECT_EQ(text, "{\n"
                    "    \"LastInstallDateFinished\": 1700000060,\n"
                    "    \"LastInstallDateStarted\": 1700000000,\n"
                    "    \"main_product\": \"SarvoPro\",\n"
                    "    \"manufacturer\": \"ostra\",\n"
                    "    \"min_product_version\": 66051,\n"
                    "    \"revision\": -2,\n"
                    "    \"sub_product\": \"Quint2\",\n"
                    "    \"title\": \"../Dark Pads\"\n"
                    "}");
    const auto back = AM_FileArchive::readInstallReceipt("ostra", "SarvoPro", "../Dark Pads");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["revision"], -2);
    EXPECT_EQ((*back)["title"], "../Dark Pads");
    // A receipt that was never written reads as an empty optional, not as an error.
    EXPECT_FALSE(AM_FileArchive::readInstallReceipt("ostra", "SarvoPro", "Other"));
}

// The answer rests on the file name and the entry names; the paths are not opened. The name must
// be the product followed by _NKS_Previews.zip in exact case, and one entry outside .previews is
// enough to refuse the archive.
TEST(PreviewsArchive, NeedsProductSuffixAndPreviewEntries)
{
    using AM_FileArchive::Entry;
    // Builds entries that carry nothing but a name, which is what the rule looks at.
    const auto named = [](std::initializer_list<const char*> names)
    {
        std::vector<Entry> entries;
        for (const char* n : names)
            entries.emplace_back().name = n;
        return entries;
    };
    const std::vector<Entry> previews = named({".previews/a.nksf.ogg", ".previews"});
    const std::vector<Entry> mixed = named({".previews/a.nksf.ogg", "Presets/a.kpz"});
    EXPECT_TRUE(AM_FileArchive::isNksPreviewsArchive("/x/SarvoPro_NKS_Previews.zip", previews, "SarvoPro"));
    EXPECT_FALSE(AM_FileArchive::isNksPreviewsArchive("/x/SarvoPro_NKS_Previews.zip", mixed, "SarvoPro"));
    EXPECT_FALSE(AM_FileArchive::isNksPreviewsArchive("/x/Other_NKS_Previews.zip", previews, "SarvoPro"));
    EXPECT_FALSE(AM_FileArchive::isNksPreviewsArchive("/x/SarvoPro_NKS_Previews.ZIP", previews, "SarvoPro"));
}

} // namespace
