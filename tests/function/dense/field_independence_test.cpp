// The ten operations depend on their matrices only: models holding very
// different fields give the same bits.

#include <gtest/gtest.h>

#include <memory>

#include "dense/dense_fixtures.hpp"

namespace velmaris_test {
namespace {

velmaris::Harmonics busy_field() {
  Rng rng(51);
  return velmaris::Harmonics(random_matrix(rng, 9, 9), random_matrix(rng, 9, 9), 8, 5);
}

// Runs all ten operations in turn on one set of matrices and returns the
// target after each of them.
std::vector<Eigen::MatrixXd> run_all(DenseConcept& dense) {
  Rng rng(52);
  PaddedMatrix T(7, 5, 2), A(7, 5, 1), L(7, 23, 3), R(23, 5);
  T.set(random_matrix(rng, 7, 5));
  A.set(random_matrix(rng, 7, 5));
  L.set(random_matrix(rng, 7, 23));
  R.set(random_matrix(rng, 23, 5));
  std::vector<Eigen::MatrixXd> after;
  dense.scale_matrix(T.view(), -1.5);
  after.push_back(T.values());
  dense.subtract_matrix(T.view(), A.view());
  after.push_back(T.values());
  dense.add_matrix(T.view(), A.view());
  after.push_back(T.values());
  dense.assign_matrix(T.view(), A.view());
  after.push_back(T.values());
  dense.subtract_product(T.view(), L.view(), R.view());
  after.push_back(T.values());
  dense.add_product(T.view(), L.view(), R.view());
  after.push_back(T.values());
  dense.assign_product(T.view(), L.view(), R.view());
  after.push_back(T.values());
  dense.subtract_product_buffered(T.view(), L.view(), R.view());
  after.push_back(T.values());
  dense.add_product_buffered(T.view(), L.view(), R.view());
  after.push_back(T.values());
  dense.assign_product_buffered(T.view(), L.view(), R.view());
  after.push_back(T.values());
  return after;
}

TEST(FieldIndependence, ModelsOfDifferentFieldsGiveTheSameBits) {
  const std::shared_ptr<velmaris::GenericFunction::Concept> plain =
      velmaris::make_function_model(zero_field());
  const velmaris::GenericFunction busy = velmaris::make_generic_function(busy_field());
  const std::vector<Eigen::MatrixXd> a = run_all(*plain);
  const std::vector<Eigen::MatrixXd> b = run_all(*busy.model);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_TRUE(bitwise_equal(a[k], b[k])) << "step " << k;
}

}  // namespace
}  // namespace velmaris_test
