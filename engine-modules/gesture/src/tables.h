// The class records and function tables that the module's descriptors publish.
#pragma once

#include "context.h"

namespace gesture {

extern const QeClassRecord kSettingsClass;
extern const QeGestureSettingsFunctions kSettingsFunctions;
struct EnumNames;  // names.h
extern const EnumNames kEnumNames;

// Types whose parts are not built yet: they register, but cannot be created.
extern const QeClassRecord kPendingClass;
struct PendingTable {
  const void* reserved[1];
};
extern const PendingTable kPendingFunctions;

// The 48 descriptors in ascending id order.
constexpr int kDescriptorCount = 48;
extern const QeTypeDescriptor kDescriptors[kDescriptorCount];
enum DescriptorIndex : int {
  kSettingsIndex = 4,
};
constexpr const QeTypeDescriptor* descriptorAt(int index) { return &kDescriptors[index]; }

}  // namespace gesture
