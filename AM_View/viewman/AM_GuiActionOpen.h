// Opening folders, files and web pages for GUI actions. A skin names these targets, and
// skins are shared, so only harmless targets are ever handed to the desktop's opener.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace AM_GuiActionOpen
{
// Our own pages: the home page opened by a link action without a target, and the page a
// submission code is sent to (the code goes into its "code" query key).
inline constexpr const char* kHomePage = "https://www.sarvopro.audio/";
inline constexpr const char* kSubmissionPage = "https://www.sarvopro.audio/halvane-submit";
// The pages the help menu links to: the support forum and three social pages (the
// social-media and video pages have entries of their own; the third is reached by an
// old menu command only).
inline constexpr const char* kSupportForumPage = "https://www.sarvopro.audio/forum";
inline constexpr const char* kSocialPages[3] = {"https://www.sarvopro.audio/social",
                                                "https://www.sarvopro.audio/videos",
                                                "https://www.sarvopro.audio/news"};

// An http or https address (scheme in any case) with a host and no blanks or control
// characters, which xdg-open would otherwise split or misread.
bool isWebAddress(std::string_view address);
// An existing folder, or a regular file that is neither executable nor a desktop entry:
// opening either only shows it. `why` gets the reason of a refusal.
bool isOpenableLocal(const char* path, std::string* why);

// What actually opens a target; tests put a stand-in here so no browser starts. The
// default starts `xdg-open TARGET` from an argument vector, no shell in between.
using Opener = std::function<bool(const std::string& target)>;
void setOpener(Opener opener); // an empty one restores the default
bool openWithDesktop(const std::string& target);

// The checked entry points: refused targets are logged and never reach the opener.
bool openLink(const char* address); // null or empty: the home page
bool openLocal(const char* path);

// The submission code of a parameter text: '-', '!', '?', digits and upper-case letters
// kept, lower-case letters raised, the rest dropped; at most the first 256 bytes are read.
std::string submissionCode(const char* text, std::size_t length);
// The submission address for a code, or empty when the code is longer than 31 characters.
std::string submissionAddress(const std::string& code);
} // namespace AM_GuiActionOpen
