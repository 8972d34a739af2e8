/*
 * Tests the model of the modulation matrix and the two undo records built on it, against a plug-in
 * interface whose parameters are plain floats in a vector. The model finds the matrix modules in
 * the interface's table, reads routings from their Source and Dest values, and removes slots or
 * modules by writing those values back. A Dest holds the position of the target parameter, so
 * moving or removing a module also affects the routings aimed at it. The undo records must be
 * created before an edit and are closed with commitUndo after it. Tests set values by module and
 * parameter name, run the model or an undo step, and read the values again.
 */
#include "AM_View/modulation/AM_ModMatrixModel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/modulation/BakeModulation_Undo.h"
#include "AM_View/modulation/ModMatrix_Complete_Undo.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
// A plug-in of its own table: "OSC" (Pad, Pitch, Level), then MM1 … MM4 with two slots
// each, then modules that look like mod-matrix modules but are not.
class MatrixInterface : public AM_View_Interface
{
public:
    // The names below give a fixed layout: OSC takes positions 0 to 2, and each matrix module
    // takes 4 + 2 * 7 = 18 more. MM1 starts at 3, MM2 at 21, MM3 at 39 and MM4 at 57.
    static constexpr std::int32_t kMatrixModules = 4;
    static constexpr std::int32_t kSlots = 2;

    MatrixInterface()
    {
        addModule("OSC", {"Pad", "Pitch", "Level"});
        for (std::int32_t m = 1; m <= kMatrixModules; ++m)
        {
            // The order matters: the module's own four parameters come first, then seven for each
            // slot. This makes the distance between equal parameters of neighbouring modules
            // constant.
            std::vector<std::string> names{"Active", "Source", "Via", "ViaDpt"};
            for (std::int32_t s = 1; s <= kSlots; ++s)
                for (const char* word : {"Dest", "Depth", "Curve", "Qntze", "Rect", "Slew", "SH"})
                    names.push_back(word + std::to_string(s));
            addModule(("MM" + std::to_string(m)).c_str(), names);
        }
        addModule("MMX", {"Source", "Via", "Dest1"});
        addModule("MM9", {"Source", "Dest1"}); // no "Via"
        // A fixed routing: the selector names its depth, the depth its target.
        addModule("LFO", {"Src", "Amt", "Rate"});
        // LFO was added just before, so its three parameters are the last ones: Src at size - 3
        // and Amt at size - 2. The reference points into the vector and must not be used after the
        // next addModule, which may move the elements.
        AM_ParamInfo& selector = params[params.size() - 3];
        selector.kind = kParamKind_Int;
        selector.maxValue = 3.0f;
        selector.flags |= kParam_ModSourceSelector;
        std::snprintf(selector.companionShortName, sizeof selector.companionShortName, "Amt");
        std::snprintf(params[params.size() - 2].companionShortName, sizeof selector.companionShortName, "Rate");
        addModule("MIDI", {"rCA", "rCB"});
        // Comes last, when the table is complete: another push_back could move the entries that
        // data() points to.
        setModuleTable(table.data(), static_cast<std::int32_t>(table.size()));
    }
    // The sources the selectors choose from; 2 stays unnamed.
    std::vector<AM_Name32> createValueNameList(const AM_ParamInfo&) override
    {
        // Four entries for the values 0 to 3, matching the selector's maximum of 3.
        std::vector<AM_Name32> names(4);
        names[0].assign("none");
        names[1].assign("Env");
        names[3].assign("CtrlB");
        return names;
    }

    const AM_ParamInfo* getParamInfo(std::int32_t p, bool) override
    {
        // A position outside the table gives null. The pointer leads into the vector, which no
        // longer grows once the constructor is done.
        return p >= 0 && p < static_cast<std::int32_t>(params.size()) ? &params[static_cast<std::size_t>(p)] : nullptr;
    }
    std::int32_t getNumParams(bool) override { return static_cast<std::int32_t>(params.size()); }
    float fetchParameterValue(std::int32_t p, bool) override
    {
        return p >= 0 && p < static_cast<std::int32_t>(values.size()) ? values[static_cast<std::size_t>(p)] : 0.0f;
    }
    std::int32_t view_setParameter(std::int32_t p, const void* value) override
    {
        // The value is read as a float. A null pointer or a position out of range changes nothing,
        // and the result is 0 in either case.
        if (p >= 0 && p < static_cast<std::int32_t>(values.size()) && value)
            values[static_cast<std::size_t>(p)] = *static_cast<const float*>(value);
        return 0;
    }

    // Looks the name up in the module tables, so it works only after a view manager has been built
    // on this interface, and only for names that exist. The returned ParamID is also the index
    // into values.
    std::int32_t position(const char* module, const char* name) { return findParameter(module, name)->ParamID; }
    void set(const char* module, const char* name, float v) { values[static_cast<std::size_t>(position(module, name))] = v; }
    float get(const char* module, const char* name) { return values[static_cast<std::size_t>(position(module, name))]; }

private:
    void addModule(const char* name, const std::vector<std::string>& names)
    {
        AM_ModuleTableEntry entry{};
        std::snprintf(entry.shortName, sizeof entry.shortName, "%s", name);
        // The index is taken before the push, so it equals the entry's place in the table, and the
        // parameters below store it as their owner.
        entry.moduleIndex = static_cast<std::int32_t>(table.size());
        table.push_back(entry);
        for (const std::string& n : names)
        {
            AM_ParamInfo info{};
            // Dest parameters start at -1, meaning no target, because 0 is already the position of
            // a real parameter. Their maximum of 100 leaves room for the highest position here,
            // 84.
            const bool dest = n.rfind("Dest", 0) == 0;
            AM_ParamInfo::init(info, n.c_str(), n.c_str(), kParamKind_Float, dest ? -1.0f : 0.0f, 100.0f,
                               dest ? -1.0f : 0.0f, 0);
            // Id, position in params and position in values are the same number, so both vectors
            // have to grow together.
            info.ParamID = static_cast<std::int32_t>(params.size());
            info.ownerIndex = entry.moduleIndex;
            params.push_back(info);
            values.push_back(info.defaultValue);
        }
    }

    std::vector<AM_ModuleTableEntry> table;
    std::vector<AM_ParamInfo> params;

public:
    // Public so that a test can copy and compare the whole state at once.
    std::vector<float> values;
};

// Keeps the order of construction: first the interface, then the view manager that takes its
// address, then the reference to the interface's model.
struct Matrix
{
    MatrixInterface vi;
    AM_ViewMan viewMan{&vi, nullptr}; // builds the interface's module tables
    AM_ModMatrixModel& model = vi.getModMatrixModel();

    // The position of a parameter inside a mod-matrix module, as a Dest value.
    float target(const char* module, const char* name) { return static_cast<float>(vi.position(module, name)); }
};
} // namespace

TEST(ModMatrixModel, FindsTheConsecutiveMatrixModulesAndTheirLayout)
{
    Matrix m;
    const std::vector<AM_ModMatrixModule> modules = m.model.getModules();
    ASSERT_EQ(modules.size(), 4u); // "MMX" does not match the name, "MM9" lacks "Via"
    EXPECT_EQ(modules[0].numSlots, 2);
    // OSC is entry 0 of the module table, so MM1 is entry 1. Indexes into getModules count from
    // MM1 instead.
    EXPECT_EQ(m.model.getFirstModuleIndex(), 1);
    EXPECT_EQ(m.model.getParameterStride(), 4 + 2 * 7);
    // Both indexes count from zero: Depth is the second parameter of a slot, and this is the
    // second slot.
    EXPECT_EQ(modules[3].getSlotParameter(1, 1), m.vi.findParameter("MM4", "Depth2"));
    // An index out of range or a name that is not a slot parameter gives null. 7 is beyond both
    // the seven parameters of a slot and the two slots.
    EXPECT_EQ(modules[0].getSlotParameter(7, 0), nullptr);
    EXPECT_EQ(modules[0].getModuleParameter(3), nullptr);
    EXPECT_EQ(modules[0].findSlotParameter("ViaDpt", 0), nullptr);
}

TEST(ModMatrixModel, SlotsAreFoundBySourceAndByTargetAndAZeroTargetIsBusyButUnused)
{
    Matrix m;
    m.vi.set("MM1", "Source", 3);
    m.vi.set("MM1", "Dest1", m.target("OSC", "Level"));
    m.vi.set("MM1", "Dest2", 0); // the first parameter: not a target anybody uses
    m.vi.set("MM2", "Dest1", m.target("OSC", "Level")); // aimed, but no source
    m.vi.set("MM3", "Dest2", 0);

    const auto bySource = m.model.findSlotsOfSource(3);
    // Only the first slot counts. The second has the same source, but its target is 0.
    ASSERT_EQ(bySource.size(), 1u);
    EXPECT_EQ(bySource[0].slot, 0);
    EXPECT_EQ(bySource[0].targetParameter, m.vi.findParameter("OSC", "Level"));
    ASSERT_NE(bySource[0].targetModule, nullptr);
    EXPECT_STREQ(bySource[0].targetModule->shortName, "OSC");

    const auto byTarget = m.model.findSlotsOfTarget(m.vi.position("OSC", "Level"));
    ASSERT_EQ(byTarget.size(), 2u);
    EXPECT_EQ(byTarget[0].source, 3);
    EXPECT_EQ(byTarget[1].source, 0); // listed though no source drives it

    const auto modules = m.model.getModules();
    EXPECT_TRUE(modules[0].isSlotUsed(0));
    EXPECT_FALSE(modules[0].isSlotUsed(1));
    EXPECT_FALSE(modules[1].isSlotUsed(0));
    // Free and unused are different questions: this module drives nothing without a source, yet
    // its Dest is set, so it is not free. findLastUsedModule goes by the same test as isFree,
    // which is why MM3 with its target of 0 is the last one, index 2.
    EXPECT_FALSE(modules[1].isFree());
    EXPECT_FALSE(modules[2].isFree()); // a target of 0 is enough
    EXPECT_TRUE(modules[3].isFree());
    EXPECT_EQ(m.model.findLastUsedModule().value_or(-1), 2);
}

TEST(ModMatrixModel, RemovingAModuleClearsWhatAimedAtItAndPacksTheRestDown)
{
    Matrix m;
    // MM1 modulates MM2's depth, MM2 modulates the oscillator, MM3 modulates MM4's depth
    // and MM4 the oscillator.
    m.vi.set("MM1", "Source", 1);
    m.vi.set("MM1", "Dest1", m.target("MM2", "Depth1"));
    m.vi.set("MM2", "Source", 2);
    m.vi.set("MM2", "Dest1", m.target("OSC", "Pitch"));
    m.vi.set("MM3", "Source", 3);
    m.vi.set("MM3", "Dest1", m.target("MM4", "Depth1"));
    m.vi.set("MM3", "Depth1", 40);
    m.vi.set("MM4", "Source", 4);
    m.vi.set("MM4", "Dest1", m.target("OSC", "Level"));

    std::vector<std::string> phases;
    m.model.addDeleteListener(&phases, [&phases](AM_ModMatrixModel::DeletePhase p)
                              { phases.push_back(p == AM_ModMatrixModel::DeletePhase::BeforeDelete ? "before" : "after"); });
    // The same owner is registered a second time. The first callback stays and this one is not
    // taken, so "twice" must not appear.
    m.model.addDeleteListener(&phases, [&phases](AM_ModMatrixModel::DeletePhase) { phases.push_back("twice"); });

    m.model.removeModule(1);
    EXPECT_EQ(phases, (std::vector<std::string>{"before", "after"}));

    // MM1 lost its only slot with MM2 and went too; MM3 and MM4 moved to the front, and
    // MM3's target followed MM4 into MM2.
    EXPECT_EQ(m.vi.get("MM1", "Source"), 3);
    // The old target was Depth1 of MM4 at 62. MM4 moved down by two modules, 2 * 18 = 36
    // positions, so the target is now 62 - 36 = 26, Depth1 of MM2.
    EXPECT_EQ(m.vi.get("MM1", "Dest1"), m.target("MM2", "Depth1"));
    EXPECT_EQ(m.vi.get("MM1", "Depth1"), 40);
    EXPECT_EQ(m.vi.get("MM2", "Source"), 4);
    EXPECT_EQ(m.vi.get("MM2", "Dest1"), m.target("OSC", "Level"));
    // Modules left empty by the move return to their defaults, which for a Dest is -1 and not 0.
    for (const char* vacated : {"MM3", "MM4"})
    {
        EXPECT_EQ(m.vi.get(vacated, "Source"), 0) << vacated;
        EXPECT_EQ(m.vi.get(vacated, "Dest1"), -1) << vacated;
        EXPECT_EQ(m.vi.get(vacated, "Depth1"), 0) << vacated;
    }
    EXPECT_EQ(m.model.findLastUsedModule().value_or(-1), 1);
}

TEST(ModMatrixModel, RemovingOneOfTwoSlotsKeepsTheModule)
{
    Matrix m;
    m.vi.set("MM1", "Source", 1);
    m.vi.set("MM1", "Active", 1);
    m.vi.set("MM1", "Dest1", m.target("OSC", "Pitch"));
    m.vi.set("MM1", "Depth1", 20);
    m.vi.set("MM1", "Dest2", m.target("OSC", "Level"));
    m.vi.set("MM2", "Source", 2);
    m.vi.set("MM2", "Dest1", m.target("MM1", "Depth2"));

    // A slot is given as module and slot, both from zero. Slots are not packed inside a module:
    // Dest2 stays in the second slot.
    m.model.removeSlot({0, 0});
    EXPECT_EQ(m.vi.get("MM1", "Dest1"), -1);
    EXPECT_EQ(m.vi.get("MM1", "Depth1"), 0);
    EXPECT_EQ(m.vi.get("MM1", "Source"), 1); // the other slot is still in use
    EXPECT_EQ(m.vi.get("MM1", "Dest2"), m.target("OSC", "Level"));
    EXPECT_EQ(m.vi.get("MM2", "Dest1"), m.target("MM1", "Depth2")); // its target did not move

    // The last slot takes the module's own settings with it, and what aimed at the module goes too.
    m.model.removeSlots({{0, 1}, {7, 0}});
    EXPECT_EQ(m.vi.get("MM1", "Source"), 0);
    EXPECT_EQ(m.vi.get("MM1", "Active"), 0);
    EXPECT_EQ(m.vi.get("MM1", "Dest2"), -1);
    EXPECT_EQ(m.vi.get("MM2", "Source"), 0);
    EXPECT_EQ(m.vi.get("MM2", "Dest1"), -1);
    EXPECT_FALSE(m.model.findLastUsedModule().has_value());
}

TEST(ModMatrixModel, DeleteListenersAreKeptPerOwnerInOrder)
{
    Matrix m;
    std::vector<int> calls;
    // Only the addresses of these variables matter; they tell the owners apart.
    int a = 0, b = 0, c = 0;
    m.model.addDeleteListener(&a, [&calls](AM_ModMatrixModel::DeletePhase) { calls.push_back(1); });
    m.model.addDeleteListener(&b, [&calls](AM_ModMatrixModel::DeletePhase) { calls.push_back(2); });
    m.model.addDeleteListener(&c, [&calls](AM_ModMatrixModel::DeletePhase) { calls.push_back(3); });
    m.model.removeDeleteListener(&b);
    // Even an empty removal runs both phases. The listeners are called in the order they were
    // added, once before and once after, with the removed one left out.
    m.model.removeModules({});
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 1, 3}));
    m.model.clearDeleteListeners();
    m.model.removeModules({0});
    EXPECT_EQ(calls.size(), 4u);
}

TEST(ModMatrixModel, SourcesAreNamedByTheProductsMenuFirst)
{
    // Other tests empty the process's lists, so the product's menu is added whenever it is missing.
    const AM_NamedValueList* menu = AM_NamedValueLists::find("Matrix Test", "ModulationMenu");
    // The group is compared as well, so a menu found under another group does not count as this
    // product's.
    if (!menu || menu->group != "Matrix Test")
    {
        ASSERT_TRUE(AM_NamedValueLists::add(
            {"ModulationMenu", "Matrix Test", {{0, "none"}, {-1, "-"}, {3, "Control A"}, {1, "Mod Wheel"}}}));
    }
    Matrix m;
    AM_ProcessDescription d{};
    std::snprintf(d.pluginName, sizeof d.pluginName, "%s", "Matrix Test");
    // The plug-in name connects the view manager with the menu of the same group; it has to be set
    // before the names are asked for.
    m.viewMan.setPluginDescription(d);
    // The interface calls source 3 "CtrlB" and source 1 "Env", but the menu's names win.
    EXPECT_EQ(m.model.getSourceName(3), "Control A");
    EXPECT_EQ(m.model.getSourceName(1), "Mod Wheel");
    EXPECT_EQ(m.model.getSourceName(2), ""); // neither the menu nor the interface names it
    EXPECT_NE(m.viewMan.getStringFromName("ModulationMenu"), nullptr);
    EXPECT_EQ(m.viewMan.getStringFromName("NoSuchList"), nullptr);
}

TEST(ModMatrixModel, AWholeMatrixEditIsOneUndoStepAndAnUnchangedOneIsDropped)
{
    Matrix m;
    m.vi.set("MM1", "Source", 1);
    m.vi.set("MM1", "Dest1", m.target("OSC", "Pitch"));
    // Slot 2 of MM1 has no target, yet its depth must come back too; the undo step covers all
    // values and not just the active routings.
    m.vi.set("MM1", "Depth2", 25);
    m.vi.set("MM2", "Source", 2);
    m.vi.set("MM2", "Dest2", m.target("OSC", "Level"));
    const std::vector<float> start = m.vi.values;

    // The record has to exist before the model changes anything, as it supplies the state that
    // undo returns to.
    m.viewMan.addUndo(new ModMatrix_Complete_Undo(&m.viewMan));
    m.model.removeModule(0);
    m.viewMan.commitUndo();
    const std::vector<float> edited = m.vi.values;
    // Stops here if the edit did nothing, since the undo checks below would then prove nothing.
    ASSERT_NE(edited, start);
    EXPECT_EQ(m.viewMan.getUndoHistory().stepCount(), 1);

    m.viewMan.undo();
    EXPECT_EQ(m.vi.values, start) << "every module, slot and source comes back";
    m.viewMan.redo();
    EXPECT_EQ(m.vi.values, edited);

    m.viewMan.addUndo(new ModMatrix_Complete_Undo(&m.viewMan));
    m.viewMan.commitUndo();
    EXPECT_EQ(m.viewMan.getUndoHistory().stepCount(), 1) << "nothing changed: no step";
}

TEST(BakeModulationUndo, ABakeOfAControlSourceTakesItsMatrixTargetsFixedRoutingsAndRemoteParameter)
{
    Matrix m;
    m.vi.set("MM1", "Source", 3);
    m.vi.set("MM1", "Dest1", m.target("OSC", "Pitch"));
    m.vi.set("MM2", "Source", 1); // another source
    m.vi.set("MM2", "Dest1", m.target("OSC", "Level"));
    m.vi.set("MM3", "Source", 3);
    m.vi.set("MM3", "Dest2", m.target("OSC", "Pitch")); // the same target once
    m.vi.set("LFO", "Src", 3);

    // The order of the expected entries counts: matrix targets first, then fixed routings, then
    // the remote parameter. For the LFO the way goes from Src with value 3 to Amt and on to Rate,
    // and only Rate is listed. Pitch is the target of MM1 and MM3 but appears once.
    const struct
    {
        const char* name;
        std::vector<std::string> expected; // module/parameter
    } cases[] = {
        {"Control B", {"OSC/Pitch", "LFO/Rate", "MIDI/rCB"}},
        {"CtrlB", {"OSC/Pitch", "LFO/Rate"}},
        // Neither a source nor an alias: every module with a source, no fixed routings.
        {"Cutoff", {"OSC/Pitch", "OSC/Level"}},
        {"", {"OSC/Pitch", "OSC/Level"}},
    };
    for (const auto& c : cases)
    {
        // This record is not handed to the view manager; only the list it collects on construction
        // is of interest.
        BakeModulation_Undo record(&m.viewMan, c.name);
        std::vector<std::int32_t> expected;
        for (const std::string& e : c.expected)
        {
            // Splits "OSC/Pitch" at the slash into the module and parameter names that position
            // expects.
            const std::size_t slash = e.find('/');
            expected.push_back(m.vi.position(e.substr(0, slash).c_str(), e.substr(slash + 1).c_str()));
        }
        EXPECT_EQ(record.getAffectedParameters(), expected) << c.name;
    }
}

TEST(BakeModulationUndo, AnUnchangedBakeIsKeptAndRedoGivesTheValuesUndoTookAway)
{
    Matrix m;
    m.vi.set("MM1", "Source", 3);
    m.vi.set("MM1", "Dest1", m.target("OSC", "Pitch"));
    m.vi.set("OSC", "Pitch", 10);

    m.viewMan.addUndo(new BakeModulation_Undo(&m.viewMan, "Control B"));
    // The engine bakes: the routing goes and the target keeps the modulated value.
    m.vi.set("MM1", "Source", 0);
    m.vi.set("MM1", "Dest1", -1);
    m.vi.set("OSC", "Pitch", 30);
    m.vi.set("MIDI", "rCB", 0);
    m.viewMan.commitUndo();
    ASSERT_EQ(m.viewMan.getUndoHistory().stepCount(), 1);

    m.vi.set("OSC", "Pitch", 35); // moved after the bake
    m.viewMan.undo();
    // Undo brings back the value from before the bake, 10, together with the routing, and passes
    // over both the baked 30 and the later 35.
    EXPECT_EQ(m.vi.get("OSC", "Pitch"), 10);
    EXPECT_EQ(m.vi.get("MM1", "Source"), 3);
    EXPECT_EQ(m.vi.get("MM1", "Dest1"), m.target("OSC", "Pitch"));
    m.viewMan.redo();
    // Undo keeps the values it replaces, and redo puts those back. That is why 35 returns here and
    // not the 30 that stood at the commit.
    EXPECT_EQ(m.vi.get("OSC", "Pitch"), 35) << "the value current at the undo";
    EXPECT_EQ(m.vi.get("MM1", "Source"), 0);

    // Closed with nothing changed, a bake is still a step.
    m.viewMan.addUndo(new BakeModulation_Undo(&m.viewMan, "Control B"));
    m.viewMan.commitUndo();
    // Unlike the record for a whole matrix edit, which is dropped when nothing changed, this one
    // raises the count from 1 to 2.
    EXPECT_EQ(m.viewMan.getUndoHistory().stepCount(), 2);
}
