/*
 * Builds ParameterContainerModule objects in three settings and checks what they answer: with a
 * recording owner, with no owner, and as the two children that the filter module creates.
 * RecordingOwner hands out addresses of its own cells, so a forwarded call is proved by comparing
 * pointers. The filter tests point parameterBlock at a zeroed local byte array and reach the
 * children through getFirstChild and getNext. Cell addresses follow parameterBlock as it stands at
 * the moment of the call, so the block must be set before they are asked for.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ObjectLibrary/AM_Name32.h"
#include "modules/ParameterContainerModule.h"
#include "modules/SarvoPro_MixerFilterRingmodImpl.h"

namespace
{

// Accepts indices 0 to 5 for pointers but only index 1 for data, and keeps the last change it was
// told about.
struct RecordingOwner : ParameterContainerOwner
{
    float cells[6] = {};
    // The start values differ from what the test sends (a real container, index 3, value 0.75), so
    // a change that never arrives fails all three comparisons.
    ParameterContainerModule* lastContainer = nullptr;
    std::int32_t lastIndex = -1;
    float lastValue = 0.0f;

    void* getParameterPointer(ParameterContainerModule*, std::int32_t index) override
    {
        return index >= 0 && index < 6 ? &cells[index] : nullptr;
    }
    void* getParameterData(ParameterContainerModule*, std::int32_t index) override
    {
        return index == 1 ? &cells[1] : nullptr;
    }
    // Index and value come by pointer and are copied here, so the record does not depend on the
    // caller's storage after the call.
    void parameterChanged(ParameterContainerModule* container, std::int32_t* index, float* value,
                          float) override
    {
        lastContainer = container;
        lastIndex = *index;
        lastValue = *value;
    }
};

std::array<AM_ParamInfo, 6> sixRecords()
{
    std::array<AM_ParamInfo, 6> records{};
    const char* names[6] = {"a", "b", "c", "d", "e", "f"};
    for (std::size_t i = 0; i < records.size(); ++i)
        AM_ParamInfo::init(records[i], names[i], names[i], kParamKind_Float, 0, 1, 0, kUnit_Generic);
    return records;
}

} // namespace

TEST(ParameterContainerModule, RecordsListsAndOwnerForwarding)
{
    // The container points into this array instead of copying it, as the comparison with
    // &records[5] shows, so the array must outlive the container.
    static const std::array<AM_ParamInfo, 6> records = sixRecords();
    RecordingOwner owner;
    ParameterContainerModule container(nullptr, "Box: Container Box", &owner, records.data(), 6);

    EXPECT_EQ(container.numParameters, 6);
    EXPECT_EQ(container.numChannels, 0);
    // Comparing the masked flags with the mask itself demands both bits; a test for non-zero would
    // pass with one of them. Other flags are ignored.
    EXPECT_EQ(container.getFlags() & 0x2000100u, 0x2000100u);
    // The short name is the part of the full name before the colon.
    EXPECT_STREQ(container.getShortName(), "Box");
    EXPECT_EQ(container.getLocalParameterInfo(5), &records[5]);
    EXPECT_EQ(container.getLocalParameterInfo(6), nullptr);
    EXPECT_EQ(container.getLocalParameterInfo(-1), nullptr);

    static const AM_Name32 names[2] = {AM_Name32("On"), AM_Name32("Off")};
    container.valueLists[2] = {names, 2};
    const AM_Name32* table = nullptr;
    EXPECT_EQ(container.getValueNames(2, &table), 2);
    EXPECT_EQ(table, names);
    // names + 1 is neither null nor the start of a list, so it shows whether the call wrote to the
    // pointer. For an index without a list the count is 0 and the caller's pointer stays as it
    // was.
    const AM_Name32* untouched = names + 1;
    EXPECT_EQ(container.getValueNames(3, &untouched), 0);
    EXPECT_EQ(untouched, names + 1);

    EXPECT_EQ(container.getParameterPointer(4), &owner.cells[4]);
    EXPECT_EQ(container.getParameterData(1), &owner.cells[1]);
    AM_ParameterUpdate change{3, 0.75f, 0.0f};
    container.parameterChanged(change);
    EXPECT_EQ(owner.lastContainer, &container);
    EXPECT_EQ(owner.lastIndex, 3);
    EXPECT_FLOAT_EQ(owner.lastValue, 0.75f);
}

TEST(ParameterContainerModule, WithoutOwnerAnswersNothing)
{
    static const std::array<AM_ParamInfo, 6> records = sixRecords();
    ParameterContainerModule container(nullptr, "Box: Container Box", nullptr, records.data(), 6);
    EXPECT_EQ(container.getParameterPointer(0), nullptr);
    EXPECT_EQ(container.getParameterData(0), nullptr);
    AM_ParameterUpdate change{0, 1.0f, 0.0f};
    container.parameterChanged(change); // must not crash
}

TEST(ParameterContainerModule, MixerChildrenPointIntoTheFilterBlock)
{
    SarvoPro_MixerFilterRingmodImpl filter(nullptr);
    alignas(16) std::array<std::uint8_t, sizeof(SarvoPro_MixerFilterRingmodImpl::Data)> block{};
    filter.parameterBlock = block.data();
    filter.createChildModules(nullptr);

    // This pins the order of the children: the mixer first, the ring modulator as its next
    // sibling.
    auto* mixer = dynamic_cast<ParameterContainerModule*>(filter.getFirstChild());
    ASSERT_NE(mixer, nullptr);
    auto* ring = dynamic_cast<ParameterContainerModule*>(mixer->getNext());
    ASSERT_NE(ring, nullptr);
    EXPECT_STREQ(mixer->getShortName(), "Mix");
    EXPECT_STREQ(ring->getShortName(), "Ring");
    EXPECT_EQ(mixer->numParameters, 6);
    EXPECT_EQ(ring->numParameters, 4);
    EXPECT_STREQ(mixer->getLocalParameterInfo(0)->shortName, "Osc1");

    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(mixer->getParameterPointer(i),
                  filter.getChildParameterPointer(SarvoPro_MixerFilterRingmodImpl::kChildMixer, i));
    EXPECT_EQ(mixer->getParameterPointer(6), nullptr);
    EXPECT_EQ(ring->getParameterPointer(3),
              filter.getChildParameterPointer(SarvoPro_MixerFilterRingmodImpl::kChildRing, 3));
    // Two null pointers would also compare equal above, so the cell is checked to exist.
    EXPECT_NE(ring->getParameterPointer(3), nullptr);

    const AM_Name32* table = nullptr;
    EXPECT_EQ(ring->getValueNames(0, &table), 2);
    EXPECT_STREQ(table[1].text.data(), "Analog");
    EXPECT_EQ(ring->getValueNames(1, &table), 6);
    EXPECT_EQ(ring->getValueNames(2, &table), 3);
    EXPECT_EQ(ring->getValueNames(3, &table), 0);
    // Locals are destroyed in reverse order, block before filter; with the pointer cleared, filter
    // holds no address in an array that is gone.
    filter.parameterBlock = nullptr;
}

TEST(ParameterContainerModule, CellsCountAsFixedOnlyForTheFilterChildrenInsideTheFilter)
{
    SarvoPro_MixerFilterRingmodImpl filter(nullptr);
    // Twice the size leaves room for a whole Data at both bases used below, the start and 16 bytes
    // on. The step of 16 also keeps the alignment.
    alignas(16) std::array<std::uint8_t, 2 * sizeof(SarvoPro_MixerFilterRingmodImpl::Data)> block{};
    filter.parameterBlock = block.data();
    filter.createChildModules(nullptr);
    auto* mixer = dynamic_cast<ParameterContainerModule*>(filter.getFirstChild());
    ASSERT_NE(mixer, nullptr);
    auto* ring = dynamic_cast<ParameterContainerModule*>(mixer->getNext());
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(filter.hasFixedParameterCells());
    EXPECT_TRUE(mixer->hasFixedParameterCells());
    EXPECT_TRUE(ring->hasFixedParameterCells());

    // Fixed means: a cell keeps its offset from the filter's block when the block moves.
    for (ParameterContainerModule* child : {mixer, ring})
        for (std::int32_t i = 0; i < child->numParameters; ++i)
        {
            const auto* before = static_cast<std::uint8_t*>(child->getParameterPointer(i));
            filter.parameterBlock = block.data() + 16;
            const auto* after = static_cast<std::uint8_t*>(child->getParameterPointer(i));
            // The first base comes back before the ASSERT, which leaves the test on failure, and
            // before the next index is measured. A cell 8 bytes into the block is seen at 8, then
            // at 24: a difference of 16.
            filter.parameterBlock = block.data();
            ASSERT_NE(before, nullptr);
            EXPECT_EQ(after - before, 16) << child->getShortName() << " " << i;
        }

    // A container the filter does not hold as its child, and one of another owner, keep asking.
    static const std::array<AM_ParamInfo, 6> records = sixRecords();
    // Its owner is the filter, as for the real children, so the owner alone must not decide the
    // answer.
    ParameterContainerModule stray(nullptr, "Box: Stray", &filter, records.data(), 6);
    EXPECT_FALSE(stray.hasFixedParameterCells());
    RecordingOwner owner;
    ParameterContainerModule other(nullptr, "Box: Other", &owner, records.data(), 6);
    EXPECT_FALSE(other.hasFixedParameterCells());
    ParameterContainerModule none(nullptr, "Box: None", nullptr, records.data(), 6);
    EXPECT_FALSE(none.hasFixedParameterCells());
}
