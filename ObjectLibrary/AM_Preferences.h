#pragma once

#include "ObjectLibrary/AM_PluginNames.h"
#include "ObjectLibrary/AM_PropertyLine.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

struct AM_PreferenceEntry;

// The receiver of a loaded preferences file: the engine's audio preferences, the
// editor's preference table and the renderer choice each take what they need of it.
class AM_IPreferencesStorage
{
public:
    // One preference from the file (write off) or from a caller.
    virtual void setPreference(const char* section, const char* name, const char* value, std::int32_t id,
                               std::int32_t kind, bool write) = 0;
    virtual std::optional<std::string> getPreference(const char* section, const char* name,
                                                     std::int32_t id) = 0;
    virtual void setAuthor(const char* text) = 0;

protected:
    ~AM_IPreferencesStorage() = default;
};

// The user's preferences of a product, one small text file per maker and product in
// the support folder, shared by every instance in the process:
//     V_PROPERTY name='Author' id='0' value='<author>'
//     V_PROPERTY name='Preference' id='<id>' value='<section>:<name>:<value>'
// one line per stored entry, newest first, each ended by a line feed. Nothing is
// escaped; a colon inside a value is handed in with a backslash before it, and the
// backslash stays part of the value.
//
// One process-wide mutex serialises every load and write of these files; a write
// replaces the file whole, so a reader in another process never sees half a file.
namespace AM_Preferences
{

// Kinds a preference is loaded with; the editor's table also keeps kinds 1 (stored)
// and 2 and others (transient, never written).
inline constexpr std::int32_t kKindPlain = 0;
inline constexpr std::int32_t kKindAudio = 3;

inline constexpr const char* kFileNameFormat = "com.%s.%s.Preferences.txt";
inline constexpr const char* kFallbackFileNameFormat = "com.%s.%s.UIprefs.txt";

// The folder of a directory type for the description's names (creating it when
// missing), or, without a description, for empty names with the given creation mode.
std::optional<std::filesystem::path> buildInstancePath(std::int32_t type, std::int32_t domain,
                                                       const AM_PluginNames* names, std::int32_t createMode);

// Loads the file of the description (or its fall-back name) into the storage.
void load(const AM_PluginNames* description, AM_IPreferencesStorage& storage);
// True when the named file was found, read and parsed.
bool setPreferencesFromText(const char* fileName, const AM_PluginNames* description,
                            AM_IPreferencesStorage& storage);
// The parsing half of setPreferencesFromText: every V_PROPERTY line of a NUL-terminated
// text goes to the storage.
void readPropertyLines(const char* text, AM_IPreferencesStorage& storage);
// Splits "section:name:value" at colons without a backslash before them; true when
// there were exactly three parts and they were handed on.
bool splitPropertyValue(std::int32_t id, const char* value, AM_IPreferencesStorage& storage);
// Writes the file: the author line, then one line per entry of the list, in list order.
void store(const char* fileName, const AM_PreferenceEntry* storedList, const AM_PluginNames* description,
           const char* author);

// True while a load runs in any thread of the process.
bool isLoading();

} // namespace AM_Preferences

namespace AM_STD
{
// Opens a file by its path with a C mode text such as "rb"; null when it cannot be opened.
std::FILE* fopenUtf8(const std::filesystem::path& path, const char* mode);
} // namespace AM_STD
