// What the operations take from the heap, counted by wrapping the C
// allocator for this test program. Address and thread sanitizers bring
// allocators of their own, so there these checks are skipped.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "counting_allocator.hpp"
#include "dense/dense_fixtures.hpp"

namespace velmaris_test {
namespace {

#define SKIP_UNDER_SANITIZER()                                                  \
  do {                                                                          \
    if (!allocation_counting_available)                                         \
      GTEST_SKIP() << "the sanitizer replaces the allocator";                   \
  } while (false)

// Heap blocks taken by one call. The suite's model is made on first use,
// which must not be counted.
template <class Call>
long dense_allocations_during(Call&& call) {
  dense_interface();
  return allocations_during(call);
}

TEST(Allocation, ElementwiseOperationsTakeNothing) {
  SKIP_UNDER_SANITIZER();
  Rng rng(41);
  PaddedMatrix T(37, 23, 3), A(37, 23, 1);
  T.set(random_matrix(rng, 37, 23));
  A.set(random_matrix(rng, 37, 23));
  DenseConcept& dense = dense_interface();
  EXPECT_EQ(dense_allocations_during([&] { dense.scale_matrix(T.view(), 0.5); }), 0);
  for (const ElementwiseOperation& op : elementwise_operations())
    EXPECT_EQ(dense_allocations_during([&] { call(op, T.view(), A.view()); }), 0) << op.name;
}

// Direct products write straight into the target; for these sizes Eigen's
// working buffers fit on the stack. A buffered product takes exactly its one
// temporary, and none when the temporary would be empty. (The counts of one
// also show that the wrappers see the library's allocations.)
TEST(Allocation, ProductsTakeOnlyTheirTemporary) {
  SKIP_UNDER_SANITIZER();
  struct Dims {
    std::int64_t m, k, n;
  };
  Rng rng(42);
  for (const Dims d : {Dims{3, 3, 3}, Dims{6, 7, 7}, Dims{20, 20, 20}, Dims{1, 25, 30},
                       Dims{30, 25, 1}, Dims{37, 41, 23}, Dims{5, 0, 5}, Dims{0, 4, 5},
                       Dims{5, 4, 0}}) {
    PaddedMatrix T(d.m, d.n, 2), L(d.m, d.k, 1), R(d.k, d.n, 3);
    T.set(random_matrix(rng, d.m, d.n));
    L.set(random_matrix(rng, d.m, d.k));
    R.set(random_matrix(rng, d.k, d.n));
    for (const ProductOperation& op : product_operations()) {
      const long expected = op.buffered && d.m != 0 && d.n != 0 ? 1 : 0;
      EXPECT_EQ(dense_allocations_during([&] { call(op, T.view(), L.view(), R.view()); }),
                expected)
          << op.name << " m=" << d.m << " k=" << d.k << " n=" << d.n;
    }
  }
}

// A temporary the heap refuses raises bad_alloc, and the target is untouched.
// (Sanitizer allocators abort on such a request instead of failing it.)
TEST(Allocation, TemporaryRefusedByTheHeapRaisesBadAlloc) {
  SKIP_UNDER_SANITIZER();
  const std::int64_t rows = std::int64_t(1) << 48;  // 2 PiB of doubles
  for (const ProductOperation& op : product_operations()) {
    if (!op.buffered) continue;
    PaddedMatrix storage(2, 2, 1, 1, 1);
    storage.set(Eigen::MatrixXd::Constant(2, 2, 7.0));
    MatrixView T = storage.view();
    T.rows = rows;
    T.cols = 1;
    EXPECT_THROW(call(op, T, MatrixView{nullptr, rows, 0, rows}, MatrixView{nullptr, 0, 1, 0}),
                 std::bad_alloc)
        << op.name;
    EXPECT_TRUE(bitwise_equal(storage.values(), Eigen::MatrixXd::Constant(2, 2, 7.0)));
    EXPECT_TRUE(storage.padding_untouched());
  }
}

}  // namespace
}  // namespace velmaris_test
