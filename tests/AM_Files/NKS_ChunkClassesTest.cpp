/*
 * Checks the NKS chunk classes at the level of MessagePack bytes: a test fills a chunk or feeds it
 * a hand-built payload, then compares the bytes written, the values read or the exception thrown.
 * chunkBytes and readInto carry data between a chunk and a byte vector through a
 * MsgPackByteStream. The payloads are built with str and cat plus raw header bytes, where 0x8n
 * opens a map of n entries and 0x9n an array of n elements. A header has to agree with the entries
 * after it, so adding an entry to a payload means raising its count as well.
 */
#include "AM_Files/AM_Exception.h"
#include "AM_Files/ControllerAssignmentChunk.h"
#include "AM_Files/NKS_ChunkProperties.h"
#include "AM_Files/PluginInfoChunk.h"
#include "AM_Files/SoundInfoChunk.h"
#include "NKS_TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace nks_test;

namespace
{
using SIP = SoundInfoChunkProperty;
using PAP = ParameterAssignmetChunkProperty;

// Compares the count returned by write with the stream size, so the tests that use this helper
// check that count too. The begin and end iterators come from two calls of str(), which must
// therefore refer to the same string.
std::vector<std::uint8_t> chunkBytes(MsgPackChunk& chunk)
{
    MsgPackByteStream stream;
    const std::uint32_t n = chunk.write(stream);
    EXPECT_EQ(n, stream.size());
    return {stream.str().begin(), stream.str().end()};
}

void readInto(MsgPackChunk& chunk, const std::vector<std::uint8_t>& payload)
{
    MsgPackByteStream stream;
    // The stream holds the payload before read starts, and read is told the full payload size.
    stream.assign(payload.data(), payload.size());
    chunk.read(stream, static_cast<std::uint32_t>(payload.size()));
}

// Three entries without a map header. The caller supplies a header that counts these three plus
// its own, such as 0x84 when one more entry follows.
std::vector<std::uint8_t> requiredSoundInfo()
{
    return cat({str("name"), str("N"), str("vendor"), str("V"), str("deviceType"), str("INST")});
}

TEST(SoundInfoChunk, MinimalWriteIsFourEntriesInDefinitionOrder)
{
    SoundInfoChunk chunk;
    // The properties are set in the reverse of the order expected in the output, so the written
    // order cannot come from the order of the calls.
    chunk.setStringValue(&SIP::deviceType, "INST");
    chunk.setStringValue(&SIP::vendor, "V");
    chunk.setStringValue(&SIP::name, "N");
    chunk.bankChain = {"SarvoPro"};
    EXPECT_EQ(chunkBytes(chunk), cat({{0x84}, requiredSoundInfo(), str("bankchain"), {0x91}, str("SarvoPro")}));
}

TEST(SoundInfoChunk, ValidationNamesWhatIsMissingAndWritesNothing)
{
    struct Case
    {
        // When nothing is set the bank chain is empty too, yet the message names "name": the
        // properties are checked before the bank chain. In the last case a second entry "B" does
        // not make up for an empty first one.
        const char* what;
        bool name, vendor, deviceType;
        std::vector<std::string> bankChain;
        const char* message;
    } cases[] = {
        {"no vendor",
         true,
         false,
         true,
         {"B"},
         "Error! doValidateState missing required property \"vendor\"\n\n"},
        {"nothing: the first in registry order",
         false,
         false,
         false,
         {},
         "Error! doValidateState missing required property \"name\"\n\n"},
        {"empty bank chain", true, true, true, {}, "bankChain has to have at least one entry\n"},
        {"empty first entry", true, true, true, {"", "B"}, "bankChain has to have at least one entry\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SoundInfoChunk chunk;
        if (c.name) chunk.setStringValue(&SIP::name, "N");
        if (c.vendor) chunk.setStringValue(&SIP::vendor, "V");
        if (c.deviceType) chunk.setStringValue(&SIP::deviceType, "INST");
        chunk.bankChain = c.bankChain;
        // Declared outside the try block so that its size can still be checked after the
        // exception.
        MsgPackByteStream stream;
        try
        {
            chunk.write(stream);
            ADD_FAILURE();
        }
        catch (const ValueNotSetException& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Validation comes before the first byte is written, so a refused chunk leaves no partial
        // map in the stream.
        EXPECT_EQ(stream.size(), 0u);
    }
}

TEST(SoundInfoChunk, ArraysReadAndWriteBack)
{
    LogCapture log;
    // 0x86 counts the three required entries plus author, bankchain and types. The second bank
    // entry is MessagePack binary (0xc4, length 2) and is read as text like the first.
    SoundInfoChunk chunk;
    // "types": one text, then three texts of which two count; "author" as an array is refused.
    readInto(chunk, cat({{0x86},
                         requiredSoundInfo(),
                         str("author"),
                         {0x91},
                         str("A"),
                         str("bankchain"),
                         {0x92},
                         str("B1"),
                         {0xc4, 0x02, 'B', '2'},
                         str("types"),
                         {0x93, 0x91},
                         str("Pad"),
                         {0x93},
                         str("Bass"),
                         str("Sub"),
                         str("More"),
                         {0x90}}));
    // An array under a plain text key is logged and passed over, not thrown. Its contents must be
    // skipped in full, because bankchain and types after it are still read.
    EXPECT_EQ(log.text(), "Error: unexpected array, key author\n");
    EXPECT_EQ(chunk.findValue(&SIP::author), nullptr);
    EXPECT_EQ(chunk.bankChain, (std::vector<std::string>{"B1", "B2"}));
    EXPECT_EQ(chunk.types, (std::vector<std::vector<std::string>>{{"Pad"}, {"Bass", "Sub"}, {}}));
    // One entry fewer than was read, 0x85 instead of 0x86, since author was refused. "B2" comes
    // back as text instead of binary, and the second type has the header 0x92 because "More" was
    // dropped on reading.
    EXPECT_EQ(chunkBytes(chunk), cat({{0x85},
                                   requiredSoundInfo(),
                                   str("bankchain"),
                                   {0x92},
                                   str("B1"),
                                   str("B2"),
                                   str("types"),
                                   {0x93, 0x91},
                                   str("Pad"),
                                   {0x92},
                                   str("Bass"),
                                   str("Sub"),
                                   {0x90}}));
}

TEST(SoundInfoChunk, ArraysOfTheWrongShapeFailAndLeaveTheListsAlone)
{
    // In order: an integer after a good bank entry, a bare text beside an inner array, an integer
    // inside an inner array, and an empty map where an inner array belongs.
    const std::vector<std::uint8_t> payloads[] = {
        cat({{0x81}, str("bankchain"), {0x92}, str("B"), {0x01}}),
        cat({{0x81}, str("types"), {0x92, 0x91}, str("Pad"), str("flat")}),
        cat({{0x81}, str("types"), {0x91, 0x91, 0x05}}),
        cat({{0x81}, str("modes"), {0x91, 0x80}}),
    };
    for (const auto& payload : payloads)
    {
        SoundInfoChunk chunk;
        chunk.bankChain = {"kept"};
        // The payloads also lack the required properties, so the type error has to be raised
        // before validation would report those. In the first payload "B" is read before the bad
        // element, yet "kept" survives: a list is replaced only after its whole array has been
        // read.
        EXPECT_THROW(readInto(chunk, payload), msgpack::type_error);
        EXPECT_EQ(chunk.bankChain, std::vector<std::string>{"kept"});
        EXPECT_TRUE(chunk.types.empty());
        EXPECT_TRUE(chunk.modes.empty());
    }
}

TEST(SoundInfoChunk, IntegersBeyond32BitsFailWhateverTheKey)
{
    SoundInfoChunk chunk;
    // 0xce introduces an unsigned 32-bit integer. 0xffffffff is 4294967295, above the signed
    // 32-bit maximum of 2147483647, so the range check fails even though "name" takes text.
    EXPECT_THROW(readInto(chunk, cat({{0x81}, str("name"), {0xce, 0xff, 0xff, 0xff, 0xff}})),
                 msgpack::type_error);
    // An integer in range under a text key is skipped; then "name" is missing.
    try
    {
        readInto(chunk, cat({{0x81}, str("name"), {0x05}}));
        ADD_FAILURE();
    }
    catch (const ValueNotSetException& e)
    {
        EXPECT_STREQ(e.what(), "Error! doValidateState missing required property \"name\"\n\n");
    }
}

// Encodes one slot map. An empty section leaves the key out instead of writing an empty text, so
// the header is 0x81 or 0x82.
std::vector<std::uint8_t> slot(const std::string& name, const std::string& section = "")
{
    if (section.empty()) return cat({{0x81}, str("name"), str(name)});
    return cat({{0x82}, str("name"), str(name), str("section"), str(section)});
}

TEST(ControllerAssignmentChunk, ReadingKeepsEightSlotsAndStartsFromUnassigned)
{
    std::vector<std::uint8_t> page{0x9a}; // ten maps
    for (int i = 0; i < 9; ++i)
    {
        const auto s = slot("P" + std::to_string(i));
        page.insert(page.end(), s.begin(), s.end());
    }
    // A map holding only id 7, as the tenth element. It and "P8" lie past the eighth slot, so they
    // are read over without being stored.
    page.insert(page.end(), {0x81, 0xa2, 'i', 'd', 0x07}); // no "name"
    ControllerAssignmentChunk chunk;
    readInto(chunk, cat({{0x81}, str("ni8"), {0x91}, page}));
    ASSERT_EQ(chunk.pages.size(), 1u);
    ASSERT_EQ(chunk.pages[0].size(), 8u);
    EXPECT_EQ(chunk.getParameterAssignment(0, 7).getStringValue(&PAP::name), "P7");

    ControllerAssignmentChunk nameless;
    // One page with one slot that holds only an id. The name falls back to "unassigned" because
    // reading starts from an unassigned slot and overwrites just the keys present.
    readInto(nameless, cat({{0x81}, str("ni8"), {0x91, 0x91, 0x81, 0xa2, 'i', 'd', 0x07}}));
    EXPECT_EQ(nameless.getParameterAssignment(0, 0).getStringValue(&PAP::name), "unassigned");
    EXPECT_EQ(nameless.getParameterAssignment(0, 0).findValue(&PAP::id)->intValue, 7);
    // Slot 1 is within the limit of eight, but this page holds the single slot that was read, so
    // the access itself fails.
    EXPECT_THROW(nameless.getParameterAssignment(0, 1), std::out_of_range);

    // A short page is written with eight slots.
    EXPECT_EQ(chunkBytes(nameless), cat({{0x81},
                                      str("ni8"),
                                      {0x91, 0x98, 0x82},
                                      str("id"),
                                      {0x07},
                                      str("name"),
                                      str("unassigned"),
                                      slot("unassigned"),
                                      slot("unassigned"),
                                      slot("unassigned"),
                                      slot("unassigned"),
                                      slot("unassigned"),
                                      slot("unassigned"),
                                      slot("unassigned")}));

    ControllerAssignmentChunk notMaps;
    // First a slot, then a whole page, is the integer 5 instead of the expected container. Pages
    // stay empty after both failures.
    EXPECT_THROW(readInto(notMaps, cat({{0x81}, str("ni8"), {0x91, 0x91, 0x05}})), msgpack::type_error);
    EXPECT_THROW(readInto(notMaps, cat({{0x81}, str("ni8"), {0x91, 0x05}})), msgpack::type_error);
    EXPECT_TRUE(notMaps.pages.empty());
}

TEST(ControllerAssignmentChunk, NeighbouringEqualSectionsOnOnePageAreRefused)
{
    struct Case
    {
        const char* what;
        // In the first case the comparison skips the middle slot and sets the third against the
        // first. The last seen section starts afresh on a new page, and two empty sections do not
        // count as equal.
        std::vector<std::vector<const char*>> sections; // per page; null: no section
        bool refused;
    } cases[] = {
        {"a slot without section does not reset", {{"Filter", nullptr, "Filter"}}, true},
        {"adjacent", {{"Amp", "Amp"}}, true},
        {"different pages", {{"Filter"}, {"Filter"}}, false},
        {"empty sections", {{"", ""}}, false},
        {"different", {{"Filter", "Amp", "Filter"}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ControllerAssignmentChunk chunk;
        for (std::size_t p = 0; p < c.sections.size(); ++p)
        {
            chunk.addPage();
            for (std::size_t s = 0; s < c.sections[p].size(); ++s)
                if (c.sections[p][s])
                    chunk.getParameterAssignment(static_cast<std::int32_t>(p), static_cast<std::int32_t>(s))
                        .setStringValue(&PAP::section, c.sections[p][s]);
        }
        if (c.refused)
            EXPECT_THROW(chunk.validate(), NotStandardConformException);
        else
            EXPECT_TRUE(chunk.validate());
    }

    ControllerAssignmentChunk chunk;
    chunk.addPage();
    // The message is cut to 255 characters. Its fixed text including the opening quote takes 40,
    // so 215 of the 300 letters remain and the closing quote is lost.
    const std::string longSection(300, 's');
    chunk.getParameterAssignment(0, 0).setStringValue(&PAP::section, longSection);
    chunk.getParameterAssignment(0, 1).setStringValue(&PAP::section, longSection);
    try
    {
        chunk.validate();
        ADD_FAILURE();
    }
    catch (const NotStandardConformException& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  ("Two controllers with same section name \"" + longSection).substr(0, 255));
    }
    chunk.getParameterAssignment(0, 1).setStringValue(&PAP::section, "Amp");
    MsgPackByteStream stream;
    // A chunk without pages refuses to be written, again before the first byte.
    EXPECT_THROW(ControllerAssignmentChunk().write(stream), ValueNotSetException);
    EXPECT_EQ(stream.size(), 0u);
}

TEST(ControllerAssignmentChunk, IndexesOutOfRangeNameTheLimits)
{
    LogCapture log;
    ControllerAssignmentChunk chunk;
    chunk.addPage();
    struct Case
    {
        std::int32_t page, slot;
        const char* message;
    } cases[] = {
        {1, 0, "Error: index 1 out of bounds, only 1 pages exist"},
        {-1, 0, "Error: index -1 out of bounds, only 1 pages exist"},
        {0, 8, "Error: index 8 out of bounds, only 8 params exist"},
    };
    for (const Case& c : cases)
    {
        try
        {
            chunk.getParameterAssignment(c.page, c.slot);
            ADD_FAILURE();
        }
        catch (const IndexOutOfBoundsException& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Only the slot above the limit adds a log line; the two bad pages raise their exceptions
    // without one.
    EXPECT_EQ(log.text(), "Too many param on page 0, param 8\n");
    // A negative slot is not caught by the check against the limit of eight and ends in
    // std::out_of_range, unlike a negative page.
    EXPECT_THROW(chunk.getParameterAssignment(0, -1), std::out_of_range);
}

TEST(ControllerAssignmentChunk, WrittenLayout)
{
    ControllerAssignmentChunk chunk;
    chunk.addPage();
    ParameterAssignmetChunk& s = chunk.getParameterAssignment(0, 0);
    // Set in an order unlike the written one, which is id, name, section, autoname, vflag. The
    // false autoname still appears, as 0xc2, because a value that was set differs from one that is
    // unset.
    s.setBoolValue(&PAP::vflag, true);
    s.setStringValue(&PAP::section, "Osc");
    s.setBoolValue(&PAP::autoname, false);
    s.setStringValue(&PAP::name, "Pitch");
    s.setIntValue(&PAP::id, 1000);
    // The seven untouched slots that follow the first, making up the eight announced by 0x98. The
    // id 1000 is stored as 0xcd 0x03 0xe8, that is 3 * 256 + 232.
    std::vector<std::uint8_t> rest;
    for (int i = 0; i < 7; ++i)
    {
        const auto u = slot("unassigned");
        rest.insert(rest.end(), u.begin(), u.end());
    }
    EXPECT_EQ(chunkBytes(chunk), cat({{0x81, 0xa3, 'n', 'i', '8', 0x91, 0x98, 0x85},
                                   str("id"),
                                   {0xcd, 0x03, 0xe8},
                                   str("name"),
                                   str("Pitch"),
                                   str("section"),
                                   str("Osc"),
                                   str("autoname"),
                                   {0xc2},
                                   str("vflag"),
                                   {0xc3},
                                   rest}));
}

TEST(PluginInfoChunk, ValidatesToFalseWithoutTheMagic)
{
    PluginInfoChunk chunk;
    // A missing magic gives false instead of an exception, and writing still succeeds with an
    // empty map, 0x80.
    EXPECT_FALSE(chunk.doValidateState());
    EXPECT_EQ(chunkBytes(chunk), std::vector<std::uint8_t>{0x80});
    chunk.setIntValue(&PluginInfoChunkProperty::VST_magic, 0x764B736D);
    EXPECT_TRUE(chunk.doValidateState());
    EXPECT_EQ(chunkBytes(chunk), cat({{0x81}, str("VST.magic"), {0xce, 0x76, 0x4b, 0x73, 0x6d}}));
}
} // namespace
