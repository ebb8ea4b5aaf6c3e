// Page change sets: entries of {version, producer words, two DOM changes, one ink change}, kept in the
// order they were added, applied by the set's target.
#include <cstring>

#include "content/change_set.h"
#include "interfaces/entry.h"
#include "module/tables.h"

namespace doc::changeset {
namespace {

ChangeSet* self(void* object) { return static_cast<ChangeSet*>(object); }

void releaseChanges(Context* c, Entry& e) {
  drop(c, e.domChange1);
  drop(c, e.domChange2);
  drop(c, e.inkChange);
  e.domChange1 = e.domChange2 = e.inkChange = nullptr;
}

void destroy(Context* c, void* object) {
  ChangeSet* s = self(object);
  if (s->flags & kOwnsChanges)
    for (uint32_t k = 0; k < s->count; ++k) releaseChanges(c, s->entries[k]);
  release(c, s->entries);
  drop(c, s->source);
  drop(c, s->target);
  release(c, s->label);
  s->entries = nullptr;
  s->count = s->capacity = 0;
  s->source = s->target = nullptr;
  s->label = nullptr;
  destroyBase(c, object, QE_UserObjectBase);
}

void clearFields(ChangeSet* s) {
  std::memset(reinterpret_cast<unsigned char*>(s) + sizeof(QeObjectHeader), 0, sizeof(ChangeSet) - sizeof(QeObjectHeader));
}

int32_t constructWithParams(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != 0 && byteSize != static_cast<int32_t>(sizeof(QePageChangeSetParameters))) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (byteSize != 0 && !parameters) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  ChangeSet* s = self(object);
  clearFields(s);
  if (byteSize == 0) return 1;
  const auto* block = static_cast<const QePageChangeSetParameters*>(parameters);
  if (block->source && !hold(c, block->source)) {
    destroyBase(c, object, QE_UserObjectBase);
    return 0;
  }
  s->source = block->source;
  s->flags = block->flags;
  return 1;
}

// A copy never owns the change objects: they stay with the set it was copied from.
int32_t copyConstruct(Context* c, void* object, const void* from) {
  const ChangeSet* source = static_cast<const ChangeSet*>(from);
  ChangeSet* s = self(object);
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  clearFields(s);
  bool ok = !source->source || hold(c, source->source);
  if (ok) s->source = source->source;
  s->flags = source->flags & ~kOwnsChanges;
  s->stamp = source->stamp;
  if (ok && source->label) ok = (s->label = duplicateText(c, source->label)) != nullptr;
  if (ok && source->count) {
    s->entries = static_cast<Entry*>(services(c)->memory->allocateArray(c, sizeof(Entry), source->count));
    ok = s->entries != nullptr;
    if (ok) {
      std::memcpy(s->entries, source->entries, sizeof(Entry) * source->count);
      s->count = s->capacity = source->count;
    }
  }
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    destroy(c, object);
    services(c)->memory->exchangeError(c, code);
    return 0;
  }
  return 1;
}

int32_t apply(Context* c, void* object) {
  ChangeSet* s = self(object);
  if (s->flags & kProcessRequired) return QE_CHANGE_SET_PROCESS_REQUIRED;
  if (!s->target) return -1;
  // Word 14 is the change-set application of the content processor only: other tables are not read.
  if (!isA(c, s->target, QE_ContentProcessor)) {
    report(c, QE_INVALID_OPERATION);
    return -1;
  }
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(s->target)->methods);
  auto applyChangeSet = reinterpret_cast<ApplyChangeSet>(const_cast<void*>(words[14]));
  if (!applyChangeSet) {
    report(c, QE_INVALID_OPERATION);
    return -1;
  }
  return applyChangeSet(c, s->target, object);
}

int32_t addEntry(Context* c, void* object, uint32_t low, uint32_t high, uint32_t a, uint32_t b, void* dom1, void* dom2,
                 void* ink) {
  ChangeSet* s = self(object);
  if (s->count == s->capacity) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    void* grown = services(c)->memory->reallocateArray(c, s->entries, sizeof(Entry), s->capacity + 1);
    services(c)->memory->exchangeError(c, code);
    if (!grown) return 0;
    s->entries = static_cast<Entry*>(grown);
    ++s->capacity;
  }
  Entry& e = s->entries[s->count++];
  std::memset(&e, 0, sizeof e);
  e.version = static_cast<uint64_t>(high) << 32 | low;
  e.a = a;
  e.b = b;
  e.domChange1 = dom1;
  e.domChange2 = dom2;
  e.inkChange = ink;
  return 1;
}

int32_t discardUpTo(Context* c, void* object, uint32_t low, uint32_t high) {
  ChangeSet* s = self(object);
  const uint64_t limit = static_cast<uint64_t>(high) << 32 | low;
  uint32_t removed = 0;
  if (limit == UINT64_MAX) {
    removed = s->count;
  } else {
    while (removed < s->count && s->entries[removed].version < limit) ++removed;
  }
  if (s->flags & kOwnsChanges)
    for (uint32_t k = 0; k < removed; ++k) releaseChanges(c, s->entries[k]);
  if (removed)
    std::memmove(s->entries, s->entries + removed, sizeof(Entry) * (s->count - removed));
  s->count -= removed;
  return 1;
}

int32_t setTarget(Context* c, void* object, void* target) {
  ChangeSet* s = self(object);
  if (target && !hold(c, target)) return 0;
  drop(c, s->target);
  s->target = target;
  return target ? 1 : 0;
}

uint32_t instanceSize() { return sizeof(ChangeSet); }

const void* getInterface(Context*, int32_t id) {
  return id == QE_IPageChangeSet ? QE_INTERFACE_API_TABLE : nullptr;
}

const Methods kMethods = {{destroy, &kDescriptors[12]}, apply, addEntry, discardUpTo, setTarget};
const QeConstructorTable kConstructors = {nullptr, copyConstruct, constructWithParams, nullptr};

// ---- function interface

int32_t applyEntry(_qeReference* engine, _qeReference* reference) {
  Context* c = api::entryContext(engine);
  if (!c) return -1;
  void* object = reference ? services(c)->references->resolveReference(c, reference) : nullptr;
  if (!object) return -1;
  if (!services(c)->objects->isInstanceOf(c, object, QE_PageChangeSet)) {
    report(c, QE_INVALID_OPERATION);
    return -1;
  }
  return apply(c, object);
}

}  // namespace
}  // namespace doc::changeset

namespace doc {
const QeClassRecord kPageChangeSetClass = {changeset::instanceSize, &changeset::kMethods, &changeset::kConstructors,
                                           changeset::getInterface, nullptr, nullptr};
const QeIPageChangeSet kPageChangeSetApi = {changeset::applyEntry};
}  // namespace doc
