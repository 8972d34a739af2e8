#include "wavetable/WaveFrameSelection.h"

#include "wavetable/WaveAnalysisControl.h"

#include <algorithm>
#include <deque>
#include <numeric>
#include <stdexcept>

namespace WaveAnalysis
{
namespace
{
// 8192 columns: a table of 268 MB of pair values.
constexpr Eigen::Index kMaxCachedColumns = 8192;

// Position of the first largest score in [first, end) of `scores`.
Eigen::Index argmax(const Vector& scores, Eigen::Index first, Eigen::Index end)
{
    // Checked: a range running backwards fails on the segment, an empty one on its first entry.
    const auto part = scores.segment(first, end - first);
    Eigen::Index best = 0;
    double value = part(0);
    for (Eigen::Index k = 1; k < part.size(); ++k)
    {
        if (part[k] > value)
        {
            value = part[k];
            best = k;
        }
    }
    return first + best;
}

// Calls pair(i, j) once for every column pair i < j of an m-column matrix of `rows` rows, in
// tiles of columns, so that the pairs of two tiles are evaluated while both tiles sit in the
// cache: a recording of a minute holds thousands of periods, far more than fit.
template <class Pair>
void forEachColumnPair(Eigen::Index m, Eigen::Index rows, Pair&& pair)
{
    const Eigen::Index tile = std::max<Eigen::Index>(1, (256 * 1024) / std::max<Eigen::Index>(1, 8 * rows));
    for (Eigen::Index i0 = 0; i0 < m; i0 += tile)
        for (Eigen::Index j0 = i0; j0 < m; j0 += tile)
        {
            // The pairs left lie in the triangle below row i0.
            const double left = static_cast<double>(m - i0) / static_cast<double>(m);
            checkpoint(0.6f, 1.0f, 1.0 - left * left);
            for (Eigen::Index i = i0; i < std::min(i0 + tile, m); ++i)
                for (Eigen::Index j = std::max(j0, i + 1); j < std::min(j0 + tile, m); ++j)
                    pair(i, j);
        }
}

// D of column pairs, for strategies that sum over nested ranges. With `cached` every pair is
// evaluated once up front (packed lower triangle); otherwise each query evaluates D.
class PairDissimilarities
{
public:
    PairDissimilarities(const Matrix& S, const Vector& W, bool cached) : S_(S), W_(W)
    {
        if (!cached || S.cols() < 2) return;
        const Eigen::Index m = S.cols();
        table_.resize(static_cast<std::size_t>(m) * static_cast<std::size_t>(m - 1) / 2);
        forEachColumnPair(m, S.rows(), [&](Eigen::Index i, Eigen::Index j)
                          { table_[slot(i, j)] = get_Dissimilarity(W, S, i, j); });
    }

    double operator()(Eigen::Index i, Eigen::Index j) const
    {
        return table_.empty() ? get_Dissimilarity(W_, S_, i, j) : table_[slot(i, j)];
    }

private:
    static std::size_t slot(Eigen::Index i, Eigen::Index j)
    {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(j - 1) / 2 +
               static_cast<std::size_t>(i);
    }
    const Matrix& S_;
    const Vector& W_;
    std::vector<double> table_;
};

// Each column's sum of D against the other columns of [first, end), into `sums`.
void rangeSums(const PairDissimilarities& D, Eigen::Index first, Eigen::Index end, Vector& sums)
{
    sums.segment(first, std::max<Eigen::Index>(end - first, 0)).setZero();
    for (Eigen::Index i = first; i < end; ++i)
    {
        checkpoint();
        for (Eigen::Index j = i + 1; j < end; ++j)
        {
            const double d = D(i, j);
            sums[i] += d;
            sums[j] += d;
        }
    }
}

void requireColumns(const Matrix& S, std::uint64_t count)
{
    if (static_cast<std::uint64_t>(S.cols()) < count)
        throw std::invalid_argument("The Signal is too short for this mode");
}

// Keeps at most `count` of the picks: those most unlike their neighbours, in column order.
Selection finishPicks(const Matrix& S, const Vector& W, std::vector<Eigen::Index> picks, std::uint64_t count)
{
    std::sort(picks.begin(), picks.end());
    if (picks.size() <= count) return Selection(picks.begin(), picks.end());
    const std::size_t n = picks.size();
    Vector scores(static_cast<Eigen::Index>(n));
    for (std::size_t k = 0; k < n; ++k)
    {
        const Eigen::Index q = picks[k];
        if (k == 0)
            scores[0] = 2.0 * get_Dissimilarity(W, S, q, picks[1]);
        else if (k == n - 1)
            scores[static_cast<Eigen::Index>(k)] = 2.0 * get_Dissimilarity(W, S, q, picks[n - 2]);
        else
            scores[static_cast<Eigen::Index>(k)] =
                get_Dissimilarity(W, S, q, picks[k - 1]) + get_Dissimilarity(W, S, q, picks[k + 1]);
    }
    const std::vector<std::uint64_t> order = argsortAscending(scores);
    Selection kept;
    for (std::size_t k = order.size() - count; k < order.size(); ++k)
        kept.push_back(static_cast<std::uint64_t>(picks[order[k]]));
    std::sort(kept.begin(), kept.end());
    return kept;
}

struct Range
{
    Eigen::Index first;
    Eigen::Index last; // inclusive
};

// Queues the parts of `range` left and right of `pick` that still hold two columns or more.
void split(std::deque<Range>& queue, const Range& range, Eigen::Index pick)
{
    if (pick - range.first >= 2) queue.push_back({range.first, pick - 1});
    if (range.last - pick >= 2) queue.push_back({pick + 1, range.last});
}
} // namespace

double get_Dissimilarity(const Vector& W, const Matrix& S, Eigen::Index i, Eigen::Index j)
{
    // Columns out of range, or weights of another length, fail Eigen's assertions here.
    const auto a = S.col(i).array();
    const auto b = S.col(j).array();
    return (W.array() * a.max(b) / a.min(b)).sum();
}

DissimilaritySums dissimilaritySums(const Vector& W, const Matrix& S, const std::vector<bool>& marked)
{
    const Eigen::Index m = S.cols();
    eigen_assert(static_cast<Eigen::Index>(marked.size()) == m && "one mark a column");
    DissimilaritySums sums{Vector::Zero(m), Vector::Zero(m)};
    forEachColumnPair(m, S.rows(),
                      [&](Eigen::Index i, Eigen::Index j)
                      {
                          const double d = get_Dissimilarity(W, S, i, j);
                          sums.all[i] += d;
                          sums.all[j] += d;
                          if (marked[static_cast<std::size_t>(i)] && marked[static_cast<std::size_t>(j)])
                          {
                              sums.marked[i] += d;
                              sums.marked[j] += d;
                          }
                      });
    return sums;
}

Vector totalScores(const Vector& sums)
{
    const double top = sums.maxCoeff();
    return (1.01 * top - sums.array()).matrix();
}

std::vector<std::uint64_t> argsortAscending(const Vector& v)
{
    std::vector<std::uint64_t> order(static_cast<std::size_t>(v.size()));
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&v](std::uint64_t a, std::uint64_t b)
                     { return v[static_cast<Eigen::Index>(a)] < v[static_cast<Eigen::Index>(b)]; });
    return order;
}

std::vector<ColumnRange> blockLayout(Eigen::Index columns, std::uint64_t count)
{
    std::vector<ColumnRange> blocks;
    if (count == 0) return blocks;
    const auto c = static_cast<Eigen::Index>(count);
    const Eigen::Index rem = columns % c;
    const Eigen::Index len = columns / c;
    for (Eigen::Index d = 0; d < c; ++d)
        blocks.push_back({std::min(rem, d) + d * len, std::min(rem, d + 1) + (d + 1) * len});
    return blocks;
}

Selection select_Blockwise(const Matrix& S, const Vector& W, std::uint64_t count)
{
    requireColumns(S, count);
    const PairDissimilarities D(S, W, false);
    Vector sums = Vector::Zero(S.cols());
    Selection picks;
    for (const ColumnRange& block : blockLayout(S.cols(), count))
    {
        rangeSums(D, block.first, block.end, sums);
        picks.push_back(static_cast<std::uint64_t>(argmax(sums, block.first, block.end)));
    }
    return picks;
}

Selection select_Sequential(const Matrix& S, const Vector& W, std::uint64_t count)
{
    requireColumns(S, count);
    Vector scores = Vector::Zero(S.cols());
    Selection picks;
    const std::vector<ColumnRange> blocks = blockLayout(S.cols(), count);
    for (std::size_t d = 0; d < blocks.size(); ++d)
    {
        const ColumnRange& block = blocks[d];
        if (d == 0)
        {
            rangeSums(PairDissimilarities(S, W, false), block.first, block.end, scores);
        }
        else
        {
            const auto previous = static_cast<Eigen::Index>(picks.back());
            for (Eigen::Index j = block.first; j < block.end; ++j)
                scores[j] = get_Dissimilarity(W, S, previous, j);
        }
        picks.push_back(static_cast<std::uint64_t>(argmax(scores, block.first, block.end)));
    }
    return picks;
}

Selection select_Recursive(const Matrix& S, const Vector& W, std::uint64_t count)
{
    if (count == 0 || S.cols() == 0) return {};
    // Ranges nest, and a pick near the edge of a range leaves a part almost as large as the
    // range: evaluating D anew per range would cost a pass over nearly all pairs per pick.
    // Every pair is evaluated once instead, while the table stays within a few hundred MB.
    const PairDissimilarities D(S, W, S.cols() <= kMaxCachedColumns);
    Vector sums = Vector::Zero(S.cols());
    std::vector<Eigen::Index> picks;
    std::deque<Range> queue{{0, S.cols() - 1}};
    while (!queue.empty())
    {
        const Range range = queue.front();
        queue.pop_front();
        rangeSums(D, range.first, range.last + 1, sums);
        const Eigen::Index pick = argmax(sums, range.first, range.last + 1);
        picks.push_back(pick);
        if (count >= picks.size()) split(queue, range, pick);
    }
    return finishPicks(S, W, std::move(picks), count);
}

Selection select_MiddlePoint(const Matrix& S, const Vector& W, std::uint64_t count)
{
    if (count == 0) return {};
    const Eigen::Index m = S.cols();
    Vector scores = Vector::Zero(std::max<Eigen::Index>(m, 0));
    std::vector<Eigen::Index> picks{0, m - 1};
    std::deque<Range> queue{{1, m - 2}};
    while (!queue.empty())
    {
        const Range range = queue.front();
        queue.pop_front();
        // Fewer than three columns leave the first range empty or backwards: argmax fails on it.
        for (Eigen::Index i = range.first; i <= range.last; ++i)
            scores[i] =
                get_Dissimilarity(W, S, range.first - 1, i) + get_Dissimilarity(W, S, range.last + 1, i);
        const Eigen::Index pick = argmax(scores, range.first, range.last + 1);
        picks.push_back(pick);
        if (count >= picks.size()) split(queue, range, pick);
    }
    return finishPicks(S, W, std::move(picks), count);
}

const FrameSelector kFrameSelectors[5] = {nullptr, select_Blockwise, select_Sequential, select_Recursive,
                                          select_MiddlePoint};
} // namespace WaveAnalysis
