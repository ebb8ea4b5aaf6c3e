#include "atk/core/model/object_manager.h"

#include "atk/core/transaction.h"
#include "velinor/document/document.h"
#include "velinor/document/private_interfaces.h"

namespace atk::core {

using velinor::engine::IVersionable;

std::shared_ptr<IObjectManager> DocumentObjectManager::clone(velinor::document::Page page) {
  return std::make_shared<DocumentObjectManager>(std::move(page));
}

bool DocumentObjectManager::contains(const std::string& url) const {
  ModelLock lock{IVersionable(mPage)};
  return velinor::document::IPagePriv(mPage).containsObject_(url).get();
}

bool DocumentObjectManager::add(const std::string& url, const std::string& path) {
  ModelLock lock{IVersionable(mPage)};
  if (velinor::document::IPagePriv(mPage).containsObject_(url).get()) return false;
  const velinor::document::Document document = mPage.getDocument_().get();
  velinor::document::IDocumentPriv(document).addObject2_(url, path).get();
  return true;
}

void DocumentObjectManager::remove(const std::string& url) {
  ModelLock lock{IVersionable(mPage)};
  if (!velinor::document::IPagePriv(mPage).containsObject_(url).get()) return;
  mPage.getDocument_().get().removeObject_(url).get();
}

void DocumentObjectManager::extract(const std::string& url, const std::string& path) {
  ModelLock lock{IVersionable(mPage)};
  const velinor::document::IPagePriv priv(mPage);
  if (!priv.containsObject_(url).get()) return;
  priv.extractObjectTo_(url, path).get();
}

}  // namespace atk::core
