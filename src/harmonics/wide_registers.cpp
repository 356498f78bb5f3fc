// The choice between the four-lane and the eight-lane path.

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "lane_packets.hpp"
#include "radius_test.hpp"
#include "wide_registers.hpp"

namespace velmaris {
namespace {

// Only the exact value "1" forces the AVX2 path; an empty value, "true" or "01" leave it unforced.
bool forced_to_avx2() {
  const char* value = std::getenv("VELMARIS_HARMONICS_FORCE_AVX2");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The static is initialised once, on first use, so the processor check and the environment
// variable are read a single time and later changes to the variable have no effect.
std::atomic<bool>& wide_choice() {
  static std::atomic<bool> choice(wide_registers_available() && !forced_to_avx2());
  return choice;
}

}  // namespace

bool wide_registers_available() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
  }();
  return available;
}

bool wide_registers_in_use() { return wide_choice().load(std::memory_order_relaxed); }

// A request for wide registers on a processor without them stores false, so
// wide_registers_in_use() can only report true where they are available.
void use_wide_registers(bool wide) {
  wide_choice().store(wide && wide_registers_available(), std::memory_order_relaxed);
}

// Runs the four-lane test on lanes 0 to 3, then 4 to 7; each half starts 32 bytes into a
// 64-byte-aligned packet, as the aligned load needs, and the upper half is skipped once the lower
// fails.
bool radii_valid(const WidePacket* position) {
  const auto half = [&](int h) {
    return radii_valid(_mm256_load_pd(position[0].lane + 4 * h),
                       _mm256_load_pd(position[1].lane + 4 * h),
                       _mm256_load_pd(position[2].lane + 4 * h));
  };
  return half(0) && half(1);
}

}  // namespace velmaris
