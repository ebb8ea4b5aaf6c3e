// Hostile stored page trees: any XML is parsed into a page tree and bound, which upgrades older formats
// in place; the binding answers without crashing or leaking.
#include <cstdint>
#include <cstdlib>

#include "page/page.h"
#include "qe/dom.h"
#include "probe.h"

using docfuzz::context;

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
