// Random text as a MIDI assignment file: reading must stay inside its buffers, keep its
// limits, and every assignment it keeps must write a line that reads back the same.
#include "ObjectLibrary/AM_MidiAssign.h"

#include <cstdlib>
#include <string>

namespace
{
// A fixed table the assignments are resolved against. Each parameter's first field equals its
// index, and its second is a module number: "Attack" has 3, which is ENV1. Both module lookups
// must give the same records, or a line written by number would not read back by name. A fourth
// parameter also needs a new count and a higher bound in the check on a.parameter.
class Provider : public AM_MIDIAssign::Provider
{
public:
    std::int32_t getNumParameters() const override { return 3; }
    std::optional<Parameter> getParameter(std::int32_t index) const override
    {
        switch (index)
        {
        case 0:
            return Parameter{0, 0, {"Cutoff"}, "Cutoff Frequency"};
        case 1:
            return Parameter{1, 0, {"Resonance", "Reso"}, "Resonance"};
        case 2:
            return Parameter{2, 3, {"Attack"}, "Attack Time"};
        default:
            return std::nullopt;
        }
    }
    std::optional<Module> findModule(std::string_view name) const override
    {
        if (name == "VCF") return Module{0, "VCF", "Filter"};
        if (name == "ENV1") return Module{3, "ENV1", "Envelope 1"};
        return std::nullopt;
    }
    std::optional<Module> getModule(std::int32_t number) const override
    {
        if (number == 0) return Module{0, "VCF", "Filter"};
        if (number == 3) return Module{3, "ENV1", "Envelope 1"};
        return std::nullopt;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The copy adds the terminating zero that the raw input lacks. Text after a zero byte inside
    // the input is not seen through c_str().
    const std::string text(reinterpret_cast<const char*>(data), size);
    static Provider provider;
    // Kept between inputs, so each run reads into whatever the previous one left.
    static AM_MIDIAssign map;
    // Bad text is no excuse for failure: the call has to return true for every input.
    if (!AM_MIDIAssign::setFromText(text.c_str(), &map, provider)) std::abort();
    // The counts must stay below the maximum, not just reach it. They are tested first because
    // they bound both loops below.
    if (map.assignmentCount < 0 || map.assignmentCount >= AM_MIDIAssign::kMaxAssignments ||
        map.pageCount < 0 || map.pageCount >= AM_MIDIAssign::kMaxPages)
        std::abort();
    for (std::int32_t i = 0; i < map.assignmentCount; ++i)
    {
        const AM_MIDIAssign::Assignment& a = map.assignments[i];
        if (a.parameter > 2 || a.parameter < -1 || a.mode >= 8 || a.controllerType >= 4) std::abort();
        char line[512];
        AM_MIDIAssign::writeLine(line, a, provider);
        // Starts zeroed, so a field the parser leaves alone compares as zero, not as garbage. The
        // line is parsed without the rest of the file, so it must carry its page and every other
        // compared field itself.
        AM_MIDIAssign::Assignment back{};
        if (!AM_MIDIAssign::parseLine(line, &back, provider) || back.channel != a.channel ||
            back.controller != a.controller || back.parameter != a.parameter || back.mode != a.mode ||
            back.page != a.page || back.controllerType != a.controllerType || back.pageOnly != a.pageOnly)
            std::abort();
    }
    // The last byte must be zero, so even a name that fills its array is terminated.
    for (std::int32_t i = 0; i < map.pageCount; ++i)
        if (map.pages[i].name[sizeof(map.pages[i].name) - 1] != 0) std::abort();
    return 0;
}
