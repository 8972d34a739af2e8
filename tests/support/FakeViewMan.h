#pragma once

#include "ObjectLibrary/iAM_ViewMan.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A view manager for tests: tick() runs the registered timer clients once, root-view
// messages are recorded, and choice boxes take their answers from a script (an exhausted
// script closes the box without a choice). Single-threaded, like the editor thread.
class FakeViewMan : public iAM_ViewMan
{
public:
    struct Message
    {
        std::uint32_t flags = 0;
        std::uint32_t message = 0;
        std::int32_t value = 0;
        std::shared_ptr<void> payload;
    };
    struct Dialog
    {
        std::string message;
        std::string caption;
        std::vector<std::string> buttons;
    };

    PlugInInfo info{"ostra", "SarvoPro", "SarvoPro", (1u << 16) | (2u << 8) | 3u};
    std::vector<Message> messages;
    std::vector<std::uint32_t> ownMessages; // sent to the view manager itself
    std::vector<Dialog> dialogs;
    // Button labels to press, in order; a label the box lacks closes it.
    std::deque<std::string> script;
    bool hasRootView = true;

    const PlugInInfo& plugInInfo() const override { return info; }
    std::string productName() const override { return info.mainProduct; }
    std::string plugInName() const override { return info.subProduct; }
    bool isInstrument() const override { return true; }
    AM_Locale* locale() const override { return nullptr; }

    void registerClient(AM_TimerClient* client) override
    {
        if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
    }
    void unregisterClient(AM_TimerClient* client) override
    {
        std::replace(clients_.begin(), clients_.end(), client, static_cast<AM_TimerClient*>(nullptr));
    }
    std::size_t clientCount() const
    {
        return static_cast<std::size_t>(
            std::count_if(clients_.begin(), clients_.end(), [](auto* c) { return c; }));
    }

    bool postToRootView(std::uint32_t flags, std::uint32_t message, std::int32_t value,
                        std::shared_ptr<void> payload) override
    {
        if (!hasRootView) return false;
        messages.push_back({flags, message, value, std::move(payload)});
        return true;
    }

    void notifyViewManager(std::uint32_t message) override { ownMessages.push_back(message); }

    std::optional<std::size_t> showChoiceBox(const std::string& message, const std::string& caption,
                                             const std::vector<std::string>& buttons, Icon) override
    {
        dialogs.push_back({message, caption, buttons});
        if (script.empty()) return std::nullopt;
        const std::string press = script.front();
        script.pop_front();
        const auto found = std::find(buttons.begin(), buttons.end(), press);
        if (found == buttons.end()) return std::nullopt;
        return static_cast<std::size_t>(found - buttons.begin());
    }

    void addDeferredTask(std::function<bool()> task) override { deferred.push_back(std::move(task)); }

    // Named dialogs opened, and their answers (button, field texts) from a script, in order;
    // with the script exhausted a dialog stays open and its callback never runs.
    struct OpenedDialog
    {
        std::string name;
        DialogValues values;
    };
    std::vector<OpenedDialog> openedDialogs;
    std::deque<std::pair<std::string, DialogValues>> dialogScript;
    void showDialog(const std::string& name, const DialogValues& values,
                    std::function<void(const std::string&, const DialogValues&)> done) override
    {
        openedDialogs.push_back({name, values});
        if (dialogScript.empty() || !done) return;
        const auto answer = dialogScript.front();
        dialogScript.pop_front();
        done(answer.first, answer.second);
    }
    // Skin graphics by file name; the tests' graphics are stand-ins nobody draws.
    AM_Graphic* findGraphic(const std::string& name) override
    {
        graphicLookups.push_back(name);
        const auto found = graphics.find(name);
        return found == graphics.end() ? nullptr : found->second;
    }
    std::map<std::string, AM_Graphic*> graphics;
    std::vector<std::string> graphicLookups;
    void markPresetChanged() override { ++presetChangedMarks; }
    void handlePresetNameChanged(const std::string& name) override { shownPresetNames.push_back(name); }
    int presetChangedMarks = 0;
    std::vector<std::string> shownPresetNames;

    struct UndoRecord
    {
        StateUndo record;
        std::function<StateUndo()> captureAfter;
        std::function<void(const StateUndo&)> restore;
    };
    std::vector<UndoRecord> undoChain;
    void addStateUndo(StateUndo record, std::function<StateUndo()> captureAfter,
                      std::function<void(const StateUndo&)> restore) override
    {
        undoChain.push_back({std::move(record), std::move(captureAfter), std::move(restore)});
    }
    void requestParameterRefresh() override { ++parameterRefreshes; }
    int parameterRefreshes = 0;
    // Undoes the newest record.
    void undo()
    {
        if (undoChain.empty()) return;
        UndoRecord r = std::move(undoChain.back());
        undoChain.pop_back();
        if (r.restore) r.restore(r.record);
    }
    std::vector<std::function<bool()>> deferred;

    // The clipboard's content; none stands for a clipboard the editor cannot read.
    std::optional<AM_Clipboard::Items> clipboard;
    std::optional<AM_Clipboard::Items> clipboardContent() override { return clipboard; }
    void copyToClipboard(AM_Clipboard::Items items) override { clipboard = std::move(items); }

    // One editor timer tick: the deferred tasks (a finished one is dropped; one queued by a
    // task runs next tick), then the timer clients.
    void tick()
    {
        std::vector<std::function<bool()>> running;
        running.swap(deferred);
        for (auto& task : running)
            if (task && !task()) deferred.push_back(std::move(task));
        for (std::size_t i = 0; i < clients_.size(); ++i)
            if (clients_[i]) clients_[i]->timerTick();
        clients_.erase(std::remove(clients_.begin(), clients_.end(), nullptr), clients_.end());
    }

private:
    std::vector<AM_TimerClient*> clients_;
};
