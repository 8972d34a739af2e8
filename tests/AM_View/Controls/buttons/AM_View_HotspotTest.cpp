// The hotspot's image map: the page a click writes, each hotspot's rule, marker and
// tool-tip box, the panel's picture or the hotspot's own name, and the image base address.

#include "AM_View/Controls/buttons/AM_View_Hotspot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/StickerPictures.h"
#include "support/LogCapture.h"

namespace
{
// The panel stands away from the origin, at 100, 50, so a page that wrote absolute instead of
// panel-relative positions would fail. The hotspots are its children.
struct HotspotRig
{
    AM_ViewMan vm;
    AM_View_Pane* panel = nullptr;
    HotspotRig()
    {
        vm.registerControlTypesAndColours();
        vm.clearSetup();
        panel = new AM_View_Pane(&vm, {100, 50, 300, 200});
        vm.getSkinRoot()->addChildControl(panel, 0xFFFFFFFFu, false);
    }
    // Bounds are given in the same coordinates as the panel's own, not relative to it. The order
    // of the calls is the order in which the page lists the hotspots.
    AM_View_Hotspot* add(const char* name, const AM_Rect& bounds)
    {
        auto* h = new AM_View_Hotspot(&vm, bounds);
        h->setName(name);
        panel->addChildControl(h, 0xFFFFFFFFu, false);
        return h;
    }
};

// Collects the page from the captured log by looking for words that its lines contain, so
// unrelated log lines do not upset the exact comparison. A new kind of page line needs its own
// word here.
std::vector<std::string> hotspotPage()
{
    std::vector<std::string> page;
    for (const std::string& line : TestLogCapture::snapshot())
        if (line.find("hotspot") != std::string::npos || line.find("HTML") != std::string::npos ||
            line.find("image_map") != std::string::npos || line.find("HotSpot") != std::string::npos ||
            line.find("DIV") != std::string::npos || line.find("style") != std::string::npos ||
            line.find("some text") != std::string::npos || line.find("<H3>") != std::string::npos)
            page.push_back(line);
    return page;
}
} // namespace

TEST(Hotspot, AClickWritesThePanelsImageMap)
{
    HotspotRig rig;
    // The picture's name becomes the file name in the page: FrontPanel gives FrontPanel.jpg.
    auto* picture = new TestPicture(&rig.vm, "FrontPanel");
    rig.vm.addGraphic(picture);
    rig.panel->setGraphic(picture, 0);
    AM_View_Hotspot* first = rig.add("Cutoff", {110, 60, 24, 24});
    rig.add("Reso", {200, 100, 24, 24});
    // The capture begins after the setup, just before the click that writes the page.
    TestLogCapture log;
    // Clicking one hotspot writes the map for both children of the panel.
    EXPECT_TRUE(first->mouseDown({115, 65}, 0));
    // Positions are the hotspot's corner minus the panel's: Cutoff gives 110 - 100 = 10 and 60 -
    // 50 = 10, Reso gives 200 - 100 = 100 and 100 - 50 = 50. The order is style rules, then
    // markers, then tool-tip boxes.
    const std::vector<std::string> expected = {
        "<HTML><HEAD></HEAD><BODY>",
        "<style type=\"text/css\">",
        "DIV.image_map {display:block; width:300px; height:200px; background:url(FrontPanel.jpg); "
        "position:relative; margin:2px auto 2px auto;}",
        "a.HotSpot { display:block;width: 24px; height: 24px; background:url(HotSpot.png); padding-top:2px; "
        "overflow:visible; }",
        "#hotspot_Cutoff { display:block; left: 10px; top: 10px; width: 24px; height: 24px; padding-top:2px; "
        "overflow:hidden; position:absolute;}",
        "#hotspot_Reso { display:block; left: 100px; top: 50px; width: 24px; height: 24px; padding-top:2px; "
        "overflow:hidden; position:absolute;}",
        "</style>",
        "<DIV class=\"image_map\">",
        "\t<DIV id=\"hotspot_Cutoff\"><a class=\"HotSpot\" "
        "rel=\"{content:'tipContainer_Cutoff',position:-1}\"></a></DIV>",
        "\t<DIV id=\"hotspot_Reso\"><a class=\"HotSpot\" "
        "rel=\"{content:'tipContainer_Reso',position:-1}\"></a></DIV>",
        "</DIV>",
        "\t<DIV id=\"tipContainer_Cutoff\" class=\"tipContainer\">",
        "\t\t<H3>Cutoff</H3>",
        "\t\tsome text about Cutoff",
        "\t</DIV>",
        "\t<DIV id=\"tipContainer_Reso\" class=\"tipContainer\">",
        "\t\t<H3>Reso</H3>",
        "\t\tsome text about Reso",
        "\t</DIV>",
    };
    EXPECT_EQ(hotspotPage(), expected);
}

// Without a panel picture the map names the hotspot; the base address comes before both
// picture names, and it is empty until set.
TEST(Hotspot, TheImageBaseAddressAndAPanelWithoutPicture)
{
    EXPECT_EQ(AM_View_Hotspot::getImageBaseAddress(), "");
    HotspotRig rig;
    AM_View_Hotspot* only = rig.add("Solo", {100, 50, 24, 24});
    // The address is static and shared by every hotspot in the process, so it outlives this rig.
    AM_View_Hotspot::setImageBaseAddress("https://example.org/maps/");
    TestLogCapture log;
    only->mouseDown({101, 51}, 0);
    // Reset before the first assertion that can end the test early, so that a failure cannot leave
    // the address set for other tests.
    AM_View_Hotspot::setImageBaseAddress("");
    const std::vector<std::string> page = hotspotPage();
    ASSERT_GT(page.size(), 3u);
    EXPECT_NE(page[2].find("background:url(https://example.org/maps/Solo.jpg)"), std::string::npos)
        << page[2];
    EXPECT_NE(page[3].find("background:url(https://example.org/maps/HotSpot.png)"), std::string::npos)
        << page[3];
    // Solo shares its corner with the panel, so both offsets come out as 0.
    EXPECT_NE(page[4].find("left: 0px; top: 0px"), std::string::npos) << page[4];
}
