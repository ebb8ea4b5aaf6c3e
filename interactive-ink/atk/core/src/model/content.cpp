// The field operations of a page's content, over the engine content.
#include "atk/core/model/content.h"

#include <mutex>

#include "bound_record.h"
#include "atk/core/transaction.h"
#include "qe/qe.h"
#include "velinor/engine/error.h"
#include "velinor/document/page.h"

namespace atk::core {

namespace {
// Two threads making the first contents of one page would bind two records.
std::mutex gBindingMutex;
}  // namespace

void Content::Data::destroy(_qeReference* engine, _qeReference* userObject) {
  delete static_cast<Data*>(velinor::engine::registered_user_param(engine, userObject));
}

Content::Content(std::shared_ptr<velinor::document::Content> content, Page page,
                 velinor::configurationmanager::ConfigurationManager configurationManager)
    : mContent(std::move(content)), mPage(std::move(page)), mConfigurationManager(std::move(configurationManager)) {
  if (mContent && !mContent->isNull()) detail::bindRecordOnce<Data>(*mContent, gBindingMutex);
}

Content::Data* Content::user_data(const Content* content) {
  using velinor::engine::EngineError;
  if (!content || !content->valid()) throw EngineError(QE_INVALID_STATE, "user_data: no content");
  const velinor::engine::UserObject bound =
      velinor::engine::IUserObjectHost(*content->mContent).getBoundObject_().get();
  auto* data = bound.isNull() ? nullptr : static_cast<Data*>(bound.getUserParam_().get());
  if (!data) throw EngineError(QE_INVALID_STATE, "user_data: the content has no record");
  return data;
}

bool Content::autoProcess() const { return user_data(this)->autoProcessEnabled.load(); }
void Content::enableAutoProcess() { user_data(this)->autoProcessEnabled = true; }
void Content::disableAutoProcess() { user_data(this)->autoProcessEnabled = false; }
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
