// Shared helpers: base construction through the core, text comparison, and the class record of the
// types that are not built yet.
#include "tables.h"

#include "qe/text.h"

namespace gesture {

bool constructBase(Context* context, void* object, int32_t parentId) {
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, parentId);
  return constructors && constructors->construct && constructors->construct(context, object);
}

bool copyBase(Context* context, void* object, const void* source, int32_t parentId) {
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, parentId);
  return constructors && constructors->copyConstruct && constructors->copyConstruct(context, object, source);
}

void destroyBase(Context* context, void* object, int32_t parentId) {
  const auto* methods =
      static_cast<const QeMethodTableHeader*>(services(context)->types->getMethodTable(context, parentId));
  if (methods && methods->destroy) methods->destroy(context, object);
}

bool sameText(Context* context, const char* a, const char* b) {
  return a && b && services(context)->text->compare(context, a, b) == 0;
}

namespace {

// ---- types not built yet: registered, not yet constructible

uint32_t pendingSize() { return sizeof(QeObjectHeader); }
void pendingDestroy(Context*, void*) {}
const QeMethodTableHeader kPendingMethods = {pendingDestroy, nullptr};

}  // namespace

const QeClassRecord kPendingClass = {pendingSize, &kPendingMethods, nullptr, nullptr, nullptr, nullptr};
const PendingTable kPendingFunctions = {};

}  // namespace gesture
