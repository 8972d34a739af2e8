/*
 * Keeps a short list of modulation amounts for one target parameter, each tied to a channel and a
 * key where -1 stands for any, and picks the one that fits a voice best. addModValue first drops
 * the entries a new amount covers and then appends it, so a lookup does not meet outdated amounts
 * for the same notes. computeModulation asks the voice info provider which channel and key a voice
 * has and scores the entries against them. Changing the target empties the list.
 */
#include "DovuvUzuzuzuFrame/AM_ParaMod.h"

namespace
{
bool sameKey(const AM_ParaMod::ModValue& a, const AM_ParaMod::ModValue& b)
{
    return a.key == b.key;
}
bool sameChannel(const AM_ParaMod::ModValue& a, const AM_ParaMod::ModValue& b)
{
    return a.channel == b.channel;
}
bool sameChannelAndKey(const AM_ParaMod::ModValue& a, const AM_ParaMod::ModValue& b)
{
    return a.channel == b.channel && a.key == b.key;
}
} // namespace

AM_ParaMod::AM_ParaMod(AM_IAudioObjectEngine* owningEngine, const char* moduleName,
                       AM_ParameterProcessor* previous)
    : AM_ParameterProcessor(owningEngine, moduleName, previous)
{
    numParameters = 0;
}

AM_ParaMod::~AM_ParaMod() = default;

void AM_ParaMod::reset()
{
    numValues = 0;
    lastStamp = 0;
}

std::int32_t AM_ParaMod::getSlotTarget(std::int32_t)
{
    return targetParameter;
}

std::int32_t AM_ParaMod::getNumSlots()
{
    return 1;
}

// The pointer is kept, not owned. Null is allowed; computeModulation then uses the last entry.
void AM_ParaMod::setVoiceInfoProvider(iProcessableParamVoiceManager* provider)
{
    voiceInfoProvider = provider;
}

// Compacts in place and keeps the order of the remaining entries; kept never runs ahead of i, so
// no unread entry is overwritten.
void AM_ParaMod::removeIf(bool (*covered)(const ModValue&, const ModValue&), const ModValue& added)
{
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < numValues; ++i)
        if (!covered(modValues[i], added)) modValues[kept++] = modValues[i];
    numValues = kept;
}

void AM_ParaMod::addModValue(std::int32_t channel, std::int32_t key, float value, std::uint64_t stamp)
{
    lastStamp = stamp;
    const ModValue added{value, static_cast<std::int16_t>(key), static_cast<std::int16_t>(channel)};
    if (numValues > 0)
    {
        // An amount for any channel and key replaces everything. Channel -1 with key 60 removes
        // each entry for key 60, whatever its channel; channel 3 with key 60 removes only that
        // pair.
        if (channel == -1 && key == -1)
            numValues = 0;
        else if (channel == -1)
            removeIf(&sameKey, added);
        else if (key == -1)
            removeIf(&sameChannel, added);
        else
            removeIf(&sameChannelAndKey, added);
    }
    // Tested after the removal, so updating an existing pair in a full list pushes nothing out.
    // Otherwise the entry at the front is given up.
    if (numValues == kCapacity)
    {
        for (std::int32_t i = 1; i < numValues; ++i)
            modValues[i - 1] = modValues[i];
        --numValues;
    }
    modValues[numValues++] = added;
}

void AM_ParaMod::setTargetParameter(std::int32_t id)
{
    if (id != targetParameter) numValues = 0;
    targetParameter = id;
    if (Block* own = block()) own->v[kTarget].i = id;
}

bool AM_ParaMod::purgeZeroValues()
{
    for (std::int32_t i = 0; i < numValues;)
    {
        // The last entry fills the gap, and i stays put so that the moved entry is tested too.
        if (modValues[i].value == 0.0f)
            modValues[i] = modValues[--numValues];
        else
            ++i;
    }
    // A list that has received no amount since reset does not count as purged, which the stamp
    // tells apart.
    return numValues == 0 && lastStamp != 0;
}

bool AM_ParaMod::hasValueOfKind(bool channelSpecific, bool keySpecific)
{
    for (std::int32_t i = 0; i < numValues; ++i)
        if ((modValues[i].channel != -1) == channelSpecific && (modValues[i].key != -1) == keySpecific)
            return true;
    return false;
}

float AM_ParaMod::computeModulation(AM_AudioObject*, std::int32_t stateIndex, std::int32_t, std::int32_t,
                                    AM_ProcessRecord*, float*, const Block&)
{
    if (numValues == 0) return 0.0f;
    std::int32_t channel = -1;
    std::int32_t key = -1;
    std::int32_t noteId = 0;
    if (!voiceInfoProvider || !voiceInfoProvider->getVoiceIds(stateIndex, channel, key, noteId))
        return modValues[numValues - 1].value;

    // Starts below the lowest score, so an entry for any channel and key, scoring 0, can still
    // win. For a voice on channel 3 with key 60, an amount for key 60 scores 2 and beats one for
    // channel 3, which scores 1. Without a match the result is 0.
    std::int32_t bestScore = -1;
    float best = 0.0f;
    for (std::int32_t i = numValues - 1; i >= 0; --i)
    {
        const ModValue& e = modValues[i];
        if ((e.channel != -1 && e.channel != channel) || (e.key != -1 && e.key != key)) continue;
        // A specific key counts most, a specific channel next, so that an amount for one
        // note refines the amount for its key on any channel or for its whole channel.
        const std::int32_t score = (e.channel != -1 ? 1 : 0) + (e.key != -1 ? 2 : 0);
        if (score >= bestScore)
        {
            bestScore = score;
            best = e.value;
        }
        if (score == 3) break;
    }
    return best;
}
