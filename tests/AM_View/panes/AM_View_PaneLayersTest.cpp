// Which layer a pane shows: asked for by its port from the editor thread, from other
// threads through the request queue, by the engine's layer memory, by a highlight name
// and by a child that wants to be seen; and the limits of 32 layers and 31-byte names.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"

namespace
{
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

struct LayerRig
{
    AM_ViewMan vm;
    AM_View_Pane* pane = nullptr;

    explicit LayerRig(std::int32_t layers)
    {
        vm.clearSetup();
        pane = addPane(vm.getSkinRoot(), "Pages", layers);
    }
    AM_View_Pane* addPane(AM_ViewControl* parent, const char* name, std::int32_t layers, std::uint32_t mask = kAllLayers)
    {
        auto* p = new AM_View_Pane(&vm, {0, 0, 100, 100});
        p->setName(name);
        parent->addChildControl(p, mask, false);
        p->setLayerMask(mask);
        p->setVisibleInLayers(parent->isVisible(false) && (mask & (1u << parent->getCurrentLayer())), kAllLayers, false);
        while (p->getLayerCount() < layers) p->addLayer();
        p->selectLayer(0);
        return p;
    }
};

struct ShowCase
{
    const char* what;
    std::int32_t layers;
    float requested;
    std::int32_t shown;
};

class PaneShowsLayer : public ::testing::TestWithParam<ShowCase>
{
};

TEST_P(PaneShowsLayer, ALayerPastEitherEndShowsTheFirst)
{
    const ShowCase& k = GetParam();
    LayerRig rig(k.layers);
    rig.pane->selectLayer(1);
    rig.pane->setParameterValue(0, &k.requested);
    EXPECT_EQ(rig.pane->getCurrentLayer(), k.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaneShowsLayer,
                         ::testing::Values(ShowCase{"PastTheLast", 3, 5.0f, 0}, ShowCase{"OneTooFar", 3, 3.0f, 0},
                                           ShowCase{"Negative", 3, -1.0f, 0}, ShowCase{"TheLast", 3, 2.0f, 2},
                                           // The port's value is cut towards zero.
                                           ShowCase{"Fraction", 3, 2.9f, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

// A child added with "every layer" from code belongs to the layer shown at that moment.
TEST(PaneLayerMask, AChildAddedForEveryLayerBelongsToTheShownOne)
{
    LayerRig rig(3);
    rig.pane->selectLayer(2);
    auto* child = new AM_ViewControl(&rig.vm, {10, 10, 10, 10});
    rig.pane->addChildControl(child, kAllLayers, false);
    EXPECT_EQ(child->getLayerMask(), 4u);
    for (std::int32_t layer : {0, 1, 2})
    {
        rig.pane->selectLayer(layer);
        EXPECT_EQ(child->isVisible(false), layer == 2) << "layer " << layer;
    }
}

// From another thread the port only queues: nothing changes before the tick, which shows
// the first 64 requests in order and drops the rest; the port then holds the last.
TEST(PaneLayerRequests, SeventyFromAnotherThreadShowTheFirstSixtyFourAtTheTick)
{
    using Recorder = MessageRecorder<kMsg_LayerChanged>;
    LayerRig rig(32);
    auto* recorder = new Recorder(&rig.vm, AM_Rect{0, 0, 1, 1});
    rig.vm.addControl(recorder, 0);
    rig.pane->selectLayer(5);
    recorder->told.clear();
    std::thread engine(
        [&]
        {
            for (std::int32_t i = 0; i < 70; ++i)
            {
                const auto layer = static_cast<float>(i % 32);
                rig.pane->setParameterValue(0, &layer);
            }
        });
    engine.join();
    EXPECT_EQ(rig.pane->getCurrentLayer(), 5) << "shown before the tick";
    EXPECT_FLOAT_EQ(rig.pane->getPort(0)->value, 5.0f) << "stored before the tick";
    EXPECT_TRUE(recorder->told.empty());
    rig.pane->timerTick();
    ASSERT_EQ(recorder->told.size(), 64u);
    for (std::size_t i = 0; i < recorder->told.size(); ++i)
        EXPECT_EQ(recorder->told[i].first, static_cast<std::int32_t>(i % 32)) << "request " << i;
    EXPECT_EQ(rig.pane->getCurrentLayer(), 31);
    EXPECT_FLOAT_EQ(rig.pane->getPort(0)->value, 31.0f);
    // The queue is free again after the tick.
    recorder->told.clear();
    std::thread([&] { const float two = 2.0f; rig.pane->setParameterValue(0, &two); }).join();
    rig.pane->timerTick();
    ASSERT_EQ(recorder->told.size(), 1u);
    EXPECT_EQ(rig.pane->getCurrentLayer(), 2);
}

// Many engine threads at once: every request that found room is shown exactly once.
TEST(PaneLayerRequests, ConcurrentProducersLoseNoQueuedRequest)
{
    AM_LayerRequestQueue queue;
    std::vector<std::thread> producers;
    std::atomic<std::int32_t> accepted{0};
    for (std::int32_t t = 0; t < 4; ++t)
        producers.emplace_back(
            [&, t]
            {
                for (std::int32_t i = 0; i < 20; ++i)
                    if (queue.push(t * 100 + i)) ++accepted;
            });
    for (auto& p : producers) p.join();
    EXPECT_EQ(accepted.load(), 64);
    std::vector<std::int32_t> last(4, -1);
    std::int32_t taken = 0;
    for (std::int32_t layer = 0; queue.pop(layer); ++taken)
    {
        const std::int32_t t = layer / 100;
        EXPECT_GT(layer % 100, last[static_cast<std::size_t>(t)]) << "each thread's requests stay in order";
        last[static_cast<std::size_t>(t)] = layer % 100;
    }
    EXPECT_EQ(taken, 64);
}

// The engine's layer memory moves the pane: a value set on the engine's thread reaches it
// at the next tick, one set on the editor's at once.
TEST(PaneLayerRequests, TheLayerMemoryChangedByTheEngineSwitchesThePane)
{
    TableInterface vi;
    vi.addModule("LayMem");
    const std::int32_t memory = vi.addParameter("LayMem1", kParamKind_Int, -1.0f, 100.0f, 0);
    vi.finishTable();
    AM_ViewMan vm(&vi, nullptr);
    vm.clearSetup();
    const std::string skin = "CONTROL type='Pane' name='Pages' bounds='0 0 100 100' parent='root'\n"
                             "PROPERTY control='Pages' name='layer' id='0' value='Osc'\n"
                             "PROPERTY control='Pages' name='layer' id='1' value='Env'\n"
                             "PARAMETER control='Pages' port='LayerMem' module='LayMem' parameter='LayMem1'\n";
    provideContainerClasses();
    vm.registerControlTypesAndColours();
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
    auto* pane = dynamic_cast<AM_View_Pane*>(findGuiObjectByName(vm.getSkinRoot(), "Pages"));
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->getLayerCount(), 2);
    EXPECT_TRUE(pane->isLayerPortConnected());
    EXPECT_TRUE(pane->hasTimer());
    const float one = 1.0f;
    std::thread([&] { vi.extern_setParameter(memory, &one, false, false); }).join();
    EXPECT_EQ(pane->getCurrentLayer(), 0);
    pane->timerTick();
    EXPECT_EQ(pane->getCurrentLayer(), 1);
    const float zero = 0.0f;
    vi.extern_setParameter(memory, &zero, false, false);
    EXPECT_EQ(pane->getCurrentLayer(), 0);
    // Choosing a layer in the editor writes it back to the memory.
    pane->selectLayer(1);
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(memory)], 1.0f);
}

// Message 79 with a layer's name selects it in a pane that is hidden, and the pane's
// parents show the layer that holds it.
TEST(PaneLayerRequests, AHighlightNameSelectsAHiddenPanesLayerAndRevealsIt)
{
    LayerRig rig(2);
    AM_View_Pane* inner = rig.addPane(rig.pane, "Inner", 2, 0x2u);
    inner->setLayerName(1, "Envelopes");
    rig.pane->selectLayer(0);
    ASSERT_FALSE(inner->isVisible(false));
    char name[] = "Envelopes";
    inner->receiveMessage(nullptr, kMsg_HighlightByName, 1, name);
    EXPECT_EQ(inner->getCurrentLayer(), 1);
    EXPECT_EQ(rig.pane->getCurrentLayer(), 1) << "the parent shows the layer holding the pane";
    EXPECT_TRUE(inner->isVisible(false));
}

// A child asking to be shown does not switch away from the control with the key focus.
TEST(PaneLayerRequests, ARevealThatWouldHideTheFocusedControlIsRefused)
{
    LayerRig rig(2);
    auto* focused = new AM_ViewControl(&rig.vm, {0, 0, 10, 10});
    rig.pane->addChildControl(focused, 0x1u, false);
    auto* other = new AM_ViewControl(&rig.vm, {0, 0, 10, 10});
    rig.pane->addChildControl(other, 0x2u, false);
    rig.vm.setActiveControl(focused, 0);
    TestLogCapture log;
    rig.pane->receiveMessage(other, kMsg_ShowMe, 0, nullptr);
    EXPECT_EQ(rig.pane->getCurrentLayer(), 0);
    EXPECT_EQ(TestLogCapture::countEqual("Can not switch layer because current control would become invisible"), 1);
    rig.vm.setActiveControl(nullptr, 0);
    rig.pane->receiveMessage(other, kMsg_ShowMe, 0, nullptr);
    EXPECT_EQ(rig.pane->getCurrentLayer(), 1);
}

// 32 layers at most, by addLayer or a skin's "layer" line; names keep 31 bytes and never
// end inside a character.
TEST(PaneLayerLimits, AThirtyThirdLayerIsRefusedWithALogLine)
{
    LayerRig rig(32);
    TestLogCapture log;
    EXPECT_FALSE(rig.pane->addLayer());
    rig.pane->setProperty("layer", 32, "Extra");
    rig.pane->setProperty("layer", -1, "Negative");
    EXPECT_EQ(rig.pane->getLayerCount(), 32);
    EXPECT_EQ(TestLogCapture::countContaining("a pane holds at most 32 layers"), 3);
    rig.pane->setProperty("layer", 31, "Last");
    EXPECT_STREQ(rig.pane->getLayerName(31), "Last");
}

struct NameCase
{
    const char* what;
    std::string given;
    std::string kept;
};

class PaneLayerNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PaneLayerNames, AreCutToThirtyOneBytesAtAWholeCharacter)
{
    LayerRig rig(1);
    rig.pane->setProperty("layer", 3, GetParam().given.c_str());
    EXPECT_EQ(rig.pane->getLayerCount(), 4) << "a layer line grows the pane to its id";
    EXPECT_EQ(std::string(rig.pane->getLayerName(3)), GetParam().kept);
    EXPECT_STREQ(rig.pane->getLayerName(2), "Layer 3");
    rig.pane->setLayerName(0, GetParam().given.c_str());
    EXPECT_EQ(std::string(rig.pane->getLayerName(0)), GetParam().kept);
}

const std::string k29(29, 'a');
const std::string k30(30, 'a');
INSTANTIATE_TEST_SUITE_P(
    Cases, PaneLayerNames,
    ::testing::Values(NameCase{"Short", "Osc", "Osc"}, NameCase{"Long", std::string(40, 'x'), std::string(31, 'x')},
                      // "\xC3\xA9" is one two-byte character.
                      NameCase{"TwoByteFits", k29 + "\xC3\xA9" + "zz", k29 + "\xC3\xA9"},
                      NameCase{"TwoByteAcrossTheCut", k30 + "\xC3\xA9", k30},
                      NameCase{"ThreeByteAcrossTheCut", k29 + "\xE2\x82\xAC", k29}),
    [](const auto& info) { return std::string(info.param.what); });

// A clone takes the layers, their names and graphics slots, and stays collapsible.
TEST(PaneClone, TheCloneKeepsLayersNamesAndTheCollapsibleVariant)
{
    LayerRig rig(3);
    rig.pane->setLayerName(0, "A");
    rig.pane->setLayerName(2, "C");
    rig.pane->makeCollapsible();
    auto* copy = dynamic_cast<AM_View_Pane*>(rig.pane->clone(false, rig.vm.getSkinRoot(), 5, 5));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayerCount(), 3);
    EXPECT_STREQ(copy->getLayerName(0), "A");
    EXPECT_STREQ(copy->getLayerName(2), "C");
    EXPECT_TRUE(copy->isCollapsible());
    EXPECT_STREQ(copy->getTypeName()->typeName, "CollPane");
}
} // namespace

namespace
{
struct KeyCase
{
    const char* what;
    std::int32_t layers;
    std::int32_t mode;
    bool alt, shift, fromShift;
    std::int32_t shown;
};

class PaneModifierKeys : public ::testing::TestWithParam<KeyCase>
{
};

// The held keys choose the layer; the port keeps its value.
TEST_P(PaneModifierKeys, TheHeldKeysChooseTheLayer)
{
    const KeyCase& k = GetParam();
    LayerRig rig(k.layers);
    rig.pane->ModifierMode = k.mode;
    rig.pane->selectLayer(k.layers - 1 == k.shown ? 0 : k.layers - 1);
    const float port = rig.pane->getPort(0)->value;
    if (k.fromShift)
        rig.pane->onShiftKey(k.alt, k.shift);
    else
        rig.pane->onAltKey(k.alt, k.shift);
    EXPECT_EQ(rig.pane->getCurrentLayer(), k.shown);
    EXPECT_FLOAT_EQ(rig.pane->getPort(0)->value, port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaneModifierKeys,
    ::testing::Values(KeyCase{"BothHeldOfFour", 4, 3, true, true, true, 3},
                      KeyCase{"AltAloneOfFour", 4, 3, true, false, false, 1},
                      KeyCase{"ShiftAloneOfFour", 4, 3, false, true, true, 2},
                      KeyCase{"ReleasedOfFour", 4, 3, false, false, false, 0},
                      KeyCase{"AltOfTwo", 2, 1, true, false, false, 1},
                      KeyCase{"ShiftOfThree", 3, 2, false, true, true, 2},
                      // In "Both" three layers show neither key's page while both are held.
                      KeyCase{"BothHeldOfThree", 3, 3, true, true, false, 0},
                      KeyCase{"FourWithoutBoth", 4, 1, true, false, false, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Keys and a layer memory exclude each other: the read skin keeps the memory.
TEST(PaneModifierKeysAndMemory, TheReadSkinResetsTheModeOfAPaneWithALayerMemory)
{
    TableInterface vi;
    const std::int32_t memory = vi.addParameter("LayMem1", kParamKind_Int, -1.0f, 100.0f, 0);
    vi.finishTable();
    AM_ViewMan vm(&vi, nullptr);
    vm.clearSetup();
    for (const bool connected : {false, true})
    {
        AM_View_Pane pane(&vm, {0, 0, 50, 50});
        pane.setProperty("ModifierMode", 0, "Both");
        ASSERT_EQ(pane.ModifierMode, AM_View_Pane::kModifierBoth);
        if (connected) pane.connectParameterPort(0, vi.getParamInfo(memory, false));
        TestLogCapture log;
        pane.receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
        EXPECT_EQ(pane.ModifierMode, connected ? AM_View_Pane::kModifierNone : AM_View_Pane::kModifierBoth);
        EXPECT_EQ(TestLogCapture::countEqual("ERROR: Can't set ModifierMode and use Layer Memory. (1)"),
                  connected ? 1 : 0);
    }
}
} // namespace
