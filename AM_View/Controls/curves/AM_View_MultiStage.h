#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// One point of a multi-segment envelope: its time (0 … 128 units), level (0 … 1) and the
// two curvatures of the segment it starts (-1 … 1; the larger in magnitude shapes it).
struct MSEGPoint
{
    float time;
    float level;
    float sCurve;
    float bend;
};

// The engine's data block of one envelope, stored in presets as it is (little-endian).
// Points 0 … numSegments are in use. The reserved words belong to the engine: the editor
// keeps them as they came.
struct MSEGEnvelope
{
    std::int32_t reserved0;
    std::int32_t numSegments;
    std::int32_t loopStart;
    std::int32_t loopEnd;
    // Bits 0-7 the point mode, 8-15 the unit snap, 16-23 the value snap.
    std::int32_t editSettings;
    std::uint8_t reserved1[12];
    MSEGPoint points[33];
};
static_assert(sizeof(MSEGEnvelope) == 560);

// The editing rules of an envelope, apart from any control, so that they are checked on
// their own. Every function works on a record whose count and loop indices may come from
// anywhere: it uses them clamped (1 … 32 segments, loop indices 0 … count).
namespace MSEGModel
{
constexpr std::int32_t kMaxSegments = 32;
constexpr float kMaxTime = 128.0f;

// The record every envelope starts with: 16 segments of one unit, the loop 4 … 12.
MSEGEnvelope makeDefault();
std::int32_t segmentCount(const MSEGEnvelope& e);
// Writes the clamped count and loop indices into the record.
void clampIndices(MSEGEnvelope& e);
// The two inner control points of the segment from (x0, y0) to (x3, y3) bent by s and b.
void segmentControls(float x0, float y0, float x3, float y3, float s, float b, float& c1x, float& c1y,
                     float& c2x, float& c2y);
void insertPoint(MSEGEnvelope& e, float time, float level);
void deletePoint(MSEGEnvelope& e, std::int32_t k);
void scaleTimes(MSEGEnvelope& e, float factor);
void upsideDown(MSEGEnvelope& e);
// The value on a grid of per steps a unit: the nearest step, halves up (the count goes
// towards zero below it, as an integer's conversion takes it).
inline float onGrid(float v, float per)
{
    return static_cast<float>(static_cast<std::int32_t>(v * per + 0.5f)) / per;
}
void quantise(MSEGEnvelope& e, float unitSnap, float valueSnap);
void unitSpacing(MSEGEnvelope& e);
void evenSpacing(MSEGEnvelope& e);
} // namespace MSEGModel

// The multi-stage envelope editor (skin type "MultiStage"): eight envelopes MSEG1 …
// MSEG8, each a data-block parameter, one of them edited at a time and the other active
// ones shaded behind it, with a phase pointer, a loop region in its header strip, a
// numbered time grid, zoom and pan, three point-drag modes, curvature drags, snapping and
// a context menu of whole-envelope commands. It edits a copy of each block and sends the
// whole copy after each change. GUI thread only.
class AM_View_MultiStage : public AM_ControlClass<AM_View_MultiStage, AM_ViewControl>
{
public:
    static constexpr std::int32_t kEnvelopes = 8;
    static constexpr std::int32_t kCommandKind = 5;
    // Colour slots.
    enum Colour : std::int32_t
    {
        kBackground,
        kBorder,
        kDot,
        kLine,
        kText,
        kSelectDot,
        kGrid,
        kSelectLoop,
        kLoopRegion,
        kShadeEnv,
        kLoopPoint,
        kPhaseLine,
        kOffLine,
        kFill,
        kColourCount
    };

    AM_View_MultiStage(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_MultiStage() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MultiStage", .width = 200.0f, .height = 100.0f, .labelPlacement = kLabel_BelowCentred};

    static std::int32_t envelopePort(std::int32_t e) { return e < 4 ? e : e + 4; }
    static std::int32_t phasePort(std::int32_t e) { return e < 4 ? e + 4 : e + 8; }

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    void timerTick() override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    virtual void dragTo(const vec2& point, bool send);

    // The envelope of the lowest shown layer (less "layerOffset") becomes the edited one.
    void visibilitySetInLayers(bool shown, std::uint32_t layers) override;
    void loadEditSettings();
    void storeEditSettings();
    void setVisibleRange(float span, float start);
    std::int32_t findPointAt(const vec2& pointer);
    std::int32_t findSegmentAt(const vec2& pointer);
    AM_Rect plotRect() const;
    float timeToX(float time) const;
    float levelToY(float level) const;
    float xToTime(float x) const;
    float yToLevel(float y) const;
    // Runs one of the control's own commands (the number of its menu entry).
    void runCommand(std::int32_t command, float value);

    MSEGEnvelope env[kEnvelopes];
    std::int32_t envActive[kEnvelopes] = {};
    std::int32_t selectedEnvelope = 0;
    std::int32_t pointMode = 1;
    float unitSnap = 0.0f;
    float valueSnap = 0.0f;
    std::int32_t pointerMode = 1;
    float lastPhase = -1.0f;
    float zoomSpan = 16.0f, zoomStart = 0.0f;
    float drawnSpan = 16.0f, drawnStart = 0.0f;
    std::int32_t selectedPoint = -1;
    std::int32_t selectedSegment = -1;
    std::int32_t dragMode = 0;
    bool didMouse = false;
    AM_Rect iconRects[3] = {};

    // Inspector properties.
    std::int32_t layerOffset = 0;
    float alphaIconOff = 100.0f;
    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    std::int32_t dotShape = 0;

    // The process's envelope clipboard.
    static MSEGEnvelope clipboard;
    static bool clipboardFilled;

private:
    MSEGEnvelope& edited() { return env[selectedEnvelope]; }
    void sendEnvelope();
    bool portBound(std::int32_t port);
    void openBackgroundMenu(const vec2& point);
    void openPointMenu(const vec2& point, std::int32_t k);
    void strokeEnvelope(AM_Context& context, const MSEGEnvelope& e, std::int32_t segments, bool selected);

    vec2 pressPoint{0, 0};
    vec2 lastDrag{0, 0};
    vec2 grab{0, 0};
    bool shiftAtPress = false;
    bool controlAtCurve = false;
    float curveS = 0.0f, curveB = 0.0f;
};
