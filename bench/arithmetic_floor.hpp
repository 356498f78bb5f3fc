#pragma once
// What the batch operations cannot go below on this processor: the vector
// arithmetic one point's evaluation must perform, at the processor's own rate
// of independent vector operations. The bits pin the operations (every product
// a full truncated jet product, every rounding where the recursion has one),
// so no schedule of them does less.

#include <cstdio>
#include <vector>

#include "speed_table.hpp"

namespace velmaris_bench {

// Vector operations (FMA, multiply, add, subtract) per point of one
// evaluation at jet order K, with `lanes` points per register (V and W in
// registers of their own), for a field of this degree and order.
double vector_operations_per_point(int K, int degree, int order, int lanes);

// Independent fused multiply-adds per second on registers of `lanes` doubles
// (4 or 8), measured on twelve chains held in registers.
double measured_vector_rate(int lanes);

// For the batch operations at full width: operations per point, the floor
// they set at the measured rate, the time measured, the fraction of that rate
// achieved, and the time the target allows.
void print_arithmetic_floor(const std::vector<Measurement>& measurements, std::FILE* out);

}  // namespace velmaris_bench
