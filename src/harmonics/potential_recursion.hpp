#pragma once
// The potential recursion: how the field is evaluated, in one place.
//
// The potential
// -------------
// With rho = 1/r^2 and the fully normalised solid harmonics V(n, m), W(n, m)
// (V(n, m) + i W(n, m) = r^-(n+1) Pbar_nm(sin phi) e^(i m lambda)), the
// potential of the field, without its central term, is
//
//   U = sum over m = 0 .. order, n = max(2, m) .. degree of
//         C(n, m) V(n, m) + S(n, m) W(n, m),
//
// summed in exactly that order: column by column, each from its lowest degree
// up, C V added before S W.
//
// The recurrences
// ---------------
//   V(0, 0) = sqrt(rho) = 1/r,  W(0, 0) = 0;
//   sectoral, m >= 1, f = sqrt(3) for m = 1, sqrt((2m + 1) / 2m) after:
//     V(m, m) = f (XR V(m-1, m-1) - YR W(m-1, m-1))
//     W(m, m) = f (XR W(m-1, m-1) + YR V(m-1, m-1))
//   vertical, n > m, with a and b of recursion_factors.hpp (b = 0 for n = m + 1):
//     V(n, m) = a (ZR V(n-1, m)) - b (rho V(n-2, m)), and the same for W,
// where XR = x rho, YR = y rho, ZR = z rho. The factors are computed from n
// and m, by an evaluation for all the points it carries, or by a call for all
// the evaluations it makes (recursion_factors.hpp); no table outlives a call.
//
// Jets
// ----
// Every quantity above is a truncated Taylor polynomial (taylor_jet.hpp) in
// the increments of x, y, z, of order K = 1, 2 or 3, and every product is a
// truncated jet product. The recursion starts from the seeded coordinates
// X = x + dx, Y = y + dy, Z = z + dz (potential_seed.hpp), so U comes out as a
// jet whose coefficient of dx^a dy^b dz^c is
//
//   d^(a+b+c) U / dx^a dy^b dz^c  /  (a! b! c!),
//
// and each derivative is read as weight * coefficient (jet_readout.hpp): the
// acceleration from the order-1 coefficients, the Jacobian from the order-2
// ones, the adjoint Hessian from the order-3 ones. One pass at order K gives
// every derivative up to K; nothing is differenced.
//
// One recursion, every width
// ---------------------------
// A jet's coefficients are of a lane type: a double for one point, or a
// vector register whose lanes are independent points (4 in 256 bits, 8 in
// 512). V and W take the same steps with the same factor jets, so the kernels
// hold them together as one number type (vw_quantities.hpp): a pair of
// registers, or the two halves of one. The seed (potential_seed.hpp), the
// products and powers (taylor_jet.hpp), the sectoral and vertical steps
// (recursion_steps.hpp) and the read-out (jet_readout.hpp) are each written
// once over these types, and each lane performs exactly the one-point chain
// of correctly rounded operations (the same fused multiply-adds, the same
// order of sums), so every instance gives the same bits: lane l of an
// eight-point evaluation equals the four-point and the one-point evaluation
// of point l. The multi-point kernel (potential_kernel.hpp) runs under the
// driver below. The one-point kernel (column_pair_recursion.hpp) has too few
// lanes to fill a register with one column, so it runs the same steps on two
// columns side by side and holds the second column's terms back until the
// first's are summed: the same sum in the same order, the same bits.
//
// The driver
// ----------
// Orders m = 0 .. order; for each, one sectoral step (m >= 1) and then the
// vertical steps n = m + 1 .. degree, adding each term (n, m) with n >= 2 as
// soon as V(n, m), W(n, m) exist.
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
#include "field_columns.hpp"
#include "kernel_namespace.hpp"
#include "recursion_factors.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

namespace detail {

// Step `Step` (0 to 3) of a block of four vertical steps: degree first + Step.
template <int Step, class Kernel>
inline void vertical_block_step(Kernel& kernel, const VerticalFactorBlock& factors,
                                std::int32_t first, const double* C, const double* S) {
  constexpr int current = Step & 1;
  kernel.template vertical_step<current>(factors.a[Step], factors.b[Step]);
  const std::int32_t n = first + Step;
  if (n >= 2) kernel.template add_terms<1 - current>(C[n], S[n]);
}

}  // namespace detail

template <class Kernel>
VELMARIS_ALWAYS_INLINE void run_potential_recursion(const FieldColumns& field, Kernel& kernel) {
  const std::int64_t stride = field.stride;
  FieldFactors factors(field);
  for (std::int32_t m = 0; m <= field.order; ++m) {
    if (m >= 1) kernel.sectoral_step(sectoral_factor(m));
    kernel.start_column();
    // Column m of the coefficients, indexed by degree.
    const double* C = field.C + m * stride;
    const double* S = field.S + m * stride;
    if (m >= 2) kernel.template add_terms<0>(C[m], S[m]);
    if (m == field.degree) continue;  // a column without vertical steps
    ColumnFactors column = factors.column(m);
    column.look_ahead();
    // Blocks of four steps leave the current degree in slot 0 again.
    for (std::int32_t first = m + 1; first <= field.degree; first += 4) {
      const VerticalFactorBlock& block = column.block();
      const std::int32_t steps = std::min<std::int32_t>(4, field.degree - first + 1);
      detail::vertical_block_step<0>(kernel, block, first, C, S);
      if (steps > 1) detail::vertical_block_step<1>(kernel, block, first, C, S);
      if (steps > 2) detail::vertical_block_step<2>(kernel, block, first, C, S);
      if (steps > 3) detail::vertical_block_step<3>(kernel, block, first, C, S);
      column.advance();
    }
  }
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
