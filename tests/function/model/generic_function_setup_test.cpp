// The GenericFunction handle: the fields its setup derives from the model,
// and copying, which shares the model and derives the fields anew.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "field_fixtures.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

using velmaris::GenericFunction;

// Every freshly set-up function shows these values for the fields tested here. Both sizes are 3.
// The domain is a 2 x 1 table whose one column is (0, 3), which is (0, input size), as set_sizes
// below also gives. The wrapper and spare flags are cleared, and a model is attached.
void expect_set_up(const GenericFunction& f) {
  EXPECT_EQ(f.input_size, 3);
  EXPECT_EQ(f.output_size, 3);
  ASSERT_EQ(f.domain.rows(), 2);
  ASSERT_EQ(f.domain.cols(), 1);
  EXPECT_NE(f.domain.data(), nullptr);
  EXPECT_EQ(f.domain(0, 0), 0);
  EXPECT_EQ(f.domain(1, 0), 3);
  EXPECT_FALSE(f.wrapper_flag);
  EXPECT_FALSE(f.spare_flag);
  EXPECT_TRUE(f.model);
}

// There are two ways to reach the same setup: make_generic_function from a field, and the
// constructor taking a model from make_function_model. A use count of 1 shows that the function
// holds the only reference to its model afterwards.
TEST(GenericFunctionSetup, FieldsAfterSetup) {
  Rng rng(71);
  for (int degree : {2, 5, 12}) {
    const GenericFunction made =
        velmaris::make_generic_function(random_field(rng, degree, degree / 2, earth_like()));
    expect_set_up(made);
    EXPECT_EQ(made.model.use_count(), 1);

    const GenericFunction attached(
        velmaris::make_function_model(random_field(rng, degree, 0, earth_like())));
    expect_set_up(attached);
    EXPECT_EQ(attached.model.use_count(), 1);
  }
}

TEST(GenericFunctionSetup, MadeFunctionHoldsACopyOfTheField) {
  Rng rng(72);
  velmaris::Harmonics field = random_field(rng, 12, 11, earth_like(1));
  const velmaris::Harmonics expected = field;
  const GenericFunction f = velmaris::make_generic_function(field);
  // The field is changed only after the function is made, so the equalities at 55 and 56 hold only
  // if the model stored its own copy rather than a view of the field.
  field.S(3, 2) = 1.0;
  const velmaris::Harmonics* held = held_value(f.model.get());
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held->C.data(), field.C.data());
  EXPECT_EQ(held->C, expected.C);
  EXPECT_EQ(held->S, expected.S);
  EXPECT_EQ(held->degree, 12);
  EXPECT_EQ(held->order, 11);
  // A newly made model starts with its held flag cleared.
  EXPECT_FALSE(held_flag(f.model.get()));
}

TEST(GenericFunctionSetup, RunningTheSetupAgainChangesNothing) {
  GenericFunction f = velmaris::make_generic_function(c20_only_field());
  // The pointer is taken before setup runs so that setup can be checked to keep the same domain
  // storage.
  const std::int32_t* domain_storage = f.domain.data();
  f.initialize_from_model();
  expect_set_up(f);
  // One column before and after: the storage is kept, not reallocated.
  EXPECT_EQ(f.domain.data(), domain_storage);
  f.initialize_from_model();
  expect_set_up(f);
  EXPECT_EQ(f.domain.data(), domain_storage);
  EXPECT_EQ(f.model.use_count(), 1);
}

// Setup does not merge with earlier values; it overwrites every derived field, and a three-column
// domain goes back to the single column (0, 3).
TEST(GenericFunctionSetup, SetupOverwritesWhateverTheFieldsHeld) {
  GenericFunction f = velmaris::make_generic_function(c20_only_field());
  f.input_size = -4;
  f.output_size = 1000;
  f.wrapper_flag = true;
  ASSET::DomainTable three(2, 3);
  // The comma initialiser fills row by row, so the columns are (1, 4), (2, 5) and (3, 6).
  three << 1, 2, 3, 4, 5, 6;
  f.set_domain(three);
  f.initialize_from_model();
  expect_set_up(f);
}

// The copy constructor shares the source's model pointer and then runs setup for itself, so flags
// and sizes set on the source are not carried over.
TEST(GenericFunctionSetup, CopySharesTheModelAndDerivesItsOwnFields) {
  Rng rng(73);
  GenericFunction source = velmaris::make_generic_function(random_field(rng, 7, 7, earth_like()));
  // Fields the copy must not take over: it derives them from the model.
  source.spare_flag = true;
  source.wrapper_flag = true;
  source.input_size = 11;

  const GenericFunction copy(source);
  EXPECT_EQ(copy.model, source.model);
  EXPECT_EQ(source.model.use_count(), 2);
  expect_set_up(copy);
  // Each copy has its own domain storage even though the model is shared.
  EXPECT_NE(copy.domain.data(), source.domain.data());
  // The source is unchanged by being copied.
  EXPECT_TRUE(source.spare_flag);
  EXPECT_TRUE(source.wrapper_flag);
  EXPECT_EQ(source.input_size, 11);

  // Shared, not copied: a flag set through one is seen through the other.
  EXPECT_FALSE(held_flag(copy.model.get()));
  source.model->set_held_flag(true);
  EXPECT_TRUE(held_flag(copy.model.get()));
  copy.model->set_held_flag(false);
  EXPECT_FALSE(held_flag(source.model.get()));
}

TEST(GenericFunctionSetup, CopiesOfCopiesAllShareOneModel) {
  const GenericFunction a = velmaris::make_generic_function(c20_only_field());
  // Each copy adds one reference to the same model, so after two copies the use count is 3.
  const GenericFunction b(a);
  const GenericFunction c(b);
  expect_set_up(b);
  expect_set_up(c);
  EXPECT_EQ(c.model, a.model);
  EXPECT_EQ(a.model.use_count(), 3);
  EXPECT_NE(c.domain.data(), b.domain.data());
  EXPECT_NE(c.domain.data(), a.domain.data());
}

// There is no move constructor: "moving" copies, and the source keeps its model.
TEST(GenericFunctionSetup, MovingCopies) {
  GenericFunction source = velmaris::make_generic_function(c20_only_field());
  // With no move constructor, std::move binds to the copy constructor, so both objects end up set
  // up and share one model.
  const GenericFunction moved(std::move(source));
  ASSERT_TRUE(source.model);
  EXPECT_EQ(moved.model, source.model);
  EXPECT_EQ(source.model.use_count(), 2);
  expect_set_up(moved);
  expect_set_up(source);
}

// Copying a function without a model throws std::invalid_argument with this exact message, and the
// source's fields must stay exactly as they were set.
TEST(GenericFunctionSetup, CopyingAnEmptyFunctionThrowsAndLeavesTheSourceAlone) {
  GenericFunction empty;
  empty.input_size = 5;
  empty.spare_flag = true;
  try {
    const GenericFunction copy(empty);
    // This line is reached only if constructing the copy did not throw.
    ADD_FAILURE() << "copying an empty function succeeded";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "Attempting to copy null function");
  }
  EXPECT_FALSE(empty.model);
  EXPECT_EQ(empty.input_size, 5);
  EXPECT_EQ(empty.output_size, 0);
  EXPECT_TRUE(empty.spare_flag);
  EXPECT_EQ(empty.domain.cols(), 0);
  EXPECT_EQ(empty.domain.data(), nullptr);
}

TEST(GenericFunctionSetup, DefaultFunctionIsEmpty) {
  const GenericFunction f;
  EXPECT_EQ(f.input_size, 0);
  EXPECT_EQ(f.output_size, 0);
  EXPECT_FALSE(f.spare_flag);
  EXPECT_EQ(f.domain.cols(), 0);
  EXPECT_EQ(f.domain.data(), nullptr);
  EXPECT_FALSE(f.model);
  EXPECT_FALSE(f.wrapper_flag);
}

// A zero-column domain leaves a null data pointer, whether the domain had storage before or was
// already empty.
TEST(GenericFunctionSetup, SetDomainWithNoColumnsFreesTheStorage) {
  GenericFunction f = velmaris::make_generic_function(c20_only_field());
  f.set_domain(ASSET::DomainTable(2, 0));
  EXPECT_EQ(f.domain.cols(), 0);
  EXPECT_EQ(f.domain.data(), nullptr);
  f.set_domain(ASSET::DomainTable(2, 0));  // and again, from empty
  EXPECT_EQ(f.domain.cols(), 0);
  EXPECT_EQ(f.domain.data(), nullptr);
}

TEST(GenericFunctionSetup, SetDomainCopiesEveryColumn) {
  GenericFunction f = velmaris::make_generic_function(c20_only_field());
  ASSET::DomainTable two(2, 2);
  two << 0, 5, 2, 1;  // ranges (0, 2) and (5, 1)
  f.set_domain(two);
  ASSERT_EQ(f.domain.cols(), 2);
  EXPECT_NE(f.domain.data(), two.data());
  EXPECT_EQ(f.domain, two);
  two(0, 1) = 9;  // a copy, not a view
  EXPECT_EQ(f.domain(0, 1), 5);

  // Same column count: the storage is reused.
  const std::int32_t* storage = f.domain.data();
  ASSET::DomainTable other(2, 2);
  other << 1, 2, 3, 4;
  f.set_domain(other);
  EXPECT_EQ(f.domain.data(), storage);
  EXPECT_EQ(f.domain, other);

  // Back to one column, from an empty table too.
  f.set_domain(ASSET::DomainTable(2, 0));
  // Setup rebuilds the one-column (0, 3) domain even from a domain with no storage.
  f.initialize_from_model();
  expect_set_up(f);
}

TEST(GenericFunctionSetup, SetSizesInstallsTheDefaultDomain) {
  GenericFunction f = velmaris::make_generic_function(c20_only_field());
  // The domain column becomes (0, 5) from the input size alone; the output size of 7 plays no part
  // in it.
  f.set_sizes(5, 7);
  EXPECT_EQ(f.input_size, 5);
  EXPECT_EQ(f.output_size, 7);
  ASSERT_EQ(f.domain.cols(), 1);
  EXPECT_EQ(f.domain(0, 0), 0);
  EXPECT_EQ(f.domain(1, 0), 5);
}

}  // namespace
}  // namespace velmaris_test
