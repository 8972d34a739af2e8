#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"

class AM_Context;
struct AM_ControlTypeEntry;
struct AM_Name32;
class AM_Tree;

// The editor's layout containers: controls that arrange their children themselves (the
// stack, the line flow). A layout keeps a needs-layout flag; before a visible layout is
// painted it runs its layout pass when the flag is set (or its control flags are not 0,
// as in edit mode, where every paint lays out). The pass lays out every nested layout
// first, then the layout's own children, so inner layouts that size themselves to their
// content are measured before their parent shares out its room. Adding a child, a
// bounds change recorded for undo and invalidateAll mark a layout and every layout
// nested in it. GUI thread only.
namespace AM_Layout
{

class ILayouter
{
public:
    // The pass: nested layouts, then the layout itself; the flag is cleared after.
    virtual bool layout(AM_Context& context, const AM_Rect& area) = 0;
    // Moves the children after the layout itself moved, sizing nothing.
    virtual void reposition() = 0;

protected:
    ~ILayouter() = default;
};

class Base : public AM_ViewControl, public ILayouter
{
public:
    Base(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~Base() override = default;

    bool layout(AM_Context& context, const AM_Rect& area) override;
    // Arranges the direct children.
    virtual void doLayout(AM_Context& context, const AM_Rect& area) = 0;
    // The direct children in order, into `list` (emptied first).
    virtual std::vector<AM_Tree*>& getChildren(std::vector<AM_Tree*>& list);

    // Marks `layout`, when it is one, and every layout nested in it, depth first.
    static void invalidateAll(AM_ViewControl* layout);
    // The direct children that are controls visible with the hit-test check.
    std::int32_t countVisibleControls() const;

    bool needsLayout = true;
    // A hidden layout reports itself invisible, whatever its visible flag says.
    bool shown = true;
    // The stack takes the size of its content along its orientation.
    bool fitToContent = false;

    bool isVisible(bool forHitTest) const override;
    // A setting read from the skin or changed in the inspector lays the layout out again.
    void propertyChanged(const char* name) override;
    void addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool offset) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void recordBoundsUndo(const char* text, std::int32_t kind, bool children, bool siblings) override;
    bool paintsItself() const override { return true; }
    void drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations,
                  bool siblings) override;
    void drawAll(AM_Context& context, bool siblings) override;
    // A point on the layout but on none of its children reaches the layout only in edit
    // mode; otherwise the click passes through its gaps.
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;

protected:
    // The skin layouts' slots: colours "Background" and "Border", the graphic "Background"
    // (empty whatever default graphic the skin has).
    void declareSkinLayout();
    // Places a child: moved with its subtree, then given the size as computed (a layout
    // may size below the edit-mode minimum).
    static void placeChild(AM_ViewControl& child, float x, float y, float width, float height);

private:
    void layoutBeforePaint(AM_Context& context);
};

// A skin layout's colour and graphic slot "Background" and colour slot "Border": the
// graphic at full opacity, the fill, then a 2 wide frame.
void drawLayoutBackground(AM_Context& context, const AM_Rect& bounds, AM_Graphic* graphic, AM_Colour* fill,
                          AM_Colour* border);
// The hit test of layouts and spacers: `hit` unless it is `self` outside edit mode.
AM_ViewControl* hitInEditModeOnly(const AM_ViewControl& self, AM_ViewControl* hit);
// "min", "center", "max", ended by an empty name.
extern const AM_Name32 kAlignNames[4];

} // namespace AM_Layout
