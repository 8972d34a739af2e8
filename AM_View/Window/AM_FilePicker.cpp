/*
 * Keeps the state of a file or folder picker without any window code. The constructor turns the
 * request into a type filter and opens the first start folder that can be read; after that,
 * activate answers a click on an entry and confirm answers typed text. Both go through open to
 * change folder, and open replaces the listing, the current folder and the problem line together,
 * only after a complete read. An answer is stored before Chosen is returned, so callers read
 * chosen() on that step.
 */
#include "AM_View/Window/AM_FilePicker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include <utf8cpp/utf8.h>

#include "platform/AM_LogicalCompare.h"

namespace fs = std::filesystem;

namespace
{
std::string lowerAscii(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, which bytes above 127 are
    // where char is signed, hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A name as it can be drawn and compared: bytes that are not UTF-8 become U+FFFD.
std::string shownName(const std::string& raw)
{
    if (utf8::is_valid(raw.begin(), raw.end())) return raw;
    std::string out;
    utf8::replace_invalid(raw.begin(), raw.end(), std::back_inserter(out));
    return out;
}

std::string quoted(const fs::path& p)
{
    return "\"" + shownName(p.string()) + "\"";
}

// The natural order of file lists, each name turned into UTF-16 once rather than at every
// comparison; equal names in that order keep a fixed order by their bytes.
void sortByName(std::vector<AM_FilePicker::Entry>& entries)
{
    // Indices are sorted, not entries, so that keys[i] keeps belonging to entries[i] throughout.
    // utf8to16 throws on invalid UTF-8, so names must have passed through shownName first.
    std::vector<std::u16string> keys;
    keys.reserve(entries.size());
    for (const AM_FilePicker::Entry& e : entries)
        keys.push_back(utf8::utf8to16(e.name));
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = compareLogicalWide(keys[a], keys[b]);
        return c != 0 ? c < 0 : entries[a].name < entries[b].name;
    });
    std::vector<AM_FilePicker::Entry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

fs::path homeFolder()
{
    const char* home = std::getenv("HOME");
    // An unset HOME and an empty one are treated alike, and the root stands in.
    if (home && *home) return fs::path(home);
    return fs::path("/");
}

// Without the trailing separator a folded "a/b/" keeps, so that "a/b" and "a/b/" are one.
fs::path folded(const fs::path& p)
{
    // The folding works on the text alone and does not look at the disk: "/a/link/.." becomes "/a"
    // even where link points elsewhere. The root has no relative part, so its separator is kept.
    fs::path out = p.lexically_normal();
    if (out.has_relative_path() && !out.has_filename()) out = out.parent_path();
    return out;
}
} // namespace

AM_FilePicker::AM_FilePicker(const AM_FileDialogRequest& request) : foldersOnly(request.pickFolders)
{
    if (request.fileType && !foldersOnly)
    {
        typeDescription = request.fileType->first;
        typePattern = request.fileType->second;
        extensions = extensionsOf(typePattern);
        // A pattern that lets everything through yields no extensions, and the picker then behaves
        // as if no type had been asked for.
        hasType = !extensions.empty();
    }
    // Where to start: the request's folder or the nearest folder above it that exists,
    // then the home folder, then the root.
    std::vector<fs::path> candidates;
    if (request.startFolder && !request.startFolder->empty())
    {
        std::error_code ec;
        fs::path start = folded(fs::absolute(*request.startFolder, ec));
        // Climbs one level at a time: for "/a/b/c" where just "/a" exists, it tries "/a/b/c",
        // "/a/b", then "/a". The root is its own parent, which ends the climb.
        while (!ec && !start.empty())
        {
            if (fs::is_directory(start, ec))
            {
                candidates.push_back(start);
                break;
            }
            if (start == start.parent_path()) break;
            start = start.parent_path();
            // A missing folder can leave an error in ec; without clearing it the loop would stop
            // before trying the parent.
            ec.clear();
        }
    }
    candidates.push_back(homeFolder());
    candidates.push_back(fs::path("/"));
    std::string firstProblem;
    for (const fs::path& candidate : candidates)
    {
        if (open(candidate)) break;
        // A later candidate that opens clears problemLine, so the first reason is kept aside here.
        if (firstProblem.empty()) firstProblem = problemLine;
    }
    // The reason the wanted folder could not be shown stays in view.
    problemLine = firstProblem;
}

// Splits at ";", trims blanks and brings each part to the form ".ext": "*.wav; *.AIF" gives ".wav"
// and ".aif", and a bare "wav" gives ".wav". One "*" or "*.*" anywhere empties the whole list,
// whatever came before it.
std::vector<std::string> AM_FilePicker::extensionsOf(const std::string& pattern)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= pattern.size())
    {
        std::size_t end = pattern.find(';', start);
        if (end == std::string::npos) end = pattern.size();
        std::string part = pattern.substr(start, end - start);
        const auto first = part.find_first_not_of(" \t");
        const auto last = part.find_last_not_of(" \t");
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        // At the last part end equals the pattern's size, so start passes it and the loop ends. An
        // empty pattern gets one pass with an empty part and returns an empty list.
        start = end + 1;
        if (part.empty()) continue;
        if (part == "*" || part == "*.*") return {};
        if (part.front() == '*') part.erase(0, 1);
        if (part.empty() || part.front() != '.') part.insert(0, ".");
        out.push_back(lowerAscii(part));
    }
    return out;
}

bool AM_FilePicker::accepts(const fs::path& file) const
{
    if (!hasType) return true;
    const std::string name = lowerAscii(file.filename().string());
    return std::any_of(extensions.begin(), extensions.end(), [&name](const std::string& ext) {
        // The name must be longer than the extension, so a file called just ".wav" does not match.
        // Comparing the tail also handles double extensions: "x.tar.gz" matches ".tar.gz".
        return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
    });
}

std::string AM_FilePicker::typeLine() const
{
    if (foldersOnly) return {};
    if (!hasType) return "All files";
    return typeDescription + " (" + typePattern + ")";
}

bool AM_FilePicker::open(const fs::path& wanted)
{
    std::error_code ec;
    const fs::path target = folded(fs::absolute(wanted, ec));
    if (ec)
    {
        problemLine = "Cannot open the folder " + quoted(wanted) + ": " + ec.message();
        return false;
    }
    // Everything is gathered in local lists, so an error halfway through the folder leaves the
    // picker's own listing as it was.
    std::vector<Entry> folders, files;
    fs::directory_iterator it(target, fs::directory_options::none, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        const fs::path& p = it->path();
        const std::string raw = p.filename().string();
        // Hidden names are missing from the listing only; typed into confirm, they can still be
        // reached.
        if (raw.empty() || raw.front() == '.') continue;
        // The entry's type comes with the listing; only links are followed to what they
        // point at, and a dangling one is left out.
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back({p, shownName(raw), true, false});
        else if (!typeError && !foldersOnly && accepts(p) && it->is_regular_file(typeError) && !typeError)
            files.push_back({p, shownName(raw), false, false});
    }
    if (ec)
    {
        problemLine = "Cannot open the folder " + quoted(target) + ": " + ec.message();
        return false;
    }
    sortByName(folders);
    sortByName(files);
    listed.clear();
    // Added after sorting so that ".." stays on top. The root has no relative part and gets no
    // such entry.
    if (target.has_relative_path()) listed.push_back({target.parent_path(), "..", true, true});
    listed.insert(listed.end(), folders.begin(), folders.end());
    listed.insert(listed.end(), files.begin(), files.end());
    current = target;
    problemLine.clear();
    return true;
}

AM_FilePicker::Step AM_FilePicker::activate(std::size_t index)
{
    if (index >= listed.size()) return Step::Stayed;
    // A copy, because a successful open rebuilds the list this entry lives in.
    const Entry entry = listed[index];
    if (entry.folder) return open(entry.path) ? Step::Entered : Step::Stayed;
    answer = entry.path;
    return Step::Chosen;
}

fs::path AM_FilePicker::resolve(const std::string& typed) const
{
    fs::path p;
    if (typed == "~")
        p = homeFolder();
    else if (typed.rfind("~/", 0) == 0)
        p = homeFolder() / typed.substr(2);
    else
        p = fs::path(typed);
    // With "/a/c" shown, "../b" becomes "/a/c/../b" and folds to "/a/b". A text like "~name" is
    // not expanded and counts as a name in the folder shown.
    if (p.is_relative()) p = current / p;
    return folded(p);
}

AM_FilePicker::Step AM_FilePicker::confirm(const std::string& typed)
{
    if (typed.empty())
    {
        if (foldersOnly)
        {
            answer = current;
            return Step::Chosen;
        }
        problemLine = "Choose a file or type its name.";
        return Step::Stayed;
    }
    const fs::path target = resolve(typed);
    std::error_code ec;
    const fs::file_status s = fs::status(target, ec);
    // Folders are dealt with first because they suit both kinds of picker. The checks after this
    // narrow down step by step, so each message can name the one thing that is wrong.
    if (fs::is_directory(s))
    {
        if (foldersOnly)
        {
            answer = target;
            return Step::Chosen;
        }
        return open(target) ? Step::Entered : Step::Stayed;
    }
    if (!fs::exists(s))
    {
        problemLine = quoted(target) + " does not exist.";
        return Step::Stayed;
    }
    if (foldersOnly)
    {
        problemLine = quoted(target) + " is a file, not a folder.";
        return Step::Stayed;
    }
    if (!fs::is_regular_file(s))
    {
        problemLine = quoted(target) + " is not a file that can be opened.";
        return Step::Stayed;
    }
    // This can fail only when a type was requested, so typeLine has a description and pattern to
    // put into the message.
    if (!accepts(target))
    {
        problemLine = quoted(target) + " is not of the type " + typeLine() + ".";
        return Step::Stayed;
    }
    answer = target;
    return Step::Chosen;
}
