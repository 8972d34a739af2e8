#pragma once

#include <cstdint>

// An outside source of the current block's events (the CLAP wrapper's input event list).
// The engine pulls the events of each slice while it renders instead of having them
// queued before the block: pull(start, end) hands the events with time stamps in
// [start, end) of the block to the engine's event input, with times relative to start;
// end 0 means every remaining event of the block.
class iAM_ExternalEventQueue
{
public:
    virtual ~iAM_ExternalEventQueue() = default;
    virtual void pull(std::uint32_t start, std::uint32_t end) = 0;
};
