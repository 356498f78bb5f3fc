#pragma once
// Factors of the classic fully normalised V/W recursion, shared by the
// analytic baselines: the sectoral step V(m, m) from V(m-1, m-1), and the
// vertical step V(n, m) = a V(n-1, m) - b V(n-2, m).

#include <cmath>

namespace velmaris_bench {

inline double sectoral_factor(int m) {
  return m == 1 ? std::sqrt(3.0) : std::sqrt((2.0 * m + 1.0) / (2.0 * m));
}

inline double vertical_a(int n, int m) {
  const double nd = n, md = m;
  return std::sqrt((4.0 * nd * nd - 1.0) / (nd * nd - md * md));
}

inline double vertical_b(int n, int m) {
  if (n < m + 2) return 0.0;
  const double nd = n, md = m;
  return std::sqrt((2.0 * nd + 1.0) * ((nd - 1.0) * (nd - 1.0) - md * md) /
                   ((2.0 * nd - 3.0) * (nd * nd - md * md)));
}

}  // namespace velmaris_bench
