#include "batch_operations.hpp"

#include <cstdint>

#include "batch_gather.hpp"
#include "fitted_field.hpp"
#include "kkt_scatter.hpp"
#include "output_copies.hpp"

namespace velmaris {
namespace {

// Column j of lambda^T J from an order-2 evaluation's Jacobian: plain
// products and sums, left to right, written term by term so that the order is
// fixed. The operation that also adds the adjoint Hessian takes its adjoint
// gradient from the order-3 evaluation instead, rounded there as a fused
// multiply-add chain along row i, as every other user of that evaluation
// receives it (jet_readout.hpp). Both are the same quantity; they may differ
// in the last bits, and each operation's bits are pinned as they are, so the
// two roundings stay apart rather than one being made to imitate the other.
void adjoint_gradient(const double* J, const double* lambda, double* out) {
  for (int j = 0; j < 3; ++j) {
    const double* column = J + 3 * j;
    const double partial = lambda[0] * column[0] + lambda[1] * column[1];
    out[j] = partial + lambda[2] * column[2];
  }
}

// A batch's points as the group runner reads and writes them
// (group_runner.hpp): each point's position, and its multipliers, gathered
// through the batch's index record; its value, and its adjoint gradient when
// WithGradient, written at the record's offsets; its Jacobian, and at order 3
// its adjoint Hessian, added into the KKT matrix when WithKkt. A point whose
// evaluation fails leaves zeros in the outputs it would have written.
template <int Order, bool WithGradient, bool WithKkt>
class BatchPoints {
 public:
  static constexpr int order = Order;

  BatchPoints(const VectorView<const double>& X, const VectorView<const double>& L,
              const VectorView<double>& FX, const VectorView<double>& AGX, const KktTarget* kkt,
              const BatchIndexRecord& record)
      : X_(X.data), L_(L.data), FX_(FX.data), AGX_(AGX.data), kkt_(kkt), record_(record) {}

  void read(std::int32_t p, double* x, double* lambda) const {
    gather(X_, column_of(record_.input_indices, p), record_.input_contiguous[p], x);
    if (Order == 3) read_multipliers(p, lambda);
  }

  void write(std::int32_t p, const FieldOutputs<Order, double>& out) const {
    double lambda[3];
    if (Order == 2 && WithGradient) read_multipliers(p, lambda);
    copy_vector(out.acceleration(), FX_ + record_.output_offsets[p]);
    if constexpr (Order == 3) {
      copy_vector(out.adjoint_gradient(), AGX_ + record_.gradient_offsets[p]);
      scatter_jacobian_and_hessian(*kkt_, record_, p, out.jacobian(), out.adjoint_hessian());
    } else if constexpr (Order == 2) {
      if (WithGradient)
        adjoint_gradient(out.jacobian(), lambda, AGX_ + record_.gradient_offsets[p]);
      if (WithKkt) scatter_jacobian(*kkt_, record_, p, out.jacobian());
    }
  }

  void fail(std::int32_t p) const {
    const double zero[3] = {0.0, 0.0, 0.0};
    copy_vector(zero, FX_ + record_.output_offsets[p]);
    if (WithGradient) copy_vector(zero, AGX_ + record_.gradient_offsets[p]);
  }

 private:
  void read_multipliers(std::int32_t p, double* lambda) const {
    gather(L_, column_of(record_.multiplier_indices, p), record_.multiplier_contiguous[p],
           lambda);
  }

  const double* X_;
  const double* L_;
  double* FX_;
  double* AGX_;
  const KktTarget* kkt_;
  const BatchIndexRecord& record_;
};

// Every point of the batch, in ascending order.
template <class Field, class Points>
void run_batch(const Field& field, Points points, const BatchIndexRecord& record) {
  field.evaluate_points(points, 0, record.point_count);
}

}  // namespace

// The values alone: order-1 evaluations.
template <class Field>
void batch_value(const Field& field, const VectorView<const double>& X,
                 const VectorView<double>& FX, const BatchIndexRecord& record) {
  run_batch(field, BatchPoints<1, false, false>(X, {nullptr, 0}, FX, {nullptr, 0}, nullptr, record),
            record);
}

// Values and adjoint gradients, the gradients from the Jacobians of order-2
// evaluations.
template <class Field>
void batch_value_gradient(const Field& field, const VectorView<const double>& X,
                          const VectorView<const double>& L, const VectorView<double>& FX,
                          const VectorView<double>& AGX, const BatchIndexRecord& record) {
  run_batch(field, BatchPoints<2, true, false>(X, L, FX, AGX, nullptr, record), record);
}

// Values, and the Jacobians of order-2 evaluations added into the KKT matrix.
template <class Field>
void batch_value_jacobian(const Field& field, const VectorView<const double>& X,
                          const VectorView<double>& FX, KktMatrix& kkt,
                          const VectorView<const std::int32_t>& kkt_locations,
                          const VectorView<const std::int32_t>& column_lock_index,
                          ColumnMutexes& column_mutexes, const BatchIndexRecord& record) {
  const KktTarget target = kkt_target(kkt, kkt_locations, column_lock_index, column_mutexes);
  run_batch(field, BatchPoints<2, false, true>(X, {nullptr, 0}, FX, {nullptr, 0}, &target, record),
            record);
}

// Values, adjoint gradients and Jacobians, all from order-2 evaluations.
template <class Field>
void batch_value_gradient_jacobian(const Field& field, const VectorView<const double>& X,
                                   const VectorView<const double>& L,
                                   const VectorView<double>& FX, const VectorView<double>& AGX,
                                   KktMatrix& kkt,
                                   const VectorView<const std::int32_t>& kkt_locations,
                                   const VectorView<const std::int32_t>& column_lock_index,
                                   ColumnMutexes& column_mutexes, const BatchIndexRecord& record) {
  const KktTarget target = kkt_target(kkt, kkt_locations, column_lock_index, column_mutexes);
  run_batch(field, BatchPoints<2, true, true>(X, L, FX, AGX, &target, record), record);
}

// Values, adjoint gradients, and Jacobians with adjoint Hessians added into
// the KKT matrix, all from order-3 evaluations.
template <class Field>
void batch_value_gradient_jacobian_hessian(
    const Field& field, const VectorView<const double>& X, const VectorView<const double>& L,
    const VectorView<double>& FX, const VectorView<double>& AGX, KktMatrix& kkt,
    const VectorView<const std::int32_t>& kkt_locations,
    const VectorView<const std::int32_t>& column_lock_index, ColumnMutexes& column_mutexes,
    const BatchIndexRecord& record) {
  const KktTarget target = kkt_target(kkt, kkt_locations, column_lock_index, column_mutexes);
  run_batch(field, BatchPoints<3, true, true>(X, L, FX, AGX, &target, record), record);
}

// The KKT entries that the operations above add, as (row, column) pairs
// appended from `counter` on, point by point: for each input column c, the
// adjoint Hessian's lower triangle (input rows c .. 2) when `hessian`, then
// the Jacobian's column (constraint rows row_offset + the point's multiplier
// indices) when `jacobian`. Each point's first entry is kept in the record's
// kkt_starts, where the scatter finds its locations (kkt_scatter.hpp).
void fill_kkt_pattern(const VectorView<std::int32_t>& rows,
                      const VectorView<std::int32_t>& columns, std::int32_t& counter,
                      std::int32_t row_offset, bool jacobian, bool hessian,
                      BatchIndexRecord& record) {
  const std::int32_t P = record.point_count;
  auto& starts = record.kkt_starts;
  if (starts.size() != P) {
    // Release first: should the allocation fail, the table is left empty
    // rather than pointing at freed storage.
    starts.resize(0);
    if (P > 0) starts.setZero(P);
  }
  if (P <= 0) return;

  // Rows of Jacobian entries wrap like the toolkit's 32-bit integers.
  const auto constraint_row = [row_offset](std::int32_t m) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(row_offset) +
                                     static_cast<std::uint32_t>(m));
  };
  const auto append = [&](std::int32_t row, std::int32_t column) {
    rows[counter] = row;
    columns[counter] = column;
    ++counter;
  };

  for (std::int32_t p = 0; p < P; ++p) {
    starts[p] = counter;
    const std::int32_t* in = column_of(record.input_indices, p);
    const std::int32_t* m = column_of(record.multiplier_indices, p);
    for (int c = 0; c < 3; ++c) {
      if (hessian)
        for (int r = c; r < 3; ++r) append(in[r], in[c]);
      if (jacobian)
        for (int r = 0; r < 3; ++r) append(constraint_row(m[r]), in[c]);
    }
  }
}

// The operations of each field type a model holds.
#define VELMARIS_BATCH_OPERATIONS(Field)                                                      \
  template void batch_value(const Field&, const VectorView<const double>&,                   \
                            const VectorView<double>&, const BatchIndexRecord&);             \
  template void batch_value_gradient(const Field&, const VectorView<const double>&,          \
                                     const VectorView<const double>&,                        \
                                     const VectorView<double>&, const VectorView<double>&,   \
                                     const BatchIndexRecord&);                               \
  template void batch_value_jacobian(                                                        \
      const Field&, const VectorView<const double>&, const VectorView<double>&, KktMatrix&,  \
      const VectorView<const std::int32_t>&, const VectorView<const std::int32_t>&,          \
      ColumnMutexes&, const BatchIndexRecord&);                                              \
  template void batch_value_gradient_jacobian(                                               \
      const Field&, const VectorView<const double>&, const VectorView<const double>&,        \
      const VectorView<double>&, const VectorView<double>&, KktMatrix&,                      \
      const VectorView<const std::int32_t>&, const VectorView<const std::int32_t>&,          \
      ColumnMutexes&, const BatchIndexRecord&);                                              \
  template void batch_value_gradient_jacobian_hessian(                                       \
      const Field&, const VectorView<const double>&, const VectorView<const double>&,        \
      const VectorView<double>&, const VectorView<double>&, KktMatrix&,                      \
      const VectorView<const std::int32_t>&, const VectorView<const std::int32_t>&,          \
      ColumnMutexes&, const BatchIndexRecord&);

VELMARIS_BATCH_OPERATIONS(Harmonics)
VELMARIS_BATCH_OPERATIONS(FittedField)
#undef VELMARIS_BATCH_OPERATIONS

}  // namespace velmaris
