#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "AM_FrameTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_CircuitObject.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"

// An engine whose process record is a real one, with channel buffers, source sections
// and the memory of one circuit tree laid out the way engage lays it out.
class AM_CircuitTestEngine : public AM_FrameTestEngine
{
public:
    static constexpr std::int32_t kChannels = 8;
    static constexpr std::int32_t kSourceValues = 12;

    AM_CircuitTestEngine()
    {
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.sampleRate = 48000.0f;
        record.tempo = 120.0;
        record.quartersPerBar = 4.0f;
        record.smoothingMode = 2;
        record.scratch = scratch.data();
        record.modSourceBuffer = sections.data();
        record.modSourceValues = current.data();
        record.modSourceValueCount = kSourceValues;
        record.numScratchChannels = kChannels;
        sampleRate = 48000.0f;
    }
    AM_ProcessRecord* getProcessRecord() override { return &record; }

    // Sizes and assigns the tree's memory (the children's tables before the circuit's).
    void layout(AM_AudioObject& root)
    {
        const std::int64_t parameters = root.computeParameterTotal();
        const std::int64_t states = root.computeStateTotal();
        memory.assign(static_cast<std::size_t>(parameters + states + 32), 0);
        auto* base = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(memory.data()) + 15) &
                                                     ~std::uintptr_t{15});
        std::uint8_t* parameterCursor = base;
        std::uint8_t* stateCursor = base + parameters;
        root.assignMemory(&stateCursor, &parameterCursor, &record);
    }

    // The top-level entry the engine runs a circuit with.
    CircuitModule topEntry(AM_CircuitObject& circuit)
    {
        CircuitModule e{};
        e.state = circuit.getStateMemory(0);
        e.parameters = circuit.getParameterBlock();
        e.module = &circuit;
        e.runChannels = 2;
        e.enabled = 1;
        e.flags = 3;
        e.fadeTime = AM_CircuitObject::kFadeTime;
        return e;
    }

    // One slice of `subBlocks` from sub-block 0 through the circuit's kernel; the engine
    // clock moves on afterwards.
    void run(AM_CircuitObject& circuit, std::int32_t subBlocks = 4)
    {
        CircuitModule top = topEntry(circuit);
        std::int32_t start = 0;
        std::int32_t length = subBlocks;
        circuit.getProcessFunction (&record)(&start, &length, &top, &record);
        record.subBlockCount += static_cast<std::uint64_t>(subBlocks);
    }

    float* channel(std::int32_t c) { return scratch.data() + 64 * c; }
    void fill(std::int32_t c, float v) { std::fill_n(channel(c), 64, v); }

    AM_ProcessRecord record;
    std::vector<float> scratch = std::vector<float>(64 * kChannels, 0.0f);
    std::vector<float> sections = std::vector<float>(16 * kSourceValues, 0.0f);
    std::vector<float> current = std::vector<float>(kSourceValues, 0.0f);
    std::vector<std::uint8_t> memory;
};

// A module whose kernel writes gain x input to its output channels; its parameter block
// holds the gain, and it can publish one modulation source.
class AM_GainTestModule : public AM_AudioObject
{
public:
    struct Block
    {
        float gain;
        float probe; // what the kernel saw of a routed target
        float reserved[2];
    };

    AM_GainTestModule(AM_IAudioObjectEngine* e, const char* name, std::int32_t channels = 2)
        : AM_AudioObject(e, name)
    {
        numChannels = channels;
        flags |= kAM_Switchable;
    }
    std::int32_t getStateSize() override { return 16; }
    std::int32_t getParameterBlockSize() override { return sizeof(Block); }
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord*) override { return &kernel; }
    void reset() override { ++resets; }

    Block* params() { return reinterpret_cast<Block*>(getParameterBlock()); }

    static void kernel(std::int32_t* start, std::int32_t* length, CircuitModule* entry,
                       AM_ProcessRecord* record)
    {
        auto* self = static_cast<AM_GainTestModule*>(entry->module);
        const auto* b = static_cast<const Block*>(entry->parameters);
        ++self->kernelCalls;
        if (self->watched) self->seen = *self->watched;
        for (std::int32_t c = 0; c < self->numChannels; ++c)
        {
            const float* in = record->scratch + 64 * (entry->inputOffset + c) + 16 * *start;
            float* out = record->scratch + 64 * (entry->outputOffset + c) + 16 * *start;
            for (std::int32_t i = 0; i < 16 * *length; ++i)
                out[i] = b->gain * in[i];
        }
        for (std::int32_t j = 0; j < self->numModSources; ++j)
            for (std::int32_t k = 4 * *start; k < 4 * (*start + *length); ++k)
                record->modSourceBuffer[16 * (self->firstModSource + j) + k] = self->sourceValue;
    }

    std::int32_t resets = 0;
    std::int32_t kernelCalls = 0;
    float sourceValue = 0.0f;
    const float* watched = nullptr;
    float seen = 0.0f;
};
