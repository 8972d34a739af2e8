#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AM_PreferencesAudio;
class CustomParamTable;

// One preset of the product's MIDI programs folder, loaded once so that a program change
// needs no file access.
struct AM_MidiProgram
{
    std::wstring path;
    char name[64] = {}; // "bank:program file" without a preset extension
    std::int32_t bank = 0;
    std::int32_t program = 0;
    std::vector<std::uint8_t> state; // the parameter manager's snapshot after loading it
};

// The process-wide record of one product in use: how many engines of it live and what
// they share. Touched only on the host's main thread (construction, engage, destruction),
// so unlocked.
struct AM_InstanceRec
{
    std::uint32_t pluginId = 0; // 0 = free
    std::int32_t instanceCount = 0;
    // Built by the first instance; released when the last one goes. The shared pointers
    // carry the deleter of the code that built them.
    std::shared_ptr<CustomParamTable> customParamTable;
    std::vector<std::wstring> bankFolders;
    std::shared_ptr<const std::vector<AM_MidiProgram>> midiPrograms;
    // Points into the preferences registry; kept when the count drops to 0.
    AM_PreferencesAudio* preferences = nullptr;
};

namespace AM_InstanceRecs
{
inline constexpr std::int32_t kMaxRecords = 32;
inline constexpr std::int32_t kMaxPreferences = 32;

AM_InstanceRec* records();
// Counts an instance of `pluginId`: its record gains one, or the first free record is
// taken with count 1. Null (nothing counted) when all records are taken.
AM_InstanceRec* countInstance(std::uint32_t pluginId);
AM_InstanceRec* find(std::uint32_t pluginId);
// One instance leaves; answers the count before the decrement (0 without a record). The
// last instance releases the record's counted data; id and preferences stay.
std::int32_t releaseInstance(std::uint32_t pluginId);

// The registry of shared audio preferences, keyed by plug-in name. Objects live until the
// process ends (or resetForTesting).
AM_PreferencesAudio** preferenceSlots();
// Destroys every registered preferences object; at process exit, and between tests.
void destroyPreferences();
// Empties both tables (tests only).
void resetForTesting();
} // namespace AM_InstanceRecs
