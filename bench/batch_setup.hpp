#pragma once
// A batch as the solver lays it out for the timing of the batch operations: a
// trajectory of states (x, y, z, vx, vy, vz), one point per state, the KKT
// matrix assembled from the points' pattern, and one mutex per variable
// column. Every eighth point takes its y from the state half a trajectory
// away, so that with two threads (each taking half the points) some columns
// are written from both.

#include <cstdint>
#include <memory>
#include <vector>

#include "harmonics_model.hpp"

namespace velmaris_bench {

struct BatchSetup {
  std::shared_ptr<ASSET::GenericFunction<-1, -1>::Concept> model;
  std::vector<double> X, L, FX, AGX;
  std::vector<ASSET::BatchIndexRecord> records;  // one per thread
  std::vector<std::int32_t> locations;
  std::vector<std::int32_t> lock_index;
  ASSET::ColumnMutexes mutexes;
  ASSET::KktMatrix kkt;

  BatchSetup(const velmaris::Harmonics& field, int point_count, int thread_count);

  const ASSET::SolverConstraintSpec::Concept& solver() const { return *model; }
};

}  // namespace velmaris_bench
