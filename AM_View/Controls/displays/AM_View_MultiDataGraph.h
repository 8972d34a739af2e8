#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "ObjectLibrary/AM_PreferenceDefinition.h"

class AM_Context;
class AM_Graphic;

// The multi graph block an engine module publishes: a header with the record count, the
// records' first offset and stride, an optional range and a serial, then one record per
// curve with its own offset to its points (pairs of floats in data units). Offsets and
// counts come from the engine and are checked against the block's declared size.
namespace AM_MultiGraphBlock
{
inline constexpr std::size_t kHeaderSize = 68;
inline constexpr std::size_t kRecordSize = 36;
inline constexpr std::size_t kRangeSize = 24; // the "RenderConfig" block

struct Range
{
    float verticalMin = 0.0f, verticalMax = 1.0f, horizontalMin = 0.0f, horizontalMax = 1.0f;
    bool horizontalLog = false, verticalLog = false;
};

struct Header
{
    std::uint32_t recordCount = 0;
    std::uint64_t firstRecord = 0;
    std::uint64_t recordStride = 0;
    Range range;
    bool rangeValid = false;
    bool serialValid = false;
    std::int32_t serial = 0;
};

// One curve as the block holds it; points is null when the record had none.
struct Graph
{
    bool enabled = false;
    std::uint32_t colourIndex = 0;
    std::uint32_t drawMode = 0;
    const std::uint8_t* points = nullptr; // pairs of floats x, y
    std::uint32_t pointCount = 0;
};

// The header of a block of `size` bytes; false when the block is too small to hold one.
bool readHeader(const void* block, std::size_t size, Header& out);
Range readRange(const void* block);
// The records lying wholly inside the block, each with points that lie inside it too. A
// record or point array that reaches past the block is left out; `skipped` counts them.
void readGraphs(const void* block, std::size_t size, const Header& header, std::vector<Graph>& out,
                std::int32_t& skipped);
// Where a value lies in a range, 0..1 inside it: linear, or by decades (a bound of 0 and
// an empty span stand in as 1e-13). A linear range of no span maps everything to 0.
float position(float value, float low, float high, bool logarithmic);
} // namespace AM_MultiGraphBlock

// The multi data graph ("MultiDataGraph"): any number of engine curves from one block,
// each in its own colour and drawing style, over a background colour and graphic. Between
// updates the previous picture can stay as fading trails ("glow", "fire", "wind"), chosen
// by the Graph Mode that every multi data graph of the process shares. It only displays:
// it never sends a value to the engine. Editor thread only.
class AM_View_MultiDataGraph : public AM_ControlClass<AM_View_MultiDataGraph, AM_FontControl>
{
public:
    enum Port : std::int32_t
    {
        kPortRenderData = 0,
        kPortRenderConfig = 1,
        kPortDoUpdate = 2,
        kPortBlur = 3,
    };
    enum ColourSlot : std::int32_t
    {
        kColourGraph0 = 0, // "Graph Colour 0" .. "Graph Colour 9"
        kColourBackground = 10,
        kColourBorder = 11,
        kColourMarks = 12,
        kColourGrid = 13,
        kColourBlur = 14,
    };
    enum GraphicSlot : std::int32_t
    {
        kGraphicBackground = 0,
        kGraphicAlphaMask = 1,
    };
    enum DrawMode : std::uint32_t
    {
        kOpenLine = 0,
        kClosedLine = 1,
        kFilled = 2,
        kStemsFromBelow = 3,
        kBarsFromLeft = 4,
    };
    static constexpr float kBlurMaximum = 32840.0f;
    static constexpr std::int32_t kModeCommandBase = 50;

    AM_View_MultiDataGraph(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_MultiDataGraph() override;
    // Flag bytes 0x00 and 0x17: one made by the editor gets a name label centred below it.
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MultiDataGraph", .width = 128.0f, .height = 128.0f, .labelPlacement = kLabel_BelowCentred};

    // Refuses a "Blur" parameter whose maximum is not 32840.
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    // Without the context-click bit only redraws; with it opens the Graph Mode menu.
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    void timerTick() override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    // Resizes the buffers that exist and updates again; the edit menu stays the font
    // control's (the control's name, then the font entries).
    void boundsChanged() override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    void getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const override;

    // The graph's points in the control's own units (0..W, 0..H), into out; the count.
    std::int32_t mapGraphPoints(const AM_MultiGraphBlock::Graph& graph, std::vector<vec2>& out);
    // Fetches the block, fades or clears the trails by the Graph Mode and draws the latest
    // curves over them.
    void updateRender();
    // The curves into target from graphLayer, which is redrawn when the block's serial
    // changed (or it has none); false when there is nothing to draw.
    bool renderGraphs(AM_Context& target);

    // --- the Graph Mode shared by every multi data graph ----------------------------------
    static std::int32_t graphMode();
    static void setGraphMode(std::int32_t mode);
    // Made on first request; it lives while any multi data graph does.
    const AM_PreferenceDefinition& graphModeDefinition() const;
    static const AM_PreferenceDefinition* currentGraphModeDefinition();

    // --- state, for the display's tests ---------------------------------------------------
    AM_Context* getEffectsBuffer() const { return effectsBuffer.get(); }
    AM_Context* getGraphLayer() const { return graphLayer.get(); }
    // How often graphLayer was redrawn from the block, and how many updates ran.
    std::int32_t getGraphRedraws() const { return graphRedraws; }
    std::int32_t getUpdates() const { return updates; }
    float getLineWidthNormal() const { return lineWidthNormal; }

private:
    bool portConnected(std::int32_t port) { return getParamInfo(port) != nullptr; }
    std::size_t blockSize(std::int32_t port);
    // The block's curves as far as they lie inside it (logs a record that reaches past).
    void readBlock();
    void drawBackgroundCached(AM_Context& target);
    std::unique_ptr<AM_Context> makeBuffer(float width, float height);
    void fadeTrails();

    std::int32_t dueCountdown = 0;
    std::int32_t dueReload = 1;
    std::int32_t updateCountdown = 0;
    float lineWidthNormal = 1.0f;
    float lineWidthThick = 1.0f;
    std::unique_ptr<AM_Context> effectsBuffer;
    std::unique_ptr<AM_Context> graphLayer;
    std::unique_ptr<AM_Context> maskCache;
    AM_Graphic* maskGraphic = nullptr;
    std::unique_ptr<AM_Context> backgroundCache;
    std::unique_ptr<AM_Context> backgroundGraphicCache;
    const void* renderData = nullptr;
    AM_MultiGraphBlock::Header header;
    std::vector<AM_MultiGraphBlock::Graph> graphs;
    std::vector<vec2> pointBuffer;
    std::int32_t drawnSerial = 0;
    bool drawnSerialValid = false;
    std::int32_t graphRedraws = 0;
    std::int32_t updates = 0;
    std::int32_t logCountdown = 0;
};
