#include "atk/core/pointer_types.h"

namespace atk::core {

int convertPointerType(const PointerType& type) {
  switch (type) {
    case PointerType::Mouse: return 1;
    case PointerType::Pen: return 2;
    case PointerType::Touch: return 4;
    default: return 0;
  }
}

bool hasPointerType(const PointerTypeSet& set, const PointerType& type) {
  return (set.bits & convertPointerType(type)) != 0;
}

int convertButtonType(const ButtonType& type) {
  switch (type) {
    case ButtonType::Primary: return 1;
    case ButtonType::Secondary: return 2;
    case ButtonType::Tertiary: return 4;
    default: return 0;
  }
}

bool hasButtonType(const ButtonTypeSet& set, const ButtonType& type) {
  return (set.bits & convertButtonType(type)) != 0;
}

}  // namespace atk::core
