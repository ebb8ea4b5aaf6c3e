#include "velinor/engine/context.h"
#include "velinor/engine/error.h"
#include "velinor/engine/managed_object.h"

namespace velinor::engine {

namespace {

int objectProperty(_qeReference* reference, int32_t key) {
  int32_t value = 0;
  if (!qeGetProperty(Context::raw_engine(), reference, key, &value, sizeof value)) throw_last_error();
  return value;
}

unsigned int userObjectProperty(int32_t key) {
  uint32_t value = 0;
  if (!qeGetTypeProperty(Context::raw_engine(), QE_UserObjectBase, key, &value, sizeof value)) throw_last_error();
  return value;
}

}  // namespace

int EngineObject::getUserReferenceCount() const {
  return objectProperty(reference(), QE_PROPERTY_USER_REFERENCE_COUNT);
}

int EngineObject::getAttachReferenceCount() const {
  return objectProperty(reference(), QE_PROPERTY_ATTACH_REFERENCE_COUNT);
}

int EngineObject::getMemoryUsage() const { return objectProperty(reference(), QE_PROPERTY_MEMORY_USAGE); }

unsigned int EngineObject::getUserObjLimit() { return userObjectProperty(QE_USER_OBJECT_PROPERTY_LIMIT); }

void EngineObject::setUserObjLimit(unsigned int limit) {
  const uint32_t value = limit;
  if (!qeSetTypeProperty(Context::raw_engine(), QE_UserObjectBase, QE_USER_OBJECT_PROPERTY_LIMIT, &value,
                         sizeof value))
    throw_last_error();
}

unsigned int EngineObject::getUserObjCount() { return userObjectProperty(QE_USER_OBJECT_PROPERTY_COUNT); }

}  // namespace velinor::engine
