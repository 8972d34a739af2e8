/*
 * Shows a dialog described by a JSON file and reports how it was closed. showDialog() checks the
 * name, reads and parses the file and passes the description to showDescription(), which lays it
 * out, turns its control tree into builder entries and lets the runner display them. Layout comes
 * first because the entries take their places from each control's frame and padding. Whatever
 * fails on the way ends without the callback.
 */
#include "AM_View/Window/AM_JsonDialog.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_JsonDialog
{
namespace
{
bool hasStyle(const AM_Dialog::Control& c, const char* style)
{
    return std::find(c.styles.begin(), c.styles.end(), style) != c.styles.end();
}
} // namespace

// Shrinks the frame by its padding: a frame at 10, 20 of 200 x 50 with 8 at the sides and 4 above
// and below gives 18, 24 and 184 x 42.
AM_Dialog::Rect innerRect(const AM_Dialog::Control& c)
{
    const AM_Dialog::Padding& p = c.effectivePadding;
    return {c.frame.x + p.leading, c.frame.y + p.top, c.frame.width - (p.leading + p.trailing),
            c.frame.height - (p.top + p.bottom)};
}

std::string translateSwitchName(const std::string& elementName)
{
    return elementName + "TranslateText";
}

// Walks the tree depth first, a control before its children and siblings in their order, so the
// builder receives the controls in the order of the description.
void addControls(const AM_Dialog::Control& c, AM_DialogTemplate::Builder& dialog, std::map<std::int32_t, bool>& checks)
{
    using AM_Dialog::ControlType;
    const AM_Dialog::Rect r = innerRect(c);
    const std::string text = c.text.value_or("");
    const std::string tag = c.tag.value_or("");
    switch (c.type)
    {
    case ControlType::Label:
        dialog.addLabel(r, text);
        break;
    case ControlType::Button:
        dialog.addButton(r, text, c.action.value_or(""), hasStyle(c, "Default"), c.tabIndex);
        break;
    case ControlType::CheckBox:
        // The initial tick is stored under the identifier of the record just added, which is the
        // last one. Only the exact text "true" ticks the box; otherwise `checks` gets no entry for
        // it.
        dialog.addCheckBox(r, tag, text, c.tabIndex);
        if (c.value && *c.value == "true" && !dialog.records().empty())
            checks[dialog.records().back().identifier] = true;
        break;
    case ControlType::TextInput:
    {
        // sanitizeText() changes its argument, so it works on a copy. The multi-line input below
        // takes its text unchanged.
        std::string clean = text;
        AM_Dialog::sanitizeText(clean);
        dialog.addTextInput(r, clean, tag, c.maxTextSize.value_or(0), c.action, c.tabIndex);
        break;
    }
    case ControlType::MultilineTextInput:
        dialog.addMultilineTextInput(r, text, tag, c.maxTextSize.value_or(0), c.action, c.tabIndex);
        break;
    case ControlType::ScrollableText:
        dialog.addScrollableText(r, text);
        break;
    default:
        break; // stacks, spacers and fixed areas only arrange their children
    }
    // Runs for controls of every type, so children nested in a label or button are added as well.
    for (const AM_Dialog::Control& child : c.children)
        addControls(child, dialog, checks);
}

void showDescription(AM_Dialog::Description& description, const std::string& name, Runner& runner,
                     const Callback& callback)
{
    // Lives outside the try block because it is read after the builder has been destroyed.
    Runner::Outcome outcome;
    try
    {
        AM_Dialog::layoutDescription(description, runner);
        AM_DialogTemplate::Builder dialog;
        dialog.begin(description.frame, description.title);
        std::map<std::int32_t, bool> checks;
        addControls(description.root, dialog, checks);
        std::string error;
        if (!runner.run(dialog, checks, outcome, error))
        {
            AM_STD::logPrintf("Error: while displaying dialog '%s' '%s'", name.c_str(), error.c_str());
            return;
        }
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("Error: while displaying dialog '%s' '%s'", name.c_str(), e.what());
        return;
    }
    // A replaced dialog reports nothing to its callback. The callback call stands outside the try
    // block, so an exception it throws reaches the caller instead of being logged as a display
    // error.
    if (outcome.replaced) return;
    // The callback runs once the dialog is gone: it may open the next one.
    if (callback) callback(outcome.closingName, outcome.results);
}

void showDialog(AM_Locale::Reader* reader, const std::string& location, const std::string& name,
                const Callback& callback, const Values& variables, const AM_Dialog::Translator& translator,
                Runner& runner)
{
    // Without a reader the call ends silently, with no log line and no callback.
    if (!reader) return;
    // The name comes from the skin and the program; it stays one file of the folder.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name == "." || name == "..")
    {
        AM_STD::logPrintf("ERROR(showDialog): Can't find '%s' in dialogs '%s'.", name.c_str(), location.c_str());
        return;
    }
    // The name "about" reads "dialogs/about.json" from the reader; `location` serves only the log
    // messages.
    const std::optional<std::string> text = reader->getFile("dialogs/" + name + ".json");
    if (!text)
    {
        AM_STD::logPrintf("ERROR(showDialog): Can't find '%s' in dialogs '%s'.", name.c_str(), location.c_str());
        return;
    }
    AM_Dialog::Description description;
    try
    {
        // Malformed JSON throws here, and the handler below also takes what createElement() throws
        // for a description it cannot build.
        const nlohmann::json document = nlohmann::json::parse(*text);
        description = AM_Dialog::createElement(document, name, variables, translator);
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(dialog): Could not parse dialogs named '%s'. Error: %s", name.c_str(), e.what());
        return;
    }
    // A file that describes something other than a dialog is dropped without a log line or
    // callback.
    if (description.type != AM_Dialog::Type::Dialog) return;
    showDescription(description, name, runner, callback);
}

} // namespace AM_JsonDialog
