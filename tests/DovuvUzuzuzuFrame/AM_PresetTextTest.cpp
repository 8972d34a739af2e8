/*
 * Exercises the preset text format from both ends: values set in a small two-module engine are
 * written out as text, and text is read back into parameter values. The tests that need an engine
 * build their own Rig, which adds the modules, runs the engine's setup and keeps the parameter
 * ids; write() and read() then pass whole presets through the parameter manager. Writer checks
 * compare the text with literals and data files, reader checks look at live values, flags and log
 * messages. The adapter tests hook a lookup function into the manager, so that presets of another
 * product are renamed and recalculated while they are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

#include "AM_FrameLogCapture.h"
#include "AM_ParaManTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"
#include "DovuvUzuzuzuFrame/AM_PresetAdapter.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// A module with value names for its list parameters and modulation sources of its own.
class PresetModule : public ParaManTestModule
{
public:
    using ParaManTestModule::ParaManTestModule;
    // Only the parameter whose index is in valueNamesOf gets names here. The table handed out is
    // the module's own member, so it must not be used after the module is gone.
    std::int32_t getValueNames(std::int32_t k, const AM_Name32** table) override
    {
        if (k != valueNamesOf) return ParaManTestModule::getValueNames(k, table);
        *table = names;
        return 4;
    }
    // j indexes sources without a range check, so the module may announce two sources at most.
    // Clearing the struct and copying one byte less than the field holds keeps the name
    // zero-terminated.
    void getModulationSourceName(std::int32_t j, AM_ModSourceName* out) override
    {
        std::memset(out, 0, sizeof *out);
        std::strncpy(out->name, sources[j], sizeof out->name - 1);
        out->flags = 0;
    }
    // -1 matches no parameter, so the base class answers for all of them until an index is stored
    // here.
    std::int32_t valueNamesOf = -1;
    AM_Name32 names[4] = {AM_Name32("Saw"), AM_Name32("Square"), AM_Name32("Tri"), AM_Name32("Sine")};
    const char* sources[2] = {"ADSR1", "LFO 1"};
};

// Binary mode keeps line feeds and carriage returns as they are in the file, because the tests
// compare byte for byte. A file that can't be opened gives an empty string.
std::string readFile(const std::string& name)
{
    std::ifstream f(std::string(SARVO_TEST_DATA) + "/preset/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// "main" > PCore, iCom, OSC1 (Wave list, Tune, Src selector, Tgt reference, Table block,
// Hidden), ENV1 (Att; sources ADSR1 and "LFO 1").
struct Rig
{
    ParaManTestEngine engine;
    PresetModule* osc;
    PresetModule* env;
    std::int32_t wave, tune, src, tgt, table, hidden, att;
    // The order matters: modules and parameters are added and the source counts set before
    // engine.setup(), and ids are looked up only after it. The Rig keeps plain pointers to the
    // modules and deletes neither of them itself.
    Rig()
    {
        osc = new PresetModule(&engine, "OSC1: Oscillator");
        engine.root.add(osc);
        // The range 1 to 4 fits the four names, with value 1 on names[0]; a Wave of 3 is therefore
        // written as 'Tri'.
        osc->valueNamesOf = osc->addParam("Wave", kParamKind_Int, 1, 4, 1, 0x4000);
        osc->addParam("Tune", kParamKind_Float, -24, 24, 0, 0);
        osc->addParam("Src", kParamKind_Int, 0, 0, 0, kParam_ModSourceSelector);
        osc->addParam("Tgt", kParamKind_ParamRef, -1, 0, -1, 0);
        osc->addParam("Table", kParamKind_Complex, 0, 8, 0, 0);
        osc->addParam("Hidden", kParamKind_Float, 0, 1, 0, kParam_Hidden);
        env = new PresetModule(&engine, "ENV1: Envelope 1");
        engine.root.add(env);
        env->addParam("Att", kParamKind_Float, 0, 10, 1, 0);
        // Source index 0 is "none", so ENV1's two sources start at 1 and the engine counts 3 in
        // all. Src = 2 then selects "LFO 1".
        env->numModSources = 2;
        env->firstModSource = 1;
        engine.numModSources = 3;
        engine.setup();
        wave = engine.id("OSC1", "Wave");
        tune = engine.id("OSC1", "Tune");
        src = engine.id("OSC1", "Src");
        tgt = engine.id("OSC1", "Tgt");
        table = engine.id("OSC1", "Table");
        hidden = engine.id("OSC1", "Hidden");
        att = engine.id("ENV1", "Att");
    }
    AM_ParaMan& pm() { return *engine.paraMan; }
    float value(std::int32_t id) { return pm().getParamValue(id); }
    void set(std::int32_t id, float v) { pm().setParam(id, v, 0.0f, true); }
    // Gives each visible OSC1 parameter a value other than its default, so a later match can't
    // come from a reset. Tune ends up locked; tests that change it afterwards clear the flag
    // first.
    void setSaved()
    {
        set(wave, 3);
        set(tune, -3.5f);
        set(src, 2);
        set(tgt, static_cast<float>(att));
        pm().setParameterValueComplex(table, "ABCDEFGH", 8);
        pm().getParamInfoMutable(tune)->flags |= kParam_Locked;
    }
    // The manager's buffer may hold binary data after the text. The returned string stops at the
    // first zero byte, or at n if there is none, while length reports the full size including what
    // follows the text.
    std::string write(const char* prefix = nullptr, std::int32_t* length = nullptr)
    {
        std::int32_t n = 0;
        const char* text = pm().createBinarySection(&n, prefix);
        if (length) *length = n;
        return std::string(text, strnlen(text, static_cast<std::size_t>(n)));
    }
    // The size passed includes the terminating zero. It comes from the string and not from strlen,
    // so a text with zero bytes inside, such as one followed by a raw chunk, arrives whole.
    void read(const std::string& text, std::int32_t mode = 0)
    {
        pm().readSetting(text.c_str(), static_cast<std::int32_t>(text.size() + 1), mode);
    }
    // Index 4 is Table, the fifth parameter added to OSC1. Its cell is read as eight raw bytes,
    // which is the parameter's maximum size.
    std::string table8() { return std::string(reinterpret_cast<const char*>(osc->params[4]->cell), 8); }
};

// The result starts with the text of from and ends just before to, which is searched from that
// point on. If either is missing the result is empty.
std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    const auto a = text.find(from);
    const auto b = text.find(to, a == std::string::npos ? 0 : a);
    return a == std::string::npos || b == std::string::npos ? std::string() : text.substr(a, b - a);
}
} // namespace

TEST(PresetTextWriter, FollowsTheFormatLineByLine)
{
    Rig rig;
    rig.setSaved();
    std::int32_t length = 0;
    const std::string text = rig.write(nullptr, &length);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with these lines.
    EXPECT_EQ(text.rfind("#AM=Sarvo Pro\n#Vers=0\n#Endian=little\n#nm=3\n#ms=none\n#ms=ADSR1\n#ms=LFO "
                         "1\n#nv=0\n#cm=PCore\n",
                         0),
              0u)
        << text.substr(0, 200);
    // The fragment runs on to the chunk section's header, so the data file covers ENV1's lines as
    // well as OSC1's.
    EXPECT_EQ(between(text, "#cm=OSC1\n", "\n\n// Section"), readFile("writer_modules.kpz"));
    EXPECT_EQ(text.find("Hidden="), std::string::npos);

    // The chunk section: header, "$$$$" with the block size, code text that decodes to
    // the chunks in index order, and a length that covers text, zero and one more byte.
    const auto mark =
        text.find("\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$");
    ASSERT_NE(mark, std::string::npos);
    // atoi reads the digits right behind the four dollar signs and stops at the first other
    // character.
    const std::int32_t blockSize = std::atoi(text.c_str() + text.find("$$$$", mark) + 4);
    std::int32_t expected = 0;
    for (std::int32_t id = 0; id < rig.pm().getNumParams(); ++id)
    {
        // A chunk takes its parameter's maximum size plus a 16-byte header, whatever is stored in
        // it; Table adds 8 + 16 = 24. Display-only and hidden parameters have no chunk.
        const AM_ParamInfo* p = rig.pm().getParamInfo(id);
        if (p->kindLow() == kParamKind_Complex && !(p->flags & (kParam_DisplayOnly | kParam_Hidden)))
            expected += static_cast<std::int32_t>(p->maxValue) + 16;
    }
    EXPECT_EQ(blockSize, expected);
    EXPECT_EQ(static_cast<std::size_t>(length), text.size() + 2);
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::uint8_t> block(static_cast<std::size_t>(blockSize));
    ASSERT_TRUE(AM_ChunkCodec::decode(block.data(), text.c_str() + mark, blockSize));
    // The ninth chunk is Table's: "cbMA", size 8, then the bytes.
    std::size_t at = 0;
    // Each step skips one record: a 16-byte header, whose bytes 4 and 5 hold the low half of the
    // size with the lowest byte first, and then the data. A chunk of 65536 bytes or more would
    // need the upper bytes too.
    for (int k = 0; k < 8; ++k)
        at += 16 + block[at + 4] + (block[at + 5] << 8);
    EXPECT_EQ(std::memcmp(block.data() + at, "cbMA\x08\0\0\0", 8), 0);
    EXPECT_EQ(std::memcmp(block.data() + at + 16, "ABCDEFGH", 8), 0);
    // Between the last setting line and the section's own two line feeds, 1 to 4 more.
    const auto lastLine = text.rfind("Att=1.00\n");
    // Adding 8 skips the characters of "Att=1.00", so the count begins with the line feed that
    // ends this line.
    EXPECT_GE(mark - (lastLine + 8), 1u);
    EXPECT_LE(mark - (lastLine + 8), 4u);

    // Patch format 2 adds the comments.
    rig.pm().patchFormat = 2;
    const std::string commented = rig.write();
    EXPECT_NE(commented.find("\n/*\n\n\tModulator Reference Table\n\n*/\n\n#nm=3\n"), std::string::npos);
    EXPECT_EQ(between(commented, "\n/*\n\n\tOSC1", "\n/*\n\n\tENV1"),
              readFile("writer_modules_comments.kpz"));
}

// Only meta texts that are filled in appear in the block, and with none filled in there is no
// block at all. A prefix goes before everything else, on a line of its own.
TEST(PresetTextWriter, MetaBlockAndPrefix)
{
    Rig rig;
    EXPECT_EQ(rig.write().rfind("#AM=", 0), 0u);
    std::strcpy(rig.pm().metaText[AM_ParaMan::kMetaAuthor], "Jo");
    std::strcpy(rig.pm().metaText[AM_ParaMan::kMetaCategories], "Bass");
    const std::string text = rig.write("#pgm=Init");
    EXPECT_EQ(
        text.rfind("#pgm=Init\n/*@Meta\n\nAuthor:\n'Jo'\n\nCategories:\n'Bass'\n\n*/\n\n#AM=Sarvo Pro\n", 0),
        0u);
    // The test never sets firstAuthor; it is filled from the Author text in the course of writing.
    EXPECT_STREQ(rig.pm().firstAuthor, "Jo");

    // Without chunks the length is text plus zero rounded up to 4, zeros after the text.
    rig.pm().getParamInfoMutable(rig.table)->flags |= kParam_Hidden;
    // The engine's own modules have chunk parameters too. All of them must be hidden, since a
    // single visible one would bring the chunk section back.
    for (std::int32_t id = 0; id < rig.pm().getNumParams(); ++id)
        if (rig.pm().getParamInfo(id)->kindLow() == kParamKind_Complex)
            rig.pm().getParamInfoMutable(id)->flags |= kParam_Hidden;
    std::int32_t length = 0;
    const std::string plain = rig.write(nullptr, &length);
    // For example, 99 characters and the zero make exactly 100, while 100 characters and the zero
    // are rounded up from 101 to 104.
    EXPECT_EQ(length, static_cast<std::int32_t>((plain.size() + 1 + 3) & ~std::size_t{3}));
}

TEST(PresetTextMeta, AnyValueReadsBackExactly)
{
    // Quotes, "*/", line feeds and backslashes in any meta text must neither end the block
    // nor reach the settings; plain texts keep their bytes.
    const char* hostile = "x' */\n#cm=ENV1\nAtt=9.00\n<? ENV1.Att = 8; ?>\n/*@Meta\\";
    Rig rig;
    for (std::int32_t m : {AM_ParaMan::kMetaCategories, AM_ParaMan::kMetaFeatures, AM_ParaMan::kMetaCharacter,
                           AM_ParaMan::kMetaAuthor})
        std::strcpy(rig.pm().metaText[m], hostile);
    std::strcpy(rig.pm().metaText[AM_ParaMan::kMetaBank], "Factory");
    const std::string text = rig.write();
    EXPECT_NE(text.find("Bank:\n'Factory'\n"), std::string::npos);
    // Emptying all meta texts makes sure that what is compared below was really read from the
    // preset.
    for (std::int32_t m = 0; m < AM_ParaMan::kMetaCount; ++m)
        rig.pm().metaText[m][0] = '\0';
    rig.read(text);
    // 1 is Att's default. A 9 would mean that the quoted setting line was obeyed, an 8 that the
    // quoted script ran.
    EXPECT_FLOAT_EQ(rig.value(rig.att), 1.0f);
    for (std::int32_t m : {AM_ParaMan::kMetaCategories, AM_ParaMan::kMetaFeatures, AM_ParaMan::kMetaCharacter,
                           AM_ParaMan::kMetaAuthor})
        EXPECT_STREQ(rig.pm().metaText[m], hostile) << m;
    EXPECT_STREQ(rig.pm().metaText[AM_ParaMan::kMetaBank], "Factory");
}

TEST(PresetTextReader, WriteThenReadRestoresEveryParameter)
{
    Rig rig;
    rig.setSaved();
    rig.set(rig.att, 4.0f);
    const std::string text = rig.write();
    // Without the lock Tune can be changed freely, and the lock found at the end must come from
    // the text. The values set next all differ from the saved ones for the same reason.
    rig.pm().getParamInfoMutable(rig.tune)->flags &= ~static_cast<std::uint32_t>(kParam_Locked);
    rig.set(rig.wave, 1);
    rig.set(rig.tune, 7);
    rig.set(rig.src, 0);
    rig.set(rig.tgt, -1);
    rig.set(rig.att, 9);
    rig.pm().setParameterValueComplex(rig.table, "........", 8);
    rig.read(text, 1);
    EXPECT_FLOAT_EQ(rig.value(rig.wave), 3);
    EXPECT_FLOAT_EQ(rig.value(rig.tune), -3.5f);
    EXPECT_FLOAT_EQ(rig.value(rig.src), 2);
    EXPECT_FLOAT_EQ(rig.value(rig.tgt), static_cast<float>(rig.att));
    EXPECT_FLOAT_EQ(rig.value(rig.att), 4);
    EXPECT_EQ(rig.table8(), "ABCDEFGH");
    EXPECT_TRUE(rig.pm().getParamInfo(rig.tune)->flags & kParam_Locked); // mode 1 obeys "#lock="
}

// Values that need many decimals (a short glide, a low output level) come back from the text
// into a fresh instance: exactly where the writer's decimals can hold the float, within the
// parameter's resolution where it is smaller than they reach. Nothing goes to the console.
TEST(PresetTextReader, RealValuesOfAnyMagnitudeReadBack)
{
    struct Case
    {
        float value;
        bool exact;
    };
    const Case cases[] = {
        {0.000123456703f, true}, {0.000247f, true}, {1.0f / 3.0f, true}, {9.87654321f, true}, {2.5f, true},
        {1e-7f, true},           {3.0e-10f, true},  {1e-12f, false},     {7.006e-30f, false}, {0.0f, true},
        {-23.9999981f, true},    {-0.0001f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::setprecision(12) << c.value);
        Rig saved;
        // Att starts at 0, so negative values need Tune, whose range is -24 to 24.
        const std::int32_t id = c.value < 0.0f ? saved.tune : saved.att;
        saved.set(id, c.value);
        testing::internal::CaptureStdout();
        const std::string text = saved.write();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        const std::string line = between(text, c.value < 0.0f ? "Tune=" : "Att=", "\n");
        const std::string written = line.substr(line.find('=') + 1);
        EXPECT_NE(written.find('.'), std::string::npos) << line;
        // With digits, sign and point as the only characters allowed, exponent notation such as
        // "1e-07" fails here.
        EXPECT_EQ(written.find_first_not_of("-0123456789."), std::string::npos) << line;
        // A second Rig still has its defaults, so the value can come only from the text. The id
        // stays valid because both Rigs are built in the same order.
        Rig fresh;
        fresh.read(text, 1);
        const AM_ParamInfo& info = *fresh.pm().getParamInfo(id);
        // This is the parameter's range times 2^-24. For Att that is 10 / 16777216, about 6e-7, so
        // 1e-12 may come back as 0 and still pass.
        const float resolution = (info.maxValue - info.minValue) * std::ldexp(1.0f, -24);
        if (c.exact)
            EXPECT_EQ(fresh.value(id), c.value) << line;
        else
            EXPECT_NEAR(fresh.value(id), c.value, resolution) << line;
    }
}

TEST(PresetTextReader, UnmentionedParametersReturnToDefaults)
{
    Rig rig;
    rig.set(rig.tune, 5);
    rig.set(rig.att, 3);
    rig.read("#AM=Sarvo Pro\n#cm=OSC1\nWave='Sine'\n");
    EXPECT_FLOAT_EQ(rig.value(rig.wave), 4);
    EXPECT_FLOAT_EQ(rig.value(rig.tune), 0);
    EXPECT_FLOAT_EQ(rig.value(rig.att), 1);

    rig.set(rig.tune, 5);
    // "#defaults=no" turns off the reset that the first read showed, so Tune keeps its 5 although
    // the text doesn't mention it.
    rig.read("#defaults=no\n#cm=OSC1\nWave='Saw'\n");
    EXPECT_FLOAT_EQ(rig.value(rig.wave), 1);
    EXPECT_FLOAT_EQ(rig.value(rig.tune), 5);
}

TEST(PresetTextReader, StoredSourceIndicesMapByName)
{
    Rig rig;
    // Stored order none, "LFO 1", "Env 1"; running order none, ADSR1, "LFO 1".
    rig.read("#nm=3\n#ms=none\n#ms=LFO 1\n#ms=Env 1\n#cm=OSC1\nSrc=2\n");
    // Stored index 2 means "Env 1", which is no running name as such but is resolved to ADSR1 at
    // index 1. Stored index 1 means "LFO 1", which now sits at index 2.
    EXPECT_FLOAT_EQ(rig.value(rig.src), 1);
    rig.read("#nm=3\n#ms=none\n#ms=LFO 1\n#ms=Env 1\n#cm=OSC1\nSrc=1\n");
    EXPECT_FLOAT_EQ(rig.value(rig.src), 2);
    AM_FrameLogCapture log;
    rig.read("#nm=2\n#ms=none\n#ms=Nothing\n#cm=OSC1\nSrc=1\n");
    // A stored name without a counterpart is reported once, and selectors that used it fall back
    // to 0, no source.
    EXPECT_EQ(log.count("ALERT! Can't find Modulation Source 'Nothing'"), 1);
    EXPECT_FLOAT_EQ(rig.value(rig.src), 0);
}

// The values expected in a new Rig after reading text. Tune 0 and Wave 1 are the defaults, so they
// also stand for a line that had no effect.
struct ToleranceCase
{
    const char* name;
    std::string text;
    float tune;
    float wave;
};

TEST(PresetTextReader, Tolerance)
{
    const std::string filler = "Zz=" + std::string(248, 'a'); // 251 characters
    // In the first case the filler fills a line of 251 characters, the x is dropped as the 252nd,
    // and "Tune=5.00" starts a line of its own. An unknown value name counts as 0, which Wave's
    // minimum raises to 1.
    const ToleranceCase cases[] = {
        {"long line split after 251, 252nd lost", "#cm=OSC1\n" + filler + "xTune=5.00\n", 5, 1},
        {"legacy module name", "#cm=COsc1\nTune=2.00\n", 2, 1},
        {"unknown module ignored", "#cm=Nope\nTune=2.00\n", 0, 1},
        {"value name in quotes", "#cm=OSC1\nWave='Square'\n", 0, 2},
        {"unknown value name gives 0", "#cm=OSC1\nWave='Nope'\n", 0, 1},
        {"blanks dropped outside quotes", "#cm = OSC1\n Tune = 1 . 5\n", 1.5f, 1},
        {"comments", "/* #cm=OSC1\nTune=9 */#cm=OSC1\nTune=3.00 // =9\n", 3, 1},
        {"script section runs", "#defaults=no\n#cm=OSC1\n<? OSC1.Tune = 4; ?>\nWave='Tri'\n", 4, 3},
        {"chunk mark ends the settings", "#cm=OSC1\nTune=1.00\n$$$$12\nTune=2.00\n", 1, 1},
        {"carriage returns end lines", "#cm=OSC1\rTune=6.00\r\n", 6, 1},
        {"parameter before the first module", "Tune=6.00\n", 0, 1},
        {"truncated line", "#cm=OSC1\nTune=", 0, 1},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.read(c.text);
        EXPECT_FLOAT_EQ(rig.value(rig.tune), c.tune) << c.name;
        EXPECT_FLOAT_EQ(rig.value(rig.wave), c.wave) << c.name;
    }
}

// Whether a stored preset names the patch: every read starts from "yes", the last
// "#patchname" line with a known answer holds.
TEST(PresetTextReader, PatchNameLine)
{
    struct Case
    {
        const char* text;
        std::int32_t named;
    };
    const Case cases[] = {
        {"#cm=OSC1\nTune=1.00\n", 1},
        {"#patchname=no\n#cm=OSC1\nTune=1.00\n", 0},
        {"#patchname=no\n#patchname=yes\n", 1},
        {"#patchname=no\n#patchname=maybe\n", 0},
        {"#patchname=no\n$$$$12\n#patchname=yes\n", 0},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        // Starting from 0 shows that the read itself sets the flag to 1 when the text has no
        // "#patchname" line.
        rig.pm().patchNamed = 0;
        rig.read(c.text);
        EXPECT_EQ(rig.pm().patchNamed, c.named) << c.text;
    }
}

TEST(PresetTextReader, OverridesOnlyWhenAllowed)
{
    Rig rig;
    // Without permission the override lines are skipped and the slots stay at 0.
    rig.read("#cm=OSC1\n!EDITOR=YES\n!EDITOR_WIDTH=800\n");
    EXPECT_EQ(rig.engine.overrides[0], 0);
    rig.pm().allowOverrides(true);
    rig.read("#cm=OSC1\n!EDITOR=YES\n!EDITOR_WIDTH=800\n!SMOOTH_MIDI_CTRLS=LIGHT\n");
    EXPECT_EQ(rig.engine.overrides[0], 1);
    EXPECT_EQ(rig.engine.overrides[7], 800);
    EXPECT_EQ(rig.engine.overrides[4], 1);
    // A number too large for the integer conversion leaves readSetting as an exception.
    // stateInfoLevel must be -1 even after that.
    EXPECT_THROW(rig.read("#cm=OSC1\n!EDITOR_HEIGHT=99999999999\n"), std::out_of_range);
    EXPECT_EQ(rig.pm().stateInfoLevel, -1);
}

TEST(PresetTextReader, MalformedChunkSectionsAreRejected)
{
    Rig rig;
    rig.setSaved();
    std::string text = rig.write();
    rig.pm().setParameterValueComplex(rig.table, "........", 8);
    // The text is cut around the block size: head ends with the dollar signs and code starts at
    // the line feed after the digits. Any size can then be put between them with the encoded data
    // unchanged.
    const auto mark = text.find("$$$$");
    const std::string head = text.substr(0, mark + 4);
    const std::string code = text.substr(text.find('\n', mark));
    AM_FrameLogCapture log;
    // Zero, a number beyond 32 bits and a size far above the real one. Table must keep its dots
    // each time, although the text has a valid Table chunk.
    for (const char* size : {"0", "99999999999", "40000000"})
    {
        rig.read(head + size + code);
        EXPECT_EQ(rig.table8(), "........") << size;
    }
    EXPECT_GE(log.count("Binary Chunks are NULL!"), 1);
    // A size smaller than the block: decoding stops at the maximum and nothing is used.
    rig.read(head + "20" + code);
    EXPECT_EQ(rig.table8(), "........");
    // A chunk record whose size runs past the block ends the walk.
    rig.read("#cm=OSC1\nTable=0\n" + std::string(3, '\0') + std::string("cbMA\xff\xff\0\0", 8) +
             std::string(8, '\0'));
    // The two lines are 9 + 8 = 17 characters long, so three zeros put the record at offset 20, a
    // multiple of 4. Its size bytes ff ff 00 00 mean 65535, far more than the 8 bytes that follow.
    EXPECT_GE(log.count("FOUND INVALID BINARY CHUNK"), 1);
    EXPECT_EQ(rig.table8(), "........");
    // Without a section, a raw block may follow the text at the next multiple of 4.
    rig.read("#cm=OSC1\nTable=0\n" + std::string(3, '\0') + std::string("cbMA\x08\0\0\0", 8) +
             std::string(8, '\0') + "WXYZWXYZ");
    EXPECT_EQ(rig.table8(), "WXYZWXYZ");
}

TEST(PresetAdapter, Operations)
{
    struct Case
    {
        std::int32_t operation;
        float v, a, b, min, max, expected;
    };
    // Operation 0 gives 3 * 2 = 6, operation 1 gives 3 * 2 + 1 = 7 and operation 3 gives 3 + 2 =
    // 5. Operation 5 must also cope with min equal to max, and a number without an operation, here
    // 9, returns v unchanged.
    const Case cases[] = {{0, 3, 2, 0, 0, 10, 6}, {1, 3, 2, 1, 0, 10, 7}, {2, 15, 2, 10, 0, 100, 20},
                          {3, 3, 2, 0, 0, 10, 5}, {4, 3, 2, 0, 0, 10, 2}, {5, 50, 0, 0, 0, 100, 25},
                          {5, 5, 0, 0, 5, 5, 5},  {9, 3, 2, 1, 0, 10, 3}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AM_PresetAdapter::applyOperation(c.operation, c.v, c.a, c.b, c.min, c.max),
                        c.expected)
            << c.operation;
}

TEST(PresetAdapter, RenamesTranslatesAndAppliesRules)
{
    Rig rig;
    static const AM_PresetAdapter::Rename modules[] = {{"Osc", "OSC1"}};
    // A "#cm" row names the module that the rows after it belong to: "Pitch" stands for Tune in
    // OSC1, "A" for Att in ENV1. These rows count in numAliases too, hence 4.
    static const AM_PresetAdapter::Rename aliases[] = {
        {"#cm", "OSC1"}, {"Pitch", "Tune"}, {"#cm", "ENV1"}, {"A", "Att"}};
    // The first rule multiplies Att by 2 and adds 1. The second names a parameter that doesn't
    // exist, to show that it is logged and otherwise passed over.
    static const AM_PresetAdapter::Rule rules[] = {{"ENV1", "Att", 1, 2.0f, 1.0f}, {"ENV1", "Gone", 4, 1, 0}};
    // Products supply their adapters as subclasses.
    struct OldSynthAdapter : AM_PresetAdapter
    {
        using AM_PresetAdapter::AM_PresetAdapter;
    } adapter(&rig.engine, "Old Synth");
    adapter.numModuleRenames = 1;
    adapter.moduleRenames = modules;
    adapter.numAliases = 4;
    adapter.aliases = aliases;
    adapter.numRules = 2;
    adapter.rules = rules;
    rig.pm().presetAdapterContext = &adapter;
    // The lambda captures nothing; the adapter reaches it through the context pointer. A null
    // result means that no adapter goes by that name.
    rig.pm().presetAdapterLookup = [](void* context, const char* name) -> AM_PresetAdapter*
    {
        auto* a = static_cast<AM_PresetAdapter*>(context);
        return std::strcmp(a->getName(), name) == 0 ? a : nullptr;
    };
    AM_FrameLogCapture log;
    rig.read("#AM=Old Synth\n#Vers=1A\n#cm=Osc\nPitch=2.00\nA=1.00\n#cm=ENV1\nA=3.00\n");
    // "#Vers" is read as a hexadecimal number, so "1A" is 26.
    EXPECT_EQ(adapter.version, 0x1A);
    EXPECT_FLOAT_EQ(rig.value(rig.tune), 2);
    EXPECT_FLOAT_EQ(rig.value(rig.att), 7); // 3 * 2 + 1 after the text
    EXPECT_EQ(log.count("renamed Osc into OSC1"), 1);
    EXPECT_EQ(log.count("AM_PresetAdapter::applyRules() parameter not found: ENV1 Gone"), 1);
    // The own product's name activates no adapter.
    rig.read("#AM=Sarvo Pro\n#cm=ENV1\nAtt=3.00\n");
    // With the adapter still active its rule would have turned the 3 into 7.
    EXPECT_FLOAT_EQ(rig.value(rig.att), 3);
}

TEST(PresetTextReader, ModulePresetsStayInTheirModule)
{
    Rig rig;
    rig.setSaved();
    std::strcpy(rig.pm().metaText[AM_ParaMan::kMetaAuthor], "Jo");
    // The filter limits both directions: the writer puts out this module alone, without the meta
    // block, and the reader further down stops at another module's heading.
    rig.pm().moduleFilter = rig.osc->moduleIndex;
    const std::string text = rig.write();
    EXPECT_EQ(text.find("/*@Meta"), std::string::npos);
    EXPECT_EQ(text.find("#cm=PCore"), std::string::npos);
    EXPECT_EQ(text.find("#cm=ENV1"), std::string::npos);
    EXPECT_NE(text.find("#cm=OSC1\nWave='Tri'\n"), std::string::npos);

    // setSaved() locked Tune, which is to be changed by the text here.
    rig.pm().getParamInfoMutable(rig.tune)->flags &= ~static_cast<std::uint32_t>(kParam_Locked);
    rig.read("#cm=OSC1\nTune=2.00\n#cm=ENV1\nAtt=5.00\n#cm=OSC1\nWave='Sine'\n", 2);
    EXPECT_FLOAT_EQ(rig.value(rig.tune), 2);
    EXPECT_FLOAT_EQ(rig.value(rig.att), 1);
    EXPECT_FLOAT_EQ(rig.value(rig.wave), 3); // reading ended at the foreign section
}

// What each load mode may set: presets (0) keep locked parameters, host states (1) set
// them and obey "#lock=" lines, the manager's own messages (2) reach hidden ones too.
TEST(PresetTextReader, LoadModesDecideWhatIsSet)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::int32_t mode;
        bool lockTune; // lock Tune before reading
        float tune, hidden;
        bool tuneLockedAfter;
    };
    // The first case shows that a locked parameter is also spared the reset to defaults, as Tune
    // keeps 5 and doesn't drop to 0. In the last case Tune keeps 5 without "#defaults=no", so mode
    // 2 does no such reset.
    const Case cases[] = {
        {"preset keeps a locked value", "#cm=OSC1\nTune=2.00\n", 0, true, 5, 0, true},
        {"host state sets a locked value", "#cm=OSC1\nTune=2.00\n", 1, true, 2, 0, true},
        {"host state obeys a lock line", "#cm=OSC1\nTune=2.00\n#lock=OSC1:Tune\n", 1, false, 2, 0, true},
        {"preset ignores a lock line", "#cm=OSC1\nTune=2.00\n#lock=OSC1:Tune\n", 0, false, 2, 0, false},
        {"preset leaves hidden parameters", "#defaults=no\n#cm=OSC1\nHidden=0.50\n", 0, false, 5, 0, false},
        {"own message sets hidden parameters", "#cm=OSC1\nHidden=0.50\n", 2, false, 5, 0.5f, false},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.set(rig.tune, 5);
        // The lock comes after the value 5 has been set, so the case starts with a locked value
        // that differs from the default.
        if (c.lockTune) rig.pm().getParamInfoMutable(rig.tune)->flags |= kParam_Locked;
        rig.read(c.text, c.mode);
        EXPECT_FLOAT_EQ(rig.value(rig.tune), c.tune) << c.name;
        EXPECT_FLOAT_EQ(rig.value(rig.hidden), c.hidden) << c.name;
        EXPECT_EQ((rig.pm().getParamInfo(rig.tune)->flags & kParam_Locked) != 0, c.tuneLockedAfter) << c.name;
    }
    Rig rig;
    AM_FrameLogCapture log;
    rig.read("#cm=OSC1\n#lock=OSC1:Nope\n", 1);
    EXPECT_EQ(log.count("#lock, no Param found : 'OSC1:Nope'"), 1);
}

// Stored source indices past the stored table: the index just past it stays, later ones
// move up by the sources the running engine has more, and one past the selector's range
// becomes no source. A text without a table stored none.
TEST(PresetTextReader, SourceIndicesPastTheStoredTable)
{
    struct Case
    {
        const char* table;
        const char* stored;
        float expected;
    };
    // Running sources: none, ADSR1, "LFO 1" (the selector's maximum is 2).
    const Case cases[] = {
        {"#nm=2\n#ms=none\n#ms=ADSR1\n", "1", 1},
        {"#nm=2\n#ms=none\n#ms=ADSR1\n", "2", 2},
        {"#nm=1\n#ms=none\n", "1", 1},
        {"#nm=1\n#ms=none\n", "2", 0},
        {"", "1", 0},
    };
    // With one stored and three running sources, stored index 1 lies just past the table and stays
    // 1. Index 2 moves up by 3 - 1 = 2 to 4, which exceeds the selector's maximum of 2 and becomes
    // 0.
    for (const Case& c : cases)
    {
        Rig rig;
        rig.set(rig.src, 1);
        rig.read(std::string(c.table) + "#cm=OSC1\nSrc=" + c.stored + "\n");
        EXPECT_FLOAT_EQ(rig.value(rig.src), c.expected) << c.table << c.stored;
    }
}

// A comment mark ends a line even inside single quotes, so a quoted value holding "//"
// loses its end, and the next line reads on.
TEST(PresetTextReader, CommentMarkInsideQuotes)
{
    Rig rig;
    rig.set(rig.wave, 3);
    rig.read("#defaults=no\n#cm=OSC1\nWave='Sq//uare'\nTune=1.00\n");
    // The line is cut to "Wave='Sq", which is not completed to 'Square' (2). It counts as an
    // unknown name, so 0 is raised to the minimum of 1; a skipped line would have left 3.
    EXPECT_FLOAT_EQ(rig.value(rig.wave), 1);
    EXPECT_FLOAT_EQ(rig.value(rig.tune), 1);
}
