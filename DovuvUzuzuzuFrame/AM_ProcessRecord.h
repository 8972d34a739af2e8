#pragma once

#include <cstddef>
#include <cstdint>

class AM_AudioObject;
class AM_MidiEventChain;
class AM_GateEventChain;
struct AM_ModSourceName;

// The per-engine process record: the one structure every circuit, module kernel and the
// render loop read while rendering. engage allocates it once, together with its buffer
// areas and the memory of the whole module tree:
//
//   [header, 1584 bytes][buffer areas, in the order of the pointers below]
//   [module parameter blocks, 16-aligned][module states]
//
// The wrappers write the timing and channel fields before each block (main thread is
// idle then); everything else is written on the main thread during engage and only read
// afterwards. Nothing here is locked.
struct AM_ProcessRecord
{
    static constexpr std::int32_t kMaxChannels = 16;
    static constexpr std::size_t kHeaderSize = 1584;

    float sampleRate;
    std::int32_t numSamples; // host block length
    double tempo;            // beats per minute
    float quartersPerBar;
    std::int32_t speakerType;
    double quarterPosition; // musical position of the block start
    double barStartPosition;
    double swungPosition;
    std::int32_t engineVersion; // major << 16 | minor << 8 | patch
    std::int32_t smoothingMode;
    float* inputs[kMaxChannels];
    float* outputs[kMaxChannels];
    float* sideChainInputs[kMaxChannels];

    // Buffer areas, in memory order.
    float* modSourceBuffer; // modSourceValueCount x 16
    float* scratch;         // (numOutputs + numScratchChannels) x 64
    float* circuitBuffers;  // numOutputs x 256
    float* laneBuffers;     // laneCount x 16
    std::int32_t laneCount;
    std::int32_t circuitCount;
    std::int32_t* circuitModuleIndex; // filled by message 27
    std::int32_t* circuitIndexArrays[4];
    float* modSourceValues; // modSourceValueCount
    std::int32_t modSourceValueCount;
    std::int32_t modSourceCount;
    std::int32_t numScratchChannels;
    std::int32_t moduleCount;
    AM_AudioObject** modules; // by module index
    AM_MidiEventChain* midiChainHead;
    AM_GateEventChain* gateChainHead;
    std::int32_t vectorExtension; // 5 SSE .. 9 AVX-512 with VL
    std::int32_t subBlocksInSlice;
    std::uint64_t subBlockCount; // running count of rendered sub-blocks: the engine clock
    std::uint64_t totalSamplesRendered;
    const AM_ModSourceName* modSourceNames;
    std::uint32_t sampleAndHoldZeroCross[2];
    double swingAnchor;
    std::uint8_t swingAnchorActive;
    std::uint8_t firstSliceOfBlock;
    std::uint8_t padding[6];

    // Room the render loop and the musical-time code lay out further.
    std::uint8_t reserved[kHeaderSize - 624];
};
static_assert(offsetof(AM_ProcessRecord, sampleRate) == 0);
static_assert(offsetof(AM_ProcessRecord, inputs) == 56);
static_assert(offsetof(AM_ProcessRecord, modSourceBuffer) == 440);
static_assert(offsetof(AM_ProcessRecord, reserved) == 624);
static_assert(sizeof(AM_ProcessRecord) == AM_ProcessRecord::kHeaderSize);
