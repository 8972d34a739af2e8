/*
 * Builds requests for message boxes and pickers and passes them to the installed dialog service,
 * or to the platform's default when none is installed. The box helpers turn a button set into
 * ordered values and titles, and runMessageBox maps the control pressed back to an index into
 * them. One mutex, held from before the request is built until the service answers, keeps boxes
 * from overlapping. The pickers do not take that mutex.
 */
#include "platform/AM_Dialogs.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include <utf8cpp/utf8.h>

AM_DialogService& defaultDialogService(); // the platform's own, in the platform folder

namespace
{
// Null stands for the default service. Callers use the bare pointer without a lock, so an
// installed service must outlive any call still running on it.
std::atomic<AM_DialogService*> gService{nullptr};

// The lock of the open box. It is not re-entrant: the owner is kept beside it so that
// a second box from the same thread is refused instead of deadlocking.
std::mutex gBoxMutex;
// A default-constructed id matches no running thread and so means that no box is open.
std::atomic<std::thread::id> gBoxOwner{};
std::atomic<int> gBoxWaiters{0};

std::string lookedUp(const AM_LocaleSource* locale, const LocaleText& text)
{
    if (locale && text.localise) return locale->getString(text.text);
    return text.text;
}
} // namespace

AM_DialogService* setDialogService(AM_DialogService* service)
{
    return gService.exchange(service);
}

AM_DialogService& dialogService()
{
    AM_DialogService* s = gService.load();
    return s ? *s : defaultDialogService();
}

int messageBoxesWaiting()
{
    return gBoxWaiters.load();
}

std::vector<std::int32_t> messageBoxButtonValues(std::int32_t buttons)
{
    std::vector<std::int32_t> values;
    // This list sets the display order, which is not the order of the bit values: Yes, No and
    // Cancel (4 + 8 + 2 = 14) give {4, 8, 2}. Unknown bits are dropped.
    for (std::int32_t bit :
         {MessageBoxButtons::OK, MessageBoxButtons::Yes, MessageBoxButtons::No, MessageBoxButtons::Cancel})
        if (buttons & bit) values.push_back(bit);
    return values;
}

std::vector<LocaleText> messageBoxButtonTitles(std::int32_t buttons)
{
    std::vector<LocaleText> titles;
    for (std::int32_t value : messageBoxButtonValues(buttons))
    {
        const char* title = value == MessageBoxButtons::OK    ? "OK"
                            : value == MessageBoxButtons::Yes ? "Yes"
                            : value == MessageBoxButtons::No  ? "No"
                                                              : "Cancel";
        titles.push_back({title, true});
    }
    return titles;
}

std::string buttonLabel(const AM_LocaleSource* locale, const LocaleText& title)
{
    // The look-up comes first so that ampersands in a translated text are doubled too: "Save &
    // Exit" becomes "Save && Exit".
    const std::string text = lookedUp(locale, title);
    std::string label;
    for (char c : text)
    {
        label += c;
        if (c == '&') label += '&';
    }
    return label;
}

std::size_t runMessageBox(const AM_LocaleSource* locale, const LocaleText& title, const LocaleText& message,
                          const std::vector<LocaleText>& buttonTitles, std::int32_t icon)
{
    // This can be tested before locking because only the thread itself ever stores its own id
    // here.
    if (gBoxOwner.load() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "a message box is already open on this thread");
    gBoxWaiters.fetch_add(1);
    std::unique_lock lock(gBoxMutex);
    gBoxWaiters.fetch_sub(1);
    gBoxOwner.store(std::this_thread::get_id());
    // Declared after the lock and so destroyed before it, also when the service throws: the owner
    // is cleared while the mutex is still held. The other way round, it could wipe the id of the
    // next thread to get the lock.
    struct OwnerReset
    {
        ~OwnerReset() { gBoxOwner.store(std::thread::id()); }
    } ownerReset;

    // The standard buttons are paired with the titles by their count.
    AM_MessageBoxRequest request;
    std::vector<int> controls;
    // The layout depends on the count alone. The titles Yes and No use the OK and Cancel controls
    // under their own labels, so a result of 2 (Cancel) is index 1, the No button.
    switch (buttonTitles.size())
    {
    case 0:
    case 1:
        request.style = AM_MessageBoxRequest::Style::OK;
        controls = {MessageBoxControl::OK};
        break;
    case 2:
        request.style = AM_MessageBoxRequest::Style::OKCancel;
        controls = {MessageBoxControl::OK, MessageBoxControl::Cancel};
        break;
    default:
        request.style = AM_MessageBoxRequest::Style::YesNoCancel;
        controls = {MessageBoxControl::Yes, MessageBoxControl::No, MessageBoxControl::Cancel};
        break;
    }
    // Matters for an empty title list: the OK control is dropped, no result can match, and the
    // index returned is 0, equal to the title count.
    controls.resize(std::min(controls.size(), buttonTitles.size()));
    for (std::size_t i = 0; i < controls.size(); ++i)
        request.buttonLabels[controls[i]] = buttonLabel(locale, buttonTitles[i]);

    request.taskModal = true;
    request.icon = icon == MessageBoxIcon::Warning ? AM_MessageBoxRequest::Icon::Warning
                   : icon == MessageBoxIcon::Error ? AM_MessageBoxRequest::Icon::Error
                                                   : AM_MessageBoxRequest::Icon::None;
    request.title = lookedUp(locale, title);
    request.message = lookedUp(locale, message);

    const int result = dialogService().showMessageBox(request);
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == result) return i;
    return buttonTitles.size();
}

std::optional<std::int32_t> showMessageBox(const AM_LocaleSource* locale, const LocaleText& title,
                                           const LocaleText& message, std::int32_t buttons, std::int32_t icon)
{
    const std::vector<std::int32_t> values = messageBoxButtonValues(buttons);
    const std::size_t index = runMessageBox(locale, title, message, messageBoxButtonTitles(buttons), icon);
    // An index past the end means that no known button was reported.
    if (index >= values.size()) return std::nullopt;
    return values[index];
}

std::optional<std::int32_t> showMessageBoxText(const std::string& title, const std::string& message,
                                               std::int32_t buttons, std::int32_t icon)
{
    return showMessageBox(nullptr, {title, false}, {message, false}, buttons, icon);
}

std::string fileFilterPattern(const AM_FileFilter& filter)
{
    std::string pattern;
    for (const std::string& ext : filter.extensions)
    {
        // Checked before the extension is added; the exception carries the first offending byte.
        if (const auto bad = utf8::find_invalid(ext.begin(), ext.end()); bad != ext.end())
            throw utf8::invalid_utf8(static_cast<std::uint8_t>(*bad));
        if (!pattern.empty()) pattern += "; ";
        pattern += "*" + ext;
    }
    return pattern;
}

namespace
{
// The error_code overload keeps is_directory from throwing, so a folder that cannot be examined is
// treated like a missing one.
std::optional<std::filesystem::path> existingFolder(const std::optional<std::filesystem::path>& folder)
{
    std::error_code ec;
    if (folder && std::filesystem::is_directory(*folder, ec)) return folder;
    return std::nullopt;
}
} // namespace

std::optional<std::filesystem::path>
showFileOpenDialog(const std::string& title, const std::optional<AM_FileFilter>& filter,
                   const std::optional<std::filesystem::path>& startFolder)
{
    AM_FileDialogRequest request;
    request.title = title;
    // A filter without extensions sets no file type, and its description is dropped with it.
    if (filter && !filter->extensions.empty())
        request.fileType = std::make_pair(filter->description, fileFilterPattern(*filter));
    request.startFolder = existingFolder(startFolder);
    return dialogService().showFileDialog(request);
}

std::optional<std::filesystem::path> showFolderDialog(const std::string& title,
                                                      const std::optional<std::filesystem::path>& startFolder)
{
    AM_FileDialogRequest request;
    request.title = title;
    request.startFolder = existingFolder(startFolder);
    request.pickFolders = true;
    return dialogService().showFileDialog(request);
}
