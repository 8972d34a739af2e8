#pragma once

#include <cstdint>
#include <string>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// A marker of a small area of a panel for a web image map. A click on any hotspot writes
// to the log an HTML fragment that shows the panel's picture with one clickable marker and
// one empty tool-tip box per hotspot of that panel; the skin author pastes it into a page.
// The page loads the panel picture and the marker picture from the image base address, a
// setting of the process (empty: the page's own folder). GUI thread only.
class AM_View_Hotspot : public AM_ControlClass<AM_View_Hotspot, AM_ViewControl>
{
public:
    AM_View_Hotspot(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Hotspot", .width = 24.0f, .height = 24.0f, .labelPlacement = kLabel_BelowCentred};

    // Where the page finds its pictures, ending in a path separator; empty by default.
    static void setImageBaseAddress(std::string address);
    static const std::string& getImageBaseAddress();

    // Message 105 writes the hotspot's lines of section `argument` (0 style, 1 marker,
    // 2 tool-tip box); no other message is handled.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t setParameterValue(std::int32_t, const void*) override { return 0; }
    // Writes the whole page; the press is taken.
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    void draw(AM_Context& context) override;

private:
    void writeSection(std::int32_t section);
    // Each hotspot under the panel writes its lines of the section, in tree order.
    void askPanel(std::int32_t section);
};
