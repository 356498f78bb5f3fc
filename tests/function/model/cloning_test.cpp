// clone_to_function and clone_to_constraint: each makes a new model around a
// deep copy of the held field, with its own reference counts, stores it in the
// out handle and releases what that handle held before. Nothing else of the
// out object is touched: a clone runs no setup.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "failing_allocation.hpp"
#include "field_fixtures.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

// The clone holds an equal but separate field: same values and held flag,
// own storage.
void expect_deep_copy(const velmaris::HeldField* clone_held, const velmaris::HeldField* source_held) {
  ASSERT_NE(clone_held, nullptr);
  ASSERT_NE(source_held, nullptr);
  EXPECT_NE(clone_held, source_held);
  EXPECT_EQ(clone_held->held_flag, source_held->held_flag);
  const velmaris::Harmonics* clone = &clone_held->field;
  const velmaris::Harmonics* source = &source_held->field;
  EXPECT_EQ(clone->degree, source->degree);
  EXPECT_EQ(clone->order, source->order);
  EXPECT_EQ(clone->C.rows(), source->C.rows());
  EXPECT_EQ(clone->S.cols(), source->S.cols());
  EXPECT_EQ(clone->C, source->C);
  EXPECT_EQ(clone->S, source->S);
  EXPECT_NE(clone->C.data(), source->C.data());
  EXPECT_NE(clone->S.data(), source->S.data());
}

TEST(Cloning, CloneToFunctionMakesAnIndependentModelAndRunsNoSetup) {
  Rng rng(51);
  const FunctionHandle source = velmaris::make_function_model(random_field(rng, 12, 9,
                                                                           earth_like(2)));
  // The toolkit passes the handle inside one of its functions.
  velmaris::GenericFunction out;
  out.input_size = 77;  // a clone must leave every field but the handle alone
  out.output_size = 78;
  out.spare_flag = true;
  out.wrapper_flag = true;
  source->clone_to_function(out);  // reaches the handle at its offset in the function

  ASSERT_TRUE(out.model);
  EXPECT_EQ(out.model.use_count(), 1);
  EXPECT_EQ(source.use_count(), 1);
  EXPECT_NE(static_cast<const void*>(out.model.get()), static_cast<const void*>(source.get()));
  expect_deep_copy(held_record(out.model.get()), held_record(source.get()));
  EXPECT_EQ(out.input_size, 77);
  EXPECT_EQ(out.output_size, 78);
  EXPECT_TRUE(out.spare_flag);
  EXPECT_TRUE(out.wrapper_flag);
  EXPECT_EQ(out.domain.cols(), 0);
}

TEST(Cloning, CloneToConstraintMakesAnIndependentModel) {
  Rng rng(52);
  const FunctionHandle source = velmaris::make_function_model(random_field(rng, 7, 2,
                                                                           earth_like()));
  ASSET::ConstraintInterface out;
  source->clone_to_constraint(out);
  ASSERT_TRUE(out.model);
  EXPECT_EQ(out.model.use_count(), 1);
  EXPECT_EQ(source.use_count(), 1);
  expect_deep_copy(held_record(out.model.get()), held_record(source.get()));

  // And a constraint model clones itself the same way.
  ASSET::ConstraintInterface again;
  out.model->clone_to_constraint(again);
  ASSERT_TRUE(again.model);
  EXPECT_EQ(again.model.use_count(), 1);
  EXPECT_NE(again.model.get(), out.model.get());
  expect_deep_copy(held_record(again.model.get()), held_record(out.model.get()));
}

TEST(Cloning, ConstraintModelHasNoDenseOrFunctionCloningInterface) {
  const FunctionHandle source = velmaris::make_function_model(c20_only_field());
  const ASSET::ConstraintInterface constraint = constraint_clone(*source);
  const ConstraintConcept* model = constraint.model.get();
  using Dense = ASSET::DenseFunctionSpec<-1, -1>::Concept;
  using FunctionCopy = ASSET::SingleDeepCopySpec<ASSET::GFTE<-1, -1>>::Concept;
  EXPECT_EQ(dynamic_cast<const Dense*>(model), nullptr);
  EXPECT_EQ(dynamic_cast<const FunctionCopy*>(model), nullptr);
  EXPECT_EQ(dynamic_cast<const FunctionConcept*>(model), nullptr);
  EXPECT_NE(dynamic_cast<const ASSET::SizableSpec::Concept*>(model), nullptr);
  EXPECT_NE(dynamic_cast<const ASSET::SolverConstraintSpec::Concept*>(model), nullptr);
}

TEST(Cloning, CloneStartsWithItsSourceHeldFlagThenGoesItsOwnWay) {
  Rng rng(53);
  const FunctionHandle source = velmaris::make_function_model(random_field(rng, 5, 5,
                                                                           earth_like()));
  source->set_held_flag(true);
  const FunctionHandle clone = function_clone(*source);
  const ASSET::ConstraintInterface constraint = constraint_clone(*source);
  EXPECT_TRUE(held_flag(clone.get()));
  EXPECT_TRUE(held_flag(constraint.model.get()));

  clone->set_held_flag(false);
  EXPECT_FALSE(held_flag(clone.get()));
  EXPECT_TRUE(held_flag(source.get()));
  EXPECT_TRUE(held_flag(constraint.model.get()));

  source->set_held_flag(false);
  clone->set_held_flag(true);
  EXPECT_FALSE(held_flag(source.get()));
  EXPECT_TRUE(held_flag(clone.get()));
  EXPECT_TRUE(held_flag(constraint.model.get()));
}

TEST(Cloning, ReleasingTheSourceLeavesTheCloneWorking) {
  Rng rng(54);
  FunctionHandle source = velmaris::make_function_model(random_field(rng, 12, 12, earth_like()));
  const Eigen::Vector3d p = random_point(rng);
  Eigen::Vector3d before;
  source->evaluate({p.data(), 3}, {before.data(), 3});

  const FunctionHandle clone = function_clone(*source);
  const ASSET::ConstraintInterface constraint = constraint_clone(*source);
  const std::weak_ptr<FunctionConcept> watch = source;
  source.reset();
  ASSERT_TRUE(watch.expired());

  Eigen::Vector3d after;
  clone->evaluate({p.data(), 3}, {after.data(), 3});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(before[i], after[i]));
  EXPECT_EQ(constraint.model->function_name(), "struct velmaris::Harmonics");
  EXPECT_EQ(held_value(constraint.model.get())->degree, 12);
}

TEST(Cloning, OutHandleReleasesWhatItHeld) {
  Rng rng(55);
  const FunctionHandle source = velmaris::make_function_model(random_field(rng, 4, 1,
                                                                           earth_like()));

  FunctionHandle previous = velmaris::make_function_model(c20_only_field());
  ASSET::GFTE<-1, -1> out;
  out.model = previous;
  ASSERT_EQ(previous.use_count(), 2);
  source->clone_to_function(out);
  EXPECT_EQ(previous.use_count(), 1);
  EXPECT_NE(out.model, previous);
  EXPECT_EQ(held_value(out.model.get())->degree, 4);

  ASSET::ConstraintInterface constraint_out = constraint_clone(*previous);
  const std::weak_ptr<ConstraintConcept> previous_constraint = constraint_out.model;
  source->clone_to_constraint(constraint_out);
  EXPECT_TRUE(previous_constraint.expired());  // its only handle was the out handle
  EXPECT_EQ(held_value(constraint_out.model.get())->degree, 4);
}

// The out handle may hold the very model being cloned, as its only handle:
// the source dies when the handle is replaced, after the copy is made.
TEST(Cloning, CloningIntoTheSourceOwnHandle) {
  Rng rng(56);
  const velmaris::Harmonics field = random_field(rng, 9, 9, earth_like());
  ASSET::GFTE<-1, -1> out;
  out.model = velmaris::make_function_model(field);
  const std::weak_ptr<FunctionConcept> old_model = out.model;
  FunctionConcept* raw = out.model.get();
  raw->clone_to_function(out);
  EXPECT_TRUE(old_model.expired());
  ASSERT_TRUE(out.model);
  EXPECT_EQ(out.model.use_count(), 1);
  const velmaris::Harmonics* held = held_value(out.model.get());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->C, field.C);
  EXPECT_EQ(held->S, field.S);

  ASSET::ConstraintInterface constraint = constraint_clone(*out.model);
  ConstraintConcept* raw_constraint = constraint.model.get();
  raw_constraint->clone_to_constraint(constraint);
  ASSERT_TRUE(constraint.model);
  EXPECT_EQ(held_value(constraint.model.get())->C, field.C);
}

// Every allocation a clone makes (the two coefficient matrices, the model's
// shared block) is made to fail in turn: the out handle must be unchanged,
// the source untouched, and nothing leaked (checked by the sanitizer build).
TEST(Cloning, FailedCloneLeavesTheOutHandleUnchanged) {
  if (!velmaris_test::allocation_hook_available) GTEST_SKIP() << "no allocation hook in this build";
  Rng rng(57);
  const FunctionHandle source = velmaris::make_function_model(random_field(rng, 12, 12,
                                                                           earth_like()));
  const velmaris::Harmonics* source_field = held_value(source.get());
  const Eigen::MatrixXd C = source_field->C;

  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "clone_to_function" : "clone_to_constraint");
    long failures = 0;
    for (long k = 0;; ++k) {
      const FunctionHandle previous = velmaris::make_function_model(c20_only_field());
      ASSET::GFTE<-1, -1> function_out;
      function_out.model = previous;
      ASSET::ConstraintInterface constraint_out = constraint_clone(*previous);
      const std::shared_ptr<ConstraintConcept> previous_constraint = constraint_out.model;

      const AllocationOutcome outcome = run_with_failing_allocation(k, [&] {
        if (kind == 0) source->clone_to_function(function_out);
        else source->clone_to_constraint(constraint_out);
      });
      if (!outcome.fired) {
        // Past the last allocation: this attempt succeeded.
        EXPECT_FALSE(outcome.threw_bad_alloc);
        if (kind == 0) {
          EXPECT_NE(function_out.model, previous);
        } else {
          EXPECT_NE(constraint_out.model, previous_constraint);
        }
        break;
      }
      ++failures;
      SCOPED_TRACE(::testing::Message() << "allocation " << k << " failed");
      EXPECT_TRUE(outcome.threw_bad_alloc);
      EXPECT_EQ(function_out.model, previous);
      EXPECT_EQ(constraint_out.model, previous_constraint);
      EXPECT_EQ(previous.use_count(), 2);
      EXPECT_EQ(previous_constraint.use_count(), 2);
      EXPECT_EQ(source.use_count(), 1);
      EXPECT_EQ(held_value(source.get())->C, C);
      ASSERT_LT(k, 20) << "a clone should make only a few allocations";
    }
    // Copy of C, copy of S, and the model's shared block at least.
    EXPECT_GE(failures, 3);
  }
}

}  // namespace
}  // namespace velmaris_test
