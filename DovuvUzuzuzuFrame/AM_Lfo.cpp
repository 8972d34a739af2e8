#include "DovuvUzuzuzuFrame/AM_Lfo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "DovuvUzuzuzuFrame/AM_TempoSync.h"
#include "ObjectLibrary/AM_Name32.h"
#include "simd/Simd.h"

namespace
{

constexpr std::uint32_t kLfoFlags = kAM_GatedByModulation | kAM_GateChainMember | kAM_Switchable;
constexpr std::uint32_t kSourceFlags = 0x880003;

// A sync restart reports the gate high when the cycle rose within this many sub-blocks;
// a "Single" note start joining a running cycle within the shorter window.
constexpr std::uint64_t kSyncRiseWindow = 60;
constexpr std::uint64_t kSingleRiseWindow = 8;

constexpr double kTwoPi = 6.2831854820251465;

AM_ParamInfo row(const char* shortName, const char* longName, std::int32_t kind, float lo, float hi,
                 float def, std::uint32_t flags, std::int32_t automationSlot = 0, std::uint32_t flags2 = 0,
                 std::int32_t unit = kUnit_Generic)
{
    AM_ParamInfo r{};
    AM_ParamInfo::init(r, shortName, longName, kind, lo, hi, def, unit);
    r.flags = flags;
    r.automationSlot = automationSlot;
    r.flags2 = flags2;
    return r;
}

const AM_ParamInfo* table()
{
    static const auto rows = []
    {
        struct Rows
        {
            AM_ParamInfo r[AM_Lfo::kNumParameters];
        } t{};
        t.r[0] = row("Sync", "Sync", kParamKind_Int, -3, 23, 2, 0x4);
        t.r[1] = row("Trig", "Restart", kParamKind_Int, 0, 3, 1, 0x4, 3500);
        t.r[2] = row("Wave", "Waveform", kParamKind_Int, 0, 7, 1, 0x24, 3500, 0x400);
        // The phase offset, the swing, the fade-in delay and the depth of the depth
        // modulation are shares of their whole: percent.
        t.r[3] = row("Phse", "Phase", kParamKind_Float, 0, 100, 0, 0xf, 3500, 0, kUnit_Percent);
        t.r[4] = row("VMet", "ValueMeter", kParamKind_Meter, -1, 1, 0, 0x0);
        t.r[5] = row("Polar", "Polarity", kParamKind_Int, 0, 1, 0, 0x4, 3500);
        t.r[6] = row("Swing", "Swing", kParamKind_Float, 0, 100, 0, 0xf, 8800, 0, kUnit_Percent);
        t.r[7] = row("Dly", "Delay", kParamKind_Float, 0, 100, 0, 0xf, 0, 0, kUnit_Percent);
        t.r[8] = row("DMS1", "DepthMod Source", kParamKind_Int, 0, 0, 0, 0x60010);
        t.r[9] = row("DMD1", "DepthMod Depth", kParamKind_Float, 0, 100, 0, 0xf, 3500, 0, kUnit_Percent);
        t.r[10] = row("Rate", "Rate", kParamKind_Float, -5, 5, 0, 0xf, 3500);
        // The rate is shown as a frequency by the module's own value text.
        t.r[10].displayVariants[0] = AM_ValueToString::kUnitHertz;
        t.r[10].numDisplayVariants = 1;
        t.r[11] = row("FMS1", "FreqMod Source", kParamKind_Int, 0, 0, 0, 0x14, 11238);
        t.r[12] = row("FMD1", "FreqMod Depth", kParamKind_Float, -5, 5, 0, 0xf, 3500);
        return t;
    }();
    return rows.r;
}

const AM_Name32 kRestartNames[] = {{"Sync"}, {"Gate"}, {"Single"}, {"Random"}};
const AM_Name32 kWaveformNames[] = {{"Sine"},      {"Triangle"},  {"Saw Up"},    {"Saw Down"},
                                    {"Sqr Hi-Lo"}, {"Sqr Lo-Hi"}, {"Rand Hold"}, {"Rand Glide"}};
const AM_Name32 kPolarityNames[] = {{"Bipolar"}, {"Positive"}};

template <std::size_t N>
std::int32_t names(const AM_Name32 (&list)[N], const AM_Name32** out)
{
    if (out) *out = list;
    return static_cast<std::int32_t>(N);
}

// The value of a source section at a position; 0 for a source the record does not hold.
float sectionValue(const AM_ProcessRecord* record, std::int32_t source, std::int32_t position)
{
    if (!record || !record->modSourceBuffer || source < 0 || source >= record->modSourceValueCount)
        return 0.0f;
    return record->modSourceBuffer[16 * source + position];
}

double wrap(double x)
{
    return x > 1.0 ? x - 1.0 : x;
}
} // namespace

AM_Lfo::AM_Lfo(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObject(owningEngine, moduleName)
{
    numParameters = kNumParameters;
    numModSources = 1;
    numModSourceValues = 1;
    flags |= kLfoFlags;
}

AM_Lfo::~AM_Lfo() = default;

std::int32_t AM_Lfo::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value, void* data)
{
    if (message == kMsg_VoicesActive)
    {
        singleArmed = 1;
        return 0;
    }
    if (message == kMsg_VoicesIdle) return 0;
    return AM_AudioObject::receiveMessage(sender, message, value, data);
}

std::int32_t AM_Lfo::getStateSize()
{
    return static_cast<std::int32_t>(sizeof(VoiceState));
}

std::int32_t AM_Lfo::getParameterBlockSize()
{
    return static_cast<std::int32_t>(sizeof(Settings));
}

const AM_ParamInfo* AM_Lfo::getLocalParameterInfo(std::int32_t i)
{
    if (i < 0 || i >= kNumParameters) return nullptr;
    answer = table()[i];
    // The first LFO is the vibrato: fast and under the depth source's control by default.
    const bool first = std::strchr(getName() + (getName()[0] ? 1 : 0), '1') != nullptr;
    if (i == kSync) answer.defaultValue = first ? 2.0f : 6.0f;
    if (i == kDepthModDepth) answer.defaultValue = first ? 100.0f : 0.0f;
    return &answer;
}

double AM_Lfo::baseFrequency(std::int32_t syncIndex, double tempo)
{
    return AM_TempoSync::lfoRateHz(syncIndex, tempo);
}

// Three significant digits at every rate: slow rates keep their digits ("0.0312 Hz"), so
// each text reads back to its own value. In time with the song the rate is a speed on the
// sync's note value ("2.00 x 1/16" runs twice a sixteenth), which a tempo change leaves as
// it is. The unit is part of the text either way: it follows the sync, which a host's one
// label for the parameter cannot.
AM_ValueToString::ValueString AM_Lfo::valueToString(std::int32_t i, float value, std::int32_t option)
{
    // The rate modulation moves the rate by this many octaves at a full source.
    if (i == kFreqModDepth && std::isfinite(value))
        return AM_ValueToString::ValueString(AM_STD::toStringFixed(value, 2), "oct",
                                             AM_ValueToString::kTemplate);
    if (i != kRate || !std::isfinite(value)) return AM_AudioObject::valueToString(i, value, option);
    const Settings* s = settings();
    const std::int32_t sync = s ? AM_SharedCell::load(s->syncIndex) : 2;
    std::string text;
    if (sync >= 0 && sync < AM_TempoSync::kSyncCount)
        text = AM_STD::toStringDigits(std::exp2(static_cast<double>(value)), 3, 9) + " x " +
               std::string(AM_TempoSync::syncNames().names[sync].view());
    else
    {
        const AM_ValueToString::ValueString hz = rateText(i, value, option, 3);
        text = std::string(hz.text()) + " " + std::string(hz.unitText());
    }
    return AM_ValueToString::ValueString(text, "", AM_ValueToString::kTemplate);
}

AM_ValueToString::ValueString AM_Lfo::valueToUnitString(std::int32_t i, float value, std::int32_t option)
{
    const AM_ParamInfo* info = getLocalParameterInfo(i);
    if (!info || std::strcmp(info->shortName, "Rate") != 0)
        return AM_AudioObject::valueToUnitString(i, value, option);
    AM_ValueToString::ValueString out;
    AM_ValueToString::HertzConverter().convertFloat(out, rateHz(value), static_cast<std::uint32_t>(option));
    return out;
}

// The editor rounds slow rates to two decimals ("0.02" for a fifteenth of the range); a
// host gets four significant digits, in the unit the editor shows.
AM_ValueToString::ValueString AM_Lfo::valueToHostUnitString(std::int32_t i, float value, std::int32_t option)
{
    const AM_ParamInfo* info = getLocalParameterInfo(i);
    if (!info || std::strcmp(info->shortName, "Rate") != 0)
        return AM_AudioObject::valueToHostUnitString(i, value, option);
    return rateText(i, value, option, 4);
}

AM_ValueToString::ValueString AM_Lfo::rateText(std::int32_t i, float value, std::int32_t option,
                                               std::int32_t digits)
{
    const AM_ValueToString::ValueString shown = valueToUnitString(i, value, option);
    const double hz = rateHz(value);
    const double number = shown.unitText() == "kHz" ? hz / 1000.0 : hz;
    return AM_ValueToString::ValueString(AM_STD::toStringDigits(number, digits, 9), shown.unitText(),
                                         AM_ValueToString::kTemplate);
}

double AM_Lfo::rateHz(float value)
{
    const Settings* s = settings();
    const AM_ProcessRecord* record = engine ? engine->getProcessRecord() : nullptr;
    const double tempo = record && record->tempo > 0.0 ? record->tempo : 120.0;
    return std::exp2(static_cast<double>(value)) *
           baseFrequency(s ? AM_SharedCell::load(s->syncIndex) : 2, tempo);
}

std::int32_t AM_Lfo::getValueNames(std::int32_t i, const AM_Name32** out)
{
    if (out) *out = nullptr;
    switch (i)
    {
    case kSync:
    {
        const auto list = AM_TempoSync::lfoRateNames();
        if (out) *out = list.names;
        return static_cast<std::int32_t>(list.count);
    }
    case kRestart:
        return names(kRestartNames, out);
    case kWaveform:
        return names(kWaveformNames, out);
    case kPolarity:
        return names(kPolarityNames, out);
    default:
        return 0;
    }
}

void* AM_Lfo::getParameterPointer(std::int32_t i)
{
    if (i == kValueMeter) return &lastValue;
    Settings* s = settings();
    if (!s) return nullptr;
    switch (i)
    {
    case kSync:
        return &s->syncIndex;
    case kRestart:
        return &s->restartMode;
    case kWaveform:
        return &s->waveform;
    case kPhase:
        return &s->phaseOffset;
    case kPolarity:
        return &s->polarity;
    case kSwing:
        return &s->swing;
    case kDelay:
        return &s->delay;
    case kDepthModSource:
        return &s->depthModSource;
    case kDepthModDepth:
        return &s->depthModDepth;
    case kRate:
        return &s->rate;
    case kFreqModSource:
        return &s->freqModSource;
    case kFreqModDepth:
        return &s->freqModDepth;
    default:
        return nullptr;
    }
}

std::vector<std::string> AM_Lfo::getParameterShortNames()
{
    return {"Sync", "Rate", "Wave", "Phse", "Polar", "Swing"};
}

std::map<std::string, std::string> AM_Lfo::getParameterLabels()
{
    return {{"Trig", "Trigger"},   {"Sym", "Symmetry"},  {"Phse", "Phase"},   {"VMet", "ValMeter"},
            {"Polar", "Polarity"}, {"Swing", "Swing"},   {"Dly", "Delay"},    {"DMS1", "Amp Mod"},
            {"DMD1", "Amp MDpt"},  {"FMS1", "Rate Mod"}, {"FMD1", "RateMDpt"}};
}

AM_ProcessKernel AM_Lfo::getProcessFunction(AM_ProcessRecord*)
{
    return &AM_Lfo::kernel;
}

void AM_Lfo::setKernelVariant(std::int32_t variant)
{
    kernelVariant = variant;
}

AM_Lfo::VoiceState* AM_Lfo::voiceState(std::int32_t k)
{
    if (!stateMemory || k < 0 || k >= copyCount) return nullptr;
    return reinterpret_cast<VoiceState*>(stateMemory + static_cast<std::ptrdiff_t>(k) * (copyStride & ~3));
}

float AM_Lfo::unitRandom()
{
    std::int32_t* state = engine ? engine->getRandomState() : nullptr;
    return drawRandom(state ? state : fallbackRandom);
}

float AM_Lfo::bipolarRandom()
{
    return 2.0f * unitRandom() - 1.0f;
}

void AM_Lfo::reset()
{
    for (std::int32_t k = 0; k < copyCount; ++k)
        if (VoiceState* v = voiceState(k))
        {
            v->phase = 0.0;
            v->prevRandom = bipolarRandom();
            v->nextRandom = bipolarRandom();
            v->gateOut = false;
        }
}

void AM_Lfo::getModulationSourceName(std::int32_t source, AM_ModSourceName* out)
{
    AM_AudioObject::getModulationSourceName(source, out);
    if (!out) return;
    out->flags = kSourceFlags;
    out->set = 1;
}

void AM_Lfo::memoryAssigned(AM_ProcessRecord*)
{
    if (Settings* s = settings()) s->outputRow = firstModSource;
}

std::uint64_t AM_Lfo::now(const AM_ProcessRecord* record) const
{
    return record ? record->subBlockCount : 0;
}

void AM_Lfo::report(bool high, std::int32_t voice)
{
    const Settings* s = settings();
    const bool single = s && AM_SharedCell::load(s->restartMode) == kRestartSingle;
    notifyBoss(kMsgToAll, high ? kMsg_GateOn : kMsg_GateOff, single ? -1 : voice, nullptr);
}

void AM_Lfo::setGateOutput(bool high, std::int32_t voice, bool force)
{
    const Settings* s = settings();
    const bool single = s && AM_SharedCell::load(s->restartMode) == kRestartSingle;
    VoiceState* holder = voiceState(single ? 0 : voice);
    if (!holder) return;
    if (high == holder->gateOut && !force) return;
    report(high, voice);
    if (high && !force) lastRiseTime = now(engine ? engine->getProcessRecord() : nullptr);
    holder->gateOut = high;
}

void AM_Lfo::restartState(VoiceState& v)
{
    v.phase = 0.0;
    v.prevRandom = bipolarRandom();
    v.nextRandom = bipolarRandom();
    v.randomHalf = 0;
    v.fade = 0.0f;
    v.gateCount = 0;
}

void AM_Lfo::restartOneVoice(std::int32_t voice)
{
    VoiceState* v = voiceState(voice);
    if (!v) return;
    restartState(*v);
    setGateOutput(false, voice, true);
}

void AM_Lfo::receiveGateFields(std::int32_t& voice, std::int32_t& kind, float&, float&,
                               AM_ProcessRecord* record)
{
    if (kind != kGate_Started && kind != kGate_StartedContinuing) return;
    VoiceState* v = voiceState(voice);
    const Settings* s = settings();
    if (!v || !s) return;
    const std::uint64_t t = now(record);
    switch (AM_SharedCell::load(s->restartMode))
    {
    case kRestartSync:
        v->resyncPending = 1;
        v->prevRandom = bipolarRandom();
        v->nextRandom = bipolarRandom();
        v->randomHalf = 0;
        setGateOutput(t - lastRiseTime < kSyncRiseWindow, voice, true);
        v->fade = 0.0f;
        v->gateCount = 0;
        break;
    case kRestartGate:
        restartOneVoice(voice);
        break;
    case kRestartRandom:
        restartOneVoice(voice);
        v->phase = unitRandom();
        break;
    case kRestartSingle:
        if (singleArmed)
        {
            singleArmed = 0;
            restartVoice = voice;
            restartOneVoice(voice);
        }
        else if (lastRiseTime != 0 && t - lastRiseTime < kSingleRiseWindow)
            setGateOutput(true, voice, true);
        break;
    default:
        break;
    }
}

void AM_Lfo::kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                    AM_ProcessRecord* record)
{
    if (!entry || !entry->module || !sliceStart || !sliceLength || !record) return;
    auto* self = static_cast<AM_Lfo*>(entry->module);
    std::int32_t first = *sliceStart;
    std::int32_t count = *sliceLength;
    if (first < 0) first = 0;
    if (first > 3) return;
    if (count > 4 - first) count = 4 - first;
    if (count <= 0) return;
    self->render(first, count, entry, record);
}

void AM_Lfo::render(std::int32_t first, std::int32_t count, CircuitModule* entry, AM_ProcessRecord* record)
{
    if (!entry->parameters) return;
    const Settings settings = AM_SharedCell::snapshot(*static_cast<const Settings*>(entry->parameters));
    const Settings* s = &settings;
    if (!record->modSourceBuffer || s->outputRow < 0 || s->outputRow >= record->modSourceValueCount) return;
    float* out = record->modSourceBuffer + 16 * s->outputRow;
    const std::int32_t voice = entry->voice;
    const bool single = s->restartMode == kRestartSingle;
    const std::uint64_t start = record->subBlockCount + static_cast<std::uint64_t>(first);
    const std::int32_t from = 4 * first;
    const std::int32_t to = 4 * (first + count);

    bool edge = false;
    VoiceState* state = single ? voiceState(0) : static_cast<VoiceState*>(entry->state);
    if (!state) return;
    if (single)
    {
        if (start < computedEnd && voice != restartVoice)
        {
            for (std::int32_t p = from; p < to; ++p)
                out[p] = state->cache[p];
            return;
        }
        if (voice == restartVoice)
        {
            restartState(*state);
            edge = true;
        }
        lastRestartVoice = voice;
        restartVoice = -1;
    }
    VoiceState& v = *state;

    bool newGate = v.gateCount == 0;
    if (single && newGate) edge = true;

    const double sampleRate = record->sampleRate > 0.0f ? record->sampleRate : 44100.0;
    const double period = 1.0 / sampleRate;
    const double base = baseFrequency(s->syncIndex, record->tempo);
    // The increment per 4-sample step of a sub-block, with the rate modulation read at
    // that sub-block's last step.
    // The increment depends on nothing else that changes within the call, so a sub-block whose
    // modulation value has the bits of the one before takes the increment worked out for it.
    bool knownIncrement = false;
    std::uint32_t knownModulation = 0;
    double knownInc = 0.0;
    const auto increment = [&](std::int32_t subBlock)
    {
        const float m = sectionValue(record, s->freqModSource, 4 * subBlock + 3);
        if (knownIncrement && std::bit_cast<std::uint32_t>(m) == knownModulation) return knownInc;
        const float g = s->rate + s->freqModDepth * m;
        const double inc = static_cast<double>(Simd::exp2Cubic(g)) * base * 4.0 * period;
        knownIncrement = true;
        knownModulation = std::bit_cast<std::uint32_t>(m);
        knownInc = inc > 0.1 ? 0.1 : (inc > 0.0 ? inc : 0.0);
        return knownInc;
    };

    if (v.resyncPending)
    {
        v.resyncPending = 0;
        const double inc = increment(first);
        const double tempo = record->tempo > 0.0 ? record->tempo : 120.0;
        // Song position at this sub-block, in quarter notes.
        const double quarters = record->quarterPosition + 16.0 * first * period * tempo / 60.0;
        const double cycles = inc * quarters / (period * 4.0 * tempo / 60.0);
        v.phase = cycles - std::floor(cycles);
        if (16.0 * inc > v.phase) edge = true;
        newGate = true;
    }
    v.gateCount += static_cast<std::uint32_t>(count);

    const double offset = s->phaseOffset * 0.01;
    const double startShifted = wrap(offset + v.phase);
    const bool wasFirstHalf = v.shiftedPhase < 0.5;
    const float d = s->depthModDepth * 0.01f;
    const double e = s->delay * 0.01;
    // The fade grows by the same amount at every step, so a fade-in takes the same time
    // in any slicing; with full slices that is E^3 + a quarter sample period.
    const float fadeStep = static_cast<float>(16.0 / ((4.0 * e * e * e + period) * sampleRate));

    float value = lastValue;
    // The phase and the fade step in registers; the voice keeps them after the loop.
    double phase = v.phase;
    double shifted = v.shiftedPhase;
    float fade = v.fade;
    // The waveform and the polarity hold for the whole call: the loop is built once per
    // waveform, with the shape's operations as the per-step choice made them.
    const bool unipolar = s->polarity == 1;
    // One sub-block's four steps, one by one.
    const auto stepFour = [&](auto shape, std::int32_t b, double inc, float gain)
    {
        for (std::int32_t j = 0; j < 4; ++j)
        {
            phase = wrap(phase + inc);
            const double a = wrap(offset + phase);
            shifted = a;
            float w = shape(a);
            if (unipolar) w = (w + 1.0f) * 0.5f;
            if (fade < 1.0f) fade = std::fmin(1.0f, fade + fadeStep);
            value = w * fade * gain;
            out[4 * b + j] = value;
        }
    };
    const auto run = [&](auto shape)
    {
        for (std::int32_t b = first; b < first + count; ++b)
        {
            const double inc = increment(b);
            const float src = sectionValue(record, s->depthModSource, 4 * b + 3);
            const float gain = (1.0f - d) + d * src;
            stepFour(shape, b, inc, gain);
        }
    };
    // The same steps for a shape with a register form: the phases run one by one, and from
    // them the four shifted phases, the shape, the polarity and the gain go two or four to a
    // register, with each value's own operations in the same order (the shifted phase's wrap
    // subtracts 1 or 0, which leaves any other value as it was). A sub-block with the fade
    // still rising takes the steps one by one.
    const auto runBlocked = [&](auto shape, auto shapeLanes)
    {
        using Simd::D2;
        using Simd::F4;
        const D2 offsets(offset);
        const D2 ones(1.0);
        const auto wrapLanes = [&](D2 x) { return x - andBits(greater(x, ones), ones); };
        for (std::int32_t b = first; b < first + count; ++b)
        {
            const double inc = increment(b);
            const float src = sectionValue(record, s->depthModSource, 4 * b + 3);
            const float gain = (1.0f - d) + d * src;
            if (fade < 1.0f)
            {
                stepFour(shape, b, inc, gain);
                continue;
            }
            const double p0 = wrap(phase + inc);
            const double p1 = wrap(p0 + inc);
            const double p2 = wrap(p1 + inc);
            const double p3 = wrap(p2 + inc);
            phase = p3;
            const D2 a01 = wrapLanes(offsets + D2::ofLanes(p0, p1));
            const D2 a23 = wrapLanes(offsets + D2::ofLanes(p2, p3));
            shifted = firstLane(interleaveHigh(a23, a23));
            F4 w = lowHalves(toFloats(shapeLanes(a01)), toFloats(shapeLanes(a23)));
            if (unipolar) w = (w + F4(1.0f)) * F4(0.5f);
            const F4 values = w * F4(fade) * F4(gain);
            values.storeUnaligned(out + 4 * b);
            value = lastLane(values);
        }
    };
    // The random shapes draw a new value as the phase crosses into the other half.
    const auto nextHalf = [&](double a)
    {
        const std::int32_t half = a > 0.5 ? 1 : 0;
        if (half != v.randomHalf)
        {
            v.prevRandom = v.nextRandom;
            v.nextRandom = bipolarRandom();
            v.randomHalf = half;
        }
        return half;
    };
    switch (s->waveform)
    {
    case kSine:
        run([](double a) { return static_cast<float>(std::sin(kTwoPi * a)); });
        break;
    case kTriangle:
        runBlocked([](double a) { return static_cast<float>(1.0 - 4.0 * std::fabs(a - 0.5)); },
                   [](Simd::D2 a) { return Simd::D2(1.0) - Simd::D2(4.0) * abs(a - Simd::D2(0.5)); });
        break;
    case kSawUp:
        runBlocked([](double a) { return static_cast<float>(2.0 * a - 1.0); },
                   [](Simd::D2 a) { return Simd::D2(2.0) * a - Simd::D2(1.0); });
        break;
    case kSawDown:
        runBlocked([](double a) { return static_cast<float>(1.0 - 2.0 * a); },
                   [](Simd::D2 a) { return Simd::D2(1.0) - Simd::D2(2.0) * a; });
        break;
    case kSquareHiLo:
        run([](double a) { return a <= 0.5 ? 1.0f : -1.0f; });
        break;
    case kSquareLoHi:
        run([](double a) { return a <= 0.5 ? -1.0f : 1.0f; });
        break;
    case kRandomHold:
        run([&](double a) {
            nextHalf(a);
            return v.prevRandom;
        });
        break;
    case kRandomGlide:
        run([&](double a) {
            const std::int32_t half = nextHalf(a);
            return v.prevRandom + (v.nextRandom - v.prevRandom) * 2.0f * static_cast<float>(a - (half ? 0.5 : 0.0));
        });
        break;
    default:
        run([](double) { return 0.0f; });
        break;
    }
    v.phase = phase;
    v.shiftedPhase = shifted;
    v.fade = fade;

    if (s->restartMode == kRestartGate && newGate) edge = true;
    const double endShifted = wrap(offset + v.phase);
    if (endShifted < startShifted || (edge && endShifted <= 0.5))
    {
        report(true, voice);
        v.gateOut = true;
        lastRiseTime = record->subBlockCount;
    }
    if (wasFirstHalf && v.shiftedPhase >= 0.5)
    {
        report(false, voice);
        v.gateOut = false;
    }

    lastValue = value;
    if (single)
        for (std::int32_t p = from; p < to; ++p)
            v.cache[p] = out[p];
    computedStart = start;
    computedEnd = start + static_cast<std::uint64_t>(count);
}
