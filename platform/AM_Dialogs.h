#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Message boxes and the file and folder pickers. All of them go through one dialog
// service: the editor installs one that shows real windows; without an editor the
// default service writes the question to the debug log and answers the box's default
// (first) button and cancels pickers. Tests install a scripted service.
//
// Boxes are modal and serialised across every thread and instance of the process by one
// lock. A thread that asks for a box while its own box is open gets an error instead
// of a second box (std::system_error with errc::resource_deadlock_would_occur).

// A text of a message box: a key looked up in the locale table when a locale is given
// and localise is set, otherwise shown as it is. UTF-8.
struct LocaleText
{
    std::string text;
    bool localise = false;
};

// Where boxes look their keys up (the editor's localised strings). A missing key
// answers the key itself.
class AM_LocaleSource
{
public:
    virtual std::string getString(const std::string& key) const = 0;

protected:
    ~AM_LocaleSource() = default;
};

namespace MessageBoxButtons
{
enum : std::int32_t
{
    OK = 1,
    Cancel = 2,
    Yes = 4,
    No = 8,
};
}

namespace MessageBoxIcon
{
enum : std::int32_t
{
    None = 0,
    Warning = 3,
    Error = 4,
};
}

// The control identifiers of a box's standard buttons.
namespace MessageBoxControl
{
enum : int
{
    OK = 1,
    Cancel = 2,
    Yes = 6,
    No = 7,
};
}

// One box as the dialog service shows it: title and message already looked up, the
// standard button layout, and the label each standard button must carry.
struct AM_MessageBoxRequest
{
    enum class Style
    {
        OK,          // one button: OK
        OKCancel,    // OK, Cancel
        YesNoCancel, // Yes, No, Cancel
    };
    enum class Icon
    {
        None,
        Warning,
        Error,
    };
    std::string title;
    std::string message;
    Style style = Style::OK;
    Icon icon = Icon::None;
    bool taskModal = true;
    // Control identifier (MessageBoxControl) to the label shown on that button. A label
    // shows '&' doubled, so that it reads as an ampersand and not as a mnemonic.
    std::map<int, std::string> buttonLabels;
};

struct AM_FileFilter
{
    std::string description;
    std::vector<std::string> extensions; // each with its dot, such as ".wav"
};

struct AM_FileDialogRequest
{
    std::string title;
    // One file type: the filter's description and its pattern ("*.wav; *.aif").
    std::optional<std::pair<std::string, std::string>> fileType;
    std::optional<std::filesystem::path> startFolder; // given only when it exists
    bool pickFolders = false;                         // folder picker: folders only
};

class AM_DialogService
{
public:
    virtual ~AM_DialogService() = default;
    // The control identifier of the button pressed; any other value when the box could
    // not be shown.
    virtual int showMessageBox(const AM_MessageBoxRequest& request) = 0;
    // The path chosen, or no value when the user cancelled or nothing could be shown.
    virtual std::optional<std::filesystem::path> showFileDialog(const AM_FileDialogRequest& request) = 0;
};

// Installs the service (not owned) and returns the previous one; null brings back the
// default service of the platform.
AM_DialogService* setDialogService(AM_DialogService* service);
AM_DialogService& dialogService();

// The values of the buttons of a set in display order: OK, Yes, No, Cancel.
std::vector<std::int32_t> messageBoxButtonValues(std::int32_t buttons);
// Their titles, in the same order, each marked as a locale key.
std::vector<LocaleText> messageBoxButtonTitles(std::int32_t buttons);

// Shows a box with one to three buttons and answers the index of the one pressed, or
// the number of titles when the box reported no known button.
std::size_t runMessageBox(const AM_LocaleSource* locale, const LocaleText& title, const LocaleText& message,
                          const std::vector<LocaleText>& buttonTitles, std::int32_t icon);
// The value of the pressed button of the set, or no value.
std::optional<std::int32_t> showMessageBox(const AM_LocaleSource* locale, const LocaleText& title,
                                           const LocaleText& message, std::int32_t buttons,
                                           std::int32_t icon);
// The same with plain texts that are never looked up.
std::optional<std::int32_t> showMessageBoxText(const std::string& title, const std::string& message,
                                               std::int32_t buttons, std::int32_t icon);

// The number of threads waiting for the open box to close.
int messageBoxesWaiting();

// A button label from a title: looked up like the message, '&' doubled.
std::string buttonLabel(const AM_LocaleSource* locale, const LocaleText& title);

// The pattern of a filter: each extension prefixed by '*', joined by "; ". Throws
// utf8::exception for an extension that is not valid UTF-8.
std::string fileFilterPattern(const AM_FileFilter& filter);

std::optional<std::filesystem::path>
showFileOpenDialog(const std::string& title, const std::optional<AM_FileFilter>& filter,
                   const std::optional<std::filesystem::path>& startFolder);
std::optional<std::filesystem::path>
showFolderDialog(const std::string& title, const std::optional<std::filesystem::path>& startFolder);
