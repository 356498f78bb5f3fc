#pragma once
// The vertical factors of a field, for one call that evaluates many points:
// computed once when the call begins, read by every evaluation it makes, and
// gone when it returns. The table lives in the call's own stack frame, so the
// call allocates nothing; it holds the first columns' factors (the longest
// columns), all of them up to degree 88, and the evaluations compute the
// factors of the columns beyond it themselves.

#include <cstdint>

#include "recursion/field_columns.hpp"

namespace velmaris {

class VerticalFactorTable {
 public:
  static constexpr int capacity = 1024;  // blocks: 64 KiB

  // With `shared` false (too few points to share them) the table stays empty.
  VerticalFactorTable(const FieldColumns& field, bool shared);

  VerticalFactorTable(const VerticalFactorTable&) = delete;
  VerticalFactorTable& operator=(const VerticalFactorTable&) = delete;

  // The field's columns, reading the table for the columns it holds.
  const FieldColumns& columns() const { return columns_; }

 private:
  FieldColumns columns_;
  VerticalFactorBlock blocks_[capacity];
};

}  // namespace velmaris
