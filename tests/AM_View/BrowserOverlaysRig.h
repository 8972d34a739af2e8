#pragma once

// The three browser overlays that drags and full-editor pages close while they run:
// controls of those names under the skin root, shown or hidden as a test lays them out.

#include <array>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"

struct BrowserOverlaysRig
{
    static constexpr const char* kNames[3] = {"PresetBrowserOVL", "TagPane", "GeneralLinkOVL"};

    BrowserOverlaysRig(AM_ViewMan& vm, std::array<bool, 3> shown)
    {
        for (std::size_t i = 0; i < panes.size(); ++i)
        {
            panes[i] = new AM_ViewControl(&vm, {600.0f, 0.0f, 10.0f, 10.0f});
            panes[i]->setName(kNames[i]);
            vm.getSkinRoot()->addChildControl(panes[i], 0xFFFFFFFFu, false);
            panes[i]->setEditMode(false);
            panes[i]->setVisibleInLayers(shown[i], 0xFFFFFFFFu, false);
        }
    }
    std::vector<bool> shown() const
    {
        std::vector<bool> list;
        for (const AM_ViewControl* p : panes)
            list.push_back(p->isVisible(false));
        return list;
    }
    std::array<AM_ViewControl*, 3> panes{};
};
