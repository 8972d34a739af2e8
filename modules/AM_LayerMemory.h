/*
 * Describes N integer parameters whose values live in the engine's parameter block, four bytes
 * apiece. The constructor fills in placeholder descriptions but reports zero parameters;
 * configureMemorySlot then gives a slot its name and range, and setCharacteristics raises the
 * count to N. Once the block is assigned, getParameterPointer and valueAt reach the cells.
 */
#pragma once

// AM_LayerMemory<N>: a module that only owns N remembered selections (stepped integer
// parameters) so that they are published, stored in presets and reached by the editor
// like any other parameter. It renders nothing and takes no events.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

template <std::int32_t N>
class AM_LayerMemory : public AM_AudioObject
{
public:
    static constexpr std::size_t kMaxSlotName = 58;

    AM_LayerMemory(AM_IAudioObjectEngine* engine, const char* name) : AM_AudioObject(engine, name)
    {
        // The count stays zero until setCharacteristics, although all N descriptions are filled in
        // here.
        numParameters = 0;
        numChannels = 0;
        for (std::int32_t i = 0; i < N; ++i)
        {
            const std::int32_t n = i + 1;
            char shortText[16];
            char longText[32];
            // The short name changes its stem at two digits to stay short: slot 9 is "LayMem9",
            // slot 10 is "LyMe10".
            std::snprintf(shortText, sizeof shortText, n < 10 ? "LayMem%d" : "LyMe%d", n);
            std::snprintf(longText, sizeof longText, "Layer Memory %d", n);
            AM_ParamInfo& r = paramInfo[i];
            // The placeholder range starts at -1, which is also the default; configureMemorySlot
            // replaces the range with one that starts at 0.
            AM_ParamInfo::init(r, shortText, longText, kParamKind_Int, -1.0f, 100.0f, -1.0f, kUnit_Generic);
            r.flags = 0x21008000u;
            r.flags2 = 0x800u;
            r.hostIndex = -1;
            r.ParamID = -1;
        }
    }
    ~AM_LayerMemory() override
    {
        for (auto& list : valueNames)
            list.clear();
    }

    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 4 * N; }

    const AM_ParamInfo* getLocalParameterInfo(std::int32_t index) override
    {
        return index >= 0 && index < N ? &paramInfo[index] : nullptr;
    }

    std::int32_t getValueNames(std::int32_t index, const AM_Name32** table) override
    {
        if (index < 0 || index >= N) return 0;
        const auto& list = valueNames[index];
        // An empty list leaves the caller's table pointer untouched, so the caller must check the
        // returned count before using it.
        if (!list.empty() && table) *table = list.data();
        return static_cast<std::int32_t>(list.size());
    }

    void* getParameterPointer(std::int32_t index) override
    {
        if (!characteristicsSet)
            AM_STD::logPrintf("AM_LayerMemory::getParameterPointer: please call setCharacteristics! See note "
                              "in this method");
        // The cells exist only once the engine assigned the parameter blocks; the parameter
        // count must be N by then, which setCharacteristics guarantees.
        if (index >= 0 && index < N)
        {
            // The result is null while no block is assigned, so callers must test it even for a
            // valid index.
            auto* block = static_cast<std::uint8_t*>(getParameterBlock());
            return block ? block + 4 * index : nullptr;
        }
        AM_STD::logPrintf("AM_LayerMemory::getParameterPointer index out of bounds %d!!", index);
        return nullptr;
    }

    void configureMemorySlot(std::int32_t index, const char* slotName, std::int32_t count,
                             std::optional<std::int32_t> defaultValue = std::nullopt)
    {
        if (index < 0 || index >= N)
        {
            AM_STD::logPrintf("AM_LayerMemory::configureMemorySlot: come on! really?! index %d!", index);
            return;
        }
        AM_ParamInfo& r = paramInfo[index];
        // Clearing the whole field removes the tail of a longer earlier name; a null slotName
        // leaves the name empty.
        std::memset(r.longName, 0, sizeof r.longName);
        if (slotName) std::strncpy(r.longName, slotName, kMaxSlotName);
        r.maxValue = static_cast<float>(count - 1);
        r.minValue = 0.0f;
        // A default outside the range is ignored and the earlier one kept. With a count of 5 the
        // range is 0 to 4: a default of 3 is taken, while 7 leaves the initial -1, which the clamp
        // below lifts to 0.
        if (defaultValue && *defaultValue >= 0 && *defaultValue <= count - 1)
            r.defaultValue = static_cast<float>(*defaultValue);
        // A count of 0 makes maxValue -1. The inner max keeps the upper bound from falling below
        // the lower one, which std::clamp does not allow.
        r.defaultValue = std::clamp(r.defaultValue, r.minValue, std::max(r.minValue, r.maxValue));
    }

    void setCharacteristics()
    {
        numParameters = N;
        numChannels = 0;
        characteristicsSet = true;
    }

    bool isConfigured() const { return characteristicsSet; }
    // A bad index or an unassigned block also reads as 0, so the result alone does not tell these
    // from a stored 0.
    std::int32_t valueAt(std::int32_t index)
    {
        auto* cell = static_cast<std::int32_t*>(getParameterPointer(index));
        return cell ? *cell : 0;
    }

    AM_ParamInfo paramInfo[N] = {};
    std::vector<AM_Name32> valueNames[N];

private:
    bool characteristicsSet = false;
};
