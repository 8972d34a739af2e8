/*
 * Trims, normalises and segments a recording once, then serves repeated frame selections from what
 * it keeps. The constructor fills the signal, the periods, their voiced flags and a spectra matrix
 * with one column per period. Selection recomputes the spectra only when the FFT length changes,
 * and keeps the Total scores together with the length they were made for. Voiced-only selection
 * works on a dense list of candidates and maps its picks back, so the returned indices count all
 * periods and fit get_Frames and get_FramePositions.
 */
#include "wavetable/WaveAnalyzer.h"

#include "wavetable/WavePeriods.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace WaveAnalysis;

WaveAnalyzer::WaveAnalyzer(std::vector<double> signal, std::uint32_t Fs, double tolerance)
    : Fs_(Fs), tolerance_(tolerance)
{
    maxFrames_ = 32;
    totalsFFTLen_ = 0;
    if (Fs_ < 1) throw std::runtime_error(kIllegalRate);
    // Has to come before the peak: a NaN or infinity there would spread through the division into
    // the whole signal.
    if (!std::all_of(signal.begin(), signal.end(), [](double v) { return std::isfinite(v); }))
        throw std::runtime_error(kNotFinite);

    const Eigen::Map<const Vector> raw(signal.data(), static_cast<Eigen::Index>(signal.size()));
    const double peak = raw.cwiseAbs().maxCoeff(); // an empty signal fails Eigen's assertion here
    if (peak == 0.0) throw std::runtime_error(kSilence);

    const auto nonZero = [](double v) { return v != 0.0; };
    const auto first = std::find_if(signal.begin(), signal.end(), nonZero) - signal.begin();
    // Index of the last non-zero sample. For {0, 0, 1, -2, 0.5, 0} first is 2, last is 4 and the
    // peak is 2, so signal_ becomes {0.5, -1}.
    const auto last = signal.rend() - std::find_if(signal.rbegin(), signal.rend(), nonZero) - 1;
    // A single non-zero sample gives last == first, which would leave an empty signal, so it
    // counts as silence too.
    if (last <= first) throw std::runtime_error(kSilence);
    // The last non-zero sample goes with the trailing zeros: the period ends are exclusive.
    signal_ = raw.segment(first, last - first) / peak;

    Segmentation cut = segmentPeriods(fft_, signal_, Fs_, tolerance_);
    periods_ = std::move(cut.periods);
    voiced_ = std::move(cut.voiced);
    calc_Spectra(1024);
    // 0 marks the totals as not yet made. It matches no request, since get_FrameSelection refuses
    // an FFTLen below 1.
    totalsFFTLen_ = 0;
}

void WaveAnalyzer::calc_Spectra(std::uint32_t FFTLen)
{
    spectra_ = periodSpectra(fft_, signal_, periods_, FFTLen);
    ++spectraComputations_;
}

// Doubles as the map from candidate number to period index: flags {0, 1, 1, 0, 1} give {1, 2, 4},
// so voiced candidate 2 is period 4.
std::vector<std::uint64_t> WaveAnalyzer::voicedPeriods() const
{
    std::vector<std::uint64_t> list;
    for (std::size_t i = 0; i < voiced_.size(); ++i)
        if (voiced_[i]) list.push_back(i);
    return list;
}

// The marked sums are indexed by period. Gathering the voiced ones densely makes entry k of
// totalVoiced_ belong to voicedPeriods()[k], which selectByTotal relies on when it maps picks
// back.
void WaveAnalyzer::calc_TotalDiss(const Vector& W)
{
    const DissimilaritySums sums = dissimilaritySums(W, spectra_, voiced_);
    const std::vector<std::uint64_t> voicedList = voicedPeriods();
    Vector voicedSums(static_cast<Eigen::Index>(voicedList.size()));
    for (std::size_t k = 0; k < voicedList.size(); ++k)
        voicedSums[static_cast<Eigen::Index>(k)] = sums.marked[static_cast<Eigen::Index>(voicedList[k])];
    // Both or neither: with no voiced period this fails on the empty vector, and the scores of
    // all periods are not left behind half-made.
    Vector all = totalScores(sums.all);
    Vector voiced = totalScores(voicedSums);
    totalAll_ = std::move(all);
    totalVoiced_ = std::move(voiced);
}

std::vector<double> WaveAnalyzer::get_TotalDissVector(int selector)
{
    if (totalAll_.size() == 0)
    {
        // Scores made on demand use the length of the present spectra, which is 1024 until a
        // selection asks for another.
        const auto rows = static_cast<std::uint32_t>(spectra_.rows());
        calc_TotalDiss(get_AWeights(rows, Fs_));
        totalsFFTLen_ = rows;
    }
    const Vector* v = nullptr;
    if (selector == 0)
        v = &totalVoiced_;
    else if (selector == 1)
        v = &totalAll_;
    if (!v)
    {
        AM_STD::logPrintf("get_TotalDissVector: missing case!");
        return {};
    }
    return std::vector<double>(v->data(), v->data() + v->size());
}

Selection WaveAnalyzer::selectByTotal(std::uint64_t count, std::uint32_t FFTLen, bool allPeriods)
{
    if (FFTLen != totalsFFTLen_)
    {
        calc_TotalDiss(get_AWeights(FFTLen, Fs_));
        // Set only after the scores are complete: if calc_TotalDiss throws, the old length stays
        // and the next call for this one computes again.
        totalsFFTLen_ = FFTLen;
    }
    const std::vector<double> scores = get_TotalDissVector(allPeriods ? 1 : 0);
    const Vector v = Eigen::Map<const Vector>(scores.data(), static_cast<Eigen::Index>(scores.size()));
    const std::vector<std::uint64_t> order = argsortAscending(v);
    const Eigen::Map<const Eigen::Matrix<std::uint64_t, Eigen::Dynamic, 1>> ranked(
        order.data(), static_cast<Eigen::Index>(order.size()));
    // Fewer candidates than frames (too few voiced periods) fail Eigen's block assertion.
    const auto best = ranked.tail(static_cast<Eigen::Index>(count));
    // Copies the end of the ascending order, so the highest score comes last. With five candidates
    // and a count of 2, these are the entries at ranks 3 and 4.
    Selection picks(best.data(), best.data() + best.size());
    if (!allPeriods)
    {
        const std::vector<std::uint64_t> voicedList = voicedPeriods();
        for (std::uint64_t& p : picks)
            p = voicedList[p];
    }
    return picks;
}

Selection WaveAnalyzer::get_FrameSelection(std::uint64_t frameCount, std::uint32_t FFTLen, bool allPeriods,
                                           DissimilarityMode mode)
{
    if (FFTLen < 1) throw std::runtime_error(kIllegalRate);
    const int modeIndex = static_cast<int>(mode);
    // The enum is cast to a table index below, so a value outside its enumerators must stop here.
    if (modeIndex < 0 || modeIndex > 4) throw std::invalid_argument("Unknown dissimilarity mode");
    if (static_cast<Eigen::Index>(FFTLen) != spectra_.rows()) calc_Spectra(FFTLen);
    // A request for 100 frames gets 20 from a recording of 20 periods and 32 from one of 50.
    const std::uint64_t count = std::min<std::uint64_t>(
        {frameCount, static_cast<std::uint64_t>(periods_.size()), static_cast<std::uint64_t>(maxFrames_)});

    // Total leaves before the table lookup because it ranks by the cached scores rather than by
    // one of the selector functions.
    if (mode == DissimilarityMode::Total) return selectByTotal(count, FFTLen, allPeriods);

    const Vector W = get_AWeights(FFTLen, Fs_);
    const FrameSelector select = kFrameSelectors[modeIndex];
    if (allPeriods) return select(spectra_, W, count);

    // The selectors know nothing of voicing, so they get a matrix of the voiced columns alone.
    // Their picks are column numbers in it and have to go through voicedList to become period
    // indices.
    const std::vector<std::uint64_t> voicedList = voicedPeriods();
    Matrix voicedSpectra(spectra_.rows(), static_cast<Eigen::Index>(voicedList.size()));
    for (std::size_t k = 0; k < voicedList.size(); ++k)
        voicedSpectra.col(static_cast<Eigen::Index>(k)) =
            spectra_.col(static_cast<Eigen::Index>(voicedList[k]));
    Selection picks = select(voicedSpectra, W, count);
    for (std::uint64_t& p : picks)
        p = voicedList[p];
    return picks;
}

std::vector<std::vector<double>> WaveAnalyzer::get_Frames(const Selection& indices) const
{
    std::vector<std::vector<double>> frames;
    frames.reserve(indices.size());
    for (const std::uint64_t i : indices)
    {
        // at() turns an index that is no period of this recording into std::out_of_range. Each
        // frame keeps the length of its period, so the frames may differ in length.
        const Period& period = periods_.at(i);
        Vector frame = signal_.segment(static_cast<Eigen::Index>(period.first),
                                       static_cast<Eigen::Index>(period.second - period.first));
        // The mean goes first, since removing it moves the peak: {0, 1, 5} becomes {-2, -1, 3} and
        // only then is divided by 3.
        frame.array() -= frame.mean();
        const double peak = frame.cwiseAbs().maxCoeff();
        // A constant period has nothing left after its mean: it stays a line of zeros.
        if (peak > 0.0) frame /= peak;
        frames.emplace_back(frame.data(), frame.data() + frame.size());
    }
    return frames;
}

// Positions are period starts relative to the trimmed signal, not the recording as passed in: a
// period starting at sample 500 of 2000 gives 0.25.
std::vector<float> WaveAnalyzer::get_FramePositions(const Selection& indices) const
{
    std::vector<float> positions;
    positions.reserve(indices.size());
    for (const std::uint64_t i : indices)
        positions.push_back(static_cast<float>(periods_.at(i).first) / static_cast<float>(signal_.size()));
    return positions;
}
