// The recognizer settings object (3304) as the module's parts reach it.
#pragma once

#include "context.h"

namespace gesture {

inline const QeGestureSettingsFunctions* settingsFunctions(Context* context) {
  return static_cast<const QeGestureSettingsFunctions*>(functionTable(context, QE_GestureType3304));
}

}  // namespace gesture
