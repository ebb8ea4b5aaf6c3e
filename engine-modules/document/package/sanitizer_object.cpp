// The sanitizer engine object (QE_DocumentSanitizer) and its client table: it keeps the message log
// that every check appends to, for the caller to read back whole.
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

int32_t verifyFileOp(Context* c, void* object, const char* path, const char* directory) {
  return verifyFile(c, path, directory, logOf(object));
}
int32_t verifyDocumentOp(Context*, void*, void*) { return kValid; }
int32_t verifyPageOp(Context* c, void* object, void* page) { return verifyPage(c, page, logOf(object)); }
int32_t recoverPageInkOp(Context* c, void*, void* page) { return recoverPageInk(c, page); }

struct Methods {
  QeMethodTableHeader header;
  int32_t (*verifyFile)(Context*, void*, const char*, const char*);
  int32_t (*verifyDocument)(Context*, void*, void*);
  int32_t (*verifyPage)(Context*, void*, void*);
  int32_t (*recoverPageInk)(Context*, void*, void*);
};

uint32_t instanceSize() { return sizeof(Sanitizer); }
const void* getInterface(Context*, int32_t id) { return id == QE_IDocumentSanitizer ? QE_INTERFACE_API_TABLE : nullptr; }

const Methods kMethods = {{destroy, &kDescriptors[33]}, verifyFileOp, verifyDocumentOp, verifyPageOp, recoverPageInkOp};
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

// Content and field checks are not built yet: they fail plainly rather than answer VALID.
constexpr const char* kNotServed = "content checks are not available";

QeRef verifyContentEntry(QeRef engine, QeRef sanitizer, QeRef, int32_t* result) {
  Context* c = api::entryContext(engine);
  if (result) *result = -1;
  if (!c || !target(c, sanitizer)) return nullptr;
  services(c)->memory->reportError(c, QE_INVALID_OPERATION, kNotServed);
  return nullptr;
}

int32_t sanitizeContentFieldEntry(QeRef engine, QeRef sanitizer, QeRef) {
  Context* c = api::entryContext(engine);
  if (!c || !target(c, sanitizer)) return -1;
  services(c)->memory->reportError(c, QE_INVALID_OPERATION, kNotServed);
  return -1;
}

int32_t resetContentFieldEntry(QeRef engine, QeRef sanitizer, QeRef) {
  Context* c = api::entryContext(engine);
  if (!c || !target(c, sanitizer)) return 0;
  services(c)->memory->reportError(c, QE_INVALID_OPERATION, kNotServed);
  return 0;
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
  return api::exportText(c, logOf(object).c_str(), charset, messages);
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
