#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/Controls/layout/AM_View_StackedRack.h"

class AM_View_Pane;
struct AM_ModuleTableEntry;

// The modulation matrix as a stack of slot views ("ModMatrixRack"): the skin designer
// builds one slot pane (the prototype, outside the rack); the rack clones it once per
// matrix module (MM1, MM2, ...), renames the clone's controls after their prototype
// ("MM3" + name) and binds them to that module's parameters, and gives each slot pane an
// observer that colours it after its source. It stacks the used modules in the chosen
// order, then the partly used ones, then one empty module for the next assignment.
//
// While shown it follows the matrix: a bound slot parameter's change (queued by the
// view manager onto the editor thread) re-sorts, and a module left empty before a used
// one is reset through the matrix model, whose change batch reaches the rack through its
// listener. Its "Mode" port, once connected, chooses the sort key in place of "Alt Sort
// Mode": a value re-sorts at the next tick. Editor thread only.
namespace AM_View_ModMatrixRack
{
struct ModMatrixInfo
{
    std::int32_t moduleId = 0;
    std::int32_t source = 0;
    std::int32_t via = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> slots; // (dest, sh)
    std::int32_t position = 0;                                // in the model
};

class Control : public AM_ControlClass<Control, AM_View_StackedRack>
{
public:
    enum FilterMode : std::int32_t
    {
        kFilterNone = 0,
        kFilterModule = 1,
        // Acts as "None": nothing narrows the list by the selection.
        kFilterSelection = 2,
    };

    Control(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~Control() override;
    static constexpr AM_ControlTypeFields typeFields{.typeName = "ModMatrixRack",
                                                     .width = 200.0f,
                                                     .height = 100.0f,
                                                     .labelPlacement = kLabel_BelowCentred,
                                                     .category = 5};

    // A prototype inside the rack would be deleted with the slot views: refused, logged.
    bool setSlotPrototype(AM_View_Pane* pane);
    AM_View_Pane* getSlotPrototype() const { return slotPrototype; }
    // Deletes every slot view and makes one per matrix module ("Reconnect Subviews").
    void rebuildSlots();
    std::vector<std::string> computeVisibleSlots();
    // The visible list handed to the stacked rack.
    void refresh();
    void rebuildFilterLists();
    void onSlotParameterChanged(std::int32_t parameter);
    void attachParameterCallbacks();
    void detachParameterCallbacks();
    // The sort key: the "Mode" port's value once the port was connected, else Alt Sort Mode.
    std::int32_t sortKey() const { return modeConnected ? mode : altSortMode; }

    static constexpr std::int32_t kPortMode = 0;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void timerTick() override;
    // The control base's entries, "Attach Filter On-Off Button", "Slot Prototype" (every
    // pane the editor's own) and "Reconnect Subviews".
    static constexpr std::int32_t kCmdReconnect = 0x10005;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                       std::uint32_t modifiers) override;
    void visibilitySet(bool visible) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;
    void propertyChanged(const char* name) override;

    std::int32_t altSortMode = 0; // 0 slot, 1 source, 2 destinations
    std::int32_t filterMode = kFilterNone;
    std::int32_t filterTarget = 0; // 0 both, 1 source, 2 target
    std::array<char, 64> filterText{};
    std::vector<std::string> sourceFilterNames;
    std::vector<std::string> targetFilterNames;

private:
    std::vector<ModMatrixInfo> snapshot() const;
    // Used modules sorted by the key, then the partly used ones; `rest` gets the others.
    std::vector<ModMatrixInfo> sortedModules(std::vector<ModMatrixInfo>* rest) const;
    void createSlotPane(std::int32_t index);
    void reconnectParameter(std::int32_t index, AM_ViewControl* prototype, AM_ViewControl* copy);
    void expandFilterName(const char* text, std::vector<std::string>& list) const;
    void modelChanged(bool after);
    void deleteSlotViews();

    AM_View_Pane* slotPrototype = nullptr; // not owned
    bool built = false;
    std::int32_t mode = 0;
    bool modeConnected = false; // never cleared
    // Set by a Mode value, taken by the next tick: several values between ticks sort once.
    std::atomic<bool> resortPending{false};
    bool callbacksAttached = false;
    // Queued callbacks check it: detaching or destruction leaves them doing nothing.
    std::shared_ptr<std::int32_t> callbackGeneration = std::make_shared<std::int32_t>(0);
};
} // namespace AM_View_ModMatrixRack

// Calls the function with the pair, then with the two first children, then with the two
// following siblings; tree B has the shape of tree A.
template <class Visit>
void visitControlPairs(AM_ViewControl* a, AM_ViewControl* b, Visit visit)
{
    for (; a && b; a = a->nextControl(), b = b->nextControl())
    {
        visit(a, b);
        visitControlPairs(a->firstChildControl(), b->firstChildControl(), visit);
    }
}
