// Bases that module types derive from: codecs (203), lexers (221) and table-driven parsers (222). They
// hold nothing yet beyond the object header; the codec types that fill them bring their own tables.
// Stream holders (16) read and write a stream in elements and in chunks of {tag, version, length}.
#include <new>
#include <vector>

#include "kernel/alloc_seam.h"
#include "kernel/entry.h"
#include "io.h"
#include "objects.h"

namespace qecore::io {
namespace {

uint32_t headerSize() { return sizeof(QeObjectHeader); }
const QeConstructorTable kBaseConstructors = {baseConstruct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kBaseMethods = {baseDestroy, nullptr};
const QeClassRecord kBaseClass = {headerSize, &kBaseMethods, &kBaseConstructors, nullptr, nullptr, nullptr};

}  // namespace

extern const QeTypeDescriptor kCodecBaseDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_CodecBase, QE_UserObjectBase, -1, &kBaseClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kLexerBaseDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_LexerBase, QE_UserObjectBase, -1, &kBaseClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kParserBaseDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_ParserBase, QE_UserObjectBase, -1, &kBaseClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

// ---- stream holders

struct Chunk {
  int64_t end;       // position after the chunk's body
  bool writing;
};

struct StreamHolderObject {
  QeObjectHeader header;
  ObjectRecord* stream;  // held
  std::vector<Chunk>* chunks;
};

namespace {

constexpr uint32_t kChunkHeader = 12;

void destroyHolder(QeModuleContext* context, void* object) {
  auto* self = static_cast<StreamHolderObject*>(object);
  delete self->chunks;
  if (self->stream) release(self->stream);
  baseDestroy(context, object);
}

int32_t constructHolder(QeModuleContext* context, void* object, void* argument) {
  Engine& engine = *Engine::fromContext(context);
  ObjectRecord* stream = recordAs(engine, argument, QE_FileStream, "qeFileStream");
  if (!stream) return 0;
  auto* self = static_cast<StreamHolderObject*>(object);
  self->chunks = new (qecore::seamed) std::vector<Chunk>;
  if (!self->chunks) {
    setError(&engine, QE_OUT_OF_MEMORY, "cannot allocate a stream holder");
    return 0;
  }
  retain(stream);
  self->stream = stream;
  return baseConstruct(context, object);
}

uint32_t holderSize() { return sizeof(StreamHolderObject); }
const QeConstructorTable kHolderConstructors = {nullptr, nullptr, nullptr, constructHolder};
const QeMethodTableHeader kHolderMethods = {destroyHolder, nullptr};
const QeClassRecord kHolderClass = {holderSize, &kHolderMethods, &kHolderConstructors, nullptr, nullptr, nullptr};

}  // namespace

extern const QeTypeDescriptor kStreamHolderDescriptor = {
    QE_KIND_TYPE, 0, QE_StreamHolder, QE_UserObjectBase, -1, &kHolderClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

// Service entries over a holder instance; reported failures answer 0 (or -1 for chunkNext).
namespace holder {

StreamHolderObject* of(QeModuleContext* context, void* object) {
  ObjectRecord* record = context ? recordAs(*Engine::fromContext(context), object, QE_StreamHolder, "qeStreamHolder")
                                 : nullptr;
  return record ? static_cast<StreamHolderObject*>(object) : nullptr;
}

// The byte count of `count` elements, when it fits and the buffer is there for it.
bool elementBytes(Engine& engine, const void* buffer, uint32_t elementSize, uint32_t count, size_t& bytes) {
  uint64_t total;
  if (__builtin_mul_overflow(uint64_t{elementSize}, uint64_t{count}, &total) || total > SIZE_MAX ||
      (!buffer && total)) {
    setError(&engine, QE_INVALID_USER_BUFFER, "bad buffer for %u elements of %u bytes", count, elementSize);
    return false;
  }
  bytes = static_cast<size_t>(total);
  return true;
}

int32_t read(QeModuleContext* context, void* object, void* buffer, uint32_t elementSize, uint32_t count) {
  StreamHolderObject* self = of(context, object);
  size_t bytes;
  if (!self || !elementBytes(*Engine::fromContext(context), buffer, elementSize, count, bytes)) return 0;
  Engine& engine = *Engine::fromContext(context);
  const int64_t got = streamOf(self->stream).read(engine, buffer, bytes);
  if (got != static_cast<int64_t>(bytes)) {
    if (got >= 0) setError(&engine, QE_PREMATURE_END_OF_DATA, "the stream ended early");
    return 0;
  }
  return 1;
}

int32_t write(QeModuleContext* context, void* object, const void* buffer, uint32_t elementSize, uint32_t count) {
  StreamHolderObject* self = of(context, object);
  size_t bytes;
  if (!self || !elementBytes(*Engine::fromContext(context), buffer, elementSize, count, bytes)) return 0;
  return writeAll(*Engine::fromContext(context), streamOf(self->stream), buffer, bytes) ? 1 : 0;
}

int32_t pad(QeModuleContext* context, void* object, uint32_t alignment) {
  StreamHolderObject* self = of(context, object);
  if (!self) return 0;
  Engine& engine = *Engine::fromContext(context);
  const int64_t at = streamOf(self->stream).tell(engine);
  if (at < 0) return 0;
  if (alignment < 2) return 1;
  static const uint8_t kZeros[64] = {};
  uint64_t missing = (alignment - static_cast<uint64_t>(at) % alignment) % alignment;
  while (missing) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(missing, sizeof kZeros));
    if (!writeAll(engine, streamOf(self->stream), kZeros, step)) return 0;
    missing -= step;
  }
  return 1;
}

int32_t skip(QeModuleContext* context, void* object, uint32_t byteCount) {
  StreamHolderObject* self = of(context, object);
  return self && streamOf(self->stream).seek(*Engine::fromContext(context), byteCount, QE_SEEK_CUR) ? 1 : 0;
}

int32_t chunkNext(QeModuleContext* context, void* object, uint32_t* tag, uint32_t* version) {
  StreamHolderObject* self = of(context, object);
  if (!self || !tag || !version) return -1;
  Engine& engine = *Engine::fromContext(context);
  Stream& stream = streamOf(self->stream);
  const int64_t at = stream.tell(engine);
  if (at < 0) return -1;
  if (!self->chunks->empty() && at >= self->chunks->back().end) return 0;
  uint8_t header[kChunkHeader];
  const int64_t got = stream.read(engine, header, sizeof header);
  if (got == 0) return 0;
  if (got != static_cast<int64_t>(sizeof header)) {
    if (got > 0) setError(&engine, QE_PREMATURE_END_OF_DATA, "a chunk header ends early");
    return -1;
  }
  auto word = [&](int i) {
    return uint32_t{header[4 * i]} | uint32_t{header[4 * i + 1]} << 8 | uint32_t{header[4 * i + 2]} << 16 |
           uint32_t{header[4 * i + 3]} << 24;
  };
  *tag = word(0);
  *version = word(1);
  self->chunks->push_back({at + kChunkHeader + word(2), false});
  return 1;
}

int32_t chunkSkipRest(QeModuleContext* context, void* object) {
  StreamHolderObject* self = of(context, object);
  if (!self) return 0;
  Engine& engine = *Engine::fromContext(context);
  if (self->chunks->empty() || self->chunks->back().writing) {
    setError(&engine, QE_INVALID_STATE, "no chunk is being read");
    return 0;
  }
  const int64_t end = self->chunks->back().end;
  self->chunks->pop_back();
  return streamOf(self->stream).seek(engine, end, QE_SEEK_BEG) ? 1 : 0;
}

int32_t chunkBegin(QeModuleContext* context, void* object, uint32_t tag, uint32_t version, uint32_t length) {
  StreamHolderObject* self = of(context, object);
  if (!self) return 0;
  Engine& engine = *Engine::fromContext(context);
  Stream& stream = streamOf(self->stream);
  const uint32_t words[3] = {tag, version, length};
  uint8_t header[kChunkHeader];
  for (int i = 0; i < 12; ++i) header[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
  if (!writeAll(engine, stream, header, sizeof header)) return 0;
  const int64_t at = stream.tell(engine);
  if (at < 0) return 0;
  self->chunks->push_back({at + length, true});
  return 1;
}

int32_t chunkEnd(QeModuleContext* context, void* object) {
  StreamHolderObject* self = of(context, object);
  if (!self) return 0;
  Engine& engine = *Engine::fromContext(context);
  if (self->chunks->empty() || !self->chunks->back().writing) {
    setError(&engine, QE_INVALID_STATE, "no chunk is being written");
    return 0;
  }
  const int64_t end = self->chunks->back().end;
  self->chunks->pop_back();
  const int64_t at = streamOf(self->stream).tell(engine);
  if (at != end) {
    if (at >= 0) setError(&engine, QE_INVALID_STATE, "a chunk's body differs from its announced length");
    return 0;
  }
  return 1;
}

}  // namespace holder
}  // namespace qecore::io
