#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// The engine's modulation graph as one little-endian block: up to 64 named cells, each
// with the set of cells it connects to.
struct ModGraphRecord
{
    static constexpr std::int32_t kMaxCells = 64;
    struct Entry
    {
        char text[32];
        std::int32_t id; // the cell's identifier 0..63, which the target masks name
        std::uint8_t unused1[4];
        std::uint64_t targets; // bit j: a connection to the cell whose id is j
        std::uint8_t unused2[8];
    };
    std::int32_t count;
    std::uint8_t unused[4];
    Entry entries[kMaxCells];
};
static_assert(sizeof(ModGraphRecord::Entry) == 56);
static_assert(sizeof(ModGraphRecord) == 3592);

// Lanes of one side of the column: 15 lanes over 64 cell positions. A span takes the first
// lane free over all its positions; none free gives lane 16 and marks nothing.
class ModGraphLanes
{
public:
    static constexpr std::int32_t kLanes = 15, kFull = 16;
    std::int32_t allocate(std::int32_t from, std::int32_t to);

private:
    bool taken[kLanes][ModGraphRecord::kMaxCells]{};
};

// The modulation graph view ("ModGraphView"): a centred column of named cells and their
// connections, downwards on the left side, upwards on the right, each span in a lane of its
// own. It reads the graph on every timer tick; the hovered cell's connections are drawn
// last, highlighted. No editing. GUI thread only.
class AM_View_ModGraphView : public AM_ControlClass<AM_View_ModGraphView, AM_FontControl>
{
public:
    AM_View_ModGraphView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_ModGraphView() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "ModGraphView", .width = 64.0f, .height = 64.0f, .labelPlacement = kLabel_BelowCentred};

    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2& previous, const vec2& point) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    AM_Rect cellRect(std::int32_t i) const;
    std::int32_t cellCount() const;
    // The indices of the cells cell i connects to, in the order of the identifier bits.
    std::vector<std::int32_t> targetsOf(std::int32_t i) const;
    const ModGraphRecord& record() const { return graph; }
    // Replaces the graph shown and redraws.
    void takeRecord(const ModGraphRecord& record);

    std::int32_t hoveredCell = -1;
    float cellHeight = 20.0f;
    float cellWidth = 120.0f;
    float cellBorder = 2.0f;
    float cellDistance = 10.0f;
    float lineWidth = 2.0f;
    float lineDistance = 15.0f;

private:
    void drawDown(AM_Context& context, std::int32_t a, std::int32_t b, std::int32_t lane, bool hovered);
    void drawUp(AM_Context& context, std::int32_t a, std::int32_t b, std::int32_t lane, bool hovered);
    AM_Colour* colourOr(std::int32_t slot, const char* fallback);

    ModGraphRecord graph{};
};
