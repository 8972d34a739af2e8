/*
 * Calls the exported installer functions and checks their answers together with the lines they
 * log. Two of them depend on replaceable hooks: checkWritePermissions asks a write access check
 * and getPlugName asks a name source, both set for the whole process. The tests install their own
 * hooks to see what is asked or to make them throw, and TearDown removes them. A failure shows up
 * as 0 or an empty string, never as an exception. The error texts of hresultText are tested at the
 * end without the fixture.
 */
#include "platform/AM_InstallerExports.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "PlatformTestSupport.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>

using namespace platform_test;

namespace
{

// The hook is a plain function with no context argument, so what it was asked and what it should
// answer live in globals that SetUp resets.
std::vector<fs::path> gAsked;
bool gAnswer = true;
bool recordingCheck(const fs::path& folder)
{
    gAsked.push_back(folder);
    return gAnswer;
}

class InstallerExportsTest : public TempTreeTest
{
protected:
    void SetUp() override
    {
        TempTreeTest::SetUp();
        gAsked.clear();
        gAnswer = true;
    }
    // Hooks outlive a test. Clearing them lets the next one start with the system's own write
    // check and without plug names.
    void TearDown() override
    {
        setWriteAccessCheck(nullptr);
        setPlugNameSource(nullptr);
        TempTreeTest::TearDown();
    }
};

TEST_F(InstallerExportsTest, BuildNumberAndLoggingProbes)
{
    EXPECT_EQ(getBuildNo(), 23941);
    EXPECT_EQ(getBuildNo(), 23941);
    Function1();
    EXPECT_TRUE(logged("HELLO WORLD!"));
    // The text arrives as UTF-16 and is logged as UTF-8, so U+00FC becomes the bytes C3 BC. The
    // closing percent sign must come through as text, not as the start of a format directive.
    Function2(u"Installing to C:\\Program Files \u00fc 100%");
    EXPECT_TRUE(logged("Log: Installing to C:\\Program Files \xC3\xBC 100%"));
    Function2(nullptr);
    EXPECT_TRUE(logged("Log: \n"));
}

TEST_F(InstallerExportsTest, WritePermissionIsAskedOfTheNearestExistingFolder)
{
    fs::create_directories(root / "target");
    touch(root / "target" / "setup.ini");
    // The path is climbed until something exists: target/not/yet/there ends at target. A file
    // gives way to its folder and a trailing slash is dropped. When no part of a relative path
    // exists, the climb stops at its first component instead of asking about an empty path.
    struct Case
    {
        fs::path path;
        fs::path asked;
    } cases[] = {
        {root / "target", root / "target"},
        {root / "target" / "", root / "target"},
        {root / "target" / "setup.ini", root / "target"},
        {root / "target" / "not" / "yet" / "there", root / "target"},
        {"relative-that-does-not-exist/sub", "relative-that-does-not-exist"},
    };
    setWriteAccessCheck(&recordingCheck);
    for (const Case& c : cases)
    {
        gAsked.clear();
        EXPECT_EQ(checkWritePermissions(AM_STD::wideOfPath(c.path).c_str()), 1) << c.path;
        // One call asks exactly once, about the folder it settled on and none of those passed on
        // the way.
        ASSERT_EQ(gAsked.size(), 1u) << c.path;
        EXPECT_EQ(gAsked[0], c.asked) << c.path;
    }
    gAnswer = false;
    EXPECT_EQ(checkWritePermissions(AM_STD::wideOfPath(root / "target").c_str()), 0);
    EXPECT_EQ(checkWritePermissions(nullptr), 0);
}

// No hook is set here, so the real check runs. An ordinary user meets permission bits, the
// super-user a read-only mount, and where that mount cannot be made the bits are tried again with
// the rights given up.
TEST_F(InstallerExportsTest, TheSystemCheckSeesAReadOnlyFolder)
{
    fs::create_directories(root / "ro" / "inside");
    fs::create_directories(root / "rw");
    EXPECT_EQ(checkWritePermissions(AM_STD::wideOfPath(root / "rw" / "new").c_str()), 1);

    if (::geteuid() != 0)
    {
        fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(checkWritePermissions(AM_STD::wideOfPath(root / "ro" / "new").c_str()), 0);
        return;
    }
    // Permission bits do not stop the super-user; a read-only mount does. The child
    // makes one in a mount namespace of its own, so nothing outside it changes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const std::string ro = (root / "ro").string();
        // The order matters. Mounts are made private first so that nothing spreads to the parent's
        // namespace; the folder is then bound onto itself to become a mount of its own, and only
        // the remount makes that bind read-only.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        // "new/file" does not exist, so this asks about ro itself, while the next call asks about
        // an existing folder inside the same mount.
        const int readOnly = checkWritePermissions(AM_STD::wideOfPath(root / "ro" / "new" / "file").c_str());
        const int inside = checkWritePermissions(AM_STD::wideOfPath(root / "ro" / "inside").c_str());
        const int writable = checkWritePermissions(AM_STD::wideOfPath(root / "rw").c_str());
        ::_exit(readOnly == 0 && inside == 0 && writable == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits with 0 when all answers were right, 1 when one was wrong and 77 when it
    // could not set up the mount. 77 is no failure; it leads on to the second way below.
    EXPECT_NE(WEXITSTATUS(status), 1) << "a read-only folder was reported writable";
    if (WEXITSTATUS(status) != 77) return;
    // No private mount here: the permission bits bind a user without the super-user's rights.
    unprivileged::run({root}, [&] {
        fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(checkWritePermissions(AM_STD::wideOfPath(root / "ro" / "new").c_str()), 0);
    });
}

TEST_F(InstallerExportsTest, ResolveShortcut)
{
    fs::create_directories(root / "app");
    fs::create_directory_symlink(root / "app", root / "App.lnk");
    // A relative target counts from the folder holding the link, not from the working directory,
    // so "app" gives root/app.
    fs::create_directory_symlink("app", root / "Relative.lnk");
    EXPECT_STREQ(resolveShortcut(AM_STD::wideOfPath(root / "App.lnk").c_str()), (root / "app").c_str());
    EXPECT_TRUE(logged("Trying to resolve link called " + (root / "App.lnk").string()));
    EXPECT_TRUE(logged("What we found was: " + (root / "app").string()));
    EXPECT_TRUE(logged("(equally): " + (root / "app").string()));
    EXPECT_STREQ(resolveShortcut(AM_STD::wideOfPath(root / "Relative.lnk").c_str()), (root / "app").c_str());

    // A folder that is no link gives an empty result. All 260 bytes are checked, so no remains of
    // a longer earlier path may follow the first zero.
    const char* result = resolveShortcut(AM_STD::wideOfPath(root / "app").c_str());
    EXPECT_STREQ(result, "");
    EXPECT_TRUE(std::all_of(result, result + 260, [](char c) { return c == 0; }));
    EXPECT_TRUE(logged("(equally): \n"));
    EXPECT_STREQ(resolveShortcut(AM_STD::wideOfPath(root / "missing.lnk").c_str()), "");

    // A target that does not fit the buffer gives an empty result.
    fs::create_directory_symlink(std::string(300, 'x'), root / "Long.lnk");
    EXPECT_STREQ(resolveShortcut(AM_STD::wideOfPath(root / "Long.lnk").c_str()), "");
}

// The caller gets an empty string, never null, both without a source and when the source answers
// null for an index.
TEST_F(InstallerExportsTest, PlugNamesComeFromTheEngine)
{
    EXPECT_STREQ(getPlugName(0), "");
    EXPECT_TRUE(logged("getPlugName 0"));
    setPlugNameSource([](std::int32_t index) -> const char* { return index == 0 ? "SarvoPro" : nullptr; });
    EXPECT_STREQ(getPlugName(0), "SarvoPro");
    EXPECT_STREQ(getPlugName(5), "");
    EXPECT_TRUE(logged("getPlugName 5"));
}

// The exports are noexcept, so an exception that got out would end the process. Each hook throws
// once as a std::exception, whose what() is logged, and once as a plain int, which has no text and
// is logged as "unknown exception".
TEST_F(InstallerExportsTest, AnExceptionBelowAnExportIsLoggedAndAnswersNothing)
{
    struct Case
    {
        const char* name;
        AM_PlugNameSource names;
        AM_WriteAccessCheck access;
    };
    const Case cases[] = {
        {"std::exception", [](std::int32_t) -> const char* { throw std::runtime_error("table gone"); },
         [](const fs::path&) -> bool { throw std::runtime_error("table gone"); }},
        {"other", [](std::int32_t) -> const char* { throw 5; }, [](const fs::path&) -> bool { throw 5; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool standard = std::string(c.name) == "std::exception";
        const std::string why = standard ? "table gone" : "unknown exception";
        setPlugNameSource(c.names);
        EXPECT_STREQ(getPlugName(0), "");
        EXPECT_TRUE(logged("ERROR(installer getPlugName): " + why));
        setWriteAccessCheck(c.access);
        EXPECT_EQ(checkWritePermissions(AM_STD::wideOfPath(root).c_str()), 0);
        EXPECT_TRUE(logged("ERROR(installer checkWritePermissions): " + why));
    }
    // The noexcept operator does not evaluate its operand, so none of these calls runs.
    static_assert(
        noexcept(getPlugName(0))&& noexcept(checkWritePermissions(nullptr))&& noexcept(resolveShortcut(
            nullptr))&& noexcept(getBuildNo())&& noexcept(Function1())&& noexcept(Function2(nullptr)));
}

TEST(HresultText, Texts)
{
    // The codes have their top bit set and do not fit a positive int32, hence the unsigned literal
    // and the cast.
    EXPECT_EQ(hresultText(static_cast<std::int32_t>(0x80040200u)),
              "FACILITY_ITF - This error is interface specific.  No further information is available.");
    EXPECT_EQ(hresultText(static_cast<std::int32_t>(0x80004005u)), "Unspecified error\r\n");
    EXPECT_EQ(hresultText(static_cast<std::int32_t>(0x80070005u)), "Access is denied.\r\n");
    // A number without a known text gives an empty string, not a made-up message.
    EXPECT_EQ(hresultText(0x12345), "");
    // The thread's own description comes first, and only once.
    setErrorInfoText("The drop target is busy");
    // The stored text wins over the fixed text this same code gave above. Reading it uses it up,
    // so nothing is left for a later test.
    EXPECT_EQ(hresultText(static_cast<std::int32_t>(0x80040200u)), "The drop target is busy");
    EXPECT_EQ(hresultText(static_cast<std::int32_t>(0x80004005u)), "Unspecified error\r\n");
}

} // namespace
