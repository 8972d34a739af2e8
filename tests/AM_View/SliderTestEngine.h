#pragma once

// A plug-in interface of its own small parameter table for the slider, fader-box and
// modulation-client tests: "VCF" (Cutoff, a modulation target, the filter type and the
// resonance the product skin's knob and meta pad name), "VCA"
// (the volume the product skin's knob names), "GATE" (a two-state and
// an eight-state integer), "SNAP" (the snap-point block), "METER" (outVU), sixteen
// "STEP" values with their position, the product skin's "Mix", "ENV1" and "PCore"
// parameters (PCore with the MIDI-learn command and the remote controls' CC choices), two
// mod-matrix modules MM1, MM2 of three slots, "RANGE" (two ranges without 0), "LFO1" and
// "LFO2"; for the knob and rotary-switch tests "KNOB" (a plain, a bipolar and four integer
// selectors, one of them restricted to {0, 4, 8}, one with no allowed value, one of a range
// far wider than its bitmap) and "MIDI" with the four remote controls rCA … rCD, which the
// product's MIDI module does not have; for the snapshot and radius dials, the record knob,
// the RGB encoder and the multi knob "SNAPS", "RADIAL", "REC", "RGB" and "MULTI"; for the
// point editors "MSEG", "WAVE" and "SCALE" (their envelope, wave and scale blocks); for the
// step editor "STEPSEQ" (its step block and the eight parameters beside it); for the
// modulation cables "WIRE" (the registry's two texts, a selector counting from 1); for the
// module grid "GRID" and "MPreset"; for the data graph "GRAPH" and "Sample"; for the multi
// data graph "MGRAPH"; for the generic EQ view "EQ" (six bands with their meters, the output
// gain, mode, actions, selected band and an EqDescription of them); for the spline EQ view
// "SEQ" (four bands' pitch, gain and Q percent, the global gain) and for the six-band EQ view
// "EQ6" (nineteen set values, their nineteen modulated meters and the EQ mode); for the meta pad
// "META" (a wide and a narrow range, a bipolar pan and a unit width, a scan position and
// spread over four channels, a range of no width); for the module selector and the groups
// rack the grid's default arrangement, display groups and groups block. Values live in
// the interface; nothing here is ever linked into a plug-in. For the file panes "WTSEL" and
// "MODAL" (a wavetable record with its status meter), "SMPL" (eight sample paths) and "EQ4"
// (the four-band EQ's 27 parameters and a mode of three steps). The last state block a preset
// list hands in is kept, with its name.
// For the spline wave editor and its curve selector "CURVES" (a descriptor block "CurveMD",
// four curves, their positions, a pre-listen curve and switch, three guides, the morph
// position and a positions block of 40 entries) and "ENVC", its envelope variant. For the
// segment controls "SEGS" (an envelope block, one of a wrong size, four row masks, four row
// meters and a graph record). For the sticker and the graphics scene: "STICK" (two texts, a
// picture name, a place) and "SCENE" (a sprite block and a short one).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/panes/AM_GridStructure.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_EqDescription.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "ObjectLibrary/AM_Name32.h"

// The snap-point block of the slider's "Snapping" port: 16 entries of a position in 0..1
// and a 20-byte name, then the count.
struct SliderTestSnapBlock
{
    struct Entry
    {
        float position;
        char name[20];
    };
    Entry entries[16];
    std::int64_t count;
};
static_assert(sizeof(SliderTestSnapBlock) == 392);

class SliderTestInterface : public AM_View_Interface
{
public:
    static constexpr std::int32_t kMatrixModules = 2;
    static constexpr std::int32_t kSlots = 3;

    // More matrix modules for the cases of a whole matrix; the modules after them move.
    explicit SliderTestInterface(std::int32_t matrixModules = kMatrixModules)
    {
        addModule("VCF", {{"Cutoff", kParamKind_Float, 0.0f, 100.0f, 50.0f},
                          {"Reso", kParamKind_Float, 0, 1, 0},
                          {"VCFMode", kParamKind_Int, 0, 2, 0},
                          {"Res", kParamKind_Float, 0, 100, 0}});
        // The product skin's volume knob, unskewed over 0 … 100.
        addModule("VCA", {{"Vol", kParamKind_Float, 0, 100, 50}});
        addModule("GATE", {{"Mode", kParamKind_Int, 0, 1, 0},
                           {"Steps", kParamKind_Int, 0, 7, 0},
                           {"Wide", kParamKind_Float, 0, 1000, 0},
                           {"Fixed", kParamKind_Float, 5, 5, 5}});
        addModule("SNAP", {{"Points", kParamKind_Complex, 0, sizeof(SliderTestSnapBlock), 0}});
        addModule("METER", {{"outVU", kParamKind_Meter, 0, 1, 0}});
        std::vector<Spec> steps;
        for (int i = 1; i <= 16; ++i)
            steps.push_back({"Value" + std::to_string(i), kParamKind_Float, 0, 10, 0});
        steps.push_back({"Position", kParamKind_Meter, -100, 100, 0});
        addModule("STEP", steps);
        // The product skin's sliders find their parameters by these names.
        addModule("Mix", {{"osc1", kParamKind_Float, 0, 100, 100},
                          {"osc2", kParamKind_Float, 0, 100, 50},
                          {"oscSub", kParamKind_Float, 0, 100, 0},
                          {"Noise", kParamKind_Float, 0, 100, 25}});
        addModule("ENV1", {{"Atk", kParamKind_Float, 0, 100, 10},
                           {"Dec", kParamKind_Float, 0, 100, 40},
                           {"Sus", kParamKind_Float, 0, 100, 70},
                           {"Rel", kParamKind_Float, 0, 100, 30}});
        // "MidiC" takes the editor's MIDI-learn commands: a parameter id and a command word.
        addModule("PCore", {{"outVU", kParamKind_Meter, -100, 6, -100},
                            {"MidiC", kParamKind_Complex, 0, 2 * sizeof(std::int32_t), 0},
                            {"CtrlA", kParamKind_Int, 0, 119, 0},
                            {"CtrlB", kParamKind_Int, 0, 119, 0},
                            {"CtrlC", kParamKind_Int, 0, 119, 0},
                            {"CtrlD", kParamKind_Int, 0, 119, 0}});
        addModule("KNOB", {{"Amount", kParamKind_Float, 0, 100, 50},
                           {"Bipolar", kParamKind_Float, -50, 50, 0},
                           {"Shape", kParamKind_Int, 0, 2, 0},
                           {"Sparse", kParamKind_Int, 0, 8, 4},
                           {"Nothing", kParamKind_Int, 0, 8, 3},
                           {"Huge", kParamKind_Int, 0, 100000, 0},
                           {"Level", kParamKind_Meter, 0, 100, 0}});
        addModule("MIDI", {{"rCA", kParamKind_Float, 0, 100, 0},
                           {"rCB", kParamKind_Float, 0, 100, 0},
                           {"rCC", kParamKind_Float, 0, 100, 0},
                           {"rCD", kParamKind_Float, 0, 100, 0}});
        for (std::int32_t m = 1; m <= matrixModules; ++m)
        {
            // Source and Via choose sources; a slot's Dest refers to the parameter it drives.
            std::vector<Spec> names{{"Active", kParamKind_Float, 0, 1, 0},
                                    {"Source", kParamKind_Int, 0, 16, 0},
                                    {"Via", kParamKind_Int, 0, 16, 0}};
            for (std::int32_t s = 1; s <= kSlots; ++s)
            {
                names.push_back({"Dest" + std::to_string(s), kParamKind_ParamRef, -1, 1000, -1});
                names.push_back({"Depth" + std::to_string(s), kParamKind_Float, -100, 100, 0});
                for (const char* word : {"Curve", "Qntze", "Rect", "Slew", "SH"})
                    names.push_back({word + std::to_string(s), kParamKind_Float, 0, 10, 0});
            }
            addModule(("MM" + std::to_string(m)).c_str(), names);
        }
        // Two sources with one destination each, a group of their own in destination menus.
        addModule("LFO1", {{"Rate", kParamKind_Float, 0, 10, 1}});
        addModule("LFO2", {{"Rate", kParamKind_Float, 0, 10, 1}});
        // Ranges that leave out 0, so that a value bar's zero point lies beyond the control.
        addModule("RANGE",
                  {{"Above", kParamKind_Float, 20, 120, 20}, {"Below", kParamKind_Float, -120, -20, -20}});
        // The pads' modules: four filters for the XY wizard, the pad labels "QMas", the
        // multi-XY block (its handles, their states, the engine's menu table and its
        // command word, a command block of the wrong size and an axis without range), a
        // filter cutoff with the knob companion's source and depth, and a bipolar pan.
        for (const char* vcf : {"VCF1", "VCF2", "VCF3", "VCF4"})
            addModule(vcf, {{"Res", kParamKind_Float, 0, 100, 20}, {"Cut", kParamKind_Float, 0, 100, 60}});
        addModule("QMas", {{"XY2L", kParamKind_Text, 0, 32, 0}, {"XY2T", kParamKind_Text, 0, 32, 0}});
        std::vector<Spec> multi{{"Focus", kParamKind_Int, 0, 7, 0}};
        for (int i = 1; i <= 8; ++i)
            multi.push_back({"St" + std::to_string(i), kParamKind_Int, 0, 1, 1});
        for (int i = 1; i <= 8; ++i)
        {
            multi.push_back({i == 2 ? "CUT2" : "X" + std::to_string(i), kParamKind_Float, -50, 50, 0});
            multi.push_back({i == 2 ? "RES2" : "Y" + std::to_string(i), kParamKind_Float, -50, 50, 0});
        }
        multi.push_back({"Menu", kParamKind_Complex, 0, 32 * kPadMenuEntries, 0});
        multi.push_back({"Cmd", kParamKind_Complex, 0, 4, 0});
        multi.push_back({"Cmd8", kParamKind_Complex, 0, 8, 0});
        multi.push_back({"Far", kParamKind_Float, 0, 0, 0});
        addModule("MXY", multi);
        addModule("FILT", {{"Cutoff", kParamKind_Float, 0, 100, 40},
                           {"Cutoff Source", kParamKind_Int, 0, 16, 0},
                           {"Cutoff Depth", kParamKind_Float, -100, 100, 0},
                           {"Pan", kParamKind_Float, -1, 1, 0}});
        // The meta slots belong to PCore: its axes and, per meta group g and slot s, the
        // target MTgs and the offsets MLgs (positive end) and MRgs (negative end).
        std::vector<Spec> meta;
        for (int pad = 1; pad <= 4; ++pad)
        {
            meta.push_back({"X_" + std::to_string(pad), kParamKind_XYAxis, -100, 100, 0});
            meta.push_back({"Y_" + std::to_string(pad), kParamKind_XYAxis, -100, 100, 0});
        }
        for (int g = 1; g <= 8; ++g)
            for (int slot = 1; slot <= 8; ++slot)
            {
                const std::string gs = std::to_string(g) + std::to_string(slot);
                meta.push_back({"MT" + gs, kParamKind_ParamRef, -1, 10000, -1});
                meta.push_back({"ML" + gs, kParamKind_Float, -100, 100, 50});
                meta.push_back({"MR" + gs, kParamKind_Float, -100, 100, -50});
            }
        addToModule("PCore", meta);
        // The multi-value dials' rows, after every other so no position moves. "SNAPS": the
        // snapshot dial's value, meter and edit ports, then two parameters A and B in each of
        // eight snapshots (stride 2). "REC": the record knob's value and choice, a row of
        // steps with a text parameter at step 2, and its step counter. "RGB": the encoder's
        // position, colour meters and button. "MULTI": the multi knob's three values and
        // choices. "RADIAL": the radius dial's angle (a full turn of 360) and distance.
        std::vector<Spec> snapshots{{"Dial", kParamKind_Float, 0, 8, 0},
                                    {"Meter", kParamKind_Meter, 0, 8, 0},
                                    {"Edit", kParamKind_Int, 0, 7, 0}};
        for (int k = 0; k < 8; ++k)
            for (const char* n : {"A", "B"})
                snapshots.push_back({n + std::to_string(k), kParamKind_Float, 0, 100, 0});
        addModule("SNAPS", snapshots);
        addModule("REC", {{"Knob", kParamKind_Float, 0, 100, 50},
                          {"Choice", kParamKind_Int, 0, 2, 0},
                          {"Step0", kParamKind_Float, 0, 10, 0},
                          {"Step1", kParamKind_Float, 0, 10, 0},
                          {"Name", kParamKind_Text, 0, 32, 0},
                          {"Step3", kParamKind_Float, 0, 10, 0},
                          {"Counter", kParamKind_Meter, 0, 3, 0}});
        addModule("RGB", {{"Pos", kParamKind_Int, 0, 23, 0},
                          {"R", kParamKind_Meter, 0, 1, 0},
                          {"G", kParamKind_Meter, 0, 1, 0},
                          {"B", kParamKind_Meter, 0, 1, 0},
                          {"Button", kParamKind_Int, 0, 1, 0}});
        addModule("MULTI", {{"Val", kParamKind_Float, 0, 100, 50},
                            {"Choice", kParamKind_Int, 0, 2, 0},
                            {"Aux1", kParamKind_Float, -100, 100, 0},
                            {"Choice1", kParamKind_Int, 0, 2, 1},
                            {"Aux2", kParamKind_Float, -50, 50, 10},
                            {"Choice2", kParamKind_Int, 0, 1, 0}});
        addModule("RADIAL", {{"Angle", kParamKind_Float, 0, 360, 0}, {"Dist", kParamKind_Float, 0, 100, 0}});
        // The point editors' blocks: eight envelopes with their phases, one claiming more
        // than an envelope record; the waveset's points, tables, wave choice and mode, and a
        // points block claiming more than its record; a key and velocity scale block.
        std::vector<Spec> envelopes;
        for (int e = 1; e <= 8; ++e)
            envelopes.push_back({"MSEG" + std::to_string(e), 0x504, 0, 560, 0});
        for (int e = 1; e <= 8; ++e)
            envelopes.push_back({"Phase" + std::to_string(e), kParamKind_Meter, 0, 128, 0});
        envelopes.push_back({"Wide", 0x504, 0, 600, 0});
        addModule("MSEG", envelopes);
        addModule("WAVE", {{"Curve", 0x204, 0, 8196, 0},
                           {"Wavetables", 0x404, 0, 8192, 0},
                           {"Select", kParamKind_Float, -3, 12, -3},
                           {"Mode", kParamKind_Int, 0, 3, 0},
                           {"Cluster", 0x304, 0, 16, 0}});
        addModule("SCALE", {{"Scale", 0x304, 0, 16, 0}, {"Meter", kParamKind_Meter, 0, 1, 0}});
        // The step editor's module: the block of 128 values (complex data of kind 9), the
        // playing position, the step count as an index into the editor's count list, the
        // drawing mode, the wave mode and output, the grid and snapping, the unipolar flag
        // (short names of at most eight characters, as the engine's are).
        addModule("STEPSEQ", {{"Steps", static_cast<std::int32_t>(kParamKind_Complex | (9u << 8)), 0, 512, 0},
                              {"Meter", kParamKind_Meter, 0, 16, 0},
                              {"NumSteps", kParamKind_Int, 0, 17, 11},
                              {"StepMode", kParamKind_Int, 0, 2, 2},
                              {"WaveMode", kParamKind_Meter, 0, 1, 1},
                              {"WaveVal", kParamKind_Meter, -1, 1, 0},
                              {"GridLns", kParamKind_Int, 2, 12, 4},
                              {"GridSnap", kParamKind_Int, 0, 2, 1},
                              {"Unipolar", kParamKind_Int, 0, 1, 0}});
        blocks[position("STEPSEQ", "Steps")].assign(512, 0);
        // The modulation cables' registry texts (the sequence's short enough to fill) and
        // a source selector whose names start at 1.
        addModule("WIRE", {{"WireSequence", kParamKind_Text, 0, 20, 0},
                           {"WireColorMap", kParamKind_Text, 0, 256, 0},
                           {"From1", kParamKind_Int, 1, 4, 1}});
        // The module grid's arrangement (780 bytes, complex data of kind 5), its selection
        // order (64 pairs) and modulator order, and the module whose parameters name the
        // module preset lists' types.
        addModule("GRID", {{"Struct", 0x504, 0, static_cast<float>(sizeof(GridStructure)), 0},
                           {"Order", kParamKind_Complex, 0, 512, 0},
                           {"ModOrd", kParamKind_Complex, 0, 64, 0}});
        blocks[position("GRID", "Struct")].assign(sizeof(GridStructure), 0);
        blocks[position("GRID", "Order")].assign(512, 0xFF);
        addModule("MPreset", {{"VCF", kParamKind_Int, 0, 1, 0}, {"ENV1", kParamKind_Int, 0, 1, 0}});
        // The data graph's blocks: graph records, an oscilloscope, a spectrum (and one of the
        // wrong size), XY points, the update trigger, four scope sources, the wheel and the
        // dropped sample's path.
        addModule("GRAPH", {{"Curves", kParamKind_DataBlock, 0, 384 + 4 * 4 * 64, 0},
                            {"Scope", kParamKind_DataBlock, 0, 512, 0},
                            {"Spec", kParamKind_Complex, 0, 32840, 0},
                            {"SpecBad", kParamKind_Complex, 0, 32839, 0},
                            {"XY", kParamKind_Complex | (7 << 8), 0, 8 * 16, 0},
                            {"DoUpdate", kParamKind_Meter, 0, 1, 0},
                            {"Src1", kParamKind_Int, 0, 16, 0},
                            {"Src2", kParamKind_Int, 0, 16, 0},
                            {"Src3", kParamKind_Int, 0, 16, 0},
                            {"Src4", kParamKind_Int, 0, 16, 0},
                            {"Zoom", kParamKind_Float, 0, 3, 0}});
        // Engine short names hold 7 characters: the "Sample Path" port's parameter is "SmpPath".
        addModule("Sample", {{"SmpPath", kParamKind_Text, 0, 512, 0}});
        // The multi data graph's blocks: the curves (a header, records and their points),
        // the range, the update trigger, and a blur of the right and of a wrong maximum.
        addModule("MGRAPH", {{"Render", kParamKind_Complex, 0, 1024, 0},
                             {"Config", kParamKind_Complex, 0, 24, 0},
                             {"DoUpdate", kParamKind_Meter, 0, 1, 0},
                             {"Blur", kParamKind_Float, 0, 32840, 0},
                             {"BlurBad", kParamKind_Float, 0, 100, 0}});
        for (const char* block : {"Render", "Config"})
            blocks[position("MGRAPH", block)].assign(
                static_cast<std::size_t>(parameter("MGRAPH", block)->maxValue), 0);
        addEqModule();
        // The EQ views' bands under short names of at most eight characters, as the
        // engine's are: the spline EQ's four bands, the six-band view's values with the
        // engine's modulated copies ("...M") beside them. The set values' ranges leave room
        // beyond the views' drag limits.
        std::vector<Spec> splineEq;
        for (const char* group : {"Freq", "Gain", "Q"})
            for (int band = 1; band <= 4; ++band)
            {
                const bool freq = group[0] == 'F', gain = group[0] == 'G';
                splineEq.push_back({group + std::to_string(band), kParamKind_Float,
                                    freq   ? -20.0f
                                    : gain ? -12.0f
                                           : 0.0f,
                                    freq   ? 110.0f
                                    : gain ? 12.0f
                                           : 100.0f,
                                    freq ? 25.0f * static_cast<float>(band) - 5.0f : 0.0f});
            }
        splineEq.push_back({"GlobGain", kParamKind_Float, -12, 12, 0});
        addModule("SEQ", splineEq);
        std::vector<Spec> sixBand;
        const char* const sixBandNames[] = {"FreqLS", "FreqM1", "FreqM2", "FreqM3", "FreqM4",
                                            "FreqHS", "GainLS", "GainM1", "GainM2", "GainM3",
                                            "GainM4", "GainHS", "SQLow",  "QM1",    "QM2",
                                            "QM3",    "QM4",    "SQHigh", "OutGain"};
        for (int modulatedCopy = 0; modulatedCopy < 2; ++modulatedCopy)
            for (int i = 0; i < 19; ++i)
            {
                const bool level = i >= 6 && (i < 12 || i == 18);
                const float initial = i < 6 ? 10.0f + 16.0f * static_cast<float>(i) : level ? 0.0f : 25.0f;
                sixBand.push_back(
                    {std::string(sixBandNames[i]) + (modulatedCopy ? "M" : ""),
                     static_cast<std::int32_t>(modulatedCopy ? kParamKind_Meter : kParamKind_Float),
                     level ? -100.0f : 0.0f, 100.0f, initial});
            }
        sixBand.push_back({"EQMode", kParamKind_Int, 0, 4, 0});
        addModule("EQ6", sixBand);
        addModule("META", {{"Wide", kParamKind_Float, 0, 1000, 500},
                           {"Depth", kParamKind_Float, 0, 100, 50},
                           {"Pan", kParamKind_Float, -100, 100, 0},
                           {"Width", kParamKind_Float, 0, 1, 0.5f},
                           {"Scan", kParamKind_Float, 0, 4, 0},
                           {"Spread", kParamKind_Float, 0, 4, 1},
                           {"Flat", kParamKind_Float, 3, 3, 3}});
        // The file panes' modules: the wavetable record and its loading status, the modal
        // profile's, a record of another size, eight sample paths, and the four-band EQ's
        // 13 values, their 13 meters and its mode.
        addModule("WTSEL", {{"File", kParamKind_Complex, 0, 624, 0},
                            {"Status", kParamKind_Meter, 0, 1, 0},
                            {"Short", kParamKind_Complex, 0, 600, 0}});
        addModule("MODAL", {{"File", kParamKind_Complex, 0, 624, 0}, {"Status", kParamKind_Meter, 0, 1, 0}});
        std::vector<Spec> samplePaths;
        for (int i = 1; i <= 8; ++i)
            samplePaths.push_back({"Path" + std::to_string(i), kParamKind_Text, 0, 512, 0});
        addModule("SMPL", samplePaths);
        std::vector<Spec> fourBand;
        const char* const fourBandNames[] = {"FreqLS", "FreqM1", "FreqM2", "FreqHS", "GainLS",
                                             "GainM1", "GainM2", "GainHS", "SQLow",  "QM1",
                                             "QM2",    "SQHigh", "OutGain"};
        for (int meter = 0; meter < 2; ++meter)
            for (int i = 0; i < 13; ++i)
            {
                const bool gain = i >= 4 && (i < 8 || i == 12);
                fourBand.push_back({std::string(fourBandNames[i]) + (meter ? "M" : ""),
                                    static_cast<std::int32_t>(meter ? kParamKind_Meter : kParamKind_Float),
                                    gain ? (i == 12 ? -36.0f : -24.0f) : 0.0f,
                                    gain ? (i == 12 ? 36.0f : 24.0f) : 100.0f,
                                    i < 4 ? 20.0f * static_cast<float>(i + 1) : 0.0f});
            }
        fourBand.push_back({"Mode", kParamKind_Int, 0, 4, 0});
        fourBand.push_back({"Mode3", kParamKind_Int, 0, 3, 0});
        addModule("EQ4", fourBand);
        // The segment envelope's 904-byte block and one of another size, the segment
        // selector's row masks and meters, and the modulation graph's record.
        addModule("SEGS", {{"Env", kParamKind_Complex, 0, 904, 0},
                           {"EnvShort", kParamKind_Complex, 0, 512, 0},
                           {"SelA", kParamKind_Int, 0, 255, 0},
                           {"SelB", kParamKind_Int, 0, 255, 0},
                           {"SelC", kParamKind_Int, 0, 255, 0},
                           {"SelD", kParamKind_Int, 0, 255, 0},
                           {"MetA", kParamKind_Meter, -1, 7, -1},
                           {"MetB", kParamKind_Meter, -1, 7, -1},
                           {"MetC", kParamKind_Meter, -1, 7, -1},
                           {"MetD", kParamKind_Meter, -1, 7, -1},
                           {"Graph", kParamKind_Complex, 0, 3592, 0}});
        // The sticker's texts (a short and a long one), its picture's name and its place; the
        // graphics scene's block and one too short for its layout.
        addModule("STICK", {{"Note", kParamKind_Text, 0, 20, 0},
                            {"LNote", kParamKind_Text, 0, 100, 0},
                            {"Img", kParamKind_Text, 0, 64, 0},
                            {"PosX", kParamKind_Float, -1, 4000, -1},
                            {"PosY", kParamKind_Float, -1, 4000, -1}});
        addModule("SCENE", {{"Scene", kParamKind_Complex, 0, 329, 0}, {"Short", kParamKind_Complex, 0, 300, 0}});
        blocks[position("SCENE", "Scene")].assign(329, 0);
        blocks[position("SCENE", "Short")].assign(300, 0);
        for (const char* block : {"Curves", "Scope", "Spec", "XY"})
            blocks[position("GRAPH", block)].assign(
                static_cast<std::size_t>(parameter("GRAPH", block)->maxValue), 0);
        // Long names as the engine gives them; the destination menus list the filter's
        // group (the 0x100 bit of the module's tag lists a module, the low byte is its group).
        for (AM_ModuleTableEntry& entry : table)
        {
            const std::string name = entry.shortName;
            const bool numbered = name.rfind("MM", 0) == 0 || name.rfind("LFO", 0) == 0;
            const std::string full = !numbered        ? name
                                     : name[0] == 'M' ? "Matrix " + name.substr(2)
                                                      : "LFO " + name.substr(3);
            std::snprintf(entry.longName, sizeof entry.longName, "%s", full.c_str());
            entry.tag = name == "VCF"                ? 0x100
                        : name == "ENV1"             ? 0x101
                        : numbered && name[0] == 'L' ? 0x102
                                                     : 0;
        }
        setModuleTable(table.data(), static_cast<std::int32_t>(table.size()));
        parameterNamed("VCF", "Cutoff").flags |= kParam_ModTarget;
        // A matrix slot's Dest of 0 means no target, so the assigners never see Cutoff at
        // position 0; Reso is a target they do see.
        parameterNamed("VCF", "Reso").flags |= kParam_ModTarget;
        for (const char* lfo : {"LFO1", "LFO2"})
            parameterNamed(lfo, "Rate").flags |= kParam_ModTarget;
        std::snprintf(parameterNamed("VCF", "Cutoff").longName, sizeof params[0].longName, "VCF Cutoff");
        for (std::int32_t mm = 1; mm <= matrixModules; ++mm)
        {
            const std::string name = "MM" + std::to_string(mm);
            const char* m = name.c_str();
            parameterNamed(m, "Source").flags |= kParam_ModSourceSelector;
            parameterNamed(m, "Via").flags |= kParam_ModSourceSelector;
            // The slot's references belong to the matrix (the value display's menus read it).
            for (std::int32_t s = 1; s <= kSlots; ++s)
                parameterNamed(m, ("Dest" + std::to_string(s)).c_str()).flags |= 0x10000u;
        }
        // The knob's host gestures are announced (the base's edit notice).
        parameterNamed("KNOB", "Amount").flags |= kParam_Automatable | kParam_ModTarget;
        parameterNamed("VCA", "Vol").flags |= kParam_Automatable | kParam_ModTarget;
        std::snprintf(parameterNamed("VCA", "Vol").longName, sizeof params[0].longName, "Volume");
        valueTexts[position("VCF", "VCFMode")] = {"Low Pass", "Band Pass", "High Pass"};
        parameterNamed("KNOB", "Bipolar").flags |= kParam_ModTarget;
        AM_ParamInfo& sparse = parameterNamed("KNOB", "Sparse");
        sparse.stepMaskActive = 1;
        std::fill(std::begin(sparse.stepMask), std::end(sparse.stepMask), 0u);
        sparse.stepMask[0] = (1u << 0) | (1u << 4) | (1u << 8);
        AM_ParamInfo& huge = parameterNamed("KNOB", "Huge");
        huge.stepMaskActive = 1;
        std::fill(std::begin(huge.stepMask), std::end(huge.stepMask), 0u);
        huge.stepMask[0] = (1u << 0) | (1u << 4);
        AM_ParamInfo& nothing = parameterNamed("KNOB", "Nothing");
        nothing.stepMaskActive = 1;
        std::fill(std::begin(nothing.stepMask), std::end(nothing.stepMask), 0u);
        valueTexts[position("KNOB", "Shape")] = {"Saw", "Square", "Triangle"};
        valueTexts[position("REC", "Choice")] = {"none", "Cutoff", "Reso"};
        valueTexts[position("MULTI", "Choice")] = {"Sine", "Saw", "Pulse"};
        valueTexts[position("MULTI", "Choice1")] = {"Off", "Up", "Down"};
        valueTexts[position("MULTI", "Choice2")] = {"Mono", "Poly"};
        valueTexts[position("WIRE", "From1")] = {"One", "Two", "Three", "Four"};
        for (const char* r : {"rCA", "rCB", "rCC", "rCD"})
        {
            AM_ParamInfo& remote = parameterNamed("MIDI", r);
            remote.flags |= kParam_ModTarget;
            std::snprintf(remote.longName, sizeof remote.longName, "Control %c", r[2]);
        }
        createModulatorList();
        // The module grid's companions: the default arrangement and the modules' display
        // groups the module selector reads, and the groups rack's block.
        addToModule("GRID", {{"DefStr", 0x504, 0, static_cast<float>(sizeof(GridStructure)), 0},
                             {"DispGrp", kParamKind_Text, 0, 64, 0},
                             {"Groups", kParamKind_Complex, 0, 256, 0}});
        blocks[position("GRID", "DefStr")].assign(sizeof(GridStructure), 0);
        const char groupsText[] = "Osc,Filter,FX";
        blocks[position("GRID", "DispGrp")].assign(groupsText, groupsText + sizeof groupsText);
        blocks[position("GRID", "DispGrp")].resize(64, 0);
        blocks[position("GRID", "Groups")].assign(256, 0);
        addCurveModules();
    }

    // The spline modules' blocks as the engine would hold them at start: descriptors, four
    // curves of rising peaks at positions 0, 33, 66 and 100, guides and the pre-listen curve.
    static constexpr std::int32_t kCurveBytes = static_cast<std::int32_t>(sizeof(UnoSpline::Array));
    void addCurveModules()
    {
        const std::int32_t curve = kParamKind_Complex | (2 << 8), pos = kParamKind_Complex | (10 << 8);
        std::vector<Spec> specs{{"CurveMD", kParamKind_Complex, 0, 192, 0}};
        for (const char* n : {"Curve1", "Curve2", "Curve3", "Curve4", "PreCurve", "Guide1", "Guide2", "Guide3"})
            specs.push_back({n, curve, 0, static_cast<float>(kCurveBytes), 0});
        specs.push_back({"CurvePos", pos, 0, 32, 0});
        specs.push_back({"PreOn", kParamKind_Int, 0, 1, 0});
        specs.push_back({"Morph", kParamKind_Float, 0, 100, 0});
        specs.push_back({"CurvePos40", pos, 0, 320, 0});
        specs.push_back({"Short", curve, 0, 64, 0});
        specs.push_back({"ShortMD", kParamKind_Complex, 0, 100, 0});
        addModule("CURVES", specs);
        addModule("ENVC", {{"CurveMD", kParamKind_Complex, 0, 192, 0},
                           {"Env1", curve, 0, static_cast<float>(kCurveBytes), 0},
                           {"Env2", curve, 0, static_cast<float>(kCurveBytes), 0},
                           {"EnvPos", pos, 0, 16, 0}});
        setModuleTable(table.data(), static_cast<std::int32_t>(table.size()));
        setCurveDescriptor("CURVES", "CURVES", "Curve%d", "CurvePos", 4, 0);
        setCurveDescriptor("ENVC", "ENVC", "Env%d", "EnvPos", 2, 1);
        for (int k = 1; k <= 4; ++k)
            setCurve("CURVES", ("Curve" + std::to_string(k)).c_str(), 0.2f * static_cast<float>(k));
        for (const char* n : {"PreCurve", "Guide1", "Guide2", "Guide3"})
            setCurve("CURVES", n, 0.5f);
        setPositions("CURVES", "CurvePos", {0, 33, 66, 100});
        for (int k = 1; k <= 2; ++k)
            setCurve("ENVC", ("Env" + std::to_string(k)).c_str(), 0.5f);
        setPositions("ENVC", "EnvPos", {0, 100});
        std::vector<float> forty;
        for (int k = 0; k < 40; ++k)
            forty.push_back(static_cast<float>(k * 2));
        setPositions("CURVES", "CurvePos40", forty);
        // Blocks shorter than their records that still begin with the records' tags.
        for (auto [name, tag] : {std::pair<const char*, std::uint32_t>{"Short", 0x553A3A41u}, {"ShortMD", 0x553A4D64u}})
        {
            std::vector<std::uint8_t>& b = blocks[position("CURVES", name)];
            b.assign(static_cast<std::size_t>(parameter("CURVES", name)->maxValue), 0xEE);
            std::memcpy(b.data(), &tag, 4);
        }
    }
    // A descriptor naming the module's own curves, positions, pre-listen and guides.
    void setCurveDescriptor(const char* module, const char* curves, const char* format, const char* positionsName,
                            std::int32_t count, std::int32_t kind)
    {
        std::vector<std::uint8_t> b(192, 0);
        const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
        const auto text = [&](std::size_t at, std::size_t width, const char* t)
        { std::memcpy(&b[at], t, std::min(width, std::strlen(t))); };
        put32(0, 0x553A4D64u);
        put32(4, 1);
        put32(8, static_cast<std::uint32_t>(count));
        text(12, 8, module);
        text(20, 8, "PreOn");
        text(28, 8, curves);
        text(36, 32, format);
        text(68, 8, positionsName);
        text(76, 8, "PreCurve");
        text(140, 8, module);
        text(148, 8, "Guide1");
        text(156, 8, "Guide2");
        text(164, 8, "Guide3");
        put32(172, 4);
        put32(176, 32);
        put32(180, 8);
        put32(184, static_cast<std::uint32_t>(kind));
        blocks[position(module, "CurveMD")] = b;
    }
    // A three-point curve from (0, 0) over (0.5, peak) to (1, 0).
    void setCurve(const char* module, const char* name, float peak)
    {
        UnoSpline::Array c;
        c.pointCount = 3;
        c.points[0] = {0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, UnoSpline::Flag::NoInHandle, 0};
        c.points[1] = {0.5f, peak, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 1};
        c.points[2] = {1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, UnoSpline::Flag::NoOutHandle, 2};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&c);
        blocks[position(module, name)].assign(bytes, bytes + sizeof c);
    }
    // Active entries at the given positions, the rest of the block inactive.
    void setPositions(const char* module, const char* name, const std::vector<float>& at)
    {
        std::vector<std::uint8_t>& b = blocks[position(module, name)];
        b.assign(static_cast<std::size_t>(parameter(module, name)->maxValue), 0);
        for (std::size_t k = 0; k < at.size() && 8 * k + 8 <= b.size(); ++k)
        {
            const std::uint32_t active = 1;
            std::memcpy(&b[8 * k], &at[k], 4);
            std::memcpy(&b[8 * k + 4], &active, 4);
        }
    }

    std::vector<AM_Name32> createValueNameList(const AM_ParamInfo&) override
    {
        // The product's modulation menu names the sources for the editor; these stand
        // for the engine's own list behind it.
        std::vector<AM_Name32> names(17);
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i].assign(("Source " + std::to_string(i)).c_str());
        // The remote control a knob's bake folds in.
        names[kCtrlBSource].assign("CtrlB");
        return names;
    }
    // The engine's display text of a plain value: its number with one decimal, no unit
    // (the interface alone has no engine to ask). A data block keeps the interface's text.
    ValueString& getParameterDisplayForValue(ValueString& out, std::int32_t p, float value,
                                             std::int32_t format) override
    {
        const AM_ParamInfo* info = getParamInfo(p, false);
        if (!info || info->kindLow() == kParamKind_Complex)
            return AM_View_Interface::getParameterDisplayForValue(out, p, value, format);
        if (const auto named = valueTexts.find(p); named != valueTexts.end())
        {
            const auto i = static_cast<std::size_t>(value - info->minValue + 0.5f);
            if (i < named->second.size())
                return out = ValueString(named->second[i].c_str(), "", AM_ValueToString::kTemplate);
        }
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
        return out = ValueString(text, "", AM_ValueToString::kTemplate);
    }
    ValueString& getParameterDisplay(ValueString& out, std::int32_t p, std::int32_t format) override
    {
        const AM_ParamInfo* info = getParamInfo(p, false);
        if (!info || info->kindLow() == kParamKind_Complex)
            return AM_View_Interface::getParameterDisplay(out, p, format);
        return getParameterDisplayForValue(out, p, fetchParameterValue(p, false), format);
    }
    const AM_ParamInfo* getParamInfo(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(params.size()) ? &params[static_cast<std::size_t>(p)]
                                                                      : nullptr;
    }
    std::int32_t getNumParams(bool) override { return static_cast<std::int32_t>(params.size()); }
    float fetchParameterValue(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(values.size()) ? values[static_cast<std::size_t>(p)]
                                                                      : 0.0f;
    }
    void* getParameterValueComplex(std::int32_t p, bool) override
    {
        if (p == position("SNAP", "Points")) return &snapBlock;
        if (p == position("EQ", "Desc")) return &describeEq();
        const auto block = blocks.find(p);
        return block != blocks.end() ? block->second.data() : nullptr;
    }
    // An engine always has a state to give; this one's never changes.
    std::vector<char>& getStateInfo(std::vector<char>& out, const char*) override
    {
        static constexpr char kState[] = "#cm=main\n";
        out.assign(kState, kState + sizeof kState - 1);
        return out;
    }
    void getProcessDescription(AM_ProcessDescription& out) override
    {
        std::snprintf(out.productName, sizeof out.productName, "%s", productName.c_str());
    }
    std::int32_t view_setParameter(std::int32_t p, const void* value) override
    {
        ++sent;
        if (p == position("PCore", "MidiC") && value)
        {
            const auto* pair = static_cast<const std::int32_t*>(value);
            learnCommands.push_back({pair[0], pair[1]});
        }
        if (p >= 0 && p < static_cast<std::int32_t>(values.size()) && value &&
            params[static_cast<std::size_t>(p)].kindLow() != kParamKind_Complex)
            values[static_cast<std::size_t>(p)] = *static_cast<const float*>(value);
        else if (p >= 0 && p < static_cast<std::int32_t>(params.size()) && value &&
                 p != position("SNAP", "Points"))
        {
            // A block keeps the bytes its parameter holds (a text's up to its terminator).
            const AM_ParamInfo& info = params[static_cast<std::size_t>(p)];
            const auto* bytes = static_cast<const std::uint8_t*>(value);
            auto size = static_cast<std::size_t>(info.maxValue);
            if (info.kind == static_cast<std::uint32_t>(kParamKind_Text))
                size = std::min(size, std::strlen(static_cast<const char*>(value)) + 1);
            blocks[p].assign(bytes, bytes + size);
            // A text's block keeps its parameter's whole length, as the engine's does: a
            // reader of the block (an undo record) may take all of it.
            blocks[p].resize(static_cast<std::size_t>(info.maxValue), 0);
        }
        // As the engine answers: the controls bound to the parameter hear the new value.
        return AM_View_Interface::view_setParameter(p, value);
    }

    void parameterEditGesture(std::int32_t p, bool begin) override { gestures.emplace_back(p, begin); }
    // Engine messages: recorded, then handed to the test's stand-in for the engine.
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override
    {
        messages.push_back(std::string(addressee ? addressee : "") + "|" + (subject ? subject : "") + "|" +
                           (body ? body : ""));
        if (onMessage) onMessage(subject ? subject : "", body ? body : "");
    }

    // By our own index: the interface's lookup works only once a view manager built its tables.
    std::int32_t position(const char* module, const char* name)
    {
        return positions.at(std::string(module) + "/" + name);
    }
    const AM_ParamInfo* parameter(const char* module, const char* name)
    {
        return &params[static_cast<std::size_t>(position(module, name))];
    }
    void set(const char* module, const char* name, float v)
    {
        values[static_cast<std::size_t>(position(module, name))] = v;
    }
    // For cases that need a parameter of other flags than the table gives it.
    AM_ParamInfo& editParameter(const char* module, const char* name) { return parameterNamed(module, name); }
    float get(const char* module, const char* name)
    {
        return values[static_cast<std::size_t>(position(module, name))];
    }
    void setSnapPoints(const std::vector<std::pair<float, const char*>>& points)
    {
        snapBlock = SliderTestSnapBlock{};
        for (std::size_t i = 0; i < points.size() && i < 16; ++i)
        {
            snapBlock.entries[i].position = points[i].first;
            std::snprintf(snapBlock.entries[i].name, sizeof snapBlock.entries[i].name, "%s",
                          points[i].second);
        }
        snapBlock.count = static_cast<std::int64_t>(points.size());
    }

    std::vector<float> values;
    SliderTestSnapBlock snapBlock{};
    // The generic EQ's description of module "EQ"; the filter type maps to the family code
    // of the same number.
    EqDescription eqDescription;
    static std::int32_t eqFilterKind(std::int32_t value) { return value; }
    std::int32_t sent = 0;
    // Each MIDI-learn command sent: the parameter id and the command (1 learn, 0 unlearn).
    std::vector<std::pair<std::int32_t, std::int32_t>> learnCommands;
    static constexpr std::size_t kCtrlBSource = 13;
    std::vector<std::pair<std::int32_t, bool>> gestures;
    std::vector<std::string> messages;
    std::function<void(const std::string& subject, const std::string& body)> onMessage;
    std::map<std::int32_t, std::vector<std::string>> valueTexts;
    // The pads' additions: the data blocks the editor sent or a test laid out (the
    // multi-XY menu table), and the product name the process description gives.
    static constexpr std::int32_t kPadMenuEntries = 4;
    std::map<std::int32_t, std::vector<std::uint8_t>> blocks;
    std::string productName;
    // The engine's answer whether a module runs: every module does but those named here.
    std::vector<std::string> switchedOff;
    bool isModuleActive(std::int32_t moduleId) override
    {
        const AM_ModuleTableEntry* m = getModuleInfo(moduleId);
        return m && std::find(switchedOff.begin(), switchedOff.end(), m->shortName) == switchedOff.end();
    }
    using AM_View_Interface::isModuleActive;

private:
    // Six bands: frequency, gain, Q, filter type (7 a peak), pan and stereo shift, the
    // meter's frequency, gain and Q; the modes are the view's layout texts.
    void addEqModule()
    {
        std::vector<Spec> eq;
        const Spec bases[] = {
            {"Freq", kParamKind_Float, 0, 100, 50},  {"Gain", kParamKind_Float, -24, 24, 0},
            {"Q", kParamKind_Float, 0, 100, 50},     {"FType", kParamKind_Int, 0, 8, 7},
            {"Pan", kParamKind_Float, -100, 100, 0}, {"Shift", kParamKind_Float, -100, 100, 0},
            {"FreqM", kParamKind_Meter, 0, 100, 50}, {"GainM", kParamKind_Meter, -24, 24, 0},
            {"QM", kParamKind_Meter, 0, 100, 50}};
        for (const Spec& base : bases)
            for (int band = 1; band <= 6; ++band)
                eq.push_back({base.name + std::to_string(band), base.kind, base.minimum, base.maximum,
                              base.defaultValue});
        eq.push_back({"OutGain", kParamKind_Float, -36, 36, 0});
        eq.push_back({"OutGainM", kParamKind_Meter, -36, 36, 0});
        eq.push_back({"Mode", kParamKind_Int, 0, 5, 2});
        eq.push_back({"Action", kParamKind_Int, 0, 3, 0});
        eq.push_back({"SelBand", kParamKind_Int, 0, 7, 0});
        eq.push_back({"Desc", kParamKind_Complex | (0xC << 8), 0, sizeof(EqDescription), 0});
        eq.push_back({"DescChg", kParamKind_Int, 0, 1, 0});
        addModule("EQ", eq);
        valueTexts[position("EQ", "Mode")] = {"4 Peaks",     "LS-Peak-Peak-HS", "LS-P-P-P-P-HS",
                                              "LP-BP-BP-HP", "4 Bandpasses",    "Panned Bandpasses"};
        valueTexts[position("EQ", "Action")] = {"none", "Flatten", "-", "Randomize"};
        eqDescription.bandCount = 6;
        eqDescription.moduleName = "EQ";
        eqDescription.filterKindMapping = &eqFilterKind;
    }
    // The definitions as the table holds them when the view asks (modules added later may
    // have moved them).
    EqDescription& describeEq()
    {
        const char* lists[6] = {"Freq", "Gain", "Q", "FType", "Pan", "Shift"};
        for (std::size_t l = 0; l < 6; ++l)
        {
            eqDescription.lists[l].clear();
            for (int band = 1; band <= 6; ++band)
                eqDescription.lists[l].push_back(parameter("EQ", (lists[l] + std::to_string(band)).c_str()));
        }
        eqDescription.selectedBand = parameter("EQ", "SelBand");
        eqDescription.descriptionChanged = parameter("EQ", "DescChg");
        eqDescription.mode = parameter("EQ", "Mode");
        return eqDescription;
    }
    struct Spec
    {
        std::string name;
        std::int32_t kind;
        float minimum, maximum, defaultValue;
    };
    AM_ParamInfo& parameterNamed(const char* module, const char* name)
    {
        return params[static_cast<std::size_t>(position(module, name))];
    }
    void addModule(const char* name, const std::vector<Spec>& specs)
    {
        AM_ModuleTableEntry entry{};
        std::snprintf(entry.shortName, sizeof entry.shortName, "%s", name);
        entry.moduleIndex = static_cast<std::int32_t>(table.size());
        table.push_back(entry);
        addToModule(name, specs);
    }

    // Parameters appended after every module's, so that no earlier position moves.
    void addToModule(const char* name, const std::vector<Spec>& specs)
    {
        const auto owner =
            std::find_if(table.begin(), table.end(),
                         [&](const AM_ModuleTableEntry& e) { return std::strcmp(e.shortName, name) == 0; });
        for (const Spec& s : specs)
        {
            AM_ParamInfo info{};
            AM_ParamInfo::init(info, s.name.c_str(), s.name.c_str(), s.kind, s.minimum, s.maximum,
                               s.defaultValue, 0);
            info.ParamID = static_cast<std::int32_t>(params.size());
            positions[std::string(name) + "/" + s.name] = info.ParamID;
            info.ownerIndex = owner->moduleIndex;
            params.push_back(info);
            values.push_back(info.defaultValue);
        }
    }

    std::vector<AM_ModuleTableEntry> table;
    std::vector<AM_ParamInfo> params;
    std::map<std::string, std::int32_t> positions;

public:
    // The last state block handed in by name (a module preset a list loaded) and its name.
    void setStateInfo(const char* bytes, std::int32_t length, const char* name, std::int32_t) override
    {
        lastStateName = name ? name : "";
        lastState.assign(bytes ? bytes : "", bytes && length > 0 ? static_cast<std::size_t>(length) : 0u);
    }
    std::string lastStateName, lastState;
};
