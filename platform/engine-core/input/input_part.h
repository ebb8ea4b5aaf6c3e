// The input part of the core: recognition inputs and the generic interfaces that module types implement.
#pragma once

#include "kernel/builtin/builtin.h"
#include "qe/input.h"

namespace qecore {

extern const DescriptorList kInputDescriptors;

extern const QeTypeDescriptor kInputCharacterDescriptor;
extern const QeTypeDescriptor kInputStringDescriptor;
extern const QeTypeDescriptor kFloatStructuredInputDescriptor;
extern const QeTypeDescriptor kInputCharacterInterfaceDescriptor;
extern const QeTypeDescriptor kInputStringInterfaceDescriptor;
extern const QeTypeDescriptor kInputInterfaceDescriptor;
extern const QeTypeDescriptor kStructuredInputInterfaceDescriptor;
extern const QeTypeDescriptor kFloatStructuredInputInterfaceDescriptor;
extern const QeTypeDescriptor kAttachTargetInterfaceDescriptor;
extern const QeTypeDescriptor kCompilableInterfaceDescriptor;
extern const QeTypeDescriptor kInputConsumerInterfaceDescriptor;
extern const QeTypeDescriptor kRunnableInterfaceDescriptor;

}  // namespace qecore
