// Codec types of the modules (derived from 203) as media handlers: each concrete codec type becomes one
// handler whose texts come from its description. The manager calls the codec through its method table;
// the codec's bytes are its own (no ";encoding=z" packing of ours).
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "codec_media.h"
#include "kernel/entry.h"
#include "qe/codec.h"
#include "qe/io.h"
#include "qe/text.h"

namespace qecore::io {
namespace {

struct CodecHandler {
  QeMediaHandlerSpec spec{};  // first: a spec pointer is a handler pointer
  int32_t typeId = 0;
  std::string name, mediaType, extension;
  Bytes signature;
};

struct CodecTable {
  std::mutex mutex;
  std::map<uint64_t, std::map<int32_t, std::unique_ptr<CodecHandler>>> byEngine;
};

CodecTable& codecTable() {
  static CodecTable* table = new CodecTable;  // as long as the process, like the handler table
  return *table;
}

// Never called: the manager reaches codecs through their tables; these mark what the codec can do.
void* unusedLoad(QeModuleContext* context, const void*, uint32_t, const char*, void*) {
  setError(Engine::fromContext(context), QE_INVALID_STATE, "a codec is not loaded through its spec");
  return nullptr;
}
int32_t unusedStore(QeModuleContext* context, void*, void*, const char*, void*) {
  setError(Engine::fromContext(context), QE_INVALID_STATE, "a codec is not stored through its spec");
  return 0;
}

const QeCodecMethods* methodsOf(ObjectRecord* codec) {
  return static_cast<const QeCodecMethods*>(static_cast<QeObjectHeader*>(codec->instance())->methods);
}

ObjectRecord* newCodec(Engine& engine, int32_t typeId) {
  ObjectRecord* codec = createObject(engine, typeId, Construction::Default, nullptr, 0, nullptr);
  if (codec) retain(codec);
  return codec;
}

std::unique_ptr<CodecHandler> describe(Engine& engine, int32_t typeId) {
  const int32_t saved = errorCode(&engine);
  ObjectRecord* codec = newCodec(engine, typeId);
  if (!codec) {
    if (!saved) clearError(&engine);  // a codec that cannot be made is no handler, not a failure here
    return nullptr;
  }
  const QeCodecMethods* methods = methodsOf(codec);
  QeModuleContext* context = &engine.context;
  const QeCodecDescription* description = methods->description ? methods->description(context, codec->instance())
                                                                 : nullptr;
  std::unique_ptr<CodecHandler> handler;
  if (description && description->mediaType) {
    handler = std::make_unique<CodecHandler>();
    handler->typeId = typeId;
    handler->name = description->name ? description->name : "";
    handler->mediaType = description->mediaType;
    handler->extension = description->extension ? description->extension : "";
    if (description->signature && description->signature->bytes)
      handler->signature.assign(description->signature->bytes,
                                description->signature->bytes + description->signature->length);
    handler->spec.name = handler->name.c_str();
    handler->spec.mediaType = handler->mediaType.c_str();
    handler->spec.fileExtensions = handler->extension.c_str();
    handler->spec.objectType = methods->targetType ? methods->targetType(context, codec->instance()) : 0;
    handler->spec.partialRepresentation = methods->flag ? methods->flag(context, codec->instance()) : 0;
    handler->spec.load = methods->readBytes || methods->readText ? unusedLoad : nullptr;
    handler->spec.store = methods->writeBytes || methods->writeText ? unusedStore : nullptr;
  }
  release(codec);
  return handler;
}

const CodecHandler* handlerOf(Engine& engine, const QeMediaHandlerSpec* spec) {
  if (!spec) return nullptr;
  CodecTable& table = codecTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (const auto& [id, handler] : table.byEngine[engine.serial])
    if (handler && &handler->spec == spec) return handler.get();
  return nullptr;
}

}  // namespace

std::vector<const QeMediaHandlerSpec*> codecHandlers(Engine& engine) {
  std::vector<int32_t> ids;
  {
    std::lock_guard<std::mutex> lock(engine.registryMutex);
    for (const auto& [id, type] : engine.types)
      if (type->kind() == QE_KIND_TYPE && type->resolved && id != QE_CodecBase && isA(type.get(), QE_CodecBase))
        ids.push_back(id);
  }
  CodecTable& table = codecTable();
  std::vector<const QeMediaHandlerSpec*> out;
  for (int32_t id : ids) {
    {
      std::lock_guard<std::mutex> lock(table.mutex);
      auto& known = table.byEngine[engine.serial];
      const auto found = known.find(id);
      if (found != known.end()) {
        if (found->second) out.push_back(&found->second->spec);
        continue;
      }
    }
    // The codec's own functions run without our lock.
    std::unique_ptr<CodecHandler> handler = describe(engine, id);
    std::lock_guard<std::mutex> lock(table.mutex);
    auto& slot = table.byEngine[engine.serial][id];
    if (!slot) slot = std::move(handler);
    if (slot) out.push_back(&slot->spec);
  }
  return out;
}

bool isCodecHandler(Engine& engine, const QeMediaHandlerSpec* spec) { return handlerOf(engine, spec) != nullptr; }

const QeMediaHandlerSpec* findCodecBySignature(Engine& engine, const Bytes& bytes) {
  for (const QeMediaHandlerSpec* spec : codecHandlers(engine)) {
    const CodecHandler* handler = handlerOf(engine, spec);
    if (handler && !handler->signature.empty() && bytes.size() >= handler->signature.size() &&
        std::memcmp(bytes.data(), handler->signature.data(), handler->signature.size()) == 0)
      return spec;
  }
  return nullptr;
}

bool loadWithCodec(Engine& engine, const QeMediaHandlerSpec* spec, const std::string& path, const Bytes& bytes,
                   const std::string& options, ObjectRecord* formatter, ObjectRecord** loaded) {
  const CodecHandler* handler = handlerOf(engine, spec);
  ObjectRecord* codec = handler ? newCodec(engine, handler->typeId) : nullptr;
  if (!codec) return false;
  const QeCodecMethods* methods = methodsOf(codec);
  ObjectRecord* stream = newStreamObject(engine, memoryStream(bytes, false), nullptr);
  void* object = nullptr;
  if (stream) {
    static const unsigned char kNothing[1] = {0};
    const QeCodecInput input{path.c_str(), bytes.empty() ? kNothing : bytes.data(), static_cast<uint32_t>(bytes.size()),
                             0, stream->instance()};
    uint8_t handled = 0;
    QeCodecReadFn read = methods->readBytes ? methods->readBytes : methods->readText;
    // No lock of ours is held while the codec runs.
    object = read(&engine.context, codec->instance(), &input, options.c_str(),
                  formatter ? formatter->instance() : nullptr, &handled);
    release(stream);
  }
  release(codec);
  if (!object) {
    if (!errorCode(&engine)) setError(&engine, QE_IO_FAILURE, "\"%s\" could not be read", path.c_str());
    return false;
  }
  *loaded = ObjectRecord::of(object);
  return true;
}

bool storeWithCodec(Engine& engine, const QeMediaHandlerSpec* spec, ObjectRecord* object, ObjectRecord* sink,
                    const std::string& options, ObjectRecord* formatter) {
  const CodecHandler* handler = handlerOf(engine, spec);
  ObjectRecord* codec = handler ? newCodec(engine, handler->typeId) : nullptr;
  if (!codec) return false;
  const QeCodecMethods* methods = methodsOf(codec);
  QeModuleContext* context = &engine.context;
  void* log = formatter ? formatter->instance() : nullptr;
  bool written = false;
  if (methods->writeBytes) {
    written = methods->writeBytes(context, codec->instance(), object->instance(), sink->instance(), options.c_str(),
                                  log) != 0;
  } else if (methods->writeText) {
    const QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
    ObjectRecord* text =
        createObject(engine, QE_StringPrintFormatter, Construction::WithParams, &block, sizeof block, nullptr);
    if (text) {
      retain(text);
      const QeCodecTextOutput output{text->instance(), "UTF-8", 1, 0};
      written = methods->writeText(context, codec->instance(), object->instance(), &output, options.c_str(), log) != 0;
      int32_t length = 0;
      const char* bytes = written ? qeServices(context)->output->text(context, text->instance(), &length) : nullptr;
      written = bytes && writeAll(engine, streamOf(sink), bytes, static_cast<size_t>(length));
      release(text);
    }
  }
  release(codec);
  return written;
}

}  // namespace qecore::io
