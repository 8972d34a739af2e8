#pragma once

#include <cstddef>
#include <cstdint>

class AM_AudioObject;
class AM_MidiEventChain;
class AM_GateEventChain;
struct AM_ModSourceName;

// One parameter route: while a circuit runs a slice, the target value is moved by a
// modulation source (optionally scaled by a second "via" source) and put back after.
// The render builds the routes and the per-circuit lists; the circuits apply and undo.
struct AM_ParameterRoute
{
    std::int32_t source;    // modulation-source value index
    float depth;            // percent of the target's range
    std::int32_t viaSource; // 0 = none
    float viaAmount;        // percent
    float* target;
    float baseValue;    // the value found before the route wrote
    float writtenValue; // the value the route wrote
    std::uint8_t applied;
    float scale; // target range x 0.01
    float minimum;
    float maximum;
    std::int32_t targetParameter; // engine parameter index, -1 = unused
};

// The routes a circuit applies before its modules run (in order) and undoes after
// them (walked from the last to the first).
struct AM_CircuitRoutes
{
    AM_ParameterRoute** apply;
    std::int32_t applyCount;
    AM_ParameterRoute** undo;
    std::int32_t undoCount;
};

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
    std::int32_t* circuitModuleIndex; // filled by kMsg_CircuitModules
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

    // Musical time: positions in quarter notes. The wrappers report the host transport
    // once per block; the render advances the position slice by slice.
    double secondsPerSample;
    double lastHostQuarter; // host position of the last report that moved
    double hostQuarter;
    double prevHostQuarter;
    double nextQuarterPosition; // position at the end of the current slice
    double sliceQuarters;       // quarters the current slice covers, after swing
    double swingPhase;
    double swingWarpedPhase;
    double prevBarStart;
    double restartQuarter;
    std::uint64_t restartSubBlock;
    std::int32_t swingRateIndex;
    float swingAmount; // 0 off, up to 100
    float effectiveTempo;
    float swingSecondHalf;
    std::int32_t isPlaying;
    std::int32_t subBlocksRemaining;
    std::uint8_t transportRestart;
    std::uint8_t barRestart;
    std::uint8_t musicalTimePadding[6];

    // Parameter routes per circuit, by circuit index (circuitCount lists; null: none).
    struct AM_CircuitRoutes* circuitRoutes;

    // What the host's speaker arrangement asks of the outputs, written by the wrappers before
    // the block: an arrangement the engine does not render (4.0, 4.1) is rendered as 5.0 or
    // 5.1 without its centre channel (a request handed over once), in quad order (kept).
    std::int32_t noCentreRequest;
    std::int32_t noLfeRequest;
    std::uint8_t quadLayout;
    std::uint8_t speakerPadding[7];

    // Room the render loop lays out further.
    std::uint8_t reserved[kHeaderSize - 768];
};
static_assert(offsetof(AM_ProcessRecord, sampleRate) == 0);
#if defined(__LP64__)
static_assert(offsetof(AM_ProcessRecord, inputs) == 56);
static_assert(offsetof(AM_ProcessRecord, modSourceBuffer) == 440);
static_assert(offsetof(AM_ProcessRecord, secondsPerSample) == 624);
static_assert(offsetof(AM_ProcessRecord, circuitRoutes) == 744);
static_assert(offsetof(AM_ProcessRecord, noCentreRequest) == 752);
static_assert(offsetof(AM_ProcessRecord, reserved) == 768);
static_assert(sizeof(AM_ProcessRecord) == AM_ProcessRecord::kHeaderSize);
#else
// 32-bit x86: the pointers take 4 bytes, so the fields end earlier; the parameter and state
// areas still start kHeaderSize bytes into the block.
static_assert(sizeof(AM_ProcessRecord) <= AM_ProcessRecord::kHeaderSize);
#endif
