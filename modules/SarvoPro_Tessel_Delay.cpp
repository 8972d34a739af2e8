/*
 * Implements a stereo echo that runs at twice the host rate and comes in two versions: a base
 * module with 12 parameters and a product module with 14, which can give both sides one shared
 * delay. The host-facing methods describe, locate and format the parameters, while reset() builds
 * the delay memory that processing depends on. For each slice, kernel() checks its pointers and
 * takes a parameter snapshot, and processSlice() turns it into ramped coefficients and runs the
 * loop. There each side goes from delay line through four all-passes to the output mix, then with
 * new input through low-pass and high-pass back into the line. Filter memories, wow phase and ramp
 * positions live in State and carry over from slice to slice.
 */
#include "modules/SarvoPro_Tessel_Delay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Name32.h"
#include "modules/SarvoPro_EffectLifeCycle.h"
#include "simd/Simd.h"

namespace
{
constexpr float kPi = 3.1415927f;
// All-pass lengths in samples at 44.1 kHz; processSlice() scales them to the current rate. The
// first two use the stronger diffusion gain g1, the last two g2, and both sides use the same four
// lengths.
constexpr std::int32_t kAllpassNominal[4] = {142, 107, 379, 277};

const AM_Name32 kModeNames[3] = {AM_Name32("Stereo"), AM_Name32("Ping-Pong"), AM_Name32("Pong-Ping")};
const AM_Name32 kSyncNames[Tessel_Delay::kNumSync] = {
    AM_Name32("1/64"), AM_Name32("1/32"), AM_Name32("1/16T"), AM_Name32("1/16"), AM_Name32("1/16D"),
    AM_Name32("1/8T"), AM_Name32("1/8"),  AM_Name32("1/8D"),  AM_Name32("1/4T"), AM_Name32("1/4"),
    AM_Name32("1/4D"), AM_Name32("1/2T"), AM_Name32("1/2"),   AM_Name32("1/2D")};
// Parts of a whole note, in the same order as kSyncNames, so the two arrays must be changed
// together. A triplet is 2/3 of the plain value and a dotted one 3/2: 1/16T is 1/24 and 1/16D is
// 3/32.
constexpr float kSyncFractions[Tessel_Delay::kNumSync] = {
    1.0f / 64, 1.0f / 32, 1.0f / 24, 1.0f / 16, 3.0f / 32, 1.0f / 12, 1.0f / 8,
    3.0f / 16, 1.0f / 6,  1.0f / 4,  3.0f / 8,  1.0f / 3,  1.0f / 2,  3.0f / 4};

std::int32_t modeNames(std::int32_t, const AM_Name32** table)
{
    *table = kModeNames;
    return 3;
}
std::int32_t syncNames(std::int32_t, const AM_Name32** table)
{
    *table = kSyncNames;
    return Tessel_Delay::kNumSync;
}
// The link is a switch: a player reads it as off or on, not as 0 or 1.
const AM_Name32 kLinkNames[2] = {AM_Name32("Off"), AM_Name32("On")};
std::int32_t linkNames(std::int32_t, const AM_Name32** table)
{
    if (table) *table = kLinkNames;
    return 2;
}

constexpr std::uint32_t kFine = kParam_Continuous;
constexpr std::uint32_t kSmooth = kParam_Smoothed;
constexpr std::uint32_t kAuto = kParam_Automatable;
constexpr std::uint32_t kMod = kParam_ModTarget;
constexpr std::uint32_t kNotify = kParam_AlwaysCallHook;
constexpr std::uint32_t kInternal = kParam_Hidden;

// Builds the parameter table for either module. The base takes the first 12 rows and the product
// all 14, so new product rows must go at the end to leave the shared indices alone.
void fill(AM_ParamInfo* t, bool product)
{
    struct Row
    {
        const char* shortName;
        const char* longName;
        std::int32_t kind;
        float lo, hi, def;
        std::uint32_t flags;
        AM_ValueNamesFunction names;
        std::int32_t unit = kUnit_Generic;
    };
    // The row position is the localIndex, and times 4 also the byte offset in the parameter block.
    // Reordering rows therefore means reordering the Parameters cells, the index tests in the
    // methods below and the saved meaning of each index. Row 8 has no percent unit because
    // valueToString() shows it in hertz.
    const Row rows[14] = {
        {"Mode", "Mode", kParamKind_Int, 0, 2, 1, kAuto, &modeNames},
        {"LDelay", "Left Delay", kParamKind_Int, 0, 13, 7, kAuto, &syncNames},
        {"RDelay", "Right Delay", kParamKind_Int, 0, 13, 9, kAuto, &syncNames},
        {"TimeScl", "Time Scale", kParamKind_Float, 50, 150, 100, kMod | kInternal, nullptr, kUnit_Percent},
        {"Width", "Width", kParamKind_Float, 0, 100, 75, kFine | kSmooth | kAuto | kMod, nullptr,
         kUnit_Percent},
        {"Mix", "DryWetMix", kParamKind_Float, 0, 100, 20, kFine | kSmooth | kAuto | kMod, nullptr,
         kUnit_Percent},
        {"FeedBck", "Feedback", kParamKind_Float, 0, 100, 50, kFine | kSmooth | kAuto | kMod, nullptr,
         kUnit_Percent},
        {"HP", "HighPass", kParamKind_Float, 0, 100, 0, kFine | kSmooth | kAuto | kMod, nullptr,
         kUnit_Percent},
        {"LP", "LowPass", kParamKind_Float, 0, 100, 100, kFine | kSmooth | kAuto | kMod, nullptr},
        {"Wow", "Wow", kParamKind_Float, 0, 100, 50, kMod | kInternal, nullptr, kUnit_Percent},
        {"Diffuse", "Diffuse", kParamKind_Float, 0, 100, 0, kFine | kSmooth | kAuto | kMod, nullptr,
         kUnit_Percent},
        {"Pan", "Pan", kParamKind_Float, -100, 100, 0, kFine | kSmooth | kAuto | kMod | kInternal, nullptr,
         kUnit_Percent},
        {"Link", "Stereo Link", kParamKind_Int, 0, 1, 0, kAuto | kNotify, &linkNames},
        {"MDelay", "Mid Delay", kParamKind_Int, 0, 13, 7, kAuto | kNotify, &syncNames},
    };
    const int count = product ? 14 : 12;
    for (int i = 0; i < count; ++i)
    {
        const Row& r = rows[i];
        AM_ParamInfo::init(t[i], r.shortName, r.longName, r.kind, r.lo, r.hi, r.def, r.unit);
        t[i].flags = r.flags;
        t[i].valueNames = r.names;
        t[i].localIndex = i;
        t[i].storageKind = kParamStorage_ParameterBlock;
        t[i].storageOffset = 4 * i;
    }
    // The product shows parameter 5 as plain "Mix" and also asks for the change hook on the left
    // and right delays.
    if (product)
    {
        AM_ParamInfo::setNames(t[5], "Mix", "Mix");
        t[1].flags |= kNotify;
        t[2].flags |= kNotify;
    }
}

struct Tables
{
    AM_ParamInfo base[12];
    AM_ParamInfo product[14];
};

const Tables& tables()
{
    // Built on first use and kept until the program ends, so the pointers handed out by
    // getLocalParameterInfo() stay valid and are shared by every instance.
    static const Tables t = []
    {
        Tables x{};
        fill(x.base, false);
        fill(x.product, true);
        return x;
    }();
    return t;
}

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The Schroeder all-pass over its own line: the stage is a plain delay of length + 1 when
// g is 0.
inline float allpassStage(SarvoPro_DelayLine& line, float x, float g)
{
    // The old value has to be read before the write, since both the new line content and the
    // output use it. Together the two formulas give g * x + (1 - g * g) * z, which leaves the
    // level of every frequency unchanged; the gains used here stay at or below 0.75, so the loop
    // inside the stage decays.
    const float z = line.read();
    const float v = x - g * z;
    line.write(v);
    return g * v + z;
}

// Reads d frames behind writePos, blending two neighbouring slots linearly. For d = 2.25 the
// result is 0.75 of the slot 2 back plus 0.25 of the slot 3 back. Wrapping by mask needs a line
// length that is a power of two, and d must not be negative.
inline float readInterpolated(const SarvoPro_DelayLine& line, float d)
{
    const auto i = static_cast<std::int32_t>(d);
    const std::int32_t m = line.mask;
    const float x0 = line.data[(m - i + line.writePos) & m];
    const float x1 = line.data[(line.writePos - 1 + m - i) & m];
    return x0 + (x1 - x0) * (d - static_cast<float>(i));
}
} // namespace

// --- Tessel_Delay --------------------------------------------------------------------------

Tessel_Delay::Tessel_Delay(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObject(owningEngine, moduleName)
{
    numParameters = 12;
    numChannels = 2;
}

// The all-pass lines hold memory of their own, allocated in reset(), so they are released state by
// state here. Without stateMemory there are no states to visit.
Tessel_Delay::~Tessel_Delay()
{
    if (!stateMemory) return;
    for (std::int32_t k = 0; k < numInstances; ++k)
        if (State* s = stateAt(k))
            for (auto& line : s->allpass)
                line.release();
}

std::int32_t Tessel_Delay::getStateSize()
{
    return static_cast<std::int32_t>(sizeof(State));
}

std::int32_t Tessel_Delay::getParameterBlockSize()
{
    return 12 * 4;
}

const AM_ParamInfo* Tessel_Delay::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex < 12 ? &tables().base[localIndex] : nullptr;
}

std::int32_t Tessel_Delay::getValueNames(std::int32_t localIndex, const AM_Name32** table)
{
    if (localIndex == 0) return modeNames(0, table);
    if (localIndex == 1 || localIndex == 2) return syncNames(0, table);
    if (table) *table = nullptr;
    return 0;
}

void* Tessel_Delay::getParameterPointer(std::int32_t localIndex)
{
    if (!parameterBlock || localIndex < 0 || localIndex >= 12) return nullptr;
    return parameterBlock + 4 * localIndex;
}

// One static function serves all instances: the circuit entry passed to it carries the module, its
// state and its parameters.
AM_ProcessKernel Tessel_Delay::getProcessFunction(AM_ProcessRecord*)
{
    return &Tessel_Delay::kernel;
}

void Tessel_Delay::memoryAssigned(AM_ProcessRecord*)
{
    SarvoPro_EffectLifeCycle::constructStates<State>(*this, kSharedBytes);
}

// Points both main lines into the shared block, left half first, and allocates the eight all-pass
// lines separately. The main lines own no memory, so they depend on that block staying in place.
void Tessel_Delay::reset()
{
    SarvoPro_EffectLifeCycle::resetStates<State>(
        *this, [](State&) {},
        [](State& s, float* shared)
        {
            s.lineL.attach(shared, kLineSize);
            s.lineR.attach(shared + kLineSize, kLineSize);
            s.lineL.clear();
            s.lineR.clear();
            // allocate() stands left of the && so that each line is still tried after one has
            // failed. A single failure leaves linesBuilt at 0, and processSlice() then returns
            // before touching any line.
            bool ok = true;
            for (auto& line : s.allpass)
                ok = line.allocate(kAllpassSize) && ok;
            s.linesBuilt = ok ? 1 : 0;
        });
}

// Hook for a delay index that replaces both the left and right settings. The base has none, so it
// returns false and leaves the argument alone; the product overrides it.
bool Tessel_Delay::getLinkedDelay(std::int32_t&)
{
    return false;
}

float Tessel_Delay::syncFraction(std::int32_t index)
{
    return kSyncFractions[std::clamp(index, 0, kNumSync - 1)];
}

// Used for both the filter and the displayed text, so the two agree. The setting moves the pitch
// linearly over 70 semitones: 0 gives an exponent of 11/12, about 208 Hz, and 100 gives 6.75,
// about 11.8 kHz.
double Tessel_Delay::lowPassHertz(float lowPass)
{
    // The corner the slice sets the low-pass to (which then opens fully over the top quarter).
    const float l = lowPass * 0.01f;
    return 110.0f * Simd::exp2Cubic((l * 70.0f + 80.0f - 69.0f) / 12.0f);
}

AM_ValueToString::ValueString Tessel_Delay::valueToString(std::int32_t localIndex, float value,
                                                          std::int32_t option)
{
    // The high-pass stays in percent: its corner holds at 10 Hz over the lowest seventh of
    // the range, where no corner would tell the settings apart.
    if (localIndex != 8 || !std::isfinite(value))
        return AM_AudioObject::valueToString(localIndex, value, option);
    return AM_ValueToString::convertFloat(AM_ValueToString::HertzConverter(),
                                          lowPassHertz(std::clamp(value, 0.0f, 100.0f)),
                                          static_cast<std::uint32_t>(option));
}

float Tessel_Delay::wowShape(float p)
{
    const float x = p > 0.5f ? p - 1.0f : p;
    const float y = (8.0f - 16.0f * std::fabs(x)) * x;
    return (std::fabs(y) * y - y) * 0.225f + y;
}

// Length of a whole note in oversampled frames, two per host sample. At 44.1 kHz and 120 beats per
// minute that is 44100 * 60 / 240 * 16 = 176400 frames, or two seconds.
float Tessel_Delay::wholeNote(float sampleRate, double tempo)
{
    // Hosts without a transport report 0 (or nothing usable): the engine's default tempo
    // keeps the lines at a musical length instead of an infinite one.
    if (!(tempo > 0.0) || !std::isfinite(tempo)) tempo = 120.0;
    return static_cast<float>(static_cast<double>(sampleRate) * 60.0 / (2.0 * tempo) * 16.0);
}

void Tessel_Delay::kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                          AM_ProcessRecord* record)
{
    if (!entry || !entry->state || !entry->parameters || !entry->module || !record || !record->scratch)
        return;
    const SarvoPro_EffectSlice io = SarvoPro_Effects::sliceOf(*record, *entry, *sliceStart);
    processSlice(*static_cast<Tessel_Delay*>(entry->module), *static_cast<State*>(entry->state),
                 AM_SharedCell::snapshot(*static_cast<const Parameters*>(entry->parameters)), *sliceLength,
                 io);
}

void Tessel_Delay::processSlice(Tessel_Delay& module, State& s, const Parameters& p,
                                std::int32_t numSubBlocks, const SarvoPro_EffectSlice& io)
{
    if (numSubBlocks <= 0 || !s.linesBuilt) return;
    // Four sub-blocks are the most one call handles: 64 host frames become 128 oversampled frames,
    // which take 256 interleaved floats in s.work.
    numSubBlocks = std::min(numSubBlocks, 4);
    const std::int32_t hostFrames = 16 * numSubBlocks;
    const std::int32_t frames = 2 * hostFrames;
    const float sr = io.sampleRate;
    const float isr = io.inverseRate;

    // --- set-up, once per call ---
    std::int32_t leftIndex = p.leftDelay, rightIndex = p.rightDelay;
    // A linked delay overrides both sides before the fractions are looked up. It comes from the
    // module's own block through the virtual call, not from the snapshot p.
    if (std::int32_t linked = 0; module.getLinkedDelay(linked)) leftIndex = rightIndex = linked;

    const float fb = p.feedback * 0.01f;
    float target[kNumCoefficients];
    const std::int32_t mode = std::clamp(p.mode, 0, 2);
    target[kInToL] = 1.0f;
    target[kInToR] = 1.0f;
    // In each mode exactly one path into each line carries the feedback. Stereo keeps the sides
    // apart; kPingPong feeds the right chain into both lines and kPongPing the left chain into
    // both. Opening a second path into a line would raise the loop gain above the feedback
    // setting.
    target[kLToL] = mode == kStereo || mode == kPongPing ? fb : 0.0f;
    target[kRToR] = mode == kStereo || mode == kPingPong ? fb : 0.0f;
    target[kRToL] = mode == kPingPong ? fb : 0.0f;
    target[kLToR] = mode == kPongPing ? fb : 0.0f;

    const float mixAmount = p.mix * 0.01f;
    // Squaring gives finer control at low settings: a mix of 20 makes g = 0.04 and leaves the dry
    // signal at 0.96.
    const float g = mixAmount * mixAmount;
    target[kDry] = 1.0f - g;

    const float c = p.pan * 0.01f;
    const float centre = 0.5f * c + 0.5f;
    // Width spreads the two echo chains around the pan position, and the spread shrinks to nothing
    // as pan nears either end. With pan 0 and width 75 the positions are 0.125 and 0.875; with
    // width 100 they are 0 and 1. The clamp keeps rounding from putting a negative number under
    // the square roots below.
    const float spread = (1.0f - std::fabs(c)) * (p.width * 0.005f);
    const float posL = clampf(centre - spread, 0.0f, 1.0f);
    const float posR = clampf(centre + spread, 0.0f, 1.0f);
    // Square-root gains keep the summed power of each chain at g * g wherever it is placed.
    target[kChainLToLeft] = std::sqrt(1.0f - posL) * g;
    target[kChainLToRight] = std::sqrt(posL) * g;
    target[kChainRToLeft] = std::sqrt(1.0f - posR) * g;
    target[kChainRToRight] = std::sqrt(posR) * g;

    std::int32_t chainLength = 0;
    for (int k = 0; k < 4; ++k)
    {
        const auto len = static_cast<std::int32_t>(sr * static_cast<float>(kAllpassNominal[k]) / 44100.0f);
        s.allpass[k].setLength(len);
        s.allpass[4 + k].setLength(len);
        // Adds up the lengths the lines really hold after setLength(), one side only, since both
        // sides are equal. The total is later taken off the main delay.
        chainLength += s.allpass[k].length;
    }
    const float A = static_cast<float>(chainLength);
    const float W = wholeNote(sr, io.tempo);

    const float w = p.wow * 0.005f;
    const float wowIncrement = (w * 0.2f + 0.7f) * isr;

    const float l = p.lowPass * 0.01f;
    const auto lpFreq = static_cast<float>(lowPassHertz(p.lowPass)); // a float's value, held exactly
    // Capped at pi because the cosine would rise again beyond it and the filter would start
    // closing as the setting goes up.
    const float omega = std::min(kPi, lpFreq * kPi * 2.0f * isr);
    const float kk = 2.0f - std::cos(omega);
    float lpCoef = kk - std::sqrt(kk * kk - 1.0f);
    // Over the top quarter the coefficient fades to 0, where the one-pole filter passes its input
    // unchanged. The factor is 1 at l = 0.75, so there is no jump, 0.4 at 0.9 and 0 at 1.
    if (l > 0.75f) lpCoef = lpCoef * (1.0f - l) * 4.0f;
    target[kLowPass] = lpCoef;

    const float h = p.highPass * 0.01f;
    const float oneMinus = 1.0f - h;
    float hpFreq =
        110.0f * Simd::exp2Cubic(((1.0f - oneMinus * oneMinus) * 110.0f - 69.0f) / 12.0f);
    hpFreq = clampf(hpFreq, 10.0f, 8000.0f);
    const float wa = hpFreq * 6.2831855f;
    const auto K = static_cast<float>(2.0 * static_cast<double>(sr));
    const double r = 1.0 / (static_cast<double>(K) + static_cast<double>(wa));
    const auto b0 = static_cast<float>(r * K);
    // Equal and opposite input weights cancel a constant signal, so an offset cannot build up in
    // the feedback loop.
    const float b1 = -b0;
    const auto a1 = static_cast<float>((static_cast<double>(K) - wa) * r);

    const double d = static_cast<double>(p.diffuse) * 0.01;
    const auto g1 = static_cast<float>(d * 0.75);
    const auto g2 = static_cast<float>(d * 0.625);

    // Ramped with the gains, so a change of time scale glides the read position across the slice.
    // Values outside the coefficient array, such as the diffusion gains, wow depth and note
    // lengths, change at the slice start instead.
    target[kTimeScale] = p.timeScale * 0.01f;

    const float fraction[2] = {syncFraction(leftIndex), syncFraction(rightIndex)};

    // The first slice after a reset starts directly on its targets and with empty memories.
    // Ramping here would fade in from stale coefficients, and old line content would be heard as
    // echoes.
    if (s.resetPending)
    {
        for (int k = 0; k < kNumCoefficients; ++k)
        {
            s.coefficient[k] = target[k];
            s.increment[k] = 0.0f;
        }
        if (s.shared) std::memset(s.shared, 0, static_cast<std::size_t>(kSharedBytes));
        s.lowPassL = s.lowPassR = 0.0f;
        s.highInL = s.highInR = 0.0f;
        s.highOutL = s.highOutR = 0.0f;
        for (auto& line : s.allpass)
        {
            line.clear();
            // Has to follow setLength() above, as the start position is taken from the length for
            // the current rate.
            line.writePos = std::min(line.length, line.mask);
        }
        s.oversampler.reset();
        s.resetPending = 0;
    }
    else
    {
        const float perFrame = 1.0f / static_cast<float>(frames);
        // The step is worked out from where the coefficient stands now, so each slice ends on its
        // target and rounding errors do not add up from one slice to the next.
        for (int k = 0; k < kNumCoefficients; ++k)
            s.increment[k] = (target[k] - s.coefficient[k]) * perFrame;
    }

    // --- per oversampled frame ---
    float* buf = s.work;
    s.oversampler.upsample_Interleave(buf, io.inL, io.inR, hostFrames, 2);
    float* co = s.coefficient;
    const float* inc = s.increment;
    const bool mono = mode != kStereo;
    for (std::int32_t f = 0; f < frames; ++f)
    {
        for (int k = 0; k < kNumCoefficients; ++k)
            co[k] += inc[k];

        s.wowPhase += wowIncrement;
        if (s.wowPhase >= 1.0f) s.wowPhase -= 1.0f;
        // The right side runs 0.66 of a cycle ahead of the left, so the two delays drift
        // differently.
        float q = s.wowPhase + 0.66f;
        if (q >= 1.0f) q -= 1.0f;

        const float ts = co[kTimeScale];
        // The all-passes add delay of their own, so their total A is taken off the line's share.
        // At 44.1 kHz, 120 beats per minute, a 1/4 setting and time scale 100, the line gets 44100
        // - 905 = 43195 frames plus the wow, which swings by up to 75 frames at full depth.
        float dL = wowShape(s.wowPhase) * 150.0f * w + ts * fraction[0] * W - A;
        float dR = wowShape(q) * 150.0f * w + ts * fraction[1] * W - A;
        // Keeps the read inside the line: long notes at slow tempos stop at the line's length, and
        // very short ones at one frame.
        dL = std::max(std::min(dL, static_cast<float>(kLineSize - 1)), 1.0f);
        dR = std::max(std::min(dR, static_cast<float>(kLineSize - 1)), 1.0f);

        float cL = readInterpolated(s.lineL, dL);
        float cR = readInterpolated(s.lineR, dR);
        cL = allpassStage(s.allpass[0], cL, g1);
        cL = allpassStage(s.allpass[1], cL, g1);
        cL = allpassStage(s.allpass[2], cL, g2);
        cL = allpassStage(s.allpass[3], cL, g2);
        cR = allpassStage(s.allpass[4], cR, g1);
        cR = allpassStage(s.allpass[5], cR, g1);
        cR = allpassStage(s.allpass[6], cR, g2);
        cR = allpassStage(s.allpass[7], cR, g2);

        const float wetL = cR * co[kChainRToLeft] + cL * co[kChainLToLeft];
        const float wetR = cR * co[kChainRToRight] + cL * co[kChainLToRight];
        // The input is picked up before the output overwrites the same two slots, because the
        // lines still need it below.
        float inL = buf[2 * f];
        float inR = buf[2 * f + 1];
        buf[2 * f] = co[kDry] * inL + wetL;
        buf[2 * f + 1] = co[kDry] * inR + wetR;

        // Outside stereo mode both lines get the same mono sum. This comes after the output mix,
        // so the dry signal keeps its stereo image.
        if (mono) inL = inR = (inL + inR) * 0.7071f;
        const float xL = cL * co[kLToL] + inL * co[kInToL] + cR * co[kRToL];
        const float xR = cR * co[kRToR] + inR * co[kInToR] + cL * co[kLToR];

        const float lpCoefNow = co[kLowPass];
        // A coefficient of 0 gives the input itself and values near 1 hold the old output. Both
        // filters sit before the line, so even the first echo is filtered and each repeat is
        // filtered again.
        s.lowPassL = (s.lowPassL - xL) * lpCoefNow + xL;
        s.lowPassR = (s.lowPassR - xR) * lpCoefNow + xR;
        const float hpL = b1 * s.highInL + b0 * s.lowPassL + a1 * s.highOutL;
        const float hpR = b1 * s.highInR + b0 * s.lowPassR + a1 * s.highOutR;
        s.highInL = s.lowPassL;
        s.highInR = s.lowPassR;
        s.highOutL = hpL;
        s.highOutR = hpR;

        // Written last, after this frame's reads, so the new value is first heard in a later
        // frame.
        s.lineL.write(hpL);
        s.lineR.write(hpR);
    }
    s.oversampler.downsample_DeInterleave(io.outL, io.outR, buf, hostFrames, 2);
}

// --- SarvoPro_Tessel_Delay -------------------------------------------------------------------

SarvoPro_Tessel_Delay::SarvoPro_Tessel_Delay(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : Tessel_Delay(owningEngine, moduleName)
{
    // The base constructor has already set 12 by this point; this count, the block size and the
    // index limits below must agree.
    numParameters = 14;
}

std::int32_t SarvoPro_Tessel_Delay::getParameterBlockSize()
{
    return 14 * 4;
}

const AM_ParamInfo* SarvoPro_Tessel_Delay::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex < 14 ? &tables().product[localIndex] : nullptr;
}

std::int32_t SarvoPro_Tessel_Delay::getValueNames(std::int32_t localIndex, const AM_Name32** table)
{
    if (localIndex == 13) return syncNames(0, table);
    if (localIndex == 12) return linkNames(0, table);
    return Tessel_Delay::getValueNames(localIndex, table);
}

void* SarvoPro_Tessel_Delay::getParameterPointer(std::int32_t localIndex)
{
    if (!parameterBlock || localIndex < 0 || localIndex > 13) return nullptr;
    return parameterBlock + 4 * localIndex;
}

// Limits the two product parameters before they are used. For the mid delay it also stores the
// nearest whole index: 7.6 becomes 8, and 13, the highest value, stays 13. Other parameters pass
// through unchanged.
void SarvoPro_Tessel_Delay::parameterChanged(AM_ParameterUpdate& change)
{
    if (!parameterBlock) return;
    auto* cells = reinterpret_cast<Parameters*>(parameterBlock);
    if (change.localIndex == 12)
        change.value = clampf(change.value, 0.0f, 1.0f);
    else if (change.localIndex == 13)
    {
        change.value = clampf(change.value, 0.0f, 13.0f);
        AM_SharedCell::store(cells->midDelay, static_cast<std::int32_t>(change.value + 0.5f));
    }
}

// Listed by localIndex, and separate from the names in the parameter table: "Feedback" and
// "MidDelay" here are "FeedBck" and "MDelay" there. A new parameter needs an entry in both.
std::vector<std::string> SarvoPro_Tessel_Delay::getParameterShortNames()
{
    return {"Mode", "LDelay", "RDelay", "TimeScl", "Width", "Mix",  "Feedback",
            "HP",   "LP",     "Wow",    "Diffuse", "Pan",   "Link", "MidDelay"};
}

// Leaves index untouched when it returns false, so the separate left and right settings stay in
// force. The stored value is not range-checked here; syncFraction() clamps it.
bool SarvoPro_Tessel_Delay::getLinkedDelay(std::int32_t& index)
{
    if (!parameterBlock) return false;
    const auto* cells = reinterpret_cast<const Parameters*>(parameterBlock);
    if (cells->link == 0) return false;
    index = cells->midDelay;
    return true;
}
