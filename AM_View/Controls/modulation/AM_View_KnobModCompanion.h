#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_View_Knob.h"

class AM_View_Display;

// The knob modulation companion (skin type "KnobModCompanion"): a strip beside a knob
// (the target, skin property "TargetKnob") that edits the per-parameter modulation of the
// target's parameter N through two children it builds: a small knob on "N Depth", whose
// "Active" port carries "N Source", and a display of the source. While a source is chosen
// it rings the target knob through the knob's draw hooks, in the source's colours, as far
// as the depth takes the parameter.
//
// The companion never leaves its hook behind: it takes it from a previous target and, when
// destroyed, from its target, and forgets a target that announces its deletion. Without a
// target it is inert. GUI thread only.
namespace AM_View_KnobModCompanion
{
class Control : public AM_ControlClass<Control, AM_ViewControl>
{
public:
    static constexpr std::int32_t kColourRing = 0, kColourRingHighlight = 1;

    Control(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~Control() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "KnobModCompanion", .width = 109.0f, .height = 28.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void outputProperties(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    // The base entries, then "Attach Knob" (every knob of the tree, the target ticked)
    // and "Connect Parameter".
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    static constexpr std::int32_t kCmdAttachKnob = 16;
    static constexpr std::int32_t kEntryConnectParameter = 1;

    // The target whose parameter the strip modulates; the hook moves with it.
    void setTargetKnob(AM_View_Knob* knob);
    // None once the target was deleted.
    AM_View_Knob* getTargetKnob() const { return targetLifetime.expired() ? nullptr : targetKnob; }
    void createSubViews();
    void reconnectPorts(AM_View_Knob* modKnob, AM_View_Display* display);
    bool connectByParameterNames(AM_View_Knob* modKnob, AM_View_Display* display, std::int32_t module,
                                 const std::string& sourceName, const std::string& depthName);
    void updateModulation();
    AM_View_Knob* modKnob() const;
    AM_View_Display* display() const;
    // The ring hook's drawing on the target.
    void drawRing(AM_View_Knob& knob, AM_Context& context);

    AM_View_Knob::Ring ring;
    const AM_Colour* sourceColour = nullptr;
    const AM_Colour* sourceHighlightColour = nullptr;
    bool hideModKnobForNone = false;

private:
    float engineValue(const AM_ViewControl& control, std::int32_t port) const;
    void removeHook();

    AM_View_Knob* targetKnob = nullptr;
    std::weak_ptr<bool> targetLifetime;
    // Port callbacks run later, from the editor's queue, when the companion may be gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
} // namespace AM_View_KnobModCompanion
