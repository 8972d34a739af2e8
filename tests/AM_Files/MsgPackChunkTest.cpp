#include "AM_Files/MsgPackChunk.h"

#include "AM_Files/AM_Exception.h"
#include "AM_Files/NKS_ChunkProperties.h"
#include "AM_Files/PluginInfoChunk.h"
#include "AM_Files/SoundInfoChunk.h"
#include "NKS_TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

using namespace nks_test;

namespace
{
// A chunk class with a key of every scalar type, so that the float and int forms can be
// seen on their own.
class TestProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void fillValues(std::vector<const SmartEnum*>& list) const override
    {
        list.insert(list.end(), {&count, &gain, &on, &label});
    }
    static const TestProperty count, gain, on, label;
};
const TestProperty TestProperty::count("count", kMsgPackInt, true);
const TestProperty TestProperty::gain("gain", kMsgPackFloat, false);
const TestProperty TestProperty::on("on", kMsgPackBool, false);
const TestProperty TestProperty::label("label", kMsgPackString, false);

class TestChunk : public MsgPackChunk
{
public:
    TestChunk() : MsgPackChunk(TestProperty::label) {}
    std::uint32_t write(MsgPackByteStream& stream) override { return writeValues(stream); }
    bool validate() override { return true; }
    MsgPackChunk* getSubChunk(const std::string&) override { return nullptr; }
    bool parseArray(const std::string&, const msgpack::object&) override { return true; }
};

std::vector<std::uint8_t> written(MsgPackChunk& chunk)
{
    MsgPackByteStream stream;
    const std::uint32_t n = chunk.write(stream);
    EXPECT_EQ(n, stream.size());
    return {stream.str().begin(), stream.str().end()};
}

bool readBytes(MsgPackChunk& chunk, const std::vector<std::uint8_t>& payload)
{
    MsgPackByteStream stream;
    stream.assign(payload.data(), payload.size());
    return chunk.read(stream, static_cast<std::uint32_t>(payload.size()));
}

TEST(MsgPackChunk, SettersRefuseWrongTypesAndForeignKeysWithoutChangingTheChunk)
{
    struct Case
    {
        std::function<void(TestChunk&)> set;
        std::string message;
    } cases[] = {
        {[](TestChunk& c) { c.setIntValue(nullptr, 1); }, "def = NULL"},
        {[](TestChunk& c) { c.setIntValue(&TestProperty::label, 1); },
         "Error: setIntValue \"label\" is not a int property "},
        {[](TestChunk& c) { c.setFloatValue(&TestProperty::count, 1); },
         "Error: setFloatValue \"count\" is not a float property "},
        {[](TestChunk& c) { c.setBoolValue(&TestProperty::gain, true); },
         "Error: setBoolValue \"gain\" is not a bool property "},
        {[](TestChunk& c) { c.setStringValue(&TestProperty::on, "x"); },
         "Error: setStringValue \"on\" is not a string property "},
        // Same key name, another chunk class.
        {[](TestChunk& c) { c.setStringValue(&SoundInfoChunkProperty::name, "x"); },
         "def key \"name\" not known"},
        // The type check also holds once the key has an entry.
        {[](TestChunk& c) { c.setIntValue(&TestProperty::label, 2); },
         "Error: setIntValue \"label\" is not a int property "},
    };
    for (const Case& c : cases)
    {
        TestChunk chunk;
        chunk.setStringValue(&TestProperty::label, "kept");
        try
        {
            c.set(chunk);
            ADD_FAILURE() << c.message;
        }
        catch (const ValueTypeException& e)
        {
            EXPECT_EQ(e.what(), c.message);
        }
        ASSERT_EQ(chunk.getValues().size(), 1u);
        EXPECT_EQ(chunk.getStringValue(&TestProperty::label), "kept");
    }
}

TEST(MsgPackChunk, GetStringValueNamesTheMissingKey)
{
    TestChunk chunk;
    EXPECT_THROW(
        {
            try
            {
                chunk.getStringValue(&TestProperty::label);
            }
            catch (const ValueNotSetException& e)
            {
                EXPECT_STREQ(e.what(), "Error! getIntProperty key \"label\" not set\n");
                throw;
            }
        },
        ValueNotSetException);
}

TEST(MsgPackChunk, WritesInDefinitionOrderWithTheSmallestForms)
{
    struct Case
    {
        std::int32_t count;
        std::vector<std::uint8_t> countBytes;
    } ints[] = {
        {0, {0x00}},
        {127, {0x7f}},
        {128, {0xcc, 0x80}},
        {255, {0xcc, 0xff}},
        {256, {0xcd, 0x01, 0x00}},
        {65536, {0xce, 0x00, 0x01, 0x00, 0x00}},
        {-1, {0xff}},
        {-32, {0xe0}},
        {-33, {0xd0, 0xdf}},
        {-129, {0xd1, 0xff, 0x7f}},
        {INT32_MIN, {0xd2, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : ints)
    {
        TestChunk chunk;
        chunk.setIntValue(&TestProperty::count, c.count);
        EXPECT_EQ(written(chunk), cat({str("count"), c.countBytes})) << c.count;
    }

    // Set in reverse order, set twice: written once, in definition order, last value.
    TestChunk chunk;
    chunk.setStringValue(&TestProperty::label, "first");
    chunk.setBoolValue(&TestProperty::on, true);
    chunk.setFloatValue(&TestProperty::gain, 3.0f);
    chunk.setIntValue(&TestProperty::count, 5);
    chunk.setStringValue(&TestProperty::label, "ab");
    EXPECT_EQ(written(chunk),
              cat({str("count"), {0x05}, str("gain"), {0x03}, str("on"), {0xc3}, str("label"), str("ab")}));

    TestChunk fraction;
    fraction.setFloatValue(&TestProperty::gain, 2.5f);
    fraction.setFloatValue(&TestProperty::gain, -4.0f);
    EXPECT_EQ(written(fraction), cat({str("gain"), {0xff - 3}}));
    fraction.setFloatValue(&TestProperty::gain, 2.5f);
    EXPECT_EQ(written(fraction), cat({str("gain"), {0xca, 0x40, 0x20, 0x00, 0x00}}));

    TestChunk empty;
    EXPECT_EQ(written(empty), std::vector<std::uint8_t>{});
}

TEST(MsgPackChunk, TextsUseTheStrFamilyByLength)
{
    struct Case
    {
        std::size_t length;
        std::vector<std::uint8_t> header;
    } cases[] = {{31, {0xbf}},
                 {32, {0xd9, 32}},
                 {255, {0xd9, 0xff}},
                 {256, {0xda, 0x01, 0x00}},
                 {65536, {0xdb, 0, 1, 0, 0}}};
    for (const Case& c : cases)
    {
        TestChunk chunk;
        chunk.setStringValue(&TestProperty::label, std::string(c.length, 'x'));
        const auto out = written(chunk);
        const auto key = str("label");
        ASSERT_EQ(out.size(), key.size() + c.header.size() + c.length);
        EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), out.begin() + key.size())) << c.length;
    }
}

// Each case is one map fed to read; expected: what is set afterwards, what was logged, and
// the exception (if any).
TEST(MsgPackChunk, ReadingChecksTypesAndKeys)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> payload;
        std::string log;
        const char* error;  // substring of the message, or null for success
        std::int32_t count; // expected "count" on success
        const char* label;  // expected "label" (null: not set)
    } cases[] = {
        {"all types",
         cat({{0x84},
              str("on"),
              {0xc3},
              str("label"),
              str("hi"),
              str("count"),
              {0x2a},
              str("gain"),
              {0xcb, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0}}),
         "", nullptr, 42, "hi"},
        {"bin as text, later duplicate counts",
         cat({{0x83},
              str("count"),
              {0x01},
              str("label"),
              {0xc4, 0x02, 'o', 'k'},
              str("count"),
              {0xd2, 0, 0, 0, 9}}),
         "", nullptr, 9, "ok"},
        {"unknown keys logged, wrong types skipped silently",
         cat({{0x84}, str("zeta"), {0x01}, str("alpha"), {0xc0}, str("label"), {0x05}, str("count"), {0x02}}),
         "Error! MsgPackChunk::parseMap couldn't find definition for key \"alpha\"\n\n"
         "Error! MsgPackChunk::parseMap couldn't find definition for key \"zeta\"\n\n",
         nullptr, 2, nullptr},
        {"nil, float32 and ext are logged",
         cat({{0x84},
              str("count"),
              {0x03},
              str("on"),
              {0xc0},
              str("gain"),
              {0xca, 0, 0, 0, 0},
              str("label"),
              {0xd4, 0x01, 0x00}}),
         "can't find property with matching type for name gain\n\n"
         "can't find property with matching type for name label\n\n"
         "can't find property with matching type for name on\n\n",
         nullptr, 3, nullptr},
        {"nested map stops reading; required key then missing",
         cat({{0x82}, str("label"), str("x"), str("count"), {0x80}}),
         "Error! no subchunk defined for key count\n",
         "Error! doValidateState missing required property \"count\"\n\n", 0, nullptr},
        {"2^32 - 1 fails even under a string key",
         cat({{0x81}, str("label"), {0xce, 0xff, 0xff, 0xff, 0xff}}),
         {},
         "",
         0,
         nullptr},
        {"below the 32-bit range",
         cat({{0x81}, str("count"), {0xd3, 0xff, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0}}),
         {},
         "",
         0,
         nullptr},
        {"not a map", {0x93, 1, 2, 3}, "", "", 0, nullptr},
        {"integer key", {0x81, 0x01, 0x02}, "", "", 0, nullptr},
        {"no bytes", {}, "", "", 0, nullptr},
        {"truncated", cat({{0x82}, str("count"), {0x01}, str("label"), {0xa5, 'a'}}), "", "", 0, nullptr},
        {"forged count", {0xdd, 0xff, 0xff, 0xff, 0xff, 0x01}, "", "", 0, nullptr},
        {"forged text length", {0x81, 0xdb, 0xff, 0xff, 0xff, 0xf0, 'a'}, "", "", 0, nullptr},
        {"reserved byte", {0xc1}, "", "", 0, nullptr},
        {"nesting of a few levels is read past",
         cat({{0x82}, str("count"), {0x01}, str("zz"), std::vector<std::uint8_t>(8, 0x91), {0x00}}),
         "Error! MsgPackChunk::parseMap couldn't find definition for key \"zz\"\n\n", nullptr, 1, nullptr},
        {"forged deep nesting", cat({{0x81}, str("zz"), std::vector<std::uint8_t>(100, 0x91), {0x00}}), "",
         "depth size overflow", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        TestChunk chunk;
        if (c.error)
        {
            try
            {
                readBytes(chunk, c.payload);
                ADD_FAILURE() << "no exception";
            }
            catch (const std::exception& e)
            {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
        }
        else
        {
            EXPECT_TRUE(readBytes(chunk, c.payload));
            ASSERT_NE(chunk.findValue(&TestProperty::count), nullptr);
            EXPECT_EQ(chunk.findValue(&TestProperty::count)->intValue, c.count);
            const auto* label = chunk.findValue(&TestProperty::label);
            ASSERT_EQ(label != nullptr, c.label != nullptr);
            if (c.label)
            {
                EXPECT_EQ(label->stringValue, c.label);
            }
        }
        EXPECT_EQ(log.text(), c.log);
    }
}

TEST(MsgPackChunk, ReadStopsAtTheGivenLength)
{
    const auto payload = cat({{0x81}, str("count"), {0x07}});
    TestChunk chunk;
    MsgPackByteStream stream;
    auto withTail = payload;
    withTail.push_back(0xc1); // a reserved byte past the length is never looked at
    stream.assign(withTail.data(), withTail.size());
    EXPECT_TRUE(chunk.read(stream, static_cast<std::uint32_t>(payload.size())));
    EXPECT_EQ(chunk.findValue(&TestProperty::count)->intValue, 7);

    TestChunk cut;
    EXPECT_ANY_THROW(cut.read(stream, static_cast<std::uint32_t>(payload.size() - 1)));
}

TEST(MsgPackChunk, FormatStringGrowsToFit)
{
    const std::string longText(500, 'k');
    EXPECT_EQ(MsgPackChunk::formatString("def key \"%s\" not known", longText.c_str()),
              "def key \"" + longText + "\" not known");
    EXPECT_EQ(MsgPackChunk::formatString("%d/%d", 3, -4), "3/-4");
    const char* empty = "";
    EXPECT_EQ(MsgPackChunk::formatString(empty, 0), "");
}

TEST(MsgPackChunk, EveryDefinitionServesAsTheRegistryOfItsClass)
{
    EXPECT_EQ(SoundInfoChunkProperty::modes.fromName("UUID"), &SoundInfoChunkProperty::UUID);
    EXPECT_EQ(SoundInfoChunkProperty::author.fromName("uuid"), &SoundInfoChunkProperty::uuid);
    EXPECT_EQ(SoundInfoChunkProperty::author.fromName("Uuid"), nullptr);
    EXPECT_EQ(SoundInfoChunkProperty::author.fromName("VST.magic"), nullptr);
    EXPECT_EQ(ParameterAssignmetChunkProperty::vflag.fromName("name"),
              &ParameterAssignmetChunkProperty::name);
    EXPECT_EQ(PluginInfoChunkProperty::VST_magic.fromName("VST.magic"), &PluginInfoChunkProperty::VST_magic);
    EXPECT_EQ(SoundInfoChunkProperty::name.getValues().size(), 10u);
}
} // namespace
