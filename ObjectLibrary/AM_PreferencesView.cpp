/*
 * Keeps one preference table per product for the whole process, in a fixed registry that instance
 * searches and fills. A table holds two linked lists, stored entries that go to the file and
 * transient ones that do not, and it owns a MIDI assignment map. setPreference updates or adds an
 * entry, rewrites the file through AM_Preferences::store when asked, and tells the entry's
 * listeners. destroyKeepingContents parks lists and map in gKept, where the next instance call for
 * that product picks them up. Whatever is left at unload is released by gRegistryEnd.
 */
#include "ObjectLibrary/AM_PreferencesView.h"

#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
AM_PreferencesView* gRegistry[AM_PreferencesView::kMaxViews] = {};
std::int32_t gViewCount = 0;
// One text for the process, not one per table: creating a table empties it, and setPreference
// writes whatever it holds at that moment.
char gAuthor[128] = {};

void deleteList(AM_PreferenceEntry* e);

// What a destroyed table held, waiting for the product's next table.
struct KeptContents
{
    AM_Name32 product;
    AM_PreferenceEntry* stored = nullptr;
    AM_PreferenceEntry* transient = nullptr;
    AM_MIDIAssign* midiAssign = nullptr;
};
std::vector<KeptContents> gKept;

void discard(KeptContents& kept)
{
    deleteList(kept.stored);
    deleteList(kept.transient);
    delete kept.midiAssign;
    kept = {};
}

// The tables outlive every editor of the process, so the library's unload ends them:
// their blocks are released before the allocator's closing report counts what is live.
struct RegistryEnd
{
    RegistryEnd() = default;
    RegistryEnd(const RegistryEnd&) = delete;
    RegistryEnd& operator=(const RegistryEnd&) = delete;
    ~RegistryEnd()
    {
        for (AM_PreferencesView*& slot : gRegistry)
        {
            delete slot;
            slot = nullptr;
        }
        for (KeptContents& kept : gKept)
            discard(kept);
        gKept.clear();
    }
} gRegistryEnd;

// Leaves at most 31 characters and a terminating zero; null gives an empty field. The field is
// cleared before the copy, so text must not point into it.
void copyField(char (&field)[32], const char* text)
{
    std::memset(field, 0, sizeof(field));
    if (text) std::memcpy(field, text, std::min(std::strlen(text), sizeof(field) - 1));
}

bool same(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// Section, name and id must all match. Without the cut, a 40-character name would never equal the
// 31 characters its entry kept, and setPreference would add a new entry on every call.
AM_PreferenceEntry* findIn(AM_PreferenceEntry* list, const char* section, const char* name, std::int32_t id)
{
    // Compared as the entries hold them: cut to their 31 characters.
    char s[32], n[32];
    copyField(s, section);
    copyField(n, name);
    for (AM_PreferenceEntry* e = list; e; e = e->next)
        if (e->id == id && same(e->section, s) && same(e->name, n)) return e;
    return nullptr;
}

void deleteList(AM_PreferenceEntry* e)
{
    while (e)
    {
        AM_PreferenceEntry* next = e->next;
        delete e;
        e = next;
    }
}
} // namespace

AM_PreferenceEntry::~AM_PreferenceEntry()
{
    // The option names come from AM_MemoryRecord::alloc and have to go back to the same allocator,
    // not to delete.
    if (optionNames) AM_MemoryRecord::free(optionNames, "AM_PreferencesView.cpp", __LINE__);
}

AM_PreferencesView::AM_PreferencesView(const char* productName) : productName_(productName ? productName : "")
{
}

AM_PreferencesView::~AM_PreferencesView()
{
    // The matching increment is in instance, not in the constructor, so the count balances only
    // for tables created there.
    --gViewCount;
    AM_STD::logPrintf("AM_PreferencesView::~AM_PreferencesView(), instanceCount after destruction: %d",
                      gViewCount);
    delete midiAssign_;
    deleteList(transient_);
    deleteList(stored_);
    AM_STD::logPrintf(
        "AM_PreferencesView::~AM_PreferencesView(), all preference entries in this instance deleted");
}

// The table takes ownership of the map and deletes the one it replaces; handing in the current map
// again changes nothing.
void AM_PreferencesView::setMidiAssign(AM_MIDIAssign* map)
{
    if (map != midiAssign_) delete midiAssign_;
    midiAssign_ = map;
}

AM_PreferenceEntry* AM_PreferencesView::getSetupPreferences(const char* section, const char* name,
                                                            std::int32_t id)
{
    if (!stored_) AM_STD::logPrintf("AM_PreferencesView::getSetupPreferences: NO PREFS LOADED");
    // The stored list is searched first, so a stored entry hides a transient one with the same
    // key.
    if (AM_PreferenceEntry* e = findIn(stored_, section, name, id)) return e;
    return findIn(transient_, section, name, id);
}

void AM_PreferencesView::setPreference(const char* section, const char* name, const char* value,
                                       std::int32_t id, std::int32_t kind, const AM_PluginNames* description,
                                       bool write, bool notify)
{
    // For a known entry just the value changes: the kind argument is ignored and the entry stays
    // in the list it was created in.
    if (AM_PreferenceEntry* e = getSetupPreferences(section, name, id))
    {
        copyField(e->value, value);
        // A load in progress holds the file mutex that store would lock, so writing from inside it
        // would block for good.
        if (write && !AM_Preferences::isLoading()) storePreferences(description, gAuthor);
        if (notify)
        {
            // A listener may unregister itself while it is told.
            const std::vector<AM_View_IPreferenceListener*> listeners = e->listeners;
            // Walks the copy, so a listener that another one unregisters during this round is
            // still called and has to be alive until the round ends.
            for (AM_View_IPreferenceListener* l : listeners)
                l->preferenceChanged(e->name, e->value);
        }
        return;
    }

    auto* e = new AM_PreferenceEntry();
    // Kinds 0, 1 and 3 go to the list that is written to the file; kind 2, for example, lives only
    // in memory.
    const bool stored = kind == 0 || kind == 1 || kind == 3;
    // A reference to the head pointer itself, so assigning to it below puts the new entry at the
    // front of the chosen list.
    AM_PreferenceEntry*& list = stored ? stored_ : transient_;
    e->next = list;
    list = e;
    copyField(e->section, section);
    copyField(e->name, name);
    copyField(e->value, value);
    e->id = id;
    e->kind = kind;
    if (write && !AM_Preferences::isLoading()) storePreferences(description, gAuthor);
}

// Writes under the first name that load tries. Preferences that came from the fall-back file are
// therefore read from this one next time.
void AM_PreferencesView::storePreferences(const AM_PluginNames* description, const char* author)
{
    char fileName[512];
    AM_STD::sprint(fileName, AM_Preferences::kFileNameFormat, description ? description->maker.c_str() : "",
                   description ? description->subName.c_str() : "");
    AM_Preferences::store(fileName, stored_, description, author);
}

// The preference must already exist, as none is created here. A listener is held once per entry
// however often it registers, and the table does not own it.
void AM_PreferencesView::registerListenerToPreference(const char* section, const char* name, std::int32_t id,
                                                      AM_View_IPreferenceListener* listener)
{
    AM_PreferenceEntry* e = getSetupPreferences(section, name, id);
    if (!e || !listener)
    {
        AM_STD::logPrintf("AM_PreferencesView::registerListenerToPreference: why are you passing NULLs?");
        return;
    }
    if (std::find(e->listeners.begin(), e->listeners.end(), listener) == e->listeners.end())
        e->listeners.push_back(listener);
}

void AM_PreferencesView::unregisterListenerToPreference(const char* section, const char* name,
                                                        std::int32_t id,
                                                        AM_View_IPreferenceListener* listener)
{
    AM_PreferenceEntry* e = getSetupPreferences(section, name, id);
    if (!e || !listener)
    {
        AM_STD::logPrintf("AM_PreferencesView::unregisterListenerToPreference: why are you passing NULLs?");
        return;
    }
    const auto it = std::find(e->listeners.begin(), e->listeners.end(), listener);
    if (it != e->listeners.end()) e->listeners.erase(it);
}

// Replaces the entry's menu with a private copy, so the caller's array may go away afterwards.
// Null names or a count of zero or less remove the menu.
void AM_PreferencesView::setPreferenceUIInf(const char* section, const char* name, std::int32_t id,
                                            const AM_Name32* optionNames, std::int32_t optionCount)
{
    AM_PreferenceEntry* e = getSetupPreferences(section, name, id);
    if (!e)
    {
        if (name)
            AM_STD::logPrintf("AM_PreferencesView::setPreferenceUIInf: can't set description because "
                              "preference is null: %s",
                              name);
        else
            AM_STD::logPrintf(
                "AM_PreferencesView::setPreferenceUIInf: can't set description because preference is null");
        return;
    }
    if (e->optionNames) AM_MemoryRecord::free(e->optionNames, "AM_PreferencesView.cpp", __LINE__);
    e->optionNames = nullptr;
    const std::int32_t count = optionNames ? std::max(optionCount, 0) : 0;
    if (count > 0)
    {
        e->optionNames = static_cast<AM_Name32*>(AM_MemoryRecord::alloc(
            sizeof(AM_Name32) * static_cast<std::uint64_t>(count), "AM_PreferencesView.cpp", __LINE__));
        if (e->optionNames)
            std::memcpy(static_cast<void*>(e->optionNames), optionNames,
                        sizeof(AM_Name32) * static_cast<std::size_t>(count));
    }
    // Follows the allocation, not the request: if that failed, the count is 0 and no reader walks
    // a null array.
    e->optionCount = e->optionNames ? count : 0;
    e->optionDisplay = 2;
}

AM_PreferencesView* AM_PreferencesView::instance(const char* productName)
{
    // Cut to 31 characters like productName_, so long names still find their table; two products
    // that differ only after that share one.
    const AM_Name32 key(productName ? productName : "");
    for (AM_PreferencesView* v : gRegistry)
        if (v && v->productName_ == key)
        {
            AM_STD::logPrintf("found existing AM_PreferencesView");
            return v;
        }
    for (AM_PreferencesView*& slot : gRegistry)
    {
        if (slot) continue;
        auto* view = new AM_PreferencesView(key.c_str());
        ++gViewCount;
        const auto kept = std::find_if(gKept.begin(), gKept.end(),
                                       [&key](const KeptContents& k) { return k.product == key; });
        if (kept != gKept.end())
        {
            // The table now owns these pointers, and erasing the record just forgets them.
            // Clearing it with discard here would free lists in use.
            view->stored_ = kept->stored;
            view->transient_ = kept->transient;
            view->midiAssign_ = kept->midiAssign;
            gKept.erase(kept);
        }
        AM_STD::logPrintf("new instance of AM_PreferencesView created for %s # %d, %d", key.c_str(),
                          gViewCount,
                          static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(view) & 0x7FFFFFFF));
        gAuthor[0] = 0;
        slot = view;
        return view;
    }
    AM_STD::logPrintf("ERROR more than %d %s AM_PreferencesView instances!", kMaxViews, key.c_str());
    // Null when all kMaxViews slots are taken, so callers have to check the result.
    return nullptr;
}

void AM_PreferencesView::destroy(AM_PreferencesView* view)
{
    for (AM_PreferencesView*& slot : gRegistry)
    {
        // Free slots are null, so a null view would match one of them without the second test. A
        // pointer that is not registered is left alone.
        if (slot != view || !view) continue;
        AM_STD::logPrintf("AM_PreferencesView::destroy instance destroyed");
        delete view;
        slot = nullptr;
        return;
    }
}

void AM_PreferencesView::destroyKeepingContents(AM_PreferencesView* view)
{
    // The registry is checked before view is touched, since the pointer may belong to a table that
    // is already destroyed.
    if (!view || std::find(std::begin(gRegistry), std::end(gRegistry), view) == std::end(gRegistry)) return;
    // The editors that listened are gone with the last view manager.
    for (AM_PreferenceEntry* list : {view->stored_, view->transient_})
        for (AM_PreferenceEntry* e = list; e; e = e->next)
            e->listeners.clear();
    // Keeps at most one record per product, which is what lets instance take the first match.
    for (auto it = gKept.begin(); it != gKept.end();)
        if (it->product == view->productName_)
        {
            discard(*it);
            it = gKept.erase(it);
        }
        else
            ++it;
    gKept.push_back({view->productName_, view->stored_, view->transient_, view->midiAssign_});
    // The destructor deletes whatever these still point to, so they are cleared before destroy
    // runs.
    view->stored_ = nullptr;
    view->transient_ = nullptr;
    view->midiAssign_ = nullptr;
    destroy(view);
}

std::int32_t AM_PreferencesView::viewCount()
{
    return gViewCount;
}

void AM_PreferencesView::setAuthorText(const char* text)
{
    std::memset(gAuthor, 0, sizeof(gAuthor));
    // At most 127 characters, the same limit that AM_Preferences::store applies to the author
    // line.
    if (text) std::memcpy(gAuthor, text, std::min(std::strlen(text), sizeof(gAuthor) - 1));
}

const char* AM_PreferencesView::authorText()
{
    return gAuthor;
}

AM_ViewInstanceRecord::AM_ViewInstanceRecord(const char* name) : productName(name ? name : "")
{
    // Finds or creates the product's table; view is null when the registry is full.
    view = AM_PreferencesView::instance(productName.c_str());
    next = nullptr;
    useCount = 0;
}
