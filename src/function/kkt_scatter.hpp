#pragma once
// Adding one point's Jacobian (and adjoint Hessian) into the solver's KKT
// value array, column by column, each column under its own lock.

#include <cstdint>

#include "asset_abi/asset_records.hpp"

namespace velmaris {

using ASSET::BatchIndexRecord;
using ASSET::ColumnMutexes;
using ASSET::KktMatrix;

// The KKT value array with the lookup tables that say where and under which
// lock each entry is added.
struct KktTarget {
  double* values;
  const std::int32_t* locations;
  const std::int32_t* lock_index;
  ColumnMutexes& mutexes;
};

inline KktTarget kkt_target(KktMatrix& kkt, const VectorView<const std::int32_t>& kkt_locations,
                            const VectorView<const std::int32_t>& column_lock_index,
                            ColumnMutexes& column_mutexes) {
  return {kkt.valuePtr(), kkt_locations.data, column_lock_index.data, column_mutexes};
}

// Adds J (3 x 3, column-major) of point p: one column lock at a time, each
// held only for its own three additions, none when the caller has switched
// Jacobian locking off.
void scatter_jacobian(const KktTarget& kkt, const BatchIndexRecord& record, std::int32_t p,
                      const double* J);

// Adds J and the adjoint Hessian H of point p. The Hessian entries of a column
// always go in under its lock; the Jacobian entries only when the caller has
// not switched their locking off.
void scatter_jacobian_and_hessian(const KktTarget& kkt, const BatchIndexRecord& record,
                                  std::int32_t p, const double* J, const double* H);

}  // namespace velmaris
