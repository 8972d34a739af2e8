// A default layout of one engine module: a control for every parameter, row by row.
#include <algorithm>
#include <cstring>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr float kMargin = 12.0f;
constexpr float kRowGap = 24.0f;
// Parameters no default layout shows: hidden ones and those of the engine's own use.
constexpr std::uint32_t kNotLaidOut = 0x10000100u;

// Indexes both templates and typeNames, so a new kind needs its type name at the same position;
// kKinds is their length and must stay last.
enum Kind
{
    kKnob,
    kSwitch,
    kDisplay,
    kKinds
};

bool accepts(const AM_ParameterPort& port, std::uint32_t kind)
{
    // A port without a definition or a type list accepts nothing.
    if (!port.definition || !port.definition->types) return false;
    for (std::int32_t i = 0; i < port.definition->numTypes; ++i)
        if (static_cast<std::uint32_t>(port.definition->types[i]) == kind) return true;
    return false;
}
} // namespace

void AM_ViewMan::createControlsForModule(AM_ViewControl* parent, std::int32_t module)
{
    if (!parent || !viewInterface || !registrar) return;
    const AM_Rect area = parent->getBounds();
    // Leaves the right margin free; x already starts behind the left one.
    const float usableWidth = area.width - kMargin;
    float x = kMargin;
    float y = kMargin;
    float rowHeight = 0.0f;
    AM_ViewControl* templates[kKinds] = {};
    const char* const typeNames[kKinds] = {"Knob", "Button On-Off", "Display"};

    const std::int32_t count = viewInterface->getNumParameters();
    for (std::int32_t i = 0; i < count; ++i)
    {
        AM_STD::logPrintf("ParamID %d", i);
        const AM_ParamInfo* info = viewInterface->getParamInfo(i, false);
        // Parameters of other modules are skipped here, so i stays the parameter's index in the
        // whole interface, as connect and the value calls below need it.
        if (!info || (info->flags & kNotLaidOut) || info->ownerIndex != module) continue;
        AM_STD::logPrintf("Parameter %s", info->shortName);

        Kind kind;
        if (info->kind == kParamKind_Float || info->kind == kParamKind_XYAxis)
            kind = kKnob;
        else if (info->kind == kParamKind_Int)
        {
            // A whole-number parameter becomes a switch only if it runs from 0 to 1 and shows 1 as
            // "On". One from 0 to 1 that shows "1", or one from 0 to 4, becomes a display.
            AM_View_Interface::ValueString text;
            viewInterface->getParameterDisplayForValue(text, i, 1.0f, 0);
            const bool onOff = info->minValue == 0.0f && info->maxValue == 1.0f && text.text() == "On";
            kind = onOff ? kSwitch : kDisplay;
        }
        else
            continue;
        const AM_ControlTypeEntry* type = registrar->findTypeEntry(typeNames[kind]);
        if (!type || !type->factory)
        {
            AM_STD::logPrintf("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: %s", typeNames[kind]);
            continue;
        }

        // Sizes follow the latest control of the kind, so a resized one is also laid out at its
        // real size.
        const float w = templates[kind] ? templates[kind]->getBounds().width : type->defaultWidth;
        const float h = templates[kind] ? templates[kind]->getBounds().height : type->defaultHeight;
        // In an area 200 wide, 188 is usable. Controls 60 wide start at 12 and 84; a third would
        // end at 156 + 60 = 216 and so opens a new row. A control wider than the area wraps as
        // well, but is placed all the same.
        if (x + w > usableWidth)
        {
            // The row height keeps the tallest control so far, so rows never overlap.
            x = kMargin;
            y += rowHeight + kRowGap;
        }
        // x and y count from the parent's corner, while bounds are in the coordinates of the
        // parent's own bounds.
        const AM_Rect bounds{area.x + x, area.y + y, w, h};
        x += w + kMargin;
        rowHeight = std::max(rowHeight, h);

        // Later controls of a kind are clones of the one before, children and label
        // included, so a restyled first one sets the look of the row.
        AM_ViewControl* control = nullptr;
        if (AM_ViewControl* model = templates[kind])
        {
            const AM_Rect& from = model->getBounds();
            // clone takes an offset, not a position: from a model at 12 to a target at 84 it is
            // 72.
            control = model->clone(false, parent, bounds.x - from.x, bounds.y - from.y);
            // The clone's ports follow the skin editor's cloning mode; a layout binds its own.
            if (control)
                for (std::int32_t p = 0; p < control->getNumPorts(); ++p)
                    control->connectParameterPort(p, nullptr);
        }
        else if ((control = type->factory(this, bounds)))
        {
            parent->addChildControl(control, 0xFFFFFFFFu, false);
            if (type->labelPlacement != 0) control->createLabel(type->labelPlacement);
        }
        // A failed clone or factory leaves its place in the row empty, and the template stays as
        // it was.
        if (!control) continue;
        templates[kind] = control;

        // The value is passed on only once the port is connected. A control whose first port does
        // not take this kind stays in the layout unbound.
        if (AM_ParameterPort* port = control->getPort(0); port && accepts(*port, info->kind))
            if (viewInterface->connect(port, i, true))
            {
                if (info->kindLow() == kParamKind_Complex)
                    control->setParameterValue(0, viewInterface->getParameterValueComplex(i, false));
                else
                {
                    const float value = viewInterface->getParameterValue(i, false);
                    control->setParameterValue(0, &value);
                }
            }
        control->setFlags(control->getFlags() | AM_ViewControl::kEditMode);
        control->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
}
