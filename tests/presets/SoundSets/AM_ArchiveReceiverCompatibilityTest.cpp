/*
 * Checks which sound sets a running product accepts, and which name a set is shown under. Each set
 * is written to a temporary folder and opened by the folder reader, and a receiver then judges it
 * against the product info held by the fake view manager. The table pairs the answer with the
 * exact log line a refusal must leave, while accepted sets must log no error. Two separate tests
 * cover what the table can't express: a config value of the wrong type, and the fallback from
 * title to file name.
 */
#include "presets/SoundSets/AM_ArchiveReceiver.h"
#include "support/FakeViewMan.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Packed as 1 * 65536 + 2 * 256 + 3 = 66051. The expected log text of the version case spells this
// number out, so changing the version means changing that line too.
constexpr std::uint32_t kVersion = AM_FileArchive::packVersion(1, 2, 3);

// One row of the table: the running product, the set's config and the expected outcome.
struct CompatibilityCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters and digits. A
    // name starting with "previews" also switches the set to the previews layout.
    const char* name;
    const char* mainProduct; // of the running product
    const char* subProduct;
    // The body of "config.json" after its type; null writes no config at all.
    const char* config;
    // Kept apart from the log line so that a refusal with the wrong reason fails as well as a
    // wrong answer.
    bool compatible;
    const char* logLine; // expected once; empty: no ERROR line at all
};

// Every set is a folder "Dark Pads" (or "Quint2_NKS_Previews.zip" for the previews case)
// read by the folder reader, so the values come through the same config reading as in use.
class Compatibility : public ::testing::TestWithParam<CompatibilityCase>
{
};

TEST_P(Compatibility, DecidesFromConfigAndRunningProduct)
{
    // The order matters: the set must be complete on disk before the reader opens it, because the
    // receiver sees only what the reader picked up.
    const CompatibilityCase& c = GetParam();
    TempFolder temp;
    // A search limited to position 0 is a "starts with" test, so "previews" further inside a name
    // doesn't count.
    const bool previews = std::string(c.name).rfind("previews", 0) == 0;
    const fs::path set = temp.path / (previews ? "Quint2_NKS_Previews.zip" : "Dark Pads");
    fs::create_directories(set);
    if (previews)
    {
        // The only content of a previews set is one dummy file. The case without a config has to
        // be decided from the set's name and the running product: "Quint2_NKS_Previews.zip" suits
        // Quint2 but not Bass2.
        fs::create_directories(set / ".previews");
        std::ofstream(set / ".previews" / "a.ogg") << "ogg";
    }
    // The row's text starts with its own comma and the closing brace is added here, so a row must
    // leave the brace out. The temporary stream closes at the end of the statement, which flushes
    // the file before the reader opens it.
    if (c.config) std::ofstream(set / "config.json") << R"({"type": "ostra-soundset")" << c.config << "}";

    FakeViewMan viewMan;
    // The four values are the running product's side of the comparison. The main and sub product
    // come from the row, the version is the same in all rows.
    viewMan.info = {"ostra", c.mainProduct, c.subProduct, kVersion};
    AM_FileArchive::DIR::Reader reader;
    ASSERT_TRUE(reader.open(set, false, AM_FileArchive::keepEverything));

    // Capturing starts after the set is opened, so messages from the reader are not counted as the
    // receiver's.
    TestLogCapture log;
    const AM_ArchiveReceiver receiver(viewMan);
    EXPECT_EQ(receiver.isCompatible(reader), c.compatible);
    // A refusal must log its line exactly once and word for word, which also rejects a second
    // identical report. An empty text asks for the absence of errors instead.
    if (*c.logLine)
        EXPECT_EQ(log.countEqual(c.logLine), 1) << log.lines().size() << " lines";
    else
        EXPECT_EQ(log.countContaining("ERROR"), 0);
}

// 66051 is 1.2.3, 66052 one patch step higher.
INSTANTIATE_TEST_SUITE_P(
    Sets, Compatibility,
    ::testing::Values(
        CompatibilityCase{"matching", "SarvoPro", "SarvoPro",
                          R"(, "title": "Pads", "main_product": "SarvoPro", "sub_product": ["SarvoPro"])", true, ""},
        CompatibilityCase{"noMainProduct", "SarvoPro", "SarvoPro", R"(, "title": "Pads", "sub_product": ["SarvoPro"])",
                          false, "ERROR: soundset 'Pads' hasn't required key 'main_product'"},
        CompatibilityCase{"previewsWithoutConfig", "SarvoPro", "Quint2", nullptr, true, ""},
        CompatibilityCase{"previewsOfAnotherProduct", "SarvoPro", "Bass2", nullptr, false,
                          "ERROR: soundset 'Quint2_NKS_Previews.zip' hasn't required key 'main_product'"},
        CompatibilityCase{"otherProduct", "SarvoPro", "SarvoPro",
                          R"(, "title": "Pads", "main_product": "Other", "sub_product": ["SarvoPro"])", false,
                          "ERROR: soundset 'Pads' product Other not compatible with product SarvoPro"},
        CompatibilityCase{"versionEqual", "SarvoPro", "SarvoPro",
                          R"(, "title": "Pads", "main_product": "SarvoPro", "min_product_version": "1.2.3",
                             "sub_product": ["SarvoPro"])",
                          true, ""},
        CompatibilityCase{"versionOnePatchHigher", "SarvoPro", "SarvoPro",
                          R"(, "title": "Pads", "main_product": "SarvoPro", "min_product_version": "1.2.4",
                             "sub_product": ["SarvoPro"])",
                          false,
                          "ERROR: product version 66051 is smaller than required value 66052 in soundset 'Pads' key "
                          "'min_product_version'"},
        CompatibilityCase{"severalSubProducts", "SarvoPro", "Quint2",
                          R"(, "title": "Pads", "main_product": "SarvoPro", "sub_product": ["Bass2", "Quint2", "Lead"])",
                          true, ""},
        CompatibilityCase{"subProductMissingFromList", "SarvoPro", "Quint2",
                          R"(, "title": "Pads", "main_product": "SarvoPro", "sub_product": ["Bass2", "Lead"])", false,
                          "ERROR: subproduct Quint2 not compatible with soundset 'Pads' subproducts 'Bass2, Lead'"},
        CompatibilityCase{"noSubProduct", "SarvoPro", "SarvoPro", R"(, "title": "Pads", "main_product": "SarvoPro")",
                          false, "ERROR: soundset 'Pads' hasn't required key 'sub_product'"},
        // The dark edition takes its sibling's sets, but only those made for the sibling alone,
        // and then without asking for its own sub-product.
        CompatibilityCase{"darkEditionSiblingOnly", "QuintNoir", "QuintNoir",
                          R"(, "title": "Pads", "main_product": "Quint2", "sub_product": ["Quint2"])", true, ""},
        CompatibilityCase{"darkEditionSecondSubProduct", "QuintNoir", "Quint2",
                          R"(, "title": "Pads", "main_product": "Quint2", "sub_product": ["Quint2", "Bass2"])", false,
                          "ERROR: can only install Quint2 only soundsets in QuintNoir. Soundset 'Pads' has "
                          "subproduts 'Quint2, Bass2'"},
        CompatibilityCase{"siblingRuleIsOneWay", "Quint2", "Quint2",
                          R"(, "title": "Pads", "main_product": "QuintNoir", "sub_product": ["Quint2"])", false,
                          "ERROR: soundset 'Pads' product QuintNoir not compatible with product Quint2"},
        CompatibilityCase{"untitledNamedByFileName", "SarvoPro", "SarvoPro",
                          R"(, "main_product": "Other", "sub_product": ["SarvoPro"])", false,
                          "ERROR: soundset 'Dark Pads' product Other not compatible with product SarvoPro"}),
    [](const auto& info) { return std::string(info.param.name); });

// The set itself is valid; only the value changed after opening is wrong. The receiver has to turn
// the mismatch into a refusal with one logged error, and an exception that got out of isCompatible
// would fail the test.
TEST(ArchiveReceiver, ValueOfTheWrongTypeIsTheSetsError)
{
    TempFolder temp;
    const fs::path set = temp.path / "Dark Pads";
    fs::create_directories(set);
    std::ofstream(set / "config.json")
        << R"({"type": "ostra-soundset", "title": "Pads", "main_product": "SarvoPro", "sub_product": ["SarvoPro"]})";
    AM_FileArchive::DIR::Reader reader;
    ASSERT_TRUE(reader.open(set, false, AM_FileArchive::keepEverything));
    // The config reader never stores such a value, but a reader's values are open to any caller.
    reader.setUserData(AM_FileArchive::ConfigKey::kSubProduct, std::string("SarvoPro"));

    FakeViewMan viewMan;
    TestLogCapture log;
    // Only the start of the line is matched, because the rest is the text of the underlying error,
    // which is not this test's concern.
    EXPECT_FALSE(AM_ArchiveReceiver(viewMan).isCompatible(reader));
    EXPECT_EQ(log.countContaining("ERROR: soundset 'Pads' produced error "), 1);
}

// One receiver is asked twice, so the second call must also replace the name kept from the first.
TEST(ArchiveReceiver, DisplayNameIsTitleOrStemOfPath)
{
    TempFolder temp;
    const fs::path set = temp.path / "Dark Pads.ostra-soundset";
    fs::create_directories(set);
    FakeViewMan viewMan;
    AM_ArchiveReceiver receiver(viewMan);

    AM_FileArchive::DIR::Reader untitled;
    // The folder holds no config yet, so there is no title and the name comes from the path: "Dark
    // Pads.ostra-soundset" loses its extension and gives "Dark Pads".
    ASSERT_TRUE(untitled.open(set, false, AM_FileArchive::keepEverything));
    receiver.takeDisplayName(untitled);
    EXPECT_EQ(receiver.itemName(), "Dark Pads");

    std::ofstream(set / "config.json") << R"({"type": "ostra-soundset", "title": "Night Keys"})";
    // A new reader is needed because the config was written after the first one had opened the
    // folder.
    AM_FileArchive::DIR::Reader titled;
    ASSERT_TRUE(titled.open(set, false, AM_FileArchive::keepEverything));
    receiver.takeDisplayName(titled);
    EXPECT_EQ(receiver.itemName(), "Night Keys");
}

} // namespace
