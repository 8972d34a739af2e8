/*
 * Forwards the requests of plug-in code to one view manager, turning its raw pointers, fixed-size
 * character fields and missing services into strings, optionals and plain return values. Nearly
 * every method reaches through viewMan at the moment of the call, so an answer reflects the view
 * manager's state at that time. Where a root view, dialog service or clipboard may be absent, the
 * pointer is tested first and the request ends quietly or with an empty result.
 */
#include "AM_View/viewman/AM_ViewManAdapter.h"

#include <cstring>
#include <exception>
#include <utility>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_ViewControl_StateUndo.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Dialogs.h"

namespace
{
std::string fixedText(const char* text, std::size_t capacity)
{
    // The length is bounded because a completely filled field may have no terminating zero. With a
    // capacity of 4, the bytes A, B, 0, 0 give "AB", while A, B, C, D give all four characters
    // without reading past the end.
    return std::string(text, strnlen(text, capacity));
}
} // namespace

AM_ViewManAdapter::AM_ViewManAdapter(AM_ViewMan& vm, std::uint32_t v) : viewMan(vm), version(v) {}

const PlugInInfo& AM_ViewManAdapter::plugInInfo() const
{
    // Read each time: the description is handed to the view manager after it was made.
    const AM_ProcessDescription& d = viewMan.getPluginDescription();
    // The sizeof bounds hold only while these fields are character arrays; for a pointer they
    // would give the pointer's size. The returned reference leads to the same info object on each
    // call, so a later call overwrites what an earlier caller still refers to.
    info.manufacturer = fixedText(d.maker, sizeof d.maker);
    info.mainProduct = fixedText(d.productName, sizeof d.productName);
    info.subProduct = fixedText(d.pluginName, sizeof d.pluginName);
    // The version comes from the constructor, not from the description.
    info.version = version;
    return info;
}

std::string AM_ViewManAdapter::productName() const
{
    const AM_ProcessDescription& d = viewMan.getPluginDescription();
    return fixedText(d.productName, sizeof d.productName);
}

std::string AM_ViewManAdapter::plugInName() const
{
    const AM_ProcessDescription& d = viewMan.getPluginDescription();
    return fixedText(d.pluginName, sizeof d.pluginName);
}

bool AM_ViewManAdapter::isInstrument() const
{
    return viewMan.getPluginDescription().isInstrument != 0;
}

AM_Locale* AM_ViewManAdapter::locale() const
{
    // The runtime keeps ownership, so the caller must not delete the result.
    return viewMan.getRuntime().locale.get();
}

void AM_ViewManAdapter::registerClient(AM_TimerClient* client)
{
    viewMan.registerClient(client);
}

void AM_ViewManAdapter::unregisterClient(AM_TimerClient* client)
{
    viewMan.unregisterClient(client);
}

bool AM_ViewManAdapter::postToRootView(std::uint32_t flags, std::uint32_t message, std::int32_t value,
                                       std::shared_ptr<void> payload)
{
    AM_GuiObject* root = viewMan.getRootView();
    if (!root) return false;
    // Delivered before this returns, so the payload outlives every receiver's look at it.
    root->notifyBoss(flags, message, value, payload.get());
    // True says only that a root view existed, not that a receiver acted on the message.
    return true;
}

std::optional<std::size_t> AM_ViewManAdapter::showChoiceBox(const std::string& message,
                                                            const std::string& caption,
                                                            const std::vector<std::string>& buttons,
                                                            Icon icon)
{
    std::vector<LocaleText> titles;
    titles.reserve(buttons.size());
    for (const std::string& b : buttons)
        titles.push_back(LocaleText{b, false});
    const std::int32_t boxIcon = icon == Icon::Warning ? MessageBoxIcon::Warning
                                 : icon == Icon::Error ? MessageBoxIcon::Error
                                                       : MessageBoxIcon::None;
    try
    {
        const std::size_t pressed =
            runMessageBox(nullptr, LocaleText{caption, false}, LocaleText{message, false}, titles, boxIcon);
        // The result is an index into buttons. With two buttons, 0 and 1 are passed on, while 2 or
        // more counts as no answer; an empty list therefore never yields a choice.
        if (pressed < buttons.size()) return pressed;
    }
    catch (const std::exception& e)
    {
        // A box is open already on this thread: the question counts as not answered.
        AM_STD::logPrintf("AM_ViewManAdapter::showChoiceBox: %s", e.what());
    }
    return std::nullopt;
}

void AM_ViewManAdapter::addDeferredTask(std::function<bool()> task)
{
    viewMan.addDeferredTask(std::move(task));
}

// The earlier state is passed in ready-made, but the later one as a function, which is stored in
// the undo step and not called here.
void AM_ViewManAdapter::addStateUndo(StateUndo before, std::function<StateUndo()> captureAfter,
                                     std::function<void(const StateUndo&)> restore)
{
    // The restore function marks the preset as changed itself.
    viewMan.addUndo(new AM_ViewControl_StateUndo(std::move(before), std::move(captureAfter),
                                                 std::move(restore), nullptr));
}

void AM_ViewManAdapter::requestParameterRefresh()
{
    viewMan.requestParameterRefresh();
}

AM_Graphic* AM_ViewManAdapter::findGraphic(const std::string& name)
{
    return viewMan.findGraphic(name.c_str());
}

void AM_ViewManAdapter::notifyViewManager(std::uint32_t message)
{
    viewMan.notifyBoss(kMsgToAll, message, 0, nullptr);
}

void AM_ViewManAdapter::markPresetChanged()
{
    viewMan.markPresetChanged();
}

void AM_ViewManAdapter::handlePresetNameChanged(const std::string&)
{
    // The new name is not passed on; the view manager is told only that it changed.
    viewMan.handlePresetNameChanged();
}

std::optional<std::filesystem::path> AM_ViewManAdapter::getFolderPath(std::int32_t number)
{
    if (number != 3) return std::nullopt;
    const std::optional<std::wstring> scripts = viewMan.getPath(3);
    if (!scripts) return std::nullopt;
    std::filesystem::path folder = std::filesystem::path(*scripts).lexically_normal();
    // A trailing separator would make parent_path strip only the separator. "/a/b/" becomes "/a/b"
    // here, so the next step gives "/a" and not "/a/b" again.
    if (!folder.has_filename()) folder = folder.parent_path();
    const std::filesystem::path data = folder.parent_path();
    // A relative path of one part, such as "b", has no parent to return.
    if (data.empty()) return std::nullopt;
    return data;
}

void AM_ViewManAdapter::showDialog(
    const std::string& name, const DialogValues& values,
    std::function<void(const std::string& button, const DialogValues& results)> done)
{
    AM_ViewDialogService* service = viewMan.getDialogService();
    if (!service)
    {
        AM_STD::logPrintf("ERROR(showDialog): no dialogs to show '%s' with", name.c_str());
        // The done function is dropped without being called, so the caller gets no result.
        return;
    }
    service->showDialog(name, values, std::move(done));
}

std::optional<AM_Clipboard::Items> AM_ViewManAdapter::clipboardContent()
{
    AM_ViewClipboard* system = viewMan.getClipboard();
    // An empty result can mean no clipboard object or nothing from paste; the caller can't tell
    // which.
    return system ? system->paste() : std::nullopt;
}

void AM_ViewManAdapter::copyToClipboard(AM_Clipboard::Items items)
{
    if (AM_ViewClipboard* system = viewMan.getClipboard()) system->copy(std::move(items));
}
