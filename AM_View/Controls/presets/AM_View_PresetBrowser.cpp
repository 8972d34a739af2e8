/*
 * Runs the preset browser's panel: it finds the named parts of the skin, sizes up to three
 * weighted columns for them, and keeps the current search, the preset list and the widgets in
 * step. Binding comes first, because the other methods work on the pointers it stores and skip
 * parts that are null. Changes then arrive as messages, menu actions or delegate calls and lead to
 * small update methods; column changes just mark the layout dirty, and the next draw does the
 * moving. The current search is shared by the text field, the tag filter and the search history,
 * and a flag tells whether it was started here or adopted from the folder shown in the list.
 */
#include "AM_View/Controls/presets/AM_View_PresetBrowser.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/presets/AM_View_PresetInspector.h"
#include "AM_View/Controls/presets/AM_View_PresetManager.h"
#include "AM_View/Controls/presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetBrowserOptions.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{
// The order is fixed by index: 0 and 1 are read in draw, 2 to 5 colour state 0 of the update
// indicator and 6 to 9 colour state 1. bindChildren computes these slots, so a name inserted in
// the middle would shift the indicator's colours.
const AM_Name32 kBrowserColours[10] = {AM_Name32("Background"),          AM_Name32("Border"),
                                       AM_Name32("Scan Off:Background"), AM_Name32("Scan Off:Frame"),
                                       AM_Name32("Scan Off:Text"),       AM_Name32("Scan Off:Progress"),
                                       AM_Name32("Scan On :Background"), AM_Name32("Scan On :Frame"),
                                       AM_Name32("Scan On :Text"),       AM_Name32("Scan On :Progress")};
const AM_Name32 kBrowserGraphics[1] = {AM_Name32("Background")};

// Packs four characters into one number with the first in the top byte, so "pbSD" gives
// 0x70625344. The array length of 5 counts the terminator, so a literal of another length doesn't
// compile.
constexpr std::uint32_t browserFourCC(const char (&c)[5])
{
    return static_cast<std::uint32_t>(c[0]) << 24 | static_cast<std::uint32_t>(c[1]) << 16 |
           static_cast<std::uint32_t>(c[2]) << 8 | static_cast<std::uint32_t>(c[3]);
}

// The first part whose name begins with the prefix.
template <class T>
T* findPartByPrefix(AM_ViewControl* from, const char* prefix)
{
    T* found = nullptr;
    const std::size_t n = std::strlen(prefix);
    forEachOfType<AM_ViewControl>(from,
                                  [&](AM_ViewControl* c)
                                  {
                                      // The visit goes on after a match, so the test of found
                                      // keeps the first one. A part with a fitting name but
                                      // another class casts to null and leaves the search open for
                                      // a later one.
                                      if (!found && c->getName() &&
                                          std::strncmp(c->getName(), prefix, n) == 0)
                                          found = dynamic_cast<T*>(c);
                                  });
    return found;
}

// The part of that name and class from the browser on: itself, its descendants, then its
// following siblings and theirs.
template <class T>
T* findPart(AM_ViewControl* from, const char* name)
{
    // Stays null when no part has both the name and the class T. Skins may leave parts out, so
    // callers check the result.
    T* found = nullptr;
    forEachOfType<AM_ViewControl>(from,
                                  [&](AM_ViewControl* c)
                                  {
                                      if (!found && c->getName() && std::strcmp(c->getName(), name) == 0)
                                          found = dynamic_cast<T*>(c);
                                  });
    return found;
}

// Writes the button's own on or off value into its parameter 0 and redraws it. A null button is
// ignored, so callers can pass parts that the skin lacks.
void setButtonOn(AM_View_Button* b, bool on)
{
    if (!b) return;
    const float v = on ? b->getOnValue() : b->getOffValue();
    b->setParameterValue(0, &v);
    b->invalidate();
}

// Folder paths of the tree use backslashes; the label and the path menu show them as the
// file-system paths of this platform, with "/" for the top folder.
std::string shownPath(const std::u16string& treePath)
{
    // Replacing after the conversion works byte by byte, because in UTF-8 a backslash byte doesn't
    // occur inside a longer character. "\Bass\Deep" becomes "/Bass/Deep".
    std::string out = AM_STD::wideToUtf8(treePath);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out.empty() ? std::string("/") : out;
}
} // namespace

AM_View_PresetBrowser::AM_View_PresetBrowser(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The counts 10 and 1 have to match the lengths of the two name arrays, and the loop below
    // runs over the same ten colours.
    declareResources(0, 0, nullptr, 0, nullptr, 10, kBrowserColours, 1, kBrowserGraphics, false);
    setDefaultName(getObjectId());
    // The editor's timer moves the update indicator's progress bar.
    setTimerActive(true);
    if (viewMan)
        for (std::int32_t i = 0; i < 10; ++i)
        {
            // Each slot looks for a colour with its own name after "default", such as
            // "defaultBorder". A slot without such a colour keeps what it had.
            const std::string defaultName = std::string("default") + kBrowserColours[i].c_str();
            if (AM_Colour* c = viewMan->findColour(defaultName.c_str())) setColour(c, i);
        }
}

// Fills four consecutive records and returns that number, so the caller's array needs room for at
// least four. A property added here has to raise the returned count too.
std::int32_t AM_View_PresetBrowser::describeProperties(AM_View_Property* records)
{
    records[0] = integerProperty("columns", &columns, nullptr, 0.0f, 99.0f, 1.0f);
    records[1] = floatProperty("spacing", &spacing, 0.0f, 99.0f, 0.0f, 1.0f);
    records[2] = floatProperty("margin H", &marginH, 0.0f, 99.0f, 0.0f, 1.0f);
    records[3] = floatProperty("margin V", &marginV, 0.0f, 99.0f, 0.0f, 1.0f);
    return 4;
}

// Looks the list up anew on each call instead of keeping a pointer, and gives null without a view
// manager, an interface or the list. Callers have to check for null.
ModulePresetList* AM_View_PresetBrowser::presetList() const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findModulePresetList("Presets") : nullptr;
}

// Without a list this is false, so the layout then leaves out the inspector column.
bool AM_View_PresetBrowser::showsInfo() const
{
    ModulePresetList* list = presetList();
    return list && list->getOptions()[PresetBrowserPrefs::kShowPresetInspector].get();
}

bool AM_View_PresetBrowser::libraryUsable() const
{
    ModulePresetList* list = presetList();
    return list && list->getDatabase(0);
}

// Runs when the skin is set up and again on each draw in edit mode, so its steps have to bear
// repeating. The pointers are overwritten even with null, which drops parts that have been removed
// or renamed since the last run.
void AM_View_PresetBrowser::bindChildren()
{
    managerStack = findPart<AM_Layout::Stack>(this, "_PresetManagerStack");
    selectorStack = findPart<AM_Layout::Stack>(this, "_PresetSelectorStack");
    inspectorStack = findPart<AM_Layout::Stack>(this, "_PresetInspectorStack");
    managerFrameStack = findPart<AM_Layout::Stack>(this, "_PresetManagerFrameStack");
    tagFilterFrameStack = findPart<AM_Layout::Stack>(this, "_TagFilterFrameStack");
    displayRootStack = findPart<AM_Layout::Stack>(this, "_DisplayRootStack");
    directoryButton = findPart<AM_View_Button>(this, "_DirectoryButton");
    searchButton = findPart<AM_View_Button>(this, "_SearchButton");
    viewMenuButtonPS = findPart<AM_View_Button>(this, "_ViewMenuButtonPS");
    viewMenuButtonPI = findPart<AM_View_Button>(this, "_ViewMenuButtonPI");
    manager = findPart<AM_View_PresetManager>(this, "_PresetManagerView");
    // Matched by the beginning of the name, unlike the other parts, so a name that continues after
    // "_TagFilterView" is found as well.
    tagFilter = findPartByPrefix<AM_View_TagFilter>(this, "_TagFilterView");
    selector = findPart<AM_View_PresetSelector>(this, "_PresetSelectorView");
    inspector = findPart<AM_View_PresetInspector>(this, "_PresetInspectorView");
    // Found as the skin names them; their actions come from the skin, not from here.
    showEmptyFoldersButton = findPart<AM_View_Button>(this, "_ShowEmptyFoldersButton");
    folderUpButton = findPart<AM_View_Button>(this, "_FolderUpButton");
    clearFolderButton = findPart<AM_View_Button>(this, "_ClearFolderButton");
    showJunkButton = findPart<AM_View_Button>(this, "_ShowJunkButton");
    showTagInspectorButton = findPart<AM_View_Button>(this, "_ShowTagInspectorButton");
    restoreButton = findPart<AM_View_Button>(this, "_RestoreButton");
    restoreLabel = findPart<AM_View_Label>(this, "_RestoreLabel");
    displayPathLabel = findPart<AM_View_Label>(this, "_DisplayPathLabel");
    searchInput = findPart<AM_View_TextInput>(this, "_SearchTextInput");
    indicator = findPart<AM_StateButton::Control>(this, "_DatabaseUpdateIndicator");

    if (directoryButton) directoryButton->configure(browserFourCC("pbSD"), "DIRECTORY", false);
    if (searchButton) searchButton->configure(browserFourCC("pbSS"), "SEARCH", false);
    if (restoreButton) restoreButton->configure(browserFourCC("resP"), "RESTORE", false);
    for (AM_View_Button* b : {viewMenuButtonPS, viewMenuButtonPI})
        if (b) b->setMenuDelegate(this);
    if (manager)
    {
        manager->setListName("Presets");
        manager->bindPresetList();
        manager->setDoubleClickSetsRoot(true);
        // The tree takes the height its column leaves, where it sits in a layout.
        if (auto* resizable = dynamic_cast<AM_Layout::ResizeSetable*>(static_cast<AM_ViewControl*>(manager)))
            resizable->setResizeTypeV(AM_Layout::ResizePolicy::kFlexible);
        manager->invalidate();
    }
    if (tagFilter) tagFilter->setDelegate(this);
    // The callback captures this, so it must not run after the browser is gone. textEditEnded
    // compares the sender with searchInput, so a field that is no longer the bound one has no
    // effect.
    if (searchInput)
        searchInput->setCommitCallback([this](AM_View_TextInput& input, const std::string& text,
                                              bool cancelled) { textEditEnded(input, text, cancelled); });
    ModulePresetList* list = presetList();
    // A first setting that holds for skins without an indicator. With an indicator and a library,
    // the status below decides again.
    if (searchInput) searchInput->setEnabled(libraryUsable());
    if (indicator)
    {
        indicator->setProgressDelegate(this);
        indicator->setNumStates(2);
        // A state index beyond the two states set up here goes back to 0, so the current state has
        // an entry.
        if (indicator->getCurrentState() > 1) indicator->setCurrentState(0);
        // Colour k of state s sits in slot 2 + 4 * s + k: state 1 with k = 2 takes slot 8, "Scan
        // On :Text".
        for (std::int32_t s = 0; s < 2; ++s)
            if (AM_StateButton::State* state = indicator->getState(s))
                for (std::int32_t k = 0; k < AM_StateButton::State::kNumColours; ++k)
                    state->colours[static_cast<std::size_t>(k)] = getColour(2 + 4 * s + k);
        // The library's present state, as its next announcement would show it.
        if (list && list->getLibrary() && list->getLibrary()->impl)
        {
            // Has to agree with the library messages in receiveMessage, so that a browser opened
            // in the middle of a scan looks like one that was told of it. The difference from
            // kStatusRescanning stands for the argument of kMsg_LibraryBusy: rescanning itself
            // gives 0, and a difference of 2 shows "wait". Other states count as a plain scan.
            const std::int32_t status = list->getLibrary()->impl->status();
            if (status == AM_Presets::kStatusReady)
                setIndicator("ready", 0, true);
            else if (status == AM_Presets::kStatusFullScan)
                setIndicator("refresh", 1, false);
            else if (status == AM_Presets::kStatusRescanning || status == AM_Presets::kStatusFoldersWalked ||
                     status == AM_Presets::kStatusLockedElsewhere)
                setScanState(status - AM_Presets::kStatusRescanning);
            else
                setScanState(1);
        }
    }
    // These updates come after the lookups because they read the new pointers. updateColumns also
    // marks the layout dirty, so newly bound stacks are placed on the next draw.
    updateTagInspectorButton();
    updateColumns();
    updateJunkButton();
    updateDisplayPath();
    updateRestoreLabel();
}

// Rebuilds the list of weights and stacks from the current mode and options without moving
// anything; layoutColumns does that on the next draw.
void AM_View_PresetBrowser::updateColumns()
{
    columnStacks.clear();
    const bool info = showsInfo();
    // The folder column takes one unit, the inspector one if shown, and the selector the rest.
    // With columns = 4 the weights are 1, 2, 1 with the inspector and 1, 3, 0 without, so their
    // sum stays 4 and the unit width doesn't change.
    const std::int32_t selectorColumns = info ? columns - 2 : columns - 1;
    setButtonOn(searchButton, searchMode);
    setButtonOn(directoryButton, directoryMode);
    // The tag filter and the folder tree take turns: search mode shows the first frame, directory
    // mode the second.
    if (tagFilterFrameStack) tagFilterFrameStack->shown = searchMode;
    if (managerFrameStack) managerFrameStack->shown = directoryMode;
    if (managerStack) columnStacks.emplace_back(1, managerStack);
    if (selectorStack) columnStacks.emplace_back(selectorColumns, selectorStack);
    // A hidden inspector stays in the list with weight 0, because layoutColumns has to come across
    // it to switch it off.
    if (inspectorStack) columnStacks.emplace_back(info ? 1 : 0, inspectorStack);
    // The selector gets as many inner columns as it has units of width. Counts below 1 are not
    // passed on, as such a column is hidden anyway, and an unchanged count is not set again.
    if (selector && selectorColumns >= 1 && selector->getColumns() != selectorColumns)
        selector->setColumns(selectorColumns);
    updateViewMenuButtons();
    layoutDirty = true;
    invalidate();
}

void AM_View_PresetBrowser::layoutColumns()
{
    const AM_Rect b = bounds;
    // Cleared here already, so that the early return for an empty sum doesn't leave the layout
    // marked dirty and run again on each draw.
    layoutDirty = false;
    // The height is rounded to whole rows. With height 490, marginV 4 and rowUnit 20, 482 / 20 =
    // 24.1 becomes 24 rows, or 480.
    const float innerHeight = std::round((b.height - 2.0f * marginV) / rowUnit) * rowUnit;
    std::int32_t sum = 0;
    for (const auto& [weight, stack] : columnStacks)
        sum += weight;
    // No stacks, or weights that add up to nothing, leave no unit to compute; going on would
    // divide by zero.
    if (sum <= 0) return;
    // Takes off both side margins and the gaps between units, then shares out the rest. With width
    // 1000, marginH 5, spacing 10 and sum 4 this is (1000 - 40) / 4 = 240.
    const float unit =
        (b.width - (static_cast<float>(sum - 1) * spacing + 2.0f * marginH)) / static_cast<float>(sum);
    float left = b.x + marginH;
    for (const auto& [weight, stack] : columnStacks)
    {
        // A column without weight is hidden and takes up neither width nor a gap, so the next one
        // starts where it would have stood.
        if (weight <= 0)
        {
            stack->shown = false;
            continue;
        }
        stack->shown = true;
        // Marked even if the size stays the same, since updateColumns can show or hide frames
        // while the widths don't change.
        stack->needsLayout = true;
        AM_Layout::Base::invalidateAll(stack);
        // A column of several units also covers the gaps between them. With unit 240 and spacing
        // 10, weight 2 gives 490; the columns of weights 1, 2, 1 then start at 5, 255 and 755, and
        // the last ends at 995, one margin short of 1000.
        const float width =
            std::floor(static_cast<float>(weight - 1) * spacing + static_cast<float>(weight) * unit);
        const AM_Rect& at = stack->getBounds();
        // moveBy takes an offset, so the target is given relative to where the stack is now. A
        // second layout with the same sizes asks for a move of zero.
        stack->moveBy(left - at.x, b.y + marginV - at.y, false, false);
        stack->setLayoutSize(width, innerHeight);
        left += width + spacing;
    }
    // Cleared again, so that a mark set while the stacks were being moved doesn't bring on another
    // layout in the next draw.
    layoutDirty = false;
}

// Needed after a frame inside the folder column is shown or hidden, since the column's own size
// may not change then.
void AM_View_PresetBrowser::markManagerLayout()
{
    if (!managerStack) return;
    managerStack->needsLayout = true;
    AM_Layout::Base::invalidateAll(managerStack);
}

void AM_View_PresetBrowser::setMode(bool directory)
{
    // Search mode always shows a search folder: an empty search when there is none.
    if (!directory && !currentSearch) startSearch("", {}, {});
    // The two flags are kept opposite and are set before the calls below, which read them:
    // updateColumns for frames and buttons, updateSearchText for how the search is described.
    directoryMode = directory;
    searchMode = !directory;
    updateColumns();
    markManagerLayout();
    updateSearchText();
}

void AM_View_PresetBrowser::setIndicator(const char* text, std::int32_t state, bool searchEnabled)
{
    // Comes before the check for the indicator, so a skin without one still has its search field
    // enabled and disabled as the library changes.
    if (searchInput) searchInput->setEnabled(searchEnabled);
    if (!indicator) return;
    indicator->setText(text);
    indicator->setCurrentState(state);
    indicator->invalidate();
}

// Both texts use state 1 and close the search field; 2 gives "wait", other values "scan".
void AM_View_PresetBrowser::setScanState(std::int32_t value)
{
    setIndicator(value == 2 ? "wait" : "scan", 1, false);
}

// Gives a fraction of the bar: 0 without a list, and 1, a full bar, when there is a list but no
// database to ask.
float AM_View_PresetBrowser::getProgress(AM_ViewControl*)
{
    ModulePresetList* list = presetList();
    if (!list) return 0.0f;
    AM_Presets::Database* db = list->getDatabase(0);
    return db && db->impl ? db->impl->scanProgress() : 1.0f;
}

void AM_View_PresetBrowser::timerTick()
{
    if (!indicator) return;
    // Compares whole pixels, so small progress doesn't redraw. On a bar 200 wide, 0.503 and 0.504
    // both give 100 and nothing happens; 0.506 gives 101 and redraws. A NaN on either side counts
    // as a change.
    const float pixels = std::floor(getProgress(indicator) * indicator->getBounds().width);
    if (pixels == lastProgressPixels && !std::isnan(pixels) && !std::isnan(lastProgressPixels)) return;
    lastProgressPixels = pixels;
    indicator->invalidate();
}

// Callers that replace an adopted search clear adoptedSearch themselves; this method leaves the
// flag alone. Without a database or a history it changes nothing, and currentSearch stays as it
// was.
void AM_View_PresetBrowser::startSearch(const std::string& text, const std::vector<std::int64_t>& tags,
                                        const std::vector<std::int64_t>& groups)
{
    // While this is raised, clearSearch does nothing. Adding the item or showing its folder can
    // lead to messages that end in clearSearch, which would delete the search being started. Being
    // a counter, it also holds when calls nest.
    ++searchBusy;
    ModulePresetList* list = presetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    // A new search carries no path: it searches the whole library.
    if (db && db->impl && db->impl->searchHistory)
        if (std::shared_ptr<AM_Presets::SearchItem> item =
                db->impl->searchHistory->addNewItem(text, tags, groups))
        {
            // Set before the folder is shown, so that adoptShownSearch recognises the folder's
            // item as the current search and doesn't mark it as adopted.
            currentSearch = item;
            // The folder is found by the identity of its item, not by its text, so two searches
            // with the same words aren't mixed up. If there is no such folder, the search is
            // current but the list stays where it is.
            PresetFolder* shown = list->getRoot().visit(
                [&](const PresetFolder& f)
                {
                    const auto* search = dynamic_cast<const PresetSearchItemFolder*>(&f);
                    return search && search->getItem() == currentSearch;
                });
            if (shown) list->showFolder(shown, true);
        }
    --searchBusy;
}

void AM_View_PresetBrowser::reselectSearch()
{
    ModulePresetList* list = presetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    if (!db || !db->impl || !db->impl->searchHistory || !currentSearch) return;
    // The history gets the edited item first, before the list is asked to select again; the other
    // way round the list could still work from the old search.
    db->impl->searchHistory->updateItem(currentSearch);
    list->selectDefaultFolder(true);
}

// Called by the tag filter. There are three cases: no search yet starts one, an adopted search is
// replaced by a new one, and the browser's own search is edited in place.
void AM_View_PresetBrowser::selectionChanged(const std::vector<std::int64_t>& tags,
                                             const std::vector<std::int64_t>& groups)
{
    if (!currentSearch)
    {
        startSearch("", tags, groups);
        return;
    }
    if (adoptedSearch)
    {
        // The adopted search stays as it was; the change makes a new one.
        adoptedSearch = false;
        // A copy, because startSearch takes the text by reference and lets go of the item that
        // holds it when it sets the new one.
        const std::string text = currentSearch->userInput;
        startSearch(text, tags, groups);
        return;
    }
    // The picked tags replace the search's; its text stays as it was.
    currentSearch->tagsIncluded = tags;
    currentSearch->allInGroup = groups;
    reselectSearch();
}

void AM_View_PresetBrowser::textEditEnded(AM_View_TextInput& input, const std::string& text, bool cancelled)
{
    if (&input != searchInput) return;
    // Stands for both lists outside search mode, where the typed search carries no picked tags. It
    // is static, so the references below stay good for the whole call.
    static const std::vector<std::int64_t> none;
    const bool withTags = tagFilter && searchMode;
    const std::vector<std::int64_t>& tags = withTags ? tagFilter->getSelectedTags() : none;
    const std::vector<std::int64_t>& groups = withTags ? tagFilter->getSelectedCategories() : none;
    if (!currentSearch)
    {
        if (cancelled && (!tagFilter || tagFilter->getSelectedTags().empty() ||
                          tagFilter->getSelectedCategories().empty()))
            return;
        startSearch(text, tags, groups);
    }
    else if (adoptedSearch)
    {
        adoptedSearch = false;
        startSearch(text, tags, groups);
    }
    else if (ModulePresetList* list = presetList(); list && list->getDatabase(0))
    {
        AM_Presets::Database* db = list->getDatabase(0);
        if (db->impl && db->impl->searchHistory)
            db->impl->searchHistory->updateFromInput(currentSearch, text, tags, groups);
        list->selectDefaultFolder(true);
    }
    // The field and the filter are set from the search as it is now, not from the arguments, since
    // updateFromInput is handed the search itself and decides what goes into it.
    updateSearchText();
    if (tagFilter && currentSearch)
        tagFilter->setSelection(currentSearch->tagsIncluded, currentSearch->allInGroup);
}

void AM_View_PresetBrowser::clearSearch()
{
    // While startSearch is at work the call has no effect. adoptShownSearch then goes on with
    // currentSearch still set and finds out by comparing that the folder shown is its own.
    if (searchBusy > 0) return;
    ModulePresetList* list = presetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    // The item is deleted from the history while currentSearch still holds it, as its ID is
    // needed; the reference is dropped afterwards.
    if (currentSearch && db && db->impl && db->impl->searchHistory)
        db->impl->searchHistory->deleteItem(currentSearch->ID);
    currentSearch.reset();
    adoptedSearch = false;
    if (tagFilter) tagFilter->setSelection({}, {});
    if (searchInput) searchInput->setText("");
}

void AM_View_PresetBrowser::onSearchesChanged(const std::string& listKey)
{
    ModulePresetList* list = presetList();
    // Messages about another list are ignored by key. libraryUsable has made sure that database 0
    // is there, so db is used below without a check of its own.
    if (!currentSearch || !list || listKey != list->getKey() || !libraryUsable()) return;
    AM_Presets::Database* db = list->getDatabase(0);
    if (!db->impl || !db->impl->searchHistory) return;
    const auto& items = db->impl->searchHistory->items;
    const std::int64_t id = currentSearch->ID;
    // Compared by ID and not by pointer, so a rebuilt list with new objects for the same searches
    // keeps the current one. An empty history has no match either and clears the search.
    if (std::none_of(items.begin(), items.end(), [id](const auto& item) { return item && item->ID == id; }))
        clearSearch();
}

void AM_View_PresetBrowser::adoptShownSearch(const std::string& listKey)
{
    // Comes first, so that showing an ordinary folder ends the current search as well.
    clearSearch();
    ModulePresetList* list = presetList();
    if (!list || listKey != list->getKey()) return;
    const auto* folder = dynamic_cast<const PresetSearchItemFolder*>(list->getCurrentFileFolder());
    if (!folder || !folder->getItem() || folder->getItem() == currentSearch) return;
    // A reference of its own keeps the item alive through the calls below, whatever becomes of the
    // folder.
    const std::shared_ptr<AM_Presets::SearchItem> shown = folder->getItem();
    AM_Presets::Database* db = list->getDatabase(0);
    if (tagFilter)
    {
        // At least one of the two lists has an entry here. So if allInGroup is empty, tagsIncluded
        // is not, and front() below has something to return.
        if (db && db->impl && (!shown->tagsIncluded.empty() || !shown->allInGroup.empty()))
        {
            // The category the search picks from: the group holding its first tag, or the
            // group it takes whole.
            const AM_Tags::Description& tags = db->impl->tagsDescription();
            const AM_Tags::TagGroup* categories = tags.findGroupByName("Categories");
            const AM_Tags::TagGroup* show = nullptr;
            // With allInGroup {7} the subgroup with id 7 is picked; with no groups and
            // tagsIncluded {3, 9}, the first subgroup that holds tag 3. Later tags don't affect
            // the choice.
            if (categories)
                for (const AM_Tags::TagGroup* g : tags.getSubGroups(*categories))
                    if (shown->allInGroup.empty() ? g->holds(shown->tagsIncluded.front())
                                                  : g->id == shown->allInGroup.front())
                    {
                        show = g;
                        break;
                    }
            if (show && viewMan)
                if (AM_ViewControl* root = viewMan->getRootControl())
                {
                    // The message carries the address of this local copy, which lasts until the
                    // end of the block, so a receiver must not keep the pointer.
                    std::string key = list->getKey();
                    root->notifyBoss(kMsgToAll, kMsg_ShowTagGroup, static_cast<std::int32_t>(show->id), &key);
                }
        }
        // Follows the group message, so that the filter is told of the category before the tags
        // within it are marked.
        tagFilter->setSelection(shown->tagsIncluded, shown->allInGroup);
    }
    // Has to be set before updateSearchText, which returns at once without a current search.
    currentSearch = shown;
    adoptedSearch = true;
    updateSearchText();
}

void AM_View_PresetBrowser::updateSearchText()
{
    ModulePresetList* list = presetList();
    // Without a current search the text is left as it is; emptying the field is up to clearSearch.
    if (!searchInput || !currentSearch || !list) return;
    AM_Presets::Database* db = list->getDatabase(0);
    if (!db || !db->impl) return;
    // In search mode the tag filter shows the tags; the text is what was typed.
    searchInput->setText(currentSearch->describe(db->impl->tagsDescription(), !searchMode));
}

void AM_View_PresetBrowser::updateDisplayPath()
{
    ModulePresetList* list = presetList();
    if (!list || !displayPathLabel) return;
    if (displayRootStack)
    {
        const PresetFolder* root = list->getShownFolder();
        // The path row is hidden when the tree already starts at the list's own root. With no
        // shown folder it stays visible.
        const bool shown = !root || root != &list->getRoot();
        // Laid out again just when the row appears or disappears, since this method runs on each
        // refresh of the list.
        if (shown != displayRootStack->shown)
        {
            displayRootStack->shown = shown;
            markManagerLayout();
            invalidate();
        }
    }
    std::string text = shownPath(list->getDisplayRootPath());
    if (text.size() > 255) text.resize(255);
    AM_ViewControl::setLabelText(displayPathLabel, text.c_str());
}

void AM_View_PresetBrowser::updateViewMenuButtons()
{
    // Acts only if the skin has both buttons. A skin with one of them keeps it as it is; otherwise
    // it could lose its sole view menu.
    if (!viewMenuButtonPS || !viewMenuButtonPI) return;
    const bool info = showsInfo();
    // The view menu sits on the rightmost column shown.
    viewMenuButtonPS->setVisibleInLayers(!info, 0xFFFFFFFFu, false);
    viewMenuButtonPI->setVisibleInLayers(info, 0xFFFFFFFFu, false);
}

void AM_View_PresetBrowser::updateJunkButton()
{
    ModulePresetList* list = presetList();
    // The button works the other way round: it is on while junk is hidden.
    if (showJunkButton && list) setButtonOn(showJunkButton, !list->showJunk());
}

void AM_View_PresetBrowser::updateTagInspectorButton()
{
    ModulePresetList* list = presetList();
    if (showTagInspectorButton && list) setButtonOn(showTagInspectorButton, list->getShowTagInspector());
}

// Turns a path from the menu back into a folder. An empty path and a single backslash both mean
// the root; without a list the result is null.
PresetFolder* AM_View_PresetBrowser::folderOfMenuPath(const std::u16string& path) const
{
    ModulePresetList* list = presetList();
    if (!list) return nullptr;
    if (path.empty() || path == u"\\") return &list->getRoot();
    return list->folderAt(path);
}

// Walks from the display root up to the top with one entry per level. "\Bass\Deep" gives "Deep",
// "Bass" and "/", each of which makes its folder the new display root.
bool AM_View_PresetBrowser::buildPathMenu(AM_Menu::Menu& menu)
{
    ModulePresetList* list = presetList();
    if (!list) return false;
    std::u16string path = list->getDisplayRootPath();
    // The top folder may come as an empty path. As a backslash it passes the loop's test, and the
    // menu has at least its "/" entry.
    if (path.empty()) path = u"\\";
    while (!path.empty())
    {
        const std::size_t cut = path.find_last_of(u'\\');
        const bool top = path == u"\\";
        // For a path without a backslash, cut is npos and cut + 1 wraps round to 0, so the whole
        // path is taken as the name.
        const std::string text = top ? std::string("/") : AM_STD::wideToUtf8(path.substr(cut + 1));
        // The path is captured by value because the loop goes on to change it. The list and the
        // folder are looked up when the entry is picked, and if the folder is gone by then nothing
        // happens.
        menu.addAction(text, true,
                       [this, path]
                       {
                           if (ModulePresetList* l = presetList())
                               if (PresetFolder* folder = folderOfMenuPath(path))
                                   l->setDisplayRootFolder(folder);
                       });
        if (top) break;
        // A cut at 0 means a folder directly under the top, so the next step is the top itself; a
        // path without a backslash goes there too. This is how the loop reaches its break.
        path = cut == 0 || cut == std::u16string::npos ? std::u16string(u"\\") : path.substr(0, cut);
    }
    return true;
}

bool AM_View_PresetBrowser::showPathMenu(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    AM_Menu::Menu menu(viewMan);
    if (!buildPathMenu(menu)) return false;
    viewMan->showMenuAt(point, modifiers, menu);
    return true;
}

bool AM_View_PresetBrowser::buildViewMenu(AM_Menu::Menu& menu)
{
    ModulePresetList* list = presetList();
    if (!list) return false;
    const bool info = showsInfo();
    AM_Menu::Action* showInfo =
        menu.addAction("Show Preset Info",
                       [this]
                       {
                           if (ModulePresetList* l = presetList())
                           {
                               // The option is taken by reference, so set changes the list's own
                               // value. updateColumns then reads it back through showsInfo and has
                               // to come second.
                               auto& option = l->getOptions()[PresetBrowserPrefs::kShowPresetInspector];
                               option.set(!option.get());
                               updateColumns();
                           }
                       });
    showInfo->setChecked(info);
    AM_Presets::Database* db = list->getDatabase(0);
    // With fewer than two tag groups the entry is left out altogether. While the inspector is
    // hidden it is there but disabled, as the tags belong to that column.
    if (db && db->impl && db->impl->tagsDescription().groups.size() >= 2)
    {
        AM_Menu::Action* showTags = menu.addAction("Show Tags In Preset Info",
                                                   [this]
                                                   {
                                                       if (ModulePresetList* l = presetList())
                                                       {
                                                           l->toggleShowTagInspector();
                                                           updateColumns();
                                                       }
                                                   });
        showTags->setChecked(list->getShowTagInspector());
        showTags->setEnabled(info);
    }
    return true;
}

// Serves both view menu buttons, so the asking control is not looked at. result is set only after
// a menu has been shown; on a false return it is untouched.
bool AM_View_PresetBrowser::menuRequested(bool& result, AM_ViewControl*, const vec2& position,
                                          std::uint32_t modifiers)
{
    if (!viewMan) return false;
    AM_Menu::Menu menu(viewMan);
    if (!buildViewMenu(menu)) return false;
    viewMan->showMenuAt(position, modifiers, menu);
    result = true;
    return true;
}

bool AM_View_PresetBrowser::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (!displayPathLabel) return false;
    const AM_Rect& r = displayPathLabel->getBounds();
    // The four edges of the label count as inside.
    if (point.x < r.x || point.x > r.x + r.width || point.y < r.y || point.y > r.y + r.height) return false;
    // Compares the whole modifier value, so the secondary click together with another modifier is
    // handled like a plain click below.
    if (modifiers == AM_Modifier::Secondary) return showPathMenu(point, modifiers);
    if (ModulePresetList* list = presetList())
    {
        PresetFolder* root = list->getShownFolder();
        // A plain click on the path goes back to the folder the tree starts from, unless the list
        // is there already. The click still counts as not taken, since the method returns false.
        if (root && root != list->getCurrentFileFolder()) list->showFolder(root, true);
    }
    return false;
}

bool AM_View_PresetBrowser::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    // Just the top-level call opens and runs the menu. The base class is passed false so that it
    // adds its entries to this menu; in a nested call the outermost caller runs it.
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    if (topLevel) return vm.runMenu(0);
    return true;
}

void AM_View_PresetBrowser::updateRestoreLabel()
{
    ModulePresetList* list = presetList();
    // Without a revert point the label keeps its last text.
    if (!restoreLabel || !list || !list->getRevertPoint()) return;
    AM_ViewControl::setLabelText(restoreLabel, list->getRevertPoint()->presetName.c_str());
}

void AM_View_PresetBrowser::visibilitySet(bool visible)
{
    // Showing the browser remembers the preset current then, for "RESTORE"; hiding it
    // forgets that.
    if (visible != wasVisible)
        if (ModulePresetList* list = presetList())
        {
            if (visible)
            {
                list->takeRevertPoint();
                updateRestoreLabel();
            }
            else
                list->dropRevertPoint();
        }
    wasVisible = visible;
}

// Messages go on to the base class after the switch whether or not they were handled here, so a
// case has to end with break and not return.
std::int32_t AM_View_PresetBrowser::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                   std::int32_t argument, void* data)
{
    switch (message)
    {
    case kMsg_LayerChanged:
        updateViewMenuButtons();
        updateSearchText();
        break;
    // The parts can be looked up once the skin has been set up; until then the pointers have
    // nothing to refer to.
    case kMsg_SkinSetUp:
        bindChildren();
        break;
    case kMsg_PresetChanged:
        updateRestoreLabel();
        break;
    case kMsg_PresetListRefreshed:
    case kMsg_PresetListRootChanged:
        updateDisplayPath();
        updateJunkButton();
        break;
    case kMsg_FoldersChanged:
        // The library's contents changed outside this editor's own edits (a sound set was
        // installed): the list reads the library again if it changed, and the browser's
        // path and buttons follow.
        if (ModulePresetList* list = presetList()) list->updateFolderList();
        updateDisplayPath();
        updateJunkButton();
        break;
    case kMsg_SearchListsRebuilt:
        // For this message and kMsg_ShownFolderChanged, data points to the key of the list
        // concerned as a std::string. Without it the message is ignored.
        if (data) onSearchesChanged(*static_cast<const std::string*>(data));
        break;
    case kMsg_SearchEndReached:
        clearSearch();
        break;
    case kMsg_ShownFolderChanged:
        if (data) adoptShownSearch(*static_cast<const std::string*>(data));
        break;
    case kMsg_TagInspectorToggled:
        updateTagInspectorButton();
        break;
    case kMsg_TwoLevelVisibility:
        // While the tagger is open, saves go where the preset is and make no generations.
        if (ModulePresetList* list = presetList())
            list->saveOutsideUserAllowed = list->generationalSaveSuppressed = argument != 0;
        break;
    case kMsg_BrowserRestore:
        if (ModulePresetList* list = presetList()) list->revertToRevertPoint();
        break;
    case kMsg_LibraryReady:
        setIndicator("ready", 0, true);
        break;
    case kMsg_LibraryBusy:
        setScanState(argument);
        break;
    case kMsg_LibraryFullScan:
        setIndicator("refresh", 1, false);
        break;
    case kMsg_DirectoryMode:
        setMode(true);
        break;
    case kMsg_SearchMode:
        setMode(false);
        break;
    case kMsg_AskSearchMode:
        setMode(false);
        // Differs from kMsg_SearchMode here: the search shown counts as the browser's own, so the
        // next change edits it instead of starting a new one.
        adoptedSearch = false;
        break;
    default:
        break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void AM_View_PresetBrowser::draw(AM_Context& context)
{
    // In edit mode parts may have been added or renamed: they are found again.
    if (isEditMode()) bindChildren();
    // Runs before painting and after bindChildren, which may just have replaced the stacks. In
    // edit mode the layout is done on each draw.
    if (layoutDirty || isEditMode()) layoutColumns();
    if (AM_Graphic* graphic = getGraphic(0))
        graphic->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Painted over the graphic, so an opaque background colour hides it; the border comes last and
    // stays on top of both.
    if (AM_Colour* back = getColour(0))
    {
        context.setColour(back);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(1))
    {
        context.setColour(border);
        context.strokeRect(bounds, 2.0f);
    }
}
