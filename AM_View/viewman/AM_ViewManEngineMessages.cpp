/*
 * Handles text messages that arrive as a subject and a body, picking the action by exact subject.
 * Depending on the subject it stores an audio preference, queues a box on the runtime, or moves
 * text between the system clipboard and the sender. Boxes are posted as entries and shown when the
 * runtime runs them, not inside receiveCom. A subject that matches no branch is ignored.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Dialogs.h"

namespace
{
// Limit in bytes, applied separately to the name and to the value of a reported preference;
// anything longer is cut.
constexpr std::size_t kMaxPreferencePart = 63;
constexpr std::int32_t kAudioPreference = 3;
constexpr const char* kLatencyText =
    "'Base Latency' was reset to the default setting of '16 samples' due to your host sending irregular buffer "
    "sizes.\n\nFor more information refer to the manual section Configuration > Other > Base Latency\n";
constexpr const char* kWavetableMissingText =
    "Wavetable file '{filename}' could not be found in preset or wavetable directory. Maybe it was moved or "
    "renamed.\nPlease check wavetable settings.";

// Boxes look their texts up in the editor's locale.
class ViewLocale : public AM_LocaleSource
{
public:
    // Keeps the pointer without owning it, so the locale must outlive the box that uses this
    // object.
    explicit ViewLocale(AM_Locale* l) : locale(l) {}
    std::string getString(const std::string& key) const override { return AM_Locale::getString(locale, key); }

private:
    AM_Locale* locale;
};

// The title goes in as a key to look up. Pass `localise` as false for text that is already
// translated or filled in, since that is no longer a key.
void showNotice(AM_ViewMan& vm, const char* title, const std::string& text, bool localise)
{
    const ViewLocale locale(vm.getRuntime().locale.get());
    showMessageBox(&locale, LocaleText{title, true}, LocaleText{text, localise}, MessageBoxButtons::OK,
                   MessageBoxIcon::None);
}

// One pass over the text: a name with braces in it goes in as it is.
std::string replaceAll(const std::string& text, const std::string& placeholder, const std::string& value)
{
    std::string out;
    // The search resumes behind the placeholder in the source text and never looks at inserted
    // values, so a value that contains the placeholder cannot loop. The placeholder must not be
    // empty, or the search would not advance.
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(placeholder, from)) != std::string::npos; from = at + placeholder.size())
        out.append(text, from, at - from).append(value);
    return out.append(text, from, std::string::npos);
}

// The longest start of the text no longer than `limit` bytes that ends between two UTF-8
// characters.
std::size_t characterBoundary(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) return text.size();
    // text[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back. For "aé" (61 C3 A9) and limit 2, text[2] is
    // A9, so cut becomes 1; text[1] is C3, a lead byte, and "a" remains.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u)
        --cut;
    return cut;
}
} // namespace

void AM_ViewMan::receiveCom(const char* subject, const char* body)
{
    if (!subject) return;
    const std::string text = body ? body : "";
    if (std::strcmp(subject, "COM_AUDIO_PREF_STATE_REPORT") == 0)
    {
        // Only the first colon separates: "Name:a:b" gives the name "Name" and the value "a:b". A
        // colon at the very end gives an empty value.
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos)
        {
            AM_STD::logPrintf("error: AM_PreferencesAudio::decodeAudioPreferenceStateIntercomMessage no delimiter ':' "
                              "found");
            AM_STD::logPrintf("AM_ViewMan::receiveCom failed to parse %s %s", subject, text.c_str());
            return;
        }
        const std::string name = text.substr(0, std::min(colon, kMaxPreferencePart));
        const std::string value = text.substr(colon + 1, kMaxPreferencePart);
        setPreferenceQuiet("AudioPrefs", name.c_str(), value.c_str(), 0, kAudioPreference, true);
    }
    else if (std::strcmp(subject, "COM_LATENCY_EMERGENCY") == 0)
    {
        runtime->post(AM_Exec::Entry{[](AM_ViewMan& vm) {
            showNotice(vm, "Base Latency Reset", kLatencyText, true);
            return AM_Exec::Repeat::Done;
        }});
        // Written at once, without waiting for the posted notice to be shown or closed.
        setPreferenceQuiet("AudioPrefs", "BaseLatencyBuffer16", "YES", 0, kAudioPreference, true);
    }
    else if (std::strcmp(subject, "COM_WAVETABLE_MISSING") == 0)
    {
        // The body is captured by value because the entry runs after this call's local text is
        // gone. Translation comes before the file name goes in, since the text with its
        // placeholder is the lookup key.
        runtime->post(AM_Exec::Entry{[text](AM_ViewMan& vm) {
            const std::string translated = AM_Menu::translate(&vm, kWavetableMissingText, false);
            showNotice(vm, "File Missing", replaceAll(translated, "{filename}", text), false);
            return AM_Exec::Repeat::Done;
        }});
    }
    else if (std::strcmp(subject, "COM_WARNING_DIALOG") == 0)
    {
        // Shown without a locale and with both texts marked as not localised, so the body appears
        // exactly as sent.
        runtime->post(AM_Exec::Entry{[text](AM_ViewMan&) {
            runMessageBox(nullptr, LocaleText{"Warning", false}, LocaleText{text, false},
                          ::messageBoxButtonTitles(MessageBoxButtons::OK), MessageBoxIcon::Error);
            return AM_Exec::Repeat::Done;
        }});
    }
    else if (std::strcmp(subject, "REQUEST_STRING_FROM_CLIPBOARD") == 0)
        answerClipboardRequest(text);
    else if (std::strcmp(subject, "COPY_STRING_TO_CLIPBOARD") == 0)
    {
        if (clipboard) clipboard->copyText(text);
    }
}

// The request's body names the addressee of the reply.
void AM_ViewMan::answerClipboardRequest(const std::string& addressee)
{
    static constexpr const char* kReply = "STRING_FROM_CLIPBOARD_PASTED";
    std::string text;
    if (clipboard)
        text = clipboard->pasteText().value_or(std::string());
    // The reply travels as one engine message, which holds less than the clipboard limit:
    // the text is cut to what the message carries, between two characters, so that the
    // receiver never gets half a character or a silently shortened text.
    const std::size_t limit =
        std::min(kMaxClipboardText, AM_View_Interface::maxMessageBody(addressee.c_str(), kReply));
    if (text.size() > limit)
    {
        AM_STD::logPrintf("Error: got more text from clipboard than i can handle (%d chars). Will cut after %d chars.",
                          static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(limit));
        text.resize(characterBoundary(text, limit));
    }
    // The reply goes out even when the clipboard is missing or holds no text; its body is then
    // empty.
    if (viewInterface) viewInterface->sendInterComMessage(addressee.c_str(), kReply, text.c_str());
}
