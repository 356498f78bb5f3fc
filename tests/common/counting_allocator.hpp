#pragma once
// Heap blocks taken by a test program, counted by wrapping the C allocator
// (counting_allocator.cpp, linked into the programs that use this header).
// Eigen allocates through malloc, and so does the standard library's
// operator new, so both are seen. Address and thread sanitizers bring
// allocators of their own; there nothing is counted and the tests that count
// skip.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMARIS_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMARIS_OWN_ALLOCATOR 1
#endif
#endif

namespace velmaris_test {

#ifdef VELMARIS_OWN_ALLOCATOR
inline constexpr bool allocation_counting_available = false;
#else
inline constexpr bool allocation_counting_available = true;
#endif

// Blocks allocated so far by all threads of the program.
long allocations();

// Blocks allocated while `call` runs.
template <class Call>
long allocations_during(Call&& call) {
  const long before = allocations();
  call();
  return allocations() - before;
}

}  // namespace velmaris_test
