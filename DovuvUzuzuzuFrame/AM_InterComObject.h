#pragma once

#include <cstdint>
#include <mutex>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

class AM_IParaManEngine;

// The text messages between an engine and its editor, carried through three parameters
// of the module "iCom" so the editor reaches them through the ordinary parameter
// interface:
//   "iMSG"  (text)  editor to engine: parsed and delivered at once, on the editor's thread;
//   "iMSGt" (text)  engine to editor: each read takes the next message of the ring;
//   "MSGqd" (meter) the number of messages waiting.
// A message is "\@addressee,addressee\#subject\+body". The ring holds 64 slots of 512
// bytes (63 waiting at most). Producers on any thread of any engine, and the editor while
// it drains the ring, hold the one process-wide InterCom mutex; nothing waits on the
// audio thread for it, because the audio thread never queues.
class AM_InterComObject : public AM_AudioObject, public AM_IInterComMessage
{
public:
    static constexpr std::int32_t kCapacity = 64;
    static constexpr std::int32_t kSlotSize = 512;
    static constexpr std::int32_t kMaxAddressees = 8;

    explicit AM_InterComObject(AM_IParaManEngine* engine);
    ~AM_InterComObject() override;

    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 0; }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    // Index 1: the next queued message (or null); index 2: the queued count.
    void* getParameterData(std::int32_t localIndex) override;
    void setParameterComplex(std::int32_t& localIndex, const void* bytes, std::int32_t count) override;

    void queueMessage(const char* addressee, const char* subject, const char* body);
    // The next queued message, or null when none waits; the caller holds interComMutex().
    const char* nextMessage();
    float queuedCount() const { return queued; }

    const char* getSubject() const override { return currentSubject; }
    const char* getBody() const override { return currentBody; }
    const char* currentSubjectText() const { return currentSubject; }
    const char* currentBodyText() const { return currentBody; }

    static std::mutex& interComMutex();

    // The 16 object kinds an addressee may name for a broadcast (bit = position).
    static std::uint32_t kindMask(const char* name);

private:
    void deliver(const char* text, std::int32_t length);

    AM_IParaManEngine* paraEngine;
    float queued = 0.0f;
    std::int32_t readIndex = 0;
    std::int32_t writeIndex = 0;
    std::int32_t capacity = kCapacity;
    std::int32_t slotSize = kSlotSize;
    char* ringBuffer = nullptr;
    const char* currentSubject = nullptr;
    const char* currentBody = nullptr;
};
