#include "AM_View/Controls/AM_View_ModAssigner.h"

#include "AM_View/AM_ControlTreeVisit.h"
#include "AM_View/AM_ViewMan.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const AM_Name32 kAssignerColours[] = {AM_Name32("ModAssignerBackground"), AM_Name32("Text"),
                                      AM_Name32("Text Hilite"),           AM_Name32("ModColour"),
                                      AM_Name32("BeamHighlight"),         AM_Name32("Text Assigned")};
const AM_Name32 kAssignerGraphics[] = {AM_Name32("Mod Point Active")};
} // namespace

AM_View_ModAssigner::AM_View_ModAssigner(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
{
    declareResources(0, 0, nullptr, 0, nullptr, 6, kAssignerColours, 1, kAssignerGraphics, false);
}

void AM_View_ModAssigner::shareLookWithSameSource()
{
    if (lookShared || getGraphic(kGraphicModPointActive) || !viewMan) return;
    lookShared = true;
    AM_Graphic* graphic = nullptr;
    AM_Colour* mod = nullptr;
    AM_Colour* highlight = nullptr;
    forEachOfType<AM_View_ModAssigner>(viewMan->getRootControl(),
                                       [&](AM_View_ModAssigner* other)
                                       {
                                           if (other->sourceIndex != sourceIndex) return;
                                           if (AM_Graphic* g = other->getGraphic(kGraphicModPointActive))
                                               graphic = g;
                                           if (AM_Colour* c = other->getColour(kColourMod)) mod = c;
                                           if (AM_Colour* c = other->getColour(kColourBeamHighlight))
                                               highlight = c;
                                       });
    setGraphic(graphic, kGraphicModPointActive);
    if (!getColour(kColourMod) && mod) setColour(mod, kColourMod);
    if (!getColour(kColourBeamHighlight) && highlight) setColour(highlight, kColourBeamHighlight);
}
