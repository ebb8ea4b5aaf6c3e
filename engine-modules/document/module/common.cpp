// Shared helpers and the class record of the types that are not built yet.
#include "module/tables.h"
#include "qe/dom.h"

namespace doc {

const void* implementation(Context* context, const void* object, int32_t interfaceId) {
  const QeMemoryServices* memory = services(context)->memory;
  const int32_t saved = memory->exchangeError(context, 0);
  const void* table = object ? services(context)->objects->queryInterface(context, object, interfaceId) : nullptr;
  memory->exchangeError(context, saved);
  return table;
}

bool constructBase(Context* context, void* object, int32_t parentId) {
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, parentId);
  return constructors && constructors->construct && constructors->construct(context, object);
}

void destroyBase(Context* context, void* object, int32_t parentId) {
  const auto* methods =
      static_cast<const QeMethodTableHeader*>(services(context)->types->getMethodTable(context, parentId));
  if (methods && methods->destroy) methods->destroy(context, object);
}

namespace {

// Types not built yet: registered, not yet constructible.
uint32_t pendingSize() { return sizeof(QeObjectHeader); }
void pendingDestroy(Context*, void*) {}
const QeMethodTableHeader kPendingMethods = {pendingDestroy, nullptr};

}  // namespace

const QeClassRecord kPendingClass = {pendingSize, &kPendingMethods, nullptr, nullptr, nullptr, nullptr};

namespace {
// The DOM reads word 2 (the namespace) of every schema type: a schema not built yet names none.
const QeDomSchemaMethods kPendingSchemaMethods = {{pendingDestroy, nullptr}, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr,                  nullptr, nullptr, nullptr};
}  // namespace
const QeClassRecord kPendingSchemaClass = {pendingSize, &kPendingSchemaMethods, nullptr, nullptr, nullptr, nullptr};
const PendingTable kPendingFunctions = {};

}  // namespace doc
