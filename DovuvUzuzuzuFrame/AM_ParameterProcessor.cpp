/*
 * Connects modulation slots to parameters of modules and applies them while a block is processed.
 * Processors form a doubly linked chain, while the slots aimed at one module are linked into a
 * separate list by prepareSlots. assignTarget resolves a parameter id to its module. applySlot
 * then lets modulation of the processor's own values act on a copy of its block and hands that
 * copy by way of performSlot to computeModulation. Saved target values are put back by
 * restoreTargets. Target and chain changes are reported through noteTargetChange, since
 * ChainRestore keeps a slot list that depends on them.
 */
#include "DovuvUzuzuzuFrame/AM_ParameterProcessor.h"

#include <cmath>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{

} // namespace

AM_ParameterProcessor::AM_ParameterProcessor(AM_IAudioObjectEngine* owningEngine, const char* moduleName,
                                             AM_ParameterProcessor* previous)
    : AM_AudioObject(owningEngine, moduleName), previousProcessor(previous)
{
    for (std::int32_t s = 0; s < kMaxSlots; ++s)
    {
        slots[s].owner = this;
        slots[s].slotIndex = s;
    }
    // A predecessor that already has a successor is left as it is; reset later appends this
    // processor at the end of the chain.
    if (previous && !previous->nextProcessor) previous->nextProcessor = this;
    noteTargetChange();
}

AM_ParameterProcessor::~AM_ParameterProcessor()
{
    // Slot lists kept by ChainRestore may name this processor, so its end counts as a target
    // change.
    noteTargetChange();
}

// Collects the slots of the whole chain that target the given module, from the last processor to
// the first and from the highest slot down, the same slot order restoreTargets uses. The member
// must not be null, but may stand anywhere in the chain.
void AM_ParameterProcessor::ChainRestore::keep(AM_ParameterProcessor* member, const AM_AudioObject* module)
{
    // The count is read first: a change while the chain is walked makes the next run look again.
    generation = targetGeneration();
    keptFor = module;
    count = 0;
    AM_ParameterProcessor* last = member;
    for (std::int32_t n = 0; last->nextProcessor && n < 100000; ++n)
        last = last->nextProcessor;
    for (AM_ParameterProcessor* p = last; p; p = p->previousProcessor)
        for (std::int32_t s = kMaxSlots - 1; s >= 0; --s)
            if (p->slots[s].targetModule == module)
            {
                if (count == kMaxKept)
                {
                    // A count of -1 says that the list did not fit, which differs from 0, where no
                    // slot targets the module. The entries stored so far must not be taken for the
                    // full set.
                    count = -1;
                    return;
                }
                kept[count++] = {p, s};
            }
}

std::int32_t AM_ParameterProcessor::getStateSize()
{
    return 1;
}

std::int32_t AM_ParameterProcessor::getParameterBlockSize()
{
    return kBlockSize;
}

void AM_ParameterProcessor::reset()
{
    // Applies only to a processor without a successor whose predecessor points elsewhere. If B and
    // C were both built behind A, A leads to B; the reset of C walks from A to B, makes B its
    // predecessor and becomes B's successor.
    if (!nextProcessor && previousProcessor && previousProcessor->nextProcessor != this)
    {
        noteTargetChange();
        // Processors were added after this one was linked in, or the chain was cut:
        // walk forward from the predecessor and append this processor at the end.
        AM_ParameterProcessor* p = previousProcessor;
        while (p)
        {
            // The back link moves along with the walk, so it already names the right predecessor
            // when the loop ends.
            previousProcessor = p;
            if (p == this) return;
            if (!p->nextProcessor)
            {
                p->nextProcessor = this;
                return;
            }
            if (p->nextProcessor == this) break;
            p = p->nextProcessor;
        }
    }
    // The flag keeps later resets from sending the message again.
    if (!announced)
    {
        notifyBoss(kMsgToAll, kMsg_ProcessorChainHead, 0, nullptr);
        announced = 1;
    }
}

// Brings each slot's target in line with the parameter block, then links the slot into its target
// module's modulation list. It has to run before applySlot walks that list through nextInList.
void AM_ParameterProcessor::prepareSlots(AM_ProcessRecord* record)
{
    Block* own = block();
    const std::int32_t n = getNumSlots();
    for (std::int32_t s = 0; s < n && s < kMaxSlots; ++s)
    {
        SlotRecord& slot = slots[s];
        // Assignment looks up the module and may log, so it runs only when the id in the block has
        // changed.
        if (own && own->v[kTarget + s].i != slot.targetParameterId)
            assignTarget(engine, own->v[kTarget + s].i, s, false);
        if (!slot.targetModule) continue;
        const std::uint64_t key = record ? record->subBlockCount : 0;
        auto* previous = static_cast<SlotRecord*>(slot.targetModule->setModulationList(&slot, key));
        // Preparing twice within one key must not link the record to itself.
        if (previous == &slot) previous = nullptr;
        // The new record ends the list: its forward link is cleared and the record handed back
        // becomes its predecessor. Slots therefore follow each other in the order they were
        // prepared.
        slot.nextInList = nullptr;
        slot.previousInList = previous;
        if (previous) previous->nextInList = &slot;
    }
}

bool AM_ParameterProcessor::isModulationTarget(const AM_ParamInfo* record)
{
    // kParam2_CoreAutomatable rules a parameter out whatever its other flags say. Of the two ways
    // in below, only the one through kParam_ModTarget asks for a float.
    if (!record || (record->flags2 & kParam2_CoreAutomatable) != 0) return false;
    const bool isFloat = record->kindLow() == kParamKind_Float;
    return (isFloat && (record->flags & kParam_ModTarget) != 0) ||
           ((record->flags2 & kParam2_HostModulatable) != 0 && (record->flags & kParam_Automatable) != 0);
}

// Releases the slot's old target before resolving the new id, so a refused id leaves the slot
// without a module. An id of 0 or less means no target. With force, a float needs neither
// kParam_ModTarget nor the host flags, but kParam2_CoreAutomatable still excludes it.
void AM_ParameterProcessor::assignTarget(AM_IAudioObjectEngine* owner, std::int32_t id,
                                         std::int32_t slotIndex, bool force)
{
    if (slotIndex < 0 || slotIndex >= kMaxSlots) return;
    SlotRecord& slot = slots[slotIndex];
    // The saved pointer and the cached cell belong to the old target and must not outlive it.
    savedValuePointer[slotIndex] = nullptr;
    targetCell[slotIndex] = TargetCell{};
    noteTargetChange();
    if (slot.targetModule)
    {
        slot.targetModule->setSmoothing(false);
        slot.targetModule = nullptr;
    }
    // The id is stored before it is checked. A refused id then equals the one in the block, and
    // prepareSlots does not try and log it again on each run.
    slot.targetParameterId = id;
    if (id <= 0)
    {
        slot.targetInfo = nullptr;
        return;
    }

    const AM_ParamInfo* info = owner ? owner->getParamInfo(id, false) : nullptr;
    const bool isFloat = info && info->kindLow() == kParamKind_Float;
    bool accepted = false;
    if (isFloat && (info->flags2 & kParam2_CoreAutomatable) == 0)
    {
        if (force)
            accepted = true;
        else
            accepted =
                (info->flags & kParam_ModTarget) != 0 ||
                ((info->flags2 & kParam2_HostModulatable) != 0 && (info->flags & kParam_Automatable) != 0);
    }

    AM_AudioObject* module = nullptr;
    if (accepted)
    {
        // An accepted parameter implies a non-null owner, because info came from it. The owner
        // index must also lie within the module table; the -1 of a bare definition yields no
        // module.
        AM_ProcessRecord* record = owner->getProcessRecord();
        if (record && record->modules && info->ownerIndex >= 0 && info->ownerIndex < record->moduleCount)
            module = record->modules[info->ownerIndex];
    }
    if (!module)
    {
        if (accepted)
            AM_STD::logPrintf("ALERT! - Wrong parameter for AM_ParameterProcessor: no module %d for %d",
                              info->ownerIndex, id);
        else
            AM_STD::logPrintf("ALERT! - Wrong parameter for AM_ParameterProcessor %d %d %d", info ? 0 : 1,
                              info && !isFloat ? 1 : 0,
                              info && (info->flags & kParam_ModTarget) != 0 ? 0 : 1);
        slot.targetModule = nullptr;
        slot.targetInfo = nullptr;
        return;
    }
    slot.targetInfo = info;
    slot.targetModule = module;
    module->setSmoothing(true);
}

// Applies one slot to the processed block, after first applying the slots that modulate this
// processor's own values, such as a depth. These nested calls receive the local copy as their
// block. kMaxDepth ends the recursion when processors modulate each other in a circle.
bool AM_ParameterProcessor::applySlot(SlotRecord* record, std::int32_t stateIndex,
                                      std::int32_t sourcePosition, AM_ProcessRecord* sources,
                                      void* processedBlock, std::int32_t depth)
{
    if (!record) return true;
    Block local{};
    if (const Block* own = block()) std::memcpy(&local, own, sizeof local);

    if (depth < kMaxDepth && isSmoothing())
    {
        auto* r = static_cast<SlotRecord*>(getModulationList());
        for (std::int32_t n = 0; r && r->targetModule && n < kMaxListRecords; ++n, r = r->nextInList)
            r->owner->applySlot(r, stateIndex, sourcePosition, sources, &local, depth + 1);
        // Modulation of this processor's values acted on the copy; put back what the
        // nested processors saved so that the live block stays unmodulated.
        for (AM_ParameterProcessor* p = findFirstProcessor(); p; p = p->nextProcessor)
            for (std::int32_t s = 0; s < kMaxSlots; ++s)
            {
                // The copy ends with this call, so a saved pointer into it would make
                // restoreTargets write to dead stack memory. Pointers to cells outside the copy
                // are kept, as those values still have to be restored.
                float* cell = p->savedValuePointer[s];
                const auto* base = reinterpret_cast<const std::uint8_t*>(&local);
                const auto* at = reinterpret_cast<const std::uint8_t*>(cell);
                if (cell && at >= base && at < base + sizeof local) p->savedValuePointer[s] = nullptr;
            }
    }
    return performSlot(record->targetModule, stateIndex, record->slotIndex, sourcePosition, sources,
                       processedBlock, local);
}

bool AM_ParameterProcessor::performSlot(AM_AudioObject* target, std::int32_t stateIndex,
                                        std::int32_t slotIndex, std::int32_t sourcePosition,
                                        AM_ProcessRecord* sources, void* processedBlock,
                                        const Block& ownBlock)
{
    // The lambda holds references to this call's arguments, so it may be used only until runSlot
    // returns.
    return runSlot(target, slotIndex, sourcePosition, processedBlock,
                   [&](float* value) {
                       return computeModulation(target, stateIndex, slotIndex, sourcePosition, sources, value,
                                                ownBlock);
                   });
}

bool AM_ParameterProcessor::locateTargetCell(AM_AudioObject* target, AM_AudioObject* blockOwner,
                                             const AM_ParamInfo* info, std::int32_t slotIndex,
                                             std::ptrdiff_t& offset, bool& keepInRange)
{
    TargetCell& known = targetCell[slotIndex];
    // The cache entry is emptied first and its target set last, so a non-null target stands for a
    // completely filled entry.
    known.target = nullptr;
    const auto* cell = static_cast<const std::uint8_t*>(target->getParameterPointer(info->localIndex));
    const auto* start = static_cast<const std::uint8_t*>(blockOwner->getParameterBlock());
    const std::int32_t size = blockOwner->getParameterBlockSize();
    offset = cell && start ? cell - start : -1;
    // The four bytes of the value must lie wholly inside the block: with a size of 64, offset 60
    // passes and 61 is refused. A missing cell or block gives -1 and is refused too.
    if (offset < 0 || offset + 4 > size)
    {
        AM_RealtimeLog::post("Param %d Module %s - %s is outside param data struct", info->localIndex,
                             target->getName(), info->longName);
        AM_RealtimeLog::post("paramSize %d, offsetInParamdata %d", size, static_cast<std::int32_t>(offset));
        return false;
    }
    keepInRange = target->keepsModulationInRange();
    // An offset is remembered only if both modules keep their cells in place. The block addresses
    // and the memory generation are stored with it to show what it was computed from.
    if (target->hasFixedParameterCells() && blockOwner->hasFixedParameterCells())
    {
        known.owner = blockOwner;
        known.info = info;
        known.targetBlock = target->parameterBlock;
        known.ownerBlock = blockOwner->parameterBlock;
        known.generation = memoryGeneration();
        known.offset = static_cast<std::int32_t>(offset);
        known.keepInRange = keepInRange;
        known.target = target;
    }
    return true;
}

void AM_ParameterProcessor::reportNotANumber(AM_AudioObject* target, const AM_ParamInfo* info,
                                             std::int32_t slotIndex, std::int32_t sourcePosition, float base,
                                             float v)
{
    // Stays silent once the slot's flag is set, so a lasting fault need not fill the log; the flag
    // is only read here.
    if (!reportedNan[slotIndex])
        AM_RealtimeLog::post("isnan %s AM_ModMatrix::performSlot %s %s %d %d %f -> %f", getName(),
                             target->getName(), info->longName, slotIndex, sourcePosition,
                             static_cast<double>(base), static_cast<double>(v));
}

bool AM_ParameterProcessor::mayModulate(std::int32_t slot, float)
{
    return slot >= 0 && slot < kMaxSlots && slots[slot].targetModule != nullptr;
}

void AM_ParameterProcessor::restoreTargets(AM_AudioObject* module)
{
    // Going down matters when two slots saved the same cell. If slot 0 saved 0.5 and slot 1 then
    // saved 0.7, the loop writes 0.7 first and 0.5 last, which leaves the earlier value.
    for (std::int32_t s = kMaxSlots - 1; s >= 0; --s)
        if (savedValuePointer[s] && slots[s].targetModule == module)
        {
            *savedValuePointer[s] = savedValue[s];
            // Clearing the pointer makes a second call harmless: it cannot write the old value
            // over a newer one.
            savedValuePointer[s] = nullptr;
        }
}

AM_ParameterProcessor* AM_ParameterProcessor::findFirstProcessor()
{
    AM_ParameterProcessor* p = this;
    // The chain is acyclic by construction; the bound guards a corrupted one.
    for (std::int32_t n = 0; p->previousProcessor && n < 100000; ++n)
        p = p->previousProcessor;
    return p;
}

// Reports the slots of the whole chain, whichever member is asked. It reads the parameter blocks
// and not the resolved slots, so a target that assignTarget refused is reported as well.
void AM_ParameterProcessor::forEachActiveSlot(
    const std::function<void(const AM_ModMatrixSlotInfo&)>& function)
{
    for (AM_ParameterProcessor* p = findFirstProcessor(); p; p = p->nextProcessor)
    {
        // The indices below hold only for the Block layout, so a processor with a block of another
        // size is passed over.
        if (p->getParameterBlockSize() != kBlockSize) continue;
        const Block* b = p->block();
        if (!b || b->v[kActive].i == 0) continue;
        const std::int32_t n = p->getNumSlots();
        for (std::int32_t s = 0; s < n && s < kMaxSlots; ++s)
        {
            if (b->v[kTarget + s].i <= 0) continue;
            AM_ModMatrixSlotInfo info;
            // Source, via and via depth are shared by a processor's slots, while target, depth and
            // shaping are read per slot. An active processor with targets 12 and 0 gives one call,
            // for 12.
            info.source = b->v[kSource].i;
            info.via = b->v[kVia].i;
            info.target = b->v[kTarget + s].i;
            info.depth = b->v[kDepth + s].f;
            info.viaDepth = b->v[kViaDepth].f;
            info.curve = b->v[kCurve + s].i;
            info.quantize = b->v[kQuantize + s].i;
            info.rectify = b->v[kRectify + s].i;
            info.slew = b->v[kSlew + s].i;
            info.keepInRange = p->keepsModulationInRange();
            function(info);
        }
    }
}
