#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_Files/MsgPackChunk.h"
#include "AM_Files/ParameterAssignmetChunk.h"

// The controller assignments of an NKS preset: pages of eight controller slots, written
// as {"ni8": [[slot × 8], ...]}.
class ControllerAssignmentChunk : public MsgPackChunk
{
public:
    static constexpr std::int32_t kSlotsPerPage = 8;
    using Page = std::vector<ParameterAssignmetChunk>;

    ControllerAssignmentChunk();

    std::uint32_t write(MsgPackByteStream& stream) override;
    bool validate() override;
    MsgPackChunk* getSubChunk(const std::string&) override { return nullptr; }
    bool parseArray(const std::string& key, const msgpack::object& array) override;

    // Appends a page of eight slots named "unassigned".
    void addPage();
    // The slot for change in place.
    ParameterAssignmetChunk& getParameterAssignment(std::int32_t page, std::int32_t slot);

    std::vector<Page> pages;
};
