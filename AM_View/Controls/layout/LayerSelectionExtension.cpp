/*
 * Sends one layer number to a group of panes and keeps it within what the pane with the fewest
 * layers can show. Attaching or forgetting a pane changes only the slots. The limit and the
 * selection follow when updateLayerCount runs afterwards.
 */
#include "AM_View/Controls/layout/LayerSelectionExtension.h"

#include <algorithm>

#include "AM_View/control/AM_ViewControl.h"
#include "ObjectLibrary/AM_STD_Log.h"

void LayerSelectionExtension::applyLayer()
{
    for (AM_ViewControl* client : clientPanes)
    {
        if (!client) continue;
        if (selectedLayer < client->getNumLayers())
            client->selectLayer(selectedLayer);
        else
            AM_STD::logPrintf("LayerSelectionExtension layer > numLayers,... check your code!");
    }
}

void LayerSelectionExtension::updateLayerCount()
{
    const std::int32_t before = selectedLayer;
    // Panes with 4 and 6 layers give count 4 and maxLayer 3, so a selection of 5 drops to 3 and is
    // applied again.
    std::int32_t count = kMaxLayers;
    bool any = false;
    for (const AM_ViewControl* client : clientPanes)
        if (client)
        {
            any = true;
            count = std::min(count, client->getNumLayers());
        }
    maxLayer = any ? count - 1 : 0;
    if (selectedLayer > maxLayer) selectedLayer = maxLayer;
    if (selectedLayer != before) applyLayer();
}

bool LayerSelectionExtension::attachPane(AM_ViewControl* pane, std::int32_t slot)
{
    // Here a null pane empties just this slot, whereas further down it clears them all.
    if (slot >= 1 && slot < kMaxClients && clientPanes[0])
    {
        clientPanes[slot] = pane;
        return false;
    }
    if (!pane)
    {
        std::fill(std::begin(clientPanes), std::end(clientPanes), nullptr);
        return true;
    }
    // Looking for the pane before looking for a free slot makes a second attach detach it instead
    // of filling another slot.
    for (AM_ViewControl*& client : clientPanes)
        if (client == pane)
        {
            client = nullptr;
            return true;
        }
    for (AM_ViewControl*& client : clientPanes)
        if (!client)
        {
            client = pane;
            return true;
        }
    return true;
}

bool LayerSelectionExtension::forgetClient(const AM_ViewControl* control)
{
    bool held = false;
    for (AM_ViewControl*& client : clientPanes)
        if (client && client == control)
        {
            client = nullptr;
            held = true;
        }
    return held;
}

bool LayerSelectionExtension::hasClients() const
{
    return std::any_of(std::begin(clientPanes), std::end(clientPanes),
                       [](const AM_ViewControl* c) { return c; });
}
