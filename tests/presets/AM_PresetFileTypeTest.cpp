/*
 * Checks the functions that tell what a file is from its name and its text. The largest part is a
 * table of files, each written to a temporary folder and passed to the type detection, which
 * answers with type, product and module and logs at most one line. The later tests take the pieces
 * behind such answers one at a time: reading a header value, reading the meta data block, mapping
 * extensions to format codes and reducing module names. Those work on plain strings and need no
 * files.
 */
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ObjectLibrary/AM_FileTypes.h"
#include "presets/library/AM_PresetFormat.h"
#include "presets/manager/AM_PresetFileType.h"
#include "presets/manager/AM_PresetManagerNames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace
{

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// One file and the answer expected for it. Product and module are checked even when the type is
// kNone, because the detection can read them and still reject the file.
struct DetectionCase
{
    const char* label;
    const char* fileName;
    const char* content; // null: a folder of that name; "" with missing: nothing there
    bool missing;
    // The product the caller will accept; {} means that any product will do.
    std::optional<std::string> expected;
    std::int32_t type;
    const char* product;
    const char* module;
    const char* logged; // the one line expected in the log, or null for none
};

const char* const kMain = "/*@Meta\n*/\n#AM=SarvoPro\n#cm=PCore\n";
// The keys are found although other bytes stand before them, as in a binary container.
const char* const kFxpMain = "CcnK....#AM=SarvoPro\n#cm=PCore\n";
// Names two products; the detection answers with the sub product.
const char* const kFavouritesText = R"({"manufacturer": "Ostra", "main_product": "SarvoPro", "sub_product": "SarvoLite",
    "tag-category-fav": {"Favourite 1": []}})";

// Some rules the rows fix: PCore is reported as "main", and a product needs a line end after it to
// count. "M=" is a key only after a newline. A program file of the wrong product loses its type
// but keeps its texts, while a favourites file loses both. ".KPZ" is recognised although ".FXP" is
// not, and the loader itself refuses "Pad.KPZ".
const DetectionCase kDetection[] = {
    {"native whole-instrument preset", "a.kpz", kMain, false, {}, kKPZPreset, "SarvoPro", "main", nullptr},
    {"capital extension detected alike", "A.KPZ", kMain, false, {}, kKPZPreset, "SarvoPro", "main", nullptr},
    {"module preset, instance digit dropped",
     "o.kpz",
     "#AM=SarvoPro\n#cm=Osc2\n",
     false,
     {},
     kModulePreset,
     "SarvoPro",
     "Osc",
     nullptr},
    {"tuning preset", "t.kpz", "#AM=SarvoPro\n#cm=Tuning\n", false, {}, kTune, "SarvoPro", "Tuning", nullptr},
    {"product without module, no message",
     "p.kpz",
     "#AM=SarvoPro\n",
     false,
     {},
     kNone,
     "SarvoPro",
     "",
     nullptr},
    {"module without product", "m.kpz", "#cm=PCore\n", false, {}, kNone, "", "main", "Can't parse kpz file"},
    {"unterminated last header line",
     "u.kpz",
     "#cm=PCore\n#AM=SarvoPro",
     false,
     {},
     kNone,
     "",
     "main",
     "Can't parse kpz file"},
    {"M= on a later line",
     "l.kpz",
     "#cm=PCore\nM=SarvoPro\n",
     false,
     {},
     kKPZPreset,
     "SarvoPro",
     "main",
     nullptr},
    {"M= on the first line is no key",
     "f.kpz",
     "M=SarvoPro\n#cm=PCore\n",
     false,
     {},
     kNone,
     "",
     "main",
     "Can't parse kpz file"},
    {"old written product name",
     "n.kpz",
     "#AM=Sarvo Lite\r\n#cm=PCore\r\n",
     false,
     {},
     kKPZPreset,
     "SarvoLite",
     "main",
     nullptr},
    {"empty native preset", "e.kpz", "", false, {}, kNone, "", "", "Can't parse kpz file"},
    {"vst2 preset without expectation",
     "v.fxp",
     kFxpMain,
     false,
     {},
     kVST2Preset,
     "SarvoPro",
     "main",
     nullptr},
    {"vst2 preset of the expected product", "v.fxp", kFxpMain, false, "SarvoPro", kVST2Preset, "SarvoPro",
     "main", nullptr},
    {"vst2 preset of another product", "v.fxp", kFxpMain, false, "Other", kNone, "SarvoPro", "main", nullptr},
    {"capital vst2 extension is not registered", "V.FXP", kFxpMain, false, "SarvoPro", kNone, "SarvoPro",
     "main", nullptr},
    {"vst3 preset", "v.vstpreset", kFxpMain, false, {}, kVST3Preset, "SarvoPro", "main", nullptr},
    {"vst2 preset of a module",
     "m.fxp",
     "#AM=SarvoPro\n#cm=Filter\n",
     false,
     {},
     kNone,
     "SarvoPro",
     "Filter",
     nullptr},
    {"vst2 preset without keys", "k.fxp", "CcnK", false, {}, kNone, "", "", "Can't parse file '"},
    {"tfx is never recognised", "x.tfx", kFxpMain, false, {}, kNone, "SarvoPro", "main", nullptr},
    {"audio unit preset has no scanner", "a.aupreset", kFxpMain, false, {}, kNone, "", "", nullptr},
    {"nks preset has no scanner", "a.nksf", kFxpMain, false, {}, kNone, "", "", nullptr},
    {"folder named like a preset", "x.kpz", nullptr, false, {}, kFolder, "", "", nullptr},
    {"tuning file is not read", "s.tun", "junk", false, {}, kTune, "", "Tuning", nullptr},
    {"favourites file", "f.ostra-fav", kFavouritesText, false, {}, kFavourites, "SarvoLite", "", nullptr},
    {"favourites file of the expected product", "f.ostra-fav", kFavouritesText, false, "SarvoLite", kFavourites, "SarvoLite", "",
     nullptr},
    {"favourites file of another product", "f.ostra-fav", kFavouritesText, false, "SarvoPro", kNone, "", "", nullptr},
    {"broken favourites file", "f.ostra-fav", "{", false, {}, kNone, "", "", nullptr},
    {"fixed kind", "w.WAV", "junk", false, {}, kWav_Audio, "", "", nullptr},
    {"second extension of an entry", "song.midi", "", false, {}, kMidiFile, "", "", nullptr},
    {"unknown extension", "readme.txt", "x", false, {}, kNone, "", "", nullptr},
    {"missing path",
     "gone.kpz",
     "",
     true,
     {},
     kNone,
     "",
     "",
     "Error(determinteTypeFromFile): can't find file path:"},
};

class DetectionTest : public ::testing::TestWithParam<DetectionCase>
{
};

TEST_P(DetectionTest, AnswersTypeTextsAndLog)
{
    const DetectionCase& c = GetParam();
    TempFolder temp;
    const auto path = temp.path / c.fileName;
    if (!c.missing)
    {
        // A null content asks for a folder, which the detection must notice before it goes by the
        // extension.
        if (c.content)
            writeFile(path, c.content);
        else
            std::filesystem::create_directory(path);
    }
    // Capturing starts after the file is set up, so the log holds only what the detection writes.
    TestLogCapture log;
    const auto result = AM_Parser::determinteTypeFromFile(path, c.expected);
    EXPECT_EQ(result.type, c.type);
    EXPECT_EQ(result.product, c.product);
    EXPECT_EQ(result.module, c.module);
    // The text streamed after EXPECT_TRUE is evaluated only on failure, so lines()[0] is not read
    // from an empty log.
    if (c.logged)
    {
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(path.string()), std::string::npos) << "names the path";
    }
    else
        EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
}

// Test names may hold only letters, digits and underscores, so "M= on a later line" becomes
// "M__on_a_later_line". Two labels must not become equal this way. The cast matters because
// isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Files, DetectionTest, ::testing::ValuesIn(kDetection),
                         [](const auto& info)
                         {
                             std::string name = info.param.label;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(DetectionTest, UnreadableFileIsCaughtAndLogged)
{
    // A pipe where a preset should be: mapping refuses it rather than blocking.
    TempFolder temp;
    const auto path = temp.path / "pipe.kpz";
    // Nothing ever writes to the pipe, so simply opening it for reading would hang the test.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    TestLogCapture log;
    const auto result = AM_Parser::determinteTypeFromFile(path, std::nullopt);
    EXPECT_EQ(result.type, kNone);
    EXPECT_EQ(
        log.countContaining("Error(determinteTypeFromFile): exception while accessing path:" + path.string()),
        1);
}

// The value ends at whichever of \r and \n comes first. Without a line end there is no value at
// all, which is why an unterminated last header line fails in the table above. The key may stand
// anywhere in a line, and its first occurrence wins.
TEST(HeaderValueTest, EndsAtTheNearerLineEnd)
{
    struct Case
    {
        const char* text;
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"#AM=P\r\n", "#AM=", true, "P"}, {"#AM=P\n\r", "#AM=", true, "P"},
        {"#AM=\n", "#AM=", true, ""},     {"x#AM=A\n#AM=B\n", "#AM=", true, "A"},
        {"#AM=", "#AM=", false, ""},      {"#AM=P", "#AM=", false, ""},
        {"nothing\n", "#AM=", false, ""},
    };
    for (const auto& c : cases)
    {
        // The filler makes an empty value meaningful: for "#AM=\n" the function has to clear it.
        std::string value = "untouched";
        EXPECT_EQ(AM_Parser::findHeaderValue(c.text, c.key, value), c.found) << c.text;
        if (c.found)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Each text stands in single quotes on the line after its key. The opening marker is accepted as
// "@Meta" and as "@meta"; without it, even a well-formed author line gives nothing.
TEST(MetaDataTest, FourTextsUnchangedAndNothingWithoutTheMarker)
{
    struct Case
    {
        const char* text;
        const char* author;
        const char* usage;
        const char* description;
        const char* bank;
    } cases[] = {
        {"/*@Meta\nAuthor:\n'Ann'\nUsage:\n'Wheel'\nDescription:\n'Low'\nBank:\n'Pads'\n*/\n#AM=x\n", "Ann",
         "Wheel", "Low", "Pads"},
        // Old headers' texts are not converted here, a repeated key keeps its last text, and
        // tags and unknown keys are passed over.
        {"/*@meta\nAuthor:\n'Ren\xE9'\nAuthor:\n'Bo'\nCharacter:\n'Warm'\nMood:\n'x'\n*/", "Bo", "", "", ""},
        {"/*@meta\nBank:\n'[no Bank]'\n*/", "", "", "", "[no Bank]"},
        {"Author:\n'Ann'\n", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases)
    {
        const AM_Presets::PresetMetaData m = AM_Parser::readMetaData(c.text);
        EXPECT_EQ(m.author, c.author) << c.text;
        EXPECT_EQ(m.usage, c.usage) << c.text;
        EXPECT_EQ(m.description, c.description) << c.text;
        EXPECT_EQ(m.bank, c.bank) << c.text;
        // Tags stay empty even for the case whose text has Character and Mood entries.
        EXPECT_TRUE(m.tagsByGroup.empty());
    }
}

// The two functions answer different questions. "a.nksf" is a preset file but has format 0, and
// "fxp" has format 4 but is not a preset file name, so neither answer can be derived from the
// other. Both compare case exactly, and only the last extension counts: "a.kpz.bkp" is nothing.
TEST(PresetFormatTest, ExtensionsAndCodes)
{
    struct Case
    {
        const char* text;
        std::int64_t format;
        bool presetExtension;
    } cases[] = {
        {"a.kpz", 1, true},   {"a.KPZ", 0, false},      {"b/a.aupreset", 3, true}, {"fxp", 4, false},
        {".fxp", 4, false},   {"a.vstpreset", 5, true}, {"a.tfx", 7, true},        {"a.nksf", 0, true},
        {"a.nksfx", 0, true}, {"", 0, false},           {"a.txt", 0, false},       {"a.kpz.bkp", 0, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AM_Presets::formatFromExtension(c.text), c.format) << c.text;
        EXPECT_EQ(AM_Presets::isPresetFileExtension(c.text), c.presetExtension) << c.text;
    }
    // Codes 2 and 6 are skipped; no extension in the table above leads to them. The other five
    // must survive the way to an extension and back.
    for (std::int64_t format = 1; format <= 7; ++format)
        if (format != 2 && format != 6)
        {
            EXPECT_EQ(AM_Presets::formatFromExtension(AM_Presets::extensionFromFormat(format)), format);
        }
}

// Without a count, instance numbers go wherever they stand, so Osc21 becomes Osc and Osc2Geo
// becomes OscGeo, and both envelope names shrink to Env. O2Mix keeps its digit although O2Geo does
// not. A count says how many characters to drop from the end instead: LFO12 with 1 gives LFO1.
TEST(ModuleNameTest, InstanceNumbersAndSubPagesGo)
{
    struct Case
    {
        const char* text;
        std::optional<std::size_t> count;
        const char* name;
    } cases[] = {
        {"Osc2", {}, "Osc"},     {"Osc21", {}, "Osc"},   {"Osc2Geo", {}, "OscGeo"},
        {"AmpEnv 1", {}, "Env"}, {"ModEnv", {}, "Env"},  {"Filter/Page", {}, "Filter"},
        {"O2Geo", {}, "OGeo"},   {"O2Mix", {}, "O2Mix"}, {"LFO12", 1, "LFO1"},
        {"PCore", {}, "PCore"},  {"Osc 3 ", {}, "Osc"},  {"", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_PresetManager::mapEnvelopeName(c.text, c.count), c.name) << c.text;
    // Four characters cannot be taken from a name of three, and the call throws instead of
    // returning an empty name.
    EXPECT_THROW(AM_PresetManager::mapEnvelopeName("Osc", 4), std::out_of_range);
}

} // namespace
