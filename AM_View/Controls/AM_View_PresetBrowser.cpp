/*
 * Runs the frame around the preset library: it finds its named parts once a skin has loaded,
 * shares its width among weighted columns, and carries searches between the text field, the tag
 * filter and the library's search history. Messages drive it: they bind the parts, switch between
 * directory and search mode, and set the scan indicator. A mode change only rebuilds the column
 * list and sets layoutDirty; positions are worked out in the next draw. currentSearch is the state
 * the search methods share: while it is null an edit or tag choice creates an item, and later ones
 * change that same item.
 */
#include "AM_View/Controls/AM_View_PresetBrowser.h"

#include <cmath>
#include <cstring>
#include <string>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_ControlTreeVisit.h"
#include "AM_View/AM_NameField.h"
#include "AM_View/AM_Shape.h"
#include "AM_View/AM_ViewEffect.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_LayoutStack.h"
#include "AM_View/Controls/AM_View_Button.h"
#include "AM_View/Controls/AM_View_Label.h"
#include "AM_View/Controls/AM_View_PresetSelector.h"
#include "AM_View/Controls/AM_View_StateButton.h"
#include "AM_View/Controls/AM_View_TextInput.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_PresetBrowserOptions.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchList.h"

namespace
{
// Read by index, so the order matters: draw takes 0 and 1, and bindChildren takes 2 + 4 * s + k
// for indicator state s. State 1 with k = 2 gives 8, "Scan On :Text".
const AM_Name32 kBrowserColours[10] = {
    AM_Name32("Background"),          AM_Name32("Border"),          AM_Name32("Scan Off:Background"),
    AM_Name32("Scan Off:Frame"),      AM_Name32("Scan Off:Text"),   AM_Name32("Scan Off:Progress"),
    AM_Name32("Scan On :Background"), AM_Name32("Scan On :Frame"),  AM_Name32("Scan On :Text"),
    AM_Name32("Scan On :Progress")};
const AM_Name32 kBrowserGraphics[1] = {AM_Name32("Background")};

// Packs four characters with the first in the top byte, so "pbSD" gives 0x70625344. The parameter
// is an array of five to count the terminator; a literal of another length does not compile.
constexpr std::uint32_t browserFourCC(const char (&c)[5])
{
    return static_cast<std::uint32_t>(c[0]) << 24 | static_cast<std::uint32_t>(c[1]) << 16 |
           static_cast<std::uint32_t>(c[2]) << 8 | static_cast<std::uint32_t>(c[3]);
}

// The first part whose name begins with the prefix.
template <class T> T* findPartByPrefix(AM_ViewControl* from, const char* prefix)
{
    T* found = nullptr;
    const std::size_t n = std::strlen(prefix);
    forEachOfType<AM_ViewControl>(from, [&](AM_ViewControl* c) {
        // A control whose name fits but whose class does not casts to null, so the walk goes on
        // and a later match can still be taken. Once found is set, later controls are passed over.
        if (!found && c->getName() && std::strncmp(c->getName(), prefix, n) == 0) found = dynamic_cast<T*>(c);
    });
    return found;
}

// The part of that name and class from the browser on: itself, its descendants, then its
// following siblings and theirs.
template <class T> T* findPart(AM_ViewControl* from, const char* name)
{
    T* found = nullptr;
    forEachOfType<AM_ViewControl>(from, [&](AM_ViewControl* c) {
        if (!found && c->getName() && std::strcmp(c->getName(), name) == 0) found = dynamic_cast<T*>(c);
    });
    return found;
}

// Sends the button its own on or off value as parameter 0, since those values need not be 1 and 0.
// A missing button is accepted because a skin may lack it.
void setButtonOn(AM_View_Button* b, bool on)
{
    if (!b) return;
    const float v = on ? b->getOnValue() : b->getOffValue();
    b->setParameterValue(0, &v);
    b->invalidate();
}
} // namespace

AM_View_PresetBrowser::AM_View_PresetBrowser(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
{
    declareResources(0, 0, nullptr, 0, nullptr, 10, kBrowserColours, 1, kBrowserGraphics, false);
    char name[40];
    AM_NameField::format(name, sizeof name, "%s %d", typeRecord.typeName, getObjectId());
    setName(name);
    if (viewMan)
        for (std::int32_t i = 0; i < 10; ++i)
        {
            // Colour 0 looks for "defaultBackground", colour 1 for "defaultBorder". A name the
            // view manager does not know leaves that slot as declareResources set it up.
            const std::string defaultName = std::string("default") + kBrowserColours[i].c_str();
            if (AM_Colour* c = viewMan->findColour(defaultName.c_str())) setColour(c, i);
        }
}

AM_ViewControl* AM_View_PresetBrowser::create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    return new AM_View_PresetBrowser(viewMan, bounds);
}

void AM_View_PresetBrowser::provideControlClass()
{
    // The check by type name makes repeated calls harmless: the class is registered once.
    if (!AM_View_ControlsRegistrar::providedClass(typeRecord.typeName, nullptr))
        AM_View_ControlsRegistrar::provideControlClass(&typeRecord, sizeof(AM_View_PresetBrowser));
}

// The caller must provide room for four records. Each one points at the field itself, so an edit
// through a record changes the browser directly.
std::int32_t AM_View_PresetBrowser::describeProperties(AM_View_Property* records)
{
    records[0] = integerProperty("columns", &columns, nullptr, 0.0f, 99.0f, 1.0f);
    records[1] = floatProperty("spacing", &spacing, 0.0f, 99.0f, 0.0f, 1.0f);
    records[2] = floatProperty("margin H", &marginH, 0.0f, 99.0f, 0.0f, 1.0f);
    records[3] = floatProperty("margin V", &marginV, 0.0f, 99.0f, 0.0f, 1.0f);
    return 4;
}

// Looked up at each call and not kept, so callers must be ready for null when there is no view
// manager, no interface or no such list.
ModulePresetList* AM_View_PresetBrowser::presetList() const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findModulePresetList("Presets") : nullptr;
}

bool AM_View_PresetBrowser::showsInfo() const
{
    ModulePresetList* list = presetList();
    return list && list->getOptions()[PresetBrowserPrefs::kShowPresetInspector].get();
}

// Runs on kMsgSkinLoaded, as the parts are found by name in the finished view tree. Parts may be
// absent, so the pointers are tested wherever they are used. updateColumns has to come after the
// lookups because it builds its list from them.
void AM_View_PresetBrowser::bindChildren()
{
    managerStack = findPart<AM_Layout::Stack>(this, "_PresetManagerStack");
    selectorStack = findPart<AM_Layout::Stack>(this, "_PresetSelectorStack");
    inspectorStack = findPart<AM_Layout::Stack>(this, "_PresetInspectorStack");
    managerFrameStack = findPart<AM_Layout::Stack>(this, "_PresetManagerFrameStack");
    tagFilterFrameStack = findPart<AM_Layout::Stack>(this, "_TagFilterFrameStack");
    directoryButton = findPart<AM_View_Button>(this, "_DirectoryButton");
    searchButton = findPart<AM_View_Button>(this, "_SearchButton");
    restoreButton = findPart<AM_View_Button>(this, "_RestoreButton");
    restoreLabel = findPart<AM_View_Label>(this, "_RestoreLabel");
    selector = findPart<AM_View_PresetSelector>(this, "_PresetSelectorView");
    searchInput = findPart<AM_View_TextInput>(this, "_SearchTextInput");
    indicator = findPart<AM_StateButton::Control>(this, "_DatabaseUpdateIndicator");
    tagFilter = findPartByPrefix<AM_View_TagFilter>(this, "_TagFilterView");
    if (tagFilter) tagFilter->setDelegate(this);
    // The callback holds a bare pointer to this browser, so it must not run once the browser is
    // gone.
    if (searchInput)
        searchInput->setCommitCallback([this](AM_View_TextInput& input, const std::string& text, bool cancelled) {
            textEditEnded(input, text, cancelled);
        });
    if (directoryButton) directoryButton->configure(browserFourCC("pbSD"), "DIRECTORY", false);
    if (searchButton) searchButton->configure(browserFourCC("pbSS"), "SEARCH", false);
    if (restoreButton) restoreButton->configure(browserFourCC("resP"), "RESTORE", false);
    ModulePresetList* list = presetList();
    // A first setting that also holds without an indicator. When there is an indicator and a
    // library, setIndicator below sets it again and turns the input off during a scan.
    if (searchInput) searchInput->setEnabled(list && list->getDatabase(0));
    if (indicator)
    {
        indicator->setProgressDelegate(this);
        indicator->setNumStates(2);
        // Only states 0 and 1 exist from here on, so a higher one left from before falls back to
        // 0.
        if (indicator->getCurrentState() > 1) indicator->setCurrentState(0);
        for (std::int32_t s = 0; s < 2; ++s)
            if (AM_StateButton::State* state = indicator->getState(s))
                for (std::int32_t k = 0; k < AM_StateButton::State::kNumColours; ++k)
                    state->colours[static_cast<std::size_t>(k)] = getColour(2 + 4 * s + k);
        // The library's present state, as its next announcement would show it.
        if (list && list->getLibrary())
        {
            // getDatabase(1) gives the library only when it is ready, while getDatabase(0) also
            // gives it during a scan. Without a ready one the indicator shows "scan".
            if (list->getDatabase(1))
                setIndicator("ready", 0, true);
            else
                setScanState(1);
        }
    }
    updateColumns();
    updateRestoreLabel();
}

// Gives each stack its weight in columns. With columns = 5 and the inspector shown the weights are
// 1, 3 and 1; without it the selector takes the freed column and they are 1, 4 and 0.
void AM_View_PresetBrowser::updateColumns()
{
    columnStacks.clear();
    const bool info = showsInfo();
    const std::int32_t selectorColumns = info ? columns - 2 : columns - 1;
    setButtonOn(searchButton, searchMode);
    setButtonOn(directoryButton, directoryMode);
    if (tagFilterFrameStack) tagFilterFrameStack->shown = searchMode;
    if (managerFrameStack) managerFrameStack->shown = directoryMode;
    if (managerStack) columnStacks.emplace_back(1, managerStack);
    if (selectorStack) columnStacks.emplace_back(selectorColumns, selectorStack);
    // The inspector stays in the list with weight 0, because layoutColumns hides a stack only when
    // it meets it there.
    if (inspectorStack) columnStacks.emplace_back(info ? 1 : 0, inspectorStack);
    // A count below 1 is not handed on, so the selector then keeps the columns it had.
    if (selector && selectorColumns >= 1 && selector->getColumns() != selectorColumns)
        selector->setColumns(selectorColumns);
    layoutDirty = true;
    invalidate();
}

// Worked example: width 1000, marginH 10, spacing 5 and weights 1, 3, 1 give unit = (1000 - 40) /
// 5 = 192. The selector gets 2 * 5 + 3 * 192 = 586, the gap inside it included. The stacks start
// at 10, 207 and 798, and the last ends at 990, one margin from the edge.
void AM_View_PresetBrowser::layoutColumns()
{
    const AM_Rect b = bounds;
    // Rounds to the nearest whole number of rows: with a rowUnit of 20, 409 becomes 400 and 411
    // becomes 420.
    const float innerHeight = std::round((b.height - 2.0f * marginV) / rowUnit) * rowUnit;
    std::int32_t sum = 0;
    for (const auto& [weight, stack] : columnStacks) sum += weight;
    // Protects the division below. layoutDirty stays set, so the next draw tries again.
    if (sum <= 0) return;
    const float unit = (b.width - (static_cast<float>(sum - 1) * spacing + 2.0f * marginH)) / static_cast<float>(sum);
    float left = b.x + marginH;
    for (const auto& [weight, stack] : columnStacks)
    {
        // A hidden column does not advance left, so it takes neither width nor spacing.
        if (weight <= 0)
        {
            stack->shown = false;
            continue;
        }
        stack->shown = true;
        stack->needsLayout = true;
        AM_Layout::Base::invalidateAll(stack);
        const float width = std::floor(static_cast<float>(weight - 1) * spacing + static_cast<float>(weight) * unit);
        const AM_Rect& at = stack->getBounds();
        // moveBy takes a distance, hence the difference between the wanted and the present corner.
        stack->moveBy(left - at.x, b.y + marginV - at.y, false, false);
        stack->setLayoutSize(width, innerHeight);
        left += width + spacing;
    }
    layoutDirty = false;
}

void AM_View_PresetBrowser::markManagerLayout()
{
    if (!managerStack) return;
    managerStack->needsLayout = true;
    AM_Layout::Base::invalidateAll(managerStack);
}

// The two modes exclude each other. Both flags must be set before updateColumns, which copies them
// to the buttons and frames.
void AM_View_PresetBrowser::setMode(bool directory)
{
    directoryMode = directory;
    searchMode = !directory;
    updateColumns();
    markManagerLayout();
}

// The search input is set before the indicator is tested, so it follows the library even in a skin
// without an indicator.
void AM_View_PresetBrowser::setIndicator(const char* text, std::int32_t state, bool searchEnabled)
{
    if (searchInput) searchInput->setEnabled(searchEnabled);
    if (!indicator) return;
    indicator->setText(text);
    indicator->setCurrentState(state);
    indicator->invalidate();
}

// 2 shows "wait" and other values show "scan"; both use state 1 and lock the search input.
void AM_View_PresetBrowser::setScanState(std::int32_t value) { setIndicator(value == 2 ? "wait" : "scan", 1, false); }

float AM_View_PresetBrowser::getProgress(AM_ViewControl*)
{
    // The library reports no fraction of its scan: a usable one counts as done.
    return presetList() ? 1.0f : 0.0f;
}

void AM_View_PresetBrowser::startSearch(const std::string& text, const std::vector<std::int64_t>& tags,
                                        const std::vector<std::int64_t>& groups)
{
    // A counter and not a flag, so that with nested calls it stays above zero until the outermost
    // one ends.
    ++searchBusy;
    ModulePresetList* list = presetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    // A new search carries no path: it searches the whole library.
    if (db && db->impl && db->impl->searchHistory)
        if (std::shared_ptr<AM_Presets::SearchItem> item = db->impl->searchHistory->addNewItem(text, tags, groups))
        {
            // Stored before the walk, because the predicate below compares each folder's item with
            // currentSearch. If the history returns no item, the earlier search stays current.
            currentSearch = item;
            PresetFolder* shown = list->getRoot().visit([&](const PresetFolder& f) {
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
    db->impl->searchHistory->updateItem(currentSearch);
    list->selectDefaultFolder(true);
}

// Without a search, choosing tags starts one with empty text. Otherwise the typed text is kept
// from userInput and just the tags and groups are replaced.
void AM_View_PresetBrowser::selectionChanged(const std::vector<std::int64_t>& tags,
                                             const std::vector<std::int64_t>& groups)
{
    if (!currentSearch)
    {
        startSearch("", tags, groups);
        return;
    }
    ModulePresetList* list = presetList();
    AM_Presets::Database* db = list ? list->getDatabase(0) : nullptr;
    if (db && db->impl && db->impl->searchHistory)
        db->impl->searchHistory->updateFromInput(currentSearch, currentSearch->userInput, tags, groups);
    reselectSearch();
}

void AM_View_PresetBrowser::textEditEnded(AM_View_TextInput& input, const std::string& text, bool cancelled)
{
    if (&input != searchInput) return;
    // Gives the references below something lasting to bind to when the filter is missing or search
    // mode is off.
    static const std::vector<std::int64_t> none;
    const bool withTags = tagFilter && searchMode;
    const std::vector<std::int64_t>& tags = withTags ? tagFilter->getSelectedTags() : none;
    const std::vector<std::int64_t>& groups = withTags ? tagFilter->getSelectedCategories() : none;
    if (!currentSearch)
    {
        // A cancelled edit starts a search only if both tags and categories are selected; tags
        // alone are not enough.
        if (cancelled && (!tagFilter || tagFilter->getSelectedTags().empty() ||
                          tagFilter->getSelectedCategories().empty()))
            return;
        startSearch(text, tags, groups);
    }
    else if (ModulePresetList* list = presetList(); list && list->getDatabase(0))
    {
        AM_Presets::Database* db = list->getDatabase(0);
        if (db->impl && db->impl->searchHistory) db->impl->searchHistory->updateFromInput(currentSearch, text, tags, groups);
        list->selectDefaultFolder(true);
    }
    if (tagFilter && currentSearch) tagFilter->setSelection(tags, groups);
}

void AM_View_PresetBrowser::updateRestoreLabel()
{
    ModulePresetList* list = presetList();
    if (!restoreLabel || !list || !list->getRevertPoint()) return;
    AM_ViewControl::setLabelText(restoreLabel, list->getRevertPoint()->presetName.c_str());
}

// Acts only on the change from hidden to shown. A second call with true leaves the revert point
// alone, so presets tried meanwhile do not replace it.
void AM_View_PresetBrowser::visibilitySet(bool visible)
{
    // Showing the browser remembers the preset current then, for "RESTORE".
    if (visible != wasVisible && visible)
        if (ModulePresetList* list = presetList())
        {
            list->takeRevertPoint();
            updateRestoreLabel();
        }
    wasVisible = visible;
}

// Every message also goes on to the base class, including those handled here.
std::int32_t AM_View_PresetBrowser::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                                   void* data)
{
    switch (message)
    {
    case kMsgSkinLoaded:
        bindChildren();
        break;
    case ModulePresetList::kMsgPresetsChanged:
        updateRestoreLabel();
        break;
    case kMsgRestore:
        if (ModulePresetList* list = presetList()) list->revertToRevertPoint();
        break;
    case kMsgLibraryReady:
        setIndicator("ready", 0, true);
        break;
    case kMsgLibraryScanning:
        setScanState(argument);
        break;
    case kMsgLibraryRefresh:
        setIndicator("refresh", 1, false);
        break;
    case kMsgDirectoryMode:
        setMode(true);
        break;
    case kMsgSearchMode:
    case kMsgAskSearchMode:
        setMode(false);
        break;
    default:
        break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void AM_View_PresetBrowser::draw(AM_Context& context)
{
    // Layout is done here, before painting, so several changes between two draws cost one pass.
    if (layoutDirty) layoutColumns();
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
