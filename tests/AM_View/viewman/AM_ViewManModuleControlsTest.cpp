/*
 * Tests how the view manager lays out controls for one module's parameters, using three small
 * control classes registered as "Knob", "Button On-Off" and "Display". Each test builds a
 * LayoutEditor, calls createControlsForModule on its pane for the "VCF" module, then walks the
 * pane's child list to check what was made. The checks cover parameter binding, control type, row
 * geometry, a type that was never registered, and the prototype chain between knobs. Log messages
 * are captured only around the layout call, so their counts belong to that call alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "AM_View/ViewInterfaceRig.h"
#include "support/LogCapture.h"

namespace
{
const std::int32_t kContinuous[] = {kParamKind_Float, kParamKind_XYAxis};
const std::int32_t kWhole[] = {kParamKind_Int};
// The third field is the length of the kinds array after it and must change together with that
// array.
const AM_ViewPortDefinition kKnobPorts[] = {{0, "Knob Value", 2, kContinuous}};
const AM_ViewPortDefinition kWholePorts[] = {{0, "Value", 1, kWhole}};
const AM_Name32 kFace[] = {AM_Name32("Face")};

// A control class of the layout: its record, its size and the kinds its port takes.
template <int Id> class LayoutControl : public AM_ViewControl
{
public:
    LayoutControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        // Only Id 0 gets the knob port; both other classes share the whole-number port, so they
        // differ just in their record.
        declareResources(0, 1, Id == 0 ? kKnobPorts : kWholePorts, 0, nullptr, 1, kFace, 0, nullptr, false);
    }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    static AM_ViewControl* make(AM_ViewMan* vm, const AM_Rect& r) { return new LayoutControl(vm, r); }
    static AM_ControlTypeEntry record;
};

// The name is cut to fit the record's fixed buffer and stays terminated; fields not set here
// remain zero.
AM_ControlTypeEntry makeRecord(const char* name, float w, float h, AM_ControlTypeEntry::Factory f)
{
    AM_ControlTypeEntry e{};
    std::snprintf(e.typeName, sizeof e.typeName, "%s", name);
    e.defaultWidth = w;
    e.defaultHeight = h;
    e.factory = f;
    return e;
}
// The record holds the factory of its own class, and getTypeName returns this same object, so a
// control can be traced back to the type that was registered.
template <> AM_ControlTypeEntry LayoutControl<0>::record = makeRecord("Knob", 60, 70, &LayoutControl<0>::make);
template <> AM_ControlTypeEntry LayoutControl<1>::record = makeRecord("Button On-Off", 40, 20, &LayoutControl<1>::make);
template <> AM_ControlTypeEntry LayoutControl<2>::record = makeRecord("Display", 80, 16, &LayoutControl<2>::make);

// Control types are registered in the constructor, before a test can ask for a layout. Passing
// false leaves "Display" unregistered while the other two stay available.
struct LayoutEditor : EditorOverEngine
{
    AM_ViewControl* pane = nullptr;

    explicit LayoutEditor(bool withDisplay)
    {
        AM_View_ControlsRegistrar* registrar = viewMan.getRegistrar();
        registrar->registerControlType(LayoutControl<0>::record, 1, 0);
        registrar->registerControlType(LayoutControl<1>::record, 1, 0);
        if (withDisplay) registrar->registerControlType(LayoutControl<2>::record, 1, 0);
        // With a margin of 12, these bounds give rows that start at x 112, y 62 and may reach x
        // 388.
        pane = new AM_ViewControl(&viewMan, {100, 50, 300, 400});
        viewMan.addControl(pane, 0);
    }
    // Keeps the sibling order of the pane, which the tests read as the order of creation.
    std::vector<AM_ViewControl*> children() const
    {
        std::vector<AM_ViewControl*> list;
        for (AM_ViewControl* c = pane->firstChildControl(); c; c = c->nextControl())
            list.push_back(c);
        return list;
    }
    // The name must be a module the interface knows, since the lookup result is dereferenced
    // directly.
    std::int32_t moduleOf(const char* name) { return viewInterface.findModuleInfo(name)->moduleIndex; }
};
} // namespace

TEST(ViewManModuleControls, EveryShownParameterOfTheModuleGetsAConnectedControlInRows)
{
    LayoutEditor editor(true);
    const std::int32_t module = editor.moduleOf("VCF");
    TestLogCapture log;
    editor.viewMan.createControlsForModule(editor.pane, module);
    const std::vector<AM_ViewControl*> made = editor.children();
    ASSERT_FALSE(made.empty());
    // One such line is expected per parameter of the whole interface, not just per parameter of
    // the module.
    EXPECT_EQ(log.countContaining("ParamID "), editor.viewInterface.getNumParameters());

    std::vector<std::int32_t> connected;
    for (AM_ViewControl* c : made)
    {
        const AM_ParameterPort* port = c->getPort(0);
        // Fatal checks come first because the lines below dereference the port and look up its
        // parameter.
        ASSERT_NE(port, nullptr);
        ASSERT_GE(port->parameter, 0) << c->getName();
        const AM_ParamInfo* info = editor.viewInterface.getParamInfo(port->parameter, false);
        EXPECT_EQ(info->ownerIndex, module);
        EXPECT_EQ(info->flags & (kParam_Internal | kParam_Hidden), 0u);
        EXPECT_FLOAT_EQ(port->value, editor.viewInterface.getParameterValue(port->parameter, false));
        EXPECT_TRUE(c->isEditMode());
        EXPECT_TRUE(c->isVisible(false));
        connected.push_back(port->parameter);
        // The kind of control follows the kind of parameter.
        const std::string type = c->getTypeName()->typeName;
        if (info->kind == kParamKind_Int)
            EXPECT_TRUE(type == "Button On-Off" || type == "Display") << type;
        else
            EXPECT_EQ(type, "Knob");
    }
    // Parameters appear in their order, each once.
    EXPECT_TRUE(std::is_sorted(connected.begin(), connected.end()));
    // Sorted order still allows equal neighbours: 3, 5, 5 passes the check above but fails here.
    EXPECT_EQ(std::adjacent_find(connected.begin(), connected.end()), connected.end());

    // Rows start at the margin, stay inside the pane's width and never overlap.
    const AM_Rect area = editor.pane->getBounds();
    EXPECT_FLOAT_EQ(made[0]->getBounds().x, area.x + 12);
    EXPECT_FLOAT_EQ(made[0]->getBounds().y, area.y + 12);
    for (std::size_t i = 0; i < made.size(); ++i)
    {
        const AM_Rect& r = made[i]->getBounds();
        // Four knobs 60 wide fill a row exactly: they start at 112, 184, 256 and 328, and the last
        // ends at 388.
        EXPECT_LE(r.x + r.width, area.x + area.width - 12) << i;
        if (i == 0) continue;
        const AM_Rect& p = made[i - 1]->getBounds();
        // An equal y marks the same row, so controls of different heights must share their top
        // edge.
        if (r.y == p.y)
            EXPECT_FLOAT_EQ(r.x, p.x + p.width + 12) << i;
        else
        {
            EXPECT_FLOAT_EQ(r.x, area.x + 12) << i;
            // The gap is measured from the last control of the previous row: after a knob 70 high
            // at y 62, the next row starts at 156 or lower.
            EXPECT_GE(r.y, p.y + p.height + 24) << i;
        }
    }
}

TEST(ViewManModuleControls, AMissingControlTypeSkipsItsParametersOnly)
{
    LayoutEditor editor(false);
    const std::int32_t module = editor.moduleOf("VCF");
    std::int32_t displays = 0;
    for (std::int32_t p = 0; p < editor.viewInterface.getNumParameters(); ++p)
    {
        const AM_ParamInfo* info = editor.viewInterface.getParamInfo(p, false);
        if (info->ownerIndex != module || (info->flags & (kParam_Internal | kParam_Hidden)) || info->kind != kParamKind_Int) continue;
        AM_View_Interface::ValueString text;
        editor.viewInterface.getParameterDisplayForValue(text, p, 1.0f, 0);
        // A button needs both the range 0 to 1 and the text "On" at 1. A range of 0 to 3, or a 0
        // to 1 parameter with another text at 1, counts as a display.
        if (!(info->minValue == 0 && info->maxValue == 1 && text.text() == "On")) ++displays;
    }
    // With no displays expected, the test would pass without exercising the missing type.
    if (displays == 0) GTEST_SKIP() << "the module shows no whole-number displays";
    TestLogCapture log;
    editor.viewMan.createControlsForModule(editor.pane, module);
    EXPECT_EQ(log.countEqual("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: Display"), displays);
    for (AM_ViewControl* c : editor.children())
        EXPECT_STRNE(c->getTypeName()->typeName, "Display");
}

TEST(ViewManModuleControls, LaterControlsOfAKindAreClonesOfTheOneBeforeAndBindTheirOwnParameter)
{
    LayoutEditor editor(true);
    // A cloning mode left over from the skin editor must not bind the layout's clones.
    editor.viewMan.setCloningMode(1);
    editor.viewMan.createControlsForModule(editor.pane, editor.moduleOf("VCF"));
    const std::vector<AM_ViewControl*> made = editor.children();
    AM_ViewControl* previousKnob = nullptr;
    std::int32_t knobs = 0;
    for (AM_ViewControl* c : made)
    {
        if (std::string(c->getTypeName()->typeName) != "Knob") continue;
        ++knobs;
        // The first knob is compared with null, so it must have no prototype.
        EXPECT_EQ(c->getPrototype(), previousKnob) << "each clones the knob before it";
        previousKnob = c;
        // The engine's changes reach the control through its own parameter only.
        const std::int32_t own = c->getPort(0)->parameter;
        // The last parameter has no successor, and only a Float neighbour is used for the probe.
        const AM_ParamInfo* next = editor.viewInterface.getParamInfo(own + 1, false);
        if (!next || next->kindLow() != kParamKind_Float) continue;
        const float before = c->getPort(0)->value;
        // When the range is a single value, a step above it is used instead of the maximum.
        const float other = next->minValue != next->maxValue ? next->maxValue : next->minValue + 1.0f;
        editor.viewInterface.extern_setParameter(own + 1, &other, false, false);
        EXPECT_FLOAT_EQ(c->getPort(0)->value, before) << c->getName();
    }
    // A single knob can't show cloning, so the result is reported as skipped.
    if (knobs < 2) GTEST_SKIP() << "the module shows fewer than two knobs";
}
