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
