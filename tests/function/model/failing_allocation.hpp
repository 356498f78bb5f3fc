#pragma once
// Makes one chosen heap allocation of the calling thread fail, so that tests
// can reach the bad-allocation paths. failing_allocation.cpp replaces malloc
// and the plain forms of operator new/delete for this test binary; Eigen
// allocates through malloc, the standard library through operator new, so
// both are covered. Other threads and unarmed code see ordinary allocation.

#include <new>

namespace velmaris_test {

// ThreadSanitizer keeps per-thread state that a replaced malloc would touch
// before it exists, so its builds run without the hook and skip these tests.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool allocation_hook_available = false;
#else
inline constexpr bool allocation_hook_available = true;
#endif

// While alive, allocation number `index` (0 = the next one) made by this
// thread fails: malloc returns null, operator new throws std::bad_alloc. Only
// that one allocation fails; afterwards allocation is ordinary again.
class FailingAllocation {
 public:
  explicit FailingAllocation(long index);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the chosen allocation has been reached (and failed).
  bool fired() const;
};

struct AllocationOutcome {
  bool fired;           // the chosen allocation was reached
  bool threw_bad_alloc;  // the operation ended with std::bad_alloc
};

// Runs `operation` with its allocation number `index` failing.
template <class Operation>
AllocationOutcome run_with_failing_allocation(long index, Operation&& operation) {
  FailingAllocation failure(index);
  try {
    operation();
  } catch (const std::bad_alloc&) {
    return {failure.fired(), true};
  }
  return {failure.fired(), false};
}

}  // namespace velmaris_test
