// The public qe function interface.
#include <cstring>

#include "entry.h"
#include "io/io.h"

namespace qecore {
namespace {

bool checkSize(Engine& engine, const void* buffer, int32_t byteSize, int32_t expected, int32_t propertyId) {
  if (!buffer) {
    setError(&engine, QE_INVALID_USER_BUFFER, "null buffer for property 0x%08x", static_cast<unsigned>(propertyId));
    return false;
  }
  if (byteSize != expected) {
    setError(&engine, QE_INVALID_USER_BUFFER, "property 0x%08x takes %d bytes, not %d",
             static_cast<unsigned>(propertyId), expected, byteSize);
    return false;
  }
  return true;
}

// Objects that clients create count against the engine's limit of user-created objects.
bool admitForClient(Engine& engine, const TypeEntry* type) {
  const uint32_t limit = engine.userObjectLimit.load();
  if (!type || !isA(type, QE_UserObjectBase) || limit == 0 || engine.userObjectCount.load() < limit) return true;
  setError(&engine, QE_LIMIT_EXCEEDED, "no more than %u objects may be created", limit);
  return false;
}

ObjectRecord* countForClient(Engine& engine, ObjectRecord* object) {
  if (object && isA(object->type, QE_UserObjectBase)) {
    object->countsAsUserCreated = true;
    engine.userObjectCount.fetch_add(1);
  }
  return object;
}

ObjectRecord* createForClient(Engine& engine, int32_t typeId, Construction how, const void* parameters,
                              int32_t byteSize) {
  if (!admitForClient(engine, findType(engine, typeId))) return nullptr;
  return countForClient(engine, createObject(engine, typeId, how, parameters, byteSize, nullptr));
}

// Core properties of every counted object.
bool coreObjectProperty(Engine& engine, ObjectRecord* object, int32_t propertyId, void* buffer, int32_t byteSize,
                        bool& handled) {
  handled = (propertyId == QE_PROPERTY_USER_REFERENCE_COUNT || propertyId == QE_PROPERTY_ATTACH_REFERENCE_COUNT ||
             propertyId == QE_PROPERTY_MEMORY_USAGE) &&
            isA(object->type, QE_UserObjectBase);
  if (!handled) return false;
  if (!checkSize(engine, buffer, byteSize, sizeof(int32_t), propertyId)) return false;
  int32_t value = 0;
  switch (propertyId) {
    case QE_PROPERTY_USER_REFERENCE_COUNT: value = static_cast<int32_t>(object->references()); break;
    case QE_PROPERTY_ATTACH_REFERENCE_COUNT: value = static_cast<int32_t>(object->holds()); break;
    default: value = static_cast<int32_t>(sizeof(ObjectRecord) + object->instanceSize); break;
  }
  std::memcpy(buffer, &value, sizeof value);
  return true;
}

}  // namespace
}  // namespace qecore

using namespace qecore;

extern "C" {

_qeReference* qeCreateEngine(uint32_t apiVersion, const QeEngineParameters* parameters) {
  clearError(nullptr);
  if (apiVersion != QE_API_VERSION) {
    setError(nullptr, QE_INVALID_VERSION, "the engine implements API 0x%08x, not 0x%08x", QE_API_VERSION, apiVersion);
    return nullptr;
  }
  Engine* engine = newEngine();
  if (!engine) return nullptr;
  bool ok = registerModule(*engine, &kEngineModule, nullptr, nullptr) != 0;
  if (ok) {
    ObjectRecord* charset = createObject(*engine, QE_Charset, Construction::WithParams, "UTF-8", 6, nullptr);
    retain(charset);
    engine->defaultCharset.store(charset);
    ok = charset != nullptr;
  }
  ok = ok && loadModules(*engine, parameters);
  if (!ok) {
    // The creation error lives on beside no engine, for qeGetError(null).
    setError(nullptr, errorCode(engine), "%s", errorMessage(engine));
    deleteEngine(engine);
    return nullptr;
  }
  return engine->handle;
}

void qeDestroyEngine(_qeReference* engineHandle) {
  if (Engine* engine = lookupEngine(engineHandle)) deleteEngine(engine);
}

int32_t qeRegisterModule(_qeReference* engineHandle, const QeModuleDescriptor* module, QeRegistrationFilter filter,
                         void* user) {
  Engine* engine = enter(engineHandle);
  return engine ? registerModule(*engine, module, filter, user) : 0;
}

const void* qeGetInterface(_qeReference* engineHandle, int32_t interfaceId) {
  Engine* engine = enter(engineHandle);
  if (!engine) return nullptr;
  const void* table = interfaceApiTable(*engine, interfaceId);
  if (!table) setError(engine, QE_NO_SUCH_INTERFACE, "no interface with id %d", interfaceId);
  return table;
}

_qeReference* qeCreateObject(_qeReference* engineHandle, int32_t typeId) {
  Engine* engine = enter(engineHandle);
  if (!engine) return nullptr;
  ObjectRecord* object = createForClient(*engine, typeId, Construction::Default, nullptr, 0);
  return object ? newReference(*engine, object, false) : nullptr;
}

_qeReference* qeCreateObjectEx(_qeReference* engineHandle, int32_t typeId, const void* parameters, int32_t byteSize) {
  Engine* engine = enter(engineHandle);
  if (!engine) return nullptr;
  ObjectRecord* object = createForClient(*engine, typeId, Construction::WithParams, parameters, byteSize);
  return object ? newReference(*engine, object, false) : nullptr;
}

_qeReference* qeAcquireObject(_qeReference* engineHandle, _qeReference* reference) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* object = engine ? resolve(*engine, reference) : nullptr;
  return object ? newReference(*engine, object, false) : nullptr;
}

bool qeReleaseObject(_qeReference* engineHandle, _qeReference* reference) {
  Engine* engine = enter(engineHandle);
  return engine && releaseReference(*engine, reference);
}

_qeReference* qeCloneObject(_qeReference* engineHandle, _qeReference* reference) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* object = engine ? resolve(*engine, reference) : nullptr;
  if (!object) return nullptr;
  if (!admitForClient(*engine, object->type)) return nullptr;
  ObjectRecord* copy = countForClient(*engine, cloneObject(*engine, object));
  if (!copy) return nullptr;
  return newReference(*engine, copy, false);
}

int32_t qeIsSame(_qeReference* engineHandle, _qeReference* first, _qeReference* second) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* a = engine ? resolve(*engine, first) : nullptr;
  ObjectRecord* b = a ? resolve(*engine, second) : nullptr;
  return b ? (a == b ? 1 : 0) : -1;
}

int32_t qeGetType(_qeReference* engineHandle, _qeReference* reference) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* object = engine ? resolve(*engine, reference) : nullptr;
  return object ? reportedType(*engine, object) : -1;
}

bool qeGetProperty(_qeReference* engineHandle, _qeReference* reference, int32_t propertyId, void* buffer,
                   int32_t byteSize) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* object = engine ? resolve(*engine, reference) : nullptr;
  if (!object) return false;
  bool handled;
  const bool ok = coreObjectProperty(*engine, object, propertyId, buffer, byteSize, handled);
  if (handled) return ok;
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  if (!findProperty(*engine, object, propertyId, &descriptor, &holder)) {
    setError(engine, QE_NO_SUCH_PROPERTY, "type %d has no property 0x%08x", object->type->id(),
             static_cast<unsigned>(propertyId));
    return false;
  }
  if (!checkSize(*engine, buffer, byteSize, descriptor->byteSize, propertyId)) return false;
  return descriptor->get && descriptor->get(&engine->context, holder, buffer) != 0;
}

bool qeSetProperty(_qeReference* engineHandle, _qeReference* reference, int32_t propertyId, const void* buffer,
                   int32_t byteSize) {
  Engine* engine = enter(engineHandle);
  ObjectRecord* object = engine ? resolve(*engine, reference) : nullptr;
  if (!object) return false;
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  bool handled;
  coreObjectProperty(*engine, object, propertyId, nullptr, 0, handled);
  if (handled || !findProperty(*engine, object, propertyId, &descriptor, &holder)) {
    setError(engine, handled ? QE_READ_ONLY_PROPERTY : QE_NO_SUCH_PROPERTY, "type %d has no writable property 0x%08x",
             object->type->id(), static_cast<unsigned>(propertyId));
    return false;
  }
  if (!descriptor->set) {
    setError(engine, QE_READ_ONLY_PROPERTY, "property 0x%08x is read only", static_cast<unsigned>(propertyId));
    return false;
  }
  // A null buffer without a size is passed on: some properties give it a meaning of their own.
  if ((buffer || byteSize != 0) && !checkSize(*engine, buffer, byteSize, descriptor->byteSize, propertyId))
    return false;
  return descriptor->set(&engine->context, holder, buffer) != 0;
}

bool qeGetTypeProperty(_qeReference* engineHandle, int32_t typeId, int32_t key, void* buffer, int32_t byteSize) {
  Engine* engine = enter(engineHandle);
  if (!engine) return false;
  const int32_t propertyId = typeId << 16 | key;
  if (typeId == QE_Engine && key == QE_ENGINE_PROPERTY_DEFAULT_CHARSET) {
    if (!checkSize(*engine, buffer, byteSize, sizeof(_qeReference*), propertyId)) return false;
    ObjectRecord* charset = engine->defaultCharset.load();
    // A new reference, which the caller releases.
    _qeReference* reference = charset ? newReference(*engine, charset, false) : nullptr;
    std::memcpy(buffer, &reference, sizeof reference);
    return true;
  }
  if (typeId == QE_MediaManager && key == QE_MEDIA_MANAGER_PROPERTY_DEFAULT)
    return defaultMediaManagerProperty(*engine, buffer, byteSize);
  if (typeId == QE_UserObjectBase && (key == QE_USER_OBJECT_PROPERTY_LIMIT || key == QE_USER_OBJECT_PROPERTY_COUNT)) {
    if (!checkSize(*engine, buffer, byteSize, sizeof(uint32_t), propertyId)) return false;
    const uint32_t value =
        key == QE_USER_OBJECT_PROPERTY_LIMIT ? engine->userObjectLimit.load() : engine->userObjectCount.load();
    std::memcpy(buffer, &value, sizeof value);
    return true;
  }
  setError(engine, findType(*engine, typeId) ? QE_NO_SUCH_PROPERTY : QE_NO_SUCH_TYPE,
           "type %d has no type property %d", typeId, key);
  return false;
}

bool qeSetTypeProperty(_qeReference* engineHandle, int32_t typeId, int32_t key, const void* buffer, int32_t byteSize) {
  Engine* engine = enter(engineHandle);
  if (!engine) return false;
  const int32_t propertyId = typeId << 16 | key;
  if (typeId == QE_Engine && key == QE_ENGINE_PROPERTY_DEFAULT_CHARSET) {
    if (!checkSize(*engine, buffer, byteSize, sizeof(_qeReference*), propertyId)) return false;
    _qeReference* reference;
    std::memcpy(&reference, buffer, sizeof reference);
    ObjectRecord* charset = resolveAs(*engine, reference, QE_Charset, "qeCharset");
    if (!charset) return false;
    retain(charset);
    if (ObjectRecord* previous = engine->defaultCharset.exchange(charset)) release(previous);
    return true;
  }
  if (typeId == QE_UserObjectBase && key == QE_USER_OBJECT_PROPERTY_LIMIT) {
    if (!checkSize(*engine, buffer, byteSize, sizeof(uint32_t), propertyId)) return false;
    uint32_t value;
    std::memcpy(&value, buffer, sizeof value);
    engine->userObjectLimit.store(value);
    return true;
  }
  if (typeId == QE_UserObjectBase && key == QE_USER_OBJECT_PROPERTY_COUNT) {
    setError(engine, QE_READ_ONLY_PROPERTY, "the number of live objects is read only");
    return false;
  }
  setError(engine, findType(*engine, typeId) ? QE_NO_SUCH_PROPERTY : QE_NO_SUCH_TYPE,
           "type %d has no type property %d", typeId, key);
  return false;
}

// The default media manager loads and stores; a null media type lets the path's extension choose.
_qeReference* qeLoadObjectFromFile(_qeReference* engineHandle, _qeReference* charset, const _qeString* path,
                                   const _qeString* mediaType) {
  Engine* engine = enter(engineHandle);
  return engine ? loadObjectFromFile(*engine, charset, path, mediaType) : nullptr;
}

bool qeStoreObjectToFile(_qeReference* engineHandle, _qeReference* object, _qeReference* charset,
                         const _qeString* path, const _qeString* mediaType) {
  Engine* engine = enter(engineHandle);
  return engine && storeObjectToFile(*engine, object, charset, path, mediaType);
}

int32_t qeGetError(_qeReference* engineHandle) { return errorCode(lookupEngine(engineHandle)); }

const char* qeGetErrorMessage(_qeReference* engineHandle) { return errorMessage(lookupEngine(engineHandle)); }

void qeSetError(_qeReference* engineHandle, int32_t code) {
  Engine* engine = lookupEngine(engineHandle);
  if (engine) setError(engine, code);
}

}  // extern "C"
