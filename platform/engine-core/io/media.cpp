// The media manager (202, QE_IMediaManager 212): loads engine objects from files and stores them, through
// one handler per format (207, QE_IMediaHandler 213), over the file system it owns. Byte buffers (229)
// are what the raw handler loads.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <strings.h>
#include <zlib.h>

#include "kernel/alloc_seam.h"
#include "kernel/entry.h"
#include "codec_media.h"
#include "io.h"
#include "module_codecs.h"
#include "objects.h"
#include "path.h"
#include "stored.h"

namespace qecore::io {

extern const QeMediaHandlerSpec kJsonHandler, kXmlHandler, kBdomHandler;

namespace {

// ---- byte buffers

int32_t constructBuffer(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  Engine& engine = *Engine::fromContext(context);
  if (byteSize != static_cast<int32_t>(sizeof(QeByteBufferParameters)) || !parameters) {
    setError(&engine, QE_NO_SUCH_CONSTRUCTOR, "a byte buffer takes a block of %zu bytes",
             sizeof(QeByteBufferParameters));
    return 0;
  }
  const auto* block = static_cast<const QeByteBufferParameters*>(parameters);
  if (!block->bytes && block->byteCount) {
    setError(&engine, QE_INVALID_USER_BUFFER, "null buffer of %u bytes", block->byteCount);
    return 0;
  }
  const auto* bytes = static_cast<const uint8_t*>(block->bytes);
  auto* self = static_cast<ByteBufferObject*>(object);
  self->bytes = new (qecore::seamed) Bytes(bytes, bytes + block->byteCount);
  if (!self->bytes) {
    setError(&engine, QE_OUT_OF_MEMORY, "cannot allocate %u bytes", block->byteCount);
    return 0;
  }
  return baseConstruct(context, object);
}

int32_t constructEmptyBuffer(QeModuleContext* context, void* object) {
  const QeByteBufferParameters none{nullptr, 0, 0};
  return constructBuffer(context, object, &none, sizeof none);
}

int32_t copyBuffer(QeModuleContext* context, void* object, const void* source) {
  const Bytes& bytes = *static_cast<const ByteBufferObject*>(source)->bytes;
  const QeByteBufferParameters block{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
  return constructBuffer(context, object, &block, sizeof block);
}

void destroyBuffer(QeModuleContext* context, void* object) {
  delete static_cast<ByteBufferObject*>(object)->bytes;
  baseDestroy(context, object);
}

uint32_t bufferSize() { return sizeof(ByteBufferObject); }
const QeConstructorTable kBufferConstructors = {constructEmptyBuffer, copyBuffer, constructBuffer, nullptr};
const QeMethodTableHeader kBufferMethods = {destroyBuffer, nullptr};
const QeClassRecord kBufferClass = {bufferSize, &kBufferMethods, &kBufferConstructors, nullptr, nullptr, nullptr};

// ---- the raw handler

void* loadRaw(QeModuleContext* context, const void* bytes, uint32_t byteCount, const char*, void*) {
  const QeByteBufferParameters block{bytes, byteCount, 0};
  ObjectRecord* object = createObject(*Engine::fromContext(context), QE_ByteBuffer, Construction::WithParams, &block,
                                      sizeof block, nullptr);
  if (!object) return nullptr;
  retain(object);
  return object->instance();
}

int32_t storeRaw(QeModuleContext* context, void* object, void* stream, const char*, void*) {
  Engine& engine = *Engine::fromContext(context);
  ObjectRecord* buffer = recordAs(engine, object, QE_ByteBuffer, "qeByteBuffer");
  ObjectRecord* out = buffer ? recordAs(engine, stream, QE_FileStream, "qeFileStream") : nullptr;
  if (!out) return 0;
  const Bytes& bytes = *static_cast<ByteBufferObject*>(object)->bytes;
  return writeAll(engine, streamOf(out), bytes.data(), bytes.size()) ? 1 : 0;
}

const QeMediaHandlerSpec kRawHandler = {"Raw bytes", "application/octet-stream", ".bin", QE_ByteBuffer, 0, loadRaw,
                                        storeRaw};

// ---- handlers known to every media manager of an engine

struct HandlerTable {
  std::mutex mutex;
  std::map<uint64_t, std::vector<const QeMediaHandlerSpec*>> byEngine;  // by engine serial, newest last
};

HandlerTable& handlerTable() {
  static HandlerTable* table = new HandlerTable;  // lives as long as the process, like the engines' tables
  return *table;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "type/sub; a; b=c" -> "type/sub" and "a;b=c".
void splitMediaType(const std::string& mediaType, std::string& base, std::string& options) {
  const size_t semicolon = mediaType.find(';');
  base = lowered(mediaType.substr(0, semicolon));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  options.clear();
  if (semicolon == std::string::npos) return;
  for (char c : mediaType.substr(semicolon + 1))
    if (c != ' ') options.push_back(c);
}

bool hasOption(const std::string& options, std::string_view option) {
  size_t start = 0;
  while (start <= options.size()) {
    const size_t end = std::min(options.find(';', start), options.size());
    if (std::string_view(options).substr(start, end - start) == option) return true;
    start = end + 1;
  }
  return false;
}

bool extensionMatches(const QeMediaHandlerSpec* spec, const std::string& path) {
  const std::string name = lastComponent(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || !spec->fileExtensions) return false;
  const std::string extension = lowered(name.substr(dot));
  std::string_view list = spec->fileExtensions;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(';', start), list.size());
    if (lowered(list.substr(start, end - start)) == extension) return true;
    start = end + 1;
  }
  return false;
}

// ---- ";encoding=z": a header of ours, then zlib

constexpr uint8_t kPackedMagic[4] = {0x89, 'Q', 'E', 'Z'};

bool pack(Engine& engine, Bytes& bytes) {
  uLongf room = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(sizeof kPackedMagic + 8 + room);
  std::memcpy(out.data(), kPackedMagic, sizeof kPackedMagic);
  const uint64_t size = bytes.size();
  for (int i = 0; i < 8; ++i) out[sizeof kPackedMagic + i] = static_cast<uint8_t>(size >> (8 * i));
  if (compress2(out.data() + 12, &room, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
    setError(&engine, QE_RUNTIME_ERROR, "cannot compress %zu bytes", bytes.size());
    return false;
  }
  out.resize(12 + room);
  bytes.swap(out);
  return true;
}

bool unpackIfPacked(Engine& engine, Bytes& bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), kPackedMagic, sizeof kPackedMagic) != 0) return true;
  uint64_t size = 0;
  for (int i = 0; i < 8; ++i) size |= uint64_t{bytes[4 + i]} << (8 * i);
  if (size > (uint64_t{1} << 31)) {
    setError(&engine, QE_LIMIT_EXCEEDED, "a packed file of %llu bytes is too large",
             static_cast<unsigned long long>(size));
    return false;
  }
  Bytes out(static_cast<size_t>(size));
  uLongf length = static_cast<uLongf>(size);
  if (uncompress(out.data(), &length, bytes.data() + 12, static_cast<uLong>(bytes.size() - 12)) != Z_OK ||
      length != size) {
    setError(&engine, QE_IO_FAILURE, "a packed file is damaged");
    return false;
  }
  bytes.swap(out);
  return true;
}

// ---- media manager objects

MediaManagerObject* managerOf(ObjectRecord* record) { return static_cast<MediaManagerObject*>(record->instance()); }

struct DefaultManagers {
  std::mutex mutex;
  // The engine's own reference to its manager, released with every other one when the engine goes.
  std::map<Engine*, std::pair<_qeReference*, ObjectRecord*>> managers;
};

DefaultManagers& defaults() {
  static DefaultManagers* table = new DefaultManagers;
  return *table;
}

int32_t constructManager(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  Engine& engine = *Engine::fromContext(context);
  if (byteSize != static_cast<int32_t>(sizeof(QeMediaManagerParameters)) || !parameters) {
    setError(&engine, QE_NO_SUCH_CONSTRUCTOR, "a media manager takes a block of %zu bytes",
             sizeof(QeMediaManagerParameters));
    return 0;
  }
  ObjectRecord* fs =
      resolveAs(engine, static_cast<const QeMediaManagerParameters*>(parameters)->fileSystem, QE_FileSystem,
                "qeFileSystem");
  if (!fs) return 0;
  retain(fs);
  managerOf(ObjectRecord::of(object))->fileSystem = fs;
  return baseConstruct(context, object);
}

void destroyManager(QeModuleContext* context, void* object) {
  Engine* engine = Engine::fromContext(context);
  {
    DefaultManagers& table = defaults();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.managers.find(engine);
    if (found != table.managers.end() && found->second.second == ObjectRecord::of(object))
      table.managers.erase(found);
  }
  auto* self = static_cast<MediaManagerObject*>(object);
  if (self->fileSystem) release(self->fileSystem);
  self->fileSystem = nullptr;
  baseDestroy(context, object);
}

int32_t getFileSystemProperty(QeModuleContext* context, void* holder, void* buffer) {
  Engine& engine = *Engine::fromContext(context);
  _qeReference* reference = newReference(engine, static_cast<MediaManagerObject*>(holder)->fileSystem, false);
  std::memcpy(buffer, &reference, sizeof reference);
  return reference ? 1 : 0;
}

const QePropertyDescriptor kFileSystemProperty = {QE_MEDIA_MANAGER_PROPERTY_FILE_SYSTEM, sizeof(_qeReference*),
                                                  getFileSystemProperty, nullptr, 1};

int32_t managerProperty(QeModuleContext*, void* object, int32_t key, const QePropertyDescriptor** descriptor,
                        void** holder) {
  if (key != QE_MEDIA_MANAGER_PROPERTY_FILE_SYSTEM) return 0;
  *descriptor = &kFileSystemProperty;
  *holder = object;
  return 1;
}

ObjectRecord* newHandlerObject(Engine& engine, const QeMediaHandlerSpec* spec) {
  ObjectRecord* object = createObject(engine, QE_MediaHandler, Construction::Default, nullptr, 0, nullptr);
  if (object) static_cast<MediaHandlerObject*>(object->instance())->spec = spec;
  return object;
}

// ---- client entries of 212

ObjectRecord* enterManager(_qeReference* engineHandle, _qeReference* mm, Engine** engine) {
  *engine = enter(engineHandle);
  return *engine ? resolveAs(**engine, mm, QE_MediaManager, "qeMediaManager") : nullptr;
}

_qeReference* handlerReference(Engine& engine, const QeMediaHandlerSpec* spec, const char* what,
                               const std::string& key) {
  if (!spec) {
    setError(&engine, QE_UNSUPPORTED_SERIALIZATION, "no media handler for %s \"%s\"", what, key.c_str());
    return nullptr;
  }
  ObjectRecord* object = newHandlerObject(engine, spec);
  return object ? newReference(engine, object, false) : nullptr;
}

_qeReference* lookupByObjectType(_qeReference* engineHandle, _qeReference* mm, int32_t typeId) {
  Engine* engine;
  if (!enterManager(engineHandle, mm, &engine)) return nullptr;
  return handlerReference(*engine, findHandler(*engine, "", "", typeId), "object type", std::to_string(typeId));
}

_qeReference* lookupByMediaType(_qeReference* engineHandle, _qeReference* mm, _qeReference* charset,
                                const _qeString* mediaType) {
  Engine* engine;
  std::string text;
  if (!enterManager(engineHandle, mm, &engine) || !textFromClient(*engine, charset, mediaType, text)) return nullptr;
  return handlerReference(*engine, text.empty() ? nullptr : findHandler(*engine, text, "", 0), "media type", text);
}

_qeReference* lookupByPathname(_qeReference* engineHandle, _qeReference* mm, _qeReference* charset,
                               const _qeString* path) {
  Engine* engine;
  std::string text;
  if (!enterManager(engineHandle, mm, &engine) || !textFromClient(*engine, charset, path, text)) return nullptr;
  return handlerReference(*engine, findHandler(*engine, "", text, 0), "path", text);
}

bool optionalText(Engine& engine, _qeReference* charset, const _qeString* text, std::string& out) {
  out.clear();
  return !text || textFromClient(engine, charset, text, out);
}

ObjectRecord* optionalFormatter(Engine& engine, _qeReference* formatter, bool& ok) {
  ok = true;
  if (!formatter) return nullptr;
  ObjectRecord* record = resolveAs(engine, formatter, QE_PrintFormatter, "qePrintFormatter");
  ok = record != nullptr;
  return record;
}

_qeReference* load(_qeReference* engineHandle, _qeReference* mm, _qeReference* charset, const _qeString* path,
                   const _qeString* mediaType, _qeReference* formatter) {
  Engine* engine;
  ObjectRecord* manager = enterManager(engineHandle, mm, &engine);
  std::string pathText, typeText;
  bool ok;
  if (!manager || !textFromClient(*engine, charset, path, pathText) ||
      !optionalText(*engine, charset, mediaType, typeText))
    return nullptr;
  ObjectRecord* log = optionalFormatter(*engine, formatter, ok);
  ObjectRecord* loaded = nullptr;
  if (!ok || !loadObject(*engine, manager, pathText, typeText, log, &loaded)) return nullptr;
  return newReference(*engine, loaded, true);
}

int32_t store(_qeReference* engineHandle, _qeReference* mm, _qeReference* object, _qeReference* charset,
              const _qeString* path, const _qeString* mediaType, _qeReference* formatter) {
  Engine* engine;
  ObjectRecord* manager = enterManager(engineHandle, mm, &engine);
  ObjectRecord* target = manager ? resolve(*engine, object) : nullptr;
  std::string pathText, typeText;
  bool ok;
  if (!target || !textFromClient(*engine, charset, path, pathText) ||
      !optionalText(*engine, charset, mediaType, typeText))
    return 0;
  ObjectRecord* log = optionalFormatter(*engine, formatter, ok);
  return ok && storeObject(*engine, manager, target, pathText, typeText, log) ? 1 : 0;
}

const QeIMediaManager kManagerApi = {lookupByObjectType, lookupByMediaType, lookupByPathname, load, store};

const void* managerInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IMediaManager ? QE_INTERFACE_API_TABLE : nullptr;
}

uint32_t managerSize() { return sizeof(MediaManagerObject); }
const QeConstructorTable kManagerConstructors = {nullptr, nullptr, constructManager, nullptr};
const QeMethodTableHeader kManagerMethods = {destroyManager, nullptr};
const QeClassRecord kManagerClass = {managerSize, &kManagerMethods, &kManagerConstructors, managerInterface,
                                     managerProperty, nullptr};

// ---- handlers, 213

const QeMediaHandlerSpec* enterHandler(_qeReference* engineHandle, _qeReference* handler, Engine** engine) {
  *engine = enter(engineHandle);
  ObjectRecord* record = *engine ? resolveAs(**engine, handler, QE_MediaHandler, "qeMediaHandler") : nullptr;
  return record ? static_cast<MediaHandlerObject*>(record->instance())->spec : nullptr;
}

template <const char* QeMediaHandlerSpec::*field>
int32_t handlerText(_qeReference* engineHandle, _qeReference* handler, _qeReference*, _qeString* result) {
  Engine* engine;
  const QeMediaHandlerSpec* spec = enterHandler(engineHandle, handler, &engine);
  return spec && textToClient(*engine, spec->*field ? spec->*field : "", result) ? 1 : 0;
}

int32_t isPartial(_qeReference* engineHandle, _qeReference* handler) {
  Engine* engine;
  const QeMediaHandlerSpec* spec = enterHandler(engineHandle, handler, &engine);
  return spec ? (spec->partialRepresentation ? 1 : 0) : -1;
}

int32_t objectType(_qeReference* engineHandle, _qeReference* handler) {
  Engine* engine;
  const QeMediaHandlerSpec* spec = enterHandler(engineHandle, handler, &engine);
  return spec ? spec->objectType : -1;
}

int32_t canLoad(_qeReference* engineHandle, _qeReference* handler) {
  Engine* engine;
  const QeMediaHandlerSpec* spec = enterHandler(engineHandle, handler, &engine);
  return spec ? (spec->load ? 1 : 0) : -1;
}

int32_t canStore(_qeReference* engineHandle, _qeReference* handler) {
  Engine* engine;
  const QeMediaHandlerSpec* spec = enterHandler(engineHandle, handler, &engine);
  return spec ? (spec->store ? 1 : 0) : -1;
}

const QeIMediaHandler kHandlerApi = {handlerText<&QeMediaHandlerSpec::name>,
                                     handlerText<&QeMediaHandlerSpec::mediaType>,
                                     handlerText<&QeMediaHandlerSpec::fileExtensions>,
                                     isPartial,
                                     objectType,
                                     canLoad,
                                     canStore};

const void* handlerInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IMediaHandler ? QE_INTERFACE_API_TABLE : nullptr;
}

uint32_t handlerSize() { return sizeof(MediaHandlerObject); }
const QeConstructorTable kHandlerConstructors = {baseConstruct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kHandlerMethods = {baseDestroy, nullptr};
const QeClassRecord kHandlerClass = {handlerSize, &kHandlerMethods, &kHandlerConstructors, handlerInterface, nullptr,
                                     nullptr};

// ---- handler iterators, 214

struct HandlerIteratorObject {
  QeObjectHeader header;
  std::vector<const QeMediaHandlerSpec*>* handlers;
  size_t index;
};

int32_t constructIterator(QeModuleContext* context, void* object) {
  auto* self = static_cast<HandlerIteratorObject*>(object);
  self->handlers = new (qecore::seamed) std::vector<const QeMediaHandlerSpec*>(handlers(*Engine::fromContext(context)));
  if (!self->handlers) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot allocate a handler iterator");
    return 0;
  }
  return baseConstruct(context, object);
}

void destroyIterator(QeModuleContext* context, void* object) {
  delete static_cast<HandlerIteratorObject*>(object)->handlers;
  baseDestroy(context, object);
}

HandlerIteratorObject* enterIterator(_qeReference* engineHandle, _qeReference* iterator, Engine** engine) {
  *engine = enter(engineHandle);
  ObjectRecord* record =
      *engine ? resolveAs(**engine, iterator, QE_MediaHandlerIterator, "qeMediaHandlerIterator") : nullptr;
  return record ? static_cast<HandlerIteratorObject*>(record->instance()) : nullptr;
}

int32_t iteratorAtEnd(QeModuleContext*, void* object) {
  const auto* self = static_cast<HandlerIteratorObject*>(object);
  return self->index >= self->handlers->size() ? 1 : 0;
}

int32_t iteratorNext(QeModuleContext* context, void* object) {
  auto* self = static_cast<HandlerIteratorObject*>(object);
  if (self->index >= self->handlers->size()) {
    setError(Engine::fromContext(context), QE_INVALID_STATE, "the iterator is at its end");
    return 0;
  }
  ++self->index;
  return 1;
}

int32_t iteratorEquals(QeModuleContext* context, void* object, void* other) {
  ObjectRecord* record = ObjectRecord::of(other);
  if (!record || !isA(record->type, QE_MediaHandlerIterator)) {
    setError(Engine::fromContext(context), QE_INVALID_OBJECT, "target is not a qeMediaHandlerIterator");
    return -1;
  }
  return static_cast<HandlerIteratorObject*>(object)->index == static_cast<HandlerIteratorObject*>(other)->index;
}

const QeIteratorImpl kIteratorImpl = {iteratorAtEnd, iteratorNext, iteratorEquals};

int32_t clientAtEnd(_qeReference* engineHandle, _qeReference* iterator) {
  Engine* engine;
  HandlerIteratorObject* self = enterIterator(engineHandle, iterator, &engine);
  return self ? iteratorAtEnd(&engine->context, self) : -1;
}

int32_t clientNext(_qeReference* engineHandle, _qeReference* iterator) {
  Engine* engine;
  HandlerIteratorObject* self = enterIterator(engineHandle, iterator, &engine);
  return self ? iteratorNext(&engine->context, self) : 0;
}

int32_t clientEquals(_qeReference* engineHandle, _qeReference* iterator, _qeReference* other) {
  Engine* engine;
  HandlerIteratorObject* self = enterIterator(engineHandle, iterator, &engine);
  ObjectRecord* otherRecord = self ? resolve(*engine, other) : nullptr;
  return otherRecord ? iteratorEquals(&engine->context, self, otherRecord->instance()) : -1;
}

_qeReference* clientGet(_qeReference* engineHandle, _qeReference* iterator) {
  Engine* engine;
  HandlerIteratorObject* self = enterIterator(engineHandle, iterator, &engine);
  if (!self) return nullptr;
  if (self->index >= self->handlers->size()) {
    setError(engine, QE_INVALID_STATE, "the iterator is at its end");
    return nullptr;
  }
  ObjectRecord* object = newHandlerObject(*engine, (*self->handlers)[self->index]);
  return object ? newReference(*engine, object, false) : nullptr;
}

const QeIMediaHandlerIterator kIteratorApi = {clientAtEnd, clientNext, clientEquals, clientGet};

const void* iteratorInterface(QeModuleContext*, int32_t interfaceId) {
  if (interfaceId == QE_IIterator) return &kIteratorImpl;
  return interfaceId == QE_IMediaHandlerIterator ? QE_INTERFACE_API_TABLE : nullptr;
}

uint32_t iteratorSize() { return sizeof(HandlerIteratorObject); }
const QeConstructorTable kIteratorConstructors = {constructIterator, nullptr, nullptr, nullptr};
const QeMethodTableHeader kIteratorMethods = {destroyIterator, nullptr};
const QeClassRecord kIteratorClass = {iteratorSize, &kIteratorMethods, &kIteratorConstructors, iteratorInterface,
                                      nullptr, nullptr};

}  // namespace

// ---- shared with the services and the qe functions

std::vector<const QeMediaHandlerSpec*> handlers(Engine& engine) {
  HandlerTable& table = handlerTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  std::vector<const QeMediaHandlerSpec*> list = table.byEngine[engine.serial];
  std::reverse(list.begin(), list.end());
  const std::vector<const QeMediaHandlerSpec*> codecs = codecHandlers(engine);
  list.insert(list.end(), codecs.begin(), codecs.end());
  list.insert(list.end(), {&kJsonHandler, &kXmlHandler, &kBdomHandler, &kStoredHandler, &kRawHandler});
  return list;
}

bool registerHandler(Engine& engine, const QeMediaHandlerSpec* spec) {
  if (!spec || !spec->mediaType || (!spec->load && !spec->store)) {
    setError(&engine, QE_INVALID_ARGUMENT, "a media handler needs a media type and a load or store function");
    return false;
  }
  HandlerTable& table = handlerTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.byEngine[engine.serial].push_back(spec);
  return true;
}

const QeMediaHandlerSpec* findHandler(Engine& engine, const std::string& mediaType, const std::string& path,
                                      int32_t objectType) {
  std::string base, options;
  splitMediaType(mediaType, base, options);
  for (const QeMediaHandlerSpec* spec : handlers(engine)) {
    if (!base.empty()) {
      if (lowered(spec->mediaType) == base) return spec;
    } else if (!path.empty()) {
      if (extensionMatches(spec, path)) return spec;
    } else if (objectType > 0) {
      TypeEntry* type = findType(engine, objectType);
      if (spec->objectType == objectType || (type && isA(type, spec->objectType))) return spec;
    }
  }
  return nullptr;
}

ObjectRecord* defaultMediaManager(Engine& engine) {
  DefaultManagers& table = defaults();
  std::lock_guard<std::mutex> lock(table.mutex);
  const auto found = table.managers.find(&engine);
  if (found != table.managers.end()) return found->second.second;
  ObjectRecord* fs = createObject(engine, QE_FileSystem, Construction::Default, nullptr, 0, nullptr);
  _qeReference* fsReference = fs ? newReference(engine, fs, false) : nullptr;
  if (!fsReference) return nullptr;
  const QeMediaManagerParameters block{fsReference};
  ObjectRecord* manager = createObject(engine, QE_MediaManager, Construction::WithParams, &block, sizeof block, nullptr);
  releaseReference(engine, fsReference);  // the manager holds its file system
  _qeReference* reference = manager ? newReference(engine, manager, false) : nullptr;
  if (!reference) return nullptr;
  table.managers[&engine] = {reference, manager};
  return manager;
}

bool loadObject(Engine& engine, ObjectRecord* manager, const std::string& path, const std::string& mediaType,
                ObjectRecord* formatter, ObjectRecord** loaded) {
  std::string base, options;
  splitMediaType(mediaType, base, options);
  const QeMediaHandlerSpec* spec = findHandler(engine, mediaType, base.empty() ? path : "", 0);
  Bytes bytes;
  bool read = false;
  if (!spec && base.empty()) {  // neither media type nor extension: a codec's signature may tell
    if (!vfsOf(managerOf(manager)->fileSystem).readFile(engine, path, bytes)) return false;
    read = true;
    spec = findCodecBySignature(engine, bytes);
    if (!spec && looksStored(bytes.data(), bytes.size())) spec = &kStoredHandler;
  }
  if (!spec || !spec->load) {
    // Packages that a module codec opens from their path.
    bool found = false;
    if (openWithModuleCodec(engine, manager, path, base, loaded, found) || found) return *loaded != nullptr;
    setError(&engine, QE_UNSUPPORTED_SERIALIZATION, "no media handler can load \"%s\"%s%s", path.c_str(),
             base.empty() ? "" : " as ", base.c_str());
    return false;
  }
  if (!read && !vfsOf(managerOf(manager)->fileSystem).readFile(engine, path, bytes)) return false;
  if (isCodecHandler(engine, spec)) return loadWithCodec(engine, spec, path, bytes, options, formatter, loaded);
  if (!unpackIfPacked(engine, bytes)) return false;
  if (bytes.size() > UINT32_MAX) {
    setError(&engine, QE_LIMIT_EXCEEDED, "\"%s\" is too large to load", path.c_str());
    return false;
  }
  // No lock of ours is held while the handler runs.
  void* object = spec->load(&engine.context, bytes.data(), static_cast<uint32_t>(bytes.size()), options.c_str(),
                            formatter ? formatter->instance() : nullptr);
  if (!object) {
    if (!errorCode(&engine)) setError(&engine, QE_IO_FAILURE, "\"%s\" could not be read", path.c_str());
    return false;
  }
  *loaded = ObjectRecord::of(object);
  return true;
}

bool storeObject(Engine& engine, ObjectRecord* manager, ObjectRecord* object, const std::string& path,
                 const std::string& mediaType, ObjectRecord* formatter) {
  std::string base, options;
  splitMediaType(mediaType, base, options);
  const QeMediaHandlerSpec* spec = findHandler(engine, mediaType, base.empty() ? path : "", 0);
  if (!spec || !spec->store) {
    setError(&engine, QE_UNSUPPORTED_SERIALIZATION, "no media handler can store \"%s\"%s%s", path.c_str(),
             base.empty() ? "" : " as ", base.c_str());
    return false;
  }
  if (spec->objectType > 0 && !isA(object->type, spec->objectType)) {
    setError(&engine, QE_INVALID_OBJECT, "the %s handler stores objects of type %d, not %d", spec->name,
             spec->objectType, object->type->id());
    return false;
  }
  ObjectRecord* sink = newStreamObject(engine, memoryStream({}, true), nullptr);
  if (!sink) return false;
  Bytes bytes;
  const bool codec = isCodecHandler(engine, spec);
  bool written = codec ? storeWithCodec(engine, spec, object, sink, options, formatter)
                       : spec->store(&engine.context, object->instance(), sink->instance(), options.c_str(),
                                     formatter ? formatter->instance() : nullptr) != 0;
  if (written) {
    // The handler wrote from the start: what it wrote is read back in one piece.
    Stream& stream = streamOf(sink);
    const int64_t size = stream.tell(engine);
    written = size >= 0 && stream.seek(engine, 0, QE_SEEK_BEG);
    if (written) {
      bytes.resize(static_cast<size_t>(size));
      written = stream.read(engine, bytes.data(), bytes.size()) == size && readRest(engine, stream, bytes);
    }
  }
  release(sink);
  if (!written) {
    if (!errorCode(&engine)) setError(&engine, QE_IO_FAILURE, "\"%s\" could not be written", path.c_str());
    return false;
  }
  if (!codec && hasOption(options, "encoding=z") && !pack(engine, bytes)) return false;
  // The old file stays whole until the new one is complete.
  return vfsOf(managerOf(manager)->fileSystem).replaceFile(engine, path, bytes);
}

extern const QeTypeDescriptor kByteBufferDescriptor = {
    QE_KIND_TYPE, 0, QE_ByteBuffer, QE_UserObjectBase, -1, &kBufferClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT,
    0};
extern const QeTypeDescriptor kMediaManagerDescriptor = {
    QE_KIND_TYPE, 0, QE_MediaManager, QE_UserObjectBase, -1, &kManagerClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kMediaManagerInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IMediaManager, -1, -1, nullptr, &kManagerApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kMediaHandlerDescriptor = {
    QE_KIND_TYPE, 0, QE_MediaHandler, QE_UserObjectBase, -1, &kHandlerClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kMediaHandlerInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IMediaHandler, -1, -1, nullptr, &kHandlerApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kMediaHandlerIteratorDescriptor = {
    QE_KIND_TYPE, 0, QE_MediaHandlerIterator, QE_IteratorBase, -1, &kIteratorClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kMediaHandlerIteratorInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IMediaHandlerIterator, -1, -1, nullptr, &kIteratorApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

}  // namespace qecore::io
