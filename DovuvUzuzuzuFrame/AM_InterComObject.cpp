/*
 * Carries tagged text messages both ways between an engine and its editor. Outgoing text is
 * written to a ring by queueMessage and taken out by nextMessage, with the waiting count doubling
 * as a meter value. Incoming text enters through setParameterComplex and goes straight to deliver,
 * which splits it into addressees, subject and body, broadcasts to object kinds first and then
 * calls named receivers one by one.
 */
#include "DovuvUzuzuzuFrame/AM_InterComObject.h"

#include <cstring>

#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The position is the bit number kindMask returns: "AudioCircuit" at index 2 gives 1 << 2 = 4.
const char* const kKindNames[16] = {"AudioMan",       "AudioObject", "AudioCircuit", "AudioMetaProcess",
                                    "AudioModulator", "AudioMixer",  "AudioEffect",  "AudioProxy",
                                    "ViewMan",        "ViewObject",  "ViewControl",  "ViewGraphic",
                                    "ViewColour",     "ViewSurface", "ViewFilter",   "ViewSceneObject"};

const AM_ParamInfo* records()
{
    // Filled once on the first call and shared by all instances, so the returned pointers stay
    // valid.
    static const auto table = []
    {
        static AM_ParamInfo t[3];
        AM_ParamInfo::init(t[0], "iMSG", "intercom MSG", kParamKind_Text, 0, AM_InterComObject::kSlotSize - 1,
                           0, 0);
        t[0].flags = 0x8001180;
        AM_ParamInfo::init(t[1], "iMSGt", "MSG transmit", kParamKind_Text, 0,
                           AM_InterComObject::kSlotSize - 1, 0, 0);
        t[1].flags = 0x8000180;
        AM_ParamInfo::init(t[2], "MSGqd", "messages queued", kParamKind_Meter, 0,
                           AM_InterComObject::kCapacity, 0, 0);
        t[2].flags = 0;
        return t;
    }();
    return table;
}
} // namespace

AM_InterComObject::AM_InterComObject(AM_IParaManEngine* engine)
    : AM_AudioObject(engine, "iCom: InterCom"), paraEngine(engine)
{
    flags |= kAM_InCircuit | kAM_ParameterHolder;
    numParameters = 3;
    ringBuffer = static_cast<char*>(AM_MemoryRecord::alloc(
        static_cast<std::uint64_t>(capacity) * static_cast<std::uint64_t>(slotSize), __FILE__, __LINE__));
    // A slot that was never written reads as an empty string.
    std::memset(ringBuffer, 0, static_cast<std::size_t>(capacity) * static_cast<std::size_t>(slotSize));
}

AM_InterComObject::~AM_InterComObject()
{
    if (ringBuffer) AM_MemoryRecord::free(ringBuffer, __FILE__, __LINE__);
}

std::mutex& AM_InterComObject::interComMutex()
{
    static std::mutex m;
    return m;
}

const AM_ParamInfo* AM_InterComObject::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex < 3 ? &records()[localIndex] : nullptr;
}

void* AM_InterComObject::getParameterPointer(std::int32_t localIndex)
{
    return localIndex == 2 ? &queued : nullptr;
}

void* AM_InterComObject::getParameterData(std::int32_t localIndex)
{
    // This read consumes a message and takes no lock itself, so the caller must already hold
    // interComMutex().
    if (localIndex == 1) return const_cast<char*>(nextMessage());
    if (localIndex == 2) return &queued;
    return nullptr;
}

void AM_InterComObject::queueMessage(const char* addressee, const char* subject, const char* body)
{
    std::lock_guard lock(interComMutex());
    // The count is the "MSGqd" meter's cell, which the render's meter reads: shared-cell
    // accesses (the queue itself is the mutex holder's alone).
    if (AM_SharedCell::load(queued) < static_cast<float>(capacity - 1))
    {
        // Both indices advance before use, so the first message is written to and read from slot
        // 1. The limit of 63 waiting protects the slot last handed out by nextMessage: with 62
        // waiting, the new message lands 63 slots past readIndex, and one more would overwrite
        // that slot.
        writeIndex = writeIndex >= capacity - 1 ? 0 : writeIndex + 1;
        char* slot = ringBuffer + static_cast<std::ptrdiff_t>(writeIndex) * slotSize;
        std::memset(slot, 0, static_cast<std::size_t>(slotSize));
        std::size_t n = 0;
        auto append = [&](const char* text)
        {
            // Null text adds nothing. Copying stops at 511 characters, so the last byte stays zero
            // from the memset and ends the string, however long the parts are.
            for (const char* p = text ? text : ""; *p && n < static_cast<std::size_t>(slotSize - 1); ++p)
                slot[n++] = *p;
        };
        append("\\@");
        append(addressee);
        append("\\#");
        append(subject);
        append("\\+");
        append(body);
        AM_SharedCell::store(queued, AM_SharedCell::load(queued) + 1.0f);
    }
    else
        AM_STD::logPrintf("Too many messages queued");
}

const char* AM_InterComObject::nextMessage()
{
    const float count = AM_SharedCell::load(queued);
    // The count is a float, so it is tested against a half rather than for equality; a NaN also
    // counts as empty.
    if (!(count > 0.5f)) return nullptr;
    readIndex = readIndex + 1 >= capacity ? 0 : readIndex + 1;
    AM_SharedCell::store(queued, count - 1.0f < 0.0f ? 0.0f : count - 1.0f);
    return ringBuffer + static_cast<std::ptrdiff_t>(readIndex) * slotSize;
}

std::uint32_t AM_InterComObject::kindMask(const char* name)
{
    // The match is exact and case-sensitive. Zero means the name is no kind, which deliver uses to
    // pick out the names it must look up.
    for (std::uint32_t k = 0; k < 16; ++k)
        if (std::strcmp(name, kKindNames[k]) == 0) return 1u << k;
    return 0;
}

void AM_InterComObject::setParameterComplex(std::int32_t& localIndex, const void* bytes, std::int32_t count)
{
    if (localIndex != 0 || !bytes) return;
    // Without a positive count the text is read up to its terminating zero, or 512 bytes at most.
    deliver(static_cast<const char*>(bytes), count > 0 ? count : kSlotSize);
}

// For example, "\@AudioMixer,Preferences\#Load\+x" broadcasts "Load" with mask 1 << 5 = 32, then
// looks up "Preferences" by name.
void AM_InterComObject::deliver(const char* text, std::int32_t length)
{
    // Zero-filled, and the writes below stop one short of each size, so overlong parts are cut but
    // stay terminated.
    char addressees[kMaxAddressees][32] = {};
    char subject[32] = {};
    char body[1024] = {};
    std::int32_t numAddressees = 0;
    std::size_t used = 0;
    enum Part
    {
        kNone,
        kAddressee,
        kSubject,
        kBody
    } part = kNone;
    const std::int32_t limit = length < kSlotSize ? length : kSlotSize;
    for (std::int32_t i = 0; i < limit && text[i] != '\0'; ++i)
    {
        const char c = text[i];
        // Once the body has begun everything belongs to it, so a body cannot re-address
        // or re-title its own message.
        if (c == '\\' && part != kBody && i + 1 < limit)
        {
            // A backslash before any other character is kept as ordinary text.
            const char m = text[i + 1];
            if (m == '@' || m == '#' || m == '+')
            {
                part = m == '@' ? kAddressee : (m == '#' ? kSubject : kBody);
                used = 0;
                if (part == kAddressee && numAddressees == 0) numAddressees = 1;
                ++i;
                continue;
            }
        }
        switch (part)
        {
        case kAddressee:
            if (c == ',')
            {
                // Once eight addressees are held, a further name replaces the eighth.
                if (numAddressees < kMaxAddressees) ++numAddressees;
                used = 0;
                std::memset(addressees[numAddressees - 1], 0, 32);
            }
            else if (used < 31)
                addressees[numAddressees - 1][used++] = c;
            break;
        case kSubject:
            if (used < 31) subject[used++] = c;
            break;
        case kBody:
            if (used < 1023) body[used++] = c;
            break;
        // Text before the first marker belongs to no part and is dropped.
        default:
            break;
        }
    }
    if (numAddressees == 0) return;

    // The broadcast passes no data pointer, so the text is offered through getSubject and getBody
    // while it runs.
    currentSubject = subject;
    currentBody = body;
    std::uint32_t mask = 0;
    for (std::int32_t k = 0; k < numAddressees; ++k)
        mask |= kindMask(addressees[k]);
    // The kinds are merged into one mask, so naming a kind twice still sends one broadcast.
    if (mask != 0) notifyBoss(mask, kMsg_InterCom, 0, nullptr);
    for (std::int32_t k = 0; k < numAddressees; ++k)
    {
        const char* name = addressees[k];
        if (kindMask(name) != 0) continue;
        // A registered receiver comes first; the audio preferences answer to "Preferences" only
        // when no receiver has that name.
        if (AM_IInterComReceiver* receiver = paraEngine ? paraEngine->findInterComReceiver(name) : nullptr)
            receiver->receiveInterCom(subject, body);
        else if (std::strcmp(name, "Preferences") == 0 && paraEngine && paraEngine->getAudioPreferences())
            paraEngine->getAudioPreferences()->receiveCom(subject, body, this,
                                                          paraEngine->getMidiAssignProvider());
        else
            AM_STD::logPrintf("AM_InterComObject::setParameterComplex addressee not found for name: \"%s\"",
                              name);
    }
    // Both point into this call's local buffers and must not outlive it.
    currentSubject = nullptr;
    currentBody = nullptr;
}
