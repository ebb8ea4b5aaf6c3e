// Objects that answer interface 17, stored in a small container of ours:
//   "QESO", u32 container version 1, then one object record;
//   object record: i32 type id (-1: none, only inside a body), i32 storage version, u32 body length, body.
// Bodies hold whatever the type's store wrote, embedded object records included. Everything is
// little-endian. Reading refuses unknown or abstract types, versions above the type's own, lengths past
// the end, bodies that the type's load does not read to the end, and nesting deeper than kMaxDepth.
#include <bit>
#include <cstring>
#include <new>

#include "kernel/alloc_seam.h"
#include "kernel/entry.h"
#include "objects.h"
#include "stored.h"

namespace qecore::io {
namespace {

constexpr unsigned char kMagic[4] = {'Q', 'E', 'S', 'O'};
constexpr uint32_t kContainerVersion = 1;
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kRecordSize = 12;
constexpr int32_t kNone = -1;
constexpr int kMaxDepth = 32;

struct ObjectStream {
  const QeObjectStreamMethods* methods;  // first, like every object's header
  uintptr_t engineWord;
  Engine* engine;
  bool reading;
  int depth;
  size_t bodyStart;
  // reading
  const uint8_t* in;
  size_t position;
  size_t end;
  // writing
  Bytes* out;
};

ObjectStream& self(void* stream) { return *static_cast<ObjectStream*>(stream); }

uint32_t readWord(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool append(ObjectStream& s, const void* bytes, size_t size) {
  try {
    const auto* p = static_cast<const uint8_t*>(bytes);
    s.out->insert(s.out->end(), p, p + size);
    return true;
  } catch (const std::bad_alloc&) {
    setError(s.engine, QE_OUT_OF_MEMORY, "no memory for the stored form");
    return false;
  }
}

bool appendWord(ObjectStream& s, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return append(s, bytes, 4);
}

void patchWord(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void swapElements(uint8_t* bytes, uint32_t elementSize, uint32_t count) {
  if constexpr (std::endian::native == std::endian::big) {
    if (elementSize > 1)
      for (uint32_t i = 0; i < count; ++i)
        for (uint32_t a = 0, b = elementSize - 1; a < b; ++a, --b)
          std::swap(bytes[i * elementSize + a], bytes[i * elementSize + b]);
  } else {
    (void)bytes, (void)elementSize, (void)count;
  }
}

int32_t transfer(QeModuleContext*, void* stream, void* elements, uint32_t elementSize, uint32_t count) {
  ObjectStream& s = self(stream);
  const uint64_t size = uint64_t{elementSize} * count;
  if (size == 0) return 1;
  if (!elements) {
    setError(s.engine, QE_INVALID_ARGUMENT, "no elements to transfer");
    return 0;
  }
  if (s.reading) {
    if (size > s.end - s.position) {
      setError(s.engine, QE_PREMATURE_END_OF_DATA, "the stored object ends before %llu more bytes",
               static_cast<unsigned long long>(size));
      return 0;
    }
    std::memcpy(elements, s.in + s.position, static_cast<size_t>(size));
    s.position += static_cast<size_t>(size);
    swapElements(static_cast<uint8_t*>(elements), elementSize, count);
    return 1;
  }
  if (size > UINT32_MAX - s.out->size()) {
    setError(s.engine, QE_LIMIT_EXCEEDED, "the stored form would pass 4 GB");
    return 0;
  }
  const size_t at = s.out->size();
  if (!append(s, elements, static_cast<size_t>(size))) return 0;
  swapElements(s.out->data() + at, elementSize, count);
  return 1;
}

size_t positionOf(const ObjectStream& s) { return (s.reading ? s.position : s.out->size()) - s.bodyStart; }

uint32_t paddingBytes(QeModuleContext*, void* stream) {
  return static_cast<uint32_t>((4 - positionOf(self(stream)) % 4) % 4);
}

int32_t transferPadding(QeModuleContext* context, void* stream) {
  ObjectStream& s = self(stream);
  const uint32_t n = paddingBytes(context, stream);
  uint8_t zeros[4] = {0, 0, 0, 0};
  if (!s.reading) return append(s, zeros, n) ? 1 : 0;
  if (!transfer(context, stream, zeros, 1, n)) return 0;
  if (readWord(zeros) != 0) {
    setError(s.engine, QE_INVALID_ARGUMENT, "padding of a stored object is not zero");
    return 0;
  }
  return 1;
}

int32_t isReading(QeModuleContext*, void* stream) { return self(stream).reading ? 1 : 0; }

uint64_t remaining(QeModuleContext*, void* stream) {
  const ObjectStream& s = self(stream);
  return s.reading ? s.end - s.position : 0;
}

int32_t storeEmbedded(QeModuleContext*, void* stream, void* object);
void* loadEmbedded(QeModuleContext*, void* stream, int32_t* ok);

const QeObjectStreamMethods kStreamMethods = {
    {nullptr, nullptr}, {nullptr, nullptr}, transfer,      paddingBytes, transferPadding,
    isReading,          remaining,          storeEmbedded, loadEmbedded};

ObjectStream writer(Engine& engine, Bytes& out, int depth) {
  return {&kStreamMethods, 0, &engine, false, depth, out.size(), nullptr, 0, 0, &out};
}

ObjectStream reader(Engine& engine, const uint8_t* bytes, size_t start, size_t end, int depth) {
  return {&kStreamMethods, 0, &engine, true, depth, start, bytes, start, end, nullptr};
}

const QeStoredObjectImpl* storedInterface(Engine& engine, ObjectRecord* object) {
  const void* table = queryInterface(engine, object, QE_IStoredObject);
  if (table == nullptr || table == QE_INTERFACE_API_TABLE) return nullptr;
  const auto* impl = static_cast<const QeStoredObjectImpl*>(table);
  return impl->load && impl->storageVersion && impl->store ? impl : nullptr;
}

// One object record at the end of `out`; null writes the none marker.
bool writeRecord(Engine& engine, Bytes& out, ObjectRecord* object, int depth) {
  ObjectStream s = writer(engine, out, depth);
  if (!object) return appendWord(s, static_cast<uint32_t>(kNone)) && appendWord(s, 0) && appendWord(s, 0);
  if (depth >= kMaxDepth) {
    setError(&engine, QE_LIMIT_EXCEEDED, "stored objects nest deeper than %d levels", kMaxDepth);
    return false;
  }
  const QeStoredObjectImpl* impl = storedInterface(engine, object);
  if (!impl) {
    setError(&engine, QE_UNSUPPORTED_SERIALIZATION, "objects of type %d cannot be stored", object->type->id());
    return false;
  }
  const int32_t version = impl->storageVersion(&engine.context);
  if (!appendWord(s, static_cast<uint32_t>(object->type->id())) || !appendWord(s, static_cast<uint32_t>(version)) ||
      !appendWord(s, 0))
    return false;
  const size_t lengthAt = out.size() - 4;
  ObjectStream body = writer(engine, out, depth + 1);
  clearError(&engine);
  if (!impl->store(&engine.context, object->instance(), &body)) {
    if (!errorCode(&engine)) setError(&engine, QE_IO_FAILURE, "an object of type %d could not be stored", object->type->id());
    return false;
  }
  const size_t length = out.size() - body.bodyStart;
  if (length > UINT32_MAX) {
    setError(&engine, QE_LIMIT_EXCEEDED, "the stored form would pass 4 GB");
    return false;
  }
  patchWord(out, lengthAt, static_cast<uint32_t>(length));
  return true;
}

// One object record at the stream's position; *none tells the none marker from a failure.
ObjectRecord* readRecord(ObjectStream& s, bool allowNone, bool* none) {
  Engine& engine = *s.engine;
  *none = false;
  if (s.end - s.position < kRecordSize) {
    setError(&engine, QE_PREMATURE_END_OF_DATA, "a stored object record is cut short");
    return nullptr;
  }
  const int32_t typeId = static_cast<int32_t>(readWord(s.in + s.position));
  const int32_t version = static_cast<int32_t>(readWord(s.in + s.position + 4));
  const uint32_t length = readWord(s.in + s.position + 8);
  s.position += kRecordSize;
  if (typeId == kNone) {
    if (!allowNone || version != 0 || length != 0) {
      setError(&engine, QE_INVALID_ARGUMENT, "misplaced or malformed none marker in a stored object");
      return nullptr;
    }
    *none = true;
    return nullptr;
  }
  if (length > s.end - s.position) {
    setError(&engine, QE_PREMATURE_END_OF_DATA, "a stored object of type %d claims %u bytes past the end", typeId,
             length);
    return nullptr;
  }
  if (s.depth >= kMaxDepth) {
    setError(&engine, QE_LIMIT_EXCEEDED, "stored objects nest deeper than %d levels", kMaxDepth);
    return nullptr;
  }
  TypeEntry* type = findType(engine, typeId);
  if (!type || type->isInterface()) {
    setError(&engine, QE_NO_SUCH_TYPE, "a stored object names type %d, which this engine does not have", typeId);
    return nullptr;
  }
  ObjectRecord* object = createObject(engine, typeId, Construction::Default, nullptr, 0, nullptr);
  if (!object) return nullptr;
  retain(object);
  const QeStoredObjectImpl* impl = storedInterface(engine, object);
  if (!impl) {
    release(object);
    setError(&engine, QE_UNSUPPORTED_SERIALIZATION, "objects of type %d cannot be loaded", typeId);
    return nullptr;
  }
  const int32_t known = impl->storageVersion(&engine.context);
  if (version <= 0 || version > known) {
    release(object);
    setError(&engine, QE_INVALID_VERSION, "a stored object of type %d has version %d; this engine reads up to %d",
             typeId, version, known);
    return nullptr;
  }
  ObjectStream body = reader(engine, s.in, s.position, s.position + length, s.depth + 1);
  clearError(&engine);
  if (!impl->load(&engine.context, object->instance(), &body, version)) {
    release(object);
    if (!errorCode(&engine)) setError(&engine, QE_INVALID_ARGUMENT, "a stored object of type %d could not be read", typeId);
    return nullptr;
  }
  if (body.position != body.end) {
    release(object);
    setError(&engine, QE_INVALID_ARGUMENT, "a stored object of type %d leaves %zu bytes unread", typeId,
             body.end - body.position);
    return nullptr;
  }
  s.position = body.end;
  return object;
}

int32_t storeEmbedded(QeModuleContext*, void* stream, void* object) {
  ObjectStream& s = self(stream);
  if (s.reading) {
    setError(s.engine, QE_INVALID_OPERATION, "the stream is being read");
    return 0;
  }
  return writeRecord(*s.engine, *s.out, object ? ObjectRecord::of(object) : nullptr, s.depth) ? 1 : 0;
}

void* loadEmbedded(QeModuleContext*, void* stream, int32_t* ok) {
  ObjectStream& s = self(stream);
  bool none = false;
  ObjectRecord* object = nullptr;
  if (!s.reading)
    setError(s.engine, QE_INVALID_OPERATION, "the stream is being written");
  else
    object = readRecord(s, true, &none);
  if (ok) *ok = object || none ? 1 : 0;
  return object ? object->instance() : nullptr;
}

unsigned char* storeToMemory(QeModuleContext* context, void* object, uint32_t* byteCount) {
  Engine& engine = *Engine::fromContext(context);
  Bytes bytes;
  if (!object || !storeObjectBytes(engine, ObjectRecord::of(object), bytes)) return nullptr;
  auto* block = static_cast<unsigned char*>(qeServices(context)->memory->allocate(context, static_cast<uint32_t>(bytes.size()), 0));
  if (!block) return nullptr;
  std::memcpy(block, bytes.data(), bytes.size());
  if (byteCount) *byteCount = static_cast<uint32_t>(bytes.size());
  return block;
}

void* loadFromMemory(QeModuleContext* context, const void* bytes, uint32_t byteCount) {
  ObjectRecord* object = loadObjectBytes(*Engine::fromContext(context), bytes, byteCount);
  return object ? object->instance() : nullptr;
}

void* loadHandler(QeModuleContext* context, const void* bytes, uint32_t byteCount, const char*, void*) {
  return loadFromMemory(context, bytes, byteCount);
}

int32_t storeHandler(QeModuleContext* context, void* object, void* stream, const char*, void*) {
  Engine& engine = *Engine::fromContext(context);
  Bytes bytes;
  if (!storeObjectBytes(engine, ObjectRecord::of(object), bytes)) return 0;
  return writeAll(engine, streamOf(ObjectRecord::of(stream)), bytes.data(), bytes.size()) ? 1 : 0;
}

}  // namespace

bool storeObjectBytes(Engine& engine, ObjectRecord* object, Bytes& out) {
  if (allocationRefused()) {
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for the stored form");
    return false;
  }
  out.clear();
  try {
    out.reserve(256);
  } catch (const std::bad_alloc&) {
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for the stored form");
    return false;
  }
  out.insert(out.end(), kMagic, kMagic + 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(kContainerVersion >> (8 * i)));
  if (!writeRecord(engine, out, object, 0)) return false;
  clearError(&engine);
  return true;
}

bool looksStored(const void* bytes, size_t byteCount) {
  return byteCount >= kHeaderSize && std::memcmp(bytes, kMagic, 4) == 0;
}

ObjectRecord* loadObjectBytes(Engine& engine, const void* bytes, size_t byteCount) {
  if (!bytes || !looksStored(bytes, byteCount)) {
    setError(&engine, QE_INVALID_ARGUMENT, "not a stored object");
    return nullptr;
  }
  const auto* in = static_cast<const uint8_t*>(bytes);
  const uint32_t container = readWord(in + 4);
  if (container != kContainerVersion) {
    setError(&engine, QE_INVALID_VERSION, "stored object container version %u is not read here", container);
    return nullptr;
  }
  ObjectStream s = reader(engine, in, kHeaderSize, byteCount, 0);
  bool none = false;
  ObjectRecord* object = readRecord(s, false, &none);
  if (object && s.position != s.end) {
    release(object);
    setError(&engine, QE_INVALID_ARGUMENT, "%zu bytes follow the stored object", s.end - s.position);
    return nullptr;
  }
  if (object) clearError(&engine);
  return object;
}

extern const QeStoredObjectServices kStoredServices = {storeToMemory, loadFromMemory};
extern const QeMediaHandlerSpec kStoredHandler = {"Stored object", "application/vnd.velinor.object", ".qeo", 0, 0,
                                                  loadHandler, storeHandler};

}  // namespace qecore::io
