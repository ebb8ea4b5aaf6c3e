// The core's own types, registered with every engine as the module "Engine".
#pragma once

#include "../core.h"

namespace qecore {

// The descriptors that one part of the core registers.
struct DescriptorList {
  const QeTypeDescriptor* const* descriptors;
  size_t count;
};
extern const DescriptorList kKernelDescriptors;
extern const DescriptorList kTextDescriptors;
extern const DescriptorList kJsonDescriptors;
extern const DescriptorList kHistoryDescriptors;
extern const DescriptorList kDomDescriptors;
extern const DescriptorList kInputDescriptors;
extern const DescriptorList kConfigDescriptors;
extern const DescriptorList kIoDescriptors;
extern const DescriptorList kNetworkDescriptors;

// Constructor and destroy of the base types: what every module type calls first (constructors) and last
// (destroy).
int32_t baseConstruct(QeModuleContext* context, void* object);
void baseDestroy(QeModuleContext* context, void* object);

extern const QeTypeDescriptor kEngineTypeDescriptor;
extern const QeTypeDescriptor kValueObjectBaseDescriptor;
extern const QeTypeDescriptor kUserObjectBaseDescriptor;
extern const QeTypeDescriptor kIteratorBaseDescriptor;
extern const QeTypeDescriptor kIteratorInterfaceDescriptor;
extern const QeTypeDescriptor kPrintableInterfaceDescriptor;
extern const QeTypeDescriptor kUserObjectDescriptor;
extern const QeTypeDescriptor kUserObjectPrivDescriptor;
extern const QeTypeDescriptor kUserObjectHostDescriptor;
extern const QeTypeDescriptor kCharsetDescriptor;
extern const QeTypeDescriptor kPrintFormatterDescriptor;
extern const QeTypeDescriptor kStringPrintFormatterDescriptor;
extern const QeTypeDescriptor kPrintFormatterInterfaceDescriptor;
extern const QeTypeDescriptor kStringPrintFormatterInterfaceDescriptor;

// The charset object's name, for the core's own conversions.
const char* charsetName(const void* charset);

}  // namespace qecore
