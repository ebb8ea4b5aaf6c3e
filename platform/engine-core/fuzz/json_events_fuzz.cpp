// The JSON event parser over the text reader, with a handler that checks the events nest properly.
#include <cstdint>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_engine.h"
#include "qe/json.h"

namespace {

constexpr int32_t kCheckerType = 7390;
std::vector<char> gOpen;  // '{', '[', 'm' (member), 'e' (element)

int32_t value(QeModuleContext*, void*, int32_t, const void*) { return 1; }
int32_t open(char kind) {
  gOpen.push_back(kind);
  FUZZ_CHECK(gOpen.size() < 4 * QE_JSON_MAX_DEPTH);
  return 1;
}
int32_t close(char kind) {
  FUZZ_CHECK(!gOpen.empty() && gOpen.back() == kind);
  gOpen.pop_back();
  return 1;
}
int32_t name(QeModuleContext*, void*, const _qeString* n) {
  FUZZ_CHECK(!gOpen.empty() && gOpen.back() == '{' && n && n->byteCount >= 0);
  return 1;
}
const QeIJsonEventHandler kChecker = {
    value, value, value, value, value,
    [](QeModuleContext*, void*) { return open('{'); }, name,
    [](QeModuleContext*, void*) { return open('m'); }, [](QeModuleContext*, void*) { return close('m'); },
    [](QeModuleContext*, void*) { return close('{'); }, [](QeModuleContext*, void*) { return open('['); },
    [](QeModuleContext*, void*) { return open('e'); }, [](QeModuleContext*, void*) { return close('e'); },
    [](QeModuleContext*, void*) { return close('['); },
};
const void* checkerInterface(QeModuleContext*, int32_t id) { return id == QE_IJsonEventHandler ? &kChecker : nullptr; }
uint32_t checkerSize() { return sizeof(QeObjectHeader); }
int32_t construct(QeModuleContext*, void*) { return 1; }
void destroy(QeModuleContext*, void*) {}
extern const QeTypeDescriptor kCheckerDescriptor;
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kCheckerDescriptor};
const QeClassRecord kClass = {checkerSize, &kMethods, &kConstructors, checkerInterface, nullptr, nullptr};
const QeTypeDescriptor kCheckerDescriptor = {QE_KIND_TYPE, 0, kCheckerType, QE_UserObjectBase, -1, &kClass,
                                             nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::probeType() = &kCheckerDescriptor;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine();
  const QeServiceDirectory* s = e.services;
  gOpen.clear();
  void* handler = s->holds->holdNewObject(e.context, s->types->createObject(e.context, kCheckerType));
  const QeJsonTextReaderParameters readerBlock{reinterpret_cast<const char*>(data), static_cast<int32_t>(size)};
  void* reader = s->holds->holdNewObject(
      e.context, s->types->createObjectWithParams(e.context, QE_JsonTextReader, &readerBlock, sizeof readerBlock));
  const QeJsonParserParameters block{handler, reader, nullptr, "fuzz"};
  void* parser =
      s->holds->holdNewObject(e.context, s->types->createObjectWithParams(e.context, QE_JsonParser, &block, sizeof block));
  FUZZ_CHECK(handler && reader && parser);
  const auto* methods = static_cast<const QeJsonParserMethods*>(s->types->getMethodTable(e.context, QE_JsonParser));
  const int32_t ran = methods->run(e.context, parser);
  if (ran == 1) FUZZ_CHECK(gOpen.empty());
  for (void* object : {parser, reader, handler}) s->holds->releaseObject(e.context, object);
  // The tree reader accepts exactly what the event parser accepts.
  static const auto* json = static_cast<const QeIJson*>(qeGetInterface(e.engine, QE_IJson));
  const _qeString text{reinterpret_cast<const char*>(data), static_cast<int32_t>(size)};
  _qeReference* value = json->parse(e.engine, nullptr, &text);
  if ((value != nullptr) != (ran == 1)) {
    std::fprintf(stderr, "event parser %d, tree reader %s: %s\n", ran, value ? "accepts" : "refuses",
                 qeGetErrorMessage(e.engine));
    std::abort();
  }
  if (value) qeReleaseObject(e.engine, value);
  return 0;
}
