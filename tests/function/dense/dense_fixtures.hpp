#pragma once
// Helpers for the dense matrix operations: the interface they are reached
// through, matrices embedded in sentinel-filled buffers, and a plain triple
// loop to compare products against.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include <Eigen/Core>

#include "bit_comparison.hpp"
#include "close_comparison.hpp"
#include "harmonics_model.hpp"
#include "random_numbers.hpp"

namespace velmaris_test {

using DenseConcept = ASSET::DenseFunctionSpec<-1, -1>::Concept;
using velmaris::MatrixView;

// The smallest valid field: nothing in it matters to these operations.
inline velmaris::Harmonics zero_field() {
  return velmaris::Harmonics(Eigen::MatrixXd::Zero(3, 3), Eigen::MatrixXd::Zero(3, 3), 2, 0);
}

// One model for the whole suite, reached only through its interface.
inline DenseConcept& dense_interface() {
  static const std::shared_ptr<velmaris::GenericFunction::Concept> model =
      velmaris::make_function_model(zero_field());
  return *model;
}

// Written into every element of a buffer that lies outside the matrix.
constexpr double kSentinel = -1.0e300;

// A rows x cols matrix stored as a block of a larger column-major buffer:
// `offset` elements before it, `gap` elements between the end of one column
// and the start of the next, and `tail` elements after it.
class PaddedMatrix {
 public:
  PaddedMatrix(std::int64_t rows, std::int64_t cols, std::int64_t gap = 0,
               std::int64_t offset = 0, std::int64_t tail = 0)
      : rows_(rows),
        cols_(cols),
        stride_(rows + gap > 0 ? rows + gap : 1),
        offset_(offset),
        storage_(static_cast<std::size_t>(offset + stride_ * cols + tail), kSentinel) {}

  MatrixView view() { return MatrixView{storage_.data() + offset_, rows_, cols_, stride_}; }

  std::int64_t rows() const { return rows_; }
  std::int64_t cols() const { return cols_; }

  double& operator()(std::int64_t i, std::int64_t j) { return storage_[index(i, j)]; }
  double operator()(std::int64_t i, std::int64_t j) const { return storage_[index(i, j)]; }

  Eigen::MatrixXd values() const {
    Eigen::MatrixXd out(rows_, cols_);
    for (std::int64_t j = 0; j < cols_; ++j)
      for (std::int64_t i = 0; i < rows_; ++i) out(i, j) = (*this)(i, j);
    return out;
  }

  void set(const Eigen::MatrixXd& values) {
    for (std::int64_t j = 0; j < cols_; ++j)
      for (std::int64_t i = 0; i < rows_; ++i) (*this)(i, j) = values(i, j);
  }

  // Every element outside the matrix still holds the sentinel.
  ::testing::AssertionResult padding_untouched() const {
    for (std::size_t k = 0; k < storage_.size(); ++k) {
      if (inside(static_cast<std::int64_t>(k))) continue;
      if (!same_bits(storage_[k], kSentinel)) {
        return ::testing::AssertionFailure()
               << "buffer element " << k << " outside the " << rows_ << "x" << cols_
               << " block (stride " << stride_ << ") was changed to " << storage_[k];
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  std::size_t index(std::int64_t i, std::int64_t j) const {
    return static_cast<std::size_t>(offset_ + i + j * stride_);
  }
  bool inside(std::int64_t k) const {
    if (k < offset_) return false;
    const std::int64_t i = (k - offset_) % stride_;
    const std::int64_t j = (k - offset_) / stride_;
    return i < rows_ && j < cols_;
  }

  std::int64_t rows_, cols_, stride_, offset_;
  std::vector<double> storage_;
};

inline Eigen::MatrixXd random_matrix(Rng& rng, std::int64_t rows, std::int64_t cols) {
  Eigen::MatrixXd m(rows, cols);
  for (Eigen::Index k = 0; k < m.size(); ++k) m.data()[k] = uniform(rng, -1.0, 1.0);
  return m;
}

// Small integers: every product and sum is exact, whatever the order of
// summation or the use of fused multiply-adds.
inline Eigen::MatrixXd integer_matrix(Rng& rng, std::int64_t rows, std::int64_t cols) {
  Eigen::MatrixXd m(rows, cols);
  for (Eigen::Index k = 0; k < m.size(); ++k) m.data()[k] = uniform_int(rng, -16, 16);
  return m;
}

// L * R by the textbook loop in extended precision, and sum |L||R| per
// element, the scale of the rounding error of any summation order.
struct ReferenceProduct {
  Eigen::MatrixXd value;
  Eigen::MatrixXd magnitude;
};

inline ReferenceProduct reference_product(const Eigen::MatrixXd& L, const Eigen::MatrixXd& R) {
  ReferenceProduct out{Eigen::MatrixXd(L.rows(), R.cols()), Eigen::MatrixXd(L.rows(), R.cols())};
  for (Eigen::Index i = 0; i < L.rows(); ++i) {
    for (Eigen::Index j = 0; j < R.cols(); ++j) {
      long double sum = 0, magnitude = 0;
      for (Eigen::Index p = 0; p < L.cols(); ++p) {
        sum += static_cast<long double>(L(i, p)) * R(p, j);
        magnitude += std::fabs(static_cast<long double>(L(i, p)) * R(p, j));
      }
      out.value(i, j) = static_cast<double>(sum);
      out.magnitude(i, j) = static_cast<double>(magnitude);
    }
  }
  return out;
}

enum class Update { subtract, add, assign };

// old (op) L*R, with a per-element bound on the rounding of a double
// evaluation of inner dimension k.
struct ExpectedUpdate {
  Eigen::MatrixXd value;
  Eigen::MatrixXd tolerance;
};

inline ExpectedUpdate expected_update(Update update, const Eigen::MatrixXd& old_target,
                                      const Eigen::MatrixXd& L, const Eigen::MatrixXd& R) {
  const ReferenceProduct product = reference_product(L, R);
  const double eps = std::numeric_limits<double>::epsilon();
  const double k = static_cast<double>(L.cols());
  ExpectedUpdate out{product.value, 2 * eps * (k + 2) * product.magnitude};
  switch (update) {
    case Update::subtract:
      out.value = old_target - product.value;
      out.tolerance += 2 * eps * old_target.cwiseAbs();
      break;
    case Update::add:
      out.value = old_target + product.value;
      out.tolerance += 2 * eps * old_target.cwiseAbs();
      break;
    case Update::assign:
      break;
  }
  return out;
}

inline ::testing::AssertionResult matches(const Eigen::MatrixXd& actual,
                                          const ExpectedUpdate& expected) {
  if (actual.rows() != expected.value.rows() || actual.cols() != expected.value.cols())
    return ::testing::AssertionFailure() << "shape differs";
  // Column-major, element k at row k % rows and column k / rows.
  return within_bounds(actual.data(), expected.value.data(), static_cast<int>(actual.size()),
                       [&](int k) { return expected.tolerance.data()[k]; });
}

inline ::testing::AssertionResult bitwise_equal(const Eigen::MatrixXd& actual,
                                                const Eigen::MatrixXd& expected) {
  if (actual.rows() != expected.rows() || actual.cols() != expected.cols())
    return ::testing::AssertionFailure() << "shape differs";
  // Column-major, element k at row k % rows and column k / rows.
  return same_bits(actual.data(), expected.data(), static_cast<int>(actual.size()));
}

// The six products, as the toolkit reaches them: by their slot in the table.
using ProductSlot = void (DenseConcept::*)(const MatrixView&, const MatrixView&,
                                           const MatrixView&) const;

struct ProductOperation {
  const char* name;
  ProductSlot slot;
  Update update;
  bool buffered;
};

inline const std::vector<ProductOperation>& product_operations() {
  static const std::vector<ProductOperation> operations = {
      {"subtract_product", &DenseConcept::subtract_product, Update::subtract, false},
      {"add_product", &DenseConcept::add_product, Update::add, false},
      {"assign_product", &DenseConcept::assign_product, Update::assign, false},
      {"subtract_product_buffered", &DenseConcept::subtract_product_buffered, Update::subtract,
       true},
      {"add_product_buffered", &DenseConcept::add_product_buffered, Update::add, true},
      {"assign_product_buffered", &DenseConcept::assign_product_buffered, Update::assign, true},
  };
  return operations;
}

inline void call(const ProductOperation& op, const MatrixView& T, const MatrixView& L,
                 const MatrixView& R) {
  (dense_interface().*op.slot)(T, L, R);
}

// The three element-wise updates with a source, likewise.
using ElementwiseSlot = void (DenseConcept::*)(const MatrixView&, const MatrixView&) const;

struct ElementwiseOperation {
  const char* name;
  ElementwiseSlot slot;
  Update update;
};

inline const std::vector<ElementwiseOperation>& elementwise_operations() {
  static const std::vector<ElementwiseOperation> operations = {
      {"subtract_matrix", &DenseConcept::subtract_matrix, Update::subtract},
      {"add_matrix", &DenseConcept::add_matrix, Update::add},
      {"assign_matrix", &DenseConcept::assign_matrix, Update::assign},
  };
  return operations;
}

inline void call(const ElementwiseOperation& op, const MatrixView& T, const MatrixView& A) {
  (dense_interface().*op.slot)(T, A);
}

}  // namespace velmaris_test
