#pragma once

#include <functional>
#include <map>
#include <string>

// Opens the editor's dialogs described by name (their layouts come with the skin) and
// reports how each ended: the text of the button pressed and the values of its fields,
// keyed by field name. The window layer supplies it; tests supply their own.
class AM_ViewDialogService
{
public:
    using Values = std::map<std::string, std::string>;
    using Done = std::function<void(const std::string& button, const Values& values)>;

    // `done` may run before showDialog returns or later, on the editor thread.
    virtual void showDialog(const std::string& name, const Values& values, Done done) = 0;

protected:
    ~AM_ViewDialogService() = default;
};
