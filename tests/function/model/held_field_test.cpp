// What a model holds for the toolkit: the held flag in the first byte and the
// field from offset 8, as the toolkit reads the held bytes; copies and moves
// carry the flag with the field.

#include <cstdint>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>

#include "field_fixtures.hpp"
#include "held_field.hpp"

namespace velmaris_test {
namespace {

using velmaris::HeldField;

// A value read from the record's bytes at an offset, as a reader of the bytes
// sees it.
template <class T>
T read_bytes(const HeldField& held, std::size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&held) + offset, sizeof value);
  return value;
}

TEST(HeldField, FlagAndFieldLieWhereTheToolkitReadsThem) {
  Rng rng(41);
  HeldField held(random_field(rng, 7, 5, earth_like()));
  EXPECT_FALSE(read_bytes<bool>(held, 0));
  held.held_flag = true;
  EXPECT_TRUE(read_bytes<bool>(held, 0));
  // The field's members in their declared order: C and S (element pointer,
  // rows, columns), then degree and order.
  EXPECT_EQ(read_bytes<const double*>(held, 8), held.field.C.data());
  EXPECT_EQ(read_bytes<std::int64_t>(held, 16), held.field.C.rows());
  EXPECT_EQ(read_bytes<std::int64_t>(held, 24), held.field.C.cols());
  EXPECT_EQ(read_bytes<const double*>(held, 32), held.field.S.data());
  EXPECT_EQ(read_bytes<std::int32_t>(held, 56), 7);
  EXPECT_EQ(read_bytes<std::int32_t>(held, 60), 5);
}

TEST(HeldField, CopiesAndMovesCarryTheFlagWithTheField) {
  Rng rng(42);
  for (const bool flag : {false, true}) {
    HeldField source(random_field(rng, 6, 4, earth_like()));
    source.held_flag = flag;

    const HeldField copy(source);
    EXPECT_EQ(copy.held_flag, flag);
    EXPECT_EQ(copy.field.C, source.field.C);
    EXPECT_NE(copy.field.C.data(), source.field.C.data());

    HeldField assigned(random_field(rng, 3, 1, earth_like()));
    assigned = source;
    EXPECT_EQ(assigned.held_flag, flag);
    EXPECT_EQ(assigned.field.S, source.field.S);

    const double* storage = source.field.C.data();
    const HeldField moved(std::move(source));
    EXPECT_EQ(moved.held_flag, flag);
    EXPECT_EQ(moved.field.C.data(), storage);
    EXPECT_EQ(source.field.C.size(), 0);
  }
}

}  // namespace
}  // namespace velmaris_test
