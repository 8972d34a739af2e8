#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"

class AM_View_ModClient;
namespace AM_Menu
{
class Menu;
}

// A modulation source's handle in the editor ("ModAssigner"): it names one source of the
// mod matrix and lends the knobs and sliders that show that source's modulation its
// colours and its "Mod Point Active" graphic. Only what the modulation clients use of it
// lives here so far: the source index, the colour and graphic slots, the shared look of
// the assigners of one source, the highlight that selects the source's modulation in
// every knob and slider it drives, and the signature by which a removal tells whether
// the source's assignments changed.
//
// It is also the user's way to wire modulation by hand: a press highlights the source's
// targets, a drag onto a knob or slider assigns the source (through a free matrix module
// or the control's own source selector), a release over the assigner selects the source
// by name, hovering shows where the source is used (the target finder) and the context
// menu removes, reassigns and swaps the source's modulations. The matrix is read and
// written through the view interface's mod-matrix model, every edit inside one undo
// step. GUI thread only (the view manager's timer drives the timer step).
//
// Its label is drawn in its font: the font settings, then "Display Text",
// "mouseOverAlign", "showMatrix" and "clickThrough" make its inspector table; ModSource
// is written and read on its own, and chosen from the edit menu.
class AM_View_ModAssigner : public AM_ControlClass<AM_View_ModAssigner, AM_FontControl>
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

    // Where the finder shows the targets: drawing only, it is computed whatever the mode.
    enum FinderMode : std::int32_t
    {
        kFinderOff = 0,
        kFinderHighlights = 1,
        kFinderLasers = 2,
        kFinderTentacles = 3,
    };
    static constexpr const char* kFinderModeNames[4] = {"Off", "Highlights", "Lasers", "Tentacles"};
    // Arrows to covered targets: 1 left, 2 right, 3 up, 4 down.
    struct FinderArrow
    {
        std::int32_t direction = 0;
        AM_Rect box;
    };

    AM_View_ModAssigner(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "ModAssigner", .width = 64.0f, .height = 12.0f, .category = 1};
    // Lets the whole-matrix undo record refresh the assigners once the class is provided.
    static void whenProvided();

    // The source this assigner stands for (0 none): its ModSource looked up in the
    // engine's source names, cached until ModSource changes; an unknown name is looked up
    // again on every call.
    std::int32_t findModSourceIndex();
    void setModSourceIndex(std::int32_t index) { sourceIndex = index; }
    void setModSource(const char* name);
    const std::string& getModSource() const { return modSource; }

    // What shows the parameter (a matrix row) is brought into view: the ancestors' notice
    // after an assignment or removal.
    static void revealControlsBoundTo(AM_ViewMan& viewMan, const AM_ParamInfo* parameter);
    // Every assigner of the editor recomputes its clients with its current highlight.
    static void refreshModAssigners(AM_ViewMan& viewMan);
    // Gets a matrix module ready for a drop and answers its Dest parameter: a module that
    // carries this source already and has a free first or second slot, else the first
    // free one (reset under a whole-matrix undo record), else null.
    const AM_ParamInfo* prepareMatrixTarget();

    // The context menu and its actions; each action leaves one committed undo step.
    void buildContextMenu(AM_Menu::Menu& menu);
    void removeAllModulation();
    void removeInactiveModulation();
    void reassignModulation(std::int32_t source);
    void swapModulation(std::int32_t source);
    // Fills the finder's rectangles and arrows; true when something is to be shown.
    bool computeTargetFinder();
    bool isFinderActive() const { return finderActive; }
    const std::vector<AM_Rect>& getFinderRects() const { return finderRects; }
    const std::vector<FinderArrow>& getFinderArrows() const { return finderArrows; }
    static std::int32_t getFinderMode() { return finderMode; }
    static void setFinderMode(std::int32_t mode) { finderMode = mode; }
    bool isUsedDirectly() const { return usedDirectly; }
    AM_ViewControl* getDropTarget() const { return dropTarget; }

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
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    bool mouseEnter();
    void mouseLeave();
    void timerTick() override;
    // The "Target Finder" preference, declared once for every assigner.
    void getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const override;
    void draw(AM_Context& context) override;
    void drawOverlay(AM_Context& context, const AM_Rect& rect) override;
    // The drag line, its crosshair and the finder's marks reach far past the assigner: a
    // redraw of any part of them draws the overlay.
    AM_Rect getOverlayBounds() const override;
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;
    // "ModSource" resets the source index; every name goes to the font control first.
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    // The font control's lines, then ModSource when it is set.
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;
    // The font control's entries, "Display Text" and one entry per source name, the
    // current ModSource ticked.
    static constexpr std::int32_t kCmdSource = 0x10005;
    static constexpr std::int32_t kCmdDisplayText = 0x20005;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;
    const char* getDisplayText() const { return displayText.data(); }
    void setDisplayText(const char* text);

    // After an assignment or removal, controls bound to the slot's Dest notify their
    // ancestors.
    bool showMatrix = true;
    bool clickThrough = false;
    std::int32_t mouseOverAlign = 1; // 0 left, 1 centre, 2 right

private:
    void computeOverlayBounds(bool withOwnBounds);
    void redrawOverlay();
    void clearFinder();
    void drawDragLine(AM_Context& context, const vec2& from, const vec2& to);
    void drawCrosshair(AM_Context& context, const vec2& centre, bool small);
    AM_Colour* lineColour(bool second) const;
    void notifyDestControls(const AM_ParamInfo* dest);
    // Parameter edits recorded one by one under a title, then committed as one step.
    void setRecorded(const char* title, const AM_ParamInfo* parameter, float value);

    static inline std::int32_t finderMode = kFinderHighlights;
    std::array<char, 32> displayText{};
    std::string modSource;
    bool finderActive = false;
    std::vector<AM_Rect> finderRects;
    std::vector<FinderArrow> finderArrows;
    bool hitGuard = false;
    vec2 dragPoint{};
    vec2 centre{};
    AM_ViewControl* dropTarget = nullptr; // not owned
    AM_Rect overlayRect{};
    // The browser overlays a drag closed, opened again on release.
    std::array<bool, 3> overlaysHidden{};
    AM_DragOverTabs tabsUnderDrag;
    bool dropAsSourceSelector = false;
    bool dropAsModTarget = false;
    std::int32_t countdown = 0;
    bool usedDirectly = false;
    bool hover = false;
    AM_ViewControl* lastHit = nullptr; // not owned
    std::int32_t sourceIndex = -1;
    bool lookShared = false;
    bool highlighted = false;
    std::int32_t assignmentSignature = 0;
    std::vector<AM_View_ModClient*> clients; // not owned
};
