// The view manager's folders, shared preferences, MIDI assignments, back panel and text
// input.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/control/AM_LayoutClient.h"
#include "AM_View/modulation/AM_ModulationColours.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_MidiAssignProvider.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "ObjectLibrary/AM_DialogEntries.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The products' records, shared by every editor of the process.
AM_ViewInstanceRecord*& instanceRecords()
{
    // Handed out by reference, so the same accessor reads the head of the list and replaces it.
    // getInstanceRecord appends to the list and releaseInstanceRecords empties it.
    static AM_ViewInstanceRecord* first = nullptr;
    return first;
}

// The field may fill its array without a closing zero, so the search for the end stops at the
// array size: 8 bytes with no zero among them give 8 characters.
std::string nameOf(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }
} // namespace

// Frees the whole list, so a record pointer got earlier from getInstanceRecord must not be used
// afterwards.
void AM_ViewMan::releaseInstanceRecords()
{
    // The last view manager of the process went: every product's record goes with its
    // preference view. What the view held is kept aside: an editor opened later in the
    // process finds in its product's new view what only lived in memory (the pages it
    // showed, the in-memory entries) and the stored entries, even where no file kept them.
    AM_ViewInstanceRecord* r = instanceRecords();
    // A negative count is taken as zero, so it cannot hide editors open on another record: counts
    // of 2 and -1 add up to 2. The sum is for the log alone; the records are deleted whatever it
    // says.
    std::int32_t open = 0;
    for (const AM_ViewInstanceRecord* c = r; c; c = c->next)
        open += std::max(c->useCount, 0);
    if (open > 0) AM_STD::logPrintf("ALERT! deleteInstanceRecords() with %d instances left", open);
    // The head is cleared before the walk, so code that asks for the list while a view is being
    // destroyed finds it empty and not half deleted.
    instanceRecords() = nullptr;
    while (r)
    {
        AM_ViewInstanceRecord* next = r->next;
        AM_STD::logPrintf("~AM_ViewInstanceRecord for %s", r->productName.c_str());
        if (r->view) AM_PreferencesView::destroyKeepingContents(r->view);
        delete r;
        r = next;
    }
}

// --- folders ----------------------------------------------------------------------------

void AM_ViewMan::setPath(std::int32_t index, const std::wstring& path)
{
    // An index outside the table is ignored. An empty path is stored as given, but getPath then
    // answers as if none had been set.
    if (index >= 0 && index < kNumFolders) folders[index] = path;
}

void AM_ViewMan::clearPath(std::int32_t index)
{
    if (index >= 0 && index < kNumFolders) folders[index].reset();
}

std::optional<std::wstring> AM_ViewMan::getPath(std::int32_t index) const
{
    // The order of the tests matters: the array may be indexed once the range is checked, and the
    // optional read once it is known to hold a value.
    if (index < 0 || index >= kNumFolders || !folders[index] || folders[index]->empty()) return std::nullopt;
    return folders[index];
}

// --- small state ------------------------------------------------------------------------

AM_ViewControl* AM_ViewMan::getBackPanel()
{
    if (!rootControl) return nullptr;
    // Asking for the panel also shows it, on all layers. Code that needs to know whether the pane
    // exists, or to hide it, has to find it by name as addBackPanelIfMissing does.
    auto* panel = dynamic_cast<AM_ViewControl*>(rootControl->findByName("*mpm* Back Panel"));
    if (panel) panel->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    return panel;
}

void AM_ViewMan::noteRecent(const void* parameter)
{
    // The array is a ring: once it is full, a new pointer takes the place of the oldest. The
    // pointers are not owned here.
    recentPointers[recentCount % kRecentPointers] = parameter;
    ++recentCount;
}

const void* AM_ViewMan::getRecent(std::int32_t age) const
{
    // Age 0 is the latest entry. With a ring of 8 and 10 writes done, the last went to slot 1, and
    // (10 + 8 - 1 - 0) % 8 gives 1; age 2 gives slot 7. Adding the ring size first keeps the sum
    // from falling below zero while few entries are written.
    if (age < 0 || age >= kRecentPointers) return nullptr;
    // The entry written `age` writes before the last one.
    const std::uint32_t slot = (recentCount + kRecentPointers - 1 - static_cast<std::uint32_t>(age)) % kRecentPointers;
    return recentPointers[slot];
}

// --- preferences ------------------------------------------------------------------------

AM_ViewInstanceRecord* AM_ViewMan::getInstanceRecord()
{
    const std::string key = nameOf(pluginDescription.pluginName, sizeof pluginDescription.pluginName);
    // The walk holds the address of the link and not the record, so an empty list and the end of a
    // longer one are handled alike: the new record is stored wherever the null link was found.
    AM_ViewInstanceRecord** link = &instanceRecords();
    for (; *link; link = &(*link)->next)
        if (key == (*link)->productName.c_str()) return *link;
    *link = new AM_ViewInstanceRecord(key.c_str());
    return *link;
}

AM_PreferencesView* AM_ViewMan::getSharedPreferenceView()
{
    // A table handed in by the editor's builder takes the place of the product's record.
    if (preferenceTable) return preferenceTable;
    // The first request for a product creates its record, so even reading a preference may
    // lengthen the list.
    AM_ViewInstanceRecord* record = getInstanceRecord();
    return record ? record->view : nullptr;
}

void AM_ViewMan::loadPreferences()
{
    const AM_PluginNames names = pluginDescription.toPluginNames();
    // Both file names are tried in turn, with no stop after the first. The view manager passes
    // itself along to take part in the reading.
    for (const char* format : {AM_Preferences::kFileNameFormat, AM_Preferences::kFallbackFileNameFormat})
    {
        char fileName[256];
        std::snprintf(fileName, sizeof fileName, format, names.maker.c_str(), names.subName.c_str());
        AM_Preferences::setPreferencesFromText(fileName, &names, *this);
    }
}

void AM_ViewMan::tellCurrentPresetFile()
{
    if (!viewInterface) return;
    const AM_ParamInfo* file = viewInterface->findParameter("PCore", "GFile");
    if (!file) return;
    // The file number is kept as a float parameter; the cast below drops any fraction, so 7.0
    // selects file 7.
    const float value = viewInterface->getParameterValue(file->ParamID, false);
    viewInterface->setCurrentFile("Presets", "main", 0, static_cast<std::int32_t>(value));
}

void AM_ViewMan::storePreference(const char* section, const char* name, const char* value, std::int32_t id,
                                 std::int32_t kind, bool write, bool notify)
{
    AM_PreferencesView* view = getSharedPreferenceView();
    if (!view)
    {
        AM_STD::logPrintf("no Inst rec to provide for prefs");
        return;
    }
    // Built for this call: the view gets a pointer to a local that is good until setPreference
    // returns.
    const AM_PluginNames names = pluginDescription.toPluginNames();
    // While preferences are being loaded the write is held back, since storing what was just read
    // would otherwise rewrite the file during its own loading.
    view->setPreference(section, name, value, id, kind, &names, write && !AM_Preferences::isLoading(), notify);
}

std::optional<std::string> AM_ViewMan::getPreference(const char* section, const char* name, std::int32_t id)
{
    AM_PreferencesView* view = getSharedPreferenceView();
    if (!view)
    {
        AM_STD::logPrintf("no Inst rec to provide for prefs");
        return std::nullopt;
    }
    const AM_PreferenceEntry* entry = view->getSetupPreferences(section, name, id);
    if (!entry) return std::nullopt;
    // The text is copied out of the entry's fixed field, so the answer stays good if the entry
    // changes later. An empty optional stands for a missing entry as well as a missing view.
    return nameOf(entry->value, sizeof entry->value);
}

void AM_ViewMan::setAuthor(const char* text)
{
    // Called for its side effect: the product's record is created if it is not there yet. The
    // author text then goes to the view class as a whole, not to this record's view.
    getInstanceRecord();
    AM_PreferencesView::setAuthorText(text);
}

void AM_ViewMan::registerListenerToPreference(const char* section, const char* name, std::int32_t id,
                                              AM_View_IPreferenceListener* listener)
{
    if (AM_PreferencesView* view = getSharedPreferenceView())
        view->registerListenerToPreference(section, name, id, listener);
}

void AM_ViewMan::unregisterListenerToPreference(const char* section, const char* name, std::int32_t id,
                                                AM_View_IPreferenceListener* listener)
{
    // The view is looked up anew, so a listener has to be removed while the same preference table
    // is in force as when it was registered, and with the same section, name and id.
    if (AM_PreferencesView* view = getSharedPreferenceView())
        view->unregisterListenerToPreference(section, name, id, listener);
}

bool AM_ViewMan::loadMidiAssignFile()
{
    const AM_PluginNames names = pluginDescription.toPluginNames();
    const auto path = getMidiAssignPath(names.maker.c_str(), names.product.c_str(), names.subName.c_str());
    AM_PreferencesView* view = getSharedPreferenceView();
    // Opened just to learn whether the file can be read; readFile below is given the path and not
    // this handle.
    std::FILE* probe = path ? AM_STD::fopenUtf8(*path, "rb") : nullptr;
    if (!probe || !view || !viewInterface)
    {
        // The probe may have opened although the view or the interface is missing, so it is closed
        // on this way out too.
        if (probe) std::fclose(probe);
        AM_STD::logPrintf("ERROR: Can't load MIDI assign file.");
        return false;
    }
    std::fclose(probe);
    // An existing map is kept and handed to readFile. A new one is made after the checks above, so
    // a load that fails there does not leave an empty map behind.
    if (!view->midiAssign()) view->setMidiAssign(new AM_MIDIAssign());
    const auto provider = AM_makeMidiAssignProvider(*viewInterface);
    // A file that opens but holds nothing leaves the map as it was.
    return AM_MIDIAssign::readFile(*path, view->midiAssign(), *provider);
}

const AM_NamedValueList* AM_ViewMan::getStringFromName(const char* group) const
{
    if (!group) return nullptr;
    return AM_NamedValueLists::find(nameOf(pluginDescription.pluginName, sizeof pluginDescription.pluginName), group);
}

// --- text input -------------------------------------------------------------------------

void AM_ViewMan::startTextInput(AM_Object* client, std::int32_t length, char* text, void* data)
{
    // One request is held at a time, and a later start overwrites the fields of the one before.
    // The text and data pointers are kept, not copied, so they must stay valid until
    // abortTextInput clears them.
    ++textInputCount;
    textInputClient = client;
    textInputLength = length;
    textInputText = text;
    textInputData = data;
}

void AM_ViewMan::startTextInputInplace(AM_Object* client, std::int32_t size, char* buffer, void* value)
{
    // One dialog at a time: a second request is dropped until the first is answered or aborted. A
    // size of 1 is the least that can hold the closing zero.
    if (textEntryMode != 0 || !buffer || size <= 0) return;
    if (!dialogService)
    {
        AM_STD::logPrintf("AM_ViewMan::startTextInputInplace: no dialog to edit the text in");
        return;
    }
    // Set after the dialog service is known to exist, so a request that could not be shown does
    // not block later ones.
    textEntryMode = 1;
    AM_ViewDialogService::Values values;
    values.insert(makeTextEntry("Name", std::string(buffer, strnlen(buffer, static_cast<std::size_t>(size)))));
    values.insert(makeSizeEntry("Name", static_cast<std::uint32_t>(size)));
    // The weak pointer guards the view manager alone. The client, buffer and value are captured as
    // plain pointers and must outlive the dialog.
    std::weak_ptr<bool> editorAlive = alive;
    dialogService->showDialog(
        "AM_View.TextInput", values,
        [this, editorAlive, client, size, buffer, value](const std::string& button,
                                                         const AM_ViewDialogService::Values& result)
        {
            // A dialog may outlive the editor that opened it.
            if (editorAlive.expired()) return;
            // Cleared before the result is examined, so an answer without a text still allows the
            // next request.
            textEntryMode = 0;
            const auto text = result.find("NameText");
            if (text == result.end()) return;
            const bool ok = button == "OK";
            if (ok)
            {
                // One byte is kept for the closing zero: with a size of 8, a text of 12 bytes is
                // cut to 7 and the zero goes to index 7.
                const std::size_t n = std::min(text->second.size(), static_cast<std::size_t>(size - 1));
                std::memcpy(buffer, text->second.data(), n);
                buffer[n] = 0;
            }
            // Sent once the buffer is filled, so the client can read the new text straight away.
            // The number is 0 for accepted and 1 for cancelled, in which case the buffer is
            // unchanged.
            if (client) client->receiveMessage(this, kMsg_TextInputDone, ok ? 0 : 1, value);
        });
}

void AM_ViewMan::abortTextInput(bool cancelled)
{
    textEntryMode = 0;
    AM_STD::logPrintf("AM_ViewMan::abortTextInput()");
    // The client is told while the request is still recorded, and the fields are cleared
    // afterwards. A client must therefore not start a new input from within this message.
    if (textInputClient) textInputClient->receiveMessage(this, kMsg_TextInputDone, cancelled ? 1 : 0, textInputData);
    textInputClient = nullptr;
    textInputLength = 0;
    textInputText = nullptr;
    textInputData = nullptr;
    inputBusy = false;
    // An abort can come without a matching start, as the in-place dialog does not count itself, so
    // the count is kept from going below zero.
    if (textInputCount > 0) --textInputCount;
    AM_STD::logPrintf("AM_ViewMan::abortTextInput called");
}

// --- layout clients ----------------------------------------------------------------------------

void AM_ViewMan::addListener(AM_LayoutClient* client)
{
    // A client is held once however often it is added, so one run updates it once.
    if (client && std::find(listeners.begin(), listeners.end(), client) == listeners.end())
        listeners.push_back(client);
}

void AM_ViewMan::removeListener(AM_LayoutClient* client)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), client), listeners.end());
}

void AM_ViewMan::runLayoutClients()
{
    // A client's work may delete controls, and with them other clients: each is looked up
    // again before it is called.
    const std::vector<AM_LayoutClient*> due = listeners;
    // The walk goes over a copy, so a client added during the run waits for the next one, and a
    // removed client is skipped.
    for (AM_LayoutClient* client : due)
        if (std::find(listeners.begin(), listeners.end(), client) != listeners.end()) client->updateLayout();
}

// --- the module clipboard and modulation colours ------------------------------------------

void AM_ViewMan::setClipboard(AM_ViewClipboard* c)
{
    // Sessions already made are switched to the new clipboard; if there are none yet,
    // getModuleClipboard creates them with it.
    clipboard = c;
    if (clipboardSessions) clipboardSessions->setSystemClipboard(c);
}

AM_Clipboard::Clipboard& AM_ViewMan::getModuleClipboard()
{
    if (!clipboardSessions) clipboardSessions = std::make_unique<AM_ClipboardSessions>(clipboard);
    return clipboardSessions->moduleClipboard();
}

std::shared_ptr<AM::Copy::Session> AM_ViewMan::getCopySession()
{
    // Called to make sure the sessions exist, since the next line goes through their pointer.
    getModuleClipboard();
    return clipboardSessions->getCopySession();
}

std::shared_ptr<AM::Paste::Session> AM_ViewMan::getPasteSession()
{
    getModuleClipboard();
    std::shared_ptr<AM::Paste::Session> session = clipboardSessions->getPasteSession();
    // Someone copied since the editor last looked (another program, or our own copy that the
    // clipboard now holds): the module clipboard takes the system's items.
    if (clipboard && (!clipboardSequence || clipboard->sequenceNumber() != *clipboardSequence))
    {
        session->readFromPlatform();
        // Noted after the read, so the next call does not read the same contents again: with 41
        // noted and 42 on the clipboard, this call reads and notes 42, and later calls skip the
        // read until the number moves.
        noteClipboardSequence();
    }
    return session;
}

std::uint64_t AM_ViewMan::noteClipboardSequence()
{
    // Without a clipboard 0 is stored, so the optional holds a value in either case and can be
    // read on the next line.
    clipboardSequence = clipboard ? clipboard->sequenceNumber() : 0;
    return *clipboardSequence;
}

std::vector<std::int32_t> AM_ViewMan::collectClipboardFormats() const
{
    // A query that creates nothing: before the sessions are first needed the list is empty.
    return clipboardSessions ? clipboardSessions->formats() : std::vector<std::int32_t>{};
}

AM_Colour* AM_ViewMan::getModulationColour(std::int32_t parameter, float value, const std::string& prefix)
{
    if (!viewInterface) return nullptr;
    // Made on first use and kept. The callback holds this view manager, so the colours must not
    // outlive it.
    if (!modulationColours)
        modulationColours = std::make_unique<AM_ModulationColours>([this](const char* name) { return findColour(name); });
    AM_View_Interface::ValueString shown;
    // The colour is chosen by the text the interface shows for the value, not by the number: two
    // values with the same text look up the same colour under a prefix.
    viewInterface->getParameterDisplayForValue(shown, parameter, value, 0);
    return modulationColours->lookup(prefix, std::string(shown.text()));
}
