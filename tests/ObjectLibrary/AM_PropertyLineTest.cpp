/*
 * Checks how PropertyLine cuts one line of text into a keyword and further tokens, and how
 * getAttribute then finds a value by its row number and converts it to numbers. tokenize advances
 * the caller's position past the line it read, so repeated calls walk through a buffer; reset has
 * to come before each line, or the token count carries on from the previous one. The limits on
 * tokens, characters and numbers are checked at their exact edges.
 */
#include "ObjectLibrary/AM_PropertyLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using AM_Preferences::PropertyLine;
using Tokens = std::vector<std::string>;

namespace
{
// Copies the tokens into strings, so the result can be kept while the same PropertyLine goes on to
// another line.
Tokens tokensOf(const PropertyLine& p)
{
    Tokens out;
    for (int i = 0; i < p.tokenCount(); ++i)
        out.emplace_back(p.token(i));
    return out;
}

Tokens tokenizeOne(PropertyLine& p, const std::string& line)
{
    p.reset();
    std::int32_t position = 0;
    p.tokenize(position, line.c_str(), static_cast<std::int32_t>(line.size()));
    return tokensOf(p);
}

// Row numbers of the attribute table that getAttribute searches by. They must match that table:
// row 16 finds name, 17 id and 18 value.
enum Row
{
    kRowBounds = 2,
    kRowLayerMask = 5,
    kRowPath = 8,
    kRowPrefName = 16,
    kRowPrefId = 17,
    kRowPrefValue = 18,
};
} // namespace

TEST(PropertyLine, AuthorLineGivesSevenTokens)
{
    PropertyLine p;
    const std::string line = "V_PROPERTY name='Author' id='0' value='Jane Doe'\n";
    std::int32_t position = 0;
    const std::int32_t length = p.tokenize(position, line.c_str(), static_cast<std::int32_t>(line.size()));
    EXPECT_EQ(p.furtherTokens, 6);
    EXPECT_EQ(tokensOf(p), (Tokens{"V_PROPERTY", "name", "Author", "id", "0", "value", "Jane Doe"}));
    // The seven tokens have 36 characters, and six zero bytes separate them: 36 + 6 = 42.
    EXPECT_EQ(length, 42); // each token with its zero byte, the last one ended by the text's end
    EXPECT_EQ(position, static_cast<std::int32_t>(line.size()));

    std::int32_t count = -1;
    EXPECT_STREQ(p.getAttribute(kRowPrefName, count), "Author");
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(p.getAttribute(kRowPrefValue, count), "Jane Doe");
    EXPECT_STREQ(p.getAttribute(kRowPrefId, count), "0");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(p.integers[0], 0);
    // The line has no bounds, so the result is null and the count falls from 1 to 0 instead of
    // keeping its old value.
    EXPECT_EQ(p.getAttribute(kRowBounds, count), nullptr);
    EXPECT_EQ(count, 0);
}

// A blank after a token opens the next one, so K followed by a and a blank ends with an empty
// token. A comment without blanks around it joins its neighbours, giving ab. A carriage return
// ends the line, which leaves b unread.
TEST(PropertyLine, SeparatorsQuotesAndComments)
{
    struct Case
    {
        const char* line;
        Tokens tokens;
    } cases[] = {
        {"  K a=b  c", {"K", "a", "b", "c"}},
        {"K v='x=y\tz'", {"K", "v", "x y z"}},
        {"K v=''", {"K", "v", ""}},
        {"K a ", {"K", "a", ""}},
        {"// only a comment", {""}},
        {"K a /* skipped */ b", {"K", "a", "b"}},
        {"K a/*x*/b", {"K", "ab"}},
        {"K a // rest", {"K", "a", ""}},
        {"K a/b", {"K", "a/b"}},
        {"K a /* never closed", {"K", "a", ""}},
        {"K 'it''s'", {"K", "its"}},
        {"K a\rb", {"K", "a"}},
    };
    PropertyLine p;
    for (const auto& c : cases)
        EXPECT_EQ(tokenizeOne(p, c.line), c.tokens) << c.line;
}

TEST(PropertyLine, ReadsLineAfterLineFromOneBuffer)
{
    // The line feed inside the comment does not end line B. The \r does, so the \n after it counts
    // as an empty line of its own.
    const std::string text = "A x=1\nB /* spans\nlines */ y=2\r\nC";
    const auto length = static_cast<std::int32_t>(text.size());
    PropertyLine p;
    std::int32_t position = 0;
    std::vector<Tokens> lines;
    while (position < length)
    {
        p.reset();
        p.tokenize(position, text.c_str(), length);
        lines.push_back(tokensOf(p));
    }
    EXPECT_EQ(lines, (std::vector<Tokens>{{"A", "x", "1"}, {"B", "y", "2"}, {""}, {"C"}}));
}

TEST(PropertyLine, NumericAttributes)
{
    PropertyLine p;
    tokenizeOne(p, "CONTROL bounds='1.5 2 -3.25 400' layerMask=ff00 path='7  -8 x9' name=n");
    std::int32_t count = 0;
    EXPECT_STREQ(p.getAttribute(kRowBounds, count), "1.5 2 -3.25 400");
    ASSERT_EQ(count, 4);
    EXPECT_FLOAT_EQ(p.floats[0], 1.5f);
    EXPECT_FLOAT_EQ(p.floats[1], 2.0f);
    EXPECT_FLOAT_EQ(p.floats[2], -3.25f);
    EXPECT_FLOAT_EQ(p.floats[3], 400.0f);
    EXPECT_STREQ(p.getAttribute(kRowLayerMask, count), "ff00");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(p.hexValues[0], 0xff00u);
    // The double blank separates just once. x9 is counted as the third number although it cannot
    // be converted.
    EXPECT_NE(p.getAttribute(kRowPath, count), nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(p.integers[0], 7);
    EXPECT_EQ(p.integers[1], -8);
    EXPECT_EQ(p.integers[2], 0) << "an unreadable number leaves its cleared slot";
    EXPECT_EQ(p.getAttribute(-1, count), nullptr);
    EXPECT_EQ(p.getAttribute(59, count), nullptr);
}

TEST(PropertyLine, LimitsAreNeverExceeded)
{
    PropertyLine p;
    // 40 tokens: only the keyword and 31 further tokens are kept.
    std::string many = "K";
    for (int i = 0; i < 40; ++i)
        many += " t" + std::to_string(i);
    const Tokens kept = tokenizeOne(p, many);
    ASSERT_EQ(kept.size(), 32u);
    // Token 0 is the keyword K, so token 31 is t30, and t31 to t39 are dropped.
    EXPECT_EQ(kept[31], "t30");
    EXPECT_EQ(p.token(32), nullptr);

    // A 3000-character line keeps 1023 characters.
    const std::string longLine = "K v=" + std::string(3000, 'x');
    p.reset();
    std::int32_t position = 0;
    EXPECT_EQ(p.tokenize(position, longLine.c_str(), static_cast<std::int32_t>(longLine.size())), 1023);
    // The 1023 characters include K and v with their zero bytes, four in all, which leaves 1019
    // for the value.
    EXPECT_EQ(std::strlen(p.token(2)), 1023u - 4u);
    // The cut part is consumed too, so a following call would not take it for a new line.
    EXPECT_EQ(position, static_cast<std::int32_t>(longLine.size()));

    // 20 numbers in a value convert at most 16; a value beyond 127 characters is cut.
    std::string numbers;
    // These numbers take 50 characters, well below 127, so it is the limit of 16 numbers that
    // applies here.
    for (int i = 0; i < 20; ++i)
        numbers += std::to_string(i) + " ";
    tokenizeOne(p, "K bounds='" + numbers + "'");
    std::int32_t count = 0;
    p.getAttribute(kRowBounds, count);
    EXPECT_EQ(count, 16);
    EXPECT_FLOAT_EQ(p.floats[15], 15.0f);
    // The 126 blanks and the digit 1 make up the 127 characters that are kept.
    tokenizeOne(p, "K path='" + std::string(126, ' ') + "12345'");
    p.getAttribute(kRowPath, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(p.integers[0], 1) << "only the first character of the number fits the work text";
}

TEST(PropertyLine, TokenizeWithoutResetAddsTokens)
{
    PropertyLine p;
    std::int32_t position = 0;
    const char* text = "A b\nC d";
    p.tokenize(position, text, 7);
    p.tokenize(position, text, 7);
    // One further token from each call adds up to 2, yet token 0 is already the keyword of the
    // second line.
    EXPECT_EQ(p.furtherTokens, 2);
    EXPECT_STREQ(p.token(0), "C");
}
