// The media handlers of the core's own formats: JSON values (3000) and XML trees (3020).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_part.h"
#include "kernel/entry.h"
#include "objects.h"
#include "qe/dom.h"
#include "qe/json.h"

namespace qecore::io {
namespace {

constexpr int32_t kDomTree = 3020;

void* loadJson(QeModuleContext* context, const void* bytes, uint32_t byteCount, const char*, void*) {
  ObjectRecord* value =
      json::parseValue(*Engine::fromContext(context), std::string_view(static_cast<const char*>(bytes), byteCount));
  if (!value) return nullptr;
  retain(value);
  return value->instance();
}

int32_t storeJson(QeModuleContext* context, void* object, void* stream, const char*, void*) {
  Engine& engine = *Engine::fromContext(context);
  // In pieces: a long text is neither copied to grow nor held twice.
  std::vector<std::string> pieces;
  if (!json::writeValuePieces(engine, ObjectRecord::of(object), false, pieces)) return 0;
  Stream& out = streamOf(ObjectRecord::of(stream));
  for (const std::string& piece : pieces)
    if (!writeAll(engine, out, piece.data(), piece.size())) return 0;
  return 1;
}

}  // namespace

// "nohist" among a media type's options: the loaded tree gets no history of its own (its owner attaches one).
void* newLoadedTree(QeModuleContext* context, const char* options) {
  bool history = true;
  for (std::string_view rest = options ? options : ""; !rest.empty();) {
    const size_t end = std::min(rest.find(';'), rest.size());
    if (rest.substr(0, end) == "nohist") history = false;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  const QeDomTreeParameters block{history ? QE_DOM_TREE_WITH_HISTORY : 0u, 0};
  return qeServices(context)->types->createObjectWithParams(context, kDomTree, &block, sizeof block);
}

namespace {

void* loadXml(QeModuleContext* context, const void* bytes, uint32_t byteCount, const char* options, void*) {
  const QeServiceDirectory* services = qeServices(context);
  if (!services->dom) {
    setError(Engine::fromContext(context), QE_UNSUPPORTED_SERIALIZATION, "this engine reads no XML");
    return nullptr;
  }
  void* tree = newLoadedTree(context, options);
  if (!tree) return nullptr;
  if (!services->dom->parseXml(context, tree, static_cast<const char*>(bytes), byteCount)) {
    services->types->discardObject(context, tree);
    return nullptr;
  }
  return services->holds->retainObject(context, tree);
}

int32_t storeXml(QeModuleContext* context, void* object, void* stream, const char*, void*) {
  const QeServiceDirectory* services = qeServices(context);
  if (!services->dom) {
    setError(Engine::fromContext(context), QE_UNSUPPORTED_SERIALIZATION, "this engine writes no XML");
    return 0;
  }
  uint32_t length = 0;
  char* text = services->dom->writeXml(context, object, services->dom->documentNode(context, object), &length);
  if (!text) return 0;
  const bool ok = writeAll(*Engine::fromContext(context), streamOf(ObjectRecord::of(stream)), text, length);
  services->memory->freeMemory(context, text);
  return ok ? 1 : 0;
}

}  // namespace

extern const QeMediaHandlerSpec kJsonHandler = {"JSON", "application/json", ".json", QE_Json, 0, loadJson, storeJson};
extern const QeMediaHandlerSpec kXmlHandler = {"XML", "application/xml", ".xml", kDomTree, 0, loadXml, storeXml};

}  // namespace qecore::io
