/*
 * Opens the whole editor inside a parent window on a virtual X server and follows it through
 * opening, ticking and closing. The tests call tick() themselves in place of a host's timer, so
 * painting and background image loading advance under their control. Captured log lines show what
 * the accessors do not, such as how many editors share the process's record and whether the loader
 * thread ended.
 */
#include "AM_View/AM_Win_View/AM_Editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>

#include "AM_View/AM_Win_View/AM_EditorWindow.h"
#include "AM_View/AM_Win_ViewMan.h"
#include "platform/agg/AM_AGG_Graphic.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& server()
{
    // Built at the first call and kept until the process ends, so the tests here share one server.
    static XvfbServer s;
    return s;
}

AM_ProcessDescription description()
{
    AM_ProcessDescription d;
    // Zeroes the fields that are not filled below, so it has to come before the copies.
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.maker, "ostra");
    std::strcpy(d.productName, "SarvoPro");
    std::strcpy(d.pluginName, "SarvoPro");
    return d;
}

// The software graphics of the editor and how many of them hold pixels.
std::pair<int, int> bitmaps(AM_Win_ViewMan& vm)
{
    int all = 0;
    int loaded = 0;
    // An explicit stack walks the tree: each node pushes its next sibling and its first child,
    // which together reach every graphic. Null links are pushed too and dropped when popped.
    std::vector<AM_Tree*> stack{vm.getFirstGraphic()};
    while (!stack.empty())
    {
        AM_Tree* t = stack.back();
        stack.pop_back();
        if (!t) continue;
        stack.push_back(t->getNext());
        stack.push_back(t->getFirstChild());
        if (auto* g = dynamic_cast<AM_AGG_Graphic*>(t))
        {
            ++all;
            loaded += g->isLoaded() ? 1 : 0;
        }
    }
    return {all, loaded};
}

class EditorOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(server());
        std::string error;
        host = AM_XcbConnection::open(server().displayName().c_str(), error);
        ASSERT_TRUE(host) << error;
        // The parent belongs to the test's own connection, while the editor gets just the window's
        // id and the display name. Window ids hold across the connections of one X server.
        parent = host->createWindow(0, 1200, 670);
        // The product's images as the data folder holds them.
        std::filesystem::copy(std::filesystem::path(SARVO_TEST_DATA) / ".." / ".." / "resources" / "Images",
                              data.path / "Images", std::filesystem::copy_options::recursive);
        options.display = server().displayName();
        options.dataFolder = data.path;
        options.forceSoftware = true;
        // With both waits at zero a test need not sit out the loader's pauses. A test that wants
        // other timing changes the options before openEditor(), which passes them on.
        options.loaderTiming = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), 10};
    }
    void TearDown() override
    {
        // TearDown() also runs after a fatal failure in SetUp(), when host may still be null. The
        // tests hold their editors in local variables, so those are closed before their parent
        // window goes.
        if (host) host->destroyWindow(parent);
    }
    std::unique_ptr<AM_Editor> openEditor()
    {
        std::string error;
        auto e = AM_Editor::open(nullptr, description(), parent, options, error);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is
        // recorded here and null is returned. Callers assert on the result before using it.
        EXPECT_TRUE(e) << error;
        return e;
    }

    std::unique_ptr<AM_XcbConnection> host;
    std::uint32_t parent = 0;
    TempFolder data;
    AM_Editor::Options options;
};
} // namespace

TEST_F(EditorOpen, OpensPaintsAndLoadsImagesAfterTheFirstTicks)
{
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(log.countEqual("numInstances 1"), 1);
    EXPECT_EQ(log.countContaining("AM_ViewMan::initialize total"), 1);
    // The plate texture, the vector logo, the strip and its eight frames.
    EXPECT_EQ(editor->graphicsFound(), 11);
    EXPECT_EQ(bitmaps(editor->viewMan()), std::make_pair(9, 0)) << "nothing decoded while opening";
    // The host's timer, every millisecond for a minute at most.
    for (int i = 0; i < 60000 && (editor->window().getPaintCount() == 0 || editor->imageLoader().isRunning() ||
                                  editor->imageLoader().getPasses() == 0);
         ++i)
    {
        // The loop ends once a paint has happened, the loader has stopped and a pass is counted.
        // The pass count is needed because a loader that has not started yet is not running
        // either.
        editor->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(editor->window().getPaintCount(), 0);
    EXPECT_EQ(editor->imageLoader().getPasses(), 1);
    EXPECT_EQ(bitmaps(editor->viewMan()), std::make_pair(9, 9));
    const std::int32_t period = editor->timerPeriodMs();
    EXPECT_GE(period, 2);
    EXPECT_LE(period, 40);
}

TEST_F(EditorOpen, SecondEditorSharesTheRecord)
{
    TestLogCapture log;
    auto first = openEditor();
    auto second = openEditor();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(log.countEqual("numInstances 2"), 1);
    second->tick();
    EXPECT_FALSE(second->imageLoader().isRunning()) << "only the process's first editor loads in the background";
    second.reset();
    EXPECT_EQ(log.countEqual("Records Still existing: 1"), 1);
    first.reset();
    auto third = openEditor();
    // The first open already logged this line once. A record that had outlived both editors would
    // make the third open log a higher number, and the count would stay at 1.
    EXPECT_EQ(log.countEqual("numInstances 1"), 2) << "the record went with the last editor";
}

// Were the loader's first wait not interrupted, closing would sit out the hour.
TEST_F(EditorOpen, ClosingDuringTheLoadersWaitReturns)
{
    options.loaderTiming.firstDelay = std::chrono::hours(1);
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    // After one tick the loader is expected to be running, and with an hour as its first delay it
    // is still waiting when the editor is reset.
    editor->tick();
    EXPECT_TRUE(editor->imageLoader().isRunning());
    editor.reset();
    EXPECT_EQ(log.countEqual("killing ImageLoader thread"), 1);
    EXPECT_EQ(log.countEqual("ImageLoader thread killed"), 1);
}

TEST_F(EditorOpen, NoDisplayIsAnErrorNotACrash)
{
    // The fixture's own connection stays good, so the failure can come only from the display named
    // here, and the error text must name it.
    options.display = ":4091";
    std::string error;
    EXPECT_FALSE(AM_Editor::open(nullptr, description(), parent, options, error));
    EXPECT_NE(error.find(":4091"), std::string::npos);
}
