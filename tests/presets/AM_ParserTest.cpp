#include "presets/library/AM_Parser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace
{

// Writes every delegate call into one line of text, so a case states its whole conversation.
class TraceDelegate : public AM_Parser::Delegate
{
public:
    TraceDelegate(bool header, bool asTags) : needsHeader(header), tagsAsCategories(asTags) {}

    void favourites(std::int32_t count) override { trace += "F(" + std::to_string(count) + ")"; }
    void key(std::string_view name) override { trace += "K(" + std::string(name) + ")"; }
    void category(std::string_view key, std::string_view name, std::optional<std::string_view> alt) override
    {
        trace += "C(" + std::string(key) + "," + std::string(name) + alternative(alt) + ")";
    }
    void value(std::string_view key, std::string_view category, std::string_view text,
               std::optional<std::string_view> alt, std::int32_t headerKind) override
    {
        trace += "V(" + std::string(key) + "," + std::string(category) + "," + std::string(text) + alternative(alt) +
                 "," + std::to_string(headerKind) + ")";
    }
    bool end() override
    {
        trace += "E";
        return true;
    }
    bool categoriesAreTags() override { return tagsAsCategories; }
    bool requiresMetaHeader() override { return needsHeader; }
    void displaysGroups(bool shown) override { trace += shown ? "D(1)" : "D(0)"; }

    std::string trace;

private:
    static std::string alternative(std::optional<std::string_view> alt)
    {
        return alt ? "/" + std::string(*alt) : std::string();
    }
    bool needsHeader;
    bool tagsAsCategories;
};

struct ParseCase
{
    const char* label;
    std::string text;
    bool requiresHeader;
    bool categoriesAreTags;
    bool result;
    const char* trace;
};

class ParseMeta : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseMeta, ReportsWhatTheGrammarReads)
{
    const ParseCase& c = GetParam();
    TraceDelegate d(c.requiresHeader, c.categoriesAreTags);
    EXPECT_EQ(AM_Parser::parseMeta(c.text, d), c.result);
    EXPECT_EQ(d.trace, c.trace);
}

const ParseCase kParseCases[] = {
    {"block", "/*@Meta\nAuthor:\n'Factory'\nCategories:\n'Bass:Sub, Synth Bass, Lead:Mono'\nCharacter:\n'Bright, Warm'\n*/",
     true, false, true,
     "K(Author)V(Author,,Factory,3)K(Categories)C(Categories,Bass)V(Categories,Bass,Sub,3)"
     "V(Categories,Bass,Synth Bass,3)C(Categories,Lead)V(Categories,Lead,Mono,3)K(Character)"
     "V(Character,,Bright,3)V(Character,,Warm,3)E"},
    {"lower-case marker is Windows-1252", "/*@meta\nBank:\n'B'\n*/", true, false, true, "K(Bank)V(Bank,,B,2)E"},
    {"capital marker is no marker", "/*@META\nBank:\n'B'\n*/", true, false, false, ""},
    {"no marker needed", "Bank:\n'B'\n", false, false, true, "K(Bank)V(Bank,,B,0)E"},
    {"end without marker refused", "Bank:\n'B'\n*/", false, false, false, "K(Bank)V(Bank,,B,0)"},
    {"end inside a quoted value", "/*@Meta\nAuthor:\n'Fac*/tory'\n", true, false, true, "K(Author)E"},
    {"end inside a tag list", "/*@Meta\nMood:\n'Dark, Fo*/g'\n", true, false, true, "K(Mood)V(Mood,,Dark,3)E"},
    {"end inside categories", "/*@Meta\nCategories:\n'Bass:Sub*/'\n", true, false, true,
     "K(Categories)C(Categories,Bass)E"},
    {"end in the key section", "/*@Meta\nAuth*/or:\n", true, false, true, "E"},
    {"end in a comment is no end", "/*@Meta\n// a */ b\nBank:\n'B'\n", true, false, true, "K(Bank)V(Bank,,B,3)E"},
    {"text ends without end marker", "/*@Meta\nBank:\n'B'\n", true, false, true, "K(Bank)V(Bank,,B,3)E"},
    {"apostrophe inside a value stays", "/*@Meta\nAuthor:\n'Bob's Sounds'\n", true, false, true,
     "K(Author)V(Author,,Bob's Sounds,3)E"},
    {"escaped quote at a line end", "/*@Meta\nUsage:\n'one\\'\ntwo'\n", true, false, true,
     "K(Usage)V(Usage,,one\\'\ntwo,3)E"},
    {"escaped backslash before the closing quote", "/*@Meta\nUsage:\n'one\\\\'\n", true, false, true,
     "K(Usage)V(Usage,,one\\\\,3)E"},
    {"quotes on consecutive lines give an empty text", "/*@Meta\nDescription:\n'\n'\nBank:\n'B'\n", true, false, true,
     "K(Description)V(Description,,,3)K(Bank)V(Bank,,B,3)E"},
    {"multi-line value", "/*@Meta\nDescription:\n'a\nb'\n", true, false, true, "K(Description)V(Description,,a\nb,3)E"},
    {"quoted value without closing quote", "/*@Meta\nAuthor:\n'Factory\n", true, false, true, "K(Author)E"},
    {"quote inside a line is ordinary in a list", "/*@Meta\nMood:\n'Rock'n'Roll'\n", true, false, true,
     "K(Mood)V(Mood,,Rock'n'Roll,3)E"},
    {"list without quotes delivers only comma tags", "Mood: Dark, Warm\n", false, false, true, "K(Mood)V(Mood,,Dark,0)E"},
    {"crlf line ends", "/*@Meta\r\nAuthor:\r\n'Factory'\r\nMood:\r\n'Dark, Warm'\r\n*/", true, false, true,
     "K(Author)V(Author,,Factory,3)K(Mood)V(Mood,,Dark,3)V(Mood,,Warm,3)E"},
    {"slash gives the alternative", "Mood:\n'Bright/Hell, Warm'\n", false, false, true,
     "K(Mood)V(Mood,,Bright/Hell,0)V(Mood,,Warm,0)"
     "E"},
    {"two slashes end the tag", "Mood:\n'Dark // comment, gone\n, Warm'\n", false, false, true,
     "K(Mood)V(Mood,,Dark,0)V(Mood,,Warm,0)E"},
    {"slash then comment", "Mood:\n'a/b // c\n, d'\n", false, false, true, "K(Mood)V(Mood,,a/b,0)V(Mood,,d,0)E"},
    {"category with alternative", "Categories:\n'Bass/Basses:Sub'\n", false, false, true,
     "K(Categories)C(Categories,Bass/Basses)V(Categories,Bass,Sub,0)E"},
    {"comment lines between keys", "// list\nFavourites:\n8\n// more\nMood:\n'A'\n", false, false, true,
     "K(Favourites)F(8)K(Mood)V(Mood,,A,0)E"},
    {"crlf favourites number reads 0", "Favourites:\r\n8\r\n", false, false, true, "K(Favourites)F(0)E"},
    {"favourites without digits", "Favourites:\n'8'\n", false, false, true, "K(Favourites)F(0)E"},
    {"number takes the star of an end marker", "/*@Meta\nFavourites: 12*/", true, false, true, "K(Favourites)F(12)E"},
    {"huge number saturates", "Favourites:\n99999999999999999999\n", false, false, true,
     "K(Favourites)F(2147483647)E"},
    {"hidden categories", "CategoriesHidden:\n'Pad:Warm'\n", false, false, true,
     "D(0)K(Categories)C(Categories,Pad)V(Categories,Pad,Warm,0)E"},
    {"repeated category calls once", "Categories:\n'Pad:A, Pad:B'\n", false, false, true,
     "K(Categories)C(Categories,Pad)V(Categories,Pad,A,0)V(Categories,Pad,B,0)E"},
    {"categories as tags", "/*@Meta\nCategories:\n'Bass:Sub, Lead'\n", true, true, true,
     "K(Categories)C(Categories,Bass)V(Categories,Bass,Sub,3)C(Categories,Lead)V(Categories,Lead,Lead,3)E"},
    {"empty words are ignored", "Mood:\n', ,A'\n:\n", false, false, true, "K(Mood)V(Mood,,A,0)E"},
    {"single character word", "Mood:\n'x'\n", false, false, true, "K(Mood)V(Mood,,x,0)E"},
    {"empty text", "", false, false, true, "E"},
    {"marker alone", "/*@Meta", true, false, true, "E"},
    {"short text", "/*@Me", true, false, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Grammar, ParseMeta, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.label; *p; ++p)
                                 n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return n;
                         });

// A delegate that stops at a malformed block (as the library's scan does) hears why, once,
// and the parse gives false without an end; what was read before the fault was reported.
class StoppingDelegate : public TraceDelegate
{
public:
    StoppingDelegate() : TraceDelegate(true, false) {}
    bool malformed(std::string_view what) override
    {
        trace += "M(" + std::string(what) + ")";
        return false;
    }
};

struct FaultCase
{
    const char* label;
    std::string text;
    bool result;
    const char* trace;
};

const FaultCase kFaultCases[] = {
    {"well formed", "/*@Meta\nAuthor:\n'Ann'\nMood:\n'Dark'\n*/\n#AM=x\n", true,
     "K(Author)V(Author,,Ann,3)K(Mood)V(Mood,,Dark,3)E"},
    // Nothing of the body is read as meta data.
    {"block never closed", "/*@Meta\nAuthor:\n'Ann'\n#AM=x\nTgt=ENV1:Att\nWave='Tri'\n", false,
     "M(meta block not closed)"},
    {"quote left open before the next key", "/*@Meta\nAuthor:\n'Ann\n\nBank:\n'Factory A'\n*/", false,
     "K(Author)V(Author,,Ann\n\nBank:,3)M(quote not closed)"},
    {"last value left open", "/*@Meta\nMood:\n'Dark\n*/", false, "K(Mood)M(quote not closed)"},
    {"apostrophes inside values are no fault", "/*@Meta\nAuthor:\n'Bob's'\nMood:\n'Rock'n'Roll'\n*/", true,
     "K(Author)V(Author,,Bob's,3)K(Mood)V(Mood,,Rock'n'Roll,3)E"},
};

TEST(ParseMetaFaults, AStoppingDelegateHearsWhyTheBlockCannotBeRead)
{
    for (const FaultCase& c : kFaultCases)
    {
        StoppingDelegate d;
        EXPECT_EQ(AM_Parser::parseMeta(c.text, d), c.result) << c.label;
        EXPECT_EQ(d.trace, c.trace) << c.label;
    }
}

// The parser reads only inside its view: a prefix of a longer buffer gives what the same
// bytes give alone, so the bytes after the cut (the rest of the block) are never seen.
TEST(ParseMetaBounds, ReadsOnlyItsView)
{
    const std::string buffer = "/*@Meta\nAuthor:\n'Fac\\'tory'\nMood:\n'A/b, C // x\n'\nFavourites: 7*/";
    for (std::size_t cut = 0; cut <= buffer.size(); ++cut)
    {
        TraceDelegate inBuffer(false, false), alone(false, false);
        const std::vector<char> copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(cut));
        const bool r1 = AM_Parser::parseMeta(std::string_view(buffer.data(), cut), inBuffer);
        const bool r2 = AM_Parser::parseMeta(std::string_view(copy.data(), copy.size()), alone);
        EXPECT_EQ(r1, r2) << cut;
        EXPECT_EQ(inBuffer.trace, alone.trace) << cut;
    }
}

} // namespace
