/*
 * Declares the abstract interfaces that a model must implement so the toolkit can call it: batch
 * constraint operations for the solver, sizes and a name, single-point and four-lane function
 * evaluations with dense matrix helpers, and deep copies into a function or constraint handle. The
 * solver operations read each batch's points through a BatchIndexRecord, write values and adjoint
 * gradients through vector views, and add Jacobian and Hessian entries into the shared KKT matrix.
 * fill_kkt_pattern must run first: it stores each point's first KKT entry in the record's
 * kkt_starts, and the later scatters look their locations up there. MergeSpecs combines these
 * Concepts into one interface.
 */
#pragma once
// The toolkit's interface specifications, as this module implements them. The
// toolkit calls every operation by its position in its Concept, so the order
// of the virtual functions below is part of the interface: position 0 is the
// destructor, then the operations in the order written.

#include <cstdint>
#include <string>

#include "asset_abi/asset_records.hpp"

namespace ASSET {

// The type-erased function handle (generic_function.hpp), declared here so that its deep-copy
// specification can name it.
template <int IR, int OR>
struct GFTE;
struct ConstraintInterface;

// Operations that take a whole batch; record.point_count sets how many points are processed, and
// the per-point index tables say where each point reads and writes.
struct SolverConstraintSpec {
  struct Concept {
    virtual ~Concept() = default;
    virtual void batch_value(const VectorView<const double>& X, const VectorView<double>& FX,
                             const BatchIndexRecord& record) const = 0;
    virtual void batch_value_gradient(const VectorView<const double>& X,
                                      const VectorView<const double>& L,
                                      const VectorView<double>& FX,
                                      const VectorView<double>& AGX,
                                      const BatchIndexRecord& record) const = 0;
    // The KKT operations add only into the matrix's value array. The locations, lock indices and
    // column mutexes let batches that run at once add into the same columns.
    virtual void batch_value_jacobian(const VectorView<const double>& X,
                                      const VectorView<double>& FX, KktMatrix& kkt,
                                      const VectorView<const std::int32_t>& kkt_locations,
                                      const VectorView<const std::int32_t>& column_lock_index,
                                      ColumnMutexes& column_mutexes,
                                      const BatchIndexRecord& record) const = 0;
    virtual void batch_value_gradient_jacobian(
        const VectorView<const double>& X, const VectorView<const double>& L,
        const VectorView<double>& FX, const VectorView<double>& AGX, KktMatrix& kkt,
        const VectorView<const std::int32_t>& kkt_locations,
        const VectorView<const std::int32_t>& column_lock_index, ColumnMutexes& column_mutexes,
        const BatchIndexRecord& record) const = 0;
    virtual void batch_value_gradient_jacobian_hessian(
        const VectorView<const double>& X, const VectorView<const double>& L,
        const VectorView<double>& FX, const VectorView<double>& AGX, KktMatrix& kkt,
        const VectorView<const std::int32_t>& kkt_locations,
        const VectorView<const std::int32_t>& column_lock_index, ColumnMutexes& column_mutexes,
        const BatchIndexRecord& record) const = 0;
    // Appends one (row, column) pair per entry from counter onward and advances counter past them.
    // With both flags set, each point adds 6 Hessian lower-triangle entries and 9 Jacobian
    // entries, 15 in all. Rows past row_offset wrap as 32-bit values.
    virtual void fill_kkt_pattern(const VectorView<std::int32_t>& rows,
                                  const VectorView<std::int32_t>& columns, std::int32_t& counter,
                                  std::int32_t row_offset, bool jacobian, bool hessian,
                                  BatchIndexRecord& record) const = 0;
    virtual std::int32_t kkt_entries_per_point(bool jacobian, bool hessian) const = 0;
  };
};

// GenericFunction reads input_size and output_size once, when it attaches a model, and keeps them.
struct SizableSpec {
  struct Concept {
    virtual ~Concept() = default;
    virtual std::string function_name() const = 0;
    virtual std::int32_t input_size() const = 0;
    virtual std::int32_t output_size() const = 0;
    virtual bool sizable_flag() const = 0;
  };
};

template <int IR, int OR>
struct DenseFunctionSpec {
  struct Concept {
    virtual ~Concept() = default;
    // One column (start, length) per input range. GenericFunction copies this over the default
    // table, which covers every input.
    virtual DomainTable input_domain() const = 0;
    // Copied into GenericFunction::wrapper_flag when a model is attached.
    virtual bool wrapper_flag() const = 0;
    virtual void set_held_flag(bool flag) = 0;
    // Each operation and its four-lane form, in the toolkit's declaration order.
    virtual void evaluate(const VectorView<const double>& x, const VectorView<double>& fx) const = 0;
    // Only the pointer to the three lane arrays is read from each lane view, so four points go
    // through together in one call.
    virtual void evaluate_lanes(const LaneVectorView<const LaneArray<4>>& x,
                                const LaneVectorView<LaneArray<4>>& fx) const = 0;
    virtual void evaluate_jacobian(const VectorView<const double>& x,
                                   const VectorView<double>& fx, const MatrixView& jx) const = 0;
    virtual void evaluate_jacobian_lanes(const LaneVectorView<const LaneArray<4>>& x,
                                         const LaneVectorView<LaneArray<4>>& fx,
                                         const LaneMatrixView& jx) const = 0;
    // The multipliers weight the outputs when the adjoint gradient and adjoint Hessian are formed.
    // x, fx and jx play the same roles as in the plain evaluations.
    virtual void evaluate_adjoints(const VectorView<const double>& x,
                                   const VectorView<double>& fx, const MatrixView& jx,
                                   const VectorView<double>& adjoint_gradient,
                                   const MatrixView& adjoint_hessian,
                                   const VectorView<const double>& multipliers) const = 0;
    virtual void evaluate_adjoints_lanes(const LaneVectorView<const LaneArray<4>>& x,
                                         const LaneVectorView<LaneArray<4>>& fx,
                                         const LaneMatrixView& jx,
                                         const LaneVectorView<LaneArray<4>>& adjoint_gradient,
                                         const LaneMatrixView& adjoint_hessian,
                                         const LaneVectorView<const LaneArray<4>>& multipliers) const = 0;
    // Dense matrix operations on the toolkit's own matrices; the target first.
    virtual void scale_matrix(const MatrixView& target, double factor) const = 0;
    // The target comes first in each helper and the sources follow it; each matrix is addressed as
    // column-major through col_stride.
    virtual void assign_matrix(const MatrixView& target, const MatrixView& source) const = 0;
    virtual void add_matrix(const MatrixView& target, const MatrixView& source) const = 0;
    virtual void subtract_matrix(const MatrixView& target, const MatrixView& source) const = 0;
    virtual void assign_product_buffered(const MatrixView& target, const MatrixView& left,
                                         const MatrixView& right) const = 0;
    virtual void add_product_buffered(const MatrixView& target, const MatrixView& left,
                                      const MatrixView& right) const = 0;
    virtual void subtract_product_buffered(const MatrixView& target, const MatrixView& left,
                                           const MatrixView& right) const = 0;
    virtual void assign_product(const MatrixView& target, const MatrixView& left,
                                const MatrixView& right) const = 0;
    virtual void add_product(const MatrixView& target, const MatrixView& left,
                             const MatrixView& right) const = 0;
    virtual void subtract_product(const MatrixView& target, const MatrixView& left,
                                  const MatrixView& right) const = 0;
  };
};

// Deep copy into a new model held by the given type-erased object.
template <class T>
struct SingleDeepCopySpec;

// Deep copy into a constraint handle: the new model is written into out.model.
template <>
struct SingleDeepCopySpec<ConstraintInterface> {
  struct Concept {
    virtual ~Concept() = default;
    virtual void clone_to_constraint(ConstraintInterface& out) const = 0;
  };
};

// Deep copy into a function handle; the model shared_ptr is the handle's only member.
template <int IR, int OR>
struct SingleDeepCopySpec<GFTE<IR, OR>> {
  struct Concept {
    virtual ~Concept() = default;
    virtual void clone_to_function(GFTE<IR, OR>& out) const = 0;
  };
};

// Gathers several copy specifications into one Concept.
template <class... CopySpecs>
struct DeepCopySpecOverloaded {
  // The bases are virtual, so if the same copy Concept reaches a merged interface by more than one
  // path, only one subobject of it exists.
  struct Concept : virtual CopySpecs::Concept... {
    ~Concept() override = default;
  };
};

}  // namespace ASSET
