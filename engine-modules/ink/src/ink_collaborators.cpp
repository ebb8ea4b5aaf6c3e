// The ink's own collaborators, as far as an ink needs them to be built and followed: the change log and
// the derived-property store (listeners that learn their ink when attached). Their recording and caching
// are not built yet.
#include "ink_object.h"
#include "tables.h"

namespace ink {
namespace {

// A listener that only follows its attachment to an ink.
constexpr ChangeListenerTable attachmentOnly(Notify attached, Notify detached) {
  ChangeListenerTable table{};
  table.attached = attached;
  table.detached = detached;
  return table;
}

// ---- derived-property store (3166)

DerivedProperties* storeOf(void* object) { return static_cast<DerivedProperties*>(object); }

void storeAttached(Context*, void* listener, void* ink) { storeOf(listener)->ink = ink; }
void storeDetached(Context*, void* listener, void*) { storeOf(listener)->ink = nullptr; }
const ChangeListenerTable kStoreListener = attachmentOnly(storeAttached, storeDetached);

void* storeGetInk(Context*, DerivedProperties* store) { return store->ink; }

// A client's registration (owned) brings its record, which the store frees with it.
void dropDefinition(Context* context, DerivedProperties::Definition& definition) {
  if (!definition.owned) return;
  drop(context, definition.provider);
  release(context, const_cast<DerivedPropertyRecord*>(definition.record));
}

// An id already registered takes the new record, provider and flag.
int32_t storeRegister(Context* context, DerivedProperties* store, const DerivedPropertyRecord* record, void* provider,
                      uint8_t owned) {
  for (uint32_t k = 0; k < store->definitionCount; ++k) {
    auto& definition = store->definitions[k];
    if (definition.record->propertyId != record->propertyId) continue;
    dropDefinition(context, definition);
    definition = {record, provider, owned};
    return 1;
  }
  if (!growArray(context, store->definitions, store->definitionCapacity, store->definitionCount + 1)) return 0;
  store->definitions[store->definitionCount++] = {record, provider, owned};
  return 1;
}

int32_t storeUnregister(Context* context, DerivedProperties* store, int32_t propertyId) {
  for (uint32_t k = 0; k < store->definitionCount; ++k) {
    if (store->definitions[k].record->propertyId != propertyId) continue;
    dropDefinition(context, store->definitions[k]);
    std::memmove(store->definitions + k, store->definitions + k + 1,
                 sizeof *store->definitions * (store->definitionCount - k - 1));
    --store->definitionCount;
    return 1;
  }
  services(context)->memory->reportError(context, QE_INVALID_ARGUMENT,
                                         "no derived property is registered at %d.", propertyId);
  return 0;
}

int32_t storeConstruct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  DerivedProperties* store = storeOf(object);
  store->ink = nullptr;
  store->definitions = nullptr;
  store->definitionCount = store->definitionCapacity = 0;
  if (storeRegister(context, store, &kInkLengthProperty, nullptr, 0) &&
      storeRegister(context, store, &kInkExtentProperty, nullptr, 0))
    return 1;
  release(context, store->definitions);
  destroyBase(context, object, QE_UserObjectBase);
  return 0;
}

void storeDestroy(Context* context, void* object) {
  DerivedProperties* store = storeOf(object);
  for (uint32_t k = 0; k < store->definitionCount; ++k) dropDefinition(context, store->definitions[k]);
  release(context, store->definitions);
  store->definitions = nullptr;
  destroyBase(context, object, QE_UserObjectBase);
}

// Built-in properties 0 (ink length) and 1 (extent).
int32_t lengthForSet(Context* context, void* set, const StrokeSetImpl* functions, void* value) {
  float* sum = static_cast<float*>(value);
  *sum = 0;
  const uint32_t n = functions->getCount(context, set);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t handedOver = 0;
    void* item = functions->getAt(context, set, i, &handedOver);
    if (!item) return 0;
    float length = 0;
    items(context)->getItemLength(context, item, &length);
    *sum += length;
    if (handedOver) services(context)->types->discardObject(context, item);
  }
  return 1;
}
int32_t lengthForStroke(Context* context, void* item, void* value) {
  items(context)->getItemLength(context, item, static_cast<float*>(value));
  return 1;
}

int32_t extentForSet(Context* context, void* set, const StrokeSetImpl* functions, void* value) {
  auto* box = static_cast<_qeExtent*>(value);
  *box = {kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};
  const uint32_t n = functions->getCount(context, set);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t handedOver = 0;
    void* item = functions->getAt(context, set, i, &handedOver);
    if (!item) return 0;
    _qeExtent e;
    items(context)->getItemExtent(context, item, &e);
    if (!(box->xMin < e.xMin)) box->xMin = e.xMin;
    if (!(box->yMin < e.yMin)) box->yMin = e.yMin;
    if (box->xMax < e.xMax) box->xMax = e.xMax;
    if (box->yMax < e.yMax) box->yMax = e.yMax;
    if (handedOver) services(context)->types->discardObject(context, item);
  }
  return 1;
}
int32_t extentForStroke(Context* context, void* item, void* value) {
  items(context)->getItemExtent(context, item, static_cast<_qeExtent*>(value));
  return 1;
}

const void* storeInterface(Context*, int32_t id) { return id == QE_ZOreChangeListener ? &kStoreListener : nullptr; }
uint32_t storeSize() { return sizeof(DerivedProperties); }
const QeConstructorTable kStoreConstructors = {storeConstruct, nullptr, nullptr, nullptr};
const DerivedPropertiesMethods kStoreMethods = {storeDestroy, descriptorAt(kDerivedPropertiesIndex), storeGetInk,
                                                storeRegister, storeUnregister};

}  // namespace

const DerivedPropertyRecord kInkLengthProperty = {0, 4, lengthForSet, lengthForStroke, {}};
const DerivedPropertyRecord kInkExtentProperty = {1, 16, extentForSet, extentForStroke, {}};

const QeClassRecord kDerivedPropertiesClass = {storeSize,      &kStoreMethods, &kStoreConstructors,
                                               storeInterface, nullptr,        nullptr};

}  // namespace ink
