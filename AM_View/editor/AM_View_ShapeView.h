#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_Shape;

// The skin editor's shape lab: creates vector shapes, chooses one and tunes it.
//
// The chosen shape is drawn three times across the top: at position 0 on the left, at
// position 1 on the right and, in the middle, a large preview at the position of listener
// "Value" whose size follows listeners "Preview Width" and "Preview Height". Below them a
// bar of the shape's parameters (dragged up or down, or turned with the wheel) and a bar
// of its colour slots (chosen from a menu, or from the skin's colour rows
// "*i*Col_Co1" .. "*i*Col_Co16"). The context menu creates shapes of every kind, selects
// shapes by folder, assigns colours and sets the display options.
//
// The lab never owns a shape: shapes belong to the view manager's graphics. It keeps the
// chosen shape by object id and finds it again among the live graphics each time, so a
// shape deleted elsewhere is forgotten and never drawn or edited. None of its actions
// records an undo step. GUI thread only.
class AM_View_ShapeView : public AM_ControlClass<AM_View_ShapeView, AM_ViewControl>
{
public:
    static constexpr std::int32_t kColourRows = 16;
    static constexpr std::int32_t kShapePath = 1;
    // Items of the control-specific command.
    enum Item : std::int32_t
    {
        kItemCircShape = 1,
        kItemRotTriangle = 2,
        kItemRoundedRect = 3,
        kItemCellShape = 4,
        kItemCaptionedRect = 5,
        kItemStarShape = 6,
        kItemTicks = 7,
        kItemHexrect = 8,
        kItemMiterTest = 9,
        kItemRingTest = 10,
        kItemDuplicate = 90,
        kItemRename = 91,
        kItemNativeDrawing = 100,
        kItemSupersize = 101,
        kItemBenchmark = 102,
        kItemToleranceOff = 110,
        kItemBackgroundSquare = 200,
    };
    static constexpr std::int32_t kToleranceChoices = 5;
    static const char* const kToleranceNames[kToleranceChoices];
    static const float kTolerances[kToleranceChoices];

    AM_View_ShapeView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_ShapeView() override;

    static constexpr AM_ControlTypeFields typeFields{.typeName = "ShapeEditView",
                                                     .width = 300.0f,
                                                     .height = 100.0f,
                                                     .labelPlacement = kLabel_BelowCentred,
                                                     .category = 7,
                                                     .defaultName = "ShapeView"};

    // --- the chosen shape ------------------------------------------------------------------
    // The chosen shape while it is still one of the view manager's graphics; null after it
    // was deleted.
    AM_Shape* getShape() const;
    // Chooses the shape (null for none): its name goes to the attached label ("shape lab"
    // for none), the colour rows show its colours, it becomes the current graphic.
    void selectShape(AM_Shape* shape);
    // The next or previous shape by name (case ignored) among the editable, persistent
    // shapes, from the first again after the last; none when there are none.
    void selectNextShape(bool next);
    // A new shape of a "Create new" item (1 .. 10), added to the view manager's graphics
    // under "Shapes" and chosen; null for another item.
    AM_Shape* createShape(std::int32_t item);
    // A copy of the chosen shape with everything its skin text carries, named "Copy of
    // <name>" (numbered when that name is taken), added under the same folder and chosen;
    // null without a shape.
    AM_Shape* duplicateShape();
    // Puts the colour (null for none) into slot `index` of the chosen shape.
    void assignColour(AM_Colour* colour, std::int32_t index);
    // Opens the text input on the chosen shape's name; the shape takes the text when the
    // input ends with OK (and is still alive then).
    void renameShape();
    // Shows the shape's colours in the colour rows of the skin.
    virtual void updateColourViews();
    const std::string& getCaption() const { return caption; }

    // --- layout and hit tests ------------------------------------------------------------
    const AM_Rect& getSmallPreviewRect() const { return smallPreviewRect; }
    const AM_Rect& getLargePreviewRect() const { return largePreviewRect; }
    const AM_Rect& getSidePreviewRect() const { return sidePreviewRect; }
    const AM_Rect& getParameterBarRect() const { return parameterBarRect; }
    const AM_Rect& getColourBarRect() const { return colourBarRect; }
    // The parameter cell under the point, -1 outside the bar or without a shape; also the
    // cell a drag then moves.
    std::int32_t hitParameterBar(const vec2& point);
    std::int32_t hitColourBar(const vec2& point);
    // The large preview after the width and height listeners shrank it.
    AM_Rect scaledLargePreview() const;

    // --- display options ---------------------------------------------------------------------
    bool prefersNativeDrawing() const { return preferNativeDrawing; }
    bool isSupersize() const { return supersize; }
    bool showsBenchmark() const { return benchmark; }
    std::int32_t getToleranceChoice() const { return toleranceChoice; }
    AM_Graphic* getBackgroundSquare() const;
    std::int32_t getHoveredColour() const { return hoveredColour; }
    std::int32_t getDraggedParameter() const { return draggedParameter; }
    float getMorphPosition() const { return morphPosition; }

    // What the benchmark read-out of the last redraw measured.
    struct Benchmark
    {
        std::int64_t micros = 0;
        std::uint32_t points = 0;
        std::uint32_t optimized = 0;
        float tolerance = 0.0f;
        std::uint32_t pixelsWritten = 0;
        std::int32_t coveredPixels = 0;
        std::int32_t percent = 0;
    };
    const Benchmark& getLastBenchmark() const { return lastBenchmark; }
    // The five lines of the read-out.
    static std::vector<std::string> benchmarkLines(const Benchmark& b);

    // --- menus ----------------------------------------------------------------------------
    // The main menu into the flat popup table (shown by the platform).
    void buildMainMenu(const vec2& point);
    // The menu of one colour cell.
    void showColourCellMenu(const vec2& point, std::int32_t slot);

    // --- control overrides ----------------------------------------------------------------
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void listenerPortChanged(std::int32_t index, const void* value) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point, bool extra) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2& previous, const vec2& point) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void boundsChanged() override;
    bool buildEditMenu(const vec2& point, bool openMenu) override;

private:
    void layout();
    void listenerValue(std::int32_t index, float value);
    // Every graphic of the editor once: the top level of the graphics tree, then those
    // registered with the object host.
    std::vector<AM_Graphic*> liveGraphics() const;
    // The editable, persistent shapes, sorted by name ignoring case.
    std::vector<AM_Shape*> listedShapes() const;
    AM_Graphic* findLiveGraphic(std::int32_t objectId) const;
    // The live graphic at that address (a menu entry's), null when none is there now.
    AM_Graphic* liveGraphicAt(const void* address) const;
    void showCaption(AM_Shape* shape);
    void drawPreviews(AM_Context& target, AM_Shape& shape);
    void drawBars(AM_Context& context, AM_Shape& shape);

    std::int32_t shapeId = 0; // object id of the chosen shape, 0 for none
    std::int32_t backgroundSquareId = 0;
    AM_Rect smallPreviewRect;
    AM_Rect largePreviewRect;
    AM_Rect sidePreviewRect;
    AM_Rect parameterBarRect;
    AM_Rect colourBarRect;
    float morphPosition = 0.0f;
    float previewWidthFactor = 0.0f;
    float previewHeightFactor = 0.0f;
    std::int32_t hoveredColour = -1;
    std::int32_t parameterCount = 0;
    std::int32_t draggedParameter = 0;
    vec2 lastMousePos{0.0f, 0.0f};
    std::unique_ptr<AM_Context> offscreen;
    bool preferNativeDrawing = false;
    bool supersize = false;
    bool benchmark = false;
    std::int32_t toleranceChoice = 2;
    std::string caption = "shape lab";
    std::int32_t renamingId = 0;
    char renameBuffer[32] = {};
    Benchmark lastBenchmark;
};
