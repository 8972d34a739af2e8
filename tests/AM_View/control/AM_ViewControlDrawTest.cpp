// The markers a control draws over itself: where MIDI learn stands and where the keys act.
#include <gtest/gtest.h>

#include <string>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "AM_View/TableInterfaceRig.h"

namespace
{
// One port that takes two kinds, a float or a data block. The array of kinds is static inside the
// lambda because the definition keeps a pointer to it, which must outlive the initialiser.
const AM_ViewPortDefinition kKnobPort[1] = {
    {0, "Value", 2,
     []
     {
         static const std::int32_t kinds[2] = {kParamKind_Float, kParamKind_Complex};
         return kinds;
     }()}};

struct Knob : AM_ViewControl
{
    Knob(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, 1, kKnobPort, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    // Like the editor's knob, a target of MIDI learn: only such controls show the marker.
    bool isMidiLearnable() const override { return true; }
};

// A knob at (10, 10, 40, 40) in an editor whose preferences live in a table of the test.
struct MarkerRig
{
    // Declared first and so destroyed last: the editor is built on this interface and is deleted
    // in the destructor body, before any member goes.
    TableInterface vi;
    std::int32_t cutoff = -1;
    std::int32_t table = -1;
    AM_PreferencesView* preferences = nullptr;
    AM_ViewMan* vm = nullptr;
    Knob* knob = nullptr;
    AM_Context context;

    explicit MarkerRig(const char* product = "MarkerTestProduct")
    {
        cutoff = vi.addParameter("Cutoff", kParamKind_Float, 0.0f, 1.0f, 0);
        table = vi.addParameter("Table", kParamKind_Complex, 0.0f, 4.0f, 0);
        // The table is complete before the editor is created over it.
        vi.finishTable();
        preferences = AM_PreferencesView::instance(product);
        vm = new AM_ViewMan(&vi, nullptr);
        vm->setPreferenceTable(preferences, nullptr);
        vm->registerControlTypesAndColours();
        auto* root = new AM_ViewControl(vm, {0, 0, 100, 100});
        vm->addControl(root, 0);
        knob = new Knob(vm, {10, 10, 40, 40});
        root->addChildControl(knob, 0xFFFFFFFFu, false);
        context.resize(100, 100);
        context.clear();
    }
    // The editor goes first, because it was given a pointer to the preferences that are destroyed
    // after it.
    ~MarkerRig()
    {
        delete vm;
        AM_PreferencesView::destroy(preferences);
    }
    // Creates the assignment map on first use and hands it to the preferences, then appends one
    // entry. Only the parameter and the mode differ between the cases.
    void assign(std::int32_t parameter, std::uint8_t mode)
    {
        if (!preferences->midiAssign()) preferences->setMidiAssign(new AM_MIDIAssign());
        AM_MIDIAssign& map = *preferences->midiAssign();
        map.assignments[map.assignmentCount++] =
            AM_MIDIAssign::Assignment{1, 20, parameter, mode, 0, 2, {0, 0}, 0};
    }
    // The knob covers 10 to 50 on both axes, so (30, 30) is its centre and (11, 30) lies just
    // inside its left edge. The context starts cleared, so a pixel that is not 0 has been drawn
    // on.
    std::uint32_t inside() { return context.getPixel(30, 30); }
    std::uint32_t frame() { return context.getPixel(11, 30); }
};

struct MidiCase
{
    const char* what;
    bool learnable;    // the knob shows Cutoff, else the data block
    std::int32_t mode; // of an assignment to the knob's parameter, -1 for none
    bool selected;     // picked for MIDI learn
    bool filled;
    bool framed;
};

class MidiMarker : public ::testing::TestWithParam<MidiCase>
{
};

// Fill and frame are decided separately. A learnable parameter is framed in any case, but filled
// only by an assignment of mode 1 here, not by modes 6 and 7. The data block gets neither, even
// when it is both assigned and selected.
TEST_P(MidiMarker, FilledWhenAssignedAndFramedWhenLearnable)
{
    const MidiCase& k = GetParam();
    MarkerRig rig;
    const std::int32_t parameter = k.learnable ? rig.cutoff : rig.table;
    ASSERT_TRUE(rig.knob->connectParameterPort(0, rig.vi.getParamInfo(parameter, false)));
    if (k.mode >= 0) rig.assign(parameter, static_cast<std::uint8_t>(k.mode));
    if (k.selected) rig.vm->setSelectedId(parameter);
    rig.knob->drawMidiMarker(rig.context);
    EXPECT_EQ(rig.inside() != 0, k.filled);
    EXPECT_EQ(rig.frame() != 0, k.framed);
}

// The labels become part of the test names, where googletest accepts only letters, digits and
// underscores, so they are written without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, MidiMarker,
                         ::testing::Values(MidiCase{"Unassigned", true, -1, false, false, true},
                                           MidiCase{"Assigned", true, 1, false, true, true},
                                           MidiCase{"AssignedToTheSelectedControlOnly", true, 6, false, false,
                                                    true},
                                           MidiCase{"FineSelectedKind", true, 7, false, false, true},
                                           MidiCase{"NothingLearnable", false, 1, true, false, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(MidiMarkerColours, AParameterPickedForLearningIsFramedInTheSelectColour)
{
    MarkerRig plain;
    ASSERT_TRUE(plain.knob->connectParameterPort(0, plain.vi.getParamInfo(plain.cutoff, false)));
    plain.knob->drawMidiMarker(plain.context);
    // Both rigs are alive at the same time and preferences are obtained by product name, so the
    // second rig uses a name of its own.
    MarkerRig picked("MarkerTestProduct2");
    ASSERT_TRUE(picked.knob->connectParameterPort(0, picked.vi.getParamInfo(picked.cutoff, false)));
    picked.vm->setSelectedId(picked.cutoff);
    picked.knob->drawMidiMarker(picked.context);
    EXPECT_NE(plain.frame(), 0u);
    EXPECT_NE(picked.frame(), plain.frame()) << "\"CC select\" against \"CC unset\"";
}

TEST(KeyFocusMarker, PlayModeMarksTheActiveControlOnlyWhileKeysActOnIt)
{
    MarkerRig rig;
    ASSERT_TRUE(rig.knob->connectParameterPort(0, rig.vi.getParamInfo(rig.cutoff, false)));
    // Only the edit mode bit is cleared, which puts the knob in play mode and leaves its other
    // flags as they were.
    rig.knob->setFlags(rig.knob->getFlags() & ~AM_ViewControl::kEditMode);
    rig.vm->setActiveControl(rig.knob, 0);

    rig.knob->drawEditDecorations(rig.context);
    EXPECT_FALSE(rig.knob->hasFocusMarker()) << "key control is off";
    EXPECT_EQ(rig.frame(), 0u);

    // The preference changes between two draws of the same knob, and the second draw must pick it
    // up with nothing reconnected. The check for an empty frame has to come before that draw, as
    // the context is not cleared in between.
    rig.preferences->setPreference("AllViews", "KeyControl", "YES", 0, 1, nullptr, false, false);
    rig.knob->drawEditDecorations(rig.context);
    EXPECT_TRUE(rig.knob->hasFocusMarker());
    EXPECT_NE(rig.frame(), 0u);
    EXPECT_EQ(rig.inside(), 0u) << "an outline only";
}

// Takes away one condition at a time while key control stays on: first the knob is active but
// shows a data block, then it shows a float but is not active.
TEST(KeyFocusMarker, NoMarkerOnAnInactiveControlOrAPortKeysCannotChange)
{
    MarkerRig rig;
    rig.preferences->setPreference("AllViews", "KeyControl", "YES", 0, 1, nullptr, false, false);
    ASSERT_TRUE(rig.knob->connectParameterPort(0, rig.vi.getParamInfo(rig.table, false)));
    rig.knob->setFlags(rig.knob->getFlags() & ~AM_ViewControl::kEditMode);
    rig.vm->setActiveControl(rig.knob, 0);
    rig.knob->drawEditDecorations(rig.context);
    EXPECT_FALSE(rig.knob->hasFocusMarker()) << "a data block takes no keys";

    // Connecting the same port again replaces the data block with a parameter that keys can
    // change, so being inactive is the only thing left to hold back the marker.
    ASSERT_TRUE(rig.knob->connectParameterPort(0, rig.vi.getParamInfo(rig.cutoff, false)));
    rig.vm->setActiveControl(nullptr, 0);
    rig.knob->drawEditDecorations(rig.context);
    EXPECT_FALSE(rig.knob->hasFocusMarker()) << "not the active control";
    // The context was not cleared between the draws, so an empty pixel here speaks for both of
    // them.
    EXPECT_EQ(rig.frame(), 0u);
}
} // namespace
