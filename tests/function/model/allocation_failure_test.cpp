// Exhausted memory in making a function, copying it and replacing its domain:
// std::bad_alloc, the domain never left pointing at freed storage, the
// source of a copy unchanged, nothing leaked (the sanitizer build checks
// leaks and every later use of the storage).

#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "failing_allocation.hpp"
#include "field_fixtures.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

using velmaris::GenericFunction;

// Allocations the optimiser cannot drop: the results escape through a
// volatile pointer.
void* volatile escaped = nullptr;

void new_and_delete() {
  int* p = new int(1);
  escaped = p;
  delete p;
}

void two_eigen_matrices() {
  Eigen::MatrixXd a(4, 4), b(5, 5);
  escaped = a.data();
  escaped = b.data();
}

// The hook itself, so that the tests below cannot pass vacuously.
TEST(FailingAllocationHook, FailsExactlyTheChosenAllocation) {
  if (!velmaris_test::allocation_hook_available) GTEST_SKIP() << "no allocation hook in this build";
  {
    const AllocationOutcome outcome = run_with_failing_allocation(0, new_and_delete);
    EXPECT_TRUE(outcome.fired);
    EXPECT_TRUE(outcome.threw_bad_alloc);
  }
  {
    // Eigen allocates through malloc.
    const AllocationOutcome outcome = run_with_failing_allocation(1, two_eigen_matrices);
    EXPECT_TRUE(outcome.fired);
    EXPECT_TRUE(outcome.threw_bad_alloc);
  }
  {
    const AllocationOutcome outcome = run_with_failing_allocation(5, new_and_delete);
    EXPECT_FALSE(outcome.fired);
    EXPECT_FALSE(outcome.threw_bad_alloc);
  }
  {
    // Only one allocation fails; the next ones succeed.
    int succeeded = 0;
    const AllocationOutcome outcome = run_with_failing_allocation(0, [&] {
      for (int i = 0; i < 3; ++i) {
        try {
          new_and_delete();
          ++succeeded;
        } catch (const std::bad_alloc&) {
        }
      }
    });
    EXPECT_TRUE(outcome.fired);
    EXPECT_FALSE(outcome.threw_bad_alloc);
    EXPECT_EQ(succeeded, 2);
  }
  new_and_delete();  // disarmed again
}

TEST(AllocationFailure, FailedSetDomainLeavesTheDomainEmpty) {
  if (!velmaris_test::allocation_hook_available) GTEST_SKIP() << "no allocation hook in this build";
  GenericFunction f = velmaris::make_generic_function(c20_only_field());
  ASSET::DomainTable two(2, 2);
  two << 0, 1, 1, 2;
  const AllocationOutcome outcome = run_with_failing_allocation(0, [&] { f.set_domain(two); });
  ASSERT_TRUE(outcome.fired);
  EXPECT_TRUE(outcome.threw_bad_alloc);
  EXPECT_EQ(f.domain.cols(), 0);
  EXPECT_EQ(f.domain.data(), nullptr);
  EXPECT_EQ(f.input_size, 3);
  EXPECT_EQ(f.output_size, 3);

  // The function recovers with the next setup.
  f.initialize_from_model();
  EXPECT_EQ(f.domain.cols(), 1);
  EXPECT_EQ(f.domain(1, 0), 3);
}

// Each allocation of the setup fails in turn, on a function whose domain has
// two columns (so that installing the default domain must reallocate).
TEST(AllocationFailure, FailedSetupKeepsSizesAndLeavesAValidDomain) {
  if (!velmaris_test::allocation_hook_available) GTEST_SKIP() << "no allocation hook in this build";
  long failures = 0;
  for (long k = 0;; ++k) {
    GenericFunction f = velmaris::make_generic_function(c20_only_field());
    ASSET::DomainTable two(2, 2);
    two << 0, 1, 1, 2;
    f.set_domain(two);
    f.input_size = -1;
    f.output_size = -1;
    const AllocationOutcome outcome = run_with_failing_allocation(k, [&] { f.initialize_from_model(); });
    if (!outcome.fired) {
      EXPECT_FALSE(outcome.threw_bad_alloc);
      EXPECT_EQ(f.domain.cols(), 1);
      break;
    }
    ++failures;
    SCOPED_TRACE(::testing::Message() << "allocation " << k << " failed");
    EXPECT_TRUE(outcome.threw_bad_alloc);
    EXPECT_EQ(f.input_size, 3);  // stored before any allocation
    EXPECT_EQ(f.output_size, 3);
    // Empty (the new storage was refused), the old table (the temporary was
    // refused before the domain was touched) or the default domain (the
    // model's table was refused): never storage that was freed, which the
    // sanitizer build would catch in the comparisons here.
    if (f.domain.cols() == 0) {
      EXPECT_EQ(f.domain.data(), nullptr);
    } else if (f.domain.cols() == 2) {
      EXPECT_EQ(f.domain, two);
    } else {
      ASSERT_EQ(f.domain.cols(), 1);
      EXPECT_EQ(f.domain(0, 0), 0);
      EXPECT_EQ(f.domain(1, 0), 3);
    }
    ASSERT_LT(k, 20);
  }
  // The temporary default domain, the new domain storage, the model's domain.
  EXPECT_GE(failures, 3);
}

TEST(AllocationFailure, FailedCopyLeavesTheSourceAndItsModelCountUnchanged) {
  if (!velmaris_test::allocation_hook_available) GTEST_SKIP() << "no allocation hook in this build";
  Rng rng(81);
  const GenericFunction source = velmaris::make_generic_function(random_field(rng, 6, 6,
                                                                              earth_like()));
  const std::int32_t* source_domain = source.domain.data();
  long failures = 0;
  for (long k = 0;; ++k) {
    bool copied = false;
    const AllocationOutcome outcome = run_with_failing_allocation(k, [&] {
      const GenericFunction copy(source);
      copied = copy.model == source.model && source.model.use_count() == 2;
    });
    EXPECT_EQ(source.model.use_count(), 1);  // the failed copy released its handle
    EXPECT_EQ(source.domain.data(), source_domain);
    EXPECT_EQ(source.domain.cols(), 1);
    if (!outcome.fired) {
      EXPECT_FALSE(outcome.threw_bad_alloc);
      EXPECT_TRUE(copied);
      break;
    }
    ++failures;
    EXPECT_TRUE(outcome.threw_bad_alloc) << "allocation " << k;
    EXPECT_FALSE(copied);
    ASSERT_LT(k, 20);
  }
  EXPECT_GE(failures, 3);
}

// Making a model or a whole function fails cleanly at every allocation.
TEST(AllocationFailure, FailedMakeThrowsBadAllocAndLeaksNothing) {
  if (!velmaris_test::allocation_hook_available) GTEST_SKIP() << "no allocation hook in this build";
  const velmaris::Harmonics field = c20_only_field();
  for (int which = 0; which < 2; ++which) {
    long failures = 0;
    for (long k = 0;; ++k) {
      const AllocationOutcome outcome = run_with_failing_allocation(k, [&] {
        if (which == 0) {
          const FunctionHandle model = velmaris::make_function_model(field);
        } else {
          const GenericFunction f = velmaris::make_generic_function(field);
        }
      });
      if (!outcome.fired) break;
      ++failures;
      EXPECT_TRUE(outcome.threw_bad_alloc) << "allocation " << k;
      ASSERT_LT(k, 30);
    }
    // Model: C, S and the shared block; function: also the field's copy and
    // the setup's three tables.
    EXPECT_GE(failures, which == 0 ? 3 : 6);
  }
}

}  // namespace
}  // namespace velmaris_test
