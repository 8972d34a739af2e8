#include "AM_View/control/AM_PanelNames.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <set>

#include "AM_View/AM_View_Interface.h"
#include "AM_View/control/AM_View_LabelText.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace AM_PanelNames
{
namespace
{
std::atomic<std::uint64_t> gParameterCaptionWalks{0};

// A heading stands within this many pixels of its section's top left corner.
constexpr float kHeadingReach = 12.0f;
constexpr float kHeadingIndent = 16.0f;
// A row's label is no less than this share of the row's height.
constexpr float kRowHeights = 3.0f;
// A screen framed inside a section takes the section's heading: so many frames up at most.
constexpr int kHeadingFrames = 3;

const char* labelText(AM_ViewControl& c)
{
    const auto* label = dynamic_cast<const AM_View_LabelText*>(&c);
    const char* text = label ? label->getText() : nullptr;
    return text && *text ? text : nullptr;
}

float bottomOf(const AM_Rect& r) { return r.y + r.height; }

template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// The section's heading: the label at its top left corner (the column headings of a grid
// stand further in).
AM_ViewControl* headingOf(AM_ViewControl& frame)
{
    const AM_Rect& f = frame.getBounds();
    for (AM_ViewControl* c = frame.firstChildControl(); c; c = c->nextControl())
        if (labelText(*c) && c->getBounds().y < f.y + kHeadingReach && c->getBounds().x < f.x + kHeadingIndent)
            return c;
    return nullptr;
}

template <class Visit>
void walk(AM_ViewControl* c, Visit& visit)
{
    for (AM_ViewControl* child = c ? c->firstChildControl() : nullptr; child; child = child->nextControl())
    {
        visit(*child);
        walk(child, visit);
    }
}
} // namespace

std::string Caption::joined() const
{
    if (section.empty()) return name;
    if (name.empty()) return section;
    return section + ": " + name;
}

Caption captionOf(AM_ViewControl& control)
{
    Caption caption;
    AM_ViewControl* frame = control.parentControl();
    if (!frame || labelText(control)) return caption;
    AM_ViewControl* heading = headingOf(*frame);
    AM_ViewControl* outer = frame;
    for (int up = 0; !heading && up < kHeadingFrames && (outer = outer->parentControl()); ++up)
        heading = headingOf(*outer);
    if (heading) caption.section = labelText(*heading);
    // A button reads its own caption.
    if (AM_ViewControl* own = control.firstChildControl(); own && labelText(*own))
    {
        caption.name = labelText(*own);
        return caption;
    }
    const AM_Rect& b = control.getBounds();
    const float middle = b.x + b.width / 2.0f;
    // The name above: the nearest label over the control's middle (in a grid, the column's
    // heading over rows of controls).
    AM_ViewControl* above = nullptr;
    // The row's label: the nearest label on the left, level with the control.
    AM_ViewControl* left = nullptr;
    for (AM_ViewControl* c = frame->firstChildControl(); c; c = c->nextControl())
    {
        if (c == heading || c == &control || !labelText(*c)) continue;
        const AM_Rect& l = c->getBounds();
        if (bottomOf(l) <= b.y + 2.0f && l.x <= middle && middle <= l.x + l.width &&
            (!above || bottomOf(l) > bottomOf(above->getBounds())))
            above = c;
        // Level: the two middles at most a label's height apart, the control no taller than
        // a row of them.
        const float centre = l.y + l.height / 2.0f;
        if (l.x + l.width <= b.x + 1.0f && std::fabs(centre - (b.y + b.height / 2.0f)) <= l.height &&
            b.height <= kRowHeights * l.height && (!left || l.x > left->getBounds().x))
            left = c;
    }
    // A label standing in the column below the heading (another grid's row label) ends the
    // column: the heading is not this control's.
    if (above)
    {
        const AM_Rect& h = above->getBounds();
        for (AM_ViewControl* c = frame->firstChildControl(); c && above; c = c->nextControl())
        {
            if (c == above || c == heading || c == &control || !labelText(*c)) continue;
            const AM_Rect& l = c->getBounds();
            if (l.y >= bottomOf(h) && l.y < bottomOf(b) && l.x < h.x + h.width && l.x + l.width > h.x)
                above = nullptr;
        }
    }
    // In a grid of rows and columns: the row's label and the column's heading.
    if (above && left)
        caption.name = std::string(labelText(*left)) + " " + labelText(*above);
    else if (left)
        caption.name = labelText(*left);
    else if (above)
        caption.name = labelText(*above);
    return caption;
}

std::uint64_t parameterCaptionWalks()
{
    return gParameterCaptionWalks.load(std::memory_order_relaxed);
}

Caption captionOfParameter(AM_ViewMan& viewMan, std::int32_t parameter)
{
    gParameterCaptionWalks.fetch_add(1, std::memory_order_relaxed);
    Caption found;
    bool done = false;
    auto visit = [&](AM_ViewControl& c)
    {
        if (done) return;
        const AM_ParameterPort* port = c.getPort(0);
        if (!port || port->parameter != parameter) return;
        Caption caption = captionOf(c);
        if (caption.name.empty()) return;
        found = std::move(caption);
        done = true;
    };
    walk(viewMan.getRootControl(), visit);
    return found;
}

std::string nameOfParameter(AM_ViewMan& viewMan, const AM_ParamInfo& parameter)
{
    const Caption caption = captionOfParameter(viewMan, parameter.ParamID);
    if (!caption.empty()) return caption.joined();
    AM_View_Interface* vi = viewMan.getViewInterface();
    const AM_ModuleTableEntry* m = vi ? vi->getModuleInfo(parameter.ownerIndex) : nullptr;
    const std::string name = fieldText(parameter.longName);
    return m ? fieldText(m->longName) + ": " + name : name;
}

std::vector<Destination> destinations(AM_ViewMan& viewMan)
{
    std::vector<Destination> out;
    AM_View_Interface* vi = viewMan.getViewInterface();
    if (!vi) return out;
    std::set<std::int32_t> seen;
    auto visit = [&](AM_ViewControl& c)
    {
        const AM_ParameterPort* port = c.getPort(0);
        if (!port || port->parameter < 0 || seen.count(port->parameter)) return;
        const AM_ParamInfo* p = vi->getParamInfo(port->parameter, false);
        if (!p || p->kindLow() != kParamKind_Float || !(p->flags & kParam_ModTarget) ||
            (p->flags & kParam_Internal))
            return;
        Caption caption = captionOf(c);
        if (caption.name.empty()) return;
        seen.insert(port->parameter);
        out.push_back({std::move(caption), port->parameter});
    };
    walk(viewMan.getRootControl(), visit);
    return out;
}
} // namespace AM_PanelNames
