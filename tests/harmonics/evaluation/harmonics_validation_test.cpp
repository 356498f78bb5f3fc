// Construction of a field: the validity rules, the finiteness test by bit
// pattern, and the ownership of the coefficient matrices.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "close_comparison.hpp"
#include "evaluation/harmonics.hpp"
#include "exception_checks.hpp"
#include "random_fields.hpp"

namespace {

using velmaris::Harmonics;
using namespace velmaris_test;

struct Shape {
  const char* name;
  Eigen::Index c_rows, c_cols, s_rows, s_cols;
  std::int32_t degree, order;
};

std::ostream& operator<<(std::ostream& os, const Shape& s) { return os << s.name; }

// Matrices of the given shapes with harmless finite contents.
Harmonics build(const Shape& s) {
  // Every element gets the same small finite value, so only the shape, degree or order can make a
  // case fail, never the finiteness check.
  Eigen::MatrixXd C = Eigen::MatrixXd::Constant(s.c_rows, s.c_cols, 1e-6);
  Eigen::MatrixXd S = Eigen::MatrixXd::Constant(s.s_rows, s.s_cols, -1e-6);
  // The matrices are moved into the constructor, as the accepted cases do, so rejection is tested
  // on the same path.
  return Harmonics(std::move(C), std::move(S), s.degree, s.order);
}

class RejectedShape : public ::testing::TestWithParam<Shape> {};

// Success needs exactly std::invalid_argument with the shared field message, so a different
// message or a subclass fails the case as surely as a missing throw.
TEST_P(RejectedShape, ThrowsInvalidArgument) {
  EXPECT_TRUE(throws_invalid_argument([&] { build(GetParam()); }, invalid_field_message));
}

// The limits of the parameter type probe each rule at its edge. LargestDegree, for example, would
// need more than int32_max rows in C, so its 3x3 matrices fail.
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

// Each comment heads the cases of one rule. SSmallerButLargeEnough shows that S must match C's
// size, not merely cover the degree: its 4x4 S would hold degree 3, yet C is 5x5, so it is
// rejected. The name generator makes each case's name its test name, so names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Rules, RejectedShape,
    ::testing::Values(
        // order <= degree
        Shape{"OrderAboveDegree", 4, 4, 4, 4, 2, 3},
        Shape{"OrderFarAboveDegree", 6, 6, 6, 6, 5, int32_max},
        // degree >= 2
        Shape{"DegreeOne", 3, 3, 3, 3, 1, 0}, Shape{"DegreeOneOrderOne", 3, 3, 3, 3, 1, 1},
        Shape{"DegreeZero", 3, 3, 3, 3, 0, 0}, Shape{"NegativeDegree", 3, 3, 3, 3, -1, -1},
        Shape{"MostNegativeDegree", 3, 3, 3, 3, int32_min, int32_min},
        // order >= 0
        Shape{"NegativeOrder", 3, 3, 3, 3, 2, -1},
        Shape{"MostNegativeOrder", 3, 3, 3, 3, 2, int32_min},
        // rows of C > degree
        Shape{"SizeEqualToDegree", 2, 2, 2, 2, 2, 0},
        Shape{"SizeEqualToDegreeFive", 5, 5, 5, 5, 5, 2},
        Shape{"EmptyMatrices", 0, 0, 0, 0, 2, 0}, Shape{"LargestDegree", 3, 3, 3, 3, int32_max, 0},
        // C square
        Shape{"CWide", 5, 6, 5, 6, 4, 4}, Shape{"CTall", 6, 5, 6, 5, 4, 4},
        // S of C's size
        Shape{"SWide", 5, 5, 5, 6, 4, 4}, Shape{"SLarger", 5, 5, 6, 6, 4, 4},
        Shape{"STall", 5, 5, 6, 5, 4, 4}, Shape{"SSmallerButLargeEnough", 5, 5, 4, 4, 3, 3},
        Shape{"SEmpty", 5, 5, 0, 0, 4, 4}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

class AcceptedShape : public ::testing::TestWithParam<Shape> {};

TEST_P(AcceptedShape, StoresWhatItWasGiven) {
  const Shape& s = GetParam();
  // A fixed seed keeps the stored values, and so any failure, reproducible.
  Rng rng(7);
  Eigen::MatrixXd C(s.c_rows, s.c_cols), S(s.s_rows, s.s_cols);
  for (Eigen::Index i = 0; i < C.size(); ++i) C.data()[i] = uniform(rng, -1.0, 1.0);
  for (Eigen::Index i = 0; i < S.size(); ++i) S.data()[i] = uniform(rng, -1.0, 1.0);
  // The copies are taken before the move because the moved-from C and S can no longer serve as the
  // expected values.
  const Eigen::MatrixXd C_copy = C, S_copy = S;
  // The buffer addresses are recorded now so that the checks at the end can show the field kept
  // these same buffers.
  const double* C_storage = C.data();
  const double* S_storage = S.data();

  const Harmonics h(std::move(C), std::move(S), s.degree, s.order);
  EXPECT_EQ(h.degree, s.degree);
  EXPECT_EQ(h.order, s.order);
  // These are ASSERTs so that a wrong size stops the test before same_bits reads C_copy.size()
  // elements from a smaller matrix.
  ASSERT_EQ(h.C.rows(), s.c_rows);
  ASSERT_EQ(h.C.cols(), s.c_cols);
  ASSERT_EQ(h.S.rows(), s.s_rows);
  ASSERT_EQ(h.S.cols(), s.s_cols);
  EXPECT_TRUE(same_bits(h.C.data(), C_copy.data(), int(C_copy.size())));
  EXPECT_TRUE(same_bits(h.S.data(), S_copy.data(), int(S_copy.size())));
  // The matrices were moved in, not copied.
  EXPECT_EQ(h.C.data(), C_storage);
  EXPECT_EQ(h.S.data(), S_storage);
}

// LargerThanNeeded shows that C may have more rows than degree + 1 (10 rows for degree 4).
// SmallestZonal and SmallestFull sit on the lowest accepted degree, 2, with 3x3 matrices.
INSTANTIATE_TEST_SUITE_P(
    Rules, AcceptedShape,
    ::testing::Values(Shape{"SmallestZonal", 3, 3, 3, 3, 2, 0},
                      Shape{"SmallestFull", 3, 3, 3, 3, 2, 2},
                      Shape{"OrderEqualToDegree", 6, 6, 6, 6, 5, 5},
                      Shape{"OrderBelowDegree", 6, 6, 6, 6, 5, 3},
                      Shape{"LargerThanNeeded", 10, 10, 10, 10, 4, 4},
                      Shape{"LargerThanNeededZonal", 10, 10, 10, 10, 4, 0},
                      Shape{"DegreeTwenty", 21, 21, 21, 21, 20, 20}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// --- Finiteness --------------------------------------------------------------

const double non_finite_values[] = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::signaling_NaN(),
    from_bits(0x7FF0000000000001ull),  // smallest NaN payload
    from_bits(0xFFFFFFFFFFFFFFFFull),  // all bits set
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
};

// Every element of both matrices, read by the sum or not (upper triangle,
// rows above degree, columns above order, C(0, 0), S(n, 0)).
TEST(Finiteness, NonFiniteAnywhereIsRejected) {
  // A 6x6 pair with degree 4 and order 2 leaves row 5 and columns 3 to 5 outside what the field
  // uses. Every one of the 36 positions in each matrix still gets each of the 7 values: 504
  // constructions.
  constexpr int size = 6;
  for (int which = 0; which < 2; ++which)
    for (double bad : non_finite_values)
      for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
          // Fresh matrices are built on each pass because the previous pair was moved into the
          // constructor.
          Eigen::MatrixXd C = Eigen::MatrixXd::Constant(size, size, 0.5);
          Eigen::MatrixXd S = Eigen::MatrixXd::Constant(size, size, 0.5);
          (which == 0 ? C : S)(i, j) = bad;
          // On failure the streamed text names the matrix, the position and the value's
          // description.
          EXPECT_TRUE(throws_invalid_argument(
              [&] { Harmonics(std::move(C), std::move(S), 4, 2); }, invalid_field_message))
              << (which == 0 ? "C" : "S") << "(" << i << ", " << j << ") = " << describe(bad);
        }
}

// Both matrices bad: still the one message.
TEST(Finiteness, BothMatricesNonFinite) {
  // Both matrices are non-finite with an otherwise valid shape (3x3, degree 2, order 2). Only the
  // one shared message may come out.
  Eigen::MatrixXd C = Eigen::MatrixXd::Constant(3, 3, std::numeric_limits<double>::infinity());
  Eigen::MatrixXd S = Eigen::MatrixXd::Constant(3, 3, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(throws_invalid_argument([&] { Harmonics(std::move(C), std::move(S), 2, 2); },
                                      invalid_field_message));
}

TEST(Finiteness, ExtremeFiniteValuesAreAccepted) {
  // All of these are finite and must be accepted unchanged. The bit comparison catches a lost sign
  // on -0.0 or a subnormal flushed to zero.
  const double extremes[] = {
      -0.0,
      std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(),
      DBL_MIN / 2,                                    // subnormal
      from_bits(0x000FFFFFFFFFFFFFull),               // largest subnormal
      DBL_MIN,
      DBL_MAX,
      -DBL_MAX,
      from_bits(0xFFEFFFFFFFFFFFFFull),               // -DBL_MAX by pattern
  };
  for (double value : extremes) {
    Eigen::MatrixXd C = Eigen::MatrixXd::Constant(5, 5, value);
    Eigen::MatrixXd S = Eigen::MatrixXd::Constant(5, 5, value);
    // The catch turns a rejection into a failure that names the value, and the loop goes on with
    // the other extremes.
    try {
      const Harmonics h(std::move(C), std::move(S), 4, 4);
      // Index 25 covers every element of the 5x5 matrices.
      for (Eigen::Index i = 0; i < 25; ++i) {
        EXPECT_EQ(bits_of(h.C.data()[i]), bits_of(value));
        EXPECT_EQ(bits_of(h.S.data()[i]), bits_of(value));
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << describe(value) << " rejected: " << e.what();
    }
  }
  // All of them mixed in one field.
  Eigen::MatrixXd C(4, 4), S(4, 4);
  // Indices i % 9 and (i + 4) % 9 cycle through the nine extremes with S four steps ahead. At i =
  // 0, for example, C gets -0.0 and S gets the largest subnormal.
  for (int i = 0; i < 16; ++i) {
    C.data()[i] = extremes[i % 9];
    S.data()[i] = extremes[(i + 4) % 9];
  }
  EXPECT_NO_THROW(Harmonics(std::move(C), std::move(S), 3, 1));
}

// --- Copy and move -----------------------------------------------------------

void expect_same_field(const Harmonics& a, const Harmonics& b) {
  // All six size checks come before the bit comparisons. An ASSERT failure returns only from this
  // helper, so the caller's checks still run.
  EXPECT_EQ(a.degree, b.degree);
  EXPECT_EQ(a.order, b.order);
  ASSERT_EQ(a.C.rows(), b.C.rows());
  ASSERT_EQ(a.C.cols(), b.C.cols());
  ASSERT_EQ(a.S.rows(), b.S.rows());
  ASSERT_EQ(a.S.cols(), b.S.cols());
  EXPECT_TRUE(same_bits(a.C.data(), b.C.data(), int(a.C.size())));
  EXPECT_TRUE(same_bits(a.S.data(), b.S.data(), int(a.S.size())));
}

TEST(Ownership, CopyConstructionIsDeep) {
  Rng rng(1);
  Harmonics original = random_field(rng, 6, 4);
  // The reference is a snapshot taken before anything changes, so later writes to original can be
  // checked against it.
  const Harmonics reference = original;

  Harmonics copy(original);
  expect_same_field(copy, reference);
  // Distinct buffers show the copy is deep, not shared.
  EXPECT_NE(copy.C.data(), original.C.data());
  EXPECT_NE(copy.S.data(), original.S.data());

  // Writing to the original after the copy must leave the copy equal to the snapshot.
  original.C(3, 1) = 42.0;
  original.S(3, 1) = -42.0;
  expect_same_field(copy, reference);
}

TEST(Ownership, CopyAssignmentIsDeep) {
  Rng rng(2);
  Harmonics original = random_field(rng, 7, 7);
  const Harmonics reference = original;

  // The target starts at another size, so assignment cannot reuse its storage in place.
  Harmonics target = random_field(rng, 3, 1);  // another size: storage must be replaced
  target = original;
  expect_same_field(target, reference);
  EXPECT_NE(target.C.data(), original.C.data());

  original.C(5, 5) = 1.0;
  expect_same_field(target, reference);
}

TEST(Ownership, MoveConstructionTransfersStorageAndEmptiesSource) {
  Rng rng(3);
  Harmonics source = random_field(rng, 5, 3);
  const Harmonics reference = source;
  // The addresses are saved so the moved-to field can be shown to hold the same buffers, with no
  // copy made.
  const double* C_storage = source.C.data();
  const double* S_storage = source.S.data();

  const Harmonics target(std::move(source));
  expect_same_field(target, reference);
  EXPECT_EQ(target.C.data(), C_storage);
  EXPECT_EQ(target.S.data(), S_storage);
  // The moved-from field must be left with 0x0 matrices in both C and S.
  EXPECT_EQ(source.C.rows(), 0);
  EXPECT_EQ(source.C.cols(), 0);
  EXPECT_EQ(source.S.rows(), 0);
  EXPECT_EQ(source.S.cols(), 0);
}

TEST(Ownership, MoveAssignmentTransfersStorageAndEmptiesSource) {
  Rng rng(4);
  Harmonics source = random_field(rng, 5, 3);
  const Harmonics reference = source;
  const double* C_storage = source.C.data();
  const double* S_storage = source.S.data();

  // The target already owns storage of another size, which the move assignment must replace with
  // the source's buffers.
  Harmonics target = random_field(rng, 8, 2);
  target = std::move(source);
  expect_same_field(target, reference);
  EXPECT_EQ(target.C.data(), C_storage);
  EXPECT_EQ(target.S.data(), S_storage);
  EXPECT_EQ(source.C.rows(), 0);
  EXPECT_EQ(source.C.cols(), 0);
  EXPECT_EQ(source.S.rows(), 0);
  EXPECT_EQ(source.S.cols(), 0);
}

}  // namespace
