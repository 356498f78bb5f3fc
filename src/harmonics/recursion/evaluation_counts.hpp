#pragma once
// Evaluations at each jet order, counted only in the library variant built
// for tests (VELMARIS_COUNT_EVALUATIONS). Values agree across orders to the
// last bit, so a count is the only way to tell which order an operation ran,
// and whether its points went through the four-point kernel. The product's
// own build compiles the counting away.

#include <array>
#include <cstdint>

#include "jets/taylor_jet.hpp"
#include "registers/kernel_namespace.hpp"

namespace velmaris {

struct EvaluationCounts {
  // Indexed by jet order; entry 0 is unused.
  std::array<std::int64_t, max_jet_order + 1> single_point{};
  std::array<std::int64_t, max_jet_order + 1> four_point{};
  std::array<std::int64_t, max_jet_order + 1> eight_point{};

  std::int64_t points(int order) const {
    return single_point[order] + 4 * four_point[order] + 8 * eight_point[order];
  }
};

#ifdef VELMARIS_COUNT_EVALUATIONS
// The calling thread's counts, since it started or was last reset. Defined
// once, out of line, for the kernels of every instruction set.
EvaluationCounts& evaluation_counts();
#endif

inline namespace VELMARIS_KERNELS {
#ifdef VELMARIS_COUNT_EVALUATIONS
inline void count_single_point_evaluation(int order) {
  ++evaluation_counts().single_point[order];
}
// One evaluation of `width` points, one per lane.
inline void count_lane_evaluation(int order, int width) {
  auto& counts = evaluation_counts();
  ++(width == 8 ? counts.eight_point : counts.four_point)[order];
}
#else
inline void count_single_point_evaluation(int) {}
inline void count_lane_evaluation(int, int) {}
#endif
}  // namespace VELMARIS_KERNELS

}  // namespace velmaris
