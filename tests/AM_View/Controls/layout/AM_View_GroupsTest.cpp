// The parameter groups and their rack: the stored block (its layout, key order, bad
// lengths and contents), member names, the rack's filter for a grid selection, clicks
// that select, make, update and delete groups with the module grid as delegate, renames,
// and a grid or rack deleted while the other holds it.

#include "AM_View/Controls/layout/AM_View_Groups.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AM_View/panes/AM_ParameterGroups.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "AM_View/SliderTestEngine.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"

namespace
{
using GroupNames = std::vector<std::string>;
// Every layer bit is set, so the controls belong to all layers and no test depends on which one is
// shown.
constexpr std::uint32_t kGroupsLayers = 0xFFFFFFFFu;
// The last four bytes hold the length, which leaves 252 for the CBOR.
constexpr std::size_t kGroupsBlock = 256;

// A grid of five modules and a rack with a pane, a button and a name field for each of
// the four groups and the temporary one, the grid attached as the rack's delegate.
struct GroupsRig
{
    // Must stay declared before vm, which is constructed with its address and destroyed before it.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    // Stays null in a rig made without a grid, so tests with GroupsRig(false) must not touch it.
    AM_View_Grid* grid = nullptr;
    AM_View_Groups::Control* rack = nullptr;

    // Builds the rack first, since the grid later refers to it by name. The names carry the
    // wiring: a pane, its button and its field share the prefix "Group1" to "Group4" or
    // "GroupTmp", and the tests look them up by these names.
    explicit GroupsRig(bool withGrid = true)
    {
        vm.clearSetup();
        rack = new AM_View_Groups::Control(&vm, {0, 120, 200, 300});
        rack->setName("Groups 1");
        vm.getSkinRoot()->addChildControl(rack, kGroupsLayers, false);
        for (const char* member : {"Group1", "Group2", "Group3", "Group4", "GroupTmp"})
        {
            auto* pane = new AM_View_Pane(&vm, {0, 0, 180, 20});
            pane->setName((std::string(member) + " Pane").c_str());
            rack->addChildControl(pane, kGroupsLayers, false);
            auto* button = new AM_View_Button(&vm, {0, 0, 20, 20});
            button->setName((std::string(member) + " Button").c_str());
            pane->addChildControl(button, kGroupsLayers, false);
            auto* field = new AM_View_TextInput(&vm, {20, 0, 100, 20});
            field->setName((std::string(member) + " Name").c_str());
            pane->addChildControl(field, kGroupsLayers, false);
        }
        rack->setEditMode(false);
        EXPECT_TRUE(rack->connectParameterPort(0, vi.parameter("GRID", "Groups")));
        rack->attachGroupDelegates();
        // Without a grid the rack has no selection delegate; such rigs serve the tests of the
        // block, the names and the filter.
        if (!withGrid) return;
        grid = new AM_View_Grid(&vm, {0, 0, 200, 100});
        vm.getSkinRoot()->addChildControl(grid, kGroupsLayers, false);
        EXPECT_TRUE(grid->connectParameterPort(AM_View_Grid::kPortStructure, vi.parameter("GRID", "Struct")));
        // Value-initialised, so the cells not named below are zero and hold no active module.
        GridStructure s{};
        s.magic = GridStructure::kMagic;
        s.columns = 4;
        s.rows = 16;
        const char* names[] = {"VCF", "VCA", "ENV1", "LFO1", "GATE"};
        for (int i = 0; i < 5; ++i)
        {
            // Row and column come from a width of 4: the first four modules fill row 0, and GATE,
            // index 4, lands in row 1, column 0. Tests use cell(1, 0) for it.
            s.cells[i / 4][i % 4].setName(names[i]);
            s.cells[i / 4][i % 4].flags = GridObject::kActive;
        }
        // The structure goes both into the engine's storage and to the grid, so the two agree from
        // the start.
        std::memcpy(vi.blocks[vi.position("GRID", "Struct")].data(), &s, sizeof s);
        grid->setParameterValue(AM_View_Grid::kPortStructure, &s);
        // Ties the grid to the rack through the name given to the rack above; a different name on
        // either side would leave them unconnected.
        grid->setProperty("clientGroups", 1, "Groups 1");
    }
    // A reference to the live storage. A test that compares before and after has to copy it first.
    std::vector<std::uint8_t>& block() { return vi.blocks[vi.position("GRID", "Groups")]; }
    // The engine hands the rack a block, as a preset load or undo would.
    void deliver(const std::vector<std::uint8_t>& bytes)
    {
        // The copy is brought to exactly 256 bytes, so a short input is padded with zeros. The
        // engine's block gets the same bytes as the rack, as if the engine had changed first.
        std::vector<std::uint8_t> b = bytes;
        b.resize(kGroupsBlock, 0);
        block() = b;
        rack->setParameterValue(0, b.data());
    }
    // A block of this CBOR with its length word.
    static std::vector<std::uint8_t> stored(const std::vector<std::uint8_t>& cbor, std::uint32_t length)
    {
        // The length is a separate argument and need not match the bytes, which lets tests store a
        // false one.
        std::vector<std::uint8_t> b = cbor;
        b.resize(kGroupsBlock, 0);
        // Lowest byte first: a length of 5 becomes 05 00 00 00 in bytes 252 to 255.
        for (int i = 0; i < 4; ++i)
            b[kGroupsBlock - 4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        return b;
    }
    // The well-formed variant: encodes the value and passes its true size as the length.
    static std::vector<std::uint8_t> stored(const nlohmann::json& value)
    {
        const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(value);
        return stored(cbor, static_cast<std::uint32_t>(cbor.size()));
    }
    // Changes the rack's memory only. Nothing is stored, filtered or relabelled until the test
    // calls groupsToAudioMan, setSelection or updateGroupLabels.
    void setGroup(std::int32_t i, const char* name, GroupNames elements)
    {
        rack->editGroups()[i] = {name, std::move(elements)};
    }
    // Searches below the rack by name. A control of another type than T gives null, because of the
    // dynamic cast.
    template <class T>
    T* member(const std::string& name)
    {
        return dynamic_cast<T*>(findGuiObjectByName(rack, name.c_str()));
    }
    // Lists the rack's direct members, so panes appear and the buttons and fields inside them do
    // not. After a filter pass these are the panes it let through, in order.
    GroupNames shownMembers() const
    {
        GroupNames names;
        for (const AM_ViewControl* m : rack->getMembers())
            names.emplace_back(m->getName());
        return names;
    }
    // Returns whether the rack took the click, which is the return value of menuRequested; the
    // separate result flag is not looked at.
    bool click(const std::string& buttonName, std::uint32_t modifiers = 0)
    {
        bool result = false;
        return rack->menuRequested(result, member<AM_View_Button>(buttonName), {5, 5}, modifiers);
    }
};
} // namespace

// Free groups store as an array of nulls; a group in use as its sorted object; the length
// word closes the block.
TEST(ParameterGroups, TheBlockHoldsTheCborTheZerosAndTheLength)
{
    GroupsRig rig(false);
    ASSERT_TRUE(rig.rack->groupsToAudioMan());
    const std::vector<std::uint8_t>& b = rig.block();
    ASSERT_EQ(b.size(), kGroupsBlock);
    const std::vector<std::uint8_t> head(b.begin(), b.begin() + 5);
    // In CBOR 0x84 opens an array of four and 0xF6 is null, so four free groups take five bytes,
    // the length checked below.
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0x84, 0xF6, 0xF6, 0xF6, 0xF6}));
    for (std::size_t i = 5; i < kGroupsBlock - 4; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[kGroupsBlock - 4], 5);
    EXPECT_EQ(b[kGroupsBlock - 3] | b[kGroupsBlock - 2] | b[kGroupsBlock - 1], 0);

    rig.setGroup(1, "Filters", {"VCF", "VCA"});
    ASSERT_TRUE(rig.rack->groupsToAudioMan());
    // One byte is enough to read here, as a stored length can be at most 252.
    const std::uint32_t length = rig.block()[kGroupsBlock - 4];
    // The range ends at the length because from_cbor by default rejects input with bytes after the
    // value, and the padding zeros would be such bytes.
    const nlohmann::json back = nlohmann::json::from_cbor(rig.block().begin(), rig.block().begin() + length);
    // The plain json type keeps object keys sorted, which puts "elements" before "name".
    EXPECT_EQ(back.dump(), R"([null,{"elements":["VCF","VCA"],"name":"Filters"},null,null])");
    // Another editor's rack reads the same groups back.
    GroupsRig other(false);
    other.deliver(rig.block());
    EXPECT_EQ(other.rack->getGroups()[1].name, "Filters");
    EXPECT_EQ(other.rack->getGroups()[1].elements, (GroupNames{"VCF", "VCA"}));
    EXPECT_FALSE(other.rack->getGroups()[0].inUse());
}

TEST(ParameterGroups, AGroupTooLargeForTheBlockIsNotStored)
{
    GroupsRig rig(false);
    TestLogCapture log;
    // Each seven-letter name takes 8 bytes in CBOR, one for its header, so 40 of them need 320
    // bytes and cannot fit into 252.
    rig.setGroup(0, "Big", GroupNames(40, "ABCDEFG"));
    // Taken by value, to show that the refused store left no partial write in the block.
    const std::vector<std::uint8_t> before = rig.block();
    EXPECT_FALSE(rig.rack->groupsToAudioMan());
    EXPECT_EQ(rig.block(), before);
    EXPECT_EQ(log.countContaining("groupsToAudioMan(): data too large, will not store"), 1);
    EXPECT_FALSE(rig.rack->isStoring());
    EXPECT_EQ(rig.rack->getGroups()[0].name, "Big") << "kept in memory";
}

// What a stored block reads as: each bad block leaves every group cleared and logs why;
// a zero length is silently no groups.
TEST(ParameterGroups, StoredBlocksReadAsTheirGroupsOrAsNone)
{
    // ordered_json keeps the order of insertion, so "name" really comes first in the bytes, unlike
    // in the sorted form the rack writes. The leading null makes "Mix" group 1.
    nlohmann::ordered_json nameFirst = nlohmann::ordered_json::array();
    nameFirst.push_back(nullptr);
    nameFirst.push_back({{"name", "Mix"}, {"elements", {"VCF", "ENV1"}}});
    const std::vector<std::uint8_t> nameFirstCbor = nlohmann::ordered_json::to_cbor(nameFirst);
    // An array with one object that has a name but no elements.
    const nlohmann::json missingKey = {{{"name", "A"}}};
    // In the zero length row the bytes are a cut-off array that could not be parsed, so silence
    // shows that they are not read at all. The length past the block is 256 - 3 = 253, one more
    // than the 252 available.
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> block;
        const char* logged; // none: no line at all
        const char* group1Name;
    } cases[] = {
        {"zero length", GroupsRig::stored({0x84, 0xF6}, 0), nullptr, ""},
        {"name before elements",
         GroupsRig::stored(nameFirstCbor, static_cast<std::uint32_t>(nameFirstCbor.size())), nullptr, "Mix"},
        {"five entries",
         GroupsRig::stored(nlohmann::json::array({nullptr, nullptr, nullptr, nullptr, nullptr})),
         "setParameterValue(0) error: saved 5 groups, but can only install 4 groups.", ""},
        {"length past the block", GroupsRig::stored({0x84}, kGroupsBlock - 3),
         "setParameterValue(0) error: '", ""},
        {"not an array", GroupsRig::stored(nlohmann::json{{"name", "x"}}),
         "type must be array, but is object", ""},
        {"a key missing", GroupsRig::stored(missingKey), "key 'elements' not found", ""},
        {"no CBOR", GroupsRig::stored({0xFF, 0xFF, 0xFF}, 3), "type must be array, but is discarded", ""},
    };
    for (const auto& c : cases)
    {
        GroupsRig rig(false);
        // Group 0 is in use before the block arrives, so finding it free afterwards proves that
        // the old groups were cleared and not just left alone.
        rig.setGroup(0, "Before", {"VCA"});
        // Starts after the rig is built, so lines logged during the set-up do not count.
        TestLogCapture log;
        rig.deliver(c.block);
        EXPECT_FALSE(rig.rack->getGroups()[0].inUse()) << c.what;
        EXPECT_EQ(rig.rack->getGroups()[1].name, c.group1Name) << c.what;
        if (c.logged)
            EXPECT_EQ(log.countContaining(c.logged), 1) << c.what;
        else
            EXPECT_EQ(log.countContaining("AM_View_Groups"), 0) << c.what;
    }
}

TEST(ParameterGroups, MemberNamesGiveGroupsAndFilterKeys)
{
    // Group numbers in names start at 1 and indices at 0; GroupTmp has index 4, behind the four
    // stored groups. The two functions differ in strictness: "Group 2" and "Group+2" give a group
    // but no filter key, and "Group3Pane" gives both. The long number does not fit into 32 bits
    // and must give none instead of wrapping round.
    const struct
    {
        const char* name;
        std::int32_t group; // -1: none
        const char* key;
    } cases[] = {
        {"Group1 Pane", 0, "Group1"}, {"Group4", 3, "Group4"},     {"GroupTmp Pane", 4, "GroupTmp"},
        {"Group 2", 1, ""},           {"Group5 Pane", -1, ""},     {"Group0", -1, ""},
        {"Group-1", -1, ""},          {"Group+2", 1, ""},          {"Group", -1, ""},
        {"Group99999999999", -1, ""}, {"Group3Pane", 2, "Group3"},
    };
    for (const auto& c : cases)
    {
        const std::optional<std::int32_t> g = AM_View_Groups::groupFromName(c.name);
        EXPECT_EQ(g.value_or(-1), c.group) << c.name;
        EXPECT_EQ(AM_View_Groups::filterKeyOfName(c.name), c.key) << c.name;
    }
    // Created after the loop, so the count of 1 belongs to the single call below.
    TestLogCapture log;
    EXPECT_FALSE(AM_View_Groups::groupFromName("Pane 1"));
    EXPECT_EQ(log.countContaining("control doesn't start with a valid group name. Expected names are "
                                  "'Group...'. found: 'Pane 1'"),
              1);
}

// A group without elements is free, whatever its name. Here "New Group" and "New Group 1" are
// taken, while "New Group 2" has no elements and can be given again.
TEST(ParameterGroups, NewGroupNamesSkipThoseInUseOnly)
{
    std::array<AM_View_Groups::Group, AM_View_Groups::maxGroups> groups;
    EXPECT_EQ(AM_View_Groups::newGroupName(groups), "New Group");
    groups[0] = {"New Group", {"VCF"}};
    groups[1] = {"New Group 1", {"VCA"}};
    groups[2] = {"New Group 2", {}};
    EXPECT_EQ(AM_View_Groups::newGroupName(groups), "New Group 2") << "a free group's name does not count";
}

// The filter shows the groups in use and, for a selection that is no group, the
// temporary pane while a group is free.
TEST(GroupsRack, TheSelectionFiltersThePanes)
{
    GroupsRig rig(false);
    rig.setGroup(0, "A", {"VCF", "VCA"});
    rig.setGroup(2, "C", {"ENV1"});
    // Edits through setGroup do not filter by themselves; setSelection does, so it is called after
    // them. An empty selection shows no temporary pane.
    rig.rack->setSelection({});
    EXPECT_EQ(rig.shownMembers(), (GroupNames{"Group1 Pane", "Group3 Pane"}));
    rig.rack->setSelection({"VCA", "VCF"});
    EXPECT_EQ(rig.shownMembers(), (GroupNames{"Group1 Pane", "Group3 Pane"})) << "group 1 in another order";
    EXPECT_TRUE(rig.rack->getTmpGroup().elements.empty());
    // VCF is part of group 1 but not all of it. Only an exact match of the members counts as that
    // group, so the selection becomes the temporary group.
    rig.rack->setSelection({"VCF"});
    EXPECT_EQ(rig.shownMembers(), (GroupNames{"Group1 Pane", "Group3 Pane", "GroupTmp Pane"}));
    EXPECT_EQ(rig.rack->getTmpGroup().elements, (GroupNames{"VCF"}));
    rig.setGroup(1, "B", {"LFO1"});
    rig.setGroup(3, "D", {"GATE"});
    // The selection is the same as before, but no group is free to take it, so just the four panes
    // of the stored groups remain.
    rig.rack->setSelection({"VCF"});
    EXPECT_EQ(rig.shownMembers().size(), 4u) << "all groups in use: no temporary pane";
}

// Through the grid: a group's button selects its modules there, a second click
// deselects; the temporary group's button makes a stored group of the selection.
TEST(GroupsRack, ClicksSelectGroupsInTheGridAndMakeNewOnes)
{
    GroupsRig rig;
    // Ends the test if the rig's connection failed, since all that follows passes from grid to
    // rack and back.
    ASSERT_EQ(rig.rack->getSelectionDelegate(), static_cast<AM_View_Groups::SelectionDelegate*>(rig.grid));
    rig.grid->setMultiselection(true);
    // Despite its name the call also selects the cell it is given. With true as the last argument
    // the second call keeps the first cell, so VCF and ENV1 are both selected.
    rig.grid->clearSelection(AM_View_Grid::CellIndex{0, 0}, &rig.grid->cell(0, 0), false);
    rig.grid->clearSelection(AM_View_Grid::CellIndex{0, 2}, &rig.grid->cell(0, 2), true);
    EXPECT_EQ(rig.rack->getTmpGroup().elements, (GroupNames{"VCF", "ENV1"}));
    // The selection moves into the first free group, index 0, gets a default name and leaves the
    // temporary group empty; the new group's button is then on.
    EXPECT_TRUE(rig.click("GroupTmp Button"));
    EXPECT_EQ(rig.rack->getGroups()[0].name, "New Group");
    EXPECT_EQ(rig.rack->getGroups()[0].elements, (GroupNames{"VCF", "ENV1"}));
    EXPECT_TRUE(rig.rack->getTmpGroup().elements.empty());
    EXPECT_FALSE(rig.rack->isGroupButtonOff(0));
    EXPECT_EQ(rig.member<AM_View_TextInput>("Group1 Name")->getText(), "New Group");
    // A second rack that sees nothing but the block shows that the click also stored the group and
    // did not just change it in memory.
    GroupsRig reader(false);
    reader.deliver(rig.block());
    EXPECT_EQ(reader.rack->getGroups()[0].elements, (GroupNames{"VCF", "ENV1"})) << "stored";

    // Selects GATE, a module outside the group, so the next click has to replace the selection in
    // the grid.
    rig.grid->selectCell(1, 0);
    EXPECT_EQ(rig.grid->getSelection(), (GroupNames{"GATE"}));
    EXPECT_TRUE(rig.rack->isGroupButtonOff(0)) << "a grid selection turns the buttons off";
    EXPECT_TRUE(rig.click("Group1 Button"));
    EXPECT_EQ(rig.grid->getSelection(), (GroupNames{"VCF", "ENV1"}));
    EXPECT_FALSE(rig.rack->isGroupButtonOff(0));
    EXPECT_TRUE(rig.click("Group1 Button"));
    EXPECT_TRUE(rig.grid->getSelection().empty());
    EXPECT_TRUE(rig.rack->isGroupButtonOff(0));

    // A module the grid removes leaves its groups; the group of only that one goes free.
    rig.setGroup(1, "Solo", {"GATE"});
    // GATE was the group's one element. Losing it leaves the group empty, and the name is cleared
    // along with it.
    rig.grid->removeModule(rig.grid->cell(1, 0));
    EXPECT_FALSE(rig.rack->getGroups()[1].inUse());
    EXPECT_EQ(rig.rack->getGroups()[1].name, "");
}

// "Delete" from a group's menu moves the later groups down in one undo step; undo gives
// the block back. "Update To Selection" waits for a selection.
TEST(GroupsRack, DeletingAGroupShiftsTheRestAndUndoes)
{
    GroupsRig rig;
    // The elements alternate, VCF for G1 and G3, VCA for G2 and G4, while the names tell which
    // group moved where.
    for (int i = 0; i < 4; ++i)
        rig.setGroup(i, ("G" + std::to_string(i + 1)).c_str(), {std::string(i % 2 ? "VCA" : "VCF")});
    // Stores the four groups first, so that the copy below is the state undo has to bring back.
    ASSERT_TRUE(rig.rack->groupsToAudioMan());
    const std::vector<std::uint8_t> before = rig.block();
    // The selection equals an existing group, so the temporary group stays empty and there is
    // nothing "Update To Selection" could take.
    rig.rack->setSelection({"VCF"});
    EXPECT_TRUE(rig.rack->getTmpGroup().elements.empty());
    // With the secondary modifier the click opens the group's menu instead of selecting its
    // modules.
    EXPECT_TRUE(rig.click("Group1 Button", AM_Modifier::Secondary));
    const AM_MenuEntry* update = rig.vm.getMenuEntry(OpenMenu::find(rig.vm, "Update To Selection"));
    ASSERT_NE(update, nullptr);
    // The entry is present but disabled; the check above ends the test if it was not found, before
    // its flags are read.
    EXPECT_TRUE(update->flags & AM_Menu::Action::kDisabled) << "no selection to take";
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Delete"));
    const auto& g = rig.rack->getGroups();
    EXPECT_EQ(g[0].name, "G2");
    EXPECT_EQ(g[1].name, "G3");
    EXPECT_EQ(g[2].name, "G4");
    EXPECT_FALSE(g[3].inUse());
    EXPECT_EQ(g[3].name, "");
    EXPECT_EQ(rig.member<AM_View_TextInput>("Group1 Name")->getText(), "G2");
    EXPECT_NE(rig.block(), before);
    EXPECT_EQ(rig.shownMembers().size(), 3u);
    // One undo has to restore the block, the rack's groups and the fourth pane, although the
    // delete moved three groups and freed the last.
    rig.vm.undo();
    EXPECT_EQ(rig.block(), before);
    EXPECT_EQ(rig.rack->getGroups()[0].name, "G1") << "the rack reads the restored block";
    EXPECT_EQ(rig.shownMembers(), (GroupNames{"Group1 Pane", "Group2 Pane", "Group3 Pane", "Group4 Pane"}))
        << "the restored group's pane shows again";
}

TEST(GroupsRack, RenamesKeysAndEmptyClicks)
{
    GroupsRig rig;
    rig.setGroup(0, "Old", {"VCF"});
    // setGroup does not touch the name fields, so the label is brought up to date before the edit
    // is tried.
    rig.rack->updateGroupLabels();
    auto* field = rig.member<AM_View_TextInput>("Group1 Name");
    // The last argument marks the edit as aborted: the typed text is dropped and the field shows
    // the group's name again. With false, below, the name is taken and stored.
    rig.rack->onGroupNameEdited(*field, "Typed", true);
    EXPECT_EQ(rig.rack->getGroups()[0].name, "Old") << "an aborted edit";
    EXPECT_EQ(field->getText(), "Old");
    rig.rack->onGroupNameEdited(*field, "Renamed", false);
    EXPECT_EQ(rig.rack->getGroups()[0].name, "Renamed");
    GroupsRig reader(false);
    reader.deliver(rig.block());
    EXPECT_EQ(reader.rack->getGroups()[0].name, "Renamed");

    // Alt+Backspace with no group selected changes nothing; with one selected deletes it.
    EXPECT_TRUE(rig.rack->handleKeyEvent(AM_KeyCode::Backspace, AM_Modifier::Alt));
    // The key was taken, as the line above expects, yet without a selected group it deletes
    // nothing. Backspace without Alt is not taken.
    EXPECT_TRUE(rig.rack->getGroups()[0].inUse());
    EXPECT_FALSE(rig.rack->handleKeyEvent(AM_KeyCode::Backspace, 0));
    // Selects the group, which gives the same key combination something to delete.
    EXPECT_TRUE(rig.click("Group1 Button"));
    EXPECT_TRUE(rig.rack->handleKeyEvent(AM_KeyCode::Backspace, AM_Modifier::Alt));
    EXPECT_FALSE(rig.rack->getGroups()[0].inUse());

    // With every group in use the temporary group's button is not taken.
    for (int i = 0; i < 4; ++i)
        rig.setGroup(i, "X", {"VCA"});
    // VCF matches none of the four groups, so the refused click comes from the lack of a free
    // group and not from an empty selection.
    rig.rack->setSelection({"VCF"});
    EXPECT_FALSE(rig.click("GroupTmp Button"));
}

// Either side may be deleted in edit mode while the other holds it.
TEST(GroupsRack, AGoneGridOrRackIsNotCalled)
{
    {
        GroupsRig rig;
        rig.setGroup(0, "A", {"VCF"});
        // Both halves of this test take the same steps: mark the control as disposing, unlink it,
        // then delete it. The other side must have dropped its pointer afterwards.
        rig.grid->setDisposing(true, false);
        rig.grid->unlink();
        delete rig.grid;
        EXPECT_EQ(rig.rack->getSelectionDelegate(), nullptr);
        EXPECT_FALSE(rig.click("Group1 Button")) << "without a delegate a click is not taken";
        // Deleting a group must also work with no grid to tell about it.
        rig.rack->deleteGroup(0);
        EXPECT_FALSE(rig.rack->getGroups()[0].inUse());
    }
    {
        GroupsRig rig;
        rig.rack->setDisposing(true, false);
        rig.rack->unlink();
        delete rig.rack;
        EXPECT_EQ(rig.grid->getGroupsView(), nullptr);
        // Selecting and removing a module are the two actions that would reach the rack, so both
        // are tried once it is gone. The removed module also leaves the grid's selection.
        rig.grid->selectCell(0, 1);
        rig.grid->removeModule(rig.grid->cell(0, 1));
        EXPECT_TRUE(rig.grid->getSelection().empty());
    }
}
