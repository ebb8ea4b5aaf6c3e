// Hostile stored page trees: any XML is parsed into a page tree and bound, which upgrades older formats
// in place; the binding answers without crashing or leaking.
#include <cstdint>
#include <cstdlib>

#include "page/page.h"
#include "qe/dom.h"

namespace {

QeModuleContext* gContext = nullptr;
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "PageFuzzProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,        registerProbe,     {0, 0}};

QeModuleContext* context() {
  static _qeReference* engine = [] {
    QeEngineParameters parameters{DOCUMENT_MODULE_DIR, nullptr, 0, 0};
    _qeReference* created = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!created || !qeRegisterModule(created, &kProbe, nullptr, nullptr)) std::abort();
    return created;
  }();
  (void)engine;
  return gContext;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QeModuleContext* c = context();
  const auto* schema =
      static_cast<const doc::page::PageSchemaFunctions*>(qeServices(c)->types->getFunctionTable(c, QE_PageSchema));
  if (!schema) std::abort();
  void* tree = schema->createPageTree(c, 0);
  if (!tree) return 0;
  if (qeServices(c)->dom->parseXml(c, tree, reinterpret_cast<const char*>(data), static_cast<uint32_t>(size)))
    (void)schema->bindPage(c, nullptr, tree, nullptr, nullptr, "fuzzpage");
  qeServices(c)->holds->releaseObject(c, tree);
  return 0;
}
