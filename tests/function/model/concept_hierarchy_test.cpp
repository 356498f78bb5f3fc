// The shape of the type-erased hierarchy, checked at compile time: which
// Concepts each merged Concept inherits, that it inherits them virtually, and
// that every Concept is destroyed through its first virtual, the destructor.
// (The order of virtual bases has no portable run-time witness and is left to
// the declarations.)

#include <type_traits>

#include <gtest/gtest.h>

#include "harmonics_model.hpp"
#include "model_access.hpp"

namespace velmaris_test {
namespace {

using Holder = rubber_types::Holder<velmaris::HeldField>;

// A static_cast from base to derived is ill-formed exactly when the base is
// virtual (or ambiguous, or inaccessible); together with an implicit upcast,
// which rules out the last two, that identifies a virtual base.
template <class Base, class Derived, class = void>
struct downcast_compiles : std::false_type {};
template <class Base, class Derived>
struct downcast_compiles<Base, Derived,
                         std::void_t<decltype(static_cast<Derived*>(std::declval<Base*>()))>>
    : std::true_type {};

template <class Base, class Derived>
constexpr bool is_virtual_base =
    std::is_base_of_v<Base, Derived> && std::is_convertible_v<Derived*, Base*> &&
    !downcast_compiles<Base, Derived>::value;

template <class Base, class Derived>
constexpr bool is_plain_base =
    std::is_base_of_v<Base, Derived> && std::is_convertible_v<Derived*, Base*> &&
    downcast_compiles<Base, Derived>::value;

// The detector itself.
struct B {
  virtual ~B() = default;
};
struct VirtualChild : virtual B {};
struct PlainChild : B {};
static_assert(is_virtual_base<B, VirtualChild> && !is_plain_base<B, VirtualChild>);
static_assert(is_plain_base<B, PlainChild> && !is_virtual_base<B, PlainChild>);

// GenericFunction model: five interfaces and the copy bundle, all virtual.
static_assert(is_virtual_base<FunctionCopy, FunctionConcept>);
static_assert(is_virtual_base<ConstraintCopy, FunctionConcept>);
static_assert(is_virtual_base<FunctionCopies, FunctionConcept>);
static_assert(is_virtual_base<Dense, FunctionConcept>);
static_assert(is_virtual_base<Sizable, FunctionConcept>);
static_assert(is_virtual_base<Solver, FunctionConcept>);
static_assert(is_virtual_base<FunctionCopy, FunctionCopies>);
static_assert(is_virtual_base<ConstraintCopy, FunctionCopies>);

// ConstraintInterface model: three interfaces; no dense operations and no
// cloning into a function.
static_assert(is_virtual_base<Solver, ConstraintConcept>);
static_assert(is_virtual_base<Sizable, ConstraintConcept>);
static_assert(is_virtual_base<ConstraintCopy, ConstraintConcept>);
static_assert(is_virtual_base<ConstraintCopies, ConstraintConcept>);
static_assert(is_virtual_base<ConstraintCopy, ConstraintCopies>);
static_assert(!std::is_base_of_v<Dense, ConstraintConcept>);
static_assert(!std::is_base_of_v<FunctionCopy, ConstraintConcept>);
static_assert(!std::is_base_of_v<FunctionCopies, ConstraintConcept>);

// The two merged Concepts are distinct and unrelated.
static_assert(!std::is_base_of_v<ConstraintConcept, FunctionConcept>);
static_assert(!std::is_base_of_v<FunctionConcept, ConstraintConcept>);

// Every Concept is abstract and destroyed through its virtual destructor.
template <class... Concepts>
constexpr bool all_abstract_with_virtual_destructor =
    ((std::is_abstract_v<Concepts> && std::has_virtual_destructor_v<Concepts> &&
      std::is_polymorphic_v<Concepts>) && ...);
static_assert(all_abstract_with_virtual_destructor<Solver, Sizable, Dense, ConstraintCopy,
                                                   FunctionCopy, FunctionCopies, ConstraintCopies,
                                                   FunctionConcept, ConstraintConcept>);

// The models: a holder of the field (as a plain base, so that the field sits
// in the model itself) joined with the merged Concept.
static_assert(is_plain_base<Holder, velmaris::GenericFunctionModel>);
static_assert(is_plain_base<Holder, velmaris::ConstraintModel>);
static_assert(std::is_base_of_v<FunctionConcept, velmaris::GenericFunctionModel>);
static_assert(std::is_base_of_v<ConstraintConcept, velmaris::ConstraintModel>);
static_assert(!std::is_abstract_v<velmaris::GenericFunctionModel>);
static_assert(!std::is_abstract_v<velmaris::ConstraintModel>);
static_assert(!std::is_base_of_v<FunctionConcept, velmaris::ConstraintModel>);
static_assert(std::has_virtual_destructor_v<Holder>);

// The handle types the toolkit sees.
static_assert(std::is_same_v<decltype(ASSET::GFTE<-1, -1>::model), std::shared_ptr<FunctionConcept>>);
static_assert(std::is_same_v<decltype(ASSET::ConstraintInterface::model),
                             std::shared_ptr<ConstraintConcept>>);
static_assert(std::is_base_of_v<ASSET::GFTE<-1, -1>, ASSET::GenericFunction<-1, -1>>);
static_assert(!std::is_copy_assignable_v<ASSET::GenericFunction<-1, -1>>);

// Static checks compile or fail the build; this records that they ran.
TEST(ConceptHierarchy, CheckedAtCompileTime) { SUCCEED(); }

}  // namespace
}  // namespace velmaris_test
