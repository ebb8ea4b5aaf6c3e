// Internal model of the engine core: engines, registered types, objects and client references.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "qe/io.h"
#include "qe/module.h"
#include "qe/qe.h"
#include "qe/threads.h"

namespace qecore {

// Float to integer as the device's processor does it: NaN gives 0, out of range the nearest limit.
// (The plain cast is undefined there.)
inline int64_t saturatingInteger(double value) {
  if (value != value) return 0;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// Engine handles and client references are tagged numbers in a pointer-sized word; the device's 32-bit
// word has room for fewer engines, references and generations.
namespace handle {
#if UINTPTR_MAX > 0xFFFFFFFFu
inline constexpr unsigned kTagShift = 56;         // engine handles: tag, generation, slot
inline constexpr uintptr_t kEngineTag = 0xE9;
inline constexpr uintptr_t kTagMask = 0xFF;
inline constexpr uint32_t kEngineGenerationMask = 0xFFFFFF;
inline constexpr unsigned kReferenceEngineShift = 56;  // references: engine slot + 1, generation, index
inline constexpr unsigned kReferenceGenerationShift = 32;
inline constexpr uint32_t kReferenceGenerationMask = 0xFFFFFF;
inline constexpr uint32_t kReferenceIndexMask = 0xFFFFFFFF;
inline constexpr size_t kMaxEngines = 255;
#else
inline constexpr unsigned kTagShift = 28;
inline constexpr uintptr_t kEngineTag = 0xE;
inline constexpr uintptr_t kTagMask = 0xF;
inline constexpr uint32_t kEngineGenerationMask = 0xFFFFF;
inline constexpr unsigned kReferenceEngineShift = 24;
inline constexpr unsigned kReferenceGenerationShift = 20;
inline constexpr uint32_t kReferenceGenerationMask = 0xF;
inline constexpr uint32_t kReferenceIndexMask = 0xFFFFF;
inline constexpr size_t kMaxEngines = 0xDF;  // a reference's engine byte never reads as an engine tag
#endif
}  // namespace handle

struct Engine;
struct ObjectRecord;

struct TypeEntry {
  const QeTypeDescriptor* descriptor = nullptr;
  std::string module;
  TypeEntry* parent = nullptr;     // resolved once all modules are in
  TypeEntry* secondary = nullptr;  // second base, when the descriptor names one
  bool resolved = false;           // parents found; objects may be created

  int32_t id() const { return descriptor->id; }
  int32_t kind() const { return descriptor->kind; }
  bool isInterface() const { return kind() == QE_KIND_PUBLIC_INTERFACE || kind() == QE_KIND_INTERNAL_INTERFACE; }
  const QeClassRecord* classRecord() const { return descriptor->classRecord; }
};

// The core's bookkeeping of an object. It sits in front of the instance, so a module's words are its own;
// the instance header's engine word points back here.
struct alignas(16) ObjectRecord {
  static constexpr uint64_t kMagic = 0x51454f424a454354ull;  // "QEOBJECT"
  uint64_t magic = kMagic;
  Engine* engine = nullptr;
  TypeEntry* type = nullptr;
  uint32_t instanceSize = 0;
  bool countsAsUserCreated = false;
  // holds in the upper 32 bits, client references in the lower 32
  std::atomic<uint64_t> counts{0};
  std::atomic<uint32_t> attachCount{0};
  void* boundUserObject = nullptr;   // held; the core's storage for interface 170
  _qeReference* selfReference = nullptr;  // uncounted; passed to client callbacks about this object

  void* instance() { return reinterpret_cast<char*>(this) + sizeof(ObjectRecord); }
  static ObjectRecord* of(const void* instance);
  uint32_t holds() const { return static_cast<uint32_t>(counts.load() >> 32); }
  uint32_t references() const { return static_cast<uint32_t>(counts.load()); }
};

// One slot of the client-reference table. A reference names (engine serial, slot, generation), so a
// stale or forged reference never reaches an object.
struct ReferenceSlot {
  ObjectRecord* object = nullptr;
  uint32_t generation = 1;
  bool counted = false;
};

struct Engine {
  QeModuleContext context{};  // first, so that a module context leads back to its engine
  uint8_t slot = 0;
  uint64_t serial = 0;
  _qeReference* handle = nullptr;

  std::mutex registryMutex;
  std::unordered_map<int32_t, std::unique_ptr<TypeEntry>> types;

  std::mutex referenceMutex;
  std::vector<ReferenceSlot> references;
  std::vector<uint32_t> freeReferences;

  std::mutex modulesMutex;
  std::vector<std::string> registeredModules;

  std::mutex blocksMutex;
  std::vector<void*> contextBlocks;  // freed with the engine

  std::atomic<uint32_t> userObjectLimit{0};  // 0: no limit
  std::atomic<uint32_t> userObjectCount{0};
  std::atomic<ObjectRecord*> defaultCharset{nullptr};  // held
  bool privateContext = false;  // a module's own engine: types it registers are bound at once

  static Engine* fromContext(QeModuleContext* context) { return reinterpret_cast<Engine*>(context); }
};

// ---- engines (engine.cpp)
Engine* lookupEngine(_qeReference* handle);  // null, without reporting, for a dead or forged handle
Engine* newEngine();                          // reports on failure
void deleteEngine(Engine* engine);
const QeEngineCoreTable* coreTable();
const QeServiceDirectory* serviceDirectory();
const QeClientServices* clientServices();

// ---- errors (errors.cpp): the last error per engine and per thread; engine null is the creation error
void setError(Engine* engine, int32_t code, const char* format = nullptr, ...) __attribute__((format(printf, 3, 4)));
void setErrorV(Engine* engine, int32_t code, const char* format, va_list arguments);
void clearError(Engine* engine);
int32_t errorCode(Engine* engine);
const char* errorMessage(Engine* engine);
void forgetErrors(Engine* engine);

// ---- types (registry.cpp)
int32_t registerType(Engine& engine, const QeTypeDescriptor* descriptor, const std::string& module);
void resolveTypes(Engine& engine);
TypeEntry* findType(Engine& engine, int32_t id);
bool isA(const TypeEntry* type, int32_t id);
const void* interfaceApiTable(Engine& engine, int32_t interfaceId);
const void* queryInterface(Engine& engine, ObjectRecord* object, int32_t interfaceId);
int32_t findProperty(Engine& engine, ObjectRecord* object, int32_t key, const QePropertyDescriptor** descriptor,
                     void** holder);

// ---- objects (objects.cpp)
enum class Construction { Default, WithParams, WithArgument };
ObjectRecord* createObject(Engine& engine, int32_t typeId, Construction how, const void* parameters,
                           int32_t byteSize, void* argument);
ObjectRecord* cloneObject(Engine& engine, ObjectRecord* source);
void discardObject(ObjectRecord* object);
void retain(ObjectRecord* object);
void release(ObjectRecord* object);
int32_t reportedType(Engine& engine, ObjectRecord* object);

// ---- references (references.cpp)
_qeReference* newReference(Engine& engine, ObjectRecord* object, bool adoptHold);
_qeReference* selfReference(Engine& engine, ObjectRecord* object);
ObjectRecord* resolve(Engine& engine, _qeReference* reference);  // reports NO_SUCH_REFERENCE
bool releaseReference(Engine& engine, _qeReference* reference);
void dropSelfReference(Engine& engine, ObjectRecord* object);
void dropAllReferences(Engine& engine);

// ---- modules (module_host.cpp)
int32_t registerModule(Engine& engine, const QeModuleDescriptor* module, QeRegistrationFilter filter, void* user);
bool loadModules(Engine& engine, const QeEngineParameters* parameters);

// ---- answers that depend on the instance, asked after its type's; null when there is none
const void* instanceInterface(Engine& engine, ObjectRecord* object, int32_t interfaceId);
// A user object answers the module's invoker table of an interface it registered a client table for.
const void* clientInvokerTable(Engine& engine, ObjectRecord* userObject, int32_t interfaceId);
namespace dom {
// A DOM node handle answers the tables of its element's class (dom/schema.cpp).
const void* nodeClassInterface(Engine& engine, ObjectRecord* node, int32_t interfaceId);
}  // namespace dom

// ---- built-in types of the core (builtin/*.cpp)
extern const QeModuleDescriptor kEngineModule;
void userObjectHostGone(ObjectRecord* userObject);

// ---- threads, events and message queues (kernel/threads.cpp)
extern const QeThreadServices kThreadServices;

}  // namespace qecore
