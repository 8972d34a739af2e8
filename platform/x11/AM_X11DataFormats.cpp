/*
 * Translates clipboard items into named X targets with their bytes, and back. On the way out,
 * offerOf turns file paths into one URI list and adds the first item's data and texts under the
 * target names kRows gives their keys; when files are promised, the list stays a closure that
 * resolve runs later. On the way in, readInto tries the URI list through readFiles and otherwise
 * builds one item from the targets keyOfTarget knows. Both directions share kRows. Calls also
 * share the file typer, kept behind a mutex, and the promise folder on disk, which is emptied
 * again for a new transfer.
 */
#include "platform/x11/AM_X11DataFormats.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <system_error>

#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_TempFolder.h"

namespace fs = std::filesystem;

namespace AM_X11DataFormats
{
namespace
{

// The keys the code below refers to by name; other keys stand as plain numbers in kRows.
// kFolderKey has no row there, so a folder travels as a path in the URI list and not as a target
// of its own.
enum : std::int32_t
{
    kFolderKey = 2,
    kModulePresetKey = 8,
    kPresetKey = 9,
    kTextKey = 24,
    kProductKey = 28,
    kSubProductKey = 29,
    kShortModuleTypeKey = 30,
    kFolderDbPathKey = 31,
    kShortModuleNameKey = 32,
};

// Several rows may share a key, but a target name should appear once: keyOfTarget stops at the
// first row that matches, so a second key under the same name could be offered but not read back.
struct Row
{
    std::int32_t key;
    const char* target;
};

// Key 24 is listed under every name X programs ask plain UTF-8 text by; the first row of
// a key is the one offered first. "STRING" is absent on purpose: it means Latin-1, which
// our texts are not.
constexpr std::array kRows{
    Row{kTextKey, "UTF8_STRING"},
    Row{kTextKey, "text/plain;charset=utf-8"},
    Row{kTextKey, "text/plain"},
    Row{20, "text/com.ostra.osm"},
    Row{23, "audio/x-wav"},
    Row{21, "image/svg+xml"},
    Row{22, "image/png"},
    Row{kModulePresetKey, "text/com.ostra.module-preset"},
    Row{kPresetKey, "text/com.ostra.preset"},
    Row{19, "application/com.ostra.soundset"},
    Row{18, "text/com.ostra.favourites;charset=UTF-8"},
    Row{kProductKey, "text/com.ostra.product"},
    Row{kSubProductKey, "text/com.ostra.sub-product"},
    Row{kShortModuleTypeKey, "text/com.ostra.short-module-type"},
    Row{kFolderDbPathKey, "text/com.ostra.folder-db-path"},
    // A module dragged out of the module selector names itself by its short name. A drag
    // over the editor itself comes back through the drag's selection like any other, so
    // the name needs a target of its own for the module grid to read it.
    Row{kShortModuleNameKey, "text/com.ostra.short-module-name"},
    Row{25, "application/xml"},
    Row{26, "application/json"},
    Row{4, "application/zip"},
    Row{3, "application/com.ostra.folder-packed+zip"},
};

// Keys that are published but never read back as data (archives and sound sets arrive
// as files).
constexpr std::array kWriteOnlyKeys{19, 4, 3};

// Kept out of kRows so that keyOfTarget gives none for it: the list is handled by readFiles, and
// the target loop in readInto passes over it.
constexpr const char* kUriListTarget = "text/uri-list";

std::mutex typerMutex;
FileTyper fileTyper;

// Used for files that arrive without our source texts. Without a typer, the guess has just the
// type of the extension and leaves both texts empty, so readFiles adds neither to the item.
FileGuess guessOf(const fs::path& path)
{
    FileTyper typer;
    {
        std::lock_guard<std::mutex> lock(typerMutex);
        // The typer is copied under the lock and called after it is released. The mutex is not
        // recursive, so a typer that called setFileTyper while the lock was held would deadlock,
        // and a slow one would block other threads.
        typer = fileTyper;
    }
    if (typer) return typer(path);
    FileGuess guess;
    guess.type = fileTypeForPath(path).value_or(0);
    return guess;
}

// The slash counts as unreserved here so that the separators of a path stay readable in the URI.
// Bytes of 128 and above, as in UTF-8 names, fail these ranges and are escaped whatever the
// locale.
bool unreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~' || c == '/';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// All or nothing: one broken escape rejects the whole text, so a caller does not get a path that
// is half decoded. For "%2F" the digits give 2 * 16 + 15 = 47, which is a slash.
std::optional<std::string> decodeEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text. For "%4" the size is 2 and i is 0, so 0 + 2 >= 2
        // and the text is rejected before anything past its end is read.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        // Steps over the two digits; the loop's own increment steps over the percent sign.
        i += 2;
    }
    return out;
}

std::string textOf(const AM_Clipboard::Bytes& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    // Some programs send C strings with their terminator; the text ends before it.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

AM_Clipboard::Bytes bytesOf(std::string_view text)
{
    return AM_Clipboard::Bytes(text.begin(), text.end());
}

// The first blob whose name maps to the key wins. A name that maps to no key compares unequal, so
// write-only keys are not found here. The pointer leads into the offered list and holds only while
// that list is unchanged.
const AM_Clipboard::Bytes* findTarget(const Blobs& offered, std::int32_t key)
{
    for (const Blob& blob : offered)
        if (keyOfTarget(blob.target) == key) return &blob.bytes;
    return nullptr;
}

// A target that is missing and one that is empty both give an empty string; readFiles treats the
// two alike.
std::string sourceText(const Blobs& offered, std::int32_t key)
{
    const AM_Clipboard::Bytes* bytes = findTarget(offered, key);
    return bytes ? textOf(*bytes) : std::string();
}

// A pasted file that has to be copied where the receiver wants it (a file of a preset
// database that the source does not give away): the first free name in the folder.
std::optional<AM_Clipboard::WidePath> copyInto(const fs::path& source, const AM_Clipboard::WidePath& folder)
{
    const fs::path target = AM_STD::pathOfWide(folder);
    std::error_code error;
    fs::path destination = target / source.filename();
    // The number goes between stem and extension: "kick.wav", then "kick 1.wav", "kick 2.wav", up
    // to 9999. The test after the loop catches the case where all of these names are taken.
    for (int n = 1; fs::exists(destination, error) && n < 10000; ++n)
        destination =
            target / (source.stem().string() + " " + std::to_string(n) + source.extension().string());
    // copy_file without options refuses to overwrite, so a file that appears under this name after
    // the test makes the copy fail and is not replaced.
    if (fs::exists(destination, error) || !fs::copy_file(source, destination, error))
    {
        AM_STD::logPrintf("ERROR[createPathItemsFromDataObject]: copy failed");
        return std::nullopt;
    }
    return AM_STD::wideOfPath(destination);
}

// Returns true as soon as the list holds a local path, even if the files are then skipped for
// having no known type. In that case readInto does not go on to the other targets.
bool readFiles(const Blobs& offered, AM_Clipboard::Items& items)
{
    const AM_Clipboard::Bytes* list = nullptr;
    for (const Blob& blob : offered)
        if (blob.target == kUriListTarget) list = &blob.bytes;
    if (!list) return false;
    const std::vector<fs::path> paths = pathsOfUriList(textOf(*list));
    if (paths.empty()) return false;

    // These four texts describe the drag or copy as a whole, so the same values are put on the
    // item of each file in the list.
    const std::string subProduct = sourceText(offered, kSubProductKey);
    const std::string moduleType = sourceText(offered, kShortModuleTypeKey);
    const std::string product = sourceText(offered, kProductKey);
    const std::string databasePath = sourceText(offered, kFolderDbPathKey);
    std::size_t made = 0;
    for (const fs::path& path : paths)
    {
        AM_Clipboard::Item item;
        const AM_Clipboard::WidePath wide = AM_STD::wideOfPath(path);
        // A sub-product text marks data that came with our source texts. The key then follows from
        // the file itself and the texts are taken as sent; without it, the typer has to supply
        // both.
        if (!subProduct.empty())
        {
            std::error_code error;
            std::int32_t key = fs::is_directory(path, error) ? kFolderKey : fileTypeForPath(path).value_or(0);
            if (key == 0) continue;
            // The extension alone cannot tell the two kinds of preset apart, so the module type
            // decides: key 8 becomes 9 when the source says "main".
            if (key == kModulePresetKey && moduleType == "main") key = kPresetKey;
            // With a database path the file belongs to the source's database. The entry is then a
            // promise that copies the file into the receiver's folder when asked, and not a path
            // to the original.
            if (!databasePath.empty())
            {
                AM_Clipboard::Entry entry;
                entry.kind = AM_Clipboard::kPathEntry;
                entry.formatKey = key;
                entry.promised = true;
                // The path is captured by value because the promise outlives this loop, whose
                // reference would dangle by then.
                entry.value = AM_Clipboard::PathPromise(
                    [path](const AM_Clipboard::Item&, const AM_Clipboard::WidePath& folder)
                    { return copyInto(path, folder); });
                item.addEntry(std::move(entry));
            }
            else
            {
                AM_Clipboard::Entry entry;
                entry.kind = AM_Clipboard::kPathEntry;
                entry.formatKey = key;
                entry.value = wide;
                item.addEntry(std::move(entry));
            }
            if (!product.empty()) item.setString(product, kProductKey);
            item.setString(subProduct, kSubProductKey);
            if (!moduleType.empty()) item.setString(moduleType, kShortModuleTypeKey);
            if (!databasePath.empty()) item.setString(databasePath, kFolderDbPathKey);
        }
        else
        {
            const FileGuess guess = guessOf(path);
            if (guess.type == 0) continue;
            AM_Clipboard::Entry entry;
            entry.kind = AM_Clipboard::kPathEntry;
            entry.formatKey = guess.type;
            entry.value = wide;
            item.addEntry(std::move(entry));
            if (!guess.subProduct.empty()) item.setString(guess.subProduct, kSubProductKey);
            if (!guess.shortModuleType.empty()) item.setString(guess.shortModuleType, kShortModuleTypeKey);
        }
        items.add(std::move(item));
        ++made;
    }
    // Folders or files without a known type were skipped above, so fewer items than paths means
    // that something was left out.
    if (made != paths.size())
        AM_STD::logPrintf("WARNING: clipboard contains paths and other items. Other items are ignored.");
    return true;
}

} // namespace

// Names come in table order, which is the order of preference: key 24 gives "UTF8_STRING" first
// and then the two plain text types. Write-only keys are included, since this is the offering
// side.
std::vector<std::string> targetsOfKey(std::int32_t key)
{
    std::vector<std::string> out;
    for (const Row& row : kRows)
        if (row.key == key) out.emplace_back(row.target);
    return out;
}

// The comparison is exact, including case and parameters. "text/plain" gives 24, while
// "application/zip" gives none although it has a row, because its key is write-only.
std::optional<std::int32_t> keyOfTarget(std::string_view target)
{
    for (const Row& row : kRows)
        if (target == row.target)
        {
            if (std::find(kWriteOnlyKeys.begin(), kWriteOnlyKeys.end(), row.key) != kWriteOnlyKeys.end())
                return std::nullopt;
            return row.key;
        }
    return std::nullopt;
}

// Key 22 is the PNG row and 23 the WAV row. Both may contain zero bytes, and textOf would cut them
// at the first one. The SVG row, key 21, is text.
bool isByteKey(std::int32_t key)
{
    return key == 22 || key == 23;
}

std::string uriList(const std::vector<fs::path>& paths)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const fs::path& path : paths)
    {
        out += "file://";
        for (const char ch : path.string())
        {
            // A plain char may be negative for bytes of 128 and above, and the shift below would
            // then index outside kHex.
            const auto c = static_cast<unsigned char>(ch);
            if (unreserved(c))
                out += ch;
            else
            {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
        out += "\r\n";
    }
    return out;
}

// A line that cannot be used is dropped by itself and the rest of the list still counts, so the
// result may be shorter than the list or empty.
std::vector<fs::path> pathsOfUriList(std::string_view list)
{
    std::vector<fs::path> out;
    std::size_t start = 0;
    while (start < list.size())
    {
        std::size_t end = list.find('\n', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view line = list.substr(start, end - start);
        // For a last line without a line feed, end is the list's size, so start moves past it and
        // the loop ends.
        start = end + 1;
        // Splitting at the line feed and then dropping the carriage return accepts lists with
        // either line ending.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.substr(0, 5) != "file:") continue;
        line.remove_prefix(5);
        if (line.substr(0, 2) == "//")
        {
            line.remove_prefix(2);
            const std::size_t slash = line.find('/');
            if (slash == std::string_view::npos) continue;
            const std::string_view host = line.substr(0, slash);
            if (!host.empty() && host != "localhost") continue;
            // The slash stays as the start of the path. From "localhost/a" the slash is at 9, the
            // host is the nine characters before it, and "/a" is left.
            line.remove_prefix(slash);
        }
        if (line.empty() || line.front() != '/') continue;
        // Decoding comes last, after the line and host have been split, so an escaped line feed or
        // slash becomes part of the file name and cannot change how the list is cut.
        if (std::optional<std::string> path = decodeEscapes(line)) out.emplace_back(*path);
    }
    return out;
}

// Each call empties the same folder, so files promised for an earlier transfer are gone
// afterwards. Call it once for a transfer, before the first file is written.
std::optional<fs::path> freshPromiseFolder()
{
    const std::optional<fs::path> base = AM_TempFolder::userTempFolder();
    if (!base) return std::nullopt;
    const fs::path folder = *base / "com.ostra.clipboard-promises";
    std::error_code error;
    // symlink_status describes the entry itself, so a link with a missing target still counts as
    // existing and is removed. When nothing is there, the removal is skipped.
    const fs::file_status status = fs::symlink_status(folder, error);
    // remove_all removes a link itself and never descends through links inside, so a link
    // planted here costs its target nothing.
    if (fs::exists(status) && fs::remove_all(folder, error) == static_cast<std::uintmax_t>(-1))
    {
        AM_STD::logPrintf("ERROR: could not empty the promise folder %s: %s", folder.string().c_str(),
                          error.message().c_str());
        return std::nullopt;
    }
    // create_directory also returns false when the folder already exists. That is accepted if the
    // entry is a real directory; a link to one is not, because symlink_status does not follow it.
    if (!fs::create_directory(folder, error) && !fs::is_directory(fs::symlink_status(folder, error)))
    {
        AM_STD::logPrintf("ERROR: boost::filesystem::create_directory %s: %s", folder.string().c_str(),
                          error.message().c_str());
        return std::nullopt;
    }
    return folder;
}

namespace
{
// The files of the items, promised ones made in a fresh promise folder.
std::vector<fs::path> pathsOf(const AM_Clipboard::Items& items)
{
    AM_Clipboard::KeyQuery pathQuery;
    pathQuery.kind = AM_Clipboard::kPathEntry;
    pathQuery.kindFilter = true;
    std::vector<fs::path> paths;
    std::optional<fs::path> promiseFolder;
    for (const auto& [item, entry] : items.select(pathQuery))
    {
        if (!entry->promised)
        {
            paths.emplace_back(AM_STD::wideToUtf8(std::get<AM_Clipboard::WidePath>(entry->value)));
            continue;
        }
        // The folder is made for the first promised file and kept for the others. Making it again
        // for the next file would delete those already written. Without a folder, promised files
        // are left out and plain paths still go in.
        if (!promiseFolder) promiseFolder = freshPromiseFolder();
        if (!promiseFolder) continue;
        const auto made =
            item->getPromisedPath(AM_STD::utf8ToWideLenient(promiseFolder->string()), entry->formatKey);
        if (made) paths.emplace_back(AM_STD::wideToUtf8(*made));
    }
    return paths;
}
} // namespace

// The closure is dropped after its first run. A second call returns the stored bytes without
// writing the files again, and the items the closure held are released.
bool resolve(Blob& blob)
{
    if (blob.later)
    {
        blob.bytes = blob.later();
        blob.later = nullptr;
    }
    return !blob.bytes.empty();
}

Blobs offerOf(const AM_Clipboard::Items& items)
{
    Blobs out;
    if (items.items().empty()) return out;

    AM_Clipboard::KeyQuery pathQuery;
    pathQuery.kind = AM_Clipboard::kPathEntry;
    pathQuery.kindFilter = true;
    // Pairs of an item and one of its path entries. One promised entry is enough to delay the
    // whole list, including the paths that are already there.
    const auto withPaths = items.select(pathQuery);
    const bool promises = std::any_of(withPaths.begin(), withPaths.end(),
                                      [](const auto& found) { return found.second->promised; });
    if (promises)
    {
        // The items are kept with the offer until a program asks for the files.
        auto kept = std::make_shared<const AM_Clipboard::Items>(items);
        // Copies of the blob share this one copy of the items through the pointer. The caller's
        // own items may have changed or gone by the time the files are asked for.
        out.push_back({kUriListTarget, {}, [kept] { return bytesOf(uriList(pathsOf(*kept))); }});
    }
    else if (const std::vector<fs::path> paths = pathsOf(items); !paths.empty())
        out.push_back({kUriListTarget, bytesOf(uriList(paths)), {}});
    // Stays quiet when the number of path entries equals the number of items, as with three copied
    // files. Three items with two paths among them do warn, since data outside the first item are
    // not offered.
    if (items.items().size() > 1 && withPaths.size() != items.items().size())
        AM_STD::logPrintf(
            "WARNING: #%d items in clipboard, Windows only supports one item in clipboard. First item "
            "will be used.",
            static_cast<int>(items.items().size()));

    const AM_Clipboard::Item& first = items.items().front();
    for (const AM_Clipboard::Entry& entry : first.entries())
    {
        // Path entries are already covered by the URI list.
        if (entry.kind != AM_Clipboard::kBytesEntry && entry.kind != AM_Clipboard::kTextEntry) continue;
        const std::vector<std::string> targets = targetsOfKey(entry.formatKey);
        // Unlike promised files, promised bytes and texts are fetched here, while the offer is
        // being built. An empty optional means that the promise failed.
        std::optional<AM_Clipboard::Bytes> bytes;
        if (entry.kind == AM_Clipboard::kBytesEntry)
            bytes =
                entry.promised ? first.getBytes(entry.formatKey) : std::get<AM_Clipboard::Bytes>(entry.value);
        else if (std::optional<std::string> text =
                     entry.promised ? first.getText(entry.formatKey) : std::get<std::string>(entry.value))
            bytes = bytesOf(*text);
        if (targets.empty() || !bytes)
        {
            AM_STD::logPrintf(entry.kind == AM_Clipboard::kBytesEntry
                                  ? "ERROR[addItemsToDataObject]: Failed to add data of type %d"
                                  : "ERROR[addItemsToDataObject]: Failed to add string of type %d",
                              entry.formatKey);
            continue;
        }
        for (const std::string& target : targets)
        {
            // A later entry of a key already offered does not replace the first.
            const bool offered =
                std::any_of(out.begin(), out.end(), [&](const Blob& b) { return b.target == target; });
            // Each target gets its own copy of the bytes, so one text under key 24 makes three
            // blobs.
            if (!offered) out.push_back({target, *bytes, {}});
        }
    }
    return out;
}

// An empty typer brings back typing by extension. A guess already running keeps the copy it took.
void setFileTyper(FileTyper typer)
{
    std::lock_guard<std::mutex> lock(typerMutex);
    fileTyper = std::move(typer);
}

// Reads the bytes as they are and does not run Blob::later, so delayed blobs must be resolved
// first. False does not mean that nothing was read: data and texts also return false, and the
// caller has to look at the items.
bool readInto(const Blobs& offered, AM_Clipboard::Items& items)
{
    // Cleared before anything is read, so an offer with nothing usable leaves the list empty and
    // not with its old contents.
    items.clear();
    if (readFiles(offered, items)) return true;
    AM_Clipboard::Item item;
    bool any = false;
    for (const Blob& blob : offered)
    {
        const std::optional<std::int32_t> key = keyOfTarget(blob.target);
        if (!key) continue;
        if (isByteKey(*key))
        {
            // Empty image or sound data are treated as not offered, while an empty text is still
            // passed on.
            if (blob.bytes.empty()) continue;
            item.setBytes(blob.bytes, *key);
        }
        else
            item.setString(textOf(blob.bytes), *key);
        any = true;
    }
    if (any) items.add(std::move(item));
    return false;
}

} // namespace AM_X11DataFormats
