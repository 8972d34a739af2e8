#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ObjectLibrary/AM_PluginNames.h"
#include "ObjectLibrary/AM_PreferenceDefinition.h"
#include "ObjectLibrary/AM_PreferencesView.h"

// The preset browser's yes/no choices, all in the preference section "PresetBrowser".
//
// The definitions are process-wide constants. Each editor registers them with its product's
// preference table once (registerPresetBrowserPreferences); each preset list then holds one
// PreferencesSyncedValue<bool> per definition in a PresetBrowserOptions block. The values
// read the table at construction, write through it when set and listen to it, so a change
// made by another list or editor of the product reaches them at once. Editor thread only.

namespace PresetBrowserPrefs
{
inline constexpr const char* kSection = "PresetBrowser";
inline constexpr const char* kOff = "NO";
inline constexpr const char* kOn = "YES";
inline constexpr std::size_t kCount = 21;

// Positions of the live values in a list's block.
enum Slot : std::size_t
{
    kShowJunk = 0,
    kShowEmptyFolders,
    kShowTagInspector,
    kShowPresetInspector,
    kAlwaysSaveIntoUserFolder,
    kGenerationalSave,
    kScanOnStartup,
    kProfilePresetScan,
    kSlowPresetScan,
    kConsolidateLibrary,
    kHideSearchHistoryFolder,
    kHideSavedSearchesFolder,
    kHideBankFolder,
    kHideFavouritesFolder,
    kHideJunkFolder,
    kHideTagsFolder,
    kHideAuthorFolder,
    kHideDiscoverFolder,
    kHideDuplicateNamesFolder,
    kFactoryContentCreation,
    kHideShowcaseFolder,
};

// In registration order, which differs from the slot order in its last two entries.
const std::array<AM_PreferenceDefinition, kCount>& definitions();
// The definition behind a slot.
const AM_PreferenceDefinition& definitionOf(Slot slot);
// The preset domains, in the order the lists walk them.
const std::array<const char*, 2>& presetDomains();
} // namespace PresetBrowserPrefs

// Registers every definition with the table: a preference the table lacks gets its default
// (written to the preferences file), and each gets the "NO"/"YES" option list.
void registerPresetBrowserPreferences(AM_PreferencesView& table, const AM_PluginNames* description);

// Where preference-synced values read and write: the product's live table, and the names
// whose preferences file a write replaces.
struct PreferencesOwner
{
    AM_PreferencesView* table = nullptr;
    const AM_PluginNames* description = nullptr;
};

template <typename T>
class PreferencesSyncedValue;

template <>
class PreferencesSyncedValue<bool> : public AM_View_IPreferenceListener
{
public:
    using Listener = std::function<void(bool)>;

    PreferencesSyncedValue(const PreferencesOwner& owner, const AM_PreferenceDefinition& preference,
                           Listener listener = {});
    ~PreferencesSyncedValue();
    PreferencesSyncedValue(const PreferencesSyncedValue&) = delete;
    PreferencesSyncedValue& operator=(const PreferencesSyncedValue&) = delete;

    bool get() const { return value; }
    operator bool() const { return value; }
    // Writes through the table (whose report may already run the listener) and then runs
    // the listener once with the value.
    void set(bool v);
    bool readValue() const;

    void preferenceChanged(const char* key, const char* text) override;
    bool refersTo(const char* key) const;

private:
    PreferencesOwner owner;
    const AM_PreferenceDefinition& preference;
    bool value = false;
    Listener listener;
};

class ModulePresetList;

class PresetBrowserOptions
{
public:
    using Value = PreferencesSyncedValue<bool>;

    // showJunkListener is the list's reaction to "ShowJunk" changing; the other values
    // have none (they are read where they are needed).
    PresetBrowserOptions(const PreferencesOwner& owner, std::function<void(bool)> showJunkListener);
    ~PresetBrowserOptions();
    PresetBrowserOptions(const PresetBrowserOptions&) = delete;
    PresetBrowserOptions& operator=(const PresetBrowserOptions&) = delete;

    Value& operator[](PresetBrowserPrefs::Slot slot) { return *values[slot]; }
    const Value& operator[](PresetBrowserPrefs::Slot slot) const { return *values[slot]; }

private:
    std::array<std::unique_ptr<Value>, PresetBrowserPrefs::kCount> values;
};
