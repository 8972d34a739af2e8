#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObjectLibrary/iAM_ViewMan.h"

class AM_ViewMan;

// The editor's view manager as the code below the editor sees it (preset lists, archive
// tasks): names and locale from the editor's description and runtime, the GUI timer's
// clients and deferred tasks, messages to the root view, choice boxes through the
// platform's dialogs, "State Undo" records in the editor's undo history, skin graphics,
// and the preset-changed mark and name display of the view manager.
//
// Whoever builds the editor makes one beside its view manager and hands it to the lists
// it creates; it must not outlive the view manager. Editor thread only.
class AM_ViewManAdapter : public iAM_ViewMan
{
public:
    // The description carries no version: the builder knows the product's.
    explicit AM_ViewManAdapter(AM_ViewMan& viewMan, std::uint32_t version = 0);

    const PlugInInfo& plugInInfo() const override;
    std::string productName() const override;
    std::string plugInName() const override;
    bool isInstrument() const override;
    AM_Locale* locale() const override;

    void registerClient(AM_TimerClient* client) override;
    void unregisterClient(AM_TimerClient* client) override;

    bool postToRootView(std::uint32_t flags, std::uint32_t message, std::int32_t value,
                        std::shared_ptr<void> payload) override;
    std::optional<std::size_t> showChoiceBox(const std::string& message, const std::string& caption,
                                             const std::vector<std::string>& buttons, Icon icon) override;

    void addDeferredTask(std::function<bool()> task) override;
    void addStateUndo(StateUndo before, std::function<StateUndo()> captureAfter,
                      std::function<void(const StateUndo&)> restore) override;
    void requestParameterRefresh() override;
    AM_Graphic* findGraphic(const std::string& name) override;
    void markPresetChanged() override;
    // To every object registered with the view manager (the library's notice, 199).
    void notifyViewManager(std::uint32_t message) override;
    // Through the view manager's dialog service; without one it is logged and `done`
    // never runs.
    void
    showDialog(const std::string& name, const DialogValues& values,
               std::function<void(const std::string& button, const DialogValues& results)> done) override;
    // The view manager reads the name from the "Presets" list itself, so a module list's
    // report shows the main preset all the same.
    void handlePresetNameChanged(const std::string& presetName) override;
    // 3: the product's data folder. The editor keeps the folders inside it (its slot 3 is
    // the scripts folder), so the data folder is the one that holds its scripts.
    std::optional<std::filesystem::path> getFolderPath(std::int32_t number) override;
    // The view manager's system clipboard; none and nothing without one.
    std::optional<AM_Clipboard::Items> clipboardContent() override;
    void copyToClipboard(AM_Clipboard::Items items) override;

private:
    AM_ViewMan& viewMan;
    std::uint32_t version;
    mutable PlugInInfo info;
};
