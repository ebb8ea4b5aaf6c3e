// Pointer and button types as set bits: undefined values, DoubleTouch and values out of range hold no bit.
#include <gtest/gtest.h>

#include "atk/core/pointer_types.h"

namespace {

using namespace atk::core;

TEST(PointerTypesTest, Bits) {
  struct PointerCase {
    int set;
    int type;
    int bit;
    bool held;
  } pointers[] = {
      {7, 4, 0, false},  // DoubleTouch is in no set
      {4, 3, 4, true},   // Touch
      {1, 1, 1, true},   {2, 1, 1, false}, {7, 0, 0, false}, {7, 5, 0, false}, {7, -1, 0, false},
  };
  for (const PointerCase& c : pointers) {
    EXPECT_EQ(convertPointerType(PointerType(c.type)), c.bit) << c.type;
    EXPECT_EQ(hasPointerType(PointerTypeSet{c.set}, PointerType(c.type)), c.held) << c.set << " " << c.type;
  }
  struct ButtonCase {
    int set;
    int type;
    int bit;
    bool held;
  } buttons[] = {
      {7, 0, 0, false}, {7, 4, 0, false}, {7, 99, 0, false}, {1, 1, 1, true}, {4, 3, 4, true}, {3, 3, 4, false},
  };
  for (const ButtonCase& c : buttons) {
    EXPECT_EQ(convertButtonType(ButtonType(c.type)), c.bit) << c.type;
    EXPECT_EQ(hasButtonType(ButtonTypeSet{c.set}, ButtonType(c.type)), c.held) << c.set << " " << c.type;
  }
  EXPECT_EQ(kPointerTypeNames[4], "DoubleTouch");
  EXPECT_EQ(kButtonTypeSetNames[3], "Tertiary button");
}

}  // namespace
