#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "sdk/aax/AAX_CEffectGUI.h"

class AM_AAX_ViewInterface;
struct xcb_connection_t;
class AM_HostedEditor;

// The AAX editor: when the host gives it a view container (an X window), it opens the
// shared hosted editor inside it with an AM_AAX_ViewInterface over this instance's effect
// parameters; when the host takes the container away, everything goes again. The host may
// do both many times in the editor's life.
//
// The host's user-interface thread only.
class AM_AAX_EffectGUI : public AAX_CEffectGUI
{
public:
    // Mouse buttons held, as the pointer reports them.
    struct Buttons
    {
        bool left = false;
        bool right = false;
        bool swapped = false;
    };
    using ButtonSource = std::function<Buttons()>;

    AM_AAX_EffectGUI();
    ~AM_AAX_EffectGUI() override;

    static AAX_IEffectGUI* create();
    // Whether the host's editor factory call builds this editor (until then it gets none).
    static void offerToHosts(bool offer);

    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result ParameterUpdated(AAX_CParamID identifier) override;
    // The editor's timer: it paints, and its controls follow what the engine changed itself.
    AAX_Result TimerWakeup() override;

    // The view manager's modifier word: 1 shift, 2 secondary button, 4 control, 8 alt.
    virtual std::int32_t getKeyModifiers();
    // The word from the host's bits (0x1 shift, 0x2 secondary, 0x4 alt, 0x8 control) and
    // the buttons: with swapped buttons the left one is the secondary one.
    static std::int32_t modifierWord(std::uint32_t hostBits, const Buttons& buttons);

    // The buttons the X server reports held, and whether its pointer mapping swaps the
    // first and third (a left-handed mouse). None without a connection.
    static Buttons pointerButtons(xcb_connection_t* connection);
    // Replaces the query of the open editor's connection (tests).
    void setButtonSource(ButtonSource source) { buttons = std::move(source); }
    AM_AAX_ViewInterface* getViewInterface() const { return viewInterface.get(); }
    AM_HostedEditor* getHostedEditor() const { return editor.get(); }
    // What the next container's editor opens with (display, data folder, renderer).
    AM_HostedEditor& hostedEditor();

protected:
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    std::unique_ptr<AM_HostedEditor> editor;
    std::unique_ptr<AM_AAX_ViewInterface> viewInterface;
    ButtonSource buttons;
};
