#pragma once
// The one bit-for-bit comparison of doubles for the tests: equal bit
// patterns, the sign of zero and the payload of NaN included.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace velmaris_test {

inline std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline double from_bits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline std::string describe(double value) {
  char text[80];
  std::snprintf(text, sizeof text, "%a (%.17g, 0x%016llx)", value, value,
                static_cast<unsigned long long>(bits_of(value)));
  return text;
}

// n doubles; tells the first element that differs.
inline ::testing::AssertionResult same_bits(const double* actual, const double* expected, int n) {
  for (int i = 0; i < n; ++i) {
    if (bits_of(actual[i]) != bits_of(expected[i])) {
      return ::testing::AssertionFailure() << "element " << i << ": " << describe(actual[i])
                                           << " instead of " << describe(expected[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

// Two doubles, either way round.
inline ::testing::AssertionResult same_bits(double a, double b) {
  if (bits_of(a) == bits_of(b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << describe(a) << " and " << describe(b) << " differ";
}

}  // namespace velmaris_test
