#pragma once

// What code below the editor needs of the editor's view manager: the running product's
// names, the locale, the editor timer, the root view's message chain and task-modal
// choice boxes. The editor implements it; archive tasks, preset lists and their tests
// only see this interface. Every operation runs on the editor thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_Clipboard.h"

class AM_Locale;
class AM_Graphic;

// The running product, as the view manager holds it.
struct PlugInInfo
{
    std::string manufacturer;
    std::string mainProduct;
    std::string subProduct;
    std::uint32_t version = 0; // (major << 16) | (minor << 8) | patch
};

// Ticked by the editor timer on the editor thread.
class AM_TimerClient
{
public:
    virtual ~AM_TimerClient() = default;
    // False asks the editor timer to drop the client after this pass.
    virtual bool timerTick() = 0;
};

class iAM_ViewMan
{
public:
    // Root-view messages sent by the code below the editor.
    enum RootMessage : std::uint32_t
    {
        kShowTaskProgress = 63, // payload: a shared progress object
        kModuleInstalled = 74,  // payload: the module name (std::string)
        kSavedPresetFolder = 118,
    };

    virtual ~iAM_ViewMan() = default;

    virtual const PlugInInfo& plugInInfo() const = 0;
    virtual std::string productName() const = 0;
    virtual std::string plugInName() const = 0;
    virtual bool isInstrument() const = 0;
    // For AM_Locale::getString; may be null.
    virtual AM_Locale* locale() const = 0;

    // Adds a client once; removing during a tick is allowed.
    virtual void registerClient(AM_TimerClient* client) = 0;
    virtual void unregisterClient(AM_TimerClient* client) = 0;

    // False when the editor has no root view.
    virtual bool postToRootView(std::uint32_t flags, std::uint32_t message, std::int32_t value,
                                std::shared_ptr<void> payload) = 0;

    // A task-modal box with the given button labels (already localised); the index of the
    // button pressed, none when the box was closed otherwise.
    enum class Icon
    {
        None,
        Warning,
        Error,
    };
    // The modal box of askWithButtons: one to three buttons, their texts as given.
    virtual std::optional<std::size_t> showChoiceBox(const std::string& message, const std::string& caption,
                                                     const std::vector<std::string>& buttons, Icon icon) = 0;

    // Work that must not run inside the caller (a box shown from within a load): the editor
    // runs the task from its timer until it answers true. Without such a queue it runs once
    // at once.
    virtual void addDeferredTask(std::function<bool()> task)
    {
        if (task) task();
    }

    // The whole preset state before a load, with the preset's name and tree folder: undoing
    // the record hands it to `restore`, redoing hands over what `captureAfter` took when the
    // step was committed. The editor keeps it in its undo chain ("State Undo"); without one
    // it is dropped.
    struct StateUndo
    {
        std::vector<char> state;
        std::string name;
        std::string extension;
        std::u16string folder;
    };
    virtual void addStateUndo(StateUndo before, std::function<StateUndo()> captureAfter,
                              std::function<void(const StateUndo&)> restore)
    {
        (void)before;
        (void)captureAfter;
        (void)restore;
    }

    // The engine's state was replaced wholesale (a batch conversion put the earlier preset
    // back): the editor sends every parameter's value out again on its next tick.
    virtual void requestParameterRefresh() {}

    // A skin graphic by its file name (menu and browser icons); null when the skin has none
    // or there is no skin. The graphic stays the view manager's.
    virtual AM_Graphic* findGraphic(const std::string& name)
    {
        (void)name;
        return nullptr;
    }

    // The engine, the host or undo changed the preset behind the editor's back and the
    // "Presets" list has followed: the view manager marks the preset as changed and shows
    // the list's new preset name. Without a display there is nothing to do.
    virtual void markPresetChanged() {}
    virtual void handlePresetNameChanged(const std::string& presetName) { (void)presetName; }

    // The system clipboard as the lists use it: its items now (none when it holds nothing
    // the editor can read), and replacing them. Without a clipboard copies are dropped.
    virtual std::optional<AM_Clipboard::Items> clipboardContent() { return std::nullopt; }
    virtual void copyToClipboard(AM_Clipboard::Items items) { (void)items; }

    // A message to the view manager itself rather than to its views (the library's notice
    // that its contents changed whole). A view manager with nothing to do for it ignores it.
    virtual void notifyViewManager(std::uint32_t message) { (void)message; }

    // Opens one of the skin's named dialogs with its fields pre-set (field name -> text) and
    // reports the button pressed and the fields' texts; without dialogs `done` never runs.
    using DialogValues = std::map<std::string, std::string>;
    virtual void showDialog(const std::string& name, const DialogValues& values,
                            std::function<void(const std::string& button, const DialogValues& results)> done)
    {
        (void)name;
        (void)values;
        (void)done;
    }

    // The editor's numbered folders (3: the product's data folder, where the tag list and
    // the NKS map are); none when the editor was set up without it.
    virtual std::optional<std::filesystem::path> getFolderPath(std::int32_t number)
    {
        (void)number;
        return std::nullopt;
    }
};
