/*
 * Holds one field's coefficient matrices and checks them once. The constructor rejects the field
 * when the truncation, the matrix shapes or any non-finite coefficient make it invalid. The moves
 * leave the source with 0 x 0 matrices. When VELMARIS_COUNT_EVALUATIONS is defined, each thread
 * also keeps its own evaluation counts.
 */
#include "evaluation/harmonics.hpp"

#include <stdexcept>
#include <utility>

#include "recursion/evaluation_counts.hpp"
#include "registers/bit_patterns.hpp"

namespace velmaris {
namespace {

// Column by column, each column from row 0 down; stops at the first non-finite.
bool all_finite(const Eigen::MatrixXd& m) {
  const double* data = m.data();
  const Eigen::Index count = m.size();
  for (Eigen::Index i = 0; i < count; ++i) {
    if (!finite_bits(data[i])) return false;
  }
  return true;
}

bool is_valid(const Harmonics& h) {
  const std::int64_t rows = h.C.rows();
  // Requires 0 <= order <= degree, degree >= 2, a square C with more rows than degree, and S of
  // the same shape; degree 4 needs at least 5 x 5. The && stops early, so the finiteness scans run
  // only on matrices whose shapes pass.
  return h.order <= h.degree && h.degree >= 2 && h.order >= 0 &&
         rows > static_cast<std::int64_t>(h.degree) && h.C.cols() == rows &&
         h.S.rows() == rows && h.S.cols() == rows && all_finite(h.C) && all_finite(h.S);
}

}  // namespace

#ifdef VELMARIS_COUNT_EVALUATIONS
EvaluationCounts& evaluation_counts() {
  // thread_local gives each thread its own counters, so counting needs no synchronisation.
  thread_local EvaluationCounts counts;
  return counts;
}
#endif

Harmonics::Harmonics(Eigen::MatrixXd C_, Eigen::MatrixXd S_, std::int32_t degree_,
                     std::int32_t order_)
    : C(std::move(C_)), S(std::move(S_)), degree(degree_), order(order_) {
  if (!is_valid(*this)) {
    throw std::invalid_argument("Invalid spherical-harmonic coefficients or degree/order");
  }
}

Harmonics::Harmonics(Harmonics&& other) noexcept
    : C(std::move(other.C)),
      S(std::move(other.S)),
      degree(other.degree),
      order(other.order) {
  // Emptying the source is the header's promise for moves; the source keeps its degree and order.
  other.C.resize(0, 0);
  other.S.resize(0, 0);
}

Harmonics& Harmonics::operator=(Harmonics&& other) noexcept {
  // Without this guard, a self-move would empty the object's own matrices.
  if (this != &other) {
    C = std::move(other.C);
    S = std::move(other.S);
    degree = other.degree;
    order = other.order;
    // Eigen's move assignment swaps storage; the source must end up empty.
    other.C.resize(0, 0);
    other.S.resize(0, 0);
  }
  return *this;
}

}  // namespace velmaris
