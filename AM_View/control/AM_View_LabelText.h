#pragma once

// What the control base asks of a label (skin type "Label"), which any control can carry
// as its first child. The label is a control of the library over the view manager, so the
// base reaches it through this face only.
class AM_View_LabelText
{
public:
    virtual const char* getText() const = 0;
    // Sets the text as a short, single-line label does.
    virtual void setShortText(const char* value) = 0;
    // Marks the label as its parent's own, which moves, hides and shows with it.
    virtual void setParentLabel(bool on) = 0;

protected:
    ~AM_View_LabelText() = default;
};
