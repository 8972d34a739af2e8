/*
 * Converts between NKS file images and the plain NKS_Preset, keeping the chunk model inside this
 * file. Reading loads a RIFF into a local NKS_Data through NKS_File and copies it out with
 * toPreset; writing runs the other way through fillData and a RIFF with four prepared chunks.
 * read, readFile, write and writeFile report trouble by throwing. The noexcept functions wrap them
 * and turn exceptions into false plus a message.
 */
#include "AM_Files/NKS_PresetIO.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "AM_Files/AM_RiffFile.h"
#include "AM_Files/NKS_ChunkProperties.h"
#include "AM_Files/NKS_Data.h"
#include "AM_Files/NKS_File.h"

namespace
{
// soundInfoField pairs this table with its own by index, so a new text property has to be added to
// both at the same position.
const SoundInfoChunkProperty* const kSoundInfoTexts[] = {
    &SoundInfoChunkProperty::name,   &SoundInfoChunkProperty::vendor,  &SoundInfoChunkProperty::deviceType,
    &SoundInfoChunkProperty::author, &SoundInfoChunkProperty::comment, &SoundInfoChunkProperty::UUID,
    &SoundInfoChunkProperty::uuid,
};

// Properties are told apart by address, not by content. The result points into preset and is null
// for a property outside the table; callers that loop over kSoundInfoTexts may dereference it
// unchecked.
std::optional<std::string>* soundInfoField(NKS_Preset& preset, const SoundInfoChunkProperty* def)
{
    std::optional<std::string>* const fields[] = {&preset.name,   &preset.vendor,  &preset.deviceType,
                                                  &preset.author, &preset.comment, &preset.UUID,
                                                  &preset.uuid};
    for (std::size_t i = 0; i < std::size(kSoundInfoTexts); ++i)
        if (kSoundInfoTexts[i] == def) return fields[i];
    return nullptr;
}

// Nothing may escape the hooks, not even a failed copy of the message.
void setError(std::string& error, const char* text) noexcept
{
    try
    {
        error = text;
    }
    catch (...)
    {
        // clear needs no memory, so it cannot fail in turn; the caller then sees false with an
        // empty message.
        error.clear();
    }
}

// Values missing from the chunk keep the Slot defaults: the name stays "unassigned" and the
// optionals stay empty, so fromSlot can leave them out again.
NKS_Preset::Slot toSlot(const ParameterAssignmetChunk& chunk)
{
    NKS_Preset::Slot slot;
    if (const auto* v = chunk.findValue(&ParameterAssignmetChunkProperty::id)) slot.id = v->intValue;
    if (const auto* v = chunk.findValue(&ParameterAssignmetChunkProperty::name)) slot.name = v->stringValue;
    if (const auto* v = chunk.findValue(&ParameterAssignmetChunkProperty::section))
        slot.section = v->stringValue;
    if (const auto* v = chunk.findValue(&ParameterAssignmetChunkProperty::autoname))
        slot.autoname = v->boolValue;
    if (const auto* v = chunk.findValue(&ParameterAssignmetChunkProperty::vflag)) slot.vflag = v->boolValue;
    return slot;
}

void fromSlot(const NKS_Preset::Slot& slot, ParameterAssignmetChunk& chunk)
{
    if (slot.id) chunk.setIntValue(&ParameterAssignmetChunkProperty::id, *slot.id);
    // The name is written even when it is the default, unlike the optional values around it.
    chunk.setStringValue(&ParameterAssignmetChunkProperty::name, slot.name);
    if (slot.section) chunk.setStringValue(&ParameterAssignmetChunkProperty::section, *slot.section);
    if (slot.autoname) chunk.setBoolValue(&ParameterAssignmetChunkProperty::autoname, *slot.autoname);
    if (slot.vflag) chunk.setBoolValue(&ParameterAssignmetChunkProperty::vflag, *slot.vflag);
}

NKS_Preset toPreset(const NKS_Data& data)
{
    NKS_Preset preset;
    for (const SoundInfoChunkProperty* def : kSoundInfoTexts)
        if (const auto* v = data.soundInfo.findValue(def)) *soundInfoField(preset, def) = v->stringValue;
    preset.bankChain = data.soundInfo.bankChain;
    preset.types = data.soundInfo.types;
    preset.modes = data.soundInfo.modes;
    for (const auto& page : data.controllerAssignments.pages)
    {
        auto& slots = preset.pages.emplace_back();
        for (const auto& chunk : page)
            slots.push_back(toSlot(chunk));
    }
    if (const auto* v = data.pluginInfo.findValue(&PluginInfoChunkProperty::VST_magic))
        preset.pluginId = v->intValue;
    // Copied by size, so NUL bytes inside the state survive.
    preset.pluginState.assign(reinterpret_cast<const char*>(data.getPluginState()),
                              data.getPluginStateSize());
    return preset;
}

NKS_Preset readRiff(AM_RiffFile& riff, std::int32_t pluginId)
{
    NKS_Data data;
    // Set before load so that an id in the file replaces it; if the file has none, this one
    // remains and ends up in the preset.
    data.pluginInfo.setIntValue(&PluginInfoChunkProperty::VST_magic, pluginId);
    NKS_File file(riff, data);
    file.load();
    return toPreset(data);
}

AM_RiffFile newNKSFile()
{
    AM_RiffFile riff(AM_RiffFile::makeId("NIKS"));
    // One chunk of each id, in the order the file is written in.
    for (const char* id : {"NISI", "NICA", "PLID", "PCHK"})
        riff.addSubChunk({id[0], id[1], id[2], id[3]}, 1);
    return riff;
}

void fillData(const NKS_Preset& preset, NKS_Data& data)
{
    // The const_cast merely lets the lookup written for toPreset serve here; the field is only
    // read.
    for (const SoundInfoChunkProperty* def : kSoundInfoTexts)
        if (const auto& text = *soundInfoField(const_cast<NKS_Preset&>(preset), def))
            data.setSoundInfoString(def, *text);
    data.soundInfo.bankChain = preset.bankChain;
    data.soundInfo.types = preset.types;
    data.soundInfo.modes = preset.modes;
    for (const auto& slots : preset.pages)
    {
        data.controllerAssignments.addPage();
        auto& page = data.controllerAssignments.pages.back();
        // Slots beyond kSlotsPerPage are dropped, and a shorter page stays short instead of being
        // filled up.
        page.resize(std::min<std::size_t>(slots.size(), ControllerAssignmentChunk::kSlotsPerPage));
        for (std::size_t i = 0; i < page.size(); ++i)
        {
            // Starts from a fresh chunk so that nothing addPage put there shows through where the
            // slot has no value.
            page[i] = ParameterAssignmetChunk();
            fromSlot(slots[i], page[i]);
        }
    }
    if (preset.pluginId) data.pluginInfo.setIntValue(&PluginInfoChunkProperty::VST_magic, *preset.pluginId);
    // Must come before the cast below, which would wrap: a state of exactly 4294967296 bytes would
    // be stored with size 0.
    if (preset.pluginState.size() > UINT32_MAX) throw std::length_error("plug-in state larger than 4 GB");
    data.setPluginState(reinterpret_cast<const std::uint8_t*>(preset.pluginState.data()),
                        static_cast<std::uint32_t>(preset.pluginState.size()));
}
} // namespace

namespace NKS_PresetIO
{
NKS_Preset read(const std::uint8_t* bytes, std::size_t size, std::int32_t pluginId)
{
    AM_RiffFile riff = AM_RiffFile::fromBytes(bytes, size);
    return readRiff(riff, pluginId);
}

NKS_Preset readFile(const std::filesystem::path& path, std::int32_t pluginId)
{
    AM_RiffFile riff = AM_RiffFile::open(path);
    return readRiff(riff, pluginId);
}

std::vector<std::uint8_t> write(const NKS_Preset& preset)
{
    NKS_Data data;
    fillData(preset, data);
    AM_RiffFile riff = newNKSFile();
    NKS_File file(riff, data);
    // Fills the prepared chunks of riff from data, so it has to run before the image is taken.
    file.writeChunks();
    return riff.toBytes();
}

void writeFile(const std::filesystem::path& path, const NKS_Preset& preset)
{
    NKS_Data data;
    fillData(preset, data);
    AM_RiffFile riff = newNKSFile();
    NKS_File file(riff, data);
    // An invalid preset throws here, before save touches the path.
    file.writeChunks();
    riff.save(path);
}

bool readPluginState(const std::uint8_t* bytes, std::size_t size, std::int32_t pluginId,
                     std::string& pluginState, std::string& error) noexcept
{
    NKS_Preset preset;
    if (!readPreset(bytes, size, pluginId, preset, error)) return false;
    // Reached only on success; on failure the caller's pluginState keeps its old content.
    pluginState.swap(preset.pluginState);
    return true;
}

bool readPreset(const std::uint8_t* bytes, std::size_t size, std::int32_t pluginId, NKS_Preset& preset,
                std::string& error) noexcept
{
    try
    {
        // The assignment happens after read has returned, so a file that fails to decode leaves
        // preset as it was.
        preset = read(bytes, size, pluginId);
        return true;
    }
    catch (const std::exception& e)
    {
        setError(error, e.what());
    }
    catch (...)
    {
        // Catches what does not derive from std::exception; an exception leaving a noexcept
        // function would end the program.
        setError(error, "unknown error");
    }
    return false;
}

bool writePreset(const NKS_Preset& preset, std::vector<std::uint8_t>& bytes, std::string& error) noexcept
{
    try
    {
        // As in readPreset, the target changes only once the whole image exists.
        bytes = write(preset);
        return true;
    }
    catch (const std::exception& e)
    {
        setError(error, e.what());
    }
    catch (...)
    {
        setError(error, "unknown error");
    }
    return false;
}
} // namespace NKS_PresetIO
