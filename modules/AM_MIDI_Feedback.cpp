/*
 * Works in two directions. Incoming pitch bend, mod wheel and note events update meters, a per-key
 * note count and the keyboard, from which the key bit mask is rebuilt. Changes to the internal
 * velocity, mod wheel and pitch wheel parameters become events for the engine's own input, which
 * update() must have found first. The note and velocity values sit in the parameter block once
 * there is one, and in local cells before that.
 */
#include "modules/AM_MIDI_Feedback.h"

#include <cstddef>
#include <cstring>

#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The table is built on the first call and shared by all instances. Its rows must keep the order
// of the Parameter enum, because getLocalParameterInfo indexes it directly.
const AM_ParamInfo* table()
{
    static const struct Table
    {
        AM_ParamInfo rows[AM_MIDI_Feedback::kNumParameters];
        Table()
        {
            AM_ParamInfo::init(rows[0], "RNote", "InternalNote", kParamKind_Int, 0, 127, 0, kUnit_Generic);
            rows[0].flags = 0x20000100;
            rows[0].flags2 = 0x100;
            AM_ParamInfo::init(rows[1], "RVel", "InternalVel", kParamKind_Int, 0, 127, 0, kUnit_Generic);
            rows[1].flags = 0x20000180;
            rows[1].flags2 = 0x100;
            AM_ParamInfo::init(rows[2], "KeyP", "KeyPressed", kParamKind_DataBlock, 0, 16, 1, kUnit_Generic);
            rows[2].flags = 0x20000400;
            AM_ParamInfo::init(rows[3], "rMW", "Internal ModWheel", kParamKind_Float, 0, 100, 0,
                               kUnit_Percent);
            rows[3].flags = 0x20000180;
            AM_ParamInfo::init(rows[4], "mMW", "ModWheel Meter", kParamKind_Meter, 0, 100, 0, kUnit_Generic);
            AM_ParamInfo::init(rows[5], "rPW", "Internal PitchWheel", kParamKind_Float, -100, 100, 0,
                               kUnit_Percent);
            rows[5].flags = 0x20000180;
            AM_ParamInfo::init(rows[6], "mPW", "PitchWheel Meter", kParamKind_Meter, -100, 100, 0,
                               kUnit_Generic);
            for (int i = 0; i < AM_MIDI_Feedback::kNumParameters; ++i)
                rows[i].localIndex = i;
        }
    } t;
    return t.rows;
}
} // namespace

AM_MIDI_Feedback::AM_MIDI_Feedback(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObject(owningEngine, moduleName)
{
    numParameters = kNumParameters;
    numChannels = 0;
}

AM_MIDI_Feedback::~AM_MIDI_Feedback() = default;

// If the engine is no event chain the cast gives null, and queue() then drops what the parameters
// would send.
void AM_MIDI_Feedback::update()
{
    // The engine's own event input: whatever it receives is scheduled for this block or
    // queued for the next.
    engineInput = dynamic_cast<AM_MidiEventChain*>(engine);
}

const AM_ParamInfo* AM_MIDI_Feedback::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex < kNumParameters ? &table()[localIndex] : nullptr;
}

void* AM_MIDI_Feedback::getParameterPointer(std::int32_t localIndex)
{
    switch (localIndex)
    {
    case kRNote:
    case kRVel:
        // RNote and RVel are indices 0 and 1, so they serve both as offsets 0 and 4 in the block
        // and as indices into ownCells. cell() must choose between the two stores in the same way.
        return parameterBlock ? static_cast<void*>(parameterBlock + 4 * localIndex)
                              : static_cast<void*>(&ownCells[localIndex]);
    case kKeyP:
        return keyBits;
    case kRMW:
        return &modWheel;
    case kMMW:
        return &modWheelMeter;
    case kRPW:
        return &pitchWheel;
    case kMPW:
        return &pitchWheelMeter;
    default:
        return nullptr;
    }
}

std::int32_t AM_MIDI_Feedback::cell(std::int32_t index) const
{
    return parameterBlock ? reinterpret_cast<const std::int32_t*>(parameterBlock)[index] : ownCells[index];
}

void AM_MIDI_Feedback::queue(std::int32_t type, std::int32_t channel, float position, float value)
{
    if (!engineInput) return;
    AM_MidiEvent event;
    event.setFields(type, channel, position, value, 0);
    std::uint32_t time = 0;
    engineInput->receiveEvent(event, time);
}

void AM_MIDI_Feedback::parameterChanged(AM_ParameterUpdate& change)
{
    switch (change.localIndex)
    {
    // Velocity is the trigger and a change of RNote alone sends nothing, so the note number must
    // be written before the velocity. A velocity of 0 makes an event that receiveEventFields would
    // read as a note-off.
    case kRVel:
        queue(AMET_Note, 0, static_cast<float>(cell(kRNote)), static_cast<float>(cell(kRVel)));
        break;
    case kRMW:
        // Bit n of the mask enables channel n, and the initial 0xffff sends to all sixteen. The
        // percentage becomes a fraction: 50 is sent as 0.5.
        for (std::int32_t channel = 0; channel < 16; ++channel)
            if (modWheelChannelMask & (1u << channel)) queue(AMET_ModWheel, channel, 1.0f, modWheel * 0.01f);
        break;
    case kRPW:
        // The range of -100 to 100 becomes -1 to 1, sent on channel 0 alone.
        queue(AMET_PitchBend, 0, 0.0f, pitchWheel * 0.01f);
        break;
    default:
        break;
    }
}

void AM_MIDI_Feedback::reset()
{
    resetKeys();
}

void AM_MIDI_Feedback::receiveEventFields(std::int32_t type, std::int32_t, float field1, float field2,
                                          std::uint32_t)
{
    switch (type)
    {
    case AMET_PitchBend:
        pitchWheelMeter = field2 * 100.0f;
        break;
    case AMET_ModWheel:
        modWheelMeter = field2 * 100.0f;
        break;
    case AMET_Note:
    {
        // Written as a negated comparison so that NaN is dropped too, before the conversion to an
        // integer. Positions below 1, key 0 included, are ignored.
        if (!(field1 >= 1.0f)) break;
        // Positions past the last key stay out of range as one key number, so the
        // conversion never overflows; the keyboard reports them.
        const std::int32_t key = field1 < 128.0f ? static_cast<std::int32_t>(field1) : AM_Keyboard::kNumKeys;
        // Note velocity arrives on the 0 to 127 scale, while noteOn takes a fraction and scales it
        // back for the keyboard. A zero velocity counts as a note-off.
        if (field2 > 0.0f)
            noteOn(key, field2 / 127.0f);
        else
            noteOff(key);
        break;
    }
    default:
        break;
    }
}

void AM_MIDI_Feedback::noteOn(std::int32_t key, float velocity)
{
    if (AM_Keyboard::isMidiKey(key)) ++noteOnCounts[key];
    keyboard.onKeyDown(key, static_cast<std::int32_t>(velocity * 127.0f));
    updateKeyBits();
}

void AM_MIDI_Feedback::noteOff(std::int32_t key)
{
    if (!AM_Keyboard::isMidiKey(key))
    {
        // The call is made for the keyboard's log line; returning here keeps the bad number from
        // indexing noteOnCounts.
        keyboard.onKeyRelease(key, 100);
        return;
    }
    // A key stays down while more note-ons than note-offs arrived for it.
    if (--noteOnCounts[key] < 1)
    {
        keyboard.onKeyRelease(key, 100);
        updateKeyBits();
    }
}

void AM_MIDI_Feedback::updateKeyBits()
{
    // The new mask is put together in a local copy, so the reader never meets a half-updated word.
    std::uint8_t bits[sizeof keyBits];
    std::memcpy(bits, keyBits, sizeof bits);
    for (std::int32_t k = 0; k < AM_Keyboard::kNumKeys; ++k)
    {
        // Eight keys share a byte, lowest key in the lowest bit: key 60 is bit 4 of byte 7.
        const auto bit = static_cast<std::uint8_t>(1u << (k % 8));
        if (keyboard.isKeyDown(k))
            bits[k / 8] |= bit;
        else
            bits[k / 8] = static_cast<std::uint8_t>(bits[k / 8] & ~bit);
    }
    // The editor's keyboard reads the block word by word while notes play: each word goes in
    // whole.
    using Word = std::uint32_t __attribute__((may_alias));
    for (std::size_t w = 0; w < sizeof bits / 4; ++w)
    {
        std::uint32_t word;
        std::memcpy(&word, bits + 4 * w, 4);
        // Relaxed stores give no order between the four words, so a reader may see a chord that
        // spans two words arrive in parts.
        __atomic_store_n(reinterpret_cast<Word*>(keyBits + 4 * w), word, __ATOMIC_RELAXED);
    }
}

void AM_MIDI_Feedback::resetKeys()
{
    // The counts must be cleared along with the keys: a leftover 1 would rise to 2 on the next
    // note-on, and the matching note-off would then leave the key down.
    for (std::int32_t& c : noteOnCounts)
        c = 0;
    keyboard.releaseAllKeys();
    // Comes after the release because the bits are derived from the keyboard's state.
    updateKeyBits();
}
