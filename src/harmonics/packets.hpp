#pragma once
// Packets: one scalar of several independent points, one point per lane, as
// plain records in memory. A vector of three components is three consecutive
// packets, a 3 x 3 matrix nine, column-major. Each instruction set moves its
// packet in and out of registers (packet_math_avx2.hpp, packet_math_avx512.hpp).

namespace velmaris {

// Four points: the toolkit's four-lane record (argument_records.hpp).
struct alignas(32) LanePacket {
  static constexpr int width = 4;
  double lane[width];
};

// Eight points, for the 512-bit registers.
struct alignas(64) WidePacket {
  static constexpr int width = 8;
  double lane[width];
};

static_assert(sizeof(LanePacket) == 32 && alignof(LanePacket) == 32);
static_assert(sizeof(WidePacket) == 64 && alignof(WidePacket) == 64);

}  // namespace velmaris
