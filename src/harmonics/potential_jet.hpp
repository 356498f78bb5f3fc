#pragma once
// The harmonic potential (without its central term) at one point as a Taylor
// jet: one pass of the sectoral/vertical recursion of the fully normalised
// solid harmonics V(n, m), W(n, m), run on jets so that all derivatives up to
// order K come out.

#include "column_pair_recursion.hpp"
#include "evaluation_counts.hpp"
#include "field_columns.hpp"
#include "kernel_namespace.hpp"
#include "potential_seed.hpp"
#include "radius_test.hpp"
#include "taylor_jet.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

template <int K>
TaylorJet<K> potential_jet(const FieldColumns& field, double x, double y, double z) {
  const PotentialSeed<K, double> seed(x, y, z, [](double r2) {
    check_radius_squared(r2);
    count_single_point_evaluation(K);
  });
  ColumnPairRecursion<K> recursion(seed);
  run_potential_recursion(field, recursion);
  return recursion.potential();
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
