// Products at the edges: empty targets, inner dimension 0, a target that is
// also an operand of a buffered product, and temporaries too large to exist.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <sstream>

#include "dense/dense_fixtures.hpp"

namespace velmaris_test {
namespace {

std::string describe(const ProductOperation& op, std::int64_t m, std::int64_t k, std::int64_t n) {
  std::ostringstream out;
  out << op.name << " m=" << m << " k=" << k << " n=" << n;
  return out.str();
}

// An empty target is neither read nor written; it has no storage here. The
// non-empty operand must come through unchanged.
TEST(ProductEdgeCases, EmptyTargetsTouchNothing) {
  Rng rng(31);
  struct Dims {
    std::int64_t m, k, n;
  };
  for (const ProductOperation& op : product_operations()) {
    for (const Dims d : {Dims{0, 0, 0}, Dims{0, 5, 4}, Dims{4, 5, 0}, Dims{0, 30, 30},
                         Dims{30, 30, 0}, Dims{0, 0, 7}, Dims{7, 0, 0}}) {
      SCOPED_TRACE(describe(op, d.m, d.k, d.n));
      PaddedMatrix L(d.m, d.k, 2, 1, 1), R(d.k, d.n, 1, 2, 1);
      const Eigen::MatrixXd left = random_matrix(rng, d.m, d.k);
      const Eigen::MatrixXd right = random_matrix(rng, d.k, d.n);
      L.set(left);
      R.set(right);
      const MatrixView target{nullptr, d.m, d.n, 0};

      call(op, target, L.view(), R.view());

      EXPECT_TRUE(bitwise_equal(L.values(), left));
      EXPECT_TRUE(bitwise_equal(R.values(), right));
      EXPECT_TRUE(L.padding_untouched());
      EXPECT_TRUE(R.padding_untouched());
    }
  }
}

// With no inner dimension L*R is the zero matrix of +0s. Direct updates add
// nothing at all and leave every bit as it was; buffered ones combine the
// zeros in, so only -0 + 0 = +0 shows. Assignments write +0.
TEST(ProductEdgeCases, InnerDimensionZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Rng rng(32);
  struct Dims {
    std::int64_t m, n;
  };
  for (const ProductOperation& op : product_operations()) {
    for (const Dims d : {Dims{1, 1}, Dims{3, 3}, Dims{1, 30}, Dims{30, 1}, Dims{20, 20},
                         Dims{37, 23}}) {
      SCOPED_TRACE(describe(op, d.m, 0, d.n));
      PaddedMatrix T(d.m, d.n, 3, 1, 2);
      Eigen::MatrixXd before = random_matrix(rng, d.m, d.n);
      const bool room_for_both = d.m * d.n > 1;
      before(0, 0) = nan;
      if (room_for_both) before(d.m - 1, d.n - 1) = -0.0;
      T.set(before);
      const MatrixView L{nullptr, d.m, 0, d.m};
      const MatrixView R{nullptr, 0, d.n, 0};

      call(op, T.view(), L, R);

      const Eigen::MatrixXd zeros = Eigen::MatrixXd::Zero(d.m, d.n);
      if (op.update == Update::assign) {
        EXPECT_TRUE(bitwise_equal(T.values(), zeros));
      } else if (!op.buffered) {
        EXPECT_TRUE(bitwise_equal(T.values(), before));
      } else {
        const Eigen::MatrixXd combined =
            op.update == Update::add ? Eigen::MatrixXd(before + zeros) : Eigen::MatrixXd(before - zeros);
        EXPECT_TRUE(bitwise_equal(T.values(), combined));
        EXPECT_TRUE(std::isnan(T(0, 0)));
        if (room_for_both) {
          EXPECT_EQ(std::signbit(T(d.m - 1, d.n - 1)), op.update == Update::subtract);
        }
      }
      EXPECT_TRUE(T.padding_untouched());
    }
  }
}

// A buffered product finishes L*R before the target is written, so the
// target may be an operand: square T as L, as R, or as both.
TEST(ProductEdgeCases, BufferedProductsMayOverwriteAnOperand) {
  enum class Role { left, right, both };
  Rng rng(33);
  const auto& ops = product_operations();
  for (int u = 3; u < 6; ++u) {
    for (std::int64_t size : {1, 3, 6, 20, 33}) {
      for (const Role role : {Role::left, Role::right, Role::both}) {
        SCOPED_TRACE(describe(ops[u], size, size, size) + " role " +
                     std::to_string(static_cast<int>(role)));
        PaddedMatrix T(size, size, 2, 1, 1), other(size, size, 1);
        const Eigen::MatrixXd before = integer_matrix(rng, size, size);
        const Eigen::MatrixXd operand = integer_matrix(rng, size, size);
        T.set(before);
        other.set(operand);
        const MatrixView L = role == Role::right ? other.view() : T.view();
        const MatrixView R = role == Role::left ? other.view() : T.view();

        call(ops[u], T.view(), L, R);

        const Eigen::MatrixXd left = role == Role::right ? operand : before;
        const Eigen::MatrixXd right = role == Role::left ? operand : before;
        // Integer values: every order of evaluation gives the exact result.
        EXPECT_TRUE(
            bitwise_equal(T.values(), expected_update(ops[u].update, before, left, right).value));
        EXPECT_TRUE(bitwise_equal(other.values(), operand));
        EXPECT_TRUE(T.padding_untouched());
        EXPECT_TRUE(other.padding_untouched());
      }
    }
  }
}

// A temporary of more elements than any heap can give raises bad_alloc
// before anything is written. With k = 0 the operands are empty, and the
// target's record claims a shape far beyond the small buffer behind it: it
// must never be reached.
TEST(ProductEdgeCases, TemporaryTooLargeRaisesBadAllocAndLeavesTargetAlone) {
  constexpr std::int64_t two = 2;
  struct Dims {
    std::int64_t r, c;
    const char* why;
  };
  const Dims cases[] = {
      {std::int64_t(1) << 40, std::int64_t(1) << 40, "r*c overflows 64 bits"},
      {std::int64_t(1) << 32, (std::int64_t(1) << 31) + 1, "r*c just past 2^63"},
      {std::int64_t(1) << 31, std::int64_t(1) << 31, "2^62 elements"},
      {std::int64_t(1) << 61, 1, "2^61 elements"},
      {1, (std::int64_t(1) << 61) - 1, "2^61 - 1 elements: bytes fit, no heap has them"},
      {(std::int64_t(1) << 61) - 4, 1, "2^61 - 4 elements"},
      {((std::int64_t(1) << 61) - 2) / two, 2, "2^61 - 2 elements as two columns"},
  };
  for (const ProductOperation& op : product_operations()) {
    if (!op.buffered) continue;
    for (const Dims& d : cases) {
      SCOPED_TRACE(std::string(op.name) + ": " + d.why);
      PaddedMatrix storage(2, 2, 1, 1, 1);
      storage.set(Eigen::MatrixXd::Constant(2, 2, 7.0));
      MatrixView T = storage.view();
      T.rows = d.r;
      T.cols = d.c;
      const MatrixView L{nullptr, d.r, 0, 1};
      const MatrixView R{nullptr, 0, d.c, 0};

      EXPECT_THROW(call(op, T, L, R), std::bad_alloc);

      EXPECT_TRUE(bitwise_equal(storage.values(), Eigen::MatrixXd::Constant(2, 2, 7.0)));
      EXPECT_TRUE(storage.padding_untouched());
    }
  }
}

// A product without columns needs no temporary, however many rows it claims.
// (Not the transpose: traversing 2^62 empty columns would take forever.)
TEST(ProductEdgeCases, EmptyTemporaryIsNeverAllocated) {
  const std::int64_t huge = std::int64_t(1) << 62;
  for (const ProductOperation& op : product_operations()) {
    SCOPED_TRACE(op.name);
    EXPECT_NO_THROW(call(op, MatrixView{nullptr, huge, 0, 1}, MatrixView{nullptr, huge, 0, 1},
                         MatrixView{nullptr, 0, 0, 0}));
    EXPECT_NO_THROW(call(op, MatrixView{nullptr, huge, 0, 1}, MatrixView{nullptr, huge, 5, 1},
                         MatrixView{nullptr, 5, 0, 5}));
  }
}

}  // namespace
}  // namespace velmaris_test
