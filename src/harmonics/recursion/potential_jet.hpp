#pragma once
// The one entry to the potential recursion: the potential (without its
// central term) as a Taylor jet of order K at the points (x, y, z), one per
// lane of T, for every lane type. It seeds the jets, builds the kernel the
// lane type runs and runs the recursion (potential_recursion.hpp):
//   double              one point, two columns side by side
//                       (column_pair_potential_kernel.hpp);
//   __m256d, __m512d    four or eight points, V and W in two registers
//                       (lane_potential_kernel.hpp);
// or, with the layout Q given, four points in __m256d with V and W side by
// side in one register of layout Q (Q = __m512d, registers_avx512.hpp).
// One point's radius is tested here, and a failing one throws before
// anything divides by it; the radii of several points are tested by the
// caller beforehand (radius_test.hpp), so a group evaluation cannot fail.

#include <type_traits>

#include "jets/taylor_jet.hpp"
#include "recursion/column_pair_potential_kernel.hpp"
#include "recursion/evaluation_counts.hpp"
#include "recursion/field_columns.hpp"
#include "recursion/lane_potential_kernel.hpp"
#include "recursion/potential_recursion.hpp"
#include "recursion/potential_seed.hpp"
#include "recursion/radius_test.hpp"
#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// The kernel of order K for points in T, V and W in layout Q.
template <int K, class T, class Q>
struct PotentialKernelOf {
  using type = LanePotentialKernel<K, Q>;
};

template <int K>
struct PotentialKernelOf<K, double, void> {
  using type = ColumnPairPotentialKernel<K>;
};

template <int K, class T>
struct PotentialKernelOf<K, T, void> {
  using type = LanePotentialKernel<K, VWPair<T>>;
};

template <int K, class Q = void, class T>
TaylorJet<K, T> potential_jet(const FieldColumns& field, T x, T y, T z) {
  const PotentialSeed<K, T> seed(x, y, z, [](const T& r2) {
    if constexpr (std::is_same<T, double>::value) {
      check_radius_squared(r2);
      count_single_point_evaluation(K);
    } else {
      count_lane_evaluation(K, RegisterTraits<T>::width);
    }
  });
  typename PotentialKernelOf<K, T, Q>::type kernel(seed);
  run_potential_recursion(field, kernel);
  return kernel.potential();
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
