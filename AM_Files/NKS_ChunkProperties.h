#pragma once

#include <vector>

#include "AM_Files/MsgPackChunk.h"

// The key definitions of the NKS chunks, one constant object per key, listed in the order
// in which the chunks write them. Any definition of a class is that class's registry.

// The sound information ("NISI").
class SoundInfoChunkProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void fillValues(std::vector<const SmartEnum*>& list) const override;

    static const SoundInfoChunkProperty author, name, comment, vendor, deviceType, UUID, uuid, bankchain,
        types, modes;
};

// The controller assignments ("NICA").
class ControllerAssignmetChunkProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void fillValues(std::vector<const SmartEnum*>& list) const override;

    static const ControllerAssignmetChunkProperty ni8;
};

// One controller slot inside the controller assignments.
class ParameterAssignmetChunkProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void fillValues(std::vector<const SmartEnum*>& list) const override;

    static const ParameterAssignmetChunkProperty id, name, section, autoname, vflag;
};

// The plug-in id ("PLID").
class PluginInfoChunkProperty : public MsgPackKeyValuePairDefinition
{
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void fillValues(std::vector<const SmartEnum*>& list) const override;

    static const PluginInfoChunkProperty VST_magic;
};
