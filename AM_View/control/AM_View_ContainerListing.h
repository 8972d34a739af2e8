#pragma once

class AM_ViewControl;

// What the view manager asks of the skin editor's tree of controls (a control, in a
// library over the view manager): when edit mode selects a control, the tree lists the
// container it sits in.
class AM_View_ContainerListing
{
public:
    virtual void setContainer(AM_ViewControl* control) = 0;

protected:
    ~AM_View_ContainerListing() = default;
};
