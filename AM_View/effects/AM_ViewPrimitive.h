#pragma once

#include <cstdint>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/effects/AM_ViewEffect.h"

class AM_Graphic;

// Shaded 3-D objects of the skin: spheres, cylinders and bevelled boxes rising out of a
// control's rectangle, lit by point lights with hard or soft shadows.
//
// x and y are view coordinates, z points towards the viewer and every object stands on
// z = 0. Lights register with a drawing context's first registry and primitives with
// its second; a primitive renders by casting one ray per pixel straight down onto its
// shape and shading the hit with every registered light, the other registered
// primitives casting the shadows. All lights and primitives of a pane must be
// registered before the first one renders (paint3DScene does both in that order).
// Rendering works on the context's own pixels and does not allocate.

struct AM_Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class AM_ViewLight;
class AM_ViewPrimitive;

// The lights and primitives of a context's registries, looked up once per render.
struct AM_View3DScene
{
    const AM_ViewLight* lights[AM_Context::kFirstRegistrySize] = {};
    std::int32_t numLights = 0;
    const AM_ViewPrimitive* primitives[AM_Context::kSecondRegistrySize] = {};
    std::int32_t numPrimitives = 0;

    explicit AM_View3DScene(const AM_Context& context);
};

class AM_ViewLight : public AM_ControlClass<AM_ViewLight, AM_ViewEffect>, public iContextRegistrant
{
public:
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "ViewLight", .width = kDefaultWidth, .height = kDefaultHeight};

    AM_ViewLight(AM_ViewMan* viewMan, const AM_Rect& bounds);

    std::int32_t describeProperties(AM_View_Property* records) override;
    void registeredFirst(AM_Context&, std::intptr_t, std::intptr_t) override { prepare3D(); }
    void registeredSecond(AM_Context&, std::intptr_t, std::intptr_t) override {}

    // Whether the point is lit, the unit direction from the light to it and the light's
    // intensity there: soft shadows for sizes above 1, hard ones at 1.
    virtual bool illuminate(const AM_View3DScene& scene, const AM_ViewPrimitive* shaded, const AM_Vec3& point,
                            AM_Vec3& direction, float& intensity) const;
    virtual bool illuminateHard(const AM_View3DScene& scene, const AM_ViewPrimitive* shaded, const AM_Vec3& point,
                                AM_Vec3& direction, float& intensity) const;
    // Lights with four samples around the light's position, averaged; the shading uses
    // the single-ray forms above.
    virtual bool illuminateSampled(const AM_View3DScene& scene, const AM_ViewPrimitive* shaded,
                                   const AM_Vec3& point, AM_Vec3& direction, float& intensity) const;
    virtual float getSpecularScale() const { return specularScale; }
    virtual float getSpecularity() const { return specularity; }
    // Red, green, blue, alpha of the prepared colour.
    virtual const float* getLightColour() const { return colour; }
    virtual void prepare3D();

    // (|x| x + cx, |y| y + cy, |z| z) around the centre of the control's rectangle.
    AM_Vec3 getPosition() const;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float brightness = 1.0f;
    float fallOff = 1.0f;
    float specularity = 1.0f;
    float softness = 1.0f;
    float size = 1.0f;

private:
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specularScale = 0.5f;
};

class AM_ViewPrimitive : public AM_ControlClass<AM_ViewPrimitive, AM_ViewEffect>, public iContextRegistrant
{
public:
    // Its flag bytes 0x00 0x17 give the label placement: below, centred.
    static constexpr AM_ControlTypeFields typeFields{.typeName = "ViewPrimitive",
                                                     .width = kDefaultWidth,
                                                     .height = kDefaultHeight,
                                                     .labelPlacement = kLabel_BelowCentred};
    static constexpr std::uint32_t kControlFlag = 0x10000;
    enum Shape : std::int32_t
    {
        kSphere = 0,
        kCylinder = 1,
        kBox = 2,
    };

    AM_ViewPrimitive(AM_ViewMan* viewMan, const AM_Rect& bounds);

    std::int32_t describeProperties(AM_View_Property* records) override;
    void registeredFirst(AM_Context&, std::intptr_t, std::intptr_t) override {}
    void registeredSecond(AM_Context&, std::intptr_t, std::intptr_t) override { prepare3D(); }

    // The normal of the top surface at a point.
    virtual void capNormal(AM_Vec3& normal, const AM_Vec3& point, const AM_Vec3& centre) const;
    // Ray tests: whether the ray hits, the hit point and its normal, and a signed
    // distance of the ray from the shape (negative inside) that soft shadows grade by.
    virtual bool intersectCylinder(const AM_Vec3& origin, const AM_Vec3& direction, AM_Vec3& normal,
                                   AM_Vec3& hit, float& distance) const;
    virtual bool intersectBox(const AM_Vec3& origin, const AM_Vec3& direction, AM_Vec3& normal, AM_Vec3& hit,
                              float& distance) const;
    virtual bool intersect(const AM_Vec3& origin, const AM_Vec3& direction, AM_Vec3& normal, AM_Vec3& hit,
                           float& distance) const;
    // Red, green, blue of the hit under every light of the scene, not limited.
    virtual void shadePoint(float* rgb, const AM_View3DScene& scene, const AM_Vec3& view, const AM_Vec3& hit,
                            const AM_Vec3& normal) const;
    // Draws the primitive over the context's pixels.
    virtual void render(AM_Context& context);
    // A second entry for drawing paths that keep their own scene; it renders as render.
    virtual void render3D(AM_Context& context) { render(context); }
    // Prepares colours and geometry from the slots and the rectangle.
    virtual void prepare3D();

    // The graphic slots "Shape" and "ReflectionMap": kept for the skin, not drawn.
    static constexpr std::int32_t kNumGraphicSlots = 2;
    AM_Graphic* getGraphicSlot(std::int32_t i) const;
    void setGraphicSlot(std::int32_t i, AM_Graphic* graphic);

    float specular = 5.0f;
    float specDepth = 0.3f;
    float ambient = 0.1f;
    float diffuse = 0.6f;
    float reflection = 0.1f;
    std::int32_t baseShape = kCylinder;
    std::int32_t capStyle = 2;
    float radius = 0.5f;
    float bevel = 0.0f;
    float extrusion = 10.0f;
    float extent1 = 0.5f;
    float extent2 = 0.4f;
    bool parentBounds = false;
    float anisotropyDensity = 0.01f;
    float anisotropyHeight = 2.0f;

private:
    float diffuseColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specularColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float ambientColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float reflectionColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specularExponent = 4.0f;
    AM_Vec3 centre;
    float bevelSize = 0.0f;
    float width = 0.0f;
    float boxX0 = 0.0f, boxX1 = 0.0f, boxY0 = 0.0f, boxY1 = 0.0f;
};

// One pane's drawing pass: registers every light and primitive with the context (after
// clearing its registries), then renders each primitive in order.
void paint3DScene(AM_Context& context, AM_ViewLight* const* lights, std::int32_t numLights,
                  AM_ViewPrimitive* const* primitives, std::int32_t numPrimitives);
