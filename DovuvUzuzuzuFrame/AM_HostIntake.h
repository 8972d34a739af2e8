#pragma once

// AM_HostIntake: the one door from a plug-in format's audio callback into the engine.
//
// Data flow of one host block (host audio thread)
// -----------------------------------------------
//   adapter  translates its own types (CLAP events, VST3 queues, AAX packets) into the
//            plain records below and calls
//   intake   beginBlock (transport) -> notes, expressions, MIDI bytes, parameter values,
//            per-note modulation, at their sample offsets -> engine render -> endBlock
//   engine   queueMidiEvent / receiveEvent / midiController / setMidiProgram /
//            setParameterValue / modulateParameterPerNote
//   intake   endBlock hands the parameter changes and ended voices the engine reported
//            during the block to the adapter's sink (at most kReportsPerBlock of each per
//            block; the rest wait for the next block, so none is lost to a busy block)
//
// The transport rule and the host-identifier table exist only here, so the formats cannot
// disagree about them. The table is built at engage on the main thread (the only
// allocation); every other operation is noexcept, allocates nothing, takes no lock and
// logs only through the real-time log.
//
// The CLAP adapter calls the event operations from inside the render, where the engine
// pulls the host's events slice by slice; VST3 and AAX call them before the render. Either
// way the engine schedules them at their offsets.
//
// Loads beside the running block (main thread)
// --------------------------------------------
// The adapter's block begins with enterBlock and ends with leaveBlock. While a thread
// holds the engine for a load (AM_AudioMan::RenderHold), enterBlock answers false: the
// adapter then touches nothing of the engine and outputs silence, and the operations
// below, which it still calls for the block's events, keep them here (notes, releases,
// MIDI, parameter values, per-note modulation, the latest transport) instead of handing
// them to the engine. Of a transport that starts and stops within one held stretch, only
// its last state reaches the engine.
// The next block that enters replays them at its start, releases first whenever room ran
// short, so no note hangs and no host value is lost to a load. Everything the hand-over
// uses is a fixed array of this object.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class AM_AudioMan;
class AudioPrefEnum;
struct AM_ParamInfo;

// The host's transport for the block. A field whose flag is clear leaves the engine's
// value as it was.
struct AM_HostTransport
{
    enum : std::uint32_t
    {
        kHasPlayState = 1u << 0,
        kHasTempo = 1u << 1,
        kHasSignature = 1u << 2,
        kHasPosition = 1u << 3,
    };
    std::uint32_t flags = 0;
    bool playing = false;
    double tempo = 0.0; // beats per minute; 0, negative or not a number: 120
    std::int32_t numerator = 4;
    std::int32_t denominator = 4; // a signature with a part below 1 is 4/4
    double quarters = 0.0;        // musical position of the block start
    double barStart = 0.0;        // quarters at the start of its bar
};

struct AM_HostNote
{
    std::int32_t channel = 0; // 0..15; off and choke: -1 for every channel
    std::int32_t key = 0;     // 0..127; off and choke: -1 for every key
    std::int32_t noteId = -1; // off and choke with an id: that note alone
    double velocity = 0.0;    // 0..1; a note on sounds with at least 1 of 127
    float tuning = 0.0f;      // semitones added to the key (VST3 note tuning); the key alone names the note
    std::int32_t offset = 0;
};

enum class AM_HostExpressionKind : std::int32_t
{
    Volume,
    Pan,
    Tuning,
    Vibrato,
    Expression,
    Brightness,
    Pressure,
};

struct AM_HostExpression
{
    AM_HostExpressionKind kind = AM_HostExpressionKind::Volume;
    std::int32_t channel = 0;
    std::int32_t key = 0;
    std::int32_t noteId = -1;
    double value = 0.0;
    std::int32_t offset = 0;
};

struct AM_HostNoteModulation
{
    std::uint32_t hostId = 0;
    double amount = 0.0;
    std::int32_t channel = -1;
    std::int32_t key = -1;
    std::int32_t noteId = -1;
    std::int32_t offset = 0;
};

// A voice the engine ended, for hosts that track voices.
struct AM_EndedVoice
{
    std::int16_t channel = 0;
    std::int16_t key = 0;
    std::int32_t noteId = -1; // the host's note id when the voice knew it
};

// One event as it reached the engine (diagnostics and tests: the same host input through
// any format gives the same list).
struct AM_IntakeEvent
{
    enum : std::int32_t
    {
        kController = -1,
        kProgram = -3,
        kNoteModulation = -4,
        kParameter = -5,
        kReset = -6, // the transport started and the preferences ask for a reset
    };
    std::int32_t kind;    // AM_MidiEventType, or one of the kinds above
    std::int32_t channel; // or the internal parameter id
    float key;            // or the controller, program, key + 128 x channel of a modulation
    double value;
    std::int32_t sampleOffset;
    std::int32_t noteId;
};

// Where endBlock hands the engine's reports; the adapter writes them into its host's types.
class AM_HostReportSink
{
public:
    virtual ~AM_HostReportSink() = default;
    virtual void parameterChanged(const AM_ParamInfo& info, float value) noexcept = 0;
    virtual void voiceEnded(const AM_EndedVoice& voice) noexcept = 0;
};

class AM_HostIntake
{
public:
    static constexpr std::int32_t kReportsPerBlock = 256;
    // Reports beyond this many waiting are dropped (and logged): a host that stops calling
    // process while the engine keeps reporting.
    static constexpr std::int32_t kReportRoom = 4096;

    // Main thread, after the engine engaged: the host-identifier table.
    void engage(AM_AudioMan& engine);
    void release() noexcept;
    AM_AudioMan* engine() const noexcept { return target; }
    const AM_ParamInfo* byHostId(std::uint32_t hostId) const noexcept;

    // --- the block (audio thread) ---------------------------------------------------------
    // False: a load holds the engine; the block keeps its events here (see the top).
    // leaveBlock ends a held block as well as an entered one. A call outside the two (a
    // renderer that does not bracket its blocks) reaches the engine directly, as before.
    bool enterBlock() noexcept;
    void leaveBlock() noexcept;
    class BlockScope
    {
    public:
        explicit BlockScope(AM_HostIntake& i) noexcept : intake(i), entered(i.enterBlock()) {}
        ~BlockScope() { intake.leaveBlock(); }
        BlockScope(const BlockScope&) = delete;
        BlockScope& operator=(const BlockScope&) = delete;
        AM_HostIntake& intake;
        const bool entered;
    };
    static constexpr std::int32_t kHeldEvents = 2048;
    // Of the room, this much is kept for events that end something (note-offs, chokes,
    // sustain up, all notes off).
    static constexpr std::int32_t kHeldReleaseRoom = 256;
    void beginBlock(const AM_HostTransport& transport, std::int32_t frames) noexcept;
    // A transport inside the block (CLAP transport events).
    void applyTransport(const AM_HostTransport& transport) noexcept;
    // The wildcard of a note's channel or key; any other value out of range is clamped,
    // on and off alike.
    static constexpr std::int32_t kAny = -1;

    void noteOn(const AM_HostNote& note) noexcept;
    void noteOff(const AM_HostNote& note) noexcept;
    // The note's voices stop at once (the fast fade of a stolen voice), pedal or not.
    void noteChoke(const AM_HostNote& note) noexcept;
    void polyPressure(std::int32_t channel, std::int32_t key, float pressure, std::int32_t offset) noexcept;
    void expression(const AM_HostExpression& expression) noexcept;
    // One short MIDI message (status and up to two data bytes).
    void midi(const std::uint8_t bytes[3], std::int32_t offset) noexcept;
    void controller(std::int32_t channel, std::int32_t controller, std::int32_t value,
                    std::int32_t offset) noexcept;
    void channelPressure(std::int32_t channel, float pressure, std::int32_t offset) noexcept;
    // -1..1 of the bend range.
    void pitchBend(std::int32_t channel, float bend, std::int32_t offset) noexcept;
    // A plain value by host identifier; false when the host id is unknown.
    bool parameterValue(std::uint32_t hostId, double value, std::int32_t offset) noexcept;
    // The same for a record the adapter already found (byHostId, or a hidden parameter by
    // its internal id): one look-up per host change. `immediate`: a value set with no audio
    // to glide over (a flush outside blocks) takes effect at once.
    bool parameterValue(const AM_ParamInfo& record, double value, std::int32_t offset,
                        bool immediate = false) noexcept;
    bool modulatePerNote(const AM_HostNoteModulation& modulation) noexcept;
    void endBlock(AM_HostReportSink& sink) noexcept;

    // --- reports from the engine (audio thread, during the render) -------------------------
    void reportParameterChange(std::int32_t internalId, float value) noexcept;
    void reportVoiceEnded(const AM_EndedVoice& voice) noexcept;
    std::int32_t waitingParameterChanges() const noexcept;
    std::int32_t waitingEndedVoices() const noexcept;

    // --- controllers set outside the blocks ---------------------------------------------
    // A controller value, channel pressure or pitch bend a host sets outside its blocks (a
    // VST3 MIDI-controller parameter the host sets on its main thread). On the audio thread
    // it is an event like the block's own. On another thread while blocks run it waits in a
    // slot of its own (the latest value of each controller and channel) and the next block
    // that enters plays the waiting ones at its start, in the order they were first set:
    // that thread writes nothing the audio thread owns (the engine's events, a held block's
    // list), and the audio thread is the hand-over's one consumer. Before the first block,
    // or once the host stopped them, it reaches the engine at once, and a block that starts
    // meanwhile waits in the intake. Never waits for the audio thread, never allocates.
    //   controller 0..127: value 0..127; kPostedPressure: 0..1; kPostedBend: -1..1.
    static constexpr std::int32_t kPostedPressure = 128;
    static constexpr std::int32_t kPostedBend = 129;
    static constexpr std::int32_t kPostedSlots = (kPostedBend + 1) * 16;
    void postControl(std::int32_t channel, std::int32_t controller, float value) noexcept;
    // The controllers waiting for a block (tests).
    std::int32_t waitingPostedControls() const noexcept;

    using Observer = void (*)(void* context, const AM_IntakeEvent& event);
    // Every event handed to the engine also goes to the observer (tests; must not block).
    void setObserver(Observer observer, void* context) noexcept;

private:
    template <typename T>
    struct ReportQueue
    {
        std::array<T, kReportRoom> items{};
        std::int32_t head = 0, count = 0;
        std::uint32_t lost = 0;
        bool push(const T& item) noexcept;
    };
    struct ParameterReport
    {
        std::int32_t id;
        float value;
    };

    // One event of a held block, replayed by the next block that enters at its start (so
    // no offset is kept). A tagged union: the array of them is a fixed part of the intake.
    struct HeldEvent
    {
        enum Kind : std::uint8_t
        {
            NoteOn,
            NoteOff,
            NoteChoke,
            PolyPressure,
            Expression,
            Midi,
            Controller,
            ChannelPressure,
            PitchBend,
            Parameter,
            NoteModulation,
        };
        struct NoteFields
        {
            std::int32_t channel, key, noteId;
            float tuning;
            double velocity;
        };
        struct ExpressionFields
        {
            AM_HostExpressionKind kind;
            std::int32_t channel, key, noteId;
            double value;
        };
        struct ControlFields // poly pressure (number: the key), controllers, channel pressure, bend
        {
            std::int32_t channel, number;
            float value;
        };
        struct ParameterFields
        {
            const AM_ParamInfo* record;
            double value;
        };
        struct ModulationFields
        {
            std::uint32_t hostId;
            std::int32_t channel, key, noteId;
            double amount;
        };
        Kind kind;
        union
        {
            NoteFields note;
            ExpressionFields expression;
            std::uint8_t midi[3];
            ControlFields control;
            ParameterFields parameter;
            ModulationFields modulation;
        };
        // A parameter value for the same record, or a modulation for the same parameter
        // and note (id, key and channel).
        bool sameTarget(const HeldEvent& other) const noexcept;
    };
    // Kept while the block is held; an event beyond the room is dropped and counted (the
    // next block that enters logs the count).
    void holdEvent(const HeldEvent& event, bool releasing) noexcept;
    void holdNote(HeldEvent::Kind kind, const AM_HostNote& note) noexcept;
    void holdControl(HeldEvent::Kind kind, std::int32_t channel, std::int32_t number, float value,
                     bool releasing) noexcept;
    void replayHeldEvents() noexcept;

    // The controller itself, wherever the caller made sure it may reach the engine.
    void deliverController(std::int32_t channel, std::int32_t controller, std::int32_t value,
                           std::int32_t offset) noexcept;
    // A posted slot's value to the engine (slot: controller x 16 + channel).
    void deliverPosted(std::int32_t slot, float value) noexcept;
    // Audio thread, in a block that entered: the waiting controllers, oldest first.
    void drainPostedControls() noexcept;
    // Plays the slot's value and clears it; false when sets kept coming meanwhile (the slot
    // still waits, for the next block).
    bool applyPosted(std::int32_t slot) noexcept;

    void observe(const AM_IntakeEvent& event) noexcept;
    void queue(std::int32_t type, std::int32_t channel, float key, float value, std::int32_t offset) noexcept;
    void note(std::int32_t channel, float key, float velocity, std::int32_t offset,
              std::int32_t noteId) noexcept;
    void resetExpressions(std::int32_t channel, std::int32_t key, std::int32_t noteId,
                          std::int32_t offset) noexcept;
    void deliverExpression(std::int32_t type, std::int32_t channel, std::int32_t key, std::int32_t noteId,
                           double value, std::int32_t offset) noexcept;

    // Notes whose tuning moved them to another key. The engine knows a note by the key it
    // sounds at, a host by the key it named: a note-off without an id names the host's key
    // and takes the pitch of the oldest tuned note there. The oldest entry gives way when
    // more tuned notes are held than there is room for.
    struct TunedNote
    {
        std::int32_t channel = -1; // -1: free
        std::int32_t key = 0;
        std::int32_t noteId = -1;
        float pitch = 0.0f;
        std::uint32_t order = 0;
    };
    static constexpr std::int32_t kTunedNotes = 128;
    void rememberTunedNote(std::int32_t channel, std::int32_t key, std::int32_t noteId, float pitch) noexcept;
    // The pitch a note-off names: that of the note the host's key and id name, which is
    // forgotten; the key itself for a note that was not tuned away from it.
    float takeTunedPitch(std::int32_t channel, std::int32_t key, std::int32_t noteId) noexcept;
    void forgetTunedNotes(std::int32_t channel) noexcept;

    AM_AudioMan* target = nullptr;
    std::vector<const AM_ParamInfo*> byHost; // index: host identifier
    // "ResetMidiCtrls" as the preferences keep it, found at engage: a start reads the
    // current value there instead of searching the preferences by name.
    const std::atomic<const AudioPrefEnum*>* resetPreference = nullptr;
    const AudioPrefEnum* resetOnStart = nullptr; // its "YES"
    bool playing = false;
    bool expressionsSeen = false;
    std::array<TunedNote, kTunedNotes> tunedNotes{};
    std::uint32_t tunedOrder = 0;
    // Audio thread only: whether the current block is held, and what it kept.
    bool blockHeld = false;
    bool blockEntered = false;
    std::array<HeldEvent, kHeldEvents> heldEvents{};
    static_assert(sizeof(HeldEvent) <= 32);
    std::int32_t heldCount = 0;
    std::int32_t heldRunStart = 0; // the first held event after the last one that is no value
    std::uint32_t heldLost = 0;
    AM_HostTransport heldTransport{}; // the latest of each part a held block saw
    ReportQueue<ParameterReport> parameterReports;
    ReportQueue<AM_EndedVoice> endedVoices;
    // The controllers other threads set while blocks run: each slot's value (float bits)
    // and its state (waiting flag, and a count of sets above it, so the audio thread sees a
    // set that came while it played the slot). The ring holds the ids of waiting slots, each
    // at most once, and twice only while the audio thread takes out the one it has just
    // played: room for every slot and one. Other threads take turns at its producer end.
    struct PostedSlot
    {
        std::atomic<std::uint32_t> value{0};
        std::atomic<std::uint32_t> state{0};
    };
    static constexpr std::uint32_t kPostedWaiting = 1;
    static constexpr std::uint32_t kPostedCount = 2;
    static constexpr std::uint32_t kPostedRing = 4096;
    static_assert(kPostedRing > static_cast<std::uint32_t>(kPostedSlots) &&
                  (kPostedRing & (kPostedRing - 1)) == 0);
    std::array<PostedSlot, kPostedSlots> postedSlots{};
    std::array<std::uint16_t, kPostedRing> postedRing{};
    std::atomic<std::uint32_t> postedHead{0}; // written by the posting threads
    std::atomic<std::uint32_t> postedTail{0}; // written by the audio thread
    std::atomic_flag postedProducer = ATOMIC_FLAG_INIT;

    std::atomic<Observer> observer{nullptr};
    std::atomic<void*> observerContext{nullptr};
};
