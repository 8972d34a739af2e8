#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/tables/AM_MidiAssignWatch.h"
#include "AM_View/Controls/tables/AM_View_TableControl.h"
#include "ObjectLibrary/AM_MidiAssign.h"

struct AM_ParamInfo;
namespace AM_Menu
{
class Menu;
}

// The table of MIDI controller assignments ("MidiAssignMenu"): one row per assignment of
// the editor's map (parameter, channel, controller, mode, type, a delete box), and a new
// row that "Add" shows. The table never writes the file: each change goes to the engine's
// preferences as an InterCom message, and the map is reloaded from the file when the
// engine announces (or the 25-tick poll finds) that it changed. GUI thread only.
class AM_View_MidiAssignMenu : public AM_ControlClass<AM_View_MidiAssignMenu, AM_View_AbstractTableControl>
{
public:
    static constexpr std::int32_t kPollTicks = AM_MidiAssignWatch::kPollTicks;
    static constexpr std::int32_t kModeSelected = 6;
    static constexpr std::int32_t kModeFineSelected = 7;

    AM_View_MidiAssignMenu(AM_ViewMan* viewMan, const AM_Rect& bounds,
                           std::vector<AbstractTableColumn*> columns,
                           std::vector<TableToolbarButton*> buttons);
    static AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MidiAssignMenu", .width = 430.0f, .height = 12.0f, .labelPlacement = kLabel_BelowLeft};

    std::int32_t getRowCount() override;
    void refreshRows() override {}
    void showNewRow(bool on) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void timerTick() override;
    void receiveCom(const char* subject, const char* body) override;
    // Shown, the table closes the browser overlays; hidden, it opens those it closed again.
    void visibilitySet(bool shown) override;

    // The assignment of data row `row`: a map record, the pending one for the new row,
    // null beyond.
    AM_MIDIAssign::Assignment* assignmentAt(std::int32_t row);
    bool isNewRow(std::int32_t row) { return row == getRowCount(); }
    // The cell texts; a value outside its name list shows as its number.
    std::string parameterText(std::int32_t row);
    static std::string channelText(const AM_MIDIAssign::Assignment& a);
    static std::string controllerText(const AM_MIDIAssign::Assignment& a);
    static std::string modeText(const AM_MIDIAssign::Assignment& a);
    static std::string typeText(const AM_MIDIAssign::Assignment& a);

    // Edits: the pending record for the new row, else the map record, which goes to the
    // engine. Channel and controller are clamped to their ranges.
    bool stepChannel(std::int32_t row, std::int32_t steps);
    bool stepController(std::int32_t row, std::int32_t steps);
    void chooseMode(std::int32_t row, std::int32_t mode);
    void chooseType(std::int32_t row, std::int32_t type);
    void chooseParameter(std::int32_t row, const AM_ParamInfo* parameter);
    void chooseLastClicked(std::int32_t row, bool fine);
    void deleteRow(std::int32_t row);
    void deleteAllMidiAssigns();
    // The current Control A to D and MPE timbre controller choices become the "AudioPrefs"
    // defaults; without CtrlA or CtrlB nothing is stored.
    void saveCurrentControlAB_asDefault();

    void buildParameterMenu(AM_Menu::Menu& menu, std::int32_t row);
    void buildModeMenu(AM_Menu::Menu& menu, std::int32_t row);
    void buildTypeMenu(AM_Menu::Menu& menu, std::int32_t row);
    void showMenu(const vec2& point, std::int32_t column, std::int32_t row);

    const std::vector<const AM_ParamInfo*>& getLearnableParameters() const { return learnable; }
    const std::vector<std::string>& getModuleNames() const { return moduleNames; }
    // Module names in menu order: "X 2" before "X 10", equal lengths byte-wise.
    static bool moduleNameBefore(const std::string& a, const std::string& b);
    const AM_MIDIAssign::Assignment& getPendingAssignment() const { return pending; }
    std::int64_t getLastSeenStamp() const { return watch.lastSeen(); }
    std::int32_t getModeLast() const { return modeLast; }

private:
    AM_MIDIAssign* map() const;
    void sendAssignmentChanged(std::int32_t row);
    void send(const char* subject, const std::string& body);
    std::string assignmentLine(const AM_MIDIAssign::Assignment& a) const;
    std::string moduleOf(const AM_ParamInfo& p) const;

    AM_MIDIAssign::Assignment pending{};
    bool dirty = false;
    std::vector<const AM_ParamInfo*> learnable;
    std::vector<std::string> moduleNames;
    std::string singleModule;
    std::int32_t modeFirst = 1;
    std::int32_t modeLast = 5;
    std::int32_t ticks = 0;
    AM_MidiAssignWatch watch;
    std::array<bool, 3> overlaysHidden{};
};
