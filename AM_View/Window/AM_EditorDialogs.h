#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/Window/AM_DialogWindow.h"
#include "AM_View/Window/AM_FilePickerWindow.h"
#include "platform/linux/AM_FileChooserPortal.h"
#include "AM_View/Window/AM_JsonDialog.h"
#include "platform/AM_Dialogs.h"

class AM_AGG_Context;
class AM_ViewMan;
class AM_Locale;

// The software renderer's measures and the X dialog window behind the JSON dialogs: texts
// are measured in the dialog font, controls get their natural sizes, the dialog is centred
// on the editor and runs modally while the editor timer goes on.
class AM_X11DialogRunner final : public AM_JsonDialog::Runner
{
public:
    struct Host
    {
        std::string display; // empty: $DISPLAY
        // Fills in the editor's top-level window and its rectangle on the screen; false
        // when the editor has no window (the dialog is then centred on the screen).
        std::function<bool(AM_DialogWindow::Options&)> place;
        // The editor's size in pixels: dialogs are laid out inside it.
        std::function<AM_Dialog::Rect()> area;
        // The editor timer, run while the dialog is open, and its period.
        std::function<void()> tick;
        std::int32_t periodMs = 40;
        // Answers false once the dialog has been replaced by a later one.
        std::function<bool()> keepRunning;
        // Sees the window after it opened, before the loop (tests drive it from here).
        std::function<void(AM_DialogWindow&)> opened;
        float fontSize = 12.0f;
        // A message box's icon and where it goes (AM_DialogWindow::Options).
        AM_DialogWindow::Icon icon = AM_DialogWindow::Icon::None;
        std::int32_t iconX = 0, iconY = 0;
    };

    explicit AM_X11DialogRunner(Host host);
    ~AM_X11DialogRunner() override;

    // Natural sizes: a label its text plus the edges (2 pixels each side) with the width
    // rounded up to 8, a button 8 more each way, a check box its box and text, a text
    // input one line; multi-line inputs and scrollable texts take what the layout gives.
    AM_Dialog::Rect sizeOfLabel(const std::string& text) override;
    AM_Dialog::Rect sizeOfButton(const std::string& text) override;
    AM_Dialog::Rect sizeOfCheckBox(const std::string& text) override;
    AM_Dialog::Rect sizeOfTextInput(const std::string& text) override;
    AM_Dialog::Rect sizeOfMultilineTextInput(const std::string& text) override;
    AM_Dialog::Rect sizeOfScrollableText(const std::string& text) override;
    AM_Dialog::LayoutDefaults layoutMetrics() override;
    AM_Dialog::Rect area() override;

    bool run(const AM_DialogTemplate::Builder& dialog, const std::map<std::int32_t, bool>& checks, Outcome& outcome,
             std::string& error) override;

    // The size of a text of one or more lines ("aqcAC" gives an empty text its height,
    // with width 0).
    AM_Dialog::Rect textSize(const std::string& text);

private:
    Host host;
    std::unique_ptr<AM_AGG_Context> measurer;
};

// The dialogs of one open editor: its named JSON dialogs (the view manager's dialog
// service) and, while it is open, the process's message boxes and file and folder pickers,
// drawn the same way. GUI thread only, except that a box or picker asked for on another
// thread opens without the editor timer.
class AM_EditorDialogs final : public AM_ViewDialogService, public AM_DialogService
{
public:
    struct Host
    {
        AM_X11DialogRunner::Host runner; // keepRunning is the service's own
        // The editor's locale (dialogs are read from its archive); null: none.
        std::function<AM_Locale*()> locale;
        // Whether the caller runs on the editor's thread (the timer ticks only there).
        std::function<bool()> onEditorThread;
        // The bus on which file and folder requests first ask the desktop's file chooser: no
        // value for the session bus, an empty text for none (our picker only).
        std::optional<std::string> chooserBus;
        // Holds the open JSON dialog's delegate while it runs; null: none does.
        AM_ViewMan* viewMan = nullptr;
    };

    // Installs itself as the process's dialog service until it goes; the latest editor
    // opened shows the boxes.
    explicit AM_EditorDialogs(Host host);
    ~AM_EditorDialogs() override;
    AM_EditorDialogs(const AM_EditorDialogs&) = delete;
    AM_EditorDialogs& operator=(const AM_EditorDialogs&) = delete;

    void showDialog(const std::string& name, const Values& values, Done done) override;
    // A dialog from a description already read (the same path as showDialog after the
    // file was parsed).
    void showDescription(AM_Dialog::Description description, const std::string& name, Done done);

    // Sees each dialog window after it opened, before its loop runs (tests answer there).
    void setOpened(std::function<void(AM_DialogWindow&)> opened) { host.runner.opened = std::move(opened); }

    // Sees each picker window after it opened, before its loop runs.
    void setPickerOpened(std::function<void(AM_FilePickerWindow&)> opened) { pickerOpened = std::move(opened); }

    int showMessageBox(const AM_MessageBoxRequest& request) override;
    std::optional<std::filesystem::path> showFileDialog(const AM_FileDialogRequest& request) override;

    // The message box's template: the message over a row of its buttons, right-aligned,
    // the first one the default. Exposed for tests.
    AM_DialogTemplate::Builder messageBoxTemplate(const AM_MessageBoxRequest& request);
    // The icon a box of that kind shows.
    static AM_DialogWindow::Icon messageBoxIcon(AM_MessageBoxRequest::Icon icon);
    // The box's answer (a MessageBoxControl value) for the name of the control that closed it.
    static int messageBoxAnswer(const AM_MessageBoxRequest& request, const std::string& closingName);

    // The desktop chooser's request for one of ours (parent: our window's id, or 0).
    static AM_PortalFileRequest portalRequest(const AM_FileDialogRequest& request, std::uint32_t parent);

private:
    AM_X11DialogRunner::Host runnerHost(std::uint64_t generation);
    // The runner of a dialog about to open, given to the view manager as its dialog
    // delegate; the delegate goes when its dialog ends, or when a later one replaces it.
    std::shared_ptr<AM_X11DialogRunner> openRunner(std::uint64_t generation);
    void closeRunner(const std::shared_ptr<AM_X11DialogRunner>& runner);

    Host host;
    std::function<void(AM_FilePickerWindow&)> pickerOpened;
    // Raised by every dialog shown: a dialog whose number is no longer the latest was
    // replaced and ends.
    std::uint64_t generation = 0;
};
