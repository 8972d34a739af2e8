#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class AM_View_Interface;
struct AM_ModuleTableEntry;
struct AM_ParamInfo;

// The kinds of a mod-matrix module's own parameters and of its per-slot parameters.
enum class AM_ModMatrixModuleParam : std::int32_t
{
    Active = 0,
    Source = 1,
    Via = 2
};
enum class AM_ModMatrixSlotParam : std::int32_t
{
    Dest = 0,
    Depth = 1,
    Curve = 2,
    Qntze = 3,
    Rect = 4,
    Slew = 5,
    SH = 6
};

// One module of the engine's modulation matrix (MM1, MM2, ...) as the editor sees it: a
// small value that reads and writes the module's parameters through the plug-in
// interface and keeps none of their values.
struct AM_ModMatrixModule
{
    static constexpr std::int32_t kSlotKinds = 7;

    AM_View_Interface* viewInterface = nullptr;
    const AM_ModuleTableEntry* module = nullptr;
    std::int32_t numSlots = 0; // consecutive targets "Dest1", "Dest2", ...

    AM_ModMatrixModule() = default;
    // Counts the module's slots.
    AM_ModMatrixModule(AM_View_Interface* viewInterface, const AM_ModuleTableEntry* module);

    const AM_ParamInfo* getModuleParameter(std::int32_t kind) const;
    const AM_ParamInfo* getSlotParameter(std::int32_t kind, std::int32_t slot) const;
    // The parameter `name` followed by slot + 1, or null.
    const AM_ParamInfo* findSlotParameter(const char* name, std::int32_t slot) const;
    // The display text of the slot parameter's current value, taken as a whole number.
    std::string getSlotValueText(std::int32_t kind, std::int32_t slot) const;
    // A source is chosen and the slot's target is a parameter above 0.
    bool isSlotUsed(std::int32_t slot) const;
    // No source and no slot with a target of 0 or more.
    bool isFree() const;
    // The slot's parameters to their defaults; with no other slot in use, the module's too.
    void resetSlot(std::int32_t slot) const;
    void reset() const;

    float value(const AM_ParamInfo* parameter) const;
    void set(const AM_ParamInfo* parameter, float value) const;
    std::int32_t dest(std::int32_t slot) const;
    std::int32_t source() const;
};

// A slot that drives a parameter: which source, where the slot is and what it targets.
struct AM_ModMatrixAssignment
{
    std::int32_t source = 0;
    AM_ModMatrixModule module;
    std::int32_t slot = 0;
    const AM_ModuleTableEntry* targetModule = nullptr;
    const AM_ParamInfo* targetParameter = nullptr;
};

struct AM_ModMatrixSlotKey
{
    std::int32_t module = 0; // ordinal
    std::int32_t slot = 0;
};

// What a removal clears and which modules it removes, worked out before anything changes.
struct AM_ModMatrixRemovalPlan
{
    std::int32_t moduleCount = 0;
    std::int32_t slotCount = 0;
    std::vector<std::uint8_t> slotMask;
    std::vector<std::uint8_t> removed;
};

// The editor's model of the modulation matrix: a row of consecutive modules of equal
// parameter counts, so a parameter position maps to a module ordinal and an offset. It
// answers which slots a source drives and which drive a parameter, names sources, finds
// free and used modules, and performs the one composite edit: removing slots or modules,
// with the removal cascading through slots that target removed modules and the rest
// packed down. Editor thread only.
class AM_ModMatrixModel
{
public:
    enum class DeletePhase
    {
        BeforeDelete = 0,
        AfterDelete = 1
    };
    using DeleteListener = std::function<void(DeletePhase)>;

    // A removal plan packs a module ordinal into one byte.
    static constexpr std::int32_t kMaxModules = 256;
    static constexpr std::int32_t kMaxSlots = 8;

    explicit AM_ModMatrixModel(AM_View_Interface& viewInterface);

    std::vector<AM_ModMatrixModule> getModules() const { return modules; }
    std::int32_t getParameterStride() const { return parameterStride; }
    std::int32_t getFirstModuleIndex() const { return firstModuleIndex; }
    // Forgets the per-row objects the views cached; the modules are found again.
    void discardRowObjects();

    std::vector<AM_ModMatrixAssignment> findSlotsOfSource(std::int32_t source) const;
    std::vector<AM_ModMatrixAssignment> findSlotsOfTarget(std::int32_t target) const;
    std::string getSourceName(std::uint32_t source) const;
    static std::vector<AM_ModMatrixModule> findModules(AM_View_Interface& viewInterface);
    static std::optional<AM_ModMatrixModule> matchModule(AM_View_Interface& viewInterface,
                                                         const AM_ModuleTableEntry* module);
    std::optional<std::int32_t> findLastUsedModule() const;

    void removeSlot(const AM_ModMatrixSlotKey& key) { removeSlots({key}); }
    void removeSlots(const std::vector<AM_ModMatrixSlotKey>& keys);
    void removeModule(std::int32_t ordinal) { removeModules({ordinal}); }
    void removeModules(const std::vector<std::int32_t>& ordinals);
    void copyModule(std::int32_t from, std::int32_t to) const;
    // Resets the module at that position inside one change batch (the listeners hear it).
    void resetModule(std::int32_t ordinal);
    AM_ModMatrixRemovalPlan planRemoval(const std::vector<AM_ModMatrixSlotKey>& keys,
                                        const std::vector<std::int32_t>& ordinals) const;
    void commitRemoval(const AM_ModMatrixRemovalPlan& plan) const;

    // One entry per owner; a second registration of an owner is ignored.
    void addDeleteListener(const void* owner, DeleteListener callback);
    void removeDeleteListener(const void* owner);
    void clearDeleteListeners() { deleteListeners.clear(); }

private:
    struct ListenerEntry
    {
        const void* owner;
        DeleteListener callback;
    };

    void scan();
    void tellListeners(DeletePhase phase) const;
    AM_ModMatrixAssignment assignmentOf(const AM_ModMatrixModule& module, std::int32_t slot, std::int32_t source,
                                        std::int32_t target) const;
    // The parameter position every module's parameters count from.
    std::int32_t basePosition() const;

    AM_View_Interface& viewInterface;
    std::vector<AM_ModMatrixModule> modules;
    std::int32_t parameterStride = 0;
    std::int32_t firstModuleIndex = -1;
    std::vector<ListenerEntry> deleteListeners;
};
