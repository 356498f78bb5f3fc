/*
 * Turns benchmark runs into per-point measurements and prints two tables from them.
 * SpeedTableReporter::ReportRuns keeps one measurement per run: the median when repeated,
 * otherwise the plain iteration run. Each measurement carries the operation, degree, threads, wall
 * nanoseconds per point and, where the run reported it, processor nanoseconds per point.
 * print_speed_table sorts copies of these into row order and prints each degree's rows with ratios
 * to the two analytic baselines, target verdicts and two-thread speed-ups. print_width_comparison
 * pairs each operation with its forced-AVX2 twin at the same degree and thread count.
 */
#include "speed_table.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "evaluation/group_runner.hpp"

namespace velmaris_bench {
namespace {

// These names are matched by string equality against the registered function names, so they must
// be spelled exactly as the benchmarks are registered.
constexpr const char* analytic_acceleration = "analytic_acceleration";
constexpr const char* analytic_jacobian = "analytic_acceleration_jacobian";

// What an operation is measured against, and the ratio it should stay within
// (0: reported, no target).
struct Target {
  const char* operation;
  const char* baseline;
  double limit;
};

// A limit is the highest acceptable ratio of the operation's ns per point to its baseline's at the
// same degree; the forced-AVX2 rows keep the full-width limits.
constexpr Target targets[] = {
    {"acceleration", analytic_acceleration, 3.0},
    {"acceleration_with_jacobian", analytic_jacobian, 3.0},
    {"acceleration_with_adjoints", analytic_jacobian, 0.0},
    {"evaluate_lanes", analytic_acceleration, 0.4},
    {"evaluate_jacobian_lanes", analytic_jacobian, 0.8},
    {"evaluate_adjoints_lanes", analytic_jacobian, 2.0},
    {"batch_value", analytic_acceleration, 0.4},
    {"batch_value_jacobian", analytic_jacobian, 0.8},
    {"batch_value_gradient_jacobian_hessian", analytic_jacobian, 2.0},
    {"evaluate_lanes_forced_avx2", analytic_acceleration, 0.4},
    {"evaluate_jacobian_lanes_forced_avx2", analytic_jacobian, 0.8},
    {"evaluate_adjoints_lanes_forced_avx2", analytic_jacobian, 2.0},
    {"batch_value_forced_avx2", analytic_acceleration, 0.4},
    {"batch_value_jacobian_forced_avx2", analytic_jacobian, 0.8},
    {"batch_value_gradient_jacobian_hessian_forced_avx2", analytic_jacobian, 2.0},
};

// Two threads should process points at least this much faster than one.
constexpr double thread_speedup_target = 1.9;

// Rows in this order, each operation's threads ascending; others after them.
constexpr const char* row_order[] = {
    analytic_acceleration, "analytic_acceleration_fresh_factors", analytic_jacobian,
    "acceleration", "acceleration_with_jacobian", "acceleration_with_adjoints",
    "evaluate_lanes", "evaluate_lanes_forced_avx2", "evaluate_jacobian_lanes",
    "evaluate_jacobian_lanes_forced_avx2", "evaluate_adjoints_lanes",
    "evaluate_adjoints_lanes_forced_avx2",
    "batch_value", "batch_value_forced_avx2", "batch_value_jacobian",
    "batch_value_jacobian_forced_avx2", "batch_value_gradient_jacobian_hessian",
    "batch_value_gradient_jacobian_hessian_forced_avx2",
};

// The operations with a full-width and a forced-AVX2 path.
constexpr const char* width_operations[] = {
    "evaluate_lanes", "evaluate_jacobian_lanes", "evaluate_adjoints_lanes", "batch_value",
    "batch_value_jacobian", "batch_value_gradient_jacobian_hessian"};

// Ranks an operation by its position in row_order times 1000, plus its thread count. For example,
// batch_value (index 12) on two threads ranks 12002. An unlisted operation gets the list's length
// as its position, so it sorts after every listed one. This ordering holds only while thread
// counts stay below 1000.
int row_rank(const Measurement& m) {
  int rank = 0;
  for (const char* name : row_order) {
    if (m.operation == name) break;
    ++rank;
  }
  return rank * 1000 + m.threads;
}

// Linear search for the first exact match; callers read nullptr as a missing run or baseline.
const Measurement* find(const std::vector<Measurement>& all, const std::string& operation,
                        int degree, int threads) {
  for (const Measurement& m : all)
    if (m.operation == operation && m.degree == degree && m.threads == threads) return &m;
  return nullptr;
}

}  // namespace

std::string processor_name() {
  std::FILE* info = std::fopen("/proc/cpuinfo", "r");
  // If the file cannot be read, only the bare fallback is returned; if it is read but lacks the
  // fields, family and model stay empty in the result.
  if (!info) return "unknown processor";
  std::string name = "unknown processor", family, model;
  char line[512];
  while (std::fgets(line, sizeof line, info)) {
    const std::string text(line);
    const auto value = [&]() {
      // When a line has no ':', find returns npos and npos + 1 wraps to 0, so the whole line is
      // taken.
      std::string v = text.substr(text.find(':') + 1);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(v.begin());
      while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
      return v;
    };
    if (text.rfind("model name", 0) == 0) name = value();
    else if (text.rfind("cpu family", 0) == 0) family = value();
    else if (text.rfind("model\t", 0) == 0 || text.rfind("model ", 0) == 0) model = value();
    // The blank line closes the first processor's block, so later processors cannot overwrite its
    // fields.
    if (text == "\n") break;  // the first processor is enough
  }
  std::fclose(info);
  return name + " (family " + family + ", model " + model + ")";
}


void SpeedTableReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool repeated = run.repetitions > 1;
    // Iteration runs of a repeated benchmark have no aggregate name, so only its median survives;
    // unrepeated runs keep just their iteration run.
    if (repeated ? run.aggregate_name != "median" : run.run_type != Run::RT_Iteration) continue;
    const auto items = run.counters.find("items_per_second");
    // Skips runs with no positive item rate, which also keeps the division below away from zero.
    if (items == run.counters.end() || items->second.value <= 0.0) continue;
    const std::string& args = run.run_name.args;  // "degree:<d>"
    // Takes the number after the first ':' of the arguments, e.g. "degree:70" gives 70.
    const int degree = std::stoi(args.substr(args.find(':') + 1));
    const auto cpu = run.counters.find("cpu_ns_per_point");
    // ns per point is the reciprocal of the item rate: 2.5e7 items per second gives 40 ns. The
    // processor time is 0 for runs without that counter, which turns off the processor-time
    // speed-up below.
    measurements_.push_back({run.run_name.function_name, degree, static_cast<int>(run.threads),
                             1e9 / items->second.value,
                             cpu == run.counters.end() ? 0.0 : cpu->second.value});
  }
}

void print_speed_table(const std::vector<Measurement>& measurements, std::FILE* out) {
  std::vector<Measurement> all = measurements;
  // A stable sort keeps arrival order among rows of equal rank.
  std::stable_sort(all.begin(), all.end(), [](const Measurement& a, const Measurement& b) {
    return row_rank(a) < row_rank(b);
  });
  std::set<int> degrees;
  for (const Measurement& m : all) degrees.insert(m.degree);
  std::fprintf(out, "\nProcessor: %s; full width: %s\n", processor_name().c_str(),
               velmaris::wide_registers_available()
                   ? "eight points per 512-bit register (AVX-512 F, VL, DQ)"
                   : "four points per 256-bit register (no AVX-512 here)");
  std::fprintf(out,
               "\nTime per point (wall clock; two threads: both together), and ratios to the "
               "analytic baselines\nof the same degree: a = acceleration, a+J = acceleration "
               "and Jacobian, both with tabulated factors.\n");
  for (int degree : degrees) {
    const Measurement* a = find(all, analytic_acceleration, degree, 1);
    const Measurement* aj = find(all, analytic_jacobian, degree, 1);
    std::fprintf(out, "\ndegree = order = %d\n", degree);
    std::fprintf(out, "  %-40s %7s %11s %8s %8s %8s  %s\n", "operation", "threads", "ns/point",
                 "/ a", "/ a+J", "target", "");
    for (const Measurement& m : all) {
      if (m.degree != degree) continue;
      // A ratio of 0 stands for a missing baseline; the verdict below reports it as "no baseline".
      const double ra = a ? m.ns_per_point / a->ns_per_point : 0.0;
      const double raj = aj ? m.ns_per_point / aj->ns_per_point : 0.0;
      std::string verdict;
      char target_text[32] = "";
      for (const Target& t : targets) {
        // Targets with limit 0 print no target and no verdict, only the ratios.
        if (m.operation != t.operation || t.limit == 0.0) continue;
        const bool against_a = std::string(t.baseline) == analytic_acceleration;
        const double ratio = against_a ? ra : raj;
        std::snprintf(target_text, sizeof target_text, "%.1f %s", t.limit,
                      against_a ? "a" : "a+J");
        verdict = ratio == 0.0 ? "no baseline" : ratio <= t.limit ? "met" : "MISSED";
      }
      if (m.threads > 1) {
        if (const Measurement* one = find(all, m.operation, degree, 1)) {
          // Both times are per point for all threads together, so one thread at 20 ns against two
          // at 10.4 ns gives 1.92x, which meets 1.9.
          const double speedup = one->ns_per_point / m.ns_per_point;
          char text[160];
          int used = std::snprintf(text, sizeof text, "%s; %.2fx one thread (target %.1fx: %s)",
                                   verdict.c_str(), speedup, thread_speedup_target,
                                   speedup >= thread_speedup_target ? "met" : "MISSED");
          // What the threads would give with a processor each: their number
          // times one thread's processor time per point over theirs.
          if (one->cpu_ns_per_point > 0.0 && m.cpu_ns_per_point > 0.0)
            std::snprintf(text + used, sizeof text - used, "; by processor time %.2fx",
                          m.threads * one->cpu_ns_per_point / m.cpu_ns_per_point);
          // Appends to the target verdict rather than replacing it, so a multi-thread row shows
          // both.
          verdict = text;
        }
      }
      std::fprintf(out, "  %-40s %7d %11.1f %8.2f %8.2f %8s  %s\n", m.operation.c_str(),
                   m.threads, m.ns_per_point, ra, raj, target_text, verdict.c_str());
    }
  }
}

void print_width_comparison(const std::vector<Measurement>& measurements, std::FILE* out) {
  std::set<int> degrees;
  for (const Measurement& m : measurements) degrees.insert(m.degree);
  std::fprintf(out,
               "\nFull width beside forced AVX2 (ns per point; ratios to the baselines a and a+J "
               "of the same degree)\n");
  std::fprintf(out, "  %-40s %6s %7s %11s %11s %9s %7s %7s %7s %7s\n", "operation", "degree",
               "threads", "full width", "forced AVX2", "speed-up", "full/a", "AVX2/a",
               "full/aJ", "AVX2/aJ");
  for (int degree : degrees) {
    const Measurement* a = find(measurements, analytic_acceleration, degree, 1);
    const Measurement* aj = find(measurements, analytic_jacobian, degree, 1);
    for (const char* operation : width_operations) {
      for (int threads : {1, 2}) {
        const Measurement* full = find(measurements, operation, degree, threads);
        const Measurement* avx2 =
            find(measurements, operation + forced_avx2_suffix, degree, threads);
        // An operation is listed only when both its paths ran at this degree and thread count.
        if (!full || !avx2) continue;
        const auto ratio = [](const Measurement* m, const Measurement* base) {
          return base ? m->ns_per_point / base->ns_per_point : 0.0;
        };
        std::fprintf(out, "  %-40s %6d %7d %11.1f %11.1f %8.2fx %7.2f %7.2f %7.2f %7.2f\n",
                     operation, degree, threads, full->ns_per_point, avx2->ns_per_point,
                     avx2->ns_per_point / full->ns_per_point, ratio(full, a), ratio(avx2, a),
                     ratio(full, aj), ratio(avx2, aj));
      }
    }
  }
}

}  // namespace velmaris_bench
