#include "wavetable/WaveFrameSelection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace WaveAnalysis;

namespace
{
// One bin a column: D(i, j) is then max / min of the two values, which makes every sum easy
// to follow by hand.
Matrix row(std::initializer_list<double> values)
{
    Matrix s(1, static_cast<Eigen::Index>(values.size()));
    Eigen::Index k = 0;
    for (const double v : values)
        s(0, k++) = v;
    return s;
}

const Vector kOne = Vector::Ones(1);

TEST(Dissimilarity, IsTheWeightedRatioSumAndSymmetric)
{
    Matrix s(3, 2);
    s << 1.0, 1.0, //
        0.5, 0.25, //
        1e-7, 1e-3;
    const Vector w = (Vector(3) << 1.0, 2.0, 0.5).finished();
    EXPECT_DOUBLE_EQ(get_Dissimilarity(w, s, 0, 1), 1.0 + 2.0 * 2.0 + 0.5 * 1e4);
    EXPECT_DOUBLE_EQ(get_Dissimilarity(w, s, 1, 0), get_Dissimilarity(w, s, 0, 1));
    EXPECT_DOUBLE_EQ(get_Dissimilarity(w, s, 1, 1), w.sum()) << "identical spectra give the weights' sum";
}

TEST(Dissimilarity, WeightsOfAnotherLengthFailEigensAssertion)
{
    try
    {
        get_Dissimilarity(Vector::Ones(2), Matrix::Ones(3, 2), 0, 1);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Eigen assertion failed: ", 0), 0u) << e.what();
    }
}

TEST(TotalScores, LeastDissimilarScoresHighestAndTheMostAHundredthOfTheMaximum)
{
    const Matrix s = row({1.0, 2.0, 8.0});
    const Vector sums = dissimilaritySums(kOne, s, {true, true, true}).all;
    // D(0,1) = 2, D(0,2) = 8, D(1,2) = 4.
    EXPECT_EQ(sums, (Vector(3) << 10.0, 6.0, 12.0).finished());
    const Vector scores = totalScores(sums);
    EXPECT_NEAR(scores[2], 0.01 * 12.0, 1e-12);
    EXPECT_NEAR(scores[1], 1.01 * 12.0 - 6.0, 1e-12);
    EXPECT_EQ(argsortAscending(scores), (std::vector<std::uint64_t>{2, 0, 1}));

    const Vector two = totalScores(dissimilaritySums(kOne, row({1.0, 3.0}), {true, true}).all);
    EXPECT_NEAR(two[0], 0.01 * 3.0, 1e-12);
    EXPECT_EQ(two[0], two[1]);
}

TEST(TotalScores, MarkedSumsCountOnlyPairsOfMarkedColumns)
{
    const DissimilaritySums sums = dissimilaritySums(kOne, row({1.0, 2.0, 8.0}), {true, false, true});
    EXPECT_EQ(sums.marked, (Vector(3) << 8.0, 0.0, 8.0).finished());
}

TEST(TotalScores, ManyColumnsSumAsThePairsDo)
{
    // More columns than one cache tile holds, against a plain double loop.
    Matrix s(4096, 70);
    for (Eigen::Index c = 0; c < s.cols(); ++c)
        for (Eigen::Index r = 0; r < s.rows(); ++r)
            s(r, c) = 1e-3 + std::abs(std::sin(0.37 * static_cast<double>(r * (c + 1))));
    const Vector w = Vector::LinSpaced(4096, 0.1, 1.0);
    const Vector sums = dissimilaritySums(w, s, std::vector<bool>(70, true)).all;
    for (Eigen::Index i : {0, 33, 69})
    {
        double expected = 0.0;
        for (Eigen::Index j = 0; j < s.cols(); ++j)
            if (j != i) expected += get_Dissimilarity(w, s, i, j);
        EXPECT_NEAR(sums[i], expected, 1e-9 * expected) << i;
    }
}

TEST(TotalScores, NothingToScoreFailsWithTheEmptyMatrixAssertion)
{
    try
    {
        totalScores(Vector());
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("you are using an empty matrix"), std::string::npos) << e.what();
    }
}

TEST(ArgsortAscending, KeepsEqualValuesInPositionOrder)
{
    EXPECT_EQ(argsortAscending((Vector(5) << 3.0, 1.0, 3.0, 1.0, 2.0).finished()),
              (std::vector<std::uint64_t>{1, 3, 4, 0, 2}));
}

TEST(BlockLayout, FirstBlocksTakeTheRemainder)
{
    const auto blocks = blockLayout(10, 3);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].first, 0);
    EXPECT_EQ(blocks[0].end, 4);
    EXPECT_EQ(blocks[1].first, 4);
    EXPECT_EQ(blocks[1].end, 7);
    EXPECT_EQ(blocks[2].first, 7);
    EXPECT_EQ(blocks[2].end, 10);
}

struct StrategyCase
{
    const char* name;
    FrameSelector select;
    Matrix spectra;
    std::uint64_t count;
    Selection expected;
};

class Strategy : public testing::TestWithParam<StrategyCase>
{
};

TEST_P(Strategy, PicksByItsRule)
{
    const StrategyCase& c = GetParam();
    EXPECT_EQ(c.select(c.spectra, kOne, c.count), c.expected) << c.name;
}

// Ten columns in blocks 0-3, 4-6, 7-9.
const Matrix kTen = row({1.0, 8.0, 1.0, 2.0, 1.0, 1.0, 3.0, 2.0, 2.0, 9.0});

INSTANTIATE_TEST_SUITE_P(
    HandCounted, Strategy,
    testing::Values(
        // Block 0: column 1 (8) is unlike all; block 1: column 6 (3); block 2: column 9 (9).
        StrategyCase{"blockwise ten in three", select_Blockwise, kTen, 3, {1, 6, 9}},
        // After 1 (8): block 1 scores 8, 8, 8/3 -> 4 (first largest); after 4 (1): 2, 2, 9 -> 9.
        StrategyCase{"sequential ten in three", select_Sequential, kTen, 3, {1, 4, 9}},
        StrategyCase{"blockwise one column a block", select_Blockwise, row({5.0, 1.0, 3.0}), 3, {0, 1, 2}},
        StrategyCase{"sequential count one", select_Sequential, kTen, 1, {9}},
        StrategyCase{"blockwise count one", select_Blockwise, kTen, 1, {9}},
        // Middle column has the largest sum; both parts left have one column: one pick only.
        StrategyCase{"recursive three", select_Recursive, row({1.0, 4.0, 1.0}), 3, {1}},
        // The whole range picks 9, its left part 0..8 picks 1, and 2..8 still picks 6 but is
        // not split. Of 1, 6, 9 the neighbour scores are 2*8/3, 8/3+3 and 2*3: 6 and 9 stay.
        StrategyCase{"recursive ten in two", select_Recursive, kTen, 2, {6, 9}},
        // Ends 0 and 3 chosen; 2 (8) is most unlike both; pruned to the two with the highest
        // neighbour scores: 0 (2*8) and 2 (8+2).
        StrategyCase{"middle point four in two", select_MiddlePoint, row({1.0, 2.0, 8.0, 4.0}), 2, {0, 2}},
        // Equal neighbour scores everywhere: the later picks win.
        StrategyCase{"middle point ties", select_MiddlePoint, row({1.0, 2.0, 8.0, 1.0}), 2, {2, 3}},
        StrategyCase{"middle point three in three", select_MiddlePoint, row({1.0, 5.0, 2.0}), 3, {0, 1, 2}}),
    [](const testing::TestParamInfo<StrategyCase>& info)
    {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST(BlockStrategies, FewerColumnsThanFramesAreTooShort)
{
    for (const FrameSelector select : {select_Blockwise, select_Sequential})
    {
        try
        {
            select(row({1.0, 2.0}), kOne, 3);
            FAIL() << "no exception";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), "The Signal is too short for this mode");
        }
    }
}

TEST(MiddlePoint, FewerThanThreeColumnsFailEigensAssertion)
{
    for (const Matrix& s : {row({1.0, 2.0}), row({1.0})})
    {
        try
        {
            select_MiddlePoint(s, kOne, 2);
            FAIL() << "no exception for " << s.cols();
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()).rfind("Eigen assertion failed: ", 0), 0u) << e.what();
        }
    }
}

TEST(SplittingStrategies, StopSplittingOnceTheCountIsReached)
{
    // Sixteen columns, count 4: never more than the count comes back, and in column order.
    Matrix s(1, 16);
    for (Eigen::Index c = 0; c < 16; ++c)
        s(0, c) = 1.0 + static_cast<double>((c * 7) % 16);
    for (const FrameSelector select : {select_Recursive, select_MiddlePoint})
    {
        const Selection picks = select(s, kOne, 4);
        EXPECT_EQ(picks.size(), 4u);
        EXPECT_TRUE(std::is_sorted(picks.begin(), picks.end()));
    }
}
} // namespace
