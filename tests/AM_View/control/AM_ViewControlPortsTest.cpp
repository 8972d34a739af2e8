// Ports as the engine and the user reach them: which kinds a port keeps, the info line a
// shown value fills, moving a control tree to another module and the parameters MIDI
// learn may take.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_LabelText.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_ValueToString.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/LogCapture.h"

namespace
{
// Value texts the test can tell apart: the plain one and one per scale.
class TextInterface : public TableInterface
{
public:
    // Reads the value from the table instead of taking one from the caller, so a test can tell the
    // engine's value from the shown one. A nonzero format adds a suffix that none of the expected
    // texts contain.
    ValueString& getParameterDisplay(ValueString& out, std::int32_t p, std::int32_t format) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g%s", fetchParameterValue(p, false), format ? " alt" : "");
        return out = ValueString(text, "", "{value}");
    }
    // Ignores the parameter, so scale 5 gives "scale 5" whatever is shown.
    ValueString& getParameterDisplayEx(ValueString& out, std::int32_t, std::int32_t scale, std::int32_t) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "scale %d", scale);
        return out = ValueString(text, "", "{value}");
    }
};

// The port definitions below pass this array with its length 7, so a kind added here needs that
// count changed too.
constexpr std::int32_t kAllKinds[] = {kParamKind_Int,     kParamKind_Float,    kParamKind_XYAxis,   kParamKind_Meter,
                                      kParamKind_Complex, kParamKind_ParamRef, kParamKind_DataBlock};

// A control whose two ports take parameters of every kind.
struct AnyKindControl : AM_ViewControl
{
    // Static, so the pointer given to declareResources stays valid for as long as controls exist.
    static inline const AM_ViewPortDefinition kPorts[2] = {{0, "Value", 7, kAllKinds}, {1, "Second", 7, kAllKinds}};
    AnyKindControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, 2, kPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
};

struct PortsRig
{
    TextInterface vi;
    // A pointer, because the view manager is created after the constructor body has filled and
    // finished the table.
    AM_ViewMan* viewMan = nullptr;
    AM_ViewControl* root = nullptr;

    // Takes a plain function pointer, so a lambda passed here cannot capture; tests that need case
    // data keep it in static locals.
    explicit PortsRig(void (*addParameters)(TextInterface&))
    {
        addParameters(vi);
        vi.finishTable();
        viewMan = new AM_ViewMan(&vi, nullptr);
        root = new AM_ViewControl(viewMan, {0, 0, 400, 300});
        viewMan->addControl(root, 0);
    }
    // The body runs before vi is destroyed, so the view manager goes first and its interface is
    // still there.
    ~PortsRig() { delete viewMan; }
    // Without a parent the control becomes a child of root. The returned pointer is for use, not
    // for deletion.
    AnyKindControl* add(const char* name, AM_ViewControl* parent = nullptr)
    {
        auto* c = new AnyKindControl(viewMan, {10, 10, 40, 40});
        c->setName(name);
        (parent ? parent : root)->addChildControl(c, 0xFFFFFFFFu, false);
        return c;
    }
    const AM_ParamInfo* parameter(std::int32_t id) { return vi.getParamInfo(id, false); }
};

struct StoreCase
{
    const char* what;
    std::int32_t kind;
    bool stored;
};

class PortStoresByKind : public ::testing::TestWithParam<StoreCase>
{
};

TEST_P(PortStoresByKind, OnlyValueKindsAreCopiedIntoThePortYetEveryChangeRedraws)
{
    // Static so that the lambda below can read it without a capture. It is set anew on each run,
    // since it outlives a single case.
    static std::int32_t kind;
    kind = GetParam().kind;
    PortsRig rig([](TextInterface& vi) { vi.addParameter("P", kind, 0.0f, 10.0f, 0); });
    AnyKindControl* c = rig.add("Knob");
    ASSERT_TRUE(c->connectParameterPort(0, rig.parameter(0)));
    // Lies outside the range 0 to 10, so a port that ignores the new 7 is recognised by its -1.
    c->getPort(0)->value = -1.0f;
    const std::int32_t redraws = c->getRedrawCount();
    const float seven = 7.0f;
    c->setParameterValue(0, &seven);
    EXPECT_EQ(c->getPort(0)->value, GetParam().stored ? 7.0f : -1.0f);
    EXPECT_GT(c->getRedrawCount(), redraws) << "a data block's control shows its new contents too";
}

// Int, Float, XYAxis and ParamRef are stored; Meter, Complex and DataBlock are not. The last
// argument turns what into the test name suffix, so these strings must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PortStoresByKind,
    ::testing::Values(StoreCase{"WholeNumber", kParamKind_Int, true}, StoreCase{"Continuous", kParamKind_Float, true},
                      StoreCase{"Axis", kParamKind_XYAxis, true}, StoreCase{"Reference", kParamKind_ParamRef, true},
                      StoreCase{"EngineOutput", kParamKind_Meter, false}, StoreCase{"Block", kParamKind_Complex, false},
                      StoreCase{"BlockOnRequest", kParamKind_DataBlock, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PortStoresByKind, APortWithoutParameterKeepsWhatItIsGiven)
{
    PortsRig rig([](TextInterface&) {});
    AnyKindControl* c = rig.add("Knob");
    const float three = 3.0f;
    c->setParameterValue(1, &three);
    EXPECT_EQ(c->getPort(1)->value, 3.0f);
}

// ShowCase refers to these parameters by index, 0 to 3. Cutoff has no scales, Pitch has two, and
// Table and Mute must show nothing: the first by its kind, the second by its flag.
void showParameters(TextInterface& vi)
{
    vi.addParameter("Cutoff", kParamKind_Float, 0.0f, 10.0f, 0);
    const std::int32_t scaled = vi.addParameter("Pitch", kParamKind_Float, 0.0f, 10.0f, 0);
    vi.parameter(scaled).numDisplayVariants = 2;
    // The first variant is the one shown, hence "scale 5" in the expected texts; the second is
    // passed over.
    vi.parameter(scaled).displayVariants[0] = 5;
    vi.parameter(scaled).displayVariants[1] = 2;
    vi.addParameter("Table", kParamKind_Complex, 0.0f, 4.0f, 0);
    vi.addParameter("Mute", kParamKind_Int, 0.0f, 1.0f, 0, 0x800);
    vi.values[0] = 2.5f;
    vi.values[1] = 4.0f;
}

struct ShowCase
{
    const char* what;
    std::int32_t parameter;
    std::int32_t form; // the "Parameter Values" preference as the view manager keeps it
    // Null means that the info line must stay as it was.
    const char* valueText;
    const char* secondaryText;
};

class ShowParameterValue : public ::testing::TestWithParam<ShowCase>
{
};

// Form 0 gives the value text, form 1 adds the first scale as secondary text, and form 2 shows the
// scale in place of the value, falling back to the value when there are no scales.
TEST_P(ShowParameterValue, FillsInfoLineZeroInThePreferredForm)
{
    const ShowCase& k = GetParam();
    PortsRig rig(showParameters);
    AnyKindControl* c = rig.add("Knob");
    ASSERT_TRUE(c->connectParameterPort(0, rig.parameter(k.parameter)));
    rig.viewMan->setParameterValuesPreference(k.form);
    AM_InfoLine* line = rig.viewMan->getInfoLine(0);
    // A marker that survives if showParameterValue writes nothing.
    line->setNameText("before");
    line->setValueText("before");
    // Differs from the 2.5 and 4 in the table, as the expected texts come from the interface,
    // which reads its own values.
    const float value = 1.0f;
    c->showParameterValue(0, &value);
    if (!k.valueText)
    {
        EXPECT_STREQ(line->nameText, "before") << "nothing shown";
        return;
    }
    EXPECT_STREQ(line->nameText, rig.parameter(k.parameter)->longName);
    EXPECT_EQ(line->module, 0);
    EXPECT_EQ(line->owner, c);
    EXPECT_STREQ(line->valueText, k.valueText);
    EXPECT_STREQ(line->secondaryText, k.secondaryText);
}

INSTANTIATE_TEST_SUITE_P(Forms, ShowParameterValue,
                         ::testing::Values(ShowCase{"PlainValueText", 0, 0, "2.5", ""},
                                           ShowCase{"ScaledAndRaw", 1, 1, "4", "scale 5"},
                                           ShowCase{"ScaledOnly", 1, 2, "scale 5", ""},
                                           ShowCase{"ScaledOnlyWithoutScalesShowsTheValue", 0, 2, "2.5", ""},
                                           ShowCase{"ValueTextAloneIgnoresScales", 1, 0, "4", ""},
                                           ShowCase{"ABlockHasNoValueText", 2, 0, nullptr, nullptr},
                                           ShowCase{"FlaggedWithoutValueText", 3, 0, nullptr, nullptr}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ShowParameterValueOther, AConverterMakesTheTextAndAPendingPresetTakeOverShowsNothing)
{
    struct Tenfold : AM_ValueToString::Converter
    {
        // Works from the value it is handed and the module's short name: 1.5 in module FX becomes
        // "FX 15".
        AM_ValueToString::ValueString& convertParam(AM_ValueToString::ValueString& out,
                                                    const AM_ValueToString::ParameterProvider& provider,
                                                    const AM_ValueToString::ParamRecord* record,
                                                    const AM_ValueToString::ParamValue& value,
                                                    std::uint32_t) const override
        {
            char text[48];
            const auto module = provider.moduleShortName(record->moduleIndex);
            std::snprintf(text, sizeof text, "%s %g", module ? module->c_str() : "?",
                          AM_ValueToString::paramValueToFloat(value) * 10.0f);
            return out = AM_ValueToString::ValueString(text, "", "{value}");
        }
    } tenfold;
    // Created after tenfold and so destroyed before it, which keeps the converter alive while the
    // port points to it.
    PortsRig rig(showParameters);
    AnyKindControl* c = rig.add("Knob");
    ASSERT_TRUE(c->connectParameterPort(0, rig.parameter(0)));
    c->getPort(0)->converter = &tenfold;
    // The table holds 2.5, which would give "FX 25".
    const float value = 1.5f;
    c->showParameterValue(0, &value);
    EXPECT_STREQ(rig.viewMan->getInfoLine(0)->valueText, "FX 15") << "the shown value, not the engine's";

    rig.viewMan->getInfoLine(0)->setValueText("kept");
    // From here on showParameterValue must leave the info line alone, even though port and value
    // are the same as before.
    rig.viewMan->setPluginNotification();
    c->showParameterValue(0, &value);
    EXPECT_STREQ(rig.viewMan->getInfoLine(0)->valueText, "kept");
}

// Cutoff exists in both modules, as parameters 0 and 2, but Drive in the first one alone, as
// parameter 1. The value 0.75 marks the second Cutoff.
void twoModules(TextInterface& vi)
{
    vi.addParameter("Cutoff", kParamKind_Float, 0.0f, 1.0f, 0);
    vi.addParameter("Drive", kParamKind_Float, 0.0f, 1.0f, 0);
    vi.addModule("FX2");
    const std::int32_t other = vi.addParameter("Cutoff", kParamKind_Float, 0.0f, 1.0f, 0);
    vi.values[other] = 0.75f;
}

// The tree is root with the children Pane, Next and Later, and Inner inside Pane.
TEST(ReassignModule, PortsMoveToTheSameNameInTheOtherModuleThroughTheTree)
{
    PortsRig rig(twoModules);
    AnyKindControl* pane = rig.add("Pane");
    AnyKindControl* inner = rig.add("Inner", pane);
    AnyKindControl* next = rig.add("Next");
    AnyKindControl* later = rig.add("Later");
    for (AnyKindControl* c : {pane, inner, next, later})
        ASSERT_TRUE(c->connectParameterPort(0, rig.parameter(0)));
    ASSERT_TRUE(pane->connectParameterPort(1, rig.parameter(1)));

    TestLogCapture log;
    testing::internal::CaptureStdout();
    pane->reassignModule(1, false);
    // Ends the capture started above, so the pair encloses just the one call.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the host's console stays quiet";
    EXPECT_EQ(pane->getPort(0)->parameter, 2);
    EXPECT_EQ(pane->getPort(0)->value, 0.75f) << "the new parameter's value arrives";
    EXPECT_EQ(pane->getPort(1)->parameter, 1) << "no Drive in FX2: the port stays";
    EXPECT_EQ(inner->getPort(0)->parameter, 2) << "children follow";
    EXPECT_EQ(next->getPort(0)->parameter, 0) << "siblings only when asked";
    EXPECT_EQ(TestLogCapture::countEqual("Pane port 0 reassigned to FX2:Cutoff"), 1);

    // With true the siblings are included, so Later moves without a call of its own.
    next->reassignModule(1, true);
    EXPECT_EQ(next->getPort(0)->parameter, 2);
    EXPECT_EQ(later->getPort(0)->parameter, 2);
}

// The name label a control carries as its first child.
struct NameLabel : AM_ViewControl, AM_View_LabelText
{
    using AM_ViewControl::AM_ViewControl;
    // Starts with a text that no parameter has, so a label that was not written to is noticed.
    std::string text = "none";
    const char* getText() const override { return text.c_str(); }
    // A std::string cannot be assigned from a null pointer, so null becomes an empty text.
    void setShortText(const char* value) override { text = value ? value : ""; }
    void setParentLabel(bool) override {}
};

void threeParameters(TextInterface& vi)
{
    vi.addParameter("Cutoff", kParamKind_Float, 0.0f, 1.0f, 0);
    vi.addParameter("Drive", kParamKind_Float, 0.0f, 1.0f, 0);
    vi.addParameter("Level", kParamKind_Float, 0.0f, 1.0f, 0);
}

// The label names the parameter of the lowest connected port: a port connected below
// another one takes the label over, one connected above it leaves the label alone.
TEST(PortLabel, TheLowestConnectedPortNamesTheControl)
{
    // label is the text expected right after this step, so intermediate states are checked as well
    // as the last one.
    struct Step
    {
        std::int32_t port;
        std::int32_t parameter; // -1 disconnects
        const char* label;
    };
    // In the last case, disconnecting port 0 leaves "Cutoff" on the label; port 1 is then the
    // lowest connected port, and connecting it writes "Level".
    const struct
    {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"OnlyTheSecondPort", {{1, 1, "Drive"}}},
        {"FirstPortAfterTheSecond", {{1, 1, "Drive"}, {0, 0, "Cutoff"}}},
        {"SecondPortAfterTheFirst", {{0, 0, "Cutoff"}, {1, 1, "Cutoff"}}},
        {"SecondPortAgainAfterTheFirstWent", {{0, 0, "Cutoff"}, {0, -1, "Cutoff"}, {1, 2, "Level"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PortsRig rig(threeParameters);
        AnyKindControl* control = rig.add("Control");
        // In place before the steps run, because the text is expected to change as ports are
        // connected.
        auto* label = new NameLabel(rig.viewMan, {10, 10, 40, 10});
        control->addChildControl(label, 0xFFFFFFFFu, false);
        for (const Step& s : c.steps)
        {
            // A null parameter disconnects the port and still counts as success.
            ASSERT_TRUE(control->connectParameterPort(s.port, s.parameter < 0 ? nullptr
                                                                              : rig.parameter(s.parameter)));
            EXPECT_EQ(label->text, s.label) << "port " << s.port;
        }
    }
}

// The minimum is 0 in the test below, so maximum alone decides whether the range is empty.
struct LearnCase
{
    const char* what;
    std::int32_t kind;
    float maximum;
    std::uint32_t flags;
    bool learnable;
};

class LearnableParameters : public ::testing::TestWithParam<LearnCase>
{
};

TEST_P(LearnableParameters, KindsFlagsAndRangeDecide)
{
    static LearnCase k;
    k = GetParam();
    PortsRig rig([](TextInterface& vi) { vi.addParameter("P", k.kind, 0.0f, k.maximum, k.flags); });
    AnyKindControl* c = rig.add("Knob");
    ASSERT_TRUE(c->connectParameterPort(0, rig.parameter(0)));
    std::vector<const AM_ParamInfo*> list;
    c->collectLearnableParameters(list);
    EXPECT_EQ(list.size(), k.learnable ? 1u : 0u);
}

// Int and Float pass when no excluding flag is set and the range is not empty. EmptyRange runs
// from 0 to 0, and the three flagged cases use a Float that would otherwise pass.
INSTANTIATE_TEST_SUITE_P(Cases, LearnableParameters,
                         ::testing::Values(LearnCase{"Continuous", kParamKind_Float, 1.0f, 0, true},
                                           LearnCase{"WholeNumber", kParamKind_Int, 4.0f, 0, true},
                                           LearnCase{"EngineOutput", kParamKind_Meter, 1.0f, 0, false},
                                           LearnCase{"Block", kParamKind_Complex, 4.0f, 0, false},
                                           LearnCase{"Reference", kParamKind_ParamRef, 9.0f, 0, false},
                                           LearnCase{"DisplayOnly", kParamKind_Float, 1.0f, kParam_DisplayOnly, false},
                                           LearnCase{"Hidden", kParamKind_Float, 1.0f, kParam_Hidden, false},
                                           LearnCase{"NoMidiLearn", kParamKind_Float, 1.0f, kParam_NoMidiLearn, false},
                                           LearnCase{"EmptyRange", kParamKind_Float, 0.0f, 0, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(LearnableParametersTwice, AParameterOnTwoPortsComesTwiceAndEmptyPortsNever)
{
    PortsRig rig([](TextInterface& vi) { vi.addParameter("P", kParamKind_Float, 0.0f, 1.0f, 0); });
    AnyKindControl* c = rig.add("Knob");
    std::vector<const AM_ParamInfo*> list;
    // No port is connected yet, and the list stays empty rather than receiving null entries.
    c->collectLearnableParameters(list);
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(c->connectParameterPort(0, rig.parameter(0)));
    ASSERT_TRUE(c->connectParameterPort(1, rig.parameter(0)));
    c->collectLearnableParameters(list);
    // Duplicates are kept: both ports add the same record, so a caller that wants distinct
    // parameters has to filter.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], list[1]);
}
} // namespace
