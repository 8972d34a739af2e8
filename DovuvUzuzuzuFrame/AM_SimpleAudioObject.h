#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

// Base of modules whose work is done per voice by a small voice object.
//
// Each copy of the module's state (one per voice of the voice circuit, or a single copy
// outside it) holds a mailbox header followed, at byte kVoiceOffset, by one Voice built
// in place. Resets, gates and parameter changes may arrive on any thread; they are
// posted into the mailbox of every copy, and each voice takes them over on the audio
// thread at the start of its next slice, in this order: reset, gate, parameter changes
// (each changed parameter once), first run, then process.
//
// Hand-over without blocking the audio thread: the mailbox's reset flag and the set of
// changed parameters are atomics, so posting never waits. Gates come from the gate
// chain, which runs on the audio thread like the hand-over. The module's lock only
// keeps applyParameterLocked (parameters with kParam2_ApplyLocked) apart from a
// hand-over; the audio thread merely tries it, and when another thread holds it the
// voice keeps its mailbox for the next slice (changes arrive at most one slice late).
class AM_SimpleAudioObject : public AM_AudioObject
{
public:
    static constexpr std::int32_t kVoiceOffset = 4032;

    class Voice
    {
    public:
        virtual ~Voice() = default;
        virtual void voiceCreated() {}
        virtual void voiceReleased() {}
        virtual void attach(AM_ProcessRecord*) {}
        virtual void setSampleRate(float) {}
        virtual void reset() {}
        virtual void gate(std::int32_t, float, float) {}
        virtual void firstRun() {}
        virtual void parameterChanged(std::int32_t) {}
        virtual void process(std::int32_t* sliceStart, std::int32_t* sliceLength, void* unused,
                             AM_ProcessRecord* record) = 0;

        CircuitModule* entry = nullptr;
        AM_ProcessRecord* processRecord = nullptr;
        AM_SimpleAudioObject* owner = nullptr;
        std::int32_t firstRunDone = 0;
    };

    // The header at the start of every state copy.
    struct Mailbox
    {
        static constexpr std::int32_t kChangedWords = (kVoiceOffset - 32) / 4;

        std::atomic<std::int32_t> resetPending;
        std::int32_t pendingGate; // -1 when none
        float gateValue1;
        float gateValue2;
        std::atomic<std::int32_t> numChanged;              // non-zero while a bit of `changed` may be set
        Voice* voice;                                      // the voice at kVoiceOffset of this copy
        std::atomic<std::uint32_t> changed[kChangedWords]; // one bit per local parameter index
    };
    static_assert(sizeof(Mailbox) <= kVoiceOffset);
    static_assert(std::atomic<std::int32_t>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free);

    AM_SimpleAudioObject(AM_IAudioObjectEngine* engine, const char* name);
    ~AM_SimpleAudioObject() override;

    std::int32_t getStateSize() override;
    std::int32_t getParameterBlockSize() override;
    void update() override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    void process(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                 AM_ProcessRecord* record) override;
    void reset() override;
    void receiveGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                           AM_ProcessRecord* record) override;

    // Builds the implementation's voice at the address and answers it.
    virtual Voice* constructVoice(void* address) = 0;
    virtual std::int32_t getVoiceSize() = 0;
    virtual void prepareVoice(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                              AM_ProcessRecord* record);
    virtual bool voiceWillRun(Voice* voice);
    virtual void applyParameterLocked(std::int32_t localIndex);

    std::int32_t getConstructedVoices() const { return constructedVoices; }
    Voice* voiceAt(std::int32_t k) const { return voices[static_cast<std::size_t>(k)]; }
    Mailbox* mailboxAt(std::int32_t k) const;

protected:
    std::vector<Voice*> voices;
    std::vector<void*> auxVoiceList;
    std::int32_t constructedVoices = 0;
    float lastSampleRate = 0.0f;
    // Taken by the main thread while it applies a locked parameter (it waits), and tried by
    // the audio thread for each hand-over (it never waits: the mailbox keeps for the next
    // slice). An atomic, not a mutex: the render takes no lock.
    std::atomic<bool> applying{false};

private:
    void destroyVoices();
    std::int32_t postableCopies() const;
};

// The template that concrete simple modules are written against: Impl is the module's
// voice class (derived from AM_SimpleAudioObject::Voice), Parameters its parameter-block
// structure and Data its data structure. Parameter storage is described by two fields of
// each definition record: the storage kind and the offset.
template <class Base, class Impl, class Parameters, class Data>
class AM_AudioObjectTmpl : public Base
{
public:
    using VoiceType = Impl;
    using ParameterBlock = Parameters;
    using DataType = Data;

    static_assert(alignof(Impl) <= 16, "voices live at a 16-byte boundary of the state memory");

    using Base::Base;

    AM_SimpleAudioObject::Voice* constructVoice(void* address) override { return ::new (address) Impl(); }
    std::int32_t getVoiceSize() override { return static_cast<std::int32_t>(sizeof(Impl)); }
    std::int32_t getStateSize() override { return getVoiceSize() + AM_SimpleAudioObject::kVoiceOffset + 1; }
    std::int32_t getParameterBlockSize() override { return static_cast<std::int32_t>(sizeof(Parameters)); }

    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override
    {
        const AM_ParamInfo* info = this->getLocalParameterInfo(localIndex);
        if (!info || !info->valueNames)
        {
            if (table) *table = nullptr;
            return 0;
        }
        return info->valueNames(localIndex, table);
    }

    void* getParameterPointer(std::int32_t localIndex) override
    {
        const AM_ParamInfo* info = this->getLocalParameterInfo(localIndex);
        if (!info) return nullptr;
        const auto offset = static_cast<std::ptrdiff_t>(info->storageOffset);
        switch (info->storageKind)
        {
        case kParamStorage_ParameterBlock:
            return this->parameterBlock ? this->parameterBlock + offset : nullptr;
        case kParamStorage_StateMemory:
            return this->stateMemory ? this->stateMemory + offset : nullptr;
        case kParamStorage_ModuleObject:
            return reinterpret_cast<std::uint8_t*>(this) + offset;
        case kParamStorage_Absolute:
            return reinterpret_cast<void*>(static_cast<std::uintptr_t>(info->storageOffset));
        default:
            return nullptr;
        }
    }
};
