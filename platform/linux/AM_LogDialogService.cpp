#include "platform/AM_Dialogs.h"

#include "ObjectLibrary/AM_STD_Log.h"

namespace
{

// Without an editor there is no one to ask: the question goes to the debug log and
// the box answers its default button, the first one.
class AM_LogDialogService final : public AM_DialogService
{
public:
    int showMessageBox(const AM_MessageBoxRequest& request) override
    {
        const int answer = request.style == AM_MessageBoxRequest::Style::YesNoCancel ? MessageBoxControl::Yes
                                                                                     : MessageBoxControl::OK;
        const auto label = request.buttonLabels.find(answer);
        logFormatted("Message box '{}': {} -> '{}'", request.title, request.message,
                     label == request.buttonLabels.end() ? std::string() : label->second);
        return answer;
    }

    std::optional<std::filesystem::path> showFileDialog(const AM_FileDialogRequest& request) override
    {
        logFormatted("{} picker '{}' has no one to ask; cancelled", request.pickFolders ? "Folder" : "File",
                     request.title);
        return std::nullopt;
    }
};

} // namespace

AM_DialogService& defaultDialogService()
{
    static AM_LogDialogService service;
    return service;
}
