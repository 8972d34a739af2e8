#include "AM_Files/AM_STD_Paths.h"

#include "FileTestSupport.h"

#include <fmt/format.h>
#include <utf8cpp/utf8.h>

using namespace file_test;

namespace
{

class NameHelpersTest : public TempFolderTest
{
};

TEST_F(NameHelpersTest, ParseNumberSuffixContinuesTheNameOfTheFirstFreeFile)
{
    const struct
    {
        std::string name;
        std::size_t maxLength;
        std::vector<std::string> taken;
        std::string expected;
    } cases[] = {
        {"Pad", AM_STD::kNoLengthLimit, {}, "Pad 2.kpz"},
        {"Pad", AM_STD::kNoLengthLimit, {"Pad 2.kpz"}, "Pad 3.kpz"},
        {"Pad 7", AM_STD::kNoLengthLimit, {}, "Pad 7.kpz"},
        {"Pad 7", AM_STD::kNoLengthLimit, {"Pad 7.kpz"}, "Pad 8.kpz"},
        {"Pad 007", AM_STD::kNoLengthLimit, {"Pad 007.kpz"}, "Pad 008.kpz"},
        {"Pad 99", AM_STD::kNoLengthLimit, {"Pad 99.kpz"}, "Pad 100.kpz"},
        {"Pad x2", AM_STD::kNoLengthLimit, {}, "Pad x2 2.kpz"},
        {"Pad ", AM_STD::kNoLengthLimit, {}, "Pad 2.kpz"},
        {"Pad 99999999999", AM_STD::kNoLengthLimit, {}, "Pad 999999999992.kpz"},
        {"Big Stack", 12, {}, "Big St2.kpz"},
        // The cut would end inside the "ß": the whole character goes.
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         11,
         {},
         "Gr\xC3\xBC"
         "2.kpz"},
        // The shortened prefix stays for the following numbers.
        {"Big Stack", 12, {"Big St2.kpz"}, "Big St3.kpz"},
        {"Pad",
         7,
         {"P2.kpz", "P3.kpz", "P4.kpz", "P5.kpz", "P6.kpz", "P7.kpz", "P8.kpz", "P9.kpz"},
         "10.kpz"},
    };
    for (const auto& c : cases)
    {
        const fs::path folder = root / "presets";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& t : c.taken)
            touch(folder / t);
        const fs::path result = AM_STD::parseNumberSuffix(folder, c.name, c.maxLength, ".kpz");
        EXPECT_EQ(result, folder / c.expected) << c.name;
        const std::string file = result.filename().string();
        EXPECT_TRUE(utf8::is_valid(file.begin(), file.end())) << c.name;
        EXPECT_LT(file.size(), c.maxLength) << c.name;
    }
    EXPECT_EQ(TestLogCapture::countContaining("Can't convert countStr for string 'Pad '"), 1);
}

TEST_F(NameHelpersTest, ParseNumberSuffixGivesUpWhenNumberAndExtensionFillTheLimit)
{
    EXPECT_EQ(AM_STD::parseNumberSuffix(root, "Pad", 5, ".kpz"), fs::path());
    EXPECT_EQ(TestLogCapture::countContaining("alone reach the limit of 5 bytes"), 1);

    // Counting on past 99 needs a third digit that no longer fits.
    for (int n = 2; n <= 99; ++n)
        touch(root / ((n < 10 ? "P" : "") + std::to_string(n) + ".kpz"));
    EXPECT_EQ(AM_STD::parseNumberSuffix(root, "Pad", 7, ".kpz"), fs::path());
    EXPECT_EQ(TestLogCapture::countContaining("the number 100 and the extension '.kpz'"), 1);
}

TEST_F(NameHelpersTest, UniquePathHandsOutThePlainNameThenCountedNames)
{
    const AM_STD::NameMaker maker = [](std::int32_t n) { return fmt::format("{} {}", "Pad", n); };
    EXPECT_EQ(AM_STD::uniquePath(root, "Pad", maker), root / "Pad");
    touch(root / "Pad");
    touch(root / "Pad 1");
    EXPECT_EQ(AM_STD::uniquePath(root, "Pad", maker), root / "Pad 2");

    // Every candidate exists: the maker is asked for 1 to 9999, and 9999 is never given.
    std::int32_t highest = 0;
    const auto taken = [&](std::int32_t n)
    {
        highest = std::max(highest, n);
        return std::string("Pad");
    };
    EXPECT_EQ(AM_STD::uniquePath(root, "Pad", taken), std::nullopt);
    EXPECT_EQ(highest, 9999);
    EXPECT_EQ(TestLogCapture::countEqual("ERROR[AM_STD::uniquePath(" + root.string() +
                                         ",Pad)]: too many files '" + (root / "Pad").string() + "'"),
              1);
    // The last name handed out is the one for 9998.
    const auto lastFree = [](std::int32_t n) { return n == 9998 ? std::string("free") : std::string("Pad"); };
    EXPECT_EQ(AM_STD::uniquePath(root, "Pad", lastFree), root / "free");

    const auto throwing = [](std::int32_t) -> std::string { throw std::runtime_error("maker failed"); };
    EXPECT_EQ(AM_STD::uniquePath(root, "Pad", throwing), std::nullopt);
    EXPECT_EQ(TestLogCapture::countContaining("maker failed"), 1);
}

TEST(NameHelpers, MakeFilePathAndNameCharacters)
{
    EXPECT_EQ(AM_STD::makeFilePath("/p", "Pad", ".kpz"), fs::path("/p/Pad.kpz"));
    EXPECT_EQ(AM_STD::makeFilePath("/p", "Pad", "kpz"), fs::path("/p/Pad.kpz"));
    EXPECT_EQ(AM_STD::makeFilePath("/p", "Pad", ""), fs::path("/p/Pad"));

    const std::string refused = "\"%*/:<=>?\\|";
    ASSERT_EQ(refused.size(), 11u);
    for (const char c : refused)
    {
        const std::string name = std::string("Pad") + c + "1";
        EXPECT_FALSE(AM_STD::findInvalidNameCharacter(name)) << name;
        EXPECT_EQ(AM_STD::sanitizeName(name), "Pad 1");
    }
    for (int c = 1; c < 256; ++c)
    {
        if (refused.find(static_cast<char>(c)) == std::string::npos)
        {
            EXPECT_TRUE(AM_STD::findInvalidNameCharacter(std::string(1, static_cast<char>(c)))) << c;
        }
    }
    EXPECT_TRUE(AM_STD::findInvalidNameCharacter("Gr\xC3\xBC\xC3\x9F"
                                                 "e \t#!"));
    EXPECT_EQ(AM_STD::sanitizeName("a=b%c"), "a b c");
}

} // namespace
