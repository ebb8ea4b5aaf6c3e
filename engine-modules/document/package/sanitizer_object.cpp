// The sanitizer engine object (QE_DocumentSanitizer) and its client table: it keeps the message log
// that every check appends to, for the caller to read back whole.
#include <cstring>
#include <new>
#include <string>

#include "interfaces/entry.h"
#include "module/tables.h"
#include "package/sanitizer.h"

namespace doc::sanitizer {
namespace {

struct Sanitizer {
  QeObjectHeader header;
  std::string* log;  // only grows
};

Sanitizer* self(void* object) { return static_cast<Sanitizer*>(object); }

void destroy(Context* c, void* object) {
  delete self(object)->log;
  self(object)->log = nullptr;
  destroyBase(c, object, QE_UserObjectBase);
}

int32_t construct(Context* c, void* object) {
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  self(object)->log = new (std::nothrow) std::string();
  if (!self(object)->log) {
    destroyBase(c, object, QE_UserObjectBase);
    report(c, QE_OUT_OF_MEMORY);
    return 0;
  }
  return 1;
}

std::string& logOf(void* object) { return *self(object)->log; }
const QeDomServices* dom(Context* c) { return services(c)->dom; }

// A log line that cannot be allocated must not leave through a C entry as an exception: the check
// answers "could not check" with OUT_OF_MEMORY instead (the line itself is not half written).
template <typename Check>
int32_t guarded(Context* c, Check&& check) {
  try {
    return check();
  } catch (const std::bad_alloc&) {
    report(c, QE_OUT_OF_MEMORY);
    return kError;
  }
}

int32_t verifyFileOp(Context* c, void* object, const char* path, const char* directory) {
  return guarded(c, [&] { return verifyFile(c, path, directory, logOf(object)); });
}
int32_t verifyDocumentOp(Context*, void*, void*) { return kValid; }
int32_t verifyPageOp(Context* c, void* object, void* page) {
  return guarded(c, [&] { return verifyPage(c, page, logOf(object)); });
}
int32_t recoverPageInkOp(Context* c, void*, void* page) { return recoverPageInk(c, page); }

void* verifyContentOp(Context* c, void* object, void* content, int32_t* result) {
  int32_t code = kError;
  void* iterator = nullptr;
  guarded(c, [&] {
    QeDomNode* node = dom(c)->nodeOfObject(c, content);
    iterator = node ? sanitizer::verifyContent(c, node, &code, logOf(object)) : nullptr;
    return code;
  });
  if (result) *result = iterator ? code : kError;
  return iterator;
}
int32_t fieldOp(Context* c, void* object, void* field) {
  return guarded(c, [&] { return sanitizeContentField(c, field, logOf(object)); });
}
int32_t resetFieldOp(Context* c, void*, void* field) {
  QeDomNode* node = dom(c)->nodeOfObject(c, field);
  return guarded(c, [&] { return node ? resetContentField(c, node) : 0; }) > 0 ? 1 : 0;
}

// Appends the log and a NUL (counted in the length); the capacity grows by half, or to fit.
int32_t getMessagesOp(Context* c, void* object, QeTextBuffer* buffer) {
  const std::string& log = logOf(object);
  if (log.empty()) return 1;
  const uint64_t needed = static_cast<uint64_t>(buffer->length) + log.size() + 1;
  if (needed > UINT32_MAX) {
    report(c, QE_OUT_OF_MEMORY);
    return 0;
  }
  if (needed > buffer->capacity) {
    const uint64_t half = static_cast<uint64_t>(buffer->capacity) + buffer->capacity / 2;
    const uint32_t capacity = static_cast<uint32_t>(half > needed && half <= UINT32_MAX ? half : needed);
    void* grown = services(c)->memory->reallocateArray(c, buffer->data, 1, capacity);
    if (!grown) return 0;
    buffer->data = static_cast<char*>(grown);
    buffer->capacity = capacity;
  }
  std::memcpy(buffer->data + buffer->length, log.data(), log.size());
  buffer->data[buffer->length + log.size()] = '\0';
  buffer->length = static_cast<uint32_t>(needed);
  return 1;
}

struct Methods {
  QeMethodTableHeader header;
  int32_t (*verifyFile)(Context*, void*, const char*, const char*);
  int32_t (*verifyDocument)(Context*, void*, void*);
  int32_t (*verifyPage)(Context*, void*, void*);
  int32_t (*recoverPageInk)(Context*, void*, void*);
  void* (*verifyContent)(Context*, void*, void* content, int32_t* result);
  int32_t (*sanitizeContentField)(Context*, void*, void* field);
  int32_t (*resetContentField)(Context*, void*, void* field);
  int32_t (*getMessages)(Context*, void*, QeTextBuffer*);
};

uint32_t instanceSize() { return sizeof(Sanitizer); }
const void* getInterface(Context*, int32_t id) { return id == QE_IDocumentSanitizer ? QE_INTERFACE_API_TABLE : nullptr; }

const Methods kMethods = {{destroy, &kDescriptors[33]}, verifyFileOp, verifyDocumentOp, verifyPageOp, recoverPageInkOp,
                          verifyContentOp, fieldOp, resetFieldOp, getMessagesOp};
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};

// ---- function interface

using api::QeRef;

// The sanitizer behind a handle; anything else is INVALID_OPERATION with `message` (may be null).
void* target(Context* c, QeRef reference, const char* message = nullptr) {
  void* object = reference ? services(c)->references->resolveReference(c, reference) : nullptr;
  if (!object) return nullptr;
  if (!services(c)->objects->isInstanceOf(c, object, QE_DocumentSanitizer)) {
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, message);
    return nullptr;
  }
  return object;
}

void* argument(Context* c, QeRef reference, int32_t type) {
  void* object = reference ? services(c)->references->resolveReference(c, reference) : nullptr;
  if (!object) return nullptr;
  if (!services(c)->objects->isInstanceOf(c, object, type)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return object;
}

int32_t verifyFileEntry(QeRef engine, QeRef sanitizer, QeRef charset, const _qeString* path, const _qeString* directory) {
  Context* c = api::entryContext(engine);
  if (!c) return -1;
  void* object = target(c, sanitizer);
  if (!object) return -1;
  api::Text pathText(c, charset, path);
  if (!pathText) return -1;
  // An empty working folder is the same as none.
  if (directory && directory->bytes && directory->byteCount != 0) {
    api::Text directoryText(c, charset, directory);
    if (!directoryText) return -1;
    return verifyFileOp(c, object, pathText.get(), directoryText.get());
  }
  return verifyFileOp(c, object, pathText.get(), nullptr);
}

int32_t verifyDocumentEntry(QeRef engine, QeRef sanitizer, QeRef document) {
  Context* c = api::entryContext(engine);
  if (!c) return -1;
  void* object = target(c, sanitizer);
  if (!object) return -1;
  void* d = argument(c, document, QE_Document);
  return d ? verifyDocumentOp(c, object, d) : -1;
}

int32_t verifyPageEntry(QeRef engine, QeRef sanitizer, QeRef page) {
  Context* c = api::entryContext(engine);
  if (!c) return -1;
  void* object = target(c, sanitizer);
  if (!object) return -1;
  void* p = argument(c, page, QE_Page);
  return p ? verifyPageOp(c, object, p) : -1;
}

int32_t recoverPageInkEntry(QeRef engine, QeRef sanitizer, QeRef page) {
  Context* c = api::entryContext(engine);
  if (!c) return -1;
  void* object = target(c, sanitizer);
  if (!object) return -1;
  void* p = argument(c, page, QE_Page);
  return p ? recoverPageInkOp(c, object, p) : -1;
}

// A DOM node handle argument; anything else is INVALID_OBJECT.
void* nodeArgument(Context* c, QeRef reference) {
  void* object = reference ? services(c)->references->resolveReference(c, reference) : nullptr;
  if (!object) {
    if (!reference) report(c, QE_INVALID_USER_BUFFER);
    return nullptr;
  }
  if (!dom(c)->nodeOfObject(c, object)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return object;
}

QeRef verifyContentEntry(QeRef engine, QeRef sanitizer, QeRef content, int32_t* result) {
  Context* c = api::entryContext(engine);
  if (result) *result = -1;
  void* object = c ? target(c, sanitizer) : nullptr;
  void* node = object ? nodeArgument(c, content) : nullptr;
  if (!node) return nullptr;
  if (!result) {
    report(c, QE_INVALID_USER_BUFFER);
    return nullptr;
  }
  void* iterator = verifyContentOp(c, object, node, result);
  if (!iterator) return nullptr;
  // A new object: the reference takes its first hold.
  QeRef r = services(c)->references->newReference(c, iterator, 0);
  if (!r) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    services(c)->types->discardObject(c, iterator);
    services(c)->memory->exchangeError(c, code ? code : QE_OUT_OF_MEMORY);
    *result = -1;
  }
  return r;
}

int32_t sanitizeContentFieldEntry(QeRef engine, QeRef sanitizer, QeRef field) {
  Context* c = api::entryContext(engine);
  void* object = c ? target(c, sanitizer) : nullptr;
  void* node = object ? nodeArgument(c, field) : nullptr;
  return node ? fieldOp(c, object, node) : -1;
}

int32_t resetContentFieldEntry(QeRef engine, QeRef sanitizer, QeRef field) {
  Context* c = api::entryContext(engine);
  void* object = c ? target(c, sanitizer) : nullptr;
  void* node = object ? nodeArgument(c, field) : nullptr;
  return node ? resetFieldOp(c, object, node) : 0;
}

int32_t getMessagesEntry(QeRef engine, QeRef sanitizer, QeRef charset, _qeString* messages) {
  Context* c = api::entryContext(engine);
  if (!c) return 0;
  void* object = target(c, sanitizer, "target is not a qeDocumentSanitizer");
  if (!object) return 0;
  if (!messages) {
    services(c)->memory->reportError(c, QE_INVALID_USER_BUFFER, "messages must not be NULL");
    return 0;
  }
  QeTextBuffer buffer{nullptr, 0, 0};
  int32_t ok = getMessagesOp(c, object, &buffer);
  if (ok) ok = api::exportText(c, buffer.data ? buffer.data : "", charset, messages);
  release(c, buffer.data);
  return ok;
}

}  // namespace

}  // namespace doc::sanitizer

namespace doc {
const QeClassRecord kDocumentSanitizerClass = {sanitizer::instanceSize, &sanitizer::kMethods, &sanitizer::kConstructors,
                                               sanitizer::getInterface, nullptr, nullptr};
const QeIDocumentSanitizer kDocumentSanitizerApi = {sanitizer::verifyFileEntry, sanitizer::verifyDocumentEntry,
                                                    sanitizer::verifyPageEntry, sanitizer::recoverPageInkEntry,
                                                    sanitizer::verifyContentEntry, sanitizer::sanitizeContentFieldEntry,
                                                    sanitizer::resetContentFieldEntry, sanitizer::getMessagesEntry};
}  // namespace doc
