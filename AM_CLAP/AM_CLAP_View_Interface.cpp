#include "AM_CLAP/AM_CLAP_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "AM_View/AM_FxpProgram.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_Win_View/AM_HostedEditor.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
bool isComplexRecord(const AM_ParamInfo& info)
{
    return info.kindLow() == kParamKind_Complex;
}

// A not-a-number on either side counts as a difference, so an unknown value is tracked.
bool differs(float a, float b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}
} // namespace

AM_CLAP_View_Interface::AM_CLAP_View_Interface(AM_CLAP_Plugin& p)
    : plugin(p), editorThread(std::this_thread::get_id())
{
    if (SarvoPro_AudioMan* engine = plugin.getEngine()) copyModuleTable(*engine);
}

AM_CLAP_View_Interface::~AM_CLAP_View_Interface()
{
    std::lock_guard<std::mutex> hold(pendingLock);
    engineValueAtChange.clear();
    pendingEditorValue.clear();
}

AM_AudioMan* AM_CLAP_View_Interface::getAudioMan()
{
    return plugin.getEngine();
}

void AM_CLAP_View_Interface::setStateInfo(const char* bytes, std::int32_t length, const char* moduleName,
                                          std::int32_t flags)
{
    SarvoPro_AudioMan* engine = plugin.getEngine();
    if (!engine || !bytes || length <= 0) return;
    // A module preset goes into its module alone.
    const bool selected = selectModuleForState(moduleName);
    engine->setStateInfo(bytes, length, flags);
    if (selected) deselectModuleForState(moduleName);
    plugin.rescanHostParameters(CLAP_PARAM_RESCAN_VALUES);
}

void AM_CLAP_View_Interface::attachViewMan(AM_ViewMan* vm)
{
    editorThread = std::this_thread::get_id();
    AM_View_Interface::attachViewMan(vm);
    createModulatorList();
    connected = vm != nullptr;
    // A new editor read every value as it connected its controls.
    shownValues.clear();
}

void AM_CLAP_View_Interface::getProcessDescription(AM_ProcessDescription& out)
{
    if (SarvoPro_AudioMan* engine = plugin.getEngine())
        if (const AM_ProcessDescription* d = engine->getProcessDescription()) out = *d;
}

void AM_CLAP_View_Interface::getPluginInfo(AM_ParaManPluginInfo& out)
{
    if (SarvoPro_AudioMan* engine = plugin.getEngine()) out = engine->getPluginInfo();
}

std::vector<char>& AM_CLAP_View_Interface::getFxpProgram(std::vector<char>& out)
{
    out.clear();
    SarvoPro_AudioMan* engine = plugin.getEngine();
    if (!engine) return out;
    std::int32_t length = 0;
    const char* state = engine->getStateInfo(&length, 0, nullptr);
    if (!state || length <= 0) return out;
    return AM_FxpProgram::write(out, engine->getPluginId(),
                                static_cast<std::uint32_t>(engine->getNumParams(true)),
                                getCurrentPresetName("Presets"), state, static_cast<std::size_t>(length));
}

void* AM_CLAP_View_Interface::getParentWindow()
{
    AM_HostedEditor* editor = plugin.getHostedEditor();
    return editor ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(editor->windowId())) : nullptr;
}

std::int32_t AM_CLAP_View_Interface::view_setParameter(std::int32_t position, const void* value)
{
    SarvoPro_AudioMan* engine = plugin.getEngine();
    const AM_ParamInfo* info = getParamInfo(position, false);
    if (!engine || !info) return 0;
    const std::uint32_t id = static_cast<std::uint32_t>(info->ParamID);
    if (isComplexRecord(*info))
    {
        engine->setParameterValueComplex(info->ParamID, value, info->editorComplexLength());
    }
    else if (value)
    {
        const float v = *static_cast<const float*>(value);
        const RingEntry entry{id, v, true, 0, CLAP_EVENT_PARAM_VALUE};
        if (info->flags2 & kPushAtOnce)
            pushParamChange(entry);
        else
            pendingChanges[id] = entry;
        if (!connected)
            engine->setParameterValue(info->ParamID, v, false);
        else
        {
            const float current = engine->getParameterValue(info->ParamID, false);
            {
                std::lock_guard<std::mutex> hold(pendingLock);
                if (!(info->flags2 & kUntrackedValue))
                {
                    const auto pending = pendingEditorValue.find(id);
                    const bool changed = differs(v, current) ||
                                         (pending != pendingEditorValue.end() && differs(v, pending->second));
                    if (changed)
                    {
                        engineValueAtChange[id] = current;
                        pendingEditorValue[id] = v;
                    }
                }
            }
            if (info->flags2 & kApplyAtOnce) engine->setParameterValue(info->ParamID, v, false);
        }
    }
    const std::int32_t result = AM_View_Interface::view_setParameter(position, value);
    // Such a parameter changes others with it: every control reads its value again.
    if (info->flags2 & kApplyAtOnce) resendAllParameters();
    return result;
}

float AM_CLAP_View_Interface::fetchParameterValue(std::int32_t position, bool automatable)
{
    const float engineValue = AM_View_Interface::fetchParameterValue(position, automatable);
    const AM_ParamInfo* info = getParamInfo(position, automatable);
    if (!info) return engineValue;
    const std::uint32_t id = static_cast<std::uint32_t>(info->ParamID);
    std::unique_lock<std::mutex> hold(pendingLock, std::defer_lock);
    if (std::this_thread::get_id() == editorThread)
        hold.lock();
    else if (!hold.try_lock())
        return engineValue;
    const auto pending = pendingEditorValue.find(id);
    return pending != pendingEditorValue.end() ? pending->second : engineValue;
}

void AM_CLAP_View_Interface::parameterEditGesture(std::int32_t position, bool begin)
{
    const clap_host_params_t* params = plugin.hostExtensions().params;
    if (!params) return;
    if (!params->rescan || !params->clear || !params->request_flush)
    {
        plugin.reportToHost("clap_host_params is partially implemented");
        return;
    }
    const AM_ParamInfo* info = getParamInfo(position, false);
    if (!info || isComplexRecord(*info)) return;
    const std::uint32_t id = static_cast<std::uint32_t>(info->ParamID);
    const RingEntry entry{
        id, 0.0f, false, 0,
        static_cast<std::uint32_t>(begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END)};
    // An end waits for the flush so that the host sees the gesture's last value inside it.
    if (begin || (info->flags2 & kPushAtOnce))
        pushParamChange(entry);
    else
        pendingGestureEnds[id] = entry;
}

void AM_CLAP_View_Interface::setHoveredParameter(std::int32_t hostId)
{
    if (hostId < 0) hostId = -1;
    if (hostId == lastHovered) return;
    const clap_host_param_hovered_t* hovered = plugin.hostExtensions().paramHovered;
    if (!hovered) return;
    if (!hovered->update)
    {
        plugin.reportToHost("clap_host_param_hovered is partially implemented");
        return;
    }
    if (!plugin.isMainThread())
    {
        AM_STD::logPrintf("AM_CLAP_Plugin::setHoveredParameter() called from non-main thread");
        return;
    }
    hovered->update(plugin.hostHandle(), hostId < 0 ? CLAP_INVALID_ID : static_cast<clap_id>(hostId));
    lastHovered = hostId;
}

void AM_CLAP_View_Interface::requestResize(float width, float height)
{
    const clap_host_gui_t* gui = plugin.hostExtensions().gui;
    if (gui)
    {
        if (gui->resize_hints_changed && gui->request_resize && gui->request_show && gui->request_hide &&
            gui->closed)
        {
            if (!gui->request_resize(plugin.hostHandle(), static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height)))
                return;
        }
        else
            plugin.reportToHost("clap_host_gui is partially implemented");
    }
    if (width >= 0.0f && height >= 0.0f)
        plugin.guiSetSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (AM_ViewMan* vm = getViewMan()) vm->notifyBoss(0, kMsg_BoundsChanged, 0, nullptr);
}

void AM_CLAP_View_Interface::nativePresetChanged()
{
    if (AM_ViewMan* vm = getViewMan())
    {
        vm->setPluginNotification(); // the next tick resends every value
        vm->handlePresetNameChanged();
    }
}

void AM_CLAP_View_Interface::requestFlush()
{
    const clap_host_params_t* params = plugin.hostExtensions().params;
    if (params && params->rescan && params->clear && params->request_flush)
        params->request_flush(plugin.hostHandle());
    else
        plugin.reportToHost("clap_host_params is partially implemented");
}

bool AM_CLAP_View_Interface::pushParamChange(const RingEntry& entry)
{
    // A second producer would break the ring's ordering guarantees for both: refuse.
    if (!plugin.isMainThread())
    {
        AM_STD::logPrintf("thread-error: this code must be running on the main thread; change of %d dropped",
                          static_cast<int>(entry.parameter));
        return false;
    }
    int requests = 0;
    while (!plugin.tryEditorChange(entry))
    {
        if (requests == kFlushAttempts)
        {
            plugin.report(
                "Host didn't react to our request to flush the parameters. Parameter changes via GUI "
                "will be dropped.");
            return false;
        }
        requestFlush();
        ++requests;
    }
    // The host may not be processing: the flush carries the entry to the audio side anyway.
    requestFlush();
    return true;
}

void AM_CLAP_View_Interface::flushPendingParams()
{
    for (const auto& [id, entry] : pendingChanges)
        pushParamChange(entry);
    pendingChanges.clear();
    for (const auto& [id, entry] : pendingGestureEnds)
        pushParamChange(entry);
    pendingGestureEnds.clear();

    SarvoPro_AudioMan* engine = plugin.getEngine();
    if (!engine) return;
    std::lock_guard<std::mutex> hold(pendingLock);
    for (auto it = pendingEditorValue.begin(); it != pendingEditorValue.end();)
    {
        const auto recorded = engineValueAtChange.find(it->first);
        if (recorded == engineValueAtChange.end())
        {
            AM_STD::logText("Gesturing value from view not found in hashmap from audio man!");
            it = pendingEditorValue.erase(it);
            continue;
        }
        const float now = engine->getParameterValue(static_cast<std::int32_t>(it->first), false);
        if (differs(now, recorded->second))
        {
            engineValueAtChange.erase(recorded);
            it = pendingEditorValue.erase(it);
        }
        else
            ++it;
    }
}

void AM_CLAP_View_Interface::followEngineValues()
{
    SarvoPro_AudioMan* engine = plugin.getEngine();
    if (!engine || !connected) return;
    const std::int32_t count = std::max(0, engine->getNumParams(false));
    if (shownValues.size() != static_cast<std::size_t>(count))
        shownValues.assign(static_cast<std::size_t>(count), std::nanf(""));
    for (std::int32_t position = 0; position < count; ++position)
    {
        const AM_ParamInfo* info = getParamInfo(position, false);
        // Meters are read by their controls as they draw; texts and blocks have their own road.
        if (!info || info->kindLow() == kParamKind_Meter || isComplexRecord(*info)) continue;
        const float now = engine->getParameterValue(position, false);
        float& shown = shownValues[static_cast<std::size_t>(position)];
        if (std::isnan(shown))
        {
            shown = now;
            continue;
        }
        if (!differs(now, shown)) continue;
        shown = now;
        if (hasPendingValue(position)) continue;
        extern_setParameter(position, &now, false, false);
    }
}

bool AM_CLAP_View_Interface::hasPendingValue(std::int32_t position)
{
    std::lock_guard<std::mutex> hold(pendingLock);
    return pendingEditorValue.count(static_cast<std::uint32_t>(position)) != 0;
}
