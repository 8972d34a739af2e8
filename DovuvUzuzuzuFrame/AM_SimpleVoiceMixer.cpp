/*
 * Amplifies, pans and adds a voice's scratch signal into a stereo pair, one slice at a time. Gate
 * and expression events arrive first and leave their marks in the per-voice notes, the release
 * flags, the expression entries and the VoiceState; render picks these up when its turn comes.
 * Settings reach render through the parameter block, into which memoryAssigned copies the routing
 * members, so linkTo and setPanDepthIsPan belong before it. The gains, level, depth and fade live
 * in VoiceState between runs, which lets a ramp go on across slice borders.
 */
#include "DovuvUzuzuzuFrame/AM_SimpleVoiceMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Name32.h"
#include "simd/Simd.h"

using Simd::F4;

namespace
{
// The flags are stored after init, so they stand whatever init leaves in that member.
AM_ParamInfo row(const char* shortName, const char* longName, std::uint32_t kind, float lo, float hi,
                 float def, std::uint32_t flags, std::int32_t unit = kUnit_Generic)
{
    AM_ParamInfo r{};
    AM_ParamInfo::init(r, shortName, longName, static_cast<std::int32_t>(kind), lo, hi, def, unit);
    r.flags = flags;
    return r;
}

struct Table
{
    AM_ParamInfo r[AM_SimpleVoiceMixer::kNumParameters];
};

// The local static is built by the first call and lives to the end of the process, so pointers
// into it from getLocalParameterInfo stay valid.
const Table& table()
{
    static const Table t = []
    {
        Table b{};
        // The pan and the modulation depths are shares of their range's half, signed.
        b.r[0] = row("Pan", "Pan", kParamKind_Float, -100, 100, 0, 0xf, kUnit_Percent);
        // The volume is the voice's gain as a share of full level.
        b.r[1] = row("Vol", "Volume", kParamKind_Float, 0, 100, 30, 0xf, kUnit_Percent);
        b.r[2] = row("Gate", "Gate", kParamKind_Int, 0, 0, 0, 0x10110);
        b.r[3] = row("VCA", "VCA", kParamKind_Int, 0, 0, 0, 0x500010);
        b.r[4] = row("ModSrc", "Modulation", kParamKind_Int, 0, 0, 0, 0x10);
        b.r[5] = row("ModDpt", "ModDepth", kParamKind_Float, -100, 100, 0, 0xf, kUnit_Percent);
        b.r[6] = row("PanSrc", "PanModulation", kParamKind_Int, 0, 0, 0, 0x10);
        b.r[7] = row("PanDpt", "PanModDepth", kParamKind_Float, -100, 100, 0, 0xf, kUnit_Percent);
        b.r[8] = row("AttS", "AttackSmooth", kParamKind_Int, 0, 1, 1, 0x0);
        return b;
    }();
    return t;
}
// Builds the table during static initialization, so later lookups find it ready.
[[maybe_unused]] const Table& kBuiltAtLoad = table();

const AM_Name32 kOffOn[] = {{"off"}, {"on"}};

// Half away from zero.
std::int32_t nearest(float v)
{
    return static_cast<std::int32_t>(std::lround(v));
}

// As long as a full slice of control values, so a caller may index it like a real source row.
const float kZeros[16] = {};

// The 16 per-voice values of a source in this slice; zeros for an index the record lacks.
const float* sourceRow(const AM_ProcessRecord* record, std::int32_t source)
{
    if (!record || !record->modSourceBuffer || source < 0 || source >= record->modSourceValueCount)
        return kZeros;
    return record->modSourceBuffer + static_cast<std::ptrdiff_t>(source) * 16;
}
} // namespace

// --- expression handler ---------------------------------------------------------------------

AM_SimpleVoiceMixer::ExpressionHandler::ExpressionHandler()
{
    for (Entry& e : entries)
        e = {-1, -1, -1, 0.0, 0, 0};
    reset();
}

// The default value survives this call; a caller that wants a neutral one must follow with
// setValue, as the mixer's own reset does.
void AM_SimpleVoiceMixer::ExpressionHandler::reset()
{
    for (Entry& e : entries)
        e = {-1, -1, -1, 0.0, 0, 0};
    count = 0;
}

// Stores a value for a note and returns its index, or -1 when it applies to every note. The
// entries stay in order of arrival, on which getValue and the eviction below both depend.
std::int32_t AM_SimpleVoiceMixer::ExpressionHandler::noteOn(std::int32_t key, std::int32_t channel,
                                                            std::int32_t noteId, double value,
                                                            std::uint64_t stamp)
{
    // With key, channel and note id all open, the value replaces the whole list: the count drops
    // to one, and the former single-note entries are out of reach.
    if (key == -1 && channel == -1 && noteId == -1)
    {
        entries[0] = {-1, -1, -1, value, stamp, stamp};
        count = 1;
        return -1;
    }
    // Compacts the list in place; kept never passes i, so no entry is overwritten before it has
    // been looked at.
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const Entry& e = entries[i];
        // An entry for a whole channel counts as a wildcard too and does not age.
        const bool wildcard = e.key == -1 && e.noteId == -1;
        // An entry last read at stamp 100 survives a value arriving at 115 (15 < 16) and gives way
        // at 116.
        const bool fresh = stamp - e.usedStamp < kMaxUnused;
        const bool sameNoteId = noteId != -1 && e.noteId == noteId;
        // Key and channel alone are enough to replace an entry, even if the note ids differ.
        const bool sameNote = e.key == key && e.channel == channel;
        if ((wildcard || fresh) && !sameNoteId && !sameNote) entries[kept++] = e;
    }
    count = kept;
    // If nothing gave way, the oldest entry at the front is dropped to make room.
    if (count == kCapacity)
    {
        std::memmove(entries, entries + 1, sizeof(Entry) * (kCapacity - 1));
        --count;
    }
    entries[count] = {key, channel, noteId, value, stamp, stamp};
    return count++;
}

// Finds the value for a sounding note. Reading also refreshes the entry, so one that render asks
// for in each run does not age out.
double AM_SimpleVoiceMixer::ExpressionHandler::getValue(std::int32_t key, std::int32_t channel,
                                                        std::int32_t noteId, std::uint64_t stamp)
{
    // Searches from the newest entry back, so a later value for one note wins over an earlier
    // wildcard, and a later wildcard over an earlier note.
    for (std::int32_t i = count - 1; i >= 0; --i)
    {
        Entry& e = entries[i];
        // An entry with a note id is matched by that id alone; without one, -1 in channel or key
        // accepts any value.
        const bool match = e.noteId != -1
                               ? e.noteId == noteId
                               : (e.channel == -1 || e.channel == channel) && (e.key == -1 || e.key == key);
        if (!match) continue;
        e.usedStamp = stamp;
        return e.value;
    }
    return defaultValue;
}

// --- module ------------------------------------------------------------------------------

AM_SimpleVoiceMixer::AM_SimpleVoiceMixer(AM_IAudioObjectEngine* owner, const char* moduleName,
                                         std::int32_t mixMode, std::int32_t output)
    : AM_AudioObject(owner, moduleName), mode(mixMode), outputChannel(output)
{
    numParameters = kNumParameters;
    numChannels = 1;
    addFlags(0x60010);
    for (VoiceNote& n : voiceNotes)
        n = {-1, -1, -1};
    // These are the neutral values: 0.5 leaves the pan position as it is in render, and 1.0 leaves
    // the volume unscaled.
    panExpression.setValue(0.5);
    volumeExpression.setValue(1.0);
}

AM_SimpleVoiceMixer::~AM_SimpleVoiceMixer() = default;

const AM_ParamInfo* AM_SimpleVoiceMixer::getLocalParameterInfo(std::int32_t localIndex)
{
    if (localIndex < 0 || localIndex >= kNumParameters) return nullptr;
    return &table().r[localIndex];
}

// Returns the number of value names. Only AttackSmooth has them; for other indices the list is
// null and the count 0.
std::int32_t AM_SimpleVoiceMixer::getValueNames(std::int32_t localIndex, const AM_Name32** out)
{
    if (localIndex == 8)
    {
        if (out) *out = kOffOn;
        return 2;
    }
    if (out) *out = nullptr;
    return 0;
}

void* AM_SimpleVoiceMixer::getParameterPointer(std::int32_t localIndex)
{
    if (!parameterBlock || localIndex < 0 || localIndex > 8) return nullptr;
    // The first eight parameters lie in the block in index order, four bytes apart, so index 5 is
    // byte 20, modDepth. AttackSmooth comes after the routing cells, at byte 44.
    return parameterBlock + (localIndex == 8 ? 44 : 4 * localIndex);
}

// Turns the float of an update into the integer cell for the cases listed, so 2.6 becomes 3. Other
// indices store nothing here.
void AM_SimpleVoiceMixer::parameterChanged(AM_ParameterUpdate& change)
{
    ParameterBlock* b = block();
    if (!b) return;
    switch (change.localIndex)
    {
    case 2:
        AM_SharedCell::store(b->gate, nearest(change.value));
        break;
    case 3:
        AM_SharedCell::store(b->vca, nearest(change.value));
        break;
    case 4:
        AM_SharedCell::store(b->modSource, nearest(change.value));
        break;
    default:
        break;
    }
}

AM_ProcessKernel AM_SimpleVoiceMixer::getProcessFunction(AM_ProcessRecord*)
{
    // Mode 2 reads two adjacent input channels; other modes feed one channel to both sides.
    return mode == 2 ? processTwoInputs : processOneInput;
}

// Returns null without state memory or for a voice out of range, which callers must test. At least
// one voice is assumed, even if copyCount is 0.
AM_SimpleVoiceMixer::VoiceState* AM_SimpleVoiceMixer::voiceState(std::int32_t voice)
{
    if (!stateMemory || voice < 0 || voice >= std::max(1, copyCount)) return nullptr;
    // The low two bits of the stride are dropped, which keeps the step between voices a multiple
    // of four bytes.
    return reinterpret_cast<VoiceState*>(stateMemory +
                                         static_cast<std::ptrdiff_t>(voice) * (copyStride & ~3));
}

// Brings the voices back to a fresh start: render sees the starting mark and rebuilds gains, level
// and attack, and a running fade is dropped.
void AM_SimpleVoiceMixer::reset()
{
    for (std::int32_t k = 0; k < std::max(1, copyCount); ++k)
        if (VoiceState* s = voiceState(k))
        {
            s->starting = 1;
            s->fadeCount = 0;
        }
    collectEnvelopeSources(engine ? engine->getProcessRecord() : nullptr);
    panExpression.reset();
    volumeExpression.reset();
    // The expression handlers keep their default through reset, so the neutral values are set
    // again here.
    panExpression.setValue(0.5);
    volumeExpression.setValue(1.0);
}

// Copies the routing members into the block, where render reads them. A change to a member after
// this call does not reach the block by itself.
void AM_SimpleVoiceMixer::memoryAssigned(AM_ProcessRecord*)
{
    if (VoiceState* s = voiceState(0)) s->starting = 1;
    if (ParameterBlock* b = block())
    {
        b->outputChannel = outputChannel;
        b->channelSetting = numChannels;
        b->inputShift = inputShift;
        b->panDepthIsPan = panDepthIsPan;
    }
}

// Takes volume and pan expressions and reports false for other events, leaving the handlers
// untouched.
bool AM_SimpleVoiceMixer::receiveEvent(AM_MidiEvent& event, std::uint32_t&)
{
    if (event.type != AMET_NoteExpression_Volume && event.type != AMET_NoteExpression_Pan) return false;
    AM_ProcessRecord* record = engine ? engine->getProcessRecord() : nullptr;
    // The same counter that render passes to getValue, so the ages of entries are measured on one
    // clock.
    const std::uint64_t stamp = record ? record->subBlockCount : 0;
    ExpressionHandler& h = event.type == AMET_NoteExpression_Volume ? volumeExpression : panExpression;
    h.noteOn(event.key, event.channel, event.noteId, event.value, stamp);
    return true;
}

bool AM_SimpleVoiceMixer::receiveGate(AM_GateRecord& gate, AM_ProcessRecord*)
{
    if (gate.voice < 0 || gate.voice >= kVoiceNotes) return true;
    // Three kinds bind the voice to a new note and end its released condition. Only kGate_Started
    // goes on to restart the ramps below; continued and legato notes move from the gains they
    // have.
    if (gate.kind == kGate_Started || gate.kind == kGate_StartedContinuing || gate.kind == kGate_Legato)
    {
        voiceNotes[gate.voice] = {gate.key, gate.channel, gate.noteId};
        releasedVoice[gate.voice] = 0;
    }
    else if (gate.kind == kGate_Released)
        releasedVoice[gate.voice] = 1;
    VoiceState* s = voiceState(gate.voice);
    if (!s) return true;
    if (gate.kind == kGate_Started)
    {
        // Render consumes this mark in its next run. Clearing the fade lets a voice that was
        // choked sound again.
        s->starting = 1;
        s->fadeCount = 0;
    }
    else if (gate.kind == kGate_Choked)
    {
        // Arms the fade that render counts down; the voice goes on sounding until the count is
        // used up.
        s->fadeCount = kStolenFadeSubBlocks;
        s->fade = 1.0f;
    }
    return true;
}

// Stores a plain pointer and takes no ownership, so the linked mixer must outlive the link. A null
// mixer ends it.
void AM_SimpleVoiceMixer::linkTo(std::int32_t shift, AM_SimpleVoiceMixer* mixer)
{
    inputShift = shift;
    linkedMixer = mixer;
}

AM_SimpleVoiceMixer::ParameterBlock* AM_SimpleVoiceMixer::getLinkedParameterBlock()
{
    return linkedMixer ? linkedMixer->block() : nullptr;
}

// The linked mixer's setting takes precedence, then the own block's; without either, smoothing is
// on.
std::int32_t AM_SimpleVoiceMixer::getAttackSmooth()
{
    if (ParameterBlock* linked = getLinkedParameterBlock()) return linked->attackSmooth;
    ParameterBlock* b = block();
    return b ? b->attackSmooth : 1;
}

// Copies the entries, at most 64, so the caller's array need not live on. Even an empty table
// counts as explicit: it stops the automatic collection and leaves the identity mapping.
void AM_SimpleVoiceMixer::setEnvelopeSourceTable(const std::int32_t* sources, std::int32_t count)
{
    numEnvelopeSources = std::clamp(count, 0, 64);
    for (std::int32_t i = 0; i < numEnvelopeSources; ++i)
        envelopeSources[i] = sources[i];
    explicitEnvelopeTable = true;
}

// If sources 3 and 7 carry the flag, the table becomes {3, 7} and VCA value 1 means source 7. An
// early return keeps the former table.
void AM_SimpleVoiceMixer::collectEnvelopeSources(const AM_ProcessRecord* record)
{
    if (explicitEnvelopeTable || !record || !record->modSourceNames) return;
    std::int32_t n = 0;
    // An index must be valid for both the names and the value rows, so the smaller count limits
    // the search.
    const std::int32_t count = std::min(record->modSourceCount, record->modSourceValueCount);
    for (std::int32_t s = 0; s < count && n < 64; ++s)
        if (record->modSourceNames[s].flags & kSource_Vca) envelopeSources[n++] = s;
    numEnvelopeSources = n;
}

void AM_SimpleVoiceMixer::update()
{
    AM_AudioObject::update();
    collectEnvelopeSources(engine ? engine->getProcessRecord() : nullptr);
}

std::int32_t AM_SimpleVoiceMixer::envelopeSource(std::int32_t vca) const
{
    if (numEnvelopeSources == 0) return vca;
    // A value beyond the table gives -1, for which sourceRow returns zeros, and the voice falls
    // silent.
    return vca >= 0 && vca < numEnvelopeSources ? envelopeSources[vca] : -1;
}

void AM_SimpleVoiceMixer::processOneInput(std::int32_t* sliceStart, std::int32_t* sliceLength,
                                          CircuitModule* entry, AM_ProcessRecord* record)
{
    render<1>(sliceStart, sliceLength, entry, record);
}

void AM_SimpleVoiceMixer::processTwoInputs(std::int32_t* sliceStart, std::int32_t* sliceLength,
                                           CircuitModule* entry, AM_ProcessRecord* record)
{
    render<2>(sliceStart, sliceLength, entry, record);
}

// Renders one slice for one voice. The slice counts in sub-blocks of 16 samples, four to a
// 64-sample channel row, with four control values to a sub-block. Start 1 and length 2 mean 32
// samples from offset 16 and 8 control groups from offset 4.
template <std::int32_t Inputs>
void AM_SimpleVoiceMixer::render(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                 AM_ProcessRecord* record)
{
    auto* self = static_cast<AM_SimpleVoiceMixer*>(entry->module);
    if (!entry->parameters) return;
    // One local copy serves the whole run, so a parameter change in the middle cannot mix old and
    // new settings.
    const ParameterBlock settings =
        AM_SharedCell::snapshot(*static_cast<const ParameterBlock*>(entry->parameters));
    const ParameterBlock* p = &settings;
    auto* st = static_cast<VoiceState*>(entry->state);
    const std::int32_t s = std::clamp(*sliceStart, 0, 3);
    // The length is cut at the end of the row: start 3 with length 4 renders one sub-block.
    const std::int32_t n = std::clamp(*sliceLength, 0, 4 - s);
    // An empty slice must leave here, before perSample divides by 16 * n. The starting mark stays
    // set on this path, so a start is not lost.
    if (!self || !st || !record || !record->scratch || n == 0) return;
    const std::int32_t voice = entry->voice;
    const std::int32_t groups = 4 * n;
    const float perSample = 1.0f / static_cast<float>(16 * n);

    // 1-4: note values, pan position with the pan expression, equal-power gains.
    const VoiceNote& note = self->voiceNote(voice);
    const std::uint64_t stamp = record->subBlockCount;
    const double pe = self->panExpression.getValue(note.key, note.channel, note.noteId, stamp);
    const double ve = self->volumeExpression.getValue(note.key, note.channel, note.noteId, stamp);
    // The pan source is read once, at the first control value of the slice; the gain ramps smooth
    // the steps between runs.
    float u = p->pan + p->panDepth * sourceRow(record, p->panSource)[4 * s];
    if (p->panDepthIsPan && p->panSource == 0) u = p->panDepth;
    // Maps -100..100 to 0..1, so a pan of 50 gives pos 0.75 and q 0.25.
    double pos = static_cast<double>(std::clamp(u, -100.0f, 100.0f)) * 0.005 + 0.5;
    double q = 1.0 - pos;
    // Pan expression scales the share of the side it moves away from. With pos 0.75, an expression
    // of 0.25 gives pos 0.375, and 0.75 gives q 0.125. The ends 0 and 1 are hard left and hard
    // right, and 0.5 changes nothing.
    if (pe < 0.5)
    {
        pos = std::clamp(2.0 * pe * pos, 0.0, 1.0);
        q = 1.0 - pos;
    }
    else if (pe > 0.5)
    {
        q = std::clamp(2.0 * (1.0 - pe) * q, 0.0, 1.0);
        pos = 1.0 - q;
    }
    const float v = p->volume / 100.0f * static_cast<float>(ve);
    // The roots keep the sum of the squared gains at v squared for any position. At the centre
    // with volume 30 and neutral expressions, both sides get about 0.212.
    const float targetLeft = std::sqrt(static_cast<float>(q)) * v;
    const float targetRight = std::sqrt(static_cast<float>(pos)) * v;
    const float d = p->modDepth / 100.0f;

    // Tries again while the table is empty, in case the source names were not there at reset or
    // update.
    if (self->numEnvelopeSources == 0) self->collectEnvelopeSources(record);
    const float* mod = sourceRow(record, p->modSource) + 4 * s;
    const float* env = sourceRow(record, self->envelopeSource(p->vca)) + 4 * s;

    if (st->starting)
    {
        AM_SharedCell::store(entry->flags, entry->flags & ~kSilentFlag);
        // Gains and level begin at zero, and attack adds its own ramp on top. The depth starts at
        // its target, so nothing slides over from the previous note.
        st->gainLeft = st->gainRight = st->level = 0.0f;
        st->fadeCount = 0;
        st->attack = 0.0f;
        st->modDepth = d;
        // Without smoothing, the state is placed at its targets and attack is complete, so the
        // first sample has full gain and the run takes the vector path.
        if (self->getAttackSmooth() == 0)
        {
            st->gainLeft = targetLeft;
            st->gainRight = targetRight;
            st->level = (d * mod[0] + 1.0f) * env[0];
            st->attack = 1.0f;
        }
    }
    bool silenceTest = true;
    // With a shifted input, the flag as it stands on entry decides whether the silence test runs.
    // It is cleared here, so the code below must raise it again if the voice is still silent.
    if (p->inputShift != 0)
    {
        silenceTest = (entry->flags & kSilentFlag) != 0;
        AM_SharedCell::store(entry->flags, entry->flags & ~kSilentFlag);
    }

    const std::int32_t inputChannel = entry->inputOffset + p->inputShift;
    float* in0 = record->scratch + static_cast<std::ptrdiff_t>(inputChannel) * 64 + 16 * s;
    // Two inputs are neighbouring 64-sample rows; with one input both pointers name the same row.
    float* in1 = Inputs == 2 ? in0 + 64 : in0;
    float* outL = record->scratch + static_cast<std::ptrdiff_t>(p->outputChannel) * 64 + 16 * s;
    float* outR = outL + 64;

    if (st->fadeCount != 0)
    {
        st->fadeCount -= n;
        // The flag goes up in the run that uses up the count, while that run is still rendered to
        // its end.
        if (st->fadeCount <= 0) AM_SharedCell::store(entry->flags, entry->flags | kSilentFlag);
        // The fade falls by n / 28 over the run and stops at zero. Half way, after 14 sub-blocks,
        // it is 0.5 and the envelope is scaled by 0.25.
        const float step =
            (std::max(0.0f, st->fade - static_cast<float>(n) / kStolenFadeSubBlocks) - st->fade) /
            static_cast<float>(groups);
        for (std::int32_t g = 0; g < groups; ++g)
        {
            st->fade += step;
            st->fadedEnvelope[g] = env[g] * st->fade * st->fade;
        }
        // From here on the faded copy stands in for the source row, so the silence test and both
        // loops see it.
        env = st->fadedEnvelope;
    }
    if (silenceTest)
    {
        if (self->envelopeActive)
        {
            if (self->envelopeActive[voice & 31] == 0)
                AM_SharedCell::store(entry->flags, entry->flags | kSilentFlag);
        }
        else if (self->releasedVoice[voice & 31])
        {
            // One zero value is not enough, as an envelope can touch zero in passing; the whole
            // run must be exactly zero.
            bool silent = true;
            for (std::int32_t g = 0; g < groups && silent; ++g)
                silent = env[g] == 0.0f;
            if (silent) AM_SharedCell::store(entry->flags, entry->flags | kSilentFlag);
        }
    }

    // Gains move linearly and arrive at the end of the run. The step is taken from the stored
    // gain, so rounding left by one run is made up in the next.
    const float stepLeft = (targetLeft - st->gainLeft) * perSample;
    const float stepRight = (targetRight - st->gainRight) * perSample;
    // The depth moves once per control group, hence four sample steps at a time.
    const float depthStep = 4.0f * (d - st->modDepth) * perSample;
    float gainLeft = st->gainLeft;
    float gainRight = st->gainRight;
    float level = st->level;
    float attack = st->attack;
    float depth = st->modDepth;
    const std::int32_t samples = 4 * groups;
    if (attack < 1.0f)
    {
        for (std::int32_t g = 0; g < groups; ++g)
        {
            depth += depthStep;
            const float target = (depth * mod[g] + 1.0f) * env[g];
            // A quarter of the distance per sample reaches the control value at the group's fourth
            // sample.
            const float levelStep = 0.25f * (target - level);
            for (std::int32_t k = 4 * g; k < 4 * g + 4; ++k)
            {
                level += levelStep;
                gainLeft += stepLeft;
                gainRight += stepRight;
                float a = level;
                // The ramp can finish inside the run, so the test is repeated per sample. Steps of
                // 1/64 are exact in binary, and the 64th lands on exactly 1.
                if (attack < 1.0f)
                {
                    attack = std::min(1.0f, attack + 1.0f / 64.0f);
                    a *= attack;
                }
                // The input is taken and cleared before the sum is added, so an output pair that
                // shares a channel with the input still receives the voice.
                const float x0 = in0[k];
                // With one input this is the same sample as x0, so both reads must come before
                // either clear, or the right side would get zero.
                const float x1 = in1[k];
                in0[k] = 0.0f;
                in1[k] = 0.0f;
                outL[k] += gainLeft * a * x0;
                outR[k] += gainRight * a * x1;
            }
        }
    }
    else
    {
        // Past the attack ramp: the level and the two gains ramp sample by sample as above (the
        // level in every lane of one register, the gains side by side in another), their
        // products go to a row, left and right of each sample in turn, and the row meets the
        // signal four samples to a register. The channels are whole 64-sample rows at the same
        // offset, so a sample only ever meets the same sample of a shared channel, and each one
        // sees the steps above in their order.
        alignas(16) float amps[128];
        F4 levels = F4(level);
        F4 gains = F4::ofLanes(gainLeft, gainRight, 0.0f, 0.0f);
        const F4 gainSteps = F4::ofLanes(stepLeft, stepRight, 0.0f, 0.0f);
        for (std::int32_t g = 0; g < groups; ++g)
        {
            depth += depthStep;
            const float target = (depth * mod[g] + 1.0f) * env[g];
            const F4 levelStep = F4(0.25f * (target - firstLane(levels)));
            // Eight floats to a group, a left and right pair per sample: group 2 starts at 16 and
            // holds samples 8 to 11.
            float* at = amps + 8 * g;
#pragma GCC unroll 4
            for (std::int32_t j = 0; j < 4; ++j)
            {
                levels = levels + levelStep;
                gains = gains + gainSteps;
                (gains * levels).storeLowPair(at + 2 * j);
            }
        }
        // The lanes go back into scalars so that the next run continues from the same state on
        // either path.
        level = firstLane(levels);
        gainLeft = firstLane(gains);
        gainRight = firstLane(broadcast<1>(gains));
        const F4 zero = F4(0.0f);
        for (std::int32_t k = 0; k < samples; k += 4)
        {
            const F4 first = F4::load(amps + 2 * k);
            const F4 second = F4::load(amps + 2 * k + 4);
            // The two registers hold L0 R0 L1 R1 and L2 R2 L3 R3; these picks sort them into four
            // left and four right amplitudes.
            const F4 ampLeft = pick<0, 2, 0, 2>(first, second);
            const F4 ampRight = pick<1, 3, 1, 3>(first, second);
            const F4 x0 = F4::loadUnaligned(in0 + k);
            // With one input the register is reused, since both pointers name the same samples.
            const F4 x1 = Inputs == 2 ? F4::loadUnaligned(in1 + k) : x0;
            // The input is cleared before the outputs are loaded, so on a shared channel the sum
            // builds on zero and is not wiped afterwards.
            zero.storeUnaligned(in0 + k);
            if (Inputs == 2) zero.storeUnaligned(in1 + k);
            (F4::loadUnaligned(outL + k) + ampLeft * x0).storeUnaligned(outL + k);
            (F4::loadUnaligned(outR + k) + ampRight * x1).storeUnaligned(outR + k);
        }
    }
    st->gainLeft = gainLeft;
    st->gainRight = gainRight;
    st->level = level;
    st->attack = attack;
    st->modDepth = depth;
    // Cleared only after a completed run, together with the ramps that the next run takes up.
    st->starting = 0;
}
