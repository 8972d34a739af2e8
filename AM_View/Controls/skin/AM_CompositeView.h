#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_Context;
class AM_Graphic;

namespace AM_Clipboard
{
class Items;
// Appends one plain-text item holding the text to the list.
void addStringItem(Items& items, const std::string& text);
} // namespace AM_Clipboard

// The skin editor's graphic inspector (skin type "CompositeView"): one graphic of the
// view manager shown large on a grey, zoomed with the wheel (Shift, Control and Alt make
// the steps finer) and panned with drags, stepped through the editable graphics in name
// order with the arrow keys or two linked buttons, with its six colour adjustments
// edited through linked sliders and copied, pasted or reset from the context menu. The
// colour under the pointer is sampled over a small disc as an eight-digit hex text,
// which the menu copies. The graphic belongs to the view manager. GUI thread only.
class AM_CompositeView : public AM_ControlClass<AM_CompositeView, AM_ViewControl>
{
public:
    static constexpr std::int32_t kNumAdjustments = 6;
    static constexpr std::int32_t kFirstAdjustmentListener = 4;
    static constexpr float kMaxZoomSteps = 10.0f;
    // Context-menu commands (owner code 5 in the low bits).
    static constexpr std::int32_t kCmdSampleHex = 0;
    static constexpr std::int32_t kCmdCopyAdjustments = 2;
    static constexpr std::int32_t kCmdPasteAdjustments = 3;
    static constexpr std::int32_t kCmdResetAdjustments = 4;
    static constexpr std::int32_t kCmdCurrentGraphic = 6;
    static constexpr std::int32_t kCmdSampleSize = 1000;

    struct AdjustmentRange
    {
        float minimum, maximum, defaultValue, step;
    };
    static const AdjustmentRange kAdjustmentRanges[kNumAdjustments];

    AM_CompositeView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_CompositeView() override;

    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "CompositeView", .width = 128.0f, .height = 128.0f, .category = 7};

    void listenerPortChanged(std::int32_t index, const void* value) override;
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool passesWheel(const vec2&) override { return false; }
    bool mouseEnter(const vec2&, const vec2&) override { return true; }
    void mouseMoved(const vec2& point, const vec2& previous) override;
    void mouseExited(const vec2&, const vec2&) override { sampleText[0] = '\0'; }
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void boundsChanged() override { updateOffScreenContext(); }

    void setEditGraphic(AM_Graphic* graphic);
    void nextGraphic();
    void previousGraphic();
    void updateOffScreenContext();
    // Samples the offscreen picture at the point (editor coordinates).
    void sampleAt(const vec2& point);
    // Gives every linked slider its row's range and step and the graphic's value.
    void setUpLinkedSliders();

    AM_Graphic* getEditGraphic() const { return editGraphic; }
    float getZoomSteps() const { return zoomSteps; }
    float getZoomFactor() const { return zoomFactor; }
    vec2 getPan() const { return {panX, panY}; }
    float getBackground() const { return background; }
    float getDrawValue() const { return drawValue; }
    const char* getSampleText() const { return sampleText; }
    std::int32_t getSampleSize() const { return sampleSize; }
    std::int32_t getSinglePath() const { return singlePath; }
    AM_Context* getOffscreen() const { return offscreen.get(); }
    // The zoom text drawn in the lower left corner.
    std::string zoomText() const;
    // The adjustment clipboard shared by every composite view of the process.
    static bool adjustmentClipboardFilled();
    static void clearAdjustmentClipboard();

private:
    void step(bool forward);

    std::unique_ptr<AM_Context> offscreen;
    AM_Graphic* editGraphic = nullptr;
    float drawValue = 0.0f;
    float background = 0.0f;
    float zoomSteps = 0.0f;
    float panX = 0.0f, panY = 0.0f;
    float zoomFactor = 1.0f;
    vec2 lastPoint{0.0f, 0.0f};
    char sampleText[32] = {};
    std::int32_t sampleSize = 1;
    std::int32_t singlePath = -1;
};
