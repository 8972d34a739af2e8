#pragma once

// The VST3 editor: the host's IPlugView on one side, the editor's plug-in interface on the
// other. On Linux the host hands an X window id ("X11EmbedWindowID") to attached; the
// editor's X connection and its timer are served by the IRunLoop the plug frame offers.
// Editor changes go through the engine's editor door by the base's road (AM_View_Interface):
// the door is drained right away on this thread, and tellHost tells the host a host-visible
// parameter's change as performEdit inside the controls' beginEdit / endEdit. Each editor
// tick the controls follow what the engine changed itself (the host's automation, a link,
// a load), while the view is open.
//
// The host's main thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>

#include "AM_VST3/AM_VST3_Processor.h"
#include "AM_VST3/AM_Base_View_Interface.h"
#include "sdk/vst3/runloop.h"
#include "sdk/vst3/view.h"

class AM_HostedEditor;

class AM_VST3_ViewInterface final : public Steinberg::IPlugView,
                                    public Steinberg::IPlugViewContentScaleSupport,
                                    public Steinberg::Linux::IEventHandler,
                                    public Steinberg::Linux::ITimerHandler,
                                    public AM_Base_View_Interface
{
public:
    using tresult = Steinberg::tresult;

    explicit AM_VST3_ViewInterface(AM_VST3_Processor& processor);

    // --- FUnknown and IPlugView ---------------------------------------------------------
    tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;
    tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
    tresult attached(void* parent, Steinberg::FIDString type) override;
    tresult removed() override;
    tresult onWheel(float) override { return Steinberg::kResultOk; }
    tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    tresult onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    tresult getSize(Steinberg::ViewRect* size) override;
    tresult onSize(Steinberg::ViewRect* newSize) override;
    tresult onFocus(Steinberg::TBool) override { return Steinberg::kResultOk; }
    tresult setFrame(Steinberg::IPlugFrame* frame) override;
    tresult canResize() override { return Steinberg::kResultFalse; }
    // The editor has one size at its scale; a proposal is answered with it.
    tresult checkSizeConstraint(Steinberg::ViewRect* rect) override;
    tresult setContentScaleFactor(ScaleFactor factor) override;

    // --- the run loop ---------------------------------------------------------------------
    void onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
    void onTimer() override;

    // --- the editor's plug-in interface -------------------------------------------------------
    AM_AudioMan* getAudioMan() override;
    void requestResize(float width, float height) override;
    std::int32_t extern_setParameter(std::int32_t position, const void* value, bool automatable,
                                     bool show) override;
    void* getParentWindow() override;
    void nativePresetChanged() override;
    // Hands the "Presets" list the preset PFile names, to select on its next tick.
    void presentPresetChanged() override;
    // Loads a state the editor chose (a module preset goes to the module its list names)
    // and shows every control's new value.
    void setStateInfo(const char* state, std::int32_t size, const char* moduleName, std::int32_t flags) override;
    // PFile's text split for the list: the part from a last dot with at least three
    // characters after it is the extension.
    static SplitName splitProgramName(const std::string& text);

    bool isOpen() const { return open; }
    AM_HostedEditor& hostedEditor() { return *editor; }
    AM_VST3_EditorLink& link() { return editorLink; }
    // Who is offered the editor's keys: the view manager's key handling unless replaced.
    using KeyOffer = std::function<bool(std::int32_t key, std::uint32_t modifiers)>;
    void setKeyOffer(KeyOffer offer) { keyOffer = std::move(offer); }

    // VST3 key code and character to the editor's key (0: none), and the modifier bits.
    static std::int32_t editorKey(std::int32_t keyCode);
    static std::uint32_t editorModifiers(std::int32_t modifiers);

private:
    ~AM_VST3_ViewInterface() override;
    void sizeWindow(std::int32_t width, std::int32_t height);
    bool offerKey(std::int32_t key, std::uint32_t modifiers);
    void stopRunLoop();

    // The door's road for VST3: the door's messages as the component handler's calls.
    AM_EditorDoor* editorDoor() override;
    void tellHost(const AM_EditorMessage& message) noexcept override;
    bool followsEngine() override { return open; }

    // The processor's view of its editor: parameter updates from the engine and the host.
    struct Link final : AM_VST3_EditorLink
    {
        explicit Link(AM_VST3_ViewInterface& v) : owner(v) {}
        void addRef() override { owner.addRef(); }
        void release() override { owner.release(); }
        bool isOpen() override { return owner.open; }
        void extern_setParameter(std::int32_t index, float plainValue, bool byEngineIndex) override;
        void extern_setParameterText(std::int32_t engineIndex, const char* text) override;
        void presentPresetChanged() override { owner.presentPresetChanged(); }
        AM_VST3_ViewInterface& owner;
    };

    AM_VST3_Processor& processor;
    Link editorLink{*this};
    std::atomic<Steinberg::uint32> refCount{1};
    Steinberg::IPlugFrame* frame = nullptr;
    Steinberg::Linux::IRunLoop* runLoop = nullptr;
    bool fdRegistered = false;
    bool timerRegistered = false;
    bool open = false;
    std::unique_ptr<AM_HostedEditor> editor;
    std::unordered_set<std::int32_t> heldKeys;
    KeyOffer keyOffer;
};
