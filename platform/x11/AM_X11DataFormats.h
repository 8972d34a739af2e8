#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ObjectLibrary/AM_Clipboard.h"

// How the editor's clipboard items travel between X clients, for the CLIPBOARD selection
// and for drag and drop alike: format keys become MIME types (the X targets), files go as
// a "text/uri-list" of file URIs, and what another client offers is read back into items.
// No X calls here, so the mapping is the same for every transfer and testable without a
// server. This is X's form of the clipboard format table and its readers (targetsOfKey,
// keyOfTarget and isByteKey stand for clipboardFormatTable and clipboardReaders), of adding
// blobs to a data object (offerOf for addBlobToDataObject) and of the clipboard's promise folder
// (freshPromiseFolder for getClipboardPromiseFolder): X transfers named targets, not
// registered formats in a data object.
namespace AM_X11DataFormats
{

// One target offered or received: its name and its bytes, as they go over the wire.
struct Blob
{
    Blob() = default;
    Blob(std::string t, AM_Clipboard::Bytes b, std::function<AM_Clipboard::Bytes()> l = {})
        : target(std::move(t)), bytes(std::move(b)), later(std::move(l))
    {
    }
    std::string target;
    AM_Clipboard::Bytes bytes;
    // Makes the bytes when a program first asks for them (the file list of promised files:
    // they are written only when the drop's target or the paste wants them); empty when the
    // bytes are there already.
    std::function<AM_Clipboard::Bytes()> later;
};
using Blobs = std::vector<Blob>;

// The target names of a format key, the preferred one first; empty for a key that never
// leaves the program. Plain text (key 24) goes under the names X programs ask for.
std::vector<std::string> targetsOfKey(std::int32_t key);
// The key of a target name; none for a name the editor does not read.
std::optional<std::int32_t> keyOfTarget(std::string_view target);
// Whether the key's data are read back as bytes rather than text.
bool isByteKey(std::int32_t key);

// File URIs, one a line (CR LF), with every byte outside the unreserved set escaped.
std::string uriList(const std::vector<std::filesystem::path>& paths);
// The local paths of a URI list: comment lines and URIs of other hosts or schemes are
// skipped, escapes decoded ("file:/a", "file:///a" and "file://localhost/a" are local).
std::vector<std::filesystem::path> pathsOfUriList(std::string_view list);

// The folder promised files are written into for one transfer: a folder of the user's own
// private temporary folder, emptied first. An entry of that name that is a link is removed
// as a link, never followed. None (with a log line) when it cannot be made.
std::optional<std::filesystem::path> freshPromiseFolder();

// What a list of items offers: the files of every item with a path as one URI list, then
// the data and texts of the first item, entry by entry. Entries that fail are logged and
// left out. With promised files the URI list is made later (Blob::later): the promises
// are fulfilled into a fresh promise folder when it is first asked for.
Blobs offerOf(const AM_Clipboard::Items& items);
// Makes a later blob's bytes once; false when it has none (a promise that made nothing).
bool resolve(Blob& blob);

// What a file found in another program's data is, for files that come without our
// source texts (a file manager's copy): type 0 when the file is none of ours.
struct FileGuess
{
    std::int32_t type = 0;
    std::string subProduct;
    std::string shortModuleType;
};
using FileTyper = std::function<FileGuess(const std::filesystem::path&)>;
// Without a typer set, a file's type is the key of its extension.
void setFileTyper(FileTyper typer);

// Refills items from what another client offered, in the order offered: its files as one
// item each when it offered a URI list, else one item with an entry per target the editor
// reads. True when files were found.
bool readInto(const Blobs& offered, AM_Clipboard::Items& items);

} // namespace AM_X11DataFormats
