#pragma once
// The evaluation path a test runs on: the four-lane AVX2 path, or eight lanes
// of AVX-512 where the processor has them. The previous choice comes back when
// the scope ends.

#include <gtest/gtest.h>

#include "evaluation/group_runner.hpp"

namespace velmaris_test {

class VectorPath {
 public:
  explicit VectorPath(bool wide) : previous_(velmaris::wide_registers_in_use()) {
    velmaris::use_wide_registers(wide);
  }
  ~VectorPath() { velmaris::use_wide_registers(previous_); }
  VectorPath(const VectorPath&) = delete;
  VectorPath& operator=(const VectorPath&) = delete;

 private:
  bool previous_;
};

inline constexpr const char* no_wide_registers =
    "this processor has no AVX-512 (F, VL, DQ): the eight-lane path cannot run here";

}  // namespace velmaris_test

// In a test body: skips, saying why, where the eight-lane path cannot run.
#define SKIP_WITHOUT_WIDE_REGISTERS()                                     \
  do {                                                                    \
    if (!velmaris::wide_registers_available())                            \
      GTEST_SKIP() << velmaris_test::no_wide_registers;                   \
  } while (0)
