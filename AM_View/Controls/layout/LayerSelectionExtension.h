#pragma once

#include <cstdint>

class AM_ViewControl;

// Lets a control switch the visible layer of up to eight layered controls (its client
// panes) at once. The owner attaches panes through its "clientpane" skin lines, writes
// selectedLayer and calls applyLayer. The extension holds plain pointers to controls
// the view manager owns; the owner passes on the deletion notices of the control tree
// (forgetClient), so a pane deleted while attached leaves a free slot, not a dangling
// one. GUI thread only.
struct LayerSelectionExtension
{
    static constexpr std::int32_t kMaxClients = 8;
    static constexpr std::int32_t kMaxLayers = 32;

    AM_ViewControl* clientPanes[kMaxClients] = {};
    std::int32_t maxLayer = 0;
    std::int32_t selectedLayer = 0;

    // Every client with enough layers shows selectedLayer; the others log and keep theirs.
    void applyLayer();
    // maxLayer from the clients' smallest layer count (at most 32); applies the selection
    // again when the clamp moved it.
    void updateLayerCount();
    // Slot ids 1..7 beside a taken slot 0 place the pane there; otherwise a pane toggles
    // into the lowest free slot (or out), and no pane clears all. True when the owner
    // should recount.
    bool attachPane(AM_ViewControl* pane, std::int32_t slot);
    // A deleted control leaves its slots; true when it held one.
    bool forgetClient(const AM_ViewControl* control);
    bool hasClients() const;
};
