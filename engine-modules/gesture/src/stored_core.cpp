// Interface 17 as the core calls it: the core's object stream seen as the module's element stream.
#include "stored.h"

namespace gesture {
namespace {

int32_t write(Context* c, void* s, const void* elements, uint32_t size, uint32_t count) {
  return qeStreamWrite(c, s, elements, size, count);
}
int32_t read(Context* c, void* s, void* elements, uint32_t size, uint32_t count) {
  return qeStreamRead(c, s, elements, size, count);
}
uint64_t remaining(Context* c, void* s) { return qeObjectStreamMethods(s)->remaining(c, s); }
int32_t writeObject(Context* c, void* s, void* object) { return qeObjectStreamMethods(s)->storeObject(c, s, object); }
void* readObject(Context* c, void* s, int32_t* ok) { return qeObjectStreamMethods(s)->loadObject(c, s, ok); }

ElementStream adapt(void* stream) { return {stream, write, read, remaining, writeObject, readObject}; }

template <const StoredObject* Form>
int32_t load(Context* context, void* object, void* stream, int32_t version) {
  if (!stream) return 0;
  const ElementStream in = adapt(stream);
  return Form->read(context, object, &in, version);
}
template <const StoredObject* Form>
int32_t storageVersion(Context* context) {
  return Form->version(context);
}
template <const StoredObject* Form>
int32_t store(Context* context, void* object, void* stream) {
  if (!stream) return 0;
  const ElementStream out = adapt(stream);
  return Form->write(context, object, &out);
}

}  // namespace

const QeStoredObjectImpl kSettingsStoredObject = {load<&kSettingsStored>, storageVersion<&kSettingsStored>,
                                                  store<&kSettingsStored>};
const QeStoredObjectImpl kKnowledgeStoredObject = {load<&kKnowledgeStored>, storageVersion<&kKnowledgeStored>,
                                                   store<&kKnowledgeStored>};

}  // namespace gesture
