/*
 * Supplies two fixed tables of preference records, one for audio and editor settings and one for
 * the preset browser, and parses the wheel time-out texts. Each record holds its section, name and
 * default beside a bare pointer to its list of choices, so those lists have to stay in place as
 * long as the records are used. Both tables are built on the first call and then returned by
 * reference. A default is given as text, not as an index into its list.
 */
#include "AM_View/viewman/AM_UIPreferences.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "ObjectLibrary/AM_MidiCCNames.h"

namespace
{
// A value list of fixed entries; the records point into it for the life of the process.
struct ValueList
{
    // Filled in the constructor only. Adding an entry later could move the buffer and leave the
    // records' pointers dangling.
    std::vector<AM_Name32> entries;
    ValueList(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            entries.emplace_back(t);
    }
};

const ValueList& noYes()
{
    // A function-local static is built on first use, so both tables can share this one list
    // whichever is requested first.
    static const ValueList list{"NO", "YES"};
    return list;
}

const ValueList& wheelTimeouts()
{
    // Steps of 0.1 up to 1.0, then of 0.2 up to 2.0. All of them lie within the 0 to 5 that
    // parseWheelTimeout() accepts.
    static const ValueList list{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8",
                                "0.9", "1.0", "1.2", "1.4", "1.6", "1.8", "2.0"};
    return list;
}

// The values are not copied: the record keeps their address and count, so a temporary list must
// not be passed. The flag is true unless the caller says otherwise.
UIPreferenceRecord record(const char* section, const char* name, const char* defaultValue, std::int32_t kind,
                          const std::vector<AM_Name32>& values, bool flag = true)
{
    UIPreferenceRecord r;
    r.section.assign(section);
    r.name.assign(name);
    r.defaultValue.assign(defaultValue);
    r.kind = kind;
    r.flag = flag;
    r.values = values.data();
    // The pointer carries no length, so the count goes with it: 2 for the NO/YES list.
    r.count = static_cast<std::int32_t>(values.size());
    return r;
}

// Entry n of the controller list names controller n.
const char* controller(std::size_t number)
{
    // The returned text belongs to the list. A number past its end gives an empty default instead
    // of reading out of range.
    const std::vector<AM_Name32>& list = midiCCChoiceListConst();
    return number < list.size() ? list[number].c_str() : "";
}
} // namespace

namespace AM_UIPreferences
{
const std::vector<UIPreferenceRecord>& editorRecords()
{
    // These lists are static because the records below point into them after the function returns.
    // They must also be declared before the records, which take their addresses while being built.
    static const ValueList smoothing{"OFF", "LIGHT", "SMOOTH"};
    static const ValueList bendRanges{"+/-1",  "+/-2",  "+/-3",  "+/-6",  "+/-12", "+/-18",
                                      "+/-24", "+/-30", "+/-36", "+/-42", "+/-48", "+/-96"};
    static const ValueList polarity{"Unipolar", "Bipolar"};
    // The same spellings in the same order as AM_GuiScale::gammaNames, which compares the stored
    // text with its own names; change both together.
    static const ValueList gamma{"brighter", "bright", "neutral", "dark", "darker"};
    static const ValueList wheelModes{"auto detect", "vertical only", "vertical & horizontal"};
    static const ValueList offOn{"off", "on"};
    static const ValueList parameterValues{"raw only", "scaled & raw", "scaled only"};
    // Sixteen sizes that match the steps of AM_GuiScale in number and order.
    static const ValueList sizes{"50%",  "60%",  "70%",  "80%",  "90%",  "100%", "110%", "120%",
                                 "130%", "140%", "150%", "160%", "170%", "180%", "190%", "200%"};
    static const ValueList renderers{"CPU", "DirectX"};
    static const ValueList updateCheck{"Off", "On"};
    const std::vector<AM_Name32>& yn = noYes().entries;
    // The records keep this list's address and size from the first call, so it must be complete by
    // then and must not grow or move afterwards.
    const std::vector<AM_Name32>& controllers = midiCCChoiceListConst();
    // Built once. DefaultUISize and Windows Renderer are the two records that pass false for the
    // flag. The controller defaults are looked up by number, so their texts follow the names in
    // the controller list.
    static const std::vector<UIPreferenceRecord> records{
        record("AudioPrefs", "BaseLatencyBuffer16", "YES", kAudio, yn),
        record("AudioPrefs", "SmoothMidiCtrls", "LIGHT", kAudio, smoothing.entries),
        record("AudioPrefs", "ResetMidiCtrls", "YES", kAudio, yn),
        record("AudioPrefs", "Control A Default", controller(2), kAudio, controllers),
        record("AudioPrefs", "Control B Default", controller(11), kAudio, controllers),
        record("AudioPrefs", "MPE Timbre Default", controller(74), kAudio, controllers),
        record("AudioPrefs", "MPE Pitch Bend Range", "+/-48", kAudio, bendRanges.entries),
        record("AudioPrefs", "MPE Timbre Polarity", "Unipolar", kAudio, polarity.entries),
        record("AllViews", "Graphics Gamma", "neutral", kEditor, gamma.entries),
        record("All", "MouseWheel Raster", "YES", kEditor, yn),
        record("All", "Mouse Wheel Mode", "auto detect", kEditor, wheelModes.entries),
        record("All", "Hide Mouse On Drag", "YES", kEditor, yn),
        record("All", "Natural Scrolling", "off", kEditor, offOn.entries),
        record("AllViews", "Parameter Values", "raw only", kEditor, parameterValues.entries),
        record("AllViews", "DefaultUISize", "100%", kEditor, sizes.entries, false),
        record("AllViews", "Windows Renderer", "DirectX", kEditor, renderers.entries, false),
        record("AllViews", "KeyControl", "NO", kEditor, yn),
        record("AllViews", "Text Antialiasing", "YES", kEditor, yn),
        record("AllViews", "Update Check", "Off", kEditor, updateCheck.entries),
        record("AudioPrefs", "NKS Auto Map", "NO", kAudio, yn),
        record("AudioPrefs", "NKS Colour Fit", "NO", kAudio, yn),
        record("AudioPrefs", "PrefixParamNamesWithModule", "NO", kAudio, yn),
        record("AudioPrefs", "ShortModuleName", "NO", kAudio, yn),
        record("AudioPrefs", "ClapRemotePages", "YES", kAudio, yn),
        record("All", "Mouse Wheel Timeout", "0.4", kEditor, wheelTimeouts().entries),
        record("All", "TouchPad Wheel Timeout", "0.4", kEditor, wheelTimeouts().entries),
    };
    return records;
}

const std::vector<UIPreferenceRecord>& presetBrowserRecords()
{
    // The lambda runs on the first call only; its result then stays constant, so callers may keep
    // references to the records.
    static const std::vector<UIPreferenceRecord> records = []
    {
        // Only name and default vary here. Section, kind and the NO/YES list are the same for each
        // row and are added in the loop below, so a new preference needs just one row.
        const struct
        {
            const char* name;
            const char* defaultValue;
        } table[] = {{"ShowJunk", "NO"},
                     {"ShowEmptyFolders", "NO"},
                     {"ShowTagInspector", "YES"},
                     {"ShowPresetInspector", "YES"},
                     {"Always Save Into User Folder", "YES"},
                     {"Generational Save", "YES"},
                     {"Scan On Startup", "YES"},
                     {"Profile Preset Scan", "NO"},
                     {"Slow Preset Scan", "NO"},
                     {"Consolidate Library", "NO"},
                     {"Hide Search History Folder", "NO"},
                     {"Hide Saved Searches Folder", "NO"},
                     {"Hide Bank Folder", "NO"},
                     {"Hide Favourites Folder", "NO"},
                     {"Hide Junk Folder", "NO"},
                     {"Hide Tags Folder", "NO"},
                     {"Hide Author Folder", "NO"},
                     {"Hide Discover Folder", "NO"},
                     {"Hide Duplicate Names Folder", "YES"},
                     {"Hide Showcase Folder", "NO"},
                     {"Factory Content Creation", "NO"}};
        std::vector<UIPreferenceRecord> out;
        // Records come out in the order of the rows.
        for (const auto& t : table)
            out.push_back(record("PresetBrowser", t.name, t.defaultValue, kEditor, noYes().entries));
        return out;
    }();
    return records;
}

// On false, seconds is left untouched, so a caller can set its fallback value beforehand.
bool parseWheelTimeout(const char* text, double& seconds)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtod() sets errno on a range error but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    // strtod() skips leading blanks, so " 0.4" is accepted, while "0.4s" leaves text behind and is
    // refused. "5.0" is the largest time that passes; "5.1" and "-1" do not.
    const double value = std::strtod(text, &end);
    // Trailing text or an overflow is not a time-out; neither is NaN, which fails both bounds.
    if (errno != 0 || end == text || *end != 0 || !(value >= 0.0 && value <= 5.0)) return false;
    seconds = value;
    return true;
}
} // namespace AM_UIPreferences
