#pragma once

// AM_CircuitObject: an audio module that holds an ordered list of child modules and
// runs them, slice by slice, over the engine's shared channel buffers. The engine's main
// circuit and the voice circuit derive from it.
//
// Data flow
// ---------
//   add (main thread, while the tree is built)
//     counts one entry per module (one per instance in split mode) and one "Active"
//     switch per kAM_Switchable module
//   memoryAssigned (main thread, after the engine laid out the tree's memory)
//     lays out the parameter block: CircuitBlock header, "Active" pairs, one
//     CircuitModule per entry, the run order, then the derived circuit's extension;
//     each entry gets its module's kernel, state, parameter block and channel offsets
//   processCircuit (audio thread, once per slice, with the circuit's own entry)
//     parameter routes on -> runModule for every run-order slot -> routes off
//   runModule (audio thread)
//     parameter snapshot + modulation list -> kernel (timed while profiling) or the
//     switch crossfade -> the module's modulation sources into the process record ->
//     modulation undone, live parameter block back in the entry
//
// Switching a module ("Active" parameter) never clicks: the entry crossfades between
// the processed and the bypassed signal over 0.1854 s; a switch during a fade turns the
// fade around from where it is. A switch that a state or preset load makes settles at once
// (the output is muted while a load reads and comes back as the new patch has it), and so
// does every switch when the circuit is reset. The bypassed input is kept in a buffer of the circuit's own, never in a channel
// buffer that other modules still read.
//
// Threads: the audio thread runs the kernel, runModule, the crossfade, the modulation
// passes and collectActiveModules without locks or allocation. parameterChanged runs
// where the parameter manager applies a change and only writes entry fields that the
// next slice reads. Everything else runs on the thread that builds the engine.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/CircuitModule.h"
#include "simd/Ramp.h"

class AM_ParameterProcessor;

// One linear control-rate ramp; the main circuit smooths its global controllers with it.
// Its length follows the smoothing mode and the control rate.
struct ParamSmoother : Simd::CountedRamp<float, Simd::RampLanding::AfterLastTick>
{
    static constexpr float kTimeTable[3] = {350.0f, 50.0f, 15.0f};

    std::uint32_t length; // ticks per ramp
    std::int32_t mode;
    double rate; // ticks per second

    // A change of mode or rate restarts the ramp with the new length from where it is.
    void setTarget(float newTarget, std::int32_t newMode, double newRate);
    // Ticks per ramp for a mode (clamped to 0..2) and rate; at least 1.
    static std::uint32_t rampLength(std::int32_t mode, double rate);
};
// The circuit's state keeps the ramp, its length, mode and rate in 32 bytes, the rate at 24.
static_assert(sizeof(Simd::CountedRamp<float, Simd::RampLanding::AfterLastTick>) == 16);
static_assert(sizeof(ParamSmoother) == 32);

// The switch of one "Active" parameter: value 0 or 1 and the entry it switches.
struct CircuitActivePair
{
    std::int32_t value;
    std::int32_t entryIndex;
};
static_assert(sizeof(CircuitActivePair) == 8);

// The circuit's parameter block header; pairs, entries, run order and the extension
// follow it in that order.
struct CircuitBlock
{
    static constexpr std::int32_t kMaxListed = 127;
    static constexpr std::uint8_t kListEnd = 255;

    std::int32_t numEntries;
    std::int32_t runCount; // run-order slots in use
    CircuitModule* entries;
    std::int32_t* runOrder; // entry index per run position
    std::int32_t circuitIndex;
    std::int32_t numActive;
    std::uint8_t listedEntries[128];  // fast-run list of the main circuit, ended by 255
    std::uint8_t listedFullPath[128]; // 1: through runModule, 0: kernel called directly
    CircuitActivePair* activeValues;  // null without "Active" parameters
    void* extension;                  // 16-aligned, behind the run order
};
// The x86-64 layout; on 32-bit x86 the four pointers take 4 bytes each, and the block's size
// (circuitBlockSize) follows sizeof.
#if defined(__LP64__)
static_assert(offsetof(CircuitBlock, entries) == 8);
static_assert(offsetof(CircuitBlock, circuitIndex) == 24);
static_assert(offsetof(CircuitBlock, listedEntries) == 32);
static_assert(offsetof(CircuitBlock, listedFullPath) == 160);
static_assert(offsetof(CircuitBlock, activeValues) == 288);
static_assert(offsetof(CircuitBlock, extension) == 296);
static_assert(sizeof(CircuitBlock) == 304);
#endif

// The circuit's state memory of one instance (32 bytes); a derived circuit keeps its own
// state behind it, at `data`. The alignment keeps the 32 bytes and the offsets on 32-bit x86,
// where a pointer takes 4 bytes and a 64-bit field would align to 4.
struct CircuitState
{
    std::int32_t sliceLength;
    std::int32_t sliceStart;
    std::uint64_t reserved;
    void* data; // first 16-aligned address behind the header
    alignas(8) std::uint64_t reserved2;
};
static_assert(sizeof(CircuitState) == 32);
static_assert(offsetof(CircuitState, data) == 16);

class AM_CircuitObject : public AM_AudioObject
{
public:
    static constexpr float kFadeTime = 0.1854f;
    static constexpr std::int32_t kSnapshotSize = 8192;
    static constexpr std::int32_t kSliceSamples = 64;

    AM_CircuitObject(AM_IAudioObjectEngine* engine, const char* name, std::int32_t numChannels,
                     std::int32_t channelBase);
    ~AM_CircuitObject() override;

    // --- module-base operations ------------------------------------------------------
    void add(AM_Tree* module) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    std::int32_t getStateSize() override;
    std::int32_t getParameterBlockSize() override;
    void update() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    void memoryAssigned(AM_ProcessRecord* record) override;
    bool isActive(std::int32_t moduleIndex) override;
    // Settles every switch crossfade at the position its switch points to.
    void reset() override;

    // --- circuit operations ----------------------------------------------------------
    virtual void setSplitChannels(std::int32_t on);
    virtual void setModuleOrderLength(std::int32_t length);
    virtual void setModule(const char* moduleName, std::int32_t inputOffset, std::int32_t outputOffset);
    virtual bool setChannelOffsets(const char* moduleName, std::int32_t inputOffset, std::int32_t auxOffset,
                                   std::int32_t outputOffset);
    virtual std::int32_t getChannelBase();
    virtual void setChannelBase(std::int32_t base);
    // Rebuilds the fast-run list of the block that `entry` names (audio thread).
    virtual void collectActiveModules(CircuitModule* entry, AM_ProcessRecord* record);
    virtual AM_ParameterProcessor* runModulationList(std::int32_t sliceStart, std::int32_t sliceLength,
                                                     AM_AudioObject* module, void* parameterBlock,
                                                     std::int32_t voice, AM_ProcessRecord* record);
    virtual void releaseModulationList(AM_AudioObject* module, AM_ParameterProcessor* processor,
                                       AM_ProcessRecord* record);

    // --- running ---------------------------------------------------------------------
    // The kernel of a plain circuit, called with the circuit's own entry.
    static void processCircuit(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                               AM_ProcessRecord* record);
    // Runs one module entry of `circuit` for the slice.
    static void runModule(AM_CircuitObject* circuit, std::int32_t* sliceStart, std::int32_t* sliceLength,
                          CircuitModule* entry, AM_ProcessRecord* record);
    // The switch crossfade of a fading entry, in place of its kernel.
    void runCrossfade(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                      AM_ProcessRecord* record);
    // Calls the entry's kernel, timing it while the module's timing switch is on.
    static void runKernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                          AM_ProcessRecord* record);
    // Files `elapsed` nanoseconds of the module's work into its load figures. `subBlocks`
    // are the voice sub-blocks the work adds to the measuring window (none for work done
    // later on sub-blocks already filed) and `spread` the sub-blocks the time was spent on,
    // so a call that rendered several voices at once counts each sub-block's share.
    static void fileTiming(AM_AudioObject* module, std::int64_t elapsed, std::int32_t subBlocks,
                           std::int32_t spread, AM_ProcessRecord* record);
    // Publishes the last value of each of the module's source sections. Most modules have
    // none and publish nothing: they are told apart here, without a call.
    static void collectModSources(AM_AudioObject* module, std::int32_t sliceStart, std::int32_t sliceLength,
                                  AM_ProcessRecord* record)
    {
        if (module->numModSources > 0 || (module->getFlags() & kAM_NoModSourceCopy) != 0)
            publishModSources(module, sliceStart, sliceLength, record);
    }
    // collectModSources' work for a module with sources or one that copies them all.
    static void publishModSources(AM_AudioObject* module, std::int32_t sliceStart, std::int32_t sliceLength,
                                  AM_ProcessRecord* record);
    // The circuit's parameter routes for the slice: on before its modules, off after.
    static void applyRoutes(std::int32_t circuitIndex, std::int32_t sliceStart, std::int32_t sliceLength,
                            AM_ProcessRecord* record);
    static void undoRoutes(std::int32_t circuitIndex, AM_ProcessRecord* record);
    // Writes the slice into the circuit's state memory.
    static void storeSlice(CircuitModule* entry, std::int32_t sliceStart, std::int32_t sliceLength);

    // --- access --------------------------------------------------------------------
    CircuitBlock* block() { return reinterpret_cast<CircuitBlock*>(getParameterBlock()); }
    CircuitModule* entryAt(std::int32_t index);
    // First entry whose module is `module`, or null.
    CircuitModule* findEntry(AM_AudioObject* module);
    std::int32_t getNumEntries() const { return numEntries; }
    std::int32_t getNumActiveParameters() const { return numActiveParameters; }
    AM_ProcessRecord* getCircuitProcessRecord() const { return processRecord; }
    AM_ParameterProcessor* getParameterProcessor() const { return parameterProcessor; }
    // The size of the plain circuit's parameter block for the current counts.
    std::int32_t circuitBlockSize() const;

protected:
    // The "Active" record a circuit declares before its table is built.
    static const AM_ParamInfo& activeTemplate();
    // runModulationList's work for a module already found smoothing and no container.
    AM_ParameterProcessor* applyModulationList(std::int32_t sliceStart, std::int32_t sliceLength,
                                               AM_AudioObject* module, void* parameterBlock, std::int32_t voice,
                                               AM_ProcessRecord* record);
    // Switches entry `e` on or off; `withReset` calls the module's reset on switch-on.
    void switchEntry(CircuitModule& e, bool on, bool withReset);

    std::int32_t numEntries = 0;
    std::int32_t numActiveParameters = 0;
    std::int32_t channelBase = 0;
    AM_ParamInfo* parameterDefinitions = nullptr;
    std::int32_t splitChannels = 0;
    AM_ProcessRecord* processRecord = nullptr;
    AM_ParameterProcessor* parameterProcessor = nullptr;
    // The bypassed input of a crossfading entry: one 64-sample row per channel.
    std::vector<float> crossfadeInput;
    std::vector<AM_AudioObject*> linkedModules;
};
