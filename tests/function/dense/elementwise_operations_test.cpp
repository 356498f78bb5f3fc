// scale_matrix, subtract_matrix, add_matrix and assign_matrix on views of
// every shape, inside larger buffers whose other elements must stay as they
// were.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "dense/dense_fixtures.hpp"

namespace velmaris_test {
namespace {

// The shape, then for target and source separately the gap between columns and the offset before
// the first element, as PaddedMatrix takes them.
struct Layout {
  std::int64_t rows, cols;
  std::int64_t target_gap, target_offset;
  std::int64_t source_gap, source_offset;
};

// The layouts include empty shapes (0x0, 0x5, 5x0), one element, a row, a column, and square and
// larger blocks. Target and source strides differ in most entries. With zero rows the stride falls
// to the gap, or to 1 when the gap is 0.
const Layout kLayouts[] = {
    {0, 0, 0, 0, 0, 0},  {0, 5, 2, 1, 0, 0},  {5, 0, 0, 3, 1, 0},  {1, 1, 0, 0, 0, 0},
    {1, 1, 4, 2, 3, 1},  {3, 3, 0, 0, 0, 0},  {3, 3, 2, 1, 5, 3},  {1, 17, 3, 0, 0, 2},
    {17, 1, 0, 0, 6, 1}, {20, 20, 1, 0, 0, 0}, {37, 23, 5, 7, 11, 2}, {8, 9, 0, 0, 13, 0},
};

// This is trace text only. The offsets are left out.
std::string describe(const Layout& l) {
  std::ostringstream out;
  out << l.rows << "x" << l.cols << " target gap " << l.target_gap << " source gap "
      << l.source_gap;
  return out.str();
}

TEST(ScaleMatrix, MultipliesEveryElementAndNothingElse) {
  Rng rng(11);
  for (const Layout& layout : kLayouts) {
    for (double factor : {2.5, -1.0, 1.0, 0.0, -0.0, 1e-300, -3.75}) {
      SCOPED_TRACE(describe(layout) + " factor " + std::to_string(factor));
      // The tail of 3 places sentinels after the block too, so a write past the last column is
      // caught.
      PaddedMatrix T(layout.rows, layout.cols, layout.target_gap, layout.target_offset, 3);
      const Eigen::MatrixXd before = random_matrix(rng, layout.rows, layout.cols);
      T.set(before);

      dense_interface().scale_matrix(T.view(), factor);

      Eigen::MatrixXd expected(before.rows(), before.cols());
      // The expected value is computed with the same double product, so the check demands
      // identical bits with no tolerance.
      for (Eigen::Index k = 0; k < before.size(); ++k) expected.data()[k] = factor * before.data()[k];
      EXPECT_TRUE(bitwise_equal(T.values(), expected));
      EXPECT_TRUE(T.padding_untouched());
    }
  }
}

// No short cut for 0 or 1: IEEE products throughout, signs of zeros included.
TEST(ScaleMatrix, ZeroAndOneFactorsFollowIeeeArithmetic) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The values include NaN, both infinities, both zeros and the subnormals ±1e-310. Nine values
  // fill the 3x3 block exactly.
  const double values[] = {nan, inf, -inf, 3.5, -2.0, 0.0, -0.0, 1e-310, -1e-310};
  constexpr int count = sizeof values / sizeof values[0];

  struct Case {
    double factor;
    // This is true for the zero factors, because under IEEE arithmetic 0 times an infinity is NaN.
    // A factor of 1 keeps infinities.
    bool nan_where_not_finite;
  };
  for (const Case c : {Case{0.0, true}, Case{-0.0, true}, Case{1.0, false}}) {
    SCOPED_TRACE("factor " + std::to_string(c.factor) + (std::signbit(c.factor) ? " (-0)" : ""));
    // The stride is 5 (3 rows plus a gap of 2), with one sentinel before the block and one after
    // it.
    PaddedMatrix T(3, 3, 2, 1, 1);
    // Value k goes to row k % 3 and column k / 3. For example, values[4] = -2.0 lands at (1,1).
    for (int k = 0; k < count; ++k) T(k % 3, k / 3) = values[k];

    dense_interface().scale_matrix(T.view(), c.factor);

    for (int k = 0; k < count; ++k) {
      const double got = T(k % 3, k / 3);
      SCOPED_TRACE("element was " + std::to_string(values[k]));
      if (std::isnan(values[k]) || (c.nan_where_not_finite && std::isinf(values[k]))) {
        EXPECT_TRUE(std::isnan(got));
      } else if (c.factor == 0.0) {
        EXPECT_EQ(got, 0.0);
        EXPECT_EQ(std::signbit(got), std::signbit(values[k]) != std::signbit(c.factor));
      } else {
        // With factor 1 every non-NaN element, infinities and subnormals included, keeps its exact
        // bits.
        EXPECT_TRUE(same_bits(got, values[k]));
      }
    }
    EXPECT_TRUE(T.padding_untouched());
  }
}

TEST(ElementwiseUpdates, MatchTheElementByElementDefinition) {
  Rng rng(12);
  for (const ElementwiseOperation& op : elementwise_operations()) {
    for (const Layout& layout : kLayouts) {
      SCOPED_TRACE(std::string(op.name) + " " + describe(layout));
      PaddedMatrix T(layout.rows, layout.cols, layout.target_gap, layout.target_offset, 2);
      PaddedMatrix A(layout.rows, layout.cols, layout.source_gap, layout.source_offset, 2);
      const Eigen::MatrixXd before = random_matrix(rng, layout.rows, layout.cols);
      const Eigen::MatrixXd source = random_matrix(rng, layout.rows, layout.cols);
      T.set(before);
      A.set(source);

      call(op, T.view(), A.view());

      // Eigen computes the expected result on plain copies. For assign it is simply the source.
      const Eigen::MatrixXd expected = op.update == Update::subtract ? Eigen::MatrixXd(before - source)
                                       : op.update == Update::add    ? Eigen::MatrixXd(before + source)
                                                                     : source;
      EXPECT_TRUE(bitwise_equal(T.values(), expected));
      // The source must come back unchanged, padding included.
      EXPECT_TRUE(bitwise_equal(A.values(), source));
      EXPECT_TRUE(T.padding_untouched());
      EXPECT_TRUE(A.padding_untouched());
    }
  }
}

// The source lends only its element pointer and column stride; the shape is
// the target's, whatever the source's record says.
TEST(ElementwiseUpdates, ReadTheSourceWithTheTargetsShape) {
  Rng rng(13);
  for (const ElementwiseOperation& op : elementwise_operations()) {
    SCOPED_TRACE(op.name);
    PaddedMatrix T(6, 4, 1, 2, 2);
    PaddedMatrix A(6, 4, 3, 1, 2);
    const Eigen::MatrixXd before = random_matrix(rng, 6, 4);
    const Eigen::MatrixXd source = random_matrix(rng, 6, 4);
    T.set(before);
    A.set(source);

    // None of these records matches 6x4, and -1x99 is not even a valid shape. All 24 target
    // elements must still be updated.
    for (const auto& [rows, cols] : {std::pair<std::int64_t, std::int64_t>{0, 0}, {1, 1}, {-1, 99}}) {
      MatrixView odd_source = A.view();
      odd_source.rows = rows;
      odd_source.cols = cols;
      // T is reset on each pass because the previous pass changed it.
      T.set(before);

      call(op, T.view(), odd_source);

      const Eigen::MatrixXd expected = op.update == Update::subtract ? Eigen::MatrixXd(before - source)
                                       : op.update == Update::add    ? Eigen::MatrixXd(before + source)
                                                                     : source;
      EXPECT_TRUE(bitwise_equal(T.values(), expected)) << "source record " << rows << "x" << cols;
      EXPECT_TRUE(T.padding_untouched());
    }
  }
}

// Empty targets with no storage at all: nothing may be read or written.
TEST(ElementwiseUpdates, EmptyTargetsTouchNoStorage) {
  for (const auto& [rows, cols] : {std::pair<std::int64_t, std::int64_t>{0, 0}, {0, 7}, {7, 0}}) {
    // With a null data pointer and stride 0, any read or write would touch no real storage. A NaN
    // factor would show if any element were written.
    const MatrixView empty{nullptr, rows, cols, 0};
    dense_interface().scale_matrix(empty, std::numeric_limits<double>::quiet_NaN());
    for (const ElementwiseOperation& op : elementwise_operations()) call(op, empty, empty);
  }
  // The test passes as long as no call above crashed.
  SUCCEED();
}

// The same view as target and source: each element is read before its own
// place is written.
TEST(ElementwiseUpdates, TargetMayBeTheSourceItself) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Rng rng(14);
  Eigen::MatrixXd before = random_matrix(rng, 9, 7);
  before(0, 0) = nan;
  before(4, 2) = inf;
  before(8, 6) = -inf;
  before(3, 3) = -0.0;

  for (const ElementwiseOperation& op : elementwise_operations()) {
    SCOPED_TRACE(op.name);
    // The stride is 13 (9 rows plus a gap of 4), with 3 sentinels before the block and 2 after it.
    PaddedMatrix T(9, 7, 4, 3, 2);
    T.set(before);

    call(op, T.view(), T.view());

    for (Eigen::Index j = 0; j < 7; ++j) {
      for (Eigen::Index i = 0; i < 9; ++i) {
        const double was = before(i, j), got = T(i, j);
        switch (op.update) {
          case Update::subtract:
            // Under round-to-nearest, a finite x minus itself is +0.0, even for -0.0 - -0.0. An
            // infinity minus itself gives NaN, and so does NaN minus itself.
            if (std::isfinite(was)) {
              EXPECT_TRUE(same_bits(got, 0.0)) << i << "," << j;
            } else {
              EXPECT_TRUE(std::isnan(got)) << i << "," << j;
            }
            break;
          case Update::add:
            // For NaN only NaN-ness is checked, since the bits of a NaN sum need not match the
            // operand's.
            EXPECT_TRUE(same_bits(got, was + was) || (std::isnan(was) && std::isnan(got)));
            break;
          case Update::assign:
            EXPECT_TRUE(same_bits(got, was)) << i << "," << j;
            break;
        }
      }
    }
    EXPECT_TRUE(T.padding_untouched());
  }
}

}  // namespace
}  // namespace velmaris_test
