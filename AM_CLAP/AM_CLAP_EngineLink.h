#pragma once

// The engine operations the CLAP adapter calls, in one place, so that every event the
// adapter hands the engine can be observed. Where the adapter's name differs from the
// engine's:
//
//   reset              the engine's reset request
//   main-thread hook   the engine's idle callback, which its timer work runs
//   controller         the engine's controller handler (bank select, sustain, learn)

#include <cstdint>
#include <filesystem>

class AM_AudioMan;
class SarvoPro_AudioMan;
class AM_MidiEvent;

namespace AM_CLAP_EngineLink
{
// The engine's state text and its length; valid until the next state call.
const char* getStateInfo(AM_AudioMan& engine, std::int32_t& length);
// Reads a state text; merge false replaces every value (a complete preset).
void setStateInfo(AM_AudioMan& engine, const char* data, std::int32_t length, bool merge);
void reset(AM_AudioMan& engine);
// The engine's preset loader (native text, ".fxp", NKS files); false when the engine
// could not read the file (it logs why).
bool loadPreset(AM_AudioMan& engine, const std::filesystem::path& path);
std::int32_t getEventDelay(AM_AudioMan& engine);
void setMainThreadCallback(AM_AudioMan& engine, void (*callback)(void*), void* argument);
// The engine's periodic work, as its own timer runs it.
void renderWatchdog(AM_AudioMan& engine);

// Event intake (audio thread, no allocation).
void queueMidiEvent(AM_AudioMan& engine, std::int32_t kind, std::int32_t channel, float key, float value,
                    std::int32_t sampleOffset);
void receiveMidiEvent(AM_AudioMan& engine, AM_MidiEvent& event, std::int32_t sampleOffset);
// A note-on (velocity above 0) or note-off with the host's note id (-1: none).
void queueNote(AM_AudioMan& engine, std::int32_t channel, float key, float velocity, std::int32_t sampleOffset,
               std::int32_t noteId);
void receiveController(AM_AudioMan& engine, std::int32_t channel, std::int32_t controller, std::int32_t value,
                       std::int32_t sampleOffset);
void receiveRawMidi(AM_AudioMan& engine, const std::uint8_t bytes[3], std::int32_t sampleOffset);
// Program change in the engine's current bank; false when the bank has no such program.
bool setMidiProgram(AM_AudioMan& engine, std::int32_t program);
void modulateParameterPerNote(SarvoPro_AudioMan& engine, std::int32_t parameter, float amount,
                              std::int32_t mode, std::int32_t channel, std::int32_t key, std::int32_t time,
                              std::int32_t noteId);
// Musical position of the block start (beats, bar start in beats, playing).
void setCurrentQuarter(AM_AudioMan& engine, double position, double barStart, bool playing);

// Every event the adapter hands the engine also goes to this observer when one is set
// (diagnostics and tests; audio thread; must not block).
struct Delivered
{
    std::int32_t kind;    // AM_MidiEventType, or -1 controller, -2 raw MIDI, -3 program, -4 per-note mod
    std::int32_t channel; // or the parameter of a per-note modulation
    float key;
    double value;
    std::int32_t sampleOffset;
    std::int32_t noteId;
};
using Observer = void (*)(void* context, const Delivered& event);
void setObserver(AM_AudioMan* engine, Observer observer, void* context);
} // namespace AM_CLAP_EngineLink
