// The answers a CLAP host holds a plug-in to: ports that describe the ports that exist,
// host-started loads that leave the project clean, preset files loaded and reported (or
// refused and reported), preset discovery that indexes presets only, state conversion
// that refuses what is not a state.

#include "tools/clap_host/ClapConformance.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <tuple>

#include "tools/clap_host/ClapAllocationProbe.h"
#include "tools/clap_host/ClapPresetDiscovery.h"
#include "tools/clap_host/ClapValidator.h"

namespace clap_test_host
{
namespace
{
// Shared by all the checks below as their one way to report. It keeps a reference to the caller's
// list, so a failed expectation appends its text and the check carries on, collecting several
// failures in one run. Because expect() returns void, a check that cannot go on leaves its own
// void function with `return check.expect(false, ...)`.
struct Check
{
    std::vector<std::string>& failures;
    void expect(bool ok, const std::string& what)
    {
        if (!ok) failures.push_back(what);
    }
};

// One channel is mono and two are stereo; any other count, 0 included, is answered with surround.
// The results are CLAP's string constants, so compare them by their text with same() and not by
// pointer.
const char* portTypeFor(std::uint32_t channels)
{
    return channels == 1 ? CLAP_PORT_MONO : channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_SURROUND;
}

// Port types may be null, which strcmp must not be given. Two nulls count as equal, and a null
// beside a string as different.
bool same(const char* a, const char* b)
{
    return a && b ? std::strcmp(a, b) == 0 : a == b;
}

// Copies every byte, NULs included, so the string's size is that of the state.
// checkStateConvertersReadTheState relies on this when it looks for the first NUL.
std::string text(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Without a line end, find() answers npos and substr() then gives the whole text; an empty state
// gives an empty line.
std::string firstLine(const std::vector<std::uint8_t>& bytes)
{
    const std::string t = text(bytes);
    return t.substr(0, t.find('\n'));
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands on the left so that the file is closed even after a short write. Buffered
    // bytes may fail to reach the disk only at this point, so its result counts as much as
    // fwrite's.
    return std::fclose(f) == 0 && ok;
}

// The seed fixes the bytes: mt19937's sequence is laid down by the standard, so a failure can be
// repeated with the same file. Each character takes the low eight bits of one draw, and NULs and
// line ends can occur among them.
std::string randomBytes(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// --- ports -----------------------------------------------------------------------------------

void checkPorts(PluginLibrary& library, Host& host, const char* pluginId, Check& check)
{
    // The instance is initialised but never activated, because CLAP lets a host select or apply a
    // port configuration only while the plug-in is inactive.
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init()) return check.expect(false, "ports: could not create an instance");
    const clap_plugin_t* p = i.get();
    const auto* ports = i.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    const auto* configs = i.extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    if (!ports || !configs) return check.expect(false, "ports: no audio-ports or audio-ports-config");
    const auto* configurable =
        i.extension<clap_plugin_configurable_audio_ports_t>(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS);
    const auto* surround = i.extension<clap_plugin_surround_t>(CLAP_EXT_SURROUND);
    // Read once, before any configuration is selected. Each configuration must agree with these
    // counts, and further down they double as the index of the first port that does not exist.
    const std::uint32_t inputs = ports->count(p, true);
    const std::uint32_t outputs = ports->count(p, false);

    for (std::uint32_t k = 0; k < configs->count(p); ++k)
    {
        clap_audio_ports_config_t c{};
        const std::string at = std::string("ports, configuration ") + std::to_string(k) + ": ";
        // Selecting comes before the questions below, since the audio-ports answers describe the
        // configuration in force. A configuration that fails here is reported and skipped, and the
        // next one is still checked.
        if (!configs->get(p, k, &c) || !configs->select(p, c.id))
        {
            check.expect(false, at + "cannot be read or selected");
            continue;
        }
        check.expect(c.input_port_count == inputs && c.output_port_count == outputs,
                     at + "port counts differ from the audio ports");
        // The two sides must be equal, so this also fails when there is an input port and the
        // configuration denies having a main input.
        check.expect(c.has_main_input == (inputs > 0),
                     at + "has_main_input says an input that does not exist");
        if (c.has_main_output)
            check.expect(same(c.main_output_port_type, portTypeFor(c.main_output_channel_count)),
                         at + "main output port type does not fit its channel count");
        clap_audio_port_info_t info{};
        // With no inputs, index 0 is already past the end and get() has to refuse it. When inputs
        // exist the left side settles the matter and get() is not called.
        check.expect(inputs > 0 || !ports->get(p, 0, true, &info), at + "an input port that does not exist");
        if (outputs > 0 && ports->get(p, 0, false, &info))
        {
            check.expect(info.channel_count == c.main_output_channel_count,
                         at + "output channel count differs from the configuration");
            check.expect(same(info.port_type, portTypeFor(info.channel_count)),
                         at + "output port type \"" + (info.port_type ? info.port_type : "") + "\" with " +
                             std::to_string(info.channel_count) + " channel(s)");
        }
        if (surround && inputs == 0)
        {
            // The 8 is the room offered to the plug-in, not an expected count. For an input that
            // does not exist the number of entries written must be 0.
            std::uint8_t map[8];
            check.expect(surround->get_channel_map(p, true, 0, map, 8) == 0,
                         at + "a channel map for an input that does not exist");
        }
    }

    // A request for a port that does not exist is refused and changes nothing.
    if (configurable && configs->count(p) > 0)
    {
        // The last configuration is selected as a known starting point. Its output channel count
        // is what the port must still have after both refused requests.
        clap_audio_ports_config_t before{};
        configs->get(p, configs->count(p) - 1, &before);
        configs->select(p, before.id);
        using R = clap_audio_port_configuration_request_t;
        // Ports are numbered from 0, so the count itself is the first index past the end. A
        // plug-in with no input and one output is asked here for input port 0 and output port 1.
        const R cases[] = {{true, inputs, 1, CLAP_PORT_MONO, nullptr},
                           {false, outputs, 1, CLAP_PORT_MONO, nullptr}};
        for (const R& r : cases)
        {
            const std::string what = std::string("ports: a request for ") +
                                     (r.is_input ? "input" : "output") + " port " +
                                     std::to_string(r.port_index) + ", which does not exist, ";
            check.expect(!configurable->can_apply_configuration(p, &r, 1), what + "can apply");
            // Asked on its own and not only after can_apply_configuration() said no: a host may
            // apply without asking first, so the refusal has to hold here too.
            check.expect(!configurable->apply_configuration(p, &r, 1), what + "was applied");
        }
        clap_audio_port_info_t info{};
        if (outputs > 0 && ports->get(p, 0, false, &info))
            check.expect(info.channel_count == before.main_output_channel_count,
                         "ports: a refused request changed the output channels");
    }
}

// --- real time ---------------------------------------------------------------------------------

// Hosts move processing between threads (a new audio thread after a device change); the
// first block there is a block like any other.
void checkNewAudioThread(PluginLibrary& library, Host& host, const char* pluginId, Check& check)
{
    // Without the probe the counts would say nothing about the plug-in, so the check is passed
    // over rather than failed.
    if (!allocationProbeAvailable()) return;
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init() || !i.activate(48000, 1, 512) || !i.startProcessing())
        return check.expect(false, "new audio thread: could not start an instance");
    // The note starts on this thread and one more block follows, so a voice is already under way
    // when a new thread takes the processing over.
    EventList note;
    note.noteOn(0, 60, 0.8);
    i.process(512, &note);
    i.process(512);
    // process() adds its frames to these vectors, and their growth would be counted as an
    // allocation of the plug-in. The threads below render 2 x 2 x 512 = 2048 frames, which the
    // 4096 reserved here cover. Raise the reserve if more blocks are added.
    i.left.reserve(i.left.size() + 4096);
    i.right.reserve(i.right.size() + 4096);
    // Each round makes a new thread while the instance stays the same. The second round shows
    // whether a later thread's first blocks are as free of allocations as the first thread's.
    for (int t = 0; t < 2; ++t)
    {
        // Plain variables will do: the audio thread writes them and this thread reads them after
        // join(), which orders the two.
        long first = 0, second = 0;
        std::thread audio(
            [&]
            {
                // The host's record of its audio thread has to change before the first process()
                // call here. It is written outside the counted stretch, so it adds nothing to the
                // counts.
                host.audioThread = std::this_thread::get_id();
                startCountingAllocations();
                i.process(512);
                first = stopCountingAllocations();
                startCountingAllocations();
                i.process(512);
                second = stopCountingAllocations();
            });
        audio.join();
        check.expect(first == 0 && second == 0, "new audio thread " + std::to_string(t + 1) +
                                                    ": the first blocks allocated " + std::to_string(first) +
                                                    " and " + std::to_string(second) + " times");
    }
    // The later checks share this host and process on the calling thread, so the role of audio
    // thread goes back to it.
    host.audioThread = std::this_thread::get_id();
}

// --- notes and note ids ------------------------------------------------------------------------

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 256;

// One event of a NoteCase. In an off or a choke, -1 as key, channel or id leaves that field open,
// and three times -1 addresses every note.
struct NoteStep
{
    std::uint16_t type; // CLAP_EVENT_NOTE_ON, _NOTE_OFF or _NOTE_CHOKE
    std::int16_t key, channel;
    std::int32_t noteId;
};

// What the host learns when a note is over. The ordering exists so that both the reported and the
// expected ends can be sorted before they are compared. The order of reports inside a block then
// does not matter, while a missing end or one reported twice still shows as a difference.
struct NoteEnd
{
    std::int32_t noteId;
    std::int16_t key, channel;
    bool operator==(const NoteEnd&) const = default;
    bool operator<(const NoteEnd& o) const
    {
        return std::tie(noteId, key, channel) < std::tie(o.noteId, o.key, o.channel);
    }
};

// Every entry brings its own leading space, and an empty list reads " none", so the result can
// follow "heard of" directly in a message.
std::string describe(const std::vector<NoteEnd>& ends)
{
    std::string t;
    for (const NoteEnd& e : ends)
        t += " (id " + std::to_string(e.noteId) + ", key " + std::to_string(e.key) + ", channel " +
             std::to_string(e.channel) + ")";
    return t.empty() ? " none" : t;
}

// Each note event goes to port 0 at frame 0 of the block, so the order of the calls is the order
// in which the plug-in meets them. checkSustainPedal and the choke of a releasing note depend on
// that order.
void addNote(EventList& events, const NoteStep& n)
{
    clap_event_note_t e{{sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, n.type, 0},
                        n.noteId,
                        0,
                        n.channel,
                        n.key,
                        n.type == CLAP_EVENT_NOTE_ON ? 0.8 : 0.0};
    events.add(e.header);
}

// Output events gather over process() calls until they are taken here. The call empties the whole
// list, other event types too, so it also serves to discard what came before a step. The ends come
// back sorted, but lists joined from several calls need sorting again.
std::vector<NoteEnd> takeEnds(Instance& i)
{
    std::vector<NoteEnd> ends;
    for (const OutputEvent& o : i.outputEvents)
        if (o.header.type == CLAP_EVENT_NOTE_END)
        {
            const auto& n = o.as<clap_event_note_t>();
            ends.push_back({n.note_id, n.key, n.channel});
        }
    i.outputEvents.clear();
    std::sort(ends.begin(), ends.end());
    return ends;
}

// The loudest sample of either channel in the last 256 frames, or in all of them when fewer were
// rendered; nothing rendered gives 0. With 1000 samples it looks at 744 to 999. The right channel
// is indexed by the left's size, so the two must be equally long.
double blockPeak(const Instance& i)
{
    double p = 0.0;
    for (std::size_t k = i.left.size() - std::min<std::size_t>(i.left.size(), kBlock); k < i.left.size(); ++k)
        p = std::max(
            {p, static_cast<double>(std::fabs(i.left[k])), static_cast<double>(std::fabs(i.right[k]))});
    return p;
}

// Every release as long as it goes, so that a release cannot pass for a choke.
void lengthenReleases(Instance& i)
{
    const auto* params = i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    EventList events;
    clap_param_info_t info{};
    // Parameters are found by "Release" anywhere in the name, upper and lower case as written. A
    // plug-in without the params extension leaves the loop at once and is not changed.
    for (std::uint32_t k = 0; params && k < params->count(i.get()); ++k)
        if (params->get_info(i.get(), k, &info) && (info.flags & CLAP_PARAM_IS_AUTOMATABLE) &&
            std::strstr(info.name, "Release"))
            events.paramValue(0, info.id, info.max_value);
    // flush() hands over all the values without rendering a block, so they are in place before
    // checkNoteCase plays its first note.
    if (params) params->flush(i.get(), events.input(), nullptr);
}

// One scenario for checkNoteCase: the events that start it, the events sent after the hold, and
// the exact ends expected from then on. An empty `ends` means that no note may end.
struct NoteCase
{
    const char* name;
    std::vector<NoteStep> start, end;
    std::vector<NoteEnd> ends;
    bool choke;       // the ends come within 21 ms although every release is long
    bool othersSound; // a note not addressed sounds on
};

// Plays `start`, holds for a tenth of a second, sends `end`, and checks the note ends the
// host hears (within two seconds, or at once for a choke); then ends everything and checks
// that nothing sounds on.
void checkNoteCase(PluginLibrary& library, Host& host, const char* pluginId, const NoteCase& c, Check& check)
{
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init() || !i.activate(kRate, 1, kBlock) || !i.startProcessing())
        return check.expect(false, std::string("notes, ") + c.name + ": could not start an instance");
    const std::string at = std::string("notes, ") + c.name + ": ";
    if (c.choke) lengthenReleases(i);
    const std::vector<NoteStep>& start = c.start;
    const std::vector<NoteStep>& end = c.end;
    std::vector<NoteEnd> expected = c.ends;
    EventList events;
    for (const NoteStep& n : start)
        addNote(events, n);
    i.process(kBlock, &events);
    // With the block that started the notes this makes 20 blocks, 5120 frames or 107 ms. The peak
    // taken next is the level that the check for other notes is measured against.
    for (int b = 0; b < 19; ++b)
        i.process(kBlock);
    const double sounding = blockPeak(i);
    // Ends from the hold are thrown away. A note that stopped too early therefore goes missing
    // from the comparison below and fails there.
    takeEnds(i);
    events.clear();
    for (const NoteStep& n : end)
        addNote(events, n);
    i.process(kBlock, &events);
    // "At once": the voices are over, and said to be, within 4 blocks (21 ms); a release
    // takes longer. (The effects' tails may sound on.)
    if (c.choke)
    {
        // The block that carried the choke and these three make the 4 blocks allowed. The ends of
        // all four are still waiting in the output events, so one takeEnds() collects them.
        for (int b = 0; b < 3; ++b)
            i.process(kBlock);
        std::vector<NoteEnd> soon = takeEnds(i);
        std::sort(expected.begin(), expected.end());
        check.expect(soon == expected, at + "within 21 ms the host heard of" + describe(soon) + ", not of" +
                                           describe(expected));
    }
    else
    {
        std::vector<NoteEnd> ends;
        // 2.0 x 48000 / 256 gives 375 blocks. Ends reported in the very block of the note-off have
        // not been taken yet, and the first round picks them up.
        for (int b = 0; b < static_cast<int>(2.0 * kRate / kBlock); ++b)
        {
            i.process(kBlock);
            const std::vector<NoteEnd> got = takeEnds(i);
            ends.insert(ends.end(), got.begin(), got.end());
        }
        // Each block's ends are sorted, but the joined list is not: a higher id may have ended in
        // an earlier block.
        std::sort(ends.begin(), ends.end());
        std::sort(expected.begin(), expected.end());
        check.expect(ends == expected,
                     at + "the host heard of" + describe(ends) + ", not of" + describe(expected));
    }
    // The level was measured with all the notes of the case sounding, and a held note may decay
    // meanwhile, so a tenth of it (20 dB less) is enough to show that the other note goes on.
    if (c.othersSound) check.expect(blockPeak(i) > 0.1 * sounding, at + "a note it did not address stopped");
    events.clear();
    // The -1 in all three fields reaches whatever still sounds. The choke cases end with a choke
    // because their releases were set to the maximum and could outlast the three seconds that
    // follow.
    addNote(events, {static_cast<std::uint16_t>(c.choke ? CLAP_EVENT_NOTE_CHOKE : CLAP_EVENT_NOTE_OFF), -1, -1, -1});
    i.process(kBlock, &events);
    for (int b = 0; b < static_cast<int>(3.0 * kRate / kBlock); ++b)
        i.process(kBlock);
    // 1e-4 is -80 dBFS. Anything above it after three seconds counts as a note left hanging.
    check.expect(blockPeak(i) < 1e-4, at + "a note still sounds after every note was released");
}

void checkNotes(PluginLibrary& library, Host& host, const char* pluginId, Check& check)
{
    constexpr std::uint16_t On = CLAP_EVENT_NOTE_ON, Off = CLAP_EVENT_NOTE_OFF, Choke = CLAP_EVENT_NOTE_CHOKE;
    // The expected ends carry what the note was started with, however it was addressed later: key
    // 62 with id 31, released by key alone, ends as (31, 62, 0). A release with id 41 but key 70
    // still ends key 65, as the id decides. Values out of range are expected back at the limit:
    // key 200 as 127, channel 20 as 15.
    const NoteCase cases[] = {
        {"off by key and id", {{On, 60, 0, 21}}, {{Off, 60, 0, 21}}, {{21, 60, 0}}, false, false},
        {"off by key without id", {{On, 62, 0, 31}}, {{Off, 62, 0, -1}}, {{31, 62, 0}}, false, false},
        {"off by id alone",
         {{On, 60, 0, 11}, {On, 64, 0, 12}},
         {{Off, -1, -1, 11}},
         {{11, 60, 0}},
         false,
         true},
        {"off by id with another key", {{On, 65, 1, 41}}, {{Off, 70, 1, 41}}, {{41, 65, 1}}, false, false},
        {"off by an unknown id alone", {{On, 60, 0, 51}}, {{Off, -1, -1, 99}}, {}, false, true},
        {"off of every note",
         {{On, 60, 0, 81}, {On, 64, 1, 82}},
         {{Off, -1, -1, -1}},
         {{81, 60, 0}, {82, 64, 1}},
         false,
         false},
        {"key beyond 127, on and off", {{On, 200, 0, -1}}, {{Off, 200, 0, -1}}, {{-1, 127, 0}}, false, false},
        {"channel beyond 15, on and off",
         {{On, 60, 20, -1}},
         {{Off, 60, 20, -1}},
         {{-1, 60, 15}},
         false,
         false},
        {"choke by key and id", {{On, 60, 0, 71}}, {{Choke, 60, 0, 71}}, {{71, 60, 0}}, true, false},
        {"choke by id alone",
         {{On, 60, 0, 72}, {On, 67, 0, 73}},
         {{Choke, -1, -1, 72}},
         {{72, 60, 0}},
         true,
         true},
        {"choke of every note",
         {{On, 60, 0, 74}, {On, 67, 2, 75}},
         {{Choke, -1, -1, -1}},
         {{74, 60, 0}, {75, 67, 2}},
         true,
         false},
    };
    for (const NoteCase& c : cases)
        checkNoteCase(library, host, pluginId, c, check);
}

// A released note keeps its id until its voice has ended: a choke by the id alone while
// the note releases still finds it and cuts it short.
void checkReleasingNotesKeepTheirIds(PluginLibrary& library, Host& host, const char* pluginId, Check& check)
{
    constexpr std::uint16_t On = CLAP_EVENT_NOTE_ON, Off = CLAP_EVENT_NOTE_OFF, Choke = CLAP_EVENT_NOTE_CHOKE;
    // The off and the choke share frame 0 in this order, so the release has just begun when the
    // choke arrives. With releases at their longest, only the choke can end note 76 within the 4
    // blocks. Its end must be reported once, not once for each event, and note 77 must go on.
    const NoteCase releasing{"choke by id alone of a releasing note",
                             {{On, 60, 0, 76}, {On, 67, 0, 77}},
                             {{Off, 60, 0, 76}, {Choke, -1, -1, 76}},
                             {{76, 60, 0}},
                             true,
                             true};
    checkNoteCase(library, host, pluginId, releasing, check);
}

// Where a per-note event is sent: a note id, a key and a channel, -1 for any.
struct NoteAddress
{
    std::int32_t noteId;
    std::int16_t key, channel;
};

// Starts notes 60 (id 1) and 67 (id 2) on channel 0 and renders one block, then 40 more
// blocks, each with the events addEvents puts in; the left output, or nothing when the
// instance does not start.
template <typename AddEvents>
std::vector<float> renderTwoNotes(PluginLibrary& library, Host& host, const char* pluginId,
                                  const AddEvents& addEvents)
{
    // Every render uses a fresh instance and the same two notes, so the callers can compare two
    // renders sample by sample. What differs between them can then be put down to what addEvents
    // sent.
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init() || !i.activate(kRate, 1, kBlock) || !i.startProcessing()) return {};
    EventList events;
    addNote(events, {CLAP_EVENT_NOTE_ON, 60, 0, 1});
    addNote(events, {CLAP_EVENT_NOTE_ON, 67, 0, 2});
    i.process(kBlock, &events);
    for (int b = 0; b < 40; ++b)
    {
        // Without this the note-ons, and later the previous block's events, would be sent again.
        // addEvents is called for each of the 40 blocks, so an event it adds is repeated in every
        // one.
        events.clear();
        addEvents(events);
        i.process(kBlock, &events);
    }
    return i.left;
}

// A per-note modulation by note id reaches that note as one by its key and channel does,
// and one by an id no note carries reaches none.
// The peak of both channels over the last `samples` samples rendered.
double tailPeak(const Instance& i, std::size_t samples)
{
    // Like blockPeak(), but over a span the caller chooses, which lets a check measure all that
    // was rendered since a certain point. Asking for more than there is takes everything.
    double p = 0.0;
    for (std::size_t k = i.left.size() - std::min(i.left.size(), samples); k < i.left.size(); ++k)
        p = std::max(
            {p, static_cast<double>(std::fabs(i.left[k])), static_cast<double>(std::fabs(i.right[k]))});
    return p;
}

// A key released while the sustain pedal (MIDI controller 64) is down sounds on with no
// note end; the pedal coming up releases it, and the host hears of its end.
void checkSustainPedal(PluginLibrary& library, Host& host, const char* pluginId, Check& check)
{
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init() || !i.activate(kRate, 1, kBlock) || !i.startProcessing())
        return check.expect(false, "sustain pedal: could not start an instance");
    EventList events;
    addNote(events, {CLAP_EVENT_NOTE_ON, 64, 0, 5});
    i.process(kBlock, &events);
    for (int b = 0; b < 19; ++b)
        i.process(kBlock);
    const double sounding = blockPeak(i);
    events.clear();
    // The pedal goes down before the key comes up, both at frame 0. In the other order the key
    // would be released normally and the check would test nothing. 0xB0 is a controller message on
    // the first MIDI channel.
    events.midi(0, 0xB0, 64, 127);
    addNote(events, {CLAP_EVENT_NOTE_OFF, 64, 0, 5});
    i.process(kBlock, &events);
    for (int b = 0; b < static_cast<int>(kRate / kBlock); ++b)
        i.process(kBlock);
    // The output events have not been taken since the start, so an end at any time so far fails
    // this. Half the earlier level (6 dB less) leaves room for the note's decay over the second,
    // 187 blocks, that it is held by the pedal.
    check.expect(takeEnds(i).empty() && blockPeak(i) > 0.5 * sounding,
                 "sustain pedal: a key released under the pedal stopped before the pedal came up");
    events.clear();
    events.midi(0, 0xB0, 64, 0);
    i.process(kBlock, &events);
    // The block with the pedal's release is not taken separately; its ends come with the first
    // round of the loop. The comparison asks for exactly one end, with the id the note was started
    // with.
    std::vector<NoteEnd> ends;
    for (int b = 0; b < static_cast<int>(3.0 * kRate / kBlock); ++b)
    {
        i.process(kBlock);
        const std::vector<NoteEnd> got = takeEnds(i);
        ends.insert(ends.end(), got.begin(), got.end());
    }
    const std::vector<NoteEnd> expected{{5, 64, 0}};
    check.expect(ends == expected,
                 "sustain pedal: after the pedal came up the host heard of" + describe(ends) + ", not of" +
                     describe(expected));
    check.expect(blockPeak(i) < 1e-4,
                 "sustain pedal: the key still sounds three seconds after the pedal came up");
}

// reset() kills every voice, and an activation starts the engine anew at its rate: both
// start silent, with held notes still held, and the host hears of the end of each note they
// ended. Quick activations one after another each start from silence, so their notes never
// pile up.
void checkResetAndActivationStartSilent(PluginLibrary& library, Host& host, const char* pluginId,
                                        Check& check)
{
    // Written in ascending order of id because takeEnds() answers sorted; the comparison below
    // does not sort this list.
    const std::vector<NoteEnd> held{{61, 60, 0}, {62, 67, 0}};
    const struct
    {
        const char* what;
        double rate; // 0: reset() while active
    } cases[] = {{"reset()", 0.0},
                 {"a new activation at 48000 Hz", 48000.0},
                 {"a new activation at 96000 Hz", 96000.0},
                 {"a new activation at 44100 Hz", 44100.0}};
    for (const auto& c : cases)
    {
        const std::string at = std::string("after ") + c.what + ": ";
        Instance i(library, host, pluginId);
        if (!i.created() || !i.init() || !i.activate(kRate, 1, kBlock) || !i.startProcessing())
            return check.expect(false, at + "could not start an instance");
        EventList events;
        addNote(events, {CLAP_EVENT_NOTE_ON, 60, 0, 61});
        addNote(events, {CLAP_EVENT_NOTE_ON, 67, 0, 62});
        i.process(kBlock, &events);
        for (int b = 0; b < static_cast<int>(0.5 * kRate / kBlock); ++b)
            i.process(kBlock);
        // Kept to prove later that the notes were heard at all. Without it an instance that never
        // makes a sound would pass the check for silence.
        const double sounding = blockPeak(i);
        takeEnds(i);
        double rate = kRate;
        // The 0.0 is a marker copied from the table and not a computed rate, so the exact
        // comparison holds. reset() is called while the plug-in is active and processing, with no
        // stop before it.
        if (c.rate == 0.0)
            i.get()->reset(i.get());
        else
        {
            // CLAP asks for this order: processing stops before the plug-in is deactivated, and it
            // has to be inactive before it can be activated at another rate.
            i.stopProcessing();
            i.deactivate();
            rate = c.rate;
            if (!i.activate(rate, 1, kBlock) || !i.startProcessing())
                return check.expect(false, at + "could not start again");
        }
        // The plug-in hands its note ends to the host during process(), so one block has to run
        // before they can be read. All the ends are expected in this first block.
        i.process(kBlock);
        const std::vector<NoteEnd> ends = takeEnds(i);
        // The silence is measured from after the block that reported the ends. The loop covers 1.6
        // seconds at whichever rate is now in force: 300 blocks at 48000 Hz, 600 at 96000 Hz.
        const std::size_t first = i.left.size();
        for (int b = 0; b < static_cast<int>(1.6 * rate / kBlock); ++b)
            i.process(kBlock);
        check.expect(sounding > 1e-3, at + "the notes were silent before");
        check.expect(ends == held, at + "the host heard of" + describe(ends) + ", not of" + describe(held));
        const double rest = tailPeak(i, i.left.size() - first);
        // The message is built whether or not the check fails. A rest of exactly 0 makes the
        // logarithm minus infinity, which is printed as such and does no harm.
        check.expect(rest < 1e-4,
                     at + "the held notes still sound, " + std::to_string(20.0 * std::log10(rest)) + " dBFS");
        // The ends were taken after the first block, so whatever is found here is a second report
        // for a note already over.
        check.expect(takeEnds(i).empty(), at + "a note ended twice");
    }

    // One instance goes through all the cycles. A voice or tail that survives a deactivation would
    // add to the next note, and the peaks would climb.
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init())
        return check.expect(false, "quick activations: could not create an instance");
    constexpr int kCycles = 200;
    double firstPeak = 0.0, highest = 0.0;
    for (int k = 0; k < kCycles; ++k)
    {
        if (!i.activate(kRate, 1, kBlock) || !i.startProcessing())
            return check.expect(false, "quick activations: activation " + std::to_string(k) + " failed");
        EventList events;
        // No note-off is ever sent: the note is still held when the plug-in is deactivated. The
        // cycle number serves as its id, so no two cycles share one.
        addNote(events, {CLAP_EVENT_NOTE_ON, 60, 0, k});
        i.process(kBlock, &events);
        for (int b = 0; b < 3; ++b)
            i.process(kBlock);
        // Four blocks are exactly what this activation rendered, so earlier ones do not enter the
        // peak.
        const double p = tailPeak(i, 4 * kBlock);
        if (k == 0) firstPeak = p;
        highest = std::max(highest, p);
        i.stopProcessing();
        i.deactivate();
    }
    // The factor 1.12 allows about 1 dB over the first activation. Two equal notes on top of each
    // other could reach 6 dB, so a leftover voice has little room to hide. The lower bound keeps a
    // silent plug-in from passing.
    check.expect(firstPeak > 1e-3 && highest <= firstPeak * 1.12,
                 "quick activations: " + std::to_string(kCycles) + " activations with a note each peak at " +
                     std::to_string(20.0 * std::log10(highest)) + " dBFS, the first at " +
                     std::to_string(20.0 * std::log10(firstPeak)) + " dBFS");
}

// A note the plug-in has taken but not started yet (it waits past the end of its block
// for the engine's latency) is a note like any other to reset() and to a new activation:
// it ends, the host hears of its end, and nothing of it sounds afterwards, nor of a note
// that had just started (what was rendered ahead of the host's block included). The
// block before the reset is a host's first, of a few frames, or a whole one with the
// note near its end.
void checkResetEndsNotesNotYetStarted(PluginLibrary& library, Host& host, const char* pluginId, Check& check)
{
    const struct
    {
        std::uint32_t frames, noteAt; // the block before the reset, its note-on
    } blocks[] = {{1, 0},        {7, 3},        {16, 15},      {17, 0},      {33, 20},
                  {kBlock, 200}, {kBlock, 236}, {kBlock, 245}, {kBlock, 255}};
    const double rates[] = {0.0, 48000.0, 96000.0}; // 0: reset() while active
    // Every block shape is tried with every way of starting over, 9 x 3 = 27 fresh instances,
    // since a note left waiting can depend on both.
    for (const auto& b : blocks)
        for (const double newRate : rates)
        {
            const std::string at =
                "a note-on at frame " + std::to_string(b.noteAt) + " of a block of " +
                std::to_string(b.frames) + ", then " +
                (newRate == 0.0 ? std::string("reset()")
                                : "a new activation at " + std::to_string(int(newRate)) + " Hz") +
                ": ";
            Instance i(library, host, pluginId);
            if (!i.created() || !i.init() || !i.activate(kRate, 1, kBlock) || !i.startProcessing())
                return check.expect(false, at + "could not start an instance");
            EventList events;
            events.noteOn(b.noteAt, 60, 0.8, 0, 41);
            // Only b.frames are rendered, which may be a single frame although the plug-in was
            // activated for up to 256.
            i.process(b.frames, &events);
            double rate = kRate;
            if (newRate == 0.0)
                i.get()->reset(i.get());
            else
            {
                i.stopProcessing();
                i.deactivate();
                rate = newRate;
                if (!i.activate(rate, 1, kBlock) || !i.startProcessing())
                    return check.expect(false, at + "could not start again");
            }
            // Taken before any block after the restart, so the very first one has to be silent
            // too, including sound the plug-in had rendered ahead.
            const std::size_t first = i.left.size();
            for (int k = 0; k < static_cast<int>(2.5 * rate / kBlock); ++k)
                i.process(kBlock);
            // Nothing has been taken since the instance started, so this holds the ends from
            // before and after the restart. One end in total is right; none or two fail.
            const std::vector<NoteEnd> ends = takeEnds(i);
            const std::vector<NoteEnd> expected{{41, 60, 0}};
            check.expect(ends == expected,
                         at + "the host heard of" + describe(ends) + ", not of" + describe(expected));
            const double rest = tailPeak(i, i.left.size() - first);
            check.expect(rest < 1e-4, at + "the note sounds afterwards, " +
                                          std::to_string(20.0 * std::log10(rest)) + " dBFS");
        }

    // Long blocks: each activation's note ends with it, so the last activation sounds like
    // the first.
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init())
        return check.expect(false, "long-block activations: could not create an instance");
    // At 48000 Hz such a block lasts 85 ms, and the two of each cycle, 8192 frames, are what
    // tailPeak() looks at below. The limit of 1.12 is the one used for the quick activations.
    constexpr std::uint32_t kLong = 4096;
    double firstPeak = 0.0, highest = 0.0;
    for (int k = 0; k < 20; ++k)
    {
        if (!i.activate(kRate, 1, kLong) || !i.startProcessing())
            return check.expect(false, "long-block activations: activation " + std::to_string(k) + " failed");
        EventList events;
        events.noteOn(0, 60, 0.8, 0, k);
        i.process(kLong, &events);
        i.process(kLong);
        const double p = tailPeak(i, 2 * kLong);
        if (k == 0) firstPeak = p;
        highest = std::max(highest, p);
        i.stopProcessing();
        i.deactivate();
    }
    check.expect(firstPeak > 1e-3 && highest <= firstPeak * 1.12,
                 "long-block activations: 20 activations with a note each peak at " +
                     std::to_string(20.0 * std::log10(highest)) + " dBFS, the first at " +
                     std::to_string(20.0 * std::log10(firstPeak)) + " dBFS");
}

// Notes in the block of a change of the voice configuration (Voices, Voice Stack, Mode) all
// sound, in the first block after start_processing or a later one, with the value before
// the notes or after them: the render peaks as when the value came a block earlier. Notes
// already sounding when the change comes later in the block fade with it, and the host
// hears of the end of each.
void checkNotesBesideAVoiceConfigurationChange(PluginLibrary& library, Host& host, const char* pluginId,
                                               Check& check)
{
    // Each row finds a parameter by its name and its highest value together, and gives the value
    // to switch to. A row that matches no parameter is reported as a failure, so the table must
    // follow the plug-in's parameters.
    const struct
    {
        const char* name;
        double max; // tells the voice circuit's Mode from the delay's
        double value;
    } changes[] = {{"Voices", 7, 7}, {"Voices", 7, 4}, {"Voice Stack", 8, 2}, {"Mode", 3, 1}, {"Mode", 3, 3}};
    constexpr std::int32_t kNotes = 16;
    // Renders half a second with the notes in block `noteBlock` and the value at `valueAt`
    // of block `valueBlock`, before the notes in the block's list or after them.
    const auto render = [&](clap_id id, double value, int noteBlock, int valueBlock, std::uint32_t valueAt,
                            bool valueFirst, std::vector<NoteEnd>* ends)
    {
        // A render that cannot start answers -1 and leaves `ends` as it was. Neither can pass: -1
        // as the reference is below the 1e-3 it must exceed, -1 as the tested peak is too far from
        // the reference, and an empty list is not 16 ends.
        Instance i(library, host, pluginId);
        if (!i.created() || !i.init()) return -1.0;
        EventList events;
        // Reached for the reference of block 0, whose value belongs in block -1. No such block is
        // processed, so the value goes through flush() ahead of activate().
        if (valueBlock < 0)
        {
            // Before the first block: set as a host sets values while the plug-in is inactive.
            events.paramValue(0, id, value);
            if (const auto* p = i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS))
                p->flush(i.get(), events.input(), nullptr);
        }
        if (!i.activate(kRate, 1, kBlock) || !i.startProcessing()) return -1.0;
        for (int b = 0; b < static_cast<int>(0.5 * kRate / kBlock); ++b)
        {
            events.clear();
            // CLAP wants a block's events in order of time. The notes are at frame 0, so a value
            // at a later frame has to be added after them: valueAt above 0 goes with valueFirst
            // false.
            if (b == valueBlock && valueFirst) events.paramValue(valueAt, id, value);
            if (b == noteBlock)
                for (std::int32_t n = 0; n < kNotes; ++n)
                    events.noteOn(0, static_cast<std::int16_t>(48 + n), 0.8, 0, 100 + n);
            if (b == valueBlock && !valueFirst) events.paramValue(valueAt, id, value);
            i.process(kBlock, &events);
        }
        // Nothing was taken during the render, so these are the ends of the whole half second.
        if (ends) *ends = takeEnds(i);
        return peak(i.left);
    };
    // This instance is only asked for parameter ids and ranges. Each render makes its own, so no
    // earlier change carries over into the next.
    Instance probe(library, host, pluginId);
    if (!probe.created() || !probe.init())
        return check.expect(false, "voice configuration: could not create an instance");
    const auto* params = probe.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    for (const auto& c : changes)
    {
        clap_param_info_t info{};
        bool found = false;
        // `!found` stops the loop before the next get_info() can overwrite `info`, which must
        // still hold the matching parameter for the renders below.
        for (std::uint32_t k = 0; params && k < params->count(probe.get()) && !found; ++k)
        {
            // The name may come after its module's ("module/name"), as a preference asks.
            const char* slash =
                params->get_info(probe.get(), k, &info) ? std::strrchr(info.name, '/') : nullptr;
            // The part after the last slash is compared, or the whole name when there is none:
            // "a/Voices" and "Voices" both match "Voices". The highest value must match as well.
            found = std::strcmp(slash ? slash + 1 : info.name, c.name) == 0 && info.max_value == c.max;
        }
        if (!found)
        {
            check.expect(false, std::string("voice configuration: no parameter '") + c.name + "'");
            continue;
        }
        const std::string what = std::string(c.name) + " " + std::to_string(static_cast<int>(c.value));
        for (const int block : {0, 4})
        {
            // The value arrives a block before the notes, so the change is over when they start.
            // For block 0 that is before activation, for block 4 it is in block 3.
            const double reference = render(info.id, c.value, block, block - 1, 0, true, nullptr);
            for (const bool valueFirst : {true, false})
            {
                const double p = render(info.id, c.value, block, block, 0, valueFirst, nullptr);
                // Notes lost to the change would lower the peak, so it has to stay within a tenth
                // of the reference either way. The first condition keeps two silent renders from
                // agreeing with each other.
                check.expect(reference > 1e-3 && std::fabs(p - reference) <= 0.1 * reference,
                             "voice configuration: " + std::to_string(kNotes) + " notes in block " +
                                 std::to_string(block) + " beside " + what +
                                 (valueFirst ? " before" : " after") + " them peak at " + std::to_string(p) +
                                 ", with the value a block before at " + std::to_string(reference));
            }
        }
        std::vector<NoteEnd> ends;
        // Notes start at frame 0 of block 4 and the value follows at frame 130 of that block, so
        // all 16 are already sounding. The ends are wanted here, and the peak is ignored.
        render(info.id, c.value, 4, 4, 130, false, &ends);
        check.expect(ends.size() == static_cast<std::size_t>(kNotes),
                     "voice configuration: " + std::to_string(ends.size()) + " of " + std::to_string(kNotes) +
                         " notes faded by " + what + " later in their block were reported ended");
    }
}

void checkNoteModulation(PluginLibrary& library, Host& host, const char* pluginId, Check& check)
{
    using Mod = NoteAddress;
    const auto render = [&](const clap_param_info_t& target, const Mod* mod)
    {
        return renderTwoNotes(library, host, pluginId, [&](EventList& events)
        {
            if (mod)
            {
                // The amount is half the parameter's range, for instance 1 for a range from -1 to
                // 1, so that an effect is large enough to show. The same event is sent in every
                // block after the first.
                const clap_event_param_mod_t e{
                    {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0},
                    target.id,
                    nullptr,
                    mod->noteId,
                    0,
                    mod->channel,
                    mod->key,
                    0.5 * (target.max_value - target.min_value)};
                events.add(e.header);
            }
        });
    };
    // The instance that lists the parameters lives in the block below and is gone before the
    // renders start. Stepped parameters are left out.
    std::vector<clap_param_info_t> targets;
    {
        Instance i(library, host, pluginId);
        const auto* params =
            i.created() && i.init() ? i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS) : nullptr;
        clap_param_info_t info{};
        for (std::uint32_t k = 0; params && k < params->count(i.get()); ++k)
            if (params->get_info(i.get(), k, &info) && (info.flags & CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID) &&
                !(info.flags & CLAP_PARAM_IS_STEPPED))
                targets.push_back(info);
    }
    if (targets.empty()) return; // nothing to modulate per note
    // The first parameter whose per-note modulation the default sound lets one hear.
    const std::vector<float> plain = render(targets[0], nullptr);
    // Note 2 is the one started at key 67 on channel 0, so the first two addresses name the same
    // note in different ways. The id 99 belongs to no note.
    const Mod byId{2, -1, -1}, byKey{-1, 67, 0}, byUnknownId{99, -1, -1};
    for (std::size_t k = 0; k < targets.size() && k < 16; ++k)
    {
        const std::vector<float> key = render(targets[k], &byKey);
        // Sample for sample the same means that this parameter cannot be heard in the default
        // sound, and the next is tried, up to 16 to bound the number of renders. If instances do
        // not start, all renders are empty and equal, and the failure after the loop reports it.
        if (key == plain) continue;
        const std::string at = std::string("per-note modulation of \"") + targets[k].name + "\": ";
        check.expect(render(targets[k], &byId) == key,
                     at + "a modulation by note id does not reach the note it names");
        check.expect(render(targets[k], &byUnknownId) == plain,
                     at + "a modulation by an id no note carries reaches a note");
        // One audible parameter is enough: the check is about how an address finds its note, not
        // about each parameter.
        return;
    }
    check.expect(false, "per-note modulation: no modulation by key and channel changes the sound");
}

// A note expression by note id alone reaches that note as one by its key and channel does.
void checkNoteExpressions(PluginLibrary& library, Host& host, const char* pluginId, Check& check)
{
    using Address = NoteAddress;
    const auto render = [&](const Address* to)
    {
        return renderTwoNotes(library, host, pluginId, [&](EventList& events)
        {
            if (to)
            {
                // A volume expression of 1 leaves the note as it is, and 0.25 lowers it by about
                // 12 dB, enough to tell the two renders apart.
                const clap_event_note_expression_t e{
                    {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0},
                    CLAP_NOTE_EXPRESSION_VOLUME,
                    to->noteId,
                    0,
                    to->channel,
                    to->key,
                    0.25};
                events.add(e.header);
            }
        });
    };
    // Three of these name the note at key 67: by id, by key and channel, and by all three at once.
    // They must give identical renders.
    const Address byId{2, -1, -1}, byKey{-1, 67, 0}, byAll{2, 67, 0}, byUnknownId{99, -1, -1};
    const std::vector<float> plain = render(nullptr), key = render(&byKey);
    // A sound that ignores the expression is no failure, unlike in checkNoteModulation(), but
    // there is then nothing to compare the other addresses with.
    if (key == plain) return; // the sound does not follow the volume expression
    check.expect(render(&byAll) == key, "note expression: one by note id, key and channel misses its note");
    check.expect(render(&byId) == key, "note expression: one by note id does not reach the note it names");
    check.expect(render(&byUnknownId) == plain,
                 "note expression: one by an id no note carries reaches a note");
}

// --- state loads and preset files ---------------------------------------------------------

struct TempFolder
{
    std::filesystem::path path;
    TempFolder()
    {
        std::error_code ec;
        // The random number keeps runs at the same time out of each other's folder. The error
        // codes keep the filesystem calls from throwing; a folder that could not be made shows
        // when writeFile() fails.
        path = std::filesystem::temp_directory_path(ec) /
               ("sarvo_clap_validator_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path, ec);
    }
    ~TempFolder()
    {
        // A destructor must not throw, so the form with an error code is used and a failed removal
        // is ignored. Everything in the folder goes, whichever check wrote it.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A preset file holds the engine text of a state, without the program-name line.
std::string presetText(const std::vector<std::uint8_t>& state)
{
    const std::string t = text(state);
    // rfind() from position 0 tests for the prefix alone. "#pgm=Lead\nCut=1" becomes "Cut=1".
    // Should the first line have no end, npos + 1 wraps round to 0 and the text comes back whole.
    return t.rfind("#pgm=", 0) == 0 ? t.substr(t.find('\n') + 1) : t;
}

void checkHostLoad(PluginLibrary& library, const char* pluginId, const std::vector<std::uint8_t>& state,
                   Check& check)
{
    // A host of its own, so that its counters hold nothing from the other checks.
    Host host;
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init()) return check.expect(false, "host load: could not create an instance");
    // Work the plug-in asked for while starting up is done before the counters are cleared, or it
    // would be blamed on the load.
    i.onMainThread();
    host.markedDirty = host.rescanValues = host.rescanTexts = 0;
    check.expect(i.loadState(state), "host load: a saved state was refused");
    // The plug-in may put off its notices to the main-thread callback or a timer, so both run
    // before the counters are read.
    i.onMainThread();
    i.runTimers();
    check.expect(host.markedDirty == 0, "host load: a state load the host started marked the project dirty");
    check.expect(host.rescanValues == 0 && host.rescanTexts == 0,
                 "host load: a state load the host started asked the host to rescan");
}

// A state that differs from a fresh instance's in one parameter, so a load shows.
struct Edited
{
    // Filled by editOneParameter() and saveState() in checkConformance(). The parameter and its
    // value are kept beside the bytes so that a later check can ask the engine itself whether a
    // load arrived.
    std::vector<std::uint8_t> state;
    clap_id parameter = CLAP_INVALID_ID;
    double value = 0.0;
};

// Expects a fresh, inactive instance. It changes the first automatable parameter with a real range
// and then stops; false means there was none or it did not take the value.
bool editOneParameter(Instance& i, Edited& edited)
{
    const auto* params = i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (!params) return false;
    for (std::uint32_t k = 0; k < params->count(i.get()); ++k)
    {
        clap_param_info_t info{};
        if (!params->get_info(i.get(), k, &info) || !(info.flags & CLAP_PARAM_IS_AUTOMATABLE) ||
            info.max_value <= info.min_value)
            continue;
        edited.parameter = info.id;
        // The new value must differ from the default. A default of 1 in the range 0 to 1 gives 0,
        // while a default of 0.5 gives 1.
        edited.value = info.default_value == info.max_value ? info.min_value : info.max_value;
        EventList events;
        events.paramValue(0, info.id, edited.value);
        params->flush(i.get(), events.input(), nullptr);
        double now = 0.0;
        // Read back exactly, since the load checks later compare against this very number with ==.
        return params->get_value(i.get(), info.id, &now) && now == edited.value;
    }
    return false;
}

double parameterValue(const Instance& i, clap_id id)
{
    const auto* params = i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // Far outside any plausible range, so that a missing extension does not look like a match with
    // the edited value.
    double v = -1e300;
    if (params) params->get_value(i.get(), id, &v);
    return v;
}

void checkPresetLoad(PluginLibrary& library, const char* pluginId, const Edited& edited,
                     const TempFolder& folder, Check& check)
{
    const std::vector<std::uint8_t>& state = edited.state;
    Host host;
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init()) return check.expect(false, "preset load: could not create an instance");
    const auto* load = i.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    if (!load) return check.expect(false, "preset load: no preset-load extension");
    // The space in the name is deliberate test data: the file name without its extension has to
    // come back as the program name in the saved state.
    const std::filesystem::path good = folder.path / "validator good.kpz";
    const std::filesystem::path bad = folder.path / "validator bad.kpz";
    if (!writeFile(good, presetText(state)) || !writeFile(bad, randomBytes(100000, 29)))
        return check.expect(false, "preset load: cannot write the preset files");

    // Pending start-up work runs first, so that a rescan counted below belongs to the preset.
    i.onMainThread();
    host.rescanValues = 0;
    check.expect(load->from_location(i.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, good.c_str(), nullptr),
                 "preset load: a valid preset file was refused");
    // The reports to the host may wait for the main-thread callback, so it runs before they are
    // looked at.
    i.onMainThread();
    check.expect(host.presetsLoaded.size() == 1 && host.presetsLoaded[0] == good.string(),
                 "preset load: a loaded preset was not reported with loaded()");
    check.expect(host.rescanValues > 0, "preset load: the host was not asked to rescan the values");
    check.expect(host.presetErrors.empty(), "preset load: a valid preset was reported as an error");
    // This state also serves as the baseline below: after each refused file a fresh save must
    // match it byte for byte.
    std::vector<std::uint8_t> loaded;
    i.saveState(loaded);
    check.expect(firstLine(loaded) == "#pgm=validator good", "preset load: the program name is \"" +
                                                                 firstLine(loaded).substr(5) +
                                                                 "\", not the preset's");
    // The value is asked of the parameters and not read from the state text, which shows that the
    // load went further than the program name.
    check.expect(parameterValue(i, edited.parameter) == edited.value,
                 "preset load: the engine did not load the preset");

    host.rescanValues = host.markedDirty = 0;
    // The host keeps adding to this list, so the number so far is remembered and must not have
    // grown after the two refused files.
    const std::size_t reported = host.presetsLoaded.size();
    for (const std::filesystem::path& path : {bad, folder.path / "missing.kpz"})
    {
        host.presetErrors.clear();
        check.expect(
            !load->from_location(i.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), nullptr),
            "preset load: " + path.filename().string() + " loaded with success");
        i.onMainThread();
        // Exactly one report for each file: none leaves the user without a reason, and two would
        // tell of the same failure twice.
        check.expect(host.presetErrors.size() == 1,
                     "preset load: " + path.filename().string() + " was not reported with on_error");
        std::vector<std::uint8_t> after;
        i.saveState(after);
        check.expect(after == loaded, "preset load: " + path.filename().string() + " changed the instance");
    }
    check.expect(host.presetsLoaded.size() == reported && host.rescanValues == 0,
                 "preset load: a refused preset was reported as loaded");
}

// --- preset discovery --------------------------------------------------------------------------

void checkPresetDiscovery(PluginLibrary& library, const std::vector<std::uint8_t>& state,
                          const TempFolder& folder, Check& check)
{
    const auto* factory = static_cast<const clap_preset_discovery_factory_t*>(
        library.factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    if (!factory || factory->count(factory) == 0) return; // no presets to discover
    // The provider is given a pointer to this, so it has to live until destroy() at the end of the
    // function.
    const clap_preset_discovery_indexer_t indexer = acceptingIndexer();
    const clap_preset_discovery_provider_descriptor_t* d = factory->get_descriptor(factory, 0);
    const clap_preset_discovery_provider_t* provider =
        d ? factory->create(factory, &indexer, d->id) : nullptr;
    // A provider that was created but could not be initialised still has to be destroyed. One that
    // was never created has nothing to release.
    if (!provider || !provider->init(provider))
    {
        if (provider) provider->destroy(provider);
        return check.expect(false, "preset discovery: the provider cannot be created");
    }
    const std::filesystem::path good = folder.path / "discovered.kpz";
    const std::filesystem::path bad = folder.path / "random.kpz";
    writeFile(good, presetText(state));
    writeFile(bad, randomBytes(100000, 31));
    const struct
    {
        std::filesystem::path path;
        bool preset;
        const char* what;
    } cases[] = {{good, true, "a preset file"},
                 {bad, false, "100 kB of random bytes"},
                 {folder.path / "missing.kpz", false, "a missing file"}};
    for (const auto& c : cases)
    {
        // A new one for each file, so that names and errors counted for one case do not carry over
        // to the next.
        DiscoveredPreset found;
        const clap_preset_discovery_metadata_receiver_t receiver = receiverFor(found);
        const bool ok =
            provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, c.path.c_str(), &receiver);
        const std::string at = std::string("preset discovery, ") + c.what + ": ";
        if (c.preset)
            check.expect(ok && found.names.size() == 1 && found.errors.empty(), at + "not indexed as one preset");
        else
        {
            check.expect(found.names.empty(), at + "indexed as a preset");
            // Both signs are needed: the return value says no, and the receiver has heard the
            // reason once.
            check.expect(!ok && found.errors.size() == 1, at + "not reported through on_error");
        }
    }
    provider->destroy(provider);
}

// --- state converters ----------------------------------------------------------------------------

struct Streams
{
    std::string in;
    std::size_t at = 0;
    std::string out;
    // Both streams carry the address of this object, and their callbacks come back to `in`, `at`
    // and `out` through it. A copy would still point to the first object, so make one in place and
    // set `in` afterwards.
    clap_istream_t source{this,
                          [](const clap_istream_t* s, void* b, std::uint64_t n) -> std::int64_t
                          {
                              auto* self = static_cast<Streams*>(s->ctx);
                              // Gives what was asked for or what is left, whichever is less. Of 10
                              // bytes read in eights the answers are 8, 2 and then 0, which is how
                              // a CLAP stream says that it has ended.
                              const std::size_t take = std::min<std::size_t>(n, self->in.size() - self->at);
                              std::memcpy(b, self->in.data() + self->at, take);
                              self->at += take;
                              return static_cast<std::int64_t>(take);
                          }};
    clap_ostream_t destination{this,
                               [](const clap_ostream_t* s, const void* b, std::uint64_t n) -> std::int64_t
                               {
                                   static_cast<Streams*>(s->ctx)->out.append(static_cast<const char*>(b), n);
                                   return static_cast<std::int64_t>(n);
                               }};
};

void checkStateConverters(PluginLibrary& library, const std::vector<std::uint8_t>& state, Check& check)
{
    const auto* factory = static_cast<const clap_plugin_state_converter_factory_t*>(
        library.factory(CLAP_PLUGIN_STATE_CONVERTER_FACTORY_ID));
    // The converter factory is optional, so a plug-in without it passes.
    if (!factory) return;
    for (std::uint32_t k = 0; k < factory->count(factory); ++k)
    {
        const clap_plugin_state_converter_descriptor_t* d = factory->get_descriptor(factory, k);
        clap_plugin_state_converter_t* c = d ? factory->create(factory, d->id) : nullptr;
        if (!c)
        {
            check.expect(false, "state converter " + std::to_string(k) + " cannot be created");
            continue;
        }
        const std::string at = std::string("state converter ") + d->id + ": ";
        const struct
        {
            std::string in;
            bool ok;
            const char* what;
        } cases[] = {{text(state), true, "a state"},
                     {randomBytes(100000, 37 + k), false, "random bytes"},
                     // Nothing to convert is converted to nothing.
                     {"", true, "an empty stream"}};
        for (const auto& t : cases)
        {
            Streams s;
            s.in = t.in;
            // Cleared for each case, so a first character other than NUL shows that the converter
            // wrote a text during this call.
            char error[256] = {};
            const bool ok = c->convert_state(c, &s.source, &s.destination, error, sizeof error);
            if (t.ok)
                check.expect(ok && s.out == t.in, at + t.what + " did not convert to the same bytes");
            else
            {
                check.expect(!ok, at + t.what + " converted with success");
                // Refusing is not enough: a converter that copies while it reads and fails at the
                // end would leave bytes in the host's hands.
                check.expect(s.out.empty(), at + t.what + " were copied through");
                check.expect(error[0] != '\0', at + t.what + ": no error text");
            }
        }
        c->destroy(c);
    }
}

// A converter takes what the plug-in's own state load takes and nothing else: a text
// shaped like settings, a state cut inside a line and one whose chunk fails its checksum
// are refused by both, and nothing of them is copied.
void checkStateConvertersReadTheState(PluginLibrary& library, const char* pluginId,
                                      const std::vector<std::uint8_t>& state, Check& check)
{
    const auto* factory = static_cast<const clap_plugin_state_converter_factory_t*>(
        library.factory(CLAP_PLUGIN_STATE_CONVERTER_FACTORY_ID));
    if (!factory) return;
    const std::string whole = text(state);
    // The readable part of the state, up to the first NUL, or all of it when there is none. The
    // positions found in it are valid in `whole` too, as both begin alike.
    const std::string body = whole.substr(0, whole.find('\0'));
    std::string damaged = whole;
    const std::size_t sum = body.rfind('=');
    // One character after the last '=' is swapped for another, '1' for '2' and anything else for
    // '1', so it is sure to change while the length stays the same.
    if (sum != std::string::npos && sum + 1 < body.size())
        damaged[sum + 1] = damaged[sum + 1] == '1' ? '2' : '1';
    // Cut just before a line end, where the line holds something: the text ends inside it.
    std::size_t cut = body.find('\n', body.size() / 2);
    // A line end that follows another would leave a text ending in a complete line. In
    // "abc\n\ndef\n" the second line end is skipped and the cut falls before the third, leaving
    // "abc\n\ndef".
    while (cut != std::string::npos && body[cut - 1] == '\n')
        cut = body.find('\n', cut + 1);
    const std::string cutInLine = body.substr(0, cut);
    const struct
    {
        std::string in;
        const char* what;
    } cases[] = {{"#pgm=Shaped\nTune=-3.50\nCutoff=120.00\nMix=1.00\n", "a text shaped like settings"},
                 {cutInLine, "a state cut inside a line"},
                 {damaged, "a state whose chunk fails its checksum"}};
    Host host;
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init())
        return check.expect(false, "state converters: could not create an instance");
    for (const auto& c : cases)
    {
        // The same instance takes all three texts, each of which it has to refuse, so it needs no
        // new start in between.
        check.expect(!i.loadState(std::vector<std::uint8_t>(c.in.begin(), c.in.end())),
                     std::string("state load: ") + c.what + " was accepted as state");
        for (std::uint32_t k = 0; k < factory->count(factory); ++k)
        {
            const clap_plugin_state_converter_descriptor_t* d = factory->get_descriptor(factory, k);
            clap_plugin_state_converter_t* converter = d ? factory->create(factory, d->id) : nullptr;
            // checkStateConverters() already reports a converter that cannot be created, so it is
            // passed over here.
            if (!converter) continue;
            Streams s;
            s.in = c.in;
            char error[256] = {};
            const bool ok =
                converter->convert_state(converter, &s.source, &s.destination, error, sizeof error);
            check.expect(!ok && s.out.empty(),
                         std::string("state converter ") + d->id + ": " + c.what + " converted with success");
            converter->destroy(converter);
        }
    }
}

// An ".fxp" is the engine's state behind a header: one whose body is empty or no state is
// refused and reported through on_error like any other file that is no preset, and the
// sound stays as it was.
void checkPresetContainersWithoutState(PluginLibrary& library, const char* pluginId, const Edited& edited,
                                       const TempFolder& folder, Check& check)
{
    Host host;
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init())
        return check.expect(false, "fxp preset load: could not create an instance");
    const auto* load = i.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    // A missing extension is already a failure in checkPresetLoad() and is not reported a second
    // time.
    if (!load) return;
    // The same filler header stands before all three bodies, so a difference in the outcome comes
    // from what follows it.
    const std::string header(60, 'F');
    const struct
    {
        const char* file;
        std::string bytes;
        bool loads;
    } cases[] = {{"validator empty.fxp", header, false},
                 {"validator words.fxp", header + "these are no settings\nnor=these\n", false},
                 {"validator good.fxp", header + presetText(edited.state), true}};
    for (const auto& c : cases)
    {
        const std::filesystem::path path = folder.path / c.file;
        if (!writeFile(path, c.bytes)) return check.expect(false, "fxp preset load: cannot write the files");
        // Saved anew for each file, so that a case is judged by what it changed itself and not by
        // what an earlier one left behind.
        std::vector<std::uint8_t> before, after;
        i.saveState(before);
        host.presetErrors.clear();
        host.presetsLoaded.clear();
        const bool ok =
            load->from_location(i.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), nullptr);
        i.onMainThread();
        i.saveState(after);
        const std::string at = std::string("fxp preset load: ") + c.file + " ";
        if (c.loads)
        {
            check.expect(ok && host.presetErrors.empty(), at + "was refused");
            // The instance started with the parameter at its default and the refused files may not
            // change it, so the edited value can only have come from this file.
            check.expect(parameterValue(i, edited.parameter) == edited.value,
                         at + "did not reach the engine");
            continue;
        }
        check.expect(!ok, at + "loaded with success");
        check.expect(host.presetErrors.size() == 1, at + "was not reported with on_error");
        check.expect(host.presetsLoaded.empty(), at + "was reported as loaded");
        check.expect(after == before, at + "changed the instance");
    }
}
} // namespace

// Runs every check in turn and appends to the caller's list without clearing it, so an empty
// addition means that all passed. The first half needs no state; the second half shares one edited
// state and one folder.
void checkConformance(PluginLibrary& library, const char* pluginId, std::vector<std::string>& failures)
{
    Check check{failures};
    {
        // These checks share one host on purpose: its report of calls on the wrong thread is read
        // once at the end and so covers all of them. The load checks further down make their own
        // hosts, as they count single notifications.
        Host host;
        checkPorts(library, host, pluginId, check);
        checkNewAudioThread(library, host, pluginId, check);
        checkNotes(library, host, pluginId, check);
        checkReleasingNotesKeepTheirIds(library, host, pluginId, check);
        checkSustainPedal(library, host, pluginId, check);
        checkResetAndActivationStartSilent(library, host, pluginId, check);
        checkResetEndsNotesNotYetStarted(library, host, pluginId, check);
        checkNotesBesideAVoiceConfigurationChange(library, host, pluginId, check);
        checkNoteModulation(library, host, pluginId, check);
        checkNoteExpressions(library, host, pluginId, check);
        const std::string wrong = host.wrongThreadReport();
        check.expect(wrong.empty(), "threads: " + wrong);
    }
    Edited edited;
    {
        Host host;
        Instance i(library, host, pluginId);
        // The order matters: the state has to be saved after the edit, or it would equal a fresh
        // instance's and no load could be seen. Without it the remaining checks have no input, so
        // the run ends here.
        if (!i.created() || !i.init() || !editOneParameter(i, edited) || !i.saveState(edited.state))
            return check.expect(false, "conformance: no edited state to work with");
    }
    const std::vector<std::uint8_t>& state = edited.state;
    // Lives until the function returns, so the files outlast every check that loads them and are
    // removed on the way out. The checks use different file names and do not overwrite one
    // another's.
    const TempFolder folder;
    checkHostLoad(library, pluginId, state, check);
    checkPresetLoad(library, pluginId, edited, folder, check);
    checkPresetDiscovery(library, state, folder, check);
    checkStateConverters(library, state, check);
    checkStateConvertersReadTheState(library, pluginId, state, check);
    checkPresetContainersWithoutState(library, pluginId, edited, folder, check);
}
} // namespace clap_test_host
