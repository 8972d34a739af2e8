/*
 * Answers a module's engine calls from plain containers that a test fills and inspects directly. A
 * parameter's number is its position in the info list; the id map leads from a module and local
 * index to that number, which then selects the info and the value. Writes and change reports are
 * also logged in call order.
 */
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

// A scripted engine for module tests: a flat parameter table, a sample rate, the
// modulation sources in use and the shared random words.
class AM_FrameTestEngine : public AM_IAudioObjectEngine
{
public:
    AM_ProcessRecord* getProcessRecord() override
    {
        return reinterpret_cast<AM_ProcessRecord*>(&recordStorage);
    }
    float getSampleRate() override { return sampleRate; }
    void getModSourcesInUse(const AM_ProcessRecord*, std::uint32_t words[2]) override
    {
        words[0] = inUse[0];
        words[1] = inUse[1];
    }
    std::int32_t findParameterIndex(std::int32_t moduleIndex, std::int32_t localIndex) override
    {
        auto it = ids.find({moduleIndex, localIndex});
        return it == ids.end() ? -1 : it->second;
    }
    const AM_ParamInfo* getParamInfo(std::int32_t index, bool) override
    {
        // The pointer goes into a vector that addParameter may reallocate, so register every
        // parameter before keeping one.
        return index >= 0 && index < static_cast<std::int32_t>(infos.size())
                   ? &infos[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    // A number without a value reads as 0 and gains an entry in the map.
    float getParameterValue(std::int32_t index, bool) override { return values[index]; }
    void setParameterValue(std::int32_t index, float value, bool) override
    {
        values[index] = value;
        // Logged even when the value is unchanged; addParameter stores its initial value directly,
        // so that never appears here.
        sets.push_back(index);
    }
    void reportParameterChange(std::int32_t index) override { reported.push_back(index); }
    std::int32_t* getRandomState() override { return randomState; }

    // Registers a parameter of a module and answers its engine-wide number.
    std::int32_t addParameter(std::int32_t moduleIndex, std::int32_t localIndex, const AM_ParamInfo& info,
                              float value)
    {
        // Taken before the push, so the first parameter gets 0 and the second 1.
        const auto id = static_cast<std::int32_t>(infos.size());
        infos.push_back(info);
        ids[{moduleIndex, localIndex}] = id;
        values[id] = value;
        return id;
    }

    float sampleRate = 44100.0f;
    std::uint32_t inUse[2] = {0, 0};
    // Fixed starting words make random sequences repeatable; callers receive this array itself, so
    // their updates persist.
    std::int32_t randomState[2] = {12345, 67890};
    std::vector<AM_ParamInfo> infos;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> ids;
    std::map<std::int32_t, float> values;
    std::vector<std::int32_t> sets;
    std::vector<std::int32_t> reported;
    double recordStorage[8] = {};
};
