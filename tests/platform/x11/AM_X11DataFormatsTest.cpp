/*
 * Checks the translation between clipboard items and the data X11 programs exchange: format keys
 * against target names, paths against URI lists, items against the blobs offered for them, and
 * blobs read back into items. The tests call the conversion functions directly and open no display
 * connection themselves. Two pieces of process-wide state are changed on the way, the file typer
 * and XDG_RUNTIME_DIR, and each is put back so that later tests do not inherit it. The last test
 * works on real files, because a promise is only kept when a blob is resolved.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_TempFolder.h"
#include "platform/x11/AM_X11DataFormats.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace AM_X11DataFormats;

namespace
{

// Copies by length and not up to a terminator, so the zero byte inside "hi\0" survives into the
// blob.
AM_Clipboard::Bytes bytes(const std::string& s)
{
    return AM_Clipboard::Bytes(s.begin(), s.end());
}
std::string text(const AM_Clipboard::Bytes& b)
{
    return std::string(b.begin(), b.end());
}

AM_Clipboard::Item pathItem(const std::string& path, std::int32_t key)
{
    AM_Clipboard::Entry entry;
    entry.kind = AM_Clipboard::kPathEntry;
    entry.formatKey = key;
    entry.value = AM_STD::utf8ToWideLenient(path);
    AM_Clipboard::Item item;
    item.addEntry(std::move(entry));
    return item;
}

// The pointer refers into `blobs` and is valid only while that container lives unchanged. A
// missing target gives null, so tests assert on the result before they use the bytes.
const Blob* find(const Blobs& blobs, const std::string& target)
{
    for (const Blob& b : blobs)
        if (b.target == target) return &b;
    return nullptr;
}

} // namespace

TEST(X11DataFormats, KeysAndTargetsMapBothWays)
{
    const struct
    {
        std::int32_t key;
        const char* firstTarget;
        // False for keys that are offered under a target name but not recognised when that name
        // comes in: keyOfTarget then answers nullopt.
        bool readBack;
    } table[] = {
        {24, "UTF8_STRING", true},
        {8, "text/com.ostra.module-preset", true},
        {9, "text/com.ostra.preset", true},
        {22, "image/png", true},
        {23, "audio/x-wav", true},
        {18, "text/com.ostra.favourites;charset=UTF-8", true},
        {32, "text/com.ostra.short-module-name", true},
        {19, "application/com.ostra.soundset", false},
        {4, "application/zip", false},
        {3, "application/com.ostra.folder-packed+zip", false},
    };
    for (const auto& row : table)
    {
        const std::vector<std::string> targets = targetsOfKey(row.key);
        // Has to stop the test here, because front() on an empty vector is undefined.
        ASSERT_FALSE(targets.empty()) << row.key;
        EXPECT_EQ(targets.front(), row.firstTarget);
        EXPECT_EQ(keyOfTarget(row.firstTarget),
                  row.readBack ? std::optional<std::int32_t>(row.key) : std::nullopt);
    }
    // Several names lead to one key: key 24 lists UTF8_STRING first, yet both plain text names
    // also read back as 24.
    EXPECT_EQ(keyOfTarget("text/plain;charset=utf-8"), 24);
    EXPECT_EQ(keyOfTarget("text/plain"), 24);
    EXPECT_EQ(keyOfTarget("STRING"), std::nullopt) << "Latin-1 is not taken for UTF-8";
    EXPECT_TRUE(targetsOfKey(1).empty());
}

TEST(X11DataFormats, UriListsCarryAnyPathAndSkipForeignOnes)
{
    // The paths hold what a URI cannot carry as it is: spaces, a '#', a non-ASCII letter and a
    // literal '%'. The '%' must itself be escaped, or reading would take it for the start of an
    // escape.
    const std::vector<fs::path> paths{"/home/u/My Presets/Pad #1.kpz", "/tmp/ä%b", "/plain"};
    const std::string list = uriList(paths);
    // Cuts the list at the first CRLF to compare one line: the space becomes %20 and '#' becomes
    // %23, while the slashes stay.
    EXPECT_EQ(list.substr(0, list.find("\r\n")), "file:///home/u/My%20Presets/Pad%20%231.kpz");
    EXPECT_EQ(pathsOfUriList(list), paths);

    // Reading is more lenient than writing: a bare LF, one slash after "file:" and the host
    // "localhost" are accepted. Comments, blank lines, other hosts and other schemes are passed
    // over without losing the good line after them. In the last row "%2" is cut short, "%zz" is
    // not hexadecimal and "file:relative" has no absolute path, so nothing is left.
    const struct
    {
        const char* list;
        std::vector<fs::path> paths;
    } table[] = {
        {"file:/a/b\n", {"/a/b"}},
        {"file://localhost/a%20b\r\n", {"/a b"}},
        {"# comment\r\nfile:///x\r\n\r\n", {"/x"}},
        {"file://otherhost/x\r\nhttp://h/y\r\nfile:///z", {"/z"}},
        {"file:///bad%2\r\nfile:///bad%zz\r\nfile:relative", {}},
    };
    for (const auto& row : table)
        EXPECT_EQ(pathsOfUriList(row.list), row.paths) << row.list;
}

TEST(X11DataFormats, OfferHasFilesOnceAndTheFirstItemsData)
{
    AM_Clipboard::Items items;
    AM_Clipboard::Item first = pathItem("/p/one.kpz", 9);
    // Only the first of the three items has this text, and it comes out under the
    // short-module-type target.
    first.setString("main", 30);
    items.add(std::move(first));
    items.add(pathItem("/p/two.kpz", 9));
    items.add(pathItem("/p/three.kpz", 9));
    const Blobs offer = offerOf(items);
    ASSERT_NE(find(offer, "text/uri-list"), nullptr);
    // Three items share one blob, with a CRLF after each line including the last.
    EXPECT_EQ(text(find(offer, "text/uri-list")->bytes),
              "file:///p/one.kpz\r\nfile:///p/two.kpz\r\nfile:///p/three.kpz\r\n");
    ASSERT_NE(find(offer, "text/com.ostra.short-module-type"), nullptr);
    EXPECT_EQ(text(find(offer, "text/com.ostra.short-module-type")->bytes), "main");

    AM_Clipboard::Items texts;
    AM_Clipboard::Item item;
    item.setString("Grüße", 24);
    // The same key is set a second time on one item; the bytes offered for key 24 are those of the
    // first text.
    item.setString("second text is not offered again", 24);
    item.setString("preset body", 8);
    item.setBytes({0x89, 'P', 'N', 'G'}, 22);
    texts.add(std::move(item));
    const Blobs data = offerOf(texts);
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"})
    {
        ASSERT_NE(find(data, target), nullptr) << target;
        EXPECT_EQ(text(find(data, target)->bytes), "Grüße") << "UTF-8 without a terminator";
    }
    EXPECT_EQ(text(find(data, "text/com.ostra.module-preset")->bytes), "preset body");
    EXPECT_EQ(find(data, "image/png")->bytes, (AM_Clipboard::Bytes{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(find(data, "text/uri-list"), nullptr);
    EXPECT_TRUE(offerOf(AM_Clipboard::Items()).empty());
}

TEST(X11DataFormats, ReadingTakesTextsOrFilesWithTheirSource)
{
    AM_Clipboard::Items items;
    // The explicit length 3 keeps the zero byte in the string. The answer tells files from other
    // data: it is false here although an item is made, and true for the two URI lists below.
    EXPECT_FALSE(readInto(
        {{"UTF8_STRING", bytes(std::string("hi\0", 3))}, {"image/png", {}}, {"x-other", bytes("?")}}, items));
    ASSERT_EQ(items.items().size(), 1u);
    EXPECT_EQ(items.getText(24), "hi") << "a terminator some programs send is not part of the text";
    EXPECT_EQ(items.items()[0].entries().size(), 1u) << "empty bytes and unknown targets make no entry";

    // Files of ours carry their source: key 8 of a "main" module becomes a preset.
    EXPECT_TRUE(readInto({{"text/uri-list", bytes("file:///p/a.kpz\r\nfile:///p/b.nosuchtype\r\n")},
                          {"text/com.ostra.sub-product", bytes("Prod")},
                          {"text/com.ostra.short-module-type", bytes("main")}},
                         items));
    // The text item from the call before is gone as well: readInto replaces what the container
    // held instead of adding to it.
    ASSERT_EQ(items.items().size(), 1u) << "the file of no known type makes no item";
    const AM_Clipboard::Item& file = items.items()[0];
    EXPECT_EQ(file.entries()[0].kind, AM_Clipboard::kPathEntry);
    EXPECT_EQ(file.entries()[0].formatKey, 9);
    EXPECT_EQ(file.getPath(9), AM_STD::utf8ToWideLenient("/p/a.kpz"));
    // The source texts that came beside the URI list are attached to the file's own item, under
    // keys 29 and 30.
    EXPECT_EQ(file.getText(29), "Prod");
    EXPECT_EQ(file.getText(30), "main");

    // Files without source texts go to the typer.
    setFileTyper(
        [](const fs::path& p) {
            // An empty FileGuess means the type is unknown, so y.txt makes no item and only x.kpz
            // is left.
            return p.extension() == ".kpz" ? FileGuess{9, "Other", "Env"} : FileGuess{};
        });
    EXPECT_TRUE(readInto({{"text/uri-list", bytes("file:///q/x.kpz\nfile:///q/y.txt\n")}}, items));
    // The typer is shared by the whole process. It is cleared before the assertions, so a failing
    // one cannot leave the lambda installed.
    setFileTyper(nullptr);
    ASSERT_EQ(items.items().size(), 1u);
    EXPECT_EQ(items.items()[0].getPath(9), AM_STD::utf8ToWideLenient("/q/x.kpz"));
    EXPECT_EQ(items.items()[0].getText(29), "Other");
    EXPECT_EQ(items.items()[0].getText(30), "Env");
}

// The user's real runtime folder is shared with every other test run on the machine, so the
// test plants its link in a runtime folder of its own.
class RuntimeFolder
{
public:
    RuntimeFolder()
    {
        // The value is copied into a string because the setenv that follows may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        ::setenv("XDG_RUNTIME_DIR", folder_.path.c_str(), 1);
    }
    ~RuntimeFolder()
    {
        // An empty optional means the variable was not set at all, which differs from being set to
        // an empty string, so it is removed again.
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    // A copy would run the destructor a second time and restore the variable while the other
    // object still counts on it.
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    const fs::path& path() const { return folder_.path; }

private:
    // Members go after the destructor body has run, so the variable points elsewhere again before
    // this folder object is destroyed.
    TempFolder folder_;
    std::optional<std::string> saved_;
};

TEST(X11DataFormats, PromisedFilesAreMadeInAFreshPrivateFolder)
{
    // Has to exist before userTempFolder() is asked, since that answer is expected to lie inside
    // this folder.
    const RuntimeFolder runtime;
    const std::optional<fs::path> userTemp = AM_TempFolder::userTempFolder();
    ASSERT_TRUE(userTemp);
    ASSERT_EQ(userTemp->parent_path(), runtime.path());
    const fs::path folder = *userTemp / "com.ostra.clipboard-promises";
    // A link planted where the folder goes must be replaced, its target left alone.
    const fs::path victim = *userTemp / "promise-test-victim";
    // Clears the name so that the link can be created; remove_all on a symlink removes the link
    // and not what it points to.
    fs::remove_all(folder);
    fs::create_directories(victim);
    std::ofstream(victim / "keep.txt") << "keep";
    fs::create_directory_symlink(victim, folder);

    AM_Clipboard::Items items;
    AM_Clipboard::Item item;
    int promisesMade = 0;
    item.setPromise(
        [&promisesMade](const AM_Clipboard::Item&,
                        const AM_Clipboard::WidePath& where) -> std::optional<AM_Clipboard::WidePath>
        {
            ++promisesMade;
            const fs::path made = fs::path(AM_STD::wideToUtf8(where)) / "made.kpz";
            std::ofstream(made) << "data";
            return AM_STD::utf8ToWideLenient(made.string());
        },
        9);
    items.add(std::move(item));
    Blobs offer = offerOf(items);
    ASSERT_NE(find(offer, "text/uri-list"), nullptr);
    EXPECT_EQ(promisesMade, 0) << "nothing is written before a program asks for the files";
    EXPECT_TRUE(fs::is_symlink(folder)) << "nor the folder made";
    // The cast is allowed because `offer` itself is not const. resolve must work on the blob
    // inside the offer, as it fills in the bytes there and the second call finds them.
    Blob& files = const_cast<Blob&>(*find(offer, "text/uri-list"));
    ASSERT_TRUE(resolve(files));
    ASSERT_TRUE(resolve(files));
    EXPECT_EQ(promisesMade, 1) << "the second request gets the same files";
    EXPECT_EQ(pathsOfUriList(text(files.bytes)), std::vector<fs::path>{folder / "made.kpz"});
    // symlink_status does not follow links, so this holds only for a real directory. A plain
    // is_directory(folder) would also be true for the planted link.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::exists(victim / "keep.txt"));
    EXPECT_TRUE(fs::exists(folder / "made.kpz"));

    // The next offer empties the folder again.
    std::ofstream(folder / "stale.kpz") << "old";
    ASSERT_TRUE(freshPromiseFolder());
    EXPECT_FALSE(fs::exists(folder / "stale.kpz"));
    fs::remove_all(victim);
}
