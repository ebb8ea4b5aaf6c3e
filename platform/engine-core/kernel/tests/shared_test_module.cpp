// The test module as a module library, found on a search path like any engine module.
#include "test_module.h"

extern "C" __attribute__((visibility("default"))) const QeModuleDescriptor VelinorMath = testmodule::descriptor;

// A second module of the same library that needs a module called "Nowhere": left out unless that is there.
namespace {

const int32_t kLonelyApi = 1;
const QeTypeDescriptor kLonelyInterface = {QE_KIND_PUBLIC_INTERFACE, 0, 9501, -1, -1, nullptr, &kLonelyApi,
                                           nullptr, nullptr, QE_TYPE_FORMAT, 0};
int32_t lonelyEnumerate(QeModuleContext* context, QeDescriptorCallback callback, void* user) {
  return callback(context, &kLonelyInterface, user);
}
int32_t lonelyRegister(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  QeModuleContext* context = core->getContext(engine, 0);
  return context && qeServices(context)->types->registerType(context, &kLonelyInterface);
}
const QeModuleDependency kNowhere = {"Nowhere", 0, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QeModuleDescriptor VelinorPrediction = {
    QE_MODULE_MAGIC, "Lonely", QE_MODULE_VERSION, QE_MODULE_VERSION, lonelyEnumerate, &kNowhere, lonelyRegister, {0, 0}};
