#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_Context;

// Per-column and per-row lookups of one effect picture of W x H device pixels: the
// normalised position, the dither cell and the noise texture coordinate. An axis's arrays
// are reallocated only when its size changes.
struct EffectPixelMap
{
    std::vector<float> xNorm, yNorm;
    std::vector<std::int32_t> xCell, yCell, xNoise, yNoise;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // noiseWidth/noiseHeight 0 when there is no texture.
    void update(std::int32_t w, std::int32_t h, float pixelSize, std::int32_t noiseWidth,
                std::int32_t noiseHeight, float noiseOffset);
};

// The noise texture's red channel, 0..1, row by row.
struct EffectNoise
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> red;
    float at(std::int32_t column, std::int32_t row) const
    {
        if (column < 0 || row < 0 || column >= width || row >= height) return 0.0f;
        return red[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(column)];
    }
};

// What one picture is computed from: the nine normalised inputs and the display's settings.
struct EffectInputs
{
    float p[9] = {};
    float ditherDry = 0.0f;
    float noiseAmount = 1.0f;
    float gradientCenter = 1.0f;
    float gradientEdge = 0.0f;
    std::int32_t ditherType = 2;
};

namespace AM_EffectPictures
{
enum Mode : std::int32_t
{
    kReverb = 0,
    kDelay = 1,
    kChorus = 2,
    kChorus2 = 3,
    kTesselDelay = 4,
};
enum Dither : std::int32_t
{
    kNone,
    kBayer2,
    kBayer4,
    kBayer8,
    kBayer16,
    kPattern4,
    kPattern8,
    kPattern16,
    kRandom4_1,
    kRandom4_2,
    kRandom8_1,
    kRandom8_2,
};
inline constexpr std::int32_t kMaxEchoes = 128;

// The threshold a dithered value is compared with at dither cell (x, y); 0 for no dither.
float ditherThreshold(std::int32_t x, std::int32_t y, std::int32_t type);
// The delay time division of a normalised time: an index into the fourteen fractions.
std::int32_t delayDivisionIndex(float time);
float delayDivision(std::int32_t index);

struct Echo
{
    float x;
    std::int32_t k;
};
struct EchoRows
{
    Echo upper[kMaxEchoes];
    Echo lower[kMaxEchoes];
    std::int32_t upperCount = 0;
    std::int32_t lowerCount = 0;
};
// The echoes of both rows of a delay picture W pixels wide; alternate is the TesselDelay style.
void placeEchoes(const EffectInputs& in, float width, bool alternate, EchoRows& rows);
// The number of chorus voices the inputs ask for (2 or 4).
std::int32_t chorusVoices(const EffectInputs& in);

// The intensities of the picture, W x H row by row, into out (resized). noise may be null.
void render(std::int32_t mode, const EffectInputs& in, const EffectPixelMap& map, const EffectNoise* noise,
            std::vector<float>& out);
// The premultiplied ARGB word of an intensity in the colour r, g, b, a (each 0..1).
std::uint32_t pixelWord(float intensity, float r, float g, float b, float a);
} // namespace AM_EffectPictures

// An animated picture of an effect's settings (skin type "EffectDisplay"): a reverb cloud,
// rows of delay echoes, or chorus waves, computed pixel by pixel at the screen's density
// into an offscreen bitmap, modulated by a scrolling noise texture and dithered. GUI thread
// only.
class AM_View_EffectDisplay : public AM_ControlClass<AM_View_EffectDisplay, AM_ViewControl>
{
public:
    static constexpr std::int32_t kNumPorts = 9;
    enum ColourSlot : std::int32_t
    {
        kColourBackground = 0,
        kColourBorder = 1,
        kColourValue = 2,
    };
    enum GraphicSlot : std::int32_t
    {
        kGraphicReverbNoise = 0,
        kGraphicUnused = 1,
        kGraphicNoise = 2,
    };
    // The animation's step.
    static constexpr std::chrono::nanoseconds kAnimationStep{34000000};
    using Clock = std::chrono::steady_clock::time_point (*)();
    // Test tooling: the clock the timer reads (the steady clock when null). A clock that
    // stands still stops the animation after its first step, so pictures can be compared.
    static inline Clock clockForTesting = nullptr;

    AM_View_EffectDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_EffectDisplay() override;
    // Flag bytes 0x00 and 0x17: one made by the editor gets a name label centred below it.
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "EffectDisplay", .width = 167.0f, .height = 167.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    // One animation step when 34 ms have passed since the last one; it asks for a redraw only
    // when the moved noise changes the picture last drawn.
    void timerTick() override;
    // The step itself at a given time (the timer passes the steady clock's now).
    void animate(std::chrono::steady_clock::time_point now);
    void draw(AM_Context& context) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    // Writes every setting, default or not, after the base's lines.
    void outputProperties(std::FILE* file) override;
    // The inspector's list: mode, dithering, pixel size, noise speed and amount, the dry
    // share and the two gradient levels.
    std::int32_t describeProperties(AM_View_Property* records) override;
    void propertyChanged(const char* name) override;

    std::int32_t getMode() const { return mode; }
    std::int32_t getDitherType() const { return inputs.ditherType; }
    float getPixelSize() const { return pixelSize; }
    float getNoiseOffset() const { return noiseOffset; }
    float getNoiseSpeed() const { return noiseSpeed; }
    const EffectInputs& getInputs() const { return inputs; }
    const EffectPixelMap& getPixelMap() const { return pixelMap; }
    // Builds the noise texture from "NoiseGraphic" when its size changed; null without one.
    const EffectNoise* prepareNoise();

private:
    void renderPicture(AM_Context& target);
    // The picture's pixel words, w x h row by row, for the inputs and noise offset as they are.
    void computePicture(std::int32_t w, std::int32_t h, std::vector<std::uint32_t>& words);

    float portMin[kNumPorts];
    float portMax[kNumPorts];
    EffectInputs inputs;
    std::int32_t mode = 0;
    float pixelSize = 1.0f;
    float noiseOffset = 0.0f;
    float noiseSpeed = 0.15f;
    std::chrono::steady_clock::time_point lastTick{};
    std::unique_ptr<AM_Context> noiseContext;
    std::unique_ptr<AM_Context> renderContext;
    EffectNoise noise;
    EffectPixelMap pixelMap;
    std::vector<float> intensities;
    // The words last drawn, drawnWidth x drawnHeight; an animation step compares against them.
    std::vector<std::uint32_t> drawnWords;
    std::vector<std::uint32_t> nextWords;
    std::int32_t drawnWidth = 0;
    std::int32_t drawnHeight = 0;
    bool baseRecordsOnly = false; // while the base writes its lines
};
