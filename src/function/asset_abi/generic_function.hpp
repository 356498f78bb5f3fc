#pragma once
// The toolkit's type-erased vector function and constraint handles.
//
// `GenericFunction` keeps, beside the shared handle to its model, the sizes,
// domain and wrapper flag it derives from that model once it is attached. A
// copy shares the model and derives those fields again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "asset_abi/asset_records.hpp"
#include "asset_abi/asset_specs.hpp"
#include "asset_abi/rubber_types.hpp"

namespace ASSET {

template <int IR, int OR>
using GenericFunctionSpecs = rubber_types::MergeSpecs<
    DeepCopySpecOverloaded<SingleDeepCopySpec<GFTE<IR, OR>>, SingleDeepCopySpec<ConstraintInterface>>,
    DenseFunctionSpec<IR, OR>, SizableSpec, SolverConstraintSpec>;

using ConstraintSpecs =
    rubber_types::MergeSpecs<SolverConstraintSpec, SizableSpec,
                             DeepCopySpecOverloaded<SingleDeepCopySpec<ConstraintInterface>>>;

struct ConstraintInterface {
  using Concept = ConstraintSpecs::Concept;
  std::shared_ptr<Concept> model;
};

// The type-erased function itself: the shared handle to its model, nothing more.
// A deep copy into a function writes this handle.
template <int IR, int OR>
struct GFTE {
  using Concept = typename GenericFunctionSpecs<IR, OR>::Concept;

  std::shared_ptr<Concept> model;
};

// What a function keeps of its model's shape, ahead of the handle.
struct FunctionShape {
  std::int32_t input_size = 0;
  std::int32_t output_size = 0;
  bool spare_flag = false;
  DomainTable domain;
};

template <int IR, int OR>
struct GenericFunction : FunctionShape, GFTE<IR, OR> {
  using Concept = typename GFTE<IR, OR>::Concept;

  GenericFunction() = default;

  // Attaches a freshly made model and derives the fields from it.
  explicit GenericFunction(std::shared_ptr<Concept> attached) {
    this->model = std::move(attached);
    initialize_from_model();
  }

  // Shares the source's model; sizes, domain and flags are derived anew.
  // No move constructor is declared: moving a function copies it.
  GenericFunction(const GenericFunction& other) : FunctionShape(), GFTE<IR, OR>() {
    if (!other.model) throw std::invalid_argument("Attempting to copy null function");
    this->model = other.model;
    initialize_from_model();
  }

  GenericFunction& operator=(const GenericFunction&) = delete;

  bool wrapper_flag = false;

  void initialize_from_model() {
    const std::int32_t outputs = this->model->output_size();
    const std::int32_t inputs = this->model->input_size();
    set_sizes(inputs, outputs);
    set_domain(this->model->input_domain());
    this->wrapper_flag = this->model->wrapper_flag();
  }

  // Stores the sizes and installs the default domain: every input used.
  void set_sizes(std::int32_t inputs, std::int32_t outputs) {
    this->input_size = inputs;
    this->output_size = outputs;
    DomainTable every_input(2, 1);
    every_input(0, 0) = 0;
    every_input(1, 0) = inputs;
    set_domain(every_input);
  }

  void set_domain(const DomainTable& table) {
    DomainTable& domain = this->domain;
    if (domain.cols() != table.cols()) {
      // Release first, so that a failed allocation leaves an empty table
      // rather than one pointing at freed storage.
      domain.resize(2, 0);
      domain.resize(2, table.cols());
    }
    std::copy(table.data(), table.data() + 2 * table.cols(), domain.data());
  }
};

using DynamicGenericFunction = GenericFunction<-1, -1>;
// The toolkit allocates and frees these objects itself, so the layout is fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(GFTE<-1, -1>) == 16, "the function handle is the shared handle alone");
static_assert(offsetof(DynamicGenericFunction, input_size) == 0);
static_assert(offsetof(DynamicGenericFunction, output_size) == 4);
static_assert(offsetof(DynamicGenericFunction, spare_flag) == 8);
static_assert(offsetof(DynamicGenericFunction, domain) == 16);
static_assert(offsetof(DynamicGenericFunction, model) == 32);
static_assert(offsetof(DynamicGenericFunction, wrapper_flag) == 48);
static_assert(sizeof(DynamicGenericFunction) == 56);
#pragma GCC diagnostic pop

}  // namespace ASSET
