#pragma once
// What a model holds for the toolkit: the field, and the flag the toolkit
// sets through set_held_flag and reads from the held bytes; the field itself
// never reads it. The layout is the toolkit's: the flag in the first byte,
// the field's matrices from offset 8. The same holder serves every field
// type a model can hold (the exact series, a fitted field).

#include <cstddef>
#include <utility>

#include "evaluation/harmonics.hpp"

namespace velmaris {

template <class Field>
struct HeldFieldOf {
  bool held_flag = false;
  Field field;

  explicit HeldFieldOf(Field field_) : field(std::move(field_)) {}
};

using HeldField = HeldFieldOf<Harmonics>;

static_assert(offsetof(HeldField, held_flag) == 0);
static_assert(offsetof(HeldField, field) == 8);
static_assert(sizeof(HeldField) == 64);

// The held type's readable name, which function_name reports, the same on
// every platform.
inline const char* held_type_name(const Harmonics&) { return "struct velmaris::Harmonics"; }

}  // namespace velmaris
