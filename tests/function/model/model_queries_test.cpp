// The constant answers of both model kinds: sizes, name, KKT entry counts,
// domain and flags, whatever the field, asked through the merged Concept and
// through each interface's own Concept.

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "field_fixtures.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

// A field shape for random_field; extra_rows is handed to earth_like.
struct FieldShape {
  int degree;
  int order;
  int extra_rows;
};

// Degrees from 2 to 12, with order 0, order equal to degree, and orders in between.
constexpr FieldShape shapes[] = {{2, 0, 0}, {2, 2, 0}, {3, 1, 2}, {7, 7, 0}, {12, 0, 1}, {12, 12, 0}};

// function_name must equal this text exactly; its length is sizeof minus the terminator, 26
// characters.
constexpr char harmonics_name[] = "struct velmaris::Harmonics";

// Taking a SizableSpec::Concept reference asks the questions through that interface's own Concept
// rather than the merged one.
void expect_sizable_answers(const ASSET::SizableSpec::Concept& sizable) {
  EXPECT_EQ(sizable.function_name(), harmonics_name);
  EXPECT_EQ(sizable.input_size(), 3);
  EXPECT_EQ(sizable.output_size(), 3);
  EXPECT_TRUE(sizable.sizable_flag());
}

TEST(ModelQueries, SizesAndNameAreFixedForEveryFieldAndBothModelKinds) {
  Rng rng(11);
  for (const FieldShape& shape : shapes) {
    SCOPED_TRACE(::testing::Message() << "degree " << shape.degree << " order " << shape.order);
    const FunctionHandle model =
        velmaris::make_function_model(random_field(rng, shape.degree, shape.order,
                                                   earth_like(shape.extra_rows)));
    EXPECT_EQ(model->function_name(), harmonics_name);
    EXPECT_EQ(model->input_size(), 3);
    EXPECT_EQ(model->output_size(), 3);
    EXPECT_TRUE(model->sizable_flag());
    expect_sizable_answers(*model);

    // The constraint model is a separate clone, so it is checked through its merged Concept and
    // through the sizable interface; ASSERT stops the case before a null dereference.
    const ASSET::ConstraintInterface constraint = constraint_clone(*model);
    ASSERT_TRUE(constraint.model);
    EXPECT_EQ(constraint.model->function_name(), harmonics_name);
    EXPECT_EQ(constraint.model->input_size(), 3);
    EXPECT_EQ(constraint.model->output_size(), 3);
    EXPECT_TRUE(constraint.model->sizable_flag());
    expect_sizable_answers(*constraint.model);

    // A clone of a clone answers the same.
    expect_sizable_answers(*function_clone(*model));
    // A constraint cloned from the constraint's own model, a second generation of cloning.
    expect_sizable_answers(*constraint_clone(*constraint.model).model);
  }
}

TEST(ModelQueries, FunctionNameIsAFreshStringEachCall) {
  const FunctionHandle model = velmaris::make_function_model(c20_only_field());
  std::string first = model->function_name();
  // Writing into the returned string must not change what later calls return, so each call has to
  // hand back a string of its own.
  first[0] = 'X';
  EXPECT_EQ(model->function_name(), harmonics_name);
  EXPECT_EQ(model->function_name().size(), sizeof harmonics_name - 1);
}

struct KktCase {
  bool jacobian;
  bool hessian;
  std::int32_t entries;
};

// 9 equals 3 times 3, 6 matches one triangle of a symmetric 3 by 3 including its diagonal (3 times
// 4 over 2), and 15 is their sum when both are asked for.
constexpr KktCase kkt_cases[] = {{false, false, 0}, {true, false, 9}, {false, true, 6}, {true, true, 15}};

TEST(ModelQueries, KktEntriesPerPointTableThroughBothModelKinds) {
  Rng rng(12);
  const FunctionHandle model = velmaris::make_function_model(random_field(rng, 6, 4, earth_like()));
  const ASSET::ConstraintInterface constraint = constraint_clone(*model);
  // Binding references to the SolverConstraintSpec::Concept base sends the same query through that
  // interface as well as through each model kind's merged Concept.
  const ASSET::SolverConstraintSpec::Concept& function_solver = *model;
  const ASSET::SolverConstraintSpec::Concept& constraint_solver = *constraint.model;
  for (const KktCase& c : kkt_cases) {
    SCOPED_TRACE(::testing::Message() << "jacobian " << c.jacobian << " hessian " << c.hessian);
    EXPECT_EQ(model->kkt_entries_per_point(c.jacobian, c.hessian), c.entries);
    EXPECT_EQ(function_solver.kkt_entries_per_point(c.jacobian, c.hessian), c.entries);
    EXPECT_EQ(constraint.model->kkt_entries_per_point(c.jacobian, c.hessian), c.entries);
    EXPECT_EQ(constraint_solver.kkt_entries_per_point(c.jacobian, c.hessian), c.entries);
  }
}

void expect_single_range(const ASSET::DomainTable& domain) {
  // ASSERT rather than EXPECT, so the element reads below never index outside a table of the wrong
  // shape.
  ASSERT_EQ(domain.rows(), 2);
  ASSERT_EQ(domain.cols(), 1);
  EXPECT_EQ(domain(0, 0), 0);
  EXPECT_EQ(domain(1, 0), 3);
}

TEST(ModelQueries, InputDomainIsOneRangeZeroToThreeAllocatedAnewEachCall) {
  Rng rng(13);
  for (const FieldShape& shape : shapes) {
    const FunctionHandle model =
        velmaris::make_function_model(random_field(rng, shape.degree, shape.order, earth_like()));
    const ASSET::DenseFunctionSpec<-1, -1>::Concept& dense = *model;

    ASSET::DomainTable first = model->input_domain();
    const ASSET::DomainTable second = dense.input_domain();
    expect_single_range(first);
    expect_single_range(second);
    // Different data pointers show the two calls did not return the same storage.
    EXPECT_NE(first.data(), second.data());

    // Scribbling on one answer must not reach the next.
    first(0, 0) = 7;
    first(1, 0) = -1;
    expect_single_range(model->input_domain());
  }
}

TEST(ModelQueries, WrapperFlagIsFalse) {
  Rng rng(14);
  for (const FieldShape& shape : shapes) {
    const FunctionHandle model =
        velmaris::make_function_model(random_field(rng, shape.degree, shape.order, earth_like()));
    const ASSET::DenseFunctionSpec<-1, -1>::Concept& dense = *model;
    EXPECT_FALSE(model->wrapper_flag());
    EXPECT_FALSE(dense.wrapper_flag());
  }
}

TEST(ModelQueries, SetHeldFlagWritesTheHeldValueAndNothingElse) {
  Rng rng(15);
  const velmaris::Harmonics field = random_field(rng, 9, 5, earth_like());
  const FunctionHandle model = velmaris::make_function_model(field);
  // held points into the holder inside the model, so it stays valid while model lives and shows
  // the effect of the later set_held_flag calls; held_flag throws if the cross-cast finds no
  // holder.
  const velmaris::Harmonics* held = held_value(model.get());
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(held_flag(model.get()));

  ASSET::DenseFunctionSpec<-1, -1>::Concept& dense = *model;
  // Set through the dense interface, then cleared and set again through the merged Concept; both
  // must reach the same held record.
  dense.set_held_flag(true);
  EXPECT_TRUE(held_flag(model.get()));
  model->set_held_flag(false);
  EXPECT_FALSE(held_flag(model.get()));
  model->set_held_flag(true);
  EXPECT_TRUE(held_flag(model.get()));

  // The rest of the held value is the field it was made from.
  EXPECT_EQ(held->degree, field.degree);
  EXPECT_EQ(held->order, field.order);
  EXPECT_EQ(held->C, field.C);
  EXPECT_EQ(held->S, field.S);
  // Nothing reads the flag: the answers stay the same.
  EXPECT_FALSE(model->wrapper_flag());
  expect_sizable_answers(*model);
}

TEST(ModelQueries, ModelHoldsACopyOfTheFieldItWasGiven) {
  Rng rng(16);
  velmaris::Harmonics field = random_field(rng, 12, 12, earth_like(2));
  // Copied before the model is built, so it keeps the coefficients the model was given.
  const Eigen::MatrixXd C = field.C;
  const FunctionHandle model = velmaris::make_function_model(field);
  field.C(2, 0) = 0.5;  // the caller's copy is not the model's
  const velmaris::Harmonics* held = held_value(model.get());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->C, C);
  EXPECT_EQ(held->C.rows(), 15);
}

}  // namespace
}  // namespace velmaris_test
