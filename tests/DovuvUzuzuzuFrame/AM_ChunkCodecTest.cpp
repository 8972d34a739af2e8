#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
const std::string kEmptyTable = "?aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:\n"
                                "aaaaaaaa:aaaaaaaa:aaaaaaaa:aa:ab:ac:ad:ae:af:ag:ah:ai:aj:ak:al:a\n"
                                "m:an:ao:ap:ba:bb:bc:bd:be:bf:bg:bh:bi:bj!";

std::string encode(const std::vector<std::uint8_t>& block)
{
    return AM_ChunkCodec::encode(block.data(), static_cast<int>(block.size()));
}

std::vector<std::uint8_t> decode(const std::string& text, std::int64_t maxBytes, bool* ok)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(maxBytes));
    std::int64_t produced = 0;
    *ok = AM_ChunkCodec::decode(out.data(), text.c_str(), maxBytes, &produced);
    out.resize(static_cast<std::size_t>(produced));
    return out;
}

// Code characters only, without the line feeds the encoder adds.
std::string codeOnly(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c != '\n') r += c;
    return r;
}

// "?", the code and "=" with the checksum of its code characters.
std::string withChecksum(const std::string& code)
{
    std::uint32_t sum = '?';
    for (char c : code)
        if (static_cast<std::uint8_t>(c) > 0x20) sum += static_cast<std::uint8_t>(c);
    return "?" + code + "=" + std::to_string(static_cast<std::int32_t>(sum));
}
} // namespace

TEST(ChunkCodec, WorkedExamples)
{
    EXPECT_EQ(encode({}), kEmptyTable + "=15105");
    EXPECT_EQ(encode(std::vector<std::uint8_t>(8, 0)), kEmptyTable + "q1=15267");

    const std::string sevens = encode(std::vector<std::uint8_t>(10, 0x07));
    const std::string code = codeOnly(sevens);
    // Reference bytes: 0x07 first, then 0x00..0x06 and 0x08..0x19.
    EXPECT_EQ(code.substr(91, 9), "ah:aa:ab:");
    EXPECT_NE(code.find("ag:ai:"), std::string::npos);
    EXPECT_EQ(code.substr(169, 3), "A9=");
}

TEST(ChunkCodec, EveryLineHoldsSixtyFourCodeCharacters)
{
    std::vector<std::uint8_t> block(3000);
    std::mt19937 rng(7);
    for (auto& b : block)
        b = static_cast<std::uint8_t>(rng());
    const std::string text = encode(block);
    std::size_t start = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start))
    {
        EXPECT_EQ(nl - start, 64u);
        start = nl + 1;
    }
    EXPECT_LE(text.size() - start, 64u);
    EXPECT_LE(text.size(), AM_ChunkCodec::maxEncodedSize(static_cast<int>(block.size())));
}

TEST(ChunkCodec, TokenRules)
{
    struct Case
    {
        std::vector<std::uint8_t> block;
        const char* body;
    } cases[] = {
        // A word of four equal bytes is never a reference long: here 0x00 stays a byte run.
        {{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "q"},
        // Length not a multiple of four: the tail is coded as bytes.
        {{1, 2, 3, 4, 1, 2, 3, 4, 9}, "q1"},
        // After a reference long the previous byte is reset.
        {{1, 2, 3, 4, 4, 4}, "q"},
    };
    for (const auto& c : cases)
    {
        const std::string code = codeOnly(encode(c.block));
        EXPECT_EQ(code.substr(169, std::string(c.body).size()), c.body);
        bool ok = false;
        EXPECT_EQ(decode(encode(c.block), static_cast<std::int64_t>(c.block.size()), &ok), c.block);
        EXPECT_TRUE(ok);
    }
    // The zero word is coded as the first empty slot while fewer than ten candidates exist.
    EXPECT_EQ(codeOnly(encode({1, 2, 3, 4, 0, 0, 0, 0})).substr(169, 2), "qr");
}

TEST(ChunkCodec, RoundTripsRandomBlocks)
{
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 200; ++trial)
    {
        const int length = static_cast<int>(rng() % 700);
        std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
        const int alphabet = 1 + static_cast<int>(rng() % 40); // small alphabets make runs and repeats
        for (auto& b : block)
            b = static_cast<std::uint8_t>(rng() % alphabet * 7);
        if (trial % 3 == 0)
            for (int i = 0; i + 4 <= length; i += 8)
                block[i] = 0x11, block[i + 1] = 0x22, block[i + 2] = 0x33, block[i + 3] = 0x44;
        bool ok = false;
        EXPECT_EQ(decode(encode(block), length, &ok), block) << "trial " << trial;
        EXPECT_TRUE(ok);
    }
}

TEST(ChunkCodec, DecoderTolerance)
{
    bool ok = false;
    // Whitespace anywhere after "?" does not change the result, even inside tokens.
    std::string spaced = "junk before " + kEmptyTable + "a b\tA 1\n2=";
    // The checksum covers code characters only; compute it from the clean text.
    std::string clean = kEmptyTable + "abA12=";
    int sum = 0;
    for (char c : clean.substr(0, clean.size() - 1))
        if (c != '\n') sum += static_cast<unsigned char>(c);
    spaced += std::to_string(sum) + " trailing text is not read";
    const auto bytes = decode(spaced, 100, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[13], 0x00);

    // The empty block decodes with nothing produced.
    EXPECT_TRUE(decode(kEmptyTable + "=15105", 0, &ok).empty());
    EXPECT_TRUE(ok);
}

TEST(ChunkCodec, DecoderFailures)
{
    const std::string valid = encode(std::vector<std::uint8_t>(8, 0)); // body "q1"
    struct Case
    {
        std::string text;
        std::int64_t maxBytes;
    } cases[] = {
        {"no start mark", 8},
        {"?abc", 8},                           // no "="
        {kEmptyTable + "q1=15268", 8},         // checksum off by one
        {valid, 7},                            // output would pass the maximum
        {kEmptyTable.substr(0, 60) + "=0", 8}, // table never closed
        // A group of sixteen nibble letters in the table is no reference at all.
        {withChecksum(std::string(16, 'a') + ":" + kEmptyTable.substr(1, kEmptyTable.size() - 2) + "!"), 8},
    };
    for (const auto& c : cases)
    {
        bool ok = true;
        decode(c.text, c.maxBytes, &ok);
        EXPECT_FALSE(ok) << c.text;
    }
    EXPECT_TRUE(AM_ChunkCodec::decode(nullptr, valid.c_str(), 8));
}

// A damaged text says why in the debug log; the host's console stays quiet. Each text
// carries the checksum it needs, so the decoder reaches the reference table.
TEST(ChunkCodec, DecoderFailuresAreLogged)
{
    std::string longs, bytes;
    for (int i = 0; i < 11; ++i)
        longs += "aaaaaaaa:";
    for (int i = 0; i < 27; ++i)
        bytes += "aa:";
    const struct
    {
        std::string text;
        const char* logged;
    } cases[] = {
        {withChecksum("aaaa"), "reached EOF too early!"}, // the table never closes
        {withChecksum(longs + "!"), "more than 10 reference longs!"},
        {withChecksum(bytes + "!"), "more than 26 reference bytes!"},
    };
    for (const auto& c : cases)
    {
        TestLogCapture log;
        testing::internal::CaptureStdout();
        bool ok = true;
        decode(c.text, 8, &ok);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.logged;
        EXPECT_FALSE(ok) << c.logged;
        EXPECT_EQ(TestLogCapture::snapshot(), std::vector<std::string>{c.logged});
    }
}

TEST(ChunkCodec, ZeroRunToken)
{
    std::string text = kEmptyTable + "/01A=";
    int sum = 0;
    for (char c : text.substr(0, text.size() - 1))
        if (c != '\n') sum += static_cast<unsigned char>(c);
    text += std::to_string(sum);
    bool ok = false;
    const auto bytes = decode(text, 16, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
}
