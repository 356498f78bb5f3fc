// What the operations take from the heap, counted by wrapping the C
// allocator for this test program. Address and thread sanitizers bring
// allocators of their own, so there these checks are skipped.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>

#include "dense/dense_fixtures.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMARIS_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMARIS_OWN_ALLOCATOR 1
#endif
#endif

#ifndef VELMARIS_OWN_ALLOCATOR
namespace {
std::atomic<long> allocation_count{0};
}

// glibc's own entry points, to which the wrappers forward.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) noexcept {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) noexcept {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  void* pointer = __libc_memalign(alignment, size);
  if (pointer == nullptr && size != 0) return ENOMEM;
  *out = pointer;
  return 0;
}
void free(void* pointer) noexcept { __libc_free(pointer); }
}
#endif

namespace velmaris_test {
namespace {

#ifdef VELMARIS_OWN_ALLOCATOR
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "the sanitizer replaces the allocator"
long allocations() { return 0; }
#else
#define SKIP_UNDER_SANITIZER() (void)0
long allocations() { return allocation_count.load(); }
#endif

// Heap blocks taken by one call. The suite's model is made on first use,
// which must not be counted.
template <class Call>
long allocations_during(Call&& call) {
  dense_interface();
  const long before = allocations();
  call();
  return allocations() - before;
}

TEST(Allocation, ElementwiseOperationsTakeNothing) {
  SKIP_UNDER_SANITIZER();
  Rng rng(41);
  PaddedMatrix T(37, 23, 3), A(37, 23, 1);
  T.set(random_matrix(rng, 37, 23));
  A.set(random_matrix(rng, 37, 23));
  DenseConcept& dense = dense_interface();
  EXPECT_EQ(allocations_during([&] { dense.scale_matrix(T.view(), 0.5); }), 0);
  for (const ElementwiseOperation& op : elementwise_operations())
    EXPECT_EQ(allocations_during([&] { call(op, T.view(), A.view()); }), 0) << op.name;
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
      EXPECT_EQ(allocations_during([&] { call(op, T.view(), L.view(), R.view()); }), expected)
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
