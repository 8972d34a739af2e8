#pragma once

#include <cstdint>

class AM_Context;

// What the GUI scale needs of the view manager and the platform around it.
class iGuiScaleHost
{
public:
    virtual ~iGuiScaleHost() = default;
    // The top view's size in control units; false without a top view.
    virtual bool topViewSize(float& width, float& height) = 0;
    // Whether the plug-in interface (which resizes the host window) is there.
    virtual bool hasPluginInterface() = 0;
    // The work area that the editor must fit in, in pixels; false when unknown.
    virtual bool safeViewSize(float& width, float& height) = 0;
    // The scale drawn with changed (before the context and the host hear of it).
    virtual void guiScaleSet(float) {}
    // The drawing context, or null.
    virtual AM_Context* drawingContext() = 0;
    virtual void requestHostResize(std::int32_t width, std::int32_t height) = 0;
    // Tells the owner that the scale changed (kMsg_BoundsChanged) and redraws when asked to.
    virtual void scaleChanged() = 0;
    virtual void redrawAll() = 0;
    // The stored "AllViews"/"Graphics Gamma" text, or null when none is stored.
    virtual const char* storedGraphicsGamma() = 0;
    virtual void storeGraphicsGamma(const char* text) = 0;
    // Reloads every bitmap graphic for the new gamma; false when there are none.
    virtual bool reloadGraphics() = 0;
};

// The editor's scale: the user's size step times the display's DPI factor, shrunk to a
// step that fits the work area, applied to the drawing context and the host window; and
// the "Graphics Gamma" preference with which bitmaps are decoded. GUI thread only.
class AM_GuiScale
{
public:
    static constexpr std::int32_t kSteps = 16;
    static constexpr std::int32_t kGammaNeutral = 2;
    static const float scaleSteps[kSteps];
    static const char* const gammaNames[6]; // ended by an empty entry

    explicit AM_GuiScale(iGuiScaleHost& host) : host(host) {}

    void applyGuiScale(float scale);
    // Stores u and applies u x dpi, or a smaller step when that would not fit (unless
    // skipFitCheck); the user scale keeps u either way.
    void setUserScale(float u, bool skipFitCheck);
    // Factors of 0 or below count as 1.
    void setDpiScale(float factor);
    // "100% - 1250 x 875": the step's name and the editor size at it; "" outside 0..15.
    // The text lives until the same step's label is built again.
    const char* getScaleLabel(std::int32_t step, std::int32_t width, std::int32_t height);
    void setGraphicsGamma(std::int32_t index);
    std::int32_t getGraphicsGamma();

    float getUserScale() const { return userScale; }
    float getDpiScale() const { return dpiScale; }
    float getGuiScale() const { return guiScale; }
    float getInverseGuiScale() const { return inverseGuiScale; }
    void setBackingScale(float s) { backingScale = s; }
    float getBackingScale() const { return backingScale; }
    std::int64_t getScaleChangeCount() const { return scaleChangeCount; }
    float getLastAppliedWidth() const { return lastAppliedWidth; }
    float getLastAppliedHeight() const { return lastAppliedHeight; }
    void setSuppressRedrawOnScale(bool on) { suppressRedrawOnScale = on; }
    void setSuppressHostResize(bool on) { suppressHostResize = on; }

private:
    iGuiScaleHost& host;
    float userScale = 1.0f;
    float dpiScale = 1.0f;
    float guiScale = 1.0f;
    float inverseGuiScale = 1.0f;
    float backingScale = 1.0f;
    float lastAppliedScale = 0.0f;
    float lastAppliedWidth = 0.0f;
    float lastAppliedHeight = 0.0f;
    std::int64_t scaleChangeCount = 0;
    bool suppressRedrawOnScale = false;
    bool suppressHostResize = false;
    char scaleLabels[kSteps][64] = {};
};
