// What every control class shares: the record skins and the create-control menu read (its
// type name, size, label placement and menu group), the factory behind it, the record the
// registry holds for it and the name a new control of it gets.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/effects/AM_ViewPrimitive.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/editor/AM_View_EditMenus.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/editor/AM_View_Palette.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/editor/AM_View_ShapeView.h"
#include "AM_View/panes/AM_View_Surface.h"
#include "AM_View/modulation/ModMatrix_Complete_Undo.h"
#include "AM_View/Controls/skin/AM_CompositeView.h"
#include "AM_View/Controls/skin/AM_Edit_Cursors.h"
#include "AM_View/Controls/files/AM_FilePad.h"
#include "AM_View/Controls/files/AM_View_WavetableSelector.h"
#include "AM_View/Controls/AM_KeyFocusVisualizer.h"
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/eq/AM_SplineEQ_View.h"
#include "AM_View/Controls/curves/AM_SplineWaveEditor.h"
#include "AM_View/Controls/curves/AM_UnorderedSplineEditor.h"
#include "AM_View/Controls/skin/AM_ViewGraphicControl.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/values/AM_View_ControlLink.h"
#include "AM_View/Controls/values/AM_View_DPad.h"
#include "AM_View/Controls/displays/AM_View_DataGraph.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/eq/AM_View_EQ6_View.h"
#include "AM_View/Controls/eq/AM_View_EQView.h"
#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"
#include "AM_View/Controls/values/AM_View_EncoderRGB.h"
#include "AM_View/Controls/values/AM_View_FaderBox.h"
#include "AM_View/Controls/buttons/AM_View_GSwitch.h"
#include "AM_View/Controls/eq/AM_View_GenericEQ_View.h"
#include "AM_View/Controls/curves/AM_View_GenericStep.h"
#include "AM_View/Controls/displays/AM_View_GraphicsPlotter.h"
#include "AM_View/Controls/layout/AM_View_Groups.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/buttons/AM_View_Hotspot.h"
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"
#include "AM_View/Controls/values/AM_View_Keyboard.h"
#include "AM_View/Controls/values/AM_View_KeyboardV2.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/values/AM_View_KnobInt.h"
#include "AM_View/Controls/modulation/AM_View_KnobModCompanion.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/Controls/values/AM_View_MetaRange.h"
#include "AM_View/Controls/values/AM_View_MetaXY.h"
#include "AM_View/Controls/displays/AM_View_Meter.h"
#include "AM_View/Controls/tables/AM_View_MidiLearnPane.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/AM_View_ModGraphView.h"
#include "AM_View/Controls/modulation/AM_View_ModMatrixRack.h"
#include "AM_View/Controls/presets/AM_View_ModuleSelector.h"
#include "AM_View/Controls/displays/AM_View_MultiDataGraph.h"
#include "AM_View/Controls/values/AM_View_MultiKnob.h"
#include "AM_View/Controls/curves/AM_View_MultiOrder.h"
#include "AM_View/Controls/curves/AM_View_MultiStage.h"
#include "AM_View/Controls/values/AM_View_MultiXY.h"
#include "AM_View/Controls/curves/AM_View_Multipoint.h"
#include "AM_View/Controls/skin/AM_View_NodeView.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "AM_View/Controls/presets/AM_View_PresetBrowser.h"
#include "AM_View/Controls/presets/AM_View_PresetInspector.h"
#include "AM_View/Controls/presets/AM_View_PresetManager.h"
#include "AM_View/Controls/presets/AM_View_PresetSaver.h"
#include "AM_View/Controls/presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/presets/AM_View_PresetTagger.h"
#include "AM_View/Controls/layout/AM_View_Rack.h"
#include "AM_View/Controls/buttons/AM_View_Radio.h"
#include "AM_View/Controls/values/AM_View_RadiusDial.h"
#include "AM_View/Controls/values/AM_View_RangeSlider.h"
#include "AM_View/Controls/values/AM_View_Rec_Knob.h"
#include "AM_View/Controls/curves/AM_View_Scale4.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/curves/AM_View_SegmentEnvelope.h"
#include "AM_View/Controls/buttons/AM_View_SegmentSelector.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/Controls/values/AM_View_SnapshotDial.h"
#include "AM_View/Controls/displays/AM_View_SoundShape.h"
#include "AM_View/Controls/layout/AM_View_StackedRack.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/Controls/displays/AM_View_Sticker.h"
#include "AM_View/Controls/presets/AM_View_TagFilter.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "AM_View/Controls/skin/AM_View_TreeGraph.h"
#include "AM_View/Controls/curves/AM_View_UnoSplineSelect.h"
#include "AM_View/Controls/text/AM_View_ValueDisplay.h"
#include "AM_View/Controls/modulation/AM_View_Wires.h"
#include "AM_View/Controls/values/AM_View_XY.h"

namespace
{
// The values each class has always registered with; skins and stored setups rely on them.
struct RegisteredClass
{
    // The key the registrar looks a class up by, and the type a skin's text gives for it.
    const char* typeName;
    // The default size in the class's record. A control made with explicit bounds takes those
    // instead.
    float width;
    float height;
    // Compared as a whole 16-bit value. The entries write it in several ways: 0x17 << 8, 0x1700
    // and 23 << 8 are all the same number, 5888.
    std::uint16_t labelPlacement;
    // The number of the menu group. Classes may share one, as the racks do with 5.
    std::int32_t category;
    const char* nameStem; // null where the class leaves the name to its owner
};

// The entry for a class without a specialization: null names and zero sizes. Such a class still
// compiles when listed below, but its record test fails on the type name, while its naming test is
// skipped because the stem is null.
template <class T>
constexpr RegisteredClass kRegistered{};

// The null stem makes the naming test skip this class; the other three tests still run for it.
template <>
constexpr RegisteredClass kRegistered<AM_View_EditMenus>{"EditMenus", 64.0f, 12.0f, 0x11 << 8, 1, nullptr};
template <>
constexpr RegisteredClass kRegistered<AM_View_Grid>{"Grid", 200.0f, 100.0f, 0x17 << 8, 0, "Grid"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Palette>{"Palette", 24.0f, 103.0f, 0x17 << 8, 1, "Palette"};
// Two further type names create this class with the same size but in group 6; they are checked in
// variantCases().
template <>
constexpr RegisteredClass kRegistered<AM_View_Pane>{"Pane", 200.0f, 200.0f, 0, 2, nullptr};
// The type name and the name stem differ: skins say ShapeEditView, while a new control is called
// ShapeView and a number.
template <>
constexpr RegisteredClass kRegistered<AM_View_ShapeView>{"ShapeEditView", 300.0f, 100.0f,
                                                         0x1700,          7,      "ShapeView"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Surface>{"Surface", 32.0f, 32.0f, 0, 7, nullptr};
// The effect controls are made at one size and named after their type.
constexpr RegisteredClass effectClass(const char* typeName, std::uint16_t labelPlacement = 0)
{
    // One string serves as type name and as name stem, so for these classes the two cannot drift
    // apart.
    return {typeName, 128.0f, 32.0f, labelPlacement, 0, typeName};
}
// The one effect control that passes a label placement; the others take the default of 0.
template <>
constexpr RegisteredClass kRegistered<AM_ViewPrimitive> = effectClass("ViewPrimitive", 0x17 << 8);
template <>
constexpr RegisteredClass kRegistered<AM_ViewLight> = effectClass("ViewLight");
template <>
constexpr RegisteredClass kRegistered<AM_View_StandardFilter> = effectClass("StandardFilter");
template <>
constexpr RegisteredClass kRegistered<AM_View_BumpFilter> = effectClass("BumpFilter");
template <>
constexpr RegisteredClass kRegistered<AM_View_Shadow> = effectClass("Shadow");
template <>
constexpr RegisteredClass kRegistered<AM_View_PNoise> = effectClass("PNoise");
template <>
constexpr RegisteredClass kRegistered<AM_CompositeView>{"CompositeView", 128.0f, 128.0f, 0, 7,
                                                        "CompositeView"};
// The control is a class nested in AM_Edit_Cursors, with its own record and its own type name, as
// is the ListView below.
template <>
constexpr RegisteredClass kRegistered<AM_Edit_Cursors::DetailView>{
    "CursorsDetailView", 24.0f, 24.0f, 0x17 << 8, 0, "CursorsDetailView"};
template <>
constexpr RegisteredClass kRegistered<AM_Edit_Cursors::ListView>{"CursorsListView", 24.0f, 24.0f,
                                                                 0x17 << 8,         0,     "CursorsListView"};
template <>
constexpr RegisteredClass kRegistered<AM_FilePad>{"FilePad", 64.0f, 64.0f, 0x17 << 8, 0, "FilePad"};
// Here the type name is the shorter one: a skin writes KeyFocusViz, and a new control gets a name
// such as KeyFocusVisualizer 2.
template <>
constexpr RegisteredClass kRegistered<AM_KeyFocusVisualizer>{"KeyFocusViz", 64.0f, 64.0f,
                                                             0x17 << 8,     0,     "KeyFocusVisualizer"};
template <>
constexpr RegisteredClass kRegistered<AM_Layout::LineFlow>{"Layout-LineFlow", 100.0f, 100.0f, 0, 0,
                                                           "Layout-LineFlow"};
template <>
constexpr RegisteredClass kRegistered<AM_Layout::Stack>{"Layout-Stack", 100.0f, 100.0f, 0, 0, "Layout-Stack"};
// Much smaller than the other two layout classes, 10 by 10 against 100 by 100.
template <>
constexpr RegisteredClass kRegistered<AM_Layout::Spacer>{"Layout-Spacer", 10.0f, 10.0f, 0, 0,
                                                         "Layout-Spacer"};
// The words of the type name and of the stem stand in a different order, SplineEQ_View against
// EQ_Spline_View, so neither can be derived from the other.
template <>
constexpr RegisteredClass kRegistered<AM_View_SplineEQ>{"SplineEQ_View", 221.0f, 117.0f,
                                                        0x17 << 8,       0,      "EQ_Spline_View"};
template <>
constexpr RegisteredClass kRegistered<AM_SplineWaveEditor>{"SplineWave", 256.0f, 64.0f,
                                                           0x11 << 8,    0,      "SplineWave"};
// Shares its stem with AM_SplineWaveEditor, so the name of a new control does not tell the two
// classes apart; the type name does. The 17 is decimal and equals the 0x11 of that entry, so both
// placements are 4352.
template <>
constexpr RegisteredClass kRegistered<AM_UnorderedSplineEditor>{"ZizAvarezAzir", 256.0f, 64.0f,
                                                                17 << 8,         0,      "SplineWave"};
template <>
constexpr RegisteredClass kRegistered<AM_ViewGraphicControl>{"GraphicControl", 128.0f, 128.0f,
                                                             0x1700,           7,      "GraphicControl"};
// The stem contains a space itself, so the naming test compares the complete stem instead of
// cutting the name at its first space.
template <>
constexpr RegisteredClass kRegistered<AM_View_Button>{"Button On-Off", 26.0f, 12.0f,
                                                      0x17 << 8,       0,     "Button On-Off"};
template <>
constexpr RegisteredClass kRegistered<AM_View_ControlLink>{"ControlLink", 28.0f, 28.0f,
                                                           0x17 << 8,     1,     "ControlLink"};
template <>
constexpr RegisteredClass kRegistered<AM_View_DPad::Control>{"DPad", 64.0f, 64.0f, 0x11 << 8, 0, "DPad"};
template <>
constexpr RegisteredClass kRegistered<AM_View_DataGraph>{"DataGraph", 128.0f, 128.0f,
                                                         0x17 << 8,   0,      "DataGraph"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Display>{"Display", 64.0f, 12.0f, 0x11 << 8, 0, "Display"};
template <>
constexpr RegisteredClass kRegistered<AM_View_EQ6_View>{"EQ6_View", 221.0f, 117.0f, 0x17 << 8, 0, "EQ6_View"};
template <>
constexpr RegisteredClass kRegistered<AM_View_EQView>{"EQView", 221.0f, 117.0f, 0x17 << 8, 0, "EQView"};
template <>
constexpr RegisteredClass kRegistered<AM_View_EffectDisplay>{"EffectDisplay", 167.0f, 167.0f,
                                                             0x17 << 8,       0,      "EffectDisplay"};
template <>
constexpr RegisteredClass kRegistered<AM_View_EncoderRGB>{"EncoderRGB", 64.0f, 64.0f,
                                                          0x17 << 8,    0,     "EncoderRGB"};
// The type name ends in a number that the class name lacks, and with a null stem no name is
// checked.
template <>
constexpr RegisteredClass kRegistered<AM_View_FaderBox>{"FaderBox16", 161.0f, 103.0f, 0x17 << 8, 0, nullptr};
template <>
constexpr RegisteredClass kRegistered<AM_View_GSwitch>{"GSwitch", 16.0f, 16.0f, 0x11 << 8, 0, "GSwitch"};
// The size comes from the class's own constants, so a changed design size needs no edit here; the
// test then shows that the record uses those constants. As with the spline view, the stem is not
// the type name.
template <>
constexpr RegisteredClass kRegistered<AM_View_GenericEQ_View>{"GenericEQ_View",
                                                              AM_View_GenericEQ_View::kDesignWidth,
                                                              AM_View_GenericEQ_View::kDesignHeight,
                                                              0x17 << 8,
                                                              0,
                                                              "EQ_Generic_View"};
template <>
constexpr RegisteredClass kRegistered<AM_View_GenericStep>{"GenericStep", 132.0f, 68.0f,
                                                           0x17 << 8,     0,      "GenericStep"};
// Registered as GraphicsScene, which is also the stem; the class name appears in neither.
template <>
constexpr RegisteredClass kRegistered<AM_View_GraphicsPlotter>{"GraphicsScene", 100.0f, 103.0f,
                                                               0x17 << 8,       0,      "GraphicsScene"};
// Another class without a stem, so its naming test is skipped.
template <>
constexpr RegisteredClass kRegistered<AM_View_Groups::Control>{"Groups",  200.0f, 100.0f,
                                                               0x17 << 8, 0,      nullptr};
template <>
constexpr RegisteredClass kRegistered<AM_View_Header>{"Header", 64.0f, 12.0f, 0, 0, "Header"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Hotspot>{"Hotspot", 24.0f, 24.0f, 0x17 << 8, 0, "Hotspot"};
template <>
constexpr RegisteredClass kRegistered<AM_View_InfoDisplay>{"InfoDisplay", 200.0f, 24.0f, 0, 0, "InfoDisplay"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Keyboard>{"Keyboard", 720.0f, 108.0f, 0x17 << 8, 0, "Keyboard"};
template <>
constexpr RegisteredClass kRegistered<AM_View_KeyboardV2>{"KeyboardV2", 720.0f, 108.0f,
                                                          0x17 << 8,    0,      "KeyboardV2"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Knob>{"Knob", 48.0f, 48.0f, 0x17 << 8, 0, "Knob"};
// Type name and stem are both Rotary Switch, and the space has to match in both.
template <>
constexpr RegisteredClass kRegistered<AM_View_KnobInt>{"Rotary Switch", 28.0f, 28.0f,
                                                       0x17 << 8,       0,     "Rotary Switch"};
template <>
constexpr RegisteredClass kRegistered<AM_View_KnobModCompanion::Control>{
    "KnobModCompanion", 109.0f, 28.0f, 0x17 << 8, 0, "KnobModCompanion"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Label>{"Label", 64.0f, 12.0f, 0, 0, "Label"};
template <>
constexpr RegisteredClass kRegistered<AM_View_LayerSelector>{"LayerSelector", 200.0f, 16.0f, 0, 0,
                                                             "LayerSelector"};
template <>
constexpr RegisteredClass kRegistered<AM_View_MetaRange>{"MetaRange", 167.0f, 167.0f,
                                                         0x17 << 8,   0,      "MetaRange"};
template <>
constexpr RegisteredClass kRegistered<AM_View_MetaXY>{"MetaXY", 28.0f, 28.0f, 0x17 << 8, 0, "MetaXY"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Meter>{"Meter", 103.0f, 16.0f, 0x17 << 8, 0, "Meter"};
template <>
constexpr RegisteredClass kRegistered<AM_View_MidiLearnPane>{"MidiLearnPane", 200.0f, 200.0f, 0, 0,
                                                             "MidiLearnPane"};
template <>
constexpr RegisteredClass kRegistered<AM_View_ModAssigner>{"ModAssigner", 64.0f, 12.0f, 0, 1, "ModAssigner"};
template <>
constexpr RegisteredClass kRegistered<AM_View_ModGraphView>{"ModGraphView", 64.0f, 64.0f,
                                                            0x17 << 8,      0,     "ModGraphView"};
// In group 5 together with the Rack and StackedRack entries, but without a stem.
template <>
constexpr RegisteredClass kRegistered<AM_View_ModMatrixRack::Control>{"ModMatrixRack", 200.0f, 100.0f,
                                                                      0x17 << 8,       5,      nullptr};
template <>
constexpr RegisteredClass kRegistered<AM_View_ModuleSelector>{"ModuleSelector", 200.0f, 100.0f, 0, 0,
                                                              "ModuleSelector"};
template <>
constexpr RegisteredClass kRegistered<AM_View_MultiDataGraph>{"MultiDataGraph", 128.0f, 128.0f,
                                                              0x17 << 8,        0,      "MultiDataGraph"};
template <>
constexpr RegisteredClass kRegistered<AM_View_MultiKnob>{"MultiKnob", 96.0f, 96.0f, 0, 0, "MultiKnob"};
template <>
constexpr RegisteredClass kRegistered<AM_View_MultiOrder>{"MultiOrder", 200.0f, 16.0f,
                                                          0x17 << 8,    0,      "MultiOrder"};
template <>
constexpr RegisteredClass kRegistered<AM_View_MultiStage>{"MultiStage", 200.0f, 100.0f,
                                                          0x17 << 8,    0,      "MultiStage"};
template <>
constexpr RegisteredClass kRegistered<AM_View_MultiXY>{"MultiXY", 128.0f, 128.0f, 0x11 << 8, 0, "MultiXY"};
// The type name has a capital P where the class name has a small one. The comparison is
// case-sensitive, so the difference counts.
template <>
constexpr RegisteredClass kRegistered<AM_View_Multipoint>{"MultiPoint", 200.0f, 100.0f,
                                                          0x17 << 8,    0,      "MultiPoint"};
template <>
constexpr RegisteredClass kRegistered<AM_View_NodeView>{"NodeView", 240.0f, 240.0f, 0x1700, 7, nullptr};
template <>
constexpr RegisteredClass kRegistered<AM_View_PreferencesMenu>{"PreferencesMenu", 430.0f, 12.0f,
                                                               0x11 << 8,         0,      "PreferencesMenu"};
template <>
constexpr RegisteredClass kRegistered<AM_View_PresetBrowser>{"PresetBrowser", 200.0f, 100.0f, 0, 0,
                                                             "PresetBrowser"};
template <>
constexpr RegisteredClass kRegistered<AM_View_PresetInspector>{"PresetInspector", 200.0f, 100.0f, 0, 0,
                                                               "PresetInspector"};
template <>
constexpr RegisteredClass kRegistered<AM_View_PresetManager>{"PresetManager", 400.0f, 400.0f, 0, 0,
                                                             "PresetManager"};
template <>
constexpr RegisteredClass kRegistered<AM_View_PresetSaver>{"PresetSaver", 26.0f, 12.0f,
                                                           0x17 << 8,     0,     "PresetSaver"};
template <>
constexpr RegisteredClass kRegistered<AM_View_PresetSelector>{"PresetSelector", 400.0f, 400.0f, 0, 0,
                                                              "PresetSelector"};
template <>
constexpr RegisteredClass kRegistered<AM_View_PresetTagger>{"PresetTagger", 64.0f, 12.0f,
                                                            0x11 << 8,      0,     "PresetTagger"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Rack>{"Rack", 200.0f, 400.0f, 0, 5, "Rack"};
// The slash is part of the type name and also of the name a new control gets.
template <>
constexpr RegisteredClass kRegistered<AM_View_Radio>{"Radio/Buttongroup", 30.0f, 100.0f,
                                                     0x17 << 8,           0,     "Radio/Buttongroup"};
template <>
constexpr RegisteredClass kRegistered<AM_View_RadiusDial>{"RadiusDial", 64.0f, 64.0f,
                                                          0x17 << 8,    0,     "RadiusDial"};
template <>
constexpr RegisteredClass kRegistered<AM_View_RangeSlider>{"RangeSlider", 24.0f, 103.0f,
                                                           0x17 << 8,     1,     "RangeSlider"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Rec_Knob>{"Rec_Knob", 28.0f, 28.0f, 0x17 << 8, 0, "Rec_Knob"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Scale4>{"Scale4", 132.0f, 68.0f, 0x17 << 8, 0, "Scale4"};
template <>
constexpr RegisteredClass kRegistered<AM_View_ScrollView>{"ScrollView", 100.0f, 100.0f, 0, 1, "ScrollView"};
template <>
constexpr RegisteredClass kRegistered<AM_View_SegmentEnvelope>{"SegmentEnvelope", 256.0f, 64.0f,
                                                               0x17 << 8,         0,      "SegmentEnvelope"};
template <>
constexpr RegisteredClass kRegistered<AM_View_SegmentSelector>{"SegmentSelector", 256.0f, 64.0f,
                                                               0x17 << 8,         0,      "SegmentSelector"};
// Same size as the RangeSlider, but in group 0 instead of 1 and without a stem.
template <>
constexpr RegisteredClass kRegistered<AM_View_Slider>{"Slider", 24.0f, 103.0f, 0x17 << 8, 0, nullptr};
template <>
constexpr RegisteredClass kRegistered<AM_View_SnapshotDial>{"SnapshotDial", 129.0f, 129.0f,
                                                            0x17 << 8,      0,      "SnapshotDial"};
template <>
constexpr RegisteredClass kRegistered<AM_View_SoundShape>{"SoundShape", 200.0f, 100.0f,
                                                          0x17 << 8,    0,      "SoundShape"};
template <>
constexpr RegisteredClass kRegistered<AM_View_StackedRack>{"StackedRack", 200.0f, 400.0f, 0, 5,
                                                           "StackedRack"};
// The class is nested in AM_StateButton, which has no View in its name, unlike its neighbours
// here.
template <>
constexpr RegisteredClass kRegistered<AM_StateButton::Control>{"StateButton", 26.0f, 12.0f, 0, 0,
                                                               "StateButton"};
template <>
constexpr RegisteredClass kRegistered<AM_View_Sticker>{"Sticker", 64.0f, 12.0f, 0, 0, "Sticker"};
template <>
constexpr RegisteredClass kRegistered<AM_View_TagFilter>{"TagFilter", 200.0f, 100.0f, 0, 0, "TagFilter"};
template <>
constexpr RegisteredClass kRegistered<AM_View_TextInput>{"TextInput", 64.0f, 12.0f, 0, 0, "TextInput"};
template <>
constexpr RegisteredClass kRegistered<AM_View_TreeGraph>{"TreeGraph", 24.0f, 24.0f, 0x1700, 7, nullptr};
// Decimal 23 is 0x17, so this placement equals the one most sliders and knobs write in
// hexadecimal.
template <>
constexpr RegisteredClass kRegistered<AM_View_UnoSplineSelect>{"UnoSplineSelect", 200.0f, 16.0f,
                                                               23 << 8,           0,      "UnoSplineSelect"};
template <>
constexpr RegisteredClass kRegistered<AM_View_ValueDisplay>{"ValueDisplay", 64.0f, 12.0f,
                                                            0x11 << 8,      0,     "ValueDisplay"};
// Output and input are two classes with separate records, alike in everything but the name.
template <>
constexpr RegisteredClass kRegistered<AM_View_WireOut>{"Wire Out", 24.0f, 24.0f, 0x17 << 8, 1, "Wire Out"};
template <>
constexpr RegisteredClass kRegistered<AM_View_WireIn>{"Wire In", 24.0f, 24.0f, 0x17 << 8, 1, "Wire In"};
// This class is also created under a second type name with a record of its own; see the last entry
// of variantCases().
template <>
constexpr RegisteredClass kRegistered<AM_View_WavetableSelector>{
    "WavetableSelector On-Off", 26.0f, 12.0f, 0x17 << 8, 0, "WavetableSelector On-Off"};
template <>
constexpr RegisteredClass kRegistered<AM_View_XY>{"XY", 167.0f, 167.0f, 0x17 << 8, 0, "XY"};

template <class T>
class ControlClassTest : public ::testing::Test
{
protected:
    // A new view manager for each test. The controls made with it are locals of the test body, so
    // they are destroyed before it.
    AM_ViewMan vm{nullptr, nullptr};
};

using ControlClasses = ::testing::Types<
    AM_ViewPrimitive, AM_ViewLight, AM_View_StandardFilter, AM_View_BumpFilter, AM_View_Shadow,
    AM_View_PNoise, AM_View_EditMenus, AM_View_Grid, AM_View_Palette, AM_View_Pane, AM_View_ShapeView,
    AM_View_Surface, AM_CompositeView, AM_Edit_Cursors::DetailView, AM_Edit_Cursors::ListView, AM_FilePad,
    AM_KeyFocusVisualizer, AM_Layout::LineFlow, AM_Layout::Stack, AM_Layout::Spacer, AM_View_SplineEQ,
    AM_SplineWaveEditor, AM_UnorderedSplineEditor, AM_ViewGraphicControl, AM_View_Button, AM_View_ControlLink,
    AM_View_DPad::Control, AM_View_DataGraph, AM_View_Display, AM_View_EQ6_View, AM_View_EQView,
    AM_View_EffectDisplay, AM_View_EncoderRGB, AM_View_FaderBox, AM_View_GSwitch, AM_View_GenericEQ_View,
    AM_View_GenericStep, AM_View_GraphicsPlotter, AM_View_Groups::Control, AM_View_Header, AM_View_Hotspot,
    AM_View_InfoDisplay, AM_View_Keyboard, AM_View_KeyboardV2, AM_View_Knob, AM_View_KnobInt,
    AM_View_KnobModCompanion::Control, AM_View_Label, AM_View_LayerSelector, AM_View_MetaRange,
    AM_View_MetaXY, AM_View_Meter, AM_View_MidiLearnPane, AM_View_ModAssigner, AM_View_ModGraphView,
    AM_View_ModMatrixRack::Control, AM_View_ModuleSelector, AM_View_MultiDataGraph, AM_View_MultiKnob,
    AM_View_MultiOrder, AM_View_MultiStage, AM_View_MultiXY, AM_View_Multipoint, AM_View_NodeView,
    AM_View_PreferencesMenu, AM_View_PresetBrowser, AM_View_PresetInspector, AM_View_PresetManager,
    AM_View_PresetSaver, AM_View_PresetSelector, AM_View_PresetTagger, AM_View_Rack, AM_View_Radio,
    AM_View_RadiusDial, AM_View_RangeSlider, AM_View_Rec_Knob, AM_View_Scale4, AM_View_ScrollView,
    AM_View_SegmentEnvelope, AM_View_SegmentSelector, AM_View_Slider, AM_View_SnapshotDial,
    AM_View_SoundShape, AM_View_StackedRack, AM_StateButton::Control, AM_View_Sticker, AM_View_TagFilter,
    AM_View_TextInput, AM_View_TreeGraph, AM_View_UnoSplineSelect, AM_View_ValueDisplay, AM_View_WireOut,
    AM_View_WireIn, AM_View_XY, AM_View_WavetableSelector>;
// Runs the four tests below once for each listed class. A new control class needs an entry in the
// list as well as a kRegistered specialization: the specialization alone is never checked, and the
// list entry alone meets the empty default.
TYPED_TEST_SUITE(ControlClassTest, ControlClasses);

TYPED_TEST(ControlClassTest, RecordKeepsTheClassesTypeSizeLabelAndMenuGroup)
{
    const RegisteredClass& e = kRegistered<TypeParam>;
    const AM_ControlTypeEntry& r = TypeParam::typeRecord;
    // Compares the characters, not the addresses, because the record and the table hold separate
    // pointers.
    EXPECT_STREQ(r.typeName, e.typeName);
    // Exact float comparison is enough, since the value is stored and never calculated with.
    EXPECT_EQ(r.defaultWidth, e.width);
    EXPECT_EQ(r.defaultHeight, e.height);
    EXPECT_EQ(r.labelPlacement, e.labelPlacement);
    EXPECT_EQ(r.category, e.category);
}

TYPED_TEST(ControlClassTest, FactoryMakesTheClassThatAnswersItsOwnRecord)
{
    // Stops here on a null factory, because the next line calls through it.
    ASSERT_NE(TypeParam::typeRecord.factory, nullptr);
    // The factory hands over a new control, and the unique_ptr deletes it through the base class.
    std::unique_ptr<AM_ViewControl> made(TypeParam::typeRecord.factory(&this->vm, {0, 0, 40, 30}));
    // A derived class would pass this cast as well; the record comparison below narrows it down.
    ASSERT_NE(dynamic_cast<TypeParam*>(made.get()), nullptr);
    // getTypeName() returns the address of the record, not a string, so this asks for this very
    // record and not for one with equal contents.
    EXPECT_EQ(made->getTypeName(), &TypeParam::typeRecord);
    // The width asked for, and not the record's default, so a factory that ignores its rectangle
    // fails.
    EXPECT_EQ(made->getBounds().width, 40.0f);
}

TYPED_TEST(ControlClassTest, NewControlIsNamedAfterItsClassAndANumber)
{
    const char* stem = kRegistered<TypeParam>.nameStem;
    // Reported as skipped rather than passed, so the classes without a checked name stay visible
    // in the results.
    if (!stem) GTEST_SKIP() << "named by its owner";
    // Goes through create() directly, while the test above goes through the record's factory
    // pointer.
    std::unique_ptr<AM_ViewControl> made(TypeParam::create(&this->vm, {0, 0, 40, 30}));
    const std::string name = made->getName();
    const std::string prefix = std::string(stem) + " ";
    // Has to be an assertion: substr() below throws when the name is shorter than the prefix. The
    // comparison itself copes with a short name and simply finds it different.
    ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    // For the stem Knob the prefix is five characters long with its space, so the name Knob 12
    // leaves 12.
    const std::string number = name.substr(prefix.size());
    // The loop below passes on an empty string without checking anything, so the missing number is
    // caught here.
    EXPECT_FALSE(number.empty()) << name;
    // The cast to unsigned char is needed because isdigit() is undefined for negative values,
    // which a plain char can hold.
    for (char c : number)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << name;
}

TYPED_TEST(ControlClassTest, ProvidedRecordIsTheClassesOwnWithItsSize)
{
    // Provides the class itself instead of counting on an earlier test, so the test also passes
    // when run alone.
    TypeParam::provideControlClass();
    // Starts at 0, which no class can have as its size, so a lookup that leaves it untouched is
    // noticed.
    std::int32_t size = 0;
    // Looked up by name and compared by address: a copy of the record, or another class's record
    // under the same name, fails.
    EXPECT_EQ(AM_View_ControlsRegistrar::providedClass(TypeParam::typeRecord.typeName, &size),
              &TypeParam::typeRecord);
    // An entry with the right record but the size of a base class would get past the lookup and
    // fail here.
    EXPECT_EQ(size, static_cast<std::int32_t>(sizeof(TypeParam)));
}

// The other type names skins create a class under: each its own record and factory, handed
// in with the class.
struct VariantCase
{
    // The variant's own record, not the typeRecord of its class.
    AM_ControlTypeEntry* record;
    // The class's ordinary provide function; there is none for the variant alone, and this call
    // has to bring it along.
    void (*provideClass)();
    RegisteredClass expected;
    const AM_ControlTypeEntry* madeAnswers; // the record a made control writes back
    // The size of the class that the variant's factory makes, since a variant has no type of its
    // own.
    std::int32_t instanceSize;
};

std::vector<VariantCase> variantCases()
{
    // The two pane variants differ in what a made control answers. A CollPane keeps its own
    // record, while a RoundedPane answers the plain Pane record and so is written back as Pane.
    // The selector variant keeps its own record and has its own stem.
    return {
        {&AM_View_Pane::collapsibleRecord,
         &AM_View_Pane::provideControlClass,
         {"CollPane", 200.0f, 200.0f, 0, 6, nullptr},
         &AM_View_Pane::collapsibleRecord,
         static_cast<std::int32_t>(sizeof(AM_View_Pane))},
        {&AM_View_Pane::roundedRecord,
         &AM_View_Pane::provideControlClass,
         {"RoundedPane", 200.0f, 200.0f, 0, 6, nullptr},
         &AM_View_Pane::typeRecord,
         static_cast<std::int32_t>(sizeof(AM_View_Pane))},
        {&AM_View_WavetableSelector::modalProfileRecord,
         &AM_View_WavetableSelector::provideControlClass,
         {"Modal Profile Selector", 26.0f, 12.0f, 0x17 << 8, 0, "Modal Profile Selector"},
         &AM_View_WavetableSelector::modalProfileRecord,
         static_cast<std::int32_t>(sizeof(AM_View_WavetableSelector))},
    };
}

TEST(ControlClassVariantTest, VariantIsProvidedWithItsClassAndMakesWhatItNames)
{
    // Serves all the cases; each made control is deleted at the end of its turn of the loop,
    // before the view manager goes.
    AM_ViewMan vm{nullptr, nullptr};
    // The loop keeps the returned vector alive until it ends, so the reference stays valid.
    for (const VariantCase& c : variantCases())
    {
        // Adds the type name to a failure message, which would otherwise not tell which case it
        // came from.
        SCOPED_TRACE(c.expected.typeName);
        EXPECT_STREQ(c.record->typeName, c.expected.typeName);
        EXPECT_EQ(c.record->defaultWidth, c.expected.width);
        EXPECT_EQ(c.record->defaultHeight, c.expected.height);
        EXPECT_EQ(c.record->labelPlacement, c.expected.labelPlacement);
        EXPECT_EQ(c.record->category, c.expected.category);

        // The registry is shared by the process, and the typed tests may have provided this class
        // already. Without the withdrawal, the lookup below could succeed even if provideClass()
        // left the variant out.
        AM_View_ControlsRegistrar::withdrawControlClass(c.expected.typeName);
        c.provideClass();
        std::int32_t size = 0;
        EXPECT_EQ(AM_View_ControlsRegistrar::providedClass(c.expected.typeName, &size), c.record);
        // For CollPane this is the size of AM_View_Pane, handed in together with the variant's
        // record.
        EXPECT_EQ(size, c.instanceSize);

        // Ends the whole test on failure, so the cases after this one are not run.
        ASSERT_NE(c.record->factory, nullptr);
        std::unique_ptr<AM_ViewControl> made(c.record->factory(&vm, {0, 0, 40, 30}));
        ASSERT_NE(made, nullptr);
        // Compared with the expected answer instead of with c.record, because a RoundedPane
        // answers a different record from the one that made it.
        EXPECT_EQ(made->getTypeName(), c.madeAnswers);
        // The pane variants have no stem, so the name is checked for the selector variant alone.
        if (c.expected.nameStem)
        {
            // Searching backwards from position 0 can match at the very start or not at all, so a
            // result of 0 means that the name begins with the stem and a space.
            EXPECT_EQ(std::string(made->getName()).rfind(std::string(c.expected.nameStem) + " ", 0), 0u)
                << made->getName();
        }
    }
}

// A class derived from one with variants is provided alone: the variants stay their own
// class's, with its size.
TEST(ControlClassVariantTest, DerivedClassDoesNotProvideItsBasesVariants)
{
    // Removes what an earlier test may have provided, or the lookup after the derived class would
    // find that old entry.
    AM_View_ControlsRegistrar::withdrawControlClass("CollPane");
    AM_View_MidiLearnPane::provideControlClass();
    // The size is not wanted here, so null is passed for it; a name that nobody provided gives a
    // null record.
    EXPECT_EQ(AM_View_ControlsRegistrar::providedClass("CollPane", nullptr), nullptr);
    // The counter-check: the same lookup succeeds once the owning class is provided, so the null
    // above was not due to a misspelt name.
    AM_View_Pane::provideControlClass();
    std::int32_t size = 0;
    EXPECT_EQ(AM_View_ControlsRegistrar::providedClass("CollPane", &size), &AM_View_Pane::collapsibleRecord);
    // The size must be that of the pane and not that of the derived class provided just before.
    EXPECT_EQ(size, static_cast<std::int32_t>(sizeof(AM_View_Pane)));
}

// The modulation assigners follow a whole-matrix undo through the hook their class sets
// when it is provided.
TEST(ControlClassVariantTest, ProvidingTheAssignerSetsTheMatrixRestoreHook)
{
    // The hook is a static that other tests share, so its present value is kept and put back at
    // the end.
    auto* const kept = ModMatrix_Complete_Undo::afterRestore;
    // Cleared first, because the typed tests provide this class too and may have set the hook
    // already.
    ModMatrix_Complete_Undo::afterRestore = nullptr;
    AM_View_ModAssigner::provideControlClass();
    // Checks that some function was set, not which one. It is an expectation and not an assertion,
    // so the line that restores the hook runs even when it fails.
    EXPECT_NE(ModMatrix_Complete_Undo::afterRestore, nullptr);
    ModMatrix_Complete_Undo::afterRestore = kept;
}
} // namespace
