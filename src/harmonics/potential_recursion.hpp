#pragma once
// The recursion of the fully normalised solid harmonics one column at a time,
// as the four-point kernel runs it: orders m = 0 .. order; for each, one
// sectoral step (m >= 1) and then the vertical steps n = m + 1 .. degree,
// adding each term (n, m) with n >= 2 as soon as V(n, m), W(n, m) exist.
//
// A kernel holds the jets and does the arithmetic:
//   sectoral_step(f)            V, W of order m - 1 -> order m
//   start_column()              the column of order m starts at V(m, m), W(m, m)
//   vertical_step<Slot>(a, b)   degree n - 1 -> n
//   add_terms<Slot>(C, S)       U += C V(n, m), then += S W(n, m)
// The column keeps two degrees in two slots. The current degree is in `Slot`;
// a vertical step writes the new degree over the older one, in the other
// slot, so no jet is ever copied from one slot to the other. Slots are
// template arguments so that each kernel can address them at compile time.

#include <algorithm>
#include <cstdint>

#include "compiler_hints.hpp"
#include "harmonics.hpp"
#include "recursion_factors.hpp"

namespace velmaris {

namespace detail {

// Step `Step` (0 to 3) of a block of four vertical steps: degree first + Step.
template <int Step, class Kernel>
inline void vertical_block_step(Kernel& kernel, const VerticalFactors& factors,
                                std::int32_t first, const double* C, const double* S) {
  constexpr int current = Step & 1;
  kernel.template vertical_step<current>(factors.a[Step], factors.b[Step]);
  const std::int32_t n = first + Step;
  if (n >= 2) kernel.template add_terms<1 - current>(C[n], S[n]);
}

}  // namespace detail

template <class Kernel>
VELMARIS_ALWAYS_INLINE void run_potential_recursion(const Harmonics& field, Kernel& kernel) {
  const std::int64_t stride = field.C.rows();
  for (std::int32_t m = 0; m <= field.order; ++m) {
    if (m >= 1) kernel.sectoral_step(sectoral_factor(m));
    kernel.start_column();
    // Column m of the coefficients, indexed by degree.
    const double* C = field.C.data() + m * stride;
    const double* S = field.S.data() + m * stride;
    if (m >= 2) kernel.template add_terms<0>(C[m], S[m]);
    // Blocks of four steps leave the current degree in slot 0 again.
    for (std::int32_t first = m + 1; first <= field.degree; first += 4) {
      const VerticalFactors factors(first, m);
      const std::int32_t steps = std::min<std::int32_t>(4, field.degree - first + 1);
      detail::vertical_block_step<0>(kernel, factors, first, C, S);
      if (steps > 1) detail::vertical_block_step<1>(kernel, factors, first, C, S);
      if (steps > 2) detail::vertical_block_step<2>(kernel, factors, first, C, S);
      if (steps > 3) detail::vertical_block_step<3>(kernel, factors, first, C, S);
    }
  }
}

}  // namespace velmaris
