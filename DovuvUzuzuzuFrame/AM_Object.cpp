/*
 * Ties a framework object to the host it is registered with, and computes retuned note pitches.
 * The tie can be cut from both ends: the object leaves its host when destroyed or given another,
 * and a host that goes away makes the object forget it.
 */
#include "DovuvUzuzuzuFrame/AM_Object.h"

#include <cmath>
#include <numbers>

#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "DovuvUzuzuzuFrame/AM_TuningClient.h"

AM_Object::~AM_Object()
{
    if (boss) boss->removeObject(this);
}

void AM_Object::setBoss(AM_ObjectHost* newBoss)
{
    if (boss) boss->removeObject(this); // also clears boss
    // Set before addObject, because a full host puts it back to null when it refuses the object.
    boss = newBoss;
    if (newBoss) newBoss->addObject(this);
}

void AM_Object::notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out)
{
    if (boss) boss->broadcast(this, mask, message, argument, out);
}

std::int32_t AM_Object::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                       void* out)
{
    switch (message)
    {
    case kMsg_HostGoingAway:
        // The host is being destroyed: it must not be called back.
        boss = nullptr;
        break;
    case kMsg_ReplyRequest:
        // The answer bypasses the host: argument is the number of the message the sender gets
        // back.
        if (sender)
            sender->receiveMessage(this, static_cast<std::uint32_t>(argument), kMsg_ReplyRequest, out);
        break;
    default:
        break;
    }
    return 0;
}

const char* AM_Object::getName() const
{
    return "Object";
}

float mtsRetunedNote(AM_TuningClient* client, std::int32_t note, std::int32_t channel)
{
    if (!client || !client->hasMaster()) return static_cast<float>(note);

    const bool channelInRange = (channel & 0xF0) == 0;
    client->markFrequencyRequested(channelInRange);

    // Note 130 reads entry 2, but the result is 130 plus that entry's offset.
    const std::int32_t n = note & 127;
    const std::int32_t ch = channel & 15;
    const double* table = nullptr;
    if (client->supportsMultiChannel() && client->useMultiChannelTuning(ch))
        table = client->multiChannelTuningTable(ch);
    if (!table) table = client->tuningTable();
    if (!table && client->hasLocalTuning()) table = client->localTuningTable();

    double retune = 0.0;
    if (table)
    {
        const double tuned = table[n];
        const double reference = AM_TuningClient::equalTemperedFrequency(n);
        // In semitones: an entry at twice the reference frequency gives 12 * log2(2) = 12.
        if (tuned > 0.0) retune = 12.0 / std::numbers::ln2 * std::log(tuned / reference);
    }
    return static_cast<float>(static_cast<double>(static_cast<float>(note)) + retune);
}
