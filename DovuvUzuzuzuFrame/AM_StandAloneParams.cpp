/*
 * Describes two parameters from one shared static table and hands out where each one's value lies
 * in the module's parameter block: the number in the first four bytes, the text right behind it.
 */
#include "DovuvUzuzuzuFrame/AM_StandAloneParams.h"

#include <cstring>

#include "ObjectLibrary/AM_STD_Format.h"

namespace
{
const AM_ParamInfo* records()
{
    // The lambda fills the table on the first call only; the language guards a static local, so
    // concurrent first calls wait for a complete table.
    static const AM_ParamInfo* table = []
    {
        static AM_ParamInfo t[2];
        AM_ParamInfo::init(t[0], "IF", "Audio Interface", kParamKind_Int, 0, 100, 0, 0);
        t[0].flags = 0x180;
        AM_ParamInfo::init(t[1], "IFList", "Interface List", kParamKind_Text, 0,
                           static_cast<float>(AM_StandAloneParams::kListCapacity), 1, 0);
        t[1].flags = 0x180;
        return t;
    }();
    return table;
}
} // namespace

AM_StandAloneParams::AM_StandAloneParams(AM_IAudioObjectEngine* engine, const char* name)
    : AM_AudioObject(engine, name)
{
    numParameters = 2;
    flags |= kAM_MultiInstance;
}

const AM_ParamInfo* AM_StandAloneParams::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex == 0 || localIndex == 1 ? &records()[localIndex] : nullptr;
}

void* AM_StandAloneParams::getParameterPointer(std::int32_t localIndex)
{
    if (!parameterBlock) return nullptr;
    if (localIndex == 0) return parameterBlock;
    if (localIndex == 1) return parameterBlock + 4;
    return nullptr;
}

void* AM_StandAloneParams::getParameterData(std::int32_t localIndex)
{
    if (localIndex != 1) return nullptr;
    // The form of the "IFList" text, for the editor.
    static char form[64];
    AM_STD::sprint(form, "%s,%s", "comma separated", "list");
    return form;
}

void AM_StandAloneParams::memoryAssigned(AM_ProcessRecord*)
{
    // Clears the four state bytes of each instance and passes over an instance that has no state
    // memory.
    for (std::int32_t k = 0; k < numInstances; ++k)
        if (void* copy = getStateMemory(k)) std::memset(copy, 0, 4);
}
