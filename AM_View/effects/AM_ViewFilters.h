#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/effects/AM_ViewEffect.h"

// Filter controls: placed in a pane that paints through an offscreen context, a filter
// draws nothing of its own but works, at its place in the paint order, on the pixels the
// pane's earlier children have painted, over the pane's whole rectangle (ParentBounds)
// or its own. The standard filter adjusts levels and colours, blurs and adds noise; the
// bump filter lights the relief of the alpha channel; the shadow adds an outer or inner
// drop shadow; the noise filter blends a procedural texture. Everything runs on the GUI
// thread; passes allocate their work maps, never the pixels.

// What a pane hands its filter children when it paints.
struct AM_ViewFilterPane
{
    AM_Context* offscreen = nullptr; // its offscreen context, null when it has none yet
    AM_Rect bounds;                  // its rectangle
    bool paintsOffscreen = false;    // whether the pane paints through an offscreen context
};

struct GradientPixels;

class AM_View_Filter : public AM_ViewEffect
{
public:
    static constexpr std::uint32_t kFilterFlag = 0x8000;
    static constexpr std::uint32_t kStateHidden = 0x10000;

    AM_View_Filter(AM_ViewMan* viewMan, const AM_Rect& bounds, const char* typeName, const char* const* slotNames);

    // The rectangle worked on: the parent's with ParentBounds, else the control's own.
    virtual const AM_Rect& getFilterArea() const;
    // One paint among the pane's children: checks visibility, the pane and the painted
    // area, then filters the pane's offscreen pixels. True when the filter ran. The control
    // base draws nothing of a filter in play mode; in edit mode the pane paints its children
    // without the offscreen pass, and the filter's frame, handles and name come from there.
    virtual bool paintFilter(const AM_ViewFilterPane* pane, const AM_Rect& paintArea, bool visible,
                             std::uint32_t stateFlags);
    // The filter step on a context's pixels.
    virtual void applyFilter(AM_Context& context) = 0;

    bool ParentBounds = true;

protected:
    // The message when the offscreen pixels cannot be used.
    virtual const char* nullMessage() const = 0;
    // Whether the pane's own rectangle must overlap the painted area too.
    virtual bool needsPaneOverlap() const { return false; }
};

class AM_View_StandardFilter : public AM_ControlClass<AM_View_StandardFilter, AM_View_Filter>
{
public:
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "StandardFilter", .width = kDefaultWidth, .height = kDefaultHeight};

    AM_View_StandardFilter(AM_ViewMan* viewMan, const AM_Rect& bounds);

    std::int32_t describeProperties(AM_View_Property* records) override;
    void applyFilter(AM_Context& context) override;
    // The pane's rectangle the "reserved" colour fills; set by paintFilter.
    void setPaneRect(const AM_Rect& r) { paneRect = r; }

    float Opacity = 100.0f;
    float Brightness = 0.0f;
    float Contrast = 0.0f;
    float Gamma = 1.0f;
    float Hue = 0.0f;
    float Saturation = 0.0f;
    float Value = 0.0f;
    std::int32_t Tint = 0;
    std::int32_t NoiseType = 0;
    float Noise = 0.0f;
    float NoiseSoftness = 0.0f;
    float Blur = 0.0f;

    static const AM_Name32* tintNames();
    static const AM_Name32* noiseTypeNames();

    // Also needs the pane's rectangle to meet the painted area; keeps it for the fill.
    bool paintFilter(const AM_ViewFilterPane* pane, const AM_Rect& paintArea, bool visible,
                     std::uint32_t stateFlags) override;

protected:
    const char* nullMessage() const override { return "Standard on NULL"; }
    bool needsPaneOverlap() const override { return true; }

private:
    void addNoise(AM_Context& context);
    AM_Rect paneRect;
};

class AM_View_BumpFilter : public AM_ControlClass<AM_View_BumpFilter, AM_View_Filter>
{
public:
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "BumpFilter", .width = kDefaultWidth, .height = kDefaultHeight};

    AM_View_BumpFilter(AM_ViewMan* viewMan, const AM_Rect& bounds);

    std::int32_t describeProperties(AM_View_Property* records) override;
    void applyFilter(AM_Context& context) override;
    // Relief lighting from the alpha channel, in place, lit from the upper left.
    virtual void applyBump(AM_Context& context);

    float highLight = 1.0f;
    float shade = 1.0f;

protected:
    const char* nullMessage() const override { return "Bump on NULL"; }
};

class AM_View_Shadow : public AM_ControlClass<AM_View_Shadow, AM_View_Filter>
{
public:
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Shadow", .width = kDefaultWidth, .height = kDefaultHeight};

    AM_View_Shadow(AM_ViewMan* viewMan, const AM_Rect& bounds);

    std::int32_t describeProperties(AM_View_Property* records) override;
    // Works over the pane's rectangle whatever ParentBounds says.
    bool paintFilter(const AM_ViewFilterPane* pane, const AM_Rect& paintArea, bool visible,
                     std::uint32_t stateFlags) override;
    void applyFilter(AM_Context& context) override { paintShadow(context); }
    virtual void paintShadow(AM_Context& context);

    std::int32_t mapWidth = 0;
    std::int32_t mapHeight = 0;
    float distance = 3.0f;
    float blur = 50.0f;
    float alpha = 75.0f;
    float expand = 0.0f;
    float objectTransparency = 4.0f;
    bool inside = false;
    float threshold = 128.0f;

protected:
    const char* nullMessage() const override { return "AM_View_Shadow::paintShadow without OffScreenContext"; }
};

class AM_View_PNoise : public AM_ControlClass<AM_View_PNoise, AM_View_Filter>
{
public:
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "PNoise", .width = kDefaultWidth, .height = kDefaultHeight};

    enum Algorithm : std::int32_t
    {
        kPerlin = 0,
        kAutomaton = 1, // listed as "Simplex"
        kWorley1 = 2,
        kWorley2 = 3,
    };

    AM_View_PNoise(AM_ViewMan* viewMan, const AM_Rect& bounds);

    std::int32_t describeProperties(AM_View_Property* records) override;
    void applyFilter(AM_Context& context) override;
    virtual void renderField(AM_Context& context, const AM_Colour* colour);
    virtual void renderAutomaton(AM_Context& context, const AM_Colour* colour);
    // The weighted sum of the previous state over a disc of radius 5 around the cell,
    // the inner disc (radius 3) by Alpha, the ring by -Beta, wrapping at the edges.
    float automatonResponse(std::int32_t x, std::int32_t y) const;
    // The same sum over any field of w x h values.
    static float automatonResponseOf(const float* values, std::int32_t w, std::int32_t h, std::int32_t x,
                                     std::int32_t y, float alpha, float beta);

    float Opacity = 100.0f;
    std::int32_t Transfer = 0;
    std::int32_t Algorithm = kPerlin;
    std::int32_t Complexity = 8;
    float Alpha = 2.0f;
    float Beta = 2.0f;
    float Zoom = 0.0f;
    float Ratio = 0.0f;
    float ShiftX = 0.0f;
    float ShiftY = 0.0f;
    float Seed = 0.0f;

    static const AM_Name32* transferNames();
    static const AM_Name32* algorithmNames();

protected:
    const char* nullMessage() const override { return "Perlin on NULL"; }

private:
    // The texture value t (0..1) combined into the pixel.
    void outputPixel(std::uint32_t& pixel, float t, const GradientPixels& gradient) const;
    float fieldValue(double x, double y) const;
    // Octaves or iterations, at most the record's 10: a count from skin text is read as
    // any number, and a huge one would hold the GUI thread for ever.
    std::int32_t complexity() const { return Complexity < kMaxComplexity ? Complexity : kMaxComplexity; }
    static constexpr std::int32_t kMaxComplexity = 10;

    std::vector<float> automatonState;
    std::vector<float> automatonPrevious;
    std::int32_t automatonWidth = 0;
    std::int32_t automatonHeight = 0;
};

// Adjustment layers of a layered stack: painted into a folder's offscreen context they
// act on every layer below them there.
class AM_View_StackBlur : public AM_Graphic
{
public:
    AM_View_StackBlur(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "blur"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    float Blur = 0.0f;
};

class AM_View_StackHSV : public AM_Graphic
{
public:
    AM_View_StackHSV(AM_ViewMan* viewMan, std::int32_t id);
    const char* typeName() const override { return "hsv"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    float Hue = 0.0f;
    float Saturation = 0.0f;
    float Value = 0.0f;
};

// Blurs a float map with a separable Gaussian of radius R, in passes of radius at most
// 15; R of 1 or less does nothing, R is limited to 1024.
void gaussFloatMap(std::vector<float>& map, std::int32_t width, std::int32_t height, float radius);

// For every pixel whose alpha is above the threshold, the Euclidean distance in pixels to
// the nearest pixel at or below it; 0 elsewhere. alphaBytes points at the first pixel's
// alpha byte; pixels are 4 bytes apart, rows rowBytes apart (4 x width when 0 or less).
std::vector<float> distanceTransform(const std::uint8_t* alphaBytes, std::int32_t width, std::int32_t height,
                                     std::int32_t rowBytes, std::uint8_t threshold);
// The squared distance transform of one line in place (lower envelope of parabolas).
void distanceTransform1D(float* values, std::int32_t n);

// The noise generators.
double perlinNoise2D(double x, double y, double alpha, double beta, std::int32_t octaves);
double noise2(double x, double y);
// sqrt(F1 + F2 - F3) of the three nearest cell feature points, 0 where that is negative.
float worleyNoise(float x, float y, std::int32_t seed);
