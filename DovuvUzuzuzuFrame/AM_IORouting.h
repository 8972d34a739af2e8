#pragma once

#include <cstdint>

// Which host channel feeds which render channel and back, evaluated once per block from
// the host's speaker type and the buffers it connected. The render reads the tables;
// the roles (main pair, surround, pass-through ...) are published to the modules through
// the core "StCh" parameters by the engine when they change.
//
// Speaker types: 0 surround (inputs may be passed through in pairs), 1 discrete
// channels, 2 stereo, 3/4/5 stereo taken from the pair at 2/4/6, 6 mono, 7 stereo
// input spread over a surround output, 8 mono input spread over a surround output.
// Runs on the audio thread; no allocation.
class AM_IORouting
{
public:
    static constexpr std::int32_t kChannels = 16;
    static constexpr std::uint8_t kNoSpeaker = 8;

    // Set by the wrapper from the host's bus layout.
    bool passThroughPair1 = false; // the third host input passes through to the third output
    bool passThroughPair2 = false; // the fourth host input passes through to the fourth output
    // The host's speaker codes per channel: one list for the channel map, one for the
    // roles; null when the host gives none.
    const std::int32_t* hostChannelMapCodes = nullptr;
    const std::int32_t* hostRoleCodes = nullptr;

    // Results.
    std::int32_t inputRoute[kChannels];        // render channel -> host input, -1 none
    std::int32_t outputRoute[kChannels];       // host output -> render channel, -1 none
    std::int32_t outputPassThrough[kChannels]; // 1: host output carries the routed host input
    float channelPositions[kChannels];
    std::uint8_t channelMap[kChannels];
    std::int32_t channelRoles[kChannels] = {};
    bool hasExtraInputs = false;
    bool hasEvenSurroundInputs = false;
    bool monoOutput = false;
    bool monoInput = false;

    AM_IORouting();

    // Evaluates the routing; `speakerType` may be changed (mono or stereo detected).
    // Answers whether any channel role changed.
    bool route(std::int32_t& speakerType, float* const* inputs, float* const* outputs);

private:
    void positionsTypeZero(std::int32_t passing, std::int32_t numInputs);
    void positionsSpread();
    void buildChannelMap(std::int32_t speakerType);
    bool assignRoles(std::int32_t speakerType, std::int32_t numInputs);
    std::int32_t roleFor(std::int32_t speakerType, std::int32_t channel, std::int32_t numInputs,
                         std::int32_t previous) const;
};
