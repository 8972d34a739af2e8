/*
 * Gives the installer plain C-style entry points that let no exception out: they log, test whether
 * a folder may be written, resolve links and report the build number and plug names. Incoming
 * UTF-16 text passes through wideView, so a null pointer counts as empty text. The write check and
 * the plug name source are atomic function pointers that the setters swap at run time. The last
 * part turns result codes into text, preferring a description left earlier on the same thread.
 */
#include "platform/AM_InstallerExports.h"

#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "ObjectLibrary/AM_String.h"
#include "platform/AM_ShellLink.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Creating a file in a folder needs search permission as well as write permission, so both are
// asked for.
bool effectiveUserMayWrite(const fs::path& folder)
{
    // The effective ids decide, as they do when the installer then creates files.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Never null: setWriteAccessCheck puts the default back when it is given null, so the check can be
// called without a test.
std::atomic<AM_WriteAccessCheck> gAccessCheck{&effectiveUserMayWrite};
// Null until a source is set; getPlugName then answers an empty text.
std::atomic<AM_PlugNameSource> gPlugNames{nullptr};

// Counts the terminator too, so the longest target that fits has 259 units.
constexpr std::size_t kShortcutBuffer = 260;
char16_t gShortcutWide[kShortcutBuffer];
char gShortcutNarrow[kShortcutBuffer];

// The view borrows the caller's text, which must be zero-terminated and outlive it.
std::u16string_view wideView(const char16_t* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

// One text per thread: a description set on one thread is not seen by hresultText on another.
thread_local std::u16string tErrorInfo;

} // namespace

AM_INSTALLER_EXPORT void Function1() noexcept
try
{
    AM_STD::logPrintf("HELLO WORLD!");
}
catch (...)
{
    AM_Guarded::logCurrent("installer Function1");
}

AM_INSTALLER_EXPORT void Function2(const char16_t* text) noexcept
try
{
    AM_String copy;
    const std::u16string_view view = wideView(text);
    copy.append(view.data(), static_cast<std::int32_t>(view.size()));
    AM_STD::logPrintf("Log: %S", &copy);
}
catch (...)
{
    AM_Guarded::logCurrent("installer Function2");
}

// Answers for the nearest existing folder at or above the path, since the installer may ask about
// a folder it has yet to create. If only /opt exists, a question about /opt/A/B climbs twice and
// tests /opt.
AM_INSTALLER_EXPORT std::int32_t checkWritePermissions(const char16_t* path) noexcept
{
    try
    {
        std::string narrow = AM_STD::wideToUtf8(wideView(path));
        // The size test keeps a lone "/" from becoming an empty path.
        while (narrow.size() > 1 && narrow.back() == '/')
            narrow.pop_back();
        fs::path current = narrow;
        for (;;)
        {
            std::error_code ec;
            const fs::file_status st = fs::status(current, ec);
            if (st.type() == fs::file_type::directory) break;
            // A missing entry may set the error code as well, so not_found is excluded here and
            // leads on to the parent.
            if (st.type() != fs::file_type::not_found && ec) return 0; // an ancestor we may not even look at
            const fs::path parent = current.parent_path();
            // The root is its own parent and a bare relative name has an empty one; without this
            // test the loop would not end.
            if (parent.empty() || parent == current) break;
            current = parent;
        }
        return gAccessCheck.load()(current) ? 1 : 0;
    }
    catch (...)
    {
        return AM_Guarded::caught("installer checkWritePermissions", 0);
    }
}

// The answer lives in a static buffer that the next call overwrites, so the caller must copy it
// and not free it. Empty text means no link, a failure or a target too long.
AM_INSTALLER_EXPORT const char* resolveShortcut(const char16_t* path) noexcept
try
{
    AM_String wide;
    const std::u16string_view view = wideView(path);
    wide.append(view.data(), static_cast<std::int32_t>(view.size()));
    AM_STD::logPrintf("Trying to resolve link called %S", &wide);

    bool found = false;
    // Caught here rather than by the outer handler, so a failed lookup still clears the buffers
    // and logs its empty result.
    try
    {
        const AM_ShellLink::Resolution link = AM_ShellLink::resolve(AM_STD::pathOfWide(view));
        if (link.wasLink)
        {
            const std::string target = link.target->string();
            const std::u16string targetWide = AM_STD::utf8ToWideLenient(target);
            // Both forms must fit before either is copied, so the buffers never hold a cut-off
            // path or two different targets.
            if (!target.empty() && target.size() < kShortcutBuffer && targetWide.size() < kShortcutBuffer)
            {
                std::memcpy(gShortcutWide, targetWide.c_str(), (targetWide.size() + 1) * sizeof(char16_t));
                std::memcpy(gShortcutNarrow, target.c_str(), target.size() + 1);
                found = true;
            }
        }
    }
    catch (...)
    {
    }
    if (!found)
    {
        // Wipes the answer of an earlier call, which would otherwise be returned for this path.
        std::memset(gShortcutWide, 0, sizeof(gShortcutWide));
        std::memset(gShortcutNarrow, 0, sizeof(gShortcutNarrow));
    }
    const AM_String foundWide(std::u16string_view{gShortcutWide});
    AM_STD::logPrintf("What we found was: %S", &foundWide);
    AM_STD::logPrintf("(equally): %s", gShortcutNarrow);
    return gShortcutNarrow;
}
catch (...)
{
    // The buffer may hold a half-written answer: the call answers an empty text.
    gShortcutNarrow[0] = 0;
    gShortcutWide[0] = 0;
    return AM_Guarded::caught("installer resolveShortcut", static_cast<const char*>(gShortcutNarrow));
}

AM_INSTALLER_EXPORT std::int32_t getBuildNo() noexcept
{
    return kAM_BuildNumber;
}

AM_INSTALLER_EXPORT const char* getPlugName(std::int32_t index) noexcept
try
{
    AM_STD::logPrintf("getPlugName %d", index);
    const AM_PlugNameSource source = gPlugNames.load();
    const char* name = source ? source(index) : nullptr;
    return name ? name : "";
}
catch (...)
{
    return AM_Guarded::caught("installer getPlugName", "");
}

void setPlugNameSource(AM_PlugNameSource source)
{
    gPlugNames.store(source);
}

// Returns the check that was active before, so a caller can put it back later.
AM_WriteAccessCheck setWriteAccessCheck(AM_WriteAccessCheck check)
{
    return gAccessCheck.exchange(check ? check : &effectiveUserMayWrite);
}

void setErrorInfoText(const std::string& text)
{
    tErrorInfo = AM_STD::utf8ToWideLenient(text);
}

std::string hresultText(std::int32_t code)
{
    std::u16string wide;
    // A waiting description wins whatever the code is, even for a code the table knows.
    if (!tErrorInfo.empty())
    {
        // Like the system's error object, a description is handed out once.
        wide = std::move(tErrorInfo);
        // A moved-from string has no specified content, so only the clear makes the next call fall
        // through to the code.
        tErrorInfo.clear();
    }
    else if (((static_cast<std::uint32_t>(code) >> 16) & 0x1FFF) == 4)
        wide = u"FACILITY_ITF - This error is interface specific.  No further information is available.";
    else
    {
        // Codes absent from this table give an empty text. The facility test comes first:
        // 0x80040154 has facility 4 and stops there, while 0x80070005 has facility 7 and is looked
        // up here.
        struct Message
        {
            std::uint32_t code;
            const char16_t* text;
        };
        static constexpr Message kMessages[] = {
            {0x00000000, u"The operation completed successfully.\r\n"},
            {0x80004001, u"Not implemented\r\n"},
            {0x80004002, u"No such interface supported\r\n"},
            {0x80004003, u"Invalid pointer\r\n"},
            {0x80004004, u"Operation aborted\r\n"},
            {0x80004005, u"Unspecified error\r\n"},
            {0x8000FFFF, u"Catastrophic failure\r\n"},
            {0x80070002, u"The system cannot find the file specified.\r\n"},
            {0x80070003, u"The system cannot find the path specified.\r\n"},
            {0x80070005, u"Access is denied.\r\n"},
            {0x80070006, u"The handle is invalid.\r\n"},
            {0x8007000E, u"Not enough memory resources are available to complete this operation.\r\n"},
            {0x80070057, u"The parameter is incorrect.\r\n"},
        };
        for (const Message& m : kMessages)
            if (m.code == static_cast<std::uint32_t>(code)) wide = m.text;
    }
    // Narrowed unit by unit, as the description is shown in logs only.
    std::string text;
    text.reserve(wide.size());
    for (char16_t c : wide)
        text += static_cast<char>(c & 0xFF);
    return text;
}
