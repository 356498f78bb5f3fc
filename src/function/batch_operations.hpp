#pragma once
// Batched solver-constraint evaluation of one field: values, adjoint
// gradients, and Jacobian and adjoint-Hessian entries added into the solver's
// KKT matrix under per-column locks. Written once over the field's type and
// instantiated in batch_operations.cpp for each field a model holds.

#include <cstdint>

#include "asset_abi/asset_records.hpp"
#include "evaluation/harmonics.hpp"

namespace velmaris {

using ASSET::BatchIndexRecord;
using ASSET::ColumnMutexes;
using ASSET::KktMatrix;

// KKT entries one point contributes: 9 with the Jacobian, 6 with the Hessian.
constexpr std::int32_t kkt_entries_per_point(bool jacobian, bool hessian) {
  return (jacobian ? 9 : 0) | (hessian ? 6 : 0);
}

template <class Field>
void batch_value(const Field& field, const VectorView<const double>& X,
                 const VectorView<double>& FX, const BatchIndexRecord& record);

template <class Field>
void batch_value_gradient(const Field& field, const VectorView<const double>& X,
                          const VectorView<const double>& L, const VectorView<double>& FX,
                          const VectorView<double>& AGX, const BatchIndexRecord& record);

template <class Field>
void batch_value_jacobian(const Field& field, const VectorView<const double>& X,
                          const VectorView<double>& FX, KktMatrix& kkt,
                          const VectorView<const std::int32_t>& kkt_locations,
                          const VectorView<const std::int32_t>& column_lock_index,
                          ColumnMutexes& column_mutexes, const BatchIndexRecord& record);

template <class Field>
void batch_value_gradient_jacobian(const Field& field, const VectorView<const double>& X,
                                   const VectorView<const double>& L,
                                   const VectorView<double>& FX, const VectorView<double>& AGX,
                                   KktMatrix& kkt,
                                   const VectorView<const std::int32_t>& kkt_locations,
                                   const VectorView<const std::int32_t>& column_lock_index,
                                   ColumnMutexes& column_mutexes, const BatchIndexRecord& record);

template <class Field>
void batch_value_gradient_jacobian_hessian(
    const Field& field, const VectorView<const double>& X, const VectorView<const double>& L,
    const VectorView<double>& FX, const VectorView<double>& AGX, KktMatrix& kkt,
    const VectorView<const std::int32_t>& kkt_locations,
    const VectorView<const std::int32_t>& column_lock_index, ColumnMutexes& column_mutexes,
    const BatchIndexRecord& record);

void fill_kkt_pattern(const VectorView<std::int32_t>& rows,
                      const VectorView<std::int32_t>& columns, std::int32_t& counter,
                      std::int32_t row_offset, bool jacobian, bool hessian,
                      BatchIndexRecord& record);

}  // namespace velmaris
