#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_View_MultiOrder;

// The engine's points block of a waveset: 16 waves of up to 32 spline points, wave-major,
// little-endian, stored in presets as it is. All waves share the point count.
struct WavePointsBlock
{
    static constexpr std::int32_t kWaves = 16, kPoints = 32;
    float pointX[kWaves][kPoints];
    float pointY[kWaves][kPoints];
    float inTension[kWaves][kPoints];
    float outTension[kWaves][kPoints];
    std::int32_t pointCount;
};
static_assert(sizeof(WavePointsBlock) == 8196);

// The engine's table block: 16 freehand tables of 128 values.
struct WaveTableBlock
{
    float waveTable[16][128];
};
static_assert(sizeof(WaveTableBlock) == 8192);

// The curve of a wave, apart from any control: one period of a cubic Hermite spline
// whose tangents each point weights with its in- and out-tension, through the points
// and a closing point at x = 1 (point 0 one period later, or the bottom edge in envelope
// mode). A wave can be blended with another entry by entry.
namespace WaveModel
{
constexpr std::int32_t kPeriodic = 0, kEnvelope = 1, kTable = 2;

// The point count used to bound every loop: the block's own, kept within 4 … 32.
std::int32_t pointCount(const WavePointsBlock& b);

struct Shape
{
    float x[32], y[32], in[32], out[32];
    std::int32_t n;
};
// Wave w, blended towards wave `other` by f (0 takes w alone).
Shape shapeOf(const WavePointsBlock& b, std::int32_t w, std::int32_t other, float f);
// The value of segment k at t; `endValue` is what envelope mode takes for the closing
// point and the point after it.
float segmentValue(const Shape& s, std::int32_t k, float t, std::int32_t mode, float endValue);
// The x of the point after k (1 for the closing point).
float successorX(const Shape& s, std::int32_t k);
// The wave's value at x, from the segment that holds it.
float evaluateAt(const Shape& s, float x, std::int32_t mode);
// 256 samples of a wave, +1 up.
void render(const WavePointsBlock& b, const WaveTableBlock& t, std::int32_t w, std::int32_t mode, float* out);
// The n buckets of 256 samples, each the sample of largest magnitude, written in place.
void summarise(float* samples, std::int32_t n);
// The circular kernel (a, b, a) run twice, then rescaled to the old peak.
void filterTable(float* table, float side, float centre);
void maximiseTable(float* table);
} // namespace WaveModel

// The multi-point wave editor (skin type "MultiPoint"): one of 16 waves of a waveset,
// chosen by "Select", as spline points (periodic and envelope modes) or a freehand
// table, with the blend towards the next wave drawn as the morph curve. It edits copies
// of the points block and the table block and sends the edited one whole; an attached
// order strip shows the waves as thumbnails and moves, copies and blends them through
// the operations below. GUI thread only.
class AM_View_Multipoint : public AM_ControlClass<AM_View_Multipoint, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPortCurve = 0, kPortTables = 1, kPortSelect = 2, kPortMode = 3;
    static constexpr std::int32_t kCommandKind = 5;

    AM_View_Multipoint(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_Multipoint() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MultiPoint", .width = 200.0f, .height = 100.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    // The operations the order strip calls.
    virtual std::int32_t getCurrentWave() const { return currentWave; }
    virtual void selectWave(std::int32_t index);
    virtual void moveWave(std::int32_t from, std::int32_t to);
    virtual void copyWave(std::int32_t from, std::int32_t to);
    virtual void morphWaves(std::int32_t a, std::int32_t b);
    virtual void attachOrderControl(AM_View_MultiOrder* order);
    virtual const float* getWaveSummary(std::int32_t wave, std::int32_t n);
    virtual void renderWave(std::int32_t wave);
    virtual void dragTo(const vec2& point, bool send);

    void runCommand(std::int32_t command);
    // Records the two blocks before a change, for one undo step (the caller closes it).
    void recordBlocksUndo();
    void insertPoint(float x, float y);
    void removePoint(std::int32_t i);
    std::int32_t hitTestPoint(const vec2& point) const;
    AM_Rect innerRect() const { return {bounds.x + 5, bounds.y + 5, bounds.width - 10, bounds.height - 10}; }
    vec2 dotPosition(std::int32_t j) const;
    // The two waves the morph curve blends and the factor, kept within the waveset.
    void morphPair(std::int32_t& b, std::int32_t& next, float& f) const;
    void markStale(std::int32_t wave);
    void markAllStale();
    AM_View_MultiOrder* getOrderControl() const { return order; }

    WavePointsBlock points;
    WaveTableBlock tables;
    std::int32_t currentWave = 0;
    float wavePosition = 0.0f;
    std::int32_t mode = 0;
    std::uint8_t selected[32] = {};
    std::int32_t selectedCount = 0;
    std::int32_t dragMode = 0;
    std::int32_t anchor = -1;
    bool rubberBand = false;
    AM_Rect dragBox{0, 0, 0, 0};

    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    std::int32_t dotShape = 0;

    // The process's waveset clipboard and thumbnail render buffer.
    static WavePointsBlock clipboardPoints;
    static WaveTableBlock clipboardTables;
    static bool clipboardFilled;
    static float renderBuffer[256];

private:
    void sendPoints();
    void sendTables();
    void sendModeBlock();
    void clearSelection();
    void openPointMenu(const vec2& point, std::int32_t hit);
    void openTableMenu(const vec2& point);
    void swapPoints(std::int32_t w, std::int32_t a, std::int32_t b, bool withSelection);
    void tableValueAt(const vec2& point, std::int32_t column);
    float tableValue(const vec2& point) const;
    std::int32_t flattenSegment(const WaveModel::Shape& s, std::int32_t k, vec2* out,
                                std::int32_t room) const;

    vec2 down{0, 0};
    vec2 lastDrag{0, 0};
    std::int32_t menuPoint = -1;
    float menuX = 0.0f, menuY = 0.0f;
    AM_View_MultiOrder* order = nullptr;
};
