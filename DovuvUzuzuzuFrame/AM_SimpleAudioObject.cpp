/*
 * Keeps one mailbox and one voice in each copy of the module's state, and carries resets, gates
 * and parameter changes from their callers to the voices. update builds the voices in place;
 * reset, receiveGateFields and parameterChanged then leave their news in the mailboxes. process
 * calls prepareVoice, which empties the mailbox into the voice, and then lets the voice render.
 * update must have built the voices first: until then posts reach no copy and process returns at
 * once.
 */
#include "DovuvUzuzuzuFrame/AM_SimpleAudioObject.h"

#include <cstring>
#include <thread>

AM_SimpleAudioObject::AM_SimpleAudioObject(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObject(owningEngine, moduleName)
{
    flags |= kAM_MultiInstance | kAM_MidiChainMember;
    numChannels = 2;
    numParameters = 0;
    numModSources = 0;
    numModSourceValues = 0;
}

AM_SimpleAudioObject::~AM_SimpleAudioObject()
{
    const std::int32_t n = postableCopies();
    for (std::int32_t k = 0; k < n; ++k)
    {
        // The notice comes first, while the voice is still a complete object. Voices are placed in
        // the state memory, so they are destroyed by hand and never deleted.
        voices[static_cast<std::size_t>(k)]->voiceReleased();
        voices[static_cast<std::size_t>(k)]->~Voice();
    }
    constructedVoices = 0;
    voices.clear();
    auxVoiceList.clear();
}

std::int32_t AM_SimpleAudioObject::getStateSize()
{
    // The mailbox header comes before the voice, so a voice of 200 bytes needs 4232.
    return getVoiceSize() + kVoiceOffset;
}

std::int32_t AM_SimpleAudioObject::getParameterBlockSize()
{
    return 0;
}

AM_SimpleAudioObject::Mailbox* AM_SimpleAudioObject::mailboxAt(std::int32_t k) const
{
    // The stride is rounded down to a multiple of 4 to keep the mailbox words aligned: 4099
    // becomes 4096, which puts copy 2 at byte 8192.
    return reinterpret_cast<Mailbox*>(stateMemory + static_cast<std::ptrdiff_t>(k) * (copyStride & ~3));
}

// Copies whose mailbox and voice exist.
std::int32_t AM_SimpleAudioObject::postableCopies() const
{
    // The smallest of the three counts wins. If copyCount goes from 4 to 8 before update has run,
    // only copies 0 to 3 are posted to.
    const std::int32_t n = copyCount < constructedVoices ? copyCount : constructedVoices;
    return n < static_cast<std::int32_t>(voices.size()) ? n : static_cast<std::int32_t>(voices.size());
}

void AM_SimpleAudioObject::destroyVoices()
{
    const std::int32_t n = constructedVoices < static_cast<std::int32_t>(voices.size())
                               ? constructedVoices
                               : static_cast<std::int32_t>(voices.size());
    std::vector<Voice*> old;
    // Emptying the member list first makes postableCopies answer 0 while the old voices are being
    // destroyed.
    old.swap(voices);
    auxVoiceList.clear();
    for (std::int32_t k = 0; k < n; ++k)
        old[static_cast<std::size_t>(k)]->~Voice();
    constructedVoices = 0;
}

void AM_SimpleAudioObject::update()
{
    // An unchanged count keeps the voices and their state; any other count rebuilds all of them.
    if (copyCount == constructedVoices || !stateMemory) return;
    destroyVoices();
    voices.reserve(static_cast<std::size_t>(copyCount));
    AM_ProcessRecord* record = engine ? engine->getProcessRecord() : nullptr;
    for (std::int32_t k = 0; k < copyCount; ++k)
    {
        auto* copy = reinterpret_cast<std::uint8_t*>(mailboxAt(k));
        Mailbox* box = ::new (copy) Mailbox;
        box->resetPending.store(0, std::memory_order_relaxed);
        box->pendingGate = -1;
        box->gateValue1 = 0.0f;
        box->gateValue2 = 0.0f;
        box->numChanged.store(0, std::memory_order_relaxed);
        for (auto& w : box->changed)
            w.store(0, std::memory_order_relaxed);

        Voice* voice = constructVoice(copy + kVoiceOffset);
        box->voice = voice;
        voices.push_back(voice);
        // These fields are set before attach and voiceCreated, so both may use the record and the
        // owner. The entry stays null until the first hand-over.
        voice->processRecord = record;
        voice->entry = nullptr;
        voice->owner = this;
        voice->firstRunDone = 0;
        voice->attach(record);
        voice->voiceCreated();
    }
    // Set last: while it is 0, process and the posting methods pass over copies that are only
    // partly built.
    constructedVoices = copyCount;
}

void AM_SimpleAudioObject::parameterChanged(AM_ParameterUpdate& change)
{
    const std::int32_t index = change.localIndex;
    if (const AM_ParamInfo* info = getLocalParameterInfo(index); info && (info->flags2 & kParam2_ApplyLocked))
    {
        while (applying.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
        applyParameterLocked(index);
        applying.store(false, std::memory_order_release);
    }
    // The bit set holds 1000 words, so indices 0 to 31999 can be posted.
    if (index < 0 || index >= Mailbox::kChangedWords * 32) return;
    // Index 37 is bit 5 of word 1. Only the index is posted, not the value, so repeated changes
    // before a hand-over merge into one call.
    const std::uint32_t bit = 1u << (index % 32);
    const std::int32_t n = postableCopies();
    for (std::int32_t k = 0; k < n; ++k)
    {
        Mailbox* box = mailboxAt(k);
        // acq_rel pairs with the hand-over's exchange, so a bit set after the hand-over
        // passed its word always leaves numChanged raised for the next slice.
        const std::uint32_t before = box->changed[index / 32].fetch_or(bit, std::memory_order_acq_rel);
        if ((before & bit) == 0) box->numChanged.fetch_add(1, std::memory_order_release);
    }
}

void AM_SimpleAudioObject::receiveGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity,
                                             float& pitch, AM_ProcessRecord*)
{
    if (voice < 0 || voice >= postableCopies()) return;
    Mailbox* box = mailboxAt(voice);
    // There is one slot per copy: a second gate before the hand-over replaces the first, and a
    // negative kind counts as none.
    box->pendingGate = kind;
    box->gateValue1 = velocity;
    box->gateValue2 = pitch;
}

void AM_SimpleAudioObject::reset()
{
    const std::int32_t n = postableCopies();
    for (std::int32_t k = 0; k < n; ++k)
        mailboxAt(k)->resetPending.store(1, std::memory_order_release);
    const float rate = engine ? engine->getSampleRate() : 0.0f;
    // The rate goes straight to the voices, not through the mailbox, and only when it is positive
    // and differs from the last one.
    if (rate > 0.0f && rate != lastSampleRate)
    {
        lastSampleRate = rate;
        for (Voice* v : voices)
            v->setSampleRate(rate);
    }
}

bool AM_SimpleAudioObject::voiceWillRun(Voice*)
{
    return true;
}

void AM_SimpleAudioObject::applyParameterLocked(std::int32_t) {}

void AM_SimpleAudioObject::prepareVoice(std::int32_t*, std::int32_t*, CircuitModule* entry,
                                        AM_ProcessRecord* record)
{
    // On a failed try nothing has been taken yet, so the whole mailbox waits for a later slice.
    if (applying.exchange(true, std::memory_order_acquire)) return;
    struct Release
    {
        std::atomic<bool>& flag;
        ~Release() { flag.store(false, std::memory_order_release); }
    } release{applying};

    auto* box = static_cast<Mailbox*>(entry->state);
    Voice* voice = box->voice;
    voiceWillRun(voice);
    voice->entry = entry;
    voice->processRecord = record;
    voice->owner = this;

    // A reset is rare. The flag is read first and taken with the exchange (a locked operation,
    // a fence on the render's every hand-over otherwise) only when it is set.
    if (box->resetPending.load(std::memory_order_relaxed) != 0 &&
        box->resetPending.exchange(0, std::memory_order_acquire) != 0)
        voice->reset();
    if (box->pendingGate >= 0)
    {
        const std::int32_t code = box->pendingGate;
        box->pendingGate = -1;
        voice->gate(code, box->gateValue1, box->gateValue2);
    }
    if (box->numChanged.load(std::memory_order_acquire) != 0)
    {
        // Cleared before the words are scanned; clearing it afterwards could wipe out the count of
        // a change posted during the scan.
        box->numChanged.store(0, std::memory_order_relaxed);
        for (std::int32_t w = 0; w < Mailbox::kChangedWords; ++w)
        {
            std::uint32_t bits = box->changed[w].exchange(0, std::memory_order_acq_rel);
            while (bits)
            {
                // Takes the lowest set bit, then clears it: bits 3 and 5 of word 1 give indices 35
                // and 37, in that order.
                const int b = __builtin_ctz(bits);
                bits &= bits - 1;
                voice->parameterChanged(w * 32 + b);
            }
        }
    }
    if (voice->firstRunDone == 0)
    {
        voice->firstRun();
        voice->firstRunDone = 1;
    }
}

void AM_SimpleAudioObject::process(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                   AM_ProcessRecord* record)
{
    if (!entry || !entry->state || constructedVoices == 0) return;
    // When the hand-over is put off, a voice that has already started still renders this slice
    // with its earlier settings.
    prepareVoice(sliceStart, sliceLength, entry, record);
    Voice* voice = static_cast<Mailbox*>(entry->state)->voice;
    // A voice that has not been started yet (its first hand-over was deferred) stays quiet.
    if (voice->firstRunDone != 0) voice->process(sliceStart, sliceLength, nullptr, record);
}
