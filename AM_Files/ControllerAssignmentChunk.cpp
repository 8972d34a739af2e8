#include "AM_Files/ControllerAssignmentChunk.h"

#include "AM_Files/AM_Exception.h"
#include "AM_Files/NKS_ChunkProperties.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
ParameterAssignmetChunk unassignedSlot()
{
    ParameterAssignmetChunk slot;
    slot.setStringValue(&ParameterAssignmetChunkProperty::name, "unassigned");
    return slot;
}
} // namespace

ControllerAssignmentChunk::ControllerAssignmentChunk() : MsgPackChunk(ControllerAssignmetChunkProperty::ni8)
{
}

void ControllerAssignmentChunk::addPage()
{
    pages.emplace_back(kSlotsPerPage, unassignedSlot());
}

bool ControllerAssignmentChunk::parseArray(const std::string& key, const msgpack::object& array)
{
    if (key != "ni8") return true;
    const auto read = array.as<std::vector<std::vector<msgpack::object>>>();
    std::vector<Page> newPages;
    newPages.reserve(read.size());
    for (const auto& elements : read)
    {
        Page& page = newPages.emplace_back();
        for (std::size_t i = 0; i < elements.size() && i < kSlotsPerPage; ++i)
        {
            ParameterAssignmetChunk slot = unassignedSlot();
            slot.parseMap(elements[i]);
            page.push_back(std::move(slot));
        }
    }
    pages.insert(pages.end(), std::make_move_iterator(newPages.begin()),
                 std::make_move_iterator(newPages.end()));
    return true;
}

bool ControllerAssignmentChunk::validate()
{
    if (pages.empty()) throw ValueNotSetException("no pages!");
    for (Page& page : pages)
    {
        std::string previousSection;
        for (ParameterAssignmetChunk& slot : page)
        {
            if (!slot.doValidateState()) return false;
            if (!slot.findValue(&ParameterAssignmetChunkProperty::section)) continue;
            const std::string& section = slot.getStringValue(&ParameterAssignmetChunkProperty::section);
            if (!previousSection.empty() && previousSection == section)
            {
                std::string message =
                    formatString("Two controllers with same section name \"%s\" next to each "
                                 "other, on the same page. NI really doesn't like that.. "
                                 "Death by snu snu!!",
                                 section.c_str());
                if (message.size() > 255) message.resize(255);
                throw NotStandardConformException(std::move(message));
            }
            previousSection = section;
        }
    }
    return true;
}

std::uint32_t ControllerAssignmentChunk::write(MsgPackByteStream& stream)
{
    doValidateState();
    // Every page goes out with eight slots; a page read short is filled up with free
    // slots so that the file announces no slot it lacks.
    for (Page& page : pages)
        while (page.size() < kSlotsPerPage)
            page.push_back(unassignedSlot());

    const std::size_t start = stream.size();
    Packer packer(stream);
    packer.pack_map(1);
    packString(packer, ControllerAssignmetChunkProperty::ni8.getName());
    packer.pack_array(static_cast<std::uint32_t>(pages.size()));
    for (Page& page : pages)
    {
        packer.pack_array(kSlotsPerPage);
        for (std::size_t i = 0; i < kSlotsPerPage; ++i)
            page[i].write(stream);
    }
    return bytesSince(stream, start);
}

ParameterAssignmetChunk& ControllerAssignmentChunk::getParameterAssignment(std::int32_t page,
                                                                           std::int32_t slot)
{
    const auto pageCount = static_cast<std::int32_t>(pages.size());
    if (page < 0 || page >= pageCount)
        throw IndexOutOfBoundsException(
            formatString("Error: index %d out of bounds, only %d pages exist", page, pageCount));
    if (slot > 7)
    {
        AM_STD::logPrintf("Too many param on page %d, param %d", page, slot);
        throw IndexOutOfBoundsException(
            formatString("Error: index %d out of bounds, only 8 params exist", slot));
    }
    if (slot < 0) throw std::out_of_range("controller slot index below 0");
    return pages[static_cast<std::size_t>(page)].at(static_cast<std::size_t>(slot));
}
