/*
 * Exercises the conversion of a preset's text into NKS sound information, from the small parsing
 * helpers up to a written and reloaded NKS file. The tests are mostly tables of cases: a meta text
 * goes in, and the resulting comment, types, modes or bank chain are compared with the expected
 * row. Library joins a small tag vocabulary with a mapping built against it, so the expected rows
 * follow from the entries made in its constructor. Changing one of those entries, or a tag name in
 * the vocabulary, therefore shifts the results of several tests at once. Where messages count, the
 * log capture has to be alive before the call that logs.
 */
#include "AM_Files/NKS_PresetConverter.h"

#include "AM_Files/AM_RiffFile.h"
#include "AM_Files/NKS_ChunkProperties.h"
#include "AM_Files/NKS_Data.h"
#include "AM_Files/NKS_File.h"
#include "NKS_TestSupport.h"

#include <gtest/gtest.h>

using namespace nks_test;
using namespace NKS_PresetConverter;

namespace
{
using SIP = SoundInfoChunkProperty;
using Types = std::vector<std::vector<std::string>>;
using Strings = std::vector<std::string>;
using Pairs = std::vector<NKS_CategoryPair>;

// A tag vocabulary of three groups, as a library's tags description would give it.
class Vocabulary : public NKS_TagVocabulary
{
public:
    struct Tag
    {
        std::string name;
        Strings altNames;
    };
    struct Group
    {
        std::string name;
        Strings altNames;
        std::vector<Tag> tags;
    };

    Vocabulary(int kind, int version) : kind(kind), version(version) {}

    std::size_t groupCount() const override { return groups.size(); }
    // Hands out references into groups, so they hold as long as the vocabulary lives and its
    // groups are not resized or replaced.
    const std::string& groupName(std::size_t g) const override { return groups[g].name; }
    const Strings& groupAltNames(std::size_t g) const override { return groups[g].altNames; }
    std::size_t tagCount(std::size_t g) const override { return groups[g].tags.size(); }
    const std::string& tagName(std::size_t g, std::size_t t) const override { return groups[g].tags[t].name; }
    const Strings& tagAltNames(std::size_t g, std::size_t t) const override
    {
        return groups[g].tags[t].altNames;
    }
    int nksKind() const override { return kind; }
    int nksVersion() const override { return version; }

    // Kind and version together choose the NKS lists that apply; the tests use kind 0 for
    // instruments and 1 for effects, and version 1 for NKS 1.5.
    int kind;
    int version;
    // The second braces hold alternative names: "Sub" stands for "Sub Bass", "Leads" for "Lead",
    // "Arp" for "Arpeggiated" and "Hell" for "Bright". The cases use both spellings to show that
    // they map alike.
    std::vector<Group> groups{
        {"Bass", {}, {{"Sub Bass", {"Sub"}}, {"Synth Bass", {}}}},
        {"Lead", {"Leads"}, {{"Mono Lead", {}}}},
        {"Features", {}, {{"Mono", {}}, {"Arpeggiated", {"Arp"}}}},
        {"Character", {}, {{"Bright", {"Hell"}}}},
    };
};

// An NKS 1.5 instrument library's mapping, with one type the lists do not know.
struct Library
{
    Library(int kind = 0, int version = 1) : vocabulary(kind, version)
    {
        // The first argument picks the map: entries with 1 apply when "Mono" is among the
        // features, entries with 2 when it is not, and entries with 0 in both cases.
        mapping.addType(0, "Bass", "Sub Bass", "Bass", "Synth", vocabulary);
        mapping.addType(0, "Bass", "Synth Bass", "Bass", "Synth", vocabulary);
        // A second target for the same tag. The empty sub-type turns up in the results as the
        // one-element entry {"Bass"}, next to {"Bass", "Synth"}.
        mapping.addType(0, "Bass", "Synth Bass", "Bass", "", vocabulary);
        mapping.addType(1, "Lead", "Mono Lead", "Synth Lead", "Classic Mono", vocabulary);
        mapping.addType(2, "Lead", "Mono Lead", "Synth Lead", "Classic Poly", vocabulary);
        // "Nowhere" is in no NKS list, so this target must vanish from the results of the lead
        // cases, which would otherwise show an extra type.
        mapping.addType(0, "Lead", "Mono Lead", "Lead", "Nowhere", vocabulary);
        // The closing 2 here and 3 for the characters match the positions of "Features" and
        // "Character" in the vocabulary's groups.
        mapping.addFeatureMode("Arpeggiated", "Arpeggiated", vocabulary, 2);
        mapping.addFeatureMode("Mono", "Monophonic", vocabulary, 2);
        mapping.addCharacterMode("Bright", "Bright", vocabulary, 3);
        mapping.addCharacterMode("Bright", "Glowing", vocabulary, 3);
        mapping.addCategoryMode("Bass", "Sub Bass", "Sub", vocabulary);
        // A predefined mode depends on no tag, which is why "Synthetic" is expected even for a
        // preset without categories.
        mapping.addPreDefinedMode("Synthetic");
    }

    // Converts a preset whose meta block holds `meta`.
    bool convert(NKS_Data& data, const std::string& meta, SoundInfoHeader header = standardHeader()) const
    {
        // The meta block is closed before the OSC1 line, so the converted text also has a part
        // that is plain preset code. The string is kept in a member so that a test can compare the
        // stored plug-in state with exactly what was converted.
        text = "/*@Meta\n" + meta + "\n*/\nOSC1 = 1\n";
        return NKS_PresetConverter::convert(&data, std::move(header), mapping, text.data(),
                                            static_cast<std::uint32_t>(text.size()), vocabulary);
    }
    static SoundInfoHeader standardHeader() { return {"Deep One", "ostra", "INST", {"SarvoPro"}}; }

    Vocabulary vocabulary;
    NKS_DefaultMapping mapping;
    // Mutable so that a const Library can still convert; a further call overwrites the text of the
    // one before.
    mutable std::string text;
};

std::string converterStateOf(const NKS_Data& data)
{
    // Pointer and size are passed together, so the state is taken at its full length and not up to
    // a first NUL.
    return {reinterpret_cast<const char*>(data.getPluginState()), data.getPluginStateSize()};
}

// An empty result stands for a missing marker, a key before the marker, a key in other letter
// case, a value without single quotes or one that is not closed. In the row with it\'s the escaped
// quote does not end the value and its backslash stays in the result, because unescaping is a
// separate step.
TEST(NKS_PresetConverter, MetaValues)
{
    const struct
    {
        const char* key;
        // A std::string and not a C string, since the last two rows carry a NUL inside the text
        // and need the constructor that takes a length.
        std::string text;
        const char* value;
    } cases[] = {
        {"Author:", "/*@Meta\nAuthor:\n'Ann'\n*/", "Ann"},
        // Only the first "@meta" counts when there is one, wherever an "@Meta" stands.
        {"Author:", "/*@Meta Author:'A' */ /*@meta Author:'B' */", "B"},
        {"Author:", "Author:'A' @meta", ""},
        {"Author:", "/* Author:'A' */", ""},
        {"Author:", "@meta author:'A'", ""},
        {"Author:", "@meta Author: \t\r\n'A'", "A"},
        {"Author:", "@meta Author:\xc2\xa0'A'", "A"},
        {"Author:", "@meta Author: Ann", ""},
        {"Author:", "@meta Author: \"Ann\"", ""},
        {"Author:", "@meta Author:''", ""},
        {"Author:", "@meta Author:'Ann", ""},
        {"Description:", "@meta Description:'it\\'s' x'", "it\\'s"},
        {"Description:", "@meta Description:'ends in \\' and more' '", "ends in \\' and more"},
        // The text is a C string: nothing after its NUL is read.
        {"Author:", std::string("@meta\0Author:'A'", 16), ""},
        {"Author:", std::string("@meta Author:'A\0'", 17), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(getMetaValue(c.key, c.text), c.value);
    }
}

// The order of the steps shows in the row of two backslashes and an n: the second backslash and
// the n become a line feed first, then the backslash left in front of it is dropped, leaving the
// line feed alone. A backslash before some other character just goes, also at the very end of the
// text.
TEST(NKS_PresetConverter, Unescaping)
{
    const struct
    {
        const char* escaped;
        const char* text;
    } cases[] = {
        {"a\\nb\\rc\\td", "a\nb\rc\td"},
        {"\\\\", "\\"},
        {"\\\\\\\\", "\\\\"},
        {"\\'q\\'", "'q'"},
        {"\\x", "x"},
        {"end\\", "end"},
        // The line-break escapes go first, so an escaped backslash does not protect them.
        {"\\\\n", "\n"},
        {"\\\\\\x", "\\x"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
    {
        // Copied into a string because unescapeMetaText changes its argument in place.
        std::string text = c.escaped;
        unescapeMetaText(text);
        EXPECT_EQ(text, c.text) << c.escaped;
    }
}

// Commas part the entries and colons the group from its tag; blanks around the parts are trimmed,
// empty entries skipped and duplicates kept. An escaped comma does not split and keeps its
// backslash. Kind 0 accepts a group without a tag and ignores a third part, while kind 1 refuses
// an entry of one or three parts with a warning. Kind 2 gives no pairs and logs nothing.
TEST(NKS_PresetConverter, Categories)
{
    const struct
    {
        const char* value;
        int kind;
        Pairs pairs;
        const char* log;
    } cases[] = {
        {"Bass:Sub Bass, Synth Lead", 0, {{"Bass", "Sub Bass"}, {"Synth Lead", ""}}, ""},
        {" Bass : Sub : Extra ,\t,Bass:Sub", 0, {{"Bass", "Sub"}, {"Bass", "Sub"}}, ""},
        {"A\\,B:C", 0, {{"A\\,B", "C"}}, ""},
        {"Delay, Reverb:Reverb, Filter:Low-Pass",
         1,
         {{"Filter", "Low-Pass"}},
         "Warning: NKSFX Export for preset 'P' skips unallowed Category Tag 'Delay' without Sub-Tag.\n"
         "Warning: NKSFX Export for preset 'P' skips unallowed Category Tag 'Reverb' without Sub-Tag.\n"},
        {"Filter:Low:High",
         1,
         {},
         "Warning: NKSFX Export for preset 'P' skips unallowed Category Tag 'Filter' without Sub-Tag.\n"},
        {"Bass:Sub", 2, {}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Made anew for each row and before the call, so the compared text holds the messages of
        // this row alone.
        LogCapture log;
        EXPECT_EQ(parseCategories(c.value, c.kind, "P"), c.pairs);
        EXPECT_EQ(log.text(), c.log);
    }
}

// A description is followed by two line feeds and then the usage, even if the usage is missing or
// empty; a usage alone gets no such prefix. A carriage return with no line feed beside it becomes
// a line feed. What counts is the neighbour in the unconverted text: two carriage returns give two
// line feeds, and in \r\r\n the first is converted while the pair after it stays.
TEST(NKS_PresetConverter, CommentFromDescriptionAndUsage)
{
    const struct
    {
        const char* meta;
        const char* comment; // nullptr: none stored
    } cases[] = {
        {"Description: 'one\\ntwo' Usage: 'Mod wheel'", "one\ntwo\n\nMod wheel"},
        {"Description: 'x'", "x\n\n"},
        {"Description: 'x' Usage: ''", "x\n\n"},
        {"Usage: 'only'", "only"},
        {"Author: 'A'", nullptr},
        {"Usage: 'a\\rb'", "a\nb"},
        {"Usage: 'a\\r\\nb'", "a\r\nb"},
        {"Usage: 'a\\n\\rb'", "a\n\rb"},
        {"Usage: '\\r\\r'", "\n\n"},
        {"Usage: '\\rb'", "\nb"},
        {"Usage: 'a\\r\\r\\nb'", "a\n\r\nb"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.meta);
        const Library library;
        NKS_Data data;
        ASSERT_TRUE(library.convert(data, c.meta));
        // A null pointer means that no comment was stored, which differs from a stored empty one,
        // so the two outcomes are checked apart.
        const auto* comment = data.soundInfo.findValue(&SIP::comment);
        if (c.comment)
            EXPECT_EQ(comment ? comment->stringValue : "(none)", c.comment);
        else
            EXPECT_EQ(comment, nullptr);
    }
}

// In the first row "Sub Bass" gives {"Bass", "Synth"} and the mode "Sub", while "Synth Bass" gives
// the same type again plus {"Bass"}. Merged and sorted, two types remain. The modes come out
// sorted as well, with the predefined "Synthetic" among them.
TEST(NKS_PresetConverter, TypesAndModesThroughTheMapping)
{
    const struct
    {
        const char* meta;
        Types types;
        Strings modes;
    } cases[] = {
        // Alternative names map like the canonical ones; types come sorted and once each.
        {"Categories: 'Bass:Sub Bass, Bass:Synth Bass'", {{"Bass"}, {"Bass", "Synth"}}, {"Sub", "Synthetic"}},
        {"Categories: 'Bass:Sub, Bass:Synth Bass'", {{"Bass"}, {"Bass", "Synth"}}, {"Sub", "Synthetic"}},
        // "Mono" among the features picks the mono map, anything else the poly one; the
        // type the NKS lists lack is dropped.
        {"Categories: 'Leads:Mono Lead' Features: 'Mono, Arp'",
         {{"Synth Lead", "Classic Mono"}},
         {"Arpeggiated", "Monophonic", "Synthetic"}},
        {"Categories: 'Lead:Mono Lead' Features: 'Arpeggiated'",
         {{"Synth Lead", "Classic Poly"}},
         {"Arpeggiated", "Synthetic"}},
        // A mode the lists lack ("Glowing") is dropped; empty parts count for nothing.
        {"Categories: 'Bass:Sub Bass' Character: ', Hell,'",
         {{"Bass", "Synth"}},
         {"Bright", "Sub", "Synthetic"}},
        // Nothing maps to an allowed type: the fallback type.
        {"Categories: 'Pad:Warm'", {{"Synth Misc"}}, {"Synthetic"}},
        {"Author: 'A'", {{"Synth Misc"}}, {"Synthetic"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.meta);
        const Library library;
        NKS_Data data;
        ASSERT_TRUE(library.convert(data, c.meta));
        EXPECT_EQ(data.soundInfo.types, c.types);
        EXPECT_EQ(data.soundInfo.modes, c.modes);
    }
}

// The types are added out of order and one of them is unknown to the lists, so the result shows
// both the sorting and the filter. With two allowed types left, the bare {"Synth Misc"} fallback
// does not appear.
TEST(NKS_PresetConverter, PreDefinedTypesPassTheListsToo)
{
    Library library;
    library.mapping.addPreDefinedType("Synth Misc", "Classic");
    library.mapping.addPreDefinedType("Nowhere", "");
    library.mapping.addPreDefinedType("Bass", "Synth");
    NKS_Data data;
    LogCapture log;
    ASSERT_TRUE(library.convert(data, "Categories: ''"));
    EXPECT_EQ(data.soundInfo.types, (Types{{"Bass", "Synth"}, {"Synth Misc", "Classic"}}));
    // Searches for the line instead of comparing the whole log, so that other messages of the
    // conversion do not matter.
    EXPECT_NE(log.text().find("ALERT! NKS Preset Without Categories\n"), std::string::npos);
}

// The preset text assigns AT to MOD1, and that brings in the mode even for kind 3 and version 7.
// In the rows with one entry, the copy from the mapping was filtered out and the one from the text
// remains.
TEST(NKS_PresetConverter, AftertouchModeIsAddedWhateverTheLists)
{
    const struct
    {
        int kind, version;
        Strings modes;
    } cases[] = {
        {0, 0, {"Poly Aftertouch"}},
        {1, 1, {"Poly Aftertouch"}},
        {3, 7, {"Poly Aftertouch"}},
        // NKS 2.0 instruments know the mode, so the mapping's copy stays and a second follows.
        {0, 2, {"Poly Aftertouch", "Poly Aftertouch"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.version);
        Library library(c.kind, c.version);
        // A fresh mapping is used instead of the library's own, since its "Synthetic" would
        // otherwise join the expected modes where the lists know it.
        NKS_DefaultMapping mapping;
        mapping.addPreDefinedMode("Poly Aftertouch");
        const std::string text = "/*@meta Author: 'A' */\nMOD1 = AT = 0.5\n";
        NKS_Data data;
        ASSERT_TRUE(convert(&data, Library::standardHeader(), mapping, text.data(),
                            static_cast<std::uint32_t>(text.size()), library.vocabulary));
        EXPECT_EQ(data.soundInfo.modes, c.modes);
    }
}

// The preset's bank is appended to the chain of the header, and the chain ends at its first empty
// entry: {"SarvoPro", "", "C"} becomes {"SarvoPro"}. At most three entries may result. A name, a
// vendor, a first bank entry and the exact device type "INST" or "FX" are required.
TEST(NKS_PresetConverter, HeaderChecks)
{
    const struct
    {
        SoundInfoHeader header;
        const char* bank;
        Strings chain; // empty: refused
    } cases[] = {
        {{"N", "V", "INST", {"SarvoPro"}}, "Factory", {"SarvoPro", "Factory"}},
        {{"N", "V", "FX", {"SarvoPro", "A"}}, "", {"SarvoPro", "A"}},
        {{"N", "V", "INST", {"SarvoPro", "", "C"}}, "", {"SarvoPro"}},
        // The preset's own bank is the fourth entry, which the header alone would allow.
        {{"N", "V", "INST", {"SarvoPro", "A", "B"}}, "Factory", {}},
        {{"N", "V", "INST", {"SarvoPro", "A", "B", "C"}}, "", {}},
        {{"N", "V", "inst", {"SarvoPro"}}, "", {}},
        {{"", "V", "INST", {"SarvoPro"}}, "", {}},
        {{"N", "", "INST", {"SarvoPro"}}, "", {}},
        {{"N", "V", "INST", {}}, "", {}},
        {{"N", "V", "INST", {""}}, "Factory", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.header.deviceType + " " + std::to_string(c.header.bankChain.size()) + " " + c.bank);
        const Library library;
        NKS_Data data;
        const bool converted =
            library.convert(data, std::string("Bank: '") + c.bank + "' Author: 'A'", c.header);
        EXPECT_EQ(converted, !c.chain.empty());
        EXPECT_EQ(data.soundInfo.bankChain, c.chain);
        // A refused conversion must leave the target as empty as it was, with no half-filled
        // values, types or plug-in state.
        if (!converted)
        {
            EXPECT_TRUE(data.soundInfo.getValues().empty());
            EXPECT_TRUE(data.soundInfo.types.empty());
            EXPECT_EQ(data.getPluginStateSize(), 0u);
        }
    }

    // A null target is reported by the return value and a log line, so the capture has to start
    // before the call.
    LogCapture log;
    const Library library;
    EXPECT_FALSE(convert(nullptr, Library::standardHeader(), library.mapping, "", 0, library.vocabulary));
    EXPECT_EQ(log.text(), "NKS_PresetConverter error, NKS_DATA pointer is NULL)\n");
}

// A converted preset written by the NKS file writer reads back with the same sound information.
TEST(NKS_PresetConverter, WrittenFileReadsBackTheSoundInformation)
{
    const Library library;
    NKS_Data data;
    // The input mixes escaped quotes, an escaped line break, an alternative tag name and a bank,
    // so that the values read back have been through each of those steps.
    ASSERT_TRUE(
        library.convert(data, "Bank: 'Factory' Author: 'Ann \\'A\\' Smith'\n"
                              "Description: 'Low\\nand deep' Usage: 'Wheel'\n"
                              "Categories: 'Bass:Sub, Lead:Mono Lead' Features: 'Mono' Character: 'Bright'"));
    // The controller page and the plug-in number are set by the test itself, before the writer
    // runs.
    data.controllerAssignments.addPage();
    data.pluginInfo.setIntValue(&PluginInfoChunkProperty::VST_magic, 0x764B736D);
    AM_RiffFile riff(AM_RiffFile::makeId("NIKS"));
    // The sub-chunks are added to the RIFF file before writeChunks is called on it.
    for (const char* id : {"NISI", "NICA", "PLID", "PCHK"})
        riff.addSubChunk({id[0], id[1], id[2], id[3]}, 1);
    NKS_File(riff, data).writeChunks();

    // Goes through raw bytes and a second RIFF object, so nothing can be carried over in memory
    // from the written side to the read one.
    const auto bytes = riff.toBytes();
    AM_RiffFile read = AM_RiffFile::fromBytes(bytes.data(), bytes.size());
    NKS_Data back;
    NKS_File(read, back).load();
    EXPECT_EQ(back.soundInfo.getStringValue(&SIP::name), "Deep One");
    EXPECT_EQ(back.soundInfo.getStringValue(&SIP::vendor), "ostra");
    EXPECT_EQ(back.soundInfo.getStringValue(&SIP::deviceType), "INST");
    EXPECT_EQ(back.soundInfo.getStringValue(&SIP::author), "Ann 'A' Smith");
    EXPECT_EQ(back.soundInfo.getStringValue(&SIP::comment), "Low\nand deep\n\nWheel");
    EXPECT_EQ(back.soundInfo.bankChain, (Strings{"SarvoPro", "Factory"}));
    // "Mono" among the features selects "Classic Mono" for the lead, and "Bass:Sub" gives {"Bass",
    // "Synth"} through the alternative name.
    EXPECT_EQ(back.soundInfo.types, (Types{{"Bass", "Synth"}, {"Synth Lead", "Classic Mono"}}));
    EXPECT_EQ(back.soundInfo.modes, (Strings{"Bright", "Monophonic", "Sub", "Synthetic"}));
    // The plug-in state is the whole preset text, meta block included, and comes back byte for
    // byte.
    EXPECT_EQ(converterStateOf(back), library.text);
}
} // namespace
