#pragma once

#include <cstdint>

#include "AM_View/AM_ViewControl.h"

// A modulation source's handle in the editor ("ModAssigner"): it names one source of the
// mod matrix and lends the knobs and sliders that show that source's modulation its
// colours and its "Mod Point Active" graphic. Only what the modulation clients read of
// it lives here so far: the source index, the colour and graphic slots and the shared
// look of the assigners of one source. GUI thread only.
class AM_View_ModAssigner : public AM_ViewControl
{
public:
    enum ColourSlot : std::int32_t
    {
        kColourBackground = 0,
        kColourText = 1,
        kColourTextHilite = 2,
        kColourMod = 3,
        kColourBeamHighlight = 4,
        kColourTextAssigned = 5,
    };
    static constexpr std::int32_t kGraphicModPointActive = 0;

    AM_View_ModAssigner(AM_ViewMan* viewMan, const AM_Rect& bounds);

    // The source this assigner stands for (0 none).
    std::int32_t findModSourceIndex() const { return sourceIndex; }
    void setModSourceIndex(std::int32_t index) { sourceIndex = index; }

    // Once per assigner: the assigners of the same source share one look, a later one
    // in the tree overriding an earlier one; only empty slots of this one are filled.
    void shareLookWithSameSource();

private:
    std::int32_t sourceIndex = 0;
    bool lookShared = false;
};
