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
// of point l. Both kernels run under the driver below: the kernel of several
// points (lane_potential_kernel.hpp) one column at a time; the one-point
// kernel (column_pair_potential_kernel.hpp), which has too few lanes to fill
// a register with one column, two columns side by side, holding the second
// column's terms back until the first's are summed: the same sum in the same
// order, the same bits. All of it is entered through potential_jet
// (potential_jet.hpp).
//
// The driver
// ----------
// Orders m = 0 .. order; for each, one sectoral step (m >= 1) and then the
// vertical steps n = m + 1 .. degree, adding each term (n, m) with n >= 2 as
// soon as V(n, m), W(n, m) exist.
//
// A kernel holds the jets and does the arithmetic. A pass runs one column,
// or two side by side, the second one degree ahead of the first:
//   can_pair(length)            whether a second column may join a first of
//                               `length` vertical steps
//   sectoral_step(f)            V, W of order m - 1 -> order m
//   start_column<Column>()      column 0 of the pass (order m) starts at
//                               V(m, m), W(m, m); column 1 (order m + 1) after
//                               one more sectoral step
//   vertical_step<Slot>(a, b, a', b')
//                               degree n - 1 -> n, with each column's factors
//   add_terms<Slot>(pass, n, first, second)
//                               U += C V(n, m), then += S W(n, m), when
//                               `first`; the second column's term of degree
//                               n + 1, when `second`, joins U only after every
//                               term of the first column
//   end_pass()                  the pass is over
// The column keeps two degrees in two slots. The current degree is in `Slot`;
// a vertical step writes the new degree over the older one, in the other
// slot, so no jet is ever copied from one slot to the other. Slots are
// template arguments so that each kernel can address them at compile time.
// The kernel of several points never pairs (its registers are full with one
// column), and the one-point kernel pairs while the second column's terms fit
// its buffer (column_pair_potential_kernel.hpp).

#include <algorithm>
#include <cstdint>
#include <optional>

#include "recursion/compiler_hints.hpp"
#include "recursion/field_columns.hpp"
#include "recursion/recursion_factors.hpp"
#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// One pass of the driver: the columns of orders m and, for a pair, m + 1.
struct ColumnPass {
  const double* C[2];  // columns m and m + 1 of the coefficients, indexed by degree
  const double* S[2];
  std::int32_t degree;
  bool pair;
};

namespace detail {

// The terms of the first column at degree n (n >= 2) and of the second at
// degree n + 1 (up to the degree of the field).
template <int Slot, class Kernel>
VELMARIS_ALWAYS_INLINE void add_terms(Kernel& kernel, const ColumnPass& pass, std::int32_t n) {
  const bool first = n >= 2;
  const bool second = pass.pair && n + 1 >= 2 && n + 1 <= pass.degree;
  if (first || second) kernel.template add_terms<Slot>(pass, n, first, second);
}

// Step `Step` (0 to 3) of a block of four vertical steps: the first column
// reaches degree first + Step.
template <int Step, class Kernel>
VELMARIS_ALWAYS_INLINE void vertical_block_step(Kernel& kernel, const ColumnPass& pass,
                                                const VerticalFactorBlock& factors,
                                                const VerticalFactorBlock& second_factors,
                                                std::int32_t first) {
  constexpr int current = Step & 1;
  kernel.template vertical_step<current>(factors.a[Step], factors.b[Step],
                                         second_factors.a[Step], second_factors.b[Step]);
  add_terms<1 - current>(kernel, pass, first + Step);
}

// The vertical steps of the pass's first column, degrees m + 1 .. degree, and
// of its second, one degree ahead.
template <class Kernel>
VELMARIS_ALWAYS_INLINE void run_vertical_steps(Kernel& kernel, const ColumnPass& pass,
                                               std::int32_t m, FieldFactors& factors) {
  ColumnFactors first_factors = factors.column(m);
  std::optional<ColumnFactors> second_factors;
  if (pass.pair) second_factors.emplace(factors.column(m + 1));
  first_factors.look_ahead();
  if (pass.pair) second_factors->look_ahead();
  // Blocks of four steps leave the current degree in slot 0 again.
  for (std::int32_t first = m + 1; first <= pass.degree; first += 4) {
    const VerticalFactorBlock& a = first_factors.block();
    const VerticalFactorBlock& b = pass.pair ? second_factors->block() : a;
    const std::int32_t steps = std::min<std::int32_t>(4, pass.degree - first + 1);
    vertical_block_step<0>(kernel, pass, a, b, first);
    if (steps > 1) vertical_block_step<1>(kernel, pass, a, b, first);
    if (steps > 2) vertical_block_step<2>(kernel, pass, a, b, first);
    if (steps > 3) vertical_block_step<3>(kernel, pass, a, b, first);
    first_factors.advance();
    if (pass.pair) second_factors->advance();
  }
}

}  // namespace detail

template <class Kernel>
VELMARIS_ALWAYS_INLINE void run_potential_recursion(const FieldColumns& field, Kernel& kernel) {
  const std::int64_t stride = field.stride;
  FieldFactors factors(field);
  for (std::int32_t m = 0; m <= field.order;) {
    if (m >= 1) kernel.sectoral_step(sectoral_factor(m));
    kernel.template start_column<0>();
    const bool pair = m + 1 <= field.order && kernel.can_pair(field.degree - m);
    if (pair) {
      kernel.sectoral_step(sectoral_factor(m + 1));
      kernel.template start_column<1>();
    }
    const double* C = field.C + m * stride;
    const double* S = field.S + m * stride;
    const ColumnPass pass{{C, C + stride}, {S, S + stride}, field.degree, pair};
    detail::add_terms<0>(kernel, pass, m);
    if (m < field.degree) detail::run_vertical_steps(kernel, pass, m, factors);
    kernel.end_pass();
    m += pair ? 2 : 1;
  }
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
