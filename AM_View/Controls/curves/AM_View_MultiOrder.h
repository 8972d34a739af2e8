#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_View_Multipoint;

// The order strip of a waveset (skin type "MultiOrder"): 16 thumbnails of the waves of
// an attached multi-point editor ("clientmultipoint"), to select or scrub through them,
// reorder one with Ctrl, fill a range with blends with Alt, copy the current wave with
// Ctrl+Alt, and morph, duplicate or exchange from a context menu. Every change to the
// waves is the editor's; the strip keeps the thumbnails, refreshed one per timer tick.
// GUI thread only.
class AM_View_MultiOrder : public AM_ControlClass<AM_View_MultiOrder, AM_ViewControl>
{
public:
    static constexpr std::int32_t kThumbnails = 16, kCurvePoints = 20;
    static constexpr float kMiddle = 0.47058824f;
    static constexpr std::int32_t kCmdAttach = 16;

    AM_View_MultiOrder(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_MultiOrder() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MultiOrder", .width = 200.0f, .height = 16.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t setParameterValue(std::int32_t, const void*) override { return 0; }
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void timerTick() override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void visibilitySet(bool shown) override;
    void boundsChanged() override { layoutAll(); }
    void outputProperties(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    std::int32_t describeProperties(AM_View_Property*) override { return 0; }

    void attach(AM_View_Multipoint* editor);
    AM_View_Multipoint* getEditor() const { return editor; }
    // The editor's side: a wave changed, a wave became current, and the editor is
    // destroyed or follows another strip now.
    void markStale(std::int32_t k);
    void showWave(std::int32_t wave);
    void detachEditor(AM_View_Multipoint* gone);
    // The menu actions on thumbnail h.
    void morphTo(std::int32_t h);
    void duplicateTo(std::int32_t h);
    void exchangeWith(std::int32_t h);

    void layoutThumbnail(std::int32_t k);
    void layoutAll();
    std::int32_t thumbnailAt(const vec2& point) const;
    std::int32_t thumbnailUnderDrag(const vec2& point) const;

    AM_Rect rects[kThumbnails];
    float position[kThumbnails];
    float target[kThumbnails];
    bool stale[kThumbnails] = {};
    float curve[kThumbnails][kCurvePoints];
    std::int32_t staleCount = 0;
    std::int32_t currentWave = 0, previousWave = 0;
    std::int32_t menuWave = -1;
    std::int32_t dropSlot = 0;
    std::int32_t dragState = 0;
    std::int32_t tweenCounter = 0;

private:
    void markAllStale();
    void undoableEdit(const std::function<void()>& edit);
    AM_View_Multipoint* editor = nullptr;
    vec2 lastPointer{0, 0};
};
