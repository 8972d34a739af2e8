#pragma once

// Shared types of the module "VCO: Oscillator": the parameter value block that the
// parameter manager writes and the voices read once per slice, the parameter numbers of
// the definition table, and the slice binding through which a voice meets its buffers.

#include <cstddef>
#include <cstdint>

namespace SarvoPro_OscSection
{

// Parameter numbers in definition-table order. Sync and syncMd are numbered 16 and 17 but
// stored the other way round in the value block.
enum Param : std::int32_t
{
    kTune1,
    kTMSrc1,
    kTMDpt1,
    kFine1,
    kWave1,
    kWaveI1,
    kSaw1Fa,
    kTune2,
    kTMSrc2,
    kTMDpt2,
    kFine2,
    kWave2,
    kWaveI2,
    kSaw2Fa,
    kPWSrc,
    kPWDpt,
    kSync,
    kSyncMd,
    kSubOct,
    kSubWav,
    kPh1Sin,
    kPh1Tri,
    kPh1Rmp,
    kPh1Sqr,
    kPh2Sin,
    kPh2Tri,
    kPh2Rmp,
    kPh2Sqr,
    kDetune,
    kXMMode,
    kXMDpt,
    kVibDpt,
    kNumParams
};

enum XMode : std::int32_t
{
    kXModOff = 0,
    kXModFM = 1,
    kXModPWM = 2,
};

// The parameter value block: int32 for the integer parameters, float for the others.
struct Data
{
    float Tune1;
    std::int32_t TMSrc1;
    float TMDpt1;
    float Fine1;
    float Wave1;
    std::int32_t waveI1;
    std::int32_t saw1Fa;
    float Tune2;
    std::int32_t TMSrc2;
    float TMDpt2;
    float Fine2;
    float Wave2;
    std::int32_t waveI2;
    std::int32_t saw2Fa;
    std::int32_t PWSrc;
    float PWDpt;
    std::int32_t syncMd;
    float Sync;
    std::int32_t subOct;
    float subWav;
    float ph1Sin;
    float ph1Tri;
    float ph1Rmp;
    float ph1Sqr;
    float ph2Sin;
    float ph2Tri;
    float ph2Rmp;
    float ph2Sqr;
    float Detune;
    std::int32_t XMMode;
    float XMDpt;
    float VibDpt;
};
static_assert(sizeof(Data) == 32 * 4);
static_assert(offsetof(Data, syncMd) == 16 * 4 && offsetof(Data, Sync) == 17 * 4);
static_assert(offsetof(Data, VibDpt) == 31 * 4);

// The values of a fresh module (the table's defaults).
Data defaultData();

// Modulation sources the section reads besides the ones its selectors choose.
enum Source : std::int32_t
{
    kSrcKeyFollow,
    kSrcKeyFollow2,
    kSrcStackVoice,
    kSrcLfo1,
    kNumSources
};
inline constexpr const char* kSourceNames[kNumSources] = {"KeyFollow", "KeyFollow2", "StackVoice", "LFO1"};

// One slice as a voice sees it: its three output channels (64-sample slice buffers,
// sub-block k at sample 16 k), its modulation rows (16 values per source per slice, one
// per 4 samples; row s is source s of the engine's list) and the resolved fixed sources
// (-1: not present, read as 0).
struct Slice
{
    static constexpr int kValuesPerRow = 16;

    float* output[3] = {};
    const float* modulation = nullptr;
    std::int32_t numModSources = 0;
    std::int32_t source[kNumSources] = {-1, -1, -1, -1};
    float sampleRate = 44100.0f;
    // Bit c set: nothing reads output channel c in this slice, so its oscillator only
    // keeps its phase (see SarvoPro_OscBlep::skip) and the channel holds zeros.
    std::uint32_t unheard = 0;
};

// Whoever reads the section's channels: asked once per voice and slice, before the section
// renders, which channels it will not read in that slice (bit c for channel c). A channel
// it names must stay unread for the whole slice, whatever its parameters do meanwhile. The
// noise voice asks it too, of kNoiseChannel (the voice's channel 3), after the section; both
// get the same answer, which holds for the slice.
inline constexpr std::uint32_t kNoiseChannel = 1u << 3;
class ChannelListener
{
public:
    virtual ~ChannelListener() = default;
    virtual std::uint32_t claimUnheardChannels(std::int32_t voice) = 0;
};

} // namespace SarvoPro_OscSection
