#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_Cursor;
class AM_Graphic;
namespace AM_Menu
{
class Menu;
}

// The skin editor's "Cursors" tool: a list of cursor names and a detail view of the one
// selected, in which the author drags its hot spot, sets its size and picks its graphic.
// Every change makes a new cursor record and puts it in the view manager's table in place
// of the old one, so every control that shows the cursor shows the new one at once.
//
// The views find each other and the layout's labels and number fields by name under their
// parent: "editCursorListView", "editCursorDetailView", "editCursorNameContent",
// "editCursorGfxContent", "editCursorHotspotX", "editCursorHotspotY",
// "editCursorCustomWidth", "editCursorCustomHeight". They are plain pointers into the tree,
// so a view drops each one when its deletion message arrives (a control deleted in edit
// mode) and goes on without it. GUI thread only.
namespace AM_Edit_Cursors
{
class ListView;

class DetailView : public AM_ControlClass<DetailView, AM_ViewControl>
{
public:
    enum Colour : std::int32_t
    {
        kBackground = 0,
        kBorder,
        kText,
        kUnset,
        kGraphicsBackground,
        kHotspotInner,
        kHotspotOuter,
    };
    static constexpr std::uint32_t kRightButton = AM_Modifier::Secondary;

    DetailView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "CursorsDetailView", .width = 24.0f, .height = 24.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t setParameterValue(std::int32_t, const void*) override { return 0; }
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    void draw(AM_Context& context) override;

    // Shows the named cursor (its record may not exist yet).
    void showCursor(const std::string& name);
    // The hot spot in graphic pixels, kept within 1 .. the graphic's width and height.
    void setHotspot(float x, float y);
    // The cursor's size; the graphic's own size drops the custom size.
    void setSize(std::int32_t width, std::int32_t height);
    // A new graphic for the cursor (none clears it), making the record when it is missing.
    void setGraphic(AM_Graphic* graphic);
    AM_Menu::Menu buildContextMenu();

    // The record shown; none without a name or a record.
    AM_Cursor* cursor() const;
    // The cursor's graphic; none for a system cursor or a record without one.
    AM_Graphic* cursorGraphic() const;
    const std::string& getCursorName() const { return cursorName; }
    vec2 getHotspot() const { return hotspot; }
    std::int32_t getCustomWidth() const { return customSize[0]; }
    std::int32_t getCustomHeight() const { return customSize[1]; }
    bool isShowingHotspot() const { return showHotspot; }
    bool isScaleProportional() const { return scaleProportional; }
    void setScaleProportional(bool on) { scaleProportional = on; }
    // The graphic's box in the preview cell.
    AM_Rect previewBox() const;
    // Finds the list, labels and fields again under the parent and binds the fields.
    void bindLayout();

private:
    void refreshLabels();
    void refreshFields();
    void redrawBoth();
    vec2 graphicSize() const;
    void applyPoint(const vec2& point);
    void replaceRecord(AM_Graphic* graphic, float hotX, float hotY, bool customSizeSet, float width,
                       float height);

    bool showHotspot = true;
    bool scaleProportional = true;
    std::string cursorName;
    vec2 hotspot{};
    std::int32_t hotspotInt[2] = {0, 0};
    std::int32_t lastHotspotInt[2] = {0, 0};
    vec2 hotspotFraction{};
    std::int32_t customSize[2] = {0, 0};
    std::int32_t previousSize[2] = {0, 0};
    float cellSize = 96.0f;
    float margin = 4.0f;
    std::int32_t draggingHotspot = 0;
    bool layoutBound = false;
    ListView* listView = nullptr;
    AM_ViewControl* nameLabel = nullptr;
    AM_ViewControl* graphicLabel = nullptr;
    AM_ViewControl* fields[4] = {};
};

class ListView : public AM_ControlClass<ListView, AM_ViewControl>
{
public:
    static constexpr std::uint32_t kRightButton = AM_Modifier::Secondary;

    ListView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "CursorsListView", .width = 24.0f, .height = 24.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t setParameterValue(std::int32_t, const void*) override { return 0; }
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    void draw(AM_Context& context) override;
    // Shown, the list is read again.
    void visibilitySet(bool shown) override;

    // Mode 0: the names the editor's controls use, sorted, each once; mode 1 the cursors
    // the view manager defines.
    void rebuild();
    void setNames(std::vector<std::string> list);
    const std::vector<std::string>& getNames() const { return names; }
    const std::string& getSelectedName() const { return selectedName; }
    // The row under a point of the list area; -1 for none.
    std::int32_t rowAt(const vec2& point) const;
    AM_Menu::Menu buildContextMenu(bool rowHit);
    std::int32_t getRowHeight() const { return rowHeight; }
    std::int32_t getScrollOffset() const { return scrollOffset; }
    std::int32_t largestOffset() const;
    std::int32_t getListMode() const { return listMode; }
    AM_Rect getKnobRect() const { return knobRect; }
    DetailView* getDetailView();

private:
    void setScrollOffset(std::int32_t offset);
    float rowShift() const;

    std::int32_t scrollOffset = 0;
    std::int32_t dragStartOffset = 0;
    std::int32_t rowHeight = 16;
    float fontSize = 11.0f;
    float scrollbarWidth = 16.0f;
    bool largeIcons = false;
    float knobInset = 4.0f;
    std::vector<std::string> names;
    std::string selectedName;
    DetailView* detailView = nullptr;
    AM_Rect knobRect{};
    vec2 knobPress{};
    std::int32_t draggingKnob = 0;
    std::int32_t listMode = 0;
};
} // namespace AM_Edit_Cursors
