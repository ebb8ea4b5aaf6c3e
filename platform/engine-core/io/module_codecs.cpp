// The media manager's way to module codecs: every concrete, constructible type derived from the codec
// base describes its format in word 2 of its method table and opens a path in word 7.
#include "module_codecs.h"

#include <mutex>
#include <vector>

#include "qe/document.h"
#include "path.h"

namespace qecore::io {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool listed(const char* extensions, const std::string& path) {
  const std::string name = lastComponent(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || !extensions) return false;
  const std::string extension = lower(name.substr(dot));
  const std::string_view list = extensions;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(';', start), list.size());
    if (lower(list.substr(start, end - start)) == extension) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool openWithModuleCodec(Engine& engine, ObjectRecord* manager, const std::string& path, const std::string& base,
                         ObjectRecord** loaded, bool& found) {
  found = false;
  *loaded = nullptr;
  std::vector<int32_t> codecs;
  {
    std::lock_guard<std::mutex> lock(engine.registryMutex);
    for (const auto& [id, entry] : engine.types) {
      const QeClassRecord* record = entry->classRecord();
      if (entry->kind() == QE_KIND_TYPE && entry->resolved && id != QE_CodecBase && isA(entry.get(), QE_CodecBase) &&
          record && record->constructors && record->constructors->construct && record->methodTable)
        codecs.push_back(id);
    }
  }
  // One codec, then the further kinds it makes (words 18 and 19 of the codec base).
  const auto tryCodec = [&](ObjectRecord* codec) {
    const auto* methods = static_cast<const QeDocumentCodecMethods*>(codec->type->classRecord()->methodTable);
    const QeCodecDescription* info = methods->getInfo ? methods->getInfo(&engine.context, codec->instance()) : nullptr;
    const bool matches = info && methods->open &&
                         (base.empty() ? listed(info->extension, path)
                                       : info->mediaType && lower(info->mediaType) == base);
    if (!matches) return;
    found = true;
    void* object = methods->open(&engine.context, codec->instance(), path.c_str(), manager->instance());
    if (object) {
      *loaded = ObjectRecord::of(object);
      retain(*loaded);
    }
  };
  for (const int32_t id : codecs) {
    ObjectRecord* codec = createObject(engine, id, Construction::Default, nullptr, 0, nullptr);
    if (!codec) {
      setError(&engine, 0);
      continue;
    }
    retain(codec);
    tryCodec(codec);
    const auto* methods = static_cast<const QeDocumentCodecMethods*>(codec->type->classRecord()->methodTable);
    const int32_t further = !found && methods->furtherKindCount && methods->codecForKind
                                ? methods->furtherKindCount(&engine.context, codec->instance())
                                : 0;
    for (int32_t n = 0; n < further && !found; ++n) {
      void* made = methods->codecForKind(&engine.context, codec->instance(), n);
      if (!made) {
        setError(&engine, 0);
        continue;
      }
      ObjectRecord* kind = ObjectRecord::of(made);
      retain(kind);
      tryCodec(kind);
      release(kind);
    }
    release(codec);
    if (found) return *loaded != nullptr;
  }
  return false;
}

}  // namespace qecore::io
