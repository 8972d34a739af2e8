/*
 * Keeps a pane of module buttons in step with a grid arrangement and turns presses on them into
 * install requests for a delegate. Parameter values arrive first: the default arrangement and the
 * group text yield the categories, and the current arrangement decides each found button's state.
 * Setters and messages mostly raise layoutPending or gridChanged, and updateLayout later does the
 * work, building the child tree (stack, headers, line flows, buttons) on its first ready pass.
 * Slides run through the view manager's animations and share slideState, sliding and slideTarget
 * with the visibility rule. A button press is remembered in pressedButton until its release, and
 * both the click and the drag read the module from it.
 */
#include "AM_View/Controls/presets/AM_View_ModuleSelector.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <regex>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/presets/AM_View_PresetSaver.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_DragDrop.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/manager/AM_PresetManagerNames.h"

namespace
{
const std::int32_t kStructureKinds[] = {0x504};
const std::int32_t kTextKinds[] = {0x604};
// The first number of each entry is its port, so it must agree with the Port enum that
// setParameterValue switches on.
const AM_ViewPortDefinition kSelectorPorts[] = {{0, "Grid Structure", 1, kStructureKinds},
                                                {1, "Module Display Groups", 1, kTextKinds},
                                                {2, "Default Grid Structure", 1, kStructureKinds}};
// The order is a contract: the Colour enum holds positions in this table. From position 6 on, the
// names run in threes (background, frame, text), one triple per button state, and
// createModuleButton computes the position from that pattern.
const AM_Name32 kSelectorColours[] = {AM_Name32("Background"),
                                      AM_Name32("Frame"),
                                      AM_Name32("Header Background"),
                                      AM_Name32("Header Text"),
                                      AM_Name32("Header Frame"),
                                      AM_Name32("Header Line"),
                                      AM_Name32("Module Active Background"),
                                      AM_Name32("Module Active Frame"),
                                      AM_Name32("Module Active Text"),
                                      AM_Name32("Module Inactive Background"),
                                      AM_Name32("Module Inactive Frame"),
                                      AM_Name32("Module Inactive Text"),
                                      AM_Name32("Module DuringDrag Background"),
                                      AM_Name32("Module DuringDrag Frame"),
                                      AM_Name32("Module DuringDrag Text")};
// The Graphic enum holds positions in this table, so both must be changed together.
const AM_Name32 kSelectorGraphics[] = {AM_Name32("Background"), AM_Name32("Triangle Open"),
                                       AM_Name32("Triangle Closed"), AM_Name32("Empty Module Slot")};
enum Colour : std::int32_t
{
    kColBackground = 0,
    kColHeaderBackground = 2,
    kColHeaderText = 3,
    kColHeaderLine = 5,
    kColFirstButtonState = 6,
};
enum Graphic : std::int32_t
{
    kGrBackground = 0,
    kGrTriangleOpen = 1,
    kGrTriangleClosed = 2,
    kGrEmptySlot = 3,
};
// The position of a name is the value stored in the setting, 0 to 2. The empty name closes the
// list.
const AM_Name32 kAlignNames[] = {AM_Name32("left"), AM_Name32("center"), AM_Name32("right"), AM_Name32()};
const AM_Name32 kTriangleNames[] = {AM_Name32("none"), AM_Name32("left"), AM_Name32("right"), AM_Name32()};
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

// Changes only the letters a to z, so the bytes of multi-byte characters pass through unchanged
// and the locale plays no part.
std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Reads at most eight bytes, so a short name that fills the field without a terminating zero is
// still taken correctly.
std::string shortNameOf(const AM_ModuleTableEntry& m)
{
    return std::string(m.shortName, strnlen(m.shortName, 8));
}

// A cell's name within its eight bytes; empty for a first byte of 0 or above 127.
std::string cellName(const GridObject& cell)
{
    if (static_cast<signed char>(cell.name[0]) <= 0) return {};
    return std::string(cell.nameView());
}
} // namespace

AM_View_ModuleSelector::AM_View_ModuleSelector(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The counts 3, 15 and 4 are the lengths of the port, colour and graphic tables above and must
    // grow with them.
    declareResources(0, 3, kSelectorPorts, 0, nullptr, 15, kSelectorColours, 4, kSelectorGraphics, true);
    setDefaultName(getObjectId());
    // The destructor takes this registration back, so the view manager does not keep a pointer to
    // a deleted selector.
    if (viewMan) viewMan->addListener(this);
}

AM_View_ModuleSelector::~AM_View_ModuleSelector()
{
    if (viewMan) viewMan->removeListener(this);
}

// Handles what concerns the selector and then passes the message on to the base class in each
// case. Content is not rebuilt here: the cases set layoutPending and leave the work to
// updateLayout.
std::int32_t AM_View_ModuleSelector::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                    std::int32_t argument, void* data)
{
    switch (message)
    {
    case kMsg_ControlDeleted:
        // Only addresses are compared, the sender is not used. Dropping the pointer keeps a later
        // release or drag from reading the module of a deleted button.
        if (sender && sender == static_cast<const AM_Object*>(pressedButton)) pressedButton = nullptr;
        // The grid goes in edit mode: no delegate is called after.
        if (sender && sender == delegateObject)
        {
            delegate = nullptr;
            delegateObject = nullptr;
        }
        break;
    case kMsg_LayerChanged:
        // Compared with the last known visibility, so a layer change that leaves the selector as
        // it was asks for no layout.
        if (const bool visible = isVisible(true); visible != rememberedVisible)
        {
            rememberedVisible = visible;
            layoutPending = true;
        }
        break;
    case kMsg_PresetChanged:
        layoutPending = true;
        break;
    case kMsg_SkinSetUp:
        // slideOut must come first, since it sets slideTarget. Outside a scroll view it starts
        // nothing, and with no earlier target the move below is skipped.
        slideOut();
        // A loaded skin does not wait for the slide: the selector stands where it ends.
        if (slideTarget) moveTo(*slideTarget, false);
        layoutPending = true;
        break;
    case kMsg_PresetListItemsChanged:
    {
        // Only the list named "Presets" matters here. The test of data keeps a missing list, a
        // null pointer, from matching a message without data.
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        if (data && vi && data == static_cast<void*>(vi->findModulePresetList("Presets")))
            layoutPending = true;
        break;
    }
    default:
        break;
    }
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

// Accepts a value only if it begins with the structure's tag. False means the tag did not match
// and `into` is untouched. True does not promise a copy: without parameter info, or when the value
// is `into` itself, nothing is copied.
bool AM_View_ModuleSelector::copyStructure(const void* value, std::int32_t port, GridStructure& into,
                                           const char* untagged)
{
    std::uint32_t tag = 0;
    // Copied out bytewise, so the value needs no particular alignment. A null value is not read
    // and leaves the tag at 0.
    if (value) std::memcpy(&tag, value, sizeof tag);
    if (tag != GridStructure::kMagic)
    {
        AM_STD::logPrintf("%s", untagged);
        return false;
    }
    const AM_ParamInfo* p = getParamInfo(port);
    if (p && value != static_cast<const void*>(&into))
    {
        // A parameter may declare more than the structure holds: never copy beyond it.
        const auto declared = static_cast<std::size_t>(std::max(p->maxValue, 0.0f));
        // The smaller size wins: with a structure of 780 bytes, a declared 1000 copies 780, while
        // a declared 400 copies 400 and leaves the rest of `into` as it was. A negative maximum
        // was raised to 0 above, because converting a negative float to an unsigned size is
        // undefined.
        std::memcpy(&into, value, std::min(declared, sizeof into));
    }
    return true;
}

// A refused structure returns 0 at once, so the base class does not see the value. The other paths
// end in the base class, including a repeated default structure that is ignored here.
std::int32_t AM_View_ModuleSelector::setParameterValue(std::int32_t port, const void* value)
{
    switch (port)
    {
    case kPortStructure:
        if (!copyStructure(value, port, current,
                           "AM_View_Grid::setParameterValue encountered non-Grid parameter structure"))
            return 0;
        gridChanged = true;
        break;
    case kPortDisplayGroups:
        // The value passed in is not used: rebuildCategories fetches the text from the view
        // interface itself.
        rebuildCategories();
        gridChanged = true;
        break;
    case kPortDefaultStructure:
        // The default arrangement is taken once.
        if (defaultStructure.columns != 0) break;
        if (!copyStructure(value, port, defaultStructure,
                           "AM_View_Grid::setParameterValue encountered non-Grid parameter structure for "
                           "default"))
            return 0;
        // The group text may have come before the default structure, when rebuildCategories had to
        // return without a result. Repeating it here makes the order of the two ports irrelevant.
        if (getParamInfo(kPortDisplayGroups)) rebuildCategories();
        gridChanged = true;
        break;
    default:
        break;
    }
    return AM_ViewControl::setParameterValue(port, value);
}

// Needs a default structure, the interface and the group port's info, and leaves the old
// categories alone if one is missing. Group i collects the modules whose tag has i in its low
// byte. For "A,,B" the pieces are "A", "" and "B", so a module with tag 0x102 goes under "B"
// (0x102 & 0xFF = 2). Dropping the empty piece would shift the later groups by one.
void AM_View_ModuleSelector::rebuildCategories()
{
    if (defaultStructure.columns == 0) return;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* p = getParamInfo(kPortDisplayGroups);
    if (!vi || !p) return;
    const auto* text = static_cast<const char*>(vi->getParameterValueComplex(p->ParamID, false));
    // The declared maximum bounds the search for the terminating zero, so the read ends there even
    // if the text has none.
    const std::string groups =
        text ? std::string(text, strnlen(text, static_cast<std::size_t>(p->maxValue))) : std::string();
    // Pieces between commas, empty ones kept.
    static const std::regex comma("[,]");
    // The -1 asks the iterator for the text between the matches instead of the commas themselves.
    std::vector<std::string> pieces(std::sregex_token_iterator(groups.begin(), groups.end(), comma, -1),
                                    std::sregex_token_iterator());
    categories.clear();
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        Category category{pieces[i], nullptr, {}};
        for (const auto& row : defaultStructure.cells)
            for (const GridObject& cell : row)
            {
                const std::string name = cellName(cell);
                const AM_ModuleTableEntry* m = name.empty() ? nullptr : vi->getModuleByName(name);
                // Modules are gathered in row order of the default arrangement, which becomes the
                // order of the buttons under the header.
                if (m && (m->tag & 0xFF) == static_cast<std::int32_t>(i)) category.modules.push_back(m);
            }
        // A group without modules gets no category and so no header. The index i still counts it,
        // because i runs over the pieces and not over the categories.
        if (!category.modules.empty()) categories.push_back(std::move(category));
    }
}

// The stack is the selector's first child. Before buildContent has run there is none and the
// result is null, which the callers test for.
AM_Layout::Stack* AM_View_ModuleSelector::getStack() const
{
    return dynamic_cast<AM_Layout::Stack*>(firstChildControl());
}

// Shared by createHeader and applyLayoutProperties, so a new header and an existing one take the
// same settings.
void AM_View_ModuleSelector::configureHeader(AM_View_Header& header)
{
    header.setColour(getColour(kColHeaderBackground), AM_View_Header::kColourBackground);
    header.setColour(getColour(kColHeaderText), AM_View_Header::kColourText);
    header.setColour(getColour(kColHeaderLine), AM_View_Header::kColourLine);
    header.setGraphic(getGraphic(kGrTriangleOpen), AM_View_Header::kGraphicExpanded);
    header.setGraphic(getGraphic(kGrTriangleClosed), AM_View_Header::kGraphicCollapsed);
    header.setFontAlignment(headerAlignment);
    header.setTrianglePosition(headerTrianglePosition);
    header.setFontSize(headerFontSize);
    header.setFontVOffset(headerFontVOffset);
}

void AM_View_ModuleSelector::configureFlow(AM_Layout::LineFlow& flow)
{
    flow.itemSpacing = moduleItemSpacing;
    flow.marginH = layoutMarginH;
    flow.marginV = layoutMarginV;
    flow.alignLine = moduleSeparatorLineAlign;
    flow.lineHeight = layoutLineHeight;
}

// The width leaves room for the stack's margin on both sides: a stack 200 wide with a margin of 5
// gives a header of 190. The name stays as the engine wrote it, only the shown text is in
// capitals.
AM_View_Header* AM_View_ModuleSelector::createHeader(const std::string& name)
{
    AM_Layout::Stack* stack = getStack();
    const AM_Rect s = stack ? stack->getBounds() : bounds;
    auto* header = new AM_View_Header(viewMan, {s.x, s.y, s.width - 2 * stackMarginH, layoutLineHeight});
    header->setFlags(0);
    header->setName(name.c_str());
    header->setText(upperAscii(name));
    configureHeader(*header);
    header->setCollapsed(false);
    // Set after the initial open state, so that call cannot run enflateChanged while the content
    // is still being built. The callback holds `this`, so the header must not outlive the
    // selector.
    header->setCollapseCallback([this](AM_View_Header&) { enflateChanged(); });
    return header;
}

AM_Layout::LineFlow* AM_View_ModuleSelector::createLineFlow(const std::string& name)
{
    auto* flow = new AM_Layout::LineFlow(viewMan, {bounds.x, bounds.y, bounds.width, 0.0f});
    flow->setFlags(0);
    flow->setName((name + "-LineFlow").c_str());
    configureFlow(*flow);
    return flow;
}

// Makes a three-state button whose colours, user data and painter all come from the selector. The
// module id is stored as user data, and the mouse and drag methods find the module through it.
AM_StateButton::Control* AM_View_ModuleSelector::createModuleButton(const std::string& shortName,
                                                                    std::int32_t moduleId)
{
    auto* button = new AM_StateButton::Control(viewMan, {bounds.x, bounds.y, kButtonWidth, kButtonHeight});
    button->setFlags(0);
    button->setName(("StBtn_ModSel_" + shortName).c_str());
    button->setNumStates(3);
    if (button->getCurrentState() > 2) button->setCurrentState(0);
    // State s and slot k take colour 6 + 3 * s + k: the text of state 1 is 6 + 3 + 2 = 11, "Module
    // Inactive Text". The highest result, 14, is the last entry of the colour table.
    for (std::int32_t s = 0; s < 3; ++s)
        for (std::int32_t k = 0; k < 3; ++k)
            button->getState(s)->colours[static_cast<std::size_t>(k)] =
                getColour(kColFirstButtonState + 3 * s + k);
    button->setMouseDelegate(this);
    // The width call needs a context, and a local one serves while the view manager has none.
    AM_Context local;
    AM_Context* context = viewMan && viewMan->getContext() ? viewMan->getContext() : &local;
    button->setText(shortName);
    button->getPreferredWidth(*context);
    // Must stay a std::int32_t under this key, as moduleInfoOfButton and delegateMouseUp read it
    // back with exactly that type.
    button->setUserData("ModuleID", moduleId);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* m = vi ? vi->getModuleInfo(moduleId) : nullptr;
    button->setUserData("InfoDisplay", std::string("Install Module ") +
                                           (m ? std::string(m->longName, strnlen(m->longName, 24)) : ""));
    // A module already in the grid (state 0) shows the empty slot picture if the skin has one.
    // Otherwise the delegate draws the module, and with neither nothing is painted. The delegate
    // is looked up at each paint, so one set later is used too.
    button->setPainter(
        [this, moduleId](AM_StateButton::Control& b, AM_Context& context)
        {
            if (AM_Graphic* empty = getGraphic(kGrEmptySlot); empty && b.getCurrentState() == 0)
                empty->paint(context, b.getBounds(), 0.0f, 0.0f, 1.0f, nullptr, nullptr);
            else if (delegate)
                delegate->drawModule(context, b.getBounds(), moduleId);
        });
    return button;
}

// Runs once: an existing child ends it at once. The stack is added and sized before the headers
// are made, because createHeader finds it through getStack and takes its width. With bounds 200
// wide and a layout margin of 4, the stack is 192 wide.
void AM_View_ModuleSelector::buildContent()
{
    if (firstChildControl()) return;
    auto* stack = new AM_Layout::Stack(viewMan, bounds);
    stack->setFlags(0);
    stack->spacing = stackSpacing;
    stack->align = stackAlignment;
    stack->marginH = stackMarginH;
    stack->marginV = stackMarginV;
    addChildControl(stack, kAllLayers, false);
    stack->moveTo({bounds.x + layoutMarginH, bounds.y + layoutMarginV}, false);
    stack->setLayoutSize(bounds.width - 2 * layoutMarginH, bounds.height - 2 * layoutMarginV);
    for (std::int32_t i = 0; i < 2; ++i)
        stack->setColour(nullptr, i);
    for (Category& category : categories)
    {
        AM_View_Header* header = createHeader(category.name);
        AM_Layout::LineFlow* flow = createLineFlow(category.name);
        header->addChildControl(flow, kAllLayers, false);
        for (const AM_ModuleTableEntry* m : category.modules)
        {
            const std::string shortName = shortNameOf(*m);
            AM_StateButton::Control* button = createModuleButton(shortName, m->moduleIndex);
            // The key is the short name, which updateButtonStates looks up with the name held in a
            // grid cell.
            buttons[shortName] = button;
            flow->addChildControl(button, kAllLayers, false);
        }
        stack->addChildControl(header, kAllLayers, false);
        category.header = header;
    }
    AM_Context local;
    AM_Context* context = viewMan && viewMan->getContext() ? viewMan->getContext() : &local;
    stack->layout(*context, bounds);
}

// Walks the whole cell array, also beyond the current size, so a module in a column that has been
// cut off turns back to installable. With 4 columns, a cell at c = 4 gives state 1. Cells without
// a name or without a button are skipped, and a button whose name is in no cell keeps its state.
void AM_View_ModuleSelector::updateButtonStates()
{
    for (std::int32_t r = 0; r < GridStructure::kMaxRows; ++r)
        for (std::int32_t c = 0; c < GridStructure::kMaxColumns; ++c)
        {
            const GridObject& cell = current.cells[r][c];
            const std::string name = cellName(cell);
            const auto found = name.empty() ? buttons.end() : buttons.find(name);
            if (found == buttons.end()) continue;
            const bool placed =
                !(cell.flags & GridObject::kRemoved) && r < current.rows && c < current.columns;
            found->second->setCurrentState(placed ? 0 : 1);
            found->second->invalidate();
        }
}

// A layout request waits while a context exists but is not ready: layoutPending stays set, and
// until then an arrangement change can still refresh the states through the second branch.
void AM_View_ModuleSelector::updateLayout()
{
    AM_Context* context = viewMan ? viewMan->getContext() : nullptr;
    if (layoutPending && (!context || context->isReady()))
    {
        // Cleared before the work, so a request raised while building is kept for the next call.
        layoutPending = false;
        buildContent();
        for (auto& [name, button] : buttons)
            button->setLayoutSize(kButtonWidth, kButtonHeight);
        updateButtonStates();
        if (AM_Layout::Stack* stack = getStack()) AM_Layout::Base::invalidateAll(stack);
        invalidate();
    }
    else if (gridChanged)
    {
        gridChanged = false;
        updateButtonStates();
        if (AM_Layout::Stack* stack = getStack()) AM_Layout::Base::invalidateAll(stack);
        invalidate();
    }
}

// Pushes the current settings into content that is already built. The headers get a new width from
// the stack and keep their height.
void AM_View_ModuleSelector::applyLayoutProperties()
{
    AM_Layout::Stack* stack = getStack();
    if (!stack) return;
    stack->spacing = stackSpacing;
    stack->align = stackAlignment;
    stack->marginH = stackMarginH;
    stack->marginV = stackMarginV;
    for (AM_ViewControl* c = stack->firstChildControl(); c; c = c->nextControl())
        if (auto* header = dynamic_cast<AM_View_Header*>(c))
        {
            configureHeader(*header);
            header->setLayoutSize(stack->getBounds().width - 2 * stackMarginH, header->getBounds().height);
            if (auto* flow = dynamic_cast<AM_Layout::LineFlow*>(header->firstChildControl()))
                configureFlow(*flow);
        }
}

void AM_View_ModuleSelector::enflateChanged()
{
    AM_Layout::Stack* stack = getStack();
    if (!stack) return;
    for (AM_ViewControl* c = stack->firstChildControl(); c; c = c->nextControl())
        if (auto* header = dynamic_cast<AM_View_Header*>(c))
            if (AM_ViewControl* flow = header->firstChildControl())
            {
                const bool shown = flow->isVisible(false);
                // Folded and shown being equal means the two disagree with each other: folded and
                // still shown, or open and still hidden. Only then is the visibility flipped.
                if (header->isCollapsed() == shown) flow->setVisibleInLayers(!shown, kAllLayers, false);
            }
    // Laid out at once, so the headers below a folded or opened one move to their new places
    // before the next paint.
    AM_Context local;
    AM_Context* context = viewMan && viewMan->getContext() ? viewMan->getContext() : &local;
    stack->layout(*context, bounds);
    invalidate();
}

// Layout comes before painting, so the children have their final places. The background picture
// goes first and the background colour is filled over it, both clipped to the bounds.
void AM_View_ModuleSelector::draw(AM_Context& context)
{
    if (AM_Layout::Stack* stack = getStack())
    {
        // Controls the skin made carry flags: their settings may have changed since.
        if (getFlags() != 0)
        {
            applyLayoutProperties();
            stack->layout(context, bounds);
        }
        else if (stack->needsLayout)
            stack->layout(context, bounds);
    }
    context.pushClip();
    context.intersectClip(bounds);
    if (AM_Graphic* g = getGraphic(kGrBackground))
        g->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(kColBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    context.popClip();
}

// The id -1 tells the delegate that no module was chosen. A double click takes the same path.
bool AM_View_ModuleSelector::mouseDown(const vec2&, std::uint32_t)
{
    if (delegate) delegate->moduleSelected(-1);
    return false;
}

AM_DragResult AM_View_ModuleSelector::mouseDrag(const vec2&)
{
    // One count for every editor of the process, whichever thread runs it.
    static std::atomic<std::int32_t> drags{0};
    AM_STD::logFormatted("{}", drags.fetch_add(1));
    return AM_DragResult::KeepPointer;
}

void AM_View_ModuleSelector::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers,
                                        const vec2& point, bool extra)
{
    // The selector does not scroll itself, its parent does. Wheel turns over a module button also
    // end here, through delegateMouseWheel.
    if (AM_ViewControl* parent = parentControl()) parent->mouseWheel(dx, dy, modifiers, point, extra);
}

// Only the top level begins and runs a menu. A nested call adds its entries to the menu already
// begun, and the base class is called with false for the same reason.
bool AM_View_ModuleSelector::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    if (topLevel) AM_PopupEntries::beginNamedMenu(*viewMan, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    AM_PopupEntries::addSeparator(*viewMan);
    if (topLevel) return viewMan->runMenu(0);
    return true;
}

// Each record points at the member itself, so `records` needs room for these fifteen plus those
// addResizeProperties adds. The return value counts both.
std::int32_t AM_View_ModuleSelector::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    std::int32_t n = 0;
    const auto choice = [&](const char* name, std::int32_t* value, const AM_Name32* names, float defaultValue)
    {
        records[n] = makePropertyRecord(P::kInteger, name, value, 0, 2, defaultValue, 1);
        records[n++].nameList = names;
    };
    // The upper limit follows from the lower one: 50 for a negative lower limit, else 99. The font
    // offset thus runs from -50 to 50 and the font size from 0 to 99.
    const auto number = [&](const char* name, float* value, float lo, float defaultValue)
    { records[n++] = makePropertyRecord(P::kFloat, name, value, lo, lo < 0 ? 50 : 99, defaultValue, 1); };
    number("layout line height", &layoutLineHeight, 0, 16);
    number("module item spacing", &moduleItemSpacing, 0, 4);
    choice("module separator line align", &moduleSeparatorLineAlign, kAlignNames, 0);
    choice("header alignment", &headerAlignment, kAlignNames, 0);
    choice("header triangle position", &headerTrianglePosition, kTriangleNames, 0);
    number("header font size", &headerFontSize, 0, 10);
    number("header font v offset", &headerFontVOffset, -50, -2);
    number("header line size", &headerLineSize, 0, 1);
    number("stack spacing", &stackSpacing, 0, 0);
    number("content font size", &contentFontSize, 0, 10);
    number("layout margin H", &layoutMarginH, 0, 0);
    number("layout margin V", &layoutMarginV, 0, 0);
    choice("stack alignment", &stackAlignment, kAlignNames, 1);
    number("stack margin H", &stackMarginH, 0, 0);
    number("stack margin V", &stackMarginV, 0, 0);
    return n + addResizeProperties(records + n);
}

// Moves the selector horizontally at the scroll view's height. The manager first forgets what it
// holds for this control, so an earlier slide does not compete with the new one. Without a scroll
// view the flags stay unchanged.
void AM_View_ModuleSelector::slide(float fromX, float toX, bool out)
{
    auto* scroll = dynamic_cast<AM_View_ScrollView*>(parentControl());
    if (!scroll || !viewMan) return;
    const float y = scroll->getBounds().y;
    AM::Animation::Manager& manager = viewMan->getRuntime().animations;
    manager.forget(this);
    sliding = true;
    slideTarget = vec2{toX, y};
    std::unique_ptr<AM::Animation::Entry> entry =
        manager.add(this, AM::Animation::moveTo(fromX, y, toX, y), AM::Animation::easeOutCubic,
                    [out](AM_ViewControl* control, AM::Animation::Manager&)
                    {
                        auto* self = static_cast<AM_View_ModuleSelector*>(control);
                        // Both directions clear the running slide. Only a slide out goes on to set
                        // slideState to 0 and hide the selector, so after a slide in the state
                        // stays as the grid set it.
                        self->sliding = false;
                        self->slideTarget.reset();
                        if (!out) return;
                        self->slideState = 0;
                        self->showItself(false);
                        self->invalidate();
                    });
    entry->durationMs = kSlideMs;
    manager.start(std::move(entry));
}

// With slideState at 0, keepsVisibility would hold the selector as it is. The flag makes it answer
// false for the length of this one call.
void AM_View_ModuleSelector::showItself(bool shown)
{
    showingItself = true;
    setVisibleInLayers(shown, kAllLayers, false);
    showingItself = false;
}

void AM_View_ModuleSelector::slideIn()
{
    auto* scroll = dynamic_cast<AM_View_ScrollView*>(parentControl());
    if (!scroll) return;
    const AM_Rect p = scroll->getBounds();
    // Moved to the start before it is shown, so it does not flash up at its old place. With the
    // scroll view at x = 100 and a width of 200, it travels from 300 to 100.
    moveTo({p.x + bounds.width, p.y}, false);
    showItself(true);
    slide(p.x + bounds.width, p.x, false);
}

void AM_View_ModuleSelector::slideOut()
{
    auto* scroll = dynamic_cast<AM_View_ScrollView*>(parentControl());
    if (!scroll) return;
    const AM_Rect p = scroll->getBounds();
    slide(p.x, p.x + bounds.width, true);
}

// Null for a null pointer, a control that is no state button, a button without an id, or a missing
// interface.
const AM_ModuleTableEntry* AM_View_ModuleSelector::moduleInfoOfButton(const AM_ViewControl* button) const
{
    const auto* b = dynamic_cast<const AM_StateButton::Control*>(button);
    const std::int32_t* id = b ? b->userData<std::int32_t>("ModuleID") : nullptr;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return id && vi ? vi->getModuleInfo(*id) : nullptr;
}

// Takes presses only on buttons in state 1, the installable ones. A primary press is just
// remembered, and delegateMouseUp or a drag decides what comes of it. A secondary press opens the
// preset menu, but only while slideState is 1.
bool AM_View_ModuleSelector::delegateMouseDown(AM_ViewControl* control, const vec2& point,
                                               std::uint32_t modifiers)
{
    auto* button = dynamic_cast<AM_StateButton::Control*>(control);
    if (!button || button->getCurrentState() != 1) return false;
    if (!(modifiers & AM_Modifier::Secondary))
    {
        // Stored before the drag session starts, because fillDragItems, getSourceName and
        // getDragItemStyle all read the pressed button.
        pressedButton = button;
        pressPoint = point;
        pressDragged = false;
        // Moved far enough, the press becomes a drag of the module (fillDragItems).
        if (viewMan) viewMan->startDragSession(this);
        return true;
    }
    if (slideState != 1) return false;
    // With no pressed button, the release that follows a secondary press installs nothing.
    pressedButton = nullptr;
    const AM_ModuleTableEntry* m = moduleInfoOfButton(button);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!m || !vi) return false;
    const std::string longName(m->longName, strnlen(m->longName, sizeof m->longName));
    // Preset lists are found by the module's long name, unlike buttons and cells, which go by the
    // short one. No list or an empty one means no menu.
    ModulePresetList* list = vi->findModulePresetList(longName.c_str());
    if (!list || list->getItemList().empty()) return false;
    AM_Menu::Menu menu(viewMan, "");
    const std::int32_t id = m->moduleIndex;
    AM_View_PresetSaver::addModulePresets(menu, *list,
                                          [this, id, list](const std::u16string& path)
                                          {
                                              // The module is asked for first and the preset
                                              // loaded second, so the preset finds its module
                                              // chosen. The lambda holds the list by pointer, so
                                              // the list must live as long as the menu entry can
                                              // be picked.
                                              if (delegate) delegate->moduleSelected(id);
                                              list->loadPath(path);
                                          });
    viewMan->showMenuAt(point, 0, menu);
    return true;
}

// Installs only if the release is on the button that was pressed, the selector is in state 1 and
// no drag took place. The press is forgotten in either case.
void AM_View_ModuleSelector::delegateMouseUp(AM_ViewControl* control, const vec2&)
{
    if (control && slideState == 1 && control == pressedButton && !pressDragged)
        if (const auto* b = dynamic_cast<const AM_StateButton::Control*>(control))
            if (const std::int32_t* id = b->userData<std::int32_t>("ModuleID"); id && delegate)
                delegate->moduleSelected(*id);
    pressedButton = nullptr;
    pressDragged = false;
}

// Without a pressed module it adds no item and leaves pressDragged false, so the release still
// counts as a click. Once the item is added, the flag stops delegateMouseUp from installing the
// module as well.
void AM_View_ModuleSelector::fillDragItems(AM_Clipboard::Items& items)
{
    const AM_ModuleTableEntry* m = moduleInfoOfButton(pressedButton);
    if (!m) return;
    const std::string shortName = shortNameOf(*m);
    AM_Clipboard::Item item;
    item.setString(shortName, kShortModuleNameKey);
    item.setString(AM_PresetManager::mapEnvelopeName(shortName), kShortModuleTypeKey);
    item.setUserData("DropSource", std::int32_t{2});
    item.setUserData("DropName", shortName);
    // The editor's views are placed in the window's own coordinates: no offset to add.
    item.setUserData("PathItemPosition", pressPoint);
    items.add(std::move(item));
    pressDragged = true;
}

std::uint32_t AM_View_ModuleSelector::allowedDragEffects() const
{
    return AM_DragDrop::kUnpack | AM_DragDrop::kCopy;
}

// Gives the same mapped name that fillDragItems stores as the module type, or an empty text when
// no module button is pressed.
std::string AM_View_ModuleSelector::getSourceName() const
{
    const AM_ModuleTableEntry* m = moduleInfoOfButton(pressedButton);
    return m ? AM_PresetManager::mapEnvelopeName(shortNameOf(*m)) : std::string();
}

AM_View_PresetManager::DragItemStyle AM_View_ModuleSelector::getDragItemStyle() const
{
    AM_View_PresetManager::DragItemStyle style;
    // Without a pressed module the style is returned with its default values.
    if (const AM_ModuleTableEntry* m = moduleInfoOfButton(pressedButton))
    {
        style.empty = false;
        style.text = shortNameOf(*m);
    }
    return style;
}

void AM_View_ModuleSelector::delegateMouseWheel(AM_ViewControl*, std::int32_t dx, std::int32_t dy,
                                                std::uint32_t modifiers, const vec2& point)
{
    mouseWheel(dx, dy, modifiers, point, false);
}
