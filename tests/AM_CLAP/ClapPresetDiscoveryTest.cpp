// Preset discovery: the factory, the provider's file type and locations, and preset
// metadata from the meta header.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AM_CLAP/AM_CLAP_PresetDiscoveryProvider.h"
#include "AM_CLAP/bundle/AM_CLAP_PresetMetaAdapter.h"
#include "ClapTestRig.h"
#include "support/TempFolder.h"

using namespace clap_test_host;

namespace
{
// Host side of the indexer, which writes down whatever a provider declares. The table stores this
// object's own address, so an Indexer must stay where it was built: a copy's callbacks would still
// write into the original.
struct Indexer
{
    // One string per declared type, joined as name|description|extension so that a test can
    // compare all three fields at once.
    std::vector<std::string> fileTypes;
    std::vector<std::pair<std::uint32_t, std::string>> locations; // flags, name + " @ " + path
    // The initialisers are positional and must follow the field order of the CLAP struct. The
    // lambdas capture nothing, since only then do they convert to C function pointers, and so they
    // find their object through indexer_data. Sound packs are declined and no host extension is
    // offered.
    clap_preset_discovery_indexer_t table{
        CLAP_VERSION,
        "test indexer",
        "ostra",
        "",
        "1",
        this,
        [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* f)
        {
            static_cast<Indexer*>(i->indexer_data)
                ->fileTypes.push_back(std::string(f->name) + "|" + f->description + "|" + f->file_extension);
            return true;
        },
        [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l)
        {
            static_cast<Indexer*>(i->indexer_data)
                ->locations.emplace_back(l->flags, std::string(l->name) + " @ " + l->location);
            return true;
        },
        [](const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*)
        { return false; },
        [](const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; }};
};

// Host side of get_metadata, recording what the provider reports for a preset. Strings are copied
// during the callback, so the provider's pointers need not outlive it. The vectors only grow,
// which is why the loops below build a new Receiver for each file. As with Indexer, the table
// points back at the object, so it must not be copied or moved.
struct Receiver
{
    // Stays empty until the provider begins a preset, which the failure tests use as proof that
    // nothing was indexed.
    std::string name;
    // Values keep their order of arrival and any duplicates, so the comparisons check order and
    // count as well as content.
    std::vector<std::string> pluginIds, creators, features;
    std::string description;
    std::vector<std::int32_t> errors; // the system error numbers reported
    // Positional like the indexer's table. Callbacks whose data no test looks at have empty bodies
    // rather than null pointers, so the provider can call any of them. The error text and the load
    // key are dropped.
    clap_preset_discovery_metadata_receiver_t table{
        this,
        [](const clap_preset_discovery_metadata_receiver_t* r, std::int32_t error, const char*)
        { static_cast<Receiver*>(r->receiver_data)->errors.push_back(error); },
        [](const clap_preset_discovery_metadata_receiver_t* r, const char* n, const char*)
        {
            static_cast<Receiver*>(r->receiver_data)->name = n;
            return true;
        },
        [](const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
            // Joined as abi:id, for example "clap:com.ostra.sarvopro".
            static_cast<Receiver*>(r->receiver_data)
                ->pluginIds.push_back(std::string(id->abi) + ":" + id->id);
        },
        [](const clap_preset_discovery_metadata_receiver_t*, const char*) {},
        [](const clap_preset_discovery_metadata_receiver_t*, std::uint32_t) {},
        [](const clap_preset_discovery_metadata_receiver_t* r, const char* c)
        { static_cast<Receiver*>(r->receiver_data)->creators.push_back(c); },
        [](const clap_preset_discovery_metadata_receiver_t* r, const char* d)
        { static_cast<Receiver*>(r->receiver_data)->description = d; },
        [](const clap_preset_discovery_metadata_receiver_t*, clap_timestamp, clap_timestamp) {},
        [](const clap_preset_discovery_metadata_receiver_t* r, const char* f)
        { static_cast<Receiver*>(r->receiver_data)->features.push_back(f); },
        [](const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {}};
};

// Binary mode keeps line ends and single bytes such as 0xE9 exactly as given. An existing file of
// the same name is truncated, so a test can reuse one name for many cases. The file is closed
// before the path is returned, so a reader sees the whole text.
std::string writeFile(const TempFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.file(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

const clap_preset_discovery_factory_t* factory(PluginLibrary& lib,
                                               const char* id = CLAP_PRESET_DISCOVERY_FACTORY_ID)
{
    return static_cast<const clap_preset_discovery_factory_t*>(lib.factory(id));
}
} // namespace

TEST(ClapPresetDiscovery, FactoryListsOneProviderPerProduct)
{
    PluginLibrary lib(&clap_entry, "/x/SarvoPro.clap");
    const clap_preset_discovery_factory_t* f = factory(lib);
    ASSERT_NE(f, nullptr);
    // Hosts that ask with the older compatibility id must get the very same table.
    EXPECT_EQ(factory(lib, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), f);
    ASSERT_EQ(f->count(f), 1u);
    const clap_preset_discovery_provider_descriptor_t* d = f->get_descriptor(f, 0);
    EXPECT_STREQ(d->id, "com.ostra.sarvopro");
    EXPECT_STREQ(d->name, "Sarvo Pro");
    EXPECT_STREQ(d->vendor, "ostra");
    // With a count of 1, index 1 is the first one out of range and must answer null.
    EXPECT_EQ(f->get_descriptor(f, 1), nullptr);
    Indexer indexer;
    // The id differs from the real one only in its capital S and P, so matching has to be
    // case-sensitive.
    EXPECT_EQ(f->create(f, &indexer.table, "com.ostra.SarvoPro"), nullptr);
    const clap_preset_discovery_provider_t* p = f->create(f, &indexer.table, "com.ostra.sarvopro");
    ASSERT_NE(p, nullptr);
    // Declarations reach the indexer during init, so the lists are read only after it.
    ASSERT_TRUE(p->init(p));
    EXPECT_EQ(indexer.fileTypes, (std::vector<std::string>{"ostra preset|ostra preset file|kpz"}));
    // The list may be empty, in which case the loop checks nothing; every folder that is declared
    // has to exist.
    for (const auto& [flags, where] : indexer.locations)
    {
        // The flags are compared whole, not masked, so a location marked as both user and factory
        // content fails.
        EXPECT_TRUE(flags == CLAP_PRESET_DISCOVERY_IS_USER_CONTENT ||
                    flags == CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        // Cuts at the first separator: in "User @ /p" it is found at 4, and 4 + 3 = 7 is where
        // "/p" starts. A path may contain " @ " itself, a location name may not.
        const std::string path = where.substr(where.find(" @ ") + 3);
        EXPECT_TRUE(std::filesystem::is_directory(path)) << where;
    }
    EXPECT_EQ(p->get_extension(p, "anything"), nullptr);
    p->destroy(p);
    AM_InstanceRecs::resetForTesting();
}

TEST(ClapPresetDiscovery, MetadataFromTheMetaHeader)
{
    TempFolder folder;
    PluginLibrary lib(&clap_entry, "/x/SarvoPro.clap");
    const clap_preset_discovery_factory_t* f = factory(lib);
    Indexer indexer;
    const clap_preset_discovery_provider_t* p = f->create(f, &indexer.table, "com.ostra.sarvopro");
    // Features follow the order of the header's keys, with the bank among them, and "instrument"
    // comes last even without a header. Usage goes on a new line after the description, or stands
    // alone without a leading line break when there is none. The file holds O\'Neil, and the
    // backslash must be gone from the creator's name.
    const struct
    {
        const char* file;
        std::string text;
        std::vector<std::string> creators, features;
        std::string description;
    } cases[] = {
        {"Plain Pad.kpz", "#AM=Sarvo Pro\n#Vers=23156\n", {}, {"instrument"}, ""},
        {"Meta Lead.v2.kpz",
         "/*@Meta\n\nBank:\n'Factory A'\n\nAuthor:\n'Ann O\\'Neil'\n\nDescription:\n'Bright lead'\n\n"
         "Usage:\n'Mod wheel opens the "
         "filter'\n\nCategories:\n'Lead'\n\nCharacter:\n'Bright'\n\n*/\n\n#AM=Sarvo Pro\n",
         {"Ann O'Neil"},
         {"Factory A", "Lead", "Bright", "instrument"},
         "Bright lead\nMod wheel opens the filter"},
        {"Usage Only.kpz", "/*@meta\nUsage:\n'Play low'\n*/\n#AM=Sarvo Pro\n", {}, {"instrument"}, "Play low"},
    };
    for (const auto& c : cases)
    {
        Receiver r;
        const std::string path = writeFile(folder, c.file, c.text);
        ASSERT_TRUE(p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), &r.table))
            << c.file;
        EXPECT_EQ(r.name, AM_CLAP_PresetDiscoveryProvider::presetName(path));
        EXPECT_EQ(r.pluginIds, (std::vector<std::string>{"clap:com.ostra.sarvopro"}));
        EXPECT_EQ(r.creators, c.creators) << c.file;
        EXPECT_EQ(r.features, c.features) << c.file;
        EXPECT_EQ(r.description, c.description) << c.file;
    }
    // One Receiver serves both refused calls, so its empty name shows that neither the plugin
    // location nor the missing file began a preset.
    Receiver r;
    EXPECT_FALSE(p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "x", &r.table));
    EXPECT_FALSE(p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/nonexistent/x.kpz", &r.table));
    EXPECT_TRUE(r.name.empty());
    p->destroy(p);
}

// A folder walk finds whatever carries the extension: none of these blocks the scan or
// is indexed, each is reported with its reason.
TEST(ClapPresetDiscovery, PathsThatAreNoPresetFilesAreReportedNotRead)
{
    // 2ull << 30 is 2147483648, one more than a signed 32-bit integer can hold; the ull suffix
    // keeps the shift itself from overflowing. The folder is removed by hand at the end of the
    // test.
    const std::filesystem::path dir = makeSpecialPresetPaths("discovery-special", "#AM=Sarvo Pro\n", 2ull << 30);
    PluginLibrary lib(&clap_entry, "/x/SarvoPro.clap");
    const clap_preset_discovery_factory_t* f = factory(lib);
    Indexer indexer;
    const clap_preset_discovery_provider_t* p = f->create(f, &indexer.table, "com.ostra.sarvopro");
    // The reasons are told apart by number: EISDIR for a folder, EFBIG for the oversized file, and
    // EINVAL for the two other special paths.
    const struct
    {
        const char* file;
        std::int32_t error;
    } cases[] = {{"folder.kpz", EISDIR}, {"pipe.kpz", EINVAL}, {"zero.kpz", EINVAL}, {"huge.kpz", EFBIG}};
    for (const auto& c : cases)
    {
        Receiver r;
        // An ordinary open of a pipe for reading waits until a writer appears, so a provider that
        // opened it that way would hang here instead of returning false.
        EXPECT_FALSE(
            p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_FILE, (dir / c.file).c_str(), &r.table))
            << c.file;
        EXPECT_TRUE(r.name.empty()) << c.file;
        // The braces build a vector holding one element, the error number; parentheses would give
        // that many zeros. A second report for the same path would fail too.
        EXPECT_EQ(r.errors, std::vector<std::int32_t>{c.error}) << c.file;
    }
    p->destroy(p);
    std::filesystem::remove_all(dir);
}

TEST(ClapPresetDiscovery, PresetNamesAndParserDelegateMarks)
{
    // The folder and only the last extension are removed, so "v1.2.kpz" keeps its inner dot. These
    // paths need not exist, as only the text is used.
    EXPECT_EQ(AM_CLAP_PresetDiscoveryProvider::presetName("/a/b/Warm Pad.kpz"), "Warm Pad");
    EXPECT_EQ(AM_CLAP_PresetDiscoveryProvider::presetName("/a/b/v1.2.kpz"), "v1.2");
    EXPECT_EQ(AM_CLAP_PresetDiscoveryProvider::presetName("/a/b/NoExtension"), "NoExtension");

    PluginLibrary lib(&clap_entry, "/x/SarvoPro.clap");
    const clap_preset_discovery_factory_t* f = factory(lib);
    Indexer indexer;
    const clap_preset_discovery_provider_t* p = f->create(f, &indexer.table, "com.ostra.sarvopro");
    Receiver r;
    // Drives the delegate directly, without a file or parser, to check how each mark is
    // translated. The cast relies on provider_data holding the C++ provider object.
    AM_CLAP_PresetDiscovery_ParserDelegate d(*static_cast<AM_CLAP_PresetDiscoveryProvider*>(p->provider_data),
                                             &r.table);
    // A rank of 3 becomes the feature "favorite-3", while 0 becomes "junk".
    d.favourite(3);
    d.favourite(0);
    d.tag("Warm");
    d.metaEntry("Features", "", "Pad", 65001);
    // The single byte E9 must reach the host as the UTF-8 pair C3 A9.
    d.metaEntry("Author", "", "Caf\xE9", 2); // Windows-1252
    d.metaEntry("Colour", "", "ignored", 65001);
    // The unknown key "Colour" leaves no trace, and "instrument" is absent because get_metadata
    // did not run.
    EXPECT_EQ(r.features, (std::vector<std::string>{"favorite-3", "junk", "Warm", "Pad"}));
    EXPECT_EQ(r.creators, (std::vector<std::string>{"Caf\xC3\xA9"}));
    p->destroy(p);
}

// The bundle's hook: the preset library's parser reads the meta block, and each key's
// values reach the host as the library scan reads them.
TEST(ClapPresetDiscovery, LibraryParserInTheHook)
{
    TempFolder folder;
    // The parse function is static, so it stays in force for the whole process until it is set
    // back to null at the end.
    AM_CLAP_PresetParser::setParseFunction(&AM_CLAP_PresetMetaAdapter::parse);
    PluginLibrary lib(&clap_entry, "/x/SarvoPro.clap");
    const clap_preset_discovery_factory_t* f = factory(lib);
    Indexer indexer;
    const clap_preset_discovery_provider_t* p = f->create(f, &indexer.table, "com.ostra.sarvopro");
    const std::string state = "#AM=Sarvo Pro\nCcOp=2\n";
    // Lists are split at commas and trimmed, and of a "group:name" entry only the name is kept:
    // 'Bass:Sub, Synth Bass' gives "Sub" and "Synth Bass". CategoriesHidden is treated the same
    // way. The last case closes neither its quote nor its block, so its usage text is not
    // reported.
    const struct
    {
        std::string meta;
        std::vector<std::string> creators, features;
        std::string description;
    } cases[] = {
        {"/*@Meta\nBank:\n'Factory A'\nAuthor:\n'Ann O\\'Neil'\nCategories:\n'Bass:Sub, Synth Bass'\n"
         "Character:\n'Bright, Warm'\nGenre:\n'Techno'\nDescription:\n'Deep'\n*/\n",
         {"Ann O'Neil"},
         {"Factory A", "Sub", "Synth Bass", "Bright", "Warm", "Techno", "instrument"},
         "Deep"},
        // "/*@meta" marks Windows-1252 values; the placeholders for no author and no bank
        // reach the host as nothing.
        {"/*@meta\nAuthor:\n'Caf\xE9'\nBank:\n'[no Bank]'\nFeatures:\n'Arp'\n*/\n",
         {"Caf\xC3\xA9"},
         {"Arp", "instrument"},
         ""},
        {"/*@Meta\nAuthor:\n'[no Author]'\nCategoriesHidden:\n'Pad:Warm'\n*/\n", {}, {"Warm", "instrument"}, ""},
        {"/*@Meta\nFavourites:\n3\n*/\n", {}, {"favorite-3", "instrument"}, ""},
        {"/*@Meta\nFavourites:\n0\n*/\n", {}, {"junk", "instrument"}, ""},
        // Without the marker nothing is read as meta data.
        {"Author:\n'Ann'\n", {}, {"instrument"}, ""},
        {"/*@Meta\nUsage:\n'Play low\n", {}, {"instrument"}, ""},
    };
    for (const auto& c : cases)
    {
        // All cases share one file name, so the meta text is what identifies a failing one.
        SCOPED_TRACE(c.meta);
        Receiver r;
        const std::string path = writeFile(folder, "Hooked.kpz", c.meta + state);
        // A missing or unusable meta block is no error: the preset is still indexed, under its
        // file name.
        ASSERT_TRUE(p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), &r.table));
        EXPECT_EQ(r.name, "Hooked");
        EXPECT_EQ(r.creators, c.creators);
        EXPECT_EQ(r.features, c.features);
        EXPECT_EQ(r.description, c.description);
    }
    p->destroy(p);
    AM_CLAP_PresetParser::setParseFunction(nullptr);
}
