/*
 * Turns incoming note events into offsets on the modulation rows of the voice that plays the note.
 * receiveEvent scales a value and stores it under key, channel and note id; receiveGate ties a
 * voice to such a note; processVoice looks the value up and adds it to the row. The tables
 * voiceNotes, lastNote and voiceChangeTime link these paths, and the retrigger flags decide
 * whether a value jumps or glides. update must have resolved the source names before the rows it
 * finds can be written.
 */
#include "modules/ModExpressionHelper.h"

#include <algorithm>
#include <cstdio>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/AM_MPE_GlobalChannelProcessor.h"
#include "simd/Simd.h"

namespace
{
// row[i] + amount for `count` values (whole fours), clamped to [0, 1] where `unit` asks, four
// to a register: the same sums and std::clamp's answers (a sum below 0 gives 0, above 1 gives
// 1, any other, -0 and NaN among them, stays).
void addToRow(float* row, std::int32_t count, float amount, bool unit)
{
    using Simd::F4;
    // The count must be a multiple of four, since a count of 6 would touch eight values.
    const F4 add(amount);
    if (unit)
        for (std::int32_t i = 0; i < count; i += 4)
            // The lanes' clamp answers as std::clamp does, NaN included.
            Simd::clamp(F4::loadUnaligned(row + i) + add, F4(0.0f), F4(1.0f)).storeUnaligned(row + i);
    else
        for (std::int32_t i = 0; i < count; i += 4)
            (F4::loadUnaligned(row + i) + add).storeUnaligned(row + i);
}
} // namespace

void ModExpression::resetState()
{
    values.clear();
    for (std::int32_t v = 0; v < kVoices; ++v)
    {
        retrigger[v] = 0;
        held[v] = 0.0;
        ramp[v] = Ramp{};
    }
}

ModExpressionHelper::ModExpressionHelper(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObject(owningEngine, moduleName)
{
    numParameters = 0;
    numChannels = 1;
    // Null when the engine is not an AM_AudioMan; update then resolves nothing and tuning values
    // keep their incoming scale.
    audioMan = dynamic_cast<AM_AudioMan*>(owningEngine);
}

ModExpressionHelper::~ModExpressionHelper() = default;

ModExpression& ModExpressionHelper::addExpression(const char* sourceName, std::int32_t eventKind,
                                                  double scale, std::int32_t latch)
{
    // The reference points into the vector, so a later addExpression can reallocate and leave it
    // dangling.
    ModExpression& e = expressions.emplace_back();
    // Names are cut to 63 characters, and update searches for the cut name.
    std::snprintf(e.sourceName, sizeof e.sourceName, "%s", sourceName ? sourceName : "");
    e.eventKind = eventKind;
    e.scale = scale;
    e.latch = latch;
    e.resetState();
    return e;
}

std::int32_t ModExpressionHelper::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                                 void* data)
{
    if (message == kMsg_ResetControllers) reset();
    return AM_AudioObject::receiveMessage(sender, message, value, data);
}

void ModExpressionHelper::update()
{
    if (!audioMan) return;
    for (ModExpression& e : expressions)
    {
        e.sourceIndex = audioMan->findModSourceIndex(e.sourceName);
        if (e.sourceIndex == 0)
            AM_STD::logPrintf("ALERT! ModExpressions for '%s' I found index %d", e.sourceName, 0);
    }
}

void ModExpressionHelper::reset()
{
    for (ModExpression& e : expressions)
        e.resetState();
    for (std::int32_t v = 0; v < kVoices; ++v)
    {
        // The default gate of -1 is non-zero but not above 0: the sharing test in receiveGate
        // ignores such a voice, while processVoice treats it as not released.
        voiceNotes[v] = VoiceNote{};
        lastNote[v] = LastNote{};
        voiceChangeTime[v] = 0;
    }
}

std::uint64_t ModExpressionHelper::now(const AM_ProcessRecord* record) const
{
    if (!record && engine) record = engine->getProcessRecord();
    return record ? record->subBlockCount : 0;
}

bool ModExpressionHelper::receiveEvent(AM_MidiEvent& event, std::uint32_t&)
{
    const std::int32_t kind = event.type;
    double v = event.value;
    if (kind == AMET_NoteExpression_Tuning && audioMan)
    {
        const float range = AM_MPE_GlobalChannelProcessor::lookupPitchBendRange(audioMan);
        // A range of 24 halves the value; a range of 0 or less leaves it as it came.
        if (range > 0.0f) v = static_cast<double>(range) / 48.0 * v;
    }
    else if ((kind == AMET_MPE_Timbre || kind == AMET_NoteExpression_Brightness) &&
             AM_MPE_GlobalChannelProcessor::timbreIsBipolar(audioMan))
        v = std::clamp(2.0 * v - 1.0, -1.0, 1.0);

    const std::uint64_t t = now(nullptr);
    bool taken = false;
    for (ModExpression& e : expressions)
        if (e.eventKind == kind)
        {
            // The scale is applied here, so the lookup yields a finished offset. Several
            // expressions may take the same event, each with its own scale.
            e.values.store(event.key, event.channel, event.noteId, e.scale * v, t);
            taken = true;
        }
    return taken;
}

void ModExpressionHelper::markChanged(std::int32_t voice, std::uint64_t time)
{
    voiceChangeTime[voice] = time;
    for (ModExpression& e : expressions)
        e.retrigger[voice] = 1;
}

bool ModExpressionHelper::receiveGate(AM_GateRecord& gate, AM_ProcessRecord* record)
{
    const std::int32_t voice = gate.voice;
    if (voice < 0 || voice >= kVoices) return false;
    if (gate.kind == kGate_Started || gate.kind == kGate_StartedContinuing || gate.kind == kGate_Legato)
    {
        const std::uint64_t t = now(record);
        // Values are stored per note, not per voice, so the purge is skipped while another voice
        // with an open gate plays the identical note and still reads them.
        bool shared = false;
        for (std::int32_t other = 0; other < kVoices && !shared; ++other)
            shared = other != voice && voiceNotes[other].gate > 0 && voiceNotes[other].key == gate.key &&
                     voiceNotes[other].channel == gate.channel && voiceNotes[other].noteId == gate.noteId;
        if (!shared)
            for (ModExpression& e : expressions)
                e.values.purge(gate.key, gate.channel, gate.noteId, t);
        voiceNotes[voice] = {gate.key, gate.channel, gate.noteId, gate.kind};
        markChanged(voice, t);
    }
    else if (gate.kind == kGate_Released)
        voiceNotes[voice].gate = 0;
    return true;
}

std::int32_t ModExpressionHelper::rampLength(const AM_ProcessRecord* record) const
{
    static constexpr float kTimes[3] = {350.0f, 50.0f, 15.0f};
    const std::int32_t mode = std::clamp(record->smoothingMode, 0, 2);
    // Length in row values, which run at a quarter of the sample rate: at 48000 Hz the modes give
    // 15, 109 and 363 steps.
    const auto length = static_cast<std::int32_t>((record->sampleRate / 4.0f) / (kTimes[mode] * 2.2f));
    return std::max(length, 1);
}

void ModExpressionHelper::process(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                  AM_ProcessRecord* record)
{
    if (!sliceStart || !sliceLength || !entry || !record) return;
    processVoice(entry->voice, *sliceStart, *sliceLength, record);
}

void ModExpressionHelper::processVoice(std::int32_t a, std::int32_t g0, std::int32_t n,
                                       AM_ProcessRecord* record)
{
    if (a < 0 || a >= kVoices || !record || g0 < 0 || n <= 0 || g0 + n > 4) return;
    const std::uint64_t t = record->subBlockCount;
    const VoiceNote note = voiceNotes[a];
    LastNote& last = lastNote[a];
    // Catches a note or gate kind that differs from the previous run. A release does not count as
    // a change, but the next non-zero gate after it does.
    if (note.gate != 0 && (!last.valid || last.gate == 0 || last.channel != note.channel ||
                           last.key != note.key || last.noteId != note.noteId || last.gate != note.gate))
        markChanged(a, t);
    last = {1, note.channel, note.key, note.noteId, note.gate};

    // Until this time the flag stays set and values jump, so one arriving just after the note
    // starts is not glided to. With 128 samples and a change at 1000, settle is 1048.
    const std::uint64_t settle =
        voiceChangeTime[a] + static_cast<std::uint64_t>(std::max(record->numSamples + 64, 0) / 4);
    const std::int32_t length = rampLength(record);
    for (ModExpression& e : expressions)
    {
        double u = 0.0;
        // A latched expression stops looking up once the gate is 0 and repeats its held value;
        // without a stored entry the value is 0.
        if (e.latch == 0 || note.gate != 0)
        {
            if (const ExpressionHandler::Entry* found =
                    e.values.lookup(note.channel, note.key, note.noteId, t))
                u = found->value;
            if (e.retrigger[a])
            {
                e.ramp[a].jump(static_cast<float>(u));
                if (t >= settle) e.retrigger[a] = 0;
            }
            e.held[a] = u;
        }
        else
            u = e.held[a];

        // Checked after the lookup, so held values and retrigger flags stay current even when
        // there is no row to write.
        if (!record->modSourceBuffer || e.sourceIndex < 0 || e.sourceIndex >= record->modSourceValueCount)
            continue;
        // A source owns 16 values, four per group: source 3 from group 2 starts at 56.
        float* row = record->modSourceBuffer + 16 * e.sourceIndex + 4 * g0;
        const bool pressure = e.eventKind == AMET_MPE_Pressure;
        const auto value = static_cast<float>(u);
        if (isSmoothedExpression(e.eventKind))
        {
            ModExpression::Ramp& ramp = e.ramp[a];
            ramp.setTarget(value, length);
            if (ramp.remaining == 0)
                // A ramp at rest gives its value unchanged at every step.
                addToRow(row, 4 * n, ramp.current, pressure);
            else
                for (std::int32_t i = 0; i < 4 * n; ++i)
                {
                    // The ramp advances once per value and carries over to the voice's next run,
                    // so runs must come in time order.
                    row[i] += ramp.tick();
                    if (pressure) row[i] = std::clamp(row[i], 0.0f, 1.0f);
                }
        }
        else if (value != 0.0f)
            addToRow(row, 4 * n, value, pressure);
    }
}
