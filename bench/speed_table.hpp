#pragma once
// The benchmark's summary: every operation's time per point at every degree,
// as a ratio to the analytic baselines of the same degree in the same run,
// against the targets set for it.

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace velmaris_bench {

struct Measurement {
  std::string operation;
  int degree;
  int threads;
  double ns_per_point;  // wall time per point; with two threads, of both together
  // Processor time of one thread per point it processed, where measured.
  double cpu_ns_per_point;
};

// The console output, plus one measurement per benchmark: its median when
// repeated, else its one run. Benchmarks report points through
// SetItemsProcessed and are registered with one argument, the degree.
class SpeedTableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  const std::vector<Measurement>& measurements() const { return measurements_; }

 private:
  std::vector<Measurement> measurements_;
};

// The model name the processor reports, with its family and model numbers.
std::string processor_name();

// The suffix of the benchmarks run with the AVX2 path forced.
inline const std::string forced_avx2_suffix = "_forced_avx2";

// The processor, the path full width means on it, then the table: time per
// point and ratios to the baselines of the same degree, against the targets.
void print_speed_table(const std::vector<Measurement>& measurements, std::FILE* out);

// Each four-lane and batch operation at full width beside the same with AVX2
// forced.
void print_width_comparison(const std::vector<Measurement>& measurements, std::FILE* out);

}  // namespace velmaris_bench
