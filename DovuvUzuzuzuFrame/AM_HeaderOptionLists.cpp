/*
 * Turns constant C strings into arrays of fixed-size name slots and hands out views of them. build
 * fills one slot per text through fillSlot, and the two accessors return pointers into the
 * namespace-level arrays, so a List stays valid without being freed.
 */
#include "DovuvUzuzuzuFrame/AM_HeaderOptionLists.h"

#include <array>

namespace AM_HeaderOptionLists
{
void fillSlot(AM_Name32& slot, const char* text)
{
    std::size_t i = 0;
    for (; i < AM_Name32::kCapacity - 1; ++i)
    {
        slot.text[i] = text[i];
        if (text[i] == '\0') return;
    }
    slot.text[AM_Name32::kCapacity - 1] = '\0';
}

namespace
{
// One slot per text and an empty one after them, where a skin property's list ends.
template <std::size_t N>
std::array<AM_Name32, N + 1> build(const char* const (&texts)[N])
{
    std::array<AM_Name32, N + 1> slots{};
    for (std::size_t i = 0; i < N; ++i)
        fillSlot(slots[i], texts[i]);
    return slots;
}

const char* const kRenderStyle[] = {"none", "undeline"};
const char* const kTrianglePosition[] = {"none", "left", "right"};

const auto gRenderStyle = build(kRenderStyle);
const auto gTrianglePosition = build(kTrianglePosition);
} // namespace

List renderStyle()
{
    // The closing empty slot is not counted: two texts make three slots and a count of 2.
    return {gRenderStyle.data(), gRenderStyle.size() - 1};
}

List trianglePosition()
{
    return {gTrianglePosition.data(), gTrianglePosition.size() - 1};
}
} // namespace AM_HeaderOptionLists
