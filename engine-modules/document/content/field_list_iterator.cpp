// Content field iterators over a list of field elements (QE_ContentFieldIterator): what the sanitizer hands
// back of the fields it reset. The iterator holds the fields' node handles, so the list stays valid
// whatever the tree does afterwards.
#include "interfaces/entry.h"
#include "module/tables.h"

namespace doc::content {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

struct FieldListIterator {
  QeObjectHeader header;
  void* tree;       // held
  void** fields;    // node handles, held
  uint32_t count;
  uint32_t at;
};
FieldListIterator* self(void* object) { return static_cast<FieldListIterator*>(object); }
uint32_t instanceSize() { return sizeof(FieldListIterator); }

void releaseAll(Context* c, FieldListIterator* it) {
  for (uint32_t k = 0; it->fields && k < it->count; ++k) drop(c, it->fields[k]);
  release(c, it->fields);
  drop(c, it->tree);
  it->fields = nullptr;
  it->tree = nullptr;
  it->count = it->at = 0;
}
void destroy(Context* c, void* object) {
  releaseAll(c, self(object));
  destroyBase(c, object, QE_IteratorBase);
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeContentFieldListParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeContentFieldListParameters*>(parameters);
  if (!block->tree) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(c, object, QE_IteratorBase)) return 0;
  FieldListIterator* it = self(object);
  it->tree = hold(c, block->tree);
  it->fields = nullptr;
  it->count = it->at = 0;
  const uint32_t count = block->list ? block->list->count : 0;
  bool ok = it->tree != nullptr;
  if (ok && count) {
    it->fields = static_cast<void**>(services(c)->memory->allocateArray(c, count, sizeof(void*)));
    ok = it->fields != nullptr;
  }
  for (uint32_t k = 0; ok && k < count; ++k) {
    void* handle = dom(c)->nodeObject(c, block->tree, block->list->fields[k]);
    ok = handle != nullptr;
    if (ok) it->fields[it->count++] = handle;
  }
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    releaseAll(c, it);
    destroyBase(c, object, QE_IteratorBase);
    services(c)->memory->exchangeError(c, code ? code : QE_OUT_OF_MEMORY);
    return 0;
  }
  return 1;
}

int32_t isAtEnd(Context*, void* object) { return self(object)->at >= self(object)->count ? 1 : 0; }
int32_t next(Context* c, void* object) {
  FieldListIterator* it = self(object);
  if (it->at >= it->count) return report(c, QE_NO_SUCH_ELEMENT), 0;
  ++it->at;
  return 1;
}
int32_t equals(Context*, void* object, void* other) {
  const FieldListIterator* a = self(object);
  const FieldListIterator* b = self(other);
  return a->at < a->count && b->at < b->count && a->fields[a->at] == b->fields[b->at] ? 1 : 0;
}
void* getField(Context* c, void* object) {
  FieldListIterator* it = self(object);
  if (it->at >= it->count) return report(c, QE_NO_SUCH_ELEMENT), nullptr;
  return hold(c, it->fields[it->at]);
}

const QeContentFieldIteratorImpl kImpl = {isAtEnd, next, equals, getField};
const QeIteratorImpl kIterator = {isAtEnd, next, equals};
const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_IContentFieldIterator: return &kImpl;
    case QE_IIterator: return &kIterator;
    default: return nullptr;
  }
}

struct Methods {
  QeMethodTableHeader header;
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*isAtEnd)(Context*, void*);
  int32_t (*next)(Context*, void*);
};
constexpr int kFieldIteratorDescriptor = 36;
const Methods kMethods = {{destroy, &kDescriptors[kFieldIteratorDescriptor]}, equals, isAtEnd, next};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace
}  // namespace doc::content

namespace doc {
const QeClassRecord kFieldListIteratorClass = {content::instanceSize, &content::kMethods.header,
                                               &content::kConstructors, content::getInterface, nullptr, nullptr};
}  // namespace doc
