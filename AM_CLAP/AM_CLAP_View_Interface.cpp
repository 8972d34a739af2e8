/*
 * Connects the editor's base interface to the CLAP plug-in: calls from the editor go to the engine
 * or to the host's extensions, both reached through the plug-in object. The engine and each host
 * extension can be absent, so methods test for them before use, and an extension with missing
 * function pointers is reported to the host instead of called. Parameter edits take the base's
 * road through the editor door, while a loaded state goes straight in and is followed by a rescan
 * request.
 */
#include "AM_CLAP/AM_CLAP_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "AM_View/viewman/AM_FxpProgram.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

AM_CLAP_View_Interface::AM_CLAP_View_Interface(AM_CLAP_Plugin& p) : plugin(p)
{
    if (SarvoPro_AudioMan* engine = plugin.getEngine()) copyModuleTable(*engine);
}

AM_CLAP_View_Interface::~AM_CLAP_View_Interface() = default;

AM_AudioMan* AM_CLAP_View_Interface::getAudioMan()
{
    return plugin.getEngine();
}

// The order matters: the module is selected before the load so that the state reaches it alone,
// and released after it. The rescan comes last, when the engine already holds the values the host
// will read.
void AM_CLAP_View_Interface::setStateInfo(const char* bytes, std::int32_t length, const char* moduleName,
                                          std::int32_t flags)
{
    SarvoPro_AudioMan* engine = plugin.getEngine();
    if (!engine || !bytes || length <= 0) return;
    // A module preset goes into its module alone.
    const bool selected = selectModuleForState(moduleName);
    loadThroughDoor(bytes, length, flags);
    if (selected) deselectModuleForState(moduleName);
    plugin.rescanHostParameters(CLAP_PARAM_RESCAN_VALUES);
}

// Also runs with null when the editor goes away; connected then turns false, and with it the
// answer of followsEngine.
void AM_CLAP_View_Interface::attachViewMan(AM_ViewMan* vm)
{
    AM_View_Interface::attachViewMan(vm);
    createModulatorList();
    connected = vm != nullptr;
    // A new editor read every value as it connected its controls.
    if (plugin.getEngine()) plugin.editorDoor().forgetShown();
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

// The buffer is cleared first, so a missing engine or state gives an empty result and not the
// caller's old bytes.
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

// Null without an engine tells the base that there is no door to post into.
AM_EditorDoor* AM_CLAP_View_Interface::editorDoor()
{
    return plugin.getEngine() ? &plugin.editorDoor() : nullptr;
}

// The base sets the value before the resend, so the controls read the state after the change. The
// base's result is returned either way.
std::int32_t AM_CLAP_View_Interface::view_setParameter(std::int32_t position, const void* value)
{
    const std::int32_t result = AM_View_Interface::view_setParameter(position, value);
    // Such a parameter changes others with it: every control reads its value again.
    if (const AM_ParamInfo* info = getParamInfo(position, false); info && (info->flags & kParam_ChangesOthers))
        resendAllParameters();
    return result;
}

// Without the parameter extension the gesture is silently left out; with an incomplete one it is
// reported and left out.
void AM_CLAP_View_Interface::parameterEditGesture(std::int32_t position, bool begin)
{
    const clap_host_params_t* params = plugin.hostExtensions().params;
    if (!params) return;
    if (!params->rescan || !params->clear || !params->request_flush)
    {
        plugin.reportToHost("clap_host_params is partially implemented");
        return;
    }
    AM_View_Interface::parameterEditGesture(position, begin);
}

// For the ids 5, 5, -3, -1 the host gets two calls: 5, then CLAP_INVALID_ID. The repeated 5 equals
// lastHovered, and -3 is folded to -1, which makes the final -1 a repeat.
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
    // Stored only after the host was told, so a call turned away above does not suppress the next
    // one with the same id.
    lastHovered = hostId;
}

// A host that refuses the size ends the call with nothing changed. With no gui extension, or an
// incomplete one, the plug-in still resizes itself.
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
    // Sent after guiSetSize, so views that react to the message find the new size in place.
    if (AM_ViewMan* vm = getViewMan()) vm->notifyBoss(kMsgToAll, kMsg_BoundsChanged, 0, nullptr);
}

void AM_CLAP_View_Interface::nativePresetChanged()
{
    if (AM_ViewMan* vm = getViewMan())
    {
        vm->setPluginNotification(); // the next tick resends every value
        vm->handlePresetNameChanged();
    }
}

// All three function pointers must be present although only request_flush is called, the same test
// parameterEditGesture makes.
void AM_CLAP_View_Interface::requestFlush()
{
    const clap_host_params_t* params = plugin.hostExtensions().params;
    if (params && params->rescan && params->clear && params->request_flush)
        params->request_flush(plugin.hostHandle());
    else
        plugin.reportToHost("clap_host_params is partially implemented");
}

void AM_CLAP_View_Interface::drainRefused()
{
    plugin.report(
        "Host didn't react to our request to flush the parameters. Parameter changes via GUI will be "
        "dropped.");
}

// The engine is tested first, as in editorDoor(), so the door is not asked without one.
bool AM_CLAP_View_Interface::hasPendingValue(std::int32_t position)
{
    return plugin.getEngine() && plugin.editorDoor().isPending(position);
}
