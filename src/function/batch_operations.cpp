#include "batch_operations.hpp"

#include <cstdint>

#include "batch_gather.hpp"
#include "group_evaluations.hpp"
#include "kkt_scatter.hpp"
#include "point_groups.hpp"

namespace velmaris {
namespace {

void zero3(double* v) { v[0] = v[1] = v[2] = 0.0; }

// Column j of lambda^T J from an order-2 evaluation's Jacobian: plain
// products and sums, left to right, written term by term so that the order is
// fixed. Operation 5 does not use this: its adjoint gradient comes with the
// order-3 evaluation (Harmonics::acceleration_with_adjoints), rounded there as
// a fused multiply-add chain along row i, as every other user of that
// evaluation receives it. Both are the same quantity; they may differ in the
// last bits, and each operation's bits are pinned as they are, so the two
// roundings stay apart rather than one being made to imitate the other.
void adjoint_gradient(const double* J, const double* lambda, double* out) {
  for (int j = 0; j < 3; ++j) {
    const double* column = J + 3 * j;
    const double partial = lambda[0] * column[0] + lambda[1] * column[1];
    out[j] = partial + lambda[2] * column[2];
  }
}

// Operation 1.
class ValuePoints {
 public:
  ValuePoints(const Harmonics& field, const VectorView<const double>& X,
              const VectorView<double>& FX, const BatchIndexRecord& record)
      : field_(field), X_(X.data), FX_(FX.data), record_(record) {}

  void run_point(std::int32_t p) {
    double x[3];
    gather(X_, column_of(record_.input_indices, p), record_.input_contiguous[p], x);
    double* fx = FX_ + record_.output_offsets[p];
    zero3(fx);
    const Eigen::Vector3d a = field_.acceleration(x);
    fx[0] = a[0];
    fx[1] = a[1];
    fx[2] = a[2];
  }

  template <class Packet>
  void run_group(const FieldColumns& columns, std::int32_t first, const Packet* x) {
    Packet a[3];
    groups::acceleration(columns, x, a);
    for (int l = 0; l < lane_count<Packet>; ++l)
      lane_of(a, l, FX_ + record_.output_offsets[first + l]);
  }

 private:
  const Harmonics& field_;
  const double* X_;
  double* FX_;
  const BatchIndexRecord& record_;
};

// Operations 2 to 4, all from order-2 evaluations: values, then the adjoint
// gradient when WithGradient, then the Jacobian scatter when WithJacobian.
template <bool WithGradient, bool WithJacobian>
class JacobianPoints {
 public:
  JacobianPoints(const Harmonics& field, const VectorView<const double>& X,
                 const VectorView<const double>& L, const VectorView<double>& FX,
                 const VectorView<double>& AGX, const KktTarget* kkt,
                 const BatchIndexRecord& record)
      : field_(field), X_(X.data), L_(L.data), FX_(FX.data), AGX_(AGX.data), kkt_(kkt),
        record_(record) {}

  void run_point(std::int32_t p) {
    double x[3];
    double lambda[3];
    double J[9];
    gather(X_, column_of(record_.input_indices, p), record_.input_contiguous[p], x);
    if (WithGradient)
      gather(L_, column_of(record_.multiplier_indices, p), record_.multiplier_contiguous[p],
             lambda);
    double* fx = FX_ + record_.output_offsets[p];
    zero3(fx);
    double* agx = WithGradient ? AGX_ + record_.gradient_offsets[p] : nullptr;
    if (WithGradient) zero3(agx);
    field_.acceleration_with_jacobian(x, VectorView<double>{fx, 3}, J);
    if (WithGradient) adjoint_gradient(J, lambda, agx);
    if (WithJacobian) scatter_jacobian(*kkt_, record_, p, J);
  }

  template <class Packet>
  void run_group(const FieldColumns& columns, std::int32_t first, const Packet* x) {
    Packet lambda[3];
    if (WithGradient)
      gather_lanes(L_, record_.multiplier_indices, record_.multiplier_contiguous, first, lambda);
    Packet a[3];
    Packet J_lanes[9];
    groups::acceleration_with_jacobian(columns, x, a, J_lanes);
    for (int l = 0; l < lane_count<Packet>; ++l) {
      const std::int32_t p = first + l;
      lane_of(a, l, FX_ + record_.output_offsets[p]);
      double J[9];
      for (int e = 0; e < 9; ++e) J[e] = J_lanes[e].lane[l];
      if (WithGradient) {
        double point_lambda[3];
        lane_of(lambda, l, point_lambda);
        adjoint_gradient(J, point_lambda, AGX_ + record_.gradient_offsets[p]);
      }
      if (WithJacobian) scatter_jacobian(*kkt_, record_, p, J);
    }
  }

 private:
  const Harmonics& field_;
  const double* X_;
  const double* L_;
  double* FX_;
  double* AGX_;
  const KktTarget* kkt_;
  const BatchIndexRecord& record_;
};

// The loop of operation 5 over one set of scratch buffers. The scratch is
// shared by the whole range, so one range runs on one thread.
class AdjointPointRange {
 public:
  AdjointPointRange(const Harmonics& field, const VectorView<const double>& X,
                    const VectorView<const double>& L, const VectorView<double>& FX,
                    const VectorView<double>& AGX, const KktTarget& kkt,
                    const BatchIndexRecord& record)
      : field_(field), X_(X.data), L_(L.data), FX_(FX.data), AGX_(AGX.data), kkt_(kkt),
        record_(record) {}

  void run_point_range(std::int32_t first, std::int32_t last) {
    run_in_groups(*this, field_, X_, record_, first, last);
  }

  void run_point(std::int32_t p) {
    gather(X_, column_of(record_.input_indices, p), record_.input_contiguous[p], x_);
    gather(L_, column_of(record_.multiplier_indices, p), record_.multiplier_contiguous[p],
           lambda_);
    double* fx = FX_ + record_.output_offsets[p];
    double* agx = AGX_ + record_.gradient_offsets[p];
    zero3(fx);
    zero3(agx);
    for (int i = 0; i < 9; ++i) J_[i] = H_[i] = 0.0;
    field_.acceleration_with_adjoints(x_, VectorView<double>{fx, 3}, J_,
                                      VectorView<double>{agx, 3}, H_, lambda_);
    scatter_jacobian_and_hessian(kkt_, record_, p, J_, H_);
  }

  template <class Packet>
  void run_group(const FieldColumns& columns, std::int32_t first, const Packet* x) {
    Packet lambda[3], a[3], g[3], J[9], H[9];
    gather_lanes(L_, record_.multiplier_indices, record_.multiplier_contiguous, first, lambda);
    groups::acceleration_with_adjoints(columns, x, lambda, a, J, g, H);
    for (int l = 0; l < lane_count<Packet>; ++l) {
      const std::int32_t p = first + l;
      lane_of(a, l, FX_ + record_.output_offsets[p]);
      lane_of(g, l, AGX_ + record_.gradient_offsets[p]);
      for (int e = 0; e < 9; ++e) {
        J_[e] = J[e].lane[l];
        H_[e] = H[e].lane[l];
      }
      scatter_jacobian_and_hessian(kkt_, record_, p, J_, H_);
    }
  }

 private:
  const Harmonics& field_;
  const double* X_;
  const double* L_;
  double* FX_;
  double* AGX_;
  KktTarget kkt_;
  const BatchIndexRecord& record_;
  double x_[3];
  double lambda_[3];
  double J_[9];
  double H_[9];
};

}  // namespace

void batch_value(const Harmonics& field, const VectorView<const double>& X,
                 const VectorView<double>& FX, const BatchIndexRecord& record) {
  ValuePoints points(field, X, FX, record);
  run_in_groups(points, field, X.data, record, 0, record.point_count);
}

void batch_value_gradient(const Harmonics& field, const VectorView<const double>& X,
                          const VectorView<const double>& L, const VectorView<double>& FX,
                          const VectorView<double>& AGX, const BatchIndexRecord& record) {
  JacobianPoints<true, false> points(field, X, L, FX, AGX, nullptr, record);
  run_in_groups(points, field, X.data, record, 0, record.point_count);
}

void batch_value_jacobian(const Harmonics& field, const VectorView<const double>& X,
                          const VectorView<double>& FX, KktMatrix& kkt,
                          const VectorView<const std::int32_t>& kkt_locations,
                          const VectorView<const std::int32_t>& column_lock_index,
                          ColumnMutexes& column_mutexes, const BatchIndexRecord& record) {
  const KktTarget target = kkt_target(kkt, kkt_locations, column_lock_index, column_mutexes);
  JacobianPoints<false, true> points(field, X, {nullptr, 0}, FX, {nullptr, 0}, &target, record);
  run_in_groups(points, field, X.data, record, 0, record.point_count);
}

void batch_value_gradient_jacobian(const Harmonics& field, const VectorView<const double>& X,
                                   const VectorView<const double>& L,
                                   const VectorView<double>& FX, const VectorView<double>& AGX,
                                   KktMatrix& kkt,
                                   const VectorView<const std::int32_t>& kkt_locations,
                                   const VectorView<const std::int32_t>& column_lock_index,
                                   ColumnMutexes& column_mutexes, const BatchIndexRecord& record) {
  const KktTarget target = kkt_target(kkt, kkt_locations, column_lock_index, column_mutexes);
  JacobianPoints<true, true> points(field, X, L, FX, AGX, &target, record);
  run_in_groups(points, field, X.data, record, 0, record.point_count);
}

void batch_value_gradient_jacobian_hessian(
    const Harmonics& field, const VectorView<const double>& X, const VectorView<const double>& L,
    const VectorView<double>& FX, const VectorView<double>& AGX, KktMatrix& kkt,
    const VectorView<const std::int32_t>& kkt_locations,
    const VectorView<const std::int32_t>& column_lock_index, ColumnMutexes& column_mutexes,
    const BatchIndexRecord& record) {
  AdjointPointRange range(field, X, L, FX, AGX,
                          kkt_target(kkt, kkt_locations, column_lock_index, column_mutexes),
                          record);
  range.run_point_range(0, record.point_count);
}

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

}  // namespace velmaris
