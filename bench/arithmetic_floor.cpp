#include "arithmetic_floor.hpp"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "evaluation/group_runner.hpp"
#include "jets/taylor_jet.hpp"

namespace velmaris_bench {
namespace {

// Fused multiply-adds in one truncated product of order K: 7, 28, 84.
int product_operations(int K) {
  switch (K) {
    case 1: return velmaris::detail::product_term_count<1>();
    case 2: return velmaris::detail::product_term_count<2>();
    default: return velmaris::detail::product_term_count<3>();
  }
}

// Twelve independent chains of fused multiply-adds, each kept in a register
// by an empty assembly statement per round, timed over `rounds` rounds.
#define VELMARIS_TIME_CHAINS(Register, set1, fmadd)                                      \
  Register r[12];                                                                        \
  for (int i = 0; i < 12; ++i) r[i] = set1(0.5 + 0.01 * i);                              \
  const Register b = set1(0.999999), c = set1(1e-7);                                     \
  const auto start = std::chrono::steady_clock::now();                                   \
  for (long k = 0; k < rounds; ++k) {                                                    \
    for (int i = 0; i < 12; ++i) r[i] = fmadd(r[i], b, c);                               \
    asm volatile("" : "+v"(r[0]), "+v"(r[1]), "+v"(r[2]), "+v"(r[3]), "+v"(r[4]),        \
                 "+v"(r[5]), "+v"(r[6]), "+v"(r[7]), "+v"(r[8]), "+v"(r[9]), "+v"(r[10]), \
                 "+v"(r[11]));                                                           \
  }                                                                                      \
  const double seconds =                                                                 \
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();   \
  return 12.0 * rounds / seconds;

double rate_256(long rounds) { VELMARIS_TIME_CHAINS(__m256d, _mm256_set1_pd, _mm256_fmadd_pd) }

__attribute__((target("avx512f"))) double rate_512(long rounds) {
  VELMARIS_TIME_CHAINS(__m512d, _mm512_set1_pd, _mm512_fmadd_pd)
}

#undef VELMARIS_TIME_CHAINS

}  // namespace

double vector_operations_per_point(int K, int degree, int order, int lanes) {
  const double N = velmaris::jet_size(K);
  const double P = product_operations(K);
  double vertical_steps = 0.0, terms = 0.0;
  for (int m = 0; m <= order; ++m) {
    vertical_steps += degree - m;
    terms += degree - std::max(m, 2) + 1;
  }
  // Per vertical step, for V and for W: two products, a (ZR V) and b (rho V)
  // and their difference. Per term: C V, S W and two sums. Per sectoral step,
  // for V and for W: two products, a sum or difference and the factor.
  const double per_vertical = 2.0 * (2.0 * P + 3.0 * N);
  const double per_term = 4.0 * N;
  const double per_sectoral = 2.0 * (2.0 * P + 2.0 * N);
  const double per_group = vertical_steps * per_vertical + terms * per_term + order * per_sectoral;
  return per_group / lanes;
}

double measured_vector_rate(int lanes) {
  // The best of several short runs: on a shared machine, the rate the
  // processor gives when nothing else takes it.
  const long rounds = 20000000;
  double best = 0.0;
  for (int repetition = 0; repetition < 9; ++repetition)
    best = std::max(best, lanes == 8 ? rate_512(rounds) : rate_256(rounds));
  return best;
}

void print_arithmetic_floor(const std::vector<Measurement>& measurements, std::FILE* out) {
  struct Operation {
    const char* name;
    int K;
    const char* baseline;
    double target;
  };
  const Operation operations[] = {
      {"batch_value", 1, "analytic_acceleration", 0.4},
      {"batch_value_jacobian", 2, "analytic_acceleration_jacobian", 0.8},
      {"batch_value_gradient_jacobian_hessian", 3, "analytic_acceleration_jacobian", 2.0},
  };
  const int lanes = velmaris::wide_registers_available() ? 8 : 4;
  const double rate = measured_vector_rate(lanes);
  std::fprintf(out,
               "\nArithmetic floor of the batch operations at full width, one thread: the vector "
               "operations\none point needs (%d points per register) at this processor's rate "
               "of independent fused\nmultiply-adds, %.2f G per second\n",
               lanes, rate * 1e-9);
  std::fprintf(out, "  %-40s %6s %12s %10s %10s %11s %10s\n", "operation", "degree",
               "ops/point", "floor ns", "ns/point", "of the rate", "target ns");
  std::set<int> degrees;
  for (const Measurement& m : measurements) degrees.insert(m.degree);
  for (int degree : degrees)
    for (const Operation& op : operations) {
      const auto find = [&](const std::string& name) -> const Measurement* {
        for (const Measurement& m : measurements)
          if (m.operation == name && m.degree == degree && m.threads == 1) return &m;
        return nullptr;
      };
      const Measurement* measured = find(op.name);
      const Measurement* baseline = find(op.baseline);
      if (!measured || !baseline) continue;
      const double operations_per_point = vector_operations_per_point(op.K, degree, degree, lanes);
      const double floor_ns = operations_per_point / rate * 1e9;
      std::fprintf(out, "  %-40s %6d %12.0f %10.1f %10.1f %10.0f%% %10.1f\n", op.name, degree,
                   operations_per_point, floor_ns, measured->ns_per_point,
                   100.0 * floor_ns / measured->ns_per_point, op.target * baseline->ns_per_point);
    }
}

}  // namespace velmaris_bench
