/*
 * Passes the CLAP adapter's calls on to the engine and shows each musical event to an optional
 * observer just before the engine gets it. One process-wide slot holds the observer together with
 * the engine it watches, so events of other engines pass unreported. State, preset, reset and
 * timing calls go straight through without being observed.
 */
#include "AM_CLAP/AM_CLAP_EngineLink.h"

#include <atomic>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_MusicalTime.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
// The fields are separate atomics, so the audio thread can read them without a lock while
// setObserver changes them.
struct ObserverSlot
{
    std::atomic<AM_AudioMan*> engine{nullptr};
    std::atomic<AM_CLAP_EngineLink::Observer> observer{nullptr};
    std::atomic<void*> context{nullptr};
};
ObserverSlot gObserver;

void observe(AM_AudioMan& engine, const AM_CLAP_EngineLink::Delivered& d)
{
    // An empty slot holds a null engine, which never equals a real one, so without an observer the
    // cost is one load and a comparison.
    if (gObserver.engine.load(std::memory_order_acquire) != &engine) return;
    if (auto fn = gObserver.observer.load(std::memory_order_acquire))
        fn(gObserver.context.load(std::memory_order_acquire), d);
}
} // namespace

namespace AM_CLAP_EngineLink
{
const char* getStateInfo(AM_AudioMan& engine, std::int32_t& length)
{
    // The length is 0 whenever there is no text or the engine reports a negative length, so
    // callers never see a negative size.
    length = 0;
    const char* text = engine.getStateInfo(&length, 0, nullptr);
    if (!text || length < 0) length = 0;
    return text;
}

void setStateInfo(AM_AudioMan& engine, const char* data, std::int32_t length, bool merge)
{
    // A length of 0 still reaches the engine; only a null pointer or a negative length is dropped.
    if (!data || length < 0) return;
    engine.setStateInfo(data, length, merge ? 1 : 0);
}

bool loadPreset(AM_AudioMan& engine, const std::filesystem::path& path)
{
    return engine.loadPreset(path.wstring());
}

void reset(AM_AudioMan& engine)
{
    engine.requestReset();
}

std::int32_t getEventDelay(AM_AudioMan& engine)
{
    return engine.getMidiLatencyOffset();
}

void setMainThreadCallback(AM_AudioMan& engine, void (*callback)(void*), void* argument)
{
    engine.setIdleCallback(callback, argument);
}

void renderWatchdog(AM_AudioMan& engine)
{
    engine.timerTick(true);
}

void queueMidiEvent(AM_AudioMan& engine, std::int32_t kind, std::int32_t channel, float key, float value,
                    std::int32_t sampleOffset)
{
    // The -1 stands for no note id, since this kind of event carries none.
    observe(engine, {kind, channel, key, value, sampleOffset, -1});
    engine.queueMidiEvent(kind, channel, key, value, static_cast<std::uint32_t>(sampleOffset));
}

void queueNote(AM_AudioMan& engine, std::int32_t channel, float key, float velocity, std::int32_t sampleOffset,
               std::int32_t noteId)
{
    observe(engine, {AMET_Note, channel, key, velocity, sampleOffset, noteId});
    engine.queueNoteEvent(channel, key, velocity, static_cast<std::uint32_t>(sampleOffset), noteId);
}

void receiveMidiEvent(AM_AudioMan& engine, AM_MidiEvent& event, std::int32_t sampleOffset)
{
    // The caller's event is changed: its timestamp becomes the offset within the block.
    event.timestamp = static_cast<std::uint32_t>(sampleOffset);
    observe(engine, {event.type, event.channel, static_cast<float>(event.key), event.value, sampleOffset,
                     event.noteId});
    std::uint32_t time = event.timestamp;
    engine.receiveEvent(event, time);
}

void receiveController(AM_AudioMan& engine, std::int32_t channel, std::int32_t controller, std::int32_t value,
                       std::int32_t sampleOffset)
{
    // Controller number and value travel in the key and value fields.
    observe(engine,
            {-1, channel, static_cast<float>(controller), static_cast<double>(value), sampleOffset, -1});
    engine.midiController(channel, controller, value, sampleOffset);
}

void receiveRawMidi(AM_AudioMan& engine, const std::uint8_t bytes[3], std::int32_t sampleOffset)
{
    // The status byte is packed above the last data byte. For the bytes 0x90, 60, 100 the channel
    // is 0, the key 60 and the value 100 + 128 * 144 = 18532.
    observe(engine, {-2, bytes[0] & 0x0F, static_cast<float>(bytes[1]),
                     static_cast<double>(bytes[2]) + 128.0 * bytes[0], sampleOffset, -1});
    engine.processMidiBytes(bytes, sampleOffset);
}

bool setMidiProgram(AM_AudioMan& engine, std::int32_t program)
{
    // The observer hears of the request even if the engine then finds no such program.
    observe(engine, {-3, 0, static_cast<float>(program), 0.0, 0, -1});
    return engine.setMidiProgram(program, nullptr);
}

void modulateParameterPerNote(SarvoPro_AudioMan& engine, std::int32_t parameter, float amount,
                              std::int32_t mode, std::int32_t channel, std::int32_t key, std::int32_t time,
                              std::int32_t noteId)
{
    // Key and channel share one field: channel 2 with key 60 is reported as 60 + 256 = 316.
    observe(engine, {-4, parameter, static_cast<float>(key + 128 * channel), amount, time, noteId});
    engine.modulateParameterPerNote(parameter, amount, mode, static_cast<std::int16_t>(channel),
                                    static_cast<std::int16_t>(key), time, noteId);
}

void setCurrentQuarter(AM_AudioMan& engine, double position, double barStart, bool playing)
{
    // Without a process record there is nowhere to store the position, and the call does nothing.
    if (AM_ProcessRecord* r = engine.getProcessRecord())
        AM_MusicalTime::setCurrentQuarter(*r, position, barStart, playing);
}

void setObserver(AM_AudioMan* engine, Observer observer, void* context)
{
    // The function is withdrawn first and published last, so an event that reads the new function
    // also sees the engine and context stored before it. Passing a null observer switches
    // reporting off.
    gObserver.observer.store(nullptr, std::memory_order_release);
    gObserver.engine.store(engine, std::memory_order_release);
    gObserver.context.store(context, std::memory_order_release);
    gObserver.observer.store(observer, std::memory_order_release);
}
} // namespace AM_CLAP_EngineLink
