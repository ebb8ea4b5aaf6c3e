// Checks of packages, documents, pages and contents by the engine's document sanitizer, each page or
// content check under the page's model lock.
#pragma once

#include <memory>
#include <string>

#include "velinor/document/content.h"
#include "velinor/document/enumerations.h"
#include "velinor/document/sanitizer.h"

namespace atk::core {

class Document;
class Page;
class Content;

class Sanitizer {
 public:
  using Result = velinor::document::DocumentSanitizerResult;
  static const std::string PAGE_VALID_KEY;  // "pageValid"

  Sanitizer() = default;

  Result verifyFile(const std::string& path, const std::string& option);
  std::string messages() const;
  Result verifyDocument(std::shared_ptr<Document> document);
  Result verifyPage(const Page& page);
  velinor::document::ContentFieldIterator verifyContent(const Content& content, Result* result);
  // Removes the page-validity mark and stores the metadata without it; false when there was none.
  static bool removePageValidTag(const Page& page);

 private:
  velinor::document::DocumentSanitizer mSanitizer;
};

}  // namespace atk::core
