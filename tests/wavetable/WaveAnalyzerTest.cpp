/*
 * Checks WaveAnalyzer from construction to finished frames, on synthetic signals whose pitch or
 * silence is known beforehand. Bad signals must fail with a known message; good ones go through
 * analyse(), then get_FrameSelection picks period indices that are compared with the periods, the
 * voiced flags and the score vectors. Scores depend on the spectra the analyzer currently holds,
 * so tests on a shared analyzer stay at length 1024, and the one that changes the length works on
 * a copy.
 */
#include "wavetable/WaveAnalyzer.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

using namespace WaveAnalysis;

namespace
{
// Answers the message of a std::exception thrown by f; an exception of another type passes through
// to googletest.
std::string failureOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "";
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // Searching backwards from position 0 allows a match at the very start and nowhere else, so
    // the rest of a long message is not scanned.
    return text.rfind(prefix, 0) == 0;
}

// Analyses quietly: stretches of silence print a line each on the standard output.
WaveAnalyzer analyse(std::vector<double> x, std::uint32_t rate = 44100)
{
    testing::internal::CaptureStdout();
    try
    {
        WaveAnalyzer analyzer(std::move(x), rate, 0.04);
        testing::internal::GetCapturedStdout();
        return analyzer;
    }
    catch (...)
    {
        // googletest allows one capture of the standard output at a time, so the capture has to
        // end on this path too, or the next analyse() would abort the test program.
        testing::internal::GetCapturedStdout();
        throw;
    }
}

struct BadSignal
{
    const char* name;
    std::vector<double> samples;
    std::uint32_t rate;
    std::string failure; // the message, or its beginning
};

class RefusedSignal : public testing::TestWithParam<BadSignal>
{
};

TEST_P(RefusedSignal, FailsWithItsMessage)
{
    const BadSignal& c = GetParam();
    const std::string failure = failureOf([&] { analyse(c.samples, c.rate); });
    EXPECT_TRUE(startsWith(failure, c.failure)) << c.name << ": " << failure;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Construction, RefusedSignal,
    testing::Values(
        BadSignal{"no sample rate", TestSignals::sine(440.0, 20000), 0, WaveAnalyzer::kIllegalRate},
        BadSignal{"not a number", TestSignals::concat(TestSignals::sine(440.0, 20000), {kNaN}), 44100,
                  WaveAnalyzer::kNotFinite},
        // An infinite peak would turn every sample into 0 or NaN if scaled first.
        BadSignal{"infinite", TestSignals::concat({0.0, kInf}, std::vector<double>(20000, 0.0)), 44100,
                  WaveAnalyzer::kNotFinite},
        BadSignal{"minus infinity", TestSignals::concat(TestSignals::sine(440.0, 20000), {-kInf, 0.5}), 44100,
                  WaveAnalyzer::kNotFinite},
        BadSignal{"silence", std::vector<double>(20000, 0.0), 44100, WaveAnalyzer::kSilence},
        BadSignal{"one sample", TestSignals::concat(std::vector<double>(10000, 0.0), {0.3, 0.0, 0.0}), 44100,
                  WaveAnalyzer::kSilence},
        BadSignal{"empty", {}, 44100, "Eigen assertion failed: this->rows()>0 && this->cols()>0"},
        // Boundary matching walks the second period's end onto the last sample and stores it
        // one past the signal: the spectra refuse it instead of reading beyond the samples.
        BadSignal{"end past the signal",
                  {1.0, 1.0, 1.0, 0.95, 0.0, 0.5, 0.9, 0.3},
                  44100,
                  "Eigen assertion failed: startRow >= 0 && blockRows >= 0"}),
    [](const testing::TestParamInfo<BadSignal>& info)
    {
        // googletest accepts letters, digits and underscores in a parameter name, so a new case
        // may use spaces but no other punctuation, and its name must be unique.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The input has 20005 samples, of which 2 to 20001 are the tone. Dropping the zeros at both ends
// and then sample 20001 leaves 19999, so s[k] is x[k + 2] over the peak. The peak is a magnitude:
// x[5] = -2 makes it 2, and s[3] becomes -1.
TEST(WaveAnalyzerSignal, IsPeakNormalisedWithoutItsZerosAndItsLastNonZeroSample)
{
    std::vector<double> x = TestSignals::concat({0.0, 0.0}, TestSignals::sine(300.0, 20000, 0.5));
    x[5] = -2.0;
    x = TestSignals::concat(x, {0.0, 0.0, 0.0});
    const WaveAnalyzer analyzer = analyse(x);
    const Vector& s = analyzer.signal();
    ASSERT_EQ(s.size(), 20000 - 1);
    EXPECT_DOUBLE_EQ(s[0], x[2] / 2.0);
    EXPECT_DOUBLE_EQ(s[3], -1.0);
    EXPECT_DOUBLE_EQ(s[s.size() - 1], x[20000] / 2.0);
    EXPECT_EQ(analyzer.periods().size(), analyzer.voiced().size());
    EXPECT_EQ(analyzer.spectra().cols(), static_cast<Eigen::Index>(analyzer.periods().size()));
    EXPECT_EQ(analyzer.spectra().rows(), 1024);
}

// One analysis shared by a fixture's tests: construction is the slow part.
template <std::vector<double> (*Make)()>
class SharedAnalysis : public testing::Test
{
protected:
    // Each Make function instantiates a class of its own with its own analyzer_, so the suites do
    // not see each other's analysis. Tests within one suite do share it and must leave its spectra
    // as they found them.
    static void SetUpTestSuite() { analyzer_ = new WaveAnalyzer(analyse(Make())); }
    static void TearDownTestSuite()
    {
        delete analyzer_;
        analyzer_ = nullptr;
    }
    static inline WaveAnalyzer* analyzer_ = nullptr;
};

// A second of a saw, all of it voiced.
std::vector<double> steadySaw()
{
    // At about 200 samples a cycle this gives some 220 periods, well above the 32 frames a
    // selection is limited to.
    return TestSignals::saw(220.0, 44100);
}
using SteadySaw = SharedAnalysis<steadySaw>;

TEST_F(SteadySaw, EveryModeGivesDistinctPeriodsAsFramesOfZeroMeanAndPeakOne)
{
    WaveAnalyzer& a = *analyzer_;
    const std::size_t count = 10;
    for (int mode = 0; mode <= 4; ++mode)
        for (const bool all : {false, true})
        {
            const Selection picks =
                a.get_FrameSelection(count, 1024, all, static_cast<DissimilarityMode>(mode));
            // Modes 0 to 2 must deliver the full count; modes 3 and 4 may end with fewer picks,
            // though not with none.
            if (mode <= 2)
                EXPECT_EQ(picks.size(), count) << mode;
            else
                EXPECT_LE(picks.size(), count) << mode;
            // Has to stop the test here, since sorted.back() below is undefined for an empty
            // selection.
            ASSERT_FALSE(picks.empty()) << mode;
            // Sorting brings duplicates side by side for adjacent_find. It is done on a copy
            // because frames[k] and positions[k] belong to picks[k] in the original order.
            Selection sorted = picks;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << mode;
            EXPECT_LT(sorted.back(), a.periods().size());

            const auto frames = a.get_Frames(picks);
            const auto positions = a.get_FramePositions(picks);
            ASSERT_EQ(frames.size(), picks.size());
            ASSERT_EQ(positions.size(), picks.size());
            for (std::size_t k = 0; k < picks.size(); ++k)
            {
                // A period is half-open, from first up to but not including second, so its frame
                // has second - first samples. Its position is the start as a fraction of the
                // trimmed signal, not of the input.
                const Period& p = a.periods()[picks[k]];
                const Eigen::Map<const Vector> f(frames[k].data(),
                                                 static_cast<Eigen::Index>(frames[k].size()));
                EXPECT_EQ(f.size(), static_cast<Eigen::Index>(p.second - p.first));
                EXPECT_NEAR(f.mean(), 0.0, 1e-12);
                // The peak is exact while the mean has a tolerance: removing the mean after
                // scaling would move the peak off 1.
                EXPECT_DOUBLE_EQ(f.cwiseAbs().maxCoeff(), 1.0);
                EXPECT_FLOAT_EQ(positions[k],
                                static_cast<float>(p.first) / static_cast<float>(a.signal().size()));
            }
        }
}

TEST_F(SteadySaw, CountsAboveThePeriodsOrThirtyTwoAreReduced)
{
    WaveAnalyzer& a = *analyzer_;
    EXPECT_EQ(a.get_FrameSelection(100, 1024, true, DissimilarityMode::Total).size(), 32u);
    EXPECT_EQ(a.get_FrameSelection(100, 1024, false, DissimilarityMode::Blockwise).size(), 32u);

    // 4000 samples at 55 Hz hold about five cycles of 802 samples, so here the number of periods
    // is the limit rather than 32.
    const WaveAnalyzer few = analyse(TestSignals::saw(55.0, 4000));
    ASSERT_LT(few.periods().size(), 10u);
    WaveAnalyzer copy = few;
    EXPECT_EQ(copy.get_FrameSelection(10, 1024, true, DissimilarityMode::Total).size(), few.periods().size());
    EXPECT_EQ(copy.get_FrameSelection(10, 1024, true, DissimilarityMode::Sequential).size(),
              few.periods().size());
}

TEST_F(SteadySaw, TotalRanksTheLeastDissimilarLastAndKeepsTheBest)
{
    WaveAnalyzer& a = *analyzer_;
    // Selector 1 scores each period, so a pick can index the vector directly. A higher score means
    // less dissimilar.
    const std::vector<double> scores = a.get_TotalDissVector(1);
    ASSERT_EQ(scores.size(), a.periods().size());
    const Selection picks = a.get_FrameSelection(5, 1024, true, DissimilarityMode::Total);
    ASSERT_EQ(picks.size(), 5u);
    for (std::size_t k = 1; k < picks.size(); ++k)
        EXPECT_LE(scores[picks[k - 1]], scores[picks[k]]);
    const double lowestKept = scores[picks.front()];
    // The first of the five picks has the lowest score kept. At most the other four may beat it; a
    // fifth better score would belong to a period wrongly left out.
    const auto better = std::count_if(scores.begin(), scores.end(), [&](double s) { return s > lowestKept; });
    EXPECT_LE(better, 4);
    EXPECT_EQ(*std::max_element(scores.begin(), scores.end()), scores[picks.back()]);
    // All voiced: both score vectors agree.
    EXPECT_EQ(a.get_TotalDissVector(0), scores);
}

TEST_F(SteadySaw, SpectraAreKeptForTheirLengthAndRecomputedForAnother)
{
    // A copy, because moving the shared analyzer to length 2048 would change the scores the other
    // tests of this suite read.
    WaveAnalyzer a = *analyzer_;
    const int before = a.spectraComputations();
    a.get_FrameSelection(4, 1024, true, DissimilarityMode::Blockwise);
    // Construction already made the spectra for 1024, so the first selection reuses them.
    EXPECT_EQ(a.spectraComputations(), before);
    a.get_FrameSelection(4, 2048, true, DissimilarityMode::Total);
    EXPECT_EQ(a.spectraComputations(), before + 1);
    EXPECT_EQ(a.spectra().rows(), 2048);
    const std::vector<double> scores2048 = a.get_TotalDissVector(1);
    a.get_FrameSelection(4, 2048, true, DissimilarityMode::Total);
    EXPECT_EQ(a.spectraComputations(), before + 1);
    for (Eigen::Index c = 0; c < a.spectra().cols(); ++c)
        ASSERT_DOUBLE_EQ(a.spectra().col(c).maxCoeff(), 1.0) << c;
    // Dissimilarity is built from ratios of bins, so a floor above zero keeps each ratio finite.
    EXPECT_GE(a.spectra().minCoeff(), 1e-7);
    a.get_FrameSelection(4, 1024, true, DissimilarityMode::Total);
    // Going back to 1024 must also renew the scores; equal vectors would mean they were left over
    // from 2048.
    EXPECT_NE(a.get_TotalDissVector(1), scores2048);
}

namespace logcapture
{
// The sink is a plain function without a context argument, so the text it gathers lives here.
// Pieces are appended because one message may come in several calls.
std::string text;
void sink(const char* piece)
{
    text += piece;
}
} // namespace logcapture

TEST_F(SteadySaw, UnknownScoreSelectorLogsAndAnswersNothing)
{
    logcapture::text.clear();
    const auto previous = AM_STD::LogTesting::setDebuggerSink(&logcapture::sink);
    AM_STD::LogTesting::reset("");
    const std::vector<double> none = analyzer_->get_TotalDissVector(2);
    // The former sink goes back before the checks, so that later tests do not log into this text.
    AM_STD::LogTesting::setDebuggerSink(previous);
    EXPECT_TRUE(none.empty());
    EXPECT_NE(logcapture::text.find("get_TotalDissVector: missing case!"), std::string::npos)
        << logcapture::text;
}

// Silence with a click, then a saw: the first periods are unvoiced.
std::vector<double> halfVoiced()
{
    // The opening click protects the silence behind it: without it the leading zeros would be
    // trimmed away, and with them the unvoiced periods at the front.
    return TestSignals::concat(TestSignals::clickedSilence(12000), TestSignals::saw(220.0, 30000));
}
using HalfVoiced = SharedAnalysis<halfVoiced>;

TEST_F(HalfVoiced, VoicedOnlySelectionsAnswerPeriodIndicesOfVoicedPeriods)
{
    WaveAnalyzer& a = *analyzer_;
    // The test depends on this. If the first three periods are unvoiced, position 0 among the
    // voiced ones is period 3, so a selection that forgot to translate positions back would answer
    // 0 and be caught.
    ASSERT_FALSE(a.voiced().front());
    ASSERT_GT(std::count(a.voiced().begin(), a.voiced().end(), true), 20);
    for (int mode = 0; mode <= 4; ++mode)
    {
        const Selection picks = a.get_FrameSelection(8, 1024, false, static_cast<DissimilarityMode>(mode));
        ASSERT_FALSE(picks.empty()) << mode;
        for (const std::uint64_t p : picks)
            EXPECT_TRUE(a.voiced().at(p)) << "mode " << mode << " period " << p;
    }
    const std::vector<double> voicedScores = a.get_TotalDissVector(0);
    // Selector 0 has one entry for each voiced period, so unlike selector 1 its positions are not
    // period indices.
    EXPECT_EQ(voicedScores.size(),
              static_cast<std::size_t>(std::count(a.voiced().begin(), a.voiced().end(), true)));
    EXPECT_EQ(a.get_TotalDissVector(1).size(), a.periods().size());
}

TEST(WaveAnalyzerVoicing, TooFewVoicedPeriodsFailTheVoicedOnlyModes)
{
    // Silence, then a short tone: one frame more is asked for than periods are voiced.
    WaveAnalyzer a =
        analyse(TestSignals::concat(TestSignals::clickedSilence(12000), TestSignals::saw(100.0, 4000)));
    const auto voicedCount = static_cast<std::size_t>(std::count(a.voiced().begin(), a.voiced().end(), true));
    const std::size_t frames = voicedCount + 1;
    ASSERT_GT(voicedCount, 0u);
    // The request must not be reduced on its way in: with 32 voiced periods, asking for 33 would
    // be cut to 32 and succeed. The limit counts all periods, not just the voiced ones, so a
    // request beyond the voiced count still reaches the mode.
    ASSERT_LE(frames, std::min<std::size_t>(a.periods().size(), 32));
    EXPECT_TRUE(
        startsWith(failureOf([&] { a.get_FrameSelection(frames, 1024, false, DissimilarityMode::Total); }),
                   "Eigen assertion failed: startRow >= 0 && blockRows >= 0"));
    EXPECT_EQ(failureOf([&] { a.get_FrameSelection(frames, 1024, false, DissimilarityMode::Blockwise); }),
              "The Signal is too short for this mode");
    // The same count succeeds over all periods, which shows that the lack of voiced ones caused
    // both failures.
    EXPECT_EQ(a.get_FrameSelection(frames, 1024, true, DissimilarityMode::Total).size(), frames);
}

// Total fails even when all periods are allowed, so it needs a voiced period in either case.
// Blockwise over all periods does not, and still gives its four frames.
TEST(WaveAnalyzerVoicing, NoVoicedPeriodFailsEveryTotalSelection)
{
    WaveAnalyzer a = analyse(TestSignals::clickedSilence(30000));
    ASSERT_EQ(std::count(a.voiced().begin(), a.voiced().end(), true), 0);
    for (const bool all : {false, true})
    {
        const std::string failure =
            failureOf([&] { a.get_FrameSelection(4, 1024, all, DissimilarityMode::Total); });
        EXPECT_NE(failure.find("you are using an empty matrix"), std::string::npos) << all << ": " << failure;
    }
    EXPECT_EQ(a.get_FrameSelection(4, 1024, true, DissimilarityMode::Blockwise).size(), 4u);
}

TEST(WaveAnalyzerFrames, AConstantPeriodIsALineOfZeros)
{
    // A click, then a constant level: no pitch, and the periods after the first are flat.
    WaveAnalyzer a = analyse(TestSignals::concat({1.0}, std::vector<double>(20000, 0.5)));
    ASSERT_GE(a.periods().size(), 2u);
    // Period 1 is used because period 0 contains the click. Its samples all equal their mean, so
    // nothing is left to scale, and dividing by that zero peak would give NaN, which the
    // comparison with 0.0 below would reject.
    const auto frames = a.get_Frames({1});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames[0].empty());
    EXPECT_TRUE(std::all_of(frames[0].begin(), frames[0].end(), [](double v) { return v == 0.0; }));
}
} // namespace
