#include "AM_AAX/AM_AAX_EngineLink.h"

#include <exception>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_MusicalTime.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_SampleDelay.h"

namespace AM_AAX_EngineLink
{
std::int32_t prepareStateInfo(AM_AudioMan& engine)
{
    try
    {
        return engine.prepareStateInfo(nullptr);
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(prepareStateInfo): %s", e.what());
        return 0;
    }
}

const char* fetchStateInfo(AM_AudioMan& engine, std::int32_t& length)
{
    length = 0;
    const char* text = engine.fetchStateInfo(&length);
    if (!text) length = 0;
    return text;
}

const char* getStateInfo(AM_AudioMan& engine, std::int32_t& length)
{
    length = 0;
    try
    {
        const char* text = engine.getStateInfo(&length, 0, nullptr);
        if (!text) length = 0;
        // The writer pads its buffer with zeros; the state is the text before them.
        while (text && length > 0 && text[length - 1] == '\0')
            --length;
        return text;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(getStateInfo): %s", e.what());
        length = 0;
        return nullptr;
    }
}

bool setStateInfo(AM_AudioMan& engine, const char* data, std::int32_t length, bool merge)
{
    if (!data || length < 0) return false;
    try
    {
        engine.setStateInfo(data, length, merge ? 1 : 0);
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR: the state could not be read - %s", e.what());
        return false;
    }
}

void reset(AM_AudioMan& engine)
{
    engine.requestReset();
}

std::int32_t getInstanceFlags(AM_AudioMan&)
{
    return 0;
}

void writeMidiBankCache(AM_AudioMan& engine)
{
    engine.saveMidiSettings();
}

void markComplexParameterChanged(AM_AudioMan& engine, std::int32_t index)
{
    if (AM_ParaMan* pm = engine.getParaMan()) pm->queueComplexUpdate(index);
}

void receiveRawMidi(AM_AudioMan& engine, const std::uint8_t* bytes, std::int32_t sampleOffset)
{
    if (!bytes) return;
    const std::uint8_t masked[3] = {bytes[0], static_cast<std::uint8_t>(bytes[1] & 0x7F),
                                    static_cast<std::uint8_t>(bytes[2] & 0x7F)};
    engine.processMidiBytes(masked, sampleOffset < 0 ? 0 : sampleOffset);
}

void setCurrentQuarter(AM_AudioMan& engine, double position, double barStart, bool playing)
{
    if (AM_ProcessRecord* r = engine.getProcessRecord())
        AM_MusicalTime::setCurrentQuarter(*r, position, barStart, playing);
}

void installBypassDelays(AM_AudioMan& engine)
{
    for (AM_SampleDelay*& line : engine.sampleDelays)
    {
        delete line;
        line = new AM_SampleDelay(kBypassDelayLength);
    }
}

void feedBypassDelays(AM_AudioMan& engine)
{
    engine.feedInputDelays();
}

void processBypass(AM_AudioMan& engine)
{
    engine.delayInputsToOutputs();
}

bool hasGainAdjustment(AM_AudioMan&)
{
    return false;
}

float getGainReduction(AM_AudioMan&, std::int32_t, std::int32_t)
{
    return 0.0f;
}
} // namespace AM_AAX_EngineLink
