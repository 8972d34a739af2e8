// The CLAP GUI extension: the editor embedded in the host's X11 window. The host's
// posix-fd support reads the editor's X connection and its timer support runs the
// editor timer at the monitor's rate; without fd support the timer reads the connection.

#include <cstring>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "AM_CLAP/AM_CLAP_View_Interface.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

// Turns the host's window calls into the life of two objects: the view interface, which lasts from
// guiCreate to guiDestroy, and the hosted editor, which a scale or size call may make earlier and
// which guiDestroy closes but keeps. guiCreate opens no window; guiSetParent does that and then
// registers the connection and the timer with the host. What was registered is kept in watchedFd,
// editorTimerRegistered and editorTimerId, so onFd can recognise its descriptor and guiDestroy can
// undo just what succeeded. The editor holds a plain pointer to the interface, so teardown clears
// that pointer before the interface goes.
bool AM_CLAP_Plugin::guiIsApiSupported(const char* api, bool floating) const
{
    return api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !floating;
}

bool AM_CLAP_Plugin::guiCreate(const char* api, bool floating)
{
    if (!guiIsApiSupported(api, floating)) return false;
    // A second create without destroy: the open editor still points at the old interface.
    if (hostedEditor && hostedEditor->isOpen()) guiDestroy();
    // Scale and options are read out first because the assignment below destroys the old editor
    // object. A scale of 1.5 set before create is therefore still in force afterwards, while an
    // editor that was never given one stays without one.
    const bool scaleGiven = hostedEditor && hostedEditor->hasScale();
    const double scale = hostedEditor ? hostedEditor->getScale() : 1.0;
    AM_Editor::Options options = hostedEditor ? hostedEditor->editorOptions() : AM_Editor::Options{};
    hostedEditor = std::make_unique<AM_HostedEditor>(options);
    if (scaleGiven) hostedEditor->setScale(scale);
    AM_STD::logPrintf("CLAP GUI lifecycle create requested=%ux%u", hostedEditor->requestedWidth(),
                      hostedEditor->requestedHeight());
    // The old editor is already gone when this replaces the old interface, so nothing is left
    // pointing at the interface being freed.
    view = std::make_unique<AM_CLAP_View_Interface>(*this);
    hostedEditor->setViewInterface(view.get());
    return true;
}

bool AM_CLAP_Plugin::guiSetParent(const clap_window_t* window)
{
    const bool open = hostedEditor && hostedEditor->isOpen();
    AM_STD::logPrintf("CLAP GUI lifecycle setParent requested=%ux%u scale=%.3f hasScale=%d viewManSet=%d",
                      hostedEditor ? hostedEditor->requestedWidth() : AM_HostedEditor::kWidth,
                      hostedEditor ? hostedEditor->requestedHeight() : AM_HostedEditor::kHeight,
                      hostedEditor ? hostedEditor->getScale() : 1.0, hostedEditor && hostedEditor->hasScale(),
                      open);
    // The handle sits in a union, so x11 may be read only once the api string has named X11.
    if (!window || !window->api || std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0)
    {
        AM_STD::logText("CLAP GUI lifecycle setParent refused: not an X11 window");
        return false;
    }
    // X11 window ids fit in 32 bits, so narrowing the host's unsigned long loses nothing.
    const auto parent = static_cast<std::uint32_t>(window->x11);
    std::string error;
    // An editor that is already open only gets the new parent. Returning here keeps the descriptor
    // and the timer from being registered a second time.
    if (open) return hostedEditor->attach(view.get(), AM_ProcessDescription{}, parent, error);
    if (!view || !hostedEditor || !engine) return false;

    const AM_ProcessDescription description = *engine->getProcessDescription();
    if (!hostedEditor->attach(view.get(), description, parent, error))
    {
        AM_STD::logPrintf("CLAP GUI lifecycle setParent failed: %s", error.c_str());
        return false;
    }
    AM_Editor& editor = *hostedEditor->getEditor();
    const float width = static_cast<float>(AM_HostedEditor::kWidth);
    const float height = static_cast<float>(AM_HostedEditor::kHeight);
    AM_STD::logPrintf("CLAP GUI lifecycle afterInitialize bounds=%.1fx%.1f requested=%ux%u guiScale=%.3f "
                      "dpiScale=%.3f",
                      width, height, hostedEditor->requestedWidth(), hostedEditor->requestedHeight(),
                      editor.viewMan().getGuiScale(), editor.viewMan().getDpiScale());
    std::uint32_t shownWidth = 0;
    std::uint32_t shownHeight = 0;
    hostedEditor->getSize(shownWidth, shownHeight);
    AM_STD::logPrintf("CLAP GUI lifecycle childCreated size=%.1fx%.1f", static_cast<double>(shownWidth),
                      static_cast<double>(shownHeight));

    // The host serves the connection and the timer; without fd support the timer reads.
    const int fd = hostedEditor->fileDescriptor();
    // Both halves of the extension are required, because a registration that could not be
    // withdrawn would outlive the editor. If the host refuses, watchedFd stays -1 and teardown has
    // nothing to unregister.
    if (hostExt.posixFd && hostExt.posixFd->register_fd && hostExt.posixFd->unregister_fd && fd >= 0)
    {
        if (hostExt.posixFd->register_fd(host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR)) watchedFd = fd;
    }
    else if (hostExt.posixFd)
        reportToHost("clap_host_posix_fd_support is partially implemented");
    if (hostExt.timerSupport && hostExt.timerSupport->register_timer && hostExt.timerSupport->unregister_timer)
        editorTimerRegistered = hostExt.timerSupport->register_timer(
            host, static_cast<std::uint32_t>(hostedEditor->timerPeriodMs()), &editorTimerId);
    // A missing timer is reported but does not fail the call: the window is already attached.
    if (!editorTimerRegistered) report("CLAP GUI: the host runs no timer for the editor; it will not redraw");

    view->requestResize(static_cast<float>(shownWidth), static_cast<float>(shownHeight));
    view->presentPresetChanged();
    return true;
}

bool AM_CLAP_Plugin::guiSetScale(double scale)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!(scale > 0.0)) return false;
    if (!hostedEditor) hostedEditor = std::make_unique<AM_HostedEditor>();
    AM_STD::logPrintf("CLAP GUI lifecycle setScale scale=%.3f windowSet=%d viewManSet=%d requested=%ux%u", scale,
                      hostedEditor->isOpen(), hostedEditor->isOpen(), hostedEditor->requestedWidth(),
                      hostedEditor->requestedHeight());
    return hostedEditor->setScale(scale);
}

bool AM_CLAP_Plugin::guiGetSize(std::uint32_t* width, std::uint32_t* height)
{
    // The default size answers a host that asks before any editor object exists; either output
    // pointer may be null.
    std::uint32_t w = AM_HostedEditor::kWidth;
    std::uint32_t h = AM_HostedEditor::kHeight;
    if (hostedEditor) hostedEditor->getSize(w, h);
    AM_STD::logPrintf("CLAP GUI lifecycle getSize result=%ux%u windowSet=%d", w, h,
                      hostedEditor && hostedEditor->isOpen());
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool AM_CLAP_Plugin::guiSetSize(std::uint32_t width, std::uint32_t height)
{
    if (!hostedEditor) hostedEditor = std::make_unique<AM_HostedEditor>();
    AM_STD::logPrintf("CLAP GUI lifecycle setSize size=%ux%u windowSet=%d", width, height, hostedEditor->isOpen());
    hostedEditor->setSize(width, height);
    return true;
}

void AM_CLAP_Plugin::onFd(int fd, clap_posix_fd_flags_t)
{
    // After teardown watchedFd is -1, so a late call for the old descriptor does nothing. The
    // flags are not looked at: an error wakes the editor the same way as readable data.
    if (hostedEditor && fd == watchedFd) hostedEditor->onReadable();
}

void AM_CLAP_Plugin::stopEditorTimerAndFd()
{
    if (watchedFd >= 0 && hostExt.posixFd && hostExt.posixFd->unregister_fd)
        hostExt.posixFd->unregister_fd(host, watchedFd);
    // Resetting the descriptor, and the timer fields below, makes a second call harmless:
    // guiDestroy may run with nothing registered.
    watchedFd = -1;
    if (editorTimerRegistered && hostExt.timerSupport && hostExt.timerSupport->unregister_timer)
        hostExt.timerSupport->unregister_timer(host, editorTimerId);
    editorTimerRegistered = false;
    editorTimerId = CLAP_INVALID_ID;
}

void AM_CLAP_Plugin::guiDestroy()
{
    // Comes before the close: once the connection is closed its descriptor number can be reused,
    // and the host would be watching something else.
    stopEditorTimerAndFd();
    if (view) view->closeEditor();
    if (hostedEditor && hostedEditor->isOpen())
    {
        if (view) view->resetModulePresetLists();
        hostedEditor->close();
    }
    // The editor object survives for the next guiCreate to take scale and options from, so its
    // pointer must be cleared before the interface is freed.
    if (hostedEditor) hostedEditor->setViewInterface(nullptr);
    view.reset();
}
