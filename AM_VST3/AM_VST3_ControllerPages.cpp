/*
 * Asks the engine for its controller slots, which arrive as parameter numbers page by page, and
 * resolves each into a parameter record with its long name. Each page gets one section, with the
 * slots in the engine's order.
 */
#include "AM_VST3/AM_VST3_ControllerPages.h"

#include <string>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"

std::vector<AM_ControllerLayoutPage> AM_VST3_ControllerPages(AM_AudioMan& engine)
{
    constexpr std::int32_t kLayoutKind = 2;
    constexpr std::int32_t kPerPage = 8;
    constexpr std::size_t kPagesUsed = 2;
    std::vector<std::vector<std::int32_t>> slots;
    engine.getControllerLayoutPages(kLayoutKind, kPerPage, slots);
    std::vector<AM_ControllerLayoutPage> pages;
    for (std::size_t p = 0; p < slots.size() && p < kPagesUsed; ++p)
    {
        AM_ControllerLayoutPage page;
        page.name = "Page " + std::to_string(p + 1);
        AM_ControllerLayoutPageSection section;
        for (const std::int32_t id : slots[p])
        {
            AM_ControllerLayoutParameter slot;
            // A negative number gives a slot without parameter or name; it is still added, so the
            // slots after it keep their place.
            slot.parameter = id >= 0 ? engine.getParamInfo(id, false) : nullptr;
            if (slot.parameter) slot.name = slot.parameter->longName;
            section.parameters.push_back(std::move(slot));
        }
        page.sections.push_back(std::move(section));
        pages.push_back(std::move(page));
    }
    return pages;
}
