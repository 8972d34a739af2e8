#pragma once

#include "wavetable/WaveEigen.h"

#include <cstdint>
#include <vector>

// How different two periods sound, and the strategies that choose frames by it.
//
// S holds one magnitude spectrum a column (every entry at least 1e-7), W one loudness weight
// a row. D(i, j) sums W[k] * max / min of the two columns' bins: two identical spectra give
// the sum of the weights, and the more the spectra differ, the larger it is. The strategies
// answer column positions in S; the analyzer translates them into period indices.
namespace WaveAnalysis
{
using Selection = std::vector<std::uint64_t>;

double get_Dissimilarity(const Vector& W, const Matrix& S, Eigen::Index i, Eigen::Index j);

// Every column's sum of D against all other columns (each unordered pair evaluated once),
// and, for the columns `marked`, the sums over the marked columns only (0 elsewhere).
struct DissimilaritySums
{
    Vector all;
    Vector marked;
};
DissimilaritySums dissimilaritySums(const Vector& W, const Matrix& S, const std::vector<bool>& marked);

// 1.01 * max(v) - v: the least dissimilar scores highest, the most dissimilar 0.01 * max(v).
// An empty vector fails with Eigen's empty-matrix assertion.
Vector totalScores(const Vector& sums);

// Positions of v in ascending order of value, equal values in position order.
std::vector<std::uint64_t> argsortAscending(const Vector& v);

// The strategies: the columns split into `count` near-equal blocks (the first m mod count
// one column longer), each giving its most dissimilar column within the block (Blockwise)
// or the one most unlike the previous block's pick (Sequential); ranges split breadth-first
// at their most dissimilar column (Recursive) or at the column most unlike the two picks
// enclosing them (MiddlePoint). The splitting ones may answer fewer than `count` columns,
// and prune an excess to the picks most unlike their neighbours.
Selection select_Blockwise(const Matrix& S, const Vector& W, std::uint64_t count);
Selection select_Sequential(const Matrix& S, const Vector& W, std::uint64_t count);
Selection select_Recursive(const Matrix& S, const Vector& W, std::uint64_t count);
Selection select_MiddlePoint(const Matrix& S, const Vector& W, std::uint64_t count);

using FrameSelector = Selection (*)(const Matrix& S, const Vector& W, std::uint64_t count);
// By mode: 1 Blockwise, 2 Sequential, 3 Recursive, 4 MiddlePoint (0, Total, is no strategy
// of this kind: it ranks by the totals and has no entry).
extern const FrameSelector kFrameSelectors[5];

// The `count` blocks [first, end) that the two block strategies split `columns` into.
struct ColumnRange
{
    Eigen::Index first;
    Eigen::Index end;
};
std::vector<ColumnRange> blockLayout(Eigen::Index columns, std::uint64_t count);
} // namespace WaveAnalysis
