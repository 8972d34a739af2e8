#pragma once

// A control that defers work until the editor's drawing context can be used (layout that
// measures text, refilling a list, scrolling to an item): it registers with the view
// manager (AM_ViewMan::addListener) when constructed and removes itself
// (AM_ViewMan::removeListener) before it goes. The window's view manager calls every
// registered client once per timer tick, in registration order, on the GUI thread; a
// client does its pending work there, or keeps it for a later tick while the context
// answers isUsable false.
class AM_LayoutClient
{
public:
    virtual ~AM_LayoutClient() = default;
    virtual void updateLayout() = 0;
};
