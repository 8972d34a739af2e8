#include "modules/SarvoPro_AudioMan.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "DovuvUzuzuzuFrame/AM_Lfo.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "DovuvUzuzuzuFrame/AM_ParaMod.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/AM_LayerMemory.h"
#include "modules/Lumen_Chorus.h"
#include "modules/SarvoPro_Lumen_Plate.h"
#include "modules/SarvoPro_Tessel_Delay.h"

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
char versionText[64] = {};
const char* const kProductName = "Sarvo Pro";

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

SarvoPro_AudioMan::SarvoPro_AudioMan(std::uint32_t id) : AM_AudioMan(nullptr, kMainChannels, 0)
{
    setPluginId(id);
    if (id == AM_PluginDefinitions::kSarvoProId)
    {
        std::snprintf(versionText, sizeof versionText, "%d.%d.%d", (kVersionCode >> 16) & 0xFF,
                      (kVersionCode >> 8) & 0xFF, kVersionCode & 0xFF);
        const AM_PluginDefinition* def = AM_PluginDefinitions::find(id);
        const char* product = def && def->productName ? def->productName : "Sarvo Pro";
        const std::string display = std::string(kProductName) + " " + versionText + " BETA";
        std::snprintf(processDescription.displayName, sizeof processDescription.displayName, "%.31s",
                      display.c_str());
        std::snprintf(processDescription.productName, sizeof processDescription.productName, "%.31s",
                      product);
        version = makeVersion(kVersionCode);
    }
    else
        AM_STD::logPrintf("Unknown plugin ID");
}

SarvoPro_AudioMan::~SarvoPro_AudioMan() = default;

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

void SarvoPro_AudioMan::createModules()
{
    if (pluginId != AM_PluginDefinitions::kSarvoProId) return;
    addModule(nullptr); // the main circuit exists from here on
    mainCircuit->setTag(0, false, false);

    createModMatrixModules();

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
}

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
        pool.modulators.push_back(modulator);
        previous = modulator;
    }
    lastModulator = previous;
}
