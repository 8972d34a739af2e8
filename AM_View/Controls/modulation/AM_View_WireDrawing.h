#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "AM_View/graphics/AM_PathRasterizer.h"
#include "AM_View/graphics/AM_Rect.h"
#include "ObjectLibrary/AM_Name32.h"

class AM_Colour;
class AM_Context;

// The hanging curve of a modulation cable and its three ways of drawing: a polyline
// ("line", "hair"), a tube of darkening strands with round ends ("thick", "slim") and a
// filled outline ("natural"), painted in three passes or shaded pixel by pixel.
//
// The weight, transparency and shading settings are shared by every cable of every
// editor in the process and change on the editor thread only. The cache thread reads
// none of them: its jobs carry a copy (WireLook) taken when they were asked for.
namespace AM_Wires
{
enum Weight : std::int32_t
{
    kThick = 0,
    kSlim = 1,
    kLine = 2,
    kHair = 3,
    kNatural = 4,
};
enum Transparency : std::int32_t
{
    kSolid = 0,
    kSeeThru = 1,
    kXRay = 2,
    kGhosted = 3,
};

// Option tables of 32-character names ended by an empty name.
extern const AM_Name32 kWeightNames[6];
extern const AM_Name32 kTransparencyNames[5];

// Process-wide, editor thread only.
inline std::int32_t wireWeight = kSlim;
inline std::int32_t wireTransparency = kSeeThru;
inline float AmbientLightOffset = 0.05f;
inline float Roundness = 0.35f;
inline float LightNShadow = 0.35f;
inline float HighLight = 0.18f;

// The cable width of a weight (thick 9, slim 7, line 3, hair 1, natural 3).
float widthOf(std::int32_t weight);
// The cable alpha of a transparency ("solid" keeps the colour's own: answered as 1).
float alphaOf(std::int32_t transparency);

// What the filled outline needs of the settings: its alpha and the four shading values.
struct WireLook
{
    float gamma = 0.5f;
    float ambientLightOffset = 0.05f;
    float roundness = 0.35f;
    float lightNShadow = 0.35f;
    float highLight = 0.18f;
    // The settings as they are now (editor thread).
    static WireLook current();
};

// The most points a path computation makes.
constexpr std::int32_t kMaxComputedPoints = 64;

// The hanging curve from the upper end to the lower end (whichever is the source), at
// most 64 points after simplification; answers the count written into path.
std::int32_t computeCablePath(const vec2& a, const vec2& b, vec2* path);
// The point count before simplification for ends d pixels apart: d / 10, 16 … 64.
std::int32_t cablePointCount(float distance);

// Whole-pixel box: floor of the minimum, ceil of the spans.
AM_Rect pathBounds(const vec2* points, std::int32_t count);
// Grows a rectangle by m on every side.
AM_Rect grown(const AM_Rect& r, float m);

// The first and last point to draw for a redraw rectangle (grown by 20 pixels), one
// point of margin on both sides; none when no segment comes near it.
std::optional<std::pair<std::int32_t, std::int32_t>> findVisibleRange(const AM_Rect& redraw,
                                                                      const vec2* points, std::int32_t count);

// Draws a cable with the current weight and transparency. Without a colour the colour of
// the previous call is used (grey before the first).
void drawCableTube(AM_Context& context, const AM_Rect& redraw, const vec2* points, std::int32_t count,
                   const AM_Colour* colour);

// The filled outline: shaded through WireShader, or in three passes without it.
void paintWireUsingFillPath(AM_Context& context, const vec2* points, std::int32_t count,
                            const AM_Colour& colour, bool useShader, float width, const WireLook& look);

// Shades the pixels of a filled cable outline as a lit round tube.
class WireShader : public PathShader
{
public:
    WireShader(const vec2* path, std::int32_t count, float reach, const WireLook& look)
        : path(path), count(count), reach(reach), look(look)
    {
    }
    bool shadePixel(const vec2& point, AM_Colour& colour) override;

private:
    const vec2* path; // not owned
    std::int32_t count;
    float reach;
    WireLook look;
};
} // namespace AM_Wires
