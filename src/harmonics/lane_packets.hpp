#pragma once
// Moving four-lane packets in and out of vector registers.

#include <immintrin.h>

#include "argument_records.hpp"
#include "kernel_namespace.hpp"

namespace velmaris {
inline namespace VELMARIS_KERNELS {

inline __m256d load_packet(const LanePacket& packet) { return _mm256_loadu_pd(packet.lane); }

inline void store_packet(LanePacket& packet, __m256d value) {
  _mm256_storeu_pd(packet.lane, value);
}

}  // namespace VELMARIS_KERNELS
}  // namespace velmaris
