/*
 * Renders a staged envelope, four values per group, into one row of the record's modulation source
 * buffer. Gate events and messages from a gate source set up a voice's state (stage, gate, level,
 * velocity); the kernel then calls render, which moves the level toward the stage's target and
 * changes stage when a bound is crossed. The trigger mode decides who drives the stages: the
 * note's gate, one envelope shared through voice 0, a loop, or another module. Settings are copied
 * once at the start of a gate event or render, while parameter hooks may store single cells
 * meanwhile. A derived variant at the end maps one time scale control onto the two rate modulation
 * inputs.
 */
#include "modules/Brindle_ADSR.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "simd/Simd.h"

namespace
{

constexpr std::uint32_t kEnvelopeFlags = kAM_GatedByModulation | kAM_GateChainMember; // 0x40020
// Least non-zero velocity, about 0.0079, with which a gate source can open the gate. Zero is a
// different case: it opens the gate and leaves the note's velocity alone (see receiveMessage).
constexpr float kMinGateVelocity = 1.0f / 127.0f;

AM_ParamInfo makeRecord(const char* shortName, const char* longName, std::uint32_t kind, float minValue,
                        float maxValue, float defaultValue, std::uint32_t flags, std::uint32_t flags2 = 0,
                        std::int32_t hostOrder = 0, std::int32_t unit = kUnit_Generic)
{
    // The fields set after init hold whatever init wrote there, so the flags in a table row are
    // final.
    AM_ParamInfo r{};
    AM_ParamInfo::init(r, shortName, longName, static_cast<std::int32_t>(kind), minValue, maxValue,
                       defaultValue, unit);
    r.flags = flags;
    r.flags2 = flags2;
    r.automationSlot = hostOrder;
    r.hostIndex = -1;
    r.ParamID = -1;
    return r;
}

const std::array<AM_ParamInfo, Brindle_ADSR::kNumParameters>& table()
{
    // Rows are found by parameter index, so their order must follow the index constants. A row too
    // many does not compile, but a missing one leaves a zeroed record at the end. The array is
    // built on the first call and its rows keep their addresses from then on.
    static const std::array<AM_ParamInfo, Brindle_ADSR::kNumParameters> records = {
        makeRecord("Atk", "Attack", kParamKind_Float, 0, 100, 1, 0xF),
        makeRecord("Dec", "Decay", kParamKind_Float, 0, 100, 50, 0xF),
        makeRecord("Sus", "Sustain", kParamKind_Float, 0, 100, 100, 0xF, 0, 0, kUnit_Percent),
        makeRecord("FR", "Fall-Rise", kParamKind_Float, -100, 100, 0, 0xF),
        makeRecord("Rel", "Release", kParamKind_Float, 0, 100, 20, 0xF),
        makeRecord("Vel", "Velocity", kParamKind_Float, 0, 100, 0, 0xF, 0, 0, kUnit_Percent),
        makeRecord("VSrc", "VelocitySource", kParamKind_Int, 0, 0, 0, 0x30110),
        makeRecord("RMod", "RateMod", kParamKind_Float, -100, 100, 0, 0xF, 0, 0, kUnit_Percent),
        makeRecord("RMSrc", "RateModSource", kParamKind_Int, 0, 0, 0, 0x14, 0x8),
        makeRecord("LMod", "LevelMod", kParamKind_Float, -100, 100, 0, 0xF, 0, 0, kUnit_Percent),
        makeRecord("LMSrc", "LevelModSource", kParamKind_Int, 0, 0, 0, 0x14),
        makeRecord("CRate", "ConstantRate", kParamKind_Int, 0, 1, 0, 0x4),
        makeRecord("Snappy", "SnappyMode", kParamKind_Int, 0, 1, 0, 0x4),
        makeRecord("FRRng", "FallRiseRange", kParamKind_Float, 0, 100, 100, 0xF, 0, 0, kUnit_Percent),
        makeRecord("Label", "Label", kParamKind_Text, 0, 32, 0, 0x8000000),
        makeRecord("Attr", "Attract", kParamKind_Float, 0, 100, 0, 0xB, 0, 0, kUnit_Percent),
        makeRecord("Lag", "Lag", kParamKind_Float, 0, 100, 0, 0xB, 0, 0, kUnit_Percent),
        makeRecord("Trig", "Trigger", kParamKind_Int, 0, 1, 0, 0x84),
        makeRecord("RMod2", "RateMod2", kParamKind_Float, -100, 100, 0, 0xF, 0, 22559, kUnit_Percent),
        makeRecord("RM2Src", "RateMod2Source", kParamKind_Int, 0, 0, 0, 0x14, 0x8, 22559),
        makeRecord("AtkMet", "AttackMeter", kParamKind_Meter, 0, 1, 0, 0),
        makeRecord("DecMet", "DecayMeter", kParamKind_Meter, 0, 1, 0, 0),
        makeRecord("SusMet", "SustainMeter", kParamKind_Meter, 0, 1, 0, 0),
        makeRecord("FRMet", "FallRiseMeter", kParamKind_Meter, 0, 1, 0, 0),
        makeRecord("RelMet", "ReleaseMeter", kParamKind_Meter, 0, 1, 0, 0),
    };
    return records;
}

// Builds a function that hands out a static name list and returns its length. The list is static
// because callers keep the pointer after the call; a null table asks for the count alone.
#define SARVO_NAMES(fn, ...)                                                                                 \
    std::int32_t fn(std::int32_t, const AM_Name32** table)                                                   \
    {                                                                                                        \
        static const AM_Name32 list[] = {__VA_ARGS__};                                                       \
        if (table) *table = list;                                                                            \
        return static_cast<std::int32_t>(sizeof list / sizeof list[0]);                                      \
    }

SARVO_NAMES(defaultTriggerNames, AM_Name32("Gate"), AM_Name32("Single"))
SARVO_NAMES(switchNames, AM_Name32("Off"), AM_Name32("On"))
SARVO_NAMES(timescaleSourceNames, AM_Name32("Velocity"), AM_Name32("Key Follow"), AM_Name32("Vel + Key"))

const AM_ParamInfo* productRecords()
{
    static AM_ParamInfo records[2];
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       records[0] = makeRecord("RMod", "Timescale", kParamKind_Float, -100, 100, 0, 0x8F, 0,
                                               0, kUnit_Percent);
                       records[1] = makeRecord("TsSrc", "Timescale Source", kParamKind_Int, 0, 2, 0, 0x84);
                   });
    return records;
}

// Reads one value of a 16-value row. A missing buffer or a row outside the buffer reads as 0, so
// such a source adds nothing to a rate or level.
float rowValue(const AM_ProcessRecord* record, std::int32_t row, std::int32_t position)
{
    if (!record->modSourceBuffer || row < 0 || row >= record->modSourceValueCount) return 0.0f;
    return record->modSourceBuffer[16 * row + position];
}

} // namespace

Brindle_ADSR::Brindle_ADSR(AM_IAudioObjectEngine* owningEngine, const char* moduleName, bool amp)
    : AM_AudioObject(owningEngine, moduleName), ampEnvelope(amp)
{
    numParameters = kNumParameters;
    numModSources = 1;
    numModSourceValues = 1;
    flags |= kEnvelopeFlags;
    // The last digit in the name wins and no digit gives 0: a name ending in "12" is labelled
    // "ADSR 2".
    char digit = '0';
    for (const char* c = getName(); *c; ++c)
        if (*c >= '0' && *c <= '9') digit = *c;
    std::snprintf(label, sizeof label, "ADSR %c", digit);
}

Brindle_ADSR::~Brindle_ADSR() = default;

std::int32_t Brindle_ADSR::getStateSize()
{
    return static_cast<std::int32_t>(sizeof(EnvelopeVoice));
}

std::int32_t Brindle_ADSR::getParameterBlockSize()
{
    return static_cast<std::int32_t>(sizeof(EnvelopeParams));
}

// Finds copy k of the voice state, or null while no memory is assigned or k is out of range, which
// is why callers test the result. The low two bits of the stride are masked off before use, so a
// stride of 70 steps by 68 bytes.
EnvelopeVoice* Brindle_ADSR::voiceState(std::int32_t k)
{
    if (!stateMemory || k < 0 || k >= copyCount) return nullptr;
    return reinterpret_cast<EnvelopeVoice*>(stateMemory + static_cast<std::ptrdiff_t>(k) * (copyStride & ~3));
}

// Numbers start at 1, which leaves 0 to mean that a voice has not been triggered. A higher number
// is a later trigger, and updateMeters picks the voice to show by it. Relaxed order is enough
// because no other data is published through the counter.
std::uint64_t Brindle_ADSR::nextTrigger()
{
    return triggerCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

AM_AudioObject* Brindle_ADSR::findModule(const char* text)
{
    return findByShortName(AM_Tree::root(this), text);
}

void Brindle_ADSR::resetVoices()
{
    for (std::int32_t k = 0; k < copyCount; ++k)
        if (EnvelopeVoice* v = voiceState(k))
        {
            v->stage = kIdle;
            v->triggerSequence = 0;
            v->coefficientKept = false;
        }
    // Both counters go back together. If displayedTrigger kept its old high number, newly
    // triggered voices would count as older than the one shown and the meters would stay as they
    // are.
    triggerCounter.exchange(0);
    displayedTrigger.exchange(0);
}

void Brindle_ADSR::reset()
{
    resetVoices();
}

double Brindle_ADSR::stageMilliseconds(float time)
{
    // As the render forms it: w = 2000 t^3 with t = time / 100, and the level covers
    // 99 percent of its way in w / 100 seconds.
    const float t = time * 0.01f;
    // Worked through: time 20 gives t = 0.2 and w = 0.2 * 80 = 16, shown as 160 ms; time 50 gives
    // w = 250, or 2500 ms; time 100 gives 20 seconds.
    const float w = t * (t * t * 2.0f * 1000.0f);
    return static_cast<double>(w) * 10.0;
}

// Attack, decay and release hold positions on a cubic curve, not times, so their text goes through
// stageMilliseconds. A change to the curve in render has to be made there too, or the displayed
// times no longer match the sound.
AM_ValueToString::ValueString Brindle_ADSR::valueToString(std::int32_t localIndex, float value,
                                                          std::int32_t option)
{
    if (!std::isfinite(value)) return AM_AudioObject::valueToString(localIndex, value, option);
    // The fall or rise is a signed share of its fastest speed.
    if (localIndex == kFR)
        return AM_ValueToString::convertFloat(AM_ValueToString::PercentConverter(), value,
                                              static_cast<std::uint32_t>(option));
    if (localIndex != kAtk && localIndex != kDec && localIndex != kRel)
        return AM_AudioObject::valueToString(localIndex, value, option);
    return AM_ValueToString::convertFloat(AM_ValueToString::MillisecondsConverter(), stageMilliseconds(value),
                                          static_cast<std::uint32_t>(option));
}

const AM_ParamInfo* Brindle_ADSR::getLocalParameterInfo(std::int32_t i)
{
    if (i < 0 || i >= kNumParameters) return nullptr;
    if (i == kTrig && triggerModeNames)
    {
        // Each instance keeps the maximum of its own list.
        triggerRecord = table()[kTrig];
        // The shared table row keeps its range of 0 to 1, while a list of seven names gives 0 to 6
        // here. The record is refilled on each such call, so a pointer from an earlier call shows
        // the new maximum as well.
        triggerRecord.maxValue = static_cast<float>(triggerModeCount - 1);
        return &triggerRecord;
    }
    return &table()[static_cast<std::size_t>(i)];
}

std::int32_t Brindle_ADSR::getValueNames(std::int32_t i, const AM_Name32** out)
{
    // Constant rate and snappy mode are switches: a player reads them as off or on.
    if (i == kCRate || i == kSnappy) return switchNames(i, out);
    if (i != kTrig) return 0;
    if (triggerModeNames)
    {
        if (out) *out = triggerModeNames;
        return triggerModeCount;
    }
    return defaultTriggerNames(i, out);
}

void* Brindle_ADSR::getParameterPointer(std::int32_t i)
{
    if (i < 0 || i >= kNumParameters) return nullptr;
    // The label and the meters live in the object itself, so they have an address even before the
    // engine assigns a parameter block. The other parameters give null until then.
    if (i == kLabel) return label;
    // The subtraction needs the meter parameters to be the last ones, in the order in which
    // updateMeters fills stageMeters.
    if (i >= kAtkMet) return &stageMeters[i - kAtkMet];
    EnvelopeParams* p = params();
    if (!p) return nullptr;
    switch (i)
    {
    case kAtk:
        return &p->attack;
    case kDec:
        return &p->decay;
    case kSus:
        return &p->sustain;
    case kFR:
        return &p->fallRise;
    case kRel:
        return &p->release;
    case kVel:
        return &p->velocity;
    case kVSrc:
        return &p->velocitySource;
    case kRMod:
        return &p->rateMod;
    case kRMSrc:
        return &p->rateModSource;
    case kLMod:
        return &p->levelMod;
    case kLMSrc:
        return &p->levelModSource;
    case kCRate:
        return &p->constantRate;
    case kSnappy:
        return &p->snappy;
    case kFRRng:
        return &p->fallRiseRange;
    case kAttr:
        return &p->attract;
    case kLag:
        return &p->lag;
    case kTrig:
        return &p->trigger;
    case kRMod2:
        return &p->rateMod2;
    case kRM2Src:
        return &p->rateMod2Source;
    default:
        return nullptr;
    }
}

// Keeps the pointer and copies nothing, so the names must outlive this object. selectTriggerMode
// does nothing until a list is set here.
void Brindle_ADSR::setTriggerModeList(const AM_Name32* names, std::int32_t count)
{
    triggerModeNames = names;
    triggerModeCount = count;
}

// Chooses the mode by the text of the list entry, not by its position, so lists may order their
// names freely but must spell them as compared below.
void Brindle_ADSR::selectTriggerMode(std::int32_t index)
{
    if (!triggerModeNames || index < 0 || index >= triggerModeCount) return;
    EnvelopeParams* p = params();
    // Gate-off messages from the old source are ignored once gateSource changes. A source gate
    // left open here would therefore have nobody to close it.
    for (std::int32_t k = 0; k < copyCount; ++k)
        if (EnvelopeVoice* v = voiceState(k)) v->sourceGate = 0;
    gateSource = nullptr;
    const char* name = triggerModeNames[index].text.data();
    auto setMode = [p](std::int32_t mode)
    {
        if (p) p->triggerMode = mode;
    };
    if (!std::strcmp(name, "Gate") || !std::strcmp(name, "Keys"))
        setMode(kModeGate);
    else if (!std::strcmp(name, "Single"))
        setMode(kModeSingle);
    else if (!std::strcmp(name, "Loop"))
        setMode(kModeLoop);
    else if (!std::strcmp(name, "Pattern L") || !std::strcmp(name, "Pattern R"))
    {
        setMode(kModePattern);
        // Character 8 of "Pattern L" or "Pattern R" is the side letter. The mask is 1 for L and 2
        // for R, and receiveMessage tests it against the bits a gate message carries.
        gateSideMask = name[8] == 'L' ? 1 : 2;
        gateSource = findModule("Pattern Gate");
    }
    else if (!std::strcmp(name, "ModSeq1") || !std::strcmp(name, "ModSeq2"))
    {
        setMode(kModePattern);
        gateSideMask = name[6] == '1' ? 1 : 2;
        gateSource = findModule("Brindle");
    }
    else
    {
        // Any other name is taken as the short name of a module in this object's tree, and the
        // mode changes when such a module is found.
        gateSource = findModule(name);
        if (gateSource) setMode(kModeExternal);
    }
}

void Brindle_ADSR::parameterChanged(AM_ParameterUpdate& change)
{
    if (change.localIndex == kTrig) selectTriggerMode(static_cast<std::int32_t>(change.value));
}

AM_ProcessKernel Brindle_ADSR::getProcessFunction(AM_ProcessRecord*)
{
    return &Brindle_ADSR::kernel;
}

void Brindle_ADSR::getModulationSourceName(std::int32_t source, AM_ModSourceName* out)
{
    AM_AudioObject::getModulationSourceName(source, out);
    if (!out) return;
    out->flags = ampEnvelope ? 0x590000u : 0x90000u;
    out->set = 1;
}

void Brindle_ADSR::memoryAssigned(AM_ProcessRecord* record)
{
    AM_AudioObject::memoryAssigned(record);
    // render writes to this row, and it also recognises by it that the envelope is used as its own
    // modulation source.
    if (EnvelopeParams* p = params()) p->ownRow = firstModSource;
    if (EnvelopeVoice* v = voiceState(0)) v->stage = kIdle;
    // Clearing the mark makes the next render work out its coefficient instead of matching it
    // against whatever keptDuration holds in the memory just assigned.
    for (std::int32_t k = 0; k < copyCount; ++k)
        if (EnvelopeVoice* v = voiceState(k)) v->coefficientKept = false;
}

// --- gate events -----------------------------------------------------------------------

void Brindle_ADSR::restart(EnvelopeVoice& v, const EnvelopeParams& p)
{
    // Starts in the first stage that has something to do. Attack 0 with decay 50 begins in decay
    // at level 100; attack 0, decay 0 and sustain 70 begin in sustain at 70. A sustain of 0 still
    // counts when the fall-rise is positive, because the level then climbs from 0.
    if (p.attack > 0.0f)
    {
        v.stage = kAttack;
        v.level = 0.0f;
    }
    else if (p.decay > 0.0f)
    {
        v.stage = kDecay;
        v.level = 100.0f;
    }
    else if (p.sustain > 0.0f || p.fallRise > 0.0f)
    {
        v.stage = kSustain;
        v.level = p.sustain;
    }
    else
    {
        v.stage = kIdle;
        v.level = 0.0f;
    }
    // Level runs from 0 to 100 and output from 0 to 1. The velocity scale is not in this figure
    // yet; the next render brings it in.
    v.output = v.level * 0.01f;
}

// Carries on from the present level, so a new note does not jump back to zero. With no attack time
// the envelope restarts, except for an amp envelope still sounding above level 1. A level above
// 100, which rescaleVelocity can produce, goes to decay, since the attack stage would clip it to
// 100 at once.
void Brindle_ADSR::retrigger(EnvelopeVoice& v, const EnvelopeParams& p)
{
    const bool keepSounding = ampEnvelope && v.stage != kIdle && v.level > 1.0f;
    if (p.attack <= 0.0f && !keepSounding)
        restart(v, p);
    else
        v.stage = v.level > 100.0f ? kDecay : kAttack;
}

// Changes the level so that level times the new velocity scale gives the output already reached.
// With full velocity amount, output 0.8 and a new velocity of 0.5, the level becomes 80 / 0.5 =
// 160. It compares against the old noteVelocity, so it must run before that is overwritten. The
// lower limit of 0.001 prevents a division by zero at velocity 0.
void Brindle_ADSR::rescaleVelocity(EnvelopeVoice& v, const EnvelopeParams& p, float newVelocity)
{
    if (p.velocity <= 0.0f || newVelocity == v.noteVelocity) return;
    const float s = p.velocity * 0.01f;
    v.level = v.output * 100.0f / std::max(0.001f, 1.0f - s + s * newVelocity);
}

void Brindle_ADSR::receiveGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity, float&,
                                     AM_ProcessRecord*)
{
    handleGateEvent(voice, kind, &velocity);
}

// Action 0 ends a gate, 1 starts a voice from zero and 3 starts a note that continues from the
// present level; 2 and 4 are accepted and change nothing. Decisions use a copy of the settings, so
// the whole event sees one set of values.
void Brindle_ADSR::handleGateEvent(std::int32_t voice, std::int32_t action, const float* velocityPointer)
{
    EnvelopeParams* live = params();
    EnvelopeVoice* v = voiceState(voice);
    if (!live || !v) return;
    const EnvelopeParams settings = AM_SharedCell::snapshot(*live);
    const EnvelopeParams* p = &settings;
    const float velocity = velocityPointer ? *velocityPointer : 0.0f;
    if (action == 2 || action == 4) return;
    if (action != 0 && action != 1 && action != 3)
    {
        AM_STD::logPrintf("ALERT: unknown gate action %d", action);
        return;
    }

    auto release = [](EnvelopeVoice& s)
    {
        s.gate = false;
        // An idle voice stays idle; moving it to release would set render working on a voice that
        // has already ended.
        if (s.stage != kIdle) s.stage = kRelease;
    };
    auto newNote = [&](EnvelopeVoice& s)
    {
        s.triggerSequence = nextTrigger();
        s.gate = true;
        // The order matters: the rescaling needs the previous velocity, and retrigger needs the
        // rescaled level to choose between attack and decay. resetScale then makes render start at
        // the new velocity scale instead of gliding from the old one.
        rescaleVelocity(s, *p, velocity);
        retrigger(s, *p);
        s.resetScale = true;
        s.noteVelocity = velocity;
    };

    switch (p->triggerMode)
    {
    case kModeGate:
    case kModeLoop:
        if (action == 0)
            release(*v);
        else if (action == 1)
        {
            v->triggerSequence = nextTrigger();
            v->noteVelocity = velocity;
            v->resetScale = true;
            v->stage = kIdle;
            v->level = v->output = 0.0f;
            v->gate = true;
            v->sourceGateSeen = 0;
            restart(*v, *p);
        }
        else
            newNote(*v);
        break;
    case kModeSingle:
    {
        // Voice 0 holds the one envelope that all voices share in this mode. singleArm decides
        // whether a note may start it: the two voice messages set it to 1 or 2, and the first
        // start clears it, so later notes leave the running envelope alone.
        EnvelopeVoice* shared = voiceState(0);
        if (!shared) return;
        if (action == 0)
        {
            // The value 2 comes from kMsg_VoicesIdle. A gate that ends before that message leaves
            // the shared envelope in its stage.
            if (p->singleArm == 2) release(*shared);
        }
        else if (p->singleArm != 0)
        {
            // Written to the live block, because p points to the local copy and a store there
            // would be lost after this event.
            AM_SharedCell::store(live->singleArm, 0);
            if (action == 1)
            {
                v->noteVelocity = velocity;
                v->resetScale = true;
                v->stage = kIdle;
                v->level = v->output = 0.0f;
                v->gate = true;
                v->sourceGateSeen = 0;
                shared->triggerSequence = nextTrigger();
                restart(*shared, *p);
            }
            else
                newNote(*shared);
        }
        break;
    }
    default: // external and pattern gates: the stages follow the gate source
        // The stage is not touched here. For an amp envelope render finds the gate down and starts
        // the release; other envelopes go on following the source's gate.
        if (action == 0)
            v->gate = false;
        else if (action == 1)
        {
            v->triggerSequence = nextTrigger();
            v->level = v->output = 0.0f;
            // With the seen gate at 0, a source gate that is already open looks like a fresh edge
            // to render, which then starts the attack.
            v->sourceGateSeen = 0;
            v->noteVelocity = velocity;
            v->resetScale = true;
            v->stage = kIdle;
            v->gate = true;
        }
        else
        {
            v->triggerSequence = nextTrigger();
            if (ampEnvelope)
            {
                v->gate = true;
                rescaleVelocity(*v, *p, velocity);
                if (v->sourceGate)
                {
                    retrigger(*v, *p);
                    // Marks the open gate as seen. Otherwise render would find an edge and put the
                    // stage to attack over the one retrigger chose.
                    v->sourceGateSeen = 1;
                }
            }
            v->resetScale = true;
            v->noteVelocity = velocity;
        }
        break;
    }
}

std::int32_t Brindle_ADSR::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                          void* data)
{
    EnvelopeParams* p = params();
    if (message == kMsg_VoicesActive || message == kMsg_VoicesIdle)
    {
        // Arms the Single mode for its next start; the value also tells handleGateEvent whether a
        // gate end may release the envelope.
        if (p) AM_SharedCell::store(p->singleArm, message == kMsg_VoicesActive ? 1 : 2);
        return 0;
    }
    if (message != kMsg_GateOn && message != kMsg_GateOff)
        return AM_AudioObject::receiveMessage(sender, message, value, data);
    // Gate messages from a module other than the selected source are dropped.
    if (!gateSource || sender != static_cast<AM_Object*>(gateSource)) return 0;
    // The data, when given, carries side bits. With mask 1, a message holding 2 is for the other
    // side and goes to the base class.
    if (data && (*static_cast<const std::int32_t*>(data) & gateSideMask) == 0)
        return AM_AudioObject::receiveMessage(sender, message, value, data);

    // A negative voice number addresses all copies: -1 covers 0 up to copyCount, while 5 covers
    // voice 5 alone. A number past the last copy does no harm because voiceState returns null for
    // it.
    const std::int32_t first = value < 0 ? 0 : value;
    const std::int32_t last = value < 0 ? copyCount : value + 1;
    if (message == kMsg_GateOff)
    {
        for (std::int32_t k = first; k < last; ++k)
            if (EnvelopeVoice* v = voiceState(k)) v->sourceGate = 0;
        return 0;
    }

    // The velocity stays 0 when the message has no data or the source answers neither question.
    // The gate still opens then, and noteVelocity is kept.
    float g = 0.0f;
    if (data)
    {
        float named = 0.0f;
        if (gateSource->getNamedValue("Velocity", named, value))
            g = named * 0.01f;
        else
        {
            char query[48];
            // For voice 3 and side 1 the question reads "GateOn V:3|M:1". Its answer is used as it
            // is, whereas "Velocity" is divided by 100.
            std::snprintf(query, sizeof query, "GateOn V:%d|M:%d", value, gateSideMask);
            if (gateSource->getNamedValue(query, named, value)) g = named;
        }
    }
    if (g > 0.0f && g < kMinGateVelocity) return AM_AudioObject::receiveMessage(sender, message, value, data);
    for (std::int32_t k = first; k < last; ++k)
    {
        EnvelopeVoice* v = voiceState(k);
        if (!v) continue;
        v->sourceGate = 1;
        v->sourceVelocity = g;
        if (g != 0.0f) v->noteVelocity = g;
        // An amp envelope without a held note remembers the open source gate but takes no trigger
        // number, since render will not start it until its own gate is up.
        if (ampEnvelope && !v->gate)
        {
            if (value >= 0) AM_AudioObject::receiveMessage(sender, message, value, data);
        }
        else
            v->triggerSequence = nextTrigger();
    }
    return 0;
}

// --- kernel ------------------------------------------------------------------------------

void Brindle_ADSR::kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                          AM_ProcessRecord* record)
{
    if (!entry || !entry->module || !entry->state || !entry->parameters || !sliceStart || !sliceLength ||
        !record)
        return;
    const std::int32_t first = *sliceStart;
    std::int32_t count = *sliceLength;
    // A row holds four groups of four values. The slice is cut to stay inside it: start 2 with
    // length 4 becomes length 2, because a longer write would run into the next row.
    if (first < 0 || first > 3) return;
    if (count > 4 - first) count = 4 - first;
    if (count <= 0) return;
    static_cast<Brindle_ADSR*>(entry->module)->render(first, count, entry, record);
}

void Brindle_ADSR::updateMeters(const EnvelopeVoice& v, const EnvelopeParams& p, float y,
                                float fallRiseTarget)
{
    const std::uint64_t s = v.stage != kIdle ? v.triggerSequence : 0;
    const std::uint64_t shown = displayedTrigger.load(std::memory_order_relaxed);
    // The latest triggered voice that still sounds owns the meters. With voices numbered 5 and 7,
    // voice 5 is turned away while 7 sounds; when 7 goes idle it stores 0, and voice 5 takes over
    // at its next render.
    if (s < shown && v.triggerSequence != shown) return;
    for (float& m : stageMeters)
        m = 0.0f;
    switch (v.stage)
    {
    case kAttack:
        stageMeters[0] = 1.0f;
        break;
    case kDecay:
        stageMeters[1] = 1.0f;
        break;
    case kSustain:
        stageMeters[2] = 1.0f;
        // The level nears its target without passing it, so being within 1 counts as arrived. The
        // sustain meter stays lit beside this one.
        if ((p.fallRise > 0.0f && y >= fallRiseTarget - 1.0f) ||
            (p.fallRise < 0.0f && y <= fallRiseTarget + 1.0f))
            stageMeters[3] = 1.0f;
        break;
    case kRelease:
        stageMeters[4] = 1.0f;
        break;
    case kIdle:
        break;
    default:
        AM_STD::logPrintf("Unhandled stage %d", v.stage);
        break;
    }
    displayedTrigger.store(s, std::memory_order_relaxed);
}

void Brindle_ADSR::render(std::int32_t groupOffset, std::int32_t groupCount, CircuitModule* entry,
                          AM_ProcessRecord* record)
{
    const EnvelopeParams P = AM_SharedCell::snapshot(*static_cast<const EnvelopeParams*>(entry->parameters));
    EnvelopeVoice* V = static_cast<EnvelopeVoice*>(entry->state);
    if (!record->modSourceBuffer || P.ownRow < 0 || P.ownRow >= record->modSourceValueCount) return;
    // Row 3 with group offset 2 starts at value 48 + 8 = 56 of the buffer.
    float* out = record->modSourceBuffer + 16 * P.ownRow + groupOffset * 4;
    const std::int32_t n = groupCount * 4;

    const bool external = P.triggerMode == kModeExternal || P.triggerMode == kModePattern;
    float velocity = V->noteVelocity;
    if (external)
    {
        const std::int32_t gate = (V->sourceGate != 0 && !(ampEnvelope && !V->gate)) ? 1 : 0;
        // Acts on changes of the gate, not on its state, so an open gate does not restart the
        // attack at each render. The attack goes on from the current level. An amp envelope also
        // needs its own note gate to be up.
        if (gate != V->sourceGateSeen)
        {
            if (gate)
                V->stage = kAttack;
            else if (V->stage != kIdle)
                V->stage = kRelease;
        }
        V->sourceGateSeen = gate;
        if (V->sourceVelocity != 0.0f) velocity = V->sourceVelocity;
    }

    const bool single = P.triggerMode == kModeSingle;
    // Counted in groups of four values. After positions 40 to 43 are computed, singleCacheEnd is
    // 44: another voice's call at 40 gets the copy, and the call at 44 computes again. Without
    // this the shared envelope would advance once per voice and run too fast.
    const std::int64_t position = static_cast<std::int64_t>(record->subBlockCount) + groupOffset;
    if (single)
    {
        // A call that starts inside the last computed one repeats it for another voice.
        if (position < singleCacheEnd)
        {
            std::memcpy(out, singleCache, sizeof(float) * static_cast<std::size_t>(n));
            return;
        }
        if (EnvelopeVoice* shared = voiceState(0)) V = shared;
    }
    EnvelopeVoice& S = *V;

    if (S.stage == kIdle)
    {
        std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(n));
        if (single)
        {
            // The silence is cached as well, so the other voices' calls for the same positions
            // take the quick way out.
            std::memset(singleCache, 0, sizeof(float) * static_cast<std::size_t>(n));
            singleCacheEnd = position + groupCount;
        }
        updateMeters(S, P, S.level, 0.0f);
        return;
    }

    float y = S.level;
    float X = S.output;
    // Source index 0 means no source and switches the modulation off. Otherwise an amount of 100
    // with a source value of 1 gives an exponent of 5.
    const float a1 = P.rateModSource != 0 ? P.rateMod * 0.05f : 0.0f;
    const float a2 = P.rateMod2Source != 0 ? P.rateMod2 * 0.05f : 0.0f;
    const float L = P.levelModSource != 0 ? P.levelMod * 0.01f : 0.0f;
    const float v = P.velocity * 0.01f;
    // Velocity scale: an amount of 50 percent and velocity 0.5 give 0.5 + 0.25 = 0.75, and an
    // amount of 0 gives 1 for any velocity.
    const float F = (1.0f - v) + v * velocity;
    const float q0 = softStartLevel;
    const float floor = std::clamp(softStartFloor, 0.001f, 1.0f);
    const float fast = softStartFastTime / 2.5f;
    // Keeping slow above fast makes the divisor in the soft start below positive.
    const float slow = std::max(fast + 0.001f, softStartSlowTime / 2.5f);
    const float sampleRate = record->sampleRate;
    auto source = [&](std::int32_t row, std::int32_t group)
    {
        // The envelope's own row has no value for this group yet, so modulating itself uses the
        // last output it produced.
        if (row == P.ownRow) return X;
        return rowValue(record, row, (groupOffset + group) * 4);
    };

    float upper = 100.0f;
    float lower = 0.0f;
    float Z = S.resetScale ? (L * source(P.levelModSource, 0) + (F - L)) * 0.01f : S.scale;
    std::int32_t previousStage = -1;
    float T = 0.0f;
    float Tg = 0.0f;
    float fallRiseTarget = 0.0f;

    std::int32_t written = 0;
    // NaN differs from any number, so the first group with a non-zero duration always sets its
    // coefficient.
    float lastDuration = std::numeric_limits<float>::quiet_NaN(); // no group computed yet
    float lastCoefficient = 0.0f;
    std::uint32_t lastTime = 0, lastTerm2 = 0, lastTerm1 = 0;
    float lastRate = 0.0f;
    for (std::int32_t g = 0; g < groupCount; ++g)
    {
        if (S.stage != previousStage)
        {
            previousStage = S.stage;
            switch (S.stage)
            {
            case kAttack:
                T = P.attack;
                // The target lies above 100 because an exponential approach does not reach its
                // target in finite time. Aiming at 115 makes the level cross 100, which ends the
                // stage.
                Tg = 115.0f;
                break;
            case kDecay:
                T = P.decay;
                lower = P.sustain;
                // The target sits below the sustain level so that the level crosses it. At sustain
                // 40 and no attract it is 39. With constant rate it is -1 whatever the sustain, so
                // the speed of the fall does not depend on where it stops.
                Tg = P.constantRate ? -1.0f - P.attract : P.sustain - 1.0f - P.attract;
                break;
            case kSustain:
                if (P.fallRise == 0.0f)
                {
                    // Approaches the sustain level exactly and at the decay's speed, so a sustain
                    // setting changed during a held note is followed smoothly.
                    T = P.decay;
                    Tg = P.sustain;
                }
                else if (P.fallRise > 0.0f)
                {
                    // The two formulas meet at a fall-rise of 10, where both give 90. Toward 0 the
                    // first climbs to 300, a very slow rise; at 100 the second gives 0, an
                    // immediate jump.
                    T = P.fallRise < 10.0f ? 300.0f - 2.1f * P.fallRise * P.fallRise : 100.0f - P.fallRise;
                    // The range is a share of the way from sustain to 100: sustain 60 and range 50
                    // give 80.
                    Tg = P.fallRiseRange < 100.0f ? P.fallRiseRange * 0.01f * (100.0f - P.sustain) + P.sustain
                                                  : 100.0f;
                    // The bound is 1 short of the target, which the level nears but does not pass.
                    // Crossing it ends the stage in Loop mode; in other modes the stage stays in
                    // sustain.
                    upper = Tg - 1.0f;
                }
                else
                {
                    T = P.fallRise > -10.0f ? 300.0f - 2.1f * P.fallRise * P.fallRise : P.fallRise + 100.0f;
                    // The same share downward, toward -1: sustain 60 and range 50 give 60 - 30.5 =
                    // 29.5, with the bound at 30.5.
                    Tg = P.fallRiseRange < 100.0f ? P.fallRiseRange * 0.01f * (-1.0f - P.sustain) + P.sustain
                                                  : -1.0f;
                    lower = Tg + 1.0f;
                }
                fallRiseTarget = Tg;
                break;
            case kRelease:
                T = P.release;
                Tg = -1.0f - P.attract;
                break;
            default:
                break;
            }
            // A voice can end partway through the slice; the rest of its row must still be
            // cleared, as the buffer may hold older values.
            if (S.stage == kIdle)
            {
                std::memset(out + written, 0, sizeof(float) * static_cast<std::size_t>(n - written));
                written = n;
                break;
            }
        }
        const float e2 = a2 * source(P.rateMod2Source, g);
        const float e1 = a1 * source(P.rateModSource, g);
        // The same stage time and rate terms as the group before give the same rate.
        if (std::bit_cast<std::uint32_t>(T) != lastTime || std::bit_cast<std::uint32_t>(e2) != lastTerm2 ||
            std::bit_cast<std::uint32_t>(e1) != lastTerm1 || g == 0)
        {
            lastTime = std::bit_cast<std::uint32_t>(T);
            lastTerm2 = std::bit_cast<std::uint32_t>(e2);
            lastTerm1 = std::bit_cast<std::uint32_t>(e1);
            const float t = T * 0.01f;
            const float b = t * (t * t * 2.0f * 1000.0f);
            lastRate = Simd::exp2Cubic(e2) * Simd::exp2Cubic(e1) * b;
        }
        float w = lastRate;
        if (P.snappy) w = w * (3.0f * Simd::exp2Cubic(-4.0f * X));
        if (ampEnvelope && q0 > 0.0f && S.stage == kAttack)
        {
            const float c = std::clamp(y / q0, floor, 1.0f);
            const float h = std::clamp((slow - w) / (slow - fast), 0.0f, 1.0f);
            // Slows the beginning of a short attack. At level 3 with q0 15, c is 0.2 if the floor
            // allows it; a duration at or below fast has h = 1 and becomes five times as long. At
            // or above slow, h is 0 and the duration stays.
            w = w / ((c - 1.0f) * h + 1.0f);
        }
        float G = 0.0f;
        // With no duration G stays 0 and the level lands on its target at the first value; the
        // division below would have a zero divisor.
        if (w != 0.0f)
        {
            const float d = w * 0.01f * sampleRate;
            // A rate that holds over the groups (no rate modulation) reuses its coefficient, and
            // so does one that holds from the voice's render before (the same duration bits).
            if (d != lastDuration)
            {
                lastDuration = d;
                if (S.coefficientKept && std::bit_cast<std::uint32_t>(d) == S.keptDuration)
                    lastCoefficient = S.keptCoefficient;
                else
                {
                    // d is the number of samples to cover 99 percent of the way, and one value
                    // stands for four samples. Time 20 at 48000 Hz gives d = 0.16 * 48000 = 7680
                    // and G of about 0.9976; after 1920 values 1 percent of the distance is left.
                    lastCoefficient =
                        static_cast<float>(std::exp(4.0 * std::log(0.01) / static_cast<double>(d)));
                    S.keptDuration = std::bit_cast<std::uint32_t>(d);
                    S.keptCoefficient = lastCoefficient;
                    S.coefficientKept = true;
                }
            }
            G = lastCoefficient;
        }
        // A level source at 1 gives the plain velocity scale and a source at 0 gives it less L:
        // with F 0.75 and L 0.4 that is 0.75 or 0.35, times 0.01 for the level's range of 100.
        const float scaleTarget = (L * source(P.levelModSource, g) + (F - L)) * 0.01f;
        // A quarter of the difference per value, so the scale arrives at the end of the group
        // without an audible step.
        const float u = (scaleTarget - Z) * 0.25f;
        // Decay and release may begin above 100 after a velocity rescale. Clipping them, or
        // treating 100 as their upper bound, would make the output jump or end the stage early.
        const bool clips = S.stage != kDecay && S.stage != kRelease;
        for (std::int32_t k = 0; k < 4; ++k)
        {
            y = (y - Tg) * G + Tg;
            if (y > 100.0f && clips) y = 100.0f;
            y = std::max(0.0f, y);
            Z += u;
            out[written++] = Z * y;
        }
        X = out[written - 1];

        // A stage ends by adding one to it, so the constants must follow each other as attack,
        // decay, sustain, release, idle. Both bounds are reset first, since the next stage sets
        // just the one it needs.
        if (lower >= y || (y >= upper && clips))
        {
            upper = 100.0f;
            lower = 0.0f;
            if (P.triggerMode == kModeLoop)
            {
                // A finished release starts the loop over; an amp envelope stops instead once its
                // note gate is down.
                if (S.stage == kRelease)
                    S.stage = (ampEnvelope && !S.gate) ? kIdle : kAttack;
                else
                {
                    ++S.stage;
                    // Sustain without fall or rise has no bound to cross, so the loop would stay
                    // there; it goes straight on to release.
                    if (S.stage == kSustain && P.fallRise == 0.0f) S.stage = kRelease;
                }
            }
            else if (S.stage != kSustain)
                ++S.stage;
        }
    }

    if (single) std::memcpy(singleCache, out, sizeof(float) * static_cast<std::size_t>(n));
    S.level = y;
    S.output = X;
    S.scale = Z;
    // From here the scale glides on from the stored value until another note asks for a fresh
    // start.
    S.resetScale = false;
    updateMeters(S, P, y, fallRiseTarget);
    if (single) singleCacheEnd = position + groupCount;
}

// --- product variant ---------------------------------------------------------------------

SarvoPro_Brindle_ADSR::SarvoPro_Brindle_ADSR(AM_IAudioObjectEngine* owningEngine, const char* moduleName,
                                             bool amp)
    : Brindle_ADSR(owningEngine, moduleName, amp)
{
    numParameters = kNumParameters;
    // A level above 0 switches on the soft start in render, which acts on the attack of amp
    // envelopes while the level is below 15.
    softStartLevel = 15.0f;
}

SarvoPro_Brindle_ADSR::~SarvoPro_Brindle_ADSR() = default;

std::int32_t SarvoPro_Brindle_ADSR::getParameterBlockSize()
{
    // The engine's block is read both as Params and, by the base class, as EnvelopeParams, so the
    // base settings must remain at its start.
    return static_cast<std::int32_t>(sizeof(Params));
}

const AM_ParamInfo* SarvoPro_Brindle_ADSR::getLocalParameterInfo(std::int32_t i)
{
    if (i == kTimescale) return &productRecords()[0];
    if (i == kTsSrc) return &productRecords()[1];
    return Brindle_ADSR::getLocalParameterInfo(i);
}

std::int32_t SarvoPro_Brindle_ADSR::getValueNames(std::int32_t i, const AM_Name32** out)
{
    if (i == kTsSrc) return timescaleSourceNames(i, out);
    return Brindle_ADSR::getValueNames(i, out);
}

void* SarvoPro_Brindle_ADSR::getParameterPointer(std::int32_t i)
{
    if (i == kTsSrc)
    {
        Params* p = productParams();
        return p ? &p->timescaleSource : nullptr;
    }
    return Brindle_ADSR::getParameterPointer(i);
}

void SarvoPro_Brindle_ADSR::update()
{
    Brindle_ADSR::update();
    connectModulationSources();
}

void SarvoPro_Brindle_ADSR::connectModulationSources()
{
    auto* audioMan = dynamic_cast<AM_AudioMan*>(getEngine());
    // A failed cast leaves both indexes at 0, which render reads as no source, so the time scale
    // then has no effect.
    velocitySourceIndex = audioMan ? audioMan->findModSourceIndex("Velocity") : 0;
    keyFollowSourceIndex = audioMan ? audioMan->findModSourceIndex("KeyFollow") : 0;
    Params* p = productParams();
    if (!p) return;
    // Later hook-ups (the tree is updated again after engage) keep the chosen source.
    if (!sourcesConnected) p->timescaleSource = 0;
    sourcesConnected = true;
    applyTimescaleSource();
}

void SarvoPro_Brindle_ADSR::applyTimescaleSource()
{
    Params* p = productParams();
    if (!p) return;
    // Parameter hooks run on the editor thread while the render reads these cells.
    AM_SharedCell::store(p->base.rateMod2, -AM_SharedCell::load(p->base.rateMod));
    // Choice 0 uses velocity alone, 1 key follow alone and 2 both. As rateMod2 is the negative of
    // rateMod, a time scale of 40 with both sources applies 40 to velocity and -40 to key follow.
    // A second source of 0 switches that input off.
    std::int32_t first = velocitySourceIndex, second = 0;
    switch (AM_SharedCell::load(p->timescaleSource))
    {
    case 1:
        first = keyFollowSourceIndex;
        break;
    case 2:
        second = keyFollowSourceIndex;
        break;
    default:
        break;
    }
    AM_SharedCell::store(p->base.rateModSource, first);
    AM_SharedCell::store(p->base.rateMod2Source, second);
}

void SarvoPro_Brindle_ADSR::parameterChanged(AM_ParameterUpdate& change)
{
    Params* p = productParams();
    if (p && change.localIndex == kTimescale)
    {
        AM_SharedCell::store(p->base.rateMod, change.value);
        // The mirrored amount is stored at the same time, so the two inputs keep opposite signs
        // without choosing the sources again.
        AM_SharedCell::store(p->base.rateMod2, -change.value);
    }
    else if (p && change.localIndex == kTsSrc)
    {
        const float limited = std::clamp(change.value, 0.0f, 2.0f);
        // The limited value goes back into the change, so the base class sees it too: 5 becomes 2.
        // The stored choice drops any fraction.
        change.value = limited;
        AM_SharedCell::store(p->timescaleSource, static_cast<std::int32_t>(limited));
        applyTimescaleSource();
    }
    Brindle_ADSR::parameterChanged(change);
}
