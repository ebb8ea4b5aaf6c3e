// The ink mapping as an engine type (3193): no methods of its own, its operations are the type's API table.
#include <new>

#include "pipeline.h"

namespace preprocessing {
namespace {

MappingObject* self(void* object) { return static_cast<MappingObject*>(object); }

uint32_t instanceSize() { return sizeof(MappingObject); }

int32_t construct(Context* c, void* object) {
  const QeConstructorTable* base = qeServices(c)->types->getConstructorTable(c, QE_UserObjectBase);
  if (!base || !base->construct || !base->construct(c, object)) return 0;
  new (&self(object)->m) Mapping();
  return 1;
}

void destroy(Context* c, void* object) {
  freeMapping(c, self(object)->m);
  const auto* base = static_cast<const QeMethodTableHeader*>(qeServices(c)->types->getMethodTable(c, QE_UserObjectBase));
  if (base && base->destroy) base->destroy(c, object);
}

int32_t clearEntry(Context*, void* object) {
  if (object) clearMapping(self(object)->m);
  return 1;
}
int32_t resetEntry(Context* c, void* object, const InkStrokes* ink) {
  return object && ink ? resetMapping(c, self(object)->m, *ink) : 0;
}
int32_t checkEntry(Context* c, void* object) { return object ? checkMapping(c, self(object)->m) : 0; }
int32_t resampleEntry(Context* c, void* object, Array<MappingEntry>* entries) {
  return object && entries ? resampleMapping(c, self(object)->m, *entries) : 1;
}
int32_t reorderEntry(Context* c, void* object, const Array<int32_t>* order) {
  return object && order ? reorderStrokes(c, self(object)->m, *order) : 1;
}
int32_t intervalsEntry(Context* c, void* object, uint32_t first, uint32_t last, Array<InkSegment>* out) {
  return object && out ? toInkIntervals(c, self(object)->m, first, last, *out) : 0;
}

const QeMethodTableHeader kMethods = {destroy, nullptr};
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};

}  // namespace

const QeClassRecord kMappingClass = {instanceSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};
const InkMappingFunctions kMappingFunctions = {clearEntry,   resetEntry,   checkEntry,
                                               resampleEntry, reorderEntry, intervalsEntry};

}  // namespace preprocessing
