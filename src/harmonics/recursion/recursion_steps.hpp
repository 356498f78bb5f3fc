#pragma once
// The two steps of the recursion on jets of V and W together (any layout of
// vw_quantities.hpp), shared by every kernel: the kernel of several points
// (lane_potential_kernel.hpp) and the one-point kernel, which runs two
// columns side by side (column_pair_potential_kernel.hpp).

#include "jets/taylor_jet.hpp"
#include "recursion/compiler_hints.hpp"
#include "registers/kernel_namespace.hpp"
#include "registers/vw_quantities.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// (V, W) of order m - 1 -> order m, in place:
//   V = f (XR V - YR W), W = f (XR W + YR V).
// Coefficient k of a product reads only coefficients up to k, so going down
// from the highest leaves every coefficient still to be read unchanged.
template <int K, class Factor, class Q>
VELMARIS_FLATTEN inline void sectoral_step(const TaylorJet<K, Factor>& XR,
                                          const TaylorJet<K, Factor>& YR, double f,
                                          TaylorJet<K, Q>& vw) {
  using Ops = VW<Q>;
  const Q fv = RegisterTraits<Q>::set1(f);
  for_each_coefficient_descending<K>([&](auto k) {
    const Q x = product_coefficient<k>(XR, vw);                      // (XR V, XR W)
    const Q y = Ops::swap_v_and_w(product_coefficient<k>(YR, vw));  // (YR W, YR V)
    vw.c[k] = RegisterTraits<Q>::mul(fv, Ops::subtract_add(x, y));
  });
}

// Degree n - 1 -> n: `older` (degree n - 2) becomes a*(ZR*current) - b*(rho*older).
// a and b hold each lane's factor.
template <int K, class Factor, class Q>
VELMARIS_FLATTEN inline void vertical_step(const TaylorJet<K, Factor>& ZR,
                                          const TaylorJet<K, Factor>& rho, Q a, Q b,
                                          const TaylorJet<K, Q>& current, TaylorJet<K, Q>& older) {
  for_each_coefficient_descending<K>([&](auto k) {
    const Q up = product_coefficient<k>(ZR, current);
    const Q down = product_coefficient<k>(rho, older);
    older.c[k] = RegisterTraits<Q>::sub(RegisterTraits<Q>::mul(a, up), RegisterTraits<Q>::mul(b, down));
  });
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
