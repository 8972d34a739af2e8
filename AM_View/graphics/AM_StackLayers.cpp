/*
 * Makes a blur or HSV graphic, hands it to the view manager and wraps it in an image element that
 * ends up as the selected layer; without a root folder it logs and returns before anything is
 * made.
 */
#include "AM_View/graphics/AM_StackLayers.h"

#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_StackGraphic.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_StackLayers
{
AM_View_StackImage* addAdjustmentLayer(AM_ViewMan& viewMan, AM_View_StackGraphic& stack, Adjustment kind)
{
    AM_View_StackElement* root = stack.getWorkbench();
    if (!root || !root->isFolder())
    {
        AM_STD::logPrintf("%s: no root folder for an adjustment layer", stack.getName());
        return nullptr;
    }
    AM_Graphic* graphic = nullptr;
    if (kind == Adjustment::Blur)
        graphic = new AM_View_StackBlur(&viewMan, viewMan.nextObjectId());
    else
        graphic = new AM_View_StackHSV(&viewMan, viewMan.nextObjectId());
    viewMan.addGraphic(graphic);

    auto* element = new AM_View_StackImage;
    element->setGraphic(graphic, nullptr);
    const AM_Rect& workbench = stack.getWorkbenchBounds();
    // Only the size is taken over: a workbench of (40, 30, 200, 100) gives (0, 0, 200, 100).
    element->setBounds({0.0f, 0.0f, workbench.width, workbench.height});
    stack.addElement(element);
    // Cleared after addElement, since the layer selected until now decides where the new one goes.
    root->deselectAll();
    element->setSelected(true);
    return element;
}
} // namespace AM_StackLayers
