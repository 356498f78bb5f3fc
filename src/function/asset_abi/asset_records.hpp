#pragma once
// Records that the toolkit owns and passes to a function's operations.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <Eigen/Core>
#include <Eigen/SparseCore>

#include "asset_abi/argument_records.hpp"

namespace ASSET {

using velmaris::LaneMatrixView;
using velmaris::LaneArray;
using velmaris::LaneVectorView;
using velmaris::MatrixView;
using velmaris::VectorView;

// Input ranges a function reads: one column (start, length) per range.
using DomainTable = Eigen::Matrix<std::int32_t, 2, Eigen::Dynamic>;

// The solver's sparse KKT matrix; operations add into its value array only.
using KktMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, std::int32_t>;

// One mutex per locked KKT column.
using ColumnMutexes = std::vector<std::mutex>;

// Describes one batch of points for the solver operations.
struct BatchIndexRecord {
  std::int64_t reserved0 = 0;
  std::int32_t point_count = 0;
  std::int16_t reserved1 = 0;
  bool jacobian_unlocked = false;
  std::int8_t reserved2 = 0;
  Eigen::Matrix<std::int32_t, Eigen::Dynamic, Eigen::Dynamic> input_indices;       // 3 x P
  Eigen::Matrix<std::int32_t, Eigen::Dynamic, Eigen::Dynamic> multiplier_indices;  // 3 x P
  Eigen::Matrix<std::int32_t, Eigen::Dynamic, 1> input_contiguous;
  Eigen::Matrix<std::int32_t, Eigen::Dynamic, 1> multiplier_contiguous;
  Eigen::Matrix<std::int32_t, Eigen::Dynamic, 1> output_offsets;
  Eigen::Matrix<std::int32_t, Eigen::Dynamic, 1> gradient_offsets;
  Eigen::Matrix<std::int32_t, Eigen::Dynamic, 1> kkt_starts;
};

static_assert(offsetof(BatchIndexRecord, point_count) == 8);
static_assert(offsetof(BatchIndexRecord, jacobian_unlocked) == 14);
static_assert(offsetof(BatchIndexRecord, input_indices) == 16);
static_assert(offsetof(BatchIndexRecord, multiplier_indices) == 40);
static_assert(offsetof(BatchIndexRecord, input_contiguous) == 64);
static_assert(offsetof(BatchIndexRecord, multiplier_contiguous) == 80);
static_assert(offsetof(BatchIndexRecord, output_offsets) == 96);
static_assert(offsetof(BatchIndexRecord, gradient_offsets) == 112);
static_assert(offsetof(BatchIndexRecord, kkt_starts) == 128);

static_assert(sizeof(DomainTable) == 16, "a domain table is an element pointer and a column count");

}  // namespace ASSET
