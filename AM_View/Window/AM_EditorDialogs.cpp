/*
 * Runs an editor's modal dialogs, message boxes and file pickers. The runner measures texts, gives
 * controls their sizes and blocks until its X window closes. Each JSON dialog raises a shared
 * generation number, which ends the loop of the dialog opened before it; boxes and pickers leave
 * the number alone and run on top. A process-wide registry decides which editor's service answers
 * box and picker requests. A box goes from template to runner to the name of the closing control,
 * which becomes the caller's answer. A file request may try the desktop's chooser before the
 * picker window.
 */
#include "AM_View/Window/AM_EditorDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Space between a text and its control's border, counted on both sides, so it adds 4 per axis. The
// plain 4 in messageBoxTemplate's width equals two of these and leaves the message label room for
// both edges.
constexpr float kEdge = 2.0f;
// A message box's margin around its message, icon and buttons.
constexpr float kBoxMargin = 16.0f;
constexpr float kIconGap = 12.0f;

// Rounds up to the next multiple of 8 and leaves exact multiples alone: 54 becomes 56, 56 stays
// 56.
float roundUpTo8(float v)
{
    return std::ceil(v / 8.0f) * 8.0f;
}

// The open editors' services, latest last; the process's service is the latest one's, and
// the one that was there before the first comes back after the last.
struct Registry
{
    // Guards the list and the saved service together with the setDialogService call, so that
    // editors opening or closing at the same time cannot leave the installed service out of step
    // with the list.
    std::mutex lock;
    std::vector<AM_EditorDialogs*> open;
    // Written only when the list goes from empty to one entry; a later editor would otherwise save
    // another editor's service here.
    AM_DialogService* original = nullptr;
};

Registry& registry()
{
    // Built on first use, and the language makes that first construction thread-safe.
    static Registry r;
    return r;
}

// Turns each "&&" pair into one "&", as the labels are drawn literally: "Save && Close" becomes
// "Save & Close". A single "&" stays, and "&&&" gives "&&" because pairs are taken from the left.
std::string withoutMnemonicDoubling(const std::string& label)
{
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i)
    {
        out += label[i];
        if (label[i] == '&' && i + 1 < label.size() && label[i + 1] == '&') ++i;
    }
    return out;
}
} // namespace

// --- the runner --------------------------------------------------------------------------

AM_X11DialogRunner::AM_X11DialogRunner(Host h)
    : host(std::move(h)), measurer(std::make_unique<AM_AGG_Context>())
{
}

AM_X11DialogRunner::~AM_X11DialogRunner() = default;

// Splits at line feeds and takes the widest line, rounded up to whole pixels. One line gets its
// measured height, at least the font size; several lines get a fixed line height each. At font
// size 12 that is 15.6 rounded up to 16, so three lines are 48 high.
AM_Dialog::Rect AM_X11DialogRunner::textSize(const std::string& text)
{
    measurer->setFontSize(host.fontSize);
    const float lineHeight = std::ceil(host.fontSize * 1.3f);
    if (text.empty())
        return {0.0f, 0.0f, 0.0f, std::max(measurer->measureText("aqcAC").height, host.fontSize)};
    float widest = 0.0f;
    std::int32_t lines = 0;
    std::size_t start = 0;
    // The test is <= so that a text ending in a line feed still counts its last, empty line: "a\n"
    // has 2 lines. It ends because start moves past the size once no further line feed is found.
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Texts with CR LF line ends would otherwise have the carriage return measured as part of
        // the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        widest = std::max(widest, std::ceil(measurer->measureText(line.c_str()).width));
        ++lines;
        start = end + 1;
    }
    const float height = lines == 1 ? std::max(measurer->measureText(text.c_str()).height, host.fontSize)
                                    : static_cast<float>(lines) * lineHeight;
    return {0.0f, 0.0f, widest, height};
}

// A text 50 wide and 12 high gives 50 + 4 = 54, rounded up to 56, by 12 + 4 = 16.
AM_Dialog::Rect AM_X11DialogRunner::sizeOfLabel(const std::string& text)
{
    const AM_Dialog::Rect t = textSize(text);
    return {0.0f, 0.0f, roundUpTo8(t.width + 2.0f * kEdge), t.height + 2.0f * kEdge};
}

AM_Dialog::Rect AM_X11DialogRunner::sizeOfButton(const std::string& text)
{
    const AM_Dialog::Rect t = textSize(text);
    return {0.0f, 0.0f, t.width + 2.0f * kEdge + 8.0f, t.height + 2.0f * kEdge + 8.0f};
}

AM_Dialog::Rect AM_X11DialogRunner::sizeOfCheckBox(const std::string& text)
{
    // Our check box draws its box before the text: 13 pixels and 5 of gap.
    const AM_Dialog::Rect t = textSize(text);
    return {0.0f, 0.0f, t.width + 8.0f + 18.0f, t.height + 16.0f};
}

// Only the height is asked for, rounded up to 8; the width of 0 states no natural width, whatever
// the text.
AM_Dialog::Rect AM_X11DialogRunner::sizeOfTextInput(const std::string& text)
{
    const AM_Dialog::Rect t = textSize(text);
    return {0.0f, 0.0f, 0.0f, roundUpTo8(t.height + 2.0f * kEdge)};
}

AM_Dialog::Rect AM_X11DialogRunner::sizeOfMultilineTextInput(const std::string&)
{
    return {};
}

AM_Dialog::Rect AM_X11DialogRunner::sizeOfScrollableText(const std::string&)
{
    return {};
}

AM_Dialog::LayoutDefaults AM_X11DialogRunner::layoutMetrics()
{
    AM_Dialog::LayoutDefaults d;
    d.padding = {2.0f, 2.0f, 2.0f, 2.0f};
    d.vAlign = AM_Dialog::Alignment::Center;
    d.hAlign = AM_Dialog::Alignment::Center;
    d.rootPadding = {8.0f, 8.0f, 0.0f, 8.0f};
    d.scale = 1.0f;
    return d;
}

// The fallback serves a host that gives no area callback; it matches the size of an editor's
// default rectangle.
AM_Dialog::Rect AM_X11DialogRunner::area()
{
    if (host.area) return host.area();
    return {0.0f, 0.0f, 1200.0f, 790.0f};
}

// Returns false, with the reason in error, only when the window cannot open; outcome is then
// untouched. Otherwise it blocks until the window closes, and a dialog that was replaced still
// returns true with outcome.replaced set.
bool AM_X11DialogRunner::run(const AM_DialogTemplate::Builder& dialog,
                             const std::map<std::int32_t, bool>& checks, Outcome& outcome, std::string& error)
{
    AM_DialogWindow::Options options;
    options.display = host.display;
    options.fontSize = host.fontSize;
    options.icon = host.icon;
    options.iconX = host.iconX;
    options.iconY = host.iconY;
    // A place callback that answers false may have filled in part of the options, so the owner and
    // area are cleared and the dialog is centred on the screen. Without a callback the options
    // keep their defaults.
    if (host.place && !host.place(options))
    {
        options.transientFor = 0;
        options.areaWidth = 0;
        options.areaHeight = 0;
    }
    std::unique_ptr<AM_DialogWindow> window = AM_DialogWindow::open(dialog, options, error);
    if (!window) return false;
    // Check marks are set before the opened hook runs, so the hook sees the dialog in its starting
    // state and can change it.
    for (const auto& [identifier, checked] : checks)
        window->setChecked(identifier, checked);
    if (host.opened) host.opened(*window);
    window->run(host.tick, host.periodMs, host.keepRunning);
    // Asked again after the loop, since the loop's end alone does not tell a replaced dialog from
    // an answered one. Without keepRunning a dialog never counts as replaced.
    outcome.replaced = host.keepRunning && !host.keepRunning();
    outcome.closingName = window->closingName();
    outcome.results = window->results();
    AM_STD::debugPrintf("Dialog: Modal dialog ended with %d", window->closingIdentifier());
    return true;
}

// --- the editor's service ----------------------------------------------------------------

AM_EditorDialogs::AM_EditorDialogs(Host h) : host(std::move(h))
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    if (r.open.empty())
        r.original = setDialogService(this);
    else
        setDialogService(this);
    r.open.push_back(this);
}

// Editors may close in any order. With A and B open, closing A installs B again, which changes
// nothing, and closing B first gives the service back to A. The last one to go restores the
// service saved before the first.
AM_EditorDialogs::~AM_EditorDialogs()
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.open.erase(std::remove(r.open.begin(), r.open.end(), this), r.open.end());
    setDialogService(r.open.empty() ? r.original : r.open.back());
}

// Ties a dialog to its number. If dialog 4 is open and another raises the generation to 5, the
// check of dialog 4 turns false and its loop ends. The callback holds this service by plain
// pointer, so the service must outlive the loop.
AM_X11DialogRunner::Host AM_EditorDialogs::runnerHost(std::uint64_t mine)
{
    AM_X11DialogRunner::Host h = host.runner;
    h.keepRunning = [this, mine] { return generation == mine; };
    return h;
}

std::shared_ptr<AM_X11DialogRunner> AM_EditorDialogs::openRunner(std::uint64_t mine)
{
    auto runner = std::make_shared<AM_X11DialogRunner>(runnerHost(mine));
    if (host.viewMan) host.viewMan->setDialogDelegate(runner);
    return runner;
}

// Releases the delegate only if it is still this runner, as a dialog opened from the editor timer
// may have put its own in place. The caller's shared pointer keeps the runner alive up to here, so
// no newer runner can have the same address.
void AM_EditorDialogs::closeRunner(const std::shared_ptr<AM_X11DialogRunner>& runner)
{
    if (host.viewMan && host.viewMan->getDialogDelegate() == runner.get())
        host.viewMan->releaseDialogDelegate();
}

void AM_EditorDialogs::showDialog(const std::string& name, const Values& values, Done done)
{
    AM_Locale* locale = host.locale ? host.locale() : nullptr;
    // Without a locale or a reader the call returns before the generation is raised: a dialog
    // already open stays open, and done is not called from here.
    if (!locale)
    {
        AM_STD::logPrintf("ERROR(showDialog): no locale to read dialog '%s' from.", name.c_str());
        return;
    }
    std::unique_ptr<AM_Locale::Reader> reader = locale->getReader();
    if (!reader) return;
    const std::uint64_t mine = ++generation;
    const std::shared_ptr<AM_X11DialogRunner> runner = openRunner(mine);
    const std::vector<std::string>& languages = locale->languageList();
    const std::int32_t index = locale->selectedIndex();
    // An index outside the language list, such as a negative one, gives an empty location instead
    // of reading past the list.
    const std::string location = index >= 0 && static_cast<std::size_t>(index) < languages.size()
                                     ? languages[static_cast<std::size_t>(index)]
                                     : std::string();
    // The reader and the runner are passed as plain pointer and reference; the locals above own
    // them until the call returns, even if a later dialog replaces the delegate meanwhile.
    AM_JsonDialog::showDialog(
        reader.get(), location, name, done, values,
        [locale](const std::string& key) { return AM_Locale::getString(locale, key); }, *runner);
    closeRunner(runner);
}

// Needs no locale, but takes a new generation as showDialog does, so it too replaces an open JSON
// dialog.
void AM_EditorDialogs::showDescription(AM_Dialog::Description description, const std::string& name, Done done)
{
    const std::uint64_t mine = ++generation;
    const std::shared_ptr<AM_X11DialogRunner> runner = openRunner(mine);
    AM_JsonDialog::showDescription(description, name, *runner, done);
    closeRunner(runner);
}

// Works from the contents outwards: button size, then the row, then the box. At font size 12, a
// one-line message 300 wide and 12 high with OK and Cancel at 80 each and no icon gives a row of
// 168 and a width of 16 + 300 + 16 + 4 = 336.
AM_DialogTemplate::Builder AM_EditorDialogs::messageBoxTemplate(const AM_MessageBoxRequest& request)
{
    struct Choice
    {
        int control;
        const char* name;
        const char* fallback;
    };
    // Listed from left to right, the first being the default button. The names come back as the
    // closing name and must match those messageBoxAnswer compares; the shown label can differ
    // freely, as the caller may supply it by control value.
    std::vector<Choice> choices;
    switch (request.style)
    {
    case AM_MessageBoxRequest::Style::OK:
        choices = {{MessageBoxControl::OK, "OK", "OK"}};
        break;
    case AM_MessageBoxRequest::Style::OKCancel:
        choices = {{MessageBoxControl::OK, "OK", "OK"}, {MessageBoxControl::Cancel, "Cancel", "Cancel"}};
        break;
    case AM_MessageBoxRequest::Style::YesNoCancel:
        choices = {{MessageBoxControl::Yes, "Yes", "Yes"},
                   {MessageBoxControl::No, "No", "No"},
                   {MessageBoxControl::Cancel, "Cancel", "Cancel"}};
        break;
    }
    AM_X11DialogRunner measure(host.runner);
    const AM_Dialog::Rect message = measure.textSize(request.message);
    std::vector<std::string> labels;
    float buttonWidth = 80.0f;
    float buttonHeight = 0.0f;
    for (const Choice& c : choices)
    {
        const auto it = request.buttonLabels.find(c.control);
        labels.push_back(withoutMnemonicDoubling(it == request.buttonLabels.end() ? c.fallback : it->second));
        // All buttons share the widest label's size, with 80 as the least width.
        const AM_Dialog::Rect size = measure.sizeOfButton(labels.back());
        // Whole multiples of 8 keep the row exact in dialog units.
        buttonWidth = std::max(buttonWidth, roundUpTo8(size.width));
        buttonHeight = std::max(buttonHeight, size.height);
    }
    constexpr float kMargin = kBoxMargin;
    constexpr float kGap = 8.0f;
    // With an icon the message moves right of it and is at least as tall.
    const bool withIcon = messageBoxIcon(request.icon) != AM_DialogWindow::Icon::None;
    constexpr auto kIcon = static_cast<float>(AM_DialogWindow::kIconSize);
    const float messageX = withIcon ? kMargin + kIcon + kIconGap : kMargin;
    const auto count = static_cast<float>(choices.size());
    const float row = count * buttonWidth + (count - 1.0f) * kGap;
    const float width =
        roundUpTo8(std::max({240.0f, messageX + message.width + kMargin + 4.0f, row + 2.0f * kMargin}));
    // The label is at least as tall as the icon beside it, so the buttons start below both.
    const float labelHeight = roundUpTo8(std::max(message.height + 2.0f * kEdge, withIcon ? kIcon : 0.0f));
    const float height = roundUpTo8(kMargin + labelHeight + kMargin + buttonHeight + kMargin);
    AM_DialogTemplate::Builder dialog;
    dialog.begin({0.0f, 0.0f, width, height}, request.title);
    dialog.addLabel({messageX, kMargin, width - messageX - kMargin, labelHeight}, request.message);
    // Puts the row's right end one margin from the border: in a box 336 wide, a row of 168 starts
    // at 152, the second button at 240, and it ends at 320.
    float x = width - kMargin - row;
    const float y = height - kMargin - buttonHeight;
    for (std::size_t i = 0; i < choices.size(); ++i)
    {
        dialog.addNamedButton({x, y, buttonWidth, buttonHeight}, labels[i], choices[i].name, i == 0);
        x += buttonWidth + kGap;
    }
    return dialog;
}

AM_DialogWindow::Icon AM_EditorDialogs::messageBoxIcon(AM_MessageBoxRequest::Icon icon)
{
    switch (icon)
    {
    case AM_MessageBoxRequest::Icon::Warning:
        return AM_DialogWindow::Icon::Warning;
    case AM_MessageBoxRequest::Icon::Error:
        return AM_DialogWindow::Icon::Error;
    case AM_MessageBoxRequest::Icon::None:
        break;
    }
    return AM_DialogWindow::Icon::None;
}

// Any name other than the three compared here, "Cancel" included, takes the last branch. Escape in
// a Yes/No/Cancel box therefore answers Cancel, not No.
int AM_EditorDialogs::messageBoxAnswer(const AM_MessageBoxRequest& request, const std::string& closingName)
{
    if (closingName == "OK") return MessageBoxControl::OK;
    if (closingName == "Yes") return MessageBoxControl::Yes;
    if (closingName == "No") return MessageBoxControl::No;
    // Escape or the close box: a box with OK alone answers OK, as such boxes do.
    return request.style == AM_MessageBoxRequest::Style::OK ? MessageBoxControl::OK
                                                            : MessageBoxControl::Cancel;
}

// Blocks until the box is answered. The result 0 means there was no answer: the box could not
// open, was replaced, or threw an exception, which is logged and not passed on.
int AM_EditorDialogs::showMessageBox(const AM_MessageBoxRequest& request)
{
    // The message also goes to the log: a box nobody sees still leaves its trace.
    AM_STD::logPrintf("Message box '%s': %s", request.title.c_str(), request.message.c_str());
    // Without the callback the caller is taken to be on the editor's thread.
    const bool editorThread = !host.onEditorThread || host.onEditorThread();
    // A box does not replace an open dialog: it runs over it.
    AM_X11DialogRunner::Host h = host.runner;
    // Set on a copy of the host, so the icon does not carry over to later dialogs. The position is
    // the same margin messageBoxTemplate used when it moved the message aside.
    h.icon = messageBoxIcon(request.icon);
    h.iconX = static_cast<std::int32_t>(kBoxMargin);
    h.iconY = static_cast<std::int32_t>(kBoxMargin);
    if (!editorThread)
    {
        // Another thread may not run the editor's timer nor ask its window.
        h.tick = {};
        h.place = {};
        h.area = {};
    }
    try
    {
        const AM_DialogTemplate::Builder dialog = messageBoxTemplate(request);
        AM_X11DialogRunner runner(h);
        AM_JsonDialog::Runner::Outcome outcome;
        std::string error;
        if (!runner.run(dialog, {}, outcome, error))
        {
            AM_STD::logPrintf("ERROR(message box): the box could not open: %s", error.c_str());
            return 0;
        }
        if (outcome.replaced) return 0;
        return messageBoxAnswer(request, outcome.closingName);
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(message box): %s", e.what());
        return 0;
    }
}

AM_PortalFileRequest AM_EditorDialogs::portalRequest(const AM_FileDialogRequest& request,
                                                     std::uint32_t parent)
{
    AM_PortalFileRequest r;
    r.title = request.title;
    // The portal takes an X11 parent as "x11:" and the window id in hexadecimal without "0x":
    // 0x3a00007 becomes "x11:3a00007". With parent 0 the field keeps its default.
    if (parent != 0)
    {
        char id[32];
        std::snprintf(id, sizeof id, "x11:%x", static_cast<unsigned>(parent));
        r.parentWindow = id;
    }
    r.directory = request.pickFolders;
    // A file type filters files only, so it is left out when picking folders, and also when it
    // yields no patterns.
    if (request.fileType && !request.pickFolders)
    {
        std::vector<std::string> patterns = portalPatterns(request.fileType->second);
        if (!patterns.empty()) r.filters.emplace_back(request.fileType->first, std::move(patterns));
    }
    r.currentFolder = request.startFolder;
    return r;
}

std::optional<std::filesystem::path> AM_EditorDialogs::showFileDialog(const AM_FileDialogRequest& request)
{
    // The desktop's file chooser when one answers on the bus, else our own picker, drawn
    // and placed as the dialogs are.
    const bool editorThread = !host.onEditorThread || host.onEditorThread();
    AM_X11DialogRunner::Host h = host.runner;
    if (!editorThread)
    {
        h.tick = {};
        h.place = {};
    }
    AM_DialogWindow::Options options;
    options.display = h.display;
    options.fontSize = h.fontSize;
    // Placement is settled before either chooser opens, because transientFor serves as the portal
    // request's parent as well as the picker's owner.
    if (h.place && !h.place(options))
    {
        options.transientFor = 0;
        options.areaWidth = 0;
        options.areaHeight = 0;
    }
    const char* kind = request.pickFolders ? "folder" : "file";
    try
    {
        // No value asks on the session bus, a non-empty text names the bus to use, and an empty
        // text skips the desktop's chooser. value_or("") therefore passes an empty text on only
        // for the session bus.
        if (!host.chooserBus || !host.chooserBus->empty())
        {
            const AM_PortalAnswer answer =
                runPortalFileChooser(host.chooserBus.value_or(""),
                                     portalRequest(request, options.transientFor), {h.tick, h.periodMs});
            switch (answer.outcome)
            {
            case AM_PortalAnswer::Outcome::Chosen:
                // One path is returned even if the answer holds more; front() relies on a Chosen
                // answer having at least one.
                return answer.paths.front();
            // Cancelling is the user's answer, so it returns here; going on would open a second
            // picker. The two cases below do go on to the picker.
            case AM_PortalAnswer::Outcome::Cancelled:
                return std::nullopt;
            case AM_PortalAnswer::Outcome::Unavailable:
                AM_STD::logPrintf("The desktop's file chooser is not available (%s); the %s picker is ours.",
                                  answer.reason.c_str(), kind);
                break;
            case AM_PortalAnswer::Outcome::Failed:
                AM_STD::logPrintf(
                    "ERROR(%s picker): the desktop's file chooser failed (%s); the picker is ours.", kind,
                    answer.reason.c_str());
                break;
            }
        }
        std::string error;
        std::unique_ptr<AM_FilePickerWindow> picker = AM_FilePickerWindow::open(request, options, error);
        if (!picker)
        {
            AM_STD::logPrintf("ERROR(%s picker): the picker could not open: %s", kind, error.c_str());
            return std::nullopt;
        }
        if (pickerOpened) pickerOpened(*picker);
        return picker->run(h.tick, h.periodMs);
    }
    catch (const std::exception& e)
    {
        // After an exception the caller gets the same empty result as for a cancelled picker; only
        // the log tells them apart.
        AM_STD::logPrintf("ERROR(%s picker): %s", kind, e.what());
        return std::nullopt;
    }
}
