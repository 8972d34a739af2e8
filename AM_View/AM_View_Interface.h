#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "AM_View/control/AM_Modifiers.h"
#include "DovuvUzuzuzuFrame/AM_EditorDoor.h"
#include "DovuvUzuzuzuFrame/AM_IParameterProvider.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_ValueToString.h"

class AM_ViewMan;
class AM_ViewControl;
class AM_ModMatrixModel;
struct AM_ParameterPort;

// The editor's plug-in interface: its one way to the plug-in instance. The view manager and
// every control talk to it, never to the engine: it answers parameter and module queries, renders value
// texts, keeps the table that connects parameters to the ports of controls, carries a
// change from one control to the others that show the same parameter, and offers the
// editor's services (messages to and from the engine, modulator lists, mod-matrix
// targets, pages, module preset lists).
//
// It is a base: each plug-in format derives its own interface, which supplies what
// depends on the host (the engine, its parameter and module tables, the automatable map,
// delivery of editor changes to the engine and host). The base reaches all of that only
// through its own virtual operations. One interface per open editor, on the editor
// thread; its tables are not locked.
//
// Editor changes: written once here for every format, over the engine's editor door
// (AM_EditorDoor, the queue from the editor to the host). view_setParameter and
// parameterEditGesture post into the door; fetchParameterValue reads back by the door's
// rule; onEditorTick lets the controls follow the engine. A format supplies only its door
// (editorDoor), how it tells its host one message (tellHost) and when the door is drained
// (askToDrain: at once on this thread unless the format's host drains it).
class AM_View_Interface : public AM_IParameterProvider, public iAM_View_Interface
{
public:
    using ValueString = AM_ValueToString::ValueString;
    static constexpr std::int32_t kPortsPerParameter = 16;
    static constexpr std::size_t kMaxMessageName = 32;
    static constexpr std::int32_t kMaxModTargetSlots = 16;
    static constexpr std::uint32_t kNoModUsedMask = 0x8FFFFFFF;

    AM_View_Interface();
    ~AM_View_Interface() override;
    AM_View_Interface(const AM_View_Interface&) = delete;
    AM_View_Interface& operator=(const AM_View_Interface&) = delete;

    // --- the engine's parameter-provider operations -----------------------------------
    const AM_ParamInfo* getParamInfo(std::int32_t position, bool automatable) override;
    std::int32_t getNumParams(bool automatable) override;
    std::int32_t getNumInternalParams() override;
    std::int32_t getNumModuleInfos() override { return getNumModules(); }
    const AM_ModuleTableEntry* findModuleInfo(const char* name) override;
    const AM_ModuleTableEntry* getModuleInfo(std::int32_t id) override;
    bool hasOwnBypassParameter() override { return false; }
    float getParameterValue(std::int32_t position, bool automatable) override;
    // Does nothing: the editor sets values through view_setParameter.
    void setParameterValue(std::int32_t, float, bool) override {}
    ValueString getValueString(std::int32_t position, float value, bool automatable) override;
    ValueString getCurrentValueString(std::int32_t position, bool automatable) override;
    ValueString getValueStringVariant(std::int32_t position, float value, std::int32_t variant,
                                      bool automatable) override;
    ValueString getCurrentValueStringVariant(std::int32_t position, std::int32_t variant,
                                             bool automatable) override;

    // Every parameter position (the engine's internal numbering); 0 without an engine.
    std::int32_t getNumParameters();
    std::int32_t getNumParameters(bool automatable);
    std::int32_t getNumModules() override;
    const AM_ModuleTableEntry* getModuleByName(std::string_view name) override;

    // Display texts. The format arguments go unchanged to the converter or the engine.
    virtual ValueString& getParameterDisplayForValue(ValueString& out, std::int32_t position, float value,
                                                     std::int32_t format);
    virtual ValueString& getParameterDisplay(ValueString& out, std::int32_t position, std::int32_t format);
    virtual ValueString& getParameterDisplayForValueEx(ValueString& out, std::int32_t position, float value,
                                                       std::int32_t format, std::int32_t format2);
    virtual ValueString& getParameterDisplayEx(ValueString& out, std::int32_t position, std::int32_t format,
                                               std::int32_t format2);

    // --- messages ---------------------------------------------------------------------
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override;
    // The longest body (in bytes) one message to that addressee with that subject
    // carries: the engine's message slot also holds the addressee, the subject, their
    // markers and the terminator.
    static std::size_t maxMessageBody(const char* addressee, const char* subject);
    // Delivers the engine's queued messages to the view manager and to editor objects.
    virtual void pollInterCom();
    // Valid only while pollInterCom delivers a message.
    const char* getInterComBody() const { return currentBody; }
    const char* getInterComSubject() const { return currentSubject; }

    virtual void requestResize(float, float) {}
    virtual void viewManClosing() {}
    virtual void unexpectedCall1();
    virtual void unexpectedCall2();

    // Builds the connection table and finds the core parameters the services use. The
    // format interface sets its module table first.
    virtual void attachViewMan(AM_ViewMan* viewMan);
    AM_ViewMan* getViewMan() const { return viewMan; }
    AM_AudioMan* getAudioMan() override { return nullptr; }
    // '/' characters are removed from the text before the long names are compared.
    virtual const AM_ModuleTableEntry* getModuleByLongName(const char* longName);
    // Per-module counts of the parameters whose kind word is in `kinds` (consumed); the total.
    virtual std::int32_t countParametersByKind(std::vector<std::int32_t>& perModule,
                                               std::vector<std::uint32_t>& kinds);

    virtual void setModuleUsed(const char* shortName, bool used);
    virtual void setModuleUsedByLongName(const char* longName, bool used);
    virtual bool isModuleUsed(std::int32_t moduleId);
    virtual bool isModuleUsedByName(const char* shortName);
    // Whether the module does anything: with an engine, whether the engine runs it (its
    // circuit's on/off switch and, for a module gated by modulation, whether one of its
    // sources is in use, as AM_AudioObject::isActive answers it; the switches are read
    // beside the render as the engine's own source usage reads them). Without an engine
    // the module record's active mark answers. False for a module that does not exist.
    virtual bool isModuleActive(std::int32_t moduleId);
    bool isModuleActive(const AM_ModuleTableEntry* module);

    void resendAllParameters() { resendModuleParameters(-1, false); }
    void resendModuleParameters(std::int32_t module, bool recurse) override;
    void republishModuleParameters(std::int32_t module, bool withSubModules) override;
    // The host-facing path of one value (a float, or a complex parameter's data): the
    // format interface hands it to its host under the parameter's host index.
    virtual void publishParameterToHost(std::int32_t hostIndex, std::int32_t position, const void* value)
    {
        (void)hostIndex;
        (void)position;
        (void)value;
    }
    std::int32_t view_setParameter(std::int32_t position, const void* value) override;
    // A change from the engine, the host, another control or a resend.
    virtual std::int32_t extern_setParameter(std::int32_t position, const void* value, bool automatable,
                                             bool show);
    // The modifier word of a click a host may take for itself (its automation menu): the
    // secondary (Super) key, Control and Alt held together.
    static constexpr std::int32_t kHostClickModifiers = AM_Modifier::Secondary | AM_Modifier::Control | AM_Modifier::Alt;
    virtual bool handleHostParameterAction(std::int32_t, std::int32_t) { return false; }
    // The engine's value quantised to the parameter; 0 for complex ones.
    virtual float fetchParameterValue(std::int32_t position, bool automatable);
    void* getParameterValueComplex(std::int32_t position, bool automatable) override;
    // Texts of unit kind Custom; the format interface asks its engine.
    virtual ValueString& getCustomParameterDisplay(ValueString& out, std::int32_t position, float value,
                                                   std::int32_t format);
    virtual ValueString& getCustomParameterDisplayEx(ValueString& out, std::int32_t position, float value,
                                                     std::int32_t format, std::int32_t format2);
    // A gesture on a parameter begins or ends: through the door to the host.
    virtual void parameterEditGesture(std::int32_t position, bool begin);
    virtual void setHoveredParameter(std::int32_t) {}
    // The editor timer: a tick does nothing while this answers false (an adapter pausing
    // its editor), and ends in onEditorTick, where the controls follow the values the
    // engine changed itself (by the door's rule).
    virtual bool isEditorReady() { return true; }
    virtual void onEditorTick();

    // --- editor changes through the door --------------------------------------------------
    // Posts through the door (`post` answers whether the door took it). The editor thread is
    // the door's one producer: from another thread the change is refused with a log line.
    // While the door is full the interface asks for a drain; when none makes room the
    // change goes into the engine all the same and the host is not told (false).
    template <class Post>
    bool throughDoor(std::int32_t id, Post&& post);
    // A state into the engine through the door (the editor's values in flight give way).
    bool loadThroughDoor(const char* bytes, std::int32_t length, std::int32_t flags);
    // As the editor closes: the gestures it left open end for the host, and the engine's
    // values are the ones shown from here.
    void closeEditorDoor();
    // Every message waiting in the door to tellHost, on this thread.
    void drainDoor();
    // Requests for a drain a full door waits for before the change's notice is dropped.
    static constexpr int kDrainRequests = 100;

    // Connects (or with connect false only disconnects) a port; false when the parameter
    // already has 16 ports.
    virtual bool connect(AM_ParameterPort* port, std::int32_t position, bool connect);
    virtual void checkUnconnectedParameters();
    virtual bool isParameterConnected(std::int32_t position);

    virtual std::int32_t beginMetaParameterNames();
    std::int32_t getNumModTargetSlots() const { return modTargetSlotCount; }
    // The position of the module's first parameter; -1 when it has none or is unknown.
    std::int32_t getModuleFirstParameter(std::int32_t module) const
    {
        return moduleFirstParameter && module >= 0 && module < moduleCount ? moduleFirstParameter[module]
                                                                           : -1;
    }
    virtual const char* getNextMetaParameterName();
    virtual void assignModTarget(std::int32_t row, std::int32_t parameter, std::int32_t column);
    virtual std::int32_t getModTarget(std::int32_t row, std::int32_t column);
    virtual void lockParameter(AM_ParamInfo* parameter, bool lock);
    // Value texts of minimum .. maximum and one empty slot after them.
    virtual std::vector<AM_Name32> createValueNameList(const AM_ParamInfo& parameter);
    virtual void createModulatorList();
    const std::vector<AM_Name32>& getModulatorList() const { return modulatorNames; }
    std::int32_t getModulatorCount() const { return modulatorCount; }
    virtual void updateModulatorUsage(bool force, std::int32_t argument);
    virtual bool isModulatorParameter(const AM_ParamInfo* parameter);

    void getPluginInfo(AM_ParaManPluginInfo&) override {}
    virtual void* getParentWindow() { return nullptr; }
    virtual void selectPage(std::int32_t page);
    virtual void nativePresetChanged() {}
    void presentPresetChanged() override;
    // The module state hand-over (getModuleState / setModuleState): the engine and every
    // format's interface share these names, so they keep them.
    std::vector<char>& getStateInfo(std::vector<char>& out, const char* moduleLongName) override;
    void setStateInfo(const char*, std::int32_t, const char*, std::int32_t) override {}
    virtual void clearMidiLearnSelection(std::int32_t value);

    // Module preset lists come from the preset manager, which lives above the editor's
    // libraries: whoever builds the editor hands the interface a factory.
    struct PresetListRequest
    {
        std::string name;
        std::string key;
        std::int32_t kind = 0;
        std::int32_t count = 0;
        // The tuning list's target: the engine parameter its loaded tables go to.
        std::optional<std::int32_t> tuningParameter;
    };
    using PresetListFactory =
        std::function<std::shared_ptr<ModulePresetList>(AM_View_Interface&, const PresetListRequest&)>;
    void setPresetListFactory(PresetListFactory factory) { presetListFactory = std::move(factory); }
    // What the interface reads and asks of a list it keeps, given by the same builder as
    // the factory: the list's current preset name, the preset name stored in the plug-in
    // state, and handing a list the preset to select on its next tick (any thread).
    struct PresetListAccess
    {
        std::function<std::string(ModulePresetList&)> currentPresetName;
        // The current preset's format: its file extension with the leading dot.
        std::function<std::string(ModulePresetList&)> currentPresetExtension;
        std::function<std::string()> storedPresetName;
        std::function<void(ModulePresetList&, const std::string& name, const std::string& extension)>
            selectPending;
        // The engine or the host names the list's current preset (editor thread).
        std::function<void(ModulePresetList&, const std::string& name, const std::string& extension)>
            applyFromEngine;
        // The preset actions of the editor's buttons: step to the next or previous preset,
        // flip the junk or tag-inspector option, hide the empty folders.
        std::function<void(ModulePresetList&)> loadNextPreset;
        std::function<void(ModulePresetList&)> loadPreviousPreset;
        std::function<void(ModulePresetList&)> toggleShowJunk;
        std::function<void(ModulePresetList&)> hideEmptyFolders;
        std::function<void(ModulePresetList&)> toggleTagInspector;
        // The list's root folder, and whether its library is ready (none scans or installs).
        std::function<PresetFolder*(ModulePresetList&)> rootFolder;
        std::function<bool(ModulePresetList&)> libraryReady;
    };
    const PresetListAccess& getPresetListAccess() const { return presetListAccess; }
    void setPresetListAccess(PresetListAccess access) { presetListAccess = std::move(access); }
    virtual ModulePresetList* createModulePresetList(const PresetListRequest& request);
    // "Tuning" when that list exists or can be made, else "not applicable".
    virtual std::string getTuningPresetListName(const AM_ParamInfo& tuningParameter);
    ModulePresetList* findModulePresetList(const char* name) override;
    // The current preset name of the kept list of that name; empty without one.
    std::string getCurrentPresetName(const char* listName);
    // A program name split for a list: the extension is the part from the last dot on, when
    // at least shortestExtension characters follow that dot; otherwise the whole text is the
    // name. Texts of at most four characters give no name.
    struct ProgramName
    {
        std::string name;
        std::string extension;
    };
    static ProgramName splitProgramName(const std::string& text, std::size_t shortestExtension);
    // Hands the "Presets" list the program name the engine holds (PCore's PFile), split as
    // above, to show from its next tick on: after the host restored a state the editor shows
    // the restored preset. Any thread: only the list's own small lock is taken, never the
    // audio thread's. Returns false when PFile or the list is missing.
    bool reportProgramName(std::size_t shortestExtension);
    static constexpr std::size_t kAnyExtension = 0;        // a dot ends the name, whatever follows
    static constexpr std::size_t kFileExtensionOnly = 3;   // only three characters or more after the dot
    const char* getPresetExtension() override { return presetExtension.c_str(); }
    virtual void setSelectedModule(const char* longName, void* object);
    std::int32_t getSelectedModuleId() const { return selectedModuleId; }
    const std::string& getSelectedModuleName() const { return selectedModuleName; }
    std::vector<char>& getFxpProgram(std::vector<char>& out) override { return out; }
    virtual std::vector<char>& createJukeboxPatch(std::vector<char>& out);
    void setPresetFormat(std::int32_t format) override { presetFormat = format; }
    std::int32_t getPresetFormat() override { return presetFormat; }
    virtual void resetModulePresetLists();
    // The current-file notification: the file index the editor shows in a list of a preset
    // domain (the editor tells "Presets", "main", kind 0 when it opens). The interface keeps
    // the latest of each list; a format interface may pass it on.
    virtual void setCurrentFile(const char* domain, const char* list, std::int32_t kind, std::int32_t index);
    // The index last told for the domain's list, or none.
    std::optional<std::int32_t> getCurrentFile(const char* domain, const char* list) const;
    virtual void setExternalPresetName(const char*) {}
    void getProcessDescription(AM_ProcessDescription&) override {}

    // --- called directly by controls, menus and panes ---------------------------------
    const AM_ParamInfo* findParameterInModule(std::int32_t module, const char* name) override;
    const AM_ParamInfo* findParameter(const char* moduleName, const char* name) override;
    // The parameter position of an id (automatable: a host index), or a negative value.
    std::int32_t getParameterIdSafe(std::int32_t id, bool automatable);
    void setParameterString(const AM_ParamInfo& parameter, const char* text) override;
    // The (control, port) pairs connected to the parameter, in table order.
    std::vector<std::pair<AM_ViewControl*, AM_ParameterPort*>> getConnectedControls(std::int32_t id,
                                                                                    bool automatable);
    void setInstanceFlag(bool on) override;
    AM_ModMatrixModel& getModMatrixModel();

    std::int32_t getMetaParameterCount() const { return metaParameterCount; }
    const std::vector<std::int32_t>& getSelectorParameters() const { return selectorParameters; }
    std::int32_t getLedParameter() const { return ledParameter; }
    std::int32_t getPageParameter() const { return pageParameter; }

protected:
    // The format interface hands over its module table; the interface keeps a copy.
    void setModuleTable(const AM_ModuleTableEntry* table, std::int32_t count);
    // The same from the engine's own module records, in its order; missing records are
    // left out.
    void copyModuleTable(AM_IParameterProvider& engine);
    // Whether the record's module has the used flag.
    static constexpr std::int32_t kModuleUsedFlag = 0x100;
    void setPresetExtension(std::string extension) { presetExtension = std::move(extension); }
    // The kind of the kept module preset list of that name; -1 without one.
    std::int32_t getKeptListKind(const char* name) const;
    // For the state calls of a module preset list (kind 2) of that name: selects its
    // module through PCore's "SelMod", so that the engine's state holds that module alone,
    // and sets it back to 0. Other names select nothing (false).
    bool selectModuleForState(const char* moduleLongName);
    void deselectModuleForState(const char* moduleLongName);
    // The list access the editor's builder handed over; each does nothing when missing.
    void applyPresetFromEngine(ModulePresetList& list, const std::string& name, const std::string& extension);
    void selectPendingPreset(ModulePresetList& list, const std::string& name, const std::string& extension);
    // --- what a format supplies for the door ----------------------------------------------
    // The engine's editor door; null without an engine in this process.
    virtual AM_EditorDoor* editorDoor() { return nullptr; }
    // Tells the host one message the door hands on (or, without a door, one change). Must
    // not block.
    virtual void tellHost(const AM_EditorMessage&) noexcept {}
    // After each post: the door is drained at once, on this thread. A format whose host
    // drains the door asks it to instead.
    virtual void askToDrain() { drainDoor(); }
    // No drain made room for a change: its notice is lost.
    virtual void drainRefused();
    // Whether this is the door's producer thread: by default the one that made the interface.
    virtual bool onEditorThread() const;
    // Whether the controls follow the engine on the tick: by default while a view manager is
    // attached.
    virtual bool followsEngine() { return viewMan != nullptr; }
    // Without a door: whether changes go to the host directly (tellHost), and a data block's
    // road. A format that answers false shows an edit in the editor only.
    virtual bool tellsWithoutDoor() const { return false; }
    virtual void blockWithoutDoor(const AM_ParamInfo&, const void*) {}

    // Page selection for a change of the page parameter: when pages are on (no "PagesOn" or its
    // value is 1) the view manager selects "#page<n>". A format interface whose own
    // extern_setParameter may stay silent (a closed view) calls it for editor changes; the
    // following base view_setParameter then does not select the page a second time.
    // Returns whether a page was selected.
    bool selectPageForParameter(std::int32_t position, const void* value);

    AM_ViewMan* viewMan = nullptr;
    std::int32_t automatableCount = 0;
    const std::int32_t* automatableMap = nullptr; // host index -> position; owned by the subclass

private:
    // The change's way into the engine and to the host, before the controls show it.
    void sendEdit(const AM_ParamInfo& info, const void* value);
    // The controls that show the parameter take the editor's change.
    std::int32_t showEdit(std::int32_t position, const void* value);
    // Logs and answers false off the door's producer thread.
    bool refusedOffEditorThread(std::int32_t id) const;

    std::thread::id editorThread = std::this_thread::get_id();

    // Sets or clears the used flag of a module and, when it changes, of its members.
    void markModuleUsed(const AM_ModuleTableEntry* module, bool used);

    struct KeptList
    {
        std::string name;
        std::int32_t kind = 0;
        std::shared_ptr<ModulePresetList> list;
    };

    std::int32_t corePosition(const char* name);
    void setSelectedModule(const AM_ParamInfo& select, float id);
    void setCoreValue(const char* name, float value);
    void dispatchMessage(const char* text);
    void freeTables();

    AM_ParameterPort** connectionTable = nullptr;
    std::int32_t connectionCount = 0; // parameters covered by the table
    std::vector<KeptList> modulePresetLists;
    std::int32_t moduleCount = 0;
    AM_ModuleTableEntry* modules = nullptr;
    std::int32_t* moduleFirstParameter = nullptr;
    std::vector<std::int32_t> moduleUsed; // per module id: the used flag
    std::int32_t selectedModuleId = -1;
    std::string selectedModuleName;
    void* selectedModuleObject = nullptr;
    std::int32_t presetFormat = 1;
    std::string presetExtension = "kpz";
    std::map<std::pair<std::string, std::string>, std::int32_t> currentFiles;
    std::int32_t metaParameterCount = 0;
    std::int32_t modTargetSlotCount = 0;
    std::int32_t metaCursor = 0;
    std::int32_t modulatorCount = 0;
    std::vector<AM_Name32> modulatorNames;
    std::int32_t modUsedParameter1 = -1;
    std::int32_t modUsedParameter2 = -1;
    std::uint32_t lastModUsed1 = kNoModUsedMask;
    std::uint32_t lastModUsed2 = kNoModUsedMask;
    std::int32_t ledParameter = -1;
    std::int32_t pageParameter = -1;
    std::int32_t pagesOnParameter = -1;
    bool pageSelectedForEdit = false; // set by selectPageForParameter, taken by the next extern change
    bool selectPageNow(std::int32_t position, const void* value);
    const char* currentSubject = nullptr;
    const char* currentBody = nullptr;
    std::unique_ptr<AM_ModMatrixModel> modMatrixModel;
    std::vector<std::int32_t> selectorParameters;
    std::int32_t unconnectedCountdown = 200;
    PresetListFactory presetListFactory;
    PresetListAccess presetListAccess;
};

template <class Post>
bool AM_View_Interface::throughDoor(std::int32_t id, Post&& post)
{
    AM_EditorDoor* door = editorDoor();
    if (!door || refusedOffEditorThread(id)) return false;
    // Room first: a post puts its change into the engine, which must happen once.
    for (int requests = 0; !door->hasRoom(); ++requests)
    {
        if (requests == kDrainRequests)
        {
            drainRefused();
            post();
            return false;
        }
        askToDrain();
    }
    const bool posted = post();
    askToDrain();
    return posted;
}
