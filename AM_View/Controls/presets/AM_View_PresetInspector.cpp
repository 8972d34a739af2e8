/*
 * Shows the current preset of the "Presets" list as a scrolling column of generated rows (name,
 * path, bank, author, two texts and three tag sections) and lets the user rename it and edit its
 * tags. Messages, port values and colour or property changes mostly just raise rebuildPending or
 * valuesDirty; updateLayout then does the work once a drawing context exists. A rebuild deletes
 * the old rows, makes new ones and fills them from the selection, and the next paint measures,
 * scrolls and draws them. Tag edits go the other way: the library is changed first with updates
 * suspended, and the next updateLayout writes the affected group's tags back to the engine.
 */
#include "AM_View/Controls/presets/AM_View_PresetInspector.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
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
// These values index kInspectorColours and are the colour slots passed to getColour and setColour,
// so both lists must keep the same order and length.
enum InspectorColour : std::int32_t
{
    kInspectorBackground,
    kInspectorFrame,
    kInspectorHeaderBackground,
    kInspectorHeaderText,
    kInspectorHeaderFrame,
    kInspectorHeaderLine,
    kInspectorTagBackground,
    kInspectorTagFrame,
    kInspectorTagText,
    kInspectorNameBackground,
    kInspectorNameText,
    kInspectorPathBackground,
    kInspectorPathText,
    kInspectorAuthorBackground,
    kInspectorAuthorText,
    kInspectorScrollBackground,
    kInspectorScrollFrame,
    kInspectorScrollHandle,
    kInspectorColourCount
};
// The constructor also puts "default" in front of these names to look up the view's default
// colours, so renaming an entry changes which default it picks up.
const AM_Name32 kInspectorColours[kInspectorColourCount] = {
    AM_Name32("Background"),        AM_Name32("Frame"),
    AM_Name32("Header Background"), AM_Name32("Header Text"),
    AM_Name32("Header Frame"),      AM_Name32("Header Line"),
    AM_Name32("Tag Background"),    AM_Name32("Tag Frame"),
    AM_Name32("Tag Text"),          AM_Name32("Name Background"),
    AM_Name32("Name Text"),         AM_Name32("Path Background"),
    AM_Name32("Path Text"),         AM_Name32("Author Background"),
    AM_Name32("Author Text"),       AM_Name32("Scrollbar Background"),
    AM_Name32("Scrollbar Frame"),   AM_Name32("Scrollbar Handle"),
};
// Slots of kInspectorGraphics, in the same order. The two triangles are handed to the section
// headers and the background is painted behind the rows.
enum InspectorGraphic : std::int32_t
{
    kInspectorGraphicBackground,
    kInspectorGraphicTriangleOpen,
    kInspectorGraphicTriangleClosed,
    kInspectorGraphicCount
};
const AM_Name32 kInspectorGraphics[kInspectorGraphicCount] = {
    AM_Name32("Background"), AM_Name32("Triangle Open"), AM_Name32("Triangle Closed")};
// Shared by all the ports below: each takes one kind of parameter, text.
const std::int32_t kInspectorTextKinds[] = {static_cast<std::int32_t>(kParamKind_Text)};
// The first number is the port's index and must equal its position. The ports mainly serve as
// change signals: setParameterValue marks the values dirty, and the texts are then read through
// the list.
const AM_ViewPortDefinition kInspectorPorts[AM_View_PresetInspector::kPortCount] = {
    {0, "Name", 1, kInspectorTextKinds},     {1, "Path", 1, kInspectorTextKinds},
    {2, "Author", 1, kInspectorTextKinds},   {3, "Description", 1, kInspectorTextKinds},
    {4, "Usage", 1, kInspectorTextKinds},    {5, "Category", 1, kInspectorTextKinds},
    {6, "Features", 1, kInspectorTextKinds}, {7, "Character", 1, kInspectorTextKinds},
    {8, "Bank", 1, kInspectorTextKinds}};

// The check compares visibility with lastVisible. The bounds message below sends this one to the
// control itself before it recomputes the geometry.
constexpr std::uint32_t kInspectorVisibilityCheck = 46;
constexpr std::uint32_t kInspectorBoundsChanged = 75;
// Internal group names, looked up in the library's vocabulary. Their order is the order of the
// sections on screen, and rebuildContent relies on "Character" being last, as it gets no spacer
// after it.
const char* const kInspectorTagGroups[3] = {"Categories", "Features", "Character"};

// Changes ASCII letters and no others, so the bytes of multi-byte UTF-8 characters pass through
// untouched. "Usage" becomes "USAGE".
std::string inspectorUpperCase(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// Returns a copy of a value stored on a control, or nothing when the control has none under that
// key, so callers need not hold a pointer into the control.
template <typename T>
std::optional<T> inspectorValue(const AM_UserDataMixIn& control, const char* key)
{
    if (const T* value = control.userData<T>(key)) return *value;
    return std::nullopt;
}

// Takes a generated control out of the tree and frees it with its subtree; the editor
// forgets it first (pointer, focus and edit selection).
void discardGenerated(AM_ViewMan* viewMan, AM_ViewControl* control)
{
    // Unlinking first also lets callers loop on "first child" until a container is empty. The view
    // manager has to forget the control before the delete, while the pointer is still valid.
    control->unlink();
    control->setDisposing(true, false);
    if (viewMan) viewMan->forgetControl(control);
    delete control;
}

// Lets getDescriptionLines return a reference even when there is no description label.
const std::vector<std::string> kInspectorNoLines;
} // namespace

// Turns a stored folder into the path shown to the user. "\Bass\Deep\" becomes "/Bass/Deep/" and
// then "Bass/Deep"; an empty folder and a lone "/" both give "/".
std::string AM_View_PresetInspector::libraryPlace(const std::u16string& storedFolder)
{
    std::string place = AM_STD::wideToUtf8(storedFolder);
    // Separators are unified first, so the trimming below has one character to look for. The size
    // checks there keep a lone "/" from being trimmed away.
    std::replace(place.begin(), place.end(), '\\', '/');
    while (place.size() > 1 && place.front() == '/') place.erase(place.begin());
    while (place.size() > 1 && place.back() == '/') place.pop_back();
    return place.empty() ? std::string("/") : place;
}

// Declares the resources and sets up the scroll bar, but makes no rows: contentStack stays null
// until the first rebuild that finds a library.
AM_View_PresetInspector::AM_View_PresetInspector(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, kPortCount, kInspectorPorts, 0, nullptr, kInspectorColourCount, kInspectorColours,
                     kInspectorGraphicCount, kInspectorGraphics, false);
    setDefaultName(getObjectId());
    if (viewMan)
    {
        for (std::int32_t i = 0; i < kInspectorColourCount; ++i)
        {
            // "Header Text" looks for a colour called "defaultHeader Text". A default that does
            // not exist leaves the slot as it was.
            const std::string defaultName = std::string("default") + kInspectorColours[i].c_str();
            if (AM_Colour* c = viewMan->findColour(defaultName.c_str())) AM_ViewControl::setColour(c, i);
        }
        // Paired with removeListener in the destructor; otherwise the view manager would keep a
        // pointer to a deleted control.
        viewMan->addListener(this);
    }
    bar.orientation = 0;
    bar.visibilityMode = 1;
    bar.roundedHandle = 1;
    bar.position = 0.0f;
    computeGeometry();
}

AM_View_PresetInspector::~AM_View_PresetInspector()
{
    if (viewMan) viewMan->removeListener(this);
}

// Fills the caller's array in three runs: the tag layout records, the content font size, then the
// resize records. The return value is the total, so the array must have room for all of them.
std::int32_t AM_View_PresetInspector::describeProperties(AM_View_Property* records)
{
    describeTagLayout(records);
    records[kTagLayoutProperties] =
        floatProperty("content font size", &contentFontSize, 0.0f, 99.0f, 10.0f, 1.0f);
    // The font size sits at index kTagLayoutProperties, so the resize records start one further
    // and that one is added to the count as well.
    return kTagLayoutProperties + 1 + addResizeProperties(records + kTagLayoutProperties + 1);
}

// Rows take their colours when they are made, so a new colour reaches them through a rebuild.
void AM_View_PresetInspector::setColour(AM_Colour* colour, std::int32_t index)
{
    AM_ViewControl::setColour(colour, index);
    // Before the first build there is nothing to replace, and that build reads the current colours
    // anyway.
    if (contentStack) rebuildPending = true;
}

// The property's name is ignored: fonts, margins and spacing are copied into the rows when they
// are created, so a change rebuilds them all.
void AM_View_PresetInspector::propertyChanged(const char*)
{
    if (contentStack) rebuildPending = true;
}

// Looked up on every call rather than kept, so no pointer to the list can go stale here. It is
// null without a view manager, an interface or the list, and callers must test for that.
ModulePresetList* AM_View_PresetInspector::presetList() const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findModulePresetList("Presets") : nullptr;
}

// Prefers the view's own context and falls back to the caller's. The result may point to that
// fallback, so the fallback has to live as long as the pointer is used.
AM_Context* AM_View_PresetInspector::measuringContext(AM_Context& fallback) const
{
    AM_Context* context = viewMan ? viewMan->getContext() : nullptr;
    return context ? context : &fallback;
}

// --- what the rows show --------------------------------------------------------------

const std::string& AM_View_PresetInspector::getNameText() const
{
    return nameText;
}
const std::string& AM_View_PresetInspector::getPathText() const
{
    return pathText;
}
// Hiding the author row does not clear this text, so it can belong to an earlier preset. Ask
// showsAuthorAndBank before relying on it; the bank text behaves the same way.
const std::string& AM_View_PresetInspector::getAuthorText() const
{
    return authorText;
}
const std::string& AM_View_PresetInspector::getBankText() const
{
    return bankText;
}
bool AM_View_PresetInspector::showsAuthorAndBank() const
{
    return authorShown;
}

// Null for a missing section and also for a tag section, whose content is a line flow rather than
// a label.
AM_View_Label* AM_View_PresetInspector::sectionLabel(AM_View_Header* section) const
{
    return section ? dynamic_cast<AM_View_Label*>(section->content()) : nullptr;
}

// The counterpart for tag sections: null when the section is missing or holds a text label.
AM_Layout::LineFlow* AM_View_PresetInspector::sectionFlow(AM_View_Header* section) const
{
    return section ? dynamic_cast<AM_Layout::LineFlow*>(section->content()) : nullptr;
}

const std::vector<std::string>& AM_View_PresetInspector::getDescriptionLines() const
{
    const AM_View_Label* label = sectionLabel(descriptionSection);
    return label ? label->getLines() : kInspectorNoLines;
}
// After showMeta this is the number of split lines times layoutLineHeight; it is 0 when the
// section has not been built.
float AM_View_PresetInspector::getDescriptionHeight() const
{
    const AM_View_Label* label = sectionLabel(descriptionSection);
    return label ? label->getBounds().height : 0.0f;
}
float AM_View_PresetInspector::getUsageHeight() const
{
    const AM_View_Label* label = sectionLabel(usageSection);
    return label ? label->getBounds().height : 0.0f;
}

// Takes the internal names, not the titles on screen, which may be a group's display name. A
// section that was not built gives null, just as an unknown name does.
AM_View_Header* AM_View_PresetInspector::sectionHeader(const std::string& name) const
{
    if (name == "Description") return descriptionSection;
    if (name == "Usage") return usageSection;
    if (name == "Categories") return categoriesSection;
    if (name == "Features") return featuresSection;
    if (name == "Character") return characterSection;
    return nullptr;
}

// Returns the buttons in display order. An unknown group, an unbuilt section or a text section
// such as "Usage" gives an empty list.
std::vector<AM_StateButton::Control*> AM_View_PresetInspector::tagButtons(const std::string& group) const
{
    std::vector<AM_StateButton::Control*> out;
    const AM_Layout::LineFlow* flow = sectionFlow(sectionHeader(group));
    for (AM_ViewControl* c = flow ? flow->firstChildControl() : nullptr; c; c = c->nextControl())
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(c)) out.push_back(b);
    return out;
}

// These are the texts as shown, so for "Categories" they depend on the name form that showMeta
// chose, not on the plain tag names.
std::vector<std::string> AM_View_PresetInspector::getTags(const std::string& group) const
{
    std::vector<std::string> out;
    for (const AM_StateButton::Control* b : tagButtons(group))
        out.push_back(b->getText());
    return out;
}

// --- building ------------------------------------------------------------------------

void AM_View_PresetInspector::computeGeometry()
{
    // Splits the bounds into the rows' area and a bar at the right edge. With a width of 200 and a
    // bar width of 12, the rows get 188, the bar starts at x + 188, and its track starts at x +
    // 190.5 and is 7 wide.
    contentRect = {bounds.x, bounds.y, std::max(0.0f, bounds.width - scrollBarWidth), bounds.height};
    const float sw = scrollBarWidth;
    bar.step = sw;
    bar.barRect = {bounds.x + bounds.width - sw, bounds.y, sw, bounds.height};
    bar.viewRect = contentRect;
    // The track is inset by 2.5 on every side. The clamps keep its size from going negative when
    // the control is smaller than the insets.
    bar.trackRect = {bounds.x + bounds.width - sw + 2.5f, bounds.y + 2.5f, std::max(0.0f, sw - 5.0f),
                     std::max(0.0f, bounds.height - 5.0f)};
    // The handle depends on these rectangles, so it has to be worked out again.
    bar.handleDirty = true;
}

// `background` and `ink` are InspectorColour slots, read once here. The new label belongs to no
// parent yet; the caller must add it to the tree.
AM_View_Label* AM_View_PresetInspector::makeLabel(const char* name, const char* text, std::int32_t background,
                                                  std::int32_t ink)
{
    auto* label =
        new AM_View_Label(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    label->setFlags(0);
    label->setName(name);
    label->setShortText(text);
    label->setColour(getColour(background), 0);
    label->setColour(getColour(ink), 1);
    label->setFontAlignment(0);
    label->setFontVAlignment(1);
    label->setFontSize(contentFontSize);
    // The width follows the stack, while the height stays at one line unless a caller changes it,
    // as showMeta does for the two texts.
    label->setResizeTypeH(AM_Layout::ResizePolicy::kFlexible);
    return label;
}

AM_ViewControl* AM_View_PresetInspector::makeSpacer()
{
    auto* spacer =
        new AM_Layout::Spacer(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    spacer->setFlags(0);
    // A gap between the rows: no fill and no line.
    spacer->setColour(nullptr, 0);
    spacer->setColour(nullptr, 1);
    spacer->lineSize = 0.0f;
    spacer->setResizeTypeH(AM_Layout::ResizePolicy::kFlexible);
    return spacer;
}

// Makes a collapsible section header without content. Its callbacks capture this inspector, so the
// header must not outlive it or be moved to another owner.
AM_View_Header* AM_View_PresetInspector::makeHeader(const std::string& title)
{
    auto* header =
        new AM_View_Header(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    header->setFlags(0);
    // The control's name keeps the title's own case; the upper case is for display.
    header->setName(title.c_str());
    header->setText(inspectorUpperCase(title));
    styleHeader(*header, getColour(kInspectorHeaderBackground), getColour(kInspectorHeaderText),
                getColour(kInspectorHeaderLine), getGraphic(kInspectorGraphicTriangleOpen),
                getGraphic(kInspectorGraphicTriangleClosed));
    // The tag buttons of a section are coloured like the strip: they sit on the inspector's
    // background, not on the header's.
    header->setBackgroundStripOnly(true);
    header->setResizeTypeH(AM_Layout::ResizePolicy::kFlexible);
    // Opened or closed: the rows below move.
    header->setCollapseCallback([this](AM_View_Header&) { layoutContent(); });
    // A right press on a tag group's header asks for the group's tag menu.
    header->setMouseHook(
        [this](AM_View_Header& h, const vec2& point, std::uint32_t modifiers)
        {
            // For the "Description" and "Usage" headers menuRequested returns false, so `handled`
            // stays false and the header treats the press itself.
            AM_View_Header::HookResult r;
            r.handled = menuRequested(r.value, &h, point, modifiers);
            return r;
        });
    return header;
}

// The label starts out empty; showMeta later sets its text and grows it to the number of lines.
AM_View_Header* AM_View_PresetInspector::makeTextSection(const char* title)
{
    AM_View_Header* header = makeHeader(title);
    AM_View_Label* label = makeLabel(title, "", kInspectorAuthorBackground, kInspectorAuthorText);
    label->multiLine = true;
    label->lineHeight = layoutLineHeight;
    header->addChildControl(label, 0xFFFFFFFFu, false);
    return header;
}

// `group` is the internal name and names the flow, while `title` is what the user reads and may be
// the group's display name.
AM_View_Header* AM_View_PresetInspector::makeTagSection(const std::string& group, const std::string& title,
                                                        std::int64_t id)
{
    AM_View_Header* header = makeHeader(title);
    // The group's identifier travels with the header: fillTagSection copies it onto the buttons,
    // and requestFor reads it to decide which tag menu to open.
    header->setUserData("TagGroupID", id);
    auto* flow = new AM_Layout::LineFlow(viewMan, {bounds.x, bounds.y, contentRect.width, 0.0f});
    flow->setFlags(0);
    flow->setName((group + "-LineFlow").c_str());
    flow->itemSpacing = itemSpacing;
    flow->alignLine = tagSeparatorLineAlign;
    flow->setResizeTypeH(AM_Layout::ResizePolicy::kFlexible);
    // The buttons stand on the inspector's own background.
    flow->setColour(nullptr, 0);
    flow->setColour(nullptr, 1);
    header->addChildControl(flow, 0xFFFFFFFFu, false);
    return header;
}

// `group` is the section's group. For a category tag that is "Categories" itself and not the
// sub-group holding the tag, so the button's menu offers all categories.
AM_StateButton::Control* AM_View_PresetInspector::makeTagButton(std::int64_t tag, std::int64_t group,
                                                                const std::string& text, AM_Context& context)
{
    auto* button = new AM_StateButton::Control(viewMan, {0, 0, 0, 0});
    button->setFlags(0);
    button->setUserData("TagID", tag);
    button->setUserData("TagGroupID", group);
    button->setText(text);
    button->setNumStates(2);
    AM_StateButton::State* state = button->getState(0);
    // A preset that is not the product's own shows its tags in the headers' colour.
    state->colours[AM_StateButton::State::kBackground] =
        getColour(nativePresetShown ? kInspectorTagBackground : kInspectorHeaderBackground);
    state->colours[AM_StateButton::State::kBorder] = getColour(kInspectorTagFrame);
    state->colours[AM_StateButton::State::kText] = getColour(kInspectorTagText);
    // Makes this inspector the target of the button's menu requests, which arrive in menuRequested
    // and are recognised by the two identifiers stored above.
    button->setMouseDelegate(this);
    button->setMenuDelegate(this);
    button->setTextMargins(textMarginH, textMarginV);
    button->setFontSize(tagFontSize);
    button->setFontVOffset(tagFontVOffset);
    button->setLayoutSize(0.0f, itemHeight);
    // Measured last, once the text, margins and font are in place.
    button->getPreferredWidth(context);
    return button;
}

// Replaces the whole row tree with rows holding placeholder texts. It does not read the selection;
// rebuild calls updateFromSelection afterwards for that.
void AM_View_PresetInspector::rebuildContent(AM_Context& context)
{
    ModulePresetList* list = presetList();
    const AM_Presets::Database* library = list ? list->getLibrary().get() : nullptr;
    // Tested before anything is deleted, so without a usable library the existing rows stay on
    // screen.
    if (!library || !library->impl) return;
    if (contentStack) discardGenerated(viewMan, contentStack);
    contentStack = nullptr;
    // All these pointers lead into the tree just deleted and must be cleared with it. A section
    // whose group is missing from the vocabulary stays null, which later code checks.
    nameLabel = pathLabel = authorLabel = bankLabel = nullptr;
    descriptionSection = usageSection = categoriesSection = featuresSection = characterSection = nullptr;

    contentStack = new AM_Layout::Stack(viewMan, contentRect);
    contentStack->setFlags(0);
    contentStack->setName("PresetInspectorContent");
    contentStack->orientation = AM_Layout::Stack::kVertical;
    contentStack->spacing = 0.0f;
    // The stack's height follows its rows, and draw takes that height as the length of the
    // scrolled content.
    contentStack->fitToContent = true;
    contentStack->setColour(nullptr, 0);
    contentStack->setColour(nullptr, 1);
    addChildControl(contentStack, 0xFFFFFFFFu, false);
    const auto append = [this](AM_ViewControl* row)
    { contentStack->addChildControl(row, 0xFFFFFFFFu, false); };

    nameLabel = makeLabel("Name", "name", kInspectorNameBackground, kInspectorNameText);
    // Clicks on the name reach the inspector, where a double click renames the preset.
    nameLabel->setProperty("clickThrough", 0, "YES");
    pathLabel = makeLabel("Path", "path", kInspectorPathBackground, kInspectorPathText);
    bankLabel = makeLabel("Bank", "bank", kInspectorAuthorBackground, kInspectorAuthorText);
    authorLabel = makeLabel("Author", "by", kInspectorAuthorBackground, kInspectorAuthorText);
    // The order of this list is the order on screen: name, path, bank, author.
    for (AM_ViewControl* row :
         std::initializer_list<AM_ViewControl*>{nameLabel, pathLabel, bankLabel, authorLabel})
        append(row);
    append(makeSpacer());
    descriptionSection = makeTextSection("Description");
    append(descriptionSection);
    append(makeSpacer());
    usageSection = makeTextSection("Usage");
    append(usageSection);
    append(makeSpacer());
    const AM_Tags::Description& tags = library->impl->tagsDescription();
    // The vocabulary comes from the library, so a group it does not define gets neither a section
    // nor a spacer.
    for (const char* name : kInspectorTagGroups)
        if (const AM_Tags::TagGroup* g = tags.findGroupByName(name))
        {
            AM_View_Header* section =
                makeTagSection(g->name, g->displayName.empty() ? g->name : g->displayName, g->id);
            append(section);
            if (std::string(name) == "Categories") categoriesSection = section;
            if (std::string(name) == "Features") featuresSection = section;
            if (std::string(name) == "Character") characterSection = section;
            // The spacer separates a section from the next one, so the last section goes without.
            if (std::string(name) != "Character") append(makeSpacer());
        }
    // Generated rows are neither selected in edit mode nor written to the skin.
    contentStack->setEditFlags(false, true, false);
    // A fresh section starts out visible, so the list's "show tags" choice has to be applied again
    // after every build.
    applyCategoriesRule();
    contentStack->layout(context, bounds);
}

// The order matters: the rows must exist before the selection can fill them, and their final
// heights are known after that.
void AM_View_PresetInspector::rebuild()
{
    AM_Context local;
    AM_Context& context = *measuringContext(local);
    rebuildContent(context);
    updateFromSelection();
    relayout();
}

// Marks the rows for layout and asks for a repaint without measuring anything; drawTree does the
// layout just before painting.
void AM_View_PresetInspector::relayout()
{
    if (contentStack) AM_Layout::Base::invalidateAll(contentStack);
    invalidate();
}

// Lays the rows out at once, for changes that alter heights without altering content, such as
// opening a header.
void AM_View_PresetInspector::layoutContent()
{
    if (!contentStack) return;
    AM_Context local;
    contentStack->layout(*measuringContext(local), bounds);
    invalidate();
}

// Hides the category section when the list's tag option is off. With the option on, it is shown if
// the author row is visible; if that row is hidden, the section keeps the state it had. The other
// two tag sections are not affected.
void AM_View_PresetInspector::applyCategoriesRule()
{
    ModulePresetList* list = presetList();
    if (categoriesSection && list)
    {
        if (!list->getShowTagInspector())
            categoriesSection->setVisibleInLayers(false, 0xFFFFFFFFu, false);
        else if (authorLabel && authorLabel->isVisible(false))
            categoriesSection->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
    if (contentStack) AM_Layout::Base::invalidateAll(contentStack);
}

// Replaces a section's buttons with one for each identifier, in the given order; `mode` picks the
// form of the tag names. An empty list leaves the section without buttons. Without a flow or a
// library nothing changes.
void AM_View_PresetInspector::fillTagSection(AM_View_Header* section, const std::vector<std::int64_t>& ids,
                                             std::int32_t mode, AM_Context& context)
{
    AM_Layout::LineFlow* flow = sectionFlow(section);
    ModulePresetList* list = presetList();
    const AM_Presets::Database* library = list ? list->getLibrary().get() : nullptr;
    if (!flow || !library || !library->impl) return;
    // The loop ends because discardGenerated unlinks the child, which makes the next one the
    // first.
    while (AM_ViewControl* child = flow->firstChildControl())
        discardGenerated(viewMan, child);
    const AM_Tags::Description& tags = library->impl->tagsDescription();
    const std::int64_t group = inspectorValue<std::int64_t>(*section, "TagGroupID").value_or(0);
    for (const std::int64_t id : ids)
        flow->addChildControl(makeTagButton(id, group, tags.getTagName(id, mode), context), 0xFFFFFFFFu,
                              false);
    flow->setEditFlags(false, true, false);
}

// --- the selection -------------------------------------------------------------------

void AM_View_PresetInspector::updateFromSelection()
{
    // removeTag and addTag hold this flag while the list and library broadcast their changes, so
    // the inspector does not redraw from a half-finished edit. They mark the values dirty
    // afterwards, and updateLayout catches up.
    if (updatesSuspended) return;
    ModulePresetList* list = presetList();
    if (!list) return;
    // The labels may not exist yet, for example before the first build. The member texts are set
    // regardless, so the getters still answer.
    const auto show = [](AM_View_Label* label, const std::string& text)
    {
        if (label) label->setShortText(text.c_str());
    };
    // authorShown records the decision even without labels, and applyCategoriesRule later reads it
    // indirectly from the author row's visibility.
    const auto showAuthorAndBank = [this](bool on)
    {
        authorShown = on;
        for (AM_View_Label* label : {authorLabel, bankLabel})
            if (label) label->setVisibleInLayers(on, 0xFFFFFFFFu, false);
    };
    // Two or more selected presets have no single name, path or author, so no preset is looked up
    // at all.
    if (list->getSelection().size() >= 2)
    {
        nameText = "[Multiple Selection]";
        pathText.clear();
        show(nameLabel, nameText);
        show(pathLabel, pathText);
        showAuthorAndBank(false);
        relayout();
        return;
    }
    // Reset for every preset and set again below for a native one. It must be settled before
    // showMeta, because makeTagButton picks the buttons' background from it.
    nativePresetShown = false;
    AM_Presets::Database* db = list->getDatabase(0);
    const auto [item, index] = list->findCurrentItem();
    bool native = false;
    // Without an item in the list, or without a readable database, the name comes from what the
    // list reports as loaded and there is no folder to show.
    if (!item || !db)
    {
        nameText = list->getPresetName();
        pathText = "[Loaded]";
    }
    else
    {
        const auto id = list->getPresetID();
        const std::unique_ptr<AM_Presets::PresetInfo> row = id ? db->impl->getPresetInfo(*id) : nullptr;
        // With no identifier or no row in the database the labels keep their previous texts.
        if (!row) return;
        nameText = row->name;
        pathText = libraryPlace(row->storedFolder);
        // The comparison is exact, so just this lower-case extension counts as native.
        native = row->extension == ".kpz";
        nativePresetShown = native;
    }
    show(nameLabel, nameText);
    show(pathLabel, pathText);
    // With a database, author, bank, texts and tags are shown for a native preset or when the list
    // has no current item. A current item in another format hides author and bank, and without a
    // database nothing further is read.
    const bool meta = db && (!item || native);
    showAuthorAndBank(meta);
    if (meta)
    {
        AM_Context local;
        showMeta(*list, *measuringContext(local));
    }
    relayout();
}

// Fills everything below the path from the engine's parameter texts, not from the library's rows.
// The library supplies just the vocabulary that turns tag names into identifiers.
void AM_View_PresetInspector::showMeta(ModulePresetList& list, AM_Context& context)
{
    const std::string author = list.readPCoreText("MetaA"), bank = list.readPCoreText("MetaB");
    // A missing value gets a placeholder, so an empty author reads "by [no Author]".
    authorText = "by " + (author.empty() ? std::string("[no Author]") : author);
    bankText = "in " + (bank.empty() ? std::string("[no Bank]") : bank);
    if (authorLabel) authorLabel->setShortText(authorText.c_str());
    if (bankLabel) bankLabel->setShortText(bankText.c_str());
    for (const auto& [section, parameter] :
         {std::pair{descriptionSection, "MetaD"}, std::pair{usageSection, "MetaH"}})
        if (AM_View_Label* label = sectionLabel(section))
        {
            // The sequence is needed: the width must be set before the text can be split into
            // lines, and the number of lines then gives the height. Three lines at a line height
            // of 14 make the label 42 high.
            label->setMultiLineText(list.readPCoreText(parameter));
            label->setLayoutSize(contentRect.width, layoutLineHeight);
            label->splitLines(context);
            label->setLayoutSize(contentRect.width,
                                 static_cast<float>(label->getLines().size()) * layoutLineHeight);
        }
    if (!categoriesSection) return;
    const AM_Presets::Database* library = list.getLibrary().get();
    if (!library || !library->impl) return;
    const AM_Tags::Description& tags = library->impl->tagsDescription();
    // The engine's texts, parsed against their groups; a category tag is filed under the
    // sub-group that holds it, so the section lists them in the vocabulary's order.
    std::map<std::int64_t, std::vector<std::int64_t>> byGroup;
    const AM_Tags::TagGroup* categories = tags.findGroupByName("Categories");
    // Category tags are listed through their sub-groups, so without sub-groups the section stays
    // empty.
    const std::vector<const AM_Tags::TagGroup*> subGroups =
        categories ? tags.getSubGroups(*categories) : std::vector<const AM_Tags::TagGroup*>{};
    // A tag goes to the first sub-group that holds it, and a tag held by none is left out. With
    // sub-groups A {1, 2} and B {5}, the parsed list 5, 2, 1 becomes A: 2, 1 and B: 5.
    if (const std::string text = list.readPCoreText("MetaCat"); categories && !text.empty())
        for (const std::int64_t id : tags.parseTagList(text, *categories))
            for (const AM_Tags::TagGroup* sub : subGroups)
                if (sub->holds(id))
                {
                    byGroup[sub->id].push_back(id);
                    break;
                }
    // These two groups are stored whole under their own identifier. An empty text makes no entry,
    // which further down empties the section.
    for (const auto& [name, parameter] : {std::pair{"Features", "MetaF"}, std::pair{"Character", "MetaCha"}})
        if (const AM_Tags::TagGroup* g = tags.findGroupByName(name))
            if (const std::string text = list.readPCoreText(parameter); !text.empty())
                byGroup[g->id] = tags.parseTagList(text, *g);

    // Has to follow showAuthorAndBank, which updateFromSelection calls before this method, because
    // the rule looks at the author row's visibility.
    applyCategoriesRule();
    const bool factory = list.getOptions()[PresetBrowserPrefs::kFactoryContentCreation].get();
    // With the factory option on, nothing is filtered and the showcase tag appears like the rest;
    // with it off, that one tag is skipped below.
    const std::optional<std::int64_t> showcase = factory ? std::nullopt : tags.getShowcaseTagID();
    std::vector<std::int64_t> shown;
    // Walks the sub-groups and not the map, whose order is that of the identifiers. In the example
    // above the section shows 2, 1, 5.
    for (const AM_Tags::TagGroup* sub : subGroups)
        if (const auto found = byGroup.find(sub->id); found != byGroup.end())
            for (const std::int64_t id : found->second)
                if (!showcase || id != *showcase) shown.push_back(id);
    // When the vocabulary displays its groups, tag names are shown qualified; otherwise their
    // alternative names are used.
    fillTagSection(categoriesSection, shown,
                   tags.displaysGroups ? AM_Tags::kQualified : AM_Tags::kAlternative, context);
    for (const auto& [section, name] :
         {std::pair{featuresSection, "Features"}, std::pair{characterSection, "Character"}})
        if (const AM_Tags::TagGroup* g = section ? tags.findGroupByName(name) : nullptr)
        {
            const auto found = byGroup.find(g->id);
            // An empty list is passed on purpose: it removes the buttons left by the previous
            // preset.
            fillTagSection(section, found == byGroup.end() ? std::vector<std::int64_t>{} : found->second,
                           AM_Tags::kPlain, context);
        }
}

// --- messages and ports --------------------------------------------------------------

void AM_View_PresetInspector::renameCurrentPreset()
{
    // Runs after a confirmed entry and takes the new name from renameBuffer, which startRename
    // filled and handed to the text input.
    ModulePresetList* list = presetList();
    if (!list) return;
    const std::string name(renameBuffer.data());
    // An empty name and an unchanged one both count as no rename, so the library is not touched.
    if (name.empty() || name == list->getPresetName())
    {
        AM_STD::logPrintf("no new name given - current preset rename discarded");
        return;
    }
    // The preset is looked up now, when the entry ends, and without a current item nothing is
    // renamed.
    if (const auto [item, index] = list->findCurrentItem(); item) list->renamePreset(*item, name);
}

void AM_View_PresetInspector::startRename()
{
    ModulePresetList* list = presetList();
    if (!list || !viewMan) return;
    // Offers the current name as the starting text. snprintf cuts a longer name to the buffer and
    // always terminates it.
    std::snprintf(renameBuffer.data(), renameBuffer.size(), "%s", list->getPresetName().c_str());
    // The call returns before the user has finished typing, so the buffer and the request are
    // members, not locals. The end of the entry arrives as kMsg_TextInputDone, where the request
    // value tells it apart from other text inputs.
    viewMan->startTextInputInplace(this, static_cast<std::int32_t>(renameBuffer.size()), renameBuffer.data(),
                                   &renameRequest);
}

// Most cases just raise a flag for updateLayout, which makes a burst of messages cost one rebuild.
// Handled messages also go on to the base class at the end.
std::int32_t AM_View_PresetInspector::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                     std::int32_t argument, void* data)
{
    switch (message)
    {
    case kInspectorVisibilityCheck:
        if (const bool visible = isVisible(false); visible != lastVisible)
        {
            // Remembering the state makes repeated checks without a change free of cost.
            lastVisible = visible;
            rebuildPending = true;
        }
        break;
    case kMsg_TextInputDone:
        // Only a confirmed entry renames; a cancelled one leaves the preset alone.
        if (data && *static_cast<const std::int32_t*>(data) == kRenameRequest)
        {
            // An argument of 0 means the entry was confirmed; other values are ignored.
            if (argument == 0) renameCurrentPreset();
        }
        else
            AM_STD::logPrintf("unsupported meta data type for text input.");
        break;
    case kMsg_PresetChanged:
        rebuildPending = true;
        break;
    case kInspectorBoundsChanged:
        // Runs the check above directly, because new bounds can come with a change of visibility.
        receiveMessage(this, kInspectorVisibilityCheck, 0, nullptr);
        // Must come before the rebuild, since new rows take their position and width from
        // contentRect.
        computeGeometry();
        // Rows cannot be measured without the view's context; in that case the rebuild waits for
        // updateLayout, which tests for the same thing.
        if (viewMan && viewMan->getContext())
            rebuild();
        else
            rebuildPending = true;
        break;
    case kMsg_TagInspectorToggled:
        // The rows stay as they are: the toggle affects the visibility of one section, so a new
        // layout is enough.
        applyCategoriesRule();
        layoutContent();
        break;
    case kMsg_PresetListItemsChanged:
        // The message carries the list that changed, and other lists do not concern the inspector.
        // The null test keeps a missing list from matching empty data.
        if (data && data == presetList()) rebuildPending = true;
        break;
    default:
        break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// The value itself is not stored here; its arrival tells the inspector to read the preset again on
// the next updateLayout.
std::int32_t AM_View_PresetInspector::setParameterValue(std::int32_t port, const void* value)
{
    if (port < 0 || port >= kPortCount) return 0;
    valuesDirty = true;
    // -1 means that no tag edit is waiting, so the next update reads from the selection instead of
    // writing a group to the engine. Tag identifiers must therefore not be negative.
    pendingTag = -1;
    // Without a parameter the value is text, which the base would read as a number.
    const AM_ParameterPort* p = getPort(port);
    return p && p->parameter >= 0 ? AM_ViewControl::setParameterValue(port, value) : 0;
}

// Carries out the work other methods have put off. A pending rebuild goes first and returns, so
// dirty values and a pending tag wait for the next call; without a context the rebuild stays
// pending.
void AM_View_PresetInspector::updateLayout()
{
    if (rebuildPending && viewMan && viewMan->getContext())
    {
        // Cleared before the rebuild, so a request raised while it runs is kept for the next call.
        rebuildPending = false;
        rebuild();
        return;
    }
    if (!valuesDirty) return;
    valuesDirty = false;
    // The two directions exclude each other: without a pending tag the rows are read from the
    // preset, with one the edited group is written to the engine.
    if (pendingTag < 0)
        updateFromSelection();
    else
    {
        writeGroupTagsToEngine(pendingTag);
        pendingTag = -1;
    }
    relayout();
}

// --- scrolling and drawing -----------------------------------------------------------

void AM_View_PresetInspector::placeContent()
{
    // Brings the stack to the scroll position. With the content area at y = 100 and a position of
    // 37.6, the top row goes to 63; rounding down moves the rows by whole units.
    if (!contentStack) return;
    const AM_Rect& b = contentStack->getBounds();
    const float wanted = contentRect.y - std::floor(bar.position);
    // An exact comparison is enough, as the same inputs give the same result, and it saves moving
    // all rows on every paint.
    if (b.y == wanted) return;
    contentStack->moveBy(0.0f, wanted - b.y, false, false);
    contentStack->reposition();
    for (AM_View_Header* section :
         {descriptionSection, usageSection, categoriesSection, featuresSection, characterSection})
        if (section) section->reposition();
}

// The scroll bar is the one part that reacts to a press here. The return value tells whether it
// took hold of the pointer, not whether something was redrawn.
bool AM_View_PresetInspector::playMouseDown(const vec2& point, std::uint32_t)
{
    bool captured = false;
    if (bar.mouseDown(point, captured)) invalidate();
    return captured;
}

void AM_View_PresetInspector::playDoubleClick(const vec2& point, std::uint32_t modifiers)
{
    // The right and bottom edges are excluded, so a point on the border to the path row does not
    // start a rename.
    if (nameLabel && nameLabel->isVisible(true))
    {
        const AM_Rect& r = nameLabel->getBounds();
        if (point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height)
        {
            startRename();
            return;
        }
    }
    // Anywhere else the second click counts as a plain press, so quick clicks on the scroll bar
    // all take effect.
    playMouseDown(point, modifiers);
}

AM_DragResult AM_View_PresetInspector::playMouseDrag(const vec2& point)
{
    if (bar.dragging && bar.mouseDrag(point)) invalidate();
    return AM_DragResult::KeepPointer;
}

void AM_View_PresetInspector::playMouseUp(const vec2& point)
{
    if (!bar.dragging) return;
    // The release point is applied while the bar still counts as dragging; the flags are cleared
    // after that.
    const bool changed = bar.mouseDrag(point);
    bar.dragging = false;
    bar.pressed = false;
    if (changed) invalidate();
}

void AM_View_PresetInspector::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    if (!viewMan) return;
    const bool natural = viewMan->isNaturalScrolling();
    // Natural scrolling reverses both axes: a dy of 3 is passed on as -3. A repaint follows just
    // when the bar reports a change.
    if (bar.scrollBy(natural ? -dx : dx, natural ? -dy : dy, viewMan->getScrollHorizontal(false),
                     viewMan->getMouseWheelMode()))
        invalidate();
}

// Non-zero flags on the inspector force a layout on every paint; otherwise rows are laid out when
// something has marked them.
void AM_View_PresetInspector::drawTree(AM_Context& context, const AM_Rect& dirty, bool content,
                                       bool decorations, bool siblings)
{
    // The rows are measured before they are painted, so the bar knows their length.
    if (contentStack && (contentStack->needsLayout || getFlags() != 0)) contentStack->layout(context, bounds);
    drawClippedSubtree(*this, context, dirty, content, decorations, siblings);
}

// The steps build on each other: new bounds give the geometry, the stack's height gives the bar
// its content length, the corrected position places the rows, and painting comes last.
void AM_View_PresetInspector::draw(AM_Context& context)
{
    if (bounds.x != lastDrawnBounds.x || bounds.y != lastDrawnBounds.y ||
        bounds.width != lastDrawnBounds.width || bounds.height != lastDrawnBounds.height)
    {
        lastDrawnBounds = bounds;
        computeGeometry();
        if (contentStack)
        {
            const AM_Rect& b = contentStack->getBounds();
            // Corrects the horizontal position alone; the vertical one depends on scrolling and is
            // left to placeContent.
            if (b.x != contentRect.x) contentStack->moveBy(contentRect.x - b.x, 0.0f, false, false);
            contentStack->setLayoutSize(contentRect.width, b.height);
            AM_Layout::Base::invalidateAll(contentStack);
            contentStack->layout(context, bounds);
        }
    }
    if (contentStack && contentStack->getBounds().height != bar.contentLength)
    {
        bar.contentLength = contentStack->getBounds().height;
        bar.handleDirty = true;
        // Pulls the view back when the content no longer reaches its lower edge. With a content
        // length of 300, a view of 200 and a position of 150, the position becomes 100; content
        // shorter than the view gives 0.
        if (bar.contentLength - bar.position <= bar.viewLength())
            bar.position = std::max(0.0f, bar.contentLength - bar.viewLength());
    }
    placeContent();

    context.pushClip();
    // The graphic is painted for the full bounds, and the clip keeps it out of the scroll bar's
    // strip.
    context.intersectClip(contentRect);
    if (AM_Graphic* background = getGraphic(kInspectorGraphicBackground))
        background->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* back = getColour(kInspectorBackground))
    {
        context.setColour(back);
        context.fillRect(contentRect);
    }
    context.popClip();

    // Drawn after the clip is removed, because the bar lies outside contentRect and would be cut
    // off.
    bar.drawInPane(context, getColour(kInspectorScrollBackground), getColour(kInspectorScrollFrame),
                   getColour(kInspectorScrollHandle));
}

// With topLevel set, this call opens the menu, fills it and runs it. Otherwise it adds its entries
// to a menu already begun elsewhere and returns true.
bool AM_View_PresetInspector::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    return topLevel ? vm.runMenu(0) : true;
}

// --- tag editing ---------------------------------------------------------------------------

namespace
{
// The current preset of the "Presets" list with the library that holds it.
struct CurrentPreset
{
    // Set just when there is both a current item and an identifier, so a null list means "no
    // current preset" and the other fields are then meaningless.
    ModulePresetList* list = nullptr;
    // Can be null although the list is set, so callers that query the library must test it
    // separately.
    AM_Presets::Database* db = nullptr; // readable: ready or scanning
    std::int64_t id = 0;
    bool editable = false; // the library is ready
    explicit operator bool() const { return list != nullptr; }
};

// Gathers what the tag code needs in one look. The result is meant for the running call: it holds
// plain pointers and is fetched anew by each method.
CurrentPreset currentPreset(ModulePresetList* list)
{
    CurrentPreset p;
    if (!list) return p;
    const auto [item, index] = list->findCurrentItem();
    const std::optional<std::int64_t> id = list->getPresetID();
    if (!item || !id) return p;
    p.list = list;
    p.id = *id;
    p.db = list->getDatabase(0);
    p.editable = list->getDatabase(1) != nullptr;
    // Folding a database without its implementation into null lets callers use db->impl after
    // testing db alone. `editable` is not changed by this, which is why removeTag tests both.
    if (p.db && !p.db->impl) p.db = nullptr;
    return p;
}

// Null means that the tags are unknown, because there is no database or the query failed. A
// failure is logged and not passed on, so building a menu cannot throw from here.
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

// Looks the group up by its address, so it must be the same object the metadata refers to, not a
// copy. The result points into `meta` and is valid as long as that lives.
const std::vector<std::int64_t>* tagsIn(const AM_Presets::PresetMetaData* meta,
                                        const AM_Tags::TagGroup& group)
{
    if (!meta) return nullptr;
    const auto found = meta->tagsByGroup.find(&group);
    return found == meta->tagsByGroup.end() ? nullptr : &found->second;
}
} // namespace

// Works out what a menu was asked for: a tag button gives its tag, text and group, a tag section's
// header gives the group alone, and other controls give nothing.
std::optional<AM_View_PresetInspector::TagMenuRequest>
AM_View_PresetInspector::requestFor(AM_ViewControl* control) const
{
    if (const auto* button = dynamic_cast<const AM_StateButton::Control*>(control))
    {
        const std::optional<std::int64_t> tag = inspectorValue<std::int64_t>(*button, "TagID");
        if (!tag) return std::nullopt;
        return TagMenuRequest{tag, button->getText(),
                              inspectorValue<std::int64_t>(*button, "TagGroupID").value_or(0)};
    }
    // Sections may be null, so they are tested before the comparison; a null control would
    // otherwise match a missing section.
    for (AM_View_Header* section : {categoriesSection, featuresSection, characterSection})
        if (section && section == control)
            return TagMenuRequest{std::nullopt, "",
                                  inspectorValue<std::int64_t>(*section, "TagGroupID").value_or(0)};
    return std::nullopt;
}

// The return value says whether the request was handled here, and `result` is the answer passed on
// to the control. They differ on purpose: a recognised request returns true with `result` false.
bool AM_View_PresetInspector::menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                                            std::uint32_t modifiers)
{
    const std::optional<TagMenuRequest> request = requestFor(control);
    if (!request) return false;
    result = false;
    AM_Menu::Menu menu = buildTagMenu(*request);
    // Without a current preset the menu is empty and is not shown, but the request still counts as
    // handled.
    if (viewMan && !menu.empty()) viewMan->showMenuAt(position, modifiers, menu);
    return true;
}

// Builds the menu from the top: removing the clicked tag, creating a search, then the group's
// whole vocabulary with the preset's tags ticked. The entries act later, so they capture
// identifiers by value and look the current preset up again.
AM_Menu::Menu AM_View_PresetInspector::buildTagMenu(const TagMenuRequest& request)
{
    AM_Menu::Menu menu(viewMan);
    const CurrentPreset current = currentPreset(presetList());
    if (!current) return menu;
    AM_Locale* locale = viewMan ? viewMan->getRuntime().locale.get() : nullptr;
    if (request.tag)
    {
        std::string text = AM_Locale::getString(locale, "Remove Tag '{tagName}'");
        // The 9 is the length of "{tagName}". A translation without the placeholder is used
        // unchanged.
        if (const auto at = text.find("{tagName}"); at != std::string::npos)
            text.replace(at, 9, request.text);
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
    // Without a library that answers queries the vocabulary is still known: the entries
    // show, unticked and greyed, and every count is 0.
    const AM_Presets::Database* library = current.list->getLibrary().get();
    if (!library || !library->impl) return menu;
    const AM_Tags::Description& tags = library->impl->tagsDescription();
    // The group comes from the identifier stored on the control. If the vocabulary has no such
    // group, the menu ends with the entries added so far.
    const AM_Tags::TagGroup* group = nullptr;
    for (const auto& g : tags.groups)
        if (g->id == request.group) group = g.get();
    if (!group) return menu;
    const std::unique_ptr<AM_Presets::PresetMetaData> meta = metaOf(current);
    const bool factory = current.list->getOptions()[PresetBrowserPrefs::kFactoryContentCreation].get();
    const std::optional<std::int64_t> showcase = tags.getShowcaseTagID();
    // Captures by reference, so it may be used in this method alone; the actions it creates take
    // copies.
    const auto addTags = [&](AM_Menu::Menu& into, const AM_Tags::TagGroup& g, bool alternative)
    {
        const std::vector<std::int64_t>* carried = tagsIn(meta.get(), g);
        for (const AM_Tags::Tag& t : g.tags)
        {
            // Leaves the showcase tag out unless the factory option is on, in step with the
            // buttons chosen in showMeta.
            if (showcase && t.id == *showcase && !factory) continue;
            const bool ticked =
                carried && std::find(carried->begin(), carried->end(), t.id) != carried->end();
            const std::int64_t id = t.id;
            // `ticked` is the state at the time the menu was built and decides what the entry
            // does: a ticked tag is removed, an unticked one added.
            AM_Menu::Action* a = into.addAction(alternative ? t.displayName() : t.name, true,
                                                [this, id, ticked]
                                                {
                                                    if (ticked)
                                                        removeTag(id);
                                                    else
                                                        addTag(id);
                                                });
            a->setChecked(ticked);
            // Without metadata the ticks would mean nothing, so the entries are disabled even if
            // the library is ready.
            a->setEnabled(current.editable && meta != nullptr);
        }
    };
    // Three shapes follow: a group without sub-groups is listed directly; sub-groups that are not
    // displayed are joined into one flat list with alternative names; displayed ones each get a
    // sub-menu titled with their name and count, such as "Bass (2)".
    const std::vector<const AM_Tags::TagGroup*> subs = tags.getSubGroups(*group);
    if (subs.empty())
        addTags(menu, *group, false);
    else if (!tags.displaysGroups)
        for (const AM_Tags::TagGroup* sub : subs)
            addTags(menu, *sub, true);
    else
        for (const AM_Tags::TagGroup* sub : subs)
        {
            // The count covers every tag the preset carries in this sub-group, including a
            // showcase tag the list below may leave out.
            const std::vector<std::int64_t>* carried = tagsIn(meta.get(), *sub);
            AM_Menu::Menu* inner =
                menu.newSubMenu(sub->name + " (" + std::to_string(carried ? carried->size() : 0) + ")", true);
            addTags(*inner, *sub, false);
        }
    return menu;
}

// Deletes the tag from the library and leaves the engine's text to writeGroupTagsToEngine on a
// later updateLayout.
void AM_View_PresetInspector::removeTag(std::int64_t tag)
{
    const CurrentPreset current = currentPreset(presetList());
    if (!current || !current.editable || !current.db) return;
    // The list and library tell the views while they change: the inspector catches up
    // once, on its next tick, and then writes the group back to the engine.
    updatesSuspended = true;
    try
    {
        // The steps run in this order so that views are told once both the library and the
        // preset's metadata have changed. An exception skips the remaining steps.
        current.db->impl->deletePresetTag(current.id, tag);
        current.list->writeMetaForPreset(current.id);
        current.list->setFeatureTags(tag);
        current.db->impl->notifyPresetsChanged();
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(PresetInspector): {}", std::string(e.what()));
    }
    // Placed after the catch, so a failed edit also lifts the suspension; left set, it would stop
    // updateFromSelection for good.
    updatesSuspended = false;
    valuesDirty = true;
    // Set after a failure too. The write-back reads the library again, so the engine receives what
    // is stored there and not what was asked for.
    pendingTag = tag;
}

// Goes through the list, not the database, because the list may refuse the tag. The write-back is
// scheduled either way and sends whatever the library then holds.
void AM_View_PresetInspector::addTag(std::int64_t tag)
{
    const CurrentPreset current = currentPreset(presetList());
    if (!current || !current.editable) return;
    // The list keeps the rules: native presets only, pairs, a category's limits.
    updatesSuspended = true;
    current.list->setTag(current.id, tag, 2);
    updatesSuspended = false;
    valuesDirty = true;
    pendingTag = tag;
}

// The engine keeps one text for a whole group, so a change to one tag means writing all the
// group's tags again. An empty list is written as well, so removing the last tag reaches the
// engine.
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
    // A tag in a sub-group needs all sub-groups with the same parent, because they share one
    // parameter. If A carries 2, 1 and its sibling B carries 5, a change in either writes the
    // names of 2, 1, 5.
    if (!group->parentID)
        collect(*group);
    else
        for (const auto& g : tags.groups)
            if (g->parentID == group->parentID) collect(*g);
    // Sub-groups are taken for categories, and a top-level group other than "Features" goes to
    // "MetaCha". A further top-level group would need its own case here.
    const char* parameter = group->parentID ? "MetaCat" : group->name == "Features" ? "MetaF" : "MetaCha";
    current.list->writePCoreText(parameter, tags.getTagNamesText(ids));
}

// Saves a search for the current preset's tags, limited to the folder shown, and opens it in the
// list. It needs a readable library with a store for saved searches.
void AM_View_PresetInspector::createSearchFromTags()
{
    const CurrentPreset current = currentPreset(presetList());
    if (!current || !current.db || !current.db->impl->savedSearches) return;
    const std::unique_ptr<AM_Presets::PresetMetaData> meta = metaOf(current);
    // Group by group, in the order of the groups' identifiers.
    std::map<std::int64_t, std::vector<std::int64_t>> byGroup;
    // The metadata is keyed by group pointers, whose order carries no meaning, so the tags are
    // sorted by group identifier first. The same preset then gives the same tag order every time.
    if (meta)
        for (const auto& [group, ids] : meta->tagsByGroup)
            if (group) byGroup[group->id].insert(byGroup[group->id].end(), ids.begin(), ids.end());
    auto item = std::make_shared<AM_Presets::SearchItem>();
    for (const auto& [group, ids] : byGroup)
        item->tagsIncluded.insert(item->tagsIncluded.end(), ids.begin(), ids.end());
    ModulePresetList& list = *current.list;
    // At the root, or without a current folder, the search has no path and is not limited to a
    // folder. Otherwise the folder's path with "*" appended also takes in what lies below it.
    if (PresetFolder* shown = list.getCurrentFileFolder(); shown && shown != &list.getRoot())
        item->searchPath = AM_STD::wideToUtf8(shown->getPath()) + "*";
    AM_Presets::SearchList& saved = *current.db->impl->savedSearches;
    // The identifier comes from the store itself and must be set before the item is added.
    item->ID = saved.nextFreeID();
    item->created = static_cast<std::int64_t>(std::time(nullptr));
    // If the store refuses the item, nothing is announced and the list keeps its folder.
    if (!saved.addItem(item)) return;
    // Announced before the lookup below, so the folder tree has had its chance to take in the new
    // search.
    current.db->impl->notifySearchesChanged();
    PresetFolder* found = list.getRoot().visit(
        [&item](const PresetFolder& f)
        {
            const auto* entry = dynamic_cast<const PresetSearchItemFolder*>(&f);
            // Compares the item itself and not its content, so an older search with the same tags
            // is not opened by mistake.
            return entry && entry->getItem() == item;
        });
    // Without a matching folder the search stays saved and the list shows what it did before.
    if (found) list.showFolder(found, true);
}
