// The core's own types, registered through the same protocol as any module.
#include "builtin.h"

namespace qecore {

// Each part of the core adds its list of descriptors here, after the kernel's.
const DescriptorList* const kDescriptorLists[] = {
    &kKernelDescriptors,
    &kTextDescriptors,
    &kJsonDescriptors,
    &kHistoryDescriptors,
    &kDomDescriptors,
    &kInputDescriptors,
    &kConfigDescriptors,
    &kIoDescriptors,
    &kNetworkDescriptors,
};

namespace {

const QeTypeDescriptor* const kDescriptors[] = {
    &kEngineTypeDescriptor,
    &kValueObjectBaseDescriptor,
    &kUserObjectBaseDescriptor,
    &kIteratorBaseDescriptor,
    &kIteratorInterfaceDescriptor,
    &kPrintableInterfaceDescriptor,
    &kCharsetDescriptor,
    &kUserObjectDescriptor,
    &kUserObjectPrivDescriptor,
    &kUserObjectHostDescriptor,
    &kPrintFormatterDescriptor,
    &kStringPrintFormatterDescriptor,
    &kPrintFormatterInterfaceDescriptor,
    &kStringPrintFormatterInterfaceDescriptor,
};

}  // namespace

const DescriptorList kKernelDescriptors = {kDescriptors, sizeof kDescriptors / sizeof kDescriptors[0]};

namespace {

int32_t enumerate(QeModuleContext* context, QeDescriptorCallback callback, void* user) {
  int32_t result = 1;
  for (const DescriptorList* list : kDescriptorLists)
    for (size_t i = 0; i < list->count; ++i)
      if (!(result = callback(context, list->descriptors[i], user))) return 0;
  return result;
}

int32_t registerEngineTypes(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter,
                            void* user) {
  QeModuleContext* context = core->getContext(engine, 0);
  if (!context) return 0;
  const QeTypeServices* types = qeServices(context)->types;
  for (const DescriptorList* list : kDescriptorLists)
    for (size_t i = 0; i < list->count; ++i) {
      const QeTypeDescriptor* descriptor = list->descriptors[i];
      const QeTypeDescriptor* chosen = filter ? filter(context, descriptor, 0, user) : descriptor;
      if (chosen && !types->registerType(context, chosen)) return 0;
    }
  return 1;
}

}  // namespace

const QeModuleDescriptor kEngineModule = {
    QE_MODULE_MAGIC, "Engine", QE_MODULE_VERSION, QE_MODULE_VERSION, enumerate, nullptr, registerEngineTypes, {0, 0}};

}  // namespace qecore
