/*
 * Checks preferences on their way between a product's in-memory view and the text file in the
 * support folder. AM_Preferences::load parses the file and hands usable properties to a storage
 * object; RecordingStorage notes those calls, while ViewStorage passes them into an
 * AM_PreferencesView, whose storePreferences writes the file again. Views live in a registry
 * shared by the whole process, so a view made by one test has to be destroyed before the next one
 * starts. Two tests fork child processes and one starts threads, to show that a store leaves
 * either the old file or a whole new one.
 */
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "PreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace prefs_test;

namespace
{

// The file name is built from maker and subName, giving com.ostra.Sarvo Pro. The product has no
// blank and does not appear in it, so swapping the two would make prefsFile() miss the file.
AM_PluginNames sarvoNames()
{
    AM_PluginNames n;
    n.maker.assign("ostra");
    n.product.assign("SarvoPro");
    n.subName.assign("Sarvo Pro");
    return n;
}

// One setPreference call, held as string copies so that it can be compared after the pointers
// passed in are gone. The defaulted comparison covers all six fields, so a wrong id or kind fails
// a test just as a wrong value does.
struct Call
{
    std::string section, name, value;
    std::int32_t id, kind;
    bool write;
    bool operator==(const Call&) const = default;
};

// GoogleTest prints a failed comparison through this operator, which it finds because it shares a
// namespace with Call. A loaded line reads, for example, All:Zoom:1.5 id 7 kind 0.
std::ostream& operator<<(std::ostream& os, const Call& c)
{
    return os << c.section << ":" << c.name << ":" << c.value << " id " << c.id << " kind " << c.kind
              << (c.write ? " write" : "");
}

// Keeps a log instead of a table, so the results of a load can be checked without a view. Calls
// stay in the order of arrival.
class RecordingStorage : public AM_IPreferencesStorage
{
public:
    void setPreference(const char* section, const char* name, const char* value, std::int32_t id,
                       std::int32_t kind, bool write) override
    {
        calls.push_back({section, name, value, id, kind, write});
    }
    std::optional<std::string> getPreference(const char*, const char*, std::int32_t) override
    {
        return std::nullopt;
    }
    void setAuthor(const char* text) override { authors.push_back(text); }

    std::vector<Call> calls;
    std::vector<std::string> authors;
};

// Feeds a load into a product's preference table, as the view manager does.
class ViewStorage : public AM_IPreferencesStorage
{
public:
    // Both pointers are borrowed: the view and the names must outlive this storage, which deletes
    // neither.
    ViewStorage(AM_PreferencesView* v, const AM_PluginNames* d) : view(v), description(d) {}
    void setPreference(const char* section, const char* name, const char* value, std::int32_t id,
                       std::int32_t kind, bool write) override
    {
        // The final true asks the view to tell its listeners; the write request is passed on as it
        // came.
        view->setPreference(section, name, value, id, kind, description, write, true);
    }
    std::optional<std::string> getPreference(const char* section, const char* name, std::int32_t id) override
    {
        // The value is copied, so the result stays valid if the entry changes later. A missing
        // entry becomes nullopt, which stays distinct from an entry with an empty value.
        if (const AM_PreferenceEntry* e = view->getSetupPreferences(section, name, id))
            return std::string(e->value);
        return std::nullopt;
    }
    void setAuthor(const char* text) override { AM_PreferencesView::setAuthorText(text); }

    AM_PreferencesView* view;
    const AM_PluginNames* description;
};

// Several listeners write to one log, which makes the order between them visible; the tag tells
// who was called, as in b:Zoom=4. The log is held by reference and must outlive the listener.
class Listener : public AM_View_IPreferenceListener
{
public:
    explicit Listener(std::vector<std::string>& l, std::string t) : log(l), tag(std::move(t)) {}
    void preferenceChanged(const char* name, const char* value) override
    {
        log.push_back(tag + ":" + name + "=" + value);
    }
    std::vector<std::string>& log;
    std::string tag;
};

class PreferencesTest : public SupportFolderTest
{
protected:
    // A view left behind would hand its old entries to a later test that asks for the same
    // product, and would take one of the registry's 32 places. The view pointer is read from the
    // record, so the view goes first and the record after it.
    void TearDown() override
    {
        for (AM_ViewInstanceRecord* r : records)
        {
            AM_PreferencesView::destroy(r->view);
            delete r;
        }
        SupportFolderTest::TearDown();
    }
    AM_PreferencesView* newView(const char* product)
    {
        records.push_back(new AM_ViewInstanceRecord(product));
        return records.back()->view;
    }
    std::filesystem::path prefsFile() const { return gSupport / "com.ostra.Sarvo Pro.Preferences.txt"; }
    // Read when the first file is missing or empty; a store writes to prefsFile() instead.
    std::filesystem::path fallbackFile() const { return gSupport / "com.ostra.Sarvo Pro.UIprefs.txt"; }

    AM_PluginNames names = sarvoNames();
    std::vector<AM_ViewInstanceRecord*> records;
};

TEST_F(PreferencesTest, StoreWritesTheGoldenFileNewestFirstWithoutTransientEntries)
{
    AM_PreferencesView* view = newView("SarvoPro");
    ASSERT_NE(view, nullptr);
    // The arguments after the value are id, kind, names, write and notify. With write false the
    // change stays in memory, so the disk is untouched until the last call below.
    view->setPreference("AllViews", "Windows Renderer", "Direct2D", 0, 0, &names, false, false);
    view->setPreference("AudioPrefs", "SmoothMidiCtrls", "OFF", 0, 3, &names, false, false);
    view->setPreference("All", "Zoom", "1.5", 7, 0, &names, false, false);
    // Kind 2 makes a transient entry: the view can find it, but it gets no line in the file.
    view->setPreference("AllViews", "Hover", "on", 0, 2, &names, false, false);
    AM_PreferencesView::setAuthorText("Jane Doe");
    // The last change writes the file, as an editor's change of a preference does.
    view->setPreference("Browser", "Last Folder", "C\\:x", 0, 1, &names, true, false);

    // The newest entry comes first, so the file begins with Last Folder, set last, and ends with
    // Windows Renderer, set first.
    EXPECT_EQ(readBytes(prefsFile()), fixture("preferences/stored.txt"));
    EXPECT_NE(view->getSetupPreferences("AllViews", "Hover", 0), nullptr);

    // Nothing but the file itself is left in the folder.
    std::vector<std::string> entries;
    // A temporary file left over from the store would show up here as a second name.
    for (const auto& e : std::filesystem::directory_iterator(gSupport))
        entries.push_back(e.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{prefsFile().filename().string()});
}

TEST_F(PreferencesTest, LoadHandsEachPropertyToTheStorage)
{
    writeBytes(prefsFile(), fixture("preferences/stored.txt"));
    RecordingStorage storage;
    AM_Preferences::load(&names, storage);
    EXPECT_EQ(storage.authors, std::vector<std::string>{"Jane Doe"});
    // The file carries no kind. Last Folder was set with kind 1 in the store test and comes back
    // with 0, while the AudioPrefs entry comes back with 3. The write flag is false throughout, so
    // loading requests no store.
    const std::vector<Call> expected = {
        {"Browser", "Last Folder", "C\\:x", 0, 0, false},
        {"All", "Zoom", "1.5", 7, 0, false},
        {"AudioPrefs", "SmoothMidiCtrls", "OFF", 0, 3, false},
        {"AllViews", "Windows Renderer", "Direct2D", 0, 0, false},
    };
    EXPECT_EQ(storage.calls, expected);
    // Stores are suppressed while a load runs, so a flag left on would block later ones too.
    EXPECT_FALSE(AM_Preferences::isLoading());
}

TEST_F(PreferencesTest, ReaderToleratesForeignAndBrokenLines)
{
    // A carriage return and a line feed each end a line, so \r\n yields an extra empty one. The
    // PROPERTY line and the value with four parts are dropped, the line without a value gives no
    // call, and a missing id counts as 0.
    writeBytes(prefsFile(), "V_PROPERTY name='Author' id='0' value='Jane: Doe'\r\n"
                            "V_PROPERTY name='Preference' id='3' value='AudioPrefs:SmoothMidiCtrls:OFF'\r\n"
                            "PROPERTY name='Preference' id='4' value='AllViews:Other:x'\n"
                            "V_PROPERTY name='Preference' id='6' value='AllViews:Bad:a:b'\n"
                            "V_PROPERTY name='Preference' id='8' value='AllViews:Eq:a=b\tc'\n"
                            "V_PROPERTY name='Preference' id='9'\n"
                            "\n"
                            "V_PROPERTY name='Preference' value='All:NoId:1'\n");
    RecordingStorage storage;
    AM_Preferences::load(&names, storage);

    EXPECT_EQ(storage.authors, std::vector<std::string>{"Jane: Doe"});
    // Inside quotes the equals sign and the tab turn into blanks, which makes a b c of the fifth
    // line's text. A bad line does not end the reading: the last line still arrives.
    const std::vector<Call> expected = {
        {"AudioPrefs", "SmoothMidiCtrls", "OFF", 3, 3, false},
        {"AllViews", "Eq", "a b c", 8, 0, false},
        {"All", "NoId", "1", 0, 0, false},
    };
    EXPECT_EQ(storage.calls, expected);
    EXPECT_TRUE(logged("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"PROPERTY\""));
    // The empty lines after carriage returns and the blank line are reported the same way.
    EXPECT_TRUE(logged("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"\""));
    EXPECT_TRUE(logged("Detected strange number of strings for prefs property 'AllViews:Bad:a:b'"));
}

// A value has to split at its colons into exactly three parts: section, name and text. A colon
// after a backslash does not split, and the backslash stays in the stored text. An empty name is
// accepted, as a::c shows.
TEST_F(PreferencesTest, SplitPropertyValueRules)
{
    struct Case
    {
        const char* value;
        bool accepted;
        const char* section;
        const char* name;
        const char* stored;
    } cases[] = {
        {"AudioPrefs:SmoothMidiCtrls:OFF", true, "AudioPrefs", "SmoothMidiCtrls", "OFF"},
        {"Path:Folder:C\\:x\\:y", true, "Path", "Folder", "C\\:x\\:y"},
        {":a:b", false, "", "", ""}, // a colon at index 0 never splits: two parts
        {"a:b", false, "", "", ""},
        {"a:b:c:d", false, "", "", ""},
        {"a::c", true, "a", "", "c"},
    };
    for (const Case& c : cases)
    {
        RecordingStorage storage;
        // The id 11 does not come from the value; it is handed in and must reach the storage
        // unchanged.
        EXPECT_EQ(AM_Preferences::splitPropertyValue(11, c.value, storage), c.accepted) << c.value;
        if (c.accepted)
        {
            // Stops the test here if nothing was recorded, because calls[0] must not be read from
            // an empty vector.
            ASSERT_EQ(storage.calls.size(), 1u) << c.value;
            const std::int32_t kind = std::string(c.section) == "AudioPrefs" ? 3 : 0;
            EXPECT_EQ(storage.calls[0], (Call{c.section, c.name, c.stored, 11, kind, false}));
        }
        else
            EXPECT_TRUE(storage.calls.empty()) << c.value;
    }
}

TEST_F(PreferencesTest, FallbackFileIsReadOnlyWhenTheFirstIsMissing)
{
    // Both files use the same section, name and id, so the value alone tells which one was read.
    writeBytes(fallbackFile(), "V_PROPERTY name='Preference' id='1' value='All:From:fallback'\n");
    {
        RecordingStorage storage;
        AM_Preferences::load(&names, storage);
        ASSERT_EQ(storage.calls.size(), 1u);
        EXPECT_EQ(storage.calls[0].value, "fallback");
    }
    // With both files present a single call arrives, so their contents are not merged.
    writeBytes(prefsFile(), "V_PROPERTY name='Preference' id='1' value='All:From:first'\n");
    {
        RecordingStorage storage;
        AM_Preferences::load(&names, storage);
        ASSERT_EQ(storage.calls.size(), 1u);
        EXPECT_EQ(storage.calls[0].value, "first");
    }
    // An empty first file counts as unreadable: the fall-back is read.
    writeBytes(prefsFile(), "");
    RecordingStorage storage;
    AM_Preferences::load(&names, storage);
    ASSERT_EQ(storage.calls.size(), 1u);
    EXPECT_EQ(storage.calls[0].value, "fallback");
    EXPECT_TRUE(logged("Can't determine size of file '" + prefsFile().string() + "'"));
}

TEST_F(PreferencesTest, LoadingIntoTheViewWritesNothingAndAWriteReversesTheOrder)
{
    writeBytes(fallbackFile(), "V_PROPERTY name='Author' id='0' value='Jane Doe'\n"
                               "V_PROPERTY name='Preference' id='0' value='A:one:1'\n"
                               "V_PROPERTY name='Preference' id='0' value='A:two:2'\n");
    AM_PreferencesView* view = newView("SarvoPro");
    ViewStorage storage(view, &names);
    // The view manager's storage passes write on; the running load suppresses it.
    struct WritingStorage : ViewStorage
    {
        using ViewStorage::ViewStorage;
        void setPreference(const char* s, const char* n, const char* v, std::int32_t id, std::int32_t kind,
                           bool) override
        {
            // Forces the write request on, whatever the loader passed, so that each loaded
            // property asks for a store.
            ViewStorage::setPreference(s, n, v, id, kind, true);
        }
    } writing(view, &names);
    AM_Preferences::load(&names, writing);
    // The load read the fall-back file, while a store would create this one. Its absence shows
    // that none of the write requests was carried out.
    EXPECT_FALSE(std::filesystem::exists(prefsFile()));

    // Loading adds one and then two, and storing puts the newest first, so the lines come out
    // swapped. The author line stays on top.
    view->storePreferences(&names, AM_PreferencesView::authorText());
    EXPECT_EQ(readBytes(prefsFile()), "V_PROPERTY name='Author' id='0' value='Jane Doe'\n"
                                      "V_PROPERTY name='Preference' id='0' value='A:two:2'\n"
                                      "V_PROPERTY name='Preference' id='0' value='A:one:1'\n");
}

TEST_F(PreferencesTest, StoreWithoutFolderOrEntriesIsLogged)
{
    AM_PreferencesView* view = newView("SarvoPro");
    // Without entries the store logs a message but still writes the author line.
    view->storePreferences(&names, "");
    EXPECT_TRUE(logged("myPrefRec == NULL"));
    EXPECT_EQ(readBytes(prefsFile()), "V_PROPERTY name='Author' id='0' value=''\n");

    // An empty path leaves the store no folder to write to, so the write requested by the next
    // call fails and is logged.
    gSupport.clear();
    view->setPreference("A", "b", "c", 0, 0, &names, true, false);
    EXPECT_TRUE(logged("Can't store UI Preferences"));
    EXPECT_NE(view->getSetupPreferences("A", "b", 0), nullptr); // kept in memory for the next write
}

TEST_F(PreferencesTest, AFileLinkedElsewhereStaysALink)
{
    std::filesystem::create_directories(root / "synced");
    writeBytes(root / "synced" / "prefs.txt", "old");
    // Renaming a new file onto the link itself would replace the link and leave the linked file
    // with its old bytes. The store has to follow the link and replace what it points to.
    std::filesystem::create_symlink(root / "synced" / "prefs.txt", prefsFile());
    AM_PreferencesView* view = newView("SarvoPro");
    view->setPreference("A", "b", "c", 0, 0, &names, false, false);
    view->storePreferences(&names, "");
    EXPECT_TRUE(std::filesystem::is_symlink(prefsFile()));
    EXPECT_EQ(readBytes(root / "synced" / "prefs.txt"),
              "V_PROPERTY name='Author' id='0' value=''\n"
              "V_PROPERTY name='Preference' id='0' value='A:b:c'\n");
}

TEST_F(PreferencesTest, FailedWriteKeepsTheOldFile)
{
    writeBytes(prefsFile(), fixture("preferences/stored.txt"));
    // A child process whose files may not grow past 64 bytes stands for a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Growing a file past the limit raises SIGXFSZ, which by default kills the process. With
        // the signal ignored the write fails with an error instead, and the store has to deal with
        // it.
        std::signal(SIGXFSZ, SIG_IGN);
        // The author line for Somebody takes 49 bytes, so the limit of 64 falls inside the first
        // preference line and the text cannot be written whole.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The file depends on names, not on the view's product, so this view still targets
        // prefsFile(). The child ends with _exit, which skips the fixture's TearDown and the
        // static destructors; those are left to the parent.
        AM_PreferencesView* view = AM_PreferencesView::instance("FullDisk");
        for (int i = 0; i < 10; ++i)
            view->setPreference("Section", ("Name" + std::to_string(i)).c_str(), "Value", i, 0, &names, false,
                                false);
        view->storePreferences(&names, "Somebody");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal would leave the old file as well, so a normal exit is required as
    // proof that the store returned.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(readBytes(prefsFile()), fixture("preferences/stored.txt"));
    for (const auto& e : std::filesystem::directory_iterator(gSupport))
        EXPECT_EQ(e.path(), prefsFile()) << "left behind: " << e.path();
}

TEST_F(PreferencesTest, ConcurrentWritersNeverLeaveAPartialFile)
{
    // Each writer process stores its own complete variant over and over; every read in
    // between must see exactly one of the variants.
    constexpr int kWriters = 4, kRounds = 150;
    // Builds the bytes writer w must produce. The child sets Name0 to Name39 with ids 39 down to
    // 0, and the newest comes first, so the first preference line has id 0 and Name39. The value
    // repeats one letter, a for writer 0 and b for writer 1, which makes a mixture of two writers
    // show.
    auto variant = [](int w)
    {
        std::string bytes = "V_PROPERTY name='Author' id='0' value='writer " + std::to_string(w) + "'\n";
        for (int i = 0; i < 40; ++i)
            bytes += "V_PROPERTY name='Preference' id='" + std::to_string(i) + "' value='W" +
                     std::to_string(w) + ":Name" + std::to_string(39 - i) + ":" +
                     std::string(20, char('a' + w)) + "'\n";
        return bytes;
    };
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w)
    {
        // Each child process has its own copy of the memory, so a mutex inside the program cannot
        // put their stores in order. All of them write the one file that names selects.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            AM_PreferencesView* view = AM_PreferencesView::instance(("Writer" + std::to_string(w)).c_str());
            for (int i = 0; i < 40; ++i)
                view->setPreference(("W" + std::to_string(w)).c_str(), ("Name" + std::to_string(i)).c_str(),
                                    std::string(20, char('a' + w)).c_str(), 39 - i, 0, &names, false, false);
            for (int r = 0; r < kRounds; ++r)
                view->storePreferences(&names, ("writer " + std::to_string(w)).c_str());
            ::_exit(0);
        }
        children.push_back(child);
    }
    std::vector<std::string> variants;
    for (int w = 0; w < kWriters; ++w)
        variants.push_back(variant(w));
    int reads = 0, bad = 0;
    bool running = true;
    while (running)
    {
        // Decided before the read, so the pass that finds all children finished still reads the
        // file once more. A child already waited for gives -1 on later passes, not 0, and no
        // longer counts as running.
        running = false;
        for (pid_t c : children)
            if (::waitpid(c, nullptr, WNOHANG) == 0) running = true;
        // Before the first rename there is no file, which reads as empty; a written
        // file is never empty.
        const std::string bytes = readBytes(prefsFile());
        if (bytes.empty()) continue;
        // Counted so that the test cannot pass without having compared at least one file.
        ++reads;
        if (std::find(variants.begin(), variants.end(), bytes) == variants.end())
        {
            ++bad;
            ADD_FAILURE() << "partial file of " << bytes.size() << " bytes";
        }
    }
    for (pid_t c : children)
        ::waitpid(c, nullptr, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(bad, 0);
    // Which writer stores last is left to chance, so any of the variants is accepted.
    EXPECT_NE(std::find(variants.begin(), variants.end(), readBytes(prefsFile())), variants.end());
}

TEST_F(PreferencesTest, ThreadsStoringAndLoadingAtOnceKeepTheFileWhole)
{
    AM_PreferencesView* view = newView("SarvoPro");
    for (int i = 0; i < 30; ++i)
        view->setPreference("S", ("N" + std::to_string(i)).c_str(), "v", i, 0, &names, false, false);
    // The file exists before the threads start, so no load begins without one, and its bytes
    // become the reference for the end.
    view->storePreferences(&names, "A");
    const std::string expected = readBytes(prefsFile());
    std::vector<std::thread> threads;
    std::atomic<int> badLoads{0};
    // Odd threads store and even threads load, 50 times each. Every store writes the same content,
    // so a load must deliver exactly 30 calls; fewer would mean a cut file. Each load has its own
    // storage because RecordingStorage has no lock; the shared counter is atomic.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 50; ++i)
                {
                    if (t % 2)
                        view->storePreferences(&names, "A");
                    else
                    {
                        RecordingStorage storage;
                        AM_Preferences::load(&names, storage);
                        if (storage.calls.size() != 30) ++badLoads;
                    }
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(badLoads.load(), 0);
    EXPECT_EQ(readBytes(prefsFile()), expected);
}

TEST_F(PreferencesTest, ListenersAreToldInOrderWithoutDuplicates)
{
    AM_PreferencesView* view = newView("SarvoPro");
    // Registering needs an existing entry, so the preference is set first.
    view->setPreference("All", "Zoom", "1", 0, 0, &names, false, false);
    std::vector<std::string> told;
    Listener a(told, "a"), b(told, "b");
    view->registerListenerToPreference("All", "Zoom", 0, &a);
    view->registerListenerToPreference("All", "Zoom", 0, &b);
    // The second registration of a is ignored: it is told of Zoom=2 once and keeps its place
    // before b.
    view->registerListenerToPreference("All", "Zoom", 0, &a);
    view->setPreference("All", "Zoom", "2", 0, 0, &names, false, true);
    // With notify false the value becomes 3 and neither listener hears of it.
    view->setPreference("All", "Zoom", "3", 0, 0, &names, false, false);
    view->unregisterListenerToPreference("All", "Zoom", 0, &a);
    view->setPreference("All", "Zoom", "4", 0, 7, &names, false, true);
    EXPECT_EQ(told, (std::vector<std::string>{"a:Zoom=2", "b:Zoom=2", "b:Zoom=4"}));
    // The kind of an existing entry stays.
    EXPECT_EQ(view->getSetupPreferences("All", "Zoom", 0)->kind, 0);

    view->registerListenerToPreference("All", "Missing", 0, &a);
    EXPECT_TRUE(logged("AM_PreferencesView::registerListenerToPreference: why are you passing NULLs?"));
    view->unregisterListenerToPreference("All", "Zoom", 0, nullptr);
    EXPECT_TRUE(logged("AM_PreferencesView::unregisterListenerToPreference: why are you passing NULLs?"));
}

TEST_F(PreferencesTest, LookupsMatchIdSectionAndNameExactly)
{
    AM_PreferencesView* view = newView("SarvoPro");
    EXPECT_EQ(view->getSetupPreferences("All", "Zoom", 0), nullptr);
    EXPECT_TRUE(logged("AM_PreferencesView::getSetupPreferences: NO PREFS LOADED"));
    view->setPreference("All", "Zoom", "1", 0, 0, &names, false, false);
    view->setPreference("All", "Zoom", "t", 0, 5, &names, false, false); // found: value replaced
    view->setPreference("All", "Zoom", "2", 1, 4, &names, false, false); // other id: transient entry
    EXPECT_STREQ(view->getSetupPreferences("All", "Zoom", 0)->value, "t");
    EXPECT_EQ(view->getSetupPreferences("All", "Zoom", 1)->kind, 4);
    // Case matters in both section and name, so neither spelling finds the entry All, Zoom.
    EXPECT_EQ(view->getSetupPreferences("all", "Zoom", 0), nullptr);
    EXPECT_EQ(view->getSetupPreferences("All", "zoom", 0), nullptr);
    ASSERT_NE(view->transientList(), nullptr);
    // The list holds one entry, the one with id 1 and kind 4. Passing kind 5 for the existing id 0
    // entry replaced its value and added nothing here.
    EXPECT_EQ(view->transientList()->next, nullptr);

    // Texts are cut at 31 characters, for storing and for looking up.
    const std::string longName(40, 'n');
    view->setPreference("All", longName.c_str(), std::string(40, 'v').c_str(), 0, 0, &names, false, false);
    // The lookup passes all 40 characters and still matches, since it is cut just as the stored
    // name was. Names that agree in their first 31 characters therefore share an entry if section
    // and id are equal.
    const AM_PreferenceEntry* e = view->getSetupPreferences("All", longName.c_str(), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->name), std::string(31, 'n'));
    EXPECT_EQ(std::string(e->value), std::string(31, 'v'));
}

TEST_F(PreferencesTest, OptionListsReplaceTheirPredecessor)
{
    AM_PreferencesView* view = newView("SarvoPro");
    view->setPreference("All", "Mode", "a", 0, 0, &names, false, false);
    const AM_Name32 first[] = {AM_Name32("one"), AM_Name32("two"), AM_Name32("three")};
    const AM_Name32 second[] = {AM_Name32("x")};
    view->setPreferenceUIInf("All", "Mode", 0, first, 3);
    // The second list is shorter on purpose: the count has to fall from 3 to 1, so names left from
    // the first list would show.
    view->setPreferenceUIInf("All", "Mode", 0, second, 1);
    const AM_PreferenceEntry* e = view->getSetupPreferences("All", "Mode", 0);
    EXPECT_EQ(e->optionDisplay, 2);
    ASSERT_EQ(e->optionCount, 1);
    EXPECT_EQ(e->optionNames[0].view(), "x");
    view->setPreferenceUIInf("All", "Nope", 0, first, 3);
    EXPECT_TRUE(logged(
        "AM_PreferencesView::setPreferenceUIInf: can't set description because preference is null: Nope"));
}

TEST_F(PreferencesTest, RegistrySharesOneViewPerProductAndHoldsThirtyTwo)
{
    AM_PreferencesView* a = newView("SarvoPro");
    // Not added to records, so TearDown destroys the shared view once and not twice.
    const AM_ViewInstanceRecord again("SarvoPro");
    EXPECT_EQ(a, again.view);
    EXPECT_TRUE(logged("found existing AM_PreferencesView"));
    EXPECT_STREQ(a->getName(), "Preferences");

    // Starts at 1 because SarvoPro already holds a place; 31 further products fill all 32.
    for (int i = 1; i < AM_PreferencesView::kMaxViews; ++i)
        ASSERT_NE(newView(("Product" + std::to_string(i)).c_str()), nullptr);
    EXPECT_EQ(AM_PreferencesView::viewCount(), AM_PreferencesView::kMaxViews);
    // A full registry yields a null view, which a caller has to check for before using it.
    AM_ViewInstanceRecord overflow("Product33");
    EXPECT_EQ(overflow.view, nullptr);
    EXPECT_TRUE(logged("ERROR more than 32 Product33 AM_PreferencesView instances!"));
}

// Destroyed when the process's last editor goes, a view leaves what it held to the product's
// next view (without its listeners, whose editors are gone); a plain destroy leaves nothing.
TEST_F(PreferencesTest, AViewDestroyedKeepingItsContentsHandsThemToTheProductsNextView)
{
    // Taken from the registry without newView, because the test destroys its views itself and
    // TearDown must not do so again.
    AM_PreferencesView* view = AM_PreferencesView::instance("Kept Product");
    ASSERT_NE(view, nullptr);
    view->setPreference("All", "Zoom", "2", 0, 0, &names, false, false);
    view->setPreference("Pages", "LFO", "LFO 2", 0, 2, &names, false, false);
    auto* map = new AM_MIDIAssign();
    // The address is compared further down, to show that the next view gets this very object and
    // not a copy.
    view->setMidiAssign(map);
    std::vector<std::string> told;
    Listener gone(told, "gone");
    view->registerListenerToPreference("All", "Zoom", 0, &gone);
    // Same section, name and id under another product: the kept contents must not mix with these.
    AM_PreferencesView* other = newView("Other Product");
    other->setPreference("All", "Zoom", "9", 0, 0, &names, false, false);

    AM_PreferencesView::destroyKeepingContents(view);
    EXPECT_TRUE(logged("AM_PreferencesView::destroy instance destroyed"));
    EXPECT_TRUE(logged("AM_PreferencesView::~AM_PreferencesView(), all preference entries in this instance deleted"));

    AM_PreferencesView* next = AM_PreferencesView::instance("Kept Product");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->getSetupPreferences("All", "Zoom", 0), nullptr);
    EXPECT_STREQ(next->getSetupPreferences("All", "Zoom", 0)->value, "2");
    ASSERT_NE(next->getSetupPreferences("Pages", "LFO", 0), nullptr);
    EXPECT_STREQ(next->transientList()->value, "LFO 2");
    EXPECT_EQ(next->midiAssign(), map);
    // Notify is true, so a listener carried over from the destroyed view would be told of Zoom=3.
    next->setPreference("All", "Zoom", "3", 0, 0, &names, false, true);
    EXPECT_TRUE(told.empty()) << "no listener of a gone editor is told";
    EXPECT_STREQ(other->getSetupPreferences("All", "Zoom", 0)->value, "9") << "each product keeps its own";

    // This plain destroy drops the contents, and those kept earlier were used up by next, so the
    // third view starts empty.
    AM_PreferencesView::destroy(next);
    AM_PreferencesView* fresh = AM_PreferencesView::instance("Kept Product");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->storedList(), nullptr);
    EXPECT_EQ(fresh->transientList(), nullptr);
    EXPECT_EQ(fresh->midiAssign(), nullptr);
    AM_PreferencesView::destroy(fresh);
}

} // namespace
