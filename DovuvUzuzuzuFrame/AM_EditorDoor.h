#pragma once

// AM_EditorDoor, the editor door: the one way an editor's changes enter the engine and are
// told to the host, whatever the plug-in format. (Not to be confused with the editor's
// plug-in interface, AM_View_Interface, the editor's side of the instance: that interface
// posts into this door, once for every format.)
//
// Data flow
// ---------
//   editor thread  setValue / beginGesture / endGesture / setBlock / load
//                  A value goes into the engine at once through setParameterValue: from the
//                  editor thread the parameter manager keeps it in the parameter's slot,
//                  which every read answers and the next slice applies, so it holds whether
//                  or not blocks come. A message for the host goes onto the door's ring.
//                  Where the host owns the values it publishes (hostApplies), such a value
//                  waits for the host instead: the host is told it and hands it to the
//                  engine, so a host that refuses or rewrites it has the last word and the
//                  value is not applied twice.
//   one consumer   drain hands each message, in order, to the format's sink, which tells its
//                  host: CLAP writes output events at the top of each block (or flush); VST3
//                  calls its component handler, AAX its parameters' touch, set and release,
//                  on the editor thread right after the edit. The formats differ only there
//                  (AM_View_Interface's tellHost and askToDrain).
//   editor tick    follow hands the editor each value the engine changed since the last tick
//                  (the host's automation, a link or modulator writing the parameter, a
//                  load), except those the editor still shows its own of. It is the one road
//                  back to the display.
//
// Two queues
// ----------
// An edit takes two queues, each with one producer and one consumer: this door's ring, from
// the editor to the host (drained where the format tells its host), and the parameter
// manager's hand-over (AM_ParaMan::setParam -> handOver), from the editor to the audio
// thread, which applies the value at its next slice while blocks run (before the first
// block and after the last the value is applied on the editor thread at once). They stay
// two: the host's consumer and the audio thread's are different threads at different times
// (a VST3 or AAX host is told on the editor thread, and a value the host applies comes back
// by the host's own road), so one queue would need two consumers.
//
// The rule of the shown value
// ---------------------------
// While a message the editor posted for a parameter has not been drained, or a gesture the
// editor began on it has not ended, the editor reads back its own value (shownValue), so a
// control does not jump while its change is on the way or under the pointer. Then it shows
// the engine's value, whoever set it last.
//
// Threads
// -------
// One producer, the editor thread; one consumer at a time, the thread the format drains on.
// shownValue and isPending may be asked on any thread: they read atomics only. drain
// allocates nothing, takes no lock and logs nothing. The per-parameter table is sized at
// engage (main thread, before any editor exists).

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "ObjectLibrary/AM_SpscRing.h"

class AM_AudioMan;

struct AM_EditorMessage
{
    enum class Kind : std::uint8_t
    {
        Value,        // `value` is the editor's plain value
        GestureBegin, // the editor grabbed the parameter
        GestureEnd,   // ... and let it go
        Block,        // a data block or text went into the engine
        Load,         // a state the editor chose went into the engine (`id` -1)
    };
    Kind kind = Kind::Value;
    std::int32_t id = -1; // the engine's parameter index
    float value = 0.0f;
    std::uint32_t sequence = 0; // of the parameter's posts; the drain confirms it
};

// Where drain hands the messages: the format's way of telling its host. Must not block.
class AM_EditorDoorSink
{
public:
    virtual ~AM_EditorDoorSink() = default;
    virtual void tell(const AM_EditorMessage& message) noexcept = 0;
};

class AM_EditorDoor
{
public:
    static constexpr std::uint32_t kRingSize = 4096;

    // Main thread, once the engine's parameters exist.
    void engage(AM_AudioMan& engine);
    std::int32_t parameterCount() const noexcept { return count; }
    // Main thread, before any editor exists: whether the host applies the editor's values
    // of the parameters it sees (published, not a block) itself, as AAX hosts do.
    void setHostApplies(bool applies) { hostApplies = applies; }
    bool appliesAtOnce(std::int32_t id) const;

    // --- the editor thread (the one producer) ---------------------------------------------
    // Each puts its change into the engine (a value the host applies excepted) and posts its
    // message; false when the ring was full (kRingSize - 1 messages wait), with the change
    // in the engine all the same and the host not told. A caller that can ask its host to
    // drain waits for room first.
    bool hasRoom() const noexcept { return ring.waiting() + 1 < kRingSize; }
    bool setValue(std::int32_t id, float value);
    bool beginGesture(std::int32_t id);
    bool endGesture(std::int32_t id);
    // A data block or text of `length` bytes (0: the parameter's own size).
    bool setBlock(std::int32_t id, const void* data, std::int32_t length);
    // A state into the engine (which holds the blocks off while it reads it). The editor's
    // values in flight give way to the loaded ones at once.
    bool load(const char* bytes, std::int32_t length, std::int32_t flags);
    // As the editor closes: each gesture it left open ends (the end posted for the host like
    // any other, so the host hears it at the next drain), and no value of the editor's counts
    // as pending any more, so what the engine holds is what is shown. Answers how many ends
    // were posted; a gesture whose end found the ring full is closed all the same, the host
    // not told.
    std::int32_t closeEditor();

    // --- the consumer ----------------------------------------------------------------------
    // Every waiting message to the sink, then confirmed. Answers how many.
    std::uint32_t drain(AM_EditorDoorSink& sink) noexcept;
    bool hasWaiting() const noexcept { return !ring.empty(); }

    // --- what the editor shows (any thread) -----------------------------------------------
    bool isPending(std::int32_t id) const noexcept;
    // The editor's own value while its change is pending, otherwise `engineValue`.
    float shownValue(std::int32_t id, float engineValue) const noexcept;

    // --- the editor tick (editor thread) --------------------------------------------------
    // `show(id, value)` for each parameter whose engine value changed since the editor last
    // followed it, or that the editor changed itself, and that is not pending. A pending
    // parameter is looked at again on each tick, so once its change is confirmed the editor
    // settles on the engine's value.
    template <class Show>
    void follow(Show&& show);
    // The next follow takes every value as the editor shows it, telling it nothing: a new
    // editor read them all as it connected its controls.
    void forgetShown();

private:
    struct Slot
    {
        std::atomic<float> value{0.0f};
        std::atomic<std::uint32_t> posted{0};  // the latest sequence posted
        std::atomic<std::uint32_t> drained{0}; // the latest sequence drained
        std::atomic<bool> gesture{false};      // began and not yet ended (editor thread writes)
    };
    bool post(AM_EditorMessage message);
    // Every parameter's posts count as drained: nothing the editor posted is pending.
    void settlePosted();
    // Whether the parameter is followed on the tick (not a meter, not a block).
    bool followed(std::int32_t id) const;
    float engineValue(std::int32_t id) const;

    AM_AudioMan* engine = nullptr;
    std::int32_t count = 0;
    std::unique_ptr<Slot[]> slots;
    std::vector<float> shown;          // editor thread: as the editor last followed, NaN unknown
    std::vector<std::uint8_t> follows; // editor thread: 1 for the parameters follow looks at
    // editor thread: 1 once the editor showed a value of its own, until follow shows the
    // engine's again; so an edit the host refused, or one that left the engine where it was,
    // still ends on the engine's value.
    std::vector<std::uint8_t> edited;
    std::vector<std::uint8_t> hostOwned; // 1 for the parameters the host sees
    bool hostApplies = false;
    std::uint32_t nextSequence = 0;    // editor thread
    AM_SpscRing<AM_EditorMessage, kRingSize> ring;
};

template <class Show>
void AM_EditorDoor::follow(Show&& show)
{
    if (!engine) return;
    if (shown.size() != static_cast<std::size_t>(count)) shown.assign(static_cast<std::size_t>(count), NAN);
    for (std::int32_t id = 0; id < count; ++id)
    {
        if (!follows[static_cast<std::size_t>(id)]) continue;
        const float now = engineValue(id);
        float& last = shown[static_cast<std::size_t>(id)];
        std::uint8_t& mine = edited[static_cast<std::size_t>(id)];
        if (std::isnan(last) && !mine)
        {
            last = now;
            continue;
        }
        if (isPending(id) || (now == last && !mine)) continue;
        last = now;
        mine = 0;
        show(id, now);
    }
}
