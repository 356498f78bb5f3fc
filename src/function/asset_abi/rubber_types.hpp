#pragma once
// The toolkit's type-erasure machinery, declared as this module uses it.
//
// A specification (Spec) declares a `Concept`: an abstract interface whose
// first virtual operation is its destructor. `MergeSpecs` joins several
// specifications into one merged Concept that inherits each of theirs as a
// virtual base, in the order listed. A `Model` derives from a `Holder` (the box
// that owns the erased value) and from the merged Concept, and implements
// every operation; the provider of the held type defines it.

#include <utility>

namespace rubber_types {

template <class T>
struct Holder {
  template <class... Args>
  explicit Holder(Args&&... args) : held(std::forward<Args>(args)...) {}
  virtual ~Holder() = default;

  T held;
};

template <class... Specs>
struct MergeSpecs {
  struct Concept : virtual Specs::Concept... {
    ~Concept() override = default;
  };
};

template <class HolderType, class MergedSpecs>
struct Model;

}  // namespace rubber_types
