#pragma once
// The factors of the sectoral and vertical recursion steps, computed from the
// integers n and m. The vertical factors of four consecutive degrees come out
// of one vector pass: vdivpd and vsqrtpd round each lane correctly, exactly as
// the scalar operations would, so the factors are the scalar formulas' values
// to the bit, without four times the divider latency and without the errno
// branch of std::sqrt.
//
// Where they come from: a call that evaluates many points computes them once
// into a table for all of its evaluations (vertical_factor_table.hpp), as far
// as the table reaches; otherwise an evaluation computes each column's
// factors as it goes, one block ahead of the steps that use them, so that the
// divisions and square roots run while the steps before them do. Either way
// the values are the same.

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "recursion/field_columns.hpp"
#include "registers/kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

// sqrt(3) for m = 1, sqrt((2m + 1) / (2m)) for m >= 2.
inline double sectoral_factor(std::int32_t m) {
  const double md = m;
  return m == 1 ? 1.7320508075688772 : std::sqrt((2.0 * md + 1.0) / (2.0 * md));
}

// Vertical factors of the degrees first, ..., first + 3 of order m:
//   a = sqrt((4n^2 - 1) / (n^2 - m^2)),
//   b = sqrt((2n + 1)((n - 1)^2 - m^2) / ((2n - 3)(n^2 - m^2))), b = 0 for n = m + 1.
// Lanes past the last degree of a column hold values nobody reads.
inline VerticalFactorBlock vertical_factors(std::int32_t first, std::int32_t m) {
  VerticalFactorBlock block;
  const __m256d n = _mm256_cvtepi32_pd(
      _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3)));
  const __m256d md = _mm256_set1_pd(m);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d n2_minus_m2 = _mm256_sub_pd(_mm256_mul_pd(n, n), _mm256_mul_pd(md, md));

  const __m256d a_ratio = _mm256_div_pd(
      _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(4.0), n), n), one), n2_minus_m2);
  _mm256_store_pd(block.a, _mm256_sqrt_pd(a_ratio));

  const __m256d n_less_1 = _mm256_sub_pd(n, one);
  const __m256d b_numerator =
      _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(two, n), one),
                    _mm256_sub_pd(_mm256_mul_pd(n_less_1, n_less_1), _mm256_mul_pd(md, md)));
  const __m256d b_denominator =
      _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(two, n), _mm256_set1_pd(3.0)), n2_minus_m2);
  const __m256d b_all = _mm256_sqrt_pd(_mm256_div_pd(b_numerator, b_denominator));
  // The first step of a column has no V(n - 2, m) to weigh.
  const __m256d first_of_column = _mm256_cmp_pd(n, _mm256_add_pd(md, one), _CMP_EQ_OQ);
  _mm256_store_pd(block.b, _mm256_andnot_pd(first_of_column, b_all));
  return block;
}

// Blocks in a column of order m with `degree` as the field's degree: one per
// four vertical steps, degrees m + 1 .. degree.
constexpr std::int64_t vertical_factor_blocks(std::int32_t degree, std::int32_t m) {
  return (static_cast<std::int64_t>(degree) - m + 3) / 4;
}

// The blocks of one column in turn: read from a call's table, or computed.
// A computed column works one block ahead (look_ahead) so that the divisions
// and square roots run while the steps before them do, and computes nothing
// past its last degree: the divider's time is what the order-1 evaluations
// wait for.
class ColumnFactors {
 public:
  ColumnFactors(std::int32_t m, std::int32_t degree, const VerticalFactorBlock* tabulated)
      : tabulated_(tabulated), m_(m), degree_(degree), next_first_(m + 5) {
    if (!tabulated_) current_ = vertical_factors(m + 1, m);
  }

  // Starts on the next block. A kernel that runs two columns side by side
  // asks both for their first blocks before either looks ahead.
  void look_ahead() {
    if (!tabulated_ && next_first_ <= degree_) next_ = vertical_factors(next_first_, m_);
  }

  const VerticalFactorBlock& block() const { return tabulated_ ? *tabulated_ : current_; }

  void advance() {
    if (tabulated_) {
      ++tabulated_;
      return;
    }
    current_ = next_;
    next_first_ += 4;
    look_ahead();
  }

 private:
  const VerticalFactorBlock* tabulated_;
  std::int32_t m_;
  std::int32_t degree_;
  std::int32_t next_first_;
  VerticalFactorBlock current_{};
  VerticalFactorBlock next_{};
};

// The columns' factors for m = 0, 1, ... in turn.
class FieldFactors {
 public:
  explicit FieldFactors(const FieldColumns& field)
      : next_table_column_(field.factors), tabulated_columns_(field.tabulated_columns),
        degree_(field.degree) {}

  // Columns must be asked for in ascending order, each once.
  ColumnFactors column(std::int32_t m) {
    if (m >= tabulated_columns_) return ColumnFactors(m, degree_, nullptr);
    const ColumnFactors column(m, degree_, next_table_column_);
    next_table_column_ += vertical_factor_blocks(degree_, m);
    return column;
  }

 private:
  const VerticalFactorBlock* next_table_column_;
  std::int32_t tabulated_columns_;
  std::int32_t degree_;
};

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
