/*
 * Answers the engine's queries about a group of parameters by passing them to the owner, with the
 * container itself as first argument so that one owner can tell several containers apart. The
 * position of a record in the constructor's array is the local index used in each later call.
 * Without an owner, cells and data are null, changes are dropped and text comes from the base
 * class.
 */
#include "modules/ParameterContainerModule.h"

ParameterContainerModule::ParameterContainerModule(AM_IAudioObjectEngine* owningEngine,
                                                   const char* moduleName,
                                                   ParameterContainerOwner* parameterOwner,
                                                   const AM_ParamInfo* recordArray, std::int32_t count)
    : AM_AudioObject(owningEngine, moduleName), owner(parameterOwner)
{
    // Only pointers into the array are kept. A null array gives a container with no parameters,
    // whatever count says.
    for (std::int32_t i = 0; recordArray && i < count; ++i)
        records.push_back(&recordArray[i]);
    numParameters = static_cast<std::int32_t>(records.size());
    numChannels = 0;
    flags |= kAM_InCircuit | kAM_AlwaysActive;
}

ParameterContainerModule::~ParameterContainerModule()
{
    valueLists.clear();
    records.clear();
}

const AM_ParamInfo* ParameterContainerModule::getLocalParameterInfo(std::int32_t localIndex)
{
    if (localIndex < 0 || static_cast<std::size_t>(localIndex) >= records.size()) return nullptr;
    return records[static_cast<std::size_t>(localIndex)];
}

std::int32_t ParameterContainerModule::getValueNames(std::int32_t localIndex, const AM_Name32** table)
{
    // A negative index wraps to a large unsigned key, -1 to 4294967295, so it finds a list only if
    // one was entered under that key.
    const auto it = valueLists.find(static_cast<std::uint32_t>(localIndex));
    if (it == valueLists.end()) return 0;
    if (table) *table = it->second.first;
    return static_cast<std::int32_t>(it->second.count);
}

AM_ValueToString::ValueString ParameterContainerModule::valueToString(std::int32_t localIndex, float value,
                                                                      std::int32_t option)
{
    if (owner)
    {
        AM_ValueToString::ValueString text = owner->containerValueText(this, localIndex, value, option);
        if (text.value[0] != '\0') return text;
    }
    return AM_AudioObject::valueToString(localIndex, value, option);
}

void* ParameterContainerModule::getParameterPointer(std::int32_t localIndex)
{
    return owner ? owner->getParameterPointer(this, localIndex) : nullptr;
}

bool ParameterContainerModule::hasFixedParameterCells()
{
    return owner && owner->hasFixedContainerCells(this);
}

void* ParameterContainerModule::getParameterData(std::int32_t localIndex)
{
    return owner ? owner->getParameterData(this, localIndex) : nullptr;
}

void ParameterContainerModule::parameterChanged(AM_ParameterUpdate& change)
{
    // The owner gets the addresses of the fields in change, so a value it rewrites is seen by the
    // caller.
    if (owner) owner->parameterChanged(this, &change.localIndex, &change.value, change.extra);
}
