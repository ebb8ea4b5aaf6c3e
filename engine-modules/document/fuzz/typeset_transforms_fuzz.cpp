// Hostile stored transform records: any XML is parsed into a tree, every "transforms" element's children
// are read as transform records and written back; nothing crashes or leaks.
#include <cstdint>
#include <cstdlib>

#include "qe/document.h"
#include "qe/dom.h"
#include "probe.h"

namespace {

using docfuzz::context;

struct Visit {
  const QeTypesetTransformFunctions* t;
  const QeInkIntervalsOperations* ops;
  void* tree;
};

int32_t readAndWrite(QeModuleContext* c, QeDomNode* node, void* user) {
  auto* v = static_cast<Visit*>(user);
  QeTypesetTransformRecords records{};
  if (v->t->readTransformElements(c, nullptr, node, &records)) v->t->writeTransformElements(c, v->tree, node, &records);
  for (uint32_t k = 0; k < records.count; ++k) v->ops->freeIntervalArray(c, &records.records[k].ranges);
  qeServices(c)->memory->freeMemory(c, records.records);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QeModuleContext* c = context();
  const QeTypeDescriptor* d = qeServices(c)->types->lookupType(c, QE_ITypesetTransform);
  Visit v{d ? static_cast<const QeTypesetTransformFunctions*>(d->apiTable) : nullptr,
          static_cast<const QeInkIntervalsOperations*>(qeServices(c)->types->getFunctionTable(c, QE_InkIntervals)),
          nullptr};
  if (!v.t || !v.ops) std::abort();
  const QeDomTreeParameters plain{0, 0};
  v.tree = qeServices(c)->types->createObjectWithParams(c, QE_DomTree, &plain, sizeof plain);
  if (!v.tree) return 0;
  v.tree = qeServices(c)->holds->holdNewObject(c, v.tree);
  if (qeServices(c)->dom->parseXml(c, v.tree, reinterpret_cast<const char*>(data), static_cast<uint32_t>(size)))
    qeServices(c)->dom->forEachMatch(c, v.tree, nullptr, readAndWrite, &v, "//transforms");
  qeServices(c)->holds->releaseObject(c, v.tree);
  return 0;
}
