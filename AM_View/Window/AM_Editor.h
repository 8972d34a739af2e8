#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/Window/AM_ImageLoader.h"
#include "AM_View/Window/AM_UpdateCheck.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "ObjectLibrary/AM_PluginNames.h"
#include "presets/SoundSets/AM_ArchiveReceiver.h"

class AM_ArchivePresetLinks;
class AM_ArchiveReceiver;
class AM_EditorDialogs;
class AM_EditorLocale;
class AM_EditorWindow;
class AM_TextFieldWindow;
class AM_X11Clipboard;
class AM_X11DragSource;
class AM_ViewManAdapter;
class AM_X11DropRouting;
class AM_X11DropTarget;
class AM_X11ViewClipboard;
class AM_View_Interface;
class AM_Win_ViewMan;
class AM_XcbConnection;
struct xcb_connection_t;

// One open editor in a host window: its own X connection, the view manager of the chosen
// renderer, the child window, the background image loader and the update check. Opening
// runs the view manager's start-up in order; closing runs the shutdown in order, stopping
// the loader and dropping a pending update answer before anything it uses goes.
//
// GUI thread only. The host calls tick at timerPeriodMs (and whenever the connection's
// file descriptor is readable, when it watches it).
class AM_Editor
{
public:
    struct Options
    {
        std::string display; // empty: $DISPLAY
        AM_Rect rect{0.0f, 0.0f, 1200.0f, 790.0f};
        std::filesystem::path dataFolder; // empty: the directory finder's
        bool forceSoftware = false;       // the software renderer whatever the preference says
        // 0 software, 1 hybrid, 2 native: that renderer (when the display can run it)
        // whatever the preference says; -1 the preference's.
        std::int32_t renderer = -1;
        AM_ImageLoader::Timing loaderTiming{};
        AM_UpdateCheck::Settings update{};
        std::string updateCaFile; // trusted authorities for the update server; empty: the system's
        std::int32_t productVersion = AM_UpdateCheck::version(1, 0, 0);
        // Above 0: the host's scale, given to the view manager before the window opens so
        // the window has the scaled size from the start.
        float dpiScale = 0.0f;
        std::string stateSkinName; // the theme the plug-in state names ("GFile"); empty: none
    };

    // The display's part of the scale an editor opening with `options` on `display` takes
    // (the user's size step multiplies it): the host's scale when the options give one,
    // else the desktop's (Xft.dpi, the monitor's size, GDK_SCALE; 1 without a display).
    // One rule for the editor's start-up and for the size a host is told before it opens.
    static float displayScale(const Options& options, xcb_connection_t* display);
    // Null with the reason when no editor can open (no display, no window).
    static std::unique_ptr<AM_Editor> open(AM_View_Interface* viewInterface,
                                           const AM_ProcessDescription& description,
                                           std::uint32_t parentWindow, const Options& options,
                                           std::string& error);
    ~AM_Editor();
    AM_Editor(const AM_Editor&) = delete;
    AM_Editor& operator=(const AM_Editor&) = delete;

    void tick();
    // The timer while a modal dialog of the editor is open: the editor paints and ticks
    // but its window takes no input; when the dialog has closed, the releases of buttons and
    // keys pressed before it reach the editor (the press that opened the dialog ends), the
    // rest of what came meanwhile is dropped.
    void modalTick();
    // The timer while a menu of the editor is open: the editor window handles what waits
    // on its connection, so it paints what a closed sub-menu uncovered, and the input that
    // reaches it waits until the menu has closed (the release of the press that opened the
    // menu ends that press afterwards). The editor timer waits for the menu too: a task it
    // runs may open a dialog, which could take no input while the menu holds the pointer
    // and the keyboard, nor may anything it runs open a menu over the table being shown.
    void menuTick();
    std::int32_t timerPeriodMs() const;
    AM_Win_ViewMan& viewMan() { return *vm; }
    AM_EditorWindow& window() { return *editorWindow; }
    AM_XcbConnection& connection() { return *display; }
    // The open in-place text field, or null.
    AM_TextFieldWindow* openTextField() { return textField.get(); }
    AM_ImageLoader& imageLoader() { return loader; }
    // The update page a newer version announced; empty when none did.
    const std::string& updatePage() const { return *announcedPage; }
    bool isUpdateCheckPending() const { return updates && updates->isPending(); }
    std::int32_t graphicsFound() const { return graphicsScanned; }
    // The editor's size in pixels: the skin's first control times the GUI scale, or the
    // requested rectangle when the skin has no control.
    const AM_Rect& editorRect() const { return rect; }
    // The editor's dialogs and message boxes.
    AM_EditorDialogs* dialogs() const { return dialogService.get(); }
    // The CLIPBOARD selection behind the view manager's clipboard; null without one.
    AM_X11Clipboard* systemClipboard() const { return selection.get(); }
    // Drops from other programs into the editor window; null when they are off.
    AM_X11DropTarget* dropReceiver() const { return dropTarget.get(); }
    // Drags out of the editor; null when they are off.
    AM_X11DragSource* dragSource() const { return dragOut.get(); }
    // The view manager as the preset lists see it.
    AM_ViewManAdapter* listAdapter() const { return adapter.get(); }
    // The sound-set receiver of the last drag of a set or of "Install Soundset..."; null
    // before the first.
    AM_ArchiveReceiver* soundSetReceiver() const { return archiveReceiver.get(); }

private:
    explicit AM_Editor(const Options& options);
    void startUp(const AM_ProcessDescription& description, const Options& options);
    void shutDown();
    void scanThemes(const std::filesystem::path& folder, const std::string& fileName);
    void loadMainSkin(bool creatorSetSkin);
    void connectLists(const AM_ProcessDescription& description, std::int32_t productVersion);
    void openDrags(const std::string& displayName);
    // Drags of sound sets and the help menu's install go to a receiver of this editor.
    void connectSoundSets(const std::string& maker, const std::string& product);
    // A new receiver over the "Presets" list as it is now, replacing the last one; null
    // while the last one's task runs or without lists.
    AM_ArchiveReceiver* newSoundSetReceiver();
    void dropSoundSetReceiver();
    AM_ArchiveReceiver::Links soundSetLinks();
    // "Controls: bytes / count" of the whole tree.
    void logControlCount();

    std::unique_ptr<AM_XcbConnection> display;
    // The locale's owner outlives the view manager, whose runtime holds the locale.
    std::unique_ptr<AM_EditorLocale> localeOwner;
    std::unique_ptr<AM_Win_ViewMan> vm;
    std::unique_ptr<AM_EditorWindow> editorWindow;
    // The in-place text field while one is open, laid over the editor window.
    std::unique_ptr<AM_TextFieldWindow> textField;
    // The system clipboard; the view manager holds it only by pointer.
    std::unique_ptr<AM_X11Clipboard> selection;
    std::unique_ptr<AM_X11ViewClipboard> clipboard;
    // Drops from other programs, handed to the view manager's drop route.
    std::unique_ptr<AM_X11DropRouting> dropRouter;
    std::unique_ptr<AM_X11DropTarget> dropTarget;
    std::unique_ptr<AM_EditorDialogs> dialogService;
    std::unique_ptr<AM_X11DragSource> dragOut;
    // The preset lists the interface makes hold the adapter: it goes after them.
    AM_View_Interface* viewInterface = nullptr;
    std::unique_ptr<AM_ViewManAdapter> adapter;
    // The receiver's links to the lists go after the receiver, which uses them.
    std::unique_ptr<AM_ArchivePresetLinks> archiveLinks;
    std::unique_ptr<AM_ArchiveReceiver> archiveReceiver;
    std::function<std::optional<std::filesystem::path>()> backupFolder;
    AM_PluginNames listNames;
    AM_ImageLoader loader;
    std::unique_ptr<AM_UpdateCheck::Checker> updates;
    std::shared_ptr<std::string> announcedPage = std::make_shared<std::string>();
    std::int32_t graphicsScanned = 0;
    AM_Rect rect{0.0f, 0.0f, 1200.0f, 790.0f};
};
