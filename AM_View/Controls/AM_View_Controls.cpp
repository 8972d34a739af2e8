#include "AM_View/Controls/AM_View_Controls.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/skin/AM_CompositeView.h"
#include "AM_View/Controls/AM_KeyFocusVisualizer.h"
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/skin/AM_ViewGraphicControl.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/values/AM_View_ControlLink.h"
#include "AM_View/Controls/values/AM_View_DPad.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"
#include "AM_View/Controls/values/AM_View_FaderBox.h"
#include "AM_View/Controls/buttons/AM_View_GSwitch.h"
#include "AM_View/Controls/eq/AM_View_GenericEQ_View.h"
#include "AM_View/Controls/curves/AM_View_GenericStep.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/values/AM_View_KnobInt.h"
#include "AM_View/Controls/modulation/AM_View_KnobModCompanion.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/values/AM_View_MetaRange.h"
#include "AM_View/Controls/values/AM_View_MetaXY.h"
#include "AM_View/Controls/displays/AM_View_Meter.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/AM_View_ModGraphView.h"
#include "AM_View/Controls/modulation/AM_View_ModMatrixRack.h"
#include "AM_View/Controls/modulation/AM_View_ModulationTable.h"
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
#include "AM_View/Controls/values/AM_View_RangeSlider.h"
#include "AM_View/Controls/curves/AM_View_Scale4.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/curves/AM_View_SegmentEnvelope.h"
#include "AM_View/Controls/buttons/AM_View_SegmentSelector.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/Controls/displays/AM_View_SoundShape.h"
#include "AM_View/Controls/layout/AM_View_StackedRack.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/Controls/presets/AM_View_TagFilter.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "AM_View/Controls/skin/AM_View_TreeGraph.h"
#include "AM_View/Controls/text/AM_View_ValueDisplay.h"
#include "AM_View/Controls/values/AM_View_XY.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "presets/lists/AM_ModulePresetClipboard.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "presets/manager/AM_PresetCompatibility.h"
#include "presets/manager/AM_PresetManager.h"
#include "presets/manager/AM_PresetManagerNames.h"
// The snapshot and radius dials, the record knob, the RGB encoder and the multi knob.
#include "AM_View/Controls/displays/AM_View_DataGraph.h"
// The spline and six-band EQ views and the ordered spline wave editor.
#include "AM_View/Controls/files/AM_FilePad.h"
#include "AM_View/Controls/eq/AM_SplineEQ_View.h"
#include "AM_View/Controls/curves/AM_SplineWaveEditor.h"
#include "AM_View/Controls/eq/AM_View_EQ6_View.h"
#include "AM_View/Controls/eq/AM_View_EQView.h"
#include "AM_View/Controls/values/AM_View_EncoderRGB.h"
#include "AM_View/Controls/displays/AM_View_MultiDataGraph.h"
#include "AM_View/Controls/values/AM_View_MultiKnob.h"
#include "AM_View/Controls/values/AM_View_RadiusDial.h"
#include "AM_View/Controls/values/AM_View_Rec_Knob.h"
#include "AM_View/Controls/values/AM_View_SnapshotDial.h"
#include "AM_View/Controls/files/AM_View_WavetableSelector.h"
// The on-screen keyboards and the layer selector.
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"
#include "AM_View/Controls/values/AM_View_Keyboard.h"
#include "AM_View/Controls/values/AM_View_KeyboardV2.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/Controls/tables/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/tables/AM_View_MidiLearnPane.h"
// The modulation cables' jacks.
#include "AM_View/Controls/layout/AM_View_Groups.h"
#include "AM_View/Controls/presets/AM_View_ModuleSelector.h"
#include "AM_View/Controls/modulation/AM_View_Wires.h"
#include "AM_View/Controls/curves/AM_UnorderedSplineEditor.h"
#include "AM_View/Controls/curves/AM_View_UnoSplineSelect.h"
#include "AM_View/Controls/displays/AM_View_Sticker.h"
#include "AM_View/Controls/skin/AM_Edit_Cursors.h"
#include "AM_View/Controls/displays/AM_View_GraphicsPlotter.h"
#include "AM_View/Controls/buttons/AM_View_Hotspot.h"

namespace
{
// The module preset lists know the editor that made them; the grid's paths reach it
// through them.
iAM_ViewMan* presetHost(AM_View_Interface& vi, std::string_view moduleName)
{
    ModulePresetList* list = vi.findModulePresetList(std::string(moduleName).c_str());
    if (!list) list = vi.findModulePresetList("Presets");
    return list ? list->viewMan() : nullptr;
}

void provideGridModulePresets()
{
    AM_View_Grid::ModulePresetServices& services = AM_View_Grid::modulePresetServices();
    if (services.copy) return;
    services.copy = [](AM_ViewMan& vm, std::string_view name)
    {
        AM_View_Interface* vi = vm.getViewInterface();
        iAM_ViewMan* host = vi ? presetHost(*vi, name) : nullptr;
        return host && ModulePresetClipboard::copyModulePresetOf(*host, *vi, name, std::nullopt);
    };
    services.clipboardType = [](AM_ViewMan& vm) -> std::optional<std::string>
    {
        AM_View_Interface* vi = vm.getViewInterface();
        iAM_ViewMan* host = vi ? presetHost(*vi, "Presets") : nullptr;
        return host ? ModulePresetClipboard::detectModulePresetText(*host) : std::nullopt;
    };
    services.normalisedName = [](const AM_ModuleTableEntry& module)
    { return AM_PresetManager::normaliseModuleName(module); };
    services.paste = [](AM_ViewMan& vm, std::string_view name)
    {
        AM_View_Interface* vi = vm.getViewInterface();
        if (iAM_ViewMan* host = vi ? presetHost(*vi, name) : nullptr)
            ModulePresetClipboard::pasteModulePresetText(*host, *vi, name, false);
    };
    // A file dropped on a module goes to the module's own preset list, read as a preset of
    // the list's module folder and product.
    services.readPresetFile = [](AM_ViewMan& vm, std::string_view name,
                                 const std::u16string& path) -> std::optional<std::int32_t>
    {
        AM_View_Interface* vi = vm.getViewInterface();
        ModulePresetList* list = vi ? vi->findModulePresetList(std::string(name).c_str()) : nullptr;
        if (!list) return std::nullopt;
        return AM_Presets::readFileToString(std::filesystem::path(path), list->getModuleFolderName(),
                                            AM_Presets::listProductName(*list))
            .code;
    };
    services.typeDisplayName = [](const std::string& type)
    { return AM_PresetManager::findModuleDisplayName(type); };
    services.loadPresetFile = [](AM_ViewMan& vm, std::string_view name, const std::u16string& path)
    {
        AM_View_Interface* vi = vm.getViewInterface();
        if (ModulePresetList* list = vi ? vi->findModulePresetList(std::string(name).c_str()) : nullptr)
            list->loadPath(path);
    };
}

// Every control class of this folder, in the order the registry lists them.
template <class... Classes>
struct ControlClassList
{
    static void provide() { (Classes::provideControlClass(), ...); }
};

using ControlClasses = ControlClassList<
    // Labels, the skin editor's tree of controls and the layouts.
    AM_View_Label, AM_View_TreeGraph, AM_Layout::Stack, AM_Layout::Spacer, AM_Layout::LineFlow,
    // Buttons, the radio group, the appearance switch and the key-focus frame.
    AM_View_Button, AM_View_Radio, AM_View_GSwitch, AM_KeyFocusVisualizer,
    // The value display, text input, header and preferences page.
    AM_View_ValueDisplay, AM_View_TextInput, AM_View_Header, AM_View_PreferencesMenu,
    // The scrolling containers: the scroll view, the stacked rack and the rack.
    AM_View_ScrollView, AM_View_Rack, AM_View_StackedRack,
    // Sliders and the fader box.
    AM_View_Slider, AM_View_FaderBox,
    // The knob and the rotary switch.
    AM_View_Knob, AM_View_KnobInt,
    // Tables: the modulation table and the preset tagger.
    AM_View_ModulationTable, AM_View_PresetTagger,
    // State buttons, the D-pad mode selector and the parameter value display.
    AM_StateButton::Control, AM_View_DPad::Control, AM_View_Display,
    // The pads (the XY pad, the multi-XY pad, the meta range editor) and the knob's
    // modulation companion.
    AM_View_XY, AM_View_MultiXY, AM_View_MetaRange, AM_View_KnobModCompanion::Control,
    // The snapshot and radius dials, the record knob, the RGB encoder and the multi knob.
    AM_View_SnapshotDial, AM_View_RadiusDial, AM_View_Rec_Knob, AM_View_EncoderRGB, AM_View_MultiKnob,
    // The range slider and the control link that drives two controls at once.
    AM_View_RangeSlider, AM_View_ControlLink,
    // The modulation assigner and the mod-matrix rack.
    AM_View_ModAssigner, AM_View_ModMatrixRack::Control,
    // The modulation cables' jacks.
    AM_View_WireOut, AM_View_WireIn,
    // The preset browser: the folder tree, the preset selector, the preset inspector, the tag
    // filter and the frame around them.
    AM_View_PresetManager, AM_View_PresetSelector, AM_View_PresetSaver, AM_View_PresetInspector,
    AM_View_TagFilter, AM_View_PresetBrowser,
    // The point editors: the multi-stage envelope editor, the scale curve, the multi-point
    // wave editor and its order strip.
    AM_View_MultiStage, AM_View_Scale4, AM_View_Multipoint, AM_View_MultiOrder,
    // The step editor.
    AM_View_GenericStep,
    // The on-screen keyboards and the layer selector.
    AM_View_Keyboard, AM_View_KeyboardV2, AM_View_LayerSelector,
    // The module grid.
    AM_View_Grid,
    // The engine displays: the level meter and the effect picture.
    AM_View_Meter, AM_View_EffectDisplay,
    // The data graph.
    AM_View_DataGraph,
    // The multi data graph.
    AM_View_MultiDataGraph,
    // The generic EQ view.
    AM_View_GenericEQ_View,
    // The spline and six-band EQ views and the ordered spline wave editor.
    AM_View_SplineEQ, AM_View_EQ6_View, AM_SplineWaveEditor,
    // The MIDI learn overlay.
    AM_View_MidiLearnPane,
    // The MIDI assignment table.
    AM_View_MidiAssignMenu,
    // The meta pad.
    AM_View_MetaXY,
    // The skin editor's layered-graphic workbench and its layer panel.
    AM_ViewGraphicControl, AM_View_NodeView, AM_CompositeView,
    // The wavetable and modal profile selectors, the sample pad and the four-band EQ view.
    AM_View_WavetableSelector, AM_FilePad, AM_View_EQView,
    // The unordered spline wave editor and its curve selector.
    AM_UnorderedSplineEditor, AM_View_UnoSplineSelect,
    // The parameter groups rack.
    AM_View_Groups::Control,
    // The module selector.
    AM_View_ModuleSelector,
    // The segment envelope editor, the segment selector and the modulation graph view.
    AM_View_SegmentEnvelope, AM_View_SegmentSelector, AM_View_ModGraphView,
    // The status line.
    AM_View_InfoDisplay,
    // The sticker, the cursor editor's two views, the graphics scene and the hotspot.
    AM_View_Sticker, AM_Edit_Cursors::ListView, AM_Edit_Cursors::DetailView, AM_View_GraphicsPlotter,
    AM_View_Hotspot,
    // The sound panel's screens of waveforms, envelopes, filter responses and LFOs.
    AM_View_SoundShape>;
} // namespace

void AM_View_Controls::provideControlClasses()
{
    ControlClasses::provide();
    // The module grid copies and pastes through the module preset clipboard.
    provideGridModulePresets();
}
