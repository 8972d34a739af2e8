#pragma once

// Test support for the product's MIDI, expression and drift modules: a chain link that
// records what reaches it, and a product engine that records its own event deliveries.

#include <cstdint>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/SarvoPro_AudioMan.h"

struct CapturedEvent
{
    AM_MidiEvent event;
    bool raw = false;
};

// The end of a chain: keeps every record and raw event; takes records when asked to.
class EventCapture : public AM_MidiEventChain
{
public:
    bool receiveEvent(AM_MidiEvent& event, std::uint32_t&) override
    {
        events.push_back({event, false});
        return takeRecords;
    }
    void receiveEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                            std::uint32_t time) override
    {
        CapturedEvent c;
        c.event.type = type;
        c.event.id = id;
        c.event.field1 = field1;
        c.event.field2 = field2;
        c.event.timestamp = time;
        c.raw = true;
        events.push_back(c);
    }
    std::vector<CapturedEvent> records() const
    {
        std::vector<CapturedEvent> out;
        for (const auto& c : events)
            if (!c.raw) out.push_back(c);
        return out;
    }

    std::vector<CapturedEvent> events;
    bool takeRecords = true;
};

inline AM_MidiEvent makeEvent(std::int32_t type, std::int32_t channel, float position, double value,
                              std::int32_t key = -1)
{
    AM_MidiEvent e;
    e.type = type;
    e.id = channel;
    e.channel = channel;
    e.field1 = position;
    e.field2 = static_cast<float>(value);
    e.value = value;
    e.key = key;
    e.noteId = -1;
    return e;
}

// The product engine that keeps what it hands to its own event input and schedules.
class ProductTestEngine : public SarvoPro_AudioMan
{
public:
    ProductTestEngine() : SarvoPro_AudioMan(AM_PluginDefinitions::kSarvoProId) {}

    std::vector<AM_MidiEvent> delivered;
    std::vector<AM_MidiEvent> scheduled;
    bool capture = true;

    using SarvoPro_AudioMan::applyParaMod;

protected:
    void deliverToEngineInput(AM_MidiEvent& event) override
    {
        if (capture)
            delivered.push_back(event);
        else
            SarvoPro_AudioMan::deliverToEngineInput(event);
    }
    void scheduleEvent(AM_MidiEvent& event, std::uint32_t time) override
    {
        if (capture)
            scheduled.push_back(event);
        else
            SarvoPro_AudioMan::scheduleEvent(event, time);
    }
};

// Engines count themselves in process-wide records; each test starts and ends clean.
struct ProcessRecordsGuard
{
    ProcessRecordsGuard() { AM_InstanceRecs::resetForTesting(); }
    ~ProcessRecordsGuard()
    {
        AM_InstanceRecs::destroyPreferences();
        AM_InstanceRecs::resetForTesting();
    }
};

// An engaged engine rendering blocks of left.size() samples at `rate` into left and right.
inline AM_ProcessRecord* startRendering(SarvoPro_AudioMan& engine, std::vector<float>& left,
                                        std::vector<float>& right, float rate = 48000.0f)
{
    AM_ProcessRecord* pr = engine.getProcessRecord();
    pr->sampleRate = rate;
    engine.resetRenderBuffers();
    pr->outputs[0] = left.data();
    pr->outputs[1] = right.data();
    pr->numSamples = static_cast<std::int32_t>(left.size());
    return pr;
}
