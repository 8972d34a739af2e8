// Random bytes as a dialog description: reading, layout and the template built from the
// laid-out tree must end, stay inside their buffers and leave every input text clean.
#include "AM_View/objects/AM_Dialog.h"
#include "AM_View/objects/AM_DialogTemplate.h"
#include "tests/support/FixedSizeDialogDelegate.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// Every text input the layout measures must already be clean.
class SizingDelegate final : public FixedSizeDialogDelegate
{
public:
    AM_Dialog::Rect sizeOfTextInput(const std::string& t) override
    {
        if (!AM_Dialog::isCleanText(t.data(), t.size()))
            std::abort();
        return sized(t);
    }
};

// Adds a control before its children, so the builder receives the tree in depth-first order. A
// type without a case adds nothing itself, yet its children are still visited.
void addAll(AM_DialogTemplate::Builder& b, const AM_Dialog::Control& c)
{
    using AM_Dialog::ControlType;
    const std::string text = c.text.value_or("");
    const std::string tag = c.tag.value_or("");
    switch (c.type)
    {
    case ControlType::Label:
        b.addLabel(c.frame, text);
        break;
    case ControlType::Button:
        // One style of whatever kind is enough to set the flag; which style it is does not matter
        // here.
        b.addButton(c.frame, text, c.action.value_or(""), !c.styles.empty(), c.tabIndex);
        break;
    case ControlType::CheckBox:
        b.addCheckBox(c.frame, tag, text, c.tabIndex);
        break;
    case ControlType::TextInput:
    case ControlType::MultilineTextInput:
    {
        // The control is const, so a copy is cleaned. One pass of sanitizeText has to satisfy
        // isCleanText.
        std::string clean = text;
        AM_Dialog::sanitizeText(clean);
        if (!AM_Dialog::isCleanText(clean.data(), clean.size()))
            std::abort();
        // The tag goes in twice: as a plain string, where a missing tag becomes empty, and as the
        // optional itself, where the two stay distinct.
        b.addTextInput(c.frame, clean, tag, c.maxTextSize.value_or(0), c.tag, c.tabIndex);
        // A positive limit is exclusive: with a limit of 8, the cut text may hold at most 7 bytes.
        // A missing, zero or negative limit still runs the cut but skips the length check, which
        // also keeps the dereference and the unsigned cast valid.
        const std::string cut = AM_DialogTemplate::limitedText(clean, c.maxTextSize.value_or(0));
        if (c.maxTextSize.value_or(0) > 0 &&
            cut.size() >= static_cast<std::size_t>(*c.maxTextSize))
            std::abort();
        break;
    }
    case ControlType::ScrollableText:
        b.addScrollableText(c.frame, text);
        break;
    default:
        break;
    }
    for (const AM_Dialog::Control& child : c.children)
        addAll(b, child);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // With exceptions turned off, malformed JSON comes back as a discarded value, so it ends the
    // run instead of throwing.
    const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded())
        return 0;
    AM_Dialog::Description d = AM_Dialog::createElement(
        document, "fuzz", {{"nameText", "x\ty"}, {"nameSize", "7"}},
        [](const std::string& s) { return s + "!"; });
    SizingDelegate delegate;
    // Has to come before the builder, which takes each frame as it stands when the control is
    // added.
    AM_Dialog::layoutDescription(d, delegate);
    AM_DialogTemplate::Builder b;
    b.begin(d.frame, d.title);
    addAll(b, d.root);
    // The order itself is not checked, only that computing it ends.
    AM_DialogTemplate::tabOrder(b.records());
    return 0;
}
