#pragma once
// What a model holds for the toolkit: the field, and the flag the toolkit
// sets through set_held_flag and reads from the held bytes; the field itself
// never reads it. The layout is the toolkit's: the flag in the first byte,
// the field's matrices from offset 8.

#include <cstddef>
#include <utility>

#include "evaluation/harmonics.hpp"

namespace velmaris {

struct HeldField {
  bool held_flag = false;
  Harmonics field;

  explicit HeldField(Harmonics field_) : field(std::move(field_)) {}
};

static_assert(offsetof(HeldField, held_flag) == 0);
static_assert(offsetof(HeldField, field) == 8);
static_assert(sizeof(HeldField) == 64);

}  // namespace velmaris
