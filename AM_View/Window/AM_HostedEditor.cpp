/*
 * Answers a plug-in host's questions about size and scale and carries its requests to one editor,
 * whether or not that editor is open yet. Everything turns on `editor`: while it is null the
 * answers come from the stored size, the host's scale or the desktop's scale, and once it is set
 * they come from its window and view manager. attach() opens the editor the first time and
 * afterwards only moves its window, and close() brings back the state before opening except for
 * the scale, which stays for the next attach().
 */
#include "AM_View/Window/AM_HostedEditor.h"

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewStartScale.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/x11/AM_XcbConnection.h"

namespace
{
// The embedder's side of the XEmbed protocol: our request for the keyboard focus.
constexpr std::uint32_t kXEmbedRequestFocus = 3;

// Waits for the server's answer, so each call costs a round trip. The 0 lets the server create the
// atom if it does not exist yet, and a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    // xcb hands out replies from malloc, so the caller frees them; free accepts the null of a
    // failed request.
    std::free(reply);
    return a;
}
} // namespace

AM_HostedEditor::AM_HostedEditor(AM_Editor::Options o) : options(std::move(o)) {}

AM_HostedEditor::~AM_HostedEditor()
{
    close();
}

bool AM_HostedEditor::setScale(double s)
{
    // Written as a negation so that NaN, which fails every comparison, is refused too; isfinite
    // then stops infinity. A refused value leaves the earlier scale in force.
    if (!(s > 0.0) || !std::isfinite(s)) return false;
    // While no editor is open, a size the host stored is dropped below and getSize() goes back to
    // the natural size at the new scale: 1.5 turns 1200 x 790 into 1800 x 1185.
    scaleGiven = true;
    scale = s;
    // The view manager resizes the window and asks the host for the new size itself.
    if (editor)
        editor->viewMan().setDpiScale(static_cast<float>(s));
    else
        hostSized = false;
    return true;
}

double AM_HostedEditor::effectiveScale() const
{
    if (editor)
    {
        const float s = editor->viewMan().getGuiScale();
        return s > 0.0f ? s : 1.0;
    }
    // What the editor will open with, by its own rules; the desktop is asked once (per
    // display name).
    const double own = AM_ReadInstanceScale(instance).factor;
    const AM_Editor::Options o = startOptions();
    // dpiScale is above 0 only when the host gave a scale, and then no display connection has to
    // be opened to find one.
    if (o.dpiScale > 0.0f) return AM_Editor::displayScale(o, nullptr) * own;
    // A cached value of 0 means not asked yet, and another display name makes the old answer void.
    // When the connection cannot be opened, displayScale() gets null and its answer is cached in
    // the same way.
    if (!(desktopScale > 0.0f) || desktopScaleDisplay != options.display)
    {
        desktopScaleDisplay = options.display;
        std::string error;
        const std::unique_ptr<AM_XcbConnection> display =
            AM_XcbConnection::open(options.display.empty() ? nullptr : options.display.c_str(), error);
        desktopScale = AM_Editor::displayScale(o, display ? display->raw() : nullptr);
    }
    // The two parts multiply: a desktop at 2.0 with an instance step of 1.25 gives 2.5.
    return desktopScale * own;
}

AM_Editor::Options AM_HostedEditor::startOptions() const
{
    AM_Editor::Options o = options;
    // The rectangle stays at the natural, unscaled size because the scale travels separately in
    // dpiScale; 0 there says that the host gave none.
    o.rect = AM_Rect{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)};
    o.dpiScale = scaleGiven ? static_cast<float>(scale) : 0.0f;
    return o;
}

std::uint32_t AM_HostedEditor::requestedWidth() const
{
    std::uint32_t w = 0, h = 0;
    getSize(w, h);
    return w;
}

std::uint32_t AM_HostedEditor::requestedHeight() const
{
    std::uint32_t w = 0, h = 0;
    getSize(w, h);
    return h;
}

bool AM_HostedEditor::attach(AM_View_Interface* viewInterface, const AM_ProcessDescription& description,
                             std::uint32_t newParent, std::string& error)
{
    // With an editor already open, viewInterface and description are not used and error is left
    // alone.
    if (editor)
    {
        moveTo(newParent);
        return true;
    }
    editor = AM_Editor::open(viewInterface, description, newParent, startOptions(), error);
    // On failure the stored size, hostSized and parent are untouched, so a later attach() still
    // applies the host's size.
    if (!editor) return false;
    parent = newParent;
    AM_EditorWindow& w = editor->window();
    // A host that set another size at this scale before the window existed gets it now;
    // otherwise the window keeps the size the editor took at its scale.
    if (hostSized && (requested[0] != static_cast<std::uint32_t>(w.window().width()) ||
                      requested[1] != static_cast<std::uint32_t>(w.window().height())))
    {
        w.window().resize(static_cast<std::int32_t>(requested[0]), static_cast<std::int32_t>(requested[1]));
        relayout(requested[0], requested[1]);
    }
    editor->connection().sync();
    return true;
}

// Needs an open editor, which attach() has checked. The window keeps its id and is placed at the
// new parent's origin.
void AM_HostedEditor::moveTo(std::uint32_t newParent)
{
    xcb_connection_t* c = editor->connection().raw();
    const std::uint32_t window = windowId();
    editor->viewMan().setParentWindow(newParent);
    xcb_reparent_window(c, window, newParent, 0, 0);
    xcb_map_window(c, window);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // The value list is passed by address and holds one entry for each mask bit, here just the
    // stacking mode.
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    editor->window().window().focus();
    // The embedder decides about the focus; tell it we want it.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = newParent;
    message.type = atom(c, "_XEMBED");
    // An XEmbed message carries the time first and the message code second; the remaining words
    // stay zero from the initializer.
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = kXEmbedRequestFocus;
    // With an empty event mask the server delivers the event to the client that created newParent,
    // which is the embedder.
    xcb_send_event(c, 0, newParent, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    editor->connection().sync();
    parent = newParent;
    AM_STD::logPrintf("AM_HostedEditor: moved to window 0x%x", static_cast<unsigned>(newParent));
}

// Also runs from the destructor and does no harm when nothing is open. The scale and the cached
// desktop scale are kept.
void AM_HostedEditor::close()
{
    editor.reset();
    parent = 0;
    requested[0] = kWidth;
    requested[1] = kHeight;
    hostSized = false;
}

void AM_HostedEditor::setSize(std::uint32_t width, std::uint32_t height)
{
    requested[0] = width;
    requested[1] = height;
    // From here until close(), or a setScale() before opening, getSize() prefers this size over
    // the natural one when there is no window to ask.
    hostSized = true;
    if (editor)
    {
        editor->window().window().resize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
        editor->connection().sync();
        relayout(width, height);
    }
}

// The editor is laid out again to the window's new size: the context draws that many
// pixels and the root view covers them, so no part of a larger window is left undrawn.
// The panes keep their places.
void AM_HostedEditor::relayout(std::uint32_t width, std::uint32_t height)
{
    AM_Win_ViewMan& v = editor->viewMan();
    const float s = v.getGuiScale() > 0.0f ? v.getGuiScale() : 1.0f;
    // Views are laid out in unscaled units, so pixels are divided by the scale: 1800 x 1185 pixels
    // at 1.5 make a 1200 x 790 area.
    const AM_Rect all{0.0f, 0.0f, static_cast<float>(width) / s, static_cast<float>(height) / s};
    if (AM_Win_Context* c = v.getWinContext())
    {
        // A context that already draws this many pixels ends the whole step, the root view and the
        // redraw included.
        if (c->getPixelWidth() == static_cast<std::int32_t>(width) &&
            c->getPixelHeight() == static_cast<std::int32_t>(height))
            return;
        c->setScale(s, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
        c->setBounds(all);
    }
    if (AM_ViewControl* root = v.getRootControl())
    {
        const AM_Rect& b = root->getBounds();
        // resizeBy() takes differences, so the distance from the old right and bottom edges to the
        // new ones is passed. A root from 0 to 1200 in a 1400 wide area grows by 200; a smaller
        // area gives a negative step.
        root->resizeBy(0.0f, 0.0f, all.width - (b.x + b.width), all.height - (b.y + b.height), false);
    }
    v.invalidateRect(all);
}

void AM_HostedEditor::getSize(std::uint32_t& width, std::uint32_t& height) const
{
    if (editor)
    {
        const std::int32_t w = editor->window().window().width();
        const std::int32_t h = editor->window().window().height();
        // A negative width or height from the window is not passed on as a huge unsigned number;
        // the stored or natural size answers instead.
        if (w >= 0 && h >= 0)
        {
            width = static_cast<std::uint32_t>(w);
            height = static_cast<std::uint32_t>(h);
            return;
        }
    }
    if (hostSized)
    {
        width = requested[0];
        height = requested[1];
        return;
    }
    const double s = effectiveScale();
    // lround rounds halves away from zero: at 1.25 the height 987.5 becomes 988, while the width
    // is exactly 1500.
    width = static_cast<std::uint32_t>(std::lround(kWidth * s));
    height = static_cast<std::uint32_t>(std::lround(kHeight * s));
}

int AM_HostedEditor::fileDescriptor() const
{
    return editor ? editor->window().window().fileDescriptor() : -1;
}

std::int32_t AM_HostedEditor::timerPeriodMs() const
{
    // A closed editor still answers with a period, so the host can set up its timer before
    // attach().
    return editor ? editor->timerPeriodMs() : 40;
}

void AM_HostedEditor::tick()
{
    // A host timer that fires before opening or after close() does nothing.
    if (editor) editor->tick();
}

void AM_HostedEditor::onReadable()
{
    if (editor) editor->window().pump();
}

std::uint32_t AM_HostedEditor::windowId() const
{
    return editor ? editor->window().id() : 0;
}
