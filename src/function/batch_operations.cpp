#include "batch_operations.hpp"

#include <cstdint>
#include <mutex>

namespace velmaris {
namespace {

using IndexTable = Eigen::Matrix<std::int32_t, Eigen::Dynamic, Eigen::Dynamic>;

// Column p of an index table; the table's row count is its column stride.
const std::int32_t* column_of(const IndexTable& table, std::int32_t p) {
  return table.data() + static_cast<std::int64_t>(p) * table.rows();
}

// Three entries of `source` for one point. Only a flag of exactly 1 means the
// entries are consecutive from the first index.
void gather(const double* source, const std::int32_t* indices, std::int32_t contiguous,
            double* out) {
  if (contiguous == 1) {
    const double* first = source + indices[0];
    out[0] = first[0];
    out[1] = first[1];
    out[2] = first[2];
  } else {
    out[0] = source[indices[0]];
    out[1] = source[indices[1]];
    out[2] = source[indices[2]];
  }
}

void zero3(double* v) { v[0] = v[1] = v[2] = 0.0; }

// Written term by term so that the order of the sums is fixed.
void adjoint_gradient(const double* J, const double* lambda, double* out) {
  for (int j = 0; j < 3; ++j) {
    const double* column = J + 3 * j;
    const double partial = lambda[0] * column[0] + lambda[1] * column[1];
    out[j] = partial + lambda[2] * column[2];
  }
}

// Where a point's entries sit among its fifteen KKT entries. Column c holds
// H(c..2, c) from hessian_offset[c], then J(0..2, c) from jacobian_offset[c].
constexpr int hessian_offset[3] = {0, 6, 11};
constexpr int jacobian_offset[3] = {3, 8, 12};

// The KKT value array with the lookup tables that say where and under which
// lock each entry is added.
struct KktTarget {
  double* values;
  const std::int32_t* locations;
  const std::int32_t* lock_index;
  ColumnMutexes& mutexes;
};

KktTarget kkt_target(KktMatrix& kkt, const VectorView<const std::int32_t>& kkt_locations,
                     const VectorView<const std::int32_t>& column_lock_index,
                     ColumnMutexes& column_mutexes) {
  return {kkt.valuePtr(), kkt_locations.data, column_lock_index.data, column_mutexes};
}

// `entries` points at the locations of one point's first KKT entry.
void add_jacobian_column(const KktTarget& kkt, const std::int32_t* entries, const double* J,
                         int c) {
  const std::int32_t* at = entries + jacobian_offset[c];
  kkt.values[at[0]] += J[3 * c];
  kkt.values[at[1]] += J[3 * c + 1];
  kkt.values[at[2]] += J[3 * c + 2];
}

void add_hessian_column(const KktTarget& kkt, const std::int32_t* entries, const double* H,
                        int c) {
  const std::int32_t* at = entries + hessian_offset[c];
  for (int r = c; r < 3; ++r) kkt.values[at[r - c]] += H[r + 3 * c];
}

// Lock index -1 marks a column the caller does not share between threads.
void lock_column(ColumnMutexes& mutexes, std::int32_t k) {
  if (k != -1) mutexes[k].lock();
}

void unlock_column(ColumnMutexes& mutexes, std::int32_t k) {
  if (k != -1) mutexes[k].unlock();
}

// One column lock at a time, each held only for its own three additions.
void scatter_jacobian(const KktTarget& kkt, const BatchIndexRecord& record, std::int32_t p,
                      const double* J) {
  const std::int32_t* entries = kkt.locations + record.kkt_starts[p];
  if (record.jacobian_unlocked) {
    for (int c = 0; c < 3; ++c) add_jacobian_column(kkt, entries, J, c);
    return;
  }
  const std::int32_t* inputs = column_of(record.input_indices, p);
  for (int c = 0; c < 3; ++c) {
    const std::int32_t k = kkt.lock_index[inputs[c]];
    lock_column(kkt.mutexes, k);
    add_jacobian_column(kkt, entries, J, c);
    unlock_column(kkt.mutexes, k);
  }
}

// The Hessian entries of a column always go in under its lock; the Jacobian
// entries only when the caller has not switched their locking off.
void scatter_jacobian_and_hessian(const KktTarget& kkt, const BatchIndexRecord& record,
                                  std::int32_t p, const double* J, const double* H) {
  const std::int32_t* entries = kkt.locations + record.kkt_starts[p];
  const std::int32_t* inputs = column_of(record.input_indices, p);
  const bool unlocked = record.jacobian_unlocked;
  for (int c = 0; c < 3; ++c) {
    const std::int32_t k = kkt.lock_index[inputs[c]];
    lock_column(kkt.mutexes, k);
    add_hessian_column(kkt, entries, H, c);
    if (unlocked) unlock_column(kkt.mutexes, k);
    add_jacobian_column(kkt, entries, J, c);
    if (!unlocked) unlock_column(kkt.mutexes, k);
  }
}

// Points are evaluated four at a time, one point per lane, each recursion
// factor and coefficient serving all four. A group whose four radii pass is
// evaluated in one pass and its outputs are written point by point in the
// order of the single-point loop, so values, adjoint gradients and KKT
// additions come out the same, and a lock failure leaves the same outputs
// written. A group that holds a failing point goes point by point, so the
// failure leaves exactly what the single-point loop leaves; so do the last
// points of a batch that fill no group.
constexpr std::int32_t group_size = 4;

// Lane l of `lanes` (three packets) as three contiguous doubles.
void lane_of(const LanePacket* lanes, int l, double* out) {
  for (int k = 0; k < 3; ++k) out[k] = lanes[k].lane[l];
}

// Gathers points first .. first + 3 of a table into lanes 0 to 3.
void gather_lanes(const double* source, const IndexTable& indices,
                  const Eigen::Matrix<std::int32_t, Eigen::Dynamic, 1>& contiguous,
                  std::int32_t first, LanePacket* lanes) {
  for (int l = 0; l < group_size; ++l) {
    double v[3];
    gather(source, column_of(indices, first + l), contiguous[first + l], v);
    for (int k = 0; k < 3; ++k) lanes[k].lane[l] = v[k];
  }
}

// Runs points first .. last - 1 of `points` in ascending order: whole groups
// through run_group when all four radii pass, everything else through
// run_point.
template <class Points>
void run_in_groups(Points& points, const double* X, const BatchIndexRecord& record,
                   std::int32_t first, std::int32_t last) {
  std::int32_t p = first;
  for (; last - p >= group_size; p += group_size) {
    LanePacket x[3];
    gather_lanes(X, record.input_indices, record.input_contiguous, p, x);
    if (radii_valid(x)) {
      points.run_group(p, x);
    } else {
      for (std::int32_t q = p; q < p + group_size; ++q) points.run_point(q);
    }
  }
  for (; p < last; ++p) points.run_point(p);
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

  void run_group(std::int32_t first, const LanePacket* x) {
    LanePacket a[3];
    field_.acceleration(x, a);
    for (int l = 0; l < group_size; ++l) lane_of(a, l, FX_ + record_.output_offsets[first + l]);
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

  void run_group(std::int32_t first, const LanePacket* x) {
    LanePacket lambda[3];
    if (WithGradient)
      gather_lanes(L_, record_.multiplier_indices, record_.multiplier_contiguous, first, lambda);
    LanePacket a[3];
    LanePacket J_lanes[9];
    field_.acceleration_with_jacobian(x, a, LaneMatrixView{J_lanes, 3, 3, 3});
    for (int l = 0; l < group_size; ++l) {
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
    run_in_groups(*this, X_, record_, first, last);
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

  void run_group(std::int32_t first, const LanePacket* x) {
    gather_lanes(L_, record_.multiplier_indices, record_.multiplier_contiguous, first,
                 lambda_lanes_);
    field_.acceleration_with_adjoints(x, a_lanes_, LaneMatrixView{J_lanes_, 3, 3, 3},
                                      g_lanes_, LaneMatrixView{H_lanes_, 3, 3, 3},
                                      lambda_lanes_);
    for (int l = 0; l < group_size; ++l) {
      const std::int32_t p = first + l;
      lane_of(a_lanes_, l, FX_ + record_.output_offsets[p]);
      lane_of(g_lanes_, l, AGX_ + record_.gradient_offsets[p]);
      for (int e = 0; e < 9; ++e) {
        J_[e] = J_lanes_[e].lane[l];
        H_[e] = H_lanes_[e].lane[l];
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
  LanePacket lambda_lanes_[3];
  LanePacket a_lanes_[3];
  LanePacket g_lanes_[3];
  LanePacket J_lanes_[9];
  LanePacket H_lanes_[9];
};

}  // namespace

void batch_value(const Harmonics& field, const VectorView<const double>& X,
                 const VectorView<double>& FX, const BatchIndexRecord& record) {
  ValuePoints points(field, X, FX, record);
  run_in_groups(points, X.data, record, 0, record.point_count);
}

void batch_value_gradient(const Harmonics& field, const VectorView<const double>& X,
                          const VectorView<const double>& L, const VectorView<double>& FX,
                          const VectorView<double>& AGX, const BatchIndexRecord& record) {
  JacobianPoints<true, false> points(field, X, L, FX, AGX, nullptr, record);
  run_in_groups(points, X.data, record, 0, record.point_count);
}

void batch_value_jacobian(const Harmonics& field, const VectorView<const double>& X,
                          const VectorView<double>& FX, KktMatrix& kkt,
                          const VectorView<const std::int32_t>& kkt_locations,
                          const VectorView<const std::int32_t>& column_lock_index,
                          ColumnMutexes& column_mutexes, const BatchIndexRecord& record) {
  const KktTarget target = kkt_target(kkt, kkt_locations, column_lock_index, column_mutexes);
  JacobianPoints<false, true> points(field, X, {nullptr, 0}, FX, {nullptr, 0}, &target, record);
  run_in_groups(points, X.data, record, 0, record.point_count);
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
  run_in_groups(points, X.data, record, 0, record.point_count);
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
