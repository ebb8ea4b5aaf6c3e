#include "atk/core/model/page.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

#include "bound_record.h"
#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/transaction.h"
#include "qe/qe.h"
#include "velinor/document/document.h"
#include "velinor/document/private_interfaces.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace atk::core {

using velinor::engine::EngineError;
using velinor::engine::IUserObjectHost;
using velinor::engine::IVersionable;
using velinor::engine::UserObject;

namespace {
// Two threads attaching to one engine page would make two records: finding and creating happen under one
// mutex, and the bound object is read again after binding.
std::mutex gBindingMutex;
}  // namespace

namespace {
// Held while a provider callback reads its record and while a record is torn down.
std::mutex gProviderMutex;

std::string fieldIdOf(_qeReference* field) {
  return velinor::engine::acquire<velinor::document::ContentField>(field).getId_().get();
}

// Steps common to the three provider callbacks: the record (INVALID_STATE without one), the page's content
// and the field id gathered under the page's model lock, then the provider taken from the record.
template <typename Answer>
int32_t provide(_qeReference* engine, _qeReference* self, _qeReference* enginePage, _qeReference* field,
                Answer&& answer) noexcept {
  if (!velinor::engine::registered_user_param(engine, self)) {
    qeSetError(engine, QE_INVALID_STATE);
    return 0;
  }
  try {
    const Page page(velinor::engine::acquire<velinor::document::Page>(enginePage));
    std::string fieldId;
    Content content;
    {
      ModelLock lock(page);
      fieldId = fieldIdOf(field);
      content = page.content();
    }
    std::shared_ptr<TextStructureProvider> provider;
    {
      std::lock_guard<std::mutex> records(gProviderMutex);
      auto* data = static_cast<Page::Data*>(velinor::engine::registered_user_param(engine, self));
      if (!data) {
        qeSetError(engine, QE_INVALID_STATE);
        return 0;
      }
      std::lock_guard<std::mutex> lock(data->mutex);
      provider = data->textStructureProvider.lock();
    }
    answer(provider.get(), content, fieldId);
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t getGeometry(QeRef engine, QeRef self, QeRef page, QeRef field, _qeTextStructureGeometry* out) {
  return provide(engine, self, page, field, [&](TextStructureProvider* provider, const Content& content,
                                                const std::string& id) {
    const _qeTextStructureGeometry none{0.0f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    const _qeTextStructureGeometry geometry = provider ? provider->getGeometry(content, id) : none;
    if (out) *out = geometry;
  });
}
int32_t hideListItems(QeRef engine, QeRef self, QeRef page, QeRef field, bool* out) {
  return provide(engine, self, page, field, [&](TextStructureProvider* provider, const Content& content,
                                                const std::string& id) {
    if (provider && out) *out = provider->getHideListItems(content, id);
  });
}
int32_t getMaxIndentationLevel(QeRef engine, QeRef self, QeRef page, QeRef field, int* out) {
  return provide(engine, self, page, field, [&](TextStructureProvider* provider, const Content& content,
                                                const std::string& id) {
    if (provider && out) *out = provider->getMaxIndentationLevel(content, id);
  });
}
}  // namespace

const QeITextStructureProvider Page::Data::iTextStructureProvider = {getGeometry, hideListItems,
                                                                     getMaxIndentationLevel};

// The provider's user object loses its parameter first: callbacks still arriving on it find no record.
void Page::Data::destroy(_qeReference* engine, _qeReference* userObject) {
  std::lock_guard<std::mutex> records(gProviderMutex);
  auto* data = static_cast<Data*>(velinor::engine::registered_user_param(engine, userObject));
  if (!data) return;
  if (!data->providerObject.isNull()) (void)data->providerObject.setUserParam_(nullptr);
  delete data;
}

void Page::setTextStructureProvider(std::shared_ptr<TextStructureProvider> provider) {
  Data* data = user_data(this);
  if (!data) throw EngineError(QE_INVALID_STATE, "setTextStructureProvider: the page has no record");
  // The model lock comes before the record's mutex, as in the callbacks.
  ModelLock modelLock(*this);
  std::lock_guard<std::mutex> lock(data->mutex);
  if (provider) {
    if (data->textStructureProvider.expired()) {
      UserObject object(data, nullptr);
      data->providerObject = object;
      object.registerInterface(QE_ITextStructureProvider, &Data::iTextStructureProvider);
      velinor::document::IPagePriv(page).setTextStructureProvider_(object).get();
    }
  } else if (!data->providerObject.isNull()) {
    velinor::document::IPagePriv(page).setTextStructureProvider_(UserObject()).get();
    (void)data->providerObject.setUserParam_(nullptr);
    data->providerObject = UserObject();
  }
  data->textStructureProvider = provider;
}

std::shared_ptr<TextStructureProvider> Page::getTextStructureProvider() const {
  Data* data = user_data(this);
  if (!data) return nullptr;
  std::lock_guard<std::mutex> lock(data->mutex);
  return data->textStructureProvider.lock();
}

Page::~Page() = default;

Page::Page(std::shared_ptr<Document> document, const std::string& id) : mDocument(std::move(document)) {
  if (mDocument && !mDocument->_document().isNull()) {
    page = mDocument->_document().getPage_(id).get();
    objectManager = std::make_shared<DocumentObjectManager>(page);
  }
  attachData();
}

Page::Page(std::shared_ptr<Document> document, int index) : mDocument(std::move(document)) {
  if (mDocument && !mDocument->_document().isNull()) {
    page = mDocument->_document().getPageAt_(index).get();
    objectManager = std::make_shared<DocumentObjectManager>(page);
  }
  if (page.isNull()) return;
  ModelLock lock(*this);
  attachData();
}

Page::Page(const velinor::document::Page& enginePage) : page(enginePage) {
  objectManager = std::make_shared<DocumentObjectManager>(page);
  if (page.isNull()) return;
  mDocument = Document::retrieve(page.getDocument_().get());
  attachData();
}

void Page::attachData() {
  if (!page.isNull()) detail::bindRecordOnce<Data>(page, gBindingMutex);
}

Page::Data* Page::user_data(const Page* page) {
  if (!page || page->page.isNull()) return nullptr;
  const UserObject bound = IUserObjectHost(page->page).getBoundObject_().get();
  if (bound.isNull()) return nullptr;
  return static_cast<Data*>(bound.getUserParam_().get());
}

std::string Page::id() const { return page.getId_().get(); }

std::string Page::serializePath() {
  if (!mDocument) return "";
  char index[16];
  std::snprintf(index, sizeof(index), "%d", mDocument->indexOfPage(*this));
  return mDocument->filePath() + ";" + index;
}

Page Page::loadFromSerializedPath(const std::string& text) {
  std::string path = text;
  int index = 0;
  const size_t separator = text.find(';');
  if (separator != std::string::npos && separator >= 1) {
    path = text.substr(0, separator);
    const std::string number = text.substr(separator + 1);
    if (!number.empty()) index = std::stoi(number);
  }
  try {
    const std::shared_ptr<Document> document = Document::open(path, false);
    if (!document) return Page();
    ModelLock lock(document);
    return document->page(index);
  } catch (...) {
    return Page();
  }
}

namespace {
// The binding every handle of the page shares while any holds it. The engine is asked outside the record's
// mutex, under the model lock: its first request loads the page, which two threads at once would both do.
// The first binding stored wins.
template <typename Binding, typename Ask>
std::shared_ptr<Binding> sharedBinding(const Page& page, Page::Data* data, std::weak_ptr<Binding> Page::Data::*cache,
                                       Ask&& ask) {
  {
    std::lock_guard<std::mutex> lock(data->mutex);
    if (std::shared_ptr<Binding> binding = (data->*cache).lock()) return binding;
  }
  std::shared_ptr<Binding> made;
  {
    ModelLock lock(page);
    made = std::make_shared<Binding>(ask(velinor::document::IPagePriv(page._page())).get());
  }
  std::lock_guard<std::mutex> lock(data->mutex);
  if (std::shared_ptr<Binding> binding = (data->*cache).lock()) return binding;
  data->*cache = made;
  return made;
}
}  // namespace

Layout Page::layout() const {
  Data* data = user_data(this);
  if (!data) throw EngineError(QE_INVALID_STATE, "layout: the page has no record");
  return Layout(sharedBinding(*this, data, &Data::layout, [](const auto& priv) { return priv.getLayout2_(); }), *this);
}

Content Page::content() const { return content(velinor::configurationmanager::ConfigurationManager()); }

Content Page::content(velinor::configurationmanager::ConfigurationManager configurationManager) const {
  Data* data = user_data(this);
  if (!data) throw EngineError(QE_INVALID_STATE, "content: the page has no record");
  return Content(sharedBinding(*this, data, &Data::content, [](const auto& priv) { return priv.getContent2_(); }),
                 *this, std::move(configurationManager));
}

velinor::ink::Ink Page::ink() {
  ModelLock lock(*this);
  return velinor::document::IPagePriv(page).getInk2_().get();
}

Page Page::createTemporaryClone() const {
  // A page without a document has nothing to clone from.
  if (!mDocument) return Page();
  ModelLock lock(mDocument);
  const velinor::document::Document engineDocument = mDocument->_document();
  const int index = engineDocument.indexOfPage_(page).get();
  Page clone(velinor::document::IDocumentPriv(engineDocument).cloneAndDetachPage_(index).get());
  if (objectManager) clone.setObjectManager(objectManager->clone(clone.page));
  Data* mine = user_data(this);
  Data* theirs = user_data(&clone);
  if (mine && theirs) {
    velinor::json::Json override;
    {
      std::lock_guard<std::mutex> guard(mine->mutex);
      override = mine->metadataOverride;
    }
    if (!override.isNull()) {
      _qeReference* engine = velinor::engine::Context::raw_engine();
      _qeReference* copy = qeCloneObject(engine, override.reference());
      if (!copy) throw EngineError(qeGetError(engine), qeGetErrorMessage(engine));
      velinor::json::Json deep(velinor::engine::adopt_reference, copy);
      std::lock_guard<std::mutex> guard(theirs->mutex);
      theirs->metadataOverride = std::move(deep);
    }
  }
  return clone;
}

bool Page::canUndo() const {
  const velinor::engine::HistoryManager history = page.getHistoryManager_().get();
  if (history.isNull()) return false;
  return history.getUndoStackDepth_().get() > 0;
}

bool Page::canRedo() const {
  const velinor::engine::HistoryManager history = page.getHistoryManager_().get();
  if (history.isNull()) return false;
  return velinor::engine::IHistoryManagerPriv(history).getRedoStackDepth_().get() > 0;
}

bool Page::undo() {
  const auto history = page.getHistoryManager_();
  if (!history.valid || history.value.isNull()) return false;
  if (!canUndo()) return false;
  return history.value.undo_().valid;
}

bool Page::redo() {
  if (!canRedo()) return false;
  return page.getHistoryManager_().get().redo_().valid;
}

bool Page::preventUndo() {
  const velinor::engine::HistoryManager history = page.getHistoryManager_().get();
  if (history.isNull()) return false;
  return history.preventUndo_().valid;
}

std::string Page::styleSheet() const {
  return velinor::document::IPagePriv(page).getStyleSheet2_(velinor::document::PageStyleSheetPriority::LOW).get();
}

void Page::setStyleSheetFromFile(const std::string& path) {
  velinor::document::IPagePriv(page)
      .setStyleSheetFromFile2_(path, velinor::document::PageStyleSheetPriority::LOW)
      .get();
}

void Page::setStyleSheetFromString(const std::string& text) {
  velinor::document::IPagePriv(page)
      .setStyleSheetFromString2_(text, velinor::document::PageStyleSheetPriority::LOW)
      .get();
}

velinor::json::Json Page::metadata() const {
  if (Data* data = user_data(this)) {
    std::lock_guard<std::mutex> lock(data->mutex);
    if (!data->metadataOverride.isNull()) return data->metadataOverride;
  }
  return velinor::document::IPagePriv(page).getMetadata2_().get();
}

void Page::setMetadata(const velinor::json::Json& metadata) {
  if (Data* data = user_data(this)) {
    std::lock_guard<std::mutex> lock(data->mutex);
    if (!data->metadataOverride.isNull()) {
      data->metadataOverride = metadata;
      return;
    }
  }
  velinor::document::IPagePriv(page).setMetadata2_(metadata).get();
}

void Page::setMetadataOverride(const velinor::json::Json& metadata) {
  Data* data = user_data(this);
  if (!data) throw EngineError(QE_INVALID_STATE, "setMetadataOverride: the page has no record");
  velinor::json::Json previous;
  std::lock_guard<std::mutex> lock(data->mutex);
  previous = std::move(data->metadataOverride);
  data->metadataOverride = metadata;
}

}  // namespace atk::core
