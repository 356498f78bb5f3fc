#pragma once
// How the model tests reach a model: only through the toolkit's interface
// objects, plus a cross-cast from a Concept to the holder to read the value a
// model holds (the toolkit's Concepts are polymorphic, so dynamic_cast finds
// it without naming the concrete model type).

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "bit_comparison.hpp"
#include "exception_checks.hpp"
#include "harmonics_model.hpp"

namespace velmaris_test {

using FunctionConcept = ASSET::GenericFunction<-1, -1>::Concept;
using ConstraintConcept = ASSET::ConstraintInterface::Concept;

// Each interface's own Concept.
using Solver = ASSET::SolverConstraintSpec::Concept;
using Sizable = ASSET::SizableSpec::Concept;
using Dense = ASSET::DenseFunctionSpec<-1, -1>::Concept;
using ConstraintCopy = ASSET::SingleDeepCopySpec<ASSET::ConstraintInterface>::Concept;
using FunctionCopy = ASSET::SingleDeepCopySpec<ASSET::GFTE<-1, -1>>::Concept;
using FunctionCopies = ASSET::DeepCopySpecOverloaded<
    ASSET::SingleDeepCopySpec<ASSET::GFTE<-1, -1>>,
    ASSET::SingleDeepCopySpec<ASSET::ConstraintInterface>>::Concept;
using ConstraintCopies =
    ASSET::DeepCopySpecOverloaded<ASSET::SingleDeepCopySpec<ASSET::ConstraintInterface>>::Concept;
using HarmonicsHolder = rubber_types::Holder<velmaris::HeldField>;
using FunctionHandle = std::shared_ptr<FunctionConcept>;

// What the model holds: the field and the toolkit's held flag.
template <class Concept>
const velmaris::HeldField* held_record(const Concept* model) {
  const auto* holder = dynamic_cast<const HarmonicsHolder*>(model);
  return holder ? &holder->held : nullptr;
}

template <class Concept>
const velmaris::Harmonics* held_value(const Concept* model) {
  const velmaris::HeldField* held = held_record(model);
  return held ? &held->field : nullptr;
}

template <class Concept>
bool held_flag(const Concept* model) {
  const velmaris::HeldField* held = held_record(model);
  if (!held) throw std::logic_error("model holds no field");
  return held->held_flag;
}

inline ASSET::ConstraintInterface constraint_clone(const ASSET::SingleDeepCopySpec<
                                                   ASSET::ConstraintInterface>::Concept& source) {
  ASSET::ConstraintInterface out;
  source.clone_to_constraint(out);
  return out;
}

inline FunctionHandle function_clone(
    const ASSET::SingleDeepCopySpec<ASSET::GFTE<-1, -1>>::Concept& source) {
  ASSET::GFTE<-1, -1> out;
  source.clone_to_function(out);
  return out.model;
}

constexpr double sentinel = -1234.5;  // never a result of these fields

}  // namespace velmaris_test
