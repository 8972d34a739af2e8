// The GUI timer: everything the editor does outside direct input runs in one tick on the
// editor thread, fed by queues that other threads and earlier events fill.

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/iAM_ViewMan.h"

// --- the runtime record's queues ---------------------------------------------------------

void AM_ViewRuntime::post(std::function<void()> task)
{
    if (!task) return;
    std::lock_guard<std::mutex> hold(postedLock);
    if (!closed) postedTasks.push_back(std::move(task));
}

void AM_ViewRuntime::runPostedTasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> hold(postedLock);
        tasks.swap(postedTasks);
    }
    for (auto& task : tasks)
        task();
}

void AM_ViewRuntime::close()
{
    std::vector<std::function<void()>> dropped;
    std::lock_guard<std::mutex> hold(postedLock);
    closed = true;
    dropped.swap(postedTasks);
}

void AM_ViewRuntime::runExecEntries(AM_ViewMan& viewMan)
{
    using AM_Exec::Kind;
    std::unordered_map<const void*, std::int32_t> latestCount;
    std::unordered_set<const void*> signalled;
    for (const AM_Exec::Entry& e : execEntries)
        if (e.kind == Kind::Latest || e.kind == Kind::LatestOnSignal)
            ++latestCount[e.key];
        else if (e.kind == Kind::Signal)
            signalled.insert(e.key);
    // Tasks that post while the run goes on land in a fresh queue and wait for the next run.
    std::vector<AM_Exec::Entry> entries;
    entries.swap(execEntries);
    for (AM_Exec::Entry& e : entries)
    {
        if (e.kind == Kind::Latest || e.kind == Kind::LatestOnSignal)
        {
            std::int32_t& count = latestCount[e.key];
            if (count > 1)
            {
                --count;
                continue;
            }
        }
        if ((e.kind == Kind::OnSignal || e.kind == Kind::LatestOnSignal) && !signalled.count(e.key))
        {
            execEntries.push_back(std::move(e));
            continue;
        }
        if (e.kind == Kind::Signal || static_cast<std::int32_t>(e.kind) > static_cast<std::int32_t>(Kind::Signal))
            continue;
        if (e.task && e.task(viewMan) == AM_Exec::Repeat::Again) execEntries.push_back(std::move(e));
    }
}

bool AM_ViewRuntime::pushPort(AM_ParameterPort* port)
{
    std::uint32_t position = taskWrite.load(std::memory_order_relaxed);
    for (;;)
    {
        TaskSlot& slot = taskRing[position & kTaskMask];
        if (slot.sequence.load(std::memory_order_acquire) != position)
        {
            AM_STD::logPrintf("ERROR[AM_ViewMan::addParameterPortExec]: Parameter Port Exec queue is too small.");
            return false;
        }
        if (taskWrite.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
        {
            slot.port = port;
            slot.ready.store(position, std::memory_order_release);
            return true;
        }
    }
}

void AM_ViewRuntime::drainPorts()
{
    std::uint32_t position = taskRead.load(std::memory_order_relaxed);
    for (;;)
    {
        TaskSlot& slot = taskRing[position & kTaskMask];
        if (slot.ready.load(std::memory_order_acquire) != position) return;
        if (!taskRead.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) continue;
        AM_ParameterPort* port = slot.port;
        slot.port = nullptr;
        slot.sequence.store(position + kTaskSlots, std::memory_order_release);
        if (port && port->owner)
            if (const auto* execs = port->owner->getPortExecs(port->port))
                for (const AM_ViewControl::PortExec& exec : *execs)
                    postCopy(exec.entry);
        ++position;
    }
}

// --- the view manager's side ---------------------------------------------------------------

void AM_ViewMan::addParameterPortExec(AM_ParameterPort& port)
{
    if (!port.owner) return;
    if (runtime->onGuiThread())
    {
        if (const auto* execs = port.owner->getPortExecs(port.port))
            for (const AM_ViewControl::PortExec& exec : *execs)
                runtime->postCopy(exec.entry);
        return;
    }
    runtime->pushPort(&port);
}

void AM_ViewMan::registerClient(AM_TimerClient* client)
{
    if (client && std::find(clients.begin(), clients.end(), client) == clients.end()) clients.push_back(client);
}

void AM_ViewMan::unregisterClient(AM_TimerClient* client)
{
    if (iteratingClients)
    {
        clientsToRemove.push_back(client);
        return;
    }
    clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
}

void AM_ViewMan::addDeferredTask(std::function<bool()> task)
{
    if (!task) return;
    runtime->post(AM_Exec::Entry{[task = std::move(task)](AM_ViewMan&)
                                 { return task() ? AM_Exec::Repeat::Done : AM_Exec::Repeat::Again; },
                                 nullptr, AM_Exec::Kind::Always});
}

void AM_ViewMan::handleTimer()
{
    if (deleting) return;
    if (input.absolutelyNoDrawing)
    {
        AM_STD::logText("absolutelyNoDrawing");
        return;
    }
    if (inTimerTick) return;
    if (viewInterface && !viewInterface->isEditorReady()) return;
    if (pluginNotification)
    {
        pluginNotification = false;
        if (viewInterface) viewInterface->resendAllParameters();
    }
    // A held preset step goes on, one preset a tick.
    if (presetStepCount != 0)
    {
        const bool forward = presetStepCount > 0;
        presetStepCount += forward ? -1 : 1;
        loadAdjacentPreset(nullptr, forward);
    }
    if (parameterRefresh)
    {
        parameterRefresh = false;
        republishAllModules();
    }
    if (viewInterface) viewInterface->pollInterCom();
    runtime->runPostedTasks();
    runtime->drainPorts();
    runtime->runExecEntries(*this);
    // A data-block parameter names another parameter whose value its controls must show
    // again (the engine changed it behind the editor's back).
    if (complexUpdateParameter > 0 && viewInterface)
        if (const auto* block = static_cast<const std::int32_t*>(
                viewInterface->getParameterValueComplex(complexUpdateParameter, false));
            block && block[0] > 0)
            if (const AM_ParamInfo* info = viewInterface->getParamInfo(block[0], false))
            {
                if (info->kindLow() == kParamKind_Complex)
                {
                    if (void* data = viewInterface->getParameterValueComplex(block[0], false))
                        viewInterface->extern_setParameter(block[0], data, false, false);
                }
                else
                {
                    const float value = viewInterface->fetchParameterValue(block[0], false);
                    viewInterface->extern_setParameter(block[0], &value, false, false);
                }
            }

    inTimerTick = true;
    runtime->animations.tick();
    // Both skin reads below replace every control; while a text field is open it still answers to one of them,
    // so they wait until the field has closed.
    const bool skinReadMayRun = !isTextEntryOpen();
    // A theme asked for by selectSkin: switched here, outside the call that asked.
    if (skinReadMayRun && input.timedSetupIndex >= 0)
    {
        const std::int32_t position = input.timedSetupIndex;
        switchTheme(position);
        input.timedSetupIndex = -1;
    }
    // The skin editor asked for its skin as editable: read here, outside the call that asked.
    if (skinReadMayRun && editableRereadPending) rereadSkinForEditing();
    if (pendingInterfaceUpdate)
    {
        const bool force = pendingInterfaceFlag;
        const std::int32_t value = pendingInterfaceValue;
        pendingInterfaceUpdate = false;
        pendingInterfaceFlag = false;
        pendingInterfaceValue = -1;
        if (viewInterface) viewInterface->updateModulatorUsage(force, value);
    }
    // A wheel gesture whose last step is older than its time-out is over, even when no
    // further event comes to say so.
    if (input.wheelFocusControl &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - input.lastWheelTime).count() >
            runtime->currentWheelTimeout)
        endWheelGesture();
    if (timerChainUpdate)
    {
        timerChainUpdate = false;
        updateTimerChain();
    }
    iteratingClients = true;
    // A client may register another one during its tick: walk by index.
    for (std::size_t i = 0; i < clients.size(); ++i)
        if (AM_TimerClient* client = clients[i]; client && !client->timerTick()) clientsToRemove.push_back(client);
    iteratingClients = false;
    for (AM_TimerClient* gone : clientsToRemove)
        clients.erase(std::remove(clients.begin(), clients.end(), gone), clients.end());
    clientsToRemove.clear();
    if (timerChain) AM_ViewControl::tickTimerChain(timerChain);
    draw(nullptr);
    if (scaleCountdown > 0 && --scaleCountdown == 0) applyGuiScale(guiScale);
    startImageLoaderIfAsked();
    if (viewInterface) viewInterface->onEditorTick();
    inTimerTick = false;
}

void AM_ViewMan::startImageLoaderIfAsked()
{
    if (!imageLoadEnabled || !imageLoadPending) return;
    bool idle = false;
    if (!imageLoaderRunning.compare_exchange_strong(idle, true)) return;
    if (colourProfileUpdates > 0)
    {
        AM_STD::logPrintf("ColorProfileUpdated %d times: unload graphics", colourProfileUpdates);
        if (graphics) graphics->unloadGraphics(true);
        colourProfileUpdates = 0;
    }
    imageLoadPending = false;
    if (!imageLoaderStart || !imageLoaderStart())
        imageLoaderRunning.store(false);
    else
        requestRedrawAfterImages(); // the editor was drawn before the images were there
}

void AM_ViewMan::noteColourProfileChanged()
{
    ++colourProfileUpdates;
    imageLoadPending = imageLoadEnabled;
}

void AM_ViewMan::requestInterfaceSync(bool force, std::int32_t value)
{
    pendingInterfaceUpdate = true;
    pendingInterfaceValue = value;
    if (force) pendingInterfaceFlag = true;
}

void AM_ViewMan::setDisplayValue(std::int32_t index, std::int32_t value)
{
    AM_InfoLine* line = getInfoLine(index);
    if (!line) return;
    line->displayValue = value;
    // The chain's first control passes the notice along the displays that follow it.
    if (displayChain) displayChain->receiveMessage(this, kMsg_DisplayValue, index, line);
}
