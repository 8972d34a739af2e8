#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/skin/AM_View_RowList.h"

class AM_ViewNode;

// The skin editor's layer panel (skin type "NodeView"): the elements of a layered graphic
// stack as a tree of rows, each with an eye for its visibility, an indentation for its
// depth, a fold triangle for folders, an icon and the name.
//
// A click on the eye hides or shows the node and a drag on from there does the same to
// every row passed; a click on a row selects it (Shift adds or removes, and a drag on
// selects or deselects the rows passed); a plain click and drag moves the node before a
// row, into a folder or after a row. A folder's right end opens it as the shown root and
// "up" in the header goes back. Only folders are renamed (double click). Dragging above
// or below the rows, and the wheel, scroll.
//
// The view owns none of the nodes: the graphic control that owns the stack hands over
// its root with setRoot, which also forgets a node being dragged or renamed, so nothing
// of a replaced stack stays referenced. GUI thread only.
class AM_View_NodeView : public AM_ControlClass<AM_View_NodeView, AM_View_RowList>
{
public:
    static constexpr std::int32_t kDepthLimit = 10;

    AM_View_NodeView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_NodeView() override;

    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "NodeView", .width = 240.0f, .height = 240.0f, .labelPlacement = kLabel_BelowCentred, .category = 7};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool passesWheel(const vec2&) override { return false; }
    void draw(AM_Context& context) override;

    // False (logged) when the target is the dragged node or lies in its subtree.
    virtual bool canDropOn(AM_ViewNode* target, AM_ViewNode* dragged);
    // Shows the folder's children (null: no rows) from the first row; a drag or rename
    // under way ends, as its node may belong to the stack being replaced.
    virtual void setRoot(AM_ViewNode* folder);

    // The node of the row `y` pixels below the header, or null; its depth into `depth`.
    // Pulls the scroll back so the last node stays in the last row.
    AM_ViewNode* nodeAtRow(float y, std::int32_t* depth);
    // Every listed row below the folder, recursing into open folders while depth is
    // below the limit less one; the node at row `target` and its depth are written out.
    std::int32_t countRows(AM_ViewNode* folder, std::int32_t depth, std::int32_t limit, AM_ViewNode** found,
                           std::int32_t target, std::int32_t* foundDepth, std::int32_t& running);
    // Clears the selection of every listed node from `first` on, recursively.
    void deselectAll(AM_ViewNode* first);

    AM_ViewNode* getRoot() const { return root; }
    AM_ViewNode* getActiveNode() const { return activeNode; }
    std::int32_t getScrollRow() const { return scrollRow; }
    std::int32_t getPaintMode() const { return paintMode; }
    bool isRenamePending() const { return renamePending; }
    const char* getNameBuffer() const { return nameBuffer; }
    char* editNameBuffer() { return nameBuffer; }
    std::int32_t visibleRows() const;

private:
    void scroll(std::int32_t delta);
    void drawRow(AM_Context& context, AM_ViewNode& node, std::int32_t depth, const AM_Rect& row,
                 const AM_Colour* textColour);
    void dropOn(AM_ViewNode* target);

    std::int32_t scrollRow = 0;
    bool treeMode = true;
    std::int32_t rowHeight = 40;
    std::int32_t indent = 32;
    std::int32_t headerHeight = 24;
    AM_ViewNode* root = nullptr;
    AM_ViewNode* activeNode = nullptr;
    float dropY = 0.0f;
    std::int32_t paintMode = k_TreeViewPaintMode_Hide;
    char nameBuffer[32] = {};
    bool renamePending = false;
};
