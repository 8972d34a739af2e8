#include <cstdio>
#include <functional>
#include <string>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/editor/AM_View_EditMenus.h"
#include "ObjectLibrary/AM_STD_Log.h"

// The skin editor's inspector: the editor skin holds rows named "*i*CtrlColour0",
// "*i*CtrlGraphic0", "*i*CtrlParam0", "*i*CtrlName", "*i*CtrlProperty0" and so on inside
// panes that riders open and close. Pointing it at a control fills one row per colour slot,
// graphic slot, port and property; a row the editor skin lacks is cloned from the row above
// it and stays for the next control. Rows past what the control has go to layer 3, which
// the inspector never shows. Each rider then sits under the rows of the one above it.

namespace
{
constexpr float kRowHeight = 20.0f;
constexpr std::uint32_t kShownRow = 1;  // layer 1, the one the inspector shows
constexpr std::uint32_t kHiddenRow = 4; // layer 3
constexpr std::int32_t kMaxColourRows = 64;
constexpr std::int32_t kMaxGraphicRows = 32;
constexpr std::int32_t kMaxPortRows = 64;
constexpr std::int32_t kMaxPropertyRows = 100;

AM_ViewControl* findControl(AM_ViewMan& vm, const char* name)
{
    AM_ViewControl* root = vm.getRootControl();
    return root ? dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, name)) : nullptr;
}

std::string rowName(const char* format, std::int32_t index)
{
    char text[AM_GuiObject::kNameCapacity];
    std::snprintf(text, sizeof text, format, index);
    return text;
}

// The row goes into the layers of the mask and shows only when they hold the one the
// inspector shows.
void placeInLayers(AM_ViewControl& row, std::uint32_t mask)
{
    row.setLayerMask(mask);
    row.setVisibleInLayers((mask & kShownRow) != 0, 0xFFFFFFFFu, false);
}

// A copy of `from` under the same parent, `dy` below it, named `name`. It does not follow
// its source: each row shows what it is pointed at.
AM_ViewControl* cloneRow(AM_ViewControl& from, const std::string& name, float dy)
{
    AM_ViewControl* copy = from.clone(false, nullptr, 0.0f, dy);
    if (!copy) return nullptr;
    copy->setName(name.c_str());
    copy->setPrototype(nullptr);
    return copy;
}

using ShowRow = std::function<void(AM_View_EditMenus& row, AM_ViewControl* control, std::int32_t index)>;

// One row per slot up to `count`; rows past it are hidden, except the first, which keeps
// the pane from collapsing. The answer is the number of rows shown.
std::int32_t fillSlotRows(AM_ViewMan& vm, AM_ViewControl& control, const char* rowFormat,
                          std::int32_t maxRows, std::int32_t count, const ShowRow& show,
                          const char* labelFormat)
{
    std::int32_t shown = 0;
    AM_ViewControl* previous = nullptr;
    AM_ViewControl* previousLabel = nullptr;
    for (std::int32_t a = 0; a < maxRows; ++a)
    {
        const std::string name = rowName(rowFormat, a);
        AM_ViewControl* row = findControl(vm, name.c_str());
        if (row)
        {
            auto* editRow = dynamic_cast<AM_View_EditMenus*>(row);
            if (a < count || a == 0)
            {
                if (editRow) show(*editRow, a < count ? &control : nullptr, a);
                placeInLayers(*row, kShownRow);
                ++shown;
            }
            else
            {
                if (editRow) show(*editRow, nullptr, a);
                placeInLayers(*row, kHiddenRow);
            }
        }
        else if (a < count && previous)
        {
            row = cloneRow(*previous, name, kRowHeight);
            if (auto* editRow = dynamic_cast<AM_View_EditMenus*>(row)) show(*editRow, &control, a);
            if (row)
            {
                placeInLayers(*row, kShownRow);
                ++shown;
            }
        }
        previous = row;

        if (!labelFormat) continue;
        const std::string labelName = rowName(labelFormat, a + 1);
        AM_ViewControl* label = findControl(vm, labelName.c_str());
        if (!label && a < count && previousLabel) label = cloneRow(*previousLabel, labelName, kRowHeight);
        if (label)
        {
            const bool exists = a < count;
            label->receiveMessage(&control, kMsg_ShowColourSlot, a, exists ? control.getColour(a) : nullptr);
            placeInLayers(*label, exists ? kShownRow : kHiddenRow);
        }
        previousLabel = label;
    }
    return shown;
}

std::int32_t fillPropertyRows(AM_ViewMan& vm, AM_ViewControl& control)
{
    AM_ViewControl* nameRow = findControl(vm, "*i*CtrlName");
    if (!nameRow) return 0;
    const AM_ControlTypeEntry* type = control.getTypeName();
    if (auto* row = dynamic_cast<AM_View_EditMenus*>(nameRow))
        // The row edits the name buffer in place, as the control's own rename does.
        row->editText(&control, const_cast<char*>(control.getName()), 32, type ? type->typeName : "");
    placeInLayers(*nameRow, kShownRow);

    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    std::int32_t n = control.describeProperties(records);
    if (n > iView_PropertyInterface::kMaxProperties) n = iView_PropertyInterface::kMaxProperties;
    if (n < 0) n = 0;
    for (std::int32_t l = 0; l < n; ++l)
    {
        const std::string name = rowName("*i*CtrlProperty%d", l);
        AM_ViewControl* row = findControl(vm, name.c_str());
        if (!row)
        {
            AM_STD::logPrintf("creating clone for props!");
            row = cloneRow(*nameRow, name, kRowHeight * static_cast<float>(l + 1));
            if (!row) continue;
        }
        placeInLayers(*row, kShownRow);
        if (auto* editRow = dynamic_cast<AM_View_EditMenus*>(row))
            editRow->editProperty(&control, records[l]);
    }
    for (std::int32_t l = n; l < kMaxPropertyRows; ++l)
    {
        AM_ViewControl* row = findControl(vm, rowName("*i*CtrlProperty%d", l).c_str());
        if (!row) break;
        placeInLayers(*row, kHiddenRow);
    }
    return n + 1;
}

// The rider goes right under the one above it, whose height covers its open pane, so a
// long list of rows pushes the riders below down instead of running under them. Riders
// of different parents keep their places.
void placeUnderRider(AM_ViewMan& vm, const char* riderName, const char* aboveName)
{
    AM_ViewControl* rider = findControl(vm, riderName);
    AM_ViewControl* above = findControl(vm, aboveName);
    if (!rider || !above || rider->parentControl() != above->parentControl()) return;
    const float top = above->getBounds().y + above->getBounds().height;
    if (top != rider->getBounds().y) rider->moveBy(0.0f, top - rider->getBounds().y, false, false);
}
} // namespace

void AM_ViewControl::layoutInspectorRider(AM_ViewMan& vm, const char* riderName, const char* paneName,
                                          std::int32_t rows)
{
    AM_ViewControl* pane = findControl(vm, paneName);
    if (!pane) return;
    const char* layer = pane->getLayerName(pane->getCurrentLayer());
    const bool open = !layer || std::string(layer) != "-";
    pane->invalidate();
    const AM_Rect& paneBounds = pane->getBounds();
    pane->resizeBy(0.0f, 0.0f, 0.0f, kRowHeight * static_cast<float>(rows) - paneBounds.height, false);
    pane->invalidate();
    AM_ViewControl* rider = findControl(vm, riderName);
    if (!rider)
    {
        AM_STD::logPrintf("Rider NULL");
        return;
    }
    const float riderHeight = rider->getCurrentLayer() != 1 && open
                                  ? kRowHeight * static_cast<float>(rows) + kRowHeight
                                  : kRowHeight;
    rider->resizeBy(0.0f, 0.0f, 0.0f, riderHeight - rider->getBounds().height, false);
    if (rider->isVisible(false))
    {
        pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        // Showing the pane shows every row; those outside its current layer go again.
        const std::uint32_t current = 1u << (pane->getCurrentLayer() & 31);
        for (AM_ViewControl* row = pane->firstChildControl(); row; row = row->nextControl())
            if (!(row->getLayerMask() & current)) row->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    }
    pane->moveBy(0.0f, rider->getBounds().y + kRowHeight - pane->getBounds().y, false, false);
}

void AM_ViewControl::fillInspector()
{
    if (!viewMan || !viewMan->getRootControl()) return;
    AM_ViewMan& vm = *viewMan;
    const std::int32_t colourRows = fillSlotRows(
        vm, *this, "*i*CtrlColour%d", kMaxColourRows, numColours,
        [](AM_View_EditMenus& row, AM_ViewControl* c, std::int32_t a) { row.editColourSlot(c, a); },
        "*i*Ctrl_Co%d");
    layoutInspectorRider(vm, "*i*ColoursRider", "*i*CtrlColours", colourRows);
    const std::int32_t graphicRows = fillSlotRows(
        vm, *this, "*i*CtrlGraphic%d", kMaxGraphicRows, numGraphicSlots,
        [](AM_View_EditMenus& row, AM_ViewControl* c, std::int32_t a) { row.editGraphicSlot(c, a); },
        nullptr);
    placeUnderRider(vm, "*i*GraphicsRider", "*i*ColoursRider");
    layoutInspectorRider(vm, "*i*GraphicsRider", "*i*CtrlGraphics", graphicRows);
    const std::int32_t portRows = fillSlotRows(
        vm, *this, "*i*CtrlParam%d", kMaxPortRows, numPorts,
        [](AM_View_EditMenus& row, AM_ViewControl* c, std::int32_t a) { row.editParameterPort(c, a); }, nullptr);
    placeUnderRider(vm, "*i*ParamsRider", "*i*GraphicsRider");
    layoutInspectorRider(vm, "*i*ParamsRider", "*i*CtrlParams", portRows);
    const std::int32_t propertyRows = fillPropertyRows(vm, *this);
    placeUnderRider(vm, "*i*CtrlRider", "*i*ParamsRider");
    layoutInspectorRider(vm, "*i*CtrlRider", "*i*CtrlProps", propertyRows);
}
