/*
 * Reads and writes the preferences text file of a product. On the way in, load picks the file,
 * setPreferencesFromText reads it whole, readPropertyLines breaks it into records and
 * splitPropertyValue hands each preference to the caller's storage. On the way out, store writes
 * the author and a linked list of entries into a replacement file. Both directions hold
 * gPreferencesMutex from start to end, and gLoading tells storages that a load is under way.
 */
#include "ObjectLibrary/AM_Preferences.h"

#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_ReplacingFile.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
constexpr std::int32_t kSupportFolder = 8;
constexpr std::int32_t kCommonDomain = 1;
constexpr std::int32_t kRowName = 16;
constexpr std::int32_t kRowId = 17;
constexpr std::int32_t kRowValue = 18;
constexpr std::int32_t kLineCapacity = 255;

// Not recursive: load holds it while it calls the storage, so a storage that called store from
// setPreference would block on its own thread. Storages check isLoading first, which reads only
// the atomic and needs no lock.
std::mutex gPreferencesMutex;
std::atomic<bool> gLoading{false};

const char* makerOf(const AM_PluginNames* d)
{
    return d ? d->maker.c_str() : "";
}
const char* subNameOf(const AM_PluginNames* d)
{
    return d ? d->subName.c_str() : "";
}
} // namespace

std::FILE* AM_STD::fopenUtf8(const std::filesystem::path& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

namespace AM_Preferences
{

std::optional<std::filesystem::path> buildInstancePath(std::int32_t type, std::int32_t domain,
                                                       const AM_PluginNames* names, std::int32_t createMode)
{
    if (names)
        return findDirectory(type, domain, names->maker.view(), names->product.view(), names->subName.view(),
                             0);
    return findDirectory(type, domain, "", "", "", createMode);
}

bool isLoading()
{
    return gLoading.load();
}

// The fall-back name is tried only when the first file gave no text, being absent, unreadable or
// empty. A first file that was read ends the search even if none of its lines was a usable
// preference.
void load(const AM_PluginNames* description, AM_IPreferencesStorage& storage)
{
    std::lock_guard lock(gPreferencesMutex);
    gLoading.store(true);
    char fileName[512];
    AM_STD::sprint(fileName, kFileNameFormat, makerOf(description), subNameOf(description));
    if (!setPreferencesFromText(fileName, description, storage))
    {
        AM_STD::sprint(fileName, kFallbackFileNameFormat, makerOf(description), subNameOf(description));
        setPreferencesFromText(fileName, description, storage);
    }
    gLoading.store(false);
}

void readPropertyLines(const char* text, AM_IPreferencesStorage& storage)
{
    AM_STD::LineReader reader(text, false);
    char line[kLineCapacity + 1];
    PropertyLine tokens;
    std::int32_t length;
    while ((length = reader.nextLine(line, kLineCapacity)) != 0)
    {
        std::int32_t position = 0;
        // A line may hold several records; tokenize moves position past the one it took, and the
        // next round starts there.
        while (position < length)
        {
            const std::int32_t before = position;
            tokens.reset();
            tokens.tokenize(position, line, length);
            // Without progress the same spot would be tokenized forever, so the rest of the line
            // is dropped.
            if (position <= before) break;
            if (std::strcmp(tokens.token(0), "V_PROPERTY") != 0)
            {
                AM_STD::logPrintf("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"%s\"",
                                  tokens.token(0));
                continue;
            }
            std::int32_t count = 0;
            tokens.getAttribute(kRowId, count);
            // Taken before the next getAttribute call overwrites count; a record without an id
            // gets 0.
            const std::int32_t id = count > 0 ? tokens.integers[0] : 0;
            const char* value = tokens.getAttribute(kRowValue, count);
            const char* name = tokens.getAttribute(kRowName, count);
            if (!value || !name) continue;
            if (std::strcmp(name, "Preference") == 0)
                splitPropertyValue(id, value, storage);
            else if (std::strcmp(name, "Author") == 0)
                storage.setAuthor(value);
        }
    }
}

bool setPreferencesFromText(const char* fileName, const AM_PluginNames* description,
                            AM_IPreferencesStorage& storage)
{
    const auto folder = buildInstancePath(kSupportFolder, kCommonDomain, description, 0);
    if (!folder) return false;
    const std::filesystem::path path = *folder / std::filesystem::path(fileName);

    std::error_code ec;
    // A missing file is an ordinary case and returns without a log line. symlink_status looks at
    // the link itself, so a link whose target is gone still counts as present and goes on to the
    // read.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return false;
    std::string text, reason;
    if (!AM_RegularFile::read(path, AM_RegularFile::kSettingsBound, text, reason))
    {
        logFormatted("ERROR: Can't open preferences file '{}': {}", path, reason);
        return false;
    }
    if (text.empty())
    {
        logFormatted("Can't determine size of file '{}': {}", path, "the file is empty");
        return false;
    }
    readPropertyLines(text.c_str(), storage);
    return true;
}

// Works on a copy cut to 254 characters, which the zeroed buffer keeps terminated.
// "AudioPrefs:Device:A\:B" gives the parts "AudioPrefs", "Device" and "A\:B", and the section name
// alone selects kKindAudio.
bool splitPropertyValue(std::int32_t id, const char* value, AM_IPreferencesStorage& storage)
{
    char text[256] = {};
    std::strncpy(text, value, 254);
    const char* parts[3] = {text, nullptr, nullptr};
    std::int32_t partCount = 1;
    // Starts at 1 because each test looks at the character before. Colons past the second are
    // still counted, though not stored, so that a value with too many parts is refused below. An
    // empty last part, as in "a:b:", still counts as the third.
    for (std::size_t i = 1; text[i] != 0; ++i)
    {
        if (text[i] != ':' || text[i - 1] == '\\') continue;
        text[i] = 0;
        if (partCount < 3) parts[partCount] = text + i + 1;
        ++partCount;
    }
    if (partCount != 3)
    {
        AM_STD::logPrintf("Detected strange number of strings for prefs property '%s'", value);
        return false;
    }
    const std::int32_t kind = std::strcmp(parts[0], "AudioPrefs") == 0 ? kKindAudio : kKindPlain;
    // Write is off: the value has just come from the file, and storing it here would need the
    // mutex that load holds.
    storage.setPreference(parts[0], parts[1], parts[2], id, kind, false);
    return true;
}

void store(const char* fileName, const AM_PreferenceEntry* storedList, const AM_PluginNames* description,
           const char* author)
{
    std::lock_guard lock(gPreferencesMutex);
    const auto folder = buildInstancePath(kSupportFolder, kCommonDomain, description, 0);
    if (!folder)
    {
        AM_STD::logPrintf("Can't store UI Preferences");
        return;
    }
    // The new contents go beside the old file and replace it only once complete.
    AM_ReplacingFile file(*folder / std::filesystem::path(fileName));
    if (!file.isOpen())
    {
        AM_STD::logPrintf("Can't store UI Preferences");
        return;
    }
    // Holds the longest line: an author line takes at most 39 + 127 + 2 = 168 characters, and a
    // preference line with three 31-character fields and an 11-character id takes 150.
    char line[256];
    char authorText[128] = {};
    std::strncpy(authorText, author ? author : "", sizeof(authorText) - 1);
    std::int32_t n = AM_STD::sprint(line, "V_PROPERTY name='Author' id='0' value='%s'\n", authorText);
    file.write(line, static_cast<std::size_t>(n));
    // An empty list is logged but still written, leaving a file with just the author line.
    if (!storedList) AM_STD::logPrintf("myPrefRec == NULL");
    for (const AM_PreferenceEntry* e = storedList; e; e = e->next)
    {
        n = AM_STD::sprint(line, "V_PROPERTY name='Preference' id='%d' value='%s:%s:%s'\n", e->id, e->section,
                           e->name, e->value);
        file.write(line, static_cast<std::size_t>(n));
    }
    if (!file.commit()) AM_STD::logPrintf("Can't store UI Preferences");
}

} // namespace AM_Preferences
