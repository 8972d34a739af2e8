/*
 * Defines the constant key definitions behind the NKS chunks and lists them per class. Each
 * definition pairs the exact MessagePack key with its value type and whether it is required, and
 * fillValues appends the addresses of a class's definitions to the caller's list. The objects are
 * static, so those addresses stay valid while the program runs. A new key needs both a definition
 * and an entry in its class's fillValues.
 */
#include "AM_Files/NKS_ChunkProperties.h"

const SoundInfoChunkProperty SoundInfoChunkProperty::author("author", kMsgPackString, false);
const SoundInfoChunkProperty SoundInfoChunkProperty::name("name", kMsgPackString, true);
const SoundInfoChunkProperty SoundInfoChunkProperty::comment("comment", kMsgPackString, false);
const SoundInfoChunkProperty SoundInfoChunkProperty::vendor("vendor", kMsgPackString, true);
const SoundInfoChunkProperty SoundInfoChunkProperty::deviceType("deviceType", kMsgPackString, true);
// Two separate optional keys that differ only in letter case, which is enough to make them
// different MessagePack strings.
const SoundInfoChunkProperty SoundInfoChunkProperty::UUID("UUID", kMsgPackString, false);
const SoundInfoChunkProperty SoundInfoChunkProperty::uuid("uuid", kMsgPackString, false);
const SoundInfoChunkProperty SoundInfoChunkProperty::bankchain("bankchain", kMsgPackArray, true);
const SoundInfoChunkProperty SoundInfoChunkProperty::types("types", kMsgPackArray, false);
const SoundInfoChunkProperty SoundInfoChunkProperty::modes("modes", kMsgPackArray, false);

void SoundInfoChunkProperty::fillValues(std::vector<const SmartEnum*>& list) const
{
    // The order in this list, not that of the definitions above, is the one handed out. Entries
    // already in the list are kept.
    list.insert(list.end(),
                {&author, &name, &comment, &vendor, &deviceType, &UUID, &uuid, &bankchain, &types, &modes});
}

const ControllerAssignmetChunkProperty ControllerAssignmetChunkProperty::ni8("ni8", kMsgPackArray, true);

void ControllerAssignmetChunkProperty::fillValues(std::vector<const SmartEnum*>& list) const
{
    list.push_back(&ni8);
}

const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::id("id", kMsgPackInt, false);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::name("name", kMsgPackString, true);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::section("section", kMsgPackString,
                                                                               false);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::autoname("autoname", kMsgPackBool,
                                                                                false);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::vflag("vflag", kMsgPackBool, false);

void ParameterAssignmetChunkProperty::fillValues(std::vector<const SmartEnum*>& list) const
{
    list.insert(list.end(), {&id, &name, &section, &autoname, &vflag});
}

// The key contains a dot, which a C++ name cannot, so the string and not the member name gives the
// key.
const PluginInfoChunkProperty PluginInfoChunkProperty::VST_magic("VST.magic", kMsgPackInt, false);

void PluginInfoChunkProperty::fillValues(std::vector<const SmartEnum*>& list) const
{
    list.push_back(&VST_magic);
}
