// The MIDI learn overlay as a user meets it: presses that learn, pass through or cancel,
// double clicks that unlearn, change notices and the poll of the assignment file, and the
// dimmed layer with its holes over the layer selectors that let clicks through.

#include "AM_View/Controls/tables/AM_View_MidiLearnPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/SliderTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_MidiAssignProvider.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
// Puts the learn overlay over a knob and two layer selectors and checks what it tells the engine,
// when it notices a changed assignment map, and what it paints. Presses and double clicks end up
// as pairs in vi.learnCommands: a parameter id with 1 learns it, the id with 0 unlearns it, and
// {-1, 1} ends the learn. Notices and the timer's poll both move the pane's last seen stamp. The
// drawing tests count layer builds and compare pixels, since the dimmed layer is kept between
// frames and must be made again when its holes change.
constexpr std::uint32_t kLearnPaneAllLayers = 0xFFFFFFFFu;
using Commands = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The view manager is a parameter so that a test can supply one that makes other offscreen
// contexts; LearnRig is the usual form.
template <class ViewMan = AM_ViewMan>
struct LearnRigOf
{
    // Must stay before vm, which is built with its address and has to be destroyed first.
    SliderTestInterface vi;
    ViewMan vm{&vi, nullptr};
    AM_View_Knob* knob = nullptr;
    AM_View_LayerSelector* through = nullptr;
    AM_View_LayerSelector* closed = nullptr;
    AM_View_MidiLearnPane* pane = nullptr;
    std::int32_t cutoff = -1;

    LearnRigOf()
    {
        vm.clearSetup();
        knob = place(new AM_View_Knob(&vm, {10, 10, 40, 40}));
        knob->connectParameterPort(0, vi.parameter("VCF", "Cutoff"));
        // The id is read back from the connected port, so the tests need no fixed number for the
        // parameter.
        cutoff = knob->getPort(0)->parameter;
        through = place(new AM_View_LayerSelector(&vm, {60, 10, 60, 16}));
        through->setProperty("throughMidiLearn", 0, "YES");
        closed = place(new AM_View_LayerSelector(&vm, {60, 40, 60, 16}));
        // Spans all three controls, so each press at their places meets the pane first. The free
        // area around (140, 70) has nothing beneath it.
        pane = place(new AM_View_MidiLearnPane(&vm, {0, 0, 160, 80}));
        // Drops whatever building and showing the controls sent, so a test sees the commands it
        // causes itself.
        vi.learnCommands.clear();
    }
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kLearnPaneAllLayers);
    }
};
using LearnRig = LearnRigOf<>;

// Offscreen contexts of the logical size, whatever the scale, as the software renderer of
// the editor window makes them.
struct LogicalLayerViewMan : AM_ViewMan
{
    using AM_ViewMan::AM_ViewMan;
    std::unique_ptr<AM_Context> createOffscreenContext(const AM_Rect& rect) override
    {
        // The size is cut to whole pixels and no scale is set, so the 160 by 80 pane gets a layer
        // 160 pixels wide even when it is drawn at scale 2.
        auto context = std::make_unique<AM_Context>();
        context->resize(static_cast<std::int32_t>(rect.width), static_cast<std::int32_t>(rect.height));
        return context;
    }
};

TEST(MidiLearnPane, PressesLearnPassThroughOrCancelByWhatLiesBeneath)
{
    const struct
    {
        const char* what;
        vec2 point;
        // The id -2 stands for the knob's parameter, whose real id is known once a rig exists; the
        // loop below fills it in.
        Commands commands;
        std::int32_t burst;
    } cases[] = {
        {"the knob learns its parameter", {30, 30}, {{-2, 1}}, 0},
        {"empty space cancels", {140, 70}, {{-1, 1}}, 0},
        {"a selector that lets learn through takes the press",
         {70, 18},
         {},
         AM_View_MidiLearnPane::kBurstTicks},
        {"a selector that does not cancels", {70, 48}, {{-1, 1}}, 0},
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, because the recorded commands and the redraw burst would carry
        // over to the next one.
        LearnRig rig;
        Commands want = c.commands;
        for (auto& [id, command] : want)
            if (id == -2) id = rig.cutoff;
        // The pane covers the point itself, so the search has to leave it out.
        EXPECT_EQ(rig.pane->controlBeneath(c.point) == rig.pane, false) << c.what;
        rig.pane->mouseDown(c.point, 0);
        rig.pane->mouseUp(c.point);
        EXPECT_EQ(rig.vi.learnCommands, want) << c.what;
        EXPECT_EQ(rig.pane->getRedrawBurst(), c.burst) << c.what;
    }
}

TEST(MidiLearnPane, TheListHoldsWhatLiesBeneathAndADoubleClickUnlearns)
{
    LearnRig rig;
    // Hiding and showing again makes the pane collect the controls beneath it anew, now that all
    // are in place.
    rig.pane->setVisibleInLayers(false, kLearnPaneAllLayers, false);
    rig.pane->setVisibleInLayers(true, kLearnPaneAllLayers, false);
    const auto& list = rig.pane->getLearnables();
    for (AM_ViewControl* c :
         {static_cast<AM_ViewControl*>(rig.knob), static_cast<AM_ViewControl*>(rig.through),
          static_cast<AM_ViewControl*>(rig.closed)})
        EXPECT_NE(std::find(list.begin(), list.end(), c), list.end()) << c->getName();
    EXPECT_EQ(std::find(list.begin(), list.end(), rig.pane), list.end()) << "the pane is not beneath itself";
    EXPECT_FALSE(rig.pane->isClickThrough()) << "the pane is hit again once the list is made";

    rig.vi.learnCommands.clear();
    rig.pane->doubleClick({30, 30}, 0);
    // The order counts: the parameter is unlearned while the learn is still on, and then the learn
    // is ended.
    EXPECT_EQ(rig.vi.learnCommands, (Commands{{rig.cutoff, 0}, {-1, 1}})) << "unlearn, then the learn ends";
    rig.vi.learnCommands.clear();
    rig.pane->doubleClick({140, 70}, 0);
    EXPECT_TRUE(rig.vi.learnCommands.empty()) << "nothing learnable, nothing happens";
}

TEST(MidiLearnPane, ChangeNoticesReloadOnceAndBadOnesAreLogged)
{
    LearnRig rig;
    TestLogCapture log;
    rig.pane->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "seven");
    EXPECT_EQ(log.countEqual("format error.. will not do anything"), 1);
    // -1 is the stamp before a valid notice has come; a text that is no number must leave it
    // there.
    EXPECT_EQ(rig.pane->getLastSeenStamp(), -1);
    EXPECT_TRUE(rig.vi.learnCommands.empty());
    rig.pane->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "7");
    EXPECT_EQ(rig.pane->getLastSeenStamp(), 7);
    EXPECT_EQ(rig.vi.learnCommands, (Commands{{-1, 1}})) << "a changed map ends the learn";
    rig.pane->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "7");
    EXPECT_EQ(rig.vi.learnCommands.size(), 1u) << "the same counter again changes nothing";
    // 8 would be a new counter, but under another name it is ignored and the stamp stays 7.
    rig.pane->receiveCom("SOMETHING_ELSE", "8");
    EXPECT_EQ(rig.pane->getLastSeenStamp(), 7);
    // The line is logged for both notices with 7, also for the repeated one that changes nothing,
    // so it does not count reloads.
    EXPECT_EQ(log.countEqual("AM_View_MidiLearnPane::receiveCom: MIDI_ASSIGN_MAP_CHANGED 7"), 2);

    rig.pane->receiveMessage(nullptr, kMsg_MidiAssignmentsChanged, 0, nullptr);
    EXPECT_EQ(rig.pane->getRedrawBurst(), 5);
}

TEST(MidiLearnPane, AWriteOfTheFileIsSeenOnTheTwentyFifthTickWhileShown)
{
    LearnRig rig;
    TempFolder folder;
    AM_MIDIAssign map;
    const auto provider = AM_makeMidiAssignProvider(rig.vi);
    // The file goes to a temporary folder the pane is never told of. What the pane notices is the
    // write counter, which belongs to the class and not to one file. The ASSERT leaves just the
    // lambda.
    const auto write = [&]
    { ASSERT_TRUE(AM_MIDIAssign::writeFile(folder.path / "map.txt", &map, *provider)); };
    write();
    // Puts the poll at a known phase; without it the number of ticks to the next poll would depend
    // on what the rig did before.
    rig.pane->setPollCounter(0);
    for (int i = 0; i < AM_View_MidiLearnPane::kPollTicks; ++i)
        rig.pane->timerTick();
    const std::int64_t seen = rig.pane->getLastSeenStamp();
    EXPECT_EQ(seen, static_cast<std::int64_t>(AM_MIDIAssign::writeCounter()));

    write();
    // Stops one tick short of a full period, 24 of 25, so that the single tick after the check is
    // the one that polls.
    for (int i = 0; i < AM_View_MidiLearnPane::kPollTicks - 1; ++i)
        rig.pane->timerTick();
    EXPECT_EQ(rig.pane->getLastSeenStamp(), seen) << "not before the 25th tick";
    rig.pane->timerTick();
    EXPECT_EQ(rig.pane->getLastSeenStamp(), static_cast<std::int64_t>(AM_MIDIAssign::writeCounter()));

    write();
    // The write comes before the hiding, so a newer counter is waiting through a whole period and
    // the stamp still must not move.
    rig.pane->setVisibleInLayers(false, kLearnPaneAllLayers, false);
    for (int i = 0; i < AM_View_MidiLearnPane::kPollTicks; ++i)
        rig.pane->timerTick();
    EXPECT_NE(rig.pane->getLastSeenStamp(), static_cast<std::int64_t>(AM_MIDIAssign::writeCounter()))
        << "a hidden pane does not poll";
}

TEST(MidiLearnPane, TheDimmedLayerHasHolesOverSelectorsThatLetLearnThrough)
{
    const GoldenPng::ScaleNames goldens{"midi_learn_pane_dimmed", "midi_learn_pane_dimmed_x2"};
    GoldenPng::forEachScale(
        [&](std::int32_t scale)
        {
            LearnRig rig;
            // Set before the pane is shown and drawn, so that the layer is first built for this
            // scale.
            rig.vm.setGuiScale(static_cast<float>(scale));
            // The last byte is the alpha: 0xc0 is 192, so the checks against 0xB0, 176, leave a
            // little room below the full dimming.
            AM_Colour dim(&rig.vm, "dim", 0x000000c0u);
            rig.pane->setColour(&dim, 0);
            rig.pane->setVisibleInLayers(false, kLearnPaneAllLayers, false);
            rig.pane->setVisibleInLayers(true, kLearnPaneAllLayers, false);
            AM_Context context;
            context.resize(160 * scale, 80 * scale);
            context.setScale(static_cast<float>(scale), 160 * scale, 80 * scale);
            context.clear();
            rig.pane->draw(context);
            EXPECT_TRUE(rig.pane->hasMask());
            const std::uint32_t* p = context.getPixels();
            const std::int32_t stride = context.getStride();
            // Takes logical coordinates: at scale 2 the point (90, 18) reads pixel (180, 36). The
            // stride counts pixels, not bytes, and alpha is the top byte of each.
            const auto alpha = [&](int x, int y)
            { return static_cast<int>(p[y * scale * stride + x * scale] >> 24); };
            EXPECT_GT(alpha(140, 70), 0xB0) << "the dimmed background";
            // (90, 18) is the middle of the selector, away from the soft edge of the hole. With a
            // background of 192 its alpha must be under 144.
            EXPECT_LT(alpha(90, 18), alpha(140, 70) * 3 / 4)
                << "a hole over the selector that lets learn through";
            EXPECT_GT(alpha(90, 48), 0xB0) << "no hole over the other selector";
            EXPECT_TRUE(GoldenPng::matches(goldens.at(scale),
                                           GoldenPng::fromBuffer(p, 160 * scale, 80 * scale, stride), 3));

            // Drawing again builds nothing; a new alpha does, and 1 covers the selectors too.
            const std::int32_t builds = rig.pane->getLayerBuilds();
            rig.pane->draw(context);
            EXPECT_EQ(rig.pane->getLayerBuilds(), builds);
            // At 1 the selectors are dimmed like the rest, so no mask is needed and the layer is
            // built without one.
            rig.pane->setProperty("clickThroughAlpha", 0, "1");
            context.clear();
            rig.pane->draw(context);
            EXPECT_EQ(rig.pane->getLayerBuilds(), builds + 1);
            EXPECT_FALSE(rig.pane->hasMask());
            EXPECT_GT(alpha(90, 18), 0xB0);
        });
}
// A change notice refreshes the marks for a burst of ticks; the dimmed layer and its
// blurred mask are made again only when a hole over a through-learn selector moved.
TEST(MidiLearnPane, ABurstOfTicksOverAnUnchangedLayoutKeepsTheDimmedLayer)
{
    LearnRig rig;
    AM_Colour dim(&rig.vm, "dim", 0x000000c0u);
    rig.pane->setColour(&dim, 0);
    rig.pane->setVisibleInLayers(false, kLearnPaneAllLayers, false);
    rig.pane->setVisibleInLayers(true, kLearnPaneAllLayers, false);
    AM_Context context;
    context.resize(160, 80);
    rig.pane->draw(context);
    const std::int32_t builds = rig.pane->getLayerBuilds();
    rig.pane->receiveMessage(nullptr, kMsg_MidiAssignmentsChanged, 0, nullptr);
    // The notice starts a burst of 5 ticks, so this loop runs through all of it and draws after
    // each tick.
    for (int i = 0; i < 5; ++i)
    {
        rig.pane->timerTick();
        rig.pane->draw(context);
    }
    EXPECT_EQ(rig.pane->getLayerBuilds(), builds);
    rig.through->moveBy(10.0f, 0.0f, false, false);
    // Tells the pane that the layout changed before it draws; the hole has to follow the
    // selector's new place.
    rig.pane->receiveMessage(nullptr, kMsg_LayerChanged, 0, nullptr);
    rig.pane->draw(context);
    EXPECT_EQ(rig.pane->getLayerBuilds(), builds + 1) << "the hole moved with its selector";
}

// A layer of the logical size drawn at scale 2 is resampled once and then blended one to
// one: every frame shows the layer exactly as resampling it into that frame would, also
// after the resampling filter, the alpha of the holes or the pane's place changed, where
// the pane lies between device pixels, and after the pane was hidden and shown again.
TEST(MidiLearnPane, ALayerOfTheLogicalSizeShowsResampledOnEveryFrame)
{
    LearnRigOf<LogicalLayerViewMan> rig;
    AM_Colour dim(&rig.vm, "dim", 0x203040c0u);
    rig.pane->setColour(&dim, 0);
    // No learnable control beneath, so that the pane draws its layer and no marks.
    rig.knob->setVisibleInLayers(false, kLearnPaneAllLayers, false);
    rig.pane->setVisibleInLayers(false, kLearnPaneAllLayers, false);
    rig.pane->setVisibleInLayers(true, kLearnPaneAllLayers, false);
    // Every pixel gets a colour that depends on its place, so a layer blended at the wrong spot
    // shows up. The largest sum, at x 319 and y 159, is below 0x1000000 and so never reaches the
    // opaque alpha byte.
    const auto ground = [](AM_Context& c)
    {
        c.resize(320, 160);
        c.setScale(2.0f, 320, 160);
        for (std::int32_t y = 0; y < 160; ++y)
            for (std::int32_t x = 0; x < 320; ++x)
                c.setPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 0x0301 + y * 0x010003));
    };
    const auto pixels = [](AM_Context& c)
    {
        return std::vector<std::uint32_t>(c.getPixels(),
                                          c.getPixels() + static_cast<std::size_t>(c.getStride()) * 160);
    };
    // Steps build on each other: a null alpha keeps the value set earlier, and moves add up.
    struct Step
    {
        const char* what;
        std::int32_t filter;
        const char* alpha;
        float moveX;
        bool hideFirst = false;
    };
    // At scale 2 the move by 12 is 24 device pixels. The first 0.25 then leaves the pane half a
    // pixel off, and the second brings it to 25 whole pixels.
    const Step steps[] = {
        {"the first frame", 0, nullptr, 0.0f},       {"the next frame", 0, nullptr, 0.0f},
        {"another filter", 4, nullptr, 0.0f},        {"another alpha", 4, "0.8", 0.0f},
        {"moved by pixels", 4, nullptr, 12.0f},      {"between device pixels", 4, nullptr, 0.25f},
        {"back on whole pixels", 4, nullptr, 0.25f}, {"hidden and shown again", 4, nullptr, 0.0f, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.alpha) rig.pane->setProperty("clickThroughAlpha", 0, step.alpha);
        if (step.moveX != 0.0f) rig.pane->moveBy(step.moveX, 0.0f, false, false);
        if (step.hideFirst)
        {
            rig.pane->setVisibleInLayers(false, kLearnPaneAllLayers, false);
            rig.pane->setVisibleInLayers(true, kLearnPaneAllLayers, false);
        }
        // The context is new in every step while the pane stays the same, so a resampled copy kept
        // from an earlier step would show here if it no longer fitted.
        AM_Context drawn;
        ground(drawn);
        drawn.setResampleFilter(step.filter);
        rig.pane->draw(drawn);
        AM_Context* layer = rig.pane->getBackgroundLayer();
        ASSERT_NE(layer, nullptr);
        // Proves that resampling takes place at all: the layer is 160 pixels wide but covers 320
        // in the frame.
        ASSERT_EQ(layer->getPixelWidth(), 160) << "a layer of the logical size";
        AM_Context expected;
        ground(expected);
        expected.setResampleFilter(step.filter);
        // The reference resamples the layer directly into its own frame at the pane's present
        // bounds, with the same ground and filter. The pixels must be equal, with no tolerance.
        layer->drawOffscreen(expected, rig.pane->getBounds(), 0);
        EXPECT_EQ(pixels(drawn), pixels(expected));
    }
}
} // namespace
