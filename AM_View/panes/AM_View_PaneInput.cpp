// What a pane does with the pointer and the modifier keys: page links, movable panes,
// rack members that swap places, click-through panes, the editor-wide context menu and
// its commands, and the pane's module selection in a module grid.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_AppearanceMenu.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// One pointer drags one pane at a time: the record is shared by every pane.
struct PaneDragStart
{
    // The press and the bounds at that moment stay fixed for the whole drag. playMouseDrag()
    // measures from them rather than from the last event, so rounding errors do not add up.
    vec2 press{0.0f, 0.0f};
    AM_Rect bounds{};
};
PaneDragStart& paneDragStart()
{
    static PaneDragStart start;
    return start;
}

bool isShownSibling(const AM_ViewControl* c)
{
    // Null counts as not shown, so the result of a failed cast to a control can be passed straight
    // in.
    return c && c->isVisible(false);
}

const char* typeNameOf(const AM_ViewControl& c)
{
    const AM_ControlTypeEntry* t = c.getTypeName();
    // A missing type entry and an empty type name both come back as null, which leaves callers one
    // test.
    return t && t->typeName[0] ? t->typeName : nullptr;
}

bool hasLearnPaneControl(const AM_ViewMan& vm)
{
    AM_ViewControl* root = vm.getRootControl();
    return root && root->findByName("MidiLearnPane") != nullptr;
}

void setCoreParameter(AM_View_Interface* vi, const char* name, float value)
{
    if (!vi) return;
    // A plug-in without this parameter is passed over silently. The value goes in by address and
    // lives just for the duration of the call.
    if (const AM_ParamInfo* p = vi->findParameter("PCore", name)) vi->view_setParameter(p->ParamID, &value);
}
} // namespace

std::string_view AM_View_Pane::cutLayerNameView(const char* name)
{
    const std::size_t limit = AM_Name32::kCapacity - 1;
    // Looking one byte past the limit is enough to tell a name that fits from one that is too
    // long, without reading the rest.
    std::size_t n = strnlen(name, limit + 1);
    if (n > limit)
    {
        // The cut must not split a UTF-8 character. With a limit of 31 and a two-byte character in
        // bytes 30 and 31, name[31] is a continuation byte, so n steps back to 30; name[30] is the
        // lead byte, the loop stops and the view holds 30 bytes. The view points into the caller's
        // text and must not outlive it.
        n = limit;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0u) == 0x80u)
            --n;
    }
    return {name, n};
}

void AM_View_Pane::applyModifierMode()
{
    if (!viewMan) return;
    AM_ViewMan& vm = *viewMan;
    // For both keys the mode leads to either adding or removing the listener, so going from both
    // keys to Alt alone also drops the Shift listener. Each listener is told about its own key and
    // asks for the state of the other at that moment.
    const bool alt = ModifierMode == kModifierAlt || ModifierMode == kModifierBoth;
    const bool shift = ModifierMode == kModifierShift || ModifierMode == kModifierBoth;
    if (alt)
        vm.getAltKey().addListener(this,
                                   [this](bool down) { onAltKey(down, viewMan->getShiftKey().isPressed()); });
    else
        vm.getAltKey().removeListener(this);
    if (shift)
        vm.getShiftKey().addListener(this, [this](bool down)
                                     { onShiftKey(viewMan->getAltKey().isPressed(), down); });
    else
        vm.getShiftKey().removeListener(this);
}

void AM_View_Pane::propertyChanged(const char* name)
{
    AM_ViewControl::propertyChanged(name);
    if (name && std::strcmp(name, "ModifierMode") == 0) applyModifierMode();
}

// The order decides what a press means: editor menu, page link, move, module selection, rack swap,
// then click-through. A page link and a module selection do not end the handling; the later steps
// still run on the same press.
bool AM_View_Pane::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (modifiers & AM_Modifier::Secondary) return openEditorMenu(point, modifiers);
    // A layer named "#page<n>" is a link to page n of the plug-in.
    if (const char* layer = getLayerName(currentLayer); layer && layer[0] == '#')
    {
        int page = 0;
        // sscanf needs a number right after the word: "#page3" selects page 3, while "#pager" and
        // "#page0" select nothing and are treated as plain layer names.
        if (std::sscanf(layer, "#page%d", &page) == 1 && page != 0)
            if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr) vi->selectPage(page);
    }
    if (movable)
    {
        paneDragStart() = {point, bounds};
        // Last in the parent's chain draws on top of its siblings.
        while (AM_Tree* later = getNext())
            later->insertBefore(this);
        invalidate();
        return true;
    }
    if (associatedModule.c_str()[0]) selectAssociatedModule();
    if (rackMember)
    {
        // Strips of 7 units at the top and bottom edge swap the pane with its neighbour. With y
        // 100 and height 50, a press at 105 gives d = 5 and moves the pane up; one at 145 gives 45
        // - 50 = -5, above -7, and moves it down. In a pane lower than 14 units the strips overlap
        // and the top one wins.
        const float d = point.y - bounds.y;
        if (d < 7.0f)
        {
            AM_Tree* prev = getPrevious();
            // Hidden siblings are skipped so that a click has a visible effect. In the order A,
            // hidden H, B, a press at the top of B gives B, A, H.
            while (prev && !isShownSibling(asControl(prev)))
                prev = prev->getPrevious();
            if (prev)
            {
                insertBefore(prev);
                if (AM_ViewControl* parent = parentControl()) parent->invalidate();
            }
            return false;
        }
        if (d - bounds.height > -7.0f)
        {
            AM_Tree* later = getNext();
            while (later && !isShownSibling(asControl(later)))
                later = later->getNext();
            if (later)
            {
                // Moving the neighbour in front of this pane has the effect of moving this pane
                // behind it. A, this, hidden H, C becomes A, C, this, H.
                later->insertBefore(this);
                if (AM_ViewControl* parent = parentControl()) parent->invalidate();
            }
            return false;
        }
    }
    // The parent's answer is kept because playMouseDrag() and playMouseUp() pass their events on
    // just when the parent took the press.
    if (clickThrough)
        if (AM_ViewControl* parent = parentControl()) clickForwarded = parent->mouseDown(point, modifiers);
    return clickForwarded;
}

AM_DragResult AM_View_Pane::playMouseDrag(const vec2& point)
{
    if (movable)
    {
        const PaneDragStart& start = paneDragStart();
        // The distance is rounded to whole units, so the pane keeps the fraction its position
        // started with. A press at 10.0 dragged to 13.6 gives floor(3.6 + 0.5) = 4.
        float x = start.bounds.x + std::floor(point.x - start.press.x + 0.5f);
        float y = start.bounds.y + std::floor(point.y - start.press.y + 0.5f);
        if (const AM_ViewControl* parent = parentControl())
        {
            const AM_Rect& p = parent->getBounds();
            // The left and top limits are applied first and the right and bottom ones last, so the
            // latter win when the pane is larger than its parent. A pane 120 wide in a parent at 0
            // that is 100 wide ends at x = -20.
            x = std::max(x, p.x);
            if (x + start.bounds.width > p.x + p.width) x = p.x + p.width - start.bounds.width;
            y = std::max(y, p.y);
            if (y + start.bounds.height > p.y + p.height) y = p.y + p.height - start.bounds.height;
        }
        // The target is absolute but moveBy() takes a step, so what earlier drag events already
        // moved is taken off: at 13 with a target of 15 the step is 2.
        moveBy(x - bounds.x, y - bounds.y, false, false);
    }
    if (clickForwarded)
        if (AM_ViewControl* parent = parentControl()) parent->mouseDrag(point);
    return AM_DragResult::KeepPointer;
}

void AM_View_Pane::playMouseUp(const vec2& point)
{
    if (clickForwarded)
        if (AM_ViewControl* parent = parentControl()) parent->mouseUp(point);
    // Cleared after the parent has had its release; left set, later drags would still go to the
    // parent.
    clickForwarded = false;
}

void AM_View_Pane::doubleClick(const vec2& point, std::uint32_t modifiers)
{
    if (!isEditMode() || !viewMan) return AM_ViewControl::doubleClick(point, modifiers);
    startRename();
}

AM_ViewControl* AM_View_Pane::getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best)
{
    // The base search runs first so that the pane's children can still be hit. The pane itself is
    // all that gives way, to the candidate the caller passed in.
    AM_ViewControl* hit = AM_ViewControl::getControlInPoint(point, relative, best);
    // Outside edit mode a click-through pane lets the press reach what lies behind it.
    if (clickThrough && hit == this && !isEditMode()) return best;
    return hit;
}

void AM_View_Pane::addAppearanceEntries(AM_ViewMan& vm, std::int32_t subMenu, bool withTextEntries)
{
    AM_AppearanceMenu::Options options;
    options.minSkins = 2;
    options.withMakeDefault = withTextEntries;
    options.withTextEntries = withTextEntries;
    options.sizeInPixels = true;
    // Choices larger than the screen are open while Shift was held at the press, so scaleShiftHeld
    // must be set before the entries are built; openEditorMenu() does that.
    options.disablePastScreen = !scaleShiftHeld;
    AM_AppearanceMenu::addPopupEntries(vm, subMenu, options);
}

bool AM_View_Pane::openFilterChildrenMenu(const vec2& point)
{
    // viewMan is used without a test here because openEditorMenu() has already made it.
    AM_ViewMan& vm = *viewMan;
    // Outside edit mode an offscreen pane hides its filters in its composited image: this
    // is the only way to reach them for editing while the skin is being tried out.
    if (!vm.isSkinEditingAllowed() || !useOffscreen || isEditMode() || keepOffscreenCached == kAlwaysCache)
        return false;
    AM_Menu::Menu menu(&vm);
    for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl())
    {
        if (!child->hasFlags(kFilterChild)) continue;
        // The menu ends in a later event; the child is found again by name then, so one
        // deleted meanwhile is not touched.
        menu.addAction(child->getName(), true,
                       [&vm, name = std::string(child->getName())]
                       {
                           AM_ViewControl* root = vm.getRootControl();
                           auto* chosen =
                               root ? dynamic_cast<AM_ViewControl*>(root->findByName(name.c_str())) : nullptr;
                           if (!chosen) return;
                           vm.selectControl(chosen, true, 0);
                           chosen->invalidate();
                           chosen->fillInspector();
                       });
    }
    // With no filter child to offer, false lets openEditorMenu() go on to the standard menu.
    if (menu.empty()) return false;
    vm.showMenuAt(point, 0, menu);
    return true;
}

bool AM_View_Pane::openEditorMenu(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    // The filter menu comes before the disableStandardMenu test, so it opens even in a pane that
    // has its standard menu turned off.
    if (openFilterChildrenMenu(point)) return true;
    if (disableStandardMenu) return false;
    AM_ViewMan& vm = *viewMan;
    // Remembered in the pane because executeEditorCommand() gets just a code and an index and has
    // no modifiers of its own.
    scaleShiftHeld = (modifiers & AM_Modifier::Shift) != 0;
    vm.beginPopupMenu(this, point, 0);
    // The MIDI-learn editor keeps its menu to the skins and the scale.
    addAppearanceEntries(vm, 0, !hasLearnPaneControl(vm));
    return vm.runMenu(0);
}

// The pane's editor menu and the appearance switch share the appearance entries' words.
static_assert(AM_View_Pane::kEditorScale == AM_AppearanceMenu::kScaleCommand &&
              AM_View_Pane::kEditorSkin == AM_AppearanceMenu::kSkinCommand &&
              AM_View_Pane::kEditorMakeDefault == AM_AppearanceMenu::kMakeDefaultIndex &&
              AM_View_Pane::kEditorAntialiasing == AM_AppearanceMenu::kAntialiasingCommand &&
              AM_View_Pane::kEditorGamma == AM_AppearanceMenu::kGammaCommand);

bool AM_View_Pane::executeEditorCommand(std::int32_t code, std::int32_t index)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    AM_View_Interface* vi = vm.getViewInterface();
    switch (code)
    {
    case kEditorScale:
    {
        // Steps count from 1. The parameter stores them shifted by 6: step 6 becomes 0 and step 1
        // becomes -5.
        if (index < 1 || index > AM_GuiScale::kSteps) return false;
        // The plug-in's state keeps the step, so the next editor opens at it.
        setCoreParameter(vi, "GScale", static_cast<float>(index - 6));
        setCoreParameter(vi, "GScSet", 1.0f);
        // Taken into a local and cleared before the scale is applied, so one Shift press counts
        // for one choice.
        const bool beyondScreen = scaleShiftHeld;
        scaleShiftHeld = false;
        AM_AppearanceMenu::chooseScale(vm, index, beyondScreen);
        return true;
    }
    case kEditorSkin:
    {
        // Making the skin the default is a special index of the skin command, so it must be tested
        // before the index is used to look up a theme.
        if (index == kEditorMakeDefault)
        {
            vm.makeCurrentSkinDefault();
            return true;
        }
        const AM_ViewMan::Theme* theme = vm.getTheme(index);
        if (!theme) return true;
        const std::string name = theme->name;
        // Switching the skin deletes this pane: nothing of it is touched afterwards.
        AM_ViewMan* manager = viewMan;
        manager->switchTheme(index);
        if (vi)
            if (const AM_ParamInfo* file = vi->findParameter("PCore", "GFile"))
            {
                // The buffer is at least as long as the parameter's maxValue and filled up with
                // zeros: for a maxValue of 256 and a name of 5 bytes, 251 zeros follow. A negative
                // maxValue is raised to 0 first, since converting it to an unsigned size would be
                // undefined.
                const auto capacity = static_cast<std::size_t>(std::max(file->maxValue, 0.0f));
                std::vector<char> buffer(std::max(name.size() + 1, capacity), 0);
                std::memcpy(buffer.data(), name.data(), name.size());
                vi->view_setParameter(file->ParamID, buffer.data());
            }
        return true;
    }
    case kEditorAntialiasing:
        AM_AppearanceMenu::toggleTextAntialiasing(vm);
        return true;
    case kEditorGamma:
        vm.setGraphicsGamma(index);
        return true;
    default:
        return false;
    }
}

void AM_View_Pane::selectAssociatedModule()
{
    const char* module = associatedModule.c_str();
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (vi)
    {
        // First choice: the module is in the plug-in's modulator list and is highlighted by
        // messages. Entry 0 is left out of the search, so an index above 0 means found.
        const std::vector<AM_Name32>& sources = vi->getModulatorList();
        std::int32_t index = -1;
        for (std::size_t i = 1; i < sources.size() && index < 0; ++i)
            if (sources[i].view() == associatedModule.view()) index = static_cast<std::int32_t>(i);
        if (index > 0)
        {
            // The other sources are switched off by name before this one is announced and switched
            // on, which leaves a single highlight at the end.
            for (std::size_t i = 1; i < sources.size(); ++i)
                if (static_cast<std::int32_t>(i) != index)
                    notifyBoss(kKindControl, kMsg_HighlightByName, 0, const_cast<char*>(sources[i].c_str()));
            notifyBoss(kKindControl, kMsg_ModSourceHighlighted, index, nullptr);
            notifyBoss(kKindControl, kMsg_HighlightByName, 1, const_cast<char*>(module));
            return;
        }
    }
    // Second choice: climb from this pane to the nearest pane that is a rack member. Meeting a
    // rack first, or a control without a type name, means the pane is not placed inside a member,
    // and the log says so.
    for (AM_ViewControl* c = this; c; c = c->parentControl())
    {
        const char* type = typeNameOf(*c);
        if (!type)
        {
            AM_STD::logPrintf("ALERT! Pane for Associated Module %s appears not to be in a Rack", module);
            return;
        }
        if (std::strcmp(type, "Rack") == 0 || std::strcmp(type, "StackedRack") == 0)
        {
            AM_STD::logPrintf(
                "ALERT! Pane for Associated Module %s isn't a Rack Member or is missing a Rack Member "
                "as parent",
                module);
            return;
        }
        auto* pane = dynamic_cast<AM_View_Pane*>(c);
        if (std::strcmp(type, "Pane") != 0 || !pane || !pane->rackMember) continue;
        // A member that is already highlighted has nothing to change, so its grids are left alone.
        if (pane->isHighlighted()) return;
        AM_ViewControl* rack = pane->parentControl();
        const char* rackType = rack ? typeNameOf(*rack) : nullptr;
        if (!rackType || std::strcmp(rackType, "StackedRack") != 0)
        {
            AM_STD::logPrintf("ALERT! Pane %s is a Rack Member but does not sit in a StackedRack",
                              pane->getName());
            return;
        }
        // Grids of the rack that have no cell with the module's name keep the selection they had.
        for (AM_View_Grid* grid : AM_View_Grid::gridsOf(viewMan, rack))
        {
            const auto cell =
                grid->findCell([&](const AM_View_Grid::Cell& k)
                               { return !k.empty() && k.nameView() == associatedModule.view(); });
            if (!cell) continue;
            grid->selectCell(cell->first, cell->second);
            grid->invalidate();
        }
        return;
    }
}
