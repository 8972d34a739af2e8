#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/graphics/AM_SvgParse.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

// One shape of an SVG (or a run of consecutive shapes of the same name and style) with
// the colours it is drawn in. The drawn colours derive from the base colours as read,
// through the graphic's colour adjustments.
struct SvgLayer
{
    static constexpr std::size_t kNameCapacity = 64;

    SvgLayer();
    ~SvgLayer();
    SvgLayer(SvgLayer&&) noexcept;
    SvgLayer& operator=(SvgLayer&&) noexcept;

    char name[kNameCapacity] = {};
    std::unique_ptr<AM_Colour> fill;
    std::unique_ptr<AM_Colour> stroke;
    std::unique_ptr<AM_Colour> baseFill;
    std::unique_ptr<AM_Colour> baseStroke;
    float strokeWidth = 1.0f;
    float opacity = 1.0f;
    bool hasFill = false;
    bool hasStroke = false;
    bool evenOdd = false;
    bool morph = false;
    bool autoNamed = false;
    // The point count every version of a morph layer's outline uses.
    std::int32_t morphPoints = 0;
    std::vector<SvgPath> paths;
    // The paths as they were when the layer joined a rectangle run: a run is filled in one
    // piece only while its layers still hold these.
    std::vector<SvgPath> cachedPaths;
};

// Consecutive layers that are all pixel-aligned, same-coloured, unstroked rectangles which
// touch nothing: a device-drawn context fills such a run with one fill. Stored at the run's
// first layer; a count of 0 or 1 starts no run.
struct SvgRectRun
{
    std::uint64_t count = 0;
    // The smallest gap between two of the run's rectangles (the larger of the horizontal
    // and vertical gap of the pair), in SVG units.
    float gap = 0.0f;
};

// A vector shape drawn from SVG text: each layer's outlines filled and stroked in its
// colours, scaled into the rectangle it is given. Skins recolour it through the colour
// slots (two per layer: stroke, then fill), morph layers interpolate between their paths
// with the paint position, and seven parameters shift, border and scale the drawing.
class AM_View_SVG : public AM_Shape
{
public:
    static constexpr std::int32_t kNumParameters = 7;

    // Reads a skin's graphic file; the graphic is named after the file.
    AM_View_SVG(AM_ViewMan* viewMan, std::int32_t id, const char* filePath);
    // A temporary graphic named "tmp" from text (curve thumbnails, curve files).
    explicit AM_View_SVG(const std::string& text);
    ~AM_View_SVG() override;

    void rebuildFromText(const std::string& text);
    // The same for text read from a file at baseUrl.
    void rebuildFromText(const std::string& text, const char* baseUrl);
    void clearLayers();

    const char* typeName() const override { return "scalable vector graphic"; }
    std::string getSourcePath() const { return sourcePath; }
    // False when the file constructor could not read its file (the reason is logged).
    bool isFileRead() const { return fileRead; }
    bool reload(bool withSiblings) override;
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* name, std::int32_t id, const char* value) override;
    std::int32_t getNumColours() const override;
    bool isColourChanged(std::int32_t i) const override;
    void getColourName(std::int32_t i, char* buffer, std::size_t size) override;
    std::int32_t getNumParameters() override { return kNumParameters; }
    const char* getParameterName(std::int32_t i) override;
    void dragParameter(std::int32_t i, float delta) override;

    // Derives the drawn colours from the base colours; answers whether the graphic has
    // colour adjustments.
    bool updateLayerColours();
    void setSoloLayer(std::int32_t layer) { soloLayer = layer; }

    // A curve record from the layers: the "Curve" and "Segments" groups of a curve
    // document, or else every path of every layer.
    std::unique_ptr<UnoSpline::Array> readCurveGroups() const;

    const std::vector<SvgLayer>& getLayers() const { return layers; }
    // Indexed like the layers.
    const std::vector<SvgRectRun>& getRectRuns() const { return rectRuns; }
    float getImageWidth() const { return imageWidth; }
    float getImageHeight() const { return imageHeight; }
    float getParameter(std::int32_t i) const { return i >= 0 && i < kNumParameters ? parameters[i] : 0.0f; }
    void setParameter(std::int32_t i, float v)
    {
        if (i >= 0 && i < kNumParameters) parameters[i] = v;
    }
    // Where the last paint placed the SVG's origin and how it scaled it.
    struct Placement
    {
        float originX = 0.0f;
        float originY = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
    };
    Placement placementFor(const AM_Rect& rect) const;

private:
    void buildLayers(const SvgImage& image);
    void markMorphLayers();
    void computeRectRuns();
    // Fills the run that starts at layer `first` in one piece when the context and every
    // layer of the run allow it; answers whether it did.
    bool fillRectRun(AM_Context& context, std::size_t first, const Placement& at, std::int32_t drawIndex);
    AM_ViewMan* colourOwner();

    float parameters[kNumParameters] = {};
    std::vector<SvgLayer> layers;
    std::vector<SvgRectRun> rectRuns;
    float imageWidth = 0.0f;
    float imageHeight = 0.0f;
    bool coloursDirty = true;
    bool adjustmentsApplied = false;
    float paintAlpha = 1.0f;
    std::int32_t soloLayer = -1;
    std::string sourcePath;
    bool fileRead = false;
    // Layer colours must not be temporary colours (the context would not paint their
    // gradients); a graphic without a view manager owns one for them.
    std::unique_ptr<AM_ViewMan> ownViewMan;
};
