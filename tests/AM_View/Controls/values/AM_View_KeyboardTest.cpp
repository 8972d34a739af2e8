// The on-screen keyboards: key hit tests and velocities, the notes a click, a drag and a
// release send, held keys, "Stop All Notes", the scale mask and the skin properties.

#include "AM_View/Controls/values/AM_View_Keyboard.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/Controls/values/AM_View_KeyboardV2.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"
#include "support/WrittenText.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kKeyboardAllLayers = 0xFFFFFFFFu;

// The engine's side: the note parameters as the product names them, a held-keys block of
// 16 bytes, and every value sent, in order.
struct KeyboardInterface : TableInterface
{
    // Parameter numbers as addParameter returned them. They also index the inherited values table,
    // which is how the tests read or preset a parameter.
    std::int32_t note, vel, keys, quantize, mode, keyMeter, velMeter;
    // Sixteen bytes hold 128 bits, enough for one per note from 0 to 127.
    std::array<std::uint8_t, 16> held{};
    std::vector<std::pair<std::int32_t, float>> sentValues;
    std::vector<std::string> messages;

    KeyboardInterface()
    {
        addModule("MIDI");
        note = addParameter("InternalNote", kParamKind_Int, 0, 127, 0);
        vel = addParameter("InternalVel", kParamKind_Int, 0, 127, 0);
        keys = addParameter("KeyPressed", kParamKind_DataBlock, 0, 16, 0);
        quantize = addParameter("QuantizeBits", kParamKind_Int, 0, 4095, 0);
        mode = addParameter("ParameterMode", kParamKind_Int, 0, 1, 0);
        keyMeter = addParameter("KeyMeter", kParamKind_Meter, 0, 127, 0);
        velMeter = addParameter("VelMeter", kParamKind_Meter, 0, 127, 0);
        finishTable();
    }
    // Hands out the live block and not a copy, so a change made by hold() is there the next time
    // the keyboard reads it. Every other parameter answers null.
    void* getParameterValueComplex(std::int32_t p, bool) override
    {
        return p == keys ? held.data() : nullptr;
    }
    std::int32_t view_setParameter(std::int32_t p, const void* value) override
    {
        // The key block is skipped because its value is not a single float, and a null value has
        // nothing to record. Everything else is logged before the base class handles it, so
        // sentValues keeps the order of the calls, mask changes included.
        if (value && p != keys) sentValues.emplace_back(p, *static_cast<const float*>(value));
        return TableInterface::view_setParameter(p, value);
    }
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override
    {
        messages.push_back(std::string(addressee) + "|" + subject + "|" + body);
    }
    // The notes sent as (note, velocity) pairs.
    std::vector<std::pair<float, float>> notes() const
    {
        std::vector<std::pair<float, float>> out;
        // A pair is completed by a velocity, which takes the latest note sent before it. Note 36,
        // velocity 117, velocity 0 gives (36, 117) and (36, 0). A note with no velocity after it
        // gives no pair, and a velocity with no note before it shows up as note -1.
        float last = -1.0f;
        for (const auto& [p, v] : sentValues)
            if (p == note)
                last = v;
            else if (p == vel)
                out.emplace_back(last, v);
        return out;
    }
    // Changes only the engine's block. The tests call timerTick() afterwards, which is when the
    // keyboard takes the new state over.
    void hold(std::int32_t n, bool on) { AM_KeyboardShared::setHeld(held, n, on); }
};

struct KeyboardRig
{
    KeyboardInterface vi;
    // Built after the interface whose address it takes, and destroyed before it. Its answer field
    // lets a test decide which entry of an opened menu is chosen.
    OpenMenu::AnsweringViewMan vm{&vi, nullptr};

    KeyboardRig() { vm.clearSetup(); }
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kKeyboardAllLayers);
    }
    template <class T>
    T* keyboard(bool withScale = true, bool withKeys = true)
    {
        // The 720 by 108 size is behind the numbers in the tests: 36 white keys are 20 wide each,
        // an octave is 140 wide, and a height y on a white key scales by 127 / 108.
        auto* k = place(new T(&vm, {0, 0, 720, 108}));
        if (withKeys)
        {
            k->connectParameterPort(AM_KeyboardShared::kPortKeyMeter, vi.getParamInfo(vi.keyMeter, false));
            k->connectParameterPort(AM_KeyboardShared::kPortVelMeter, vi.getParamInfo(vi.velMeter, false));
            k->connectParameterPort(AM_KeyboardShared::kPortInternalKey, vi.getParamInfo(vi.note, false));
            k->connectParameterPort(AM_KeyboardShared::kPortInternalVel, vi.getParamInfo(vi.vel, false));
            k->connectParameterPort(AM_KeyboardShared::kPortKeyPressed, vi.getParamInfo(vi.keys, false));
        }
        // The mask and mode ports are connected for the second keyboard only, so withScale has no
        // effect on the first. With withKeys false they are the only ports connected, which is
        // what turns the second keyboard into a scale editor.
        if constexpr (std::is_same_v<T, AM_View_KeyboardV2>)
            if (withScale)
            {
                k->connectParameterPort(AM_KeyboardShared::kPortQuantizeBits,
                                        vi.getParamInfo(vi.quantize, false));
                k->connectParameterPort(AM_KeyboardShared::kPortParameterMode,
                                        vi.getParamInfo(vi.mode, false));
            }
        return k;
    }
    template <class T>
    void click(T& k, vec2 p, std::uint32_t modifiers = 0)
    {
        // Press and release fall on the same point, and the answer of mouseDown is ignored, so the
        // release is sent even when the press was declined.
        k.mouseDown(p, modifiers);
        k.mouseUp(p);
    }
};
} // namespace

// --- the first keyboard ------------------------------------------------------------------------

TEST(Keyboard, ClicksSendTheKeyAndAVelocityFromTheHeight)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_Keyboard>();
    // The keys run from note 36 to 96: five octaves of 7 white and 5 black keys, plus the top C,
    // make 36 white and 25 black.
    EXPECT_EQ(k->getWhiteCount(), 36);
    EXPECT_EQ(k->getBlackCount(), 25);
    EXPECT_FLOAT_EQ(k->getWhiteWidth(), 20.0f);
    const struct
    {
        vec2 at;
        std::int32_t note;
        // The expected values fit 128 minus the whole part of y x 127 / height, so the top of a
        // key is the loudest. At y = 10 on a white key, 10 x 127 / 108 is 11.76, and 128 - 11 =
        // 117. On the black key, 35 x 127 / 70 is 63.5, and 128 - 63 = 65.
        std::int32_t velocity;
    } cases[] = {
        {{5, 0}, 36, 128},    // the very top of the lowest C
        {{5, 108}, 36, 1},    // its lowest row
        {{30, 10}, 38, 117},  // the gap between C sharp and D sharp plays D, over the full height
        {{18, 35}, 37, 65},   // C sharp: the velocity runs over the black keys' height (70)
        {{170, 80}, 50, 34},  // an octave up, below the black keys: D
        {{719, 100}, 96, 11}, // the top C
    };
    for (const auto& c : cases)
    {
        const AM_View_Keyboard::Hit hit = k->hitAt(c.at);
        EXPECT_EQ(hit.note, c.note) << c.at.x << "," << c.at.y;
        EXPECT_EQ(hit.velocity, c.velocity) << c.at.x << "," << c.at.y;
    }
    // One click gives one pair, although it includes the mouseUp: this keyboard sends no velocity
    // 0 when the button is let go.
    rig.click(*k, {30, 10});
    ASSERT_EQ(rig.vi.notes().size(), 1u);
    EXPECT_EQ(rig.vi.notes()[0], std::make_pair(38.0f, 117.0f));
}

TEST(Keyboard, AHeldKeySendsOnlyItsReleaseAndASoundingNoteEndsFirst)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_Keyboard>();
    rig.click(*k, {30, 10}); // D sounds
    // The click alone does not make the key count as held. The engine has to report it in its
    // block, and the tick has to copy that block, before a second click is taken as the release.
    rig.vi.hold(38, true);
    k->timerTick();
    EXPECT_TRUE(AM_KeyboardShared::isHeld(k->getPressedKeys(), 38));
    rig.vi.sentValues.clear();
    rig.click(*k, {30, 10});
    EXPECT_EQ(rig.vi.notes(), (std::vector<std::pair<float, float>>{{38.0f, 0.0f}}));

    // Another key while D still sounds (the engine has not reported it yet): D ends first.
    rig.vi.hold(38, false);
    k->timerTick();
    // The last click ended D with velocity 0. Putting a velocity above 0 back on the port, with
    // the held bit cleared, makes D the sounding note that the block does not show.
    float on = 100.0f;
    k->setParameterValue(AM_KeyboardShared::kPortInternalVel, &on);
    rig.vi.sentValues.clear();
    rig.click(*k, {170, 80});
    EXPECT_EQ(rig.vi.notes(), (std::vector<std::pair<float, float>>{{38.0f, 0.0f}, {50.0f, 34.0f}}));
}

// The name has eight letters, so bytes 8 to 31 of the block must all be zero, the terminator among
// them.
TEST(Keyboard, CommandTwentyTwoSendsTheTypeNamePadded)
{
    const std::array<char, 32> block = AM_KeyboardShared::typeBlock();
    EXPECT_STREQ(block.data(), "Keyboard");
    for (std::size_t i = 8; i < block.size(); ++i)
        EXPECT_EQ(block[i], 0) << i;
}

// --- the second keyboard: layout and properties -------------------------------------------------

TEST(KeyboardV2, WithoutPicturesSixtyOneKeysLieOnThirtySixWhiteKeys)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    EXPECT_EQ(k->getWhiteCount(), 36);
    EXPECT_FLOAT_EQ(k->getWhiteWidth(), 20.0f);
    EXPECT_FLOAT_EQ(k->getBlackWidth(), 10.0f);
    // With a width of 10, C sharp covers 13.2 to 23.2, across the border between C and D at 20.
    // That is why x = 15 near the top is C sharp while x = 5 is C.
    EXPECT_NEAR(k->getKeyLeft(1), 13.2f, 1e-4f);
    EXPECT_FLOAT_EQ(k->getBlackKeyHeight(), 70.0f);
    const struct
    {
        vec2 at;
        std::int32_t note;
        // Here the velocity grows downwards, the reverse of the first keyboard: it is the whole
        // part of y x 127 / height. At y = 107 on a white key, 107 x 127 / 108 is 125.8, so 125.
        std::int32_t velocity;
    } cases[] = {
        {{15, 35}, 37, 63},  // C sharp: 35 x 127 / 70
        {{5, 10}, 36, 11},   // C's upper part, soft
        {{5, 107}, 36, 125}, // low on a white key is loud
        {{30, 10}, 38, 11},  // between the black keys: D
        {{140, 80}, 48, 94}, // x = one octave exactly starts the next
        {{710, 10}, 96, 11}, // the top C has no black key
    };
    for (const auto& c : cases)
    {
        const std::int32_t note = k->keyAtPoint(c.at);
        EXPECT_EQ(note, c.note) << c.at.x << "," << c.at.y;
        // The note is passed along with the height because it selects the scale: a black key
        // spreads the velocities over 70, a white key over the full 108.
        EXPECT_EQ(k->velocityAtPoint(note, c.at.y), c.velocity) << c.at.x << "," << c.at.y;
    }
}

TEST(KeyboardV2, TheBlackZoneFallsBackToItsDefaultAndIsNotWrittenThen)
{
    // Both ends of the range, 0 and 1, count as unset and give the default zone of 70. Only 0.5 is
    // kept, as 108 x 0.5 = 54.
    for (const char* value : {"0", "1", "0.5"})
    {
        KeyboardRig rig;
        auto* k = rig.keyboard<AM_View_KeyboardV2>();
        k->setProperty("RelHeightSeparation", 0, value);
        const bool own = std::strcmp(value, "0.5") == 0;
        EXPECT_FLOAT_EQ(k->getBlackKeyHeight(), own ? 54.0f : 70.0f) << value;
        const std::string text = writtenText([&](std::FILE* f) { k->outputControl(f); });
        EXPECT_EQ(text.find("RelHeightSeparation") != std::string::npos, own) << value;
        // These two are written in every case, whatever the separation is, so a reader of the skin
        // finds them even at their initial values.
        EXPECT_NE(text.find("name='cs_pos_norm' id='0' value='0.130000'"), std::string::npos);
        EXPECT_NE(text.find("name='controlMode' id='0' value='1'"), std::string::npos);
    }
}

TEST(KeyboardV2, VelocityOpacityIsWrittenWhenSetAndReadBack)
{
    KeyboardRig rig;
    // At its initial setting the property is left out of the output, so its presence further down
    // comes from the setProperty call.
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    EXPECT_EQ(writtenText([&](std::FILE* f) { k->outputProperties(f); }).find("velocityEffectOnAlpha"),
              std::string::npos);
    k->setProperty("velocityEffectOnAlpha", 0, "1");
    const std::string text = writtenText([&](std::FILE* f) { k->outputProperties(f); });
    EXPECT_NE(text.find("name='velocityEffectOnAlpha'"), std::string::npos) << text;

    // A key last played at 64 is drawn at 64 / 127; with no effect it is opaque.
    float note = 60.0f, vel = 64.0f;
    k->setParameterValue(AM_KeyboardShared::kPortInternalKey, &note);
    k->setParameterValue(AM_KeyboardShared::kPortInternalVel, &vel);
    EXPECT_FLOAT_EQ(k->heldAlpha(60), 64.0f / 127.0f);
    k->setProperty("velocityEffectOnAlpha", 0, "0");
    EXPECT_FLOAT_EQ(k->heldAlpha(60), 1.0f);
}

TEST(KeyboardV2, OnlyTheScalePortMakesAOneOctaveScaleEditor)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>(true, false);
    EXPECT_TRUE(k->isScaleMode());
    EXPECT_EQ(k->getDisplayedKeys(), 12);
    // Twelve keys have seven white ones, so each takes a seventh of the width, about 102.9.
    EXPECT_FLOAT_EQ(k->getWhiteWidth(), 720.0f / 7.0f);
    // A key flips its semitone's bit; nothing is played.
    const std::int32_t before = k->getQuantizeBits();
    // 150 / 102.9 is 1.46, so the click is on white key 1, and y = 100 is below the black keys. D
    // is semitone 2, hence bit 1 << 2 = 4.
    rig.click(*k, {150, 100}); // the second white key: D
    EXPECT_EQ(k->getQuantizeBits(), before ^ (1 << 2));
    EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.quantize)], static_cast<float>(before ^ 4));
    EXPECT_TRUE(rig.vi.notes().empty());

    // The full keyboard has the mask port as well, so it is the missing note ports that decide the
    // mode.
    KeyboardRig full;
    EXPECT_FALSE(full.keyboard<AM_View_KeyboardV2>()->isScaleMode());
}

// --- the second keyboard: playing ---------------------------------------------------------------

TEST(KeyboardV2, ClickDragAndReleasePlayEachKeyInTurn)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    // y = 100 lies where the scale marks sit, but marks are placed by drawing and this keyboard
    // has not been drawn, so the press plays. After a draw the same click would flip a mask bit
    // instead.
    k->mouseDown({5, 100}, 0);
    k->mouseDrag({25, 100});
    k->mouseDrag({26, 100}); // the same key again sends nothing
    k->mouseDrag({45, 100});
    k->mouseDrag({800, 100}); // outside: nothing more
    k->mouseUp({45, 100});
    // On each change of key the old note gets its 0 before the new one starts, so no two notes
    // overlap. All velocities are 117, the whole part of 100 x 127 / 108.
    const std::vector<std::pair<float, float>> expected{{36, 117}, {36, 0},   {38, 117},
                                                        {38, 0},   {40, 117}, {40, 0}};
    EXPECT_EQ(rig.vi.notes(), expected);
    EXPECT_FLOAT_EQ(k->getInternalVel(), 0.0f);
}

TEST(KeyboardV2, WithNoteOffOnMouseUpOffAKeyPlaysUntilClickedAgain)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    k->setProperty("controlMode", 0, "0");
    rig.click(*k, {5, 100});
    EXPECT_EQ(rig.vi.notes(), (std::vector<std::pair<float, float>>{{36, 117}}));
    // As on the first keyboard, the second click becomes a release only once the engine reports
    // the key as held and a tick has read that.
    rig.vi.hold(36, true);
    k->timerTick();
    rig.click(*k, {5, 100});
    EXPECT_EQ(rig.vi.notes().back(), std::make_pair(36.0f, 0.0f));
    // A key the engine holds for another reason is left alone.
    rig.vi.hold(50, true);
    k->timerTick();
    rig.vi.sentValues.clear();
    rig.click(*k, {170, 100});
    EXPECT_TRUE(rig.vi.notes().empty());
}

TEST(KeyboardV2, ParameterModeNudgesEqualVelocitiesApart)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    // Written into the table directly and not sent, so it leaves no entry in sentValues.
    rig.vi.values[static_cast<std::size_t>(rig.vi.mode)] = 1.0f;
    // With NoteOffOnMouseUp on, each click would also send a velocity 0 and the expected list
    // would be twice as long.
    k->setProperty("controlMode", 0, "0");
    rig.click(*k, {5, 100});
    rig.click(*k, {25, 100}); // same height: v, then v + 1, and the first note is not released
    rig.click(*k, {45, 108}); // 127 (the bottom edge) after 118 is not nudged
    rig.click(*k, {65, 108}); // 127 twice gives 126
    // Each velocity is compared with the one sent just before. The second 117 becomes 118; 127
    // differs from 118 and stays; the second 127 has no room above it, so it goes down to 126.
    const std::vector<std::pair<float, float>> expected{{36, 117}, {38, 118}, {40, 127}, {41, 126}};
    EXPECT_EQ(rig.vi.notes(), expected);
}

TEST(KeyboardV2, StopAllNotesShowsTheKeysReleasedUntilTheEngineLetsThemGo)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    rig.vi.hold(40, true);
    rig.vi.hold(60, true);
    k->timerTick();
    rig.vi.sentValues.clear();
    AM_Menu::Menu menu(&rig.vm);
    // The menu is built without a press on a mark, so no semitone was picked as a root and the
    // scale entries are left out.
    k->buildContextMenu(menu);
    // Keyboard mode off the marks: "Stop All Notes", then the parameter and own entries only.
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.getItems().front()->getText(), "Stop All Notes");
    for (const auto& item : menu.getItems())
        EXPECT_NE(item->getText(), "Major");
    k->stopAllNotes();
    EXPECT_EQ(rig.vi.messages, (std::vector<std::string>{"AudioObject|StopAllNotes|all"}));
    // Besides the one message to the engine, every key shown as held gets its own velocity 0, from
    // the lowest note up.
    EXPECT_EQ(rig.vi.notes(), (std::vector<std::pair<float, float>>{{40, 0}, {60, 0}}));
    EXPECT_FALSE(AM_KeyboardShared::isHeld(k->getPressedKeys(), 40));
    // This tick reads a block in which both bits are still set. Copying it as it is would light
    // the keys again, so a stopped key stays hidden until its bit has been seen clear.
    k->timerTick(); // the engine still reports both
    EXPECT_FALSE(AM_KeyboardShared::isHeld(k->getPressedKeys(), 40));
    rig.vi.hold(40, false);
    // The tick between release and new press is needed: without it the keyboard would see bit 40
    // set both times and take it for the old note. Note 60 never drops its bit, so it stays hidden
    // to the end.
    k->timerTick(); // it let 40 go; a later press shows again
    rig.vi.hold(40, true);
    k->timerTick();
    EXPECT_TRUE(AM_KeyboardShared::isHeld(k->getPressedKeys(), 40));
    EXPECT_FALSE(AM_KeyboardShared::isHeld(k->getPressedKeys(), 60));
}

// --- scales and menus ---------------------------------------------------------------------------

TEST(KeyboardV2, ScalesSetTheMaskFromTheRoot)
{
    // Bit s of a mask stands for semitone s counted from C, so the order of the list does not
    // matter: {9, 0, 2, 4, 7} gives 512 + 1 + 4 + 16 + 128 = 661.
    auto bits = [](std::initializer_list<int> semitones)
    {
        std::int32_t m = 0;
        for (int s : semitones)
            m |= 1 << s;
        return m;
    };
    const struct
    {
        const char* scale;
        std::int32_t root;
        // 2741 has bits 0, 2, 4, 5, 7, 9 and 11 set. A root of 2 rotates these twelve bits up by
        // two: 9 and 11 move to 11 and 1, and the result is 2774. The chromatic mask is full, so
        // its root makes no difference.
        std::int32_t mask;
    } cases[] = {
        {"Major", 0, 2741},
        {"Major", 2, ((2741 << 2) | (2741 >> 10)) & 4095},
        {"Minor Pentatonic", 9, bits({9, 0, 2, 4, 7})},
        {"Chromatic", 5, 4095},
        {"Harmonic Minor", 0, bits({0, 2, 3, 5, 7, 8, 11})},
    };
    for (const auto& c : cases)
    {
        KeyboardRig rig;
        auto* k = rig.keyboard<AM_View_KeyboardV2>();
        // The root has to be set first, because the pattern is laid out from the root in force
        // when it is applied.
        k->setScaleRoot(c.root);
        for (const auto& s : AM_View_KeyboardV2::scales)
            if (std::strcmp(s.name, c.scale) == 0) k->setScaleFromPattern(s);
        EXPECT_EQ(k->getQuantizeBits(), c.mask) << c.scale << " " << c.root;
        EXPECT_FLOAT_EQ(rig.vi.values[static_cast<std::size_t>(rig.vi.quantize)], static_cast<float>(c.mask));
    }
}

TEST(KeyboardV2, AShortPatternIsReportedAndStillSetsItsSteps)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    TestLogCapture log;
    k->setScaleRoot(0);
    // The steps 2, 2 and 1 reach semitones 2, 4 and 5 and stop there. The octave at 12 is never
    // reached, which is what the alert reports, yet the bits passed on the way are kept.
    k->setScaleFromPattern({"Short", "W-W-H"});
    EXPECT_EQ(log.countContaining("ALERT! NotesSet[ 12 ] != 1"), 1);
    EXPECT_EQ(k->getQuantizeBits(), (1 << 0) | (1 << 2) | (1 << 4) | (1 << 5));
    k->setScaleFromPattern({"Long", "9W"});
    EXPECT_EQ(log.countContaining("current > 12"), 0); // one step past the octave sets nothing
    // A new pattern replaces the mask and does not add to it: the bits of the short one are gone
    // and only the root's remains.
    EXPECT_EQ(k->getQuantizeBits(), 1);
}

TEST(KeyboardV2, AContextClickOnAMarkOffersTheScalesForItsSemitone)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    // The marks are placed when the keyboard draws: the square at the foot of each key.
    AM_Context context;
    k->draw(context);
    const AM_Rect mark = k->getQuantizeMark(2);
    EXPECT_FLOAT_EQ(mark.x, 20.0f); // D
    EXPECT_FLOAT_EQ(mark.y, 88.0f);
    // The mark is 20 wide and reaches from 88 to the bottom edge at 108, so the offset of 10 hits
    // its middle, at (30, 98).
    k->mouseDown({mark.x + 10, mark.y + 10}, AM_Modifier::Secondary);
    // The press makes the mark's semitone the root before the menu opens, so the "Major" chosen
    // below gives D major and not C major.
    EXPECT_EQ(k->getScaleRoot(), 2);
    ASSERT_GT(OpenMenu::find(rig.vm, "Major"), 0);
    EXPECT_GT(OpenMenu::find(rig.vm, "Stop All Notes"), 0);
    EXPECT_GT(OpenMenu::find(rig.vm, "NoteOffOnMouseUp"), 0);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Major"));
    EXPECT_EQ(k->getQuantizeBits(), ((2741 << 2) | (2741 >> 10)) & 4095);
    // A plain click on a mark flips its bit.
    const std::int32_t before = k->getQuantizeBits();
    // D belongs to D major, so this click clears its bit: 2774 becomes 2770.
    rig.click(*k, {mark.x + 10, mark.y + 10});
    EXPECT_EQ(k->getQuantizeBits(), before ^ 4);
    EXPECT_TRUE(rig.vi.notes().empty());
}

// A context press answers whether an entry of its menu was chosen.
TEST(KeyboardV2, AContextPressAnswersWhetherAnEntryWasChosen)
{
    for (const char* answer : {"NoteOffOnMouseUp", ""})
    {
        KeyboardRig rig;
        auto* k = rig.keyboard<AM_View_KeyboardV2>();
        // An empty answer stands for a menu closed without a choice. The press must then report
        // false and leave the control mode at 1.
        rig.vm.answer = answer;
        const bool chosen = *answer != '\0';
        EXPECT_EQ(k->mouseDown({100, 40}, AM_Modifier::Secondary), chosen) << answer;
        EXPECT_EQ(k->getControlMode(), chosen ? 0 : 1) << answer;
    }
}

TEST(KeyboardV2, NoteOffOnMouseUpSwitchesFromEitherMenu)
{
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    AM_Menu::Menu menu(&rig.vm);
    k->addControlMenuItems(menu);
    ASSERT_EQ(menu.size(), 2u);
    // Menu items are held by base type, so the cast also checks that the last entry is a real
    // action with an id that can be dispatched.
    auto* action = dynamic_cast<AM_Menu::Action*>(menu.getItems().back().get());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getText(), "NoteOffOnMouseUp");
    EXPECT_TRUE(action->isChecked());
    menu.dispatch(action->getId());
    EXPECT_EQ(k->getControlMode(), 0);

    AM_MenuEntry entry;
    // This id reaches the same switch through the edit menu. The mode is 0 after the dispatch
    // above, so a second flip brings it back to 1.
    entry.id = 0x20005;
    k->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, entry);
    EXPECT_EQ(k->getControlMode(), 1);
}

// --- drawing ------------------------------------------------------------------------------------

namespace
{
GoldenPng::Image drawKeyboard(AM_ViewControl& k, std::int32_t w, std::int32_t h, float scale = 1.0f)
{
    AM_Context context;
    // The pixel size is the view size times the scale, cut to whole pixels, while the fill and the
    // control go on using view units. At scale 2 a 140 by 60 keyboard would need 280 by 120
    // pixels.
    const auto pw = static_cast<std::int32_t>(static_cast<float>(w) * scale);
    const auto ph = static_cast<std::int32_t>(static_cast<float>(h) * scale);
    context.resize(pw, ph);
    context.setScale(scale, pw, ph);
    context.clear();
    // An opaque background goes in first, so that translucent parts of the keys blend with a known
    // colour and the picture can be compared.
    context.setColourRGBAf(0.1f, 0.12f, 0.15f, 1.0f);
    context.fillRect({0, 0, static_cast<float>(w), static_cast<float>(h)});
    k.draw(context);
    return GoldenPng::fromBuffer(context.getPixels(), pw, ph, context.getStride());
}
} // namespace

TEST(KeyboardV2Drawing, HeldKeysMarksAndTheScaleOctave)
{
    // Keyboard mode: E and G sharp held, the mask's marks under the lowest octave.
    {
        KeyboardRig rig;
        auto* k = rig.place(new AM_View_KeyboardV2(&rig.vm, {0, 0, 360, 60}));
        k->connectParameterPort(AM_KeyboardShared::kPortInternalKey, rig.vi.getParamInfo(rig.vi.note, false));
        k->connectParameterPort(AM_KeyboardShared::kPortInternalVel, rig.vi.getParamInfo(rig.vi.vel, false));
        k->connectParameterPort(AM_KeyboardShared::kPortKeyPressed, rig.vi.getParamInfo(rig.vi.keys, false));
        k->connectParameterPort(AM_KeyboardShared::kPortQuantizeBits,
                                rig.vi.getParamInfo(rig.vi.quantize, false));
        const float major = 2741.0f;
        k->setParameterValue(AM_KeyboardShared::kPortQuantizeBits, &major);
        rig.vi.hold(40, true);
        rig.vi.hold(44, true);
        // The held notes are only in the engine's block so far; without this tick the picture
        // would show no key down.
        k->timerTick();
        EXPECT_TRUE(GoldenPng::matches("keyboard_v2_held", drawKeyboard(*k, 360, 60), 2));
    }
    // Only the mask connected: one octave whose held keys are the mask.
    {
        KeyboardRig rig;
        auto* k = rig.place(new AM_View_KeyboardV2(&rig.vm, {0, 0, 140, 60}));
        k->connectParameterPort(AM_KeyboardShared::kPortQuantizeBits,
                                rig.vi.getParamInfo(rig.vi.quantize, false));
        // The bits are 0, 2, 4, 7 and 9. No tick follows, because in this mode the keys shown as
        // held come from the mask and not from the engine's block.
        const float pentatonic = static_cast<float>((1 << 9) | 1 | (1 << 2) | (1 << 4) | (1 << 7));
        k->setParameterValue(AM_KeyboardShared::kPortQuantizeBits, &pentatonic);
        EXPECT_TRUE(GoldenPng::matches("keyboard_v2_scale_octave", drawKeyboard(*k, 140, 60), 2));
    }
}

TEST(KeyboardV2, KeyPicturesSetTheLayoutUnlessTheyHaveNoSize)
{
    const struct
    {
        float width, height;
        // The keys are twelve for each whole octave of seven white keys, plus the top C: 30 whites
        // hold four octaves and give 49 keys, 18 hold two and give 25.
        std::int32_t whites, keys;
        float whiteWidth;
    } cases[] = {
        {0.0f, 0.0f, 36, 61, 20.0f},   // a picture of zero size counts as missing
        {24.0f, 54.0f, 30, 49, 48.0f}, // 720 / 24 whites (four whole octaves), drawn at 108 / 54
        {40.0f, 108.0f, 18, 25, 40.0f},
    };
    for (const auto& c : cases)
    {
        KeyboardRig rig;
        auto* k = rig.keyboard<AM_View_KeyboardV2>();
        // A plain shape can serve as the key picture here, since the checks below look only at the
        // layout that follows from its size.
        AM_Shape* picture = AM_Shape::createByType("circ", &rig.vm, 900);
        picture->setName("Key Top C");
        picture->setWidth(c.width);
        picture->setHeight(c.height);
        rig.vm.addGraphic(picture);
        k->setGraphic(picture, AM_KeyboardShared::kGraphicTopC);
        // The rig laid the keys out before there was a picture, so the layout is worked out again
        // with the new size.
        k->layoutKeys();
        EXPECT_EQ(k->getWhiteCount(), c.whites) << c.width;
        EXPECT_EQ(k->getDisplayedKeys(), c.keys) << c.width;
        EXPECT_FLOAT_EQ(k->getWhiteWidth(), c.whiteWidth) << c.width;
    }
}

TEST(KeyboardV2, AReleaseOverAnotherKeyEndsTheNoteAndStartsNone)
{
    // With NoteOffOnMouseUp the release ends the gesture: a note started at the release
    // point would never get its own release.
    KeyboardRig rig;
    auto* k = rig.keyboard<AM_View_KeyboardV2>();
    k->mouseDown({5, 100}, 0);
    // x = 45 is over E, note 40, yet the 0 goes to 36, the note that was started.
    k->mouseUp({45, 100});
    EXPECT_EQ(rig.vi.notes(), (std::vector<std::pair<float, float>>{{36, 117}, {36, 0}}));
    EXPECT_FLOAT_EQ(k->getInternalVel(), 0.0f);
}
