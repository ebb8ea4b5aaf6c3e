// Pointer and button types as bits of a set, and the names the kit shows for them.
#pragma once

#include <string>
#include <vector>

#include "atk/core/geometry.h"

namespace atk::core {

// Bits: Mouse 1, Pen 2, Touch 4.
struct PointerTypeSet {
  int bits = 0;
};
// Bits: Primary button 1, Secondary button 2, Tertiary button 4.
struct ButtonTypeSet {
  int bits = 0;
};

// By value (pointer and button types) or by bit order after "None" (sets).
static const std::vector<std::string> kPointerTypeNames = {"Undefined", "Mouse", "Pen", "Touch", "DoubleTouch"};
static const std::vector<std::string> kButtonTypeNames = {"Undefined", "Primary button", "Secondary button",
                                                          "Tertiary button"};
static const std::vector<std::string> kPointerTypeSetNames = {"None", "Mouse", "Pen", "Touch"};
static const std::vector<std::string> kButtonTypeSetNames = {"None", "Primary button", "Secondary button",
                                                             "Tertiary button"};

// The type's bit; 0 for Undefined, DoubleTouch and values out of range, which no set holds.
int convertPointerType(const PointerType& type);
bool hasPointerType(const PointerTypeSet& set, const PointerType& type);
int convertButtonType(const ButtonType& type);
bool hasButtonType(const ButtonTypeSet& set, const ButtonType& type);

}  // namespace atk::core
