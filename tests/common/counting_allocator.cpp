/*
 * Replaces the C allocation entry points with wrappers that add one to a shared atomic counter and
 * then forward to glibc's internal functions. `free` forwards without counting.
 * `velmaris_test::allocations` reads that counter. When the header defines
 * `VELMARIS_OWN_ALLOCATOR`, no wrappers are built and `allocations` returns 0.
 */
#include "counting_allocator.hpp"

#include <atomic>
#include <cerrno>
#include <cstddef>

#ifndef VELMARIS_OWN_ALLOCATOR
namespace {
// Relaxed increments are enough because only the running total is read, and it is never used to
// order other memory.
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
  // Invalid alignments return EINVAL before counting, so a refused request adds nothing. For
  // example, 24 fails because 24 & 23 is 16, not 0.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  void* pointer = __libc_memalign(alignment, size);
  // A null result for a zero size is reported as success, and `*out` then holds null.
  if (pointer == nullptr && size != 0) return ENOMEM;
  *out = pointer;
  return 0;
}
void free(void* pointer) noexcept { __libc_free(pointer); }
}
#endif

namespace velmaris_test {

#ifdef VELMARIS_OWN_ALLOCATOR
long allocations() { return 0; }
#else
long allocations() { return allocation_count.load(); }
#endif

}  // namespace velmaris_test
