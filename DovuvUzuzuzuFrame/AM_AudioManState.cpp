// State info: the plug-in state is the parameter manager's preset text.
//
// setStateInfo runs on the main thread while the audio thread may be rendering. The
// exclusion, in this order:
//   1. mute: fade gain 0, fade stage 0 (the render stops calling the kernel);
//   2. take a RenderHold: close the window (`stateLoading`) and wait until neither a host
//      block (enterHostBlock, the adapter's whole process call) nor a slice (the tree
//      window of a render called without the intake) is inside; the wait is at most one
//      block. Blocks that find the window closed touch nothing of the engine and the
//      intake keeps their events; slices that find it closed render nothing and keep
//      their events for the next block;
//   3. mute again: a fade write-back that raced step 1 happened inside the window, so it
//      is over now and cannot undo the mute afterwards;
//   4. read the text into the tree; re-send the sustain pedals;
//   5. arm the fade-in (stage 1), then open the window.
// The render therefore never sees half a state, and the audio thread never waits. Loads
// that do more than read a text (a preset file, a host state with its program name) take
// the hold around all of it; holds nest.

#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_StateTextCheck.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

const char* AM_AudioMan::getStateInfo(std::int32_t* lengthOut, std::int32_t, const char* option)
{
    if (isRendering.load(std::memory_order_relaxed))
        AM_STD::logPrintf("ALERT getStateInfo INTERRUPTS RENDER");
    if (!parameterInterface) throw std::runtime_error("ParameterInterface was NULL. Cannot get state info.");
    std::int32_t length = 0;
    const char* text = parameterInterface->createBinarySection(&length, option);
    if (lengthOut) *lengthOut = length;
    return text;
}

std::int32_t AM_AudioMan::prepareStateInfo(const char* option)
{
    if (stateInfoCachePhase != 0) AM_STD::logPrintf("stateInfoCachePhase not 0 during prepare");
    if (stateInfoCache) AM_MemoryRecord::free(stateInfoCache, __FILE__, __LINE__);
    stateInfoCache = nullptr;
    stateInfoCacheLength = 0;
    std::int32_t length = 0;
    const char* text = getStateInfo(&length, 1, option);
    if (length < 0 || !text) length = 0;
    stateInfoCache = static_cast<char*>(AM_MemoryRecord::alloc(
        static_cast<std::uint64_t>(length) + 1, "sources\\DovuvUzuzuzuFrame\\AM_AudioManager", __LINE__));
    if (length > 0) std::memcpy(stateInfoCache, text, static_cast<std::size_t>(length));
    stateInfoCache[length] = '\0';
    stateInfoCacheLength = length;
    stateInfoCachePhase = 1;
    return length;
}

const char* AM_AudioMan::fetchStateInfo(std::int32_t* lengthOut)
{
    if (stateInfoCachePhase != 1) AM_STD::logPrintf("stateInfoCachePhase not 1 during fetch");
    if (stateInfoCache && stateInfoCacheLength != 0)
    {
        if (lengthOut) *lengthOut = stateInfoCacheLength;
        stateInfoCachePhase = 0;
        return stateInfoCache;
    }
    AM_STD::logPrintf("stateInfoCache was empty during fetchStateInfo");
    if (lengthOut) *lengthOut = 0;
    return nullptr;
}

// --- the host block's window and the hold ---------------------------------------------------

bool AM_AudioMan::enterHostBlock() noexcept
{
    hostBlockThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    hostBlockInside.store(true, std::memory_order_seq_cst);
    if (!stateLoading.load(std::memory_order_seq_cst) && directSets.load(std::memory_order_seq_cst) == 0)
    {
        hostBlocksRunning.store(true, std::memory_order_release);
        return true;
    }
    hostBlockInside.store(false, std::memory_order_seq_cst);
    return false;
}

void AM_AudioMan::leaveHostBlock() noexcept
{
    hostBlockInside.store(false, std::memory_order_seq_cst);
}

// The two sides of one window, as with a load: the set marks itself and then looks for a
// block inside, the block marks itself and then looks for a set; one of them always sees the
// other, so the hooks and the render never run at once.
bool AM_AudioMan::beginDirectSet() noexcept
{
    directSets.fetch_add(1, std::memory_order_seq_cst);
    if (!hostBlockInside.load(std::memory_order_seq_cst) && !renderInTree.load(std::memory_order_seq_cst))
        return true;
    directSets.fetch_sub(1, std::memory_order_seq_cst);
    return false;
}

void AM_AudioMan::endDirectSet() noexcept
{
    directSets.fetch_sub(1, std::memory_order_seq_cst);
}

bool AM_AudioMan::mustHandToAudioThread() const noexcept
{
    if (!hostBlocksRunning.load(std::memory_order_acquire)) return false;
    const std::thread::id me = std::this_thread::get_id();
    if (hostBlockThread.load(std::memory_order_relaxed) == me) return false;
    return holdThread.load(std::memory_order_relaxed) != me;
}

AM_AudioMan::RenderHold::RenderHold(AM_AudioMan& e) : engine(e)
{
    const std::thread::id me = std::this_thread::get_id();
    // A load from inside the block (the render's own thread) already owns the engine.
    if (engine.hostBlockInside.load(std::memory_order_seq_cst) &&
        engine.hostBlockThread.load(std::memory_order_relaxed) == me)
    {
        ok = true;
        return;
    }
    // A real-time thread outside a block (a renderer that does not bracket its blocks) never
    // waits: a hold another thread owns, or a block or slice still inside, refuses the load.
    const bool realtime = AM_RealtimeLog::onRealtimeThread();
    if (realtime)
    {
        if (!engine.holdMutex.try_lock())
        {
            AM_RealtimeLog::post(
                "the engine is held by another thread; the load on the audio thread is refused");
            return;
        }
    }
    else
        engine.holdMutex.lock();
    locked = true;
    outer = engine.holdDepth++ == 0;
    if (!outer)
    {
        // Only the holder itself nests (the mutex is its own), and it holds only after an
        // outer hold succeeded.
        ok = engine.holdThread.load(std::memory_order_relaxed) == me;
        return;
    }
    engine.stateLoading.store(true, std::memory_order_seq_cst);
    engine.stateLoadGeneration.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t start = AM_EngineTimer::nowNanoseconds();
    bool left = true;
    while (engine.hostBlockInside.load(std::memory_order_seq_cst) ||
           engine.renderInTree.load(std::memory_order_seq_cst))
    {
        if (realtime || AM_EngineTimer::nowNanoseconds() - start > kWatchdogLimitNs)
        {
            left = false;
            break;
        }
        std::this_thread::yield();
    }
    if (!left)
    {
        if (realtime)
            AM_RealtimeLog::post("a block is inside the engine; the load on the audio thread is refused");
        else
            AM_STD::logPrintf(
                "ERROR: the audio thread did not leave its block within 2 s; the load is refused");
        engine.stateLoading.store(false, std::memory_order_seq_cst);
    }
    else
        engine.holdThread.store(me, std::memory_order_relaxed);
    ok = left;
}

AM_AudioMan::RenderHold::~RenderHold()
{
    if (!locked) return;
    if (outer && ok)
    {
        engine.holdThread.store(std::thread::id(), std::memory_order_relaxed);
        engine.stateLoading.store(false, std::memory_order_seq_cst);
    }
    --engine.holdDepth;
    engine.holdMutex.unlock();
}

// --- loading ---------------------------------------------------------------------------------

void AM_AudioMan::setStateInfo(const char* text, std::int32_t length, std::int32_t mode)
{
    applyStateInfo(text, length, mode);
}

bool AM_AudioMan::applyStateInfo(const char* text, std::int32_t length, std::int32_t mode)
{
    presetFadeGain.store(0.0f, std::memory_order_seq_cst);
    PresetFadeStage.store(0, std::memory_order_seq_cst);
    const RenderHold hold(*this);
    if (!hold.held())
    {
        PresetFadeStage.store(1, std::memory_order_seq_cst);
        return false;
    }
    presetFadeGain.store(0.0f, std::memory_order_seq_cst);
    PresetFadeStage.store(0, std::memory_order_seq_cst);

    if (isSettingState) AM_STD::logPrintf("ALERT: setStateInfo interrupts setStateInfo");
    isSettingState = 1;

    // Whatever happens while the text is read, the load ends: the fade-in is armed (and the
    // hold then opens the window), so a broken state never leaves the engine muted.
    struct Finish
    {
        AM_AudioMan& engine;
        ~Finish()
        {
            engine.isSettingState = 0;
            engine.PresetFadeStage.store(1, std::memory_order_seq_cst);
        }
    } finish{*this};

    const std::int32_t size = text && length > 0 ? length : 0;
    std::vector<char> copy(static_cast<std::size_t>(size) + 1, '\0');
    if (size > 0) std::memcpy(copy.data(), text, static_cast<std::size_t>(size));

    const std::int32_t previousMode = stateLoadMode;
    stateLoadMode = mode;
    if ((mode & 0xFF) == 0) notifyBoss(kMsgToAll, kMsg_ResetControllers, 0, nullptr);
    if (parameterInterface) parameterInterface->readSetting(copy.data(), size, mode);
    stateLoadMode = previousMode;

    // However many loads come between two blocks, the pedals are restored once: sixteen
    // events for each of a burst of loads would crowd the pool.
    if (!sustainResendQueued.exchange(true, std::memory_order_relaxed))
        for (std::int32_t channel = 0; channel < 16; ++channel)
            queueMidiEvent(AMET_Sustain, channel, 64.0f, sustainHeld[channel] ? 127.0f : 0.0f, 0);
    return true;
}

bool AM_AudioMan::canRender(double sampleRate, std::int64_t maxBlock)
{
    return std::isfinite(sampleRate) && sampleRate >= kLowestSampleRate && maxBlock >= 1;
}

namespace
{
// Host state reads and writes carry the hidden parameters the host sees.
struct HostStateIO
{
    explicit HostStateIO(AM_ParaMan* p) : paraMan(p)
    {
        if (paraMan) paraMan->setHostStateIO(true);
    }
    ~HostStateIO()
    {
        if (paraMan) paraMan->setHostStateIO(false);
    }
    HostStateIO(const HostStateIO&) = delete;
    HostStateIO& operator=(const HostStateIO&) = delete;
    AM_ParaMan* paraMan;
};
} // namespace

const char* AM_AudioMan::getHostStateInfo(std::int32_t* lengthOut, const char* option)
{
    const HostStateIO hostIO(paraMan);
    return getStateInfo(lengthOut, 1, option);
}

bool AM_AudioMan::loadHostState(const char* text, std::int32_t length, std::int32_t mode)
{
    std::string reason;
    if (!AM_StateTextCheck::readsWhole(text, length, &reason))
    {
        AM_STD::logPrintf("ERROR: host state of %d bytes refused: %s", length, reason.c_str());
        return false;
    }
    const RenderHold hold(*this);
    if (!hold.held()) return false;
    const HostStateIO hostIO(paraMan);
    std::int32_t savedLength = 0;
    const char* savedText = getStateInfo(&savedLength, 1, nullptr);
    const std::vector<char> saved(savedText, savedText + (savedText && savedLength > 0 ? savedLength : 0));
    // A state of this product ends in a chunk section whenever the engine writes one: without
    // it the text was cut at the end of a settings line.
    if (AM_StateTextCheck::hasChunkSection(saved.data(), static_cast<std::int64_t>(saved.size())) &&
        !AM_StateTextCheck::hasChunkSection(text, length))
    {
        AM_STD::logPrintf("ERROR: host state of %d bytes refused: it ends before its chunk section (cut off)",
                          length);
        return false;
    }
    try
    {
        if (applyStateInfo(text, length, mode)) return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR: host state could not be read (%s); the previous state is restored", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR: host state could not be read; the previous state is restored");
    }
    try
    {
        setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), 0);
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR: the previous state could not be restored");
    }
    return false;
}

void AM_AudioMan::reloadState()
{
    const RenderHold hold(*this);
    if (!hold.held()) return;
    std::int32_t length = 0;
    const char* text = getStateInfo(&length, 1, nullptr);
    // The text lives in the parameter manager's buffer, which reading may reuse.
    const std::vector<char> saved(text, text + (text && length > 0 ? length : 0));
    setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), kHostStateMode);
}

void AM_AudioMan::importStateInfo()
{
    AM_STD::logPrintf("Call to deprecated method AM_AudioMan::importStateInfo()");
}
