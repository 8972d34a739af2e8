// The editor's own preferences: the records it registers with the product's store, the
// values it derives from them and its answers to their changes.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_UIPreferences.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewSelectSkin.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
constexpr const char* kDefaultSkin = "DefaultSkin";

// Shared by every editor of the process: the theme names offered as the default theme
// and the record that offers them, rebuilt only when the number of themes changes.
struct DefaultSkinState
{
    // The record's values point at this array, so the two live and die together.
    AM_Name32 themeNames[AM_UIPreferences::kMaxThemeNames];
    std::unique_ptr<UIPreferenceRecord> record;
};

DefaultSkinState& defaultSkinState()
{
    // Made at the first call and kept until the process ends, so pointers to the record outlive a
    // single editor.
    static DefaultSkinState state;
    return state;
}

// A null text equals no name, not even an empty one.
bool equals(const AM_Name32& name, const char* text) { return text && name.view() == text; }
} // namespace

void AM_ViewMan::getUIPreferenceRecords(std::vector<const UIPreferenceRecord*>& list)
{
    DefaultSkinState& shared = defaultSkinState();
    // The names are written anew at each call, even if the record is kept; as the record points at
    // the array, it shows them at once.
    std::int32_t found = 0;
    for (const Theme& theme : themes)
    {
        if (found >= AM_UIPreferences::kMaxThemeNames) break;
        // One character shorter than the slot, as the menus show it.
        shared.themeNames[found++].assign(std::string_view(theme.name).substr(0, 30));
    }
    // With fewer than two themes there is nothing to choose, so no record is offered.
    if (found >= 2)
    {
        if (!shared.record || shared.record->count != found)
        {
            auto r = std::make_unique<UIPreferenceRecord>();
            r->section.assign("AllViews");
            r->name.assign(kDefaultSkin);
            r->defaultValue.assign(themes.front().name);
            r->kind = AM_UIPreferences::kEditor;
            r->flag = false;
            r->values = shared.themeNames;
            r->count = found;
            shared.record = std::move(r);
        }
        // The list only borrows the record: a later call that finds another number of themes
        // replaces it and leaves this pointer dangling. Lists should be used at once and not
        // stored.
        list.push_back(shared.record.get());
    }
    // These are pointers to the elements themselves, so the records must outlast the list.
    for (const UIPreferenceRecord& r : AM_UIPreferences::editorRecords())
        list.push_back(&r);
}

bool AM_ViewMan::isPreferenceHandled(const char* name)
{
    if (!name) return false;
    // Apart from audio records, these are the names preferenceChanged reacts to. A name added
    // there must be added here too, or setPreferenceUIInf registers no listener for it.
    for (const char* handled : {"Animations", kDefaultSkin, "Graphics Gamma", "Mouse Wheel Focus", "Update Check"})
        if (std::strcmp(name, handled) == 0) return true;
    std::vector<const UIPreferenceRecord*> records;
    getUIPreferenceRecords(records);
    return std::any_of(records.begin(), records.end(), [name](const UIPreferenceRecord* r)
                       { return r->kind == AM_UIPreferences::kAudio && equals(r->name, name); });
}

void AM_ViewMan::setPreferenceGUIInfo(const char* section, const char* name, std::int32_t id,
                                      const UIPreferenceRecord& record)
{
    AM_PreferencesView* view = getSharedPreferenceView();
    if (!view)
    {
        AM_STD::logPrintf("no Inst rec to provide for prefs");
        return;
    }
    // Asked first so that a missing entry is logged with its full key instead of being passed on.
    if (!view->getSetupPreferences(section, name, id))
    {
        AM_STD::logPrintf("AM_ViewMan::setPreferenceGUIInfo -> no such prederence found: %s %s %d", section ? section : "",
                          name ? name : "", id);
        return;
    }
    view->setPreferenceUIInf(section, name, id, record.values, record.count);
}

std::string AM_ViewMan::firstDefaultSkinValue()
{
    // The theme the editor would open with names the default; the default theme file names it
    // when no theme is chosen; without one the product's own skin script is the default.
    std::wstring path;
    // A non-zero answer means that path belongs to a theme; if no theme in the list has it, the
    // value is empty.
    if (getDefaultSkin(path) != 0)
    {
        for (const Theme& t : themes)
            if (t.path == path) return t.name;
        return {};
    }
    const std::string text = std::filesystem::path(path).string();
    if (text.size() >= 11 && text.starts_with("default.txt")) return text;
    if (std::string name; resolveDefaultSkinName(name)) return name;
    return std::string(getPluginDescription().toPluginNames().subName.c_str()) + ".txt";
}

void AM_ViewMan::setPreferenceUIInf()
{
    AM_PreferencesView* view = getSharedPreferenceView();
    if (!view)
    {
        AM_STD::logPrintf("no Inst rec to provide for prefs");
        return;
    }
    std::vector<const UIPreferenceRecord*> records;
    getUIPreferenceRecords(records);
    // The preset browser's records get their values and defaults here like the others, but
    // getUIPreferenceRecords does not return them.
    for (const UIPreferenceRecord& r : AM_UIPreferences::presetBrowserRecords())
        records.push_back(&r);

    // The order within a round matters: a missing preference is created first, so that the store
    // can hold its list of values and accept a listener for it.
    for (const UIPreferenceRecord* r : records)
    {
        const char* section = r->section.c_str();
        const char* name = r->name.c_str();
        const bool audio = r->kind == AM_UIPreferences::kAudio;
        const bool defaultSkin = equals(r->name, kDefaultSkin);
        if (!getPreference(section, name, r->id))
        {
            // Created quietly and unsaved: the file changes only when the user changes a value.
            if (defaultSkin)
            {
                // The default comes from the theme that would really open, not from the record,
                // whose default is simply the first theme.
                const std::string value = firstDefaultSkinValue();
                setPreference("AllViews", kDefaultSkin, value.c_str(), 0, AM_UIPreferences::kEditor, false);
            }
            else if (audio)
                setPreferenceQuiet(section, name, r->defaultValue.c_str(), r->id, r->kind, false);
            else
                setPreference(section, name, r->defaultValue.c_str(), r->id, r->kind, false);
        }
        // The store logs an entry it does not hold and goes on with the next record.
        view->setPreferenceUIInf(section, name, r->id, r->values, r->count);
        // Only preferences this class answers, and which the store holds, get a listener.
        if ((audio || isPreferenceHandled(name)) && view->getSetupPreferences(section, name, r->id))
        {
            registerListenerToPreference(section, name, r->id, this);
            // Remembered so that unregisterViewsPreferenceListeners can undo exactly these
            // registrations. The search keeps a second run of this method from listing a key
            // twice.
            const ListenedPreference key{section, name, r->id};
            if (std::find(listenedPreferences.begin(), listenedPreferences.end(), key) == listenedPreferences.end())
                listenedPreferences.push_back(key);
        }
        if (audio && viewInterface) viewInterface->sendInterComMessage("AudioMan", "COM_REQUEST_AUDIO_PREF", name);
    }

    AM_ViewRuntime& rt = *runtime;
    double seconds = 0.0;
    const std::optional<std::string> mouse = getPreference("All", "Mouse Wheel Timeout", 0);
    // A missing or unreadable timeout leaves the runtime's present value alone.
    if (mouse && AM_UIPreferences::parseWheelTimeout(mouse->c_str(), seconds)) rt.mouseWheelTimeout = seconds;
    const std::optional<std::string> pad = getPreference("All", "TouchPad Wheel Timeout", 0);
    if (pad && AM_UIPreferences::parseWheelTimeout(pad->c_str(), seconds)) rt.touchpadWheelTimeout = seconds;
    // The stored value takes the same path as a later change, so the speed factor is set from the
    // start as well.
    if (const std::optional<std::string> animations = getPreference("AllViews", "Animations", 0))
        preferenceChanged("Animations", animations->c_str());
    if (const std::optional<std::string> focus = getPreference("All", "Mouse Wheel Focus", 0))
        matchWheelOption(rt, focus->c_str());
}

void AM_ViewMan::unregisterViewsPreferenceListeners()
{
    // The store knows this object by its address, so the listeners have to go before the object
    // does. The list is emptied even if there is no store to tell.
    if (listenedPreferences.empty()) return;
    if (AM_PreferencesView* view = getSharedPreferenceView())
        for (const ListenedPreference& p : listenedPreferences)
            view->unregisterListenerToPreference(p.section.c_str(), p.name.c_str(), p.id, this);
    listenedPreferences.clear();
}

void AM_ViewMan::preferenceChanged(const char* name, const char* value)
{
    if (!name) return;
    const char* v = value ? value : "";
    if (std::strcmp(name, "Animations") == 0)
    {
        matchAnimationOption(*runtime, v);
        // The factor follows from the mode, so the option has to be matched first.
        runtime->animationSpeedFactor = runtime->animationMode == 0 ? 1000.0f : runtime->animationMode == 1 ? 2.0f : 1.0f;
    }
    else if (std::strcmp(name, kDefaultSkin) == 0)
    {
        // The record exists only after getUIPreferenceRecords has found two or more themes; until
        // then a change of the default skin is ignored.
        const UIPreferenceRecord* record = defaultSkinState().record.get();
        if (!record) return;
        for (std::int32_t i = 0; i < record->count; ++i)
        {
            // A position in the record is also a position in themes, because the names were filled
            // in that order: a match on the third name chooses theme 2. Names are compared in
            // their shortened form, and the first match wins.
            if (!equals(record->values[i], v)) continue;
            // The record is shared by all editors of the process and may list more themes than
            // this one has.
            if (static_cast<std::size_t>(i) < themes.size()) themeChosen(i);
            break;
        }
    }
    else if (std::strcmp(name, "Graphics Gamma") == 0)
    {
        // Nothing is reloaded before there are graphics. While the preferences themselves are
        // loading, the graphics are reloaded but not redrawn.
        if (graphics && reloadGraphics() && !AM_Preferences::isLoading()) drawAll();
    }
    else if (std::strcmp(name, "Mouse Wheel Focus") == 0)
        matchWheelOption(*runtime, v);
    else if (std::strcmp(name, "Update Check") == 0)
    {
        // Only the exact text "On" starts a check; another value does not stop one already begun.
        if (std::strcmp(v, "On") == 0) startUpdateCheck();
    }
    else
    {
        for (const UIPreferenceRecord& r : AM_UIPreferences::editorRecords())
        {
            if (r.kind != AM_UIPreferences::kAudio || !equals(r.name, name)) continue;
            // Name and value travel as one text joined by a colon, so "Rate" with the value "5" is
            // sent as "Rate:5".
            const std::string body = std::string(name) + ":" + v;
            if (viewInterface) viewInterface->sendInterComMessage("AudioMan", "COM_SET_AUDIO_PREF", body.c_str());
        }
    }
}

void AM_ViewMan::themeChosen(std::int32_t index)
{
    // The index is not checked here; callers must pass one inside themes, as preferenceChanged
    // does.
    const Theme& theme = themes[static_cast<std::size_t>(index)];
    // The state keeps the theme's name in the core module's text parameter, so a reload
    // of the instance opens it again.
    if (viewInterface)
    {
        if (const AM_ModuleTableEntry* core = viewInterface->getModuleByName("PCore"))
            if (const AM_ParamInfo* file = viewInterface->findParameterInModule(core->moduleIndex, "GFile"))
            {
                // The buffer holds the name with its closing zero, and at least maxValue bytes. A
                // name of 10 characters takes 11 bytes if maxValue is 8, but 256 if it is 256, the
                // rest being zeros. A negative maxValue counts as 0, since it could not be turned
                // into a size.
                const auto capacity = static_cast<std::size_t>(std::max(file->maxValue, 0.0f));
                std::vector<char> text(std::max(theme.name.size() + 1, capacity), 0);
                std::memcpy(text.data(), theme.name.data(), theme.name.size());
                viewInterface->view_setParameter(file->ParamID, text.data());
            }
    }
    // A selector, if set, takes the place of the built-in switch. Either way the name has been
    // stored by then.
    if (themeSelector)
        themeSelector(index);
    else
        AM_ViewThemes::selectSkin(*this, index);
}

const char* AM_ViewMan::getAuthor()
{
    // Called for its effect alone; the result is not used.
    getInstanceRecord();
    return AM_PreferencesView::authorText();
}

bool AM_ViewMan::getKeyControl()
{
    const std::optional<std::string> value = getPreference("AllViews", "KeyControl", 0);
    // Only the exact text "YES" turns it on. A missing preference reads as off and is not created
    // by asking.
    return value && *value == "YES";
}

void AM_ViewMan::setKeyControl(bool on)
{
    setPreference("AllViews", "KeyControl", on ? "YES" : "NO", 0, AM_UIPreferences::kEditor, true);
}

void AM_ViewMan::showPreferencesPane()
{
    AM_ViewControl* top = rootControl;
    if (!top) return;
    auto find = [top](const char* name) { return dynamic_cast<AM_ViewControl*>(top->findByName(name)); };
    // The pane's script is loaded only if no control of that name exists yet, so later calls just
    // show the pane again.
    if (!find("preferencesPane"))
    {
        AM_STD::logPrintf("rootControl.name %s", top->getName());
        if (const std::optional<std::wstring> script = getPath(8))
        {
            // Without a "MainPane" the script is loaded straight into the root control.
            AM_ViewControl* parent = find("MainPane");
            loadSetup(*script, 1, parent ? parent : top);
        }
    }
    // Searched for again, because the script may be missing or may not have made the pane.
    if (AM_ViewControl* pane = find("preferencesPane"))
        pane->setVisibleInLayers(true, 1u, false);
    else
        AM_STD::logPrintf("preferencesPane still not loaded!!");
}

// A stored text that is not a number answers the default but is left as it is: the user
// may have typed it, and a later version may read it.
std::int32_t AM_ViewMan::getIntPreference(const char* section, const char* name, std::int32_t id,
                                          std::int32_t fallback, std::int32_t kind)
{
    if (const std::optional<std::string> value = getPreference(section, name, id))
    {
        int v = 0;
        // Only the start of the text has to be a number: "12 ms" gives 12, "fast" gives the
        // fallback.
        return std::sscanf(value->c_str(), "%d", &v) == 1 ? static_cast<std::int32_t>(v) : fallback;
    }
    // Room for the longest value, "-2147483648", which takes 11 characters and the closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", fallback);
    // Reading a missing preference creates it with the fallback, so the next call finds it stored.
    setPreference(section, name, text, id, kind, true);
    return fallback;
}

float AM_ViewMan::getFloatPreference(const char* section, const char* name, std::int32_t id, float fallback,
                                     std::int32_t kind)
{
    if (const std::optional<std::string> value = getPreference(section, name, id))
    {
        float v = 0.0f;
        return std::sscanf(value->c_str(), "%f", &v) == 1 ? v : fallback;
    }
    // Even the largest float fits: 39 digits, a point, six decimals and a sign make 47 characters.
    // The text keeps six decimals, so 0.25 is stored as "0.250000".
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(fallback));
    setPreference(section, name, text, id, kind, true);
    return fallback;
}

std::string AM_ViewMan::getTextPreference(const char* section, const char* name, std::int32_t id,
                                          const char* fallback, std::int32_t kind)
{
    // An empty stored text is a value like any other and does not bring in the fallback.
    if (std::optional<std::string> value = getPreference(section, name, id)) return std::move(*value);
    // A null fallback is stored and returned as an empty text, as a std::string cannot be made
    // from null.
    const char* text = fallback ? fallback : "";
    setPreference(section, name, text, id, kind, true);
    return text;
}
