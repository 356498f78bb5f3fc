#pragma once
// The two models through which one field is handed to the toolkit: the
// GenericFunction model (five interfaces, made by acceleration_function and by
// cloning) and the ConstraintInterface model (three interfaces, made only by
// cloning). Each interface's operations live in one mixin below; a model is the
// chain of its mixins over the holder of the field, joined with the merged
// Concept of its specifications.

#include <cstdint>
#include <memory>
#include <string>

#include "asset_abi/generic_function.hpp"
#include "batch_operations.hpp"
#include "dense_operations.hpp"
#include "held_field.hpp"
#include "lane_points.hpp"
#include "output_copies.hpp"

namespace velmaris {

using HarmonicsHolder = rubber_types::Holder<HeldField>;
using GenericFunction = ASSET::GenericFunction<-1, -1>;

// Deep copies of the held field into fresh models; the out handle is replaced
// only once the new model exists.
void clone_to_constraint(const HeldField& held, ASSET::ConstraintInterface& out);
void clone_to_function(const HeldField& held, ASSET::GFTE<-1, -1>& out);

template <class Next>
struct SolverConstraintOperations : Next, virtual ASSET::SolverConstraintSpec::Concept {
  using Next::Next;

  void batch_value(const VectorView<const double>& X, const VectorView<double>& FX,
                   const BatchIndexRecord& record) const override {
    velmaris::batch_value(this->held.field, X, FX, record);
  }
  void batch_value_gradient(const VectorView<const double>& X, const VectorView<const double>& L,
                            const VectorView<double>& FX, const VectorView<double>& AGX,
                            const BatchIndexRecord& record) const override {
    velmaris::batch_value_gradient(this->held.field, X, L, FX, AGX, record);
  }
  void batch_value_jacobian(const VectorView<const double>& X, const VectorView<double>& FX,
                            KktMatrix& kkt, const VectorView<const std::int32_t>& kkt_locations,
                            const VectorView<const std::int32_t>& column_lock_index,
                            ColumnMutexes& column_mutexes,
                            const BatchIndexRecord& record) const override {
    velmaris::batch_value_jacobian(this->held.field, X, FX, kkt, kkt_locations, column_lock_index,
                                   column_mutexes, record);
  }
  void batch_value_gradient_jacobian(const VectorView<const double>& X,
                                     const VectorView<const double>& L,
                                     const VectorView<double>& FX, const VectorView<double>& AGX,
                                     KktMatrix& kkt,
                                     const VectorView<const std::int32_t>& kkt_locations,
                                     const VectorView<const std::int32_t>& column_lock_index,
                                     ColumnMutexes& column_mutexes,
                                     const BatchIndexRecord& record) const override {
    velmaris::batch_value_gradient_jacobian(this->held.field, X, L, FX, AGX, kkt, kkt_locations,
                                            column_lock_index, column_mutexes, record);
  }
  void batch_value_gradient_jacobian_hessian(
      const VectorView<const double>& X, const VectorView<const double>& L,
      const VectorView<double>& FX, const VectorView<double>& AGX, KktMatrix& kkt,
      const VectorView<const std::int32_t>& kkt_locations,
      const VectorView<const std::int32_t>& column_lock_index, ColumnMutexes& column_mutexes,
      const BatchIndexRecord& record) const override {
    velmaris::batch_value_gradient_jacobian_hessian(this->held.field, X, L, FX, AGX, kkt,
                                                    kkt_locations, column_lock_index,
                                                    column_mutexes, record);
  }
  void fill_kkt_pattern(const VectorView<std::int32_t>& rows,
                        const VectorView<std::int32_t>& columns, std::int32_t& counter,
                        std::int32_t row_offset, bool jacobian, bool hessian,
                        BatchIndexRecord& record) const override {
    velmaris::fill_kkt_pattern(rows, columns, counter, row_offset, jacobian, hessian, record);
  }
  std::int32_t kkt_entries_per_point(bool jacobian, bool hessian) const override {
    return velmaris::kkt_entries_per_point(jacobian, hessian);
  }
};

template <class Next>
struct SizableOperations : Next, virtual ASSET::SizableSpec::Concept {
  using Next::Next;

  // The held type's readable name, the same on every platform.
  std::string function_name() const override { return "struct velmaris::Harmonics"; }
  std::int32_t input_size() const override { return 3; }
  std::int32_t output_size() const override { return 3; }
  bool sizable_flag() const override { return true; }
};

template <class Next>
struct DenseFunctionOperations : Next, virtual ASSET::DenseFunctionSpec<-1, -1>::Concept {
  using Next::Next;

  ASSET::DomainTable input_domain() const override {
    ASSET::DomainTable domain(2, 1);
    domain(0, 0) = 0;
    domain(1, 0) = 3;
    return domain;
  }
  bool wrapper_flag() const override { return false; }
  void set_held_flag(bool flag) override { this->held.held_flag = flag; }

  // One point: the field's outputs into the toolkit's views, written only
  // once the evaluation has succeeded; only the views' element pointers and
  // column strides are read.
  void evaluate(const VectorView<const double>& x, const VectorView<double>& fx) const override {
    copy_vector(this->held.field.template evaluate_point<1>(x.data).acceleration(), fx.data);
  }
  void evaluate_jacobian(const VectorView<const double>& x, const VectorView<double>& fx,
                         const MatrixView& jx) const override {
    const auto out = this->held.field.template evaluate_point<2>(x.data);
    copy_vector(out.acceleration(), fx.data);
    copy_matrix(out.jacobian(), jx);
  }
  void evaluate_adjoints(const VectorView<const double>& x, const VectorView<double>& fx,
                         const MatrixView& jx, const VectorView<double>& adjoint_gradient,
                         const MatrixView& adjoint_hessian,
                         const VectorView<const double>& multipliers) const override {
    const auto out = this->held.field.template evaluate_point<3>(x.data, multipliers.data);
    copy_vector(out.acceleration(), fx.data);
    copy_matrix(out.jacobian(), jx);
    copy_vector(out.adjoint_gradient(), adjoint_gradient.data);
    copy_matrix(out.adjoint_hessian(), adjoint_hessian);
  }

  // Four points, one per lane (lane_points.hpp).
  void evaluate_lanes(const LaneVectorView<const LaneArray<4>>& x,
                      const LaneVectorView<LaneArray<4>>& fx) const override {
    LanePoints<1> points{x.data, nullptr, fx.data};
    this->held.field.evaluate_points(points, 0, LaneArray<4>::width);
  }
  void evaluate_jacobian_lanes(const LaneVectorView<const LaneArray<4>>& x,
                               const LaneVectorView<LaneArray<4>>& fx,
                               const LaneMatrixView& jx) const override {
    LanePoints<2> points{x.data, nullptr, fx.data, jx};
    this->held.field.evaluate_points(points, 0, LaneArray<4>::width);
  }
  void evaluate_adjoints_lanes(const LaneVectorView<const LaneArray<4>>& x,
                               const LaneVectorView<LaneArray<4>>& fx, const LaneMatrixView& jx,
                               const LaneVectorView<LaneArray<4>>& adjoint_gradient,
                               const LaneMatrixView& adjoint_hessian,
                               const LaneVectorView<const LaneArray<4>>& multipliers) const override {
    LanePoints<3> points{x.data, multipliers.data, fx.data, jx, adjoint_gradient.data,
                         adjoint_hessian};
    this->held.field.evaluate_points(points, 0, LaneArray<4>::width);
  }

  void scale_matrix(const MatrixView& target, double factor) const override {
    velmaris::scale_matrix(target, factor);
  }
  void assign_matrix(const MatrixView& target, const MatrixView& source) const override {
    velmaris::assign_matrix(target, source);
  }
  void add_matrix(const MatrixView& target, const MatrixView& source) const override {
    velmaris::add_matrix(target, source);
  }
  void subtract_matrix(const MatrixView& target, const MatrixView& source) const override {
    velmaris::subtract_matrix(target, source);
  }
  void assign_product_buffered(const MatrixView& target, const MatrixView& left,
                               const MatrixView& right) const override {
    velmaris::assign_product_buffered(target, left, right);
  }
  void add_product_buffered(const MatrixView& target, const MatrixView& left,
                            const MatrixView& right) const override {
    velmaris::add_product_buffered(target, left, right);
  }
  void subtract_product_buffered(const MatrixView& target, const MatrixView& left,
                                 const MatrixView& right) const override {
    velmaris::subtract_product_buffered(target, left, right);
  }
  void assign_product(const MatrixView& target, const MatrixView& left,
                      const MatrixView& right) const override {
    velmaris::assign_product(target, left, right);
  }
  void add_product(const MatrixView& target, const MatrixView& left,
                   const MatrixView& right) const override {
    velmaris::add_product(target, left, right);
  }
  void subtract_product(const MatrixView& target, const MatrixView& left,
                        const MatrixView& right) const override {
    velmaris::subtract_product(target, left, right);
  }
};

template <class Next>
struct ConstraintCloning : Next,
                           virtual ASSET::SingleDeepCopySpec<ASSET::ConstraintInterface>::Concept {
  using Next::Next;

  void clone_to_constraint(ASSET::ConstraintInterface& out) const override {
    velmaris::clone_to_constraint(this->held, out);
  }
};

template <class Next>
struct FunctionCloning : Next, virtual ASSET::SingleDeepCopySpec<ASSET::GFTE<-1, -1>>::Concept {
  using Next::Next;

  void clone_to_function(ASSET::GFTE<-1, -1>& out) const override {
    velmaris::clone_to_function(this->held, out);
  }
};

}  // namespace velmaris

namespace rubber_types {

template <>
struct Model<Holder<velmaris::HeldField>, ASSET::GenericFunctionSpecs<-1, -1>> final
    : velmaris::SolverConstraintOperations<velmaris::SizableOperations<
          velmaris::DenseFunctionOperations<velmaris::ConstraintCloning<
              velmaris::FunctionCloning<Holder<velmaris::HeldField>>>>>>,
      virtual ASSET::GenericFunctionSpecs<-1, -1>::Concept {
  explicit Model(velmaris::HeldField held) : SolverConstraintOperations(std::move(held)) {}
};

template <>
struct Model<Holder<velmaris::HeldField>, ASSET::ConstraintSpecs> final
    : velmaris::SolverConstraintOperations<
          velmaris::SizableOperations<velmaris::ConstraintCloning<Holder<velmaris::HeldField>>>>,
      virtual ASSET::ConstraintSpecs::Concept {
  explicit Model(velmaris::HeldField held) : SolverConstraintOperations(std::move(held)) {}
};

}  // namespace rubber_types

namespace velmaris {

using GenericFunctionModel = rubber_types::Model<HarmonicsHolder, ASSET::GenericFunctionSpecs<-1, -1>>;
using ConstraintModel = rubber_types::Model<HarmonicsHolder, ASSET::ConstraintSpecs>;

// A new GenericFunction model holding the field, with one use and one weak
// reference in a single allocation.
std::shared_ptr<GenericFunction::Concept> make_function_model(Harmonics field);
// The same around a held field whose flag is kept: a clone's.
std::shared_ptr<GenericFunction::Concept> make_function_model(HeldField held);

// The function acceleration_function returns: a model around a copy of the
// field, attached to a GenericFunction whose setup has run.
GenericFunction make_generic_function(const Harmonics& field);

}  // namespace velmaris
