/*
 * Keeps live boolean copies of the yes/no preferences in step with the preference table.
 * Registration seeds missing entries with their defaults; each synced value then reads its text,
 * registers as a listener, and later changes either through set, which writes to the table, or
 * through preferenceChanged, which takes in the table's reports. Without a table, a value starts
 * from its default and set changes only the local copy. Values unregister on destruction, so the
 * table must outlive them.
 */
#include "presets/lists/AM_PresetBrowserOptions.h"

#include <cstring>

namespace PresetBrowserPrefs
{

namespace
{
constexpr AM_PreferenceDefinition def(const char* name, const char* defaultValue)
{
    return {kSection, name, defaultValue, 0, 1, 1};
}

const std::array<AM_PreferenceDefinition, kCount> kDefinitions = {
    def("ShowJunk", kOff),
    def("ShowEmptyFolders", kOff),
    def("ShowTagInspector", kOn),
    def("ShowPresetInspector", kOn),
    def("Always Save Into User Folder", kOn),
    def("Generational Save", kOn),
    def("Scan On Startup", kOn),
    def("Profile Preset Scan", kOff),
    def("Slow Preset Scan", kOff),
    def("Consolidate Library", kOff),
    def("Hide Search History Folder", kOff),
    def("Hide Saved Searches Folder", kOff),
    def("Hide Bank Folder", kOff),
    def("Hide Favourites Folder", kOff),
    def("Hide Junk Folder", kOff),
    def("Hide Tags Folder", kOff),
    def("Hide Author Folder", kOff),
    def("Hide Discover Folder", kOff),
    def("Hide Duplicate Names Folder", kOn),
    def("Hide Showcase Folder", kOff),
    def("Factory Content Creation", kOff),
};
} // namespace

const std::array<AM_PreferenceDefinition, kCount>& definitions() { return kDefinitions; }

const AM_PreferenceDefinition& definitionOf(Slot slot)
{
    // The block keeps "Factory Content Creation" before "Hide Showcase Folder"; the
    // registration order has them the other way round.
    if (slot == kFactoryContentCreation) return kDefinitions[20];
    if (slot == kHideShowcaseFolder) return kDefinitions[19];
    // Slots 0 to 18 equal their index in the table, while slot 19 maps to entry 20 and slot 20 to
    // entry 19. A new definition has to be added at matching positions in both lists.
    return kDefinitions[slot];
}

const std::array<const char*, 2>& presetDomains()
{
    static const std::array<const char*, 2> kDomains = {"Local", "User"};
    return kDomains;
}

} // namespace PresetBrowserPrefs

namespace
{
const AM_Name32 kOptionNames[2] = {AM_Name32(PresetBrowserPrefs::kOff), AM_Name32(PresetBrowserPrefs::kOn)};
}

void registerPresetBrowserPreferences(AM_PreferencesView& table, const AM_PluginNames* description)
{
    for (const auto& d : PresetBrowserPrefs::definitions())
    {
        // An entry the table already has keeps its value, so registering again does not reset a
        // user's choice.
        if (!table.getSetupPreferences(d.section, d.name, d.id))
            table.setPreference(d.section, d.name, d.defaultValue, d.id, d.kind, description, true, false);
        table.setPreferenceUIInf(d.section, d.name, d.id, kOptionNames, 2);
    }
}

PreferencesSyncedValue<bool>::PreferencesSyncedValue(const PreferencesOwner& o,
                                                     const AM_PreferenceDefinition& p, Listener l)
    : owner(o), preference(p), listener(std::move(l))
{
    // The listener is not run for this first value; only later changes reach it.
    value = readValue();
    if (owner.table)
        owner.table->registerListenerToPreference(preference.section, preference.name, preference.id, this);
}

PreferencesSyncedValue<bool>::~PreferencesSyncedValue()
{
    if (owner.table)
        owner.table->unregisterListenerToPreference(preference.section, preference.name, preference.id, this);
}

bool PreferencesSyncedValue<bool>::readValue() const
{
    const char* text = preference.defaultValue;
    if (owner.table)
        if (const AM_PreferenceEntry* e =
                owner.table->getSetupPreferences(preference.section, preference.name, preference.id))
            text = e->value;
    // Only the exact text "YES" is true; "NO" and "yes" both read as false.
    return std::strcmp(text, PresetBrowserPrefs::kOn) == 0;
}

void PreferencesSyncedValue<bool>::set(bool v)
{
    if (owner.table)
    {
        // The table's report reaches this value too; setting tells our listener once, below.
        const Listener held = std::move(listener);
        // A moved-from std::function is left unspecified, so it is emptied explicitly.
        // preferenceChanged can then update the value during the write without calling the
        // listener.
        listener = nullptr;
        owner.table->setPreference(preference.section, preference.name,
                                   v ? PresetBrowserPrefs::kOn : PresetBrowserPrefs::kOff, preference.id,
                                   preference.kind, owner.description, true, true);
        listener = held;
    }
    // Needed when no table reports back. The listener runs even if v equals the old value, whereas
    // preferenceChanged stays silent then.
    value = v;
    if (listener) listener(v);
}

void PreferencesSyncedValue<bool>::preferenceChanged(const char* key, const char* text)
{
    if (!key || !text || !refersTo(key)) return;
    const bool v = std::strcmp(text, PresetBrowserPrefs::kOn) == 0;
    if (v == value) return;
    value = v;
    if (listener) listener(v);
}

bool PreferencesSyncedValue<bool>::refersTo(const char* key) const
{
    return key && std::strcmp(key, preference.name) == 0;
}

PresetBrowserOptions::PresetBrowserOptions(const PreferencesOwner& owner, std::function<void(bool)> showJunk)
{
    for (std::size_t i = 0; i < PresetBrowserPrefs::kCount; ++i)
    {
        const auto slot = static_cast<PresetBrowserPrefs::Slot>(i);
        values[i] = std::make_unique<Value>(owner, PresetBrowserPrefs::definitionOf(slot),
                                            slot == PresetBrowserPrefs::kShowJunk ? showJunk : nullptr);
    }
}

PresetBrowserOptions::~PresetBrowserOptions()
{
    // Testing before decrementing lets the unsigned index run from 20 down to 0, so the values
    // unregister in reverse order of their registration.
    for (std::size_t i = values.size(); i-- > 0;)
        values[i].reset();
}
