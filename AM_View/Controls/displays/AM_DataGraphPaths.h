#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The data graph's paths: it turns the engine's blocks (graph records, an oscilloscope of
// 512 byte samples, a magnitude spectrum, XY points) into up to four runs of points in one
// array, each run ended by the separator (-10000, -10000). Plain code without GUI state; the
// data graph control owns one and draws what it leaves. Every block is read only within the
// size its parameter declares: a field that lies beyond it counts as missing.
namespace AM_DataGraphPaths
{
struct Point
{
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};

constexpr float kSeparator = -10000.0f;
constexpr std::size_t kMaxPoints = 32768;
constexpr std::int32_t kMaxGraphs = 4;
constexpr std::size_t kSpectrumBlockSize = 32840;
constexpr std::size_t kSpectrumValues = 8192;
constexpr std::size_t kScopeSamples = 512;
constexpr std::size_t kRecordHeaderSize = 384;
constexpr std::int32_t kMaxColumns = 1024;
constexpr std::int32_t kMaxLabels = 32;

// How the paths are drawn.
enum PathStyle : std::int32_t
{
    kPixels = 0,
    kStroked = 1,
    kFilled = 2,
};

// The area the paths are made for: its origin (the control's position when drawn straight
// onto the editor, else 0) and its size.
struct Area
{
    float x0 = 0.0f, y0 = 0.0f, width = 128.0f, height = 128.0f;
};

// Settings the skin gives (the control's properties) and values of its ports.
struct Settings
{
    float rangeDb = 48.0f;
    float lineWidthGraph = 1.0f;
    float lineWidthNormal = 1.0f;
    std::int32_t polygonLine = 0;
    float polyXoff = 0.0f, polyYoff = 1.2f;
    float averageFactor = 7.0f;
    std::int32_t offsetFunction = 0;
    float offsetFunctionDepth = 0.0f;
    float xResolution = 0.1f;
    float pointThreshold = 5.0f;
    float regionStart = 0.0f, regionEnd = 0.0f; // normalised 0..1
    // For the log lines.
    std::string controlName, parameterName;
};

class Calculator
{
public:
    Calculator();

    // The oscilloscope: path 0 gets one point per byte sample. A block under 512 bytes is
    // none. The byte-to-y table is made from the area's height.
    void oscilloscope(const void* block, std::size_t size, const Area& area);
    // The spectrum: path 0 gets one point per pixel column, in picture coordinates. A block
    // of another size than the spectrum block is none (a straight line is drawn).
    void spectrum(const void* block, std::size_t size, const Area& area, const Settings& settings);
    // XY points: path 0 gets every pair strictly inside -100..100, at most size / 8 pairs.
    void points(const void* block, std::size_t size, const Area& area);
    // Graph records by the drawing style `settings.polygonLine`. A record whose header or
    // value rows do not fit its block is no data (the nothing-drawn flag is set).
    void graphRecord(const void* block, std::size_t size, const Area& area, Settings settings);
    // After every calculation: the smallest and largest y of every path of two points or more.
    void verticalExtents();
    void clearPaths();

    const std::vector<Point>& allPoints() const { return pointArray; }
    std::vector<Point> path(std::int32_t p) const;
    std::int32_t pathCount(std::int32_t p) const { return counts[static_cast<std::size_t>(p)]; }
    std::int32_t pathStart(std::int32_t p) const { return starts[static_cast<std::size_t>(p)]; }
    const std::vector<Point>& graphPath(std::int32_t g) const
    {
        return graphPaths[static_cast<std::size_t>(g)];
    }
    std::int32_t pathStyle() const { return style; }
    bool nothingDrawn() const { return nothing; }
    void setNothingDrawn(bool on) { nothing = on; }

    // Spectrum state that lasts between blocks.
    float lowFrequency() const { return lowHz; }
    float highFrequency() const { return highHz; }
    void setFrequencyRange(float low, float high)
    {
        lowHz = low;
        highHz = high;
    }
    std::int32_t labelCount() const { return numLabels; }
    float labelFrequency(std::int32_t i) const { return labelHz[static_cast<std::size_t>(i)]; }
    std::int32_t labelX(std::int32_t i) const { return labelPos[static_cast<std::size_t>(i)]; }
    float columnLevel(std::int32_t i) const { return level[static_cast<std::size_t>(i)]; }
    float columnPeak(std::int32_t i) const { return peak[static_cast<std::size_t>(i)]; }
    const std::string& spectrumName() const { return specName; }

    // Graph record fields copied into the control.
    std::int32_t graphCount() const { return numGraphs; }
    const std::string& graphName(std::int32_t g) const { return names[static_cast<std::size_t>(g)]; }
    float zeroLine(std::int32_t g) const { return zeroLines[static_cast<std::size_t>(g)]; }
    float scale(std::int32_t g) const { return scales[static_cast<std::size_t>(g)]; }
    float xMaximum() const { return xRange[0]; }
    float xMinimum() const { return xRange[1]; }
    const std::string& title() const { return titleText; }
    bool logXAxis() const { return logX; }
    bool peaksMode() const { return peaks; }
    float minY(std::int32_t p) const { return extentMin[static_cast<std::size_t>(p)]; }
    float maxY(std::int32_t p) const { return extentMax[static_cast<std::size_t>(p)]; }
    std::int32_t regionStartIndex() const { return regionStartIdx; }
    std::int32_t regionEndIndex() const { return regionEndIdx; }

private:
    void beginPath(std::int32_t p);
    void add(float x, float y);
    void endPath(std::int32_t p);
    void addSeparator() { add(kSeparator, kSeparator); }
    // The drawing styles of graph records that need more than one point per value.
    template <typename Value>
    void smoothedBand(std::int32_t values, Value value, float a, float b, float c, float d, bool wide,
                      float lineWidth);
    template <typename Value>
    void averagedBand(std::int32_t values, Value value, float a, float b, float c, float d,
                      const Settings& settings);
    template <typename Value>
    void spectralLines(std::int32_t values, Value value, float a, float b, float c, float d);

    std::vector<Point> pointArray;
    std::array<std::int32_t, 4> counts{};
    std::array<std::int32_t, 4> starts{};
    std::array<std::vector<Point>, 4> graphPaths;
    std::int32_t style = kStroked;
    bool nothing = true;

    std::array<float, 256> byteToY{};
    float lowHz = 50.0f, highHz = 21000.0f;
    std::int32_t numLabels = 1;
    std::array<float, kMaxLabels + 1> labelHz{};
    std::array<std::int32_t, kMaxLabels + 1> labelPos{};
    std::array<float, kMaxColumns> level{}, peak{};
    std::array<std::int32_t, kMaxColumns> hold{};
    std::string specName;

    std::int32_t numGraphs = 1;
    std::array<std::string, 4> names;
    std::array<float, 4> zeroLines{}, scales{};
    std::array<float, 2> xRange{};
    std::string titleText;
    bool logX = false, peaks = false;
    std::array<float, 4> extentMin{}, extentMax{};
    std::int32_t regionStartIdx = 0, regionEndIdx = 0;
};

// The outline of a polyline of width `width` as one closed polygon; the band builder takes
// two interleaved curves (upper at even, lower at odd indices). Equal consecutive points are
// skipped so that no direction has zero length. Both clear `out` first; fewer than three
// distinct points give nothing.
void buildOutline(const std::vector<Point>& points, std::vector<Point>& out, float width,
                  std::int32_t function, float depth);
void buildBandOutline(const std::vector<Point>& points, std::vector<Point>& out, float width,
                      std::int32_t function, float depth);
} // namespace AM_DataGraphPaths
