#pragma once
// The one comparison of doubles as numbers for the tests, exactly or within a
// bound (bit for bit: bit_comparison.hpp). Each tells the first element that
// fails.

#include <gtest/gtest.h>

#include <cmath>

#include "bit_comparison.hpp"

namespace velmaris_test {

// |actual[i] - expected[i]| <= bound(i) for every one of n elements; NaN fails.
template <class Bound>
::testing::AssertionResult within_bounds(const double* actual, const double* expected, int n,
                                         Bound&& bound) {
  for (int i = 0; i < n; ++i) {
    const double error = std::abs(actual[i] - expected[i]);
    if (!(error <= bound(i))) {
      return ::testing::AssertionFailure() << "element " << i << ": " << describe(actual[i])
                                           << " instead of " << describe(expected[i])
                                           << ", error " << error << " > " << bound(i);
    }
  }
  return ::testing::AssertionSuccess();
}

// |actual - expected| <= tolerance * scale for every one of n elements.
inline ::testing::AssertionResult close_to(const double* actual, const double* expected, int n,
                                           double tolerance, double scale) {
  return within_bounds(actual, expected, n, [&](int) { return tolerance * scale; });
}

// Equality of n doubles as numbers: -0 equals +0, infinities equal
// themselves.
inline ::testing::AssertionResult same_values(const double* actual, const double* expected,
                                              int n) {
  for (int i = 0; i < n; ++i) {
    if (!(actual[i] == expected[i])) {
      return ::testing::AssertionFailure() << "element " << i << ": " << describe(actual[i])
                                           << " instead of " << describe(expected[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace velmaris_test
