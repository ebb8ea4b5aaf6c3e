// Checks of packages, documents, pages and contents by the engine's document sanitizer, each page or
// content check under the page's model lock.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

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
  void resetContentField(const Content& content, const std::string& name);
  // The fields whose repair verdict is not VALID, in the order visited: text fields only, or every type
  // from TEXT to DRAWING.
  std::vector<std::pair<std::string, Result>> sanitizeTextFields(const Content& content);
  std::vector<std::pair<std::string, Result>> sanitizeContentFields(const Content& content);
  // Removes the page-validity mark and stores the metadata without it; false when there was none.
  static bool removePageValidTag(const Page& page);

 private:
  std::vector<std::pair<std::string, Result>> sanitizeFields(const Content& content, int lastType);
  velinor::document::DocumentSanitizer mSanitizer;
};

}  // namespace atk::core
