#pragma once

// AM_ParameterProcessor: a module without audio of its own that changes other modules'
// parameter values for the time one module runs and puts them back afterwards.
//
// Data flow, per slice (audio thread, no locks)
// ---------------------------------------------
//   collectActiveModules -> prepareSlots (every processor)
//        each slot whose target entry changed re-assigns its target (setSmoothing on the
//        target module, so the circuit gives it a parameter copy) and enters its slot
//        record into the target's modulation list under the slice's sub-block key
//   runModule(target)    -> applySlot (every record of the target's list, at most 31)
//        applySlot copies the processor's own 128-byte block, lets processors that
//        modulate this processor act on that copy (depth < 4), then performSlot adds
//        computeModulation's amount to the value in the block about to be processed,
//        clamped to the target's range, after saving the value it found
//   after the run        -> restoreTargets (from the last processor back to the first)
//        the earliest processor's saved value is the unmodulated one, so it wins
//
// Processors form one chain in creation order (previousProcessor / nextProcessor).
// The block layout below is fixed: the matrix declares these values as its parameters
// and the chain walkers (forEachActiveSlot, the editor) read them by position.

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

struct AM_ProcessRecord;

// One active matrix slot as the editor and the bake pass see it.
struct AM_ModMatrixSlotInfo
{
    std::int32_t source = 0;
    std::int32_t via = 0;
    std::int32_t target = -1;
    float depth = 0.0f;
    float viaDepth = 0.0f;
    std::int32_t curve = 2;
    std::int32_t quantize = 0;
    std::int32_t rectify = 0;
    std::int32_t slew = 0;
    bool keepInRange = true;
};

class AM_ParameterProcessor : public AM_AudioObject
{
public:
    static constexpr std::int32_t kMaxSlots = 4;
    static constexpr std::int32_t kBlockValues = 32;
    static constexpr std::int32_t kBlockSize = kBlockValues * 4;
    static constexpr std::int32_t kMaxListRecords = 31;
    static constexpr std::int32_t kMaxDepth = 4;

    // Positions of the 32 block values; the per-slot groups hold one entry per slot.
    enum BlockValue : std::int32_t
    {
        kActive = 0,
        kSource = 1,
        kVia = 2,
        kViaDepth = 3,
        kTarget = 4,
        kDepth = 8,
        kCurve = 12,
        kQuantize = 16,
        kRectify = 20,
        kSampleHold = 24,
        kSlew = 28,
    };

    union BlockWord
    {
        std::int32_t i;
        float f;
    };
    struct Block
    {
        BlockWord v[kBlockValues];
    };
    static_assert(sizeof(Block) == kBlockSize);

    struct SlotRecord
    {
        AM_ParameterProcessor* owner = nullptr;
        std::int32_t slotIndex = 0;
        AM_AudioObject* targetModule = nullptr;
        std::int32_t targetParameterId = -1;
        const AM_ParamInfo* targetInfo = nullptr;
        SlotRecord* nextInList = nullptr;
        SlotRecord* previousInList = nullptr;
        std::int32_t sourceIndex = 0;
        std::int32_t viaIndex = 0;
    };

    AM_ParameterProcessor(AM_IAudioObjectEngine* engine, const char* name, AM_ParameterProcessor* previous);
    ~AM_ParameterProcessor() override;

    std::int32_t getStateSize() override;
    std::int32_t getParameterBlockSize() override;
    void reset() override;

    // --- processor operations ------------------------------------------------------
    virtual void prepareSlots(AM_ProcessRecord* record);
    virtual void assignTarget(AM_IAudioObjectEngine* owner, std::int32_t id, std::int32_t slot, bool force);
    virtual std::int32_t getSlotTarget(std::int32_t slot) = 0;
    virtual std::int32_t getNumSlots() = 0;
    virtual float computeModulation(AM_AudioObject* target, std::int32_t stateIndex, std::int32_t slot,
                                    std::int32_t sourcePosition, AM_ProcessRecord* sources,
                                    float* targetValue, const Block& ownBlock) = 0;
    virtual bool performSlot(AM_AudioObject* target, std::int32_t stateIndex, std::int32_t slot,
                             std::int32_t sourcePosition, AM_ProcessRecord* sources, void* block,
                             const Block& ownBlock);
    virtual bool applySlot(SlotRecord* record, std::int32_t stateIndex, std::int32_t sourcePosition,
                           AM_ProcessRecord* sources, void* block, std::int32_t depth);
    // The walk over a module's modulation list before its run: applySlot (depth 0) for each
    // record with a target, at most kMaxListRecords of them, skipping those without an owner;
    // whether any of them applied. Each owner runs its record, and those after it that it can
    // run in one go, through applyRecords.
    static bool applyList(SlotRecord* first, std::int32_t stateIndex, std::int32_t sourcePosition,
                          AM_ProcessRecord* sources, void* block)
    {
        bool changed = false;
        std::int32_t applied = 0;
        SlotRecord* r = first;
        while (r && r->targetModule && applied < kMaxListRecords)
        {
            if (!r->owner)
            {
                ++applied;
                r = r->nextInList;
                continue;
            }
            r = r->owner->applyRecords(r, applied, stateIndex, sourcePosition, sources, block, changed);
        }
        return changed;
    }
    // Applies `record` (owned by this processor) as applySlot does, counts it in `applied`, sets
    // `changed` where applySlot answered true and returns the next record. A processor may go on
    // with the records after it that it runs the same way (the same recordRunner), with the same
    // checks as applyList's, and return the first one it left.
    virtual SlotRecord* applyRecords(SlotRecord* record, std::int32_t& applied, std::int32_t stateIndex,
                                     std::int32_t sourcePosition, AM_ProcessRecord* sources, void* block,
                                     bool& changed)
    {
        if (applySlot(record, stateIndex, sourcePosition, sources, block, 0)) changed = true;
        ++applied;
        return record->nextInList;
    }
    // Who runs this processor's records in applyRecords: processors of one class that run each
    // other's records there share a tag; null for the others.
    const void* recordRunner() const { return runnerTag; }
    // Puts back the values the slots saved in `module`'s cells. It acts only where
    // holdsValueFor(module) is true: the chain walks skip the processors it is false for.
    virtual void restoreTargets(AM_AudioObject* module);
    bool holdsValueFor(const AM_AudioObject* module) const
    {
        for (std::int32_t s = 0; s < kMaxSlots; ++s)
            if (savedValuePointer[s] && slots[s].targetModule == module) return true;
        return false;
    }
    // restoreTargets(module) of every processor of this one's chain that holds a value for it,
    // from the last back to the first: where two slots saved the same cell, the earlier one
    // saved the value nobody had modulated, and it is written last.
    void restoreChainTargets(AM_AudioObject* module)
    {
        AM_ParameterProcessor* last = this;
        // The chain is acyclic by construction; the bound guards a corrupted one.
        for (std::int32_t n = 0; last->nextProcessor && n < 100000; ++n)
            last = last->nextProcessor;
        for (AM_ParameterProcessor* p = last; p; p = p->previousProcessor)
            if (p->holdsValueFor(module)) p->restoreTargets(module);
    }
    // restoreChainTargets(module) for a caller that asks for one module again and again: it
    // keeps the chain's slots aimed at the module, in the order the walk visits them (last
    // processor back to the first, each one's slots from the last down), and visits only those.
    // What it keeps is worked out again whenever a processor's target or the chain's links
    // changed (targetGeneration). The processors that modulate one module share one chain.
    class ChainRestore
    {
    public:
        void run(AM_ParameterProcessor* member, AM_AudioObject* module)
        {
            if (!member) return;
            if (module != keptFor || generation != targetGeneration()) keep(member, module);
            if (count < 0)
            {
                member->restoreChainTargets(module);
                return;
            }
            for (std::int32_t k = 0; k < count; ++k)
            {
                AM_ParameterProcessor* p = kept[k].processor;
                const std::int32_t s = kept[k].slot;
                if (p->savedValuePointer[s] && p->slots[s].targetModule == module)
                {
                    *p->savedValuePointer[s] = p->savedValue[s];
                    p->savedValuePointer[s] = nullptr;
                }
            }
        }

    private:
        static constexpr std::int32_t kMaxKept = 32;
        struct Kept
        {
            AM_ParameterProcessor* processor;
            std::int32_t slot;
        };
        void keep(AM_ParameterProcessor* member, const AM_AudioObject* module);
        Kept kept[kMaxKept] = {};
        std::int32_t count = 0; // below 0: more slots than kept; the whole chain is walked
        std::uint32_t generation = 0;
        const AM_AudioObject* keptFor = nullptr; // null: nothing kept yet
    };
    // Counts the changes of any processor's targets and of the chains' links, process-wide.
    static std::uint32_t targetGeneration() { return targetChanges.load(std::memory_order_acquire); }
    // Whether the slot may move its target cell while the cell holds `value` (audio thread;
    // a module that skips work on a setting asks before trusting it).
    virtual bool mayModulate(std::int32_t slot, float value);

    // --- chain helpers ---------------------------------------------------------------
    AM_ParameterProcessor* findFirstProcessor();
    void forEachActiveSlot(const std::function<void(const AM_ModMatrixSlotInfo&)>& function);
    // Whether a parameter may take a modulation assignment (asked by the editor).
    static bool isModulationTarget(const AM_ParamInfo* record);

    AM_ParameterProcessor* getNextProcessor() const { return nextProcessor; }
    AM_ParameterProcessor* getPreviousProcessor() const { return previousProcessor; }
    SlotRecord& slotRecord(std::int32_t slot) { return slots[slot]; }
    float getSavedValue(std::int32_t slot) const { return savedValue[slot]; }
    float getLastAmount(std::int32_t slot) const { return lastAmount[slot]; }
    float getRangeScale(std::int32_t slot) const { return rangeScale[slot]; }
    bool isRestorePending(std::int32_t slot) const { return savedValuePointer[slot] != nullptr; }
    // The processor's own block; null before memory is assigned.
    Block* block() { return reinterpret_cast<Block*>(getParameterBlock()); }

protected:
    AM_ParameterProcessor* nextProcessor = nullptr;
    AM_ParameterProcessor* previousProcessor = nullptr;
    float savedValue[kMaxSlots] = {};
    float* savedValuePointer[kMaxSlots] = {};
    float lastAmount[kMaxSlots] = {};
    float rangeScale[kMaxSlots] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::uint8_t announced = 0;
    // A slot that produced a value that is not a number logs once until it recovers.
    std::uint8_t reportedNan[kMaxSlots] = {};
    SlotRecord slots[kMaxSlots];
    const void* runnerTag = nullptr;
    inline static std::atomic<std::uint32_t> targetChanges{0};
    static void noteTargetChange() { targetChanges.fetch_add(1, std::memory_order_acq_rel); }

    // performSlot's work with the amount that `compute(value)` answers in place of the
    // computeModulation call; a processor whose computeModulation nobody overrides runs its
    // slots through this with its own made directly.
    template <class Compute>
    bool runSlot(AM_AudioObject* target, std::int32_t slotIndex, std::int32_t sourcePosition,
                 void* processedBlock, Compute&& compute);
    // runSlot's work for slot 0 of a target that is there, on a block that is there, where the
    // slot's kept target cell still holds (the usual case in a list walk): the same stores and
    // the same arithmetic, without the slot's bounds and the null checks the caller made. False,
    // with nothing done, where the slot has no target record or the kept cell does not hold:
    // the caller runs runSlot then. `compute(info, value)` answers the amount, with the slot's
    // target record at hand.
    template <class Compute>
    bool runKnownFirstSlot(AM_AudioObject* target, std::int32_t sourcePosition, void* processedBlock,
                           Compute&& compute);

private:
    // The offset of the slot's target cell in its block owner's block, kept where the cells
    // stay put; false (logged) for a cell outside that block.
    bool locateTargetCell(AM_AudioObject* target, AM_AudioObject* blockOwner, const AM_ParamInfo* info,
                          std::int32_t slotIndex, std::ptrdiff_t& offset, bool& keepInRange);
    void reportNotANumber(AM_AudioObject* target, const AM_ParamInfo* info, std::int32_t slotIndex,
                          std::int32_t sourcePosition, float base, float v);
    // std::fmax(lo, std::fmin(hi, v)) for a v that is a number, without the two library calls:
    // the library's fmin(x, y) gives x < y ? x : y and its fmax(x, y) gives x > y ? x : y, so a
    // bound that is not a number leaves v, and of two equal zeros the second operand is kept.
    static float limitToRange(float lo, float hi, float v)
    {
        const float below = hi < v ? hi : v;
        return lo > below ? lo : below;
    }

    // Where a slot last found its target cell, for targets whose cells stay put between memory
    // assignments (hasFixedParameterCells): the cell's offset in the block owner's parameter
    // block. It holds while the target, its block owner, the parameter record, both blocks'
    // addresses and the memory generation are the ones it was found with; otherwise the
    // slot asks the modules again.
    struct TargetCell
    {
        AM_AudioObject* target = nullptr; // null: nothing kept
        AM_AudioObject* owner = nullptr;
        const AM_ParamInfo* info = nullptr;
        const std::uint8_t* targetBlock = nullptr;
        const std::uint8_t* ownerBlock = nullptr;
        std::uint32_t generation = 0;
        std::int32_t offset = 0;
        bool keepInRange = true;
    };
    TargetCell targetCell[kMaxSlots];

    // The module whose block holds the target's cells: its circuit for a module in one.
    static AM_AudioObject* blockOwnerOf(AM_AudioObject* target)
    {
        if ((target->getFlags() & kAM_InCircuit) != 0)
            if (AM_AudioObject* circuit = target->getParentModule()) return circuit;
        return target;
    }
    // Whether the kept cell is still the one of this target, owner and record in their blocks.
    bool cellHolds(const TargetCell& known, const AM_AudioObject* target, const AM_AudioObject* blockOwner,
                   const AM_ParamInfo* info) const
    {
        return known.target == target && known.owner == blockOwner && known.info == info &&
               known.targetBlock == target->parameterBlock && known.ownerBlock == blockOwner->parameterBlock &&
               known.generation == memoryGeneration();
    }
    // A slot's modulation of the cell at `value`: saves the base for the restore, adds the
    // amount that `amount()` answers, keeps the sum in range where the cell asks for it and
    // falls back to the base (reported) for a sum that is not a number.
    template <class Amount>
    void modulateCell(std::int32_t slotIndex, AM_AudioObject* target, const AM_ParamInfo* info, float* value,
                      bool keepInRange, std::int32_t sourcePosition, Amount&& amount);
};

template <class Compute>
bool AM_ParameterProcessor::runSlot(AM_AudioObject* target, std::int32_t slotIndex,
                                    std::int32_t sourcePosition, void* processedBlock, Compute&& compute)
{
    if (slotIndex < 0 || slotIndex >= kMaxSlots) return true;
    savedValuePointer[slotIndex] = nullptr;
    const AM_ParamInfo* info = slots[slotIndex].targetInfo;
    if (!target || !info || !processedBlock) return true;

    AM_AudioObject* blockOwner = blockOwnerOf(target);
    const TargetCell& known = targetCell[slotIndex];
    std::ptrdiff_t offset = 0;
    bool keepInRange = true;
    if (cellHolds(known, target, blockOwner, info))
    {
        offset = known.offset;
        keepInRange = known.keepInRange;
    }
    else if (!locateTargetCell(target, blockOwner, info, slotIndex, offset, keepInRange))
        return true;

    float* value = reinterpret_cast<float*>(static_cast<std::uint8_t*>(processedBlock) + offset);
    modulateCell(slotIndex, target, info, value, keepInRange, sourcePosition, [&] { return compute(value); });
    return true;
}

template <class Compute>
bool AM_ParameterProcessor::runKnownFirstSlot(AM_AudioObject* target, std::int32_t sourcePosition,
                                              void* processedBlock, Compute&& compute)
{
    const AM_ParamInfo* info = slots[0].targetInfo;
    if (!info) return false;
    AM_AudioObject* blockOwner = blockOwnerOf(target);
    const TargetCell& known = targetCell[0];
    if (!cellHolds(known, target, blockOwner, info)) return false;

    // runSlot clears the pending restore first for its ways out; on this way the slot always
    // saves, and nothing the amount reads looks at it.
    float* value = reinterpret_cast<float*>(static_cast<std::uint8_t*>(processedBlock) + known.offset);
    modulateCell(0, target, info, value, known.keepInRange, sourcePosition, [&] { return compute(info, value); });
    return true;
}

template <class Amount>
inline void AM_ParameterProcessor::modulateCell(std::int32_t slotIndex, AM_AudioObject* target,
                                                const AM_ParamInfo* info, float* value, bool keepInRange,
                                                std::int32_t sourcePosition, Amount&& amount)
{
    const float lo = info->minValue;
    const float hi = info->maxValue;
    float k = (hi - lo) * 0.01f;
    if (lo == -hi) k *= 0.5f;

    const float base = *value;
    const float m = amount();

    savedValuePointer[slotIndex] = value;
    savedValue[slotIndex] = base;
    rangeScale[slotIndex] = k;
    lastAmount[slotIndex] = m;

    float v = base + m;
    if (keepInRange && !std::isnan(v)) v = limitToRange(lo, hi, v);
    if (std::isnan(v))
    {
        // A value that is not a number would poison the module's filters and phases for
        // good; the module runs this slice with its unmodulated value instead.
        reportNotANumber(target, info, slotIndex, sourcePosition, base, v);
        reportedNan[slotIndex] = 1;
        lastAmount[slotIndex] = 0.0f;
        v = base;
    }
    else
        reportedNan[slotIndex] = 0;
    *value = v;
}
