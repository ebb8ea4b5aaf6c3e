#include "velinor/document/sanitizer.h"

#include "../detail.h"
#include "binding.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Action;
using engine::Count;
using engine::Created;
using engine::Expected;
using Api = QeIDocumentSanitizer;

namespace {
// One slot for the object and the interface wrapper.
detail::InterfaceSlot<Api>& sanitizerApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_IDocumentSanitizer};
  return slot;
}
}  // namespace

DocumentSanitizer::DocumentSanitizer()
    : IDocumentSanitizer(engine::adopt_reference, engine::create_object("DocumentSanitizer", QE_DocumentSanitizer)) {}

Expected<int> IDocumentSanitizer::verifyFile_(const std::string& path,
                                              const std::string& temporaryFolder) const noexcept {
  const _qeString pathText = engine::detail::engine_text(path);
  const _qeString folderText = engine::detail::engine_text(temporaryFolder);
  return safe_call<Count<int>>(sanitizerApi(), "verifyFile_", &Api::verifyFile, reference(), kCharset, &pathText,
                               &folderText);
}
Expected<int> IDocumentSanitizer::verifyDocument_(const Document& document) const noexcept {
  return safe_call<Count<int>>(sanitizerApi(), "verifyDocument_", &Api::verifyDocument, reference(),
                               document.reference());
}
Expected<int> IDocumentSanitizer::verifyPage_(const Page& page) const noexcept {
  return safe_call<Count<int>>(sanitizerApi(), "verifyPage_", &Api::verifyPage, reference(), page.reference());
}
Expected<int> IDocumentSanitizer::recoverPageInk_(const Page& page) const noexcept {
  return safe_call<Count<int>>(sanitizerApi(), "recoverPageInk_", &Api::recoverPageInk, reference(),
                               page.reference());
}
Expected<ContentFieldIterator> IDocumentSanitizer::verifyContent_(const Content& content,
                                                                  DocumentSanitizerResult* result) const noexcept {
  static_assert(sizeof(DocumentSanitizerResult) == sizeof(int32_t), "the result is written as a 32-bit int");
  return safe_call<Created<ContentFieldIterator>>(sanitizerApi(), "verifyContent_", &Api::verifyContent, reference(),
                                                  content.reference(), reinterpret_cast<int32_t*>(result));
}
Expected<int> IDocumentSanitizer::sanitizeContentField_(const ContentField& field) const noexcept {
  return safe_call<Count<int>>(sanitizerApi(), "sanitizeContentField_", &Api::sanitizeContentField, reference(),
                               field.reference());
}
Expected<void> IDocumentSanitizer::resetContentField_(const ContentField& field) const noexcept {
  return safe_call<Action>(sanitizerApi(), "resetContentField_", &Api::resetContentField, reference(),
                           field.reference());
}
Expected<std::string> IDocumentSanitizer::getMessages_() const noexcept {
  return detail::safe_text(sanitizerApi(), "getMessages_", &Api::getMessages, reference(), kCharset);
}

}  // namespace velinor::document
