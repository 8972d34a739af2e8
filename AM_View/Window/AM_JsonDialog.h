#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "AM_View/objects/AM_Dialog.h"
#include "AM_View/objects/AM_DialogTemplate.h"
#include "ObjectLibrary/AM_Locale.h"

// The editor's JSON dialogs: a description file "dialogs/<name>.json" of the current
// locale is read, turned into a laid-out tree by AM_Dialog, written into a dialog template
// element by element and run; the user's choice reaches the caller's callback as the
// action of the button pressed and the entered values (element name + "Text" for inputs,
// name + "Value" for check boxes).
namespace AM_JsonDialog
{

using Values = std::map<std::string, std::string>;
using Callback = std::function<void(const std::string& action, const Values& results)>;

// The platform half: measures texts for the layout and runs a built template modally.
// On X it stands for the system dialog delegate (WinDelegate): run is beginDialog and
// runModal in one, the runner's own event loop is its dialog procedure (dialogProc), and the size
// operations of AM_Dialog::Delegate measure strings as rectSizeOfString does.
class Runner : public AM_Dialog::Delegate
{
public:
    struct Outcome
    {
        std::string closingName; // the name of the control that closed the dialog
        Values results;
        // A later dialog took this one's place before it ended: nobody hears of it.
        bool replaced = false;
    };
    // False with the reason when the dialog could not be shown. `checks` are the
    // initial states of check boxes by control identifier.
    virtual bool run(const AM_DialogTemplate::Builder& dialog, const std::map<std::int32_t, bool>& checks,
                     Outcome& outcome, std::string& error) = 0;
};

// The element's laid-out rectangle less its four paddings.
AM_Dialog::Rect innerRect(const AM_Dialog::Control& control);

// Adds the controls of a laid-out tree, each element before its children. Check boxes
// whose value reads "true" are noted in `checks`.
void addControls(const AM_Dialog::Control& control, AM_DialogTemplate::Builder& dialog,
                 std::map<std::int32_t, bool>& checks);

// The variable that switches translation on for an element without "TranslateText".
std::string translateSwitchName(const std::string& elementName);

// Lays a description out for the runner, builds it and runs it; the callback hears of a
// dialog that ended (once), never of one that could not be shown. Errors are logged as
// "Error: while displaying dialog ..." and never leave.
void showDescription(AM_Dialog::Description& description, const std::string& name, Runner& runner,
                     const Callback& callback);

// The whole request: reads "dialogs/<name>.json" through the reader (none: nothing
// happens), parses it, builds the description with the variables and the translator and
// shows it. `location` names the reader's archive in the log.
void showDialog(AM_Locale::Reader* reader, const std::string& location, const std::string& name,
                const Callback& callback, const Values& variables, const AM_Dialog::Translator& translator,
                Runner& runner);

} // namespace AM_JsonDialog
