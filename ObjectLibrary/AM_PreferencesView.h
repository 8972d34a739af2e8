#pragma once

#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_PluginNames.h"

#include <cstdint>
#include <vector>

class AM_MIDIAssign;

// An editor object that follows a preference (a control, the view manager).
class AM_View_IPreferenceListener
{
public:
    virtual void preferenceChanged(const char* name, const char* value) = 0;

protected:
    ~AM_View_IPreferenceListener() = default;
};

// One live preference of a product's table.
struct AM_PreferenceEntry
{
    char section[32] = {};
    char name[32] = {};
    char value[32] = {};
    std::int32_t id = 0;
    std::int32_t kind = 0;
    AM_PreferenceEntry* next = nullptr;
    std::int32_t optionDisplay = -1; // 2 once the entry has an option list
    std::int32_t optionCount = 0;
    std::vector<AM_View_IPreferenceListener*> listeners; // not owned, registration order
    AM_Name32* optionNames = nullptr;                    // optionCount names, tracked allocation

    AM_PreferenceEntry() = default;
    ~AM_PreferenceEntry();
    AM_PreferenceEntry(const AM_PreferenceEntry&) = delete;
    AM_PreferenceEntry& operator=(const AM_PreferenceEntry&) = delete;
};

// The live preference table of one product, shared by every editor of that product in
// the process. Entries of kinds 0, 1 and 3 are stored and written to the file; all
// other kinds are transient and live only in memory. Used on the editor's main thread
// only; the registry of tables and the author text likewise.
class AM_PreferencesView
{
public:
    static constexpr int kMaxViews = 32;

    ~AM_PreferencesView();
    AM_PreferencesView(const AM_PreferencesView&) = delete;
    AM_PreferencesView& operator=(const AM_PreferencesView&) = delete;

    const char* getName() const { return "Preferences"; }
    const char* productName() const { return productName_.c_str(); }

    // The entry of that id, section and name, stored ones first; null when there is none.
    AM_PreferenceEntry* getSetupPreferences(const char* section, const char* name, std::int32_t id);
    void setPreference(const char* section, const char* name, const char* value, std::int32_t id,
                       std::int32_t kind, const AM_PluginNames* description, bool write, bool notify);
    // Writes the stored entries into the description's preferences file.
    void storePreferences(const AM_PluginNames* description, const char* author);
    void registerListenerToPreference(const char* section, const char* name, std::int32_t id,
                                      AM_View_IPreferenceListener* listener);
    void unregisterListenerToPreference(const char* section, const char* name, std::int32_t id,
                                        AM_View_IPreferenceListener* listener);
    void setPreferenceUIInf(const char* section, const char* name, std::int32_t id,
                            const AM_Name32* optionNames, std::int32_t optionCount);

    // The editor-side MIDI map; created on first use by the assignment views.
    AM_MIDIAssign* midiAssign() const { return midiAssign_; }
    void setMidiAssign(AM_MIDIAssign* map);

    AM_PreferenceEntry* storedList() const { return stored_; }
    AM_PreferenceEntry* transientList() const { return transient_; }

    // The registered table of a product, created in the first empty of the 32 slots;
    // null when all are taken.
    static AM_PreferencesView* instance(const char* productName);
    // Removes a table from the registry and deletes it.
    static void destroy(AM_PreferencesView* view);
    // The same, when the process's last editor has gone: what the table holds (its entries,
    // stored and in-memory, and its MIDI map) is kept aside, without listeners, and the
    // product's next table takes it over, so an editor opened later in the process shows
    // what the last one showed.
    static void destroyKeepingContents(AM_PreferencesView* view);
    static std::int32_t viewCount();

    // The process-wide author text every write uses (at most 127 characters).
    static void setAuthorText(const char* text);
    static const char* authorText();

private:
    explicit AM_PreferencesView(const char* productName);

    AM_Name32 productName_;
    AM_MIDIAssign* midiAssign_ = nullptr;
    AM_PreferenceEntry* stored_ = nullptr;
    AM_PreferenceEntry* transient_ = nullptr;
};

// The view manager's record of a product: constructing it finds or creates the
// product's preference table.
struct AM_ViewInstanceRecord
{
    explicit AM_ViewInstanceRecord(const char* productName);

    AM_Name32 productName;
    std::int32_t useCount = 0;
    AM_ViewInstanceRecord* next = nullptr;
    AM_PreferencesView* view = nullptr; // not owned; null when the registry was full
};
