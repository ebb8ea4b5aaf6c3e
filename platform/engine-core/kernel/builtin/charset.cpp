// Charsets (QE_Charset): created from a charset name. The name is read up to its terminating zero whatever
// block size is passed (callers pass 4), but never past kMaxName bytes.
#include <cstring>
#include <strings.h>

#include "builtin.h"

namespace qecore {
namespace {

constexpr size_t kMaxName = 31;
const char* const kKnownNames[] = {"UTF-8", "UTF-16LE"};

struct Charset {
  QeObjectHeader header;
  char name[kMaxName + 1];
  int32_t defaultCharacter;
};

int32_t constructWithParams(QeModuleContext* context, void* object, const void* parameters, int32_t) {
  Engine* engine = Engine::fromContext(context);
  if (!parameters) {
    setError(engine, QE_INVALID_ARGUMENT, "a charset needs a name");
    return 0;
  }
  const char* name = static_cast<const char*>(parameters);
  const size_t length = strnlen(name, kMaxName + 1);
  if (length > kMaxName) {
    setError(engine, QE_INVALID_ARGUMENT, "charset name is longer than %zu bytes", kMaxName);
    return 0;
  }
  for (const char* known : kKnownNames)
    if (strcasecmp(known, name) == 0) {
      if (!baseConstruct(context, object)) return 0;
      auto* self = static_cast<Charset*>(object);
      std::memcpy(self->name, known, std::strlen(known) + 1);
      self->defaultCharacter = '?';
      return 1;
    }
  setError(engine, QE_INVALID_ARGUMENT, "unknown charset \"%.*s\"", static_cast<int>(length), name);
  return 0;
}

int32_t copy(QeModuleContext* context, void* object, const void* source) {
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<Charset*>(object);
  const auto* other = static_cast<const Charset*>(source);
  std::memcpy(self->name, other->name, sizeof self->name);
  self->defaultCharacter = other->defaultCharacter;
  return 1;
}

void destroy(QeModuleContext* context, void* object) { baseDestroy(context, object); }

const QeConstructorTable kConstructors = {nullptr, copy, constructWithParams, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kCharsetDescriptor};
uint32_t instanceSize() { return sizeof(Charset); }
const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace

const QeTypeDescriptor kCharsetDescriptor = {
    QE_KIND_TYPE, 0, QE_Charset, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

const char* charsetName(const void* charset) { return static_cast<const Charset*>(charset)->name; }

}  // namespace qecore
