#include "AM_View/Window/AM_ImageLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Software/AM_AGG_Graphic.h"
#include "tests/support/TempFolder.h"

namespace
{
// An editor's graphics: `count` copies of a small PNG and, optionally, a missing file.
struct Graphics
{
    explicit Graphics(int count, bool withMissing = false)
    {
        const std::filesystem::path source = std::filesystem::path(SARVO_TEST_DATA) / "view" / "shapes_1x.png";
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "image" + std::to_string(i) + ".png";
            std::filesystem::copy_file(source, folder.path / name);
            add(folder.file(name), name);
        }
        if (withMissing) add(folder.file("missing.png"), "missing.png");
    }
    void add(const std::string& path, const std::string& name)
    {
        auto* g = new AM_AGG_Graphic(&viewMan, path, name.c_str(), viewMan.nextObjectId());
        viewMan.addGraphic(g);
        all.push_back(g);
    }
    int loaded() const
    {
        int n = 0;
        for (AM_AGG_Graphic* g : all)
            n += g->isLoaded() ? 1 : 0;
        return n;
    }
    TempFolder folder;
    AM_ViewMan viewMan;
    std::vector<AM_AGG_Graphic*> all;
};

// Runs the GUI timer (every millisecond, for a minute at most) until `done` holds.
template <class Done> void tickUntil(AM_ImageLoader& loader, Done done, std::vector<std::size_t>* installs = nullptr)
{
    for (int i = 0; i < 60000 && !done(); ++i)
    {
        if (const std::size_t n = loader.tick(); n && installs) installs->push_back(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the GUI timer until the loader ends, noting each tick that installed pixels.
std::vector<std::size_t> runToEnd(AM_ImageLoader& loader)
{
    std::vector<std::size_t> installs;
    tickUntil(loader, [&] { return !loader.isRunning(); }, &installs);
    return installs;
}

constexpr AM_ImageLoader::Timing kQuick{std::chrono::milliseconds(0), std::chrono::milliseconds(0), 10};
} // namespace

// Passes of ten at most; pixels appear only when the GUI thread installs them.
TEST(ImageLoader, PassesOfTenInstalledOnTheGuiThread)
{
    Graphics g(25);
    AM_ImageLoader loader(kQuick);
    bool finished = false;
    loader.setFinished([&] { finished = true; });
    ASSERT_TRUE(loader.start([&] { return g.viewMan.getFirstGraphic(); }));
    EXPECT_FALSE(loader.start([&] { return g.viewMan.getFirstGraphic(); })) << "one thread at a time";

    // Until a tick hands out the first pass, the thread has nothing to decode.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (AM_AGG_Graphic* graphic : g.all)
        EXPECT_FALSE(graphic->hasDecodedForLoader());

    const std::vector<std::size_t> installs = runToEnd(loader);
    EXPECT_EQ(installs, (std::vector<std::size_t>{10, 10, 5}));
    EXPECT_EQ(loader.getPasses(), 3);
    EXPECT_EQ(g.loaded(), 25);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(loader.isRunning());
}

TEST(ImageLoader, DecodedPixelsWaitForTheTick)
{
    Graphics g(3);
    AM_ImageLoader loader(kQuick);
    ASSERT_TRUE(loader.start([&] { return g.viewMan.getFirstGraphic(); }));
    // Ticks until the pass is handed out, then wait for the thread without ticking.
    tickUntil(loader, [&] { return loader.getPasses() > 0; });
    ASSERT_EQ(loader.getPasses(), 1);
    for (int i = 0; i < 60000 && !g.all.back()->hasDecodedForLoader(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(g.loaded(), 0) << "the thread decoded, it did not install";
    runToEnd(loader);
    EXPECT_EQ(g.loaded(), 3);
}

TEST(ImageLoader, MissingFileIsTriedOnceAndTheLoaderEnds)
{
    Graphics g(2, true);
    AM_ImageLoader loader(kQuick);
    ASSERT_TRUE(loader.start([&] { return g.viewMan.getFirstGraphic(); }));
    runToEnd(loader);
    EXPECT_FALSE(loader.isRunning());
    EXPECT_EQ(loader.getPasses(), 1);
    EXPECT_EQ(loader.getInstalled(), 2);
    EXPECT_TRUE(g.all.back()->lastLoadFailed());
}

// A stop during the long first wait ends it at once: were the wait not interrupted, this
// test would sit out the hour.
TEST(ImageLoader, StopDuringTheFirstWaitReturns)
{
    Graphics g(2);
    AM_ImageLoader loader({std::chrono::hours(1), std::chrono::milliseconds(10), 10});
    ASSERT_TRUE(loader.start([&] { return g.viewMan.getFirstGraphic(); }));
    loader.tick();
    loader.stop();
    EXPECT_FALSE(loader.isRunning());
    EXPECT_EQ(g.loaded(), 0);
    // And it can run again afterwards.
    AM_ImageLoader again(kQuick);
    ASSERT_TRUE(again.start([&] { return g.viewMan.getFirstGraphic(); }));
    runToEnd(again);
    EXPECT_EQ(g.loaded(), 2);
}

TEST(ImageLoader, StopWhileAPassIsOut)
{
    Graphics g(12);
    AM_ImageLoader loader({std::chrono::milliseconds(0), std::chrono::hours(1), 10});
    ASSERT_TRUE(loader.start([&] { return g.viewMan.getFirstGraphic(); }));
    tickUntil(loader, [&] { return loader.getInstalled() > 0; });
    EXPECT_EQ(loader.getInstalled(), 10);
    loader.stop(); // the thread sleeps its hour between passes
    EXPECT_EQ(g.loaded(), 10);
}
