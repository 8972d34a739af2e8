#pragma once

#include <cstdint>
#include <memory>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/graphics/AM_View_StackGraphic.h"

class AM_Context;
class AM_View_NodeView;

// The skin editor's workbench for layered graphics (skin type "GraphicControl"): it shows
// one stack graphic at a zoom over its background, adds folders, adjustment layers and
// images from its menu, moves and resizes the selected elements with the mouse (Control
// resizes, Control+Shift resizes uniformly about the centres), and edits numbers in two
// rows of value boxes: the selection box and the zoom along the top, the single selected
// element's own properties along the bottom. The wheel outside the rows steps one of the
// render parameters.
//
// The stack belongs to the view manager's graphics; the control only points at it. An
// attached node view ("clientNodeView") is shown the stack's root whenever a stack is
// made or chosen, and is forgotten when it is deleted. GUI thread only.
class AM_ViewGraphicControl : public AM_ControlClass<AM_ViewGraphicControl, AM_ViewControl>,
                              public iView_StackController
{
public:
    static constexpr std::int32_t kRowHeight = 40;
    static constexpr std::int32_t kNumViewDescriptors = 5;
    static constexpr std::int32_t kNumRenderParameters = 10;
    // Entry indices of the control's own menu commands (kind 5).
    static constexpr std::int32_t kCmdNewStack = 500;
    static constexpr std::int32_t kCmdNewFolder = 501;
    static constexpr std::int32_t kCmdChooseStack = 502;
    static constexpr std::int32_t kCmdAddEffect = 503;
    static constexpr std::int32_t kCmdWheelParameter = 50;
    static constexpr std::int32_t kCmdBlendMode = 100;
    static constexpr std::int32_t kCmdAttachNodeView = 16;

    enum DragMode : std::int32_t
    {
        kDragElementProperty = 0,
        kDragMove = 1,
        kDragResize = 2,
        kDragUniformResize = 3,
        kDragViewProperty = 4,
    };

    struct RenderParameter
    {
        const char* name;
        float value, minimum, maximum, step;
    };

    AM_ViewGraphicControl(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_ViewGraphicControl() override;

    static constexpr AM_ControlTypeFields typeFields{.typeName = "GraphicControl",
                                                     .width = 128.0f,
                                                     .height = 128.0f,
                                                     .labelPlacement = kLabel_BelowCentred,
                                                     .category = 7};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    void outputProperties(std::FILE* file) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool passesWheel(const vec2&) override { return false; }
    void draw(AM_Context& context) override;
    void boundsChanged() override;
    void StackHasChanged() override;

    virtual void buildViewParameters();
    virtual void drawViewParameterRow(AM_Context& context);
    virtual void drawElementParameterRow(AM_Context& context);

    // Resizes the work-area image to the control and gives the stack its bounds.
    void updateOffScreenContext();
    // Makes the stack the edited one (null: none); an attached node view shows its root.
    void setStack(AM_View_StackGraphic* graphic);
    void attachNodeView(AM_View_NodeView* view);

    AM_View_StackGraphic* getStack() const { return stack; }
    AM_View_NodeView* getClientNodeView() const { return clientNodeView; }
    const AM_Rect& getSelectionBox() const { return selectionBox; }
    float getZoom() const { return zoom; }
    void setZoom(float z) { zoom = z; }
    std::int32_t getBlendMode() const { return blendMode; }
    std::int32_t getWheelParameterIndex() const { return wheelParameterIndex; }
    const RenderParameter& getRenderParameter(std::int32_t i) const { return renderParameters[i]; }
    std::int32_t getNumElementDescriptors() const { return numElementDescriptors; }
    const AM_View_Property& getViewDescriptor(std::int32_t i) const { return viewDescriptors[i]; }
    const AM_View_Property& getElementDescriptor(std::int32_t i) const { return elementDescriptors[i]; }
    std::int32_t getDragMode() const { return dragMode; }
    // The text a box shows for the record's value.
    static std::string valueText(const AM_View_Property& record);

private:
    // The box of a row of `count` boxes that the point hits, or -1.
    std::int32_t boxAt(const vec2& point, float rowTop, std::int32_t count) const;
    void readActiveElement();
    void adjust(AM_View_Property& record, float delta);
    // Every selected visible element.
    template <typename Visit>
    void forSelected(Visit&& visit);
    void moveSelected(float dx, float dy);
    void resizeSelected(float dw, float dh, bool aboutCentre);
    void drawRow(AM_Context& context, float top, const AM_View_Property* records, std::int32_t count);
    void addElementOfGraphic(AM_Graphic* graphic);
    void showRootInNodeView();

    AM_View_StackGraphic* stack = nullptr;
    AM_View_NodeView* clientNodeView = nullptr;
    std::unique_ptr<AM_Context> offscreen;
    AM_Rect selectionBox{0.0f, 0.0f, 0.0f, 0.0f};
    float zoom = 0.0f;
    AM_View_Property viewDescriptors[kNumViewDescriptors];
    AM_View_Property elementDescriptors[iView_PropertyInterface::kMaxProperties];
    std::int32_t numElementDescriptors = 0;
    AM_View_StackElement* activeElement = nullptr;
    std::int32_t blendMode = 1;
    std::int32_t wheelParameterIndex = 0;
    RenderParameter renderParameters[kNumRenderParameters] = {
        {"scale", 1.0f, 0.1f, 5.0f, 0.1f},       {"blur", 1.0f, 1.0f, 5.0f, 0.01f},
        {"contrast", 0.0f, -1.0f, 1.0f, 0.01f},  {"brightness", 0.0f, -1.0f, 1.0f, 0.01f},
        {"gamma", 1.0f, 0.0f, 3.0f, 0.01f},      {"perlinAlpha", 2.0f, 0.0f, 3.0f, 0.01f},
        {"perlinBeta", 2.0f, 0.0f, 3.0f, 0.01f}, {"perlinN", 0.0f, 0.0f, 8.0f, 1.0f},
        {"WorleySeed", 1.0f, 1.0f, 2.0f, 0.01f}, {"WorleyZoom", 1.0f, 1.0f, 20.0f, 1.0f},
    };
    vec2 lastPoint{0.0f, 0.0f};
    std::int32_t dragMode = -1;
    std::int32_t dragBox = -1;
};
