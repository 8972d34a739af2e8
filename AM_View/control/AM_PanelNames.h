#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AM_ViewControl;
class AM_ViewMan;
struct AM_ParamInfo;

// The names a player reads on the panel: a control is named by the label that stands
// above it in its section (or, in a grid of rows and columns, by the row's label and the
// column's heading) and by the heading at the top of that section. The status line, the
// modulation matrix's destination list and the modulation tables name controls and
// parameters this way, so that every place reads as the panel does. GUI thread only.
namespace AM_PanelNames
{
struct Caption
{
    std::string section; // the section's heading, e.g. "FILTER"
    std::string name;    // the name above the control, e.g. "CUTOFF"

    bool empty() const { return section.empty() && name.empty(); }
    // "FILTER: CUTOFF"; the one part alone when the other is missing.
    std::string joined() const;
};

// What the panel names the control; empty for a label or a control without a name near it.
Caption captionOf(AM_ViewControl& control);

// The caption of the first control of the editor (in skin order) that sets the parameter
// and has a name on the panel; empty when none has.
Caption captionOfParameter(AM_ViewMan& viewMan, std::int32_t parameter);
// How many times captionOfParameter has walked an editor's controls, in every editor of
// the process (the callers that keep a caption are measured by it).
std::uint64_t parameterCaptionWalks();

// The parameter's panel name, or "module: parameter" by the engine's long names when the
// panel shows it nowhere.
std::string nameOfParameter(AM_ViewMan& viewMan, const AM_ParamInfo& parameter);

struct Destination
{
    Caption caption;
    std::int32_t parameter = -1;
};

// Every modulation destination the panel shows under a name, once each, in skin order
// (page by page, section by section).
std::vector<Destination> destinations(AM_ViewMan& viewMan);
} // namespace AM_PanelNames
