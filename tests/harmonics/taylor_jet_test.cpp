/*
 * Smoke test that the jet header compiles and that coefficient_index(1, 1, 1) gives 14.
 */
#include <gtest/gtest.h>
#include "taylor_jet.hpp"
using namespace velmaris;
TEST(Smoke, Builds) { EXPECT_EQ(coefficient_index(1, 1, 1), 14); }
