/*
 * Implements the layered pane and the root view derived from it, and registers both classes. A
 * layer switch goes through selectLayer, which addLayer uses too: it records the index, passes it
 * to port 0 and the connected parameter, then updates visibility and asks for a repaint. Drawing
 * looks up colours and the graphic by their position in the tables given to the constructor. The
 * root view adds grid snapping, which AM_ViewMan reaches through the skin root.
 */
#include "AM_View/AM_View_Pane.h"

#include <cmath>
#include <string>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_Graphic.h"
#include "AM_View/AM_ViewEffect.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
const std::int32_t kLayerKinds[] = {kParamKind_Int, kParamKind_Float};
const AM_ViewPortDefinition kPanePorts[] = {{0, "Layer", 2, kLayerKinds}};
// The order matters: draw takes index 0 as the fill and index 1 as the frame, and the constructor
// passes the table's length by hand.
const AM_Name32 kPaneColours[] = {AM_Name32("background"), AM_Name32("frame")};
const AM_Name32 kPaneGraphics[] = {AM_Name32("background")};
} // namespace

AM_View_Pane::AM_View_Pane(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds)
{
    declareResources(0, 1, kPanePorts, 0, nullptr, 2, kPaneColours, 1, kPaneGraphics, false);
    container = true;
    numLayers = 1;
    layerNames.emplace_back("Layer 1");
}

AM_ViewControl* AM_View_Pane::create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    return new AM_View_Pane(viewMan, bounds);
}

const char* AM_View_Pane::getLayerName(std::int32_t index) const
{
    return index >= 0 && index < layerCount ? layerNames[static_cast<std::size_t>(index)].c_str() : nullptr;
}

void AM_View_Pane::selectLayer(std::int32_t index)
{
    if (index < 0 || index >= layerCount) return;
    currentLayer = static_cast<std::uint8_t>(index);
    const float value = static_cast<float>(index);
    if (AM_ParameterPort* port = getPort(0))
    {
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        const AM_ParamInfo* info = vi && port->parameter >= 0 ? vi->getParamInfo(port->parameter, false) : nullptr;
        // A meter parameter is not written, but the port still takes the index, so draw hands the
        // graphic the layer shown in both cases.
        if (info && info->kindLow() != kParamKind_Meter) vi->view_setParameter(port->parameter, &value);
        port->value = value;
    }
    // Layer 3 gives the mask 8. The shift stays within 32 bits because index is below layerCount
    // and addLayer stops at kMaxLayers.
    setVisibleInLayers(visible, 1u << index, false);
    invalidate();
}

bool AM_View_Pane::addLayer()
{
    if (layerCount >= kMaxLayers) return false;
    // The count rises first because selectLayer refuses an index that is not below it. From one
    // layer, the count becomes 2, the name "Layer 2" and the selected index 1.
    ++layerCount;
    numLayers = static_cast<std::uint8_t>(layerCount);
    layerNames.emplace_back("Layer " + std::to_string(layerCount));
    selectLayer(layerCount - 1);
    return true;
}

void AM_View_Pane::draw(AM_Context& context)
{
    if (AM_Colour* background = getColour(0))
    {
        context.setColour(background);
        context.fillRect(bounds);
    }
    if (AM_Graphic* graphic = getGraphic(0))
        graphic->paint(context, bounds, getNumPorts() > 0 ? getPort(0)->value : 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* frame = getColour(1))
    {
        context.setColour(frame);
        // The half-unit inset keeps a stroke of width 1, centred on its path, inside the bounds.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f}, 1.0f);
    }
}

std::int32_t AM_View_Pane::describeProperties(AM_View_Property* records)
{
    records[0] = integerProperty("layers", &layerCount, nullptr, 1.0f, static_cast<float>(kMaxLayers), 1.0f);
    return 1;
}

AM_RootView::AM_RootView(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_View_Pane(viewMan, bounds) {}

AM_ViewControl* AM_RootView::create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    return new AM_RootView(viewMan, bounds);
}

bool AM_RootView::snap(const vec2& point, vec2& offset) const
{
    if (!gridShown) return false;
    const auto step = static_cast<float>(gridSpacing);
    bool snapped = false;
    auto one = [&](float c, float& out)
    {
        // The remainder keeps the sign of c, so points left of or above the origin snap
        // towards it as well.
        const float r = std::fmod(c, step);
        // With a spacing of 32, 70 leaves 6 and gets the offset -6, back to 64; 80 leaves 16 and
        // is not snapped. At a spacing of 8 the remainder is below 8 for any coordinate, so each
        // one snaps.
        if (std::fabs(r) >= 8.0f) return;
        out = -r;
        snapped = true;
    };
    one(point.x, offset.x);
    one(point.y, offset.y);
    return snapped;
}

bool AM_ViewMan::snapToGrid(const vec2& point, vec2& offset)
{
    // The cast gives null when there is no skin root or it is not an AM_RootView; then nothing
    // snaps and offset is untouched.
    const auto* root = dynamic_cast<const AM_RootView*>(getSkinRoot());
    return root && root->snap(point, offset);
}

void provideContainerClasses()
{
    if (!AM_View_ControlsRegistrar::providedClass("Pane", nullptr))
        AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
    if (!AM_View_ControlsRegistrar::providedClass("RootView", nullptr))
        AM_View_ControlsRegistrar::provideControlClass(&AM_RootView::rootRecord, sizeof(AM_RootView));
}
