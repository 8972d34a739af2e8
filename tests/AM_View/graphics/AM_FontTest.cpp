/*
 * Checks the shared font list and the path a font hands to its renderer. The list is static and
 * counted by users: the first addUser scans the folder tree, later ones share the result, and the
 * last removeUser frees it. A test must therefore balance the two calls, or its fonts would still
 * be there for the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Font.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace
{
// The content is not a real font, so the list has to be built from file names alone. Parent
// folders are created first because opening a file does not create them.
void touch(const std::filesystem::path& p)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "font";
}

std::vector<std::string> names()
{
    std::vector<std::string> n;
    for (AM_Tree* t = AM_FontList::head(); t; t = t->getNext())
        n.emplace_back(t->getName());
    return n;
}
} // namespace

TEST(FontList, FirstUserLoadsTheTtfFilesAndTheLastFreesThem)
{
    TempFolder folder;
    touch(folder.path / "Alpha.ttf");
    touch(folder.path / "upper.TTF");
    touch(folder.path / "notes.txt");
    touch(folder.path / "sub" / "Beta.ttf");
    touch(folder.path / "a/b/c/d/e/f/g/h/Deep8.ttf");
    touch(folder.path / "a/b/c/d/e/f/g/h/i/Deep9.ttf");
    touch(folder.path / ("A_font_name_longer_than_thirty_one_characters.ttf"));
    // 30 bytes and a two-byte character: the cut at 31 bytes drops the character whole.
    touch(folder.path / (std::string(30, 'z') + "\xC3\xA9.ttf"));
    touch(folder.path / "Vera.ttf");
    AM_FontList::addUser(folder.path.string());
    // Name order at every level, whatever order the folder hands its entries out in; a
    // subfolder's fonts stand where its name falls.
    EXPECT_EQ(names(), (std::vector<std::string>{"A_font_name_longer_than_thirty_", "Alpha", "Vera", "Deep8", "Beta",
                                                 std::string(30, 'z')}));
    ASSERT_NE(AM_FontList::find("Beta"), nullptr);
    EXPECT_EQ(AM_FontList::find("beta"), nullptr);
    // A second user shares the list; fonts added now are not seen.
    touch(folder.path / "Late.ttf");
    AM_FontList::addUser(folder.path.string());
    EXPECT_EQ(AM_FontList::find("Late"), nullptr);
    // One of the two users leaves, so the list must stay; the next removeUser takes the last one
    // and empties it.
    AM_FontList::removeUser();
    EXPECT_NE(AM_FontList::head(), nullptr);
    AM_FontList::removeUser();
    EXPECT_EQ(AM_FontList::head(), nullptr);
    EXPECT_EQ(AM_FontList::userCount(), 0);
}

TEST(FontList, NoFolderLogsAndKeepsNoList)
{
    TestLogCapture log;
    AM_FontList::addUser("");
    EXPECT_EQ(AM_FontList::head(), nullptr);
    // The whole message has to match, not just a part of it.
    EXPECT_EQ(TestLogCapture::countEqual(
                  "ERROR(AM_FontControl::AM_FontControl): Could not create font list, no font path set."),
              1);
    AM_FontList::removeUser();
    EXPECT_EQ(AM_FontList::userCount(), 0);
}

TEST(Font, RendererPathIsMadeOnceAndOnlyWhenItFits)
{
    AM_Font f(nullptr, "/fonts/Some Face.ttf");
    EXPECT_STREQ(f.getName(), "Some Face");
    EXPECT_EQ(f.getRendererPath(), nullptr);
    ASSERT_TRUE(f.makeRendererPath());
    const char* first = f.getRendererPath();
    EXPECT_STREQ(first, "/fonts/Some Face.ttf");
    EXPECT_TRUE(f.makeRendererPath());
    // The second call succeeds without building the path again, so a pointer obtained earlier
    // stays usable.
    EXPECT_EQ(f.getRendererPath(), first);
    TestLogCapture log;
    AM_Font tooLong(nullptr, "/" + std::string(600, 'x') + ".ttf");
    // The path is 605 bytes long. It is refused as a whole and left null, since a shortened path
    // would name another file.
    EXPECT_FALSE(tooLong.makeRendererPath());
    EXPECT_EQ(tooLong.getRendererPath(), nullptr);
    EXPECT_EQ(TestLogCapture::countContaining("does not fit"), 1);
}
