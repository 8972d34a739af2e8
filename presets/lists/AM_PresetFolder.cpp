/*
 * Implements the shared behaviour of a preset browser's folders: building the tree, naming its
 * paths, walking it and searching it. A folder owns its children and points back to its parent, so
 * dropping a child destroys everything below it. Attaching stores the child first and then, once a
 * root can be reached, recomputes path and depth from there down. Searches go through visit, row
 * navigation through the expanded flags and sibling positions, and questions about the list climb
 * the parents. The folder kind at the end caches a name with its count until a change invalidates
 * it.
 */
#include "presets/lists/AM_PresetFolder.h"

#include <algorithm>

#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/iAM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/lists/AM_FileFolders.h"
#include "presets/lists/AM_PresetFolderMenu.h"
#include "presets/lists/AM_ModulePresetList.h"

PresetFolder::PresetFolder(std::string n) : name(std::move(n)) {}

PresetFolder::~PresetFolder() = default;

std::int32_t PresetFolder::getDragEffects(std::int32_t) const { return 0x04 | 0x10 | 0x20; }

// Parents are logged before their children, so the depth printed in front of each name reads as an
// outline.
void PresetFolder::dumpTree() const
{
    dump();
    for (const auto& c : children)
        c->dumpTree();
}

void PresetFolder::dump() const { AM_STD::logPrintf("%d - %s", depth, name.c_str()); }

bool PresetFolder::isShown() const
{
    // The walk starts at the parent, as a folder's own expanded flag concerns only its children,
    // and stops before the root, whose flag plays no part. Hiding, tested next, counts for the
    // folder itself and for every ancestor.
    for (const PresetFolder* f = parent; f && !f->isRoot(); f = f->parent)
        if (!f->expanded) return false;
    for (const PresetFolder* f = this; f; f = f->parent)
        if (f->isHidden()) return false;
    return true;
}

AM_Graphic* PresetFolder::findIconGraphic(iAM_ViewMan* viewMan, bool wanted, const std::string& iconName)
{
    if (!wanted || !viewMan || iconName.empty()) return nullptr;
    // Skins name their icon files either way; older ones leave the extension out.
    for (const std::string& candidate : {iconName + ".svg", iconName + ".SVG", iconName})
        if (AM_Graphic* g = viewMan->findGraphic(candidate)) return g;
    return nullptr;
}

void PresetFolder::addTrashAction(PresetFolderMenu* menu)
{
    // The entry is added and then disabled, so folders that cannot be trashed still show it
    // greyed.
    if (menu) menu->addAction(getTrashLabel(), 0, {}).enabled = false;
}

std::string PresetFolder::getTrashLabel() const
{
    // A folder not attached to a list, or a list without a view manager, passes a null locale.
    const ModulePresetList* list = getPresetList();
    AM_Locale* locale = list && list->viewMan() ? list->viewMan()->locale() : nullptr;
    return AM_Locale::getString(locale, "Move to Trash");
}

std::vector<PresetFolder*> PresetFolder::getShownChildren() const
{
    std::vector<PresetFolder*> shown;
    shown.reserve(children.size());
    for (const auto& c : children)
        shown.push_back(c.get());
    return shown;
}

// A sub-tree put together without a root gets neither path nor depth yet; both are filled in for
// all of it when its top is attached below a root.
void PresetFolder::setParent(PresetFolder* newParent)
{
    parent = newParent;
    for (const PresetFolder* f = this; f; f = f->parent)
        if (f->isRoot())
        {
            updatePath();
            return;
        }
}

void PresetFolder::updatePath()
{
    setPath(buildPath());
    // Reads the parent's depth, so parents must be updated before children; the recursion below
    // keeps that order.
    depth = parent ? parent->depth + 1 : 0;
    for (const auto& c : children)
        c->updatePath();
}

// Climbs to the root and joins the names on the way back, ignoring stored paths, so it is right
// even while those are stale. Below a root named "\", Local gives "\Local" and its child Bass
// "\Local\Bass".
std::u16string PresetFolder::buildPath() const
{
    std::u16string left = parent ? parent->buildPath() : std::u16string();
    const std::u16string right = AM_STD::utf8ToWideLenient(name);
    const bool leftEnds = left.empty() || left.back() == u'\\' || left.back() == u'/' || left.back() == u':';
    const bool rightStarts = !right.empty() && (right.front() == u'\\' || right.front() == u'/');
    // No separator is added after one already there, after a drive colon, or before a name that
    // brings its own; otherwise "\" and "Local" would join as "\\Local".
    if (!leftEnds && !rightStarts) left += u'\\';
    return left + right;
}

namespace
{
// The position of a child in its parent's list; end when the folder has no parent.
std::ptrdiff_t indexInParent(const PresetFolder& f)
{
    const PresetFolder* p = f.getParent();
    if (!p) return -1;
    const auto& siblings = p->getChildren();
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == &f; });
    // -1 stands both for a folder without a parent and for one its parent does not list.
    return it == siblings.end() ? -1 : it - siblings.begin();
}
} // namespace

// The next row in display order: the first child if the folder is open, else the next sibling,
// else the next sibling of the nearest ancestor that has one. `all` treats closed folders as open.
// Null after the last row.
PresetFolder* PresetFolder::getNext(bool all) const
{
    if (!children.empty() && (expanded || all)) return children.front().get();
    for (const PresetFolder* f = this; f->parent; f = f->parent)
    {
        const std::ptrdiff_t i = indexInParent(*f);
        const auto& siblings = f->parent->children;
        if (i >= 0 && static_cast<std::size_t>(i + 1) < siblings.size()) return siblings[i + 1].get();
    }
    return nullptr;
}

PresetFolder* PresetFolder::getPrevious(bool all) const
{
    const std::ptrdiff_t i = indexInParent(*this);
    if (i < 0) return nullptr;
    if (i > 0)
    {
        PresetFolder* candidate = parent->children[i - 1].get();
        // The row above is the deepest last descendant of the previous sibling, followed down only
        // through open folders unless `all` is set.
        while (!candidate->children.empty() && (candidate->expanded || all))
            candidate = candidate->children.back().get();
        return candidate;
    }
    // A first child is preceded by its parent, but the root is no row of its own, so the walk ends
    // there.
    return parent->isRoot() ? nullptr : parent;
}

PresetFolder* PresetFolder::getFirstChild() const { return children.empty() ? nullptr : children.front().get(); }

PresetFolder* PresetFolder::getLastChild() const { return children.empty() ? nullptr : children.back().get(); }

// Climbs until the depth is no greater than `d`: from depth 3 with `d` 1 it goes up two levels. A
// folder already at or above that depth returns itself.
PresetFolder* PresetFolder::getAncestorAtDepth(std::int32_t d)
{
    PresetFolder* f = this;
    while (f->parent && f->depth > d)
        f = f->parent;
    return f;
}

PresetFolder* PresetFolder::firstWithPresets()
{
    if (children.empty() || hasPresets()) return this;
    for (const auto& child : children)
        if (child->hasPresets()) return child.get();
    return this;
}

// Direct children are tested before any descent, but whole branches are not interleaved: a match
// deep below the first child wins over one directly below the second.
PresetFolder* PresetFolder::visit(const std::function<bool(const PresetFolder&)>& accept) const
{
    for (const auto& c : children)
        if (accept(*c)) return c.get();
    for (const auto& c : children)
        if (PresetFolder* found = c->visit(accept)) return found;
    return nullptr;
}

void PresetFolder::visitAll(PresetFolder* root, const std::function<void(PresetFolder&)>& action)
{
    if (!root) return;
    std::vector<PresetFolder*> stack{root};
    while (!stack.empty())
    {
        PresetFolder* f = stack.back();
        stack.pop_back();
        // The action runs before the children are read, so it may change the children of the
        // folder it is given. It must not destroy folders already waiting on the stack, such as
        // that folder's siblings.
        action(*f);
        for (const auto& c : f->children)
            stack.push_back(c.get());
    }
}

// Names need not be unique in a tree; the first match in visit's order wins. The folder searched
// from is not itself a candidate.
PresetFolder* PresetFolder::findFolderByName(const std::string& folderName, bool fileFoldersOnly) const
{
    return visit([&](const PresetFolder& f)
                 { return f.getName() == folderName && (!fileFoldersOnly || dynamic_cast<const PresetFileFolder*>(&f)); });
}

PresetFolder* PresetFolder::findFolderByPath(const std::u16string& treePath, bool fileFoldersOnly) const
{
    return visit([&](const PresetFolder& f)
                 {
                     return samePath(f.getPath(), treePath) &&
                            (!fileFoldersOnly || dynamic_cast<const PresetFileFolder*>(&f));
                 });
}

PresetFolder* PresetFolder::findFolderForPath(const std::u16string& directory) const
{
    return visit([&](const PresetFolder& f) { return f.hasPath(directory); });
}

// The folder itself is not counted. With two children, one open with three closed sub-folders, the
// result is 5; were both closed, 2, or again 5 with `all`.
std::int32_t PresetFolder::countRows(bool all) const
{
    std::int32_t rows = 0;
    for (const auto& c : children)
    {
        ++rows;
        if (all || c->expanded) rows += c->countRows(all);
    }
    return rows;
}

std::vector<std::u16string> PresetFolder::getPresetPaths()
{
    std::vector<std::u16string> paths;
    for (const auto& item : getPresets())
        paths.push_back(item.getFullPath());
    return paths;
}

// Climbs parent by parent until a folder overrides this, as the root does; null in a tree not
// attached to one.
ModulePresetList* PresetFolder::getPresetList() const { return parent ? parent->getPresetList() : nullptr; }

bool PresetFolder::hasContent() const
{
    return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->hasContent(); });
}

bool PresetFolder::rename(void*, const std::string&) { return false; }

const std::vector<std::string>& PresetFolder::getActionLabels() const
{
    static const std::vector<std::string> none;
    return none;
}

PresetFolder* PresetFolder::addChild(std::unique_ptr<PresetFolder> child) { return addChildAt(std::move(child), false); }

PresetFolder* PresetFolder::addChildAt(std::unique_ptr<PresetFolder> child, bool first)
{
    // Taken before the move empties `child`. The tree keeps ownership; the pointer returned is
    // valid until the folder is removed.
    PresetFolder* added = child.get();
    // Placed before its path is set, so that a rescan during setParent sees a complete tree.
    if (first)
        children.insert(children.begin(), std::move(child));
    else
        children.push_back(std::move(child));
    added->setParent(this);
    return added;
}

// Destroys the folder with its whole sub-tree, so pointers into it are dead afterwards. A pointer
// that is not a direct child changes nothing.
void PresetFolder::removeChild(PresetFolder* child)
{
    const auto it =
        std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == child; });
    if (it != children.end()) children.erase(it);
}

void PresetFolder::sortChildrenByName()
{
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return compareLogicalLenient(a->name, b->name) < 0; });
}

std::string PresetFolder::metaColumnName(std::int32_t kind)
{
    switch (kind)
    {
    case 1: return "Author";
    case 2: return "Description";
    case 3: return "Usage";
    case 4: return "Name";
    case 5: return "Path";
    case 6: return "Tag";
    case 7: return "Bank";
    default: return {};
    }
}

namespace
{
std::u16string extensionOf(const std::u16string& file)
{
    const std::size_t sep = file.find_last_of(u"/\\");
    const std::size_t dot = file.rfind(u'.');
    // A dot before the last separator belongs to a directory: "Set.1/Bass" has no extension,
    // "Set.1/Bass.kpz" has ".kpz".
    if (dot == std::u16string::npos || (sep != std::u16string::npos && dot < sep)) return {};
    // A leading dot names a hidden file, not an extension.
    if (dot == (sep == std::u16string::npos ? 0 : sep + 1)) return {};
    return file.substr(dot);
}
} // namespace

bool PresetFolder::isNativePresetFile(const std::u16string& file) { return extensionOf(file) == u".kpz"; }

bool PresetFolder::isTuningFile(const std::u16string& file) { return extensionOf(file) == u".tun"; }

// Compares the extension exactly, including case, so "Bass.FXP" is not taken for a preset.
bool PresetFolder::isPresetFile(const std::u16string& file)
{
    static const std::u16string kExtensions[] = {u".kpz", u".aupreset", u".fxp", u".vstpreset",
                                                 u".nksf", u".nksfx",    u".tfx"};
    const std::u16string ext = extensionOf(file);
    return std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions);
}

bool PresetFolder::samePath(std::u16string_view a, std::u16string_view b)
{
    auto elements = [](std::u16string_view p)
    {
        std::vector<std::u16string_view> parts;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= p.size(); ++i)
            if (i == p.size() || p[i] == u'/' || p[i] == u'\\')
            {
                // Empty elements are dropped, so doubled and trailing separators do not matter:
                // "\Local\\Bass\" equals "/Local/Bass".
                if (i > start) parts.push_back(p.substr(start, i - start));
                start = i + 1;
            }
        return parts;
    };
    const bool aRooted = !a.empty() && (a.front() == u'/' || a.front() == u'\\');
    const bool bRooted = !b.empty() && (b.front() == u'/' || b.front() == u'\\');
    // Splitting loses a leading separator, so it is compared on its own; without that "Local"
    // would equal "\Local".
    return aRooted == bRooted && elements(a) == elements(b);
}

// Counts in names

std::string PresetFolderWithCountInName::getDisplayName()
{
    // Built on first use and then kept; an empty string marks it as not built.
    if (displayName.empty()) buildDisplayName();
    return displayName;
}

void PresetFolderWithCountInName::buildDisplayName()
{
    // Gives "Bass (12)" once counted and "Bass (*)" while the count is out of date.
    displayName = getTitle() + (countDirty ? std::string(" (*)") : " (" + std::to_string(presetCount) + ")");
}

// Uses the last known count, even a dirty one, and asks the children only when that is 0.
bool PresetFolderWithCountInName::hasContent() const { return presetCount != 0 || PresetFolder::hasContent(); }

void PresetFolderWithCountInName::updatePresetCount()
{
    // Cleared before counting, so an invalidation that arrives during the count is not lost and
    // the name shows "(*)" again.
    countDirty = false;
    presetCount = getPresetCount();
    buildDisplayName();
}

void PresetFolderWithCountInName::invalidateCount()
{
    // Clearing the name forces a rebuild at the next request. The old number stays, so hasContent
    // does not flip to false in the meantime.
    displayName.clear();
    countDirty = true;
}
