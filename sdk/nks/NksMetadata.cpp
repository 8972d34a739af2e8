/*
 * Turns the parameter descriptions and the navigation into MessagePack bytes, built in a local
 * buffer and copied to the caller at the end. The format stores the number of elements ahead of a
 * map or array, so each count packed here must match what follows it; a new key also means raising
 * the count above it.
 */
#include "sdk/nks/NksMetadata.h"

#include <algorithm>
#include <exception>
#include <new>

#include <msgpack.hpp>

namespace nks::metadata
{
namespace
{
using Packer = msgpack::packer<msgpack::sbuffer>;

// The length goes first and counts bytes, not characters: "version" becomes the byte 0xA7 followed
// by its 7 letters, without a terminator.
void packText(Packer& p, const std::string& text)
{
    p.pack_str(static_cast<std::uint32_t>(text.size()));
    p.pack_str_body(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Keeps the caller's order. An empty list still writes an array of length 0, so the key packed
// before it has its value.
void packEntries(Packer& p, const std::vector<NavigationEntry>& entries)
{
    p.pack_array(static_cast<std::uint32_t>(entries.size()));
    for (const NavigationEntry& e : entries)
    {
        p.pack_map(2);
        packText(p, "id");
        // The -1 of an empty place is written like any other id, so later entries keep their
        // positions.
        p.pack_int32(e.id);
        packText(p, "name");
        packText(p, e.name);
    }
}
} // namespace

Result write(const ParameterDescriptiveInfo& info, const ParameterNavigation& navigation,
             std::vector<std::uint8_t>& out)
{
    try
    {
        // An unordered_map has no dependable iteration order, so the ids are gathered and sorted.
        // Map keys are unique, which leaves no ties.
        std::vector<std::int32_t> ids;
        ids.reserve(info.size());
        for (const auto& [id, description] : info)
        {
            // One negative count rejects the whole document before anything is packed; zero
            // passes.
            if (description.valueCount < 0) return {Result::Id::InvalidValue, "negative value count"};
            ids.push_back(id);
        }
        std::sort(ids.begin(), ids.end());

        msgpack::sbuffer buffer;
        Packer p(buffer);
        p.pack_map(3);
        packText(p, "version");
        p.pack_int32(kVersion);

        packText(p, "parameter_descriptive_info");
        p.pack_map(1);
        packText(p, "parameters");
        p.pack_array(static_cast<std::uint32_t>(ids.size()));
        for (std::int32_t id : ids)
        {
            // The ids came from this same map, so at() finds each of them.
            const ParameterDescription& d = info.at(id);
            p.pack_map(5);
            packText(p, "id");
            p.pack_int32(id);
            packText(p, "type");
            // The enumerator's number itself is stored, SteppedBipolar as 4 for instance, so
            // renumbering the enum would change the document.
            p.pack_uint8(static_cast<std::uint8_t>(d.type));
            packText(p, "style");
            p.pack_uint8(static_cast<std::uint8_t>(d.style));
            packText(p, "value_count");
            p.pack_int32(d.valueCount);
            packText(p, "display_values");
            p.pack_array(static_cast<std::uint32_t>(d.displayValues.size()));
            for (const std::string& text : d.displayValues)
                packText(p, text);
        }

        packText(p, "parameter_navigation");
        p.pack_map(2);
        packText(p, "performance_mode");
        p.pack_array(static_cast<std::uint32_t>(navigation.performanceMode.size()));
        for (const Section& s : navigation.performanceMode)
        {
            p.pack_map(2);
            packText(p, "name");
            packText(p, s.name);
            packText(p, "parameters");
            packEntries(p, s.entries);
        }
        packText(p, "groups");
        p.pack_array(static_cast<std::uint32_t>(navigation.groups.size()));
        for (const Group& g : navigation.groups)
        {
            p.pack_map(2);
            packText(p, "name");
            packText(p, g.name);
            packText(p, "modules");
            p.pack_array(static_cast<std::uint32_t>(g.modules.size()));
            for (const ModuleList& m : g.modules)
            {
                p.pack_map(2);
                packText(p, "name");
                packText(p, m.name);
                packText(p, "parameters");
                packEntries(p, m.entries);
            }
        }

        // First write to out: an earlier return or exception leaves the caller's previous bytes in
        // place.
        out.assign(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                   reinterpret_cast<const std::uint8_t*>(buffer.data()) + buffer.size());
        return {};
    }
    catch (const std::bad_alloc&)
    {
        // bad_alloc derives from std::exception, so its handler must come first, or exhausted
        // memory would be reported as InvalidValue.
        return {Result::Id::OutOfMemory, "out of memory"};
    }
    catch (const std::exception& e)
    {
        return {Result::Id::InvalidValue, e.what()};
    }
}

} // namespace nks::metadata
