/*
 * Turns a directory into a sorted tree of nodes and reads paths and menu entries back from it.
 * build prepares the given node and hands over to buildBelow, which recurses through the folders,
 * sorts what it found with sortByName and only then links it. Full paths are not stored:
 * getFullPath joins the names up to the root, so findByPath works only while the root keeps the
 * directory's text as its name. The menu functions pass node pointers to the view manager, so a
 * tree must outlive a menu made from it.
 */
#include "AM_View/Controls/files/AM_FileTree.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <locale>
#include <memory>
#include <system_error>

#include <utf8proc.h>

#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace fs = std::filesystem;

namespace
{
// The name upper-cased byte by byte through the global C locale's classification: bytes it
// does not map (those of multi-byte characters under the classic locale) stay.
std::string upperCased(const std::string& text)
{
    std::string out = text;
    // The cast to unsigned char is needed because std::toupper has no defined result for negative
    // values, which a byte such as 0xC3 would be in a signed char.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Form D of a UTF-8 text; false when the text does not decode.
bool decomposed(const std::string& text, std::string& out)
{
    // utf8proc allocates the result with malloc, so it is released with std::free and not delete.
    // The length is passed along, so a zero byte would not end the text.
    utf8proc_uint8_t* result = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
        &result, static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE));
    // A negative length is an error code; there is no buffer to free then, and `out` keeps what it
    // held.
    if (length < 0) return false;
    out.assign(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
    std::free(result);
    return true;
}

// The nodes in lessByName's order, each name upper-cased and decomposed once rather than
// in every comparison. A name that does not decode compares equal to every other, which
// is no strict weak order: the merge sort stays inside its range whatever the comparisons
// answer, where an introsort's unguarded steps could run past the first element.
void sortByName(std::vector<AM_FileTree*>& nodes)
{
    struct Keyed
    {
        std::string key;
        bool valid;
        AM_FileTree* node;
    };
    // The keys are made here once per node; the sort moves these records, and the node pointers
    // are written back into `nodes` at the end.
    std::vector<Keyed> keyed;
    keyed.reserve(nodes.size());
    for (AM_FileTree* n : nodes)
    {
        Keyed k{{}, false, n};
        k.valid = decomposed(upperCased(n->name), k.key);
        keyed.push_back(std::move(k));
    }
    // The reference outlives the temporary locale because the global locale holds the same facet,
    // so the global locale must not be replaced during the sort.
    const auto& collate = std::use_facet<std::collate<char>>(std::locale());
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const Keyed& a, const Keyed& b)
                     {
                         if (!a.valid || !b.valid) return false;
                         return collate.compare(a.key.data(), a.key.data() + a.key.size(), b.key.data(),
                                                b.key.data() + b.key.size()) < 0;
                     });
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = keyed[i].node;
}

// A leading dot alone starts no extension: "a.wav" has one, ".wav" has none.
bool hasExtension(const std::string& name)
{
    return !fs::path(name).extension().empty();
}
} // namespace

// The returned pointer belongs to the node and holds until its name changes. For the root, `name`
// is the absolute directory, which is why it is not shown here.
const char* AM_FileTree::getName() const
{
    return getParent() ? name.c_str() : "Top";
}

bool AM_FileTree::collateLess(const std::string& a, const std::string& b)
{
    std::string da, db;
    if (!decomposed(a, da) || !decomposed(b, db)) return false;
    const auto& collate = std::use_facet<std::collate<char>>(std::locale());
    return collate.compare(da.data(), da.data() + da.size(), db.data(), db.data() + db.size()) < 0;
}

// Gives the same answers as the comparison in sortByName, but makes both keys anew on each call; a
// change to one order must be made in the other too.
bool AM_FileTree::lessByName(const AM_FileTree* a, const AM_FileTree* b)
{
    return collateLess(upperCased(a->name), upperCased(b->name));
}

// Children the node already has are not removed, so a rebuild starts from a new node. With isRoot
// false the counters are added to, not zeroed.
void AM_FileTree::build(AM_FileTree* node, const fs::path& directory,
                        const std::vector<std::string>& extensions, bool isRoot, std::int32_t* folders,
                        std::int32_t* files)
{
    if (!node) return;
    std::vector<fs::path> inside;
    if (isRoot)
    {
        node->name = directory.string();
        node->folder = true;
        if (folders) *folders = 0;
        if (files) *files = 0;
    }
    else
    {
        node->name = directory.filename().string();
        node->folder = true;
        AM_STD::logPrintf("%s <- %s", node->name.c_str(), directory.string().c_str());
    }
    buildBelow(node, directory, extensions, folders, files, inside);
}

void AM_FileTree::buildBelow(AM_FileTree* node, const fs::path& directory,
                             const std::vector<std::string>& extensions, std::int32_t* folders,
                             std::int32_t* files, std::vector<fs::path>& inside)
{
    std::error_code error;
    // A link back to a folder the walk is already inside would never end.
    fs::path canonical = fs::canonical(directory, error);
    // A folder that cannot be resolved is compared by its spelled path instead.
    if (error) canonical = directory;
    // `inside` holds just the folders from the start down to this one, not all visited ones. Two
    // links side by side to the same folder are therefore both listed, while a link to a parent is
    // stopped.
    if (std::find(inside.begin(), inside.end(), canonical) != inside.end())
    {
        AM_STD::logPrintf("AM_FileTree::build: %s leads back to a parent folder, skipped",
                          directory.string().c_str());
        return;
    }
    fs::directory_iterator it(directory, error);
    if (error)
    {
        AM_STD::logPrintf("AM_FileTree::build: %s cannot be listed (%s), skipped", directory.string().c_str(),
                          error.message().c_str());
        return;
    }
    // Pushed after the early returns, so each push has its pop below.
    inside.push_back(canonical);
    // The nodes wait here unlinked until the listing ends, since the directory iterator gives no
    // particular order.
    std::vector<AM_FileTree*> fileNodes, folderNodes;
    for (fs::directory_iterator end; it != end; it.increment(error))
    {
        // A listing that fails halfway keeps the entries found so far; they are sorted and linked
        // like a full one.
        if (error) break;
        const fs::path& entry = it->path();
        std::error_code statusError;
        // A separate error code keeps one unreadable entry from ending the listing. Such an entry
        // counts as no folder and is judged by its extension.
        if (fs::is_directory(entry, statusError))
        {
            auto sub = std::make_unique<AM_FileTree>();
            sub->name = entry.filename().string();
            sub->folder = true;
            AM_STD::logPrintf("%s <- %s", sub->name.c_str(), entry.string().c_str());
            buildBelow(sub.get(), entry, extensions, folders, files, inside);
            // Checked after the recursion, so emptiness spreads upwards: if A holds only B and B
            // has no allowed file, B is dropped and then A as well. A dropped node is deleted by
            // its unique_ptr.
            if (sub->getFirstChild()) folderNodes.push_back(sub.release());
            continue;
        }
        const fs::path extension = entry.filename().extension();
        if (extension.empty()) continue;
        for (const std::string& allowed : extensions)
        {
            // The comparison respects case, so the caller lists each spelling it wants. The loop
            // does not stop at a match: an extension given twice would add the file twice.
            if (extension != fs::path(allowed)) continue;
            auto leaf = std::make_unique<AM_FileTree>();
            leaf->name = entry.filename().string();
            fileNodes.push_back(leaf.release());
        }
    }
    if (error)
        AM_STD::logPrintf("AM_FileTree::build: listing %s stopped (%s)", directory.string().c_str(),
                          error.message().c_str());
    inside.pop_back();
    sortByName(fileNodes);
    sortByName(folderNodes);
    for (AM_FileTree* f : fileNodes)
        node->add(f);
    for (AM_FileTree* f : folderNodes)
        node->add(f);
    // Each call counts its direct children and the recursion has added the deeper ones, so the
    // start folder itself is not counted.
    if (folders) *folders += static_cast<std::int32_t>(folderNodes.size());
    if (files) *files += static_cast<std::int32_t>(fileNodes.size());
}

fs::path AM_FileTree::getFullPath() const
{
    const AM_FileTree* up = parentNode();
    return up ? up->getFullPath() / name : fs::path(name);
}

// Stops one level below the root to keep the absolute directory out: with the root "/w", the file
// "/w/A/b.wav" gives "A/b.wav".
fs::path AM_FileTree::getRelativePath() const
{
    const AM_FileTree* up = parentNode();
    if (!up) return {};
    if (!up->parentNode()) return fs::path(name);
    return up->getRelativePath() / name;
}

namespace
{
// Whether `prefix` names the path or one of its parent folders, component by component.
bool leadsTo(const fs::path& prefix, const fs::path& path)
{
    // Whole components are compared, so "/w/A" leads to "/w/A/b.wav" but not to "/w/AB/b.wav".
    auto p = path.begin();
    for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p)
        if (p == path.end() || *p != *q) return false;
    return true;
}

// The pre-order search below `first` and its following siblings, each node's full path
// made once from its parent's; only a folder on the way to the path is entered, since a
// node's full path starts with its parent's.
AM_FileTree* findBelow(AM_FileTree* first, const fs::path& parentPath, const fs::path& path)
{
    for (AM_FileTree* node = first; node; node = node->nextSibling())
    {
        // A node without a parent is the root, whose name is already the full path.
        const fs::path full = node->getParent() ? parentPath / node->name : fs::path(node->name);
        if (full == path) return node;
        if (node->firstChild() && leadsTo(full, path))
            if (AM_FileTree* found = findBelow(node->firstChild(), full, path)) return found;
    }
    return nullptr;
}
} // namespace

// Compares path texts without asking the file system, so case and a trailing separator count:
// "/w/A/" does not find "/w/A".
AM_FileTree* AM_FileTree::findByPath(const fs::path& path)
{
    const AM_FileTree* up = parentNode();
    return findBelow(this, up ? up->getFullPath() : fs::path(), path);
}

// May end on a file: a chain A, B, x.wav with one child each returns x.wav, so callers must allow
// for a result without children.
AM_FileTree* AM_FileTree::firstBranchingNode()
{
    AM_FileTree* node = this;
    while (node->getNumChildren() == 1)
        node = node->firstChild();
    return node;
}

void AM_FileTree::addItem(AM_FileTree* node, std::int32_t menu, AM_ViewMan& viewMan, bool checked, bool strip)
{
    std::uint32_t flags = kCheckable | (checked ? kChecked : 0u);
    std::string label = node->getName();
    if (strip && hasExtension(node->name))
    {
        // The shortened label lives only in this function and goes with kOwnText; the plain entry
        // below passes the node's own text without that flag.
        label = fs::path(node->name).stem().string();
        flags |= kOwnText;
        viewMan.addPopupItem(menu, kMenuKind, label.c_str(), node, flags, nullptr);
        return;
    }
    viewMan.addPopupItem(menu, kMenuKind, node->getName(), node, flags, nullptr);
}

void AM_FileTree::addToMenu(AM_FileTree* node, std::int32_t menu, AM_ViewMan& viewMan,
                            const AM_FileTree* current, bool siblings, bool strip)
{
    for (; node; node = siblings ? node->nextSibling() : nullptr)
    {
        // A folder without children, such as the root of an empty tree, becomes a plain entry
        // instead of a sub-menu.
        if (node->folder && node->getFirstChild())
        {
            const std::int32_t sub = viewMan.addSubMenu(menu, node->getName(), node, false);
            addToMenu(node->firstChild(), sub, viewMan, current, true, strip);
        }
        else
            addItem(node, menu, viewMan, node == current, strip);
    }
}

void AM_FileTree::addFoldersToMenu(AM_FileTree* node, AM_ViewMan& viewMan, const AM_FileTree* current)
{
    for (; node; node = node->nextSibling())
    {
        if (!node->folder || !node->getFirstChild()) continue;
        // Only the direct parent of the current file is checked, not the folders above it.
        const bool checked = current && current->getParent() == node;
        viewMan.addPopupItem(0, kMenuKind, node->getName(), node, kCheckable | (checked ? kChecked : 0u),
                             nullptr);
        // Sub-folders go into the same menu 0 right after their parent, with nothing but their own
        // names.
        addFoldersToMenu(node->firstChild(), viewMan, current);
    }
}

// Stays on one level: folders in the chain are passed over and not entered.
void AM_FileTree::addFilesToMenu(AM_FileTree* node, AM_ViewMan& viewMan, const AM_FileTree* current,
                                 bool strip)
{
    for (; node; node = node->nextSibling())
        if (!node->folder) addItem(node, 0, viewMan, node == current, strip);
}

void forEachTreePair(AM_Tree* a, AM_Tree* b, const std::function<void(AM_Tree*, AM_Tree*)>& function)
{
    // Where b runs out first, the rest of that chain of a is skipped. The next links are read
    // after the call, so the function must not delete the nodes it is given.
    for (; a && b; a = a->getNext(), b = b->getNext())
    {
        function(a, b);
        if (a->getFirstChild()) forEachTreePair(a->getFirstChild(), b->getFirstChild(), function);
    }
}
