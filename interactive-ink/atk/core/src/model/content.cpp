// The field operations of a page's content, over the engine content.
#include "atk/core/model/content.h"

#include <algorithm>
#include <mutex>

#include "atk/core/model/page.h"
#include "atk/core/transaction.h"
#include "qe/qe.h"
#include "velinor/engine/error.h"
#include "velinor/document/page.h"
#include "velinor/engine/context.h"

namespace atk::core {

namespace {
// Two threads making the first contents of one page would bind two records.
std::mutex gBindingMutex;
// Held while a processor callback reads its record and copies the listeners, and while a record is torn
// down: a callback never reads a freed record.
std::mutex gRecordMutex;

using Listeners = std::vector<std::shared_ptr<ContentListener>>;

// The live listeners of the callback's record, and the priority one (null when none).
bool snapshot(_qeReference* self, Listeners* ordinary, std::shared_ptr<ContentListener>* priority) {
  std::lock_guard<std::mutex> records(gRecordMutex);
  _qeReference* engine = velinor::engine::Context::raw_engine();
  auto* data = engine ? static_cast<Content::Data*>(velinor::engine::registered_user_param(engine, self)) : nullptr;
  if (!data) return false;
  std::lock_guard<std::mutex> lock(data->listenersMutex);
  for (const auto& weak : data->listeners)
    if (auto live = weak.lock()) ordinary->push_back(std::move(live));
  *priority = data->priorityListener.lock();
  return true;
}

// The content of the callback's page.
Content contentOf(_qeReference* page) {
  return Page(velinor::engine::acquire<velinor::document::Page>(page)).content();
}

std::string fieldIdOf(_qeReference* field) {
  return velinor::engine::acquire<velinor::document::ContentField>(field).getId_().get();
}

// A start: the priority listener first. An end: the priority listener last. Nothing escapes to the engine.
template <typename Call>
void deliver(_qeReference* self, bool start, Call&& call) noexcept {
  try {
    Listeners ordinary;
    std::shared_ptr<ContentListener> priority;
    if (!snapshot(self, &ordinary, &priority)) return;
    if (start && priority) call(*priority);
    for (const auto& listener : ordinary) call(*listener);
    if (!start && priority) call(*priority);
  } catch (...) {
    // A listener's failure stops this delivery; the engine sees a normal return.
  }
}

void onFieldStart(void*, _qeReference* self, _qeReference* page, _qeReference* field) {
  deliver(self, true, [&](ContentListener& l) { l.recognitionStart(contentOf(page), fieldIdOf(field)); });
}
void onFieldEnd(void*, _qeReference* self, _qeReference* page, _qeReference* field) {
  deliver(self, false, [&](ContentListener& l) { l.recognitionEnd(contentOf(page), fieldIdOf(field)); });
}
void onAreaStart(void*, _qeReference* self, _qeReference* page, _qeReference* area) {
  deliver(self, true, [&](ContentListener& l) {
    l.recognitionStart(contentOf(page), velinor::engine::acquire<velinor::document::ActiveArea>(area));
  });
}
void onAreaEnd(void*, _qeReference* self, _qeReference* page, _qeReference* area) {
  deliver(self, false, [&](ContentListener& l) {
    l.recognitionEnd(contentOf(page), velinor::engine::acquire<velinor::document::ActiveArea>(area));
  });
}
void onPageStart(void*, _qeReference* self, _qeReference* page) {
  deliver(self, true, [&](ContentListener& l) { l.recognitionStart(contentOf(page), contentOf(page).page()); });
}
void onPageEnd(void*, _qeReference* self, _qeReference* page) {
  deliver(self, false, [&](ContentListener& l) { l.recognitionEnd(contentOf(page), contentOf(page).page()); });
}
void onErrorEx(void*, _qeReference* self, _qeReference* page, _qeReference* field, int32_t code, _qeReference*,
               const char* message) {
  deliver(self, true, [&](ContentListener& l) {
    l.onError(contentOf(page), field ? fieldIdOf(field) : std::string(), code, message ? message : "");
  });
}
}  // namespace

const QeIContentProcessorListener Content::Data::iContentProcessorListener = {
    nullptr, nullptr,     nullptr,    nullptr,     nullptr,   nullptr,    nullptr,
    onFieldStart, onAreaStart, onPageStart, onFieldEnd, onAreaEnd, onPageEnd, onErrorEx};

Content::Data::~Data() {
  std::lock_guard<std::mutex> records(gRecordMutex);
  if (processorListenerObject.isNull()) return;
  if (registered) (void)contentProcessor.removeListener_(processorListenerObject);
  (void)processorListenerObject.setUserParam_(nullptr);
}

Content::Content(std::shared_ptr<velinor::document::Content> content, Page page,
                 velinor::configurationmanager::ConfigurationManager configurationManager)
    : mContent(std::move(content)), mPage(std::move(page)), mConfigurationManager(std::move(configurationManager)) {
  if (!mContent || mContent->isNull()) return;
  Page::Data* pageData = Page::user_data(&mPage);
  if (!pageData) throw velinor::engine::EngineError(QE_INVALID_STATE, "Content: the page has no record");
  std::lock_guard<std::mutex> lock(gBindingMutex);
  if (pageData->contentData) return;
  auto data = std::make_shared<Data>();
  // The processor does not monitor the page yet: it would hold the page that holds this record, and the
  // tear-down that breaks that circle comes with the rest of the processing.
  data->contentProcessor = velinor::document::DocumentFactories::createContentProcessor(true);
  pageData->contentData = std::move(data);
}

velinor::document::ContentProcessor Content::_content_processor() const { return user_data(this)->contentProcessor; }

namespace {
// Under the record's mutex: listen to the processor while anyone listens to the content.
void syncRegistration(Content::Data& data) {
  const bool wanted = !data.listeners.empty() || !data.priorityListener.expired();
  if (wanted == data.registered) return;
  if (data.processorListenerObject.isNull()) {
    data.processorListenerObject = velinor::engine::UserObject(&data, nullptr);
    data.processorListenerObject
        .registerInterface_(QE_IContentProcessorListener, &Content::Data::iContentProcessorListener)
        .get();
  }
  if (wanted)
    data.contentProcessor.addListener_(data.processorListenerObject).get();
  else
    (void)data.contentProcessor.removeListener_(data.processorListenerObject);
  data.registered = wanted;
}

void dropExpired(std::vector<std::weak_ptr<ContentListener>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
}
}  // namespace

void Content::addListener(std::shared_ptr<ContentListener> listener) {
  if (!listener) return;
  Data* data = user_data(this);
  std::lock_guard<std::mutex> lock(data->listenersMutex);
  dropExpired(data->listeners);
  const bool known = std::any_of(data->listeners.begin(), data->listeners.end(),
                                 [&](const auto& w) { return w.lock() == listener; });
  if (!known) data->listeners.push_back(listener);
  syncRegistration(*data);
}

void Content::removeListener(std::shared_ptr<ContentListener> listener) {
  if (!listener) return;
  Data* data = user_data(this);
  std::lock_guard<std::mutex> lock(data->listenersMutex);
  dropExpired(data->listeners);
  const auto found = std::find_if(data->listeners.begin(), data->listeners.end(),
                                  [&](const auto& w) { return w.lock() == listener; });
  if (found != data->listeners.end()) data->listeners.erase(found);
  syncRegistration(*data);
}

void Content::setPriorityListener(std::shared_ptr<ContentListener> listener) {
  if (!listener) return unsetPriorityListener();
  Data* data = user_data(this);
  std::lock_guard<std::mutex> lock(data->listenersMutex);
  data->priorityListener = listener;
  syncRegistration(*data);
}

void Content::unsetPriorityListener() {
  Data* data = user_data(this);
  std::lock_guard<std::mutex> lock(data->listenersMutex);
  data->priorityListener.reset();
  syncRegistration(*data);
}

Content::Data* Content::user_data(const Content* content) {
  using velinor::engine::EngineError;
  if (!content || !content->valid()) throw EngineError(QE_INVALID_STATE, "user_data: no content");
  Page::Data* pageData = Page::user_data(&content->mPage);
  std::lock_guard<std::mutex> lock(gBindingMutex);
  auto* data = pageData ? static_cast<Data*>(pageData->contentData.get()) : nullptr;
  if (!data) throw EngineError(QE_INVALID_STATE, "user_data: the content has no record");
  return data;
}

bool Content::autoProcess() const { return user_data(this)->autoProcessEnabled.load(); }
void Content::enableAutoProcess() { user_data(this)->autoProcessEnabled = true; }
void Content::disableAutoProcess() { user_data(this)->autoProcessEnabled = false; }
void Content::disableAutoProcess(bool cancel) {
  disableAutoProcess();
  if (cancel) cancelProcessing();
}

bool Content::isProcessPending(const velinor::document::ContentField& field) const {
  return velinor::document::IContentProcessorPriv(_content_processor()).isProcessPending_(field).get();
}

bool Content::isProcessPending(const std::string& id) const {
  return isProcessPending(_content().getField_(id).get());
}

bool Content::isProcessPendingOnPage() const {
  ModelLock lock(*this);
  return velinor::document::IContentProcessorPriv(_content_processor()).isProcessPendingOnPage_(_page()).get();
}

void Content::cancelProcessing() {
  _content_processor().cancel_().get();
  Data* data = user_data(this);
  Listeners ordinary;
  std::shared_ptr<ContentListener> priority;
  {
    std::lock_guard<std::mutex> lock(data->listenersMutex);
    for (const auto& weak : data->listeners)
      if (auto live = weak.lock()) ordinary.push_back(std::move(live));
    priority = data->priorityListener.lock();
  }
  for (const auto& listener : ordinary) listener->onCancel();
  if (priority) priority->onCancel();
}

void Content::setMathRecognizerTimeOut(float seconds) { user_data(this)->mathRecognizerTimeout = seconds; }

using velinor::document::ContentField;
using velinor::document::ContentFieldType;

namespace {
// Writes through a field found by id: a missing field is false with nothing changed.
template <typename Write>
bool writeField(Content& content, const std::string& id, Write&& write) {
  Transaction transaction(content);
  auto field = content._content().getField_(id);
  if (!field.valid) return false;
  write(field.get());
  transaction.commitAsGhost();
  return true;
}
}  // namespace

void Content::addContentField(const std::string& id, ContentFieldType type) {
  _content().addNewField_(type, id).get();
}

bool Content::hasContentField(const std::string& id) const { return _content().getField_(id).valid; }

bool Content::removeContentField(const std::string& id) {
  Transaction transaction(*this);
  const bool removed = _content().removeField_(id).valid;
  transaction.commitAsGhost();
  return removed;
}

ContentField Content::field(ContentFieldType type, int index) const {
  ModelLock lock(*this);
  return _content().getFieldAt_(type, index).get();
}

int Content::fieldCount(ContentFieldType type) const {
  ModelLock lock(*this);
  return _content().getFieldCount_(type).get();
}

std::string Content::fieldName(ContentFieldType type, int index) const {
  ModelLock lock(*this);
  return _content().getFieldAt_(type, index).get().getId_().get();
}

velinor::document::IContentField_getConfiguration_result_t Content::fieldConfiguration(const std::string& id) const {
  ModelLock lock(*this);
  return _content().getField_(id).get().getConfiguration_().get();
}

bool Content::addItems(const std::string& id, const Selection& selection) {
  return writeField(*this, id, [&](const ContentField& f) { f.addItems_(selection._selection()).get(); });
}

bool Content::removeItems(const std::string& id, const Selection& selection) {
  return writeField(*this, id, [&](const ContentField& f) { f.removeItems_(selection._selection()).get(); });
}

bool Content::clearField(const std::string& id) {
  return writeField(*this, id, [&](const ContentField& f) { f.clear_().get(); });
}

Selection Content::fieldInput(const ContentField& field) const {
  Selection selection(mPage.layout());
  velinor::document::IContentFieldPriv(field)
      .selectInput_(selection._selection(), static_cast<int>(velinor::ink::SelectionModifier::SET))
      .get();
  return selection;
}

Selection Content::fieldInput(const std::string& id) const {
  auto found = _content().getField_(id);
  if (!found.valid) return Selection(mPage.layout());
  return fieldInput(found.get());
}

long long Content::tagId(const std::string& id) const {
  ModelLock lock(*this);
  auto found = _content().getField_(id);
  if (!found.valid) return -1;
  const velinor::document::Page page = _page();
  if (!page.isObjectAssociatedWithInkTagId_(found.get()).get()) return -1;
  return page.getInkTagIdForObject_(found.get()).get();
}

}  // namespace atk::core
