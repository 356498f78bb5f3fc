#pragma once
// Lane arrays: one scalar of several independent points, one point per lane,
// as plain records in memory. A vector of three components is three
// consecutive lane arrays, a 3 x 3 matrix nine, column-major. Each instruction
// set moves its lane array in and out of registers (registers_avx2.hpp,
// registers_avx512.hpp).

namespace velmaris {

// Width 4 is the toolkit's four-lane record; width 8 fills the 512-bit
// registers.
template <int Width>
struct alignas(8 * Width) LaneArray {
  static constexpr int width = Width;
  double lane[Width];
};

static_assert(sizeof(LaneArray<4>) == 32 && alignof(LaneArray<4>) == 32);
static_assert(sizeof(LaneArray<8>) == 64 && alignof(LaneArray<8>) == 64);

}  // namespace velmaris
