/*
 * Draws solid shapes lit by lights, casting one ray straight down per pixel and blending the
 * shaded result over the bitmap. paint3DScene puts the lights and shapes into the context's two
 * registries and renders the shapes one by one; each render gathers the scene from there, finds
 * the point it hits and sums up the light. The lights in turn call intersect on the other shapes
 * to find shadows. prepare3D must have run on each light and shape beforehand, because rendering
 * reads the colours and measures it derives. Array order, not depth, decides which shape ends up
 * on top.
 */
#include "AM_View/effects/AM_ViewPrimitive.h"

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
AM_Vec3 operator+(const AM_Vec3& a, const AM_Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
AM_Vec3 operator-(const AM_Vec3& a, const AM_Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
AM_Vec3 operator*(const AM_Vec3& a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}
float dot(const AM_Vec3& a, const AM_Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float lengthSquared(const AM_Vec3& a)
{
    return dot(a, a);
}
// A zero vector stays zero rather than becoming NaN.
AM_Vec3 unit(const AM_Vec3& a)
{
    const float l = std::sqrt(lengthSquared(a));
    return l > 0.0f ? a * (1.0f / l) : a;
}

// The order is tied to the slot numbers 0 to 3 that prepare3D reads.
const char* const kPrimitiveSlots[] = {"Diffuse", "Specular", "Ambient", "Reflection", nullptr};
const char* const kGraphicSlotNames[] = {"Shape", "ReflectionMap", nullptr};
const char* const kLightSlots[] = {"Light", nullptr};

// The colour's components, or those of the fallback when the slot is empty.
void takeColour(float* out, const AM_Colour* colour, const float* fallback)
{
    if (colour)
        colour->getRGBAf(out);
    else
        std::copy(fallback, fallback + 4, out);
}

// The view manager's "white", or opaque white without one.
void whiteOf(AM_ViewMan* vm, float* out)
{
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    takeColour(out, vm ? vm->findColour("white") : nullptr, kWhite);
}

// The two points are at most this far apart in squared units for the nearer test.
bool closerThan(const AM_Vec3& hit, const AM_Vec3& from, float squaredDistance)
{
    // Comparing squares saves a root; callers pass the squared distance from the light to the
    // shaded point, so a hit beyond that point casts no shadow on it.
    return lengthSquared(hit - from) < squaredDistance;
}
} // namespace

AM_View3DScene::AM_View3DScene(const AM_Context& context)
{
    // The registries may hold other controls as well; the cast picks out the fitting ones. The
    // scene only borrows the pointers, so the controls must outlive it.
    for (std::int32_t i = 0; i < context.getFirstRegistryCount(); ++i)
        if (auto* l = dynamic_cast<const AM_ViewLight*>(context.getFirstRegistryEntry(i))) lights[numLights++] = l;
    for (std::int32_t i = 0; i < context.getSecondRegistryCount(); ++i)
        if (auto* p = dynamic_cast<const AM_ViewPrimitive*>(context.getSecondRegistryEntry(i)))
            primitives[numPrimitives++] = p;
}

// ---------------------------------------------------------------------------------------
// Lights

AM_ViewLight::AM_ViewLight(AM_ViewMan* vm, const AM_Rect& r)
    : AM_ControlClass(vm, r, typeFields.typeName, kLightSlots)
{
    addFlags(AM_ViewPrimitive::kControlFlag);
    setFlags(getFlags() | AM_ViewPrimitive::kControlFlag);
}

// Writes eight records into the caller's array and returns their number.
std::int32_t AM_ViewLight::describeProperties(AM_View_Property* records)
{
    std::int32_t n = 0;
    records[n++] = floatProperty("x", &x, -100.0f, 100.0f, 0.0f, 1.0f);
    records[n++] = floatProperty("y", &y, -100.0f, 100.0f, 0.0f, 1.0f);
    records[n++] = floatProperty("z", &z, -100.0f, 100.0f, 0.0f, 1.0f);
    records[n++] = floatProperty("brightness", &brightness, 0.0f, 100.0f, 1.0f, 0.01f);
    records[n++] = floatProperty("fallOff", &fallOff, 0.0f, 1.0f, 1.0f, 0.01f);
    records[n++] = floatProperty("specularity", &specularity, 0.0f, 1.0f, 1.0f, 0.01f);
    records[n++] = floatProperty("softness", &softness, 0.0f, 10.0f, 1.0f, 0.01f);
    records[n++] = floatProperty("size", &size, 1.0f, 100.0f, 1.0f, 0.01f);
    return n;
}

void AM_ViewLight::prepare3D()
{
    if (const AM_Colour* c = getColourSlot(0))
        c->getRGBAf(colour);
    else
        whiteOf(getViewMan(), colour);
    // Halves with each step of softness: 0 gives 1, 1 gives 0.5, 2 gives 0.25. shadePoint
    // multiplies the specular exponent by it, so a softer light makes a broader highlight.
    specularScale = std::exp2(-softness);
}

AM_Vec3 AM_ViewLight::getPosition() const
{
    // A signed square: small offsets stay near the control, large ones go far.
    const AM_Rect& r = getBounds();
    // An x of -10 puts the light 100 to the left of the control's centre, an x of 100 puts it
    // 10000 to the right. The height z counts from the base plane at 0.
    return {std::fabs(x) * x + r.x + r.width * 0.5f, std::fabs(y) * y + r.y + r.height * 0.5f, std::fabs(z) * z};
}

// Gives the direction from the light towards the point, not back, and an intensity from 0 to the
// full brightness. Direction is set even when the result is false. Size 1 takes the cheaper hard
// shadow; other sizes are graded by how closely the ray passes other shapes.
bool AM_ViewLight::illuminate(const AM_View3DScene& scene, const AM_ViewPrimitive* shaded, const AM_Vec3& point,
                              AM_Vec3& direction, float& intensity) const
{
    if (size == 1.0f) return illuminateHard(scene, shaded, point, direction, intensity);
    const AM_Vec3 p = getPosition();
    const AM_Vec3 v = point - p;
    const float e = lengthSquared(v);
    direction = unit(v);
    // The nearest approach of the ray to any other primitive between the light and the
    // point grades the shadow: a miss passes its distance from the shape, a hit its depth.
    float nearest = 1000.0f;
    float nearestSquared = e;
    for (std::int32_t i = 0; i < scene.numPrimitives; ++i)
    {
        const AM_ViewPrimitive* other = scene.primitives[i];
        // The shaded shape is left out, so a shape casts no shadow on itself.
        if (other == shaded) continue;
        AM_Vec3 normal;
        AM_Vec3 hit;
        float distance = 0.0f;
        // The return value is ignored on purpose: hit and distance serve for near misses too,
        // which is how the edge of the shadow becomes soft.
        other->intersect(p, direction, normal, hit, distance);
        const float t = lengthSquared(hit - p);
        // Only shapes nearer to the light than the point can shade it, and of these the one with
        // the smallest distance counts.
        if (t < e && distance < nearest)
        {
            nearest = distance;
            nearestSquared = t;
        }
    }
    const float sizeSquared = size * size;
    // With size 2 and a shape halfway along the ray, e / nearestSquared is 4. A miss by 0.5 gives
    // 0.5 / 4 * 4 = 0.5 and three quarters of the brightness, a graze gives half, and a depth of 1
    // gives -1 and darkness. The test avoids dividing by zero when the nearest point is the light
    // itself.
    float u = nearestSquared > 0.0f ? nearest / sizeSquared * (e / nearestSquared) : 1.0f;
    u = std::clamp(u, -1.0f, 1.0f);
    intensity = (u + 1.0f) * brightness * 0.5f;
    return intensity != 0.0f;
}

// The first shape between the light and the point ends the search. Intensity is written only when
// the light gets through, so a caller must not read it after false.
bool AM_ViewLight::illuminateHard(const AM_View3DScene& scene, const AM_ViewPrimitive* shaded,
                                  const AM_Vec3& point, AM_Vec3& direction, float& intensity) const
{
    const AM_Vec3 p = getPosition();
    const AM_Vec3 v = point - p;
    const float e = lengthSquared(v);
    direction = unit(v);
    for (std::int32_t i = 0; i < scene.numPrimitives; ++i)
    {
        const AM_ViewPrimitive* other = scene.primitives[i];
        if (other == shaded) continue;
        AM_Vec3 normal;
        AM_Vec3 hit;
        float distance = 0.0f;
        if (other->intersect(p, direction, normal, hit, distance) && closerThan(hit, p, e)) return false;
    }
    intensity = brightness;
    return true;
}

// Each corner that sees the point adds a quarter of the brightness, so one blocked corner leaves
// 0.75. The direction returned is that from the light's middle, so shading works with a single
// direction for all four.
bool AM_ViewLight::illuminateSampled(const AM_View3DScene& scene, const AM_ViewPrimitive* shaded,
                                     const AM_Vec3& point, AM_Vec3& direction, float& intensity) const
{
    // Four positions a light size apart around the light, each lit or shadowed hard.
    const AM_Vec3 p = getPosition();
    const float d = size;
    const AM_Vec3 offsets[4] = {{-d, -d, 0.0f}, {d, -d, 0.0f}, {-d, d, 0.0f}, {d, d, 0.0f}};
    float sum = 0.0f;
    for (const AM_Vec3& o : offsets)
    {
        const AM_Vec3 q = p + o;
        const AM_Vec3 v = point - q;
        const float e = lengthSquared(v);
        const AM_Vec3 dir = unit(v);
        bool shadowed = false;
        for (std::int32_t i = 0; i < scene.numPrimitives && !shadowed; ++i)
        {
            const AM_ViewPrimitive* other = scene.primitives[i];
            if (other == shaded) continue;
            AM_Vec3 normal;
            AM_Vec3 hit;
            float distance = 0.0f;
            shadowed = other->intersect(q, dir, normal, hit, distance) && closerThan(hit, q, e);
        }
        if (!shadowed) sum += brightness;
    }
    direction = unit(point - p);
    intensity = sum * 0.25f;
    return intensity != 0.0f;
}

// ---------------------------------------------------------------------------------------
// Primitives

AM_ViewPrimitive::AM_ViewPrimitive(AM_ViewMan* vm, const AM_Rect& r)
    : AM_ControlClass(vm, r, typeFields.typeName, kPrimitiveSlots, kGraphicSlotNames)
{
    addFlags(kControlFlag);
    setFlags(getFlags() | kControlFlag);
}

AM_Graphic* AM_ViewPrimitive::getGraphicSlot(std::int32_t i) const
{
    return getGraphic(i);
}

void AM_ViewPrimitive::setGraphicSlot(std::int32_t i, AM_Graphic* graphic)
{
    // An index outside the slots is ignored without notice.
    if (i >= 0 && i < getNumGraphics()) graphics[static_cast<std::size_t>(i)] = graphic;
}

// Writes fifteen records into the caller's array and returns their number.
std::int32_t AM_ViewPrimitive::describeProperties(AM_View_Property* records)
{
    std::int32_t n = 0;
    records[n++] = floatProperty("specular", &specular, 0.0f, 100.0f, 50.0f, 1.0f);
    records[n++] = floatProperty("specDepth", &specDepth, 0.0f, 1.0f, 0.1f, 0.01f);
    records[n++] = floatProperty("ambient", &ambient, 0.0f, 1.0f, 0.8f, 0.01f);
    records[n++] = floatProperty("diffuse", &diffuse, 0.0f, 1.0f, 0.1f, 0.01f);
    records[n++] = floatProperty("reflection", &reflection, 0.0f, 1.0f, 0.0f, 0.01f);
    records[n++] = integerProperty("baseShape", &baseShape, nullptr, 0.0f, 3.0f, 0.0f);
    records[n++] = integerProperty("capStyle", &capStyle, nullptr, 0.0f, 2.0f, 0.0f);
    records[n++] = floatProperty("radius", &radius, 0.2f, 10.0f, 1.0f, 0.1f);
    records[n++] = floatProperty("bevel", &bevel, 0.0f, 1.0f, 0.1f, 0.01f);
    records[n++] = floatProperty("extrusion", &extrusion, 0.0f, 100.0f, 10.0f, 1.0f);
    records[n++] = floatProperty("extent1", &extent1, 0.1f, 1.0f, 0.5f, 0.01f);
    records[n++] = floatProperty("extent2", &extent2, 0.1f, 1.0f, 0.4f, 0.01f);
    records[n++] = yesNoProperty("parent bounds", &parentBounds, true);
    records[n++] = floatProperty("anisotropy_density", &anisotropyDensity, 0.1f, 4.0f, 1.0f, 0.01f);
    records[n++] = floatProperty("anisotropy_height", &anisotropyHeight, 0.0f, 2.0f, 1.0f, 0.01f);
    return n;
}

void AM_ViewPrimitive::prepare3D()
{
    float white[4];
    whiteOf(getViewMan(), white);
    // The diffuse colour has to come first, because the other three fall back to it when their own
    // slots are empty.
    takeColour(diffuseColour, getColourSlot(0), white);
    takeColour(specularColour, getColourSlot(1), diffuseColour);
    takeColour(ambientColour, getColourSlot(2), diffuseColour);
    takeColour(reflectionColour, getColourSlot(3), diffuseColour);
    // The square spreads the setting over a wide range: 50 gives 20 * 20 = 400, 100 gives 1600.
    const float s = specular * 0.4f;
    specularExponent = s * s;
    const AM_Rect& r = getBounds();
    width = r.width;
    // The centre lies at the height of the extrusion: a ball is centred there, while the box and
    // the cylinder stand on 0 and have their top there.
    centre = {r.x + r.width * 0.5f, r.y + r.height * 0.5f, extrusion};
    bevelSize = r.width * 0.2f * bevel;
    // The extents are half sizes as fractions of the bounds: an extent1 of 0.5 spans the whole
    // width, an extent2 of 0.4 four fifths of the height. The cylinder also uses extent2, but
    // times the width, as its radius.
    boxX0 = centre.x - r.width * extent1;
    boxX1 = centre.x + r.width * extent1;
    boxY0 = centre.y - r.height * extent2;
    boxY1 = centre.y + r.height * extent2;
}

// Bends the normal of a flat top so that it shades as a dome or as rings, without moving the hit
// point. Any other style leaves it pointing straight up.
void AM_ViewPrimitive::capNormal(AM_Vec3& normal, const AM_Vec3& point, const AM_Vec3& c) const
{
    const AM_Vec3 v = point - c;
    const float planeSquared = v.x * v.x + v.y * v.y;
    if (capStyle == 0)
    {
        const float r = radius * width;
        // The normal is that of a ball of radius r seen from above: with r = 100 and a point 60 to
        // the right, a is 80 and the normal (0.6, 0, 0.8). Beyond r there is no ball, and the top
        // stays flat.
        const float rest = r * r - planeSquared;
        if (rest >= 0.0f)
        {
            const float a = std::sqrt(rest);
            const float l = std::sqrt(a * a + planeSquared);
            if (l > 0.0f)
            {
                normal = {v.x / l, v.y / l, a / l};
                return;
            }
        }
        normal = {0.0f, 0.0f, 1.0f};
    }
    else if (capStyle == 1)
    {
        const float e = std::sqrt(planeSquared);
        if (e <= 0.0f)
        {
            // The ripple's centre: its slope is 0 there.
            normal = {0.0f, 0.0f, 1.0f};
            return;
        }
        // The tilt depends only on the distance from the centre, which makes concentric rings; a
        // higher density packs them closer together.
        const float g = e * anisotropyDensity;
        const float s = std::sin(g);
        normal = unit({v.x / e * s, v.y / e * s, anisotropyHeight * (std::cos(g) + 1.0f)});
    }
    else
        normal = {0.0f, 0.0f, 1.0f};
}

// Returns whether the ray meets the shape. Distance goes below zero for a ray through a ball and
// above it for a miss, which illuminate uses to grade shadows. The direction must have unit
// length, as the steps back along it are measured in plain units. Normal is meant to be read only
// after a hit.
bool AM_ViewPrimitive::intersect(const AM_Vec3& o, const AM_Vec3& d, AM_Vec3& normal, AM_Vec3& hit,
                                 float& distance) const
{
    if (baseShape == kCylinder) return intersectCylinder(o, d, normal, hit, distance);
    if (baseShape == kBox) return intersectBox(o, d, normal, hit, distance);
    const float r = radius * width;
    const float dd = dot(d, d);
    if (!(dd > 0.0f)) return false;
    // The point of the ray closest to the centre decides the outcome. With r = 50 and a closest
    // distance of 30, the half chord is 40, so the hit lies 40 before that point and distance is
    // -20.
    const float t = dot(centre - o, d) / dd;
    const AM_Vec3 p = o + d * t;
    const float dist = std::sqrt(lengthSquared(centre - p));
    distance = dist - r;
    if (dist > r)
    {
        // A miss still reports its closest point, because illuminate compares how far that is from
        // the light.
        hit = p;
        return false;
    }
    hit = p - d * std::sqrt(r * r - dist * dist);
    normal = unit(hit - centre);
    return true;
}

bool AM_ViewPrimitive::intersectCylinder(const AM_Vec3& o, const AM_Vec3& d, AM_Vec3& normal, AM_Vec3& hit,
                                         float& distance) const
{
    const float rc = extent2 * width;
    const float rcSquared = rc * rc;
    // This is the ray that render casts for each pixel, answered without the general case below.
    if (d.x == 0.0f && d.y == 0.0f && d.z < 0.0f)
    {
        // Straight down: only the top can be met.
        const AM_Vec3 h{o.x, o.y, extrusion};
        const float s = (h.x - centre.x) * (h.x - centre.x) + (h.y - centre.y) * (h.y - centre.y);
        distance = std::sqrt(s) - rc;
        if (s >= rcSquared) return false;
        hit = h;
        capNormal(normal, h, centre);
        return true;
    }

    // The closest approach between the ray and the cylinder's axis.
    const float planeSquared = lengthSquared(d) - d.z * d.z;
    float q = 0.0f;
    if (planeSquared >= 0.001f) q = -((o.x - centre.x) * d.x + (o.y - centre.y) * d.y) / planeSquared;
    const AM_Vec3 closest = o + d * q;
    const float k = closest.z - extrusion;
    const float p = std::sqrt((closest.x - centre.x) * (closest.x - centre.x) +
                              (closest.y - centre.y) * (closest.y - centre.y));
    distance = p - rc;

    // A nearly level ray would divide by almost zero at the planes of top and base, so it is
    // tested against the side alone.
    if (std::fabs(d.z) < 0.001f)
    {
        hit = closest;
        if (k > 0.0f)
        {
            distance = std::max(-k, p);
            return false;
        }
        // extrusion + k is the height of the closest point again, so this catches rays passing
        // below the base at 0.
        if (extrusion + k < 0.0f)
        {
            distance = std::max(-(extrusion + k), p);
            return false;
        }
        if (p - rc >= 0.0f) return false;
        // Steps back from the closest point by half the chord to where the ray enters; the side's
        // normal has no height part.
        hit = closest - d * std::sqrt(rcSquared - p * p);
        normal = unit({hit.x - centre.x, hit.y - centre.y, 0.0f});
        return true;
    }

    const float tTop = (extrusion - o.z) / d.z;
    const float tBottom = -o.z / d.z;
    const AM_Vec3 top = o + d * tTop;
    const AM_Vec3 bottom = o + d * tBottom;
    auto insideDisc = [&](const AM_Vec3& v) {
        return (v.x - centre.x) * (v.x - centre.x) + (v.y - centre.y) * (v.y - centre.y) < rcSquared;
    };
    // A ray going down can enter through the top and one going up through the base, so each disc
    // is tested for one direction only.
    if (d.z < 0.0f && insideDisc(top))
    {
        hit = top;
        capNormal(normal, top, centre);
        // If the ray comes closest to the axis before it reaches the top, that point lies outside
        // the solid, so the depth is measured where the ray enters.
        if (tTop > q && distance != 0.0f) distance = std::sqrt(lengthSquared(top - centre)) - rc;
        return true;
    }
    if (d.z > 0.0f && insideDisc(bottom))
    {
        hit = bottom;
        normal = {0.0f, 0.0f, -1.0f};
        if (q < tBottom && distance != 0.0f)
            distance = std::sqrt(lengthSquared(bottom - AM_Vec3{centre.x, centre.y, 0.0f})) - rc;
        return true;
    }
    // The ray passes the side if it comes within the radius while between the planes of top and
    // base. Which plane it crosses first depends on its slope, hence the min and max.
    if (q >= std::min(tTop, tBottom) && q <= std::max(tTop, tBottom) && p - rc < 0.0f)
    {
        // Through the side: the caller's preset hit point stays.
        distance = p - rc;
        return true;
    }
    // Larger than the 1000 that illuminate starts from, so such a miss never softens a light.
    distance = 10000.0f;
    return false;
}

bool AM_ViewPrimitive::intersectBox(const AM_Vec3& o, const AM_Vec3& d, AM_Vec3& normal, AM_Vec3& hit,
                                    float& distance) const
{
    // Split as in the cylinder: the ray from render gets a detailed normal, while any other ray
    // takes the general test below.
    if (d.x == 0.0f && d.y == 0.0f && d.z < 0.0f)
    {
        if (!(o.x > boxX0 && o.x < boxX1 && o.y > boxY0 && o.y < boxY1)) return false;
        hit = {o.x, o.y, extrusion};
        capNormal(normal, hit, centre);
        const float s = bevelSize;
        if (s > 0.0f)
        {
            // Near the edges the top rounds off outwards over the bevel's width.
            if (o.x - boxX0 < s)
            {
                // With a bevel of 2 and a point 0.5 inside the left edge, f is 0.25 and the normal
                // leans to x = -0.75, z = 0.25 before it is scaled. This replaces the x and z of
                // the cap.
                const float f = (o.x - boxX0) / s;
                normal.x = f - 1.0f;
                normal.z = f;
            }
            else if (boxX1 - o.x < s)
            {
                normal.z = (boxX1 - o.x) / s;
                normal.x = 1.0f - normal.z;
            }
            if (o.y - boxY0 < s)
            {
                const float f = (o.y - boxY0) / s;
                // Multiplying z, where the x edges assign it, lets both tilts add up at a corner.
                normal.z *= f;
                normal.y = f - 1.0f;
            }
            else if (boxY1 - o.y < s)
            {
                const float f = (boxY1 - o.y) / s;
                normal.z *= f;
                normal.y = 1.0f - f;
            }
        }
        // A z of exactly 1 means the flat top, which needs no scaling.
        if (normal.z != 1.0f) normal = unit(normal);
        return true;
    }

    // Shadow rays: the segment from the origin 4000 along the direction.
    const AM_Vec3 e = o + d * 4000.0f;
    const float lo[3] = {boxX0, boxY0, 0.0f};
    const float hi[3] = {boxX1, boxY1, extrusion};
    const float a[3] = {o.x, o.y, o.z};
    const float b[3] = {e.x, e.y, e.z};
    // The box reports only a fixed 100 for a miss and -100 for a hit, no real depth. Up to a light
    // size of 10, a hit therefore brings u in illuminate down to -1, and the box's shadow has a
    // hard edge.
    distance = 100.0f;
    // If both ends lie beyond the same side, the segment cannot touch the box.
    for (int axis = 0; axis < 3; ++axis)
        if ((a[axis] < lo[axis] && b[axis] < lo[axis]) || (a[axis] > hi[axis] && b[axis] > hi[axis])) return false;
    // An origin inside the box counts as a hit on the spot. No face is involved, so the normal is
    // zero.
    if (a[0] > lo[0] && a[0] < hi[0] && a[1] > lo[1] && a[1] < hi[1] && a[2] > lo[2] && a[2] < hi[2])
    {
        hit = o;
        normal = {};
        distance = -100.0f;
        return true;
    }
    // One face per axis, the one the segment meets first: z, then x, then y.
    const int order[3] = {2, 0, 1};
    for (int axis : order)
    {
        const float delta = b[axis] - a[axis];
        const bool forward = delta > 0.0f;
        // Only the face turned towards the origin is tried: a segment running towards larger
        // values can enter through the low plane alone, and its normal points back against the
        // segment.
        const float plane = forward ? lo[axis] : hi[axis];
        // The zero test comes first and so guards the divisions; a quotient outside 0 to 1 means
        // that the segment ends before the plane or starts past it.
        if (delta == 0.0f || (plane - a[axis]) / delta < 0.0f || (plane - a[axis]) / delta > 1.0f)
        {
            // y is the last axis in the order, so nothing is left to try.
            if (axis == 1) return false;
            continue;
        }
        const float t = (plane - a[axis]) / delta;
        float c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = a[i] + (b[i] - a[i]) * t;
        bool inside = true;
        // The crossing must also lie within the face on the two other axes; its own axis is
        // skipped, since the point is on the plane there.
        for (int i = 0; i < 3; ++i)
            if (i != axis && !(c[i] > lo[i] && c[i] < hi[i])) inside = false;
        if (inside)
        {
            hit = {c[0], c[1], c[2]};
            float n[3] = {0.0f, 0.0f, 0.0f};
            n[axis] = forward ? -1.0f : 1.0f;
            normal = {n[0], n[1], n[2]};
            distance = -100.0f;
            return true;
        }
    }
    return false;
}

// Starts from the ambient part, which needs no light, and adds a diffuse and a specular share for
// each light that reaches the point. The sums may exceed 1; render clamps them.
void AM_ViewPrimitive::shadePoint(float* rgb, const AM_View3DScene& scene, const AM_Vec3& view,
                                  const AM_Vec3& hit, const AM_Vec3& n) const
{
    for (int c = 0; c < 3; ++c)
        rgb[c] = ambient * ambientColour[c];
    // Directions run from the light to the surface, so the normal is turned round to make the dot
    // products positive on the lit side.
    const AM_Vec3 towards{-n.x, -n.y, -n.z};
    for (std::int32_t i = 0; i < scene.numLights; ++i)
    {
        const AM_ViewLight& light = *scene.lights[i];
        AM_Vec3 direction;
        float intensity = 0.0f;
        if (!light.illuminate(scene, this, hit, direction, intensity)) continue;
        const float* lc = light.getLightColour();
        const float m = intensity * lc[3];
        const float l = dot(towards, direction) * diffuseColour[3] * diffuse;
        if (l > 0.0f)
            for (int c = 0; c < 3; ++c)
                rgb[c] += m * l * diffuse * lc[c] * diffuseColour[c];
        // The half vector lies between the path of the light and the line of sight, both running
        // towards the surface. Where they cancel out, unit leaves zero and the highlight is
        // skipped.
        const AM_Vec3 h = unit(direction + view);
        const float b = dot(h, towards);
        if (b > 0.0f)
        {
            // A specular of 50 and a softness of 1 give an exponent of 400 * 0.5 = 200. The test
            // for b above zero also keeps the power defined for fractional exponents.
            const float e = std::pow(b, light.getSpecularScale() * specularExponent) * m;
            for (int c = 0; c < 3; ++c)
                rgb[c] += light.getSpecularity() * e * specularColour[3] * lc[c] * specularColour[c];
        }
    }
}

void AM_ViewPrimitive::render(AM_Context& context)
{
    AM_BitmapAccess a;
    context.bitmapAccess(a, 2, "render3D");
    if (!a.pixels || a.width < 1 || a.height < 1 || a.stride < a.width)
    {
        AM_STD::logPrintf("but not offscreen...");
        return;
    }
    // Collected anew for each shape, so the registries must be complete before the first render.
    const AM_View3DScene scene(context);
    const vec2 origin = context.getOrigin();
    const float originX = static_cast<float>(toInt32Limited(origin.x));
    const AM_Vec3 down{0.0f, 0.0f, -1.0f};
    for (std::int32_t i = 0; i < a.height; ++i)
    {
        // Rows are stride pixels apart, which may be more than the width.
        std::uint32_t* row = a.pixels + static_cast<std::ptrdiff_t>(i) * a.stride;
        for (std::int32_t j = 0; j < a.width; ++j)
        {
            // Subtracting the origin turns a bitmap position into the coordinates of the bounds,
            // in which prepare3D placed the shape.
            const AM_Vec3 o{static_cast<float>(j) - originX, static_cast<float>(i) - origin.y, 1000.0f};
            AM_Vec3 normal;
            AM_Vec3 hit;
            float distance = 0.0f;
            // Pixels the shape does not cover keep what was drawn before.
            if (!intersect(o, down, normal, hit, distance)) continue;
            float rgb[3];
            shadePoint(rgb, scene, down, hit, normal);
            std::uint32_t word = 0xFF000000u;
            for (int c = 0; c < 3; ++c)
            {
                // Adding 0.5 rounds to the nearest step: 0.5 becomes 128, and 1 becomes 255.5, cut
                // to 255, which still fits the byte.
                const float v = std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f + 0.5f;
                word |= static_cast<std::uint32_t>(v) << (16 - 8 * c);
            }
            blendPixel(row[j], word, kBlend_Normal);
        }
    }
    context.noteOperation("render3D");
}

void paint3DScene(AM_Context& context, AM_ViewLight* const* lights, std::int32_t numLights,
                  AM_ViewPrimitive* const* primitives, std::int32_t numPrimitives)
{
    // Clearing first keeps the lights and shapes of an earlier scene from lighting or shadowing
    // this one.
    context.clearFirstRegistry();
    context.clearSecondRegistry();
    for (std::int32_t i = 0; i < numLights; ++i)
        context.addToFirstRegistry(lights[i], 0, 0);
    for (std::int32_t i = 0; i < numPrimitives; ++i)
        context.addToSecondRegistry(primitives[i], 0, 0);
    // A separate loop, because each shape needs all the others registered before it can receive
    // their shadows.
    for (std::int32_t i = 0; i < numPrimitives; ++i)
        primitives[i]->render(context);
}
