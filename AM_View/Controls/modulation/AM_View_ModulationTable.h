#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/tables/AM_View_TableControl.h"
#include "ObjectLibrary/AM_Name32.h"

struct AM_ModuleTableEntry;
struct AM_ParamInfo;

// The modulation table ("ModulationTable"): for one watched modulation source it lists
// every modulation slot of the engine assigned to that source, with the slot's target, its
// depth as a bar and as a number, and a delete button; "Add" shows a new row whose menu
// assigns a free slot to the source.
//
// A modulation slot is a parameter that selects a modulation source (its value is the
// source's index, 0 for none); its depth parameter is the parameter of the same module
// named by the slot's companion name. The table reads the engine's values only: it keeps
// itself in step by re-reading the slots on every 16th timer tick and after its own edits.
// The slots of the first table of a chain are the ones every table of the chain shows.
// GUI thread only.
class AM_View_ModulationTable : public AM_ControlClass<AM_View_ModulationTable, AM_View_AbstractTableControl>
{
public:
    static constexpr std::int32_t kRefreshTicks = 16;
    static constexpr std::int32_t kCmdAssignSlot = 2;  // the group of the parameter menu's items
    static constexpr std::int32_t kCmdModSource = 1;   // the group of the "Mod Source" items

    // One slot, in the slot list and in the rows.
    struct Row
    {
        const AM_ParamInfo* slot = nullptr;
        const AM_ParamInfo* depth = nullptr;
        const AM_ModuleTableEntry* module = nullptr;
        // A matrix slot's destination (a reference to the modulated parameter), whose depth
        // is then the slot's depth; none for a slot that modulates one parameter of its own.
        const AM_ParamInfo* target = nullptr;
        float lastDepth = 0.0f;
        float lastTarget = -1.0f;
    };

    AM_View_ModulationTable(AM_ViewMan* viewMan, const AM_Rect& bounds, std::vector<AbstractTableColumn*> columns,
                            std::vector<TableToolbarButton*> buttons);
    ~AM_View_ModulationTable() override;
    static AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "ModulationTable", .width = 430.0f, .height = 12.0f, .labelPlacement = kLabel_BelowLeft};
    static std::int32_t liveCount();

    std::int32_t getRowCount() override { return static_cast<std::int32_t>(rows.size()); }
    void refreshRows() override;
    void setSlaveTable(AM_View_AbstractTableControl* table) override;

    // Rebuilds the list (the own slot list when none is given).
    void parseParameterList(std::vector<Row>* list = nullptr);
    // Finds the source by its whole name, then by its first word (as older skins name it);
    // true when one was found and is now watched.
    bool watchSource(const char* name);
    void setWatchedSource(std::int32_t index);
    std::int32_t getWatchedSource() const { return watchedSource; }
    const std::vector<AM_Name32>& getSourceNames() const { return sourceNames; }
    std::int32_t getSourceMinimum() const { return sourceMinimum; }
    std::int32_t getSourceMaximum() const { return sourceMaximum; }
    const std::vector<Row>& getRows() const { return rows; }
    // The row of data row `r` of the chain, or null (the new row, or beyond the rows).
    // What a row names: the parameter the slot modulates, as the panel names it; the slot
    // itself ("module:slot") while it modulates nothing.
    std::string rowName(const Row& row);
    const Row* rowAt(std::int32_t r) const;
    // The slot list the chain shows rows from: the first table's.
    std::vector<Row>& chainSlots();
    // The source's name at its index, empty for one outside the range.
    const char* sourceName(std::int32_t index) const;

    // Assigns the slot to the watched source in one undo step, refreshes and hides the new row.
    void assignSlot(const AM_ParamInfo* slot);
    // Clears the row's slot in one undo step; a table showing its last page follows when
    // the page disappears.
    void deleteRow(std::int32_t row);
    // The parameter menu of the new row: a sub-menu per enabled module with its slots; the
    // free ones assign themselves.
    void buildSlotMenu(AM_Menu::Menu& menu);
    void showSlotMenu(const vec2& point);
    // "Mod Source": one checked item per source (the range's last left out).
    void buildSourceMenu(AM_Menu::Menu& menu);

    void timerTick() override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_View_AbstractTableControl::executeMenuCommand;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;

private:
    float slotValue(const AM_ParamInfo& p) const;
    bool rowHolds(const AM_ParamInfo* slot) const;

    std::int32_t watchedSource = -1;
    std::int32_t timerCount = 0;
    std::vector<AM_Name32> sourceNames;
    std::int32_t sourceMinimum = 0;
    std::int32_t sourceMaximum = 0;
    std::vector<Row> slots;
    std::vector<Row> rows;
};
