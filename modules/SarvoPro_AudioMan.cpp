/*
 * Builds the synthesizer's tree of modules, sets the ranges, defaults and visibility of its
 * parameters, and turns the host's per-note modulation into events or modulator values.
 * createModules has to come before configureParameters, which finds modules and parameters by
 * name; a name changed in one place must be changed in the other. Two members carry results
 * onwards: lastModulator takes the end of the modulator chain to the filter, and
 * receiverParameterIds lets modulateParameterPerNote recognise the performance controls. Both
 * set-up methods do nothing for a plug-in id other than Sarvo Pro's.
 */
#include "modules/SarvoPro_AudioMan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "DovuvUzuzuzuFrame/AM_Lfo.h"
#include "DovuvUzuzuzuFrame/AM_MIDI_Hold.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_ParaMod.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SimpleVoiceMixer.h"
#include "DovuvUzuzuzuFrame/AM_VoiceCircuit.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/AM_LayerMemory.h"
#include "modules/AM_MIDI_Feedback.h"
#include "modules/AM_MIDI_RPNs.h"
#include "modules/AM_MPE_GlobalChannelProcessor.h"
#include "modules/AM_VintageMod.h"
#include "modules/Brindle_ADSR.h"
#include "modules/Lumen_Chorus.h"
#include "modules/ModExpressionHelper.h"
#include "modules/SarvoMk1_Adapter.h"
#include "modules/SarvoPro_Lumen_Plate.h"
#include "modules/SarvoPro_MixerFilterRingmod.h"
#include "modules/SarvoPro_MixerFilterRingmodImpl.h"
#include "modules/SarvoPro_NoiseImpl.h"
#include "modules/SarvoPro_OscSectionImpl.h"
#include "modules/SarvoPro_Tessel_Delay.h"
#include "modules/VintageKnobImpl.h"

// The counts have to match the lines that follow them: 17 "#ms" sources and 2 "#mv" entries. The
// sources stand in the same order as the indices of the modulation menu below, with "none" at 0
// and "LFO2" at 16. Of the mixer inputs only oscillator 1 is up; the others are at -100.
const char* const defaultPresetText = "#AM=Sarvo Pro\n"
                                      "#Vers=23156\n"
                                      "#Endian=little\n"
                                      "#nm=17\n"
                                      "#ms=none\n"
                                      "#ms=ModWhl\n"
                                      "#ms=PitchW\n"
                                      "#ms=CtrlA\n"
                                      "#ms=CtrlB\n"
                                      "#ms=Gate\n"
                                      "#ms=Velocity\n"
                                      "#ms=Pressure\n"
                                      "#ms=KeyFollow\n"
                                      "#ms=KeyFollow2\n"
                                      "#ms=Alternate\n"
                                      "#ms=Random\n"
                                      "#ms=StackVoice\n"
                                      "#ms=Env1\n"
                                      "#ms=Env2\n"
                                      "#ms=LFO1\n"
                                      "#ms=LFO2\n"
                                      "#nv=2\n"
                                      "#mv=Gate\n"
                                      "#mv=ADSR1\n"
                                      "#cm=VKnob\n"
                                      "viTog=1\n"
                                      "viAmt=20.00\n"
                                      "#cm=Mix\n"
                                      "osc1=0.00\n"
                                      "osc2=-100.00\n"
                                      "oscSub=-100.00\n"
                                      "Noise=-100.00\n"
                                      "Ringm=-100.00\n"
                                      "Feedb=-100.00\n";
const std::int32_t defaultPresetLength = static_cast<std::int32_t>(std::strlen(defaultPresetText));
// Stays empty until the constructor has run with the Sarvo Pro id.
char versionText[64] = {};
const char* const kProductName = "Sarvo Pro";

namespace
{
// The editor's menu of modulation sources, by source index; -1 with "-" separates groups.
// Registered with the process-wide value lists when the library loads.
[[maybe_unused]] const bool modulationMenuRegistered = AM_NamedValueLists::add(
    {"ModulationMenu",
     "",
     {{0, "none"},         {-1, "-"},         {1, "Mod Wheel"},   {2, "Pitch Wheel"},  {3, "Control A"},
      {4, "Control B"},    {-1, "-"},         {6, "Velocity"},    {7, "Pressure"},     {8, "Key Follow 1"},
      {9, "Key Follow 2"}, {5, "Gate"},       {10, "Alternate"},  {11, "Random"},      {12, "Stack Voice"},
      {-1, "-"},           {13, "Envelope 1"}, {14, "Envelope 2"}, {15, "LFO 1"},       {16, "LFO 2"}}});
} // namespace

// Returns one of two lists that live as long as the program, so callers may keep the pointer. They
// are filled once, even if several threads ask at the same time. The amplifier envelope has no
// "Single", so the same number means different things: 1 is "Loop" for it and "Single" for the
// other envelope.
const AM_Name32* SarvoPro_AudioMan::envelopeTriggerList(bool ampEnvelope, std::int32_t& count)
{
    static AM_Name32 amp[4];
    static AM_Name32 free[5];
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       const char* ampNames[4] = {"Gate", "Loop", "LFO1", "LFO2"};
                       const char* freeNames[5] = {"Gate", "Single", "Loop", "LFO1", "LFO2"};
                       for (int i = 0; i < 4; ++i)
                           amp[i].assign(ampNames[i]);
                       for (int i = 0; i < 5; ++i)
                           free[i].assign(freeNames[i]);
                   });
    count = ampEnvelope ? 4 : 5;
    return ampEnvelope ? amp : free;
}

// Sets the identity under which the product is known to the host, its files and its presets. With
// an unknown id only a log line is written and the base class's names stay.
SarvoPro_AudioMan::SarvoPro_AudioMan(std::uint32_t id) : AM_AudioMan(nullptr, kMainChannels, 0)
{
    setPluginId(id);
    if (id == AM_PluginDefinitions::kSarvoProId)
    {
        // The version code holds one number per byte: 0x010203 would read "1.2.3".
        std::snprintf(versionText, sizeof versionText, "%d.%d.%d", (kVersionCode >> 16) & 0xFF,
                      (kVersionCode >> 8) & 0xFF, kVersionCode & 0xFF);
        const AM_PluginDefinition* def = AM_PluginDefinitions::find(id);
        const char* product = def && def->productName ? def->productName : "Sarvo Pro";
        const std::string display = std::string(kProductName) + " " + versionText + " BETA";
        // Names are cut to 31 characters to fit the fields.
        std::snprintf(processDescription.displayName, sizeof processDescription.displayName, "%.31s",
                      display.c_str());
        std::snprintf(processDescription.productName, sizeof processDescription.productName, "%.31s",
                      product);
        // The plug-in name keys the preferences and MIDI files; left at the framework's
        // placeholder the product would never get either, nor load its default preset.
        std::snprintf(processDescription.pluginName, sizeof processDescription.pluginName, "%.31s", product);
        // Presets and states carry the spaced name, and the preset folders are named after it.
        setSubName(kProductName);
        version = makeVersion(kVersionCode);
    }
    else
        AM_STD::logPrintf("Unknown plugin ID");
}

SarvoPro_AudioMan::~SarvoPro_AudioMan() = default;

// The base class handles the message first, so that the preset's values are in place when the
// detune is corrected. For kMsg_PresetRead, value is compared as the preset's revision; 0 is left
// out. A detune of 3 from an older preset becomes 6, unless the parameter is locked.
std::int32_t SarvoPro_AudioMan::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                               void* data)
{
    const std::int32_t result = AM_AudioMan::receiveMessage(sender, message, value, data);
    // Presets written before revision 22949 store the detune at half the current scale.
    if (message == kMsg_PresetRead && value >= 1 && value <= kDetuneFixRevision)
    {
        const AM_ParamInfo* info = findParameterQuiet("VCO", "detune");
        if (info && !(info->flags & kParam_Locked))
        {
            const std::int32_t id = info->ParamID;
            setParameterValue(id, 2.0f * getParameterValue(id, false), false);
        }
    }
    return result;
}

// The author goes into a comment block ahead of the preset text. Null leaves the block out,
// whereas an empty name still writes it.
std::string SarvoPro_AudioMan::initPresetText(const char* author)
{
    std::string text;
    if (author)
    {
        text += "\n/*@meta\nAuthor:\n'";
        text += author;
        text += "'\n*/\n";
    }
    text += defaultPresetText;
    return text;
}

void SarvoPro_AudioMan::setInitState(const char* authorText)
{
    const std::string text = initPresetText(authorText);
    setStateInfo(text.c_str(), static_cast<std::int32_t>(text.size()), 0);
}

void SarvoPro_AudioMan::reloadState()
{
    // The base class reloads first, and the built-in preset then replaces the state information it
    // set.
    AM_AudioMan::reloadState();
    setStateInfo(defaultPresetText, defaultPresetLength, 0);
}

// Creates the modules in an order in which each one finds what it needs. Modules added to the
// voice circuit work per voice; those given to addModule, such as the effects, stand outside it.
void SarvoPro_AudioMan::createModules()
{
    if (pluginId != AM_PluginDefinitions::kSarvoProId) return;
    addModule(nullptr); // the main circuit exists from here on
    mainCircuit->setTag(0, false, false);

    auto* rpns = new AM_MIDI_RPNs(this, "RPNs: RPNs");
    rpns->addFlags(0x20010);
    addModule(rpns);
    auto* mpe = new AM_MPE_GlobalChannelProcessor(this, "MPE: MPE");
    mpe->addFlags(0x20010);
    addModule(mpe);
    // The hold module shows no parameters and has no channels of its own; both counts are cleared
    // before it is initialised and added.
    auto* hold = new AM_MIDI_Hold(this, "Hold: Hold");
    hold->numParameters = 0;
    hold->numChannels = 0;
    hold->addFlags(0x20010);
    hold->initialise();
    addModule(hold);
    hold->setTag(1, false, false);
    auto* feedback = new AM_MIDI_Feedback(this, "MIDI: MIDI Feedback");
    feedback->addFlags(0x20020);
    addModule(feedback);

    // Four voice channels: oscillator 1, oscillator 2, sub-oscillator and noise.
    auto* voices = new AM_VoiceCircuit(this, 4);
    // The voices work in channels 4 to 7: 0 and 1 carry the main output the amplifier adds
    // every voice into, 2 and 3 the side chain.
    voices->setChannelBase(4);
    voices->useFullParameterSet();
    voices->setContinuousEnvelopeDefault(1);
    voices->setEightStepVoiceList(true);
    addModule(voices);
    voices->setTag(1, false, false);

    // The voice modules have to come first: they include the vintage knob, which
    // createModMatrixModules looks up by name and hands to its drift modulators.
    addVoiceModules(voices);
    createModMatrixModules();

    // The ParaMods were made a step earlier, when the pool had no voice information to give them,
    // so it is supplied here. The pointer is converted to iProcessableParamVoiceManager before it
    // is stored, because createModMatrixModules casts it back to that type.
    AM_MainLoopCircuit::ParaModRegistry& pool = mainCircuit->getParaModRegistry();
    pool.voiceInfo = static_cast<iProcessableParamVoiceManager*>(voices);
    for (AM_AudioObject* m : pool.modulators)
        static_cast<AM_ParaMod*>(m)->setVoiceInfoProvider(voices);

    // count is filled by envelopeTriggerList and used for both envelopes in turn, so each list
    // must be passed on before the next is fetched. ENV1 gets the amplifier's four trigger modes
    // and ENV2 the five.
    std::int32_t count = 0;
    auto* env1 = new SarvoPro_Brindle_ADSR(this, "ENV1: Envelope 1", true);
    env1->addFlags(kAM_AlwaysActive);
    voices->add(env1);
    const AM_Name32* triggers = envelopeTriggerList(true, count);
    env1->setTriggerModeList(triggers, count);
    auto* env2 = new SarvoPro_Brindle_ADSR(this, "ENV2: Envelope 2", false);
    env2->addFlags(kAM_AlwaysActive);
    voices->add(env2);
    triggers = envelopeTriggerList(false, count);
    env2->setTriggerModeList(triggers, count);

    for (const char* name : {"LFO1: LFO1", "LFO2: LFO2"})
    {
        auto* lfo = new AM_Lfo(this, name);
        lfo->clearFlags(kAM_Switchable);
        lfo->setAlwaysActive(true);
        voices->add(lfo);
        lfo->setKernelVariant(1);
    }

    auto* oscillator = new SarvoPro_OscSectionImpl(this);
    oscillator->addFlags(0x40010);
    voices->add(oscillator);
    oscillator->setTag(1, false, false);
    auto* noise = new SarvoPro_NoiseImpl(this, "NSE: Noise");
    noise->addFlags(0x40010);
    voices->add(noise);
    noise->setTag(1, false, false);
    // The filter is the listener of both the oscillators and the noise, so it has to be created
    // before those two pointers can be set. Its child modules are made before it joins the voices.
    auto* filter = new SarvoPro_MixerFilterRingmodImpl(this, "VCF: Filter");
    filter->createChildModules(this);
    oscillator->listener = filter;
    noise->listener = filter;
    filter->addFlags(0x40050);
    voices->add(filter);
    filter->setTag(1, false, false);

    auto* amplifier = new AM_SimpleVoiceMixer(this, "VCA: Amplifier", 1);
    amplifier->addFlags(0x60010);
    // The drift and hidden-parameter tables in configureParameters call this module VCA1, while
    // other settings there call it VCA; the alias makes both names reach it.
    addShortNameAlias(amplifier, "VCA1");
    voices->add(amplifier);

    auto* chorus = new Lumen_Chorus(this, "Chrs: Chorus");
    chorus->addFlags(kAM_MultiInstance);
    chorus->addFlags(kAM_Switchable);
    addModule(chorus);
    auto* delay = new SarvoPro_Tessel_Delay(this, "Dly: Delay");
    delay->addFlags(kAM_Switchable | kAM_MultiInstance);
    addModule(delay);
    auto* reverb = new SarvoPro_Lumen_Plate(this, "Rev: Reverb");
    reverb->addFlags(kAM_Switchable | kAM_MultiInstance);
    addModule(reverb);

    auto* layers = new AM_LayerMemory<2>(this, "LayMem: Layer Memory");
    layers->configureMemorySlot(0, "Page Layer Memory", 2, 0);
    layers->configureMemorySlot(1, "Tab Layer Memory", 3, 0);
    layers->setCharacteristics();
    addModule(layers);

    // Lets this product open presets of the older one; the adapter reaches the modules through
    // this engine by name.
    addPresetAdapter(new SarvoMk1_Adapter(this));
}

// Appends a second name to the module's 24-byte short-name area. With "VCA" in bytes 0 to 2 the
// two NULs are at 3 and 4, so p is 3 and "VCA1" goes into bytes 4 to 7, with its NUL at 8.
void SarvoPro_AudioMan::addShortNameAlias(AM_AudioObject* module, const char* alias)
{
    // Names in the short-name area are NUL-separated and the list ends at two NULs.
    char* area = module->getShortNameArea();
    const std::size_t length = std::strlen(alias);
    // The search starts at 1, so a name of at least one character is expected. If no pair of NULs
    // is found, nothing is added.
    for (std::size_t p = 1; p + 1 < 24; ++p)
        if (area[p] == 0 && area[p + 1] == 0)
        {
            // Besides the alias, room is needed for its own NUL and for the one that ends the
            // list. An alias that does not fit is left out rather than cut, and hasAlias stays as
            // it was.
            if (p + 1 + length + 2 > 24) return;
            std::memcpy(area + p + 1, alias, length);
            area[p + 1 + length] = 0;
            module->hasAlias = 1;
            return;
        }
}

// Links 8 matrix slots, 16 ParaMods and 38 drift modulators into one chain of 62, each given the
// one before it. The matrix slots come first. The last link is kept in lastModulator, and
// configureParameters gives it to the filter.
void SarvoPro_AudioMan::createModMatrixModules()
{
    char name[40];
    AM_ParameterProcessor* previous = nullptr;
    for (int i = 1; i <= 8; ++i)
    {
        std::snprintf(name, sizeof name, "MM%d: ModMatrix %d", i, i);
        auto* matrix = new AM_ModMatrix(this, name, previous, 1);
        addModule(matrix);
        matrix->setTag(-1, true, false);
        previous = matrix;
    }
    AM_MainLoopCircuit::ParaModRegistry& pool = mainCircuit->getParaModRegistry();
    for (int j = 1; j <= 16; ++j)
    {
        std::snprintf(name, sizeof name, "PMod%d: ParaMod %d", j, j);
        auto* modulator = new AM_ParaMod(this, name, previous);
        modulator->numParameters = 0;
        modulator->numChannels = 2;
        modulator->addFlags(0x2);
        addModule(modulator);
        modulator->setTag(-1, true, false);
        // applyParaMod searches this list and casts its entries to AM_ParaMod without a check, so
        // no other type may be put in it.
        pool.modulators.push_back(modulator);
        // The pool may have no voice information yet; createModules then supplies it to each
        // ParaMod once this method has returned.
        if (pool.voiceInfo)
            modulator->setVoiceInfoProvider(static_cast<iProcessableParamVoiceManager*>(pool.voiceInfo));
        previous = modulator;
    }
    // If the knob is missing or of another type, this is null and the drift modulators are given
    // null.
    auto* knob = dynamic_cast<VintageKnobImpl*>(findModuleByName("VKnob"));
    // configureParameters addresses these by number up to 37, so there must be at least that many;
    // configureVintageMod logs a number that is not found.
    for (int k = 1; k <= 38; ++k)
    {
        std::snprintf(name, sizeof name, "ViMod%d: VintageMod %d", k, k);
        auto* drift = new AM_VintageMod(this, name, previous);
        addModule(drift);
        drift->setTag(-1, true, false);
        drift->vintageKnob = knob;
        previous = drift;
    }
    lastModulator = previous;
}

// Adds the per-note expression sources and the vintage knob to the voices. A null circuit is
// ignored.
void SarvoPro_AudioMan::addVoiceModules(AM_AudioObject* voiceCircuit)
{
    if (!voiceCircuit) return;
    auto* expressions = new ModExpressionHelper(this, "ModX: ModX");
    expressions->addFlags(0x60010);
    expressions->reset();
    voiceCircuit->add(expressions);
    // Ties each kind of expression event to the modulation source it drives. A source may have
    // several rows: KeyFollow takes both note tuning and MPE pitch bend.
    struct
    {
        const char* source;
        std::int32_t kind;
        double scale;
        // 0.015625 is 1/64, so a tuning of 12 arrives as 0.1875. The MPE pitch bend rows use 1.0,
        // and modulateParameterPerNote applies the 1/64 itself before it sends such an event.
        std::int32_t latch;
    } const declared[10] = {{"KeyFollow", AMET_NoteExpression_Tuning, 0.015625, 0},
                            {"KeyFollow2", AMET_NoteExpression_Tuning, 0.015625, 0},
                            {"CtrlA", AMET_NoteExpression_Brightness, 1.0, 0},
                            {"CtrlB", AMET_NoteExpression_Expression, 1.0, 0},
                            {"KeyFollow", AMET_MPE_PitchBend, 1.0, 1},
                            {"KeyFollow2", AMET_MPE_PitchBend, 1.0, 1},
                            {"CtrlA", AMET_MPE_Timbre, 1.0, 1},
                            {"Pressure", AMET_MPE_Pressure, 1.0, 1},
                            {"ModWhl", AMET_HostNoteModulation1, 1.0, 0},
                            {"PitchW", AMET_HostNoteModulation2, 1.0, 0}};
    for (const auto& d : declared)
        expressions->addExpression(d.source, d.kind, d.scale, d.latch);

    auto* knob = new VintageKnobImpl(this, "VKnob: Vintage Knob");
    knob->addFlags(0x40010);
    voiceCircuit->add(knob);
    knob->setTag(3, false, false);
}

// --- parameter set-up ------------------------------------------------------------------------

void SarvoPro_AudioMan::finishParameterSetup()
{
    // The base class has to finish first, since the settings below look parameters up by name and
    // change their records.
    AM_AudioMan::finishParameterSetup();
    configureParameters();
}

// Points drift modulator k at one parameter and returns that modulator's Range parameter. If the
// modulator or the target is missing, it writes a log line, changes nothing and returns null.
const AM_ParamInfo* SarvoPro_AudioMan::configureVintageMod(std::int32_t k, const char* module,
                                                           const char* parameter, float range,
                                                           std::int32_t group, bool retrigger,
                                                           bool skipAtMinimum)
{
    char name[16];
    std::snprintf(name, sizeof name, "ViMod%d", k);
    const AM_ParamInfo* dest = findParameterQuiet(name, "Dest");
    auto* drift = dynamic_cast<AM_VintageMod*>(findModuleByName(name));
    const AM_ParamInfo* target = findParameterQuiet(module, parameter);
    if (!dest || !drift)
    {
        AM_STD::logPrintf(
            "VMod %d not found increase number in createModMatrixModules( 8, 0, 1, 32 <- here )", k);
        return nullptr;
    }
    if (!target)
    {
        AM_STD::logPrintf("parameter %s:%s not found", module, parameter);
        return nullptr;
    }
    // The destination is stored as a parameter default, as a float holding the target's ParamID;
    // whole numbers up to 16777216 are exact in a float.
    setParameterDefault(name, "Dest", static_cast<float>(target->ParamID));
    drift->knobGroup = group;
    drift->retrigger = retrigger;
    drift->skipAtMinimum = skipAtMinimum;
    // The modulator's number is also its voice offset index, so moving a target to another row of
    // the drift table changes the index it uses.
    drift->setVoiceOffsetIndex(k);
    setParameterDefault(name, "Range", range);
    return findParameterQuiet(name, "Range");
}

// Applies the product's own settings on top of what the modules declare: drift targets, names,
// ranges, defaults, visibility, automation slots and host modulation. Modules and parameters are
// found by name, so the modules have to exist already.
void SarvoPro_AudioMan::configureParameters()
{
    if (pluginId != AM_PluginDefinitions::kSarvoProId) return;

    struct DriftTarget
    {
        const char* module;
        const char* parameter;
        float range;
        std::int32_t group;
        bool retrigger;
        bool skipAtMinimum;
    };
    // Row n, counted from 1, belongs to ViMod n. Phase parameters such as ph1Sin are hidden
    // further down but still drift; hiding them does not take them out of this table.
    static const DriftTarget kDrift[37] = {
        {"VCC", "Porta", 5, 0, true, true},     {"VCO", "tune1", 1, 0, true, false},
        {"VCO", "tune2", 1, 0, true, false},    {"VCO", "PWpt1", 15, 1, true, false},
        {"VCO", "ph1Sin", 50, 1, false, false}, {"VCO", "ph2Sin", 50, 1, false, false},
        {"VCO", "ph1Tri", 50, 1, false, false}, {"VCO", "ph2Tri", 50, 1, false, false},
        {"VCO", "ph1Rmp", 50, 1, false, false}, {"VCO", "ph2Rmp", 50, 1, false, false},
        {"VCO", "ph1Sqr", 50, 1, false, false}, {"VCO", "ph2Sqr", 50, 1, false, false},
        {"VCO", "fmDpt", 20, 1, true, false},   {"VCO", "wave1", 20, 1, true, false},
        {"VCO", "wave2", 20, 1, true, false},   {"VCF", "Cutoff", 10, 2, true, false},
        {"VCF", "Res", 10, 2, true, false},     {"VCF", "KeyFol", 2, 0, true, false},
        {"VCF", "MixSp", 10, 1, true, true},    {"Mix", "osc1", 30, 3, true, true},
        {"Mix", "osc2", 30, 3, true, true},     {"Mix", "oscSub", 30, 3, true, true},
        {"Mix", "Noise", 30, 3, true, true},    {"Mix", "Ringm", 30, 3, true, true},
        {"Mix", "Feedb", 30, 3, true, true},    {"ENV1", "Atk", 20, 4, true, true},
        {"ENV2", "Atk", 20, 4, true, true},     {"ENV1", "Dec", 20, 4, true, false},
        {"ENV2", "Dec", 20, 4, true, false},    {"ENV1", "Sus", 20, 4, true, true},
        {"ENV2", "Sus", 20, 4, true, true},     {"ENV1", "Rel", 20, 4, true, false},
        {"ENV2", "Rel", 20, 4, true, false},    {"LFO1", "Rate", 10, 5, true, false},
        {"LFO2", "Rate", 10, 5, true, false},   {"NSE", "Mix", 10, 1, true, false},
        {"VCA1", "Pan", 70, 6, true, false}};
    // The bound repeats the size of the table, and each further row also needs a drift modulator
    // from createModMatrixModules.
    for (std::int32_t k = 1; k <= 37; ++k)
    {
        const DriftTarget& t = kDrift[k - 1];
        configureVintageMod(k, t.module, t.parameter, t.range, t.group, t.retrigger, t.skipAtMinimum);
    }

    const char* const longNames[4][3] = {{"main", "#Chrs", "Chorus Active"},
                                         {"main", "#Dly", "Delay Active"},
                                         {"main", "#Rev", "Reverb Active"},
                                         {"Chrs", "Wet", "Mix"}};
    for (const auto& n : longNames)
        if (AM_ParamInfo* info = editableParameter(n[0], n[1]))
        {
            // The whole field is cleared first, so nothing of a longer old name can remain behind
            // the new one.
            std::memset(info->longName, 0, sizeof info->longName);
            std::strncpy(info->longName, n[2], AM_ParamInfo::kMaxLongName);
        }

    const char* const shortNames[9][3] = {
        {"Chrs", "Wet", "Mix"},     {"VCC", "Porta", "Glide"},  {"VCC", "Porta2", "Glide2"},
        {"ENV1", "RMod", "TScale"}, {"ENV2", "RMod", "TScale"}, {"LFO1", "DMD1", "DMDpt"},
        {"LFO1", "FMD1", "FMDpt"},  {"LFO2", "DMD1", "DMDpt"},  {"LFO2", "FMD1", "FMDpt"}};
    for (const auto& n : shortNames)
        setParameterShortname(n[0], n[1], n[2]);

    hideParameter("VCC", "Drft");
    // A range from 0 to 0 leaves the parameter no value but 0, besides its being hidden.
    setParameterRange("VCC", "Drft", 0, 0, 0);
    setParameterRange("VCO", "syncMd", 0, 6, 0);
    setParameterRange("VCF", "VCFMode", 0, 2, 0);

    struct Default
    {
        const char* module;
        const char* parameter;
        float value;
    };
    // The three effects start switched off but with a mix of 30, so switching one on is heard
    // without a further setting.
    static const Default kDefaults[17] = {
        {"Chrs", "Wet", 30},  {"main", "#Chrs", 0}, {"Dly", "Mix", 30},
        {"main", "#Dly", 0},  {"Rev", "Mix", 30},   {"main", "#Rev", 0},
        {"Dly", "Mode", 0},   {"Dly", "LDelay", 7}, {"Dly", "RDelay", 7},
        {"Dly", "Wow", 10},   {"ENV2", "Sus", 50},  {"ENV1", "Atk", 5},
        {"ENV2", "Atk", 5},   {"ENV1", "Rel", 10},  {"ENV2", "Rel", 10},
        {"VCC", "Voices", 5}, // the sixth entry of the voice-count list: 8 voices
        {"VCC", "MuCore", 0}};
    for (const Default& d : kDefaults)
        setParameterDefault(d.module, d.parameter, d.value);

    // The filter follows the oscillator's detune.
    if (AM_AudioObject* oscillator = findModuleByName("VCO"))
        if (const AM_ParamInfo* detune = findParameterQuiet("VCO", "detune"))
            if (auto* filter = dynamic_cast<ISarvoPro_MixerFilterRingmod*>(findModuleByName("VCF")))
                filter->setDetuneSource(
                    static_cast<const float*>(oscillator->getParameterPointer(detune->localIndex)));
    // lastModulator was set by createModMatrixModules; through it the filter reaches the end of
    // the whole modulator chain.
    if (auto* filter = dynamic_cast<SarvoPro_MixerFilterRingmodImpl*>(findModuleByName("VCF")))
        filter->modulators = lastModulator;

    static const char* const kHidden[][2] = {
        {"ENV1", "RMSrc"},  {"ENV1", "RMod2"},  {"ENV1", "RM2Src"}, {"ENV2", "RMSrc"},  {"ENV2", "RMod2"},
        {"ENV2", "RM2Src"}, {"ENV1", "LMod"},   {"ENV2", "LMod"},   {"ENV1", "FRRng"},  {"ENV2", "FRRng"},
        {"ENV1", "Attr"},   {"ENV2", "Attr"},   {"ENV1", "Lag"},    {"ENV2", "Lag"},    {"ENV1", "CRate"},
        {"ENV2", "CRate"},  {"ENV1", "LMod"},   {"ENV2", "LMod"},   {"ENV1", "LMSrc"},  {"ENV2", "LMSrc"},
        {"ENV1", "Snappy"}, {"ENV2", "Snappy"}, {"LFO1", "Swing"},  {"LFO2", "Swing"},  {"LFO1", "Polar"},
        {"LFO2", "Polar"},  {"VCA1", "AttS"},   {"VCA1", "ModSrc"}, {"VCA1", "ModDpt"}, {"VCA1", "PanSrc"},
        {"VCA1", "PanDpt"}, {"VCO", "subWav"},  {"VCO", "ph1Sin"},  {"VCO", "ph2Sin"},  {"VCO", "ph1Tri"},
        {"VCO", "ph2Tri"},  {"VCO", "ph1Rmp"},  {"VCO", "ph2Rmp"},  {"VCO", "ph1Sqr"},  {"VCO", "ph2Sqr"},
        {"Dly", "Pan"},     {"VCC", "PRange"},  {"VCC", "PortaM"},  {"VCC", "FTun"},    {"VCC", "QtzKeys"},
        {"VCC", "MuCore"},  {"VCC", "ContEn"},  {"VKnob", "viTog"}};
    for (const auto& h : kHidden)
        hideParameter(h[0], h[1]);

    // These parameters are only kept from MIDI learn; unlike the ones above, they are not hidden
    // by this step.
    static const char* const kNotLearnable[][2] = {
        {"CPU Rep", "Status"}, {"PCore", "Swing"}, {"PCore", "SBase"}, {"VCC", "Prior"}, {"VCC", "MTunS"},
        {"VCC", "Vc1"},        {"VCC", "Vc2"},     {"VCC", "Vc3"},     {"VCC", "Vc4"},   {"VCC", "Vc5"},
        {"VCC", "Vc6"},        {"VCC", "Vc7"},     {"VCC", "Vc8"}};
    for (const auto& h : kNotLearnable)
        hideParameterFromMIDILearn(h[0], h[1]);

    setParameterRange("VCA", "AttS", 0, 0, 0);
    setParameterDefault("VCC", "Trsp", 0);
    setParameterDefault("LFO1", "DMD1", 0);
    setParameterDefault("VCA", "Vol", 50);

    // LFO parameters go to automation slot 0, and those of the eight matrix modules below to slot
    // 1.
    for (const char* lfo : {"LFO1", "LFO2"})
        for (const char* p :
             {"Sync", "Trig", "Wave", "Phse", "Polar", "Swing", "DMD1", "Rate", "FMS1", "FMD1"})
            setParameterAutomationSlot(lfo, p, 0);
    for (int i = 1; i <= 8; ++i)
    {
        char matrix[8];
        std::snprintf(matrix, sizeof matrix, "MM%d", i);
        for (const char* p : {"Active", "Source", "Via", "ViaDpt", "Dest1", "Depth1", "Curve1", "Qntze1",
                              "Rect1", "SH1", "Slew1"})
            setParameterAutomationSlot(matrix, p, 1);
    }

    enableHostModulation(true);
    hideParameterFromHostModulation("VCC", "Porta");
    hideParameterFromHostModulation("VCC", "Porta2");
    // The mod-wheel and pitch-wheel receivers are opened to automation but kept from MIDI learn,
    // and the next loop hides them. modulateParameterPerNote recognises them by their ids, which
    // are collected below.
    for (const char* p : {"rMW", "rPW"})
    {
        makePCoreAutomatable("MIDI", p, -1);
        hideParameterFromMIDILearn("MIDI", p);
    }
    for (const char* p : {"rMW", "rPW"})
        hideParameterOnly("MIDI", p);

    // The first four entries stand in the order of kReceiverKinds in modulateParameterPerNote, and
    // the last two are the pitch-bend ranges up and down that it reads. Changing the order here
    // would send a control as the wrong kind of event. A parameter that is not found is stored as
    // -1.
    const char* const receivers[6][2] = {{"MIDI", "rCA"}, {"MIDI", "rCB"}, {"MIDI", "rMW"},
                                         {"MIDI", "rPW"}, {"VCC", "PB"},   {"VCC", "PBD"}};
    for (int i = 0; i < 6; ++i)
    {
        const AM_ParamInfo* info = findParameterQuiet(receivers[i][0], receivers[i][1]);
        receiverParameterIds[i] = info ? info->ParamID : -1;
    }
}

// --- host per-note modulation ----------------------------------------------------------------

float SarvoPro_AudioMan::pitchBendRangeForIndex(std::int32_t index)
{
    // Turns an entry of the pitch-bend range list into a range. Entries 0 to 24 are the range
    // itself, 25 is 36, 26 is 48, and 27 asks the MPE module for its range. The last entry, 28,
    // gives 0. Numbers outside the list are moved to its nearest end.
    index = std::clamp(index, 0, 28);
    if (index <= 24) return static_cast<float>(index);
    if (index == 25) return 36.0f;
    if (index == 26) return 48.0f;
    if (index == 27) return AM_MPE_GlobalChannelProcessor::lookupPitchBendRange(this);
    return 0.0f;
}

void SarvoPro_AudioMan::deliverToEngineInput(AM_MidiEvent& event)
{
    std::uint32_t time = event.timestamp;
    receiveEvent(event, time);
}

// Handles modulation from the host for single notes. The four performance controls become events
// and the result is true. Another parameter goes to a ParaMod and the result is false even when
// that worked; a change there is reported through markModulationChanged.
bool SarvoPro_AudioMan::modulateParameterPerNote(std::int32_t index, float amount, std::int32_t,
                                                 std::int16_t channel, std::int16_t key,
                                                 std::int32_t sampleOffset, std::int32_t noteId)
{
    // A modulation addressed by note id reaches that note alone: its key and channel come
    // from the note-on. An id no sounding note carries leaves the key rule to a key and
    // channel of its own, and reaches nothing beside wildcards (which reach every voice).
    if (noteId >= 0)
    {
        std::int32_t noteChannel = 0;
        float noteKey = 0.0f;
        if (noteOfId(noteId, noteChannel, noteKey))
        {
            channel = static_cast<std::int16_t>(noteChannel);
            // The note's key may be fractional and is rounded to the nearest whole one: 59.6 gives
            // 60 and 60.5 gives 61.
            key = static_cast<std::int16_t>(std::floor(noteKey + 0.5f));
        }
        else if (channel < 0 || key < 0)
            return false;
    }
    static constexpr std::int32_t kReceiverKinds[4] = {AMET_NoteExpression_Brightness,
                                                       AMET_NoteExpression_Expression,
                                                       AMET_HostNoteModulation1, AMET_HostNoteModulation2};
    // The first matching receiver wins. Missing receivers, stored as -1, are skipped, so an index
    // of -1 cannot match one.
    std::int32_t receiver = -1;
    for (std::int32_t r = 0; r < 4 && receiver < 0; ++r)
        if (receiverParameterIds[r] >= 0 && receiverParameterIds[r] == index) receiver = r;

    if (receiver >= 0)
    {
        // The amount is in percent: 50 becomes 0.5.
        const float scaled = amount * 0.01f;
        AM_MidiEvent event;
        event.type = kReceiverKinds[receiver];
        event.id = channel;
        event.channel = channel;
        event.field1 = static_cast<float>(key);
        event.key = key;
        event.field2 = scaled;
        event.value = static_cast<double>(scaled);
        event.timestamp = static_cast<std::uint32_t>(sampleOffset);
        // The note id has been resolved to a key and channel above, so the event is addressed by
        // those alone.
        event.noteId = -1;
        deliverToEngineInput(event);
        // The pitch wheel needs a second event: the first one drives only the PitchW source, and
        // this one bends the note's pitch through KeyFollow and KeyFollow2.
        if (event.type == AMET_HostNoteModulation2)
        {
            // The direction picks the range, so bends up and down can differ in size.
            const std::int32_t rangeId = receiverParameterIds[scaled < 0.0f ? kPitchBendDown : kPitchBendUp];
            float range = 2.0f;
            // Without a range parameter, 2 is used. The stored value is an entry of the range
            // list, held as a float; adding 0.5 rounds it before it is cut to a whole number and
            // limited to 0 to 28.
            if (rangeId != -1)
                range = pitchBendRangeForIndex(static_cast<std::int32_t>(
                    std::clamp(getParameterValue(rangeId, false) + 0.5f, 0.0f, 28.0f)));
            AM_MidiEvent bend;
            bend.type = AMET_MPE_PitchBend;
            bend.id = event.id;
            bend.channel = event.channel;
            bend.field1 = event.field1;
            bend.key = event.key;
            bend.noteId = event.noteId;
            bend.controller = event.controller;
            // A full amount of 100 with a range of 2 gives 2 * 1 / 64 = 0.03125, the scale of the
            // KeyFollow sources.
            const float v = range * scaled * 0.015625f;
            bend.field2 = v;
            bend.value = static_cast<double>(v);
            bend.timestamp = static_cast<std::uint32_t>(std::max(sampleOffset, 0));
            scheduleEvent(bend, bend.timestamp);
        }
        return true;
    }

    // Time is counted in blocks of 16 samples: an offset of 40 adds 2 to the sub-blocks already
    // processed. Negative offsets count as 0.
    const std::uint64_t now = static_cast<std::uint64_t>(std::max(sampleOffset, 0) / 16) +
                              (processRecord ? processRecord->subBlockCount : 0);
    if (applyParaMod(index, channel, key, amount, now)) markModulationChanged();
    return false;
}

// Gives the amount to the ParaMod that already serves the parameter, else to a free one, else to
// the one that has gone longest without a new stamp. The result tells the caller whether the
// modulation set-up changed, not whether the amount was stored.
bool SarvoPro_AudioMan::applyParaMod(std::int32_t parameter, std::int32_t channel, std::int32_t key,
                                     float amount, std::uint64_t time)
{
    if (!mainCircuit) return false;
    auto& list = mainCircuit->getParaModRegistry().modulators;
    bool changed = false;
    // Values that have returned to zero are cleared at most once per time step, so several changes
    // in the same block do not repeat the pass over the list. A time earlier than the last one
    // skips it too.
    if (paraModLastUpdate < time)
    {
        for (AM_AudioObject* m : list)
            if (auto* p = static_cast<AM_ParaMod*>(m); p->purgeZeroValues()) changed = true;
        paraModLastUpdate = time;
    }
    AM_ParaMod* chosen = nullptr;
    for (AM_AudioObject* m : list)
    {
        auto* p = static_cast<AM_ParaMod*>(m);
        // The routing stays as it is here, so only the clearing above can make the result true.
        if (p->getSlotTarget(0) == parameter)
        {
            p->addModValue(channel, key, amount, time);
            return changed;
        }
        // The first free ParaMod is remembered but the search goes on, because a later one may
        // already serve this parameter; taking the free one at once would give a parameter two.
        if (!chosen && p->getSlotTarget(0) == -1) chosen = p;
    }
    // With no free one left, the ParaMod with the smallest stamp is taken over; on equal stamps
    // the earlier one in the list stays chosen.
    if (!chosen)
        for (AM_AudioObject* m : list)
            if (auto* p = static_cast<AM_ParaMod*>(m); !chosen || p->getLastStamp() < chosen->getLastStamp())
                chosen = p;
    // Only an empty list leads here with nothing chosen, and the amount is then dropped.
    if (!chosen) return false;
    // The target is set before the value is added, so that the amount is stored for the new
    // parameter and not the previous one.
    chosen->setTargetParameter(parameter);
    chosen->addModValue(channel, key, amount, time);
    return true;
}
