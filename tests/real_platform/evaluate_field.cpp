// Evaluates one field at given points through the one-point evaluation of
// velmaris::Harmonics at orders 1, 2 and 3 and prints every result as exact hexadecimal floats, so
// that the Python tests can compare what ASSET returns bit for bit.
//
// Input (standard input, whitespace separated; numbers in any form strtod
// reads, hexadecimal floats included):
//   size degree order
//   C as size x size values, row by row
//   S likewise
//   then any number of records "x y z l0 l1 l2" (position, multipliers)
// Output: for each record one line
//   ok <a 3> <a 3> <J 9> <a 3> <J 9> <adjoint gradient 3> <adjoint Hessian 9>
// holding the acceleration of order 1; the acceleration and Jacobian of
// order 2; and the four outputs of order 3; matrices column-major. A record
// whose evaluation throws gives "error <message>". A field the constructor
// rejects gives one line "invalid <message>" and exit status 2.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include <Eigen/Core>

#include "evaluation/harmonics.hpp"

namespace {

bool read_number(double& value) {
  std::string token;
  if (!(std::cin >> token)) return false;
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return end != token.c_str() && *end == '\0';
}

Eigen::MatrixXd read_matrix(int size) {
  Eigen::MatrixXd m(size, size);
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j)
      if (!read_number(m(i, j))) throw std::runtime_error("coefficient expected");
  return m;
}

void print(const double* values, int count) {
  for (int i = 0; i < count; ++i) std::printf(" %a", values[i]);
}

void evaluate(const velmaris::Harmonics& field, const double* position,
              const double* multipliers) {
  // Compute everything first, so that a failing point prints only its error.
  const auto order1 = field.evaluate_point<1>(position);
  const auto order2 = field.evaluate_point<2>(position);
  const auto order3 = field.evaluate_point<3>(position, multipliers);
  std::printf("ok");
  print(order1.values, order1.size);
  print(order2.values, order2.size);
  print(order3.values, order3.size);
  std::printf("\n");
}

}  // namespace

int main() {
  double header[3];
  for (double& h : header)
    if (!read_number(h)) {
      std::fprintf(stderr, "expected: size degree order\n");
      return 1;
    }
  const int size = static_cast<int>(header[0]);
  Eigen::MatrixXd C, S;
  try {
    C = read_matrix(size);
    S = read_matrix(size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  std::optional<velmaris::Harmonics> field;
  try {
    field.emplace(C, S, static_cast<std::int32_t>(header[1]), static_cast<std::int32_t>(header[2]));
  } catch (const std::exception& e) {
    std::printf("invalid %s\n", e.what());
    return 2;
  }

  double record[6];
  for (;;) {
    for (int k = 0; k < 6; ++k)
      if (!read_number(record[k])) {
        if (k == 0 && std::cin.eof()) return 0;
        std::fprintf(stderr, "incomplete record\n");
        return 1;
      }
    try {
      evaluate(*field, record, record + 3);
    } catch (const std::exception& e) {
      std::printf("error %s\n", e.what());
    }
  }
}
