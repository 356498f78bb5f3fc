#pragma once
// Evaluations at each jet order, counted only in the library variant built
// for tests (VELMARIS_COUNT_EVALUATIONS). Values agree across orders to the
// last bit, so a count is the only way to tell which order an operation ran,
// and whether its points went through the four-point kernel. The product's
// own build compiles the counting away.

#include <array>
#include <cstdint>

#include "taylor_jet.hpp"

namespace velmaris {

struct EvaluationCounts {
  // Indexed by jet order; entry 0 is unused.
  std::array<std::int64_t, max_jet_order + 1> single_point{};
  std::array<std::int64_t, max_jet_order + 1> four_point{};

  std::int64_t points(int order) const { return single_point[order] + 4 * four_point[order]; }
};

#ifdef VELMARIS_COUNT_EVALUATIONS
// The calling thread's counts, since it started or was last reset.
inline EvaluationCounts& evaluation_counts() {
  thread_local EvaluationCounts counts;
  return counts;
}

inline void count_single_point_evaluation(int order) {
  ++evaluation_counts().single_point[order];
}
inline void count_four_point_evaluation(int order) { ++evaluation_counts().four_point[order]; }
#else
inline void count_single_point_evaluation(int) {}
inline void count_four_point_evaluation(int) {}
#endif

}  // namespace velmaris
