/*
 * Loads the bridge into a throwaway user account and checks how it looks for an engine, forwards
 * calls and writes its log. Each test prepares a BridgeSandbox first (log folder, registry values,
 * environment, engine file) and only then creates a BridgeHost, because the bridge decides about
 * logging while it loads. Results are read from two sides: the log shows what was searched and in
 * which order, and the FakeEngineRecorder shows what reached the engine. The host is declared
 * after the sandbox, so the bridge is unloaded before its files are removed.
 */
#include "tests/aax_bridge/AAX_BridgeTestHost.h"

#include <algorithm>
#include <regex>

namespace
{
using Recorder = FakeEngineRecorder;

std::string str(const fs::path& p)
{
    return p.string();
}

// Compares whole messages, so a text that merely occurs inside a longer line does not count.
bool contains(const std::vector<std::string>& messages, const std::string& m)
{
    return std::find(messages.begin(), messages.end(), m) != messages.end();
}

std::ptrdiff_t countOf(const std::vector<std::string>& messages, const std::string& m)
{
    return std::count(messages.begin(), messages.end(), m);
}

TEST(AAX_Bridge, LoadsAndUnloadsCleanlySoEachLoadDecidesAboutLoggingAnew)
{
    {
        BridgeSandbox box;
        BridgeHost host;
        EXPECT_TRUE(BridgeHost::bridgeLoaded());
        EXPECT_FALSE(fs::exists(box.logFile())); // no log folder: nothing written
    }
    // Proves that closing the handle really removed the library. If it stayed in memory, the
    // second host would get the old state back and make no new decision about logging.
    EXPECT_FALSE(BridgeHost::bridgeLoaded());
    BridgeSandbox box;
    box.enableLog();
    {
        BridgeHost host;
    }
    // The complete log of a load without calls: loading alone starts no search.
    EXPECT_EQ(box.logMessages(), (std::vector<std::string>{"Log created."}));
}

// No engine file is placed, so no candidate ends the search early and the log lists the complete
// sequence of ten paths.
TEST(AAX_Bridge, CandidatesFollowTheSourcesInOrderWithSeparatorsAndBlanksHandled)
{
    BridgeSandbox box;
    box.enableLog();
    const std::string r = str(box.root / "R"), cf = str(box.root / "CF"), a = str(box.root / "A"),
                      b = str(box.root / "B"), c = str(box.root / "C"), data = str(box.root / "Data");
    box.writeRegistry("Software\\OSTRA\\SarvoPro\\SarvoPro", "CLAP_64=sz:" + r + "/");
    box.writeRegistry("Software\\OSTRA\\SarvoPro", "DataPath=sz:" + data);
    ::setenv("COMMONFILES", cf.c_str(), 1);
    // Leading, doubled and trailing separators, both separators, a piece with blanks.
    const std::string clapPath = ";" + a + " \t;;" + b + "/:" + c + ";";
    ::setenv("CLAP_PATH", clapPath.c_str(), 1);

    BridgeHost host;
    Recorder rec;
    EXPECT_EQ(host.startup(asHost(rec)), ACF_E_UNEXPECTED);

    const std::vector<std::string> expected = {
        r + "//SarvoPro.clap", // tried unchanged, doubled separator included
        cf + "/CLAP/ostra/SarvoPro.clap",
        cf + "/CLAP/SarvoPro.clap",
        a + "/ostra/SarvoPro.clap",
        a + "/SarvoPro.clap",
        b + "/ostra/SarvoPro.clap",
        b + "/SarvoPro.clap",
        c + "/ostra/SarvoPro.clap",
        c + "/SarvoPro.clap",
        data + "/Engine/SarvoPro.engine",
    };
    // Compares the whole list, so a missing, additional or reordered candidate fails as well.
    EXPECT_EQ(box.triedPaths(), expected);
    const auto m = box.logMessages();
    EXPECT_TRUE(contains(m, "CLAP reg key found: '" + r + "//SarvoPro.clap'."));
    EXPECT_TRUE(contains(m, "Data Registry key: '" + data + "/Engine/SarvoPro.engine'."));
    EXPECT_FALSE(contains(m, "File exists."));
    EXPECT_EQ(rec.calls[Recorder::kStartup], 0);
}

// Two kinds of unusable registry value: one has a type the bridge does not accept, the other has
// the right type but no text. Both must be logged just like a missing key.
TEST(AAX_Bridge, NoSourceAndExpandableOrEmptyValuesCountAsAbsent)
{
    BridgeSandbox box;
    box.enableLog();
    box.writeRegistry("Software\\OSTRA\\SarvoPro\\SarvoPro", "CLAP_64=expand_sz:/somewhere");
    box.writeRegistry("Software\\OSTRA\\SarvoPro", "DataPath=sz:");
    ::setenv("COMMONFILES", "", 1);
    ::setenv("CLAP_PATH", "", 1);
    BridgeHost host;
    Recorder rec;
    std::uint64_t version = 0;
    // The version query is a loading call too, so it starts the search just as startup does.
    EXPECT_EQ(host.getSDKVersion(&version), ACF_E_UNEXPECTED);
    // The log ends at the path list without a single attempt, so the list was empty. An empty
    // COMMONFILES leaves no line of its own, unlike an empty CLAP_PATH.
    EXPECT_EQ(box.logMessages(),
              (std::vector<std::string>{"Log created.", "ACFGetSDKVersion", "Looking for Engine:",
                                        "No CLAP reg key found.", "Env variable 'CLAP_PATH' not set.",
                                        "No Data Registry key 'Software\\OSTRA\\SarvoPro\\DataPath' found.",
                                        "Path list created."}));
    // Unbound again: the next loading call searches from the start.
    EXPECT_EQ(host.startup(asHost(rec)), ACF_E_UNEXPECTED);
    EXPECT_EQ(countOf(box.logMessages(), "Looking for Engine:"), 2);
}

// Each source alone finds the engine; the candidates before it are tried and skipped.
struct SourceCase
{
    const char* name;
    const char* enginePlace; // below the sandbox
    // Number of candidates ahead of the engine. For p2/SarvoPro.clap it is 6: one from the
    // registry, two from the common files, two from p1, and p2/ostra/SarvoPro.clap.
    std::size_t triedBefore;
};

class AAX_BridgeSource : public ::testing::TestWithParam<SourceCase>
{
};

// All four sources are set in every case and only the place of the engine file changes, so each
// case also checks the rank of its source.
TEST_P(AAX_BridgeSource, FindsTheEngineThroughThisSource)
{
    const SourceCase& c = GetParam();
    BridgeSandbox box;
    box.enableLog();
    const std::string base = str(box.root / "src");
    box.writeRegistry("Software\\OSTRA\\SarvoPro\\SarvoPro", "CLAP_64=sz:" + base + "/reg");
    box.writeRegistry("Software\\OSTRA\\SarvoPro", "DataPath=sz:" + base + "/data");
    ::setenv("COMMONFILES", (base + "/common").c_str(), 1);
    ::setenv("CLAP_PATH", (base + "/p1;" + base + "/p2").c_str(), 1);
    BridgeSandbox::placeEngine(box.root / "src" / c.enginePlace);

    BridgeHost host;
    Recorder rec;
    // Neither 0 nor an error, so a bridge that reduced results to success or failure would be
    // noticed.
    rec.results[Recorder::kStartup] = 7; // a success with a remark passes through as well
    EXPECT_EQ(host.startup(asHost(rec)), 7);
    EXPECT_EQ(rec.calls[Recorder::kStartup], 1);

    const auto tried = box.triedPaths();
    // One attempt more than the skipped candidates: the search ends at the first library that
    // loads, and later sources are not tried.
    ASSERT_EQ(tried.size(), c.triedBefore + 1);
    EXPECT_EQ(tried.back(), str(box.root / "src" / c.enginePlace));
    const auto m = box.logMessages();
    // Only the candidate that was placed is reported as existing; the skipped ones leave nothing
    // but their attempt line.
    EXPECT_EQ(countOf(m, "File exists."), 1);
    EXPECT_TRUE(contains(m, "Library loaded."));
    EXPECT_TRUE(contains(m, "All symbols found."));
    EXPECT_EQ(host.shutdown(asHost(rec)), 0);
}

// The case name becomes the end of the test name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Sources, AAX_BridgeSource,
                         ::testing::Values(SourceCase{"registry", "reg/SarvoPro.clap", 0},
                                           SourceCase{"commonFiles", "common/CLAP/ostra/SarvoPro.clap", 1},
                                           SourceCase{"clapPath", "p2/SarvoPro.clap", 6},
                                           SourceCase{"dataPath", "data/Engine/SarvoPro.engine", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes one host through three states: not yet loaded, loaded, and unloaded again. The recorder
// shows which calls got through, while the log also holds those the bridge answered itself.
TEST(AAX_Bridge, ForwardsEveryEntryUnchangedAndAnswersUnexpectedOnceUnloaded)
{
    BridgeSandbox box;
    box.enableLog();
    const fs::path engine = box.root / "clap" / "SarvoPro.clap";
    BridgeSandbox::placeEngine(engine);
    ::setenv("CLAP_PATH", str(box.root / "clap").c_str(), 1);

    BridgeHost host;
    Recorder rec;
    // Before any load nothing is forwarded and nothing is searched for.
    void* out = nullptr;
    EXPECT_EQ(host.canUnloadNow(asHost(rec)), ACF_E_UNEXPECTED);
    EXPECT_EQ(host.registerPlugin(asHost(rec), &out), ACF_E_UNEXPECTED);
    EXPECT_EQ(host.registerComponent(asHost(rec), 3, &out), ACF_E_UNEXPECTED);
    EXPECT_EQ(host.getClassFactory(asHost(rec), &rec, &out, &out), ACF_E_UNEXPECTED);
    // These four entries need an engine that is already there; only startup and the version query
    // load one.
    EXPECT_FALSE(contains(box.logMessages(), "Looking for Engine:"));

    rec.results[Recorder::kStartup] = 0;
    // Results differ between most entries, so a call forwarded to the wrong one is likely to show
    // up in its answer as well as in the counts.
    rec.results[Recorder::kRegisterPlugin] = -20004;
    rec.results[Recorder::kRegisterComponent] = 5;
    rec.results[Recorder::kGetClassFactory] = static_cast<ACFRESULT>(0x80004002u);
    rec.results[Recorder::kCanUnloadNow] = 1;
    rec.results[Recorder::kGetSDKVersion] = 0;
    rec.results[Recorder::kShutdown] = -3;
    rec.sdkVersion = 0x0002000600010000ull;
    EXPECT_EQ(host.startup(asHost(rec)), 0);
    EXPECT_EQ(host.startup(asHost(rec)), 0); // loaded: no second search
    std::uint64_t version = 0;
    EXPECT_EQ(host.getSDKVersion(&version), 0);
    EXPECT_EQ(version, rec.sdkVersion);
    EXPECT_EQ(host.registerPlugin(asHost(rec), &out), -20004);
    EXPECT_EQ(rec.lastArguments[0], &out);
    // An index near the top of the 32-bit range shows that it is passed on without narrowing.
    EXPECT_EQ(host.registerComponent(asHost(rec), 0xFFFFFFF0u, &out), 5);
    EXPECT_EQ(rec.lastIndex, 0xFFFFFFF0u);
    const char classId[] = "class", interfaceId[] = "iface";
    EXPECT_EQ(host.getClassFactory(asHost(rec), classId, interfaceId, &out),
              static_cast<ACFRESULT>(0x80004002u));
    // These checks compare addresses, not text: the bridge has to hand over the very pointers it
    // received.
    EXPECT_EQ(rec.lastArguments[0], classId);
    EXPECT_EQ(rec.lastArguments[1], interfaceId);
    EXPECT_EQ(rec.lastArguments[2], &out);
    EXPECT_EQ(host.canUnloadNow(asHost(rec)), 1);
    EXPECT_TRUE(BridgeHost::isLoaded(str(engine)));

    // The engine's shutdown runs first, then its library goes.
    EXPECT_EQ(host.shutdown(asHost(rec)), -3);
    EXPECT_EQ(rec.calls[Recorder::kShutdown], 1);
    // The library is released even though the engine's shutdown answered with a negative result.
    EXPECT_FALSE(BridgeHost::isLoaded(str(engine)));

    // Stands at 8 here: two startups, one call to each of the five other entries, and the
    // shutdown. The recorder stops raising it at 64, so the comparison below has meaning only for
    // a shorter test.
    const std::int32_t callsBefore = rec.orderCount;
    EXPECT_EQ(host.canUnloadNow(asHost(rec)), ACF_E_UNEXPECTED);
    EXPECT_EQ(host.registerPlugin(asHost(rec), &out), ACF_E_UNEXPECTED);
    EXPECT_EQ(host.registerComponent(asHost(rec), 1, &out), ACF_E_UNEXPECTED);
    EXPECT_EQ(host.getClassFactory(asHost(rec), classId, interfaceId, &out), ACF_E_UNEXPECTED);
    EXPECT_EQ(host.shutdown(asHost(rec)), ACF_E_UNEXPECTED); // nothing to unload
    EXPECT_EQ(rec.orderCount, callsBefore);

    EXPECT_EQ(host.startup(asHost(rec)), 0); // searches and loads again
    // Two startups before the unload and one after it.
    EXPECT_EQ(rec.calls[Recorder::kStartup], 3);
    EXPECT_EQ(host.shutdown(asHost(rec)), -3);

    const auto m = box.logMessages();
    EXPECT_EQ(countOf(m, "Looking for Engine:"), 2);
    EXPECT_EQ(countOf(m, "ACFStartup"), 3);
    // The log counts calls to the bridge, forwarded or not. Of the three shutdowns the middle one
    // found nothing to unload and never reached the engine.
    EXPECT_EQ(countOf(m, "ACFShutdown"), 3);
    EXPECT_EQ(countOf(m, "ACFCanUnloadNow"), 3);
    EXPECT_EQ(countOf(m, "ACFRegisterPlugin"), 3);
    EXPECT_EQ(countOf(m, "ACFRegisterComponent"), 3);
    EXPECT_EQ(countOf(m, "ACFGetClassFactory"), 3);
    EXPECT_EQ(countOf(m, "ACFGetSDKVersion"), 1);
    // The entry's name comes before the search it starts.
    const auto firstStartup = std::find(m.begin(), m.end(), "ACFStartup");
    ASSERT_NE(firstStartup, m.end());
    EXPECT_EQ(*(firstStartup + 1), "Looking for Engine:");
}

// A missing symbol makes the loading call fail, but the library is kept, so later calls to entries
// it does have are forwarded.
TEST(AAX_Bridge, AnEngineWithoutAllSymbolsStaysLoadedAndForwardsWhatItHas)
{
    BridgeSandbox box;
    box.enableLog();
    BridgeSandbox::placeEngine(box.root / "clap" / "SarvoPro.clap", SARVO_FAKE_ACF_ENGINE_NO_VERSION);
    ::setenv("CLAP_PATH", str(box.root / "clap").c_str(), 1);
    BridgeHost host;
    Recorder rec;
    rec.results[Recorder::kStartup] = 0;
    // This call loads the library and misses a symbol, so it returns without forwarding; the
    // recorder still shows no startup.
    EXPECT_EQ(host.startup(asHost(rec)), ACF_E_UNEXPECTED);
    EXPECT_EQ(rec.calls[Recorder::kStartup], 0);
    // Now the engine is already loaded, and the same call goes straight through.
    EXPECT_EQ(host.startup(asHost(rec)), 0);
    EXPECT_EQ(rec.calls[Recorder::kStartup], 1);
    std::uint64_t version = 0;
    EXPECT_EQ(host.getSDKVersion(&version), ACF_E_UNEXPECTED);
    const auto m = box.logMessages();
    // Neither the second startup nor the failed version query started another search.
    EXPECT_EQ(countOf(m, "Looking for Engine:"), 1);
    EXPECT_EQ(countOf(m, "Could not find symbol 'ACFGetSDKVersion'."), 1);
    EXPECT_FALSE(contains(m, "All symbols found."));
    EXPECT_EQ(host.shutdown(asHost(rec)), 0);
}

// The first folder offers two unusable candidates, and the search has to go on past both to the
// second folder.
TEST(AAX_Bridge, SkipsFoldersAndFilesThatDoNotLoad)
{
    BridgeSandbox box;
    box.enableLog();
    fs::create_directories(box.root / "a" / "ostra" / "SarvoPro.clap"); // a folder, skipped quietly
    fs::create_directories(box.root / "a");
    // A regular file passes the existence check and is refused only by the library loader, which
    // covers a different path from the folder above.
    std::ofstream(box.root / "a" / "SarvoPro.clap") << "not a library";
    const fs::path engine = box.root / "b" / "ostra" / "SarvoPro.clap";
    BridgeSandbox::placeEngine(engine);
    ::setenv("CLAP_PATH", (str(box.root / "a") + ":" + str(box.root / "b")).c_str(), 1);
    BridgeHost host;
    Recorder rec;
    EXPECT_EQ(host.startup(asHost(rec)), 0);
    const auto m = box.logMessages();
    const std::string bad = str(box.root / "a" / "SarvoPro.clap");
    // The folder leaves only its attempt line, whereas the broken file is reported as existing and
    // then as not loadable.
    const std::vector<std::string> tail = {
        "Trying to load CLAP plugin @'" + str(box.root / "a" / "ostra" / "SarvoPro.clap") + "'.",
        "Trying to load CLAP plugin @'" + bad + "'.",
        "File exists.",
        "Library could not be loaded.",
        "Trying to load CLAP plugin @'" + str(engine) + "'.",
        "File exists.",
        "Library loaded.",
        "All symbols found.",
    };
    const auto start = std::find(m.begin(), m.end(), tail.front());
    ASSERT_NE(start, m.end());
    // The slice is cut at the end of the log, so a log that stops too early fails the comparison
    // and is not read past its end.
    EXPECT_EQ(
        std::vector<std::string>(start, start + static_cast<std::ptrdiff_t>(std::min(
                                                    tail.size(), static_cast<std::size_t>(m.end() - start)))),
        tail);
    EXPECT_EQ(host.shutdown(asHost(rec)), 0);
}

TEST(AAX_Bridge, LogAppendsLinesInItsLayoutAndWritesPathsAsUtf8)
{
    BridgeSandbox box;
    box.enableLog();
    // Written before the bridge loads, to show that an existing log is continued and not replaced.
    // Binary mode keeps the CR LF exactly as given.
    std::ofstream(box.logFile(), std::ios::binary) << "earlier session\r\n";
    // Holds one two-byte and one three-byte UTF-8 character, which must arrive in the log byte for
    // byte.
    const std::string folder = str(box.root / "Pl\xC3\xBCgins \xE2\x99\xAA");
    ::setenv("CLAP_PATH", folder.c_str(), 1);
    {
        BridgeHost host;
        Recorder rec;
        EXPECT_EQ(host.canUnloadNow(asHost(rec)), ACF_E_UNEXPECTED);
        EXPECT_EQ(host.startup(asHost(rec)), ACF_E_UNEXPECTED);
    }
    // Read after the host is gone, so the bridge can no longer add lines.
    const std::string text = box.readLog();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    ASSERT_EQ(text.rfind("earlier session\r\n", 0), 0u);
    const std::regex layout(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} (info|error)\] .*)");
    std::size_t pos = std::string("earlier session\r\n").size(), lines = 0;
    while (pos < text.size())
    {
        const std::size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        const std::string line = text.substr(pos, end - pos);
        EXPECT_TRUE(std::regex_match(line, layout)) << line;
        // A line ended by LF alone would run into the next one in this split and be caught here.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        pos = end + 2;
        ++lines;
    }
    // The creation line, the two entry names, the start of the search and two attempted paths
    // already make six.
    EXPECT_GE(lines, 6u);
    EXPECT_NE(text.find("info] Trying to load CLAP plugin @'" + folder + "/ostra/SarvoPro.clap'."),
              std::string::npos);
    EXPECT_NE(text.find("info] ACFCanUnloadNow\r\n"), std::string::npos);
}

// A file takes the place of the log folder, so the bridge finds the name but cannot write below
// it.
TEST(AAX_Bridge, LogFolderThatIsAFileLeavesLoggingOff)
{
    BridgeSandbox box;
    std::ofstream(box.logFolder()) << "a file, not a folder";
    BridgeSandbox::placeEngine(box.root / "clap" / "SarvoPro.clap");
    ::setenv("CLAP_PATH", str(box.root / "clap").c_str(), 1);
    BridgeHost host;
    Recorder rec;
    EXPECT_EQ(host.startup(asHost(rec)), 0); // the bridge behaves the same without its log
    EXPECT_EQ(host.shutdown(asHost(rec)), 0);
    EXPECT_TRUE(fs::is_regular_file(box.logFolder()));
    // The Desktop still holds that one entry, so no log was put next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(box.root / "Desktop"), fs::directory_iterator()), 1);
}
} // namespace
