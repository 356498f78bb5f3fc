/*
 * Every mixin takes its base as Next, inherits its constructors with using Next::Next and reaches
 * the field as this->held.field, so a Model's constructor argument is passed down the chain to the
 * Holder at its root. The mixins also derive virtually from their interface's Concept and override
 * its methods, and the Model adds the merged Concept of its specifications as a virtual base too.
 * Evaluation and matrix work go to the free functions of batch_operations.hpp and
 * dense_operations.hpp; cloning goes to the clone_to_* templates at the end, which build the Model
 * matching the held field's type.
 */
#pragma once
// The two models through which one field is handed to the toolkit: the
// GenericFunction model (five interfaces, made by acceleration_function and by
// cloning) and the ConstraintInterface model (three interfaces, made only by
// cloning). Each interface's operations live in one mixin below; a model is the
// chain of its mixins over the holder of the field, joined with the merged
// Concept of its specifications. Both are written once over the held field's
// type: the exact series (Harmonics) or a fitted field (fitted_field.hpp),
// each with evaluate_point<Order>, evaluate_points and held_type_name.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "asset_abi/generic_function.hpp"
#include "batch_operations.hpp"
#include "dense_operations.hpp"
#include "held_field.hpp"
#include "lane_points.hpp"
#include "output_copies.hpp"

namespace velmaris {

// The Holder type that selects the two Model specializations below.
template <class Field>
using FieldHolder = rubber_types::Holder<HeldFieldOf<Field>>;
using HarmonicsHolder = FieldHolder<Harmonics>;
using GenericFunction = ASSET::GenericFunction<-1, -1>;

// Deep copies of the held field into fresh models; the out handle is replaced
// only once the new model exists.
template <class Field>
void clone_to_constraint(const HeldFieldOf<Field>& held, ASSET::ConstraintInterface& out);
template <class Field>
void clone_to_function(const HeldFieldOf<Field>& held, ASSET::GFTE<-1, -1>& out);

// Outermost mixin of both Models: each batch override hands the held field and its arguments to
// the free template of the same name, which batch_operations.hpp only declares, so every Field a
// model holds needs its instantiation in batch_operations.cpp.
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
  // From here on the forms also take the KKT matrix together with the per-column mutexes that
  // guard it; the override itself takes no lock.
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
  // The held field is not used: the KKT pattern depends only on the arguments and is the same for
  // every Field.
  void fill_kkt_pattern(const VectorView<std::int32_t>& rows,
                        const VectorView<std::int32_t>& columns, std::int32_t& counter,
                        std::int32_t row_offset, bool jacobian, bool hessian,
                        BatchIndexRecord& record) const override {
    velmaris::fill_kkt_pattern(rows, columns, counter, row_offset, jacobian, hessian, record);
  }
  // The flags select 9 and 6 entries joined with |, whose bits do not overlap, so the result is
  // their sum: both give 15, the Jacobian alone 9, the Hessian alone 6, neither 0.
  std::int32_t kkt_entries_per_point(bool jacobian, bool hessian) const override {
    return velmaris::kkt_entries_per_point(jacobian, hessian);
  }
};

// Sizes fixed for every Field: a three-component position in, a three-component acceleration out.
template <class Next>
struct SizableOperations : Next, virtual ASSET::SizableSpec::Concept {
  using Next::Next;

  // held_type_name is chosen by overload on the Field type; for a FittedField it names the
  // FittedPotential it wraps.
  std::string function_name() const override { return held_type_name(this->held.field); }
  std::int32_t input_size() const override { return 3; }
  std::int32_t output_size() const override { return 3; }
  bool sizable_flag() const override { return true; }
};

// Only in the function Model: single-point and four-lane evaluation plus the dense matrix
// operations the toolkit asks of a function.
template <class Next>
struct DenseFunctionOperations : Next, virtual ASSET::DenseFunctionSpec<-1, -1>::Concept {
  using Next::Next;

  // One column, inputs 0 up to 3: the same table GenericFunction::set_sizes installs for three
  // inputs, so the later set_domain in initialize_from_model keeps the single column and copies
  // equal values.
  ASSET::DomainTable input_domain() const override {
    ASSET::DomainTable domain(2, 1);
    domain(0, 0) = 0;
    domain(1, 0) = 3;
    return domain;
  }
  // Read once by initialize_from_model into the GenericFunction's wrapper_flag.
  bool wrapper_flag() const override { return false; }
  // The one override that changes the Model; the flag is stored beside the field in the holder,
  // not in the Concept.
  void set_held_flag(bool flag) override { this->held.held_flag = flag; }

  // One point: the field's outputs into the toolkit's views, written only
  // once the evaluation has succeeded; only the views' element pointers and
  // column strides are read.
  void evaluate(const VectorView<const double>& x, const VectorView<double>& fx) const override {
    // Order 1 asks for the acceleration only; no multipliers are passed, so evaluate_point takes
    // its nullptr default.
    copy_vector(this->held.field.template evaluate_point<1>(x.data).acceleration(), fx.data);
  }
  void evaluate_jacobian(const VectorView<const double>& x, const VectorView<double>& fx,
                         const MatrixView& jx) const override {
    // Order 2 adds the Jacobian; both copies come from this one evaluation.
    const auto out = this->held.field.template evaluate_point<2>(x.data);
    copy_vector(out.acceleration(), fx.data);
    copy_matrix(out.jacobian(), jx);
  }
  void evaluate_adjoints(const VectorView<const double>& x, const VectorView<double>& fx,
                         const MatrixView& jx, const VectorView<double>& adjoint_gradient,
                         const MatrixView& adjoint_hessian,
                         const VectorView<const double>& multipliers) const override {
    // Order 3 needs the multipliers to form the adjoint gradient and Hessian.
    const auto out = this->held.field.template evaluate_point<3>(x.data, multipliers.data);
    copy_vector(out.acceleration(), fx.data);
    copy_matrix(out.jacobian(), jx);
    copy_vector(out.adjoint_gradient(), adjoint_gradient.data);
    copy_matrix(out.adjoint_hessian(), adjoint_hessian);
  }

  // Four points, one per lane (lane_points.hpp).
  void evaluate_lanes(const LaneVectorView<const LaneArray<4>>& x,
                      const LaneVectorView<LaneArray<4>>& fx) const override {
    // Points 0 up to the lane width, all in one call; order 1 takes no multipliers, and the
    // outputs go straight into fx's lane arrays.
    LanePoints<1> points{x.data, nullptr, fx.data};
    this->held.field.evaluate_points(points, 0, LaneArray<4>::width);
  }
  void evaluate_jacobian_lanes(const LaneVectorView<const LaneArray<4>>& x,
                               const LaneVectorView<LaneArray<4>>& fx,
                               const LaneMatrixView& jx) const override {
    // Order 2 adds the lane Jacobian view.
    LanePoints<2> points{x.data, nullptr, fx.data, jx};
    this->held.field.evaluate_points(points, 0, LaneArray<4>::width);
  }
  void evaluate_adjoints_lanes(const LaneVectorView<const LaneArray<4>>& x,
                               const LaneVectorView<LaneArray<4>>& fx, const LaneMatrixView& jx,
                               const LaneVectorView<LaneArray<4>>& adjoint_gradient,
                               const LaneMatrixView& adjoint_hessian,
                               const LaneVectorView<const LaneArray<4>>& multipliers) const override {
    // Order 3 carries every view, multipliers included.
    LanePoints<3> points{x.data, multipliers.data, fx.data, jx, adjoint_gradient.data,
                         adjoint_hessian};
    this->held.field.evaluate_points(points, 0, LaneArray<4>::width);
  }

  // None of the matrix operations reads the held field: each forwards its views unchanged to
  // dense_operations.cpp, which maps them as Eigen matrices.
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
  // The buffered products allocate rows of left times columns of right doubles and throw
  // std::bad_alloc when that count cannot be allocated.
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

// In both Models, so a function can be cloned into a constraint and a constraint into another
// constraint.
template <class Next>
struct ConstraintCloning : Next,
                           virtual ASSET::SingleDeepCopySpec<ASSET::ConstraintInterface>::Concept {
  using Next::Next;

  void clone_to_constraint(ASSET::ConstraintInterface& out) const override {
    velmaris::clone_to_constraint(this->held, out);
  }
};

// Only in the function Model, directly over the Holder.
template <class Next>
struct FunctionCloning : Next, virtual ASSET::SingleDeepCopySpec<ASSET::GFTE<-1, -1>>::Concept {
  using Next::Next;

  void clone_to_function(ASSET::GFTE<-1, -1>& out) const override {
    velmaris::clone_to_function(this->held, out);
  }
};

}  // namespace velmaris

namespace rubber_types {

// Five mixins, one per interface of GenericFunctionSpecs, from the solver constraint operations
// outermost to FunctionCloning over the Holder.
template <class Field>
struct Model<Holder<velmaris::HeldFieldOf<Field>>, ASSET::GenericFunctionSpecs<-1, -1>> final
    : velmaris::SolverConstraintOperations<velmaris::SizableOperations<
          velmaris::DenseFunctionOperations<velmaris::ConstraintCloning<
              velmaris::FunctionCloning<Holder<velmaris::HeldFieldOf<Field>>>>>>>,
      virtual ASSET::GenericFunctionSpecs<-1, -1>::Concept {
  // The held field goes to the outermost mixin; each layer's inherited constructor passes it on
  // down to the Holder.
  explicit Model(velmaris::HeldFieldOf<Field> held)
      : Model::SolverConstraintOperations(std::move(held)) {}
};

// Three mixins for the three constraint interfaces; with no FunctionCloning or dense operations, a
// constraint Model cannot be cloned back into a function.
template <class Field>
struct Model<Holder<velmaris::HeldFieldOf<Field>>, ASSET::ConstraintSpecs> final
    : velmaris::SolverConstraintOperations<velmaris::SizableOperations<
          velmaris::ConstraintCloning<Holder<velmaris::HeldFieldOf<Field>>>>>,
      virtual ASSET::ConstraintSpecs::Concept {
  explicit Model(velmaris::HeldFieldOf<Field> held)
      : Model::SolverConstraintOperations(std::move(held)) {}
};

}  // namespace rubber_types

namespace velmaris {

// Models are named by the held field's type; the two Harmonics aliases below are the exact-series
// Models.
template <class Field>
using FunctionModelOf = rubber_types::Model<FieldHolder<Field>, ASSET::GenericFunctionSpecs<-1, -1>>;
template <class Field>
using ConstraintModelOf = rubber_types::Model<FieldHolder<Field>, ASSET::ConstraintSpecs>;
using GenericFunctionModel = FunctionModelOf<Harmonics>;
using ConstraintModel = ConstraintModelOf<Harmonics>;

// A new GenericFunction model around a held field whose flag is kept (a
// clone's), with one use and one weak reference in a single allocation.
template <class Field>
std::shared_ptr<GenericFunction::Concept> make_function_model(HeldFieldOf<Field> held) {
  // The held field is moved in, so its flag reaches the new Model unchanged.
  return std::make_shared<FunctionModelOf<Field>>(std::move(held));
}
// The same around a fresh holder of the exact field.
std::shared_ptr<GenericFunction::Concept> make_function_model(Harmonics field);

// The function acceleration_function returns: a model around a copy of the
// field, attached to a GenericFunction whose setup has run.
template <class Field>
GenericFunction make_generic_function(const Field& field) {
  // Field(field) copies the field (for a FittedField the copy shares its mapped memory), and the
  // GenericFunction constructor runs initialize_from_model; the result is a prvalue, so despite
  // the missing move constructor it is built in place and not copied.
  return GenericFunction(make_function_model(HeldFieldOf<Field>(Field(field))));
}

// A clone copies the held flag with the field.
template <class Field>
void clone_to_constraint(const HeldFieldOf<Field>& held, ASSET::ConstraintInterface& out) {
  // HeldFieldOf<Field>(held) copies the holder; the constraint Model is made directly, not through
  // make_function_model.
  out.model = std::make_shared<ConstraintModelOf<Field>>(HeldFieldOf<Field>(held));
}

template <class Field>
void clone_to_function(const HeldFieldOf<Field>& held, ASSET::GFTE<-1, -1>& out) {
  // Only out.model is replaced: out's sizes, domain and wrapper flag are left as they were, not
  // derived from the new model.
  out.model = make_function_model(HeldFieldOf<Field>(held));
}

}  // namespace velmaris
