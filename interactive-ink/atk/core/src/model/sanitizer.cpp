#include "atk/core/model/sanitizer.h"

#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/page.h"
#include "atk/core/transaction.h"

namespace atk::core {

const std::string Sanitizer::PAGE_VALID_KEY = "pageValid";

Sanitizer::Result Sanitizer::verifyFile(const std::string& path, const std::string& option) {
  return static_cast<Result>(mSanitizer.verifyFile_(path, option).get());
}

std::string Sanitizer::messages() const { return mSanitizer.getMessages_().get(); }

Sanitizer::Result Sanitizer::verifyDocument(std::shared_ptr<Document> document) {
  ModelLock lock(document);
  return static_cast<Result>(mSanitizer.verifyDocument_(document->_document()).get());
}

Sanitizer::Result Sanitizer::verifyPage(const Page& page) {
  ModelLock lock(page);
  return static_cast<Result>(mSanitizer.verifyPage_(page._page()).get());
}

velinor::document::ContentFieldIterator Sanitizer::verifyContent(const Content& content, Result* result) {
  ModelLock lock(content);
  return mSanitizer.verifyContent_(content._content(), result).get();
}

void Sanitizer::resetContentField(const Content& content, const std::string& name) {
  ModelLock lock(content);
  mSanitizer.resetContentField_(content._content().getField_(name).get()).get();
}

std::vector<std::pair<std::string, Sanitizer::Result>> Sanitizer::sanitizeFields(const Content& content,
                                                                                 int lastType) {
  ModelLock lock(content);
  std::vector<std::pair<std::string, Result>> damaged;
  for (int t = 0; t <= lastType; ++t) {
    const auto type = static_cast<velinor::document::ContentFieldType>(t);
    const int count = content.fieldCount(type);
    for (int i = 0; i < count; ++i) {
      std::string name = content.fieldName(type, i);
      const auto verdict = static_cast<Result>(
          mSanitizer.sanitizeContentField_(content._content().getField_(name).get()).get());
      if (verdict != Result::VALID) damaged.emplace_back(std::move(name), verdict);
    }
  }
  return damaged;
}

std::vector<std::pair<std::string, Sanitizer::Result>> Sanitizer::sanitizeTextFields(const Content& content) {
  return sanitizeFields(content, 0);
}

std::vector<std::pair<std::string, Sanitizer::Result>> Sanitizer::sanitizeContentFields(const Content& content) {
  return sanitizeFields(content, 5);
}

// Removing the entry from a metadata copy alone would leave the stored mark: the metadata is written back.
bool Sanitizer::removePageValidTag(const Page& given) {
  Page page(given);
  ModelLock lock(page);
  const velinor::json::Json metadata = page.metadata();
  const velinor::json::Json mark = metadata.getObjectEntryValue_(PAGE_VALID_KEY).get();
  if (mark.isNull()) return false;
  metadata.removeObjectEntry_(PAGE_VALID_KEY).get();
  page.setMetadata(metadata);
  return true;
}

}  // namespace atk::core
