#pragma once
// Assertions shared by the harmonic-field tests: exact exception checks and
// comparisons of doubles as numbers (bit for bit: bit_comparison.hpp).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "bit_comparison.hpp"

namespace velmaris_test {

inline constexpr const char* invalid_field_message =
    "Invalid spherical-harmonic coefficients or degree/order";
inline constexpr const char* bad_radius_message = "Non-finite or zero harmonic radius";

// Succeeds when f throws exactly std::invalid_argument (not a subclass) with
// exactly the given message.
template <class F>
::testing::AssertionResult throws_invalid_argument(F&& f, const std::string& message) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    if (typeid(e) != typeid(std::invalid_argument)) {
      return ::testing::AssertionFailure() << "threw a subclass of std::invalid_argument";
    }
    if (message != e.what()) {
      return ::testing::AssertionFailure() << "message was \"" << e.what() << "\"";
    }
    return ::testing::AssertionSuccess();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "threw another exception: " << e.what();
  } catch (...) {
    return ::testing::AssertionFailure() << "threw a non-standard exception";
  }
  return ::testing::AssertionFailure() << "nothing was thrown";
}

// Equality of n doubles as numbers: -0 equals +0.
inline ::testing::AssertionResult same_values(const double* actual, const double* expected, int n) {
  for (int i = 0; i < n; ++i) {
    if (!(actual[i] == expected[i])) {
      return ::testing::AssertionFailure() << "element " << i << ": " << describe(actual[i])
                                           << " instead of " << describe(expected[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

// |actual - expected| <= tolerance * scale for every one of n elements.
inline ::testing::AssertionResult close_to(const double* actual, const double* expected, int n,
                                           double tolerance, double scale) {
  for (int i = 0; i < n; ++i) {
    const double error = std::abs(actual[i] - expected[i]);
    if (!(error <= tolerance * scale)) {
      return ::testing::AssertionFailure()
             << "element " << i << ": " << describe(actual[i]) << " instead of "
             << describe(expected[i]) << ", error " << error << " > " << tolerance << " * "
             << scale;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace velmaris_test
