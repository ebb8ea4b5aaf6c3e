// The document sanitizer: checks a package file, a document, a page, a content and a field for damage,
// repairs a page's ink or a field, and keeps the text of every problem its checks found.
#pragma once

#include <string>

#include "velinor/document/content.h"
#include "velinor/document/document.h"
#include "velinor/document/enumerations.h"
#include "velinor/document/page.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::document {

// The checks on any object answering the sanitizer interface (3294). No throwing twins: callers test the
// Expected and throw its error themselves.
class IDocumentSanitizer : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IDocumentSanitizer() noexcept = default;
  explicit IDocumentSanitizer(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  // An empty temporary folder is none. The value is a DocumentSanitizerResult.
  engine::Expected<int> verifyFile_(const std::string& path, const std::string& temporaryFolder) const noexcept;
  engine::Expected<int> verifyDocument_(const Document& document) const noexcept;
  engine::Expected<int> verifyPage_(const Page& page) const noexcept;
  engine::Expected<int> recoverPageInk_(const Page& page) const noexcept;
  // The fields to reset; the check's result is written through `result` (passed on as it is).
  engine::Expected<ContentFieldIterator> verifyContent_(const Content& content,
                                                        DocumentSanitizerResult* result) const noexcept;
  engine::Expected<int> sanitizeContentField_(const ContentField& field) const noexcept;
  engine::Expected<void> resetContentField_(const ContentField& field) const noexcept;
  // Every problem line the checks wrote, each ending in a line feed.
  engine::Expected<std::string> getMessages_() const noexcept;
};

// Owns the engine's sanitizer. Throws "<CODE>: DocumentSanitizer: <text>" when it cannot be made.
class DocumentSanitizer : public IDocumentSanitizer {
 public:
  using IDocumentSanitizer::IDocumentSanitizer;
  DocumentSanitizer();
};

}  // namespace velinor::document
