/*
 * Runs a CLAP plug-in library in-process and records what passes between it and the host. The
 * order of use is library, then Host, then Instance, torn down in reverse, because a plug-in's
 * code lives in the library and its calls land in the Host. The host's extension callbacks are
 * static functions that find their Host through host_data, so each one updates public fields a
 * caller can read afterwards. Each processed block feeds an EventList in and collects samples and
 * output events in the Instance. The free functions at the end store, reload and compare those
 * renders and saved states.
 */
#include "tools/clap_host/ClapTestHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "tools/clap_host/ClapAllocationProbe.h"

namespace clap_test_host
{

// --- library -------------------------------------------------------------------------------

PluginLibrary::PluginLibrary(const std::string& path)
{
    // RTLD_NOW resolves every function symbol here, so a library with a missing one fails at load
    // with a message rather than in the middle of a later call. RTLD_LOCAL keeps its symbols from
    // being used to resolve libraries loaded after it.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* e = dlerror();
        errorText = e ? e : "dlopen failed";
        return;
    }
    // clap_entry is an exported structure, not a function, so the address dlsym returns is used
    // directly as the entry.
    entry = static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry"));
    if (!entry)
    {
        errorText = "no clap_entry symbol";
        return;
    }
    if (!clap_version_is_compatible(entry->clap_version))
    {
        errorText = "incompatible CLAP version";
        // Clearing the entry makes ok() false, makes factory() answer null and keeps the
        // destructor from calling deinit. The handle stays set, so the library is still closed.
        entry = nullptr;
        return;
    }
    // The result is kept because deinit may only follow an init that succeeded. factory() tests
    // the entry alone, so callers check ok() before they ask for one.
    initialised = entry->init(path.c_str());
    if (!initialised) errorText = "clap_entry.init failed";
}

// The handle stays null on this path, so destruction runs deinit but closes nothing. The entry is
// called straight away and must not be null.
PluginLibrary::PluginLibrary(const clap_plugin_entry_t* e, const std::string& path) : entry(e)
{
    initialised = entry->init(path.c_str());
    if (!initialised) errorText = "clap_entry.init failed";
}

PluginLibrary::~PluginLibrary()
{
    // deinit is code inside the library, so it has to run before dlclose unmaps it. For the same
    // reason every Instance must be gone by now.
    if (entry && initialised) entry->deinit();
    if (handle) dlclose(handle);
}

const void* PluginLibrary::factory(const char* id) const
{
    return entry ? entry->get_factory(id) : nullptr;
}

const clap_plugin_factory_t* PluginLibrary::pluginFactory() const
{
    return static_cast<const clap_plugin_factory_t*>(factory(CLAP_PLUGIN_FACTORY_ID));
}

// --- events --------------------------------------------------------------------------------

EventList::EventList()
{
    // The table carries this object's address, so what input() returns is usable only while the
    // list stays alive and in place.
    inputTable.ctx = this;
    inputTable.size = [](const clap_input_events_t* l)
    { return static_cast<const EventList*>(l->ctx)->size(); };
    inputTable.get = [](const clap_input_events_t* l, std::uint32_t i)
    { return static_cast<const EventList*>(l->ctx)->get(i); };
}

void EventList::add(const clap_event_header_t& event)
{
    // Rounds the size up to whole 8-byte words, so that each event starts on an 8-byte boundary:
    // 40 bytes take 47 / 8 = 5 words, 21 bytes take 28 / 8 = 3.
    const std::size_t words = (event.size + 7) / 8;
    // The old length is the new event's first word, so it is noted before the resize. Offsets are
    // kept instead of pointers because growing may move the storage, which also means a pointer
    // from get() does not survive the next add().
    offsets.push_back(storage.size());
    storage.resize(storage.size() + words);
    // Copies event.size bytes from the header's address. The header must therefore be the first
    // member of a complete event, and its size must be that of the whole event, not of the header.
    std::memcpy(storage.data() + offsets.back(), &event, event.size);
}

const clap_event_header_t* EventList::get(std::uint32_t i) const
{
    return i < offsets.size() ? reinterpret_cast<const clap_event_header_t*>(storage.data() + offsets[i])
                              : nullptr;
}

namespace
{
clap_event_header_t header(std::uint32_t size, std::uint32_t time, std::uint16_t type)
{
    return {size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}
} // namespace

void EventList::noteOn(std::uint32_t time, std::int16_t key, double velocity, std::int16_t channel,
                       std::int32_t noteId)
{
    // sizeof e is allowed within e's own initialiser because it is not evaluated. The same pattern
    // in the methods below gives add() the full size to copy.
    clap_event_note_t e{header(sizeof e, time, CLAP_EVENT_NOTE_ON), noteId, 0, channel, key, velocity};
    add(e.header);
}

void EventList::noteOff(std::uint32_t time, std::int16_t key, std::int16_t channel, std::int32_t noteId)
{
    clap_event_note_t e{header(sizeof e, time, CLAP_EVENT_NOTE_OFF), noteId, 0, channel, key, 0.0};
    add(e.header);
}

void EventList::paramValue(std::uint32_t time, clap_id id, double value)
{
    // In CLAP, -1 for note, port, channel and key matches all of them, so the value applies to the
    // whole plug-in. The null cookie leaves the plug-in to find the parameter by its id.
    clap_event_param_value_t e{
        header(sizeof e, time, CLAP_EVENT_PARAM_VALUE), id, nullptr, -1, -1, -1, -1, value};
    add(e.header);
}

void EventList::paramMod(std::uint32_t time, clap_id id, double amount, std::int16_t key,
                         std::int16_t channel)
{
    // With the default key and channel of -1 the modulation is global; giving both narrows it to
    // the notes on that key and channel. The amount is an offset to the parameter's value, not a
    // new value.
    clap_event_param_mod_t e{
        header(sizeof e, time, CLAP_EVENT_PARAM_MOD), id, nullptr, -1, -1, channel, key, amount};
    add(e.header);
}

void EventList::noteExpression(std::uint32_t time, std::int32_t expression, std::int16_t key, double value,
                               std::int16_t channel)
{
    clap_event_note_expression_t e{
        header(sizeof e, time, CLAP_EVENT_NOTE_EXPRESSION), expression, -1, 0, channel, key, value};
    add(e.header);
}

void EventList::midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    clap_event_midi_t e{header(sizeof e, time, CLAP_EVENT_MIDI), 0, {status, data1, data2}};
    add(e.header);
}

void EventList::transport(std::uint32_t time, const clap_event_transport_t& t)
{
    clap_event_transport_t e = t;
    // Replaces whatever header the caller's structure had, so only the transport fields of `t`
    // need filling in.
    e.header = header(sizeof e, time, CLAP_EVENT_TRANSPORT);
    add(e.header);
}

// --- host ------------------------------------------------------------------------------------

Host::Host(std::string name, clap_version_t version) : nameText(std::move(name))
{
    host.clap_version = version;
    // self() turns this pointer back into the Host in every callback, and the name below points
    // into a member string. Both need the object to stay at one address.
    host.host_data = this;
    host.name = nameText.c_str();
    host.vendor = "ostra";
    host.url = "";
    host.version = "1.0";
    host.get_extension = getExtension;
    host.request_restart = [](const clap_host_t* h) { ++self(h)->restartRequests; };
    // Nothing is woken here: blocks run only when the caller invokes Instance::process().
    host.request_process = [](const clap_host_t*) {};
    // Only counts the request. The plug-in's on_main_thread runs when the caller invokes
    // Instance::onMainThread().
    host.request_callback = [](const clap_host_t* h) { ++self(h)->callbackRequests; };
    // Whichever thread constructs the Host counts as the main thread in all later checks.
    mainThread = std::this_thread::get_id();
}

void Host::onThread(const clap_host_t* h, const char* function, bool right)
{
    if (right) return;
    Host* s = self(h);
    const char* none = nullptr;
    // The exchange succeeds only while the stored name is still null, so later offenders leave the
    // first one in place. The name is set before the count goes up, so a report that reads a count
    // above zero finds a name too. The calling extension function carries on with its work either
    // way.
    s->firstWrongThreadCall.compare_exchange_strong(none, function);
    s->wrongThreadCalls.fetch_add(1);
}

void Host::mainThreadOnly(const clap_host_t* h, const char* function)
{
    onThread(h, function, std::this_thread::get_id() == self(h)->mainThread);
}

std::string Host::wrongThreadReport() const
{
    const int n = wrongThreadCalls.load();
    if (n == 0) return {};
    const char* first = firstWrongThreadCall.load();
    return std::to_string(n) + " host calls on the wrong thread, the first " + (first ? first : "?");
}

bool Host::hasLog(const std::string& fragment) const
{
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const auto& l) { return l.second.find(fragment) != std::string::npos; });
}

const void* Host::getExtension(const clap_host_t* h, const char* id)
{
    Host* s = self(h);
    // The extension tables are static and shared by all Hosts, so the pointers handed out stay
    // valid. Their lambdas capture nothing, as C function pointers require, and reach the right
    // Host through their argument.
    static const clap_host_log_t log{[](const clap_host_t* hh, clap_log_severity sev, const char* msg)
                                     { self(hh)->logLines.emplace_back(sev, msg ? msg : ""); }};
    // Until startProcessing() sets audioThread it holds the id of no thread, so the audio check
    // answers false everywhere. When one thread does both jobs, both checks answer true.
    static const clap_host_thread_check_t threadCheck{
        [](const clap_host_t* hh) { return std::this_thread::get_id() == self(hh)->mainThread; },
        [](const clap_host_t* hh) { return std::this_thread::get_id() == self(hh)->audioThread; }};
    static const clap_host_timer_support_t timer{
        [](const clap_host_t* hh, std::uint32_t period, clap_id* out)
        {
            mainThreadOnly(hh, "timer_support.register_timer");
            Host* hs = self(hh);
            *out = hs->nextTimer++;
            hs->timers.push_back({*out, period});
            return true;
        },
        [](const clap_host_t* hh, clap_id timerId)
        {
            mainThreadOnly(hh, "timer_support.unregister_timer");
            auto& t = self(hh)->timers;
            auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.id == timerId; });
            // An id that was not registered, or was already removed, gets false and leaves the
            // list unchanged.
            if (it == t.end()) return false;
            t.erase(it);
            return true;
        }};
    static const clap_host_params_t params{
        [](const clap_host_t* hh, clap_param_rescan_flags f)
        {
            mainThreadOnly(hh, "params.rescan");
            // The bits are tested separately, so one call carrying both flags raises both
            // counters.
            if (f & CLAP_PARAM_RESCAN_VALUES) ++self(hh)->rescanValues;
            if (f & CLAP_PARAM_RESCAN_TEXT) ++self(hh)->rescanTexts;
        },
        [](const clap_host_t* hh, clap_id, clap_param_clear_flags) { mainThreadOnly(hh, "params.clear"); },
        [](const clap_host_t* hh)
        {
            Host* hs = self(hh);
            // A host that processes on its main thread flushes there.
            onThread(hh, "params.request_flush",
                     std::this_thread::get_id() != hs->audioThread || hs->audioThread == hs->mainThread);
            ++hs->flushRequests;
            // Runs inside the plug-in's own request_flush call, on its thread, after the count has
            // been raised. A callback that flushes at once therefore re-enters the plug-in.
            if (hs->onFlushRequest) hs->onFlushRequest();
        }};
    static const clap_host_gui_t gui{
        [](const clap_host_t*) {},
        [](const clap_host_t* hh, std::uint32_t w, std::uint32_t hgt)
        {
            // The size is recorded whether or not the request is then accepted, so refused
            // requests can be checked as well.
            self(hh)->resizeRequests.emplace_back(w, hgt);
            return self(hh)->acceptResize;
        },
        [](const clap_host_t*) { return true; }, [](const clap_host_t*) { return true; },
        [](const clap_host_t*, bool) {}};
    static const clap_host_posix_fd_support_t posixFd{
        [](const clap_host_t* hh, int fd, clap_posix_fd_flags_t flags)
        {
            mainThreadOnly(hh, "posix_fd_support.register_fd");
            self(hh)->fds.push_back({fd, flags});
            return true;
        },
        [](const clap_host_t* hh, int fd, clap_posix_fd_flags_t flags)
        {
            mainThreadOnly(hh, "posix_fd_support.modify_fd");
            for (Fd& f : self(hh)->fds)
                if (f.fd == fd) f.flags = flags;
            return true;
        },
        [](const clap_host_t* hh, int fd)
        {
            mainThreadOnly(hh, "posix_fd_support.unregister_fd");
            auto& f = self(hh)->fds;
            // Removes every entry for this descriptor; comparing sizes then tells whether there
            // was one.
            const auto before = f.size();
            f.erase(std::remove_if(f.begin(), f.end(), [&](const Fd& x) { return x.fd == fd; }), f.end());
            return f.size() != before;
        }};
    static const clap_host_param_hovered_t paramHovered{[](const clap_host_t* hh, clap_id id)
                                                        {
                                                            mainThreadOnly(hh, "param_hovered.hovered");
                                                            self(hh)->hoveredParams.push_back(id);
                                                        }};
    static const clap_host_state_t state{[](const clap_host_t* hh)
                                         {
                                             mainThreadOnly(hh, "state.mark_dirty");
                                             ++self(hh)->markedDirty;
                                         }};
    static const clap_host_latency_t latency{[](const clap_host_t* hh)
                                             {
                                                 mainThreadOnly(hh, "latency.changed");
                                                 ++self(hh)->latencyChanged;
                                             }};
    static const clap_host_preset_load_t presetLoad{
        [](const clap_host_t* hh, std::uint32_t, const char* location, const char*, std::int32_t, const char*)
        {
            mainThreadOnly(hh, "preset_load.on_error");
            // A null location is kept as an empty string, so each call still leaves one entry.
            self(hh)->presetErrors.emplace_back(location ? location : "");
        },
        [](const clap_host_t* hh, std::uint32_t, const char* location, const char*)
        {
            mainThreadOnly(hh, "preset_load.loaded");
            self(hh)->presetsLoaded.emplace_back(location ? location : "");
        }};
    static const clap_host_voice_info_t voiceInfo{[](const clap_host_t* hh)
                                                  {
                                                      mainThreadOnly(hh, "voice_info.changed");
                                                      ++self(hh)->voiceInfoChanged;
                                                  }};
    static const clap_host_thread_pool_t threadPool{
        [](const clap_host_t* hh, std::uint32_t taskCount)
        {
            Host* hs = self(hh);
            onThread(hh, "thread_pool.request_exec", std::this_thread::get_id() == hs->audioThread);
            // Counted before the plug-in is looked up, so requests answered with false are
            // included.
            ++hs->threadPoolRequests;
            const clap_plugin_t* p = hs->threadPoolPlugin;
            const auto* pool = p ? static_cast<const clap_plugin_thread_pool_t*>(p->get_extension(p, CLAP_EXT_THREAD_POOL))
                                 : nullptr;
            // False tells the plug-in that no task has run, so it has to do the work itself.
            if (!pool) return false;
            // request_exec may return only when all tasks are done, which running them in this
            // loop ensures. With a count of zero nothing runs and the answer is true.
            for (std::uint32_t i = 0; i < taskCount; ++i)
                pool->exec(p, i);
            return true;
        }};

    // Identifiers are compared as text, since the plug-in's string has its own address. An
    // extension whose flag is off falls through to null, as on a host that lacks it. The flags are
    // read at each query, so set them before the plug-in asks.
    if (s->offerLog && std::strcmp(id, CLAP_EXT_LOG) == 0) return &log;
    if (s->offerThreadPool && std::strcmp(id, CLAP_EXT_THREAD_POOL) == 0) return &threadPool;
    if (s->offerThreadCheck && std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &threadCheck;
    if (s->offerTimer && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timer;
    if (s->offerParams && std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
    if (s->offerState && std::strcmp(id, CLAP_EXT_STATE) == 0) return &state;
    if (s->offerLatency && std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &latency;
    if (s->offerVoiceInfo && std::strcmp(id, CLAP_EXT_VOICE_INFO) == 0) return &voiceInfo;
    if (s->offerPresetLoad && std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return &presetLoad;
    if (s->offerGui && std::strcmp(id, CLAP_EXT_GUI) == 0) return &gui;
    if (s->offerPosixFd && std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &posixFd;
    if (s->offerParamHovered && std::strcmp(id, CLAP_EXT_PARAM_HOVERED) == 0) return &paramHovered;
    return nullptr;
}

// --- instance --------------------------------------------------------------------------------

Instance::Instance(PluginLibrary& library, Host& h, const char* pluginId) : host(h)
{
    const clap_plugin_factory_t* f = library.pluginFactory();
    // Without a factory, or when creation fails, plugin stays null. Check created() before using
    // the other methods, which call through it directly.
    if (f) plugin = f->create_plugin(f, host.clapHost(), pluginId);
    host.threadPoolPlugin = plugin;
}

Instance::~Instance()
{
    // A later Instance on the same Host may have taken over this pointer, so it is cleared only if
    // it is still ours.
    if (host.threadPoolPlugin == plugin) host.threadPoolPlugin = nullptr;
    if (!plugin) return;
    // CLAP asks for this order: stop processing, deactivate, destroy. The two flags skip steps the
    // caller has already done or that never succeeded.
    if (processing) stopProcessing();
    if (active) deactivate();
    plugin->destroy(plugin);
}

bool Instance::init()
{
    return plugin->init(plugin);
}

bool Instance::activate(double rate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    active = plugin->activate(plugin, rate, minFrames, maxFrames);
    // Sizing the buffers for the largest block here means that process() need not allocate them
    // for blocks up to maxFrames.
    if (active)
        for (auto& b : buffers)
            b.assign(maxFrames, 0.0f);
    return active;
}

void Instance::deactivate()
{
    plugin->deactivate(plugin);
    active = false;
}

bool Instance::startProcessing()
{
    // Set before start_processing, because the plug-in may already ask the thread check from
    // within it. The calling thread becomes the audio thread, so process() belongs on the same
    // one.
    host.audioThread = std::this_thread::get_id();
    processing = plugin->start_processing(plugin);
    return processing;
}

void Instance::stopProcessing()
{
    plugin->stop_processing(plugin);
    processing = false;
}

clap_process_status Instance::process(std::uint32_t frames, const EventList* events,
                                      const clap_event_transport_t* transport)
{
    // Stands in when no events are given, because the plug-in must receive a valid event list and
    // not null.
    static const EventList kEmpty;
    for (std::uint32_t c = 0; c < outputChannels && c < 16; ++c)
    {
        // Grows only for a block larger than the buffer. The frames in use are then zeroed, so a
        // channel the plug-in leaves unwritten reads as silence and not as the previous block.
        if (buffers[c].size() < frames) buffers[c].assign(frames, 0.0f);
        std::fill(buffers[c].begin(), buffers[c].begin() + frames, 0.0f);
        channelPointers[c] = buffers[c].data();
    }
    clap_audio_buffer_t out{};
    out.data32 = channelPointers;
    out.channel_count = outputChannels;
    clap_output_events_t outEvents{};
    outEvents.ctx = this;
    outEvents.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e)
    {
        const NotCounted hostSide;
        auto* s = static_cast<Instance*>(l->ctx);
        OutputEvent o;
        o.header = *e;
        // The event belongs to the plug-in and may vanish once this call returns, so all e->size
        // bytes are copied, including the part after the header that as() reads.
        o.bytes.assign(reinterpret_cast<const std::uint8_t*>(e),
                       reinterpret_cast<const std::uint8_t*>(e) + e->size);
        s->outputEvents.push_back(std::move(o));
        return true;
    };
    clap_process_t p{};
    p.steady_time = steadyTime;
    p.frames_count = frames;
    p.transport = transport;
    p.audio_outputs = &out;
    p.audio_outputs_count = 1;
    p.in_events = (events ? events : &kEmpty)->input();
    p.out_events = &outEvents;
    const clap_process_status status = plugin->process(plugin, &p);
    // Advanced after the call, so blocks of 256 frames see times 0, 256 and 512. Reactivating does
    // not reset it.
    steadyTime += frames;
    // Samples are appended whatever status the plug-in returned. With a single output channel
    // `right` gets nothing, and writeWav(), which takes the shorter side, would then write no
    // frames.
    left.insert(left.end(), buffers[0].begin(), buffers[0].begin() + frames);
    if (outputChannels > 1) right.insert(right.end(), buffers[1].begin(), buffers[1].begin() + frames);
    return status;
}

bool Instance::saveState(std::vector<std::uint8_t>& out, std::int64_t maxPerWrite)
{
    struct Ctx
    {
        std::vector<std::uint8_t>* out;
        std::int64_t max;
    } ctx{&out, maxPerWrite};
    clap_ostream_t s{&ctx,
                     [](const clap_ostream_t* st, const void* b, std::uint64_t n) -> std::int64_t
                     {
                         auto* c = static_cast<Ctx*>(st->ctx);
                         // A positive limit makes the stream accept less than offered, which tests
                         // that the plug-in loops. With a limit of 4096, 10000 bytes go through as
                         // 4096, 4096 and 1808. Zero or less means no limit.
                         const std::uint64_t take =
                             c->max > 0 ? std::min<std::uint64_t>(n, static_cast<std::uint64_t>(c->max)) : n;
                         const auto* bytes = static_cast<const std::uint8_t*>(b);
                         // Appends, so `out` should be empty beforehand if it is to hold this
                         // state alone.
                         c->out->insert(c->out->end(), bytes, bytes + take);
                         return static_cast<std::int64_t>(take);
                     }};
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    return state && state->save(plugin, &s);
}

bool Instance::loadState(const std::vector<std::uint8_t>& in, std::int64_t maxPerRead)
{
    struct Ctx
    {
        const std::vector<std::uint8_t>* in;
        std::size_t at;
        std::int64_t max;
    } ctx{&in, 0, maxPerRead};
    clap_istream_t s{&ctx,
                     [](const clap_istream_t* st, void* b, std::uint64_t n) -> std::int64_t
                     {
                         auto* c = static_cast<Ctx*>(st->ctx);
                         const std::uint64_t left = c->in->size() - c->at;
                         std::uint64_t take = std::min(n, left);
                         if (c->max > 0)
                             take = std::min<std::uint64_t>(take, static_cast<std::uint64_t>(c->max));
                         // Zero marks the end of the stream. With the default limit a 10000-byte
                         // state reads as 4096, 4096, 1808 and then 0.
                         if (take == 0) return 0;
                         std::memcpy(b, c->in->data() + c->at, take);
                         c->at += take;
                         return static_cast<std::int64_t>(take);
                     }};
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    return state && state->load(plugin, &s);
}

void Instance::runTimers()
{
    const auto* t = extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    if (!t) return;
    // Works on a copy because on_timer may register or unregister timers, which would invalidate
    // an iteration over the host's list. Each timer fires once per call, whatever its period.
    const std::vector<Host::Timer> timers = host.timers;
    for (const Host::Timer& timer : timers)
        t->on_timer(plugin, timer.id);
}

void Instance::onMainThread()
{
    plugin->on_main_thread(plugin);
}

// --- helpers ---------------------------------------------------------------------------------

bool writeWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
              std::uint32_t sampleRate)
{
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    // Frames beyond the shorter channel are dropped.
    const std::uint32_t frames = static_cast<std::uint32_t>(std::min(left.size(), right.size()));
    const std::uint32_t dataBytes = frames * 2 * 4;
    // Writes the machine's own byte order, which matches WAV on little-endian machines.
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // A format other than integer PCM carries the extension size in its format chunk and a
    // fact chunk with the frame count; readers warn about a float file without them.
    f.write("RIFF", 4);
    // Counts everything after this field: WAVE, the format and fact chunks, the data header and
    // the samples. That is 50 + dataBytes, so 100 frames give 850 and a file of 858 bytes.
    u32(4 + (8 + 18) + (8 + 4) + 8 + dataBytes);
    f.write("WAVEfmt ", 8);
    u32(18);
    u16(3); // IEEE float
    u16(2);
    u32(sampleRate);
    // Bytes per second, at 2 channels of 4 bytes a frame: 48000 Hz gives 384000.
    u32(sampleRate * 8);
    u16(8);
    u16(32);
    u16(0); // no extension
    f.write("fact", 4);
    u32(4);
    u32(frames);
    f.write("data", 4);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        f.write(reinterpret_cast<const char*>(&left[i]), 4);
        f.write(reinterpret_cast<const char*>(&right[i]), 4);
    }
    return static_cast<bool>(f);
}

bool readWav(const std::string& path, std::vector<float>& left, std::vector<float>& right,
             std::uint32_t& sampleRate)
{
    std::ifstream f(path, std::ios::binary);
    char riff[12];
    if (!f.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;
    bool formatSeen = false;
    // Walks the chunks until the data chunk is reached. Running out of file first makes the header
    // read fail, which answers false.
    for (;;)
    {
        char id[4];
        std::uint32_t size = 0;
        if (!f.read(id, 4) || !f.read(reinterpret_cast<char*>(&size), 4)) return false;
        if (std::memcmp(id, "fmt ", 4) == 0)
        {
            // The fields read below take 16 bytes, and the check keeps size - 16 from wrapping
            // round.
            if (size < 16) return false;
            std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
            std::uint32_t byteRate = 0;
            f.read(reinterpret_cast<char*>(&format), 2);
            f.read(reinterpret_cast<char*>(&channels), 2);
            f.read(reinterpret_cast<char*>(&sampleRate), 4);
            f.read(reinterpret_cast<char*>(&byteRate), 4);
            f.read(reinterpret_cast<char*>(&blockAlign), 2);
            f.read(reinterpret_cast<char*>(&bits), 2);
            if (!f || format != 3 || channels != 2 || bits != 32) return false;
            // Skips what is left of the chunk, plus the pad byte that follows an odd size. The
            // 18-byte chunk from writeWav() leaves 2 bytes to skip.
            f.seekg(size - 16 + (size & 1u), std::ios::cur);
            formatSeen = true;
        }
        else if (std::memcmp(id, "data", 4) == 0)
        {
            // The layout of the samples is known only from the format chunk, so that one has to
            // come first. Other chunks may stand anywhere before the data.
            if (!formatSeen) return false;
            const std::uint32_t frames = size / 8;
            std::vector<float> interleaved(static_cast<std::size_t>(frames) * 2);
            // A file shorter than its data size fails here, before `left` and `right` are touched.
            // sampleRate may already have been set by then.
            if (!f.read(reinterpret_cast<char*>(interleaved.data()), static_cast<std::streamsize>(frames) * 8))
                return false;
            left.resize(frames);
            right.resize(frames);
            for (std::uint32_t i = 0; i < frames; ++i)
            {
                left[i] = interleaved[2 * i];
                right[i] = interleaved[2 * i + 1];
            }
            return true;
        }
        else
            f.seekg(size + (size & 1u), std::ios::cur);
    }
}

double differenceDb(const std::vector<float>& left, const std::vector<float>& right,
                    const std::vector<float>& referenceLeft, const std::vector<float>& referenceRight)
{
    if (left.size() != referenceLeft.size() || right.size() != referenceRight.size()) return INFINITY;
    double difference = 0.0, reference = 0.0;
    std::size_t n = 0;
    // Both sums run over the same samples, so their ratio equals that of the mean squares, and 10
    // * log10 of it is the RMS ratio in dB. An error of 0.1 against a reference of 1.0 gives 0.01,
    // or -20 dB.
    for (const auto& [x, r] : {std::pair{&left, &referenceLeft}, std::pair{&right, &referenceRight}})
        for (std::size_t i = 0; i < x->size(); ++i, ++n)
        {
            const double d = static_cast<double>((*x)[i]) - (*r)[i];
            difference += d * d;
            reference += static_cast<double>((*r)[i]) * (*r)[i];
        }
    if (n == 0) return -INFINITY;
    // Acts as a reference of 1.0 at every sample: a constant error of 0.001 then gives 1e-6, or
    // -60 dB.
    if (reference == 0.0) reference = static_cast<double>(n);
    if (difference == 0.0) return -INFINITY;
    return 10.0 * std::log10(difference / reference);
}

double zeroCrossingFrequency(const std::vector<float>& s, std::size_t begin, std::size_t end, double rate)
{
    end = std::min(end, s.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    // Starts one past `begin` because each step looks back at the sample before it. A sample of
    // exactly zero counts as the upper side, so a crossing that lands on it is counted once.
    for (std::size_t i = begin + 1; i < end; ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
        {
            // Places the crossing on the straight line between the two samples: -0.25 followed by
            // 0.75 gives -0.25 / -1.0 = 0.25 of a sample after i - 1. The divisor is below zero
            // whenever the condition holds.
            const double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    // One crossing spans no full period, and going on would divide by zero.
    if (crossings < 2) return 0.0;
    // N crossings enclose N - 1 periods: 11 of them over 1000 samples at 48000 Hz give 48000 * 10
    // / 1000 = 480 Hz.
    return rate * (crossings - 1) / (last - first);
}

std::string firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    std::size_t k = 0;
    // Stops at the end of the shorter input, so k is within both sizes. For equal inputs k is
    // their length, and the report shows the same line twice.
    while (k < a.size() && k < b.size() && a[k] == b[k])
        ++k;
    const auto line = [k](const std::vector<std::uint8_t>& s)
    {
        // Widens from k to the newlines on either side. For "ab\ncd" against "ab\ncx", k is 4 and
        // the lines are 'cd' and 'cx'.
        std::size_t from = k, to = k;
        while (from > 0 && s[from - 1] != '\n')
            --from;
        while (to < s.size() && s[to] != '\n')
            ++to;
        return std::string(s.begin() + static_cast<long>(std::min(from, s.size())),
                           s.begin() + static_cast<long>(std::min(to, s.size())));
    };
    return "at byte " + std::to_string(k) + ": '" + line(a) + "' against '" + line(b) + "'";
}

} // namespace clap_test_host
