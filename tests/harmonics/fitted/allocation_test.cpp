// An evaluation takes no heap memory, inside the shell and outside it, at
// every order.

#include <gtest/gtest.h>

#include "counting_allocator.hpp"
#include "fitted/fitted_potential.hpp"
#include "random_field.hpp"
#include "random_numbers.hpp"
#include "test_fit.hpp"

namespace {

using namespace velmaris_test;

TEST(FittedAllocations, NoHeapBlockPerPoint) {
  // The count is taken from the allocator, so the test skips when a sanitizer provides its own.
  if (!allocation_counting_available) GTEST_SKIP() << "the sanitizer owns the allocator";
  Rng rng(2815);
  const velmaris::Harmonics full = random_field(rng, 10, 10);
  TestFit fit({1.1, 1.5, 2.0}, {2, 3}, 8);
  // The exact part is the full field truncated to degree 3, and points outside the shell fall back
  // to the full field.
  const velmaris::FittedPotential field(fit.view(), truncated(full, 3), full);
  const Eigen::Vector3d inside = random_point(rng, 1.2, 1.9);
  const Eigen::Vector3d outside = random_point(rng, 2.5, 4.0);
  const Eigen::Vector3d lambda = random_multipliers(rng);
  for (const Eigen::Vector3d& p : {inside, outside}) {
    // The sink uses every result, and the finiteness check confirms the evaluations gave numbers.
    double sink = 0;
    // Only blocks allocated while the lambda runs are counted, covering all three orders at this
    // point.
    const long blocks = allocations_during([&] {
      sink += field.evaluate_point<1>(p.data()).values[0];
      sink += field.evaluate_point<2>(p.data()).values[5];
      sink += field.evaluate_point<3>(p.data(), lambda.data()).values[20];
    });
    // The expected count is zero for both the inside and the outside point.
    EXPECT_EQ(blocks, 0) << p.transpose();
    EXPECT_TRUE(std::isfinite(sink));
  }
}

}  // namespace
