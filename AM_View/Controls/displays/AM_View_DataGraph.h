#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/displays/AM_DataGraphPaths.h"
#include "ObjectLibrary/AM_PreferenceDefinition.h"
#include "platform/AM_DropRouting.h"

// The data graph ("DataGraph"): the editor's display of engine data. It polls graph
// records, an oscilloscope of 512 byte samples, a spectrum with peak hold or XY points from
// its block ports on every tick (AM_DataGraphPaths turns them into paths), shows hover
// information and reference points on spectrum curves, copies spectral peaks as text,
// loads dropped WAV files into its "Sample Path" port and takes modulation sources into its
// four scope source ports. The Graph Mode ("eco", "fast", "glow", "fire", "wind") is one
// user preference shared by every data graph of the process. Editor thread only.
class AM_View_DataGraph : public AM_ControlClass<AM_View_DataGraph, AM_FontControl>,
                          public AM_DragDrop::DropTarget
{
public:
    enum Port : std::int32_t
    {
        kPortValue = 0,
        kPortOscilloscope = 1,
        kPortDoUpdate = 2,
        kPortSpectrum = 3,
        kPortBlur = 4,
        kPortMeterOn = 5,
        kPortPoints = 6,
        kPortMeterOff = 7,
        kPortScopeSource1 = 8,
        kPortWheel = 12,
        kPortGridY = 13,
        kPortSamplePath = 14,
    };
    enum GraphType : std::int32_t
    {
        kNoGraph = 0,
        kGraphRecords = 1,
        kOscilloscope = 2,
        kSpectrum = 3,
        kPoints = 4,
    };
    enum Colour : std::int32_t
    {
        kColourBackground = 0,
        kColourBorder = 1,
        kColourValue = 2,
        kColourValue2 = 3,
        kColourMarks = 4,
        kColourGrid = 5,
        kColourValue3 = 6,
        kColourValue4 = 7,
    };
    static constexpr std::int32_t kWavFileKey = 23;
    static constexpr std::size_t kMaxPathBytes = 511;

    AM_View_DataGraph(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_DataGraph() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "DataGraph", .width = 128.0f, .height = 128.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    void* getPortComplexData(std::int32_t) override { return &portWord; }
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    // The graph wants the pointer's moves and its leaving (for the hover texts).
    bool mouseEnter(const vec2&, const vec2&) override { return true; }
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2&, const vec2&) override;
    // The curve point nearest the pointer (a peak, or any point with hover mode 1) within
    // 100 pixels becomes the info point with its texts; the hovered graph, -1 for none.
    std::int32_t hoverSearch(const vec2& point);
    const AM_DataGraphPaths::Point& getInfoPoint() const { return infoPoint; }
    const std::array<std::string, 4>& getInfoLines() const { return infoLines; }
    void timerTick() override;
    // Background, border and scales; in "eco" and "fast" with graph records the paths
    // straight onto the context, otherwise the effects picture; then the graph labels,
    // the marker line, the reference points' rings and the hover bubble.
    void draw(AM_Context& context) override;
    // The timer's render: the paths into the effects picture over what the last renders
    // left, faded, tinted and smeared by the Graph Mode. Nothing when no path has points.
    void renderOffscreen(bool flag);
    void boundsChanged() override;
    // The picture the timer renders into (null before the first render).
    AM_Context* effectsPicture() const { return effects.get(); }
    // Where the hover bubble goes for the current info lines (empty without lines).
    AM_Rect infoBubbleBox(AM_Context& context, const AM_Rect& rect) const;
    // Modulation sources dropped on the graph go to its scope source ports.
    bool getMappedValue(std::int32_t kind, const char* name, const std::int32_t* index) override;
    void setModulationSource(std::int32_t kind, const char* name, const std::int32_t* index) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    void getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const override;
    void preferencesReloaded() override { preferencesChanged(); }

    // --- drops of WAV files ---------------------------------------------------------------
    void dropOver(AM_DragDrop::RoutedDrop& drop) override;
    void dropLeave(AM_DragDrop::RoutedDrop& drop) override;
    void dropHere(AM_DragDrop::RoutedDrop& drop) override;
    // Sends every WAV path of the items to "Sample Path" in turn; true when one was sent.
    // Refused while an archive operation runs or the preset library is not ready.
    bool dropFiles(const AM_Clipboard::Items& items);
    bool sendWavPaths(const AM_Clipboard::Items& items);

    // --- the Graph Mode shared by every data graph ----------------------------------------
    static std::int32_t graphMode();
    static void setGraphMode(std::int32_t mode);
    // The preference definition, made on first request; it lives while any data graph does.
    const AM_PreferenceDefinition& graphModeDefinition() const;
    static const AM_PreferenceDefinition* currentGraphModeDefinition();
    // Reads ("DataGraph", "Graph Mode"); a text that names no mode is ignored.
    void preferencesChanged();

    // --- the menu ---------------------------------------------------------------------------
    // The texts of the context menu's entries, separators as empty texts.
    std::vector<std::string> contextMenuTexts() const;
    bool hoverEnabled() const;

    // --- state ------------------------------------------------------------------------------
    std::int32_t getGraphType() const { return graphType; }
    const AM_DataGraphPaths::Calculator& paths() const { return calc; }
    std::int32_t renders() const { return renderCount; }
    std::int32_t getHoverMode() const { return hoverMode; }
    void setHoverMode(std::int32_t m) { hoverMode = m; }
    // Sends the source index to the first free scope source port, else in rotation.
    void assignSource(std::int32_t source);
    void calculatePath();
    // Puts the spectral peaks on the clipboard as text: the reference points when there
    // are any, else the peaks of the curves. False when there is nothing to copy.
    bool copyPeaks();

    // Reference points of a graph in data units (frequency, level); deleted ones are (-1, -1).
    std::array<std::vector<AM_DataGraphPaths::Point>, 4> referencePoints;
    // Drops deleted reference points and moves the others onto their curves (every tick).
    void followCurves();
    AM_DataGraphPaths::Point dataToScreen(const AM_DataGraphPaths::Point& p) const;
    AM_DataGraphPaths::Point screenToData(const AM_DataGraphPaths::Point& p, std::int32_t graph) const;

private:
    bool portConnected(std::int32_t port) { return getParamInfo(port) != nullptr; }
    std::size_t blockSize(std::int32_t port);
    void deleteNear(const vec2& point);
    bool drawsDirectly();
    void drawStrokedPaths(AM_Context& context);
    void drawFilledPaths(AM_Context& context);
    void drawScales(AM_Context& context);
    void drawGraphGridLines(AM_Context& context, std::int32_t graph, float lower, float upper);
    void drawGridLine(AM_Context& context, float y, float width, float label);
    void drawOverlays(AM_Context& context);
    void drawInfoBubble(AM_Context& context, const AM_Rect& rect);
    static void strokeRange(AM_Context& context, const std::vector<AM_DataGraphPaths::Point>& points,
                            std::size_t from, std::size_t to, float width);
    // The display texts of the first connected scope source port's values.
    const std::vector<std::string>& sourceNames();

    AM_DataGraphPaths::Calculator calc;
    std::int32_t graphType = kNoGraph;
    float minDb = -24.0f, rangeDb = 48.0f;
    float lineWidthGraph = 1.0f, lineWidthNormal = 1.0f, lineWidthThick = 1.0f;
    std::int32_t redrawsBeforeStandby = 5;
    std::int32_t polygonLine = 0, offsetFunction = 0, labelPosition = 0, glowFunction = 0, screen = 0;
    float offsetFunctionDepth = 0.0f, polyXoff = 0.0f, polyYoff = 1.2f, averageFactor = 7.0f;
    float xResolution = 0.1f, hexagonClip = 0.0f, pointThreshold = 5.0f, pointRadius = 2.5f;
    std::int32_t standbyCounter = 0, burstCounter = 0, redrawCountdown = 0, renderCount = 0;
    bool burstActive = false;
    float lastDoUpdate = 0.111f;
    float regionStart = 0.0f, regionEnd = 0.0f, blur = 100.0f;
    std::int32_t gridStyle = 1;
    std::int32_t hoverMode = 0, dragMode = 0, rotation = 0, hoveredGraph = -1;
    AM_DataGraphPaths::Point infoPoint{-1.0f, -1.0f};
    std::array<std::string, 4> infoLines;
    bool dragHovering = false, productVariant = false;
    std::uint32_t portWord = 0;
    std::unique_ptr<AM_Context> effects, maskCache;
    const AM_Graphic* maskSource = nullptr;
    // The grid line being drawn: the clip outline and the band it stays in.
    std::vector<vec2> gridClip;
    float gridBandTop = 0.0f, gridBandBottom = 0.0f;
    std::vector<std::string> scopeSourceNames;
};

// The hover texts of a spectrum peak: frequency f and level l against the graph's highest
// peak (fp, lp).
std::array<std::string, 4> dataGraphPeakLines(float f, float l, float fp, float lp);
// The "Copy Peaks" text: the fundamental, then per graph its name, its peak count and one
// line "ratio,level" per peak (frequency over the fundamental).
struct DataGraphPeakList
{
    std::string name;
    std::vector<AM_DataGraphPaths::Point> peaks; // (frequency, level)
};
std::string dataGraphPeaksText(float fundamental, const std::vector<DataGraphPeakList>& graphs);
// The frequency that the most later peaks are whole multiples of (within 0.05); 0 when none.
float dataGraphFundamental(const std::vector<float>& frequencies);
