// The ink codecs' readers on any bytes, through the media manager and a real file: a file that reads is
// stored again, and what was stored must read again. Binary JSON is read from a memory stream the same way.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_engine.h"
#include "qe/codec.h"
#include "qe/fs.h"
#include "qe/io.h"

namespace {

#if defined(FUZZ_TARGET_text_ink)
constexpr const char* kType = "application/vnd.velinor.ink";
#elif defined(FUZZ_TARGET_jink)
constexpr const char* kType = "application/vnd.velinor.razuvor";
#elif defined(FUZZ_TARGET_bink)
constexpr const char* kType = "application/vnd.velinor.bink;nofail";
#else
constexpr const char* kType = nullptr;
#endif

const QeIMediaManager* media(fuzz::Engine& e) {
  static const auto* table = static_cast<const QeIMediaManager*>(qeGetInterface(e.engine, QE_IMediaManager));
  return table;
}

_qeReference* manager(fuzz::Engine& e) {
  static _qeReference* m = [&] {
    _qeReference* made = nullptr;
    qeGetTypeProperty(e.engine, QE_MediaManager, QE_MEDIA_MANAGER_PROPERTY_DEFAULT, &made, sizeof made);
    return made;
  }();
  return m;
}

_qeReference* load(fuzz::Engine& e, const std::string& file, const char* type) {
  const _qeString path = fuzz::text(file), t = {type, static_cast<int32_t>(std::strlen(type))};
  return media(e)->load(e.engine, manager(e), nullptr, &path, &t, nullptr);
}

bool store(fuzz::Engine& e, _qeReference* object, const std::string& file, const char* type) {
  const _qeString path = fuzz::text(file), t = {type, static_cast<int32_t>(std::strlen(type))};
  return media(e)->store(e.engine, manager(e), object, nullptr, &path, &t, nullptr) != 0;
}

// Binary JSON: one value from the bytes, written and read again.
void binaryJson(fuzz::Engine& e, const uint8_t* data, size_t size) {
  const QeServiceDirectory* s = e.services;
  QeModuleContext* c = e.context;
  void* codec = s->holds->retainObject(c, s->types->createObject(c, QE_BinaryJson));
  FUZZ_CHECK(codec);
  const auto* methods = *static_cast<const QeBinaryJsonMethods* const*>(codec);
  const std::string in = (e.root / "value.bjson").string();
  fuzz::spit(in, data, size);
  auto readFile = [&](const std::string& file) -> void* {
    void* stream = s->files->open(c, s->files->getDefaultFileSystem(c), file.c_str(), QE_OPEN_READ);
    if (!stream) return nullptr;
    void* holder = s->files->newStreamHolder(c, stream);
    void* value = holder ? s->holds->retainObject(c, methods->read(c, codec, holder)) : nullptr;
    s->holds->releaseObject(c, holder);
    s->holds->releaseObject(c, stream);
    return value;
  };
  void* value = readFile(in);
  if (value) {
    const std::string out = (e.root / "again.bjson").string();
    void* stream = s->files->open(c, s->files->getDefaultFileSystem(c), out.c_str(), QE_OPEN_WRITE);
    FUZZ_CHECK(stream);
    void* holder = s->files->newStreamHolder(c, stream);
    FUZZ_CHECK(holder && methods->write(c, codec, holder, value));
    s->holds->releaseObject(c, holder);
    s->holds->releaseObject(c, stream);
    void* again = readFile(out);
    FUZZ_CHECK(again);
    s->holds->releaseObject(c, again);
    s->holds->releaseObject(c, value);
  }
  s->holds->releaseObject(c, codec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine(true);
  if (!kType) {
    binaryJson(e, data, size);
    return 0;
  }
  const std::string in = (e.root / "in").string(), out = (e.root / "out").string();
  fuzz::spit(in, data, size);
  _qeReference* ink = load(e, in, kType);
  if (!ink) {
    FUZZ_CHECK(qeGetError(e.engine) != 0);
    return 0;
  }
  // What reads is written, and what is written reads.
  if (store(e, ink, out, kType)) {
    _qeReference* again = load(e, out, kType);
    FUZZ_CHECK(again);
    qeReleaseObject(e.engine, again);
  }
  qeReleaseObject(e.engine, ink);
  return 0;
}
