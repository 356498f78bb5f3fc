// A model lives exactly as long as its handles: copies of a handle (and of a
// GenericFunction) share it, clones do not.

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "field_fixtures.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

// The weak_ptr watch adds nothing to the count, so the owners are first, second and as_sizable;
// once the first two are reset the count is 1, and the model must still answer through its
// SizableSpec::Concept handle.
TEST(ModelLifetime, ModelDiesWithItsLastHandle) {
  Rng rng(61);
  FunctionHandle first = velmaris::make_function_model(random_field(rng, 6, 6, earth_like()));
  EXPECT_EQ(first.use_count(), 1);
  const std::weak_ptr<FunctionConcept> watch = first;
  FunctionHandle second = first;
  // Converting the handle to a base Concept pointer shares its control block, which is why the
  // count reads 3 and not 1.
  std::shared_ptr<ASSET::SizableSpec::Concept> as_sizable = first;  // same block
  EXPECT_EQ(first.use_count(), 3);
  first.reset();
  second.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(watch.use_count(), 1);
  EXPECT_EQ(as_sizable->input_size(), 3);
  as_sizable.reset();
  EXPECT_TRUE(watch.expired());
}

// GenericFunction copies hold the same model pointer, so the count climbs 1, 2, 3 with each copy
// and falls back to 1 when the inner scope ends; only leaving the outer scope frees the model.
TEST(ModelLifetime, GenericFunctionCopiesShareTheModel) {
  Rng rng(62);
  std::weak_ptr<FunctionConcept> watch;
  {
    const velmaris::GenericFunction original =
        velmaris::make_generic_function(random_field(rng, 3, 3, earth_like()));
    watch = original.model;
    EXPECT_EQ(watch.use_count(), 1);
    {
      const velmaris::GenericFunction copy(original);
      EXPECT_EQ(copy.model, original.model);
      EXPECT_EQ(watch.use_count(), 2);
      const velmaris::GenericFunction copy_of_copy(copy);
      EXPECT_EQ(watch.use_count(), 3);
    }
    EXPECT_EQ(watch.use_count(), 1);
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

TEST(ModelLifetime, ClonesLiveOnTheirOwn) {
  Rng rng(63);
  FunctionHandle source = velmaris::make_function_model(random_field(rng, 8, 2, earth_like()));
  // clone_to_function and clone_to_constraint each build a separate model, so resetting the clone
  // or the source leaves the others alive, and the constraint still answers its output size after
  // both function handles are gone.
  FunctionHandle clone = function_clone(*source);
  ASSET::ConstraintInterface constraint = constraint_clone(*source);
  const std::weak_ptr<FunctionConcept> watch_source = source, watch_clone = clone;
  const std::weak_ptr<ConstraintConcept> watch_constraint = constraint.model;

  clone.reset();
  EXPECT_TRUE(watch_clone.expired());
  EXPECT_FALSE(watch_source.expired());
  EXPECT_FALSE(watch_constraint.expired());

  source.reset();
  EXPECT_TRUE(watch_source.expired());
  EXPECT_FALSE(watch_constraint.expired());
  EXPECT_EQ(constraint.model->output_size(), 3);

  constraint.model.reset();
  EXPECT_TRUE(watch_constraint.expired());
}

// Handle copies and releases from several threads at once, while the model is
// evaluated: the counts are atomic, and the model goes only with the last.
TEST(ModelLifetime, ConcurrentHandleCopiesAndEvaluations) {
  Rng rng(64);
  FunctionHandle model = velmaris::make_function_model(random_field(rng, 12, 12, earth_like()));
  const std::weak_ptr<FunctionConcept> watch = model;
  const Eigen::Vector3d p = random_point(rng);
  Eigen::Vector3d expected;
  model->evaluate({p.data(), 3}, {expected.data(), 3});

  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The init-capture gives each thread its own copy of the handle, which keeps the model alive
    // after the main handle is reset; each thread writes only its own mismatches slot, and != on
    // the vectors demands exactly the first result.
    threads.emplace_back([&, t, handle = model] {
      for (int i = 0; i < 200; ++i) {
        const FunctionHandle copy = handle;
        Eigen::Vector3d a;
        copy->evaluate({p.data(), 3}, {a.data(), 3});
        if (a != expected) ++mismatches[t];
      }
    });
  }
  // Released while the threads may still be running, so a thread's copy can be the last owner.
  model.reset();
  for (std::thread& thread : threads) thread.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace velmaris_test
