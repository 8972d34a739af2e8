/*
 * Checks where log messages end up: in a file on the Desktop, in a file inside an ostra-log
 * folder, or with the debugger sink when neither exists. The log decides on its first message and
 * keeps that decision, so a test prepares its folder first, or calls a LogTesting reset to make
 * the log search again. The fixture supplies an empty folder as the Desktop and gathers the sink's
 * pieces in a list. Further tests cover rolling over, the cap on messages, odd floating-point
 * values, the stack trace, use from several threads and the lookup of the user's folders.
 */
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_XdgFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TempFolder.h"
#include "support/FileText.h"

namespace fs = std::filesystem;

namespace
{
// Belongs to the fixture of the running test and is null between tests, since the sink has no
// other way to reach the list.
std::vector<std::string>* gPieces = nullptr;
void collectPiece(const char* piece)
{
    if (gPieces) gPieces->push_back(piece);
}

// Each test gets its own Desktop folder and a fresh log, as at the start of a process.
class AM_STD_Log : public testing::Test
{
protected:
    // The folder is emptied first, because leftovers from an interrupted run would change where
    // the log writes.
    void SetUp() override
    {
        desktop = testFolderFor("sarvo-desktop-");
        fs::remove_all(desktop);
        fs::create_directories(desktop);
        gPieces = &pieces;
        AM_STD::LogTesting::setDebuggerSink(&collectPiece);
        AM_STD::LogTesting::reset(desktop.string());
        // The search for the log file reports on the console, which these tests read.
        ::setenv("SARVO_LOG_CONSOLE", "1", 1);
    }
    // The sink is removed before gPieces is cleared, and both happen while pieces still exists.
    // The Desktop folder goes last, once the log no longer points to it.
    void TearDown() override
    {
        ::unsetenv("SARVO_LOG_CONSOLE");
        AM_STD::LogTesting::setDebuggerSink(nullptr);
        AM_STD::LogTesting::resetToUserDesktop();
        gPieces = nullptr;
        fs::remove_all(desktop);
    }
    // Built from desktop on each call, so it must not be used before SetUp has run.
    fs::path logFile() const { return desktop / "SarvoPro.log"; }

    fs::path desktop;
    std::vector<std::string> pieces;
};

// The console is the host's: the search for the log file says nothing there unless
// SARVO_LOG_CONSOLE asks for it.
TEST_F(AM_STD_Log, TheConsoleStaysQuietUnlessAsked)
{
    // The cast gives all four entries the type const char*, which the braced list needs to deduce
    // its element type. Null stands for an unset variable. Of these settings just "1" turns the
    // console on.
    for (const char* setting : {static_cast<const char*>(nullptr), "", "0", "1"})
    {
        if (setting)
            ::setenv("SARVO_LOG_CONSOLE", setting, 1);
        else
            ::unsetenv("SARVO_LOG_CONSOLE");
        AM_STD::LogTesting::reset(desktop.string());
        // Without a sink the message itself can appear on the console, so abc is looked for as
        // well as the search report.
        AM_STD::LogTesting::setDebuggerSink(nullptr);
        testing::internal::CaptureStderr();
        AM_STD::logPrintf("abc");
        const std::string console = testing::internal::GetCapturedStderr();
        const bool asked = setting && std::string(setting) == "1";
        EXPECT_EQ(console.find("abc") != std::string::npos, asked) << (setting ? setting : "(unset)");
        EXPECT_EQ(console.find("No log file on Desktop found") != std::string::npos, asked)
            << (setting ? setting : "(unset)");
    }
}

TEST_F(AM_STD_Log, WithoutFileOrFolderMessagesGoToTheDebuggerAndNoFileIsCreated)
{
    testing::internal::CaptureStderr();
    AM_STD::logPrintf("abc");
    AM_STD::logPrintf("abc\n");
    AM_STD::logPrintf("%d-%s", 5, "x");
    const std::string status = testing::internal::GetCapturedStderr();
    // The log ends each message with a line feed of its own. A message that already brings one
    // therefore causes an extra piece holding just "\n".
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc\n", "abc\n", "\n", "5-x\n"}));
    EXPECT_NE(status.find("checking for existing log file on Desktop at: " + logFile().string() + "\n"),
              std::string::npos);
    EXPECT_NE(status.find("No log file on Desktop found\n"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(desktop));
}

TEST_F(AM_STD_Log, AFileTheUserCreatedKeepsItsLinesAndReceivesEveryMessage)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // log opens the file.
    std::ofstream(logFile()) << "old contents\n";
    AM_STD::logPrintf("abc");
    AM_STD::logPrintf("abc\n");
    AM_STD::logPrintf("");
    AM_STD::logPrintf("x=%f", 1.5);
    // Unlike the debugger, the file gets no blank line for "abc\n", and an empty message leaves no
    // trace in it.
    EXPECT_EQ(fileText(logFile()), "old contents\nabc\nabc\nx=1.50\n") << "an earlier session's lines stay";
    EXPECT_TRUE(pieces.empty());

    // The first message decided: a later file on the Desktop is not looked for again.
    AM_STD::LogTesting::reset(desktop.string());
    fs::remove(logFile());
    // The reset makes the log search again. It finds nothing, does not recreate the file and turns
    // to the debugger.
    AM_STD::logPrintf("gone");
    EXPECT_FALSE(fs::exists(logFile()));
    EXPECT_EQ(pieces, std::vector<std::string>{"gone\n"});
}

TEST_F(AM_STD_Log, AnOstraLogFolderGetsTheFileInside)
{
    fs::create_directory(desktop / "ostra-log");
    // The file in the folder is continued, not replaced, just as a file directly on the Desktop
    // is.
    std::ofstream(desktop / "ostra-log" / "SarvoPro.log") << "previous run\n";
    testing::internal::CaptureStderr();
    AM_STD::logPrintf("one %d", 1);
    const std::string status = testing::internal::GetCapturedStderr();
    AM_STD::logText("two");
    EXPECT_EQ(fileText(desktop / "ostra-log" / "SarvoPro.log"), "previous run\none 1\ntwo\n");
    EXPECT_FALSE(fs::exists(logFile()));
    EXPECT_NE(status.find("Logging into ostra-log directory " + (desktop / "ostra-log").string()),
              std::string::npos);
}

// Sessions append, so the log is bounded by rolling over: a file that has reached the limit
// becomes SarvoPro.log.1 (the one before that goes) and the session starts a new file. A
// file below the limit is written on, in the Desktop file and in the ostra-log folder alike.
TEST_F(AM_STD_Log, AFullLogRollsOverAndTheSessionStartsANewFile)
{
    for (const bool inFolder : {false, true})
    {
        const fs::path folder = inFolder ? desktop / "ostra-log" : desktop;
        fs::create_directories(folder);
        const fs::path file = folder / "SarvoPro.log";
        const std::string full(AM_STD::kLogFileLimit, 'o');
        // A size equal to the limit already counts as full. The older SarvoPro.log.1 is there to
        // show that it gets replaced.
        std::ofstream(file) << full;
        std::ofstream(folder / "SarvoPro.log.1") << "oldest";
        AM_STD::LogTesting::reset(desktop.string());
        AM_STD::logPrintf("fresh");
        EXPECT_EQ(fileText(file), "fresh\n") << folder;
        EXPECT_EQ(fileText(folder / "SarvoPro.log.1"), full) << folder;

        // One byte below the limit is still continued, and the file may then grow past it: "more"
        // and its line feed add 5 bytes. The size is thus checked when a session opens the file,
        // not for each message.
        std::ofstream(file) << std::string(AM_STD::kLogFileLimit - 1, 'p');
        AM_STD::LogTesting::reset(desktop.string());
        AM_STD::logPrintf("more");
        EXPECT_EQ(fs::file_size(file), AM_STD::kLogFileLimit - 1 + 5) << folder;
        // Clears away the Desktop file of the first pass, so that the second has the ostra-log
        // folder as its one destination.
        fs::remove(desktop / "SarvoPro.log");
    }
}

TEST_F(AM_STD_Log, LongMessagesLeaveInPiecesButFormOneLineInTheFile)
{
    const std::string text(600, 'q');
    AM_STD::logPrintf("%s", text.c_str());
    // A full piece carries 251 characters of text and no line feed: 251 + 251 + 98 makes 600, and
    // just the last piece ends the line.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 251u);
    EXPECT_EQ(pieces[1].size(), 251u);
    EXPECT_EQ(pieces[2], std::string(98, 'q') + "\n");

    AM_STD::LogTesting::reset(desktop.string());
    std::ofstream(logFile()).close();
    AM_STD::logText(text.c_str());
    EXPECT_EQ(fileText(logFile()), text + "\n");
}

TEST_F(AM_STD_Log, RunsOfNumbersNeverOverrunTheLineBuffer)
{
    std::string format, expected;
    AM_STD::ArgList args;
    for (int i = 0; i < 60; ++i)
    {
        format += "%d";
        expected += "-2147483648";
        // Arguments travel as pointer-sized values. The low 32 bits 0x80000000 read back as an int
        // give -2147483648, the longest text %d can produce at 11 characters, so 60 of them make
        // 660.
        args.pushPtr(reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x80000000u)));
    }
    AM_STD::logWrite(format.c_str(), args);
    std::string joined;
    for (const std::string& p : pieces)
        joined += p;
    // The pieces are joined first, since where the text is divided does not matter here. No digit
    // may be lost or doubled at a seam.
    EXPECT_EQ(joined, expected + "\n");
}

// A log that stops says so, once: the first message past the cap becomes that line.
TEST_F(AM_STD_Log, MessageCountIsCappedAfterTheHundredThousandAndFirstWithOneLineSayingSo)
{
    const std::string notice = "The log has reached its limit of messages; later messages are dropped\n";
    for (int i = 0; i < 100003; ++i)
        AM_STD::logPrintf("m%d", i);
    // The loop sends m0 to m100002. The first 100001 messages pass, the next is replaced by the
    // notice and the last is dropped, which leaves 100002 pieces.
    ASSERT_EQ(pieces.size(), 100002u);
    EXPECT_EQ(pieces[100000], "m100000\n");
    EXPECT_EQ(pieces.back(), notice);
    AM_STD::logText("still silent");
    EXPECT_EQ(pieces.size(), 100002u);

    // The same through the file, with the counter moved on by the test hook.
    AM_STD::LogTesting::reset(desktop.string());
    std::ofstream(logFile()).close();
    // With 99999 messages already counted, two more pass, the third becomes the notice and the
    // fourth vanishes.
    AM_STD::LogTesting::setMessageCount(99999);
    AM_STD::logPrintf("100000");
    AM_STD::logPrintf("100001");
    AM_STD::logPrintf("100002");
    AM_STD::logPrintf("100003");
    EXPECT_EQ(fileText(logFile()), "100000\n100001\n" + notice);
}

TEST_F(AM_STD_Log, FinishedTextsAreWrittenVerbatim)
{
    std::ofstream(logFile()).close();
    // logText and logFormatted must not treat percent signs in finished text as conversions, or
    // they would fetch arguments that were not passed. debugPrintf leaves nothing in the log.
    AM_STD::logText("100% sure: %d %s %");
    logFormatted("{}% of {} at {}", 50, "voices", fs::path("/a b/c.kpz"));
    AM_STD::logArgs("%d-%d", 3, 4);
    AM_STD::debugPrintf("never %d", 1);
    EXPECT_EQ(fileText(logFile()), "100% sure: %d %s %\n50% of voices at /a b/c.kpz\n3-4\n");
}

TEST_F(AM_STD_Log, RealsThatAreNotFiniteLogWithoutReports)
{
    // 1e300 is beyond the range of float and is logged as inf. Values from %f cause no test_Float
    // reports, not even 200000, whereas %v does report such values.
    AM_STD::logPrintf("%f %f %.1f %f %f", std::numeric_limits<double>::infinity(), 1e300,
                      std::numeric_limits<double>::quiet_NaN(), 200000.0, -2.5);
    EXPECT_EQ(pieces, std::vector<std::string>{"inf inf NaN 200000.00 -2.50\n"});
}

TEST_F(AM_STD_Log, VectorsReportTheirOddValuesFirst)
{
    alignas(16) const float v[4] = {1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 200000.0f};
    AM_STD::logPrintf("v=%v!", v);
    // The reports are messages of their own and come out before the line that caused them. The
    // numbers 1.0 and 0.5 pass without one.
    EXPECT_EQ(pieces, (std::vector<std::string>{"test_Float NaN at check logging\n",
                                                "test_Float BIGZAHL at 200000.000000 - logging\n",
                                                "v=1.00 0.50 NaN 200000.00!\n"}));
}

TEST_F(AM_STD_Log, FloatSelfTest)
{
    struct
    {
        float value;
        const char* name;
        int result;
        const char* report;
    } cases[] = {
        {-0.0f, "x", 0, nullptr},
        {std::numeric_limits<float>::denorm_min(), "x", 0, "test_Float denormal at check x\n"},
        {150000.0f, "printfdouble", 3, nullptr},
        {150000.0f, nullptr, 3, nullptr},
        {-150000.0f, "y", 3, "test_Float BIGZAHL at -150000.000000 - y\n"},
        {std::numeric_limits<float>::infinity(), "z", 1, "test_Float infinity at check z\n"},
        {std::numeric_limits<float>::quiet_NaN(), nullptr, 2, nullptr},
        {std::numeric_limits<float>::quiet_NaN(), "n", 2, "test_Float NaN at check n\n"},
        {100000.0f, "edge", 0, nullptr},
    };
    for (const auto& c : cases)
    {
        // pieces collects across the whole test, so it is emptied to leave just the report of the
        // current case.
        pieces.clear();
        EXPECT_EQ(test_Float(c.value, c.name), c.result) << c.value;
        if (c.report)
            EXPECT_EQ(pieces, std::vector<std::string>{c.report});
        else
            EXPECT_TRUE(pieces.empty()) << c.value;
    }
}

TEST_F(AM_STD_Log, StackTraceIsLoggedLineByLine)
{
    EXPECT_EQ(printStackTrace(), 0);
    // Each frame leaves as its own line (a very long one in more than one piece).
    ASSERT_GE(pieces.size(), 2u);
    std::string joined;
    // A long frame may be spread over several pieces, so the text is put together before it is
    // divided into lines.
    for (const std::string& p : pieces)
        joined += p;
    std::istringstream in(joined);
    int frames = 0;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty()) continue;
        ++frames;
        EXPECT_NE(line.find("# "), std::string::npos) << line;
    }
    EXPECT_GE(frames, 2);
    EXPECT_NE(joined.find("StackTraceIsLoggedLineByLine"), std::string::npos); // frames are symbolised
}

TEST_F(AM_STD_Log, FirstMessagesFromManyThreadsShareOneFile)
{
    // With the log still undecided, the eight threads race for the first message and with it for
    // the search and the opening of the file.
    fs::create_directory(desktop / "ostra-log");
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < 50; ++i)
                    AM_STD::logPrintf("thread %d line %d", t, i);
            });
    // All threads must have ended before the file is read, or the count of 8 * 50 = 400 lines
    // would not be settled.
    for (std::thread& t : threads)
        t.join();
    const std::string status = testing::internal::GetCapturedStderr();
    std::istringstream in(fileText(desktop / "ostra-log" / "SarvoPro.log"));
    int lines = 0;
    // A line that does not begin with "thread " would mean that two messages had been mixed.
    for (std::string line; std::getline(in, line); ++lines)
        EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
    EXPECT_EQ(lines, 400);
    // The first and last position agree, so the search was not reported twice.
    EXPECT_EQ(status.find("checking for existing"), status.rfind("checking for existing"));
}

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    // Keeps the name as a pointer, so the text must outlive the object; the callers pass literals.
    // The old value is copied because setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was unset before is removed again rather than left empty, since the two can
    // mean different things to a reader.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(AM_STD_Log, TheUsersDesktopIsTheXdgDesktopFolder)
{
    // The fixture's folder holds a made-up home and configuration, so the user's real settings
    // play no part.
    const fs::path home = desktop / "home";
    const fs::path config = desktop / "config";
    fs::create_directories(home);
    fs::create_directories(config);
    ScopedEnv homeEnv("HOME", home.string());
    ScopedEnv configEnv("XDG_CONFIG_HOME", config.string());
    ScopedEnv dataEnv("XDG_DATA_HOME", "relative/is/ignored");

    // Without user-dirs.dirs the usual names under the home folder.
    EXPECT_EQ(AM_XdgFolders::desktop(), home / "Desktop");
    EXPECT_EQ(AM_XdgFolders::documents(), home / "Documents");
    EXPECT_EQ(AM_XdgFolders::configHome(), config);
    EXPECT_EQ(AM_XdgFolders::dataHome(), home / ".local" / "share");

    std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                             << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                             << "XDG_DOCUMENTS_DIR=\"/data/docs\"\n"
                                             << "XDG_MUSIC_DIR=\"$HOME\"\n"
                                             << "XDG_VIDEOS_DIR=unquoted\n";
    // The same call gave home/Desktop before the file was written, so the file is looked up again
    // and an earlier answer is not kept.
    EXPECT_EQ(AM_XdgFolders::desktop(), home / "Schreibtisch");
    EXPECT_EQ(AM_XdgFolders::documents(), fs::path("/data/docs"));
    // $HOME may stand alone without a path after it. An unquoted value is rejected, and
    // XDG_DESKTOP does not match, although it is the beginning of a name that is present.
    EXPECT_EQ(AM_XdgFolders::userDir("XDG_MUSIC_DIR"), home);
    EXPECT_EQ(AM_XdgFolders::userDir("XDG_VIDEOS_DIR"), std::nullopt);
    EXPECT_EQ(AM_XdgFolders::userDir("XDG_DESKTOP"), std::nullopt);

    // The log looks there on its first message.
    fs::create_directories(home / "Schreibtisch");
    std::ofstream(home / "Schreibtisch" / "SarvoPro.log").close();
    // Ends the use of the fixture's folder as the Desktop. This has to come after the variables
    // and the file are in place, because the next message starts the search.
    AM_STD::LogTesting::resetToUserDesktop();
    testing::internal::CaptureStderr();
    AM_STD::logPrintf("found %s", "it");
    // The text is not needed. The call just ends the capture.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fileText(home / "Schreibtisch" / "SarvoPro.log"), "found it\n");
    EXPECT_TRUE(pieces.empty());
}
} // namespace
