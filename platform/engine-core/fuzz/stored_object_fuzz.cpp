// The stored-object container: a note type with a version-dependent field, padding and an embedded
// child. What loads stores again, and the stored form loads back to the same bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_engine.h"

namespace {

constexpr int32_t kNoteType = 9101;

struct Note {
  QeObjectHeader header;
  int32_t number;
  uint8_t flag;
  float values[2];
  void* child;  // held
};
Note* noteOf(void* object) { return static_cast<Note*>(object); }

int32_t construct(QeModuleContext*, void* object) {
  std::memset(static_cast<char*>(object) + sizeof(QeObjectHeader), 0, sizeof(Note) - sizeof(QeObjectHeader));
  noteOf(object)->flag = 7;
  return 1;
}
void destroy(QeModuleContext* c, void* object) {
  if (noteOf(object)->child) qeServices(c)->holds->releaseObject(c, noteOf(object)->child);
}
int32_t store(QeModuleContext* c, void* object, void* stream) {
  Note* n = noteOf(object);
  const QeObjectStreamMethods* m = qeObjectStreamMethods(stream);
  return qeStreamWrite(c, stream, &n->number, 4, 1) && qeStreamWrite(c, stream, &n->flag, 1, 1) &&
         m->transferPadding(c, stream) && qeStreamWrite(c, stream, n->values, 4, 2) &&
         m->storeObject(c, stream, n->child);
}
int32_t load(QeModuleContext* c, void* object, void* stream, int32_t version) {
  Note* n = noteOf(object);
  const QeObjectStreamMethods* m = qeObjectStreamMethods(stream);
  if (!qeStreamRead(c, stream, &n->number, 4, 1)) return 0;
  if (version >= 2 && !qeStreamRead(c, stream, &n->flag, 1, 1)) return 0;
  if (!m->transferPadding(c, stream) || !qeStreamRead(c, stream, n->values, 4, 2)) return 0;
  int32_t ok = 0;
  n->child = m->loadObject(c, stream, &ok);
  return ok;
}
int32_t version(QeModuleContext*) { return 2; }
const QeStoredObjectImpl kStored = {load, version, store};
const void* noteInterface(QeModuleContext*, int32_t id) { return id == QE_IStoredObject ? &kStored : nullptr; }
uint32_t noteSize() { return sizeof(Note); }

extern const QeTypeDescriptor kNoteDescriptor;
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kNoteDescriptor};
const QeClassRecord kClass = {noteSize, &kMethods, &kConstructors, noteInterface, nullptr, nullptr};
const QeTypeDescriptor kNoteDescriptor = {QE_KIND_TYPE, 0, kNoteType, QE_UserObjectBase, -1, &kClass,
                                          nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

std::string stored(QeModuleContext* c, void* object) {
  uint32_t size = 0;
  unsigned char* bytes = qeServices(c)->stored->storeToMemory(c, object, &size);
  FUZZ_CHECK(bytes != nullptr);
  std::string out(reinterpret_cast<char*>(bytes), size);
  qeServices(c)->memory->freeMemory(c, bytes);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::probeType() = &kNoteDescriptor;
  fuzz::Engine& e = fuzz::engine();
  QeModuleContext* c = e.context;
  void* object = e.services->stored->loadFromMemory(c, data, static_cast<uint32_t>(size > UINT32_MAX ? 0 : size));
  if (!object) {
    FUZZ_CHECK(qeGetError(e.engine) != 0);
    return 0;
  }
  const std::string first = stored(c, object);
  void* again = e.services->stored->loadFromMemory(c, first.data(), static_cast<uint32_t>(first.size()));
  FUZZ_CHECK(again != nullptr);
  FUZZ_CHECK(stored(c, again) == first);
  e.services->holds->releaseObject(c, again);
  e.services->holds->releaseObject(c, object);
  return 0;
}
