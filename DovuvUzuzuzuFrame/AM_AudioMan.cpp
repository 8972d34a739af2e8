/*
 * Runs one plug-in instance's engine: it builds the module tree and the memory the modules share,
 * gives host and editor access to parameters by number, name and text, and does the main thread's
 * periodic work. The constructor sets defaults; engage() then builds the rest in a fixed order and
 * ends with engageState 2, which callHost waits for. Indexed parameter calls are mapped to an
 * internal id, mostly by toInternal, and then served by paraMan or the owning module. Modules are
 * counted, listed and informed by broadcast messages. shutdown() stops the timer, and the
 * destructor deletes the tree before the memory its modules use.
 */
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_MultiChannelMIDI_NoteCount.h"
#include "DovuvUzuzuzuFrame/AM_SimpleVoiceMixer.h"
#include "DovuvUzuzuzuFrame/AM_StandAloneParams.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "DovuvUzuzuzuFrame/AM_CPU_ReporterImpl.h"
#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"
#include "DovuvUzuzuzuFrame/AM_HostIdentity.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_InterComObject.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"
#include "DovuvUzuzuzuFrame/AM_ValueTextReader.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "ObjectLibrary/AM_SampleDelay.h"
#include "platform/AM_DataFolderRelocation.h"
#include "platform/AM_DirectoryFinder.h"
#include "simd/SimdPath.h"

namespace
{
// The timer callback carries nothing but an id, so this map, shared by the engines of the process,
// leads back to the engine. engage() adds the entry and shutdown() erases it.
std::map<std::uint64_t, AM_AudioMan*>& timerMap()
{
    static std::map<std::uint64_t, AM_AudioMan*> map;
    return map;
}

// On at load; the first render that runs for more than 2 s turns it off for the process.
bool gWatchdogArmed = true;

// The result is terminated even when the text is cut: a size of 4 turns "abcdef" into "abc". A
// null source gives an empty text. The size must be at least 1, because size - 1 would wrap for 0.
void copyText(char* target, std::size_t size, const char* source)
{
    const std::size_t n = source ? strnlen(source, size - 1) : 0;
    if (n) std::memcpy(target, source, n);
    target[n] = '\0';
}

// Rounds up to a multiple of 16: 17 becomes 32 and 32 stays 32. It is applied to addresses, so the
// block behind them needs spare bytes; computeProcessRecordSize adds them.
constexpr std::int64_t align16(std::int64_t n)
{
    return (n + 15) & ~std::int64_t{15};
}

// No text, and the default template kept as it is (the record's constructor would drop
// the blank for an empty unit).
AM_ValueToString::ValueString emptyValueString()
{
    AM_ValueToString::ValueString s;
    copyText(s.templ, sizeof s.templ, AM_ValueToString::kTemplate);
    return s;
}

// Kinds whose float is taken as a whole number. The current-value texts round such a value before
// printing it, and engage() looks for value names only among these.
bool isIntLike(std::uint32_t kind)
{
    return kind == kParamKind_Int || kind == kParamKind_ParamRef;
}

bool isValueKind(std::uint32_t kind)
{
    return kind == kParamKind_Int || kind == kParamKind_Float || kind == kParamKind_XYAxis;
}

// Modulation-source names asked for under an older name, and the name tried instead.
constexpr const char* kModSourceAliases[][2] = {
    {"ArpModulator", "ArpMod"},
    {"ArpMod", "ArpModulator"},
    {"Pressure", "ATouch"},
    {"ATouch", "Pressure"},
    {"KeyFollow", "KeyFol"},
    {"KeyFol", "KeyFollow"},
    {"Voice", "StackVoice"},
    {"StackVoice", "Voice"},
    {"ADSR1", "Env1"},
    {"Env1", "ADSR1"},
    {"ADSR2", "Env2"},
    {"Env2", "ADSR2"},
    {"Envelope 1", "Env1"},
    {"Envelope 2", "Env2"},
    {"ADSR3", "Env3"},
    {"Env3", "ADSR3"},
    {"ADSR4", "Env4"},
    {"Env4", "ADSR4"},
    {"Internal Control A", "CtrlA"},
    {"Control A", "CtrlA"},
    {"ControlA", "CtrlA"},
    {"Internal Control B", "CtrlB"},
    {"Control B", "CtrlB"},
    {"ControlB", "CtrlB"},
    {"Internal Control C", "CtrlC"},
    {"Control C", "CtrlC"},
    {"ControlC", "CtrlC"},
    {"Internal Control D", "CtrlD"},
    {"Control D", "CtrlD"},
    {"ControlD", "CtrlD"},
};

// Both texts must end at the same place, so "1/1" does not equal "1/16". The casts are needed
// because tolower is undefined for negative char values.
bool equalNoCase(const char* text, const char* name)
{
    std::size_t i = 0;
    for (; text[i] != '\0' && name[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return text[i] == '\0' && name[i] == '\0';
}

// True when the text is the start of the name, or all of it. An empty text matches every name, so
// parseValueText rules that out before it asks.
bool prefixNoCase(const char* text, const char* name)
{
    for (std::size_t i = 0; text[i] != '\0'; ++i)
    {
        if (name[i] == '\0') return false;
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}
} // namespace

// The generic value converter reads parameter records through this face.
class AM_AudioMan::ConverterProvider : public AM_ValueToString::ParameterProvider
{
public:
    explicit ConverterProvider(AM_AudioMan& e) : engine(e) {}

    std::optional<AM_ValueToString::ParamRecord> parameterRecord(std::int32_t id) const override
    {
        // Before engage() has made the parameter manager there is no record to give, and the
        // converter gets the same empty answer as for an unknown id.
        const AM_ParamInfo* info = engine.paraMan ? engine.paraMan->getParamInfo(id) : nullptr;
        if (!info) return std::nullopt;
        AM_ValueToString::ParamRecord r;
        r.id = info->ParamID;
        r.kind = static_cast<std::int32_t>(info->kindLow());
        r.unitType = info->unitType;
        r.minValue = info->minValue;
        r.maxValue = info->maxValue;
        r.moduleIndex = info->ownerIndex;
        r.longName = info->longName;
        return r;
    }
    std::optional<std::string> moduleShortName(std::int32_t moduleIndex) const override
    {
        AM_AudioObject* m = engine.getModule(moduleIndex);
        if (!m) return std::nullopt;
        return std::string(m->getShortName());
    }
    // Leads back into getValueString, the function that starts the converter in the first place.
    // The ids here are internal ones, hence the false; true would send them through the host list
    // a second time.
    AM_ValueToString::ValueString valueString(std::int32_t id, const AM_ValueToString::ParamValue& value,
                                              std::uint32_t) const override
    {
        return engine.getValueString(id, AM_ValueToString::paramValueToFloat(value), false);
    }

private:
    AM_AudioMan& engine;
};

// --- construction and destruction --------------------------------------------------------

AM_AudioMan::AM_AudioMan(AM_ObjectHost* host, std::int32_t scratchChannels, std::int32_t)
    : numScratchChannels(scratchChannels)
{
    // The host copies the flags when the engine registers: set the addressee bit first.
    flags = kAddresseeAudioMan;
    if (host) setBoss(host);
    version = makeVersion(0);

    // Without a host the engine makes its own and remembers it in objectHost. That pointer stays
    // null when a host was passed in, which is how the destructor knows whether there is a host to
    // delete.
    if (!host)
    {
        AM_STD::logPrintf(sizeof(void*) == 8 ? "Linux 64-bit" : "Linux 32-bit");
        objectHost = new AM_ObjectHost(256);
        setBoss(objectHost);
        objectHost->setName("AudioHost");
    }

    // The whole description is cleared first, so the texts and counts have to be filled in after
    // this line.
    std::memset(&processDescription, 0, sizeof processDescription);
    copyText(processDescription.displayName, sizeof processDescription.displayName, "AM_Plugin");
    // This default is the name isExcludedPluginName looks for: an engine that keeps it gets no
    // shared preferences in attachSharedPreferences.
    copyText(processDescription.pluginName, sizeof processDescription.pluginName, "AM_Plugin");
    copyText(processDescription.productName, sizeof processDescription.productName, "SarvoPro");
    copyText(processDescription.maker, sizeof processDescription.maker, "ostra");
    processDescription.numInputBuses = 1;
    processDescription.numOutputBuses = 1;
    processDescription.numOutputs = 2;
    processDescription.numInputs = 2;
    processDescription.latency = kBaseLatency;
    copyText(hostName, sizeof hostName, "unknown");
    copyText(pluginApi, sizeof pluginApi, "unknown");

    lastTickTime = AM_EngineTimer::nowNanoseconds();
}

AM_AudioMan::~AM_AudioMan()
{
    // The timer must be stopped and the host callback dropped before anything below is deleted, or
    // a tick could run on a half-destroyed engine. An engine that was already shut down skips
    // this.
    if (!isShutDown) shutdown();
    isShutDown = 1;

    delete stopWatch;
    stopWatch = nullptr;
    for (AM_SampleDelay*& d : sampleDelays)
    {
        delete d;
        d = nullptr;
    }
    if (stateInfoCache) AM_MemoryRecord::free(stateInfoCache, __FILE__, __LINE__);
    stateInfoCache = nullptr;

    // The tree (parameter manager, message queue, reporter and every module) goes with the
    // main circuit, before the memory its modules live in.
    if (mainCircuit)
    {
        // The engine's own pointers into the tree are cleared before the tree is deleted. A call
        // that comes back from a module's destructor then finds no parameter manager instead of
        // one being destroyed.
        AM_MainLoopCircuit* circuit = mainCircuit;
        mainCircuit = nullptr;
        paraMan = nullptr;
        parameterInterface = nullptr;
        interCom = nullptr;
        cpuReporter = nullptr;
        delete circuit;
    }
    if (moduleEntries) AM_MemoryRecord::free(moduleEntries, __FILE__, __LINE__);
    moduleEntries = nullptr;
    if (modules) AM_MemoryRecord::free(modules, __FILE__, __LINE__);
    modules = nullptr;
    // processRecord points to an aligned place inside this memory and was built there with
    // placement new, so only the raw block is freed and the other pointer is just cleared.
    if (processRecordMemory) AM_MemoryRecord::free(processRecordMemory, __FILE__, __LINE__);
    processRecordMemory = nullptr;
    processRecord = nullptr;

    if (AM_InstanceRec* rec = AM_InstanceRecs::find(pluginId))
    {
        if (rec->instanceCount == 1)
            AM_STD::logPrintf("AM_InstanceRecs[ i ].preferences == NULL: %d",
                              rec->preferences == nullptr ? 1 : 0);
        // The counterpart of countInstance in setPluginId. The count of 1 tested above means this
        // is the last instance under the id.
        AM_InstanceRecs::releaseInstance(pluginId);
    }

    // The engine owns the adapters that addPresetAdapter accepted.
    for (AM_PresetAdapter*& a : presetAdapters)
    {
        delete a;
        a = nullptr;
    }

    if (objectHost)
    {
        AM_ObjectHost* host = objectHost;
        objectHost = nullptr;
        // The engine takes itself off the host's list while the host still exists. The comparison
        // covers a boss that was changed after construction, whose list is not touched here.
        if (boss == host) boss->removeObject(this);
        delete host;
    }
}

// --- identity ----------------------------------------------------------------------------

void AM_AudioMan::setPluginId(std::uint32_t id)
{
    pluginId = id;
    // The destructor releases the count a single time and for the last id set, so an engine should
    // be given its id once.
    AM_InstanceRecs::countInstance(id);
    // These counts must be known before engage(), because numOutputs sizes the process record. An
    // unknown id is logged and keeps the constructor's one bus and two channels per direction.
    if (const AM_PluginDefinition* def = AM_PluginDefinitions::find(id))
    {
        processDescription.numInputBuses = def->numInputBuses;
        processDescription.numOutputBuses = def->numOutputBuses;
        processDescription.numOutputs = def->numOutputs;
        processDescription.numInputs = def->numInputs;
    }
    else
        AM_STD::logPrintf("ALERT! No plug-in definition for Plug-In ID %X", id);
}

AM_InstanceRec* AM_AudioMan::getInstanceRecord()
{
    return AM_InstanceRecs::find(pluginId);
}

std::int32_t AM_AudioMan::getInstanceCount()
{
    const AM_InstanceRec* rec = getInstanceRecord();
    return rec ? rec->instanceCount : 0;
}

void AM_AudioMan::setHostName(const char* text)
{
    AM_STD::logPrintf("Hostname: '%s'", text ? text : "");
    copyText(hostName, sizeof hostName, text ? text : "");
    // The present settings go in as the starting policy, and the result replaces both. The name is
    // copied first because the lookup reads the stored copy, which may have been cut to the
    // field's size.
    const AM_HostIdentity policy =
        AM_HostIdentity::forHost(hostName, AM_HostIdentity{idlePolicy, channelLayoutReporting != 0});
    idlePolicy = policy.idlePolicy;
    channelLayoutReporting = policy.channelLayoutReporting ? 1 : 0;
}

void AM_AudioMan::setPluginAPI(const char* text)
{
    AM_STD::logPrintf("Plugin API: '%s'", text ? text : "");
    copyText(pluginApi, sizeof pluginApi, text ? text : "");
}

void AM_AudioMan::setParaManOptions(std::int32_t a, std::int32_t b)
{
    paraManOptions[0] = a;
    paraManOptions[1] = b;
}

void AM_AudioMan::setHostCallback(HostCallback callback, void* context)
{
    hostCallback = callback;
    hostContext = context;
}

void AM_AudioMan::setIdleCallback(IdleCallback callback, void* argument)
{
    idleCallback = callback;
    idleArgument = argument;
}

std::intptr_t AM_AudioMan::callHost(std::int32_t opcode, std::intptr_t value)
{
    return callHost(opcode, value, 0);
}

std::intptr_t AM_AudioMan::callHost(std::int32_t opcode, std::intptr_t value, std::intptr_t extra)
{
    // Nothing goes to the host through here while engage() is still building; the caller gets 0,
    // just as when no callback is set. notifyHost and reportParameterChange test only the
    // callback.
    if (!hostCallback || engageState != 2) return 0;
    return hostCallback(opcode, value, hostContext, extra);
}

void AM_AudioMan::setInitState(const char*) {}

void AM_AudioMan::createModules()
{
    AM_STD::logPrintf("AM_AudioMan::createModules: the product engine builds no modules here");
}

void AM_AudioMan::afterModulesConnected() {}

bool AM_AudioMan::usesSixControllers()
{
    return false;
}

void AM_AudioMan::reportTickInterval(float) {}

std::int32_t AM_AudioMan::getNumSamplesInNextRenderBlock()
{
    // A sub-block is 16 samples, so a slice of 4 sub-blocks gives 64. Before engage() has built
    // the record the answer is 0.
    return processRecord ? 16 * processRecord->subBlocksInSlice : 0;
}

void AM_AudioMan::setRenderMode(std::int32_t mode)
{
    // Setting the same mode again sends no message, so modules are told about real changes only.
    if (mode == renderMode) return;
    renderMode = mode;
    AM_STD::logPrintf("AM_Message_RenderModeChanged! %d", mode);
    notifyBoss(kMsgToAll, kMsg_RenderModeChanged, mode, nullptr);
}

// --- engage --------------------------------------------------------------------------------

void AM_AudioMan::addModule(AM_AudioObject* module)
{
    // The main circuit is made on the first call, whether or not a module is given; a null module
    // creates just the circuit.
    if (!mainCircuit)
    {
        mainCircuit = new AM_MainLoopCircuit(this, "main: Main Output", numScratchChannels,
                                             usesSixControllers() ? 6 : 4);
        mainCircuit->setBoss(boss);
    }
    if (!module) return;
    // The module now belongs to the tree and is deleted with it. It also gets the engine's boss,
    // since the broadcasts that count and list modules go through that boss.
    mainCircuit->add(module);
    if (module->getBoss() != boss) module->setBoss(boss);
}

// The order of the steps is what holds this together: modules first, then the counting broadcasts,
// then the memory sized from those counts, then the module table, then the parameters, and the
// timer near the end. Moving a step up makes it read counts or pointers that are not there yet.
void AM_AudioMan::engage()
{
    engageState = 1;

    if (const AM_PluginDefinition* def = AM_PluginDefinitions::find(pluginId))
        if (def->kind == 0)
        {
            processDescription.isInstrument = 1;
            processDescription.hasModSources = 1;
        }
    // Filled in before the parameter manager is created, so that it finds names and channel count
    // whenever it asks for the plug-in info.
    pluginInfo.names = pluginNames();
    pluginInfo.numOutputChannels = processDescription.numOutputs;
    pluginInfo.hasModSources = processDescription.hasModSources != 0;
    pluginInfo.keepChannelLayout = channelLayoutReporting == 0;

    paraMan = new AM_ParaMan(this, paraManOptions[0], paraManOptions[1], controlLaneCount);
    // The preset reader finds the adapters for other products' texts in this engine's table.
    paraMan->presetAdapterContext = this;
    // A lambda without captures converts to a plain function pointer, which is why the engine
    // travels separately as the context.
    paraMan->presetAdapterLookup = [](void* context, const char* productName) -> AM_PresetAdapter*
    { return static_cast<AM_AudioMan*>(context)->findPresetAdapter(productName); };
    // The first addModule call, so it also creates the main circuit and puts the parameter manager
    // into the tree that will later delete it.
    addModule(paraMan);
    parameterInterface = paraMan;

    attachInterCom();

    cpuReporter = createCpuReporter();
    if (cpuReporter) paraMan->add(cpuReporter);
    if (standAloneHost)
        if (AM_AudioObject* params = createStandAloneParams(standAloneHost)) paraMan->add(params);

    // The parameter records may not exist yet while this runs. Attribute edits made inside it,
    // such as hideParameter, are then queued by deferAttributeEdit and applied in
    // finishParameterSetup.
    createModules();

    // Counting starts at 1 so that entry 0 is included, the one findModSourceIndex falls back to
    // when no name matches. Circuits have no such entry and start at 0.
    modSourceValueCount = 1;
    modSourceCount = 1;
    circuitCount = 0;
    // The receivers add to the counters through the pointer that travels with the message.
    // buildProcessRecord sizes its buffers from the results, so these broadcasts must come first.
    notifyBoss(kMsgToAll, kMsg_CountModSourceValues, 0, &modSourceValueCount);
    notifyBoss(kMsgToAll, kMsg_CountModSources, 0, &modSourceCount);
    notifyBoss(kMsgToAll, kMsg_CountCircuits, 0, &circuitCount);

    const std::int64_t parameterTotal = mainCircuit->computeParameterTotal();
    const std::int64_t stateTotal = mainCircuit->computeStateTotal();
    buildProcessRecord(parameterTotal, stateTotal);
    detectVectorExtension();

    // The modules' own memory lies behind the engine's buffers in the same block, beginning at the
    // next 16-byte address.
    std::uint8_t* parameterCursor =
        reinterpret_cast<std::uint8_t*>(align16(reinterpret_cast<std::intptr_t>(buffersEnd)));
    // The state area follows the parameter area. With a parameterTotal of 1024 it begins 1024
    // bytes behind parameterCursor.
    std::uint8_t* stateCursor = parameterCursor + (parameterTotal & ~std::int64_t{3});
    mainCircuit->assignMemory(&stateCursor, &parameterCursor, processRecord);

    // Listing the modules takes two rounds: the first broadcast counts them, the second lets each
    // write its pointer into an array of that size. The max keeps the allocation at one entry or
    // more when nobody answers.
    std::int32_t counter = 0;
    notifyBoss(kMsgToAll, kMsg_CountModules, 0, &counter);
    moduleCount = counter;
    modules = static_cast<AM_AudioObject**>(
        AM_MemoryRecord::alloc(sizeof(AM_AudioObject*) * static_cast<std::size_t>(std::max(moduleCount, 1)),
                               "AM_AudioManager", __LINE__));
    std::memset(modules, 0, sizeof(AM_AudioObject*) * static_cast<std::size_t>(std::max(moduleCount, 1)));
    notifyBoss(kMsgToAll, kMsg_ModulePointers, 0, modules);
    processRecord->modules = modules;
    processRecord->moduleCount = moduleCount;

    // The engine is the head of both event chains. Once the modules are linked, its own next
    // pointers are the first receivers, and the record keeps them for the render. The casts pick
    // the matching base class of the engine.
    mainCircuit->linkMidiChain(static_cast<AM_MidiEventChain*>(this));
    mainCircuit->linkGateChain(static_cast<AM_GateEventChain*>(this));
    processRecord->midiChainHead = nextMidiLink;
    processRecord->gateChainHead = nextGateLink;

    buildModuleEntries();

    // A usable transport until real positions arrive: 120 beats per minute, a bar of four
    // quarters, everything at position 0.
    processRecord->tempo = 120.0;
    processRecord->quartersPerBar = 4.0f;
    processRecord->quarterPosition = 0.0;
    processRecord->barStartPosition = 0.0;
    processRecord->swungPosition = 0.0;

    notifyBoss(kAM_IsAudioObject, kMsg_CircuitModules, 0, processRecord->circuitModuleIndex);

    attachSharedPreferences();

    // The parameter setup needs the module table and the memory handed out above, and the updates
    // and resets that follow need the parameters.
    paraMan->setupParameters();
    mainCircuit->updateAll();
    mainCircuit->resetAll();
    afterModulesConnected();
    // The settings files are outside input: one that cannot be read leaves this
    // instance on its defaults, never without an engine.
    try
    {
        loadPreferences();
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR: loadPreferences failed - %s", e.what());
    }

    // Whole-number parameters whose module supplies value names get the custom unit.
    // getValueString then takes the text of an Int straight from the name table instead of
    // formatting a number.
    const std::int32_t n = paraMan->getNumParams();
    for (std::int32_t id = 0; id < n; ++id)
    {
        AM_ParamInfo* info = paraMan->getParamInfoMutable(id);
        if (!info || !isIntLike(info->kindLow())) continue;
        if (!ownerModule(*info)) continue;
        const AM_Name32* names = nullptr;
        if (paraMan->getValueNamesById(id, &names) > 0) setParamUnitType(*info, kUnit_Custom);
    }

    paraMan->resetPresetName();

    // No audio buffers are attached yet, so every channel pointer starts as null.
    for (std::int32_t c = 0; c < AM_ProcessRecord::kMaxChannels; ++c)
    {
        processRecord->inputs[c] = nullptr;
        processRecord->outputs[c] = nullptr;
        processRecord->sideChainInputs[c] = nullptr;
    }

    collectStereoChannelParams();
    stopWatch = new AM_StopWatch(this);

    // The id exists only once the timer has started, so the map entry has to follow. A tick that
    // comes in between finds no engine and does nothing.
    timerId = AM_EngineTimer::start(kTimerIntervalMs, &AM_AudioMan::timerProcedure);
    timerMap()[timerId] = this;

    lastTickTime = AM_EngineTimer::nowNanoseconds();
    hostIntake.engage(*this);
    editorDoor.engage(*this);
    reserveScratch(); // the transforms of the render allocate nothing
    // The last step: from here on callHost lets calls through, and an audio-thread tick may call
    // the host.
    engageState = 2;
}

AM_AudioObject* AM_AudioMan::createCpuReporter()
{
    return new AM_CPU_ReporterImpl(this);
}

AM_AudioObject* AM_AudioMan::createStandAloneParams(void* host)
{
    auto* params = new AM_StandAloneParams(this, "StdAlne: StandAloneParams");
    params->setHost(host);
    return params;
}

// The terms mirror the take() calls in buildProcessRecord, and a buffer added there needs its
// bytes here. Per output, 2 * 192 * 4 = 1536 for the latency halves, 256 of scratch and 1024 of
// circuit buffer make 2816; a source value takes 64 + 4 = 68. The last 256 bytes cover the two
// roundings to 16, which use at most 15 each.
std::int64_t AM_AudioMan::computeProcessRecordSize(std::int32_t scratchChannels, std::int32_t numOutputs,
                                                   std::int32_t lanes, std::int32_t sourceValues,
                                                   std::int32_t circuits, std::int64_t parameterTotal,
                                                   std::int64_t stateTotal)
{
    return 256LL * scratchChannels + 2816LL * numOutputs + 64LL * lanes + 68LL * sourceValues +
           8LL * lanes * circuits + 12LL * circuits +
           static_cast<std::int64_t>(AM_ProcessRecord::kHeaderSize) + parameterTotal + stateTotal + 256;
}

void AM_AudioMan::buildProcessRecord(std::int64_t parameterTotal, std::int64_t stateTotal)
{
    const std::int32_t outs = processDescription.numOutputs;
    processRecordSize =
        computeProcessRecordSize(numScratchChannels, outs, controlLaneCount, modSourceValueCount,
                                 circuitCount, parameterTotal, stateTotal);
    processRecordMemory =
        AM_MemoryRecord::alloc(static_cast<std::uint64_t>(processRecordSize), "AM_AudioManager", __LINE__);
    // Modules and buffers start from zeroed memory. This has to happen before the record is
    // constructed in it, or the record's initial values would be wiped.
    std::memset(processRecordMemory, 0, static_cast<std::size_t>(processRecordSize));
    auto* base =
        reinterpret_cast<std::uint8_t*>(align16(reinterpret_cast<std::intptr_t>(processRecordMemory)));
    processRecord = new (base) AM_ProcessRecord{};

    // One byte each for minor and patch: version 1.2.3 becomes 0x010203. getPluginInfo builds the
    // same number itself while there is no record.
    processRecord->engineVersion = (version.major << 16) | (version.minor << 8) | version.patch;
    processRecord->smoothingMode = 2;
    // A starting value only; detectVectorExtension replaces it right after the record is built.
    processRecord->vectorExtension = 5;
    processRecord->modSourceValueCount = modSourceValueCount;
    processRecord->modSourceCount = modSourceCount;
    processRecord->numScratchChannels = numScratchChannels;
    processRecord->laneCount = controlLaneCount;
    processRecord->circuitCount = circuitCount;

    std::uint8_t* cursor = base + AM_ProcessRecord::kHeaderSize;
    // Hands out the next stretch of the block and moves on, without any bounds check, so the size
    // computed above must cover the sum. The buffers in multiples of 64 bytes come first and the
    // 4-byte index arrays last, so the latter cannot disturb the alignment of the former.
    auto take = [&cursor](std::int64_t bytes)
    {
        std::uint8_t* p = cursor;
        cursor += bytes;
        return p;
    };
    processRecord->modSourceBuffer = reinterpret_cast<float*>(take(64LL * modSourceValueCount));
    // Two halves, input and output, for the render loop's base-latency carry.
    baseLatencyBuffers = reinterpret_cast<float*>(take(2LL * 192 * 4 * outs));
    processRecord->scratch = reinterpret_cast<float*>(take(256LL * (outs + numScratchChannels)));
    processRecord->circuitBuffers = reinterpret_cast<float*>(take(1024LL * outs));
    processRecord->laneBuffers = reinterpret_cast<float*>(take(64LL * controlLaneCount));
    processRecord->circuitModuleIndex = reinterpret_cast<std::int32_t*>(take(4LL * circuitCount));
    processRecord->circuitIndexArrays[0] = reinterpret_cast<std::int32_t*>(take(4LL * circuitCount));
    processRecord->circuitIndexArrays[1] =
        reinterpret_cast<std::int32_t*>(take(4LL * controlLaneCount * circuitCount));
    processRecord->circuitIndexArrays[2] = reinterpret_cast<std::int32_t*>(take(4LL * circuitCount));
    processRecord->circuitIndexArrays[3] =
        reinterpret_cast<std::int32_t*>(take(4LL * controlLaneCount * circuitCount));
    processRecord->modSourceValues = reinterpret_cast<float*>(take(4LL * modSourceValueCount));
    // Everything behind this point belongs to the modules; engage() rounds it up to 16 and hands
    // it out.
    buffersEnd = cursor;
}

// Three rounds: the modules answer a request and are counted, then each fills in its table entry,
// then the engine adds the members of each circuit.
void AM_AudioMan::buildModuleEntries()
{
    moduleEntryCount = 0;
    // Every reply arrives at receiveMessage as kMsg_IsAudioModule and raises moduleEntryCount, so
    // the count is complete only when this call returns.
    notifyBoss(kAM_IsAudioObject, kMsg_ReplyRequest, kMsg_IsAudioModule, nullptr);
    const std::size_t bytes =
        sizeof(AM_ModuleTableEntry) * static_cast<std::size_t>(std::max(moduleEntryCount, 1));
    moduleEntries =
        static_cast<AM_ModuleTableEntry*>(AM_MemoryRecord::alloc(bytes, "AM_AudioManager", __LINE__));
    std::memset(moduleEntries, 0, bytes);
    notifyBoss(kAM_IsAudioObject, kMsg_ModuleTable, 0, moduleEntries);

    for (std::int32_t e = 0; e < moduleEntryCount; ++e)
    {
        AM_ModuleTableEntry& entry = moduleEntries[e];
        // Unused places hold -1, since 0 is a valid module index. An entry that is skipped below
        // therefore shows no members.
        for (std::int16_t& m : entry.members)
            m = -1;
        AM_AudioObject* circuit = getModule(entry.moduleIndex);
        if (!circuit || !circuit->getFirstChild()) continue;
        if (circuit->isContainer() && !circuit->enabled) continue;
        std::int32_t used = 0;
        // At most 32 members are kept for one circuit; further ones are left out. The circuit
        // itself is not listed as its own member.
        for (std::int32_t i = 0; i < moduleCount && used < 32; ++i)
        {
            AM_AudioObject* m = modules[i];
            if (m && m != circuit && m->belongsToCircuit(circuit))
                entry.members[used++] = static_cast<std::int16_t>(m->getModuleIndex());
        }
    }
}

void AM_AudioMan::detectVectorExtension()
{
    std::int32_t level = Simd::instructionLevel();
    AM_STD::logPrintf("Using vector extension %d", level);
    // 0 in the override table means no override, so only other values replace the detected level.
    if (overrides[kOverride_VectorExtension] != 0) level = overrides[kOverride_VectorExtension];
    if (processRecord) processRecord->vectorExtension = level;
}

// --- timer -----------------------------------------------------------------------------------

AM_AudioMan* AM_AudioMan::engineForTimer(std::uint64_t id)
{
    // An id without an engine, for instance one that shutdown() has erased, gives null, and
    // timerProcedure then ignores the tick.
    return timerMap()[id];
}

void AM_AudioMan::timerProcedure(std::uint64_t id)
{
    if (AM_AudioMan* engine = engineForTimer(id)) engine->timerTick(true);
}

bool AM_AudioMan::watchdogArmed()
{
    return gWatchdogArmed;
}

void AM_AudioMan::rearmWatchdogForTesting()
{
    gWatchdogArmed = true;
}

// With true this is the main-thread tick and does the work. With false it only asks for such a
// tick and returns, so the audio thread never runs the code below.
void AM_AudioMan::timerTick(bool active)
{
    if (!active)
    {
        // The audio thread: the host tells its main thread, and the tick runs there.
        mainThreadTickWanted.store(true, std::memory_order_release);
        // The flag is set before the host is called, so a main thread that reacts at once already
        // sees it.
        if (hostCallback && hostContext && engageState == 2)
            hostCallback(kHost_MainThreadTickWanted, 0, hostContext, 0);
        return;
    }
    // Cleared before the work starts: a request that arrives while the tick runs sets it again and
    // is not lost.
    mainThreadTickWanted.store(false, std::memory_order_relaxed);
    serviceRenderRequests();
    if (idlePolicy & kIdle_EveryTick) idle();
    // Every twentieth tick gets the slower kind of idle call. The countdown runs whatever the
    // policy says; the policy only decides whether idle() is called.
    if (--idleCountdown <= 0)
    {
        idleCountdown = 20;
        if (idlePolicy & kIdle_EverySecond) idle();
    }
    // The exchange reads and clears the flag in one step, so an event the audio thread reports in
    // between is kept for the next tick. The flag is cleared even when the policy has no use for
    // it.
    if (processingStarted.exchange(0, std::memory_order_acq_rel))
        if (idlePolicy & kIdle_ProcessingStarted) idle();
    if (transportChanged.exchange(0, std::memory_order_acq_rel))
        if (idlePolicy & kIdle_TransportChanged) idle();

    const std::int64_t now = AM_EngineTimer::nowNanoseconds();
    // A render counts as stuck only while a measurement is running and past the limit. The alert
    // also disarms the watchdog, which every engine in the process shares, so it is logged once
    // and not on each tick.
    if (stopWatch && gWatchdogArmed && stopWatch->isMeasuring() && stopWatch->elapsed(now) > kWatchdogLimitNs)
    {
        AM_STD::logPrintf("ALERT: Render longer than 2 sec. Crash?");
        gWatchdogArmed = false;
    }

    // Nanoseconds to milliseconds: a gap of 50,000,000 ns is reported as 50.
    reportTickInterval(static_cast<float>(static_cast<double>(now - lastTickTime) * 0.000001));
    lastTickTime = now;

    // Work the audio thread handed over: a program change and learned MIDI assignments.
    applyPendingMidiProgram();
    flushMidiSettings();

    // The tree's latency is polled on each tick, and only a changed total goes to setLatency. That
    // leaves a value set directly through setLatency in place while the circuit's own latency
    // stays the same.
    const std::int32_t latency = getCircuitLatency();
    if (latency != circuitLatency) setLatency(latency);
    circuitLatency = latency;

    if (idleCallback) idleCallback(idleArgument);
    if (hostCallback && hostContext) hostCallback(kHost_TimerTick, 0, hostContext, 0);
    updateCpuReport();
}

void AM_AudioMan::updateCpuReport()
{
    // createCpuReporter can return another type or nothing at all; the report is then simply left
    // out.
    if (auto* reporter = dynamic_cast<AM_CPU_ReporterImpl*>(cpuReporter))
    {
        reporter->setStopWatch(stopWatch);
        // The per-voice figures divide by the notes the voice circuit's counter sees sounding.
        reporter->setVoiceCounter(
            [](void* context) -> std::int32_t
            {
                // Without an event sink the count is 1, so a figure divided by it equals the
                // undivided one.
                AM_MultiChannelMIDI_NoteCount* sink = static_cast<AM_AudioMan*>(context)->getEventSink();
                return sink ? sink->countSoundingNotes(-1, -1) : 1;
            },
            this);
        reporter->updateReport();
    }
}

void AM_AudioMan::idle()
{
    // setLatency only marks the change, and this passes it on from the main thread. With an idle
    // policy of 0 the mark stays set and nothing is sent.
    if (idlePolicy != 0 && latencyPending)
    {
        // Cleared before the call, so a latency change the host causes while it handles this one
        // is marked anew.
        latencyPending = 0;
        callHost(kHost_LatencyChanged, processDescription.latency);
    }
}

bool AM_AudioMan::addPluginInterfaceChannelMap(std::int32_t busType, const std::uint8_t* row)
{
    // The audio thread calls this: an unknown bus type is answered, not logged.
    if (busType < 0 || busType >= kPluginChannelMaps) return false;
    // Only the pointer is stored, so the row must stay in memory for as long as the map can be
    // read.
    pluginChannelMaps[busType] = row;
    return true;
}

const std::uint8_t* AM_AudioMan::getPluginInterfaceChannelMap(std::int32_t busType) const
{
    return busType >= 0 && busType < kPluginChannelMaps ? pluginChannelMaps[busType] : nullptr;
}

void AM_AudioMan::setLatency(std::int32_t samples)
{
    // The latency is kept without the base part, because setOverride calls this again with the
    // same number when the base-latency override changes. With that override on, 64 samples are
    // reported as 64 + kBaseLatency.
    latencySetting = samples;
    const std::int32_t reported = overrides[kOverride_BaseLatency] != 0 ? samples + kBaseLatency : samples;
    // Only a changed total is marked for the host, so repeated calls with the same value cause no
    // notification.
    if (reported != processDescription.latency)
    {
        processDescription.latency = reported;
        latencyPending = 1;
    }
}

std::int32_t AM_AudioMan::getCircuitLatency()
{
    return mainCircuit ? mainCircuit->getTotalLatency() : 0;
}

void AM_AudioMan::shutdown()
{
    // A learn in the timer's last period is still waiting for its save: the instance is going
    // and no tick comes any more (every format shuts the engine down on the main thread).
    if (midiSettingsSavePending.exchange(false, std::memory_order_acq_rel)) saveMidiSettings();
    isShutDown = 1;
    // The timer is stopped before its map entry goes. The id is then 0 and the pending-save flag
    // is already taken, so a second call finds nothing left to do here.
    if (timerId != 0)
    {
        AM_EngineTimer::kill(timerId);
        timerMap().erase(timerId);
        timerId = 0;
    }
    // Nothing reaches the host through the engine from here on, even if modules still report
    // changes while they are torn down.
    setHostCallback(nullptr, nullptr);
}

// --- messages ----------------------------------------------------------------------------

std::int32_t AM_AudioMan::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                         void* data)
{
    switch (message)
    {
    // The data argument is the address of a pointer, which is filled in for the sender.
    case kMsg_UserPointer:
        if (data) *static_cast<void**>(data) = userPointer;
        return 0;
    case kMsg_InterCom:
        // The text is read from the sender, not from data, so a sender that is no InterCom message
        // is ignored.
        if (auto* text = dynamic_cast<AM_IInterComMessage*>(sender))
            handleInterComMessage(text->getSubject(), text->getBody());
        return 0;
    // The answers to the request in buildModuleEntries are counted here.
    case kMsg_IsAudioModule:
        ++moduleEntryCount;
        return 0;
    case kMsg_VoicesActive:
        // When the swing anchor is active, the swung position starts again from the current
        // quarter position as voices become active.
        if (processRecord && processRecord->swingAnchorActive)
        {
            processRecord->swingAnchor = processRecord->quarterPosition;
            processRecord->swungPosition = 0.0;
        }
        return 0;
    // For this message the value is the revision of the preset that was read.
    case kMsg_PresetRead:
        convertSurroundParameters(value);
        return 0;
    case kMsg_MidiAssignmentsChanged:
        if (hostCallback) hostCallback(kHost_MidiAssignmentsChanged, 0, hostContext, 0);
        return 0;
    // The engine changes its state first and only then tells the host to read all parameters
    // again.
    case kMsg_InitState:
        setInitState(static_cast<const char*>(data));
        callHost(kHost_AllParametersChanged, 0);
        return 0;
    // Messages the engine does not know go to the base class, so new cases belong above this line.
    default:
        return AM_Object::receiveMessage(sender, message, value, data);
    }
}

void AM_AudioMan::handleInterComMessage(const char* subject, const char* body)
{
    if (!subject) return;
    // A missing body becomes an empty text, because the branches below search and print it without
    // testing.
    if (!body) body = "";
    if (std::strcmp(subject, "COM_SET_AUDIO_PREF") == 0)
    {
        // The body has the form name:value and is split at the first colon, so the value may
        // contain further ones. "Parameter Values:1" gives the name "Parameter Values" and the
        // value "1".
        const char* colon = std::strchr(body, ':');
        if (!colon)
        {
            AM_STD::logPrintf("error: AM_PreferencesAudio::decodeIntercomMessage no delimiter ':' found");
            return;
        }
        char name[64] = {};
        char valueText[128] = {};
        // A name is cut to 63 characters, which leaves the last byte of the zeroed buffer as its
        // terminator.
        const std::size_t nameLength = std::min<std::size_t>(static_cast<std::size_t>(colon - body), 63);
        std::memcpy(name, body, nameLength);
        copyText(valueText, sizeof valueText, colon + 1);
        setPreference(name, valueText);
    }
    else if (std::strcmp(subject, "COM_REQUEST_AUDIO_PREF") == 0)
    {
        char report[128] = {};
        if (reportPreference(report, body))
            messageToInterCom("ViewMan", "COM_AUDIO_PREF_STATE_REPORT", report);
        else
            AM_STD::logPrintf(
                "AM_AudioMan received INTERCOM_MESSAGE_REQUEST_AUDIO_PREF but didn't find matching "
                "preference for message: %s",
                body);
    }
    else if (std::strcmp(subject, "PRESET_CHANGED_VIA_GUI") == 0)
        notifyBoss(kAM_IsAudioObject, kMsg_PresetChangedViaGui, 0, nullptr);
    else if (std::strcmp(subject, "SET_PLUGIN_INIT_STATE") == 0)
    {
        // The engine takes the new state itself before the modules hear of it in the broadcast
        // that follows. The cast is there because messages carry a non-const pointer; the engine's
        // own handler reads it as const.
        receiveMessage(this, kMsg_InitState, 0, const_cast<char*>(body));
        notifyBoss(kAM_IsAudioObject, kMsg_InitState, 0, const_cast<char*>(body));
    }
    else if (std::strcmp(subject, "COM_VIEW_INITIALIZED") == 0)
        relocateDataFolderIfMissing(processDescription.toPluginNames());
}

void AM_AudioMan::convertSurroundParameters(std::int32_t revision)
{
    // The conversion is for engines with more than two outputs and presets with a known, lower
    // revision. Newer presets hold the two separate switches themselves, and converting them would
    // overwrite those.
    if (processDescription.numOutputs <= 2 || revision == 0 || revision >= 16958) return;
    const AM_ParamInfo* option = findParameterQuiet("PCore", "SurrO");
    const AM_ParamInfo* lfe = findParameterQuiet("PCore", "LFEBy");
    const AM_ParamInfo* center = findParameterQuiet("PCore", "CenBy");
    if (!option || !lfe || !center) return;
    const auto o = static_cast<std::int32_t>(getParameterValue(option->ParamID, false));
    // The one old option becomes two switches, given here as LFEBy and CenBy: 0 turns both off, 1
    // sets only the first, 2 sets both. Any other value leaves the parameters as they were read.
    switch (o)
    {
    case 0:
        setParameterValue(lfe->ParamID, 0.0f, false);
        setParameterValue(center->ParamID, 0.0f, false);
        break;
    case 1:
        setParameterValue(lfe->ParamID, 1.0f, false);
        setParameterValue(center->ParamID, 0.0f, false);
        break;
    case 2:
        setParameterValue(lfe->ParamID, 1.0f, false);
        setParameterValue(center->ParamID, 1.0f, false);
        break;
    default:
        AM_STD::logPrintf("Unhandled surround processing option %d. Won't convert old parameter \"SurrO\"",
                          o);
        break;
    }
}

void AM_AudioMan::setOverride(std::int32_t number, std::int32_t value)
{
    if (number < 0 || number >= kNumOverrides) return;
    // Stored before it is applied, since setLatency looks the override up in this table.
    overrides[number] = value;
    switch (number)
    {
    case kOverride_BaseLatency:
        setLatency(latencySetting);
        break;
    case kOverride_PrintParameters:
        printParameterList();
        break;
    case kOverride_SmoothingMode:
        if (processRecord) processRecord->smoothingMode = value;
        break;
    case kOverride_VectorExtension:
    {
        // Takes effect at once, including 0 for scalar code. During engage() an override of 0
        // counts as none, so scalar code can be chosen only here, after the record exists.
        if (processRecord) processRecord->vectorExtension = value;
        AM_STD::logPrintf("Switching Instruction set to:");
        switch (value)
        {
        case 0:
            AM_STD::logPrintf("Skalar");
            break;
        case 5:
            AM_STD::logPrintf("SSE/NEON");
            break;
        case 6:
            AM_STD::logPrintf("AVX");
            break;
        case 7:
            AM_STD::logPrintf("AVX2");
            break;
        case 8:
            AM_STD::logPrintf("AVX512");
            break;
        default:
            AM_STD::logPrintf("unknown?!? (%d)", value);
            break;
        }
        break;
    }
    default:
        break;
    }
}

std::int32_t AM_AudioMan::getOverride(std::int32_t number)
{
    return number >= 0 && number < kNumOverrides ? overrides[number] : 0;
}

void AM_AudioMan::printParameterList()
{
    if (!paraMan) return;
    const std::int32_t n = paraMan->getNumParams();
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_ParamInfo* info = paraMan->getParamInfo(i);
        if (!info) continue;
        AM_AudioObject* m = ownerModule(*info);
        // Ids double as positions: values and records are fetched by ParamID all over this class.
        // An entry whose id differs from its place is therefore worth an alert in the list.
        if (info->ParamID != i) AM_STD::logPrintf("WRONG! %d != %d", info->ParamID, i);
        AM_STD::logPrintf("%d: %s:%s:\"%s\"\t\t//%s->%s", i, m ? m->getShortName() : "", info->shortName,
                    info->longName, m ? m->getName() : "", info->longName);
    }
}

void AM_AudioMan::messageToInterCom(const char* addressee, const char* subject, const char* body)
{
    // postInterCom uses the queue without testing it, so this is where messages sent before
    // engage() has made it are stopped.
    if (!interCom)
    {
        AM_STD::logPrintf("AM_AudioMan::messageToInterCom can't send InterCom is NULL");
        return;
    }
    postInterCom(addressee, subject, body);
}

// --- parameter access --------------------------------------------------------------------

std::int32_t AM_AudioMan::getNumParams(bool published)
{
    if (!paraMan) return 0;
    // There are two numberings: the published one counts the entries of the host list, the
    // internal one every parameter.
    return published ? paraMan->getNumHostParameters() : paraMan->getNumParams();
}

std::int32_t AM_AudioMan::getNumInternalParams()
{
    return paraMan ? paraMan->getNumParams() : 0;
}

std::int32_t AM_AudioMan::toInternal(std::int32_t index, bool published)
{
    // The gate for both numberings. A result of 0 or more also proves that paraMan exists, so
    // callers go on to use it without another test.
    if (!paraMan || index < 0 || index >= getNumParams(published)) return -1;
    if (!published) return index;
    // The host list maps a published index to an internal one: if entry 5 holds 12, published 5
    // gives 12.
    const std::int32_t* hostList = paraMan->getHostList();
    return hostList ? hostList[index] : -1;
}

const AM_ParamInfo* AM_AudioMan::getParamInfo(std::int32_t index, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    if (internal < 0)
    {
        // Logs and prints the call stack, so this is the function for indexes that ought to exist.
        // Code that merely probes uses toInternal, which stays silent.
        AM_STD::logPrintf("ALERT! Something is requesting unknown ParamInfo %d (773)", index);
        printStackTrace();
        return nullptr;
    }
    return paraMan->getParamInfo(internal);
}

float AM_AudioMan::getParameterValue(std::int32_t index, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    if (internal < 0)
    {
        AM_STD::logPrintf(
            "ALERT! AM_AudioMan::getParameterValue - Something is requesting unknown ParamInfo %d", index);
        return 0.0f;
    }
    return paraMan->getParamValue(internal);
}

void AM_AudioMan::setParameterValue(std::int32_t index, float value, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    if (internal < 0)
    {
        // Values may be set from the audio thread, so the alert goes through the realtime log and
        // not the ordinary one used by the getter.
        AM_RealtimeLog::post(
            "ALERT! AM_AudioMan::setParameterValue - Something is requesting unknown ParamInfo %d", index);
        return;
    }
    if (const AM_ParamInfo* info = paraMan->getParamInfo(internal)) applyParameterValue(*info, value);
}

void AM_AudioMan::applyParameterValue(const AM_ParamInfo& info, float value, bool immediate)
{
    const std::int32_t internal = info.ParamID;
    const std::uint32_t kind = info.kindLow();
    // Meters are outputs of the engine and cannot be set.
    if (kind == kParamKind_Meter || !paraMan || !parameterInterface) return;
    if (isValueKind(kind) && std::isnan(value))
        AM_RealtimeLog::post("ALERT! NAN passed to setParameterValue for id: %d (before sanitization)",
                             internal);
    if (isIntLike(kind)) AM_SharedCell::store(moduleScanCountdown, 0);
    // Remembers which parameter was moved last. Parameter references and parameters closed to MIDI
    // learn are recorded as 0, which stands for none.
    AM_SharedCell::store(lastTouchedParameter,
                         (kind == kParamKind_ParamRef || (info.flags & kParam_NoMidiLearn) != 0) ? 0 : internal);
    const float sanitised = quantizeParameterValue(info, value);
    // Compared after quantizing, so a small move that ends on the same step does nothing further.
    // The last-touched parameter is already recorded by then, even if the value stays.
    if (sanitised == paraMan->getParamValue(internal)) return;
    parameterInterface->setParam(internal, sanitised, processRecord ? processRecord->sampleRate : 0.0f,
                                 immediate);
    // No block plays between the old value and this one: the output level does not glide either.
    if (immediate) outputGainSettle.store(true, std::memory_order_release);
}

bool AM_AudioMan::modulateParameterPerNote(std::int32_t, float, std::int32_t, std::int16_t, std::int16_t,
                                           std::int32_t, std::int32_t)
{
    // This engine takes no per-note modulation; false tells the caller that nothing was applied.
    return false;
}

void AM_AudioMan::setParameterValueNormalized(std::int32_t index, float x, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    if (!info)
    {
        // The call cannot find the parameter either, and is made just for its log entry.
        setParameterValue(index, x, published); // logs the index alert
        return;
    }
    // Spreads 0..1 over the range: 0.25 on 20 to 100 gives 40. It also works for a range whose
    // minimum is the larger number, and x is not limited at this point.
    const float value = info->maxValue == info->minValue
                            ? info->minValue
                            : info->minValue + (info->maxValue - info->minValue) * x;
    // The caller's index and flag are passed on unchanged, because setParameterValue maps them
    // itself. Passing the internal index with the same flag would map it twice.
    setParameterValue(index, value, published);
}

void* AM_AudioMan::getParameterValueComplex(std::int32_t index)
{
    const AM_ParamInfo* info =
        paraMan && index >= 0 && index < paraMan->getNumParams() ? paraMan->getParamInfo(index) : nullptr;
    if (!info)
    {
        AM_STD::logPrintf(
            "ALERT! AM_AudioMan::getParameterValueComplex - Something is requesting unknown ParamInfo %d",
            index);
        return nullptr;
    }
    // Only complex values live behind a pointer; for plain numbers null is returned without a log
    // entry.
    if (info->kindLow() != kParamKind_Complex) return nullptr;
    AM_AudioObject* m = ownerModule(*info);
    if (!m) return nullptr;
    // The module's direct pointer is preferred, and its parameter data is the fallback. Either way
    // the caller gets the module's own memory and not a copy, so it must not outlive the module.
    if (void* p = m->getParameterPointer(info->localIndex)) return p;
    return m->getParameterData(info->localIndex);
}

void AM_AudioMan::setParameterValueComplex(std::int32_t index, const void* data, std::int32_t option)
{
    if (!paraMan || index < 0 || index >= paraMan->getNumParams())
    {
        AM_STD::logPrintf(
            "ALERT! AM_AudioMan::setParameterValueComplex - Something is requesting unknown ParamInfo %d",
            index);
        return;
    }
    // A module's complex value is copied into its parameter block, which the render reads
    // (the voices' tuning table, the noise's key scaling), and its hook may change module
    // state: set from another thread while blocks run (the editor), it goes in under a
    // hold. A text without a hook (a name) and the parameter manager's own values (the
    // preset file, the MIDI learn command) are main-thread matters and go in at once.
    const AM_ParamInfo* info = getParamInfo(index, false);
    // True for every value owned by a module other than the parameter manager, except a plain text
    // whose flags do not ask for the hook.
    const bool reachesRender = info && info->ownerIndex != paraMan->moduleIndex &&
                               (info->kind != kParamKind_Text || (info->flags & kParam_AlwaysCallHook));
    // The hold has to outlive the assignment further down, so it is declared outside the branch;
    // its destructor ends it when the function returns.
    std::optional<RenderHold> hold;
    if (reachesRender && mustHandToAudioThread())
    {
        hold.emplace(*this);
        // If the audio thread could not be kept out, the value is dropped and logged rather than
        // written under a running block.
        if (!hold->held())
        {
            AM_STD::logPrintf("ERROR: %s was not set: the audio thread did not leave its block",
                              info->longName);
            return;
        }
    }
    parameterInterface->setParameterValueComplex(index, data, option);
    AM_SharedCell::store(moduleScanCountdown, 0);
}

std::int32_t AM_AudioMan::getValueNames(std::int32_t index, const AM_Name32** out, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    // The caller's pointer is cleared before the index is judged, so it never keeps an old table
    // after a failed call.
    if (out) *out = nullptr;
    if (internal < 0) return 0;
    const AM_Name32* table = nullptr;
    const std::int32_t n = paraMan->getValueNamesById(internal, &table);
    if (out) *out = table;
    // A count without a table is reported as 0, so a positive result means that the table can be
    // read.
    return table ? n : 0;
}

// The text comes from the first source that has one: the value names of an Int with the custom
// unit, the parameter manager, the owning module, and last the general converter. The order
// matters, because the converter would print a number where a name exists.
AM_ValueToString::ValueString AM_AudioMan::getValueString(std::int32_t index, float value, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    if (!info) return emptyValueString();
    // What a host or the editor asks of a value the parameter cannot hold: the text of the
    // range's end for a value past it, no text for NaN.
    const std::optional<float> shown = textValueOf(*info, value);
    if (!shown) return emptyValueString();
    value = *shown;
    if (info->unitType == kUnit_Custom && info->kindLow() == kParamKind_Int)
    {
        const AM_Name32* names = nullptr;
        const std::int32_t n = paraMan->getValueNamesById(internal, &names);
        // The distance from the minimum is the position in the table: with a minimum of 1, the
        // value 3 takes names[2]. A value between two steps takes the lower name, and a position
        // outside the table falls through to the other sources.
        const auto k = static_cast<std::int64_t>(std::floor(value - info->minValue));
        if (names && k >= 0 && k < n)
            return AM_ValueToString::ValueString(names[k].view(), "", AM_ValueToString::kTemplate);
    }
    if (AM_ValueToString::ValueString core = paraMan->coreValueText(internal, value); core.value[0] != '\0')
        return core;
    if (AM_AudioObject* m = ownerModule(*info))
    {
        AM_ValueToString::ValueString s = m->valueToString(info->localIndex, value, 0);
        if (s.value[0] != '\0') return s;
    }
    // Without a module text the converter of the parameter's unit speaks, so the value
    // carries its unit (%, Hz, ms, dB, ct) wherever it is shown.
    AM_ValueToString::ValueString out;
    const ConverterProvider provider(*this);
    // The record is a local copy that must live until the converter has run, since only its
    // address is passed.
    const auto record = provider.parameterRecord(internal);
    AM_ValueToString::makeConverter(out, provider, record ? &*record : nullptr,
                                    AM_ValueToString::ParamValue(value), 0);
    return out;
}

AM_ValueToString::ValueString AM_AudioMan::getCurrentValueString(std::int32_t index, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    if (!info || info->kindLow() == kParamKind_Complex) return emptyValueString();
    float value = paraMan->getParamValue(internal);
    // getValueString rounds down when it picks a name, so a stored 1.9999 would show the name of
    // 1. Rounding to the nearest whole number first gives 2.
    if (isIntLike(info->kindLow())) value = std::floor(value + 0.5f);
    return getValueString(internal, value, false);
}

AM_ValueToString::ValueString AM_AudioMan::getValueStringVariant(std::int32_t index, float value,
                                                                 std::int32_t variant, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    if (!info) return emptyValueString();
    // Only display kinds that the parameter lists are answered; any other variant yields an empty
    // text.
    if (getAlternativeDisplayKinds(*info).count(variant) == 0) return emptyValueString();
    AM_AudioObject* m = ownerModule(*info);
    const std::optional<float> shown = textValueOf(*info, value);
    if (!m || !shown) return emptyValueString();
    value = *shown;
    AM_ValueToString::ValueString s = m->valueToUnitString(info->localIndex, value, variant);
    // A module may leave the custom variant empty, and its ordinary text then takes the place. For
    // other variants an empty text stays empty, so a missing conversion can be noticed.
    if (variant == kUnit_Custom && s.value[0] == '\0') s = m->valueToString(info->localIndex, value, 0);
    return s;
}

AM_ValueToString::ValueString AM_AudioMan::getCurrentValueStringVariant(std::int32_t index,
                                                                        std::int32_t variant, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    if (!info) return emptyValueString();
    if (info->kindLow() == kParamKind_Complex)
    {
        // Of the complex kinds only texts can be shown.
        if (info->kind != kParamKind_Text) return emptyValueString();
        const char* text = static_cast<const char*>(getParameterValueComplex(internal));
        if (!text) return emptyValueString();
        // For a text parameter the maximum is its length limit. strnlen stops there, so a text
        // that fills its field without a terminator is not read past the end.
        const auto limit = static_cast<std::size_t>(std::max(info->maxValue, 0.0f));
        return AM_ValueToString::ValueString(std::string_view(text, strnlen(text, limit)), "",
                                             AM_ValueToString::kTemplate);
    }
    float value = paraMan->getParamValue(internal);
    if (isIntLike(info->kindLow())) value = std::floor(value + 0.5f);
    return getValueStringVariant(internal, value, variant, false);
}

// The user's choice between plain values and the alternative unit. A preference that does not
// exist reads as 0, which means plain values.
bool AM_AudioMan::displaysAlternativeKinds()
{
    return preferenceValue("Parameter Values") != 0;
}

AM_ValueToString::ValueString AM_AudioMan::getDisplayValueString(std::int32_t index, bool published)
{
    const AM_ParamInfo* info =
        toInternal(index, published) >= 0 ? paraMan->getParamInfo(toInternal(index, published)) : nullptr;
    if (!info) return emptyValueString();
    const auto kinds = getAlternativeDisplayKinds(*info);
    // The kinds come sorted, and the first one is the variant that is shown.
    if (!kinds.empty() && displaysAlternativeKinds())
        return getCurrentValueStringVariant(index, *kinds.begin(), published);
    return getCurrentValueString(index, published);
}

AM_ValueToString::ValueString AM_AudioMan::getDisplayValueString(std::int32_t index, float value,
                                                                 bool published)
{
    const AM_ParamInfo* info =
        toInternal(index, published) >= 0 ? paraMan->getParamInfo(toInternal(index, published)) : nullptr;
    if (!info) return emptyValueString();
    const auto kinds = getAlternativeDisplayKinds(*info);
    if (!kinds.empty() && displaysAlternativeKinds())
        return getValueStringVariant(index, value, *kinds.begin(), published);
    return getValueString(index, value, published);
}

AM_ValueToString::ValueString AM_AudioMan::getHostDisplayValueString(std::int32_t index, float value,
                                                                     bool published)
{
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    if (!info) return emptyValueString();
    const auto kinds = getAlternativeDisplayKinds(*info);
    AM_AudioObject* m = !kinds.empty() && displaysAlternativeKinds() ? ownerModule(*info) : nullptr;
    // Without an alternative display or an owning module the host sees the same text as the
    // editor. Only the module's host variant below can print differently.
    if (!m) return getDisplayValueString(index, value, published);
    const std::optional<float> shown = textValueOf(*info, value);
    if (!shown) return emptyValueString();
    value = *shown;
    AM_ValueToString::ValueString s = m->valueToHostUnitString(info->localIndex, value, *kinds.begin());
    if (*kinds.begin() == kUnit_Custom && s.value[0] == '\0')
        s = m->valueToString(info->localIndex, value, 0);
    return s;
}

std::string AM_AudioMan::getValueName(std::int32_t index, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    if (!info) return "n/a";
    const AM_Name32* names = nullptr;
    const std::int32_t n = paraMan->getValueNamesById(internal, &names);
    // The position in the name table, as in getValueString: a minimum of 0 and a value of 2 give
    // the third name.
    const auto k = static_cast<std::int64_t>(paraMan->getParamValue(internal) - info->minValue);
    if (!names || k < 0 || k >= n) return "n/a";
    return std::string(names[k].view());
}

float AM_AudioMan::getValueForValueString(std::int32_t index, const char* text, bool published)
{
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    const AM_Name32* names = nullptr;
    const std::int32_t n = info ? paraMan->getValueNamesById(internal, &names) : 0;
    if (!names || n <= 0)
    {
        AM_STD::logPrintf("ALERT: AM_AudioMan::getValueForValueString Param %d has no value strings", index);
        return 0.0f;
    }
    // The comparison is exact, including case; parseValueText is the tolerant way in. With a
    // minimum of 1 the third name returns 1 + 2 = 3.
    for (std::int32_t k = 0; k < n; ++k)
        if (text && names[k].view() == text) return info->minValue + static_cast<float>(k);
    AM_STD::logPrintf("ALERT: AM_AudioMan::getValueForValueString Param %d has no value %s", index,
                      text ? text : "");
    // A failed search also returns 0, which can be a valid value, so only the log tells the two
    // apart.
    return 0.0f;
}

namespace
{
bool holdsDigit(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A text of hostValueText: the display's text without a number, a blank and the value,
// which the display shows as that text.
std::optional<double> readHostValueText(std::string_view text, double low, double high,
                                        const AM_ValueTextReader::Display& show)
{
    // Splits at the last blank: "Saw 0.250" has the head "Saw" and the number 0.250. Earlier
    // blanks stay in the head.
    const std::size_t blank = text.find_last_of(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string tail(text.substr(blank + 1));
    char* end = nullptr;
    const double v = std::strtod(tail.c_str(), &end);
    // The whole tail must be a finite number inside the range; "0.25x" is refused because the
    // conversion stops before the end.
    if (tail.empty() || end != tail.c_str() + tail.size() || !std::isfinite(v) || v < low || v > high)
        return std::nullopt;
    std::string_view head = text.substr(0, blank);
    while (!head.empty() && head.back() == ' ')
        head.remove_suffix(1);
    // hostValueText appends a number only to texts without digits, so a head that holds one cannot
    // be such a text.
    if (head.empty() || holdsDigit(head)) return std::nullopt;
    const auto showsHead = [&](double x)
    {
        std::string shown = show(x).value;
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        return shown == head;
    };
    // The printed value is rounded: the text may belong to a value up to half its last
    // digit away (a marker that moves at the rounded place).
    const std::size_t point = tail.find('.');
    const std::size_t decimals = point == std::string::npos ? 0 : tail.size() - point - 1;
    // Just under half a unit of the last printed digit: "0.25" has two decimals and gives
    // 0.004999. Staying below the exact half avoids values that would round to the next digit.
    const double half = 0.4999 * std::pow(10.0, -static_cast<double>(decimals));
    // The printed number itself is tried first and its neighbours only after that, so an exact
    // reading wins. A head that none of the three produces means the text is not one of these.
    for (const double x : {v, v - half, v + half})
        if (x >= low && x <= high && showsHead(x)) return x;
    return std::nullopt;
}

// Decimals that set a value to a two-hundredth of its range or finer.
int hostDecimals(double range)
{
    // A range of 1 needs log10(200) = 2.3, rounded up to 3 decimals; a range of 100 would need 1
    // and gets the minimum of 2. The lower limit on the range keeps equal ends from dividing by
    // zero.
    const double wanted = std::log10(200.0 / std::max(std::fabs(range), 1e-6));
    return std::clamp(static_cast<int>(std::ceil(wanted)), 2, 6);
}
} // namespace

// Hosts store and compare texts, so different values should read differently and be readable
// again. This adds precision to a display text only where neighbouring values would share it;
// parseValueText is the way back.
std::string AM_AudioMan::hostValueText(std::int32_t index, float value, bool published, std::string shown,
                                       bool displayed)
{
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    if (!info || info->kindLow() != kParamKind_Float || shown.empty()) return shown;
    const std::optional<float> held = textValueOf(*info, value);
    // NaN has no text, whatever was passed in as shown.
    if (!held) return {};
    value = *held;
    if (holdsDigit(shown))
    {
        // A text with digits that is not the editor's display text is returned as it is, since the
        // comparison below is made with the display.
        if (!displayed) return shown;
        const float low = std::min(info->minValue, info->maxValue),
                    high = std::max(info->minValue, info->maxValue);
        // A four-hundredth of the range, so 0.25 on a range of 0 to 100. If the values that far to
        // either side show other texts, the display is fine enough and is kept.
        const float near = (high - low) / 400.0f;
        // A neighbour past an end is no neighbour: the ends keep the editor's text.
        const auto showsSame = [&](float x)
        { return x >= low && x <= high && getDisplayValueString(index, x, published).text() == shown; };
        if (!showsSame(value - near) && !showsSame(value + near)) return shown;
        const std::string fine(getHostDisplayValueString(index, value, published).text());
        return fine.empty() ? shown : fine;
    }
    // A whole value keeps the bare text; only values between whole numbers get a number appended.
    if (std::floor(value) == value) return shown;
    char number[32];
    // With the text "Saw", a value of 0.25 and a range of 0 to 1 the result is "Saw 0.250", which
    // readHostValueText can take apart again.
    std::snprintf(number, sizeof number, " %.*f", hostDecimals(info->maxValue - info->minValue),
                  static_cast<double>(value));
    return shown + number;
}

AM_AudioMan::ParsedValue AM_AudioMan::parseValueText(std::int32_t index, const char* text, bool published,
                                                     bool normalized, bool displayed)
{
    // The result starts as not valid, and each early return below hands it back like that. Only
    // the last lines mark it valid.
    ParsedValue result;
    const std::int32_t internal = toInternal(index, published);
    const AM_ParamInfo* info = internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
    if (!info || !text) return result;
    const std::uint32_t kind = info->kindLow();
    const float lo = info->minValue;
    const float hi = info->maxValue;
    double value = 0.0;

    // Decides once which display the text is read against. Text and printer must belong together,
    // because the reader finds a value by comparing what the printer shows for it.
    const bool alternative = displayed && !getAlternativeDisplayKinds(*info).empty() && displaysAlternativeKinds();
    const auto plainShow = [&](double v)
    {
        const AM_ValueToString::ValueString shown = getValueString(internal, static_cast<float>(v), false);
        return AM_ValueTextReader::Shown{std::string(shown.text()), std::string(shown.unitText())};
    };
    const auto displayShow = [&](double v)
    {
        const AM_ValueToString::ValueString shown =
            getDisplayValueString(internal, static_cast<float>(v), false);
        return AM_ValueTextReader::Shown{std::string(shown.text()), std::string(shown.unitText())};
    };
    const auto readText = [&](double low, double high, bool whole) -> std::optional<double>
    {
        return alternative ? AM_ValueTextReader::read(text, low, high, whole, displayShow)
                           : AM_ValueTextReader::read(text, low, high, whole, plainShow);
    };
    // A parameter's minimum may be the larger number, so the limits are sorted for reading and
    // clamping. The offsets into the name table still count from lo.
    const double low = std::min(lo, hi), high = std::max(lo, hi);
    if (kind == kParamKind_Int)
    {
        const float current = paraMan->getParamValue(internal);
        if (std::strcmp(text, "+") == 0 || std::strcmp(text, "-") == 0)
        {
            // "+" and "-" step from the current value and stop at the ends: "+" at a maximum of 7
            // stays 7.
            const double stepped = current + (text[0] == '+' ? 1.0 : -1.0);
            value = std::trunc(std::clamp(stepped, low, high));
        }
        else
        {
            const AM_Name32* names = nullptr;
            std::int32_t n = paraMan->getValueNamesById(internal, &names);
            // The module may supply more names than the range has values. A range of 0 to 3 uses
            // the first four, so a name cannot lead to a value past the end.
            n = std::min<std::int32_t>(n, static_cast<std::int32_t>(hi - lo) + 1);
            // A whole name first: "1/1" is not the start of "1/16", nor "1/16" of "1/16T".
            std::int32_t named = -1;
            for (std::int32_t k = 0; names && k < n && named < 0; ++k)
                if (equalNoCase(text, names[k].c_str())) named = k;
            if (named >= 0)
                value = lo + named;
            else if (const std::optional<double> read = readText(low, high, true))
                value = *read;
            else
            {
                // What a user types may be the start of one name, but not of two.
                std::int32_t matches = 0;
                // An empty text is kept out here because it would match every name. named keeps
                // the first match, and the count decides whether it was the only one.
                for (std::int32_t k = 0; names && k < n && text[0] != '\0'; ++k)
                    if (prefixNoCase(text, names[k].c_str()) && ++matches == 1) named = k;
                if (matches == 1)
                    value = lo + named;
                else
                {
                    // The stored number itself, limited to the range.
                    char* end = nullptr;
                    // strtoll sets errno on overflow but never clears it, so an old error would
                    // otherwise make a good number fail.
                    errno = 0;
                    const long long v = std::strtoll(text, &end, 10);
                    while (end && (*end == ' ' || *end == '\t'))
                        ++end;
                    // Refused are texts without digits, anything but blanks or tabs after the
                    // number, and numbers beyond 32 bits. A number that merely lies outside the
                    // range passes and is limited: "200" on 0 to 127 gives 127.
                    if (end == text || !end || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
                        return result;
                    value = std::clamp(static_cast<double>(v), low, high);
                }
            }
        }
    }
    else if (kind == kParamKind_Float || kind == kParamKind_XYAxis)
    {
        std::optional<double> read;
        // A host's text with more digits than the editor shows is read by the display that
        // printed it; any other text is the editor's.
        if (alternative && holdsDigit(text))
        {
            const auto hostShow = [&](double v)
            {
                const AM_ValueToString::ValueString shown =
                    getHostDisplayValueString(internal, static_cast<float>(v), false);
                return AM_ValueTextReader::Shown{std::string(shown.text()), std::string(shown.unitText())};
            };
            read = AM_ValueTextReader::read(text, low, high, false, hostShow);
            // The value counts only if printing it again shows the text that was given. Otherwise
            // the host display did not produce that text, and the editor's display gets its turn.
            if (read && !AM_ValueTextReader::shows(hostShow(*read), text)) read.reset();
        }
        if (!read) read = readText(low, high, false);
        // The last attempt is for texts with an appended number, which neither display prints.
        if (!read)
            read = alternative ? readHostValueText(text, low, high, displayShow)
                               : readHostValueText(text, low, high, plainShow);
        if (!read) return result;
        value = *read;
    }
    else
        return result;

    // The reverse of setParameterValueNormalized: 40 on a range of 20 to 100 gives 0.25. Equal
    // ends would divide by zero and give 0 instead.
    if (normalized)
        value = hi == lo ? 0.0 : std::clamp((value - lo) / (static_cast<double>(hi) - lo), 0.0, 1.0);
    result.value = value;
    result.valid = true;
    return result;
}

std::int32_t AM_AudioMan::getPresetFolder(char* buffer, std::int32_t size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const AM_ParamInfo* info = findParameterQuiet("PCore", "PFold");
    const char* text = info ? static_cast<const char*>(getParameterValueComplex(info->ParamID)) : nullptr;
    if (!text) return 0;
    // A folder name that does not fit is cut, and the returned length is that of the copy and not
    // of the stored text.
    copyText(buffer, static_cast<std::size_t>(size), text);
    return static_cast<std::int32_t>(std::strlen(buffer));
}

std::int32_t AM_AudioMan::getPresetFileName(char* buffer, std::int32_t size)
{
    if (!buffer || size < 1) return 0;
    // The result is limited to 255 characters and a terminator even when the caller's buffer is
    // larger.
    size = std::min(size, 256);
    std::string name;
    if (const AM_ParamInfo* info = findParameterQuiet("PCore", "PFile"))
        if (const char* text = static_cast<const char*>(getParameterValueComplex(info->ParamID)))
            name.assign(text,
                        strnlen(text, info->maxValue > 0 ? static_cast<std::size_t>(info->maxValue) : 256));
    AM_STD::removeExtension(name, kPresetExtensions);
    if (name.size() > static_cast<std::size_t>(size - 1)) name.resize(static_cast<std::size_t>(size - 1));
    // An empty name, or a dot with at most one more character such as "." and "..", is no usable
    // file name, so a fixed one is given out.
    if (name.empty() || (name[0] == '.' && name.size() < 3)) name = "initialize";
    copyText(buffer, static_cast<std::size_t>(size), name.c_str());
    return static_cast<std::int32_t>(std::strlen(buffer));
}

void AM_AudioMan::setPresetFileName(const char* text)
{
    const AM_ParamInfo* info = findParameterQuiet("PCore", "PFile");
    if (!info || !text) return;
    // Names are cut at 254 characters before the extension is removed, so with a very long name
    // the cut can take the extension away first.
    std::string name(text, strnlen(text, 254));
    AM_STD::removeExtension(name, kPresetExtensions);
    // The size includes the terminator.
    setParameterValueComplex(info->ParamID, name.c_str(), static_cast<std::int32_t>(name.size() + 1));
}

std::int32_t AM_AudioMan::addPresetAdapter(AM_PresetAdapter* adapter)
{
    // A stored adapter belongs to the engine, which deletes it. When every slot is taken the
    // answer is kNumPresetAdapters, and the adapter stays with the caller.
    for (std::int32_t i = 0; i < kNumPresetAdapters; ++i)
        if (!presetAdapters[i])
        {
            presetAdapters[i] = adapter;
            return i;
        }
    return kNumPresetAdapters;
}

AM_PresetAdapter* AM_AudioMan::findPresetAdapter(const char* name)
{
    if (!name) return nullptr;
    for (AM_PresetAdapter* a : presetAdapters)
    {
        // Slots are filled from the front and emptied only in the destructor, so the first empty
        // one ends the search.
        if (!a) break;
        if (std::strcmp(a->getName(), name) == 0) return a;
    }
    return nullptr;
}

void AM_AudioMan::attachValueSource(AM_IValueSource* source)
{
    // Null is ignored, so a source once attached can be replaced but not removed this way.
    if (source) valueSource = source;
}

// --- lookups -----------------------------------------------------------------------------

std::int32_t AM_AudioMan::findModuleIndex(const char* moduleShortName)
{
    // The search goes by short name or alias and returns a table position, with -1 for no match.
    // Until the table is built getNumModules is 0 and nothing is found.
    if (!moduleShortName) return -1;
    const std::int32_t n = getNumModules();
    for (std::int32_t i = 0; i < n; ++i)
        if (AM_AudioObject* m = getModule(i))
            if (nameMatches(m->getShortName(), AM_AudioObject::kNameSize, m->hasAlias != 0, moduleShortName))
                return i;
    return -1;
}

const AM_ParamInfo* AM_AudioMan::findInModule(std::int32_t moduleIndex, const char* parameterName)
{
    if (!paraMan || !parameterName) return nullptr;
    AM_AudioObject* m = getModule(moduleIndex);
    // The parameters are matched by their owner's module index, so the given position is first
    // turned into the index the module itself reports.
    const std::int32_t owner = m ? m->getModuleIndex() : moduleIndex;
    const std::int32_t n = paraMan->getNumParams();
    for (std::int32_t id = 0; id < n; ++id)
    {
        const AM_ParamInfo* info = paraMan->getParamInfo(id);
        if (info && info->ownerIndex == owner && matchesNameList(*info, parameterName)) return info;
    }
    return nullptr;
}

const AM_ParamInfo* AM_AudioMan::findParameterQuiet(const char* moduleShortName, const char* parameterName)
{
    // For optional parameters: neither a missing module nor a missing parameter is logged.
    const std::int32_t m = findModuleIndex(moduleShortName);
    return m < 0 ? nullptr : findInModule(m, parameterName);
}

const AM_ParamInfo* AM_AudioMan::findParameter(const char* moduleShortName, const char* parameterName)
{
    const std::int32_t m = findModuleIndex(moduleShortName);
    // A missing module is passed over in silence, as products may lack it; a module without the
    // parameter is logged.
    if (m < 0) return nullptr;
    const AM_ParamInfo* info = findInModule(m, parameterName);
    if (!info)
        AM_STD::logPrintf("ALERT! AM_AudioMan::findParameter can't find %s:%s", moduleShortName,
                          parameterName ? parameterName : "");
    return info;
}

const AM_ParamInfo* AM_AudioMan::findParameter(std::int32_t moduleIndex, const char* parameterName)
{
    if (moduleIndex < 0) return nullptr;
    const AM_ParamInfo* info = findInModule(moduleIndex, parameterName);
    if (!info)
        AM_STD::logPrintf("ALERT! AM_AudioMan::findParameter can't find Module ID %d:%s", moduleIndex,
                          parameterName ? parameterName : "");
    return info;
}

const AM_ParamInfo* AM_AudioMan::findParameterByName(const char* name)
{
    if (!paraMan || !name) return nullptr;
    const std::int32_t n = paraMan->getNumParams();
    // Names need not be unique across modules, so the lowest id with a matching name wins.
    for (std::int32_t id = 0; id < n; ++id)
        if (const AM_ParamInfo* info = paraMan->getParamInfo(id); info && matchesNameList(*info, name))
            return info;
    return nullptr;
}

std::int32_t AM_AudioMan::findParameterIndex(std::int32_t moduleIndex, std::int32_t localIndex)
{
    if (!paraMan) return -1;
    const std::int32_t n = paraMan->getNumParams();
    for (std::int32_t id = 0; id < n; ++id)
        if (const AM_ParamInfo* info = paraMan->getParamInfo(id);
            info && info->ownerIndex == moduleIndex && info->localIndex == localIndex)
            return id;
    return -1;
}

std::int32_t AM_AudioMan::getParameterId(const char* moduleShortName, const char* parameterName)
{
    const std::int32_t m = findModuleIndex(moduleShortName);
    const AM_ParamInfo* info = m < 0 ? nullptr : findInModule(m, parameterName);
    if (!info)
    {
        AM_STD::logPrintf("ALERT: can't find param %s %s", moduleShortName ? moduleShortName : "",
                          parameterName ? parameterName : "");
        return -1;
    }
    return info->ParamID;
}

std::map<std::string, std::vector<std::string>> AM_AudioMan::getParameterNameLists()
{
    return {};
}

std::vector<std::string> AM_AudioMan::getParameterEntryList()
{
    return {};
}

std::map<std::string, std::vector<std::string>> AM_AudioMan::getModuleParameterNames()
{
    std::map<std::string, std::vector<std::string>> out;
    const std::int32_t n = getNumModules();
    // Of two modules with the same name the first one's list is kept, because emplace does not
    // replace an entry. getParameterLabelMap assigns instead, so there the later one wins.
    for (std::int32_t i = 0; i < n; ++i)
        if (AM_AudioObject* m = getModule(i)) out.emplace(m->getName(), m->getParameterShortNames());
    return out;
}

std::map<std::pair<std::string, std::string>, std::string> AM_AudioMan::getParameterLabelMap()
{
    std::map<std::pair<std::string, std::string>, std::string> out;
    const std::int32_t n = getNumModules();
    for (std::int32_t i = 0; i < n; ++i)
        if (AM_AudioObject* m = getModule(i))
            for (const auto& [shortName, label] : m->getParameterLabels())
                out[{m->getName(), shortName}] = label;
    return out;
}

std::string AM_AudioMan::getParamStr8(const char* moduleLongName, const char* parameterName)
{
    const std::string fallback = parameterName ? parameterName : "";
    AM_AudioObject* module = nullptr;
    for (std::int32_t e = 0; e < moduleEntryCount && !module; ++e)
        if (moduleLongName &&
            std::strncmp(moduleEntries[e].longName, moduleLongName, sizeof moduleEntries[e].longName) == 0)
            module = getModule(moduleEntries[e].moduleIndex);
    // Looks the module up by its long name in the module table, so this works only after
    // buildModuleEntries.
    if (!module)
    {
        AM_STD::logPrintf("ERROR: AM_AudioMan::getParamStr8 -> module not found for long name %s",
                          moduleLongName ? moduleLongName : "");
        return fallback;
    }
    // A label set by the module comes first, then the parameter's long name if it has at most 8
    // characters. Failing both, the given name is returned unchanged, whatever its length.
    const auto labels = module->getParameterLabels();
    if (const auto it = labels.find(fallback); it != labels.end()) return it->second;
    const AM_ParamInfo* info = findInModule(module->getModuleIndex(), fallback.c_str());
    if (!info) return fallback;
    if (std::strlen(info->longName) <= 8) return info->longName;
    AM_STD::logPrintf("WARNING: AM_AudioMan::getParamStr8 -> orig param name too long %s", info->longName);
    return fallback;
}

std::map<std::string, std::vector<std::string>>&
AM_AudioMan::moveHashMap(std::map<std::string, std::vector<std::string>>& out,
                         std::map<std::string, std::vector<std::string>>& in)
{
    // The source map can be used again after this, but its contents are no longer specified.
    out = std::move(in);
    return out;
}

// --- parameter attributes ------------------------------------------------------------------

AM_ParamInfo* AM_AudioMan::editableParameter(const char* module, const char* parameter)
{
    const AM_ParamInfo* info = findParameter(module, parameter);
    return info && paraMan ? paraMan->getParamInfoMutable(info->ParamID) : nullptr;
}

// Every attribute edit of one parameter: made at once, or replayed with copies of the names
// once the parameter records exist (edits made while the product creates its modules).
template <class Apply>
void AM_AudioMan::editParameter(const char* module, const char* parameter, const char* missingFormat,
                                Apply apply)
{
    // The caller's names may be gone by the time the edit is replayed, so they are copied into
    // strings. missingFormat is kept as a bare pointer and must therefore be a text that lasts,
    // such as a literal.
    if (!parametersReady())
        return deferAttributeEdit([this, missingFormat, apply, m = std::string(module ? module : ""),
                                   p = std::string(parameter ? parameter : "")]
                                  { editParameter(m.c_str(), p.c_str(), missingFormat, apply); });
    AM_ParamInfo* info = editableParameter(module, parameter);
    if (!info)
    {
        AM_STD::logPrintf(missingFormat, module, parameter);
        return;
    }
    // The names are passed along because an edit may need them again: makePCoreAutomatable calls
    // makeAutomatable with them.
    apply(info, module, parameter);
}

namespace
{
constexpr std::uint32_t bit(int n)
{
    return 1u << n;
}
} // namespace

void AM_AudioMan::makeParameterPresetOnly(const char* module, const char* parameter)
{
    // Takes away bit 2, which makeAutomatable sets, and bit 3, which hideParameterFromMIDILearn
    // clears. Unlike hideParameter it does not set bit 8, so the parameter is not marked hidden.
    editParameter(module, parameter, "ALERT! AM_AudioMan::makeParameterPresetOnly couldn't find %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  { p->flags = (p->flags & ~(bit(2) | bit(3))) | bit(24) | bit(28); });
}

void AM_AudioMan::hideParameter(const char* module, const char* parameter)
{
    // Combines hideParameterOnly's bit 8 with the loss of automation and MIDI learn.
    editParameter(module, parameter, "ALERT! AM_AudioMan::hideParameter couldn't hide %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  { p->flags = (p->flags & ~(bit(2) | bit(3))) | bit(8) | bit(24); });
}

void AM_AudioMan::hideParameterFromHostModulation(const char* module, const char* parameter)
{
    editParameter(module, parameter,
                  "ALERT! AM_AudioMan::hideParameterFromHostModulation couldn't hide %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  {
                      // Bit 5 is set by enableHostModulation and makePCoreAutomatable, so hiding
                      // has an effect only after them. Edits are replayed in the order they were
                      // made, so that order counts during module creation too.
                      if ((p->flags2 & bit(5)) == 0)
                          AM_STD::logPrintf("Trying to make %s:%s not host modulatable, but it wasn't anyway",
                                            module, parameter);
                      p->flags2 &= ~bit(5);
                  });
}

void AM_AudioMan::hideParameterFromMIDILearn(const char* module, const char* parameter)
{
    editParameter(module, parameter, "ALERT! AM_AudioMan::hideParameterFromMIDILearn couldn't hide %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  { p->flags = (p->flags & ~bit(3)) | bit(24); });
}

void AM_AudioMan::makeParameterInternal(const char* module, const char* parameter, bool keepMidiLearn)
{
    editParameter(module, parameter, "ALERT! AM_AudioMan::makeParameterInternal couldn't find %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  {
                      p->flags = (p->flags | bit(8) | bit(28)) & ~bit(2);
                      // The parameter loses automation in any case, and MIDI learn only if the
                      // caller does not ask to keep it.
                      if (!keepMidiLearn) p->flags &= ~bit(3);
                  });
}

void AM_AudioMan::hideParameterOnly(const char* module, const char* parameter)
{
    editParameter(module, parameter, "ALERT! AM_AudioMan::makeParameterInternal couldn't find %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter) { p->flags |= bit(8); });
}

void AM_AudioMan::makePCoreAutomatable(const char* module, const char* parameter, std::int32_t slot)
{
    editParameter(module, parameter, "AM_AudioMan::makePCoreAutomatable Couldn't find param object %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  {
                      // Unhides the parameter first. Only the continuous kinds then get the
                      // modulation bits and MIDI learn; other kinds just become automatable.
                      p->flags &= ~(bit(15) | bit(8));
                      if (p->kindLow() == kParamKind_Float || p->kindLow() == kParamKind_XYAxis)
                      {
                          p->flags2 |= bit(5) | bit(6) | bit(12);
                          p->flags |= bit(3);
                      }
                      p->flags |= bit(24);
                      // The records exist whenever this edit runs, so the inner call takes effect
                      // at once and is not queued again.
                      makeAutomatable(module, parameter, slot);
                  });
}

std::int32_t AM_AudioMan::hideModule(const char* module)
{
    if (!parametersReady())
    {
        deferAttributeEdit([this, m = std::string(module ? module : "")] { hideModule(m.c_str()); });
        // 0 can mean that the work was queued, so the count is meaningful only once the parameters
        // exist. An unknown module gives a negative number.
        return 0;
    }
    const std::int32_t m = findModuleIndex(module);
    if (m < 0) return m;
    AM_AudioObject* object = getModule(m);
    const std::int32_t owner = object ? object->getModuleIndex() : m;
    std::int32_t count = 0;
    const std::int32_t n = paraMan ? paraMan->getNumParams() : 0;
    for (std::int32_t id = 0; id < n; ++id)
    {
        AM_ParamInfo* p = paraMan->getParamInfoMutable(id);
        if (!p || p->ownerIndex != owner) continue;
        // The same bits as hideParameter, without bit 24.
        p->flags = (p->flags & ~(bit(2) | bit(3))) | bit(8);
        ++count;
    }
    return count;
}

void AM_AudioMan::setParameterAutomationSlot(const char* module, const char* parameter, std::int32_t slot)
{
    if (!parametersReady())
        return deferAttributeEdit(
            [this, slot, m = std::string(module ? module : ""), p = std::string(parameter ? parameter : "")]
            { setParameterAutomationSlot(m.c_str(), p.c_str(), slot); });
    AM_ParamInfo* p = editableParameter(module, parameter);
    if (!p)
    {
        AM_STD::logPrintf("Couldn't find parameter %s on module %s.", parameter, module);
        return;
    }
    // Changes nothing but the slot and takes a negative one as it is; makeAutomatable also sets
    // the automation bit and leaves the slot alone when it is negative.
    p->automationSlot = slot;
}

void AM_AudioMan::setParameterShortname(const char* module, const char* parameter, const char* text)
{
    if (text && !parametersReady())
        return deferAttributeEdit([this, m = std::string(module ? module : ""),
                                   p = std::string(parameter ? parameter : ""), t = std::string(text)]
                                  { setParameterShortname(m.c_str(), p.c_str(), t.c_str()); });
    if (!text) return;
    const std::size_t length = std::strlen(text);
    // A new name may have at most 23 characters, which leaves room for its terminator in the first
    // 24 bytes of the area.
    if (length >= 24)
    {
        AM_STD::logPrintf("AM_AudioMan::setParameterShortname new shortname '%s' is too long", text);
        return;
    }
    AM_ParamInfo* p = editableParameter(module, parameter);
    if (!p)
    {
        AM_STD::logPrintf("Couldn't find parameter %s on module %s.", parameter, module);
        return;
    }
    constexpr std::size_t kArea = sizeof p->shortName;
    // The old names are copied out first, because the area is cleared and written anew while they
    // are still being read.
    char old[kArea];
    std::memcpy(old, p->shortName, kArea);
    const bool oldHasAliases = p->hasAlias != 0;
    std::memset(p->shortName, 0, kArea);
    std::memcpy(p->shortName, text, length);

    // Several names share one area, each ended by a zero byte. Renaming "Cut" to "Cutoff" writes
    // "Cutoff" at 0 and "Cut" at 7, so presets and calls that use the old name still find the
    // parameter.
    std::size_t end = length + 1; // just after the terminator of the last name in the area
    std::size_t pos = 0;
    while (pos < kArea)
    {
        const std::size_t n = strnlen(old + pos, kArea - pos);
        if (n == 0) break;
        const std::string_view name(old + pos, n);
        // An old name equal to the new one is not repeated. A name that is too long, or for which
        // the area has no start left below 24, is dropped.
        if (name != std::string_view(text, length) && n <= AM_ParamInfo::kMaxShortName && end < 24)
        {
            std::memcpy(p->shortName + end, name.data(), n);
            p->shortName[end + n] = '\0';
            end += n + 1;
            p->hasAlias = 1;
        }
        // Without the alias mark only the first name in the area counts; what lies behind its
        // terminator is not read.
        if (!oldHasAliases) break;
        pos += n + 1;
    }
}

void AM_AudioMan::setParameterRange(const char* module, const char* parameter, float minValue, float maxValue)
{
    editParameter(module, parameter, "AM_AudioMan::setParameterRange couldn't find %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  {
                      // Only the record changes; the current value and the default are not moved
                      // into the new range here.
                      p->minValue = minValue;
                      p->maxValue = maxValue;
                  });
}

void AM_AudioMan::setParameterRange(const char* module, const char* parameter, float minValue, float maxValue,
                                    float defaultValue)
{
    editParameter(module, parameter, "AM_AudioMan::setParameterRange couldn't find %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  {
                      p->minValue = minValue;
                      p->maxValue = maxValue;
                      p->defaultValue = defaultValue;
                  });
}

void AM_AudioMan::makeAutomatable(const char* module, const char* parameter, std::int32_t slot)
{
    editParameter(module, parameter, "AM_AudioMan::makeAutomatable Couldn't find param object %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  {
                      p->flags |= bit(2);
                      // A negative slot means keep the one the parameter has.
                      if (slot >= 0) p->automationSlot = slot;
                  });
}

void AM_AudioMan::makeNotAutomatable(const char* module, const char* parameter)
{
    editParameter(module, parameter, "AM_AudioMan::makeAutomatable Couldn't find param object %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter) { p->flags &= ~bit(2); });
}

void AM_AudioMan::setDefaultModulation(const char* module, const char* parameter, const char* sourceName)
{
    // The default of a source selector is the index of the source. The name is looked up when the
    // edit is applied and not when it is queued, and an unknown one selects 0.
    editParameter(module, parameter, "AM_AudioMan::setDefaultModulation Couldn't find param object %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  { p->defaultValue = static_cast<float>(findModSourceIndex(sourceName)); });
}

void AM_AudioMan::increaseMaxValue(const char* module, const char* parameter, std::int32_t n)
{
    editParameter(module, parameter, "AM_AudioMan::increaseMaxValue Couldn't find param object %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter)
                  { p->maxValue += static_cast<float>(n); });
}

void AM_AudioMan::setParameterDefault(const char* module, const char* parameter, float value)
{
    editParameter(module, parameter, "AM_AudioMan::setParameterDefault Couldn't find param object %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter) { p->defaultValue = value; });
}

void AM_AudioMan::setParameterDefault(AM_AudioObject* module, const char* parameter, float value)
{
    if (!module) return;
    setParameterDefault(module->getShortName(), parameter, value);
}

void AM_AudioMan::setParameterMaximum(const char* module, const char* parameter, float value)
{
    editParameter(module, parameter, "AM_AudioMan::setParameterDefault Couldn't find param object %s %s",
                  [=, this](AM_ParamInfo* p, [[maybe_unused]] const char* module,
                            [[maybe_unused]] const char* parameter) { p->maxValue = value; });
}

void AM_AudioMan::enableHostModulation(bool perVoice)
{
    if (!parametersReady()) return deferAttributeEdit([this, perVoice] { enableHostModulation(perVoice); });
    const std::int32_t n = paraMan ? paraMan->getNumParams() : 0;
    // Parameter 0 is left out on purpose by starting at 1.
    for (std::int32_t id = 1; id < n; ++id)
    {
        AM_ParamInfo* p = paraMan->getParamInfoMutable(id);
        // Both automation and MIDI learn must still be allowed, so a parameter that any of the
        // hiding calls has closed is not opened to host modulation here.
        if (!p || (p->flags & (bit(2) | bit(3))) != (bit(2) | bit(3))) continue;
        if (p->kindLow() != kParamKind_Float && p->kindLow() != kParamKind_XYAxis) continue;
        p->flags2 |= bit(5);
        // Modulation per voice makes sense only where a module exists in several copies.
        if (perVoice)
            if (AM_AudioObject* m = getModuleByIndex(p->ownerIndex); m && m->copyCount > 1)
                p->flags2 |= bit(6) | bit(7);
    }
}

// --- engine queries ----------------------------------------------------------------------------

std::int32_t AM_AudioMan::getParameterAuxIndex(std::int32_t index)
{
    const AM_ParamInfo* info = paraMan ? paraMan->getParamInfo(index) : nullptr;
    return info ? info->hostIndex : -1;
}

std::int32_t AM_AudioMan::lookupParameterIndexTable(std::int32_t index)
{
    // Published to internal index, like toInternal with true, and also silent for an index outside
    // the list.
    if (!paraMan) return -1;
    const std::int32_t* table = paraMan->getHostList();
    if (!table || index < 0 || index >= paraMan->getNumHostParameters()) return -1;
    return table[index];
}

std::int32_t AM_AudioMan::findModSourceIndex(const char* name)
{
    const std::vector<AM_Name32>* names = paraMan ? &paraMan->getModSourceNames() : nullptr;
    // 0 is the answer for every failure: no list yet, no name, no match. Callers can use the
    // result as an index without testing it.
    if (!names || names->empty())
    {
        AM_STD::logPrintf("can't not find modSource %s yet", name ? name : "");
        return 0;
    }
    if (!name) return 0;
    auto search = [names](const char* text) -> std::int32_t
    {
        for (std::size_t i = 0; i < names->size(); ++i)
            if ((*names)[i].view() == text) return static_cast<std::int32_t>(i);
        return -1;
    };
    // The exact name has priority over the alias table, so "ADSR1" is replaced by "Env1" only when
    // no source carries the first name.
    if (const std::int32_t i = search(name); i >= 0) return i;
    // One substitution only: the table pairs names both ways, so chasing it would cycle.
    for (const auto& alias : kModSourceAliases)
        if (std::strcmp(alias[0], name) == 0)
        {
            const std::int32_t i = search(alias[1]);
            return i >= 0 ? i : 0;
        }
    return 0;
}

const char* AM_AudioMan::getModuleTypeName(std::int32_t moduleIndex)
{
    if (!mainCircuit) return "";
    // The main circuit is compared separately because the search below begins with its first
    // child.
    if (mainCircuit->getModuleIndex() == moduleIndex) return mainCircuit->getName();
    AM_AudioObject* m = AM_AudioObject::findByIndex(mainCircuit->getFirstChild(), moduleIndex);
    return m ? m->getName() : "";
}

AM_AudioObject* AM_AudioMan::findModuleByName(const char* shortName)
{
    if (!shortName || !mainCircuit) return nullptr;
    // While modules are still being created the table does not exist, so the tree itself is
    // searched. Later the table supplies the index and the tree only the object.
    if (!moduleEntries || moduleEntryCount == 0)
        return AM_AudioObject::findByShortName(mainCircuit, shortName);
    for (std::int32_t e = 0; e < moduleEntryCount; ++e)
    {
        const AM_ModuleTableEntry& entry = moduleEntries[e];
        if (nameMatches(entry.shortName, sizeof entry.shortName, entry.hasAlias != 0, shortName))
            return AM_AudioObject::findByIndex(mainCircuit, entry.moduleIndex);
    }
    return nullptr;
}

const AM_ModuleTableEntry* AM_AudioMan::findModuleInfo(const char* name)
{
    if (!name) return nullptr;
    // Compares the stored name as it is and knows no aliases, unlike findModuleByName.
    for (std::int32_t e = 0; e < moduleEntryCount; ++e)
        if (std::strncmp(moduleEntries[e].shortName, name, sizeof moduleEntries[e].shortName) == 0)
            return &moduleEntries[e];
    return nullptr;
}

const AM_ModuleTableEntry* AM_AudioMan::getModuleInfo(std::int32_t index)
{
    return index >= 0 && index < moduleEntryCount ? &moduleEntries[index] : nullptr;
}

AM_AudioObject* AM_AudioMan::getModuleByIndex(std::int32_t moduleIndex)
{
    // Takes the way over the table entry's short name, so a module without an entry is not found
    // even if getModule knows it.
    const AM_ModuleTableEntry* entry = getModuleDescriptor(moduleIndex);
    return entry ? findModuleByName(entry->shortName) : nullptr;
}

bool AM_AudioMan::hasSourceValue(std::int32_t a, std::int32_t b, std::int32_t c)
{
    return valueSource && valueSource->hasValue(a, b, c);
}

bool AM_AudioMan::isBypassParameterLow()
{
    // An engine without a bypass parameter never counts as low, so its source values are always
    // passed on.
    return bypassParameter && getParameterValue(bypassParameter->ParamID, false) < 0.5f;
}

double AM_AudioMan::getLargestSourceValue(std::int32_t a)
{
    if (!hasSourceValue(a, 0, 0) || isBypassParameterLow()) return 0.0;
    double kept = 0.0;
    for (std::int32_t i = 0; i < valueSource->getCount(); ++i)
    {
        const double v = valueSource->getValue(i, a);
        // Compares sizes but keeps the sign: of 0.2, -0.7 and 0.5 the result is -0.7.
        if (std::fabs(v) > std::fabs(kept)) kept = v;
    }
    return kept;
}

double AM_AudioMan::getSourceValue(std::int32_t a, std::int32_t b)
{
    // The first test also covers a missing source, so valueSource can be used in the next line.
    if (!hasSourceValue(a, b, 0) || isBypassParameterLow()) return 0.0;
    return valueSource->getValue(a, b);
}

// --- services to the modules and the parameter manager ---------------------------------------

float AM_AudioMan::getSampleRate()
{
    return processRecord ? processRecord->sampleRate : 0.0f;
}

void AM_AudioMan::getModSourcesInUse(const AM_ProcessRecord*, std::uint32_t words[2])
{
    // The shared cells carry bit patterns and not numbers, hence the bit cast. Only the lower 23
    // bits of each word are used, and the mask removes the rest.
    for (std::int32_t w = 0; w < 2; ++w)
        words[w] =
            std::bit_cast<std::uint32_t>(AM_SharedCell::load(coreProcessCells.modUsage[w])) & 0x7FFFFFu;
}

void AM_AudioMan::reportParameterChange(std::int32_t index)
{
    if (hostCallback) hostCallback(kHost_ParameterChanged, index, hostContext, 0);
}

AM_PluginNames AM_AudioMan::pluginNames() const
{
    AM_PluginNames names = processDescription.toPluginNames();
    // A name set on the instance goes before the one from the description, but only if it is not
    // empty.
    if (!subName.view().empty()) names.subName = subName;
    return names;
}

const AM_ParaManPluginInfo& AM_AudioMan::getPluginInfo()
{
    // The record is refreshed on every call, and the caller gets a reference to it. Whoever needs
    // the values beyond the next call has to copy them, as attachSharedPreferences does.
    pluginInfo.names = pluginNames();
    pluginInfo.version = processRecord ? processRecord->engineVersion
                                       : ((version.major << 16) | (version.minor << 8) | version.patch);
    pluginInfo.numOutputChannels = processDescription.numOutputs;
    pluginInfo.hasModSources = processDescription.hasModSources != 0;
    pluginInfo.keepChannelLayout = channelLayoutReporting == 0;
    return pluginInfo;
}

std::int32_t AM_AudioMan::getNumModules()
{
    // Until the pointer table exists the count is 0, even though modules may already hang in the
    // tree.
    return modules ? moduleCount : 0;
}

AM_AudioObject* AM_AudioMan::getModule(std::int32_t moduleIndex)
{
    // Once the table is built, an index outside it gives null and the tree is not searched. Before
    // that, during module creation, the tree is the only source.
    if (modules) return moduleIndex >= 0 && moduleIndex < moduleCount ? modules[moduleIndex] : nullptr;
    return mainCircuit ? AM_AudioObject::findByIndex(mainCircuit, moduleIndex) : nullptr;
}

const AM_ModuleTableEntry* AM_AudioMan::getModuleDescriptor(std::int32_t moduleIndex)
{
    // Entries are found by the module index they carry, not by their place in the table.
    for (std::int32_t e = 0; e < moduleEntryCount; ++e)
        if (moduleEntries[e].moduleIndex == moduleIndex) return &moduleEntries[e];
    return nullptr;
}

AM_AudioObject* AM_AudioMan::ownerModule(const AM_ParamInfo& info)
{
    return info.ownerIndex >= 0 ? getModule(info.ownerIndex) : nullptr;
}

void AM_AudioMan::modulationSourcesLaidOut(const AM_ModSourceLayout& layout)
{
    if (!processRecord) return;
    processRecord->sampleAndHoldZeroCross[0] = layout.masks[0];
    processRecord->sampleAndHoldZeroCross[1] = layout.masks[1];
    // The record keeps a bare pointer into the parameter manager's list, so this must run again
    // whenever that list is laid out anew.
    if (paraMan && !paraMan->getModSources().empty())
        processRecord->modSourceNames = paraMan->getModSources().data();
    // Voice amplifiers pick their envelope by VCA index; the table maps it to a source.
    std::vector<AM_Tree*> pending{mainCircuit};
    // The tree is walked with a list of pending nodes, not by recursion. The null test is needed
    // because the main circuit that starts the list may be missing.
    while (!pending.empty())
    {
        AM_Tree* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (auto* mixer = dynamic_cast<AM_SimpleVoiceMixer*>(node))
            mixer->setEnvelopeSourceTable(layout.vcaSourceIndex, layout.vcaSourceIndex ? layout.vcaCount : 0);
        for (AM_Tree* child = node->getFirstChild(); child; child = child->getNext())
            pending.push_back(child);
    }
}

bool AM_AudioMan::parametersReady()
{
    // Having record 0 is the sign that the parameter setup has run. Edits before that are queued,
    // and from then on they apply at once.
    return paraMan && paraMan->getParamInfo(0) != nullptr;
}

void AM_AudioMan::deferAttributeEdit(std::function<void()> edit)
{
    deferredAttributeEdits.push_back(std::move(edit));
}

// The records exist and the host list is not built yet: the attribute edits the product
// made while it created its modules apply now, in the order it made them, so hidden and
// automatable flags decide the host list.
void AM_AudioMan::finishParameterSetup()
{
    std::vector<std::function<void()>> edits;
    // The queue is emptied before the edits run. An edit that queues another one then adds to the
    // member and not to the list being walked.
    edits.swap(deferredAttributeEdits);
    for (auto& edit : edits)
        edit();
}

void AM_AudioMan::notifyHost(std::int32_t code, std::int32_t value)
{
    if (hostCallback) hostCallback(code, value, hostContext, 0);
}

void AM_AudioMan::postToBoss(std::uint32_t message, std::int32_t argument)
{
    notifyBoss(kMsgToAll, message, argument, nullptr);
}

const float* AM_AudioMan::getLevels(std::int32_t which)
{
    // 0 selects the first set of levels, any other number the second, so no number leads outside
    // the array.
    return levels[which == 0 ? 0 : 1];
}

void AM_AudioMan::requestMeters()
{
    // Each request starts the countdown afresh.
    meterRequestCountdown = kMeterRequestTicks;
}

// The modulation matrix's targets are a later stage of the engine; until it exists this
// request of the parameter manager changes nothing.
void AM_AudioMan::setMatrixTarget(std::int32_t, std::int32_t) {}

// --- message queue and shared preferences ---------------------------------------------------

void AM_AudioMan::attachInterCom()
{
    // The queue becomes a child of the parameter manager, which must exist by now, and is deleted
    // with the tree. The engine's pointer does not own it.
    interCom = new AM_InterComObject(this);
    paraMan->add(interCom);
}

void AM_AudioMan::postInterCom(const char* addressee, const char* subject, const char* body)
{
    // Needs the queue to exist; messageToInterCom tests for that before it calls this.
    interCom->queueMessage(addressee, subject, body);
}

bool AM_AudioMan::isExcludedPluginName(const char* name)
{
    // The name every engine has until its product names it: such an engine is no product
    // and must not claim a preferences file or MIDI map of its own.
    return name && std::strcmp(name, "AM_Plugin") == 0;
}

void AM_AudioMan::attachSharedPreferences()
{
    AM_InstanceRec* rec = getInstanceRecord();
    // Without setPluginId there is no instance record, and an engine without a product name shares
    // nothing. Both leave the engine with no preferences.
    if (!rec || isExcludedPluginName(processDescription.pluginName)) return;
    AM_PreferencesAudio** slots = AM_InstanceRecs::preferenceSlots();
    AM_PreferencesAudio* prefs = nullptr;
    // Instances with the same plug-in name share one preferences object, so a change in one is
    // seen by the others. An existing object must be looked for before a free slot is taken, or
    // the name would get two.
    for (std::int32_t i = 0; i < AM_InstanceRecs::kMaxPreferences && !prefs; ++i)
        if (slots[i] && std::strncmp(slots[i]->subName, processDescription.pluginName, 32) == 0)
            prefs = slots[i];
    if (!prefs)
    {
        for (std::int32_t i = 0; i < AM_InstanceRecs::kMaxPreferences && !prefs; ++i)
            if (!slots[i])
            {
                // Keyed, like its MIDI-assignment file, by the instance's plug-in name.
                AM_ParaManPluginInfo instance = getPluginInfo();
                instance.names = processDescription.toPluginNames();
                prefs = slots[i] = new AM_PreferencesAudio(instance);
            }
        if (!prefs)
            AM_STD::logPrintf("ERROR more than %d %s AM_PreferencesAudio instances!",
                              AM_InstanceRecs::kMaxPreferences, processDescription.pluginName);
    }
    // Stored in the instance record and not in the engine, which is why the other functions fetch
    // the preferences from there each time. If all slots are taken this is null.
    rec->preferences = prefs;
    if (prefs)
    {
        const AM_PluginNames names = processDescription.toPluginNames();
        AudioPreferenceExtractor extractor(prefs);
        // The file is read on every engage, also when another instance already made the shared
        // object.
        AM_Preferences::load(&names, extractor);
    }
    else
        AM_STD::logPrintf("AudioMan::engage: No preferences yet?!?");
}

AM_PreferencesAudio* AM_AudioMan::getAudioPreferences()
{
    AM_InstanceRec* rec = getInstanceRecord();
    return rec ? rec->preferences : nullptr;
}

void AM_AudioMan::setPreference(const char* name, const char* valueText)
{
    const AudioPrefEnum* item =
        AM_PreferencesAudio::applyPreference(*this, getAudioPreferences(), name, valueText);
    // Follow-up work happens only for an item that was actually found and set.
    if (item) preferenceChanged(item);
}

const AudioPrefEnum* AM_AudioMan::getPreference(const char* name)
{
    AM_InstanceRec* rec = getInstanceRecord();
    if (!rec) return nullptr;
    if (!rec->preferences)
    {
        AM_STD::logPrintf("instanceRec->preferences == nullptr");
        return nullptr;
    }
    return rec->preferences->findPreference(name);
}

void AM_AudioMan::preferenceChanged(const AudioPrefEnum* item)
{
    // Setting the bend range as a preference clears the mark that the range came from MIDI.
    if (item && std::strcmp(item->getKey(), "MPE Pitch Bend Range") == 0) mpeRangeFromMidi = 0;
}

bool AM_AudioMan::reportPreference(char report[128], const char* name)
{
    AM_PreferencesAudio* prefs = getAudioPreferences();
    // The caller's buffer must hold 128 characters. False also covers an engine without
    // preferences, and handleInterComMessage then logs the request instead of answering it.
    return prefs && name && prefs->getPreferenceText(report, name);
}

std::int32_t AM_AudioMan::preferenceValue(const char* name)
{
    AM_InstanceRec* rec = getInstanceRecord();
    const AudioPrefEnum* item = rec && rec->preferences ? rec->preferences->findPreference(name) : nullptr;
    // A missing record, missing preferences and an unknown name all read as 0, so a preference
    // should use 0 for its ordinary state.
    return item ? item->number : 0;
}

const AM_ParamInfo* AM_AudioMan::getHostParamInfo(std::int32_t hostIndex)
{
    // The quiet counterpart of getParamInfo for host indexes: an index outside the host list gives
    // null without an alert.
    const std::int32_t internal = toInternal(hostIndex, true);
    return internal >= 0 ? paraMan->getParamInfo(internal) : nullptr;
}

AM_IInterComReceiver* AM_AudioMan::findInterComReceiver(const char* name)
{
    if (!name) return nullptr;
    // Modules have priority. A node that has the name but receives no messages does not end the
    // search.
    if (mainCircuit)
        if (AM_Tree* node = mainCircuit->findByName(name))
            if (auto* receiver = dynamic_cast<AM_IInterComReceiver*>(node)) return receiver;
    // The preferences are not part of the tree, so they are reached by this fixed name.
    if (std::strcmp(name, "Preferences") == 0)
        if (AM_PreferencesAudio* prefs = getAudioPreferences())
            return dynamic_cast<AM_IInterComReceiver*>(static_cast<AM_Object*>(prefs));
    return nullptr;
}
