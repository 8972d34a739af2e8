// The label operations every control has. The labels themselves are controls of the
// library over the view manager; the base reaches them through AM_View_LabelText and
// makes them by their registered name.
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/control/AM_View_LabelText.h"

// The cast decides, not the registered name: a control of a class derived from AM_View_LabelText
// is a label too.
bool AM_ViewControl::isLabel() const { return dynamic_cast<const AM_View_LabelText*>(this) != nullptr; }

void AM_ViewControl::setLabelText(AM_ViewControl* label, const char* text)
{
    if (auto* l = dynamic_cast<AM_View_LabelText*>(label)) l->setShortText(text);
}

AM_ViewControl* AM_ViewControl::createLabel(std::uint16_t placement)
{
    AM_ViewControl* made = viewMan ? viewMan->createControl("Label") : nullptr;
    auto* label = dynamic_cast<AM_View_LabelText*>(made);
    if (!label)
    {
        // What came back is no label and has not been added as a child, so it is deleted here.
        // When nothing was made the pointer is null and the delete does nothing.
        delete made;
        return nullptr;
    }
    label->setShortText(getName());
    label->setParentLabel(true);
    addChildControl(made, 0xFFFFFFFFu, false);
    // Only the position of the aligned rectangle is taken over; the label is moved, never resized.
    AM_Rect place = made->getBounds();
    alignRect(place, bounds, labelAlignMode(placement));
    made->moveTo(vec2{place.x, place.y}, false);
    made->setEditMode(true);
    made->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    made->invalidate();
    return made;
}

void AM_ViewControl::setLinkedLabelText(const char* text)
{
    if (isContainer()) return;
    // Just the first child is looked at, so a label that sits behind another child is not found.
    AM_ViewControl* first = firstChildControl();
    if (first && first->isLabel()) setLabelText(first, text);
}

const char* AM_ViewControl::getLabelText()
{
    if (!isContainer())
        if (AM_ViewControl* first = firstChildControl(); first && first->isLabel())
            return dynamic_cast<AM_View_LabelText*>(first)->getText();
    // This is reached by containers and by controls whose first child is no label; the control
    // then answers only if it is a label itself.
    if (const auto* self = dynamic_cast<const AM_View_LabelText*>(this)) return self->getText();
    return nullptr;
}
