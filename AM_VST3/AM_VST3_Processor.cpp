// AM_VST3_Processor: construction, interface discovery, life cycle, set-up and the engine's
// messages to the host.

#include "AM_VST3/AM_VST3_Processor.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_VST3/AM_VST3_RunLoopTimer.h"
#include "AM_VST3/AM_VST3_Text.h"
#include "AM_VST3/AM_VST3_ViewInterface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

using namespace Steinberg;

// Only fills tables. The engine is created later, in initialize(), so methods a host may call
// before that test the engine pointer first.
AM_VST3_Processor::AM_VST3_Processor(std::uint32_t id) : pluginId(id)
{
    for (auto& flag : midiControllerDirty)
        flag.store(0);
    channelKinds.fill(kNoChannelKind);

    // Each pair gives a name and the kind it maps to. Several names can share a kind, as "Saw" and
    // "saw up" both give "saw", and spellings that differ only in case have entries of their own.
    waveformKinds = {{"sine", "sine"},        {"Triangle", "triangle"}, {"triangle", "triangle"},
                     {"Saw", "saw"},          {"saw up", "saw"},        {"Pulse", "square"},
                     {"sqr hi-lo", "square"}, {"rand glide", "noise"},  {"Noise", "noise"}};
    filterKinds = {
        {"LP 24db", "resonant_lo_pass"}, {"LP 12db", "lo_pass"}, {"HP", "hi_pass"}, {"BP", "band_pass"}};
}

// The order counts: the editor goes first because it was built on this object, then the timer,
// then the engine, and the host's interfaces last. terminate() may have done part of this already,
// so each step copes with a pointer that is null.
AM_VST3_Processor::~AM_VST3_Processor()
{
    AM_STD::logPrintf("AM_VST3_Processor::~AM_VST3_Processor");
    setEditorLink(nullptr);
    if (editorView)
    {
        editorView->removed();
        // This drops the processor's own reference only; the view object lives on while the host
        // holds another.
        editorView->release();
        editorView = nullptr;
    }
    stopTimer();
    releaseEngine();
    if (componentHandler) componentHandler->release();
    if (nksHost) nksHost->release();
    if (peerConnection) peerConnection->release();
    if (hostContext) hostContext->release();
}

// --- FUnknown ---------------------------------------------------------------------------------

tresult AM_VST3_Processor::queryInterface(const TUID iid, void** obj)
{
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // Each interface base has its own address inside the object, so the pointer is cast to the
    // requested base before it becomes a void pointer. Storing this directly would make the host
    // call through the wrong function table. FUnknown is answered through IComponent each time,
    // which lets a host compare two such pointers to recognise the same object.
    void* face = nullptr;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginBase::iid) ||
        iidEqual(iid, Vst::IComponent::iid))
        face = static_cast<Vst::IComponent*>(this);
    else if (iidEqual(iid, Vst::IConnectionPoint::iid))
        face = static_cast<Vst::IConnectionPoint*>(this);
    else if (iidEqual(iid, Vst::IEditController::iid))
        face = static_cast<Vst::IEditController*>(this);
    else if (iidEqual(iid, Vst::IMidiMapping::iid))
        face = static_cast<Vst::IMidiMapping*>(this);
    else if (iidEqual(iid, Vst::IUnitInfo::iid))
        face = static_cast<Vst::IUnitInfo*>(this);
    else if (iidEqual(iid, nks::INKS1Plugin::iid))
        face = static_cast<nks::INKS1Plugin*>(this);
    else if (iidEqual(iid, nks::INKSMetadataPlugin::iid))
        face = static_cast<nks::INKSMetadataPlugin*>(this);
    else if (iidEqual(iid, Vst::IAudioProcessor::iid))
        face = static_cast<Vst::IAudioProcessor*>(this);
    else if (iidEqual(iid, Vst::IProcessContextRequirements::iid))
        face = static_cast<Vst::IProcessContextRequirements*>(this);
    else if (iidEqual(iid, Presonus::IGainReductionInfo::iid))
    {
        // Both answers in this branch leave obj null and add no reference; the first one applies
        // before initialize() and after terminate().
        if (!engine) return kNotInitialized;
        // The product has no gain-reduction source, so the meter interface is not offered.
        return kNotImplemented;
    }
    if (!face) return kNoInterface;
    addRef();
    *obj = face;
    return kResultOk;
}

uint32 AM_VST3_Processor::addRef()
{
    return ++refCount;
}

uint32 AM_VST3_Processor::release()
{
    const uint32 left = --refCount;
    if (left == 0) delete this;
    return left;
}

// Names are compared exactly, including case. The base-class names count only when askBaseClasses
// is set, and a null name matches nothing.
bool AM_VST3_Processor::isA(const char* className, bool askBaseClasses) const
{
    if (!className) return false;
    if (std::strcmp(className, kClassName) == 0) return true;
    if (!askBaseClasses) return false;
    for (const char* base : {"AudioEffect", "Component", "ComponentBase", "FObject"})
        if (std::strcmp(className, base) == 0) return true;
    return false;
}

// The steady clock does not follow changes of the system time, so the difference of two readings
// is a true duration. A single reading is no calendar time.
std::int64_t AM_VST3_Processor::steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool AM_VST3_Processor::isCubaseName(const std::string& lower)
{
    // Searching for an empty text succeeds at position 0, so without the first test an empty host
    // name would count as a match. The argument must already be in lower case.
    return !lower.empty() && std::string_view("cubase").find(lower) != std::string_view::npos;
}

// --- life cycle -------------------------------------------------------------------------------

tresult AM_VST3_Processor::initialize(FUnknown* context)
try
{
    // A context still held from an earlier call ends this one before a second engine is created;
    // terminate() clears it and so allows a new start.
    if (hostContext) return kResultFalse;
    hostContext = context;
    if (hostContext) hostContext->addRef();

    // This name stays when the context is null, does not offer IHostApplication or fails to give
    // its name; the Cubase test is then false.
    std::string name = "Unknown";
    void* app = nullptr;
    if (context && context->queryInterface(Vst::IHostApplication::iid, &app) == kResultOk && app)
    {
        auto* host = static_cast<Vst::IHostApplication*>(app);
        Vst::String128 text{};
        if (host->getName(text) == kResultOk)
        {
            name = AM_VST3_Text::toUtf8(text, 128);
            // 128 UTF-16 units can take up to 384 bytes in UTF-8, so the length is limited after
            // the conversion.
            if (name.size() > 255) name.resize(255);
        }
        host->release();
    }
    if (isCubaseName(AM_VST3_Text::lowerCase(name))) programChangeSupport = false;

    initAudioProcessor();
    createBuses();

    void* nks = nullptr;
    // A host interface may be held already: terminate() does not release it, and the engine's
    // browser check can set it while initAudioProcessor() runs. It is dropped before the new
    // query, whose result comes with its own reference.
    if (nksHost) nksHost->release();
    nksHost = nullptr;
    if (context && context->queryInterface(nks::INKSHost::iid, &nks) == kResultOk && nks)
        nksHost = static_cast<nks::INKSHost*>(nks);

    if (!timer) timer = AM_VST3_RunLoopTimer::create(context);
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 initialize", kInternalError);
}

// Second chance for a timer when the context in initialize() yielded none: the editor's frame is
// asked instead. timerOnFrame records that origin, so stopTimerOnFrame() ends a timer taken from a
// frame but leaves one from the host context running.
void AM_VST3_Processor::startTimerOnFrame(FUnknown* frame)
{
    if (timer || !frame) return;
    timer = AM_VST3_RunLoopTimer::create(frame);
    timerOnFrame = timer != nullptr;
}

void AM_VST3_Processor::stopTimerOnFrame()
{
    if (timerOnFrame) stopTimer();
}

// Also resets the origin mark, so a later frame can supply a timer again. Without a timer the call
// changes nothing.
void AM_VST3_Processor::stopTimer()
{
    if (timer) timer->stop();
    timer = nullptr;
    timerOnFrame = false;
}

void AM_VST3_Processor::setHostInfo()
{
    char path[512] = {};
    // The plug-in runs inside the host's process, so this link names the host's program.
    // readlink() writes no ending zero, hence the returned length is used for the text.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string host;
    if (n <= 0)
        AM_STD::logPrintf("Can not perform WideCharToMultiByte on hostpath");
    else
        host.assign(path, static_cast<std::size_t>(n));
    // Reduces the path to the bare program name: "/opt/daw/host.exe" becomes "host.exe" and then
    // "host". If the link could not be read, the text is empty and the engine is given an empty
    // name.
    const std::size_t slash = host.find_last_of("\\/");
    if (slash != std::string::npos) host.erase(0, slash + 1);
    if (const std::size_t ext = host.find(".exe"); ext != std::string::npos) host.erase(ext);
    engine->setHostName(host.c_str());
    engine->setPluginAPI("VST3");
}

// Builds the engine and ties it to this object. The engine receives its host name before engage(),
// and the parameter manager then gets this object as change listener, which releaseEngine() takes
// back.
void AM_VST3_Processor::initAudioProcessor()
{
    AM_STD::logPrintf("INIT AudioProcessor %d", static_cast<int>(reinterpret_cast<std::intptr_t>(this)));
    engine = new SarvoPro_AudioMan(pluginId);
    setHostInfo();
    engine->engage();
    if (AM_ParaMan* paraMan = engine->getParaMan()) paraMan->setChangeListener(this);

    if (const AM_ParamInfo* file = engine->findParameter("PCore", "PFile"))
    {
        const auto* text = static_cast<const char*>(engine->getParameterValueComplex(file->ParamID));
        // maxValue serves as the size of the text buffer, with 256 when it is not positive.
        // strnlen keeps the read within that size even if no ending zero is found.
        const std::size_t capacity = file->maxValue > 0 ? static_cast<std::size_t>(file->maxValue) : 256;
        const std::string current = text ? std::string(text, strnlen(text, capacity)) : std::string();
        // Either of these two names is replaced by "initialize"; another name stays as it is. The
        // length 11 is the ten letters and the ending zero.
        if (current == "default.kpz" || current == "...")
            engine->setParameterValueComplex(file->ParamID, "initialize", 11);
    }

    initialisationTime = steadyMilliseconds();
    // Registered after engage() and the file parameter, so messages the engine sends during those
    // steps do not reach handleEngineHostMessage(). The engine keeps a plain pointer to this
    // object and therefore must be released before the object goes.
    engine->setHostCallback(&AM_VST3_Processor::engineHostCallback, this);
    findControllerMirrorParameters();

    if (const AudioPrefEnum* p = engine->getPreference("PrefixParamNamesWithModule"))
        prefixParameterNames = p->number != 0;
    if (const AudioPrefEnum* p = engine->getPreference("ShortModuleName")) shortModuleNames = p->number != 0;

    const std::intptr_t address = reinterpret_cast<std::intptr_t>(engine);
    AM_STD::logPrintf("Created AudioMan at %d", static_cast<int>(address));
    AM_STD::logPrintf("/ INIT AudioProcessor %d", static_cast<int>(reinterpret_cast<std::intptr_t>(this)));

    // The identifier a VST2 build of the product would have had: only logged.
    const AM_ProcessDescription* d = engine->getProcessDescription();
    const std::string product = d ? std::string(d->productName, strnlen(d->productName, 32)) : std::string();
    const std::string lower = AM_VST3_Text::lowerCase(product);
    // Nine characters at two hex digits each, plus the ending zero, make 19. Each snprintf ends
    // its pair with a zero that the next pair overwrites. Missing characters become 00: "ab" gives
    // 6162 followed by seven pairs of 00.
    char tail[19] = {};
    for (std::size_t i = 0; i < 9; ++i)
        std::snprintf(tail + 2 * i, 3, "%02X",
                      i < lower.size() ? static_cast<unsigned>(static_cast<unsigned char>(lower[i])) : 0u);
    char fuid[64];
    std::snprintf(fuid, sizeof fuid, "%08X%04X%04X%s", 0x565354u, (pluginId >> 16) & 0xFFFFu,
                  pluginId & 0xFFFFu, tail);
    AM_STD::logPrintf("sub %s myFUID: %s", product.c_str(), fuid);
}

// Runs its steps once: after terminate() the destructor finds a null engine and returns. The
// change listener is cleared only if it is still this object, so another listener's registration
// survives. shutdown() has to come before the delete.
void AM_VST3_Processor::releaseEngine()
{
    if (!engine) return;
    if (AM_ParaMan* paraMan = engine->getParaMan(); paraMan && paraMan->getChangeListener() == this)
        paraMan->setChangeListener(nullptr);
    engine->shutdown();
    delete engine;
    engine = nullptr;
}

// Takes down the engine, timer, buses, peer and host context. The references to the component
// handler, the NKS host and the editor view are kept, so a view made earlier is handed out again
// by createView() after a new initialize().
tresult AM_VST3_Processor::terminate()
try
{
    AM_STD::logPrintf("AM_VST3_Processor::terminate");
    // An editor still open shows the engine that goes now.
    if (editorView) editorView->removed();
    stopTimer();
    releaseEngine();
    audioInputs.clear();
    audioOutputs.clear();
    eventInputs.clear();
    eventOutputs.clear();
    if (peerConnection)
    {
        peerConnection->release();
        peerConnection = nullptr;
    }
    if (hostContext)
    {
        hostContext->release();
        hostContext = nullptr;
    }
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 terminate", kInternalError);
}

// The waiting flags are taken and cleared in one atomic step. A flag added by another thread at
// that moment is either sent here or left for the next tick, never lost or sent twice.
tresult AM_VST3_Processor::setActive(TBool state)
try
{
    // The host has built its parameter table by now: what waits for the next tick (the
    // values of the preset loaded at start-up among it) reaches it at once, so a host
    // without a run loop for the tick does not keep showing the table's defaults.
    if (state && componentHandler)
        if (const std::uint32_t flags = pendingRestartFlags.exchange(0); flags != 0)
            componentHandler->restartComponent(static_cast<int32>(flags));
    // With no engine, before initialize() or after terminate(), the call still succeeds and only
    // the engine steps are left out.
    if (!state && engine) engine->hostBlocksStopped();
    // An activation starts anew: voices of the last activation do not sound on (quick
    // deactivations and activations piled their notes up past full scale).
    if (state && engine) engine->requestSilentStart();
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setActive", kInternalError);
}

tresult AM_VST3_Processor::getControllerClassId(TUID)
try
{
    // Tells the host that there is no separate controller class: this object is component and edit
    // controller in one, and the host reaches the controller side through queryInterface().
    return kResultFalse;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getControllerClassId", kInternalError);
}

tresult AM_VST3_Processor::setIoMode(Vst::IoMode)
try
{
    return kNotImplemented;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setIoMode", kInternalError);
}

tresult AM_VST3_Processor::getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&)
try
{
    return kNotImplemented;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getRoutingInfo", kInternalError);
}

tresult AM_VST3_Processor::canProcessSampleSize(int32 symbolicSampleSize)
try
{
    // Only 32-bit samples are accepted; setupProcessing() applies the same limit, so the two must
    // change together.
    return symbolicSampleSize == Vst::kSample32 ? kResultTrue : kResultFalse;
}
catch (...)
{
    return AM_Guarded::caught("VST3 canProcessSampleSize", kInternalError);
}

uint32 AM_VST3_Processor::getLatencySamples()
try
{
    const AM_ProcessDescription* d = engine ? engine->getProcessDescription() : nullptr;
    // Without an engine or description the latency is 0. A negative value is raised to 0 before
    // the cast below, since -1 would turn into 4294967295 samples.
    const std::int32_t latency = d ? d->latency : 0;
    // Set when the engine reports a latency change, so the log shows the first request that
    // follows it and not each later one.
    if (latencyLogPending)
    {
        AM_STD::logPrintf("AM_VST3_Processor::getLatencySamples (%d)", latency);
        latencyLogPending = false;
    }
    return static_cast<uint32>(std::max(latency, 0));
}
catch (...)
{
    return AM_Guarded::caught("VST3 getLatencySamples", uint32{0});
}

tresult AM_VST3_Processor::setupProcessing(Vst::ProcessSetup& setup)
try
{
    // Both refusals come before anything is stored, so a rejected set-up leaves the previous one
    // in force.
    if (setup.symbolicSampleSize != Vst::kSample32) return kResultFalse;
    if (!AM_AudioMan::canRender(setup.sampleRate, setup.maxSamplesPerBlock))
    {
        AM_STD::logPrintf("ERROR: setupProcessing refused: sample rate %f, maximum block %d",
                          setup.sampleRate, static_cast<int>(setup.maxSamplesPerBlock));
        return kResultFalse;
    }
    processMode = setup.processMode;
    if (engine)
    {
        if (processMode != Vst::kRealtime) engine->setRenderMode(1);
        if (AM_ProcessRecord* record = engine->getProcessRecord())
            record->sampleRate = static_cast<float>(setup.sampleRate);
        // The engine clears its voices and delay lines for the new rate before its next block.
        engine->requestReset();
    }
    processSetup.maxSamplesPerBlock = setup.maxSamplesPerBlock;
    processSetup.processMode = setup.processMode;
    processSetup.sampleRate = setup.sampleRate;
    processSetup.symbolicSampleSize = setup.symbolicSampleSize;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setupProcessing", kInternalError);
}

tresult AM_VST3_Processor::setProcessing(TBool)
try
{
    return kNotImplemented;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setProcessing", kInternalError);
}

uint32 AM_VST3_Processor::getTailSamples()
try
{
    return 0;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getTailSamples", uint32{0});
}

// --- connection point -------------------------------------------------------------------------

tresult AM_VST3_Processor::connect(Vst::IConnectionPoint* other)
try
{
    if (!other) return kInvalidArgument;
    // One peer at a time: a second connect() is refused until disconnect() or terminate() has
    // dropped the first. The reference taken here keeps the peer alive until then.
    if (peerConnection) return kResultFalse;
    peerConnection = other;
    peerConnection->addRef();
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 connect", kInternalError);
}

tresult AM_VST3_Processor::disconnect(Vst::IConnectionPoint* other)
try
{
    // Only the connected peer can be disconnected; another pointer, or a call without a
    // connection, changes nothing.
    if (!peerConnection || other != peerConnection) return kResultFalse;
    peerConnection->release();
    peerConnection = nullptr;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 disconnect", kInternalError);
}

tresult AM_VST3_Processor::notify(Vst::IMessage* message)
try
{
    // No message is handled here: a real one gets kResultFalse, a null one kInvalidArgument.
    return message ? kResultFalse : kInvalidArgument;
}
catch (...)
{
    return AM_Guarded::caught("VST3 notify", kInternalError);
}

// --- edit controller life cycle ---------------------------------------------------------------

tresult AM_VST3_Processor::setComponentState(IBStream*)
try
{
    // Component and controller are the same object on the same engine, so there is no second copy
    // of the values to bring up to date, and the stream is left unread.
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setComponentState", kInternalError);
}

tresult AM_VST3_Processor::setComponentHandler(Vst::IComponentHandler* handler)
try
{
    // This early return also protects the order below: releasing the old handler before counting
    // the new one could destroy it if both were the same object.
    if (handler == componentHandler) return kResultOk;
    if (componentHandler) componentHandler->release();
    componentHandler = handler;
    if (componentHandler) componentHandler->addRef();
    // The engine loaded its start-up preset before any host could listen: a new handler
    // learns that the values differ from the table's defaults.
    if (componentHandler) addRestartFlags(Vst::kParamValuesChanged);
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setComponentHandler", kInternalError);
}

IPlugView* AM_VST3_Processor::createView(FIDString name)
try
{
    // Both the SDK's view name and the spelling "Editor" are accepted; another name, or null,
    // gives no view.
    if (!name || (std::strcmp(name, Vst::ViewType::kEditor) != 0 && std::strcmp(name, "Editor") != 0))
        return nullptr;
    // There is one view for the life of the processor. The first call creates it and links it to
    // the engine messages; later calls hand out the same object with one more reference.
    if (!editorView)
    {
        editorView = new AM_VST3_ViewInterface(*this);
        setEditorLink(&editorView->link());
    }
    editorView->addRef(); // the host's reference
    return editorView;
}
catch (...)
{
    return AM_Guarded::caught("VST3 createView", nullptr);
}

// Counts the new link before letting go of the old one. Null removes the link, as the destructor
// does before it releases the view.
void AM_VST3_Processor::setEditorLink(AM_VST3_EditorLink* link)
{
    if (link == view) return;
    if (link) link->addRef();
    if (view) view->release();
    view = link;
}

// --- gain reduction ---------------------------------------------------------------------------

double AM_VST3_Processor::getGainReductionValueInDb()
try
{
    // No engine, or no gain-reduction source in the product.
    return 0.0;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getGainReductionValueInDb", 0.0);
}

// --- engine -> host ---------------------------------------------------------------------------

std::intptr_t AM_VST3_Processor::engineHostCallback(std::int32_t opcode, std::intptr_t value, void* context,
                                                    std::intptr_t)
{
    // The context is the object pointer registered in initAudioProcessor(); this static function
    // only leads the engine's plain function pointer back to a method.
    if (context) static_cast<AM_VST3_Processor*>(context)->handleEngineHostMessage(opcode, value);
    return 0;
}

void AM_VST3_Processor::handleEngineHostMessage(std::int32_t message, std::intptr_t value)
{
    if (!engine) return;
    switch (message)
    {
    case AM_AudioMan::kHost_ParameterChanged:
    {
        const auto index = static_cast<std::int32_t>(value);
        if (index < 0 || index >= engine->getNumParams(false)) return;
        const AM_ParamInfo* record = engine->getParamInfo(index, false);
        if (!record) return;
        // A complex parameter has no number to normalise. A text goes to the editor if it is open,
        // the other complex kinds are ignored, and none of them is passed on as a normalised
        // value.
        if (record->kindLow() == kParamKind_Complex)
        {
            if (record->complexKind() == kParamComplex_Text && view && view->isOpen())
                view->extern_setParameterText(
                    index, static_cast<const char*>(engine->getParameterValueComplex(index)));
            return;
        }
        const float plain = engine->getParameterValue(index, false);
        // Only automatable parameters with a host slot go further. The host knows them by
        // hostIndex, which is used as the id in place of the engine's index.
        if ((record->flags & kParam_Automatable) && record->hostIndex >= 0)
        {
            const double m = record->minValue, M = record->maxValue;
            // Maps the plain value to 0..1: with a range of -12 to 12, a value of 6 gives 18 / 24
            // = 0.75. An empty range gives 0 instead of a division by zero, and values outside the
            // range are clamped.
            const double n = M == m ? 0.0 : std::clamp((plain - m) / (M - m), 0.0, 1.0);
            setParamNormalized(static_cast<ParamID>(record->hostIndex), n);
        }
        // An open editor follows the engine's value on its tick.
        return;
    }
    case AM_AudioMan::kHost_AllParametersChanged:
        // Restart requests are gathered as flags and not sent from here, because
        // restartComponent() belongs on the host's UI thread. Several changes before the next tick
        // or activation become one call.
        addRestartFlags(Vst::kParamValuesChanged);
        return;
    case AM_AudioMan::kHost_LatencyChanged:
        AM_STD::logPrintf("%s VST3 telling %s host about latency change on next timer, host should request "
                          "number of latency "
                          "samples next",
                          engine->getProcessDescription() ? engine->getProcessDescription()->productName : "",
                          engine->getHostName());
        addRestartFlags(Vst::kLatencyChanged);
        latencyLogPending = true;
        return;
    case AM_AudioMan::kHost_KeyColoursChanged:
    {
        if (!nksHost) return;
        const auto v = static_cast<std::int32_t>(value);
        for (std::int32_t key = 0; key < 128; ++key)
        {
            // All 128 MIDI keys get the same value, scaled in whole numbers: 100 gives 15, 50
            // gives 7, and anything from 0 to 6 gives 0.
            std::uint8_t bytes[2] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(v * 15 / 100)};
            nksHost->nksHostRequest(nks::Selector::kHostKeyColour, 2, bytes, 0.0f);
        }
        return;
    }
    case AM_AudioMan::kHost_BrowserHostCheck:
    {
        void* found = nullptr;
        if (hostContext && hostContext->queryInterface(nks::INKSHost::iid, &found) == kResultOk && found)
        {
            // The query has already counted the new pointer, so dropping the old one keeps the
            // count balanced even if both are the same host. The title flag then makes the host
            // read the parameter names again.
            if (nksHost) nksHost->release();
            nksHost = static_cast<nks::INKSHost*>(found);
            AM_STD::logPrintf("NKS logging isNKSHost true");
            addRestartFlags(Vst::kParamTitlesChanged);
        }
        else
            AM_STD::logPrintf("NKS logging isNKSHost false");
        return;
    }
    case AM_AudioMan::kHost_MidiAssignmentsChanged:
        addRestartFlags(Vst::kMidiCCAssignmentChanged);
        return;
    case AM_AudioMan::kHost_TimerTick:
        // -1 means that no program is waiting, and the exchange takes the number and clears it in
        // one step. Selecting comes before the flags are sent, so flags raised by the program
        // change go out with this same tick.
        if (const std::int32_t program = pendingProgram.exchange(-1); program >= 0) selectProgram(program);
        // The flags are taken only when there is a handler to receive them; without one they stay
        // pending.
        if (componentHandler)
            if (const std::uint32_t flags = pendingRestartFlags.exchange(0); flags != 0)
                componentHandler->restartComponent(static_cast<int32>(flags));
        return;
    case AM_AudioMan::kHost_ParameterTitlesChanged:
        addRestartFlags(Vst::kParamTitlesChanged);
        return;
    default:
        return;
    }
}
