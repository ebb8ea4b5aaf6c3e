// The core's services as modules reach them through the service directory of their context.
// An entry whose context or target is null answers 0 without a report.
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "kernel/alloc_seam.h"
#include "core.h"
#include "dom/dom_core.h"
#include "history/history_core.h"
#include "io/io.h"
#include "io/stored.h"
#include "json/json_part.h"
#include "text/text_part.h"

namespace qecore {
namespace {

Engine* engineOf(QeModuleContext* context) { return context ? Engine::fromContext(context) : nullptr; }

ObjectRecord* recordOf(QeModuleContext* context, const void* object) {
  if (!context || !object) return nullptr;
  ObjectRecord* record = ObjectRecord::of(object);
  if (!record) setError(engineOf(context), QE_INVALID_OBJECT, "not an engine object");
  return record;
}

bool multiply(uint32_t elementSize, uint32_t count, size_t& bytes) {
  return !__builtin_mul_overflow(size_t{elementSize}, size_t{count}, &bytes);
}

// ---- table 0: memory and errors

void* allocate(QeModuleContext* context, uint32_t byteSize, int32_t zeroFill) {
  if (!context) return nullptr;
  void* block = zeroFill ? seamCalloc(1, byteSize ? byteSize : 1) : seamMalloc(byteSize ? byteSize : 1);
  if (!block) setError(engineOf(context), QE_OUT_OF_MEMORY, "cannot allocate %u bytes", byteSize);
  return block;
}

void* allocateArray(QeModuleContext* context, uint32_t elementSize, uint32_t count) {
  size_t bytes;
  if (!context) return nullptr;
  if (!multiply(elementSize, count, bytes)) {
    setError(engineOf(context), QE_OUT_OF_MEMORY, "array of %u elements of %u bytes is too large", count, elementSize);
    return nullptr;
  }
  void* block = seamCalloc(1, bytes ? bytes : 1);
  if (!block) setError(engineOf(context), QE_OUT_OF_MEMORY, "cannot allocate %zu bytes", bytes);
  return block;
}

void freeMemory(QeModuleContext*, void* block) { std::free(block); }

void* reallocateArray(QeModuleContext* context, void* block, uint32_t elementSize, uint32_t count) {
  size_t bytes;
  if (!context) return nullptr;
  if (!multiply(elementSize, count, bytes)) {
    setError(engineOf(context), QE_OUT_OF_MEMORY, "array of %u elements of %u bytes is too large", count, elementSize);
    return nullptr;
  }
  void* grown = seamRealloc(block, bytes ? bytes : 1);
  if (!grown) setError(engineOf(context), QE_OUT_OF_MEMORY, "cannot grow a block to %zu bytes", bytes);
  return grown;
}

void* allocateContextBlock(QeModuleContext* context, uint32_t elementSize, uint32_t count) {
  void* block = allocateArray(context, elementSize, count);
  if (!block) return nullptr;
  Engine* engine = engineOf(context);
  std::lock_guard<std::mutex> lock(engine->blocksMutex);
  engine->contextBlocks.push_back(block);
  return block;
}

int32_t checkBuffer(QeModuleContext* context, const void* buffer, uint32_t byteSize) {
  if (!context) return 0;
  if (!buffer && byteSize) {
    setError(engineOf(context), QE_INVALID_USER_BUFFER, "null buffer of %u bytes", byteSize);
    return 0;
  }
  return 1;
}

int32_t checkReadableBuffer(QeModuleContext* context, const void* buffer, uint32_t byteSize) {
  return checkBuffer(context, buffer, byteSize);
}

int32_t checkWritableBuffer(QeModuleContext* context, void* buffer, uint32_t byteSize) {
  return checkBuffer(context, buffer, byteSize);
}

void reportErrorV(QeModuleContext* context, int32_t code, const char* format, va_list arguments) {
  if (context) setErrorV(engineOf(context), code, format, arguments);
}

void reportError(QeModuleContext* context, int32_t code, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  reportErrorV(context, code, format, arguments);
  va_end(arguments);
}

int32_t getErrorCode(QeModuleContext* context) { return context ? errorCode(engineOf(context)) : 0; }

int32_t exchangeError(QeModuleContext* context, int32_t code) {
  if (!context) return 0;
  const int32_t previous = errorCode(engineOf(context));
  setError(engineOf(context), code);
  return previous;
}

const QeMemoryServices kMemory = {
    .allocateArray = allocateArray,
    .freeMemory = freeMemory,
    .reallocateArray = reallocateArray,
    .allocateContextBlock = allocateContextBlock,
    .allocate = allocate,
    .checkReadableBuffer = checkReadableBuffer,
    .checkWritableBuffer = checkWritableBuffer,
    .reserved7 = {},
    .reportError = reportError,
    .getErrorCode = getErrorCode,
    .reportErrorV = reportErrorV,
    .exchangeError = exchangeError,
};

// ---- table 1: types and creation

std::string moduleBeingRegistered(Engine& engine) {
  std::lock_guard<std::mutex> lock(engine.modulesMutex);
  return engine.registeredModules.empty() ? std::string() : engine.registeredModules.back();
}

int32_t registerTypeService(QeModuleContext* context, const QeTypeDescriptor* descriptor) {
  if (!context) return 0;
  Engine& engine = *engineOf(context);
  if (!registerType(engine, descriptor, moduleBeingRegistered(engine))) return 0;
  // No module registration ends in a private context to bind parents: each type is bound as it arrives.
  if (engine.privateContext) resolveTypes(engine);
  return 1;
}

const QeTypeDescriptor* lookupType(QeModuleContext* context, int32_t typeId) {
  if (!context) return nullptr;
  TypeEntry* entry = findType(*engineOf(context), typeId);
  return entry ? entry->descriptor : nullptr;
}

const QeConstructorTable* getConstructorTable(QeModuleContext* context, int32_t typeId) {
  const QeTypeDescriptor* d = lookupType(context, typeId);
  return d && d->classRecord ? d->classRecord->constructors : nullptr;
}

const void* getMethodTable(QeModuleContext* context, int32_t typeId) {
  const QeTypeDescriptor* d = lookupType(context, typeId);
  return d && d->classRecord ? d->classRecord->methodTable : nullptr;
}

const void* getFunctionTable(QeModuleContext* context, int32_t typeId) {
  const QeTypeDescriptor* d = lookupType(context, typeId);
  return d ? d->apiTable : nullptr;
}

void* createFromModule(QeModuleContext* context, int32_t typeId, Construction how, const void* parameters,
                       int32_t byteSize, void* argument) {
  if (!context) return nullptr;
  ObjectRecord* object = createObject(*engineOf(context), typeId, how, parameters, byteSize, argument);
  return object ? object->instance() : nullptr;
}

void* createObjectService(QeModuleContext* context, int32_t typeId) {
  return createFromModule(context, typeId, Construction::Default, nullptr, 0, nullptr);
}

void* createObjectWithParams(QeModuleContext* context, int32_t typeId, const void* parameters, int32_t byteSize) {
  return createFromModule(context, typeId, Construction::WithParams, parameters, byteSize, nullptr);
}

void* createObjectWithArgument(QeModuleContext* context, int32_t typeId, void* argument) {
  return createFromModule(context, typeId, Construction::WithArgument, nullptr, 0, argument);
}

void discardObjectService(QeModuleContext* context, void* object) { discardObject(recordOf(context, object)); }

const QeTypeServices kTypes = {
    .registerType = registerTypeService,
    .reserved1 = nullptr,
    .lookupType = lookupType,
    .reserved3 = nullptr,
    .getConstructorTable = getConstructorTable,
    .getMethodTable = getMethodTable,
    .getFunctionTable = getFunctionTable,
    .reserved7 = {},
    .createObject = createObjectService,
    .discardObject = discardObjectService,
    .reserved19 = nullptr,
    .createObjectWithParams = createObjectWithParams,
    .createObjectWithArgument = createObjectWithArgument,
};

// ---- table 2: object queries

int32_t isInstanceOf(QeModuleContext* context, const void* object, int32_t typeId) {
  ObjectRecord* record = recordOf(context, object);
  if (!record) return 0;
  if (isA(record->type, typeId)) return 1;
  // An object is also an instance of the type it reports (a DOM node of its element's class).
  const int32_t reported = reportedType(*engineOf(context), record);
  return reported != record->type->id() && isA(findType(*engineOf(context), reported), typeId) ? 1 : 0;
}

int32_t getTypeService(QeModuleContext* context, const void* object) {
  ObjectRecord* record = recordOf(context, object);
  return record ? record->type->id() : -1;
}

void* cloneObjectService(QeModuleContext* context, const void* object) {
  ObjectRecord* record = recordOf(context, object);
  if (!record) return nullptr;
  ObjectRecord* copy = cloneObject(*engineOf(context), record);
  return copy ? copy->instance() : nullptr;
}

const void* queryInterfaceService(QeModuleContext* context, const void* object, int32_t interfaceId) {
  ObjectRecord* record = recordOf(context, object);
  if (!record) return nullptr;
  const void* table = queryInterface(*engineOf(context), record, interfaceId);
  if (!table)
    setError(engineOf(context), QE_NO_SUCH_INTERFACE, "type %d does not implement interface %d", record->type->id(),
             interfaceId);
  return table;
}

int32_t getPropertyService(QeModuleContext* context, void* object, int32_t key, const QePropertyDescriptor** descriptor,
                           void** holder) {
  ObjectRecord* record = recordOf(context, object);
  if (!record || !descriptor || !holder) return 0;
  return findProperty(*engineOf(context), record, key, descriptor, holder);
}

const QeObjectServices kObjects = {
    .isInstanceOf = isInstanceOf,
    .getType = getTypeService,
    .reserved2 = nullptr,
    .cloneObject = cloneObjectService,
    .reserved4 = {},
    .queryInterface = queryInterfaceService,
    .getProperty = getPropertyService,
};

// ---- table 3: holds

void* retainObject(QeModuleContext* context, void* object) {
  ObjectRecord* record = recordOf(context, object);
  if (!record) return nullptr;
  retain(record);
  return object;
}

void releaseObjectService(QeModuleContext* context, void* object) { release(recordOf(context, object)); }

uint32_t getHoldCount(QeModuleContext* context, const void* object) {
  ObjectRecord* record = recordOf(context, object);
  if (!record) return 0;
  const uint32_t holds = record->holds(), references = record->references();
  return (holds > 0xFFFF ? 0xFFFFu : holds) << 16 | (references > 0xFFFF ? 0xFFFFu : references);
}

const QeHoldServices kHolds = {
    .reserved0 = {},
    .retainObject = retainObject,
    .holdNewObject = retainObject,
    .reserved6 = nullptr,
    .releaseObject = releaseObjectService,
    .getHoldCount = getHoldCount,
};

// ---- table 4: client references

_qeReference* newReferenceService(QeModuleContext* context, void* object, uint32_t flags) {
  ObjectRecord* record = recordOf(context, object);
  if (!record) return nullptr;
  return newReference(*engineOf(context), record, (flags & QE_REFERENCE_ADOPT) != 0);
}

int32_t releaseReferenceService(QeModuleContext* context, _qeReference* reference, uint32_t) {
  return context && releaseReference(*engineOf(context), reference) ? 1 : 0;
}

void* resolveReferenceService(QeModuleContext* context, _qeReference* reference) {
  if (!context) return nullptr;
  ObjectRecord* record = resolve(*engineOf(context), reference);
  return record ? record->instance() : nullptr;
}

const QeReferenceServices kReferences = {
    .newReference = newReferenceService,
    .reserved1 = nullptr,
    .releaseReference = releaseReferenceService,
    .resolveReference = resolveReferenceService,
};

// ---- table 9: locks

int32_t initLock(QeLock* lock) {
  if (!lock) return 0;
  lock->impl = new (qecore::seamed) std::recursive_mutex;
  return lock->impl ? 1 : 0;
}

void destroyLock(QeLock* lock) {
  if (!lock) return;
  delete static_cast<std::recursive_mutex*>(lock->impl);
  lock->impl = nullptr;
}

void acquireLock(QeLock* lock) {
  if (lock && lock->impl) static_cast<std::recursive_mutex*>(lock->impl)->lock();
}

void releaseLock(QeLock* lock) {
  if (lock && lock->impl) static_cast<std::recursive_mutex*>(lock->impl)->unlock();
}

const QeLockServices kLocks = {
    .reserved0 = {},
    .initLock = initLock,
    .destroyLock = destroyLock,
    .acquireLock = acquireLock,
    .releaseLock = releaseLock,
};

// ---- table 10: clock

int64_t currentTime(QeModuleContext*) {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

const QeClockServices kClock = {currentTime};

// ---- table 12: engine properties

void* getEngineProperty(QeModuleContext* context, int32_t key) {
  if (!context) return nullptr;
  if (key == QE_ENGINE_PROPERTY_DEFAULT_CHARSET) {
    ObjectRecord* charset = engineOf(context)->defaultCharset.load();
    return charset ? charset->instance() : nullptr;
  }
  setError(engineOf(context), QE_NO_SUCH_PROPERTY, "no engine property %d", key);
  return nullptr;
}

QeModuleContext* createPrivateContext(QeModuleContext* context) {
  Engine* engine = newEngine();
  if (!engine) {
    if (context) setError(engineOf(context), QE_OUT_OF_MEMORY, "no engine for a private context");
    return nullptr;
  }
  if (!registerModule(*engine, &kEngineModule, nullptr, nullptr)) {
    if (context) setError(engineOf(context), errorCode(engine), "%s", errorMessage(engine));
    deleteEngine(engine);
    return nullptr;
  }
  engine->privateContext = true;
  return &engine->context;
}

void destroyPrivateContext(QeModuleContext* privateContext) {
  if (privateContext) deleteEngine(engineOf(privateContext));
}

const QeEngineServices kEngineServices = {getEngineProperty, createPrivateContext, destroyPrivateContext};

// Tables that later services fill stay null until then.
const QeServiceDirectory kDirectory = {
    .memory = &kMemory,
    .types = &kTypes,
    .objects = &kObjects,
    .holds = &kHolds,
    .references = &kReferences,
    .reserved5 = {},
    .locks = &kLocks,
    .clock = &kClock,
    .threads = &kThreadServices,
    .engine = &kEngineServices,
    .reserved13 = nullptr,
    .strings = &kStringServices,
    .reserved15 = nullptr,
    .text = &kTextServices,
    .reserved17 = nullptr,
    .hashing = &kHashServices,
    .output = &kOutputServices,
    .charsets = &kCharsetServices,
    .json = &kJsonServices,
    .history = &history::kServices,
    .dom = &dom::kServices,
    .files = &io::kFileServices,
    .media = &io::kMediaServices,
    .stored = &io::kStoredServices,
};

}  // namespace

const QeServiceDirectory* serviceDirectory() { return &kDirectory; }

}  // namespace qecore

// The slot numbers are the one numbering that every module calls by.
QE_ASSERT_SLOT(QeMemoryServices, allocateArray, 0);
QE_ASSERT_SLOT(QeMemoryServices, freeMemory, 1);
QE_ASSERT_SLOT(QeMemoryServices, reallocateArray, 2);
QE_ASSERT_SLOT(QeMemoryServices, allocateContextBlock, 3);
QE_ASSERT_SLOT(QeMemoryServices, checkReadableBuffer, 5);
QE_ASSERT_SLOT(QeMemoryServices, checkWritableBuffer, 6);
QE_ASSERT_SLOT(QeMemoryServices, reportError, 12);
QE_ASSERT_SLOT(QeMemoryServices, getErrorCode, 13);
QE_ASSERT_SLOT(QeTypeServices, registerType, 0);
QE_ASSERT_SLOT(QeTypeServices, lookupType, 2);
QE_ASSERT_SLOT(QeTypeServices, getConstructorTable, 4);
QE_ASSERT_SLOT(QeTypeServices, getMethodTable, 5);
QE_ASSERT_SLOT(QeTypeServices, getFunctionTable, 6);
QE_ASSERT_SLOT(QeTypeServices, createObject, 17);
QE_ASSERT_SLOT(QeTypeServices, discardObject, 18);
QE_ASSERT_SLOT(QeTypeServices, createObjectWithParams, 20);
QE_ASSERT_SLOT(QeObjectServices, isInstanceOf, 0);
QE_ASSERT_SLOT(QeObjectServices, cloneObject, 3);
QE_ASSERT_SLOT(QeObjectServices, queryInterface, 6);
QE_ASSERT_SLOT(QeHoldServices, retainObject, 4);
QE_ASSERT_SLOT(QeHoldServices, holdNewObject, 5);
QE_ASSERT_SLOT(QeHoldServices, releaseObject, 7);
QE_ASSERT_SLOT(QeHoldServices, getHoldCount, 8);
QE_ASSERT_SLOT(QeReferenceServices, newReference, 0);
QE_ASSERT_SLOT(QeReferenceServices, releaseReference, 2);
QE_ASSERT_SLOT(QeReferenceServices, resolveReference, 3);
QE_ASSERT_SLOT(QeLockServices, initLock, 12);
QE_ASSERT_SLOT(QeLockServices, releaseLock, 15);
QE_ASSERT_SLOT(QeClientServices, getClientBinding, 1);
QE_ASSERT_SLOT(QeClientServices, getClientInterface, 4);
QE_ASSERT_SLOT(QeServiceDirectory, locks, 9);
QE_ASSERT_SLOT(QeServiceDirectory, clock, 10);
QE_ASSERT_SLOT(QeServiceDirectory, threads, 11);
QE_ASSERT_SLOT(QeServiceDirectory, engine, 12);
QE_ASSERT_SLOT(QeServiceDirectory, strings, 14);
QE_ASSERT_SLOT(QeServiceDirectory, text, 16);
QE_ASSERT_SLOT(QeServiceDirectory, hashing, 18);
QE_ASSERT_SLOT(QeServiceDirectory, media, 25);
QE_ASSERT_SLOT(QeServiceDirectory, stored, 26);
QE_ASSERT_SLOT(QeModuleContext, services, 1);
QE_ASSERT_SLOT(QeModuleContext, inkModuleTable, 4);
QE_ASSERT_SLOT(QeModuleContext, clients, 5);
QE_ASSERT_SLOT(QeModuleContext, documentHooks, 8);
QE_ASSERT_SLOT(QeEngineCoreTable, getContext, 7);
