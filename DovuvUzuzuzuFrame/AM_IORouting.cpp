/*
 * Turns the host's connected buffers and speaker type into lookup tables that say which host input
 * feeds each render channel and which render channel feeds each host output. A call to route()
 * rebuilds the route, pass-through and position tables from an identity mapping, may rewrite the
 * speaker type to mono or stereo, and then lets one switch case reshape the tables. The channel
 * map is derived afterwards from the finished output routes. The roles alone carry over between
 * calls, because the result of route() tells whether they differ from the previous ones.
 */
#include "DovuvUzuzuzuFrame/AM_IORouting.h"

#include <cstring>

#include "ObjectLibrary/AM_RealtimeLog.h"

namespace
{
// Counts non-null entries without regard to gaps, so buffers at 0 and 2 alone give 2. The array
// must hold kChannels pointers, unused ones null.
std::int32_t countConnected(float* const* buffers)
{
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < AM_IORouting::kChannels; ++i)
        if (buffers[i]) ++n;
    return n;
}
} // namespace

// Gives the tables a disconnected state before the first route(). The roles start at 0 through
// their member initialiser, so the first call reports a change as soon as one role is non-zero.
AM_IORouting::AM_IORouting()
{
    for (std::int32_t i = 0; i < kChannels; ++i)
    {
        inputRoute[i] = outputRoute[i] = -1;
        outputPassThrough[i] = 0;
        channelPositions[i] = 0.0f;
        channelMap[i] = kNoSpeaker;
    }
}

bool AM_IORouting::route(std::int32_t& speakerType, float* const* inputs, float* const* outputs)
{
    const std::int32_t numInputs = countConnected(inputs);
    const std::int32_t numOutputs = countConnected(outputs);

    for (std::int32_t i = 0; i < kChannels; ++i)
    {
        inputRoute[i] = inputs[i] ? i : -1;
        outputRoute[i] = outputs[i] ? i : -1;
        outputPassThrough[i] = 0;
        channelPositions[i] = 0.0f;
    }
    monoOutput = monoInput = false;

    bool passes2 = false;
    bool passes3 = false;
    if (speakerType == 0 || speakerType == 7 || speakerType == 8)
    {
        // These two flags are refreshed only for types 0, 7 and 8; other types leave the values of
        // an earlier call. Seven inputs set the first but not the second, so the fourth channel
        // can pass through only with 4, 6 or 8 inputs.
        hasExtraInputs = numInputs > 2;
        hasEvenSurroundInputs = numInputs == 4 || numInputs == 6 || numInputs == 8;
        passes2 = hasExtraInputs && passThroughPair1;
        passes3 = hasEvenSurroundInputs && passThroughPair2;
        outputPassThrough[2] = passes2 ? 1 : 0;
        outputPassThrough[3] = passes3 ? 1 : 0;
    }

    // Must run before the switch, which acts on the rewritten type. Two outputs sharing one buffer
    // count as mono although numOutputs is 2. Types 6 and 8 keep their type with two separate
    // outputs, while type 7 becomes 2.
    if (numOutputs < 3)
    {
        if (numOutputs == 1 || (outputs[0] && outputs[0] == outputs[1]))
        {
            speakerType = 6;
            monoOutput = true;
        }
        else if (numOutputs == 2 && speakerType != 6 && speakerType != 8)
            speakerType = 2;
    }
    if (numInputs < 3 && (numInputs == 1 || (inputs[0] && inputs[0] == inputs[1]))) monoInput = true;

    switch (speakerType)
    {
    case 0:
    {
        const std::int32_t passing = (passes2 ? 1 : 0) + (passes3 ? 1 : 0);
        if (passing == 0)
        {
            positionsTypeZero(0, numInputs);
            break;
        }
        for (std::int32_t k : {2, 3})
            if (outputPassThrough[k])
            {
                outputRoute[k] = -1;
                outputPassThrough[k] = 1;
            }
        // With one channel passing through and the other not, the render channel of the passing
        // one reads the other's host input instead.
        if (passes2 && hasEvenSurroundInputs && !passThroughPair2) inputRoute[2] = inputs[3] ? 3 : -1;
        if (passes3 && hasExtraInputs && !passThroughPair1) inputRoute[3] = inputs[2] ? 2 : -1;
        // Closes the gap left by the passing channels. With six inputs and both passing, render
        // channels 2 and 3 read host inputs 4 and 5, and host outputs 4 and 5 take render channels
        // 2 and 3. At k = 4 host input 6 is missing, so that render channel and host output 6 are
        // disconnected.
        if (passing == 2 || !hasEvenSurroundInputs)
            for (std::int32_t k = 2; k < kChannels - passing; ++k)
            {
                const std::int32_t host = k + passing;
                if (inputRoute[k] < 0 || !inputs[host])
                {
                    inputRoute[k] = -1;
                    outputRoute[host] = -1;
                    continue;
                }
                inputRoute[k] = host;
                outputRoute[host] = outputs[host] ? k : -1;
            }
        positionsTypeZero(passing, numInputs);
        break;
    }
    case 1:
        for (std::int32_t i = 0; i < kChannels; ++i)
            channelPositions[i] = static_cast<float>(i);
        break;
    case 2:
        for (std::int32_t i = 2; i < kChannels; ++i)
        {
            inputRoute[i] = outputRoute[i] = -1;
            outputPassThrough[i] = 1;
        }
        channelPositions[0] = -1.0f;
        channelPositions[1] = 1.0f;
        break;
    case 3:
    case 4:
    case 5:
    {
        const std::int32_t pair = 2 * (speakerType - 2);
        const std::int32_t in0 = inputs[pair] ? pair : -1;
        // A missing second buffer falls back to the first, so a one-sided pair feeds both render
        // channels. For type 4 the pair is host channels 4 and 5.
        const std::int32_t in1 = inputs[pair + 1] ? pair + 1 : in0;
        for (std::int32_t i = 0; i < kChannels; ++i)
        {
            inputRoute[i] = outputRoute[i] = -1;
            outputPassThrough[i] = i == pair || i == pair + 1 ? 0 : 1;
        }
        inputRoute[0] = in0;
        inputRoute[1] = in1;
        if (outputs[pair]) outputRoute[pair] = 0;
        if (outputs[pair + 1]) outputRoute[pair + 1] = 1;
        channelPositions[0] = -1.0f;
        channelPositions[1] = 1.0f;
        break;
    }
    case 6:
        for (std::int32_t i = 0; i < kChannels; ++i)
        {
            inputRoute[i] = inputs[i] ? 0 : -1;
            outputRoute[i] = outputs[i] ? 0 : -1;
        }
        monoOutput = true;
        break;
    case 7:
    case 8:
        // Tests the outputs, not the inputs, because a few inputs are spread over many render
        // channels: for type 7, channel 5 reads input 1; for type 8 it reads input 0.
        for (std::int32_t i = 0; i < kChannels; ++i)
            inputRoute[i] = outputs[i] ? (speakerType == 7 ? i % 2 : 0) : -1;
        if (passes2) outputRoute[2] = -1;
        if (passes3) outputRoute[3] = -1;
        positionsSpread();
        break;
    default:
        break;
    }

    // Needs the final outputRoute, so it has to follow the switch.
    buildChannelMap(speakerType);
    return assignRoles(speakerType, numInputs);
}

// Places channels in mirrored pairs around 0. With both flags set and something passing, c pulls
// each pair inward by 0.5: for passing = 2, channels 0 and 1 get -0.5 and 0.5, channels 2 and 3
// get -1.5 and 1.5. Channels beyond the last pair keep the 0 set by route().
void AM_IORouting::positionsTypeZero(std::int32_t passing, std::int32_t numInputs)
{
    const float c = passing > 0 && passThroughPair1 && passThroughPair2 ? 0.5f : 0.0f;
    channelPositions[0] = c - 1.0f;
    channelPositions[1] = 1.0f - c;
    channelPositions[2] = channelPositions[3] = 0.0f;
    // Nothing passing and an odd input count leaves one centred channel, 2, so pairs start at 3;
    // otherwise 2 and 3 both stay at 0.
    std::int32_t first = passing > 0 ? 4 - passing : (numInputs % 2 != 0 ? 3 : 4);
    for (std::int32_t p = 2; p <= 7 && first + 1 < kChannels; ++p, first += 2)
    {
        channelPositions[first] = -(static_cast<float>(p) - c);
        channelPositions[first + 1] = static_cast<float>(p) - c;
    }
}

void AM_IORouting::positionsSpread()
{
    channelPositions[0] = -1.0f;
    channelPositions[1] = 1.0f;
    channelPositions[2] = channelPositions[3] = 0.0f;
    for (std::int32_t p = 2, i = 4; p <= 7; ++p, i += 2)
    {
        channelPositions[i] = -static_cast<float>(p);
        channelPositions[i + 1] = static_cast<float>(p);
    }
}

// Inverts outputRoute: each render channel takes the code of the first host output it feeds, and
// keeps kNoSpeaker if it feeds none.
void AM_IORouting::buildChannelMap(std::int32_t speakerType)
{
    std::memset(channelMap, kNoSpeaker, sizeof channelMap);
    if (speakerType != 0 && speakerType != 7 && speakerType != 8) return;
    for (std::int32_t c = 0; c < kChannels; ++c)
        for (std::int32_t k = 0; k < kChannels; ++k)
        {
            if (outputRoute[k] != c) continue;
            // Without host codes the output index serves as the code, but code 3 is skipped unless
            // there are 4, 6 or 8 inputs, so output 3 becomes 4.
            const std::int32_t code =
                hostChannelMapCodes ? hostChannelMapCodes[k] : k + (k > 2 && !hasEvenSurroundInputs ? 1 : 0);
            if (code >= kNoSpeaker || code < 0)
                AM_RealtimeLog::post("Unhandled speaker type!");
            else
                channelMap[c] = static_cast<std::uint8_t>(code);
            break;
        }
}

// Returning `previous` makes assignRoles() see no change for that channel. Host role codes, when
// given, take precedence over the index rules, except for type 0 with two inputs.
std::int32_t AM_IORouting::roleFor(std::int32_t type, std::int32_t i, std::int32_t n,
                                   std::int32_t previous) const
{
    const bool p1 = passThroughPair1;
    const bool p2 = passThroughPair2;
    const bool e = hasEvenSurroundInputs;
    const bool x = hasExtraInputs;
    const std::int32_t* map = hostRoleCodes;
    switch (type)
    {
    case 0:
        if (n == 2) return i == 0 ? 3 : 4;
        if (map)
        {
            switch (map[i])
            {
            case 2:
                return p1 ? 0 : 7;
            case 3:
                return p2 ? 0 : 8;
            case 8:
                return previous;
            default:
                return 1;
            }
        }
        if (i == 2) return !x ? 1 : (p1 ? 0 : 7);
        if (i == 3) return !e ? 1 : (p2 ? 0 : 8);
        return 1;
    case 1:
        return 1;
    case 2:
        return i == 0 ? 3 : (i == 1 ? 4 : 0);
    case 3:
    case 4:
    case 5:
    {
        const std::int32_t pair = 2 * (type - 2);
        return i == pair ? 3 : (i == pair + 1 ? 4 : 0);
    }
    case 6:
        return i == 0 ? 1 : 2;
    case 7:
        if (map)
        {
            switch (map[i])
            {
            case 0:
                return 3;
            case 1:
                return 4;
            case 2:
                return p1 ? 0 : 5;
            case 3:
                return p2 ? 0 : 6;
            case 4:
            case 6:
                return 5;
            case 5:
            case 7:
                return 6;
            case 8:
                return 0;
            default:
                AM_RealtimeLog::post("IO Routing: Unhandled speaker type %d", map[i]);
                return 1;
            }
        }
        if (i == 0) return 3;
        if (i == 1) return 4;
        if (i == 2 && p1) return 0;
        if (i == 3 && p2 && e) return 0;
        // Left and right alternate from a different start: with six inputs, channels 4 and 5 get
        // roles 5 and 6; with five, channel 3 already opens a pair, so 3 and 4 get 5 and 6.
        if (i < (e ? 4 : 3)) return i % 2 == 0 ? 5 : 6;
        if (!e) return i % 2 != 0 ? 5 : 6;
        return i % 2 == 0 ? 5 : 6;
    case 8:
        if (map)
        {
            switch (map[i])
            {
            case 0:
                return 1;
            case 1:
            case 4:
            case 5:
            case 6:
            case 7:
                return 2;
            case 2:
                return p1 ? 0 : 2;
            case 3:
                return p2 ? 0 : 2;
            case 8:
                return 0;
            default:
                AM_RealtimeLog::post("IO Routing: Unhandled speaker type %d", map[i]);
                return 1;
            }
        }
        if (i == 0) return 1;
        if (i == 2) return p1 ? 0 : 2;
        if (i == 3) return p2 ? 0 : 2;
        return 2;
    default:
        return previous;
    }
}

// Channels at or above the input count get role 0, so losing inputs also counts as a change.
// Expects the speaker type as route() left it.
bool AM_IORouting::assignRoles(std::int32_t speakerType, std::int32_t numInputs)
{
    const std::int32_t n = numInputs < kChannels ? numInputs : kChannels;
    bool changed = false;
    for (std::int32_t i = 0; i < kChannels; ++i)
    {
        const std::int32_t role = i < n ? roleFor(speakerType, i, n, channelRoles[i]) : 0;
        if (role != channelRoles[i])
        {
            channelRoles[i] = role;
            changed = true;
        }
    }
    return changed;
}
