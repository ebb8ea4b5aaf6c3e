#include "doc_tables.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "../real_function.h"
#include "qe/document.h"
#include "qe/module.h"
#include "qe/qe.h"

namespace doc_tables {

Counts& counts() {
  static Counts c;
  return c;
}

namespace {

std::mutex gMutex;
const QeIDocumentPriv* gRealDocument = nullptr;
QeIDocumentPriv gDocument;
const QeIPage* gRealPage = nullptr;
QeIPage gPage;
const QeICustomAttributeSet* gRealAttributes = nullptr;
QeICustomAttributeSet gAttributes;
std::optional<std::string> gPageId;
std::optional<int32_t> gIsModified;
std::optional<int64_t> gInkTagId;
const QeIDocumentSanitizer* gRealSanitizer = nullptr;
QeIDocumentSanitizer gSanitizer;
const QeIPageChangeSet* gRealChangeSet = nullptr;
QeIPageChangeSet gChangeSet;
std::optional<int32_t> gApply;
const QeIContentPriv* gRealContent = nullptr;
QeIContentPriv gContent;
const QeIContentFieldPriv* gRealField = nullptr;
QeIContentFieldPriv gField;
std::atomic<int32_t> gRefused{0};

void record(QeDocumentAsyncCallback callback, void* user) {
  counts().lastStubNull.store(callback == nullptr);
  counts().lastRecordNull.store(user == nullptr);
}

void pass(const void* a, const void* b = nullptr, const void* c = nullptr) {
  counts().passed[0].store(reinterpret_cast<uintptr_t>(a));
  counts().passed[1].store(reinterpret_cast<uintptr_t>(b));
  counts().passed[2].store(reinterpret_cast<uintptr_t>(c));
}

const void* wrapped(int32_t interfaceId, const void* table) {
  if (!table) return table;
  std::lock_guard<std::mutex> lock(gMutex);
  if (interfaceId == QE_IDocumentPriv) {
    gRealDocument = static_cast<const QeIDocumentPriv*>(table);
    gDocument = *gRealDocument;
    gDocument.isModified = [](QeRef e, QeRef d) -> int32_t {
      if (!gIsModified) return gRealDocument->isModified(e, d);
      if (*gIsModified == -1) qeSetError(e, QE_INVALID_STATE);
      return *gIsModified;
    };
    gDocument.save = [](QeRef e, QeRef d, QeDocumentAsyncCallback c, void* u) {
      record(c, u);
      return gRealDocument->save(e, d, c, u);
    };
    gDocument.saveAs = [](QeRef e, QeRef d, QeRef cs, QeInText* p, QeDocumentAsyncCallback c, void* u) {
      record(c, u);
      return gRealDocument->saveAs(e, d, cs, p, c, u);
    };
    gDocument.getPageIdAt = [](QeRef e, QeRef d, int32_t i, QeRef cs, _qeString* s) {
      counts().getPageIdAt.fetch_add(1);
      counts().lastCapacity.store(static_cast<int>(s->byteCount));
      return gRealDocument->getPageIdAt(e, d, i, cs, s);
    };
    return &gDocument;
  }
  if (interfaceId == QE_IPage) {
    gRealPage = static_cast<const QeIPage*>(table);
    gPage = *gRealPage;
    gPage.getId = [](QeRef e, QeRef p, QeRef cs, _qeString* s) -> int32_t {
      counts().getId.fetch_add(1);
      counts().lastCapacity.store(static_cast<int>(s->byteCount));
      if (!gPageId) return gRealPage->getId(e, p, cs, s);
      // As the module writes texts: as much as fits, and the full length back.
      const int32_t length = static_cast<int32_t>(gPageId->size());
      if (s->bytes) std::memcpy(const_cast<char*>(s->bytes), gPageId->data(), std::min(length, s->byteCount));
      s->byteCount = length;
      return 1;
    };
    gPage.erase = [](QeRef e, QeRef p, QeRef s) {
      pass(s);
      return gRealPage->erase(e, p, s);
    };
    gPage.transform = [](QeRef e, QeRef p, QeRef s, const float* t) {
      pass(s, t);
      return gRealPage->transform(e, p, s, t);
    };
    gPage.moveToLayer = [](QeRef e, QeRef p, QeRef s, QeRef l) {
      pass(s, l);
      return gRealPage->moveToLayer(e, p, s, l);
    };
    gPage.getTypesetData = [](QeRef e, QeRef p, QeRef f, QeRef s, QeRef c) {
      pass(f, s, c);
      return gRealPage->getTypesetData(e, p, f, s, c);
    };
    gPage.getInkTagIdForObject = [](QeRef e, QeRef p, QeRef o) -> int64_t {
      if (!gInkTagId) return gRealPage->getInkTagIdForObject(e, p, o);
      qeSetError(e, *gInkTagId == -1 ? QE_INVALID_STATE : 0);
      return *gInkTagId;
    };
    return &gPage;
  }
  if (interfaceId == QE_ICustomAttributeSet) {
    gRealAttributes = static_cast<const QeICustomAttributeSet*>(table);
    gAttributes = *gRealAttributes;
    gAttributes.getCustomAttributeAt = [](QeRef e, QeRef t, int32_t i, QeRef cs, _qeString* n, _qeString* v) {
      counts().attributeAt.fetch_add(1);
      counts().nameCapacity.store(static_cast<int>(n->byteCount));
      return gRealAttributes->getCustomAttributeAt(e, t, i, cs, n, v);
    };
    gAttributes.getCustomAttribute = [](QeRef e, QeRef t, QeRef cs, QeInText* n, _qeString* v) {
      counts().attributeText.fetch_add(1);
      return gRealAttributes->getCustomAttribute(e, t, cs, n, v);
    };
    return &gAttributes;
  }
  if (interfaceId == QE_IDocumentSanitizer) {
    gRealSanitizer = static_cast<const QeIDocumentSanitizer*>(table);
    gSanitizer = *gRealSanitizer;
    gSanitizer.getMessages = [](QeRef e, QeRef s, QeRef cs, _qeString* m) {
      counts().messages.fetch_add(1);
      return gRealSanitizer->getMessages(e, s, cs, m);
    };
    return &gSanitizer;
  }
  if (interfaceId == QE_IPageChangeSet) {
    gRealChangeSet = static_cast<const QeIPageChangeSet*>(table);
    gChangeSet = *gRealChangeSet;
    gChangeSet.apply = [](QeRef e, QeRef set) -> int32_t {
      counts().applies.fetch_add(1);
      if (!gApply) return gRealChangeSet->apply(e, set);
      qeSetError(e, *gApply == -1 ? QE_INVALID_STATE : 0);
      return *gApply;
    };
    return &gChangeSet;
  }
  if (interfaceId == QE_IContentPriv) {
    gRealContent = static_cast<const QeIContentPriv*>(table);
    gContent = *gRealContent;
    gContent.getGestureConfiguration = [](QeRef e, QeRef c, QeRef cs, QeInText* id, _qeString* b, _qeString* n,
                                          _qeString* s) {
      counts().gestureReads.fetch_add(1);
      counts().lastShortCapacity.store(static_cast<int>(b->byteCount));
      return gRealContent->getGestureConfiguration(e, c, cs, id, b, n, s);
    };
    return &gContent;
  }
  if (interfaceId == QE_IContentFieldPriv) {
    gRealField = static_cast<const QeIContentFieldPriv*>(table);
    gField = *gRealField;
    gField.getConfiguration = [](QeRef e, QeRef f, QeRef cs, _qeString* b, _qeString* n, _qeString* s) {
      counts().configurationReads.fetch_add(1);
      counts().lastShortCapacity.store(static_cast<int>(b->byteCount));
      return gRealField->getConfiguration(e, f, cs, b, n, s);
    };
    return &gField;
  }
  return table;
}

}  // namespace

void scriptPageId(std::optional<std::string> id) {
  std::lock_guard<std::mutex> lock(gMutex);
  gPageId = std::move(id);
}
void scriptIsModified(std::optional<int32_t> value) {
  std::lock_guard<std::mutex> lock(gMutex);
  gIsModified = value;
}
void scriptInkTagId(std::optional<int64_t> value) {
  std::lock_guard<std::mutex> lock(gMutex);
  gInkTagId = value;
}
void scriptApply(std::optional<int32_t> value) {
  std::lock_guard<std::mutex> lock(gMutex);
  gApply = value;
}
void refuseInterface(int32_t interfaceId) { gRefused.store(interfaceId); }
int32_t refused() { return gRefused.load(); }

namespace {
std::shared_ptr<velinor::engine::Context> gKept;

// The engine goes before the program's thread-local state, which the core's error records live in.
class ReleaseAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { gKept.reset(); }
};
[[maybe_unused]] ::testing::Environment* const kReleaseAtEnd = ::testing::AddGlobalTestEnvironment(new ReleaseAtEnd);
}  // namespace

std::shared_ptr<velinor::engine::Context> context() {
  if (!gKept) {
    QeEngineParameters parameters{DOCUMENT_MODULE_DIR ":" INK_MODULE_DIR, nullptr, 0, 0};
    gKept = velinor::engine::Context::instance(qeCreateEngine(QE_API_VERSION, &parameters), true);
  }
  return gKept;
}

namespace {
QeModuleContext* gProbe = nullptr;
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
int32_t registerProbe(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gProbe = core->getContext(engine, 0);
  return 1;
}
const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "DocumentBindingProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerateNothing, nullptr,             registerProbe,     {0, 0}};
}  // namespace

QeModuleContext* probeContext() {
  if (!gProbe) context();
  qeRegisterModule(velinor::engine::Context::raw_engine(), &kProbe, nullptr, nullptr);
  return gProbe;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qorvi-doc-XXXXXX").string();
  if (mkdtemp(pattern.data())) path = pattern;
}
TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

}  // namespace doc_tables

namespace {
thread_local std::size_t gFailAbove = 0;
thread_local bool gFailNext = false;

void* allocate(std::size_t bytes) {
  if ((gFailAbove != 0 && bytes > gFailAbove) || gFailNext) {
    gFailNext = false;
    return nullptr;
  }
  return std::malloc(bytes ? bytes : 1);
}
}  // namespace

void doc_tables::failAllocationsAbove(std::size_t bytes) { gFailAbove = bytes; }
void doc_tables::failNextAllocation() { gFailNext = true; }

// Every form the program, the library and the modules use goes through malloc and free, so the
// sanitizer sees matching pairs.
void* operator new(std::size_t bytes) {
  if (void* memory = allocate(bytes)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return ::operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

extern "C" const void* qeGetInterface(_qeReference* engine, int32_t interfaceId) {
  static auto next = engine_calls::real<decltype(&qeGetInterface)>("qeGetInterface");
  if (interfaceId != 0 && interfaceId == doc_tables::refused()) {
    doc_tables::counts().fetches.fetch_add(1);
    qeSetError(engine, QE_NO_SUCH_INTERFACE);
    return nullptr;
  }
  return doc_tables::wrapped(interfaceId, next(engine, interfaceId));
}
