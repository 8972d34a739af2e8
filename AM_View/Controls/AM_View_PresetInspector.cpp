/*
 * Shows the current preset's name, path, author, bank, texts and tags, and offers a menu for
 * editing the tags. updateFromSelection refills the stored texts; draw paints from them, while the
 * description and usage are child labels that fitText sizes and layoutRows places. Tag lines
 * follow below the labels, and tagRequestAt repeats draw's arithmetic to find the tag under the
 * pointer. An edit goes to the library first, then to the Meta texts, then back through
 * updateFromSelection. That order matters, because showMeta reads the Meta texts and not the
 * library's tags.
 */
#include "AM_View/Controls/AM_View_PresetInspector.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_NameField.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_TextControlShared.h"
#include "AM_View/Controls/AM_View_Label.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetMetaData.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_FileFolders.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetListItem.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{
const AM_Name32 kInspectorColours[3] = {AM_Name32("Background"), AM_Name32("Header Text"),
                                        AM_Name32("Tag Text")};

AM_View_Label* inspectorLabel(AM_ViewMan* vm, AM_ViewControl& parent)
{
    // The size is only a start: fitText sets width and height from the text, and layoutRows sets
    // the position.
    auto* label = new AM_View_Label(vm, {0, 0, 10, 16});
    label->multiLine = true;
    // A label starts out centred and showing its own name; here the text starts at the left,
    // under the name and path, and an empty description shows nothing.
    label->setFontAlignment(0);
    label->setShortText("");
    parent.addChildControl(label, 0xFFFFFFFFu, false);
    return label;
}
} // namespace

AM_View_PresetInspector::AM_View_PresetInspector(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
{
    declareResources(0, 0, nullptr, 0, nullptr, 3, kInspectorColours, 0, nullptr, false);
    char name[40];
    AM_NameField::format(name, sizeof name, "%s %d", typeRecord.typeName, getObjectId());
    setName(name);
    if (viewMan)
        for (std::int32_t i = 0; i < 3; ++i)
        {
            const std::string defaultName = std::string("default") + kInspectorColours[i].c_str();
            if (AM_Colour* c = viewMan->findColour(defaultName.c_str())) setColour(c, i);
        }
    // Both labels are made here because the getters, fitText and layoutRows use them without a
    // null test.
    description = inspectorLabel(vm, *this);
    usage = inspectorLabel(vm, *this);
    // fitText reckons a label's height as lines times this lineHeight, so the labels must use the
    // same line height or the rows below would not meet them.
    description->lineHeight = usage->lineHeight = lineHeight;
}

AM_ViewControl* AM_View_PresetInspector::create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    return new AM_View_PresetInspector(viewMan, bounds);
}

void AM_View_PresetInspector::provideControlClass()
{
    if (!AM_View_ControlsRegistrar::providedClass(typeRecord.typeName, nullptr))
        AM_View_ControlsRegistrar::provideControlClass(&typeRecord, sizeof(AM_View_PresetInspector));
}

ModulePresetList* AM_View_PresetInspector::presetList() const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findModulePresetList("Presets") : nullptr;
}

const std::vector<std::string>& AM_View_PresetInspector::getDescriptionLines() const
{
    return description->getLines();
}
float AM_View_PresetInspector::getDescriptionHeight() const
{
    return description->getBounds().height;
}
float AM_View_PresetInspector::getUsageHeight() const
{
    return usage->getBounds().height;
}

// Returns a copy. An unknown group and a group without tags both give an empty list.
std::vector<std::string> AM_View_PresetInspector::getTags(const std::string& group) const
{
    for (const TagSection& section : tagSections)
        if (section.name == group) return section.tags;
    return {};
}

// The width has to be set before splitLines, as the text wraps to it; the height can only follow
// once the lines are known. Three lines at a lineHeight of 14 give a height of 42.
void AM_View_PresetInspector::fitText(AM_View_Label& label, const std::string& text)
{
    label.setMultiLineText(text);
    label.setLayoutSize(bounds.width, lineHeight);
    if (AM_Context* context = viewMan ? viewMan->getContext() : nullptr)
    {
        label.splitLines(*context);
    }
    else
    {
        // Without a view context a local one does the measuring, so the lines and height are still
        // worked out.
        AM_Context measuring;
        label.splitLines(measuring);
    }
    label.setLayoutSize(bounds.width, static_cast<float>(label.getLines().size()) * lineHeight);
}

void AM_View_PresetInspector::updateFromSelection()
{
    ModulePresetList* list = presetList();
    if (!list) return;
    // Several presets share no single name or author, so a fixed text stands in. Clearing
    // authorShown also hides the labels and the tag lines.
    if (list->getSelection().size() >= 2)
    {
        nameText = "[Multiple Selection]";
        pathText.clear();
        authorShown = false;
        layoutRows();
        return;
    }
    AM_Presets::Database* db = list->getDatabase(0);
    const auto [item, index] = list->findCurrentItem();
    bool native = false;
    // No current item in the list, or no library to ask: the name comes from the list itself and
    // "[Loaded]" takes the place of a path.
    if (!item || !db || !db->impl)
    {
        nameText = list->getPresetName();
        pathText = "[Loaded]";
    }
    else
    {
        const auto id = list->getPresetID();
        const std::unique_ptr<AM_Presets::PresetInfo> row = id ? db->impl->getPresetInfo(*id) : nullptr;
        // An item without an identifier or a library row leaves the display as it was, since
        // nothing has been changed up to here.
        if (!row) return;
        nameText = row->name;
        pathText = AM_STD::wideToUtf8(row->folder);
        native = row->extension == ".kpz";
    }
    // Details are shown for a loaded preset that is not in the list, or for a listed one with the
    // extension ".kpz". Other listed presets show name and path only, and without a library no
    // details appear.
    authorShown = db && (!item || native);
    // Must come before layoutRows, which stacks the labels by the heights that showMeta gives
    // them.
    if (authorShown) showMeta(*list);
    layoutRows();
}

void AM_View_PresetInspector::showMeta(ModulePresetList& list)
{
    const std::string author = list.readPCoreText("MetaA"), bank = list.readPCoreText("MetaB");
    authorText = "by " + (author.empty() ? std::string("[no Author]") : author);
    bankText = "in " + (bank.empty() ? std::string("[no Bank]") : bank);
    fitText(*description, list.readPCoreText("MetaD"));
    fitText(*usage, list.readPCoreText("MetaH"));
    // Cleared before the library is tested, so without one no tags of the previous preset remain.
    tagSections.clear();
    AM_Presets::Database* db = list.getDatabase(0);
    if (!db || !db->impl) return;
    const AM_Tags::Description& tags = db->impl->tagsDescription();
    // Pairs each tag group with the Meta text that holds its tags. The order here is the order of
    // the tag lines on screen.
    const std::pair<const char*, const char*> sections[] = {
        {"Categories", "MetaCat"}, {"Features", "MetaF"}, {"Character", "MetaCha"}};
    // A group the library does not describe gets no line. One whose text is empty still gets a
    // section, so its line is there to open the menu on and add a first tag.
    for (const auto& [groupName, parameter] : sections)
        if (const AM_Tags::TagGroup* group = tags.findGroupByName(groupName))
        {
            TagSection section{groupName, group->id, {}, {}};
            const std::string text = list.readPCoreText(parameter);
            if (!text.empty())
                for (std::int64_t id : tags.parseTagList(text, *group))
                {
                    section.tags.push_back(
                        tags.getTagName(id, tags.displaysGroups ? AM_Tags::kQualified : AM_Tags::kPlain));
                    // tags and tagIDs must grow together, because tagRequestAt reads both with the
                    // same index.
                    section.tagIDs.push_back(id);
                }
            tagSections.push_back(std::move(section));
        }
}

void AM_View_PresetInspector::layoutRows()
{
    // Name, path, author, bank, then the description and usage labels.
    float y = bounds.y + 4.0f * lineHeight;
    for (AM_View_Label* label : {description, usage})
    {
        const AM_Rect& b = label->getBounds();
        label->moveBy(bounds.x - b.x, y - b.y, false, false);
        label->setVisibleInLayers(authorShown, 0xFFFFFFFFu, false);
        y += b.height;
    }
    invalidate();
}

std::int32_t AM_View_PresetInspector::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                     std::int32_t argument, void* data)
{
    // These four messages all lead to the same full refresh; others only reach the base class.
    if (message == ModulePresetList::kMsgPresetsChanged || message == ModulePresetList::kMsgContentsChanged ||
        message == 127 || message == 75)
        updateFromSelection();
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// Brings the texts up to date each time the view is shown; hiding it changes nothing.
void AM_View_PresetInspector::visibilitySet(bool visible)
{
    if (visible) updateFromSelection();
}

void AM_View_PresetInspector::draw(AM_Context& context)
{
    if (AM_Colour* back = getColour(0))
    {
        context.setColour(back);
        context.fillRect(bounds);
    }
    if (AM_Colour* text = getColour(1))
        context.setColour(text);
    else
        context.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    context.setFontSize(fontSize);
    // Paints text in row n, counted from 0 at the top. Rows 0 to 3 are the ones layoutRows leaves
    // free.
    const auto row = [&](const std::string& text, std::int32_t n)
    {
        AM_TextControl::drawAligned(
            context, text.c_str(),
            {bounds.x, bounds.y + static_cast<float>(n) * lineHeight, bounds.width, lineHeight}, 0, 1,
            fontSize);
    };
    row(nameText, 0);
    row(pathText, 1);
    if (!authorShown) return;
    row(authorText, 2);
    row(bankText, 3);
    // One row per section, starting under the usage label. tagRequestAt counts on this start, on
    // the row height and on the "Group: a, b" wording, so a change here must be made there too.
    float y = tagLinesTop();
    for (const TagSection& section : tagSections)
    {
        std::string line = section.name + ": ";
        for (std::size_t i = 0; i < section.tags.size(); ++i)
            line += (i ? ", " : "") + section.tags[i];
        AM_TextControl::drawAligned(context, line.c_str(), {bounds.x, y, bounds.width, lineHeight}, 0, 1,
                                    fontSize);
        y += lineHeight;
    }
}

// --- tag editing ---------------------------------------------------------------------------

namespace
{
// The current preset of the "Presets" list with the library that holds it.
struct CurrentPreset
{
    ModulePresetList* list = nullptr;
    AM_Presets::Database* db = nullptr; // readable: ready or scanning
    std::int64_t id = 0;
    bool editable = false; // the library is ready
    // Tests the list only. db can still be null when this is true, so callers that need the
    // library test it separately.
    explicit operator bool() const { return list != nullptr; }
};

CurrentPreset currentPreset(ModulePresetList* list)
{
    CurrentPreset p;
    if (!list) return p;
    const auto [item, index] = list->findCurrentItem();
    const std::optional<std::int64_t> id = list->getPresetID();
    // list is set only past this point, so a preset that tests true has both an item and an
    // identifier.
    if (!item || !id) return p;
    p.list = list;
    p.id = *id;
    p.db = list->getDatabase(0);
    p.editable = list->getDatabase(1) != nullptr;
    // A library without its implementation counts as none; after testing db, callers can use
    // db->impl without a further test.
    if (p.db && !p.db->impl) p.db = nullptr;
    return p;
}

// Gives null both without a library and after a failed read, which is logged. Callers must treat
// null as "tags unknown".
std::unique_ptr<AM_Presets::PresetMetaData> metaOf(const CurrentPreset& p)
{
    if (!p.db) return nullptr;
    try
    {
        return p.db->impl->getPresetMetaData(p.id);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(PresetInspector): {}", std::string(e.what()));
        return nullptr;
    }
}

const std::vector<std::int64_t>* tagsIn(const AM_Presets::PresetMetaData* meta,
                                        const AM_Tags::TagGroup& group)
{
    if (!meta) return nullptr;
    // The map is keyed by the group's address, so the group must be the very object the metadata
    // refers to; a copy with the same identifier would not be found.
    const auto found = meta->tagsByGroup.find(&group);
    return found == meta->tagsByGroup.end() ? nullptr : &found->second;
}
} // namespace

// Only meaningful once layoutRows has placed the usage label.
float AM_View_PresetInspector::tagLinesTop() const
{
    return usage->getBounds().y + usage->getBounds().height;
}

std::optional<AM_View_PresetInspector::TagMenuRequest> AM_View_PresetInspector::tagRequestAt(const vec2& p)
{
    AM_Context fallback;
    // The view's own context is preferred, so that the widths measured match the widths drawn.
    return tagRequestAt(p, viewMan && viewMan->getContext() ? *viewMan->getContext() : fallback);
}

std::optional<AM_View_PresetInspector::TagMenuRequest> AM_View_PresetInspector::tagRequestAt(const vec2& p,
                                                                                             AM_Context& c)
{
    // Points above the first tag line have to leave here, since a negative row could not be
    // converted to an unsigned index.
    if (!authorShown || p.y < tagLinesTop()) return std::nullopt;
    // With the lines starting at 200 and a lineHeight of 14, a y of 230 gives 30 / 14, cut to row
    // 2, the third section.
    const auto row = static_cast<std::size_t>((p.y - tagLinesTop()) / lineHeight);
    if (row >= tagSections.size()) return std::nullopt;
    const TagSection& section = tagSections[row];
    TagMenuRequest request;
    request.group = section.group;
    // The tags stand on the line as "Group: a, b, c": the one under the pointer is asked for.
    c.setFontSize(fontSize);
    float x = bounds.x + c.measureTextWidth(section.name + ": ");
    // If the group name ends at x = 60, the tags are 30 and 40 wide and ", " is 6, the tags cover
    // 60 to 90 and 96 to 136. A point at 92 lies on the separator: the request then has a group
    // but no tag, and the menu offers no removal.
    for (std::size_t i = 0; i < section.tags.size(); ++i)
    {
        const float w = c.measureTextWidth(section.tags[i]);
        if (p.x >= x && p.x < x + w)
        {
            request.tag = section.tagIDs[i];
            request.text = section.tags[i];
            break;
        }
        x += w + c.measureTextWidth(", ");
    }
    return request;
}

// Opens the menu only when bit 2 is set in the modifiers. It returns false on every path, even
// after showing a menu.
bool AM_View_PresetInspector::playMouseDown(const vec2& p, std::uint32_t modifiers)
{
    if (!(modifiers & 2u)) return false;
    const std::optional<TagMenuRequest> request = tagRequestAt(p);
    if (!request || !viewMan) return false;
    AM_Menu::Menu menu = buildTagMenu(*request);
    if (!menu.empty()) viewMan->showMenuAt(p, modifiers, menu);
    return false;
}

AM_Menu::Menu AM_View_PresetInspector::buildTagMenu(const TagMenuRequest& request)
{
    AM_Menu::Menu menu(viewMan);
    const CurrentPreset current = currentPreset(presetList());
    // An empty menu tells playMouseDown to show nothing.
    if (!current) return menu;
    AM_Locale* locale = viewMan ? viewMan->getRuntime().locale.get() : nullptr;
    if (request.tag)
    {
        std::string text = AM_Locale::getString(locale, "Remove Tag '{tagName}'");
        // The placeholder is filled in after translation, so a translation may put it anywhere; 9
        // is the length of "{tagName}". A text without it is used as it is.
        if (const auto at = text.find("{tagName}"); at != std::string::npos)
            text.replace(at, 9, request.text);
        // Copied by value, because the action may run after the request has gone.
        const std::int64_t tag = *request.tag;
        menu.addAction(text, true, [this, tag] { removeTag(tag); })->setEnabled(current.editable);
        menu.addSeparator();
    }
    menu.addAction("Create Search from Tags",
                   [this]
                   {
                       createSearchFromTags();
                       if (viewMan) viewMan->handleMouseHover(vec2{-1.0f, -1.0f});
                   })
        ->setEnabled(current.editable);
    menu.addSeparator();
    // Without a readable library the menu ends here, with the entries added so far.
    if (!current.db) return menu;
    const AM_Tags::Description& tags = current.db->impl->tagsDescription();
    const AM_Tags::TagGroup* group = nullptr;
    for (const auto& g : tags.groups)
        if (g->id == request.group) group = g.get();
    if (!group) return menu;
    // Null if the metadata cannot be read. The tags are then still listed, but without ticks and
    // disabled, as their state is not known.
    const std::unique_ptr<AM_Presets::PresetMetaData> meta = metaOf(current);
    const bool factory = current.list->getOptions()[PresetBrowserPrefs::kFactoryContentCreation].get();
    const std::optional<std::int64_t> showcase = tags.getShowcaseTagID();
    const auto addTags = [&](AM_Menu::Menu& into, const AM_Tags::TagGroup& g, bool alternative)
    {
        const std::vector<std::int64_t>* carried = tagsIn(meta.get(), g);
        for (const AM_Tags::Tag& t : g.tags)
        {
            // The showcase tag is offered only while the factory content option is on.
            if (showcase && t.id == *showcase && !factory) continue;
            const bool ticked =
                carried && std::find(carried->begin(), carried->end(), t.id) != carried->end();
            const std::int64_t id = t.id;
            // The action keeps the tick as it was when the menu was built: choosing a ticked tag
            // removes it, an unticked one adds it.
            AM_Menu::Action* a = into.addAction(alternative ? t.displayName() : t.name, true,
                                                [this, id, ticked]
                                                {
                                                    if (ticked)
                                                        removeTag(id);
                                                    else
                                                        addTag(id);
                                                });
            a->setChecked(ticked);
            a->setEnabled(current.editable && meta != nullptr);
        }
    };
    // Three forms: a group without subgroups lists its own tags; with subgroups and displaysGroups
    // off, all their tags stand in one flat list under displayName; with it on, each subgroup gets
    // a submenu.
    const std::vector<const AM_Tags::TagGroup*> subs = tags.getSubGroups(*group);
    if (subs.empty())
        addTags(menu, *group, false);
    else if (!tags.displaysGroups)
        for (const AM_Tags::TagGroup* sub : subs)
            addTags(menu, *sub, true);
    else
        for (const AM_Tags::TagGroup* sub : subs)
        {
            // The number in brackets counts the tags this preset carries in the subgroup, not the
            // tags on offer: two carried tags show as "(2)", none as "(0)".
            const std::vector<std::int64_t>* carried = tagsIn(meta.get(), *sub);
            AM_Menu::Menu* inner =
                menu.newSubMenu(sub->name + " (" + std::to_string(carried ? carried->size() : 0) + ")", true);
            addTags(*inner, *sub, false);
        }
    return menu;
}

void AM_View_PresetInspector::removeTag(std::int64_t tag)
{
    // Looked up again and not taken from the menu, so the edit applies to the preset current when
    // the action runs.
    const CurrentPreset current = currentPreset(presetList());
    if (!current || !current.editable || !current.db) return;
    try
    {
        // This comes first: if it throws, the error is logged and none of the later steps run, so
        // the Meta texts do not lose a tag the library still holds.
        current.db->impl->deletePresetTag(current.id, tag);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(PresetInspector): {}", std::string(e.what()));
        return;
    }
    current.list->writeMetaForPreset(current.id);
    current.list->setFeatureTags(tag);
    current.db->impl->notifyPresetsChanged();
    // Has to follow the deletion, because it rebuilds the text from the library's metadata and
    // would otherwise write the removed tag back.
    writeGroupTagsToEngine(tag);
    updateFromSelection();
}

void AM_View_PresetInspector::addTag(std::int64_t tag)
{
    const CurrentPreset current = currentPreset(presetList());
    if (!current || !current.editable) return;
    // The list keeps the rules: native presets only, pairs, a category's limits.
    current.list->setTag(current.id, tag, 2);
    // The text is rebuilt from what the library holds now, so it is right whether or not the list
    // accepted the tag.
    writeGroupTagsToEngine(tag);
    updateFromSelection();
}

// Rewrites the whole Meta text the tag belongs to, not just the one tag, since a text holds the
// names of all its tags.
void AM_View_PresetInspector::writeGroupTagsToEngine(std::int64_t tag)
{
    const CurrentPreset current = currentPreset(presetList());
    if (!current || !current.db) return;
    const AM_Tags::Description& tags = current.db->impl->tagsDescription();
    const AM_Tags::TagGroup* group = tags.groupOfTag(tag);
    if (!group) return;
    const std::unique_ptr<AM_Presets::PresetMetaData> meta = metaOf(current);
    std::vector<std::int64_t> ids;
    const auto collect = [&](const AM_Tags::TagGroup& g)
    {
        if (const std::vector<std::int64_t>* carried = tagsIn(meta.get(), g))
            ids.insert(ids.end(), carried->begin(), carried->end());
    };
    // Subgroups of one parent share a single text, so the tags of all of them are gathered. If two
    // siblings carry {11} and {15, 16}, all three are written; collecting only the changed
    // subgroup would drop the rest.
    if (!group->parentID)
        collect(*group);
    else
        for (const auto& g : tags.groups)
            if (g->parentID == group->parentID) collect(*g);
    // Any group with a parent goes to "MetaCat". Of the groups without one, "Features" has its own
    // text and the others go to "MetaCha".
    const char* parameter = group->parentID ? "MetaCat" : group->name == "Features" ? "MetaF" : "MetaCha";
    current.list->writePCoreText(parameter, tags.getTagNamesText(ids));
}

void AM_View_PresetInspector::createSearchFromTags()
{
    const CurrentPreset current = currentPreset(presetList());
    if (!current || !current.db || !current.db->impl->savedSearches) return;
    const std::unique_ptr<AM_Presets::PresetMetaData> meta = metaOf(current);
    // Group by group, in the order of the groups' identifiers.
    std::map<std::int64_t, std::vector<std::int64_t>> byGroup;
    // The metadata is keyed by pointers, whose order says nothing about identifiers; the map sorts
    // by identifier instead. Group 7 with {30} and group 2 with {12, 11} give 12, 11, 30: tags
    // keep their order within a group.
    if (meta)
        for (const auto& [group, ids] : meta->tagsByGroup)
            if (group) byGroup[group->id].insert(byGroup[group->id].end(), ids.begin(), ids.end());
    auto item = std::make_shared<AM_Presets::SearchItem>();
    for (const auto& [group, ids] : byGroup)
        item->tagsIncluded.insert(item->tagsIncluded.end(), ids.begin(), ids.end());
    ModulePresetList& list = *current.list;
    // In a folder other than the root, the search is limited to paths that begin with that
    // folder's path. At the root searchPath is left as it was created.
    if (PresetFolder* shown = list.getCurrentFileFolder(); shown && shown != &list.getRoot())
        item->searchPath = AM_STD::wideToUtf8(shown->getPath()) + "*";
    AM_Presets::SearchList& saved = *current.db->impl->savedSearches;
    // The identifier comes from the list that will hold the item, so it has to be set before
    // addItem.
    item->ID = saved.nextFreeID();
    item->created = static_cast<std::int64_t>(std::time(nullptr));
    // A refused item is dropped here: no change is announced and the shown folder stays.
    if (!saved.addItem(item)) return;
    current.db->impl->notifySearchesChanged();
    // Searched after the announcement, and by the item's identity, so another saved search with
    // the same tags is not opened by mistake. If no folder holds the item, the view stays where it
    // is.
    PresetFolder* found = list.getRoot().visit(
        [&item](const PresetFolder& f)
        {
            const auto* entry = dynamic_cast<const PresetSearchItemFolder*>(&f);
            return entry && entry->getItem() == item;
        });
    if (found) list.showFolder(found, true);
}
