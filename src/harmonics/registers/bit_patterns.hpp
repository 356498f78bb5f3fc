#pragma once
// A double's bit pattern, and the finite test on it: no floating-point
// comparison is involved, so no compiler assumption about NaN can change it.

#include <cstdint>
#include <cstring>

#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

inline std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The pattern of DBL_MAX: every finite magnitude lies at or below it.
constexpr std::uint64_t largest_finite_bits = 0x7FEFFFFFFFFFFFFFull;
constexpr std::uint64_t sign_bit = 0x8000000000000000ull;

inline bool finite_bits(double value) { return (bits_of(value) & ~sign_bit) <= largest_finite_bits; }

// Finite and above zero (positive subnormals pass): one unsigned comparison,
// in which zero wraps and negative values, infinities and NaN land above.
inline bool positive_finite_bits(double value) { return bits_of(value) - 1u < largest_finite_bits; }

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
