#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/tables/AM_MidiAssignWatch.h"
#include "AM_View/panes/AM_View_Pane.h"

class AM_Context;

// What the rest of the editor asks of the overlay that assigns MIDI controllers.
class AM_View_IMidiLearnPane
{
public:
    virtual void setClickThrough(bool on) = 0;
    virtual bool getClickThrough() = 0;
    virtual AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) = 0;
    virtual std::uint32_t getFlags() = 0;

protected:
    ~AM_View_IMidiLearnPane() = default;
};

// The overlay shown while the user assigns MIDI controllers ("MidiLearnPane"). It dims the
// editor, marks every learnable control with its MIDI state and turns clicks into learn
// commands: a click learns the control's parameter, a double click forgets its
// assignment, a click elsewhere cancels, and presses on layer selectors that let MIDI
// learn through (and on racks) reach them so hidden controls can be reached. It reloads
// the editor's assignment map when the engine (of this or another instance) wrote the
// file. GUI thread only.
class AM_View_MidiLearnPane : public AM_ControlClass<AM_View_MidiLearnPane, AM_View_Pane>,
                              public AM_View_IMidiLearnPane
{
public:
    static constexpr std::int32_t kLevel = 30;
    static constexpr std::int32_t kBurstTicks = 30;
    static constexpr std::int32_t kPollTicks = AM_MidiAssignWatch::kPollTicks;
    static constexpr std::int32_t kMaxMenuParameters = 20;

    AM_View_MidiLearnPane(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_MidiLearnPane() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "MidiLearnPane", .width = 200.0f, .height = 200.0f};

    // --- AM_View_IMidiLearnPane ---------------------------------------------------------
    void setClickThrough(bool on) override { setPaneClickThrough(on); }
    bool getClickThrough() override { return isClickThrough(); }
    // While the pane lets clicks through, a hit on the pane answers nothing, so that the
    // sibling beneath is searched down to its own children.
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;
    std::uint32_t getFlags() override { return controlFlagWord(); }

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void receiveCom(const char* subject, const char* body) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    AM_ViewControl* getWheelTarget() override { return this; }
    void timerTick() override;
    void draw(AM_Context& context) override;
    void visibilitySet(bool shown) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;

    // The control beneath the pane at the point (editor coordinates), null for none.
    AM_ViewControl* controlBeneath(const vec2& point);
    // Collects the visible controls below the pane that are hit at their own centre.
    void refreshLearnables();
    const std::vector<AM_ViewControl*>& getLearnables() const { return learnables; }
    // Reloads the map when the file's write counter moved since the last reload.
    void pollAssignments();
    std::int64_t getLastSeenStamp() const { return watch.lastSeen(); }
    std::int32_t getRedrawBurst() const { return redrawBurst; }
    std::int32_t getPollCounter() const { return pollCounter; }
    void setPollCounter(std::int32_t ticks) { pollCounter = ticks; }
    float clickThroughAlpha = 0.5f;
    // How many times the layers were built (for tests and benchmarks).
    std::int32_t getLayerBuilds() const { return layerBuilds; }
    bool hasMask() const { return maskLayer != nullptr; }
    // The dimmed layer as last built (for tests).
    AM_Context* getBackgroundLayer() { return backgroundLayer.get(); }

private:
    void setPaneClickThrough(bool on);
    std::uint32_t controlFlagWord() const;
    void rebuildLayers();
    // Draws the dimmed layer over the pane's bounds in the context.
    void drawBackgroundLayer(AM_Context& context);
    // The through-learn selectors' rectangles in the pane's layer, which the mask leaves open.
    std::vector<AM_Rect> holeRects() const;
    void refreshLearnablesAndHoles();
    static bool passesThrough(AM_ViewControl* control);
    static bool isLinkOrButton(AM_ViewControl* control);

    std::vector<AM_ViewControl*> learnables;
    std::unique_ptr<AM_Context> backgroundLayer;
    std::unique_ptr<AM_Context> maskLayer;
    std::int64_t layerSize = 0;
    float layerAlpha = -1.0f;
    bool rebuild = true;
    std::vector<AM_Rect> layerHoles;
    std::int32_t layerBuilds = 0;
    // The dimmed layer resampled to the pixels of a context whose scale differs from the
    // layer's, with what it was made for: the layer build, the pixel size and scale, and the
    // context's resampling filter.
    struct ScaledLayer
    {
        std::unique_ptr<AM_Context> pixels;
        std::int32_t build = -1;
        std::int32_t width = 0;
        std::int32_t height = 0;
        float scale = 0.0f;
        std::int32_t filter = -1;
    };
    ScaledLayer scaledLayer;
    AM_ViewControl* dragTarget = nullptr;
    std::int32_t redrawBurst = 0;
    std::int32_t pollCounter = 0;
    AM_MidiAssignWatch watch;
    std::array<bool, 3> overlaysHidden{};
};
