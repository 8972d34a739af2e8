#pragma once

#include <cstdint>

#include "sdk/aax/AAX.h"

// What the real-time algorithm meets in its context fields: MIDI nodes with their packet
// buffers and the host transport.

struct AAX_CMidiPacket
{
    std::uint32_t mTimestamp; // samples from the block start
    std::uint32_t mLength;    // bytes used of mData
    std::uint8_t mData[4];
    AAX_CBoolean mIsImmediate;
};

struct AAX_CMidiStream
{
    std::uint32_t mBufferSize; // packets in mBuffer
    AAX_CMidiPacket* mBuffer;
};

class AAX_ITransport
{
public:
    virtual ~AAX_ITransport() = default;
    virtual AAX_Result IsTransportPlaying(bool* isPlaying) const = 0;
    virtual AAX_Result GetCurrentTempo(double* tempo) const = 0;
    virtual AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const = 0;
    virtual AAX_Result GetTicksPerQuarter(std::uint32_t* ticks) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(std::int64_t* sampleLocation) const = 0;
    virtual AAX_Result GetBarBeatPosition(std::int32_t* bars, std::int32_t* beats, std::int64_t* displayTicks,
                                          std::int64_t sampleLocation) const = 0;
    virtual AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const = 0;
    virtual AAX_Result GetCurrentLoopPosition(bool* looping, std::int64_t* loopStartTick,
                                              std::int64_t* loopEndTick) const = 0;
};

class AAX_IMIDINode
{
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
    // Transport nodes only; null for the others.
    virtual AAX_ITransport* GetTransport() = 0;
};

// A native process procedure: the contexts of the instances processed in this call,
// from the first up to the end.
using AAX_CProcessProc = void (*)(void* const inInstancesBegin[], const void* inInstancesEnd);
