/*
 * Presents the audio engine to a CLAP host as one plug-in instance. The host holds the
 * clap_plugin_t that the constructor fills; its calls pass through Guarded into the static
 * functions of AM_CLAP_PluginGlue, which check stage and pointers and hand on to AM_CLAP_Plugin,
 * which drives the engine. The stage climbs from Created through Initialised and Active to
 * Processing, and the glue moves it after the plug-in method has succeeded. init() has to run
 * before activation because it fetches the host's extensions and wires the engine's callbacks.
 * Main-thread work hangs on a host timer while active, or on the main-thread callback when no
 * timer is registered.
 */
#include "AM_CLAP/AM_CLAP_Plugin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fmt/format.h>
#include <type_traits>

#include "AM_CLAP/AM_CLAP_Globals.h"
#include "AM_CLAP/AM_CLAP_Guarded.h"
#include "AM_CLAP/AM_CLAP_Product.h"
#include "AM_CLAP/AM_CLAP_View_Interface.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
// The cast keeps the low 32 bits, so the count wraps after 4294967296 ms, about 49.7 days. Compare
// two values by unsigned subtraction, which stays right across one wrap, and not with less-than.
std::uint32_t tickCountMs()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

// The C tables the host calls; each entry checks the call order the way the host must
// keep it, reports a violation through the log hook and refuses the call.
struct AM_CLAP_PluginGlue
{
    static AM_CLAP_Plugin* self(const clap_plugin_t* p) { return AM_CLAP_Plugin::from(p); }

    // Created is the one stage that fails here; every later stage passes. activate() asks this
    // first so that a missing init gets its own message instead of the one about a double
    // activation.
    static bool requireInit(AM_CLAP_Plugin* s)
    {
        if (s->stage != AM_CLAP_Plugin::Stage::Created) return true;
        s->logHook("Host is required to call clap_plugin.init() first");
        return false;
    }

    static bool init(const clap_plugin_t* p)
    {
        AM_CLAP_Plugin* s = self(p);
        if (s->stage != AM_CLAP_Plugin::Stage::Created)
        {
            s->logHook("Plugin is already initialized");
            return false;
        }
        // A false answer, or an exception caught by Guarded, leaves the stage at Created, so the
        // host may call init again and activation stays refused.
        if (!s->init()) return false;
        s->stage = AM_CLAP_Plugin::Stage::Initialised;
        return true;
    }
    static void destroy(const clap_plugin_t* p)
    {
        AM_CLAP_Plugin* s = self(p);
        if (s->stage == AM_CLAP_Plugin::Stage::Processing || s->stage == AM_CLAP_Plugin::Stage::Active)
            s->logHook("The host destroyed the plugin while it was still active");
        // The clap_plugin_t handed to the host is a member of this object, so the host's pointer
        // dies here. The stage test and its log line have to come before the delete.
        delete s;
    }
    static bool activate(const clap_plugin_t* p, double rate, std::uint32_t minFrames,
                         std::uint32_t maxFrames)
    {
        AM_CLAP_Plugin* s = self(p);
        if (!requireInit(s)) return false;
        // Created was ruled out above, so any stage but Initialised means Active or Processing.
        // The host has to deactivate before it can change the rate or the block size.
        if (s->stage != AM_CLAP_Plugin::Stage::Initialised)
        {
            s->logHook("The plugin was activated twice.");
            return false;
        }
        // Refused before the engine is touched: a range of 512..256 frames fails the second test,
        // and the earlier rate and stage stay in force.
        if (!AM_AudioMan::canRender(rate, maxFrames) || minFrames > maxFrames)
        {
            s->logHook(fmt::format("The host activated the plugin with invalid values: rate {} frames {}..{}",
                                   rate, minFrames, maxFrames)
                           .c_str());
            return false;
        }
        if (!s->setSampleRate(rate, minFrames, maxFrames)) return false;
        s->stage = AM_CLAP_Plugin::Stage::Active;
        return true;
    }
    static void deactivate(const clap_plugin_t* p)
    {
        AM_CLAP_Plugin* s = self(p);
        // A skipped stop_processing is logged and then made up for: the stage drops from
        // Processing to Active and the normal path below takes it to Initialised. The engine still
        // hears that the blocks have stopped, because the plug-in's deactivate() tells it too.
        if (s->stage == AM_CLAP_Plugin::Stage::Processing)
        {
            s->logHook("The host deactivated the plugin without stopping processing first");
            s->stage = AM_CLAP_Plugin::Stage::Active;
        }
        // Reached with Created or Initialised, where there is no timer to give back and nothing to
        // stop.
        if (s->stage != AM_CLAP_Plugin::Stage::Active)
        {
            s->logHook("The plugin was deactivated twice.");
            return;
        }
        s->deactivate();
        s->stage = AM_CLAP_Plugin::Stage::Initialised;
    }
    static bool startProcessing(const clap_plugin_t* p)
    {
        AM_CLAP_Plugin* s = self(p);
        if (s->stage == AM_CLAP_Plugin::Stage::Processing)
        {
            s->logHook("Host called clap_plugin.start_processing() twice");
            // A second start is answered with true because the state the host asks for already
            // holds; false would tell it that processing cannot run.
            return true;
        }
        if (s->stage != AM_CLAP_Plugin::Stage::Active)
        {
            s->logHook("Host called clap_plugin.start_processing() on a deactivated plugin");
            return false;
        }
        s->stage = AM_CLAP_Plugin::Stage::Processing;
        return true;
    }
    static void stopProcessing(const clap_plugin_t* p)
    {
        AM_CLAP_Plugin* s = self(p);
        if (s->stage != AM_CLAP_Plugin::Stage::Processing)
        {
            s->logHook("Host called clap_plugin.stop_processing() while not processing");
            return;
        }
        // The engine is told while the stage still says Processing. A stop followed by a
        // deactivate tells it twice, so hostBlocksStopped() has to bear being repeated.
        if (SarvoPro_AudioMan* engine = s->getEngine()) engine->hostBlocksStopped();
        s->stage = AM_CLAP_Plugin::Stage::Active;
    }
    static void reset(const clap_plugin_t* p)
    {
        AM_CLAP_Plugin* s = self(p);
        if (s->stage != AM_CLAP_Plugin::Stage::Active && s->stage != AM_CLAP_Plugin::Stage::Processing)
        {
            s->logHook("Host called clap_plugin.reset() on a deactivated plugin");
            return;
        }
        // The stage is left as it is: a plug-in that was processing goes on processing after a
        // reset.
        s->reset();
    }
    static clap_process_status process(const clap_plugin_t* p, const clap_process_t* proc)
    {
        AM_CLAP_Plugin* s = self(p);
        if (s->stage != AM_CLAP_Plugin::Stage::Processing)
        {
            // Hosts that never call start_processing are common; an active plug-in processes.
            if (s->stage != AM_CLAP_Plugin::Stage::Active)
            {
                s->logHook("Host called clap_plugin.process() on a deactivated plugin");
                return CLAP_PROCESS_ERROR;
            }
            // Moving the stage makes the implicit start equal to an explicit one: a later
            // stop_processing is accepted, and a deactivate without it is logged.
            s->stage = AM_CLAP_Plugin::Stage::Processing;
        }
        if (!proc) return CLAP_PROCESS_ERROR;
        return s->process(proc);
    }
    static const void* getExtension(const clap_plugin_t* p, const char* id)
    {
        // The null test protects the strcmp calls in the lookup. No stage is checked, yet the
        // answer for remote controls depends on a preference that init() reads.
        return id ? self(p)->getExtension(id) : nullptr;
    }
    static void onMainThread(const clap_plugin_t* p) { self(p)->onMainThreadCallback(); }

    // --- extensions ----------------------------------------------------------------------
    static std::uint32_t latencyGet(const clap_plugin_t* p) { return self(p)->latencyGet(); }
    // False means there is no hard real-time requirement, so the host is free to render offline
    // through renderSet.
    static bool renderHard(const clap_plugin_t*) { return false; }
    static bool renderSet(const clap_plugin_t* p, clap_plugin_render_mode m)
    {
        return self(p)->renderSetMode(m);
    }
    static void threadPoolExec(const clap_plugin_t* p, std::uint32_t i) { self(p)->threadPoolExec(i); }
    static bool stateSave(const clap_plugin_t* p, const clap_ostream_t* s)
    {
        return s && self(p)->stateSave(s);
    }
    static bool stateLoad(const clap_plugin_t* p, const clap_istream_t* s)
    {
        return s && CLAP::parseProgramNameHeader(*self(p), s);
    }
    static bool presetLoad(const clap_plugin_t* p, std::uint32_t kind, const char* location, const char* key)
    {
        return self(p)->presetLoadFromLocation(kind, location, key);
    }
    static std::uint32_t portsCount(const clap_plugin_t* p, bool in) { return self(p)->audioPortsCount(in); }
    static bool portsGet(const clap_plugin_t* p, std::uint32_t i, bool in, clap_audio_port_info_t* info)
    {
        return info && self(p)->audioPortsInfo(i, in, info);
    }
    static std::uint32_t configCount(const clap_plugin_t* p) { return self(p)->audioPortsConfigCount(); }
    static bool configGet(const clap_plugin_t* p, std::uint32_t i, clap_audio_ports_config_t* c)
    {
        return c && self(p)->audioPortsGetConfig(i, c);
    }
    static bool configSelect(const clap_plugin_t* p, clap_id id)
    {
        // The port layout must not change under a running engine, so Active and Processing are
        // both refused. The host deactivates, selects, and activates again.
        AM_CLAP_Plugin* s = self(p);
        if (s->stage == AM_CLAP_Plugin::Stage::Active || s->stage == AM_CLAP_Plugin::Stage::Processing)
        {
            s->logHook("Host called clap_plugin_audio_ports_config.select() while the plugin is active");
            return false;
        }
        return s->audioPortsSetConfig(id);
    }
    static bool canApply(const clap_plugin_t* p, const clap_audio_port_configuration_request_t* r,
                         std::uint32_t n)
    {
        // A pure question, so it is answered at any stage; the stage rule applies to apply()
        // below, which makes the change.
        return self(p)->configurableAudioPortsCanApplyConfiguration(r, n);
    }
    static bool apply(const clap_plugin_t* p, const clap_audio_port_configuration_request_t* r,
                      std::uint32_t n)
    {
        AM_CLAP_Plugin* s = self(p);
        if (s->stage == AM_CLAP_Plugin::Stage::Active || s->stage == AM_CLAP_Plugin::Stage::Processing)
        {
            s->logHook("Host called clap_plugin_configurable_audio_ports.apply_configuration() while active");
            return false;
        }
        return s->configurableAudioPortsApplyConfiguration(r, n);
    }
    static bool maskSupported(const clap_plugin_t* p, std::uint64_t m)
    {
        return self(p)->isChannelMaskSupported(m);
    }
    static std::uint32_t channelMap(const clap_plugin_t* p, bool in, std::uint32_t port, std::uint8_t* map,
                                    std::uint32_t capacity)
    {
        // A null map is answered with zero channels written. The capacity is handed on, since the
        // map belongs to the host and has no other bound.
        return map ? self(p)->getChannelMap(in, port, map, capacity) : 0;
    }
    static std::uint32_t notePortsCount(const clap_plugin_t* p, bool in)
    {
        return self(p)->notePortsCount(in);
    }
    static bool notePortsGet(const clap_plugin_t* p, std::uint32_t i, bool in, clap_note_port_info_t* info)
    {
        return info && self(p)->notePortsInfo(i, in, info);
    }
    static std::uint32_t paramsCount(const clap_plugin_t* p) { return self(p)->paramsCount(); }
    static bool paramsInfo(const clap_plugin_t* p, std::uint32_t i, clap_param_info_t* info)
    {
        return info && self(p)->paramsInfo(i, info);
    }
    static bool paramsValue(const clap_plugin_t* p, clap_id id, double* v)
    {
        return v && self(p)->paramsValue(id, v);
    }
    static bool paramsToText(const clap_plugin_t* p, clap_id id, double v, char* b, std::uint32_t n)
    {
        return self(p)->paramsValueToText(id, v, b, n);
    }
    static bool paramsFromText(const clap_plugin_t* p, clap_id id, const char* t, double* v)
    {
        return t && v && self(p)->paramsTextToValue(id, t, v);
    }
    static void paramsFlush(const clap_plugin_t* p, const clap_input_events_t* in,
                            const clap_output_events_t* out)
    {
        self(p)->paramsFlush(in, out);
    }
    static std::uint32_t remoteCount(const clap_plugin_t* p) { return self(p)->remoteControlsCount(); }
    static bool remoteGet(const clap_plugin_t* p, std::uint32_t i, clap_remote_controls_page_t* page)
    {
        return page && self(p)->remoteControlsGet(i, page);
    }
    static void onTimer(const clap_plugin_t* p, clap_id id) { self(p)->onTimer(id); }
    static void onFd(const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) { self(p)->onFd(fd, flags); }
    static bool guiApi(const clap_plugin_t* p, const char* api, bool floating)
    {
        return self(p)->guiIsApiSupported(api, floating);
    }
    // False says there is no preferred window API; the two output pointers are left unwritten.
    static bool guiPreferred(const clap_plugin_t*, const char**, bool*) { return false; }
    static bool guiCreate(const clap_plugin_t* p, const char* api, bool floating)
    {
        return self(p)->guiCreate(api, floating);
    }
    static void guiDestroy(const clap_plugin_t* p) { self(p)->guiDestroy(); }
    static bool guiScale(const clap_plugin_t* p, double scale) { return self(p)->guiSetScale(scale); }
    static bool guiGetSize(const clap_plugin_t* p, std::uint32_t* w, std::uint32_t* h)
    {
        return self(p)->guiGetSize(w, h);
    }
    // Fills the can_resize slot of the gui table, in keeping with an editor of one size; guiHints
    // below has no hints to give for the same reason.
    static bool guiNo(const clap_plugin_t*) { return false; }
    static bool guiHints(const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; }
    // The editor has one size: the host's proposal is answered with it.
    static bool guiAdjust(const clap_plugin_t* p, std::uint32_t* w, std::uint32_t* h)
    {
        return self(p)->guiGetSize(w, h);
    }
    static bool guiSetSize(const clap_plugin_t* p, std::uint32_t w, std::uint32_t h)
    {
        return self(p)->guiSetSize(w, h);
    }
    static bool guiParent(const clap_plugin_t* p, const clap_window_t* w) { return self(p)->guiSetParent(w); }
    static bool guiTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
    static void guiTitle(const clap_plugin_t*, const char*) {}
    // Serves as both show and hide: each reports success and changes nothing.
    static bool guiYes(const clap_plugin_t*) { return true; }
    static bool voiceInfo(const clap_plugin_t* p, clap_voice_info_t* info)
    {
        return info && self(p)->voiceInfoGet(info);
    }

    // These tables are filled by position, so their order has to follow the CLAP structs. The
    // compiler catches a swap only where the signatures differ: guiGetSize and guiAdjust could
    // trade places unnoticed. They are static and hold no instance data, so all instances share
    // them and the pointers given out by getExtension() stay good while the library is loaded.
    static constexpr clap_plugin_latency_t latency{Guarded<&latencyGet>::call};
    static constexpr clap_plugin_render_t render{Guarded<&renderHard>::call, Guarded<&renderSet>::call};
    static constexpr clap_plugin_thread_pool_t threadPool{Guarded<&threadPoolExec>::call};
    static constexpr clap_plugin_state_t state{Guarded<&stateSave>::call, Guarded<&stateLoad>::call};
    static constexpr clap_plugin_preset_load_t presetLoadExt{Guarded<&presetLoad>::call};
    static constexpr clap_plugin_audio_ports_t audioPorts{Guarded<&portsCount>::call,
                                                          Guarded<&portsGet>::call};
    static constexpr clap_plugin_audio_ports_config_t audioPortsConfig{
        Guarded<&configCount>::call, Guarded<&configGet>::call, Guarded<&configSelect>::call};
    static constexpr clap_plugin_configurable_audio_ports_t configurable{Guarded<&canApply>::call,
                                                                         Guarded<&apply>::call};
    static constexpr clap_plugin_surround_t surround{Guarded<&maskSupported>::call,
                                                     Guarded<&channelMap>::call};
    static constexpr clap_plugin_note_ports_t notePorts{Guarded<&notePortsCount>::call,
                                                        Guarded<&notePortsGet>::call};
    static constexpr clap_plugin_params_t params{Guarded<&paramsCount>::call,    Guarded<&paramsInfo>::call,
                                                 Guarded<&paramsValue>::call,    Guarded<&paramsToText>::call,
                                                 Guarded<&paramsFromText>::call, Guarded<&paramsFlush>::call};
    static constexpr clap_plugin_remote_controls_t remoteControls{Guarded<&remoteCount>::call,
                                                                  Guarded<&remoteGet>::call};
    static constexpr clap_plugin_timer_support_t timer{Guarded<&onTimer>::call};
    static constexpr clap_plugin_posix_fd_support_t posixFd{Guarded<&onFd>::call};
    static constexpr clap_plugin_voice_info_t voiceInfoExt{Guarded<&voiceInfo>::call};
    static constexpr clap_plugin_gui_t gui{
        Guarded<&guiApi>::call,    Guarded<&guiPreferred>::call, Guarded<&guiCreate>::call,
        Guarded<&guiDestroy>::call, Guarded<&guiScale>::call,    Guarded<&guiGetSize>::call,
        Guarded<&guiNo>::call,     Guarded<&guiHints>::call,     Guarded<&guiAdjust>::call,
        Guarded<&guiSetSize>::call, Guarded<&guiParent>::call,   Guarded<&guiTransient>::call,
        Guarded<&guiTitle>::call,  Guarded<&guiYes>::call,       Guarded<&guiYes>::call};
};

// Runs while the host is creating the plug-in, when CLAP does not yet allow calls back into the
// host. It therefore reads only the plain strings of the host struct and leaves extensions,
// listeners and callbacks to init().
AM_CLAP_Plugin::AM_CLAP_Plugin(std::uint32_t index, const clap_host_t* h)
    : host(h), product(AM_CLAP_Products::get(index)), productIndex(index)
{
    // Points into the library's global descriptor array, which the last deinit frees, so an
    // instance must be destroyed before that.
    plugin.desc = AM_CLAP_Globals::descriptor(index);
    plugin.plugin_data = this;
    plugin.init = Guarded<&AM_CLAP_PluginGlue::init>::call;
    plugin.destroy = Guarded<&AM_CLAP_PluginGlue::destroy>::call;
    plugin.activate = Guarded<&AM_CLAP_PluginGlue::activate>::call;
    plugin.deactivate = Guarded<&AM_CLAP_PluginGlue::deactivate>::call;
    plugin.start_processing = Guarded<&AM_CLAP_PluginGlue::startProcessing>::call;
    plugin.stop_processing = Guarded<&AM_CLAP_PluginGlue::stopProcessing>::call;
    plugin.reset = Guarded<&AM_CLAP_PluginGlue::reset>::call;
    plugin.process = Guarded<&AM_CLAP_PluginGlue::process>::call;
    plugin.get_extension = Guarded<&AM_CLAP_PluginGlue::getExtension>::call;
    plugin.on_main_thread = Guarded<&AM_CLAP_PluginGlue::onMainThread>::call;

    // Keyed by host name. A host called "Clap-As-VST3-Wrapper" turns the engine's API name from
    // "CLAP" into "VST3*"; a name not listed here leaves "CLAP" standing.
    wrapperNames = {{"Clap-As-VST3-Wrapper", "VST3*"}, {"Clap-As-AUV2-Wrapper", "AUv2*"}};
    gestureList.reserve(64);
    // A first value, so that thread checks have something to compare with before init(), which
    // records the thread again.
    mainThread = std::this_thread::get_id();

    // An index without a product gives a null pointer, and the engine is then built with id 0.
    engine = std::make_unique<SarvoPro_AudioMan>(product ? product->pluginId : 0);
    engine->setPluginAPI("CLAP");
    // A null host or a null name becomes an empty string, so neither the engine nor the lookup
    // below receives null.
    const char* hostName = host && host->name ? host->name : "";
    engine->setHostName(hostName);
    auto wrapped = wrapperNames.find(hostName);
    if (wrapped != wrapperNames.end())
    {
        engine->setPluginAPI(wrapped->second.c_str());
        AM_STD::logFormatted("Wrapper Version: {}", host->version ? host->version : "");
    }

    // The product is looked up again by the id the engine reports, not by the index passed in. Two
    // or more port channels select configuration 1; one channel, or no product found, selects 0.
    const AM_CLAP_Product* def = AM_CLAP_Products::find(engine->getPluginId());
    const std::uint32_t defaultIndex = def && def->portChannels >= 2 ? 1 : 0;
    if (getConfiguration(defaultIndex, currentConfig))
    {
        // Both configurations start out equal; if the lookup fails, neither is assigned here.
        auxiliaryConfig = currentConfig;
        AM_STD::logPrintf("AM_CLAP_Plugin::audioPortsSetConfig set to ID %d", static_cast<int>(defaultIndex));
    }
    else
        AM_STD::logPrintf("CLAP: Failed to set default audio port configuration!");
}

AM_CLAP_Plugin::~AM_CLAP_Plugin()
{
    // A host that never destroyed the editor: it goes before the engine it shows. The host is
    // going too: the gestures the editor left open close without asking it for a flush.
    if (engine) engine->getEditorDoor().closeEditor();
    guiDestroy();
    if (engine)
    {
        // deactivate() normally gives the timer back. This covers a host that destroys an active
        // plug-in: a timer left registered would call into freed memory.
        if (timerRegistered && hostExt.timerSupport && hostExt.timerSupport->unregister_timer)
            hostExt.timerSupport->unregister_timer(host, timerId);
        // Detached only if this object is still the listener, so one installed later by somebody
        // else stays. It has to happen before shutdown() so that no parameter change is reported
        // to an object being torn down.
        if (AM_ParaMan* pm = engine->getParaMan())
            if (pm->getChangeListener() == this) pm->setChangeListener(nullptr);
        engine->shutdown();
        engine.reset();
    }
}

// Three steps whose order matters: fetch the host's extensions, start the engine and attach to it,
// then read the preferences that shape parameter names and remote pages.
bool AM_CLAP_Plugin::init()
{
    // An extension the host lacks comes back as null and stays null in hostExt, so each use has to
    // test the pointer first. Several uses also test the function inside, because a host may offer
    // a table with empty slots.
    if (host && host->get_extension)
    {
        hostExt.log = static_cast<const clap_host_log_t*>(host->get_extension(host, CLAP_EXT_LOG));
        hostExt.threadCheck =
            static_cast<const clap_host_thread_check_t*>(host->get_extension(host, CLAP_EXT_THREAD_CHECK));
        hostExt.threadPool =
            static_cast<const clap_host_thread_pool_t*>(host->get_extension(host, CLAP_EXT_THREAD_POOL));
        hostExt.timerSupport =
            static_cast<const clap_host_timer_support_t*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
        hostExt.params = static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));
        hostExt.state = static_cast<const clap_host_state_t*>(host->get_extension(host, CLAP_EXT_STATE));
        hostExt.latency =
            static_cast<const clap_host_latency_t*>(host->get_extension(host, CLAP_EXT_LATENCY));
        hostExt.voiceInfo =
            static_cast<const clap_host_voice_info_t*>(host->get_extension(host, CLAP_EXT_VOICE_INFO));
        hostExt.presetLoad =
            static_cast<const clap_host_preset_load_t*>(host->get_extension(host, CLAP_EXT_PRESET_LOAD));
        hostExt.gui = static_cast<const clap_host_gui_t*>(host->get_extension(host, CLAP_EXT_GUI));
        hostExt.posixFd =
            static_cast<const clap_host_posix_fd_support_t*>(host->get_extension(host, CLAP_EXT_POSIX_FD_SUPPORT));
        hostExt.paramHovered =
            static_cast<const clap_host_param_hovered_t*>(host->get_extension(host, CLAP_EXT_PARAM_HOVERED));
        // The older id is tried only when the current one gave nothing, so a host that knows both
        // is used through the current one.
        if (!hostExt.presetLoad)
            hostExt.presetLoad = static_cast<const clap_host_preset_load_t*>(
                host->get_extension(host, CLAP_EXT_PRESET_LOAD_COMPAT));
    }
    mainThread = std::this_thread::get_id();

    // Both the table and its function are needed. A host with the table alone is reported and then
    // treated like one without a pool.
    threadPoolInUse = hostExt.threadPool && hostExt.threadPool->request_exec;
    if (hostExt.threadPool && !hostExt.threadPool->request_exec)
        reportToHost("clap_host_thread_pool is partially implemented");
    AM_STD::logPrintf("CLAP host supports thread pool: %s", threadPoolInUse ? "yes" : "no");
    // The lambda keeps a bare this pointer. That holds because this object owns the engine and
    // destroys it in its own destructor. It is installed before engage(), so the engine has the
    // pool from its start.
    if (threadPoolInUse)
        engine->threadPoolRequest = [this](std::uint32_t taskCount)
        { return requestThreadPoolExec(taskCount); };

    // The listener is attached after engage(), so parameter changes made while the engine starts
    // up are not reported to this object.
    engine->engage();
    if (AM_ParaMan* pm = engine->getParaMan()) pm->setChangeListener(this);

    if (const AM_ParamInfo* file = engine->findParameter("PCore", "PFile"))
    {
        // Only the two placeholder names, matched whole and with case, are replaced by
        // "initialize". A null name or any other file name is kept.
        const char* name = static_cast<const char*>(engine->getParameterValueComplex(file->ParamID));
        if (name && (std::strcmp(name, "default.kpz") == 0 || std::strcmp(name, "...") == 0))
            engine->setParameterValueComplex(file->ParamID, "initialize", 0);
    }
    // Zero is real time, the same value renderSetMode() sends for CLAP_RENDER_REALTIME.
    engine->setRenderMode(0);
    // Set after the parameter write above, so that write does not travel through this callback.
    // Both callbacks get this object as their context.
    engine->setHostCallback(audioManHostCallback, this);
    engine->setIdleCallback(pumpMainThread, this);
    AM_STD::logPrintf("AM_CLAP_Plugin::init with latency of %d samples",
                      static_cast<int>(engine->getProcessDescription()->latency));
    initTick = tickCountMs();

    // A preference that exists wins, and any non-zero number means true. When it is missing, the
    // last argument decides: without "ShortModuleName" the flag becomes false, while without
    // "ClapRemotePages" remotePagesOffered keeps the value it had.
    auto flag = [this](const char* name, bool& out, bool keepWhenMissing)
    {
        const AudioPrefEnum* pref = engine->getPreference(name);
        if (pref)
            out = pref->number != 0;
        else if (!keepWhenMissing)
            out = false;
    };
    flag("PrefixParamNamesWithModule", prefixWithModule, false);
    flag("ShortModuleName", shortModuleNames, false);
    flag("ClapRemotePages", remotePagesOffered, true);
    return true;
}

// Carries out the activation. The two frame limits are unnamed because nothing here needs them;
// the glue has already checked them together with the rate.
bool AM_CLAP_Plugin::setSampleRate(double sampleRate, std::uint32_t, std::uint32_t)
{
    if (!engine)
    {
        report("AM_CLAP_Plugin::setSampleRate failed because AudioMan is NULL");
        return true;
    }
    if (AM_ProcessRecord* r = engine->getProcessRecord())
    {
        // Narrowed to float, which holds whole rates exactly up to 16777216, far above usual audio
        // rates.
        r->sampleRate = static_cast<float>(sampleRate);
        engine->requestReset();
        // An activation starts anew: voices held across a deactivation do not sound on.
        engine->requestSilentStart();
    }
    else
        report("AM_CLAP_Plugin::setSampleRate failed because globals is NULL");

    // Both functions are required: a timer that could be registered but not removed would go on
    // firing after deactivation.
    const bool timerWhole = hostExt.timerSupport && hostExt.timerSupport->register_timer &&
                            hostExt.timerSupport->unregister_timer;
    // If the host refuses, timerRegistered stays false and the frame-counted callback below takes
    // over. The next activation tries again.
    if (timerWhole && !timerRegistered)
        timerRegistered = hostExt.timerSupport->register_timer(host, kTimerPeriodMs, &timerId);
    // An extension without its functions is the host's fault and said once; no extension
    // at all is a host's choice, and the main-thread callback stands in quietly.
    if (hostExt.timerSupport && !timerWhole && !timerPartialReported)
    {
        timerPartialReported = true;
        reportToHost("clap_timer_support is partially implemented");
    }
    // The timer period expressed in audio frames: at 48000 Hz each millisecond of kTimerPeriodMs
    // is worth 48 frames.
    const auto period = static_cast<std::uint32_t>(sampleRate * kTimerPeriodMs / 1000.0);
    // Zero is stored when the host timer does the work. Without the timer the period is raised to
    // at least 1, so that a fraction cut down to 0 cannot be mistaken for that case. Relaxed order
    // is enough because the number stands alone and publishes no other data.
    callbackPeriodFrames.store(timerRegistered ? 0 : std::max<std::uint32_t>(period, 1),
                               std::memory_order_relaxed);

    // A latency change that was held back is announced now, as CLAP ties that call to activation.
    // The flag is cleared only once the host has been told, so a host without the function keeps
    // it pending and is reported again at the next activation.
    if (latencyRestart && hostExt.latency)
    {
        if (hostExt.latency->changed)
        {
            hostExt.latency->changed(host);
            latencyRestart = false;
        }
        else
            reportToHost("clap_host_latency is partially implemented");
    }
    return true;
}

void AM_CLAP_Plugin::deactivate()
{
    // Repeats what stop_processing says, for hosts that skip that call.
    if (engine) engine->hostBlocksStopped();
    if (timerRegistered)
    {
        if (hostExt.timerSupport && hostExt.timerSupport->unregister_timer)
            hostExt.timerSupport->unregister_timer(host, timerId);
        // Clearing the flag lets the next activation register a new timer, and it keeps the
        // destructor from unregistering this one a second time.
        timerRegistered = false;
        timerId = CLAP_INVALID_ID;
    }
}

void AM_CLAP_Plugin::reset()
{
    if (!engine)
    {
        report("AM_CLAP_Plugin::reset failed because AudioMan is NULL");
        return;
    }
    engine->requestReset();
    // A reset kills every voice and clears every tail, and the host hears of the notes ended.
    engine->requestSilentStart();
}

bool AM_CLAP_Plugin::renderSetMode(std::int32_t mode)
{
    if (!engine) return false;
    // An unknown mode is refused and the engine keeps the mode it had.
    if (mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE)
    {
        engine->setRenderMode(mode == CLAP_RENDER_OFFLINE ? 1 : 0);
        return true;
    }
    return false;
}

std::uint32_t AM_CLAP_Plugin::latencyGet()
{
    if (!engine) return 0;
    const std::int32_t latency = engine->getProcessDescription()->latency;
    // A negative latency is reported as 0; cast directly, -1 would reach the host as 4294967295
    // samples.
    return latency > 0 ? static_cast<std::uint32_t>(latency) : 0;
}

// Called by the engine through the lambda set in init(). CLAP allows the request on the audio
// thread only, so any other thread gets false and no task is run. With a taskCount of 4 the host
// calls threadPoolExec() with 0 to 3 and returns from request_exec once all four are done.
bool AM_CLAP_Plugin::requestThreadPoolExec(std::uint32_t taskCount)
{
    if (!threadPoolInUse || !onAudioThread()) return false;
    return hostExt.threadPool->request_exec(host, taskCount);
}

// Runs on the host's pool threads, possibly several indices at once, so the task must not assume
// an order or the audio thread. With no task set the call does nothing.
void AM_CLAP_Plugin::threadPoolExec(std::uint32_t taskIndex)
{
    if (engine && engine->threadPoolTask) engine->threadPoolTask(taskIndex);
}

void AM_CLAP_Plugin::onTimer(clap_id id)
{
    if (!engine) return;
    // The editor's timer and the engine's arrive through the same host callback and are told apart
    // by id. The early return keeps an editor tick from also pumping the engine; any other id
    // counts as the engine's timer.
    if (editorTimerRegistered && id == editorTimerId)
    {
        if (hostedEditor) hostedEditor->tick();
        return;
    }
    // Without an editor nothing else drives the engine's 50 ms timer or drains the
    // main-thread ring, so the host timer runs both always.
    AM_EngineTimer::pump();
    pumpMainThread(this);
}

// With a host timer registered and no tick requested, neither branch is taken and only the
// main-thread ring is drained, so the engine's timer is not driven from two places.
void AM_CLAP_Plugin::onMainThreadCallback()
{
    // A tick the audio thread asked for (an offline host's first block) runs at once, the
    // host's timer or not; without a host timer the callback drives the engine's timer too.
    if (engine && engine->takeMainThreadTickRequest())
        engine->timerTick(true);
    else if (engine && !timerRegistered)
        AM_EngineTimer::pump();
    pumpMainThread(this);
}

// While this is false, getExtension() answers the voice-info id with null and the voiceInfoExt
// table is never handed out.
bool AM_CLAP_Plugin::offersVoiceInfo() const
{
    return false;
}

const void* AM_CLAP_Plugin::getExtension(const char* id)
{
    using G = AM_CLAP_PluginGlue;
    struct Entry
    {
        const char* id;
        const void* table;
    };
    // The array lives on the stack and is rebuilt on each call, but it holds only pointers to the
    // static tables, so what is returned outlives it. An id and its compatibility id share one
    // table, as both CLAP_EXT_SURROUND names do.
    const Entry entries[] = {
        {CLAP_EXT_LATENCY, &G::latency},
        {CLAP_EXT_RENDER, &G::render},
        {CLAP_EXT_THREAD_POOL, &G::threadPool},
        {CLAP_EXT_STATE, &G::state},
        {CLAP_EXT_PRESET_LOAD, &G::presetLoadExt},
        {CLAP_EXT_PRESET_LOAD_COMPAT, &G::presetLoadExt},
        {CLAP_EXT_AUDIO_PORTS, &G::audioPorts},
        {CLAP_EXT_AUDIO_PORTS_CONFIG, &G::audioPortsConfig},
        {CLAP_EXT_CONFIGURABLE_AUDIO_PORTS, &G::configurable},
        {CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT, &G::configurable},
        {CLAP_EXT_SURROUND, &G::surround},
        {CLAP_EXT_SURROUND_COMPAT, &G::surround},
        {CLAP_EXT_NOTE_PORTS, &G::notePorts},
        {CLAP_EXT_PARAMS, &G::params},
        {CLAP_EXT_TIMER_SUPPORT, &G::timer},
        {CLAP_EXT_POSIX_FD_SUPPORT, &G::posixFd},
        {CLAP_EXT_GUI, &G::gui},
    };
    for (const Entry& e : entries)
        if (std::strcmp(id, e.id) == 0) return e.table;
    // Kept out of the array because the answer varies: with the preference off, the host sees a
    // plug-in without remote pages.
    if (remotePagesOffered && (std::strcmp(id, CLAP_EXT_REMOTE_CONTROLS) == 0 ||
                               std::strcmp(id, CLAP_EXT_REMOTE_CONTROLS_COMPAT) == 0))
        return &G::remoteControls;
    if (offersVoiceInfo() && std::strcmp(id, CLAP_EXT_VOICE_INFO) == 0) return &G::voiceInfoExt;
    // Gain-adjustment metering needs a gain-reduction source; this product's engine has none.
    return nullptr;
}

// Writes to the library's own log and, where possible, to the host's. hostExt.log is null until
// init() has fetched it, so a violation before that, such as an activate without init, appears in
// our log alone. CLAP lets the host's log be called from any thread, so that line needs no thread
// test.
void AM_CLAP_Plugin::logHook(const char* message)
{
    // The debug log takes a lock and writes files; the audio thread posts to the
    // engine's real-time log instead, which the engine timer hands on.
    if (onAudioThread())
        AM_RealtimeLog::post("[CLAP] %s", message);
    else
        AM_STD::logPrintf("[CLAP] %s", message);
    // Without the host's log the line is in our log only: the console is the host's.
    if (hostExt.log && hostExt.log->log) hostExt.log->log(host, CLAP_LOG_HOST_MISBEHAVING, message);
}

// For failures inside the plug-in; they take the same two routes as the host's violations.
void AM_CLAP_Plugin::report(const char* message)
{
    logHook(message);
}

// Goes to the host's log alone and leaves no line in ours; without that extension the message is
// dropped.
void AM_CLAP_Plugin::reportToHost(const char* message)
{
    if (hostExt.log && hostExt.log->log) hostExt.log->log(host, CLAP_LOG_HOST_MISBEHAVING, message);
}
