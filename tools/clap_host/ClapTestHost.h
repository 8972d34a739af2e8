#pragma once

// A small CLAP host written against our own declarations: it loads a plug-in library
// (by dlopen, or from an entry already linked in), creates instances by identifier and
// drives them the way hosts do: init, activate, process blocks with events, save and
// load state. It records what the plug-in tells it (log lines, output events, rescan,
// dirty and restart requests, timers) so callers can check the answers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sdk/clap/clap.h"

namespace clap_test_host
{

// One loaded plug-in library: init on load, deinit (and dlclose) on destruction.
class PluginLibrary
{
public:
    // Loads the file; error() says why when !ok().
    explicit PluginLibrary(const std::string& path);
    // Uses an entry linked into this program; `path` is what init receives.
    PluginLibrary(const clap_plugin_entry_t* entry, const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool ok() const { return entry != nullptr && initialised; }
    const std::string& error() const { return errorText; }
    const clap_plugin_entry_t* getEntry() const { return entry; }
    const clap_plugin_factory_t* pluginFactory() const;
    const void* factory(const char* id) const;

private:
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    bool initialised = false;
    std::string errorText;
};

// A growable list of input events, kept sorted by the caller (events are appended in order).
class EventList
{
public:
    void clear()
    {
        storage.clear();
        offsets.clear();
    }
    void add(const clap_event_header_t& event);
    void noteOn(std::uint32_t time, std::int16_t key, double velocity, std::int16_t channel = 0,
                std::int32_t noteId = -1);
    void noteOff(std::uint32_t time, std::int16_t key, std::int16_t channel = 0, std::int32_t noteId = -1);
    void paramValue(std::uint32_t time, clap_id id, double value);
    void paramMod(std::uint32_t time, clap_id id, double amount, std::int16_t key = -1,
                  std::int16_t channel = -1);
    void noteExpression(std::uint32_t time, std::int32_t expression, std::int16_t key, double value,
                        std::int16_t channel = 0);
    void midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void transport(std::uint32_t time, const clap_event_transport_t& t);
    std::uint32_t size() const { return static_cast<std::uint32_t>(offsets.size()); }
    const clap_event_header_t* get(std::uint32_t i) const;
    const clap_input_events_t* input() const { return &inputTable; }

    EventList();

private:
    std::vector<std::uint64_t> storage; // 8-byte aligned event bytes
    std::vector<std::size_t> offsets;
    clap_input_events_t inputTable{};
};

// Output events the plug-in pushed, copied.
struct OutputEvent
{
    clap_event_header_t header;
    std::vector<std::uint8_t> bytes; // the whole event
    template <class T>
    const T& as() const
    {
        return *reinterpret_cast<const T*>(bytes.data());
    }
};

class Host
{
public:
    explicit Host(std::string name = "SarvoPro test host", clap_version_t version = CLAP_VERSION);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const clap_host_t* clapHost() const { return &host; }

    // Which host extensions are offered (all by default).
    bool offerLog = true, offerThreadCheck = true, offerTimer = true, offerParams = true, offerState = true,
         offerLatency = true, offerVoiceInfo = true, offerPresetLoad = true, offerThreadPool = true,
         offerGui = true, offerPosixFd = true, offerParamHovered = true;
    // What the host answers a plug-in's resize request.
    bool acceptResize = true;
    // The thread pool runs a request's tasks one after another on the requesting thread,
    // through the plug-in named here (Instance sets it).
    const clap_plugin_t* threadPoolPlugin = nullptr;

    // Recorded traffic.
    std::vector<std::pair<clap_log_severity, std::string>> logLines;
    int rescanValues = 0, rescanTexts = 0, markedDirty = 0, latencyChanged = 0, restartRequests = 0,
        callbackRequests = 0, voiceInfoChanged = 0, threadPoolRequests = 0, flushRequests = 0;
    // Called on each params request_flush (a host flushing the plug-in's parameters).
    std::function<void()> onFlushRequest;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests;
    // The parameter ids the plug-in said the pointer is over, in order (CLAP_INVALID_ID: none).
    std::vector<clap_id> hoveredParams;
    struct Fd
    {
        int fd;
        clap_posix_fd_flags_t flags;
    };
    std::vector<Fd> fds;
    struct Timer
    {
        clap_id id;
        std::uint32_t periodMs;
        std::int64_t dueMs = 0; // the editor loop's next run (steady clock)
    };
    std::vector<Timer> timers;
    // What the plug-in said of presets it loaded at our request: the locations loaded,
    // and the locations it could not load.
    std::vector<std::string> presetsLoaded, presetErrors;

    std::thread::id mainThread;
    std::thread::id audioThread;

    // Host functions called from a thread they do not belong to (the main thread's from any
    // other, the thread pool's from any but the audio thread, a flush request from the audio
    // thread): how many, and the first one's name.
    std::atomic<int> wrongThreadCalls{0};
    std::atomic<const char*> firstWrongThreadCall{nullptr};
    // "" when every call came on its thread, else what came from where.
    std::string wrongThreadReport() const;

    bool hasLog(const std::string& fragment) const;

private:
    static const void* getExtension(const clap_host_t* h, const char* id);
    static Host* self(const clap_host_t* h) { return static_cast<Host*>(h->host_data); }
    // Counts a call of `function` when the calling thread is not the one it must be on.
    static void onThread(const clap_host_t* h, const char* function, bool right);
    static void mainThreadOnly(const clap_host_t* h, const char* function);

    std::string nameText;
    clap_host_t host{};
    clap_id nextTimer = 1;
};

// One plug-in instance with stereo float output buffers.
class Instance
{
public:
    Instance(PluginLibrary& library, Host& host, const char* pluginId);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool created() const { return plugin != nullptr; }
    const clap_plugin_t* get() const { return plugin; }
    template <class T>
    const T* extension(const char* id) const
    {
        return static_cast<const T*>(plugin->get_extension(plugin, id));
    }

    bool init();
    bool activate(double rate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();

    // One block; the rendered samples are appended to `left` / `right` when given.
    clap_process_status process(std::uint32_t frames, const EventList* events = nullptr,
                                const clap_event_transport_t* transport = nullptr);
    std::vector<float> left, right; // all samples rendered so far
    std::vector<OutputEvent> outputEvents;
    std::uint32_t outputChannels = 2;

    // State through the plug-in's state extension.
    bool saveState(std::vector<std::uint8_t>& out, std::int64_t maxPerWrite = -1);
    bool loadState(const std::vector<std::uint8_t>& in, std::int64_t maxPerRead = 4096);

    void runTimers();
    // The host's main-thread callback, as hosts run it after request_callback.
    void onMainThread();

private:
    Host& host;
    const clap_plugin_t* plugin = nullptr;
    bool active = false;
    bool processing = false;
    std::vector<float> buffers[16];
    float* channelPointers[16] = {};
    std::int64_t steadyTime = 0;
};

// Writes interleaved 32-bit float samples as a WAV file (format 3).
bool writeWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
              std::uint32_t sampleRate);

// Reads what writeWav writes (a stereo 32-bit float WAV file, chunks in any order); false
// for any other format or a short file.
bool readWav(const std::string& path, std::vector<float>& left, std::vector<float>& right,
             std::uint32_t& sampleRate);

// The RMS of the difference of two renders relative to the RMS of the reference, in dB, over
// both channels; renders of different lengths are +infinity apart, and a silent reference
// is measured against full scale.
double differenceDb(const std::vector<float>& left, const std::vector<float>& right,
                    const std::vector<float>& referenceLeft, const std::vector<float>& referenceRight);

// Where two saved states part: the byte offset and the line around it in each, as
// "at byte N: 'line' against 'line'".
std::string firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// Frequency estimate of a signal by counting rising zero crossings (linear interpolation).
double zeroCrossingFrequency(const std::vector<float>& s, std::size_t begin, std::size_t end, double rate);

} // namespace clap_test_host
