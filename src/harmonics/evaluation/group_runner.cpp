// The group runner's choice of registers (group_runner.hpp).

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "evaluation/group_runner.hpp"

namespace velmaris {
namespace {

// Only the exact string "1" forces 256 bits; any other value, or none, leaves the choice to the
// processor.
bool forced_to_avx2() {
  const char* value = std::getenv("VELMARIS_HARMONICS_FORCE_AVX2");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

std::atomic<bool>& wide_choice() {
  // This is set once, at the first call, so changing the environment variable later changes
  // nothing.
  static std::atomic<bool> choice(wide_registers_available() && !forced_to_avx2());
  return choice;
}

}  // namespace

bool wide_registers_available() {
  // All three features must be present.
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
  }();
  return available;
}

bool wide_registers_in_use() { return wide_choice().load(std::memory_order_relaxed); }

void use_wide_registers(bool wide) {
  // Asking for 512 bits where they are missing keeps 256.
  wide_choice().store(wide && wide_registers_available(), std::memory_order_relaxed);
}

}  // namespace velmaris
