// The six products against a plain triple loop, over shapes that take each of
// Eigen's paths: coefficient by coefficient (k + m + n < 20), blocked, and the
// matrix-vector kernels for one-row and one-column targets.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

#include "dense/dense_fixtures.hpp"

namespace velmaris_test {
namespace {

// The three gaps are passed as the third constructor argument of the target's, the left operand's
// and the right operand's PaddedMatrix, so each size class is run both with zero and with non-zero
// gaps.
struct Shape {
  std::int64_t m, k, n;
  std::int64_t target_gap, left_gap, right_gap;
};

// Rows straddle the k + m + n < 20 threshold: {6, 6, 7} sums to 19 and {6, 7, 7} to 20. Shapes
// with m = 1 or n = 1 reach the matrix-vector kernels, and {3, 130, 5} has a long inner dimension.
const Shape kShapes[] = {
    {1, 1, 1, 0, 0, 0},    {1, 1, 1, 3, 2, 1},    {3, 3, 3, 0, 0, 0},   {3, 3, 3, 2, 1, 4},
    {2, 5, 4, 1, 0, 2},    {5, 1, 7, 0, 3, 0},    {1, 7, 1, 2, 2, 2},   {6, 6, 7, 1, 1, 1},
    {6, 7, 7, 1, 1, 1},    {7, 6, 6, 0, 0, 0},    {20, 20, 20, 0, 0, 0}, {20, 20, 20, 3, 5, 7},
    {37, 41, 23, 0, 0, 0}, {37, 41, 23, 4, 9, 2}, {64, 3, 70, 1, 0, 5}, {30, 12, 1, 2, 3, 1},
    {1, 12, 30, 0, 2, 3},  {1, 25, 1, 5, 0, 4},   {50, 1, 1, 0, 0, 0},  {1, 1, 50, 1, 1, 1},
    {9, 2, 40, 0, 1, 0},   {2, 40, 9, 6, 0, 1},   {3, 130, 5, 1, 1, 1}, {70, 70, 70, 2, 3, 1},
};

std::string describe(const ProductOperation& op, const Shape& s) {
  std::ostringstream out;
  out << op.name << " m=" << s.m << " k=" << s.k << " n=" << s.n << " gaps " << s.target_gap
      << "/" << s.left_gap << "/" << s.right_gap;
  return out.str();
}

enum class Values { real, integer };

void check_against_triple_loop(Values kind, std::uint64_t seed) {
  Rng rng(seed);
  // Captures the one engine by reference, so the fixed order of fills (target, left, right) makes
  // each seed reproduce the same matrices.
  auto fill = [&](std::int64_t r, std::int64_t c) {
    return kind == Values::real ? random_matrix(rng, r, c) : integer_matrix(rng, r, c);
  };
  for (const ProductOperation& op : product_operations()) {
    for (const Shape& s : kShapes) {
      SCOPED_TRACE(describe(op, s));
      PaddedMatrix T(s.m, s.n, s.target_gap, 2, 3);
      PaddedMatrix L(s.m, s.k, s.left_gap, 1, 1);
      PaddedMatrix R(s.k, s.n, s.right_gap, 0, 2);
      const Eigen::MatrixXd before = fill(s.m, s.n);
      const Eigen::MatrixXd left = fill(s.m, s.k);
      const Eigen::MatrixXd right = fill(s.k, s.n);
      T.set(before);
      L.set(left);
      R.set(right);

      call(op, T.view(), L.view(), R.view());

      // Every operation is compared with a fresh expectation built from the values it started
      // from, not with the previous operation's result.
      ExpectedUpdate expected = expected_update(op.update, before, left, right);
      if (kind == Values::integer) {
        // Exact in any order of summation.
        EXPECT_TRUE(bitwise_equal(T.values(), expected.value));
      } else {
        // Takes the whole ExpectedUpdate rather than its value alone, so real inputs are judged
        // within a rounding allowance.
        EXPECT_TRUE(matches(T.values(), expected));
      }
      // Bitwise: a product may only read its operands.
      EXPECT_TRUE(bitwise_equal(L.values(), left));
      EXPECT_TRUE(bitwise_equal(R.values(), right));
      EXPECT_TRUE(T.padding_untouched());
      EXPECT_TRUE(L.padding_untouched());
      EXPECT_TRUE(R.padding_untouched());
    }
  }
}

TEST(Products, RealValuesAgreeWithTripleLoopWithinRounding) {
  check_against_triple_loop(Values::real, 21);
}

TEST(Products, IntegerValuesAgreeWithTripleLoopExactly) {
  check_against_triple_loop(Values::integer, 22);
}

// A direct and a buffered product differ only in where L*R is formed first.
TEST(Products, BufferedAndDirectFormsAgree) {
  Rng rng(23);
  const auto& ops = product_operations();
  for (const Shape& s : kShapes) {
    // Relies on product_operations() listing the three direct updates first and their buffered
    // counterparts at u + 3 in the same update order.
    for (int u = 0; u < 3; ++u) {
      SCOPED_TRACE(describe(ops[u], s));
      // The buffered target gets different padding from the direct one, so the agreement cannot
      // hinge on a shared layout.
      PaddedMatrix direct(s.m, s.n, s.target_gap), buffered(s.m, s.n, 0, 1, 1);
      PaddedMatrix L(s.m, s.k, s.left_gap), R(s.k, s.n, s.right_gap);
      const Eigen::MatrixXd before = random_matrix(rng, s.m, s.n);
      direct.set(before);
      buffered.set(before);
      L.set(random_matrix(rng, s.m, s.k));
      R.set(random_matrix(rng, s.k, s.n));

      call(ops[u], direct.view(), L.view(), R.view());
      call(ops[u + 3], buffered.view(), L.view(), R.view());

      const Eigen::MatrixXd magnitude = reference_product(L.values(), R.values()).magnitude;
      const double eps = std::numeric_limits<double>::epsilon();
      const Eigen::MatrixXd difference = (direct.values() - buffered.values()).cwiseAbs();
      // Allows k + 2 roundings per term plus the target's own size; e.g. k = 1, a magnitude entry
      // of 2 and |before| = 1 give 4 eps (3 * 2 + 1) = 28 eps.
      const Eigen::MatrixXd bound =
          4 * eps * (static_cast<double>(s.k + 2) * magnitude + before.cwiseAbs());
      EXPECT_TRUE((difference.array() <= bound.array()).all());
    }
  }
}

// Independent calls on different threads, the first large products among
// them, give what the same calls give one after another.
TEST(Products, ConcurrentCallsOnSeparateStorageAgreeWithSequentialOnes) {
  constexpr int kThreads = 4;
  Rng rng(24);
  std::vector<Eigen::MatrixXd> lefts, rights;
  for (int t = 0; t < kThreads; ++t) {
    lefts.push_back(random_matrix(rng, 96, 80));
    rights.push_back(random_matrix(rng, 80, 72));
  }
  // Resets the target to 0.5 on every run, so the threaded and sequential passes start equal; the
  // six operations then apply in turn to the same target.
  auto run = [&](int t, Eigen::MatrixXd& out) {
    out = Eigen::MatrixXd::Constant(96, 72, 0.5);
    // The leading dimension equals the row count, matching Eigen's unpadded column-major storage.
    const MatrixView T{out.data(), 96, 72, 96};
    const MatrixView L{lefts[t].data(), 96, 80, 96};
    const MatrixView R{rights[t].data(), 80, 72, 80};
    for (const ProductOperation& op : product_operations()) call(op, T, L, R);
  };
  std::vector<Eigen::MatrixXd> parallel(kThreads), sequential(kThreads);
  std::vector<std::thread> threads;
  // std::ref makes each thread write its own parallel[t]; the operands are only read, so threads
  // share nothing they write.
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(run, t, std::ref(parallel[t]));
  for (std::thread& thread : threads) thread.join();
  // Runs after every join, so the reference results are computed with no other thread active.
  for (int t = 0; t < kThreads; ++t) run(t, sequential[t]);
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(bitwise_equal(parallel[t], sequential[t]));
}

}  // namespace
}  // namespace velmaris_test
