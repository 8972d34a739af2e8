/*
 * Names parameters the way the panel does, judging by where labels stand around a control.
 * captionOf reads the section heading, the label above and the label on the left from the
 * control's siblings. The parameter lookups walk the whole control tree and apply it to controls
 * whose port 0 carries a parameter. When the panel yields no caption, nameOfParameter falls back
 * to the engine's own names. Nothing is cached, so each call follows the current layout.
 */
#include "AM_View/AM_PanelNames.h"

#include <cstring>
#include <set>

#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_View_LabelText.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace AM_PanelNames
{
namespace
{
// A heading stands within this many pixels of its section's top.
constexpr float kHeadingReach = 12.0f;
// A name stands at most this far above its control; further up (a column's heading over
// rows of controls) it names the control only together with the row's label.
constexpr float kNameReach = 8.0f;

const char* labelText(AM_ViewControl& c)
{
    const auto* label = dynamic_cast<const AM_View_LabelText*>(&c);
    const char* text = label ? label->getText() : nullptr;
    // An empty text counts as no label, so callers need only one null test.
    return text && *text ? text : nullptr;
}

float bottomOf(const AM_Rect& r) { return r.y + r.height; }

template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// The section's heading: the topmost label at its top edge.
AM_ViewControl* headingOf(AM_ViewControl& frame)
{
    AM_ViewControl* best = nullptr;
    const float top = frame.getBounds().y;
    // Child bounds are compared directly with the frame's, so both must share one coordinate
    // space. With the frame's top at 100, a label's top must lie above 112; on a tie the earlier
    // child wins.
    for (AM_ViewControl* c = frame.firstChildControl(); c; c = c->nextControl())
        if (labelText(*c) && c->getBounds().y < top + kHeadingReach &&
            (!best || c->getBounds().y < best->getBounds().y))
            best = c;
    return best;
}

template <class Visit>
void walk(AM_ViewControl* c, Visit& visit)
{
    // The starting control is not visited, and a null start does nothing. A control is visited
    // before its own children, which settles which control comes first for the callers.
    for (AM_ViewControl* child = c ? c->firstChildControl() : nullptr; child; child = child->nextControl())
    {
        visit(*child);
        walk(child, visit);
    }
}
} // namespace

std::string Caption::joined() const
{
    // "Filter" and "Cutoff" give "Filter: Cutoff"; a missing part takes the colon with it.
    if (section.empty()) return name;
    if (name.empty()) return section;
    return section + ": " + name;
}

Caption captionOf(AM_ViewControl& control)
{
    Caption caption;
    AM_ViewControl* frame = control.parentControl();
    // A label gets no caption of its own, and a control without a parent has no siblings to read.
    if (!frame || labelText(control)) return caption;
    AM_ViewControl* heading = headingOf(*frame);
    if (heading) caption.section = labelText(*heading);
    const AM_Rect& b = control.getBounds();
    const float middle = b.x + b.width / 2.0f;
    // The name above: the nearest label over the control's middle.
    AM_ViewControl* above = nullptr;
    // The row's label: the nearest label on the left whose middle lies in the control's height.
    AM_ViewControl* left = nullptr;
    for (AM_ViewControl* c = frame->firstChildControl(); c; c = c->nextControl())
    {
        // The heading is left out so that it cannot serve as the control's name as well.
        if (c == heading || c == &control || !labelText(*c)) continue;
        const AM_Rect& l = c->getBounds();
        // The label may reach 2 pixels into the control. For a control at x 40, y 50 and 20 wide,
        // the middle is 50; a label over x 30..70 that ends at y 48 counts. Of several, the lowest
        // wins.
        if (bottomOf(l) <= b.y + 2.0f && l.x <= middle && middle <= l.x + l.width &&
            (!above || bottomOf(l) > bottomOf(above->getBounds())))
            above = c;
        const float centre = l.y + l.height / 2.0f;
        if (l.x + l.width <= b.x + 1.0f && centre >= b.y && centre <= bottomOf(b) &&
            (!left || l.x > left->getBounds().x))
            left = c;
    }
    // A close label above names the control alone. One further up needs the row: "Rate" 40 pixels
    // above and "LFO 1" on the left give "LFO 1 Rate". If only one of the two exists, it serves at
    // whatever distance.
    if (above && b.y - bottomOf(above->getBounds()) <= kNameReach)
        caption.name = labelText(*above);
    else if (above && left)
        caption.name = std::string(labelText(*left)) + " " + labelText(*above);
    else if (left)
        caption.name = labelText(*left);
    else if (above)
        caption.name = labelText(*above);
    return caption;
}

Caption captionOfParameter(AM_ViewMan& viewMan, std::int32_t parameter)
{
    Caption found;
    bool done = false;
    auto visit = [&](AM_ViewControl& c)
    {
        // walk cannot stop early, so the flag turns the remaining visits into no-ops.
        if (done) return;
        const AM_ParameterPort* port = c.getPort(0);
        if (!port || port->parameter != parameter) return;
        Caption caption = captionOf(c);
        // A control without a name does not end the search; a later one for the same parameter may
        // still have one.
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
    // Without a module entry the parameter's long name stands alone.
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
        // Marked only once a name is found, so an unnamed control does not keep a later, named one
        // of the same parameter out of the list.
        seen.insert(port->parameter);
        out.push_back({std::move(caption), port->parameter});
    };
    walk(viewMan.getRootControl(), visit);
    return out;
}
} // namespace AM_PanelNames
