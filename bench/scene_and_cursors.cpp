// The graphics scene with all sixteen sprites drawn in a software context at scales 1 and 2;
// the cursor tool's list of 200 cursor names, each with its picture, drawn at scale 1.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_GraphicCursor.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/Controls/skin/AM_Edit_Cursors.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/displays/AM_View_GraphicsPlotter.h"
#include "TableBenchInterface.h"
#include "platform/AM_Cursor.h"

namespace
{
// The comma expression discards whatever the call returns and yields true, so a namespace-scope
// initialiser can make the call once at start-up, ahead of the benchmark bodies.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

// One module with the scene's block.
class SceneBenchInterface : public TableBenchInterface
{
public:
    // The base class gets the module first, then its parameter, and publishModules() comes last,
    // once the table is complete. The parameter is declared with the byte size of block, so a
    // change to the Scene type carries through by itself.
    SceneBenchInterface()
    {
        addModule("SCENE");
        addParameter("Scene", kParamKind_Complex, 0, static_cast<float>(sizeof(block)), 0);
        publishModules();
    }
    // Hands out the address of the member itself, so what a benchmark writes to vi.block is what a
    // reader of parameter 0 finds, with no further call. The pointer holds as long as this object
    // lives; any other index gets null.
    void* getParameterValueComplex(std::int32_t p, bool) override { return p == 0 ? &block : nullptr; }
    AM_View_GraphicsPlotter::Scene block{};
};

// Sets the shape up through its text properties, as a skin would, and adds it to the view manager
// once it is complete. The colour is given by name, so both callers add "Bench Accent" before they
// call this.
AM_Graphic* benchShape(AM_ViewMan& vm, const char* name)
{
    AM_Shape* s = AM_Shape::createByType("circ", &vm, 900);
    s->setName(name);
    s->readProperty("Angle Min", 0, "360");
    s->readProperty("Inner Min", 0, "0");
    s->readProperty("Outer Min", 0, "0.5");
    s->readProperty("colour", 0, "Bench Accent");
    s->setWidth(48.0f);
    s->setHeight(48.0f);
    vm.addGraphic(s);
    return s;
}

void drawSixteenSprites(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    // Declared before the view manager, which is given its address, so it is destroyed after it.
    SceneBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.registerControlTypesAndColours();
    vm.addColour(new AM_Colour(&vm, "Bench Accent", 0xf0a040ffu));
    AM_View_GraphicsPlotter scene(&vm, {0, 0, 400, 300});
    scene.connectParameterPort(0, vi.getParamInfo(0, false));
    scene.setColour(vm.findColour("black"), 0);
    // Slots 0 to 3 are filled here because the sprites below pick their graphic with i % 4.
    for (std::int32_t g = 0; g < 4; ++g)
        scene.setGraphic(benchShape(vm, ("Sprite " + std::to_string(g)).c_str()), g);
    // The first two values are the centres of a 4 by 4 grid in fractions of the scene; i / 4 is an
    // integer division and gives the row. Sprite 5 gets 0.375, 0.375, graphic 1, then 0.25 + 5/32
    // = 0.40625 and 0.5 + 2/4 = 1.0.
    for (std::int32_t i = 0; i < AM_View_GraphicsPlotter::kMaxSprites; ++i)
        vi.block.sprites[i] = {
            static_cast<float>(i % 4) / 4.0f + 0.125f, static_cast<float>(i / 4) / 4.0f + 0.125f, i % 4,
            0.25f + static_cast<float>(i) / 32.0f, 0.5f + static_cast<float>(i % 3) / 4.0f};
    vi.block.count = 16;
    // At scale 2 the picture is 800 by 600 pixels while the scene keeps its 400 by 300 bounds, so
    // both scales draw the same content.
    AM_AGG_Context context(400 * scale, 300 * scale);
    context.setScale(static_cast<float>(scale), 400 * scale, 300 * scale);
    context.beginDraw();
    for (auto _ : state)
        scene.draw(context);
    // One pass counts as sixteen items, so the reported rate is sprites per second, not scenes.
    state.SetItemsProcessed(state.iterations() * 16);
}

void drawTwoHundredCursorNames(benchmark::State& state)
{
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    vm.addColour(new AM_Colour(&vm, "Bench Accent", 0xf0a040ffu));
    AM_Graphic* picture = benchShape(vm, "Cursor Picture");
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < 200; ++i)
    {
        // Counting from 1000 keeps the names equally long, from Bench.Cursor1000 to
        // Bench.Cursor1199.
        names.push_back("Bench.Cursor" + std::to_string(1000 + i));
        // Even entries get a cursor, 100 of the 200, and odd ones stay bare names, so the list
        // meets both cases. The cursors share the source kept from the one picture.
        if (i % 2 == 0)
            vm.addCursor(new AM_Cursor(names.back(), vm.getRuntime().keepCursorSource(*picture), 4.0f, 4.0f,
                                       AM_CursorSize{}));
    }
    // 3200 units for 200 names is 16 units a name; the context below has the same size.
    AM_Edit_Cursors::ListView list(&vm, {0, 0, 300, 3200});
    list.setNames(names);
    AM_AGG_Context context(300, 3200);
    context.beginDraw();
    for (auto _ : state)
        list.draw(context);
    state.SetItemsProcessed(state.iterations() * 200);
}
} // namespace

BENCHMARK(drawSixteenSprites)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawTwoHundredCursorNames)->Unit(benchmark::kMillisecond);
