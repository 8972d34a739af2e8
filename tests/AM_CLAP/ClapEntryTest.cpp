// The library entry: reference-counted init, descriptors, factories, the VST3 wrapper
// tables and the state converters.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_CLAP/AM_CLAP_Globals.h"
#include "AM_CLAP/AM_CLAP_StateConverter.h"
#include "ClapTestRig.h"
#include "sdk/clapwrapper/vst3_info.h"
#include "support/LogCapture.h"

using namespace clap_test_host;

// Calls go through the function pointers of clap_entry and of the factories it hands out, the way
// a host uses the library. The first test does its own init and deinit and needs a process-wide
// count of 0 at its start; the others leave loading to PluginLibrary or ClapRig. The converter is
// tested at two levels: through its factory, for descriptors and parameter values, and directly
// through convertState, with the in-memory Streams standing in for a host's files. Streams can be
// told to shorten, fail or misreport its transfers, which brings out the error paths.
TEST(ClapEntry, InitIsCountedAndTheLastDeinitFreesTheDescriptors)
{
    // The count belongs to the whole process, so an init left open by anything that ran earlier
    // stops the test here; the numbers below hold only when counting starts from 0.
    ASSERT_EQ(AM_CLAP_Globals::referenceCount(), 0);
    ASSERT_TRUE(clap_entry.init("/a/SarvoPro.clap"));
    ASSERT_TRUE(clap_entry.init("/b/SarvoPro.clap"));
    EXPECT_EQ(AM_CLAP_Globals::referenceCount(), 2);
    // The path stays that of the first init. The second one raises the count from 1 to 2 and its
    // "/b/" path is not taken over.
    EXPECT_EQ(AM_CLAP_Globals::pluginPath(), "/a/SarvoPro.clap");
    clap_entry.deinit();
    // One of the two inits is still open at this point, so the factory must still be served with
    // its descriptor.
    const auto* f = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_plugin_count(f), 1u);
    EXPECT_NE(f->get_plugin_descriptor(f, 0), nullptr);
    clap_entry.deinit();
    EXPECT_EQ(AM_CLAP_Globals::referenceCount(), 0);
    // f was fetched before the last deinit and is called again here, so the factory table has to
    // outlive the descriptors and answer 0 and null once they are gone.
    EXPECT_EQ(f->get_plugin_count(f), 0u);
    EXPECT_EQ(f->get_plugin_descriptor(f, 0), nullptr);
    clap_entry.deinit(); // an extra deinit leaves the count at 0
    EXPECT_EQ(AM_CLAP_Globals::referenceCount(), 0);
}

TEST(ClapEntry, DescriptorOfTheProduct)
{
    PluginLibrary lib(&clap_entry, "/x/SarvoPro.clap");
    const clap_plugin_factory_t* f = lib.pluginFactory();
    ASSERT_EQ(f->get_plugin_count(f), 1u);
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_EQ(d->clap_version.minor, 2u);
    EXPECT_EQ(d->clap_version.revision, 10u);
    EXPECT_STREQ(d->id, "com.ostra.sarvopro");
    EXPECT_STREQ(d->name, "Sarvo Pro");
    EXPECT_STREQ(d->vendor, "ostra");
    EXPECT_STREQ(d->version, "0.9.0");
    std::vector<std::string> features;
    // The feature list has no count; a null pointer ends it. Without that terminator this loop
    // would run past the array.
    for (const char* const* p = d->features; *p; ++p)
        features.emplace_back(*p);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "analogue", "polyphonic"}));
    EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
}

TEST(ClapEntry, FactoriesByIdentifier)
{
    PluginLibrary lib(&clap_entry, "/x/SarvoPro.clap");
    // The identifiers are spelled out, so a changed constant shows up here.
    // "clap.plugin-factory/2" begins with an offered identifier, which a comparison by prefix
    // would let through.
    const struct
    {
        const char* id;
        bool offered;
    } cases[] = {
        {"clap.plugin-factory", true},
        {"clap.plugin-state-converter-factory/1", true},
        {"clap.plugin-factory-info-as-vst3/0", true},
        {"clap.plugin-info-as-vst3/0", true},
        {"clap.plugin-factory/2", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lib.factory(c.id) != nullptr, c.offered) << c.id;
}

TEST(ClapEntry, CreateNeedsTheExactIdentifierAndACompatibleHost)
{
    PluginLibrary lib(&clap_entry, "/x/SarvoPro.clap");
    const clap_plugin_factory_t* f = lib.pluginFactory();
    // clap_version_is_compatible accepts a major version of 1 or more, so host 2.0.0 passes and
    // 0.9.0 fails. The other refusals differ from the real identifier by letter case, a trailing
    // blank or a missing end, so the comparison must cover the whole string.
    const struct
    {
        const char* id;
        clap_version_t hostVersion;
        bool created;
    } cases[] = {
        {"com.ostra.sarvopro", {1, 2, 10}, true},   {"com.ostra.sarvopro", {2, 0, 0}, true},
        {"com.ostra.sarvopro", {0, 9, 0}, false},   {"com.ostra.SarvoPro", {1, 2, 10}, false},
        {"com.ostra.sarvopro ", {1, 2, 10}, false}, {"com.ostra.sarvo", {1, 2, 10}, false},
    };
    for (const auto& c : cases)
    {
        Host host("host", c.hostVersion);
        TestLogCapture log;
        // googletest allows one stderr capture at a time, so each pass must end its capture with
        // GetCapturedStderr before the next pass starts another.
        testing::internal::CaptureStderr();
        const clap_plugin_t* p = f->create_plugin(f, host.clapHost(), c.id);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the host's console stays quiet";
        EXPECT_EQ(p != nullptr, c.created) << c.id << " host " << c.hostVersion.major;
        // The plugin's version comes first, then the host's: plugin 1.2.10 with host 0.9.0 ends in
        // "plugin:1.2.10 vs host:0.9.0".
        const std::string refusal =
            std::string(c.id) + " is incompatible with host due to incompatible versions: plugin:" +
            std::to_string(CLAP_VERSION.major) + "." + std::to_string(CLAP_VERSION.minor) + "." +
            std::to_string(CLAP_VERSION.revision) + " vs host:" + std::to_string(c.hostVersion.major) + "." +
            std::to_string(c.hostVersion.minor) + "." + std::to_string(c.hostVersion.revision);
        // The message belongs to the version check, not to every null result: a wrong identifier
        // with host 1.2.10 creates nothing and still expects 0 of these lines.
        EXPECT_EQ(TestLogCapture::countEqual(refusal), clap_version_is_compatible(c.hostVersion) ? 0 : 1)
            << c.id;
        // The instance was created with this pass's host, so it is destroyed before that host goes
        // out of scope.
        if (p)
        {
            EXPECT_STREQ(p->desc->id, "com.ostra.sarvopro");
            p->destroy(p);
        }
    }
    AM_InstanceRecs::resetForTesting();
}

TEST(ClapEntry, Vst3WrapperTables)
{
    ClapRig rig;
    const auto* info =
        static_cast<const clap_plugin_factory_as_vst3_t*>(rig.library.factory(CLAP_PLUGIN_FACTORY_INFO_VST3));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->vendor, "ostra");
    const clap_plugin_info_as_vst3_t* v = info->get_vst3_info(info, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(info->get_vst3_info(info, 1), nullptr);
    const std::uint8_t expected[16] = {0x69, 0x5B, 0x9D, 0xD3, 0xAF, 0xD6, 0xFA, 0x42,
                                       0x12, 0x34, 0x56, 0x78, 'v',  'K',  's',  'm'};
    // componentId points to an array of 16 bytes, so it is dereferenced once, and memcmp compares
    // raw bytes because the array is no C string.
    EXPECT_EQ(std::memcmp(*v->componentId, expected, 16), 0);
    EXPECT_EQ(v->features, nullptr);

    const auto* fns = static_cast<const clap_plugin_as_vst3_t*>(rig.library.factory(CLAP_PLUGIN_AS_VST3));
    // The functions below take a plugin pointer, so an instance has to exist and be initialised
    // first.
    rig.create().init();
    EXPECT_EQ(fns->getNumMIDIChannels(rig.instance->get(), 0), 16u);
    EXPECT_EQ(fns->getNumMIDIChannels(rig.instance->get(), 1), 0u);
    EXPECT_EQ(fns->supportedNoteExpressions(rig.instance->get()), 127u);
}

TEST(ClapStateConverter, DescriptorsOfBothSourceFormats)
{
    PluginLibrary lib(&clap_entry, "/x/SarvoPro.clap");
    const auto* f = static_cast<const clap_plugin_state_converter_factory_t*>(
        lib.factory(CLAP_PLUGIN_STATE_CONVERTER_FACTORY_ID));
    ASSERT_EQ(f->count(f), 2u);
    EXPECT_EQ(f->get_descriptor(f, 2), nullptr);
    const struct
    {
        const char* abi;
        const char* sourceId;
        const char* id;
    } expected[] = {
        {"vst2", "1984656237", "com.ostra.converter.sarvopro.vst2->clap"},
        {"vst3", "{D39D5B69-D6AF-42FA-1234-5678764B736D}", "com.ostra.converter.sarvopro.vst3->clap"},
    };
    // The order counts: index 0 has to be the vst2 converter and index 1 the vst3 one, as in the
    // table.
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        const clap_plugin_state_converter_descriptor_t* d = f->get_descriptor(f, i);
        EXPECT_STREQ(d->src_plugin_id.abi, expected[i].abi);
        EXPECT_STREQ(d->src_plugin_id.id, expected[i].sourceId);
        EXPECT_STREQ(d->dst_plugin_id.abi, "clap");
        EXPECT_STREQ(d->dst_plugin_id.id, "com.ostra.sarvopro");
        EXPECT_STREQ(d->id, expected[i].id);
        EXPECT_STREQ(d->name, "Sarvo Pro Converter");
        EXPECT_STREQ(d->vendor, "ostra");
        EXPECT_STREQ(d->description, "Official Converter");
        clap_plugin_state_converter_t* c = f->create(f, d->id);
        ASSERT_NE(c, nullptr);
        // Both outputs start at 0, so a converter that returned true without writing them would
        // fail the comparisons.
        clap_id outId = 0;
        double outValue = 0.0;
        EXPECT_TRUE(c->convert_normalized_value(c, 77, 0.25, &outId, &outValue));
        EXPECT_EQ(outId, 77u);
        EXPECT_EQ(outValue, 0.25);
        // Identifiers and values pass through unchanged. The plain value -12.5 also shows that
        // nothing is clamped to the 0 to 1 of a normalized value.
        EXPECT_TRUE(c->convert_plain_value(c, 3, -12.5, &outId, &outValue));
        EXPECT_EQ(outId, 3u);
        EXPECT_EQ(outValue, -12.5);
        c->destroy(c);
    }
    EXPECT_EQ(f->create(f, "com.ostra.converter.sarvopro.vst3->CLAP"), nullptr);
}

namespace
{
// Both CLAP streams carry a pointer to this object as their ctx. A copied or moved Streams would
// keep pointing at the old one, so an instance must stay where it was made.
struct Streams
{
    std::vector<std::uint8_t> source;
    std::size_t readAt = 0;
    std::int64_t readChunk = 0; // 0: all; negative: fail
    std::vector<std::uint8_t> sink;
    std::int64_t writeChunk = 0; // 0: all; negative: fail; large: claims more than offered
    clap_istream_t in{this,
                      [](const clap_istream_t* s, void* b, std::uint64_t n) -> std::int64_t
                      {
                          auto* t = static_cast<Streams*>(s->ctx);
                          if (t->readChunk < 0) return -1;
                          // Once the source is used up this gives 0, which is how a CLAP input
                          // stream reports its end.
                          std::uint64_t take = std::min<std::uint64_t>(n, t->source.size() - t->readAt);
                          // Short reads: with 2500 bytes left and a chunk of 1000, the reader gets
                          // 1000, 1000, 500 and then 0, and has to join the pieces itself.
                          if (t->readChunk > 0) take = std::min<std::uint64_t>(take, t->readChunk);
                          if (take > 0) std::memcpy(b, t->source.data() + t->readAt, take);
                          t->readAt += take;
                          return static_cast<std::int64_t>(take);
                      }};
    clap_ostream_t out{this,
                       [](const clap_ostream_t* s, const void* b, std::uint64_t n) -> std::int64_t
                       {
                           auto* t = static_cast<Streams*>(s->ctx);
                           if (t->writeChunk < 0) return -1;
                           // Stores nothing and claims one byte more than was offered. The writer
                           // must treat such a count as a failure instead of moving its position
                           // past the data.
                           if (t->writeChunk > static_cast<std::int64_t>(1) << 40)
                               return static_cast<std::int64_t>(n) + 1;
                           // With a chunk of 7 and 20 bytes offered, 7 are taken and the caller
                           // must offer the other 13 again.
                           const std::uint64_t take =
                               t->writeChunk > 0 ? std::min<std::uint64_t>(n, t->writeChunk) : n;
                           t->sink.insert(t->sink.end(), static_cast<const std::uint8_t*>(b),
                                          static_cast<const std::uint8_t*>(b) + take);
                           return static_cast<std::int64_t>(take);
                       }};
};
} // namespace

TEST(ClapStateConverter, ConvertStateCopiesAStateAndRefusesTheRest)
{
    enum Source
    {
        State,
        Random,
        NoAssignment,
        // Settings lines without the header a state opens with: the shape of a state only.
        ShapeOnly,
        CutInALine
    };
    const struct
    {
        Source source;
        std::size_t size;
        std::int64_t readChunk, writeChunk;
        bool ok;
    } cases[] = {
        {State, 40000, 0, 0, true},      {State, 40000, 1000, 7, true},
        {State, 0, 0, 0, true},          {State, 100, -1, 0, false},
        {State, 100, 0, -1, false},      {State, 100, 0, std::int64_t{1} << 41, false},
        {Random, 40000, 0, 0, false},    {NoAssignment, 400, 0, 0, false},
        {ShapeOnly, 40000, 0, 0, false}, {CutInALine, 400, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        Streams s;
        const std::string head = c.source == State || c.source == CutInALine
                                     ? "#pgm=Kept\n#AM=Sarvo Pro\n#cm=OSC1\n"
                                 : c.source == NoAssignment ? "#pgm=Kept\n#cm=OSC1\n"
                                                            : "";
        const std::string line = c.source == NoAssignment ? "just some words\n" : "Tune=-3.50\n";
        // Size 0 drops the header as well, so that case is a fully empty stream, which converts
        // successfully to an empty one.
        std::string text = c.size > 0 ? head : "";
        // Whole lines are added until the size is reached, so the text can end up longer: for size
        // 100, the 33-byte header and seven 11-byte lines make 110.
        while (text.size() < c.size)
            text += line;
        // Taking off "50" and the line feed leaves "Tune=-3." as the last line, still an
        // assignment but with no line end.
        if (c.source == CutInALine) text.resize(text.size() - 3);
        for (std::size_t i = 0; i < text.size(); ++i)
            s.source.push_back(c.source == Random ? static_cast<std::uint8_t>(i * 31 + 7)
                                                  : static_cast<std::uint8_t>(text[i]));
        s.readChunk = c.readChunk;
        s.writeChunk = c.writeChunk;
        std::string error;
        EXPECT_EQ(AM_CLAP_StateConverter::convertState(&s.in, &s.out, error), c.ok)
            << c.source << " " << c.size << " " << c.readChunk;
        if (c.ok)
        {
            EXPECT_EQ(s.sink, s.source);
        }
        else
        {
            EXPECT_FALSE(error.empty());
        }
        // State cases that fail on a stream are left out, since part of a valid state may already
        // have been written by then.
        if (c.source != State)
        {
            EXPECT_TRUE(s.sink.empty()) << c.source; // nothing of garbage is copied
        }
    }
}
