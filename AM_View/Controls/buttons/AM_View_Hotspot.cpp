/*
 * Produces the page in three passes over the panel, one for each kind of text. mouseDown writes
 * the frame and calls askPanel for each section; askPanel walks the controls under the parent and
 * sends every hotspot, the clicked one included, a message that ends in its writeSection. The
 * fragments join up only through the order of the log lines, so the calls in mouseDown must keep
 * their sequence.
 */
#include "AM_View/Controls/buttons/AM_View_Hotspot.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const AM_Name32 kHotspotGraphics[] = {AM_Name32("HotSpotBackground")};

// The static is created on first use and shared by all hotspots; the non-const reference lets the
// setter replace it.
std::string& imageBase()
{
    static std::string address;
    return address;
}
} // namespace

AM_View_Hotspot::AM_View_Hotspot(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    declareResources(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, kHotspotGraphics, false);
    setDefaultName(getObjectId());
}

void AM_View_Hotspot::setImageBaseAddress(std::string address)
{
    imageBase() = std::move(address);
}

const std::string& AM_View_Hotspot::getImageBaseAddress()
{
    return imageBase();
}

// The result is 0 whether or not the message was handled, so a sender learns nothing from it.
std::int32_t AM_View_Hotspot::receiveMessage(AM_Object*, std::uint32_t message, std::int32_t argument, void*)
{
    if (message == kMsg_WriteSection) writeSection(argument);
    return 0;
}

// The name links the sections: the marker refers to "tipContainer_" plus the name, and the style
// to "hotspot_" plus the name. Hotspots of one panel therefore need different names.
void AM_View_Hotspot::writeSection(std::int32_t section)
{
    const char* s = getName();
    const AM_ViewControl* parent = parentControl();
    // Positions in the page count from the panel's corner: a panel at x 100 and a hotspot at x
    // 130.7 give left 30, as the cast cuts the fraction. Without a parent the bounds are used as
    // they are.
    const AM_Rect area = parent ? parent->getBounds() : AM_Rect{};
    const auto left = static_cast<std::int32_t>(bounds.x - area.x);
    const auto top = static_cast<std::int32_t>(bounds.y - area.y);
    switch (section)
    {
    case 0:
        AM_STD::logPrintf("#hotspot_%s { display:block; left: %dpx; top: %dpx; width: %dpx; height: %dpx; "
                          "padding-top:2px; overflow:hidden; position:absolute;}",
                          s, left, top, static_cast<std::int32_t>(bounds.width),
                          static_cast<std::int32_t>(bounds.height));
        break;
    case 1:
        AM_STD::logPrintf("\t<DIV id=\"hotspot_%s\"><a class=\"HotSpot\" "
                          "rel=\"{content:'tipContainer_%s',position:-1}\"></a></DIV>",
                          s, s);
        break;
    case 2:
        AM_STD::logPrintf("\t<DIV id=\"tipContainer_%s\" class=\"tipContainer\">", s);
        AM_STD::logPrintf("\t\t<H3>%s</H3>", s);
        AM_STD::logPrintf("\t\tsome text about %s", s);
        AM_STD::logPrintf("\t</DIV>");
        break;
    default:
        break;
    }
}

void AM_View_Hotspot::askPanel(std::int32_t section)
{
    AM_ViewControl* parent = parentControl();
    // A hotspot without a parent has no panel to search and writes only its own lines.
    if (!parent)
    {
        writeSection(section);
        return;
    }
    // The panel's subtree, depth first, each control before its children.
    std::vector<AM_ViewControl*> pending;
    for (AM_ViewControl* c = parent->firstChildControl(); c; c = c->nextControl())
        pending.push_back(c);
    // The list is used as a stack and taken from the back, so reversing it makes the first child
    // come out first.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty())
    {
        AM_ViewControl* c = pending.back();
        pending.pop_back();
        if (auto* hotspot = dynamic_cast<AM_View_Hotspot*>(c))
            hotspot->receiveMessage(this, kMsg_WriteSection, section, nullptr);
        std::vector<AM_ViewControl*> children;
        for (AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
            children.push_back(child);
        // Pushed in reverse for the same reason. With children A and B, and A1 under A, the visits
        // run A, A1, B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

bool AM_View_Hotspot::mouseDown(const vec2&, std::uint32_t)
{
    const AM_ViewControl* parent = parentControl();
    // Without a parent the picture area takes the hotspot's own size.
    const AM_Rect area = parent ? parent->getBounds() : bounds;
    // The count is checked before graphic 0 is asked for. When there is no picture, the hotspot's
    // name serves as the file name before ".jpg".
    const AM_Graphic* picture = parent && parent->getNumGraphics() > 0 ? parent->getGraphic(0) : nullptr;
    const char* pictureName = picture ? picture->getName() : getName();
    const std::string& base = imageBase();
    AM_STD::logPrintf("<HTML><HEAD></HEAD><BODY>");
    AM_STD::logPrintf("<style type=\"text/css\">");
    AM_STD::logPrintf("DIV.image_map {display:block; width:%dpx; height:%dpx; background:url(%s%s.jpg); "
                      "position:relative; margin:2px auto 2px auto;}",
                      static_cast<std::int32_t>(area.width), static_cast<std::int32_t>(area.height),
                      base.c_str(), pictureName);
    AM_STD::logPrintf("a.HotSpot { display:block;width: 24px; height: 24px; background:url(%sHotSpot.png); "
                      "padding-top:2px; overflow:visible; }",
                      base.c_str());
    // Section 0 must be written while the style element is open, section 1 inside the image map
    // that the markers are positioned against, and section 2 after that map is closed.
    askPanel(0);
    AM_STD::logPrintf("</style>");
    AM_STD::logPrintf("<DIV class=\"image_map\">");
    askPanel(1);
    AM_STD::logPrintf("</DIV>");
    askPanel(2);
    return true;
}

// Without its graphic the hotspot paints nothing but still takes clicks.
void AM_View_Hotspot::draw(AM_Context& context)
{
    if (AM_Graphic* graphic = getGraphic(0))
        graphic->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
}
