// The graphics scene: sprites placed, scaled and faded from the "Scene" block, the count
// kept to 16 whatever the block says, a block too short never read, and the changed flag.

#include "AM_View/Controls/displays/AM_View_GraphicsPlotter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "AM_View/StickerPictures.h"

namespace
{
// Counts the fills, the background's.
class SceneFillCounter : public AM_Context
{
public:
    void fillRect(const AM_Rect&) override { ++fills; }
    std::int32_t fills = 0;
};

std::string sceneRect(const AM_Rect& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", static_cast<double>(r.x), static_cast<double>(r.y),
                  static_cast<double>(r.width), static_cast<double>(r.height));
    return text;
}

struct SceneRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_GraphicsPlotter* scene = nullptr;
    TestPicture* pictures[2] = {};

    explicit SceneRig(const char* block = "Scene")
    {
        vm.registerControlTypesAndColours();
        vm.clearSetup();
        scene = new AM_View_GraphicsPlotter(&vm, {10, 20, 100, 200});
        vm.getSkinRoot()->addChildControl(scene, 0xFFFFFFFFu, false);
        EXPECT_TRUE(scene->connectParameterPort(0, vi.parameter("SCENE", block)));
        for (std::int32_t i = 0; i < 2; ++i)
        {
            pictures[i] = new TestPicture(&vm, i ? "Star" : "Dot", true, 20.0f, 10.0f);
            vm.addGraphic(pictures[i]);
            scene->setGraphic(pictures[i], i * 5);
        }
        scene->setColour(vm.findColour("black"), 0);
    }
    AM_View_GraphicsPlotter::Scene& block(const char* name = "Scene")
    {
        return *static_cast<AM_View_GraphicsPlotter::Scene*>(
            vi.getParameterValueComplex(vi.position("SCENE", name), false));
    }
    std::size_t drawn()
    {
        SceneFillCounter context;
        for (TestPicture* p : pictures)
            p->paints.clear();
        scene->draw(context);
        EXPECT_EQ(context.fills, 1) << "the background";
        return pictures[0]->paints.size() + pictures[1]->paints.size();
    }
};
} // namespace

TEST(GraphicsScene, SpritesArePlacedScaledAndFaded)
{
    SceneRig rig;
    AM_View_GraphicsPlotter::Scene& s = rig.block();
    s.sprites[0] = {0.5f, 0.5f, 0, 1.0f, 1.0f};
    s.sprites[1] = {0.0f, 1.0f, 5, 0.25f, 2.0f};
    s.sprites[2] = {1.0f, 0.0f, 0, 0.5f, 0.0f};
    s.sprites[3] = {0.5f, 0.5f, 3, 1.0f, 1.0f}; // an empty slot
    s.count = 4;
    EXPECT_EQ(rig.drawn(), 3u);
    const TestPicture::Paint& centre = rig.pictures[0]->paints[0];
    EXPECT_EQ(sceneRect(centre.rect), "50 115 20 10");
    EXPECT_EQ(centre.alpha, 1.0f);
    const TestPicture::Paint& corner = rig.pictures[1]->paints[0];
    EXPECT_EQ(sceneRect(corner.rect), "-10 210 40 20") << "drawn past the bounds";
    EXPECT_EQ(corner.alpha, 0.25f);
    EXPECT_EQ(sceneRect(rig.pictures[0]->paints[1].rect), "110 20 0 0") << "scale 0: an empty rectangle";
}

// The count is the engine's word: 0 draws the background alone, a thousand 16 sprites,
// and an index outside the twenty slots is skipped.
TEST(GraphicsScene, TheCountIsKeptWithinSixteen)
{
    SceneRig rig;
    AM_View_GraphicsPlotter::Scene& s = rig.block();
    for (auto& sprite : s.sprites)
        sprite = {0.5f, 0.5f, 0, 1.0f, 1.0f};
    const std::pair<std::uint64_t, std::size_t> cases[] = {{0, 0}, {3, 3}, {16, 16}, {1000, 16}, {~0ull, 16}};
    for (const auto& [count, expected] : cases)
    {
        s.count = count;
        EXPECT_EQ(rig.drawn(), expected) << count;
    }
    s.count = 2;
    s.sprites[1].graphic = 20;
    EXPECT_EQ(rig.drawn(), 1u);
}

// A parameter whose block is shorter than the scene is never read.
TEST(GraphicsScene, AShortBlockIsNotRead)
{
    SceneRig rig("Short");
    EXPECT_EQ(rig.scene->getScene(), nullptr);
    EXPECT_EQ(rig.drawn(), 0u);
    rig.scene->timerTick();
}

// The timer clears the changed flag once and redraws.
TEST(GraphicsScene, TheTimerClearsTheChangedFlag)
{
    SceneRig rig;
    rig.block().changed = 1;
    rig.scene->timerTick();
    EXPECT_EQ(rig.block().changed, 0);
}
