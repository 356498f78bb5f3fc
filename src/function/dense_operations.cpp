#include "dense_operations.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include <Eigen/Core>

namespace velmaris {
namespace {

// Products with k + m + n below this are formed coefficient by coefficient,
// larger ones by the blocked kernels; callers rely on Eigen's default split.
static_assert(EIGEN_GEMM_TO_COEFFBASED_THRESHOLD == 20, "Eigen's product split was changed");

using MatrixMap = Eigen::Map<Eigen::MatrixXd, 0, Eigen::OuterStride<>>;
using ConstMatrixMap = Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>;

MatrixMap target_map(const MatrixView& view) {
  return MatrixMap(view.data, view.rows, view.cols, Eigen::OuterStride<>(view.col_stride));
}

ConstMatrixMap operand_map(const MatrixView& view) {
  return ConstMatrixMap(view.data, view.rows, view.cols, Eigen::OuterStride<>(view.col_stride));
}

// An element-wise source is read with the target's shape: only its element
// pointer and column stride count.
ConstMatrixMap source_map(const double* data, std::int64_t col_stride, const MatrixView& target) {
  return ConstMatrixMap(data, target.rows, target.cols, Eigen::OuterStride<>(col_stride));
}

// Eigen's aligned allocator adds the alignment to the byte count unchecked, so
// the last few element counts below its own overflow limit wrap around to a
// tiny block. No heap can serve such counts anyway: refuse them as it would.
constexpr std::int64_t largest_product_count = static_cast<std::int64_t>(
    (std::numeric_limits<std::size_t>::max() - EIGEN_DEFAULT_ALIGN_BYTES) / sizeof(double));

// The product is finished in its own storage before the target is touched, so
// the target may overlap the operands. Nothing is allocated when it is empty.
Eigen::MatrixXd buffered_product(const MatrixView& left, const MatrixView& right) {
  const std::int64_t rows = left.rows;
  const std::int64_t cols = right.cols;
  if (rows != 0 && cols != 0 && rows > largest_product_count / cols) throw std::bad_alloc();
  Eigen::MatrixXd product(rows, cols);
  product.noalias() = operand_map(left) * operand_map(right);
  return product;
}

}  // namespace

// Factors 0 and 1 take no short cut: 0 * NaN and 0 * inf stay NaN.
void scale_matrix(const MatrixView& target, double factor) { target_map(target) *= factor; }

// The target may be the source itself: each element is read before it is
// written, and nothing else is.
void subtract_matrix(const MatrixView& target, const MatrixView& source) {
  target_map(target) -= source_map(source.data, source.col_stride, target);
}

void add_matrix(const MatrixView& target, const MatrixView& source) {
  target_map(target) += source_map(source.data, source.col_stride, target);
}

void assign_matrix(const MatrixView& target, const MatrixView& source) {
  target_map(target) = source_map(source.data, source.col_stride, target);
}

// noalias() keeps Eigen from evaluating the product into a temporary first.
void subtract_product(const MatrixView& target, const MatrixView& left, const MatrixView& right) {
  target_map(target).noalias() -= operand_map(left) * operand_map(right);
}

void add_product(const MatrixView& target, const MatrixView& left, const MatrixView& right) {
  target_map(target).noalias() += operand_map(left) * operand_map(right);
}

// With an inner dimension of 0 Eigen zeroes the target and adds nothing.
void assign_product(const MatrixView& target, const MatrixView& left, const MatrixView& right) {
  target_map(target).noalias() = operand_map(left) * operand_map(right);
}

void subtract_product_buffered(const MatrixView& target, const MatrixView& left,
                               const MatrixView& right) {
  const Eigen::MatrixXd product = buffered_product(left, right);
  target_map(target) -= source_map(product.data(), product.rows(), target);
}

void add_product_buffered(const MatrixView& target, const MatrixView& left,
                          const MatrixView& right) {
  const Eigen::MatrixXd product = buffered_product(left, right);
  target_map(target) += source_map(product.data(), product.rows(), target);
}

void assign_product_buffered(const MatrixView& target, const MatrixView& left,
                             const MatrixView& right) {
  const Eigen::MatrixXd product = buffered_product(left, right);
  target_map(target) = source_map(product.data(), product.rows(), target);
}

}  // namespace velmaris
