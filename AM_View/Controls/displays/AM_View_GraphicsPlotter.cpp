/*
 * Paints a scene of sprites straight from the data block behind port 0, keeping no copy of it. The
 * timer looks at the block's changed flag, asks for a redraw and clears the flag; draw then reads
 * the block again. Both reach it through getScene and do without a scene when that returns null.
 */
#include "AM_View/Controls/displays/AM_View_GraphicsPlotter.h"

#include <algorithm>
#include <cstdio>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const std::int32_t kSceneKinds[] = {static_cast<std::int32_t>(kParamKind_Complex)};
const AM_ViewPortDefinition kScenePorts[] = {{0, "Scene", 1, kSceneKinds}};
const AM_Name32 kSceneColours[] = {AM_Name32("Background")};

// The table is static and filled on the first call, so the returned pointer outlives the
// constructor that passes it on. Names count from 1: a sprite's graphic 0 is "Graphic 1".
const AM_Name32* sceneGraphicNames()
{
    static const auto names = []
    {
        struct Table
        {
            AM_Name32 names[AM_View_GraphicsPlotter::kNumGraphics];
        } table;
        for (std::int32_t i = 0; i < AM_View_GraphicsPlotter::kNumGraphics; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "Graphic %d", i + 1);
            table.names[i] = AM_Name32(name);
        }
        return table;
    }();
    return names.names;
}
} // namespace

AM_View_GraphicsPlotter::AM_View_GraphicsPlotter(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    declareResources(0, 1, kScenePorts, 0, nullptr, 1, kSceneColours, kNumGraphics, sceneGraphicNames(),
                     true);
    setDefaultName(getObjectId());
    setTimerActive(true);
}

AM_View_GraphicsPlotter::Scene* AM_View_GraphicsPlotter::getScene()
{
    // The parameter's maxValue is taken as the block's size in bytes: 329 is accepted, 328 gives
    // null.
    const AM_ParamInfo* info = getParamInfo(0);
    // A block shorter than the layout would be read past its end.
    if (!info || info->maxValue < static_cast<float>(kSceneBytes)) return nullptr;
    return static_cast<Scene*>(getPortComplexData(0));
}

void AM_View_GraphicsPlotter::timerTick()
{
    Scene* scene = getScene();
    if (!scene || !scene->changed) return;
    invalidate();
    scene->changed = 0;
}

void AM_View_GraphicsPlotter::draw(AM_Context& context)
{
    if (AM_Colour* background = getColour(0))
    {
        context.setColour(background);
        context.fillRect(bounds);
    }
    const Scene* scene = getScene();
    if (!scene) return;
    // The limit is applied in 64 bits before narrowing; a count of 4294967297 gives 16, where
    // narrowing first would give 1.
    const auto count = static_cast<std::int32_t>(std::min<std::uint64_t>(scene->count, kMaxSprites));
    for (std::int32_t i = 0; i < count; ++i)
    {
        const Sprite& sprite = scene->sprites[i];
        if (sprite.graphic < 0 || sprite.graphic >= kNumGraphics) continue;
        AM_Graphic* graphic = getGraphic(sprite.graphic);
        if (!graphic) continue;
        const float width = graphic->getWidth() * sprite.scale;
        const float height = graphic->getHeight() * sprite.scale;
        // The position is the centre, so half the scaled size comes off: x 0.5 in a control 200
        // wide puts a 40 wide graphic 80 from the left.
        const AM_Rect r{bounds.x + sprite.x * bounds.width - width / 2,
                        bounds.y + sprite.y * bounds.height - height / 2, width, height};
        graphic->paint(context, r, 1.0f, 0.0f, sprite.opacity, nullptr, nullptr);
    }
}
