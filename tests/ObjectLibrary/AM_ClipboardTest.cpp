/*
 * Checks how clipboard items store entries and answer requests for paths, bytes and text, and how
 * a collection of items is filtered for a receiving list. An item keeps its entries in the order
 * they were added, and that order often decides which one answers. An entry holds its value
 * directly or promises it through a function or a provider. The fakes below record their calls, so
 * a test sees which way a request went. Items carry source texts describing the list they came
 * from, and checkSource compares these with the receiving list before paths are collected.
 */
#include "ObjectLibrary/AM_Clipboard.h"

#include "ObjectLibrary/AM_FileTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace AM_Clipboard;
namespace fs = std::filesystem;

namespace
{

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Turns each char into one wide unit, so only ASCII text comes out as the same path.
WidePath wide(const std::string& text)
{
    return WidePath(text.begin(), text.end());
}

// Sets nothing but the format keys. A default query filters nothing, so the result selects by key
// alone, whatever the kind of entry.
KeyQuery keys(std::vector<std::int32_t> formats)
{
    KeyQuery query;
    query.formatKeys = std::move(formats);
    return query;
}

// Keeps a file on disk for as long as the object lives, so it must outlive the reads that go
// through path(). The process id and the counter keep names apart between parallel runs and within
// one run.
class TempFile
{
public:
    explicit TempFile(const std::string& content)
        : path_(fs::temp_directory_path() /
                ("sarvo-clip-" + std::to_string(::getpid()) + "-" + std::to_string(serial_++) + ".txt"))
    {
        // The unnamed stream closes at the end of this statement, so the content is on disk when
        // the constructor returns.
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() { fs::remove(path_); }
    WidePath path() const { return wide(path_.string()); }

private:
    static inline int serial_ = 0;
    fs::path path_;
};

// Gives fixed answers and notes each request as method and key, which shows which method the kind
// of an entry led to. lastItem is borrowed and serves only to compare addresses.
class RecordingProvider final : public DataProvider
{
public:
    std::optional<WidePath> promisedPath(const Item& item, std::int32_t key, const WidePath& folder) override
    {
        calls.push_back("path " + std::to_string(key));
        lastItem = &item;
        return folder + u"/made.kpz";
    }
    std::optional<Bytes> bytes(const Item&, std::int32_t key) override
    {
        calls.push_back("bytes " + std::to_string(key));
        return bytesOf("provided bytes");
    }
    std::optional<std::string> text(const Item&, std::int32_t key) override
    {
        calls.push_back("text " + std::to_string(key));
        return std::string("provided text");
    }
    std::vector<std::string> calls;
    const Item* lastItem = nullptr;
};

// A receiving list whose facts a test can set freely. The two match functions return 0 for a match
// but different codes otherwise, 1 for the product and 2 for the module, so the result of
// checkSource tells which one was asked.
struct FakeList final : public SourceList
{
    std::int32_t moduleKind() const override { return kind; }
    std::string shortModuleType() const override { return type; }
    std::string productName() const override { return "SarvoPro"; }
    std::string subProductName() const override { return sub; }
    std::vector<std::int32_t> clipboardTypes() const override { return types; }
    std::int32_t matchProductName(const std::string& itemSub, const std::string& listSub) const override
    {
        calls.push_back("product " + itemSub + "," + listSub);
        return itemSub == listSub ? 0 : 1;
    }
    std::int32_t matchModulePreset(const std::string& itemSub, const std::string& listSub,
                                   const std::string& listType, const std::string& itemType) const override
    {
        calls.push_back("module " + itemSub + "," + listSub + "," + listType + "," + itemType);
        return itemSub == listSub && listType == itemType ? 0 : 2;
    }

    std::int32_t kind = 0;
    std::string type = "main";
    std::string sub = "SarvoPro";
    std::vector<std::int32_t> types{kKPZPreset, kFolder};
    // Mutable because the interface functions that record here are const.
    mutable std::vector<std::string> calls;
};

// An item as a copy from the list would make it: its path and its source texts.
Item presetItem(const FakeList& list, const std::string& path)
{
    Item item;
    // The values are the kind, the format key, whether the value is a promise, and the value.
    // Added first, the path entry also supplies the default key of the item.
    item.addEntry({kPathEntry, kKPZPreset, false, wide(path)});
    item.addSourceTexts(list);
    return item;
}

} // namespace

// Without entries there is no first key to fall back on. Requests without a key must then give no
// answer instead of failing.
TEST(ClipboardItem, EmptyItemAnswersNone)
{
    const Item item;
    EXPECT_FALSE(item.getPath());
    EXPECT_FALSE(item.getPromisedPath(u"/tmp"));
    EXPECT_FALSE(item.getBytes(std::nullopt, true));
    EXPECT_FALSE(item.getText(std::nullopt, true));
    EXPECT_FALSE(item.getText(kText, true));
    EXPECT_EQ(item.findEntry(KeyQuery{}), nullptr);
}

TEST(ClipboardItem, DefaultKeyIsTheFirstEntrysKey)
{
    Item item;
    item.setString("main", kShortModuleType);
    item.addEntry({kPathEntry, kKPZPreset, false, wide("/presets/a.kpz")});
    EXPECT_FALSE(item.getPath()) << "looks for a path under key 30";
    EXPECT_EQ(item.getPath(kKPZPreset), wide("/presets/a.kpz"));
    EXPECT_EQ(item.getText(), "main");
    // A text entry also answers a request for bytes, with its characters.
    EXPECT_EQ(item.getBytes(), bytesOf("main"));
}

TEST(ClipboardItem, BytesWalkTheEntriesInOrder)
{
    TempFile file("file content");
    Item item;
    item.addEntry({kTextEntry, kText, true, TextPromise([](const Item&) { return std::nullopt; })});
    item.setString("second", kText);
    item.addEntry({kBytesEntry, kJSON, true, BytePromise([](const Item&) { return std::nullopt; })});
    item.setBytes(bytesOf("never reached"), kJSON);
    item.addEntry({kPathEntry, kTune, false, file.path()});
    item.addEntry({kPathEntry, kWav_Audio, false, wide("/no/such/file.wav")});

    EXPECT_EQ(item.getBytes(kText), bytesOf("second")) << "an empty text promise passes to the next entry";
    EXPECT_EQ(item.getBytes(kJSON), std::nullopt) << "a bytes entry answers at once, even with nothing";
    // The flag is the permission to open the file behind a path entry. Without it, a path alone
    // yields no bytes.
    EXPECT_EQ(item.getBytes(kTune, false), std::nullopt);
    EXPECT_EQ(item.getBytes(kTune, true), bytesOf("file content"));
    EXPECT_EQ(item.getBytes(kWav_Audio, true), Bytes{}) << "an unreadable file gives an empty list";
    // No entry for the key gives std::nullopt, while the unreadable file above gives a list
    // without bytes, so callers can tell the two apart.
    EXPECT_EQ(item.getBytes(kPNG_Image, true), std::nullopt);
}

TEST(ClipboardItem, TextOnlyFromTextTypes)
{
    TempFile file("12 tone");
    Item item;
    // Bytes may be read as text only if their key is a text type. kTune is one and kPNG_Image is
    // not, so the same kind of entry answers for the first and is refused for the second.
    item.setBytes(bytesOf("tuning text"), kTune);
    item.setBytes(bytesOf("\x89PNG"), kPNG_Image);
    item.addEntry({kPathEntry, kSVG_Image, false, file.path()});
    item.addEntry({kBytesEntry, kJSON, true, BytePromise([](const Item&) { return bytesOf("{}"); })});
    item.addEntry({kBytesEntry, kXML, true, BytePromise([](const Item&) { return std::nullopt; })});
    item.addEntry(
        {kTextEntry, kText, true, TextPromise([](const Item&) { return std::string("promised"); })});

    // Uses the same readable file as the SVG entry above, so the refusal must come from the key
    // and not from reading. It is a separate item because the first one already has a bytes entry
    // under kPNG_Image.
    Item pathOnly;
    pathOnly.addEntry({kPathEntry, kPNG_Image, false, file.path()});

    struct Case
    {
        const Item* item;
        std::int32_t key;
        bool readFiles;
        std::optional<std::string> text;
    } cases[] = {
        {&item, kTune, false, "tuning text"},
        {&item, kPNG_Image, true, std::nullopt},
        {&item, kSVG_Image, false, std::nullopt},
        {&item, kSVG_Image, true, "12 tone"},
        {&item, kJSON, false, "{}"},
        {&item, kXML, false, std::nullopt},
        {&item, kText, false, "promised"},
        {&pathOnly, kPNG_Image, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.item->getText(c.key, c.readFiles), c.text) << "key " << c.key;
}

TEST(ClipboardItem, ProvidersAndPromises)
{
    auto provider = std::make_shared<RecordingProvider>();
    Item item;
    // All three entries share one provider, and the first two even share a key, so only the kind
    // of the entry can pick the right provider method.
    item.addEntry({kPathEntry, kKPZPreset, true, std::shared_ptr<DataProvider>(provider)});
    item.addEntry({kBytesEntry, kKPZPreset, true, std::shared_ptr<DataProvider>(provider)});
    item.addEntry({kTextEntry, kJSON, true, std::shared_ptr<DataProvider>(provider)});
    WidePath folderSeen;
    item.setPromise(
        [&](const Item&, const WidePath& folder) -> std::optional<WidePath>
        {
            folderSeen = folder;
            return folder + u"/tuning.tun";
        },
        kTune);

    EXPECT_FALSE(item.getPath(kKPZPreset)) << "a promise is no plain path";
    EXPECT_EQ(item.getPromisedPath(u"/drop", kKPZPreset), u"/drop/made.kpz");
    EXPECT_EQ(provider->lastItem, &item);
    EXPECT_EQ(item.getBytes(kKPZPreset), bytesOf("provided bytes"));
    EXPECT_EQ(item.getText(kJSON), "provided text");
    // The list holds only the three later requests, which shows that the plain getPath at the top
    // did not ask the provider. The numbers are the keys: 9 for kKPZPreset and 26 for kJSON.
    EXPECT_EQ(provider->calls, (std::vector<std::string>{"path 9", "bytes 9", "text 26"}));
    EXPECT_EQ(item.getPromisedPath(u"/target", kTune), u"/target/tuning.tun");
    EXPECT_EQ(folderSeen, u"/target");
}

// The promise flag decides how the value is read, not the value itself. An entry marked as plain
// but holding a function raises std::bad_variant_access, and a promise with an empty function
// raises std::bad_function_call once it is called.
TEST(ClipboardItem, WrongAlternativesRaise)
{
    Item item;
    item.addEntry({kPathEntry, kKPZPreset, false, PathPromise{}});
    item.addEntry({kPathEntry, kTune, true, PathPromise{}});
    EXPECT_THROW(item.getPath(kKPZPreset), std::bad_variant_access);
    EXPECT_THROW(item.getPromisedPath(u"/tmp", kTune), std::bad_function_call);
}

TEST(ClipboardItem, FindEntryFilters)
{
    // In order of adding, the entries get index 0 for the text, 1 for the promised path, 2 for the
    // plain path and 3 for the bytes. The last three share the key kKPZPreset.
    Item item;
    item.setString("a", kText);
    item.setPromise([](const Item&, const WidePath&) { return std::nullopt; }, kKPZPreset);
    item.addEntry({kPathEntry, kKPZPreset, false, wide("/p.kpz")});
    item.setBytes(bytesOf("b"), kKPZPreset);

    struct Case
    {
        // The second field turns the filter by kind on, and an empty key list lets any key pass.
        // The last field skips promises: the same path query finds entry 1 without it and entry 2
        // with it.
        KeyQuery query;
        int index; // into the entries, -1 for none
    } cases[] = {
        {KeyQuery{}, 0},
        {KeyQuery{kPathEntry, true, {}, false, false}, 1},
        {KeyQuery{kPathEntry, true, {}, false, true}, 2},
        {KeyQuery{0, false, {kKPZPreset}, false, true}, 2},
        {KeyQuery{kBytesEntry, true, {kText, kKPZPreset}, false, false}, 3},
        {KeyQuery{kTextEntry, true, {kKPZPreset}, false, false}, -1},
        {KeyQuery{0, false, {kTune}, false, false}, -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Entry* found = item.findEntry(cases[i].query);
        const Entry* expected = cases[i].index < 0 ? nullptr : &item.entries()[cases[i].index];
        // Compares addresses, so the result has to point into the entries of the item itself, and
        // an equal entry elsewhere would not do.
        EXPECT_EQ(found, expected) << "case " << i;
    }
}

TEST(ClipboardItems, AddMovesEntriesAndCopiesUserData)
{
    Items list;
    Item item;
    item.setUserData("name", std::string("first"));
    item.setUserData("name", std::string("replaced"));
    item.setString("a", kText);
    item.addEntry({kPathEntry, kKPZPreset, false, wide("/a.kpz")});
    // Adding takes the entries out of the caller's item but leaves its user data in place, so both
    // the item and the list can answer for "name" afterwards.
    list.add(item);
    EXPECT_TRUE(item.entries().empty());
    ASSERT_NE(item.userData<std::string>("name"), nullptr);
    EXPECT_EQ(*item.userData<std::string>("name"), "replaced");
    // An item without entries is still stored and raises the revision. The list therefore holds
    // three items, while the query without filters counts two.
    list.add(Item{});
    Item second;
    second.addEntry({kPathEntry, kKPZPreset, true, PathPromise{}});
    second.setBytes(bytesOf("x"), kText);
    list.add(second);
    EXPECT_EQ(list.revision(), 3u);

    ASSERT_EQ(list.items().size(), 3u);
    EXPECT_EQ(*list.items()[0].userData<std::string>("name"), "replaced");
    EXPECT_EQ(list.items()[0].entries().size(), 2u);

    EXPECT_EQ(list.count(KeyQuery{}), 2u) << "every item with at least one entry";
    // The third item has a path entry too, but it is a promise, and the last flag rules promises
    // out.
    EXPECT_EQ(list.count(KeyQuery{kPathEntry, true, {}, true, true}), 1u);
    EXPECT_EQ(list.findFirst(keys({kKPZPreset})), &list.items()[0]);
    EXPECT_EQ(list.filter(keys({kText})).size(), 2u);
    const auto selected = list.select(keys({kKPZPreset}));
    ASSERT_EQ(selected.size(), 2u);
    // Each result pairs an item with its matching entry, and the entry pointer leads into the
    // storage of the list.
    EXPECT_EQ(selected[1].second, &list.items()[2].entries()[0]);
    EXPECT_EQ(list.getText(kText), "a") << "the first item with a text entry";
    EXPECT_EQ(list.getPath(kKPZPreset), wide("/a.kpz"));
}

TEST(ClipboardItems, TextPrefersTextEntries)
{
    Items list;
    Item bytes;
    bytes.setBytes(bytesOf("from bytes"), kJSON);
    list.add(bytes);
    EXPECT_EQ(list.getText(kJSON), "from bytes");
    Item text;
    text.setString("from text", kJSON);
    list.add(text);
    // The text entry wins although its item was added later. The list looks through all items for
    // a text entry before it falls back to bytes.
    EXPECT_EQ(list.getText(kJSON), "from text");
    EXPECT_EQ(list.getText(kTune), std::nullopt);
    EXPECT_EQ(list.getPath(kJSON), std::nullopt);
}

TEST(ClipboardSource, SourceTextsByListKind)
{
    struct Case
    {
        std::int32_t kind;
        // The expected keys in entry order: the path from presetItem, then the source texts. Kind
        // 4 gets the module type without the product texts.
        std::vector<std::int32_t> keys;
    } cases[] = {
        {0, {kKPZPreset, kProduct, kSubProduct, kShortModuleType}},
        {2, {kKPZPreset, kProduct, kSubProduct, kShortModuleType}},
        {4, {kKPZPreset, kShortModuleType}},
    };
    for (const auto& c : cases)
    {
        FakeList list;
        list.kind = c.kind;
        list.type = "VCO";
        const Item item = presetItem(list, "/a.kpz");
        std::vector<std::int32_t> found;
        for (const auto& entry : item.entries())
            found.push_back(entry.formatKey);
        EXPECT_EQ(found, c.keys) << "kind " << c.kind;
        EXPECT_EQ(item.getText(kShortModuleType), "VCO");
    }
    // An unsupported kind must raise an error. An item quietly left without source texts would
    // only show up later, when checkSource answers 3.
    FakeList other;
    other.kind = 1;
    Item item;
    try
    {
        item.addSourceTexts(other);
        FAIL() << "kind 1 is no preset list";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "unsupported type");
    }
}

TEST(ClipboardSource, CheckSourceAndPathsForList)
{
    FakeList mainList;
    FakeList oscList;
    oscList.type = "VCO";
    FakeList otherProduct;
    otherProduct.sub = "Other";

    Item bare;
    bare.addEntry({kPathEntry, kKPZPreset, false, wide("/bare.kpz")});
    EXPECT_EQ(bare.checkSource(mainList), 3) << "no module type";

    const Item main = presetItem(mainList, "/main.kpz");
    EXPECT_EQ(main.checkSource(mainList), 0);
    EXPECT_EQ(mainList.calls, std::vector<std::string>{"product SarvoPro,SarvoPro"});
    // The same item is now judged by the module comparison, because the type of the list is "VCO"
    // and no longer "main". The recorded call shows that the type of the list is passed before
    // that of the item.
    EXPECT_EQ(main.checkSource(oscList), 2);
    EXPECT_EQ(oscList.calls, std::vector<std::string>{"module SarvoPro,SarvoPro,VCO,main"});
    EXPECT_EQ(main.checkSource(otherProduct), 1);

    // Four items follow: one that fits the list, one from another product, one with both a folder
    // and a preset path, and one without source texts.
    Items list;
    list.add(presetItem(mainList, "/one.kpz"));
    list.add(presetItem(otherProduct, "/foreign.kpz"));
    Item folder;
    folder.addEntry({kPathEntry, kFolder, false, wide("/folder")});
    folder.addEntry({kPathEntry, kKPZPreset, false, wide("/inside.kpz")});
    folder.addSourceTexts(mainList);
    list.add(folder);
    list.add(Item(bare));

    // Each item gives at most one path, and the order of the wanted types picks it, not the order
    // of entries. The folder item holds its folder first, yet gives "/inside.kpz" here because
    // FakeList names kKPZPreset first. Swapping the types below gives "/folder".
    EXPECT_EQ(list.collectData(mainList), (std::vector<WidePath>{wide("/one.kpz"), wide("/inside.kpz")}));
    EXPECT_EQ(list.collectData(mainList, std::vector<std::int32_t>{kFolder, kKPZPreset}),
              (std::vector<WidePath>{wide("/one.kpz"), wide("/folder")}));
    EXPECT_EQ(list.collectPaths(KeyQuery{kPathEntry, true, {kKPZPreset}, false, false}, &mainList),
              (std::vector<WidePath>{wide("/one.kpz"), wide("/inside.kpz")}));
    // Without a list there is no source check, so the foreign path and the bare one come along as
    // well.
    EXPECT_EQ(list.collectPaths(KeyQuery{kPathEntry, true, {kKPZPreset}, false, false}, nullptr).size(), 4u);
}

TEST(ClipboardLog, OptionalPaths)
{
    EXPECT_EQ(logText(std::nullopt), "[std::nullopt]");
    // The wide path is logged as UTF-8, so the single unit U+00E4 becomes the two bytes c3 a4.
    EXPECT_EQ(logText(u"/presets/\u00e4.kpz"), "/presets/\xc3\xa4.kpz");
}
