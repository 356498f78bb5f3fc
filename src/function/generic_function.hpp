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

#include "asset_records.hpp"
#include "asset_specs.hpp"
#include "rubber_types.hpp"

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

template <int IR, int OR>
struct GFTE {
  using Concept = typename GenericFunctionSpecs<IR, OR>::Concept;

  std::int32_t input_size = 0;
  std::int32_t output_size = 0;
  bool spare_flag = false;
  DomainTable domain;
  std::shared_ptr<Concept> model;
  bool wrapper_flag = false;
};

template <int IR, int OR>
struct GenericFunction : GFTE<IR, OR> {
  using Concept = typename GFTE<IR, OR>::Concept;

  GenericFunction() = default;

  // Attaches a freshly made model and derives the fields from it.
  explicit GenericFunction(std::shared_ptr<Concept> attached) {
    this->model = std::move(attached);
    initialize_from_model();
  }

  // Shares the source's model; sizes, domain and flags are derived anew.
  // No move constructor is declared: moving a function copies it.
  GenericFunction(const GenericFunction& other) : GFTE<IR, OR>() {
    if (!other.model) throw std::invalid_argument("Attempting to copy null function");
    this->model = other.model;
    initialize_from_model();
  }

  GenericFunction& operator=(const GenericFunction&) = delete;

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

using DynamicGFTE = GFTE<-1, -1>;
static_assert(offsetof(DynamicGFTE, input_size) == 0);
static_assert(offsetof(DynamicGFTE, output_size) == 4);
static_assert(offsetof(DynamicGFTE, spare_flag) == 8);
static_assert(offsetof(DynamicGFTE, domain) == 16);
static_assert(offsetof(DynamicGFTE, model) == 32);
static_assert(offsetof(DynamicGFTE, wrapper_flag) == 48);
static_assert(sizeof(GenericFunction<-1, -1>) == sizeof(DynamicGFTE));

}  // namespace ASSET
