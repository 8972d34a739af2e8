/*
 * Checks the rules a soundset is judged by, whether it is a folder or a zip file. Small sets are
 * built from pairs of name and content, verified with product lookups fixed by the test, and the
 * returned problem and note texts are compared word for word. The table holds rules on single
 * files and names as well as comparisons between presets, NKS presets and previews. The tests
 * after it look at the pass or fail result and call crossCheckPresets and presetNameOf directly
 * with hand-made input. The message texts are part of what is tested, so rewording one means
 * changing its row here.
 */
#include "presets/SoundSets/AM_SoundSetVerify.h"

#include "AM_Files/AM_FileArchiveVerifyReport.h"
#include "AM_Files/ArchiveTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace AM_FileArchive;
using archive_test::readFile;
using archive_test::writeFile;
using ::testing::Contains;
using ::testing::Not;

namespace
{

// Builds a preset's text with one part changed at a time. An empty author or bank keeps its
// heading and leaves '' below it, so the value is missing and not the key. An empty module leaves
// out the #cm= line altogether, as in a preset of the whole product.
std::string preset(const std::string& product = "SarvoPro", const std::string& author = "Ann",
                   const std::string& bank = "Pads", const std::string& module = {})
{
    std::string text = "/*@Meta\nAuthor:\n'" + author + "'\nBank:\n'" + bank + "'\n*/\n#AM=" + product + "\n";
    if (!module.empty()) text += "#cm=" + module + "\n";
    return text;
}

// A real NKS file of this product.
std::string nksFile()
{
    // The same file stands behind every NKS preset name in these tests, so differences between
    // those cases come from path and extension and not from content.
    return readFile(fs::path(SARVO_TEST_DATA) / "nks/written.nksf");
}

// The extra text is put right before the closing brace, so it has to begin with a comma unless it
// is empty. config("") gives a config without sub_product, and passing other keys replaces the
// default, so sub_product must then be repeated if the case needs it.
std::string config(const std::string& extra = R"(,"sub_product":["SarvoPro"])")
{
    return R"({"type":"ostra-soundset","manufacturer":"ostra","main_product":"SarvoPro","title":"My Set",)"
           R"("min_product_version":"1.0.0","revision":1)" +
           extra + "}";
}

// "SarvoFX" stands for an effect product beside the instrument.
VerifyLookups lookups()
{
    // Starts from the default lookups and replaces a single one, so module names such as Filter
    // are still resolved by the defaults. The replacement keeps the split between instrument and
    // effect independent of the products the library knows.
    VerifyLookups l = defaultVerifyLookups();
    l.isEffectProduct = [](const std::string& product) -> std::optional<bool>
    {
        if (product == "SarvoPro") return false;
        if (product == "SarvoFX") return true;
        // No value means the product is unknown, which is different from false, a known
        // instrument.
        return std::nullopt;
    };
    return l;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// One row of the table. The rows fill it by position, so a new field or another order changes the
// meaning of all of them.
struct VerifyCase
{
    const char* name;
    Files files; // config.json included when wanted
    // This changes the rules as well as the container: a .DS_Store at the root is passed over in a
    // folder but reported in an archive.
    bool asArchive;
    std::vector<std::string> problems; // each must be reported
    std::vector<std::string> absent;   // none of these may be
    // Manifest lines that must appear, such as "wavetable file: 'Wavetables/My Set/Saw.wav'". They
    // are looked up like the problems, so further notes do no harm.
    std::vector<std::string> notes;
};

// Gives each test its own temporary folder, builds a set in it and verifies that set. The name "My
// Set" equals the title in config(), which the wavetable rule compares with the subfolder name.
class SetFixture : public ::testing::Test
{
protected:
    archive_test::TempDir dir{"verify"};

    // The set as the folder "<dir>/My Set", or as "<dir>/My Set.zip".
    fs::path make(const Files& files, bool asArchive)
    {
        if (asArchive)
        {
            std::vector<archive_test::RawMember> members;
            // Names are handed on just as the case gives them, including ones that begin with a
            // dot or an underscore.
            for (const auto& [name, data] : files) members.emplace_back(name, data);
            const fs::path path = dir.path() / "My Set.zip";
            writeFile(path, archive_test::rawZip(members));
            return path;
        }
        const fs::path root = dir.path() / "My Set";
        // Made first, so that a case without files would still have a folder to verify.
        fs::create_directories(root);
        for (const auto& [name, data] : files)
        {
            // A name ending in a slash asks for an empty folder and its data is ignored.
            // "Presets/SarvoPro/Pads /" uses this to get a folder whose name ends in a space.
            if (!name.empty() && name.back() == '/')
                fs::create_directories(root / name);
            else
                writeFile(root / name, data);
        }
        return root;
    }

    // Verifies one source on the calling thread and returns its result. The verdict goes to passed
    // if the caller wants it; a null pointer leaves it out.
    VerifyResult run(const fs::path& source, bool* passed = nullptr)
    {
        AM_DisplayInfo::SingleReporterProgress progress;
        VerifyThreadContext context;
        context.subProduct = "SarvoPro";
        const bool ok = verify({source}, progress, context, lookups());
        if (passed) *passed = ok;
        // ASSERT_EQ cannot be used in a function that returns a value, so the check is not fatal
        // and the next line avoids calling front() on an empty list.
        EXPECT_EQ(context.results.size(), 1u);
        return context.results.empty() ? VerifyResult{} : context.results.front();
    }
};

// Joins the folder fixture with the table's parameter, so a row can use make and run directly.
class VerifyRules : public SetFixture, public ::testing::WithParamInterface<VerifyCase>
{
};

TEST_P(VerifyRules, ReportsProblemsAndNotes)
{
    const VerifyCase& c = GetParam();
    const VerifyResult result = run(make(c.files, c.asArchive));
    // Contains lets a set have more problems than the row lists. A problem that must not occur
    // therefore has to be named in absent; leaving the problems list empty does not demand a set
    // without problems.
    for (const std::string& p : c.problems) EXPECT_THAT(result.problems, Contains(p)) << c.name;
    for (const std::string& p : c.absent) EXPECT_THAT(result.problems, Not(Contains(p))) << c.name;
    for (const std::string& n : c.notes) EXPECT_THAT(result.notes, Contains(n)) << c.name;
}

const std::string kDeep = "Presets/SarvoPro/Bass/Deep.kpz";

// Fields go by position, so an empty {} before a filled list has to stay. In the cross-checks row,
// Deep lies under both Bass and Pads, which gives "appears 2 times". Comparison with NKS files
// goes by folder and name instead: Pads/Deep has its NKS preset, but the preview lies at
// Bass/Deep, so the NKS preset lacks a preview and the preview lacks an NKS preset. In the
// products and modules row, Low below Modules/Filter has no Author and must not be reported for
// it, while the same rule does report NoAuthor below Presets.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifyRules,
    ::testing::Values(
        VerifyCase{"clean set", {{"config.json", config()}, {kDeep, preset()}}, false, {}, {},
                   {"preset 'Presets/SarvoPro/Bass/Deep.kpz' (verified)"}},
        VerifyCase{"DS_Store in a folder source is passed over",
                   {{"config.json", config()}, {kDeep, preset()}, {"Presets/.DS_Store", "x"}, {".DS_Store", "x"}},
                   false, {}, {"'.DS_Store' file not recognized", "'Presets/.DS_Store' requires a subfolder."}, {}},
        VerifyCase{"DS_Store at an archive's root is judged",
                   {{"config.json", config()}, {kDeep, preset()}, {".DS_Store", "x"}}, true,
                   {"'.DS_Store' file not recognized"}, {}, {}},
        VerifyCase{"config.json inside Presets takes the preset rule",
                   {{"config.json", config()}, {"Presets/SarvoPro/Bass/config.json", "{}"}}, false,
                   {"'Presets/SarvoPro/Bass/config.json' unknown or misplaced file"}, {}, {}},
        VerifyCase{"__MACOSX is not recognised",
                   {{"config.json", config()}, {"__MACOSX/Presets/._Deep.kpz", "x"}}, true,
                   {"'__MACOSX/Presets/._Deep.kpz' file not recognized"}, {}, {}},
        VerifyCase{"no sub_product",
                   {{"config.json", config("")}, {kDeep, preset()}, {"Modules/Filter/Sub/Low.kpz", preset("", "", "", "VCF")}},
                   false,
                   {"soundset has no key 'sub_product'.",
                    "in path 'Presets/SarvoPro/Bass/Deep.kpz' product 'SarvoPro' not supported.",
                    "preset 'Modules/Filter/Sub/Low.kpz', subproduct  not supported"},
                   {}, {}},
        VerifyCase{"a preset directly in the sub-product folder without factory_content",
                   {{"config.json", config()}, {"Presets/SarvoPro/Flat.kpz", preset()}}, false,
                   {"'Presets/SarvoPro/Flat.kpz' requires a subfolder."}, {}, {}},
        VerifyCase{"factory_content allows it, whatever its value",
                   {{"config.json", config(R"(,"sub_product":["SarvoPro"],"factory_content":"no")")},
                    {"Presets/SarvoPro/Flat.kpz", preset()}},
                   false, {}, {"'Presets/SarvoPro/Flat.kpz' requires a subfolder."},
                   {"preset 'Presets/SarvoPro/Flat.kpz' (verified)"}},
        VerifyCase{"wavetables under the title, directly, elsewhere",
                   {{"config.json", config()},
                    {"Wavetables/My Set/Saw.wav", "RIFF"},
                    {"Wavetables/Loose.wav", "RIFF"},
                    {"Wavetables/Other/Sq.wav", "RIFF"}},
                   false,
                   {"'Wavetables/Loose.wav' requires a subfolder.",
                    "'Wavetables/Other/Sq.wav' requires subfolder of same name as soundset: 'My Set'."},
                   {}, {"wavetable file: 'Wavetables/My Set/Saw.wav'"}},
        VerifyCase{"an NKS effect file for an instrument",
                   {{"config.json", config()}, {"NKS Presets/SarvoPro/Bass/Deep.nksfx", nksFile()}}, false,
                   {"'NKS Presets/SarvoPro/Bass/Deep.nksfx' extension should be '.nksf' but is '.nksfx'"}, {}, {}},
        VerifyCase{"untrimmed names",
                   {{"config.json", config()},
                    {" Presets/SarvoPro/Bass/Deep.kpz", preset()},
                    {"Presets/SarvoPro/Pads /", ""},
                    {"Presets/SarvoPro/Bass/Wide .kpz", preset()}},
                   false,
                   {"file name ' Presets/SarvoPro/Bass/Deep.kpz' is not trimmed. Should be "
                    "'Presets/SarvoPro/Bass/Deep.kpz'",
                    "directory name 'Presets/SarvoPro/Pads ' is not trimmed. Should be 'Presets/SarvoPro/Pads'",
                    "file name 'Presets/SarvoPro/Bass/Wide .kpz' is not trimmed. Should be 'Wide.kpz'"},
                   {}, {}},
        VerifyCase{"products and modules of presets",
                   {{"config.json", config()},
                    {"Presets/SarvoPro/Bass/Other.kpz", preset("Quint2")},
                    {"Presets/SarvoPro/Bass/Module.kpz", preset("SarvoPro", "Ann", "Pads", "VCF")},
                    {"Presets/SarvoPro/Bass/NoAuthor.kpz", preset("SarvoPro", "")},
                    {"Presets/SarvoPro/Bass/NoBank.kpz", preset("SarvoPro", "Ann", "")},
                    {"Presets/SarvoPro/Bass/Cover.png", "png"},
                    {"Presets/SarvoPro/Bass/Empty.kpz", ""},
                    {"Modules/Filter/Sub/Low.kpz", preset("SarvoPro", "", "", "VCF")},
                    {"Modules/Unknown/Sub/Low.kpz", preset()}},
                   false,
                   {"'Presets/SarvoPro/Bass/Other.kpz' wrong product name, found: 'Quint2' expected: 'SarvoPro'",
                    "'Presets/SarvoPro/Bass/Module.kpz' wrong module name, found: 'VCF' expected: 'SarvoPro'",
                    "preset 'Presets/SarvoPro/Bass/NoAuthor.kpz' requires Author name.",
                    "preset 'Presets/SarvoPro/Bass/NoBank.kpz' requires Bank name.",
                    "'Presets/SarvoPro/Bass/Empty.kpz' could not be loaded.",
                    "'Modules/Unknown/Sub/Low.kpz' could not determine module shortname for 'Unknown'."},
                   {"preset 'Modules/Filter/Sub/Low.kpz' requires Author name."},
                   {"'Presets/SarvoPro/Bass/Cover.png' is support file. Please check if it is required."}},
        VerifyCase{"other top folders",
                   {{"config.json", config()},
                    {"Tunefiles/Just.tun", "t"},
                    {"Tunefiles/Just.scl", "t"},
                    {"Documentation/Read me.pdf", "p"},
                    {"Documentation/Read me.doc", "p"},
                    {"Readme.txt", "x"},
                    {"NKS Previews/SarvoPro/Bass/Deep.ogg", "o"}},
                   false,
                   {"'Tunefiles/Just.scl' unknown file in directory",
                    "'Documentation/Read me.doc' unknown or misplaced file", "'Readme.txt' file not recognized",
                    "'NKS Previews/SarvoPro/Bass/Deep.ogg' ogg file requires extension '.nksf.ogg' or '.nksfx.ogg'"},
                   {}, {"tunefile: 'Tunefiles/Just.tun'", "documentation file: 'Documentation/Read me.pdf'"}},
        VerifyCase{"presets, NKS presets and previews match",
                   {{"config.json", config()},
                    {kDeep, preset()},
                    {"NKS Presets/SarvoPro/Pads/Deep.nksf", nksFile()},
                    {"NKS Previews/SarvoPro/Pads/Deep.nksf.ogg", "o"}},
                   true, {}, {},
                   {"nks preset 'NKS Presets/SarvoPro/Pads/Deep.nksf' (verified)",
                    "nks preview 'NKS Previews/SarvoPro/Pads/Deep.nksf.ogg' found"}},
        VerifyCase{"cross-checks",
                   {{"config.json", config()},
                    {kDeep, preset()},
                    {"Presets/SarvoPro/Pads/Deep.kpz", preset()},
                    {"Presets/SarvoPro/Pads/Lone.kpz", preset()},
                    {"NKS Presets/SarvoPro/Pads/Deep.nksf", nksFile()},
                    {"NKS Presets/SarvoPro/Pads/Extra.nksf", nksFile()},
                    {"NKS Previews/SarvoPro/Bass/Deep.nksf.ogg", "o"}},
                   false,
                   {"preset name 'Deep' is not unique, appears 2 times.",
                    "preset 'Pads/Lone' has no NKS preset counterpart",
                    "NKS preset 'Pads/Extra' has no preset counterpart",
                    "NKS preset 'Pads/Deep' has no NKS preview", "NKS preset 'Pads/Extra' has no NKS preview",
                    "NKS preview 'Bass/Deep' has no NKS preset counterpart"},
                   {}, {}}),
    [](const auto& info)
    {
        // GoogleTest accepts letters, digits and underscores in these names, so "clean set"
        // becomes "clean_set". Row names must still differ after this replacement, as duplicates
        // are refused. The cast matters because std::isalnum is undefined for negative char
        // values.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(SetFixture, MissingSourceAndPassingSet)
{
    // Starts as true so that the false below must come from the verification. The second run then
    // begins with false and has to turn it back.
    bool passed = true;
    // A source that is not there still yields one result, with a load problem in it, rather than
    // an empty list.
    const VerifyResult missing = run(dir.path() / "nothing.zip", &passed);
    EXPECT_FALSE(passed);
    EXPECT_THAT(missing.problems, Contains("'" + (dir.path() / "nothing.zip").string() + "' failed to load."));

    const VerifyResult clean = run(make({{"config.json", config()}, {kDeep, preset()}}, false), &passed);
    // Here the verdict itself is checked, which the table does not do. On failure the first
    // problem is printed as the reason.
    EXPECT_TRUE(passed) << (clean.problems.empty() ? "" : clean.problems.front());
}

// One instrument set without NKS presets beside an effect set with them.
TEST(CrossCheck, KindsAndMissingPreviews)
{
    VerifyResult result;
    // The keys are sub-products and the values are names with their folder, in the form
    // presetNameOf returns, without top folder or extension.
    NameSetsBySubProduct presets{{"A", {"x/P"}}, {"B", {"x/Q"}}, {"C", {"x/R"}}};
    NameSetsBySubProduct nks{{"A", {"x/P"}}, {"B", {"x/Q"}}, {"C", {"x/R"}}};
    NameSetsBySubProduct previews{{"A", {"x/P"}}};
    // Previews exist for A alone, so B and C are gathered into one message with the plural
    // "products" instead of being reported preset by preset.
    crossCheckPresets(result, presets, nks, previews, {"A", "B", "C"});
    EXPECT_THAT(result.problems, Contains("products B, C have no NKS previews"));

    VerifyResult one;
    // With B's preview added, C is left over and the message changes to the singular "product".
    crossCheckPresets(one, presets, nks, {{"A", {"x/P"}}, {"B", {"x/Q"}}}, {"A", "B", "C"});
    EXPECT_THAT(one.problems, Contains("product C has no NKS previews"));

    VerifyResult previewsOnly;
    // Presets and previews are there but the NKS presets that should link them are not, which has
    // a message of its own.
    crossCheckPresets(previewsOnly, {{"A", {"x/P"}}}, {}, {{"A", {"x/P"}}}, {"A"});
    EXPECT_THAT(previewsOnly.problems,
                Contains("Archive contains ostra presets and NKS previews for product A, but no NKS presets"));

    // A sub-product with NKS presets and previews but no presets is still compared.
    VerifyResult nksOnly;
    // x/P and x/Q differ in name, so the comparison fails in both directions: the NKS preset finds
    // no preview and the preview finds no NKS preset.
    crossCheckPresets(nksOnly, {}, {{"A", {"x/P"}}}, {{"A", {"x/Q"}}}, {"A"});
    EXPECT_THAT(nksOnly.problems, Contains("NKS preset 'x/P' has no NKS preview"));
    EXPECT_THAT(nksOnly.problems, Contains("NKS preview 'x/Q' has no NKS preset counterpart"));
}

TEST_F(SetFixture, NksPresetsForOnlyOneKind)
{
    // lookups() makes SarvoPro an instrument and SarvoFX an effect. Both have a preset called
    // Bass/Deep, but an NKS preset exists for the instrument alone, so the set covers one kind and
    // not the other.
    const VerifyResult result = run(make({{"config.json", config(R"(,"sub_product":["SarvoPro","SarvoFX"])")},
                                          {kDeep, preset()},
                                          {"Presets/SarvoFX/Bass/Deep.kpz", preset("SarvoFX")},
                                          {"NKS Presets/SarvoPro/Bass/Deep.nksf", nksFile()}},
                                         false));
    EXPECT_THAT(result.problems, Contains("not all preset subproducts have nks presets."));
}

TEST(PresetName, BelowTheSubProductFolder)
{
    // The top folder and the sub-product folder are cut off and the extension is dropped, which
    // leaves Bass/Deep as a name that can be compared across the three top folders.
    EXPECT_EQ(presetNameOf("Presets/SarvoPro/Bass/Deep.kpz", false), fs::path("Bass/Deep"));
    // Previews carry two extensions. With true both go, .ogg and then .nksf, so that the name
    // equals that of the preset; with false, as in the next check, .ogg alone is removed and
    // Bass/Deep.nksf remains.
    EXPECT_EQ(presetNameOf("NKS Previews/SarvoPro/Bass/Deep.nksf.ogg", true), fs::path("Bass/Deep"));
    EXPECT_EQ(presetNameOf("NKS Previews/SarvoPro/Bass/Deep.nksf.ogg", false), fs::path("Bass/Deep.nksf"));
}

} // namespace
