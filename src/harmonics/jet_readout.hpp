#pragma once
// Where the derivatives of the potential sit in its jet: coefficient index and
// derivative weight for every first, second and third partial derivative.

#include <array>

#include "jet_lanes.hpp"
#include "taylor_jet.hpp"

namespace velmaris {

struct CoefficientReadout {
  int index;
  double weight;
};

constexpr CoefficientReadout readout(const Exponents& e) {
  return {coefficient_index(e), derivative_weight(e)};
}

// Readout of d^2 U / dx_i dx_j, indexed [i][j].
constexpr std::array<std::array<CoefficientReadout, 3>, 3> make_second_readout() {
  std::array<std::array<CoefficientReadout, 3>, 3> table{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) table[i][j] = readout(unit_exponents(i) + unit_exponents(j));
  return table;
}

// Readout of d^3 U / dx_i dx_j dx_l, indexed [i][j][l].
constexpr std::array<std::array<std::array<CoefficientReadout, 3>, 3>, 3> make_third_readout() {
  std::array<std::array<std::array<CoefficientReadout, 3>, 3>, 3> table{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l)
        table[i][j][l] = readout(unit_exponents(i) + unit_exponents(j) + unit_exponents(l));
  return table;
}

inline constexpr auto second_readout = make_second_readout();
inline constexpr auto third_readout = make_third_readout();

template <int K>
constexpr double read(const TaylorJet<K>& jet, const CoefficientReadout& r) {
  return r.weight * jet.c[r.index];
}

// The same readout in every lane.
template <int K>
inline __m256d read(const JetLanes<K>& jet, const CoefficientReadout& r) {
  return _mm256_mul_pd(_mm256_set1_pd(r.weight), jet.c[r.index]);
}

}  // namespace velmaris
