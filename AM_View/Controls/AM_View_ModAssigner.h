#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/AM_ViewControl.h"

class AM_View_ModClient;

// A modulation source's handle in the editor ("ModAssigner"): it names one source of the
// mod matrix and lends the knobs and sliders that show that source's modulation its
// colours and its "Mod Point Active" graphic. Only what the modulation clients use of it
// lives here so far: the source index, the colour and graphic slots, the shared look of
// the assigners of one source, the highlight that selects the source's modulation in
// every knob and slider it drives, and the signature by which a removal tells whether
// the source's assignments changed. GUI thread only.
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

    // Releases the clients of the last highlight, then finds the controls the source now
    // modulates (the first port of each that a slot of the source targets) and, when on,
    // makes that slot's depth and this assigner their selection.
    void setHighlight(bool on);
    bool isHighlighted() const { return highlighted; }
    const std::vector<AM_View_ModClient*>& getClients() const { return clients; }
    // Compares the signature of the source's first two slots per matrix module with the
    // stored one and stores the new one; true when it differs.
    bool hasAssignmentChanged();
    std::int32_t getAssignmentSignature() const { return assignmentSignature; }

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;

    // After an assignment or removal, controls bound to the slot's Dest notify their
    // ancestors.
    bool showMatrix = true;

private:
    std::int32_t sourceIndex = 0;
    bool lookShared = false;
    bool highlighted = false;
    std::int32_t assignmentSignature = 0;
    std::vector<AM_View_ModClient*> clients; // not owned
};
