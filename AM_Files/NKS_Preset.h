#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One NKS preset as plain data: what the engine and the preset lists need of an NKS file,
// without the chunk model. This header depends on the standard library only, so layers
// that link below AM_Files can hold the same record.
struct NKS_Preset
{
    // One controller slot of a page; "name" is always there.
    struct Slot
    {
        std::optional<std::int32_t> id;
        std::string name = "unassigned";
        std::optional<std::string> section;
        std::optional<bool> autoname;
        std::optional<bool> vflag;

        bool operator==(const Slot&) const = default;
    };

    // The plug-in state bytes of the "PCHK" chunk, as the plug-in's state interface takes
    // them (files written by this product: a "#pgm=" line, a line feed, the preset text).
    std::string pluginState;
    // "VST.magic" of the "PLID" chunk.
    std::optional<std::int32_t> pluginId;

    // Sound information; name, vendor and deviceType are required for writing.
    std::optional<std::string> name, vendor, deviceType, author, comment, UUID, uuid;
    std::vector<std::string> bankChain;
    std::vector<std::vector<std::string>> types; // type, then optionally its sub-type
    std::vector<std::string> modes;

    // Controller pages of eight slots (a page read from a file may hold fewer).
    std::vector<std::vector<Slot>> pages;

    bool operator==(const NKS_Preset&) const = default;
};
