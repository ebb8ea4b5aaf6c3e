#include "velinor/document/conventions.h"

#include "binding.h"

namespace velinor::document {

void DocumentAsyncCommandCompletionCallbackStub(_qeReference*, int32_t command, bool success,
                                                DocumentAsyncCommandResult result, void* record) noexcept {
  auto* completion = static_cast<DocumentAsyncCommandCompletionRecord*>(record);
  if (!completion) return;
  const DocumentAsyncCommandCompletionRecord kept = *completion;
  delete completion;
  try {
    kept.function(static_cast<DocumentAsyncCommand>(command), success, result, kept.userData);
  } catch (...) {
    // The engine is in the middle of its entry: nothing may unwind into it.
  }
}

namespace detail {

InterfaceSlot<QeIDocumentPriv>& documentApi() noexcept {
  static InterfaceSlot<QeIDocumentPriv> slot{QE_IDocumentPriv};
  return slot;
}
InterfaceSlot<QeIDocumentPriv>& documentPrivApi() noexcept {
  static InterfaceSlot<QeIDocumentPriv> slot{QE_IDocumentPriv};
  return slot;
}
InterfaceSlot<QeIPage>& pageApi() noexcept {
  static InterfaceSlot<QeIPage> slot{QE_IPage};
  return slot;
}
InterfaceSlot<QeIPage>& pagePrivApi() noexcept {
  static InterfaceSlot<QeIPage> slot{QE_IPage};
  return slot;
}
InterfaceSlot<QeIVersionable>& versionableApi() noexcept {
  static InterfaceSlot<QeIVersionable> slot{QE_IVersionable};
  return slot;
}

void get_property(_qeReference* object, int32_t key, void* value, int32_t byteSize) {
  _qeReference* engine = engine::Context::raw_engine();
  if (!qeGetProperty(engine, object, key, value, byteSize)) throw engine::EngineError(qeGetError(engine));
}
void set_property(_qeReference* object, int32_t key, const void* value, int32_t byteSize) {
  _qeReference* engine = engine::Context::raw_engine();
  if (!qeSetProperty(engine, object, key, value, byteSize)) throw engine::EngineError(qeGetError(engine));
}

}  // namespace detail
}  // namespace velinor::document
