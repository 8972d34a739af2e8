#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AM_View/Window/AM_Editor.h"

// The editor as a plug-in host embeds it: the size and scale the host states before and
// after the window exists, opening into the host's window and moving to another one, and
// what the host's run loop serves (the connection's file descriptor and the editor
// timer). Each plug-in format's view wraps one of these, so every host sees the same
// sizes, scale rules and window behaviour.
//
// The host's main thread only.
class AM_HostedEditor
{
public:
    static constexpr std::uint32_t kWidth = 1200;
    static constexpr std::uint32_t kHeight = 790;

    explicit AM_HostedEditor(AM_Editor::Options options = {});
    ~AM_HostedEditor();
    AM_HostedEditor(const AM_HostedEditor&) = delete;
    AM_HostedEditor& operator=(const AM_HostedEditor&) = delete;

    // A scale of 0 or less is refused. Given before the editor opens, the editor starts
    // with it (and a size the host set before no longer holds); given later, the open
    // editor takes it at once and asks the host for its new size.
    bool setScale(double scale);
    bool hasScale() const { return scaleGiven; }
    double getScale() const { return scale; }

    // Opens the editor as a child of parent; an open editor moves there instead, is
    // raised and asks its embedder for the focus. False, with the reason, when no editor
    // could open.
    bool attach(AM_View_Interface* viewInterface, const AM_ProcessDescription& description, std::uint32_t parent,
                std::string& error);
    bool isOpen() const { return editor != nullptr; }
    // Closes the window and shuts the view manager down; the requested size returns to
    // the natural one.
    void close();

    // The host's size: stored, and given to the window when it exists.
    void setSize(std::uint32_t width, std::uint32_t height);
    // Every format's answer to "what size is the editor": the window's size while it
    // exists; before, the size the host set at this scale, else the skin's size at the
    // scale the editor will take (the host's, else the desktop's from Xft.dpi or
    // GDK_SCALE). The editor has this one size: a host's proposal is answered with it.
    void getSize(std::uint32_t& width, std::uint32_t& height) const;
    std::uint32_t requestedWidth() const;
    std::uint32_t requestedHeight() const;
    // The scale the editor draws at: the open editor's, else the one it will open with:
    // the display's part (AM_Editor::displayScale: the host's, else the desktop's) times
    // the instance's own size step when the user chose one for it. (The user's default
    // size from the preferences is known only once an editor read them.)
    double effectiveScale() const;
    // The interface of the instance the editor shows, for its own size step before the
    // window exists; null: none.
    void setViewInterface(AM_View_Interface* viewInterface) { instance = viewInterface; }

    // The connection's descriptor for the host to watch; -1 while closed.
    int fileDescriptor() const;
    std::int32_t timerPeriodMs() const;
    // The editor timer; it also reads the connection, for hosts that do not watch it.
    void tick();
    // The connection's descriptor became readable.
    void onReadable();

    AM_Editor* getEditor() { return editor.get(); }
    // What the next open uses (display, data folder, renderer).
    AM_Editor::Options& editorOptions() { return options; }
    std::uint32_t windowId() const;
    std::uint32_t parentWindow() const { return parent; }

private:
    // The options the next open passes to the editor: the host's scale among them.
    AM_Editor::Options startOptions() const;
    void moveTo(std::uint32_t newParent);
    void relayout(std::uint32_t width, std::uint32_t height);

    AM_Editor::Options options;
    std::unique_ptr<AM_Editor> editor;
    std::uint32_t requested[2] = {kWidth, kHeight};
    bool hostSized = false; // requested holds a size the host set, not the natural one
    // Asked of the display once (per display name), before the editor opens.
    mutable float desktopScale = 0.0f;
    mutable std::string desktopScaleDisplay;
    bool scaleGiven = false;
    double scale = 1.0;
    std::uint32_t parent = 0;
    AM_View_Interface* instance = nullptr;
};
