#include "atk/core/model/layout.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "bound_record.h"
#include "atk/core/logger.h"
#include "atk/core/model/document.h"
#include "atk/core/transaction.h"
#include "qe/qe.h"
#include "velinor/document/private_interfaces.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"
#include "velinor/ink/ink.h"
#include "velinor/ink/selection.h"

namespace atk::core {

using velinor::engine::EngineError;
using velinor::engine::IUserObjectHost;
using velinor::engine::UserObject;

namespace {

// Two threads making the first layouts of one page would bind two records: finding and binding happen
// under one mutex.
std::mutex gBindingMutex;
// Held while an entry reads its record and copies a list, and while a record is torn down: an entry never
// reads a freed record.
std::mutex gRecordMutex;

// The record of a listener object, read again under gRecordMutex; null once the layout is gone.
Layout::Data* recordOf(_qeReference* self) {
  _qeReference* engine = velinor::engine::Context::raw_engine();
  return engine ? static_cast<Layout::Data*>(velinor::engine::registered_user_param(engine, self)) : nullptr;
}

template <typename Listener>
std::vector<std::weak_ptr<Listener>> copyOf(_qeReference* self, std::vector<std::weak_ptr<Listener>> Layout::Data::*list,
                                            bool* orphan) {
  std::lock_guard<std::mutex> records(gRecordMutex);
  Layout::Data* data = recordOf(self);
  *orphan = data == nullptr;
  if (!data) return {};
  std::lock_guard<std::mutex> lock(data->mutex);
  return data->*list;
}

// A listener object whose layout is gone takes itself off the ink that called it.
void dropFromInk(_qeReference* self, _qeReference* ink) {
  const velinor::ink::Ink target = velinor::engine::acquire<velinor::ink::Ink>(ink);
  (void)target.removeListener_(velinor::engine::acquire<UserObject>(self));
}

void dropFromPage(_qeReference* self, _qeReference* page) {
  const velinor::document::Page target = velinor::engine::acquire<velinor::document::Page>(page);
  (void)target.removeListener_(velinor::engine::acquire<UserObject>(self));
}

template <typename Work>
void guarded(const char* entry, Work&& work) noexcept {
  try {
    work();
  } catch (const std::exception& error) {
    LogMessage(1, 1, "", entry) << "listener dispatch ended: " << error.what();
  } catch (...) {
    LogMessage(1, 1, "", entry) << "listener dispatch ended";
  }
}

enum class ItemKind { STROKE, GLYPH, OTHER };

ItemKind kindOf(const velinor::ink::InkStroke& item) {
  _qeReference* engine = velinor::engine::Context::raw_engine();
  const int32_t type = qeGetType(engine, item.reference());
  if (type == -1) throw EngineError(qeGetError(engine), qeGetErrorMessage(engine));
  if (type == QE_Glyph) return ItemKind::GLYPH;
  if (type == QE_InkItem || type == QE_InkStroke) return ItemKind::STROKE;
  return ItemKind::OTHER;
}

// Each live listener hears of the item as a stroke or a glyph; other items reach nobody.
void tell(const std::vector<std::weak_ptr<InkListener>>& listeners, const velinor::ink::InkStroke& item, bool added) {
  for (const auto& weak : listeners) {
    const std::shared_ptr<InkListener> listener = weak.lock();
    if (!listener) continue;
    switch (kindOf(item)) {
      case ItemKind::STROKE: added ? listener->onStrokeAdded(item) : listener->onStrokeRemoved(item); break;
      case ItemKind::GLYPH: {
        const velinor::ink::Glyph glyph(item);
        added ? listener->onGlyphAdded(glyph) : listener->onGlyphRemoved(glyph);
        break;
      }
      case ItemKind::OTHER: break;
    }
  }
}
void tellAdded(const std::vector<std::weak_ptr<InkListener>>& listeners, const velinor::ink::InkStroke& item) {
  tell(listeners, item, true);
}
void tellRemoved(const std::vector<std::weak_ptr<InkListener>>& listeners, const velinor::ink::InkStroke& item) {
  tell(listeners, item, false);
}

// The common steps of the ink entries: the listeners copied, an orphaned listener object taken off the ink,
// nothing done without listeners, nothing thrown into the engine.
template <typename Work>
void inkEntry(const char* entry, _qeReference* self, _qeReference* ink, Work&& work) noexcept {
  guarded(entry, [&] {
    bool orphan = false;
    const auto listeners = copyOf(self, &Layout::Data::inkListeners, &orphan);
    if (orphan) return dropFromInk(self, ink);
    if (listeners.empty()) return;
    work(listeners, velinor::engine::acquire<velinor::ink::Ink>(ink));
  });
}

using InkListeners = std::vector<std::weak_ptr<InkListener>>;

void onInkChangePostAddStroke(void*, _qeReference* self, _qeReference* ink, bool, uint32_t, uint32_t itemIndex) {
  inkEntry(__func__, self, ink, [&](const InkListeners& listeners, const velinor::ink::Ink& source) {
    tellAdded(listeners, source.getStrokeAt_(static_cast<int>(itemIndex)).get());
  });
}

void onInkChangePreErase(void*, _qeReference* self, _qeReference* ink, _qeReference* erased) {
  inkEntry(__func__, self, ink, [&](const InkListeners& listeners, const velinor::ink::Ink& source) {
    const velinor::ink::InkIntervals intervals = velinor::engine::acquire<velinor::ink::InkIntervals>(erased);
    const velinor::ink::InkSelection selection(source);
    selection.selectIntervals_(intervals, velinor::ink::SelectionModifier::SET).get();
    selection.adjustToStrokeBoundaries_(0.0f).get();
    const int removed = selection.getStrokeCount_().get();
    for (int i = 0; i < removed; ++i) tellRemoved(listeners, selection.getStrokeAt_(i).get());
    selection.selectIntervals_(intervals, velinor::ink::SelectionModifier::DIFFERENCE).get();
    const int kept = selection.getStrokeCount_().get();
    for (int i = 0; i < kept; ++i) tellAdded(listeners, selection.getStrokeAt_(i).get());
  });
}

void onInkUpdate(void*, _qeReference* self, _qeReference* ink, const _qeExtent* extent, const QeInkUpdateTagInfo* tags,
                 int32_t count) {
  inkEntry(__func__, self, ink, [&](const InkListeners& listeners, const velinor::ink::Ink&) {
    Extent area;
    if (extent) area = Extent{extent->xMin, extent->yMin, extent->xMax, extent->yMax};
    std::vector<InkUpdate> updates;
    for (int32_t i = 0; tags && i < count; ++i) updates.push_back(InkUpdate{tags[i].tagId, tags[i].change, tags[i].flags});
    for (const auto& weak : listeners)
      if (const auto listener = weak.lock()) listener->modified(area, updates);
  });
}

template <typename Call>
void pageUpdate(_qeReference* self, _qeReference* page, Call&& call) {
  bool orphan = false;
  const auto listeners = copyOf(self, &Layout::Data::layoutListeners, &orphan);
  if (orphan) return dropFromPage(self, page);
  if (listeners.empty()) return;
  const Layout layout = Layout::make_page(page).layout();
  for (const auto& weak : listeners)
    if (const auto listener = weak.lock()) call(*listener, layout);
}

void iPageUpdateListener_onLayerUpdate(void*, QeRef self, QeRef page, int32_t layer, const QeExtent* extent) {
  guarded(__func__, [&] {
    const Extent area = extent ? Extent{extent->xmin, extent->ymin, extent->xmax, extent->ymax} : Extent{};
    pageUpdate(self, page, [&](LayoutListener& listener, const Layout& layout) { listener.modified(layout, area, layer); });
  });
}

void iPageUpdateListener_onLayoutUpdate(void*, QeRef self, QeRef page, const QeExtent* extent) {
  guarded(__func__, [&] {
    const Extent area = extent ? Extent{extent->xmin, extent->ymin, extent->xmax, extent->ymax} : Extent{};
    pageUpdate(self, page, [&](LayoutListener& listener, const Layout& layout) { listener.modified(layout, area); });
  });
}

QeZOreChangeListenerClient makeInkChangeTable() {
  QeZOreChangeListenerClient table{};
  table.onPostAddStroke = onInkChangePostAddStroke;
  table.onPreErase = onInkChangePreErase;
  return table;
}
QeZOreUpdateListenerClient makeInkUpdateTable() {
  QeZOreUpdateListenerClient table{};
  table.onInkUpdate = onInkUpdate;
  return table;
}
QeIPageUpdateListener makePageTable() {
  QeIPageUpdateListener table{};
  table.onLayerUpdate = iPageUpdateListener_onLayerUpdate;
  table.onLayoutUpdate = iPageUpdateListener_onLayoutUpdate;
  return table;
}

// Walks the list erasing expired entries; true when the listener is in it.
template <typename Listener>
bool contains(std::vector<std::weak_ptr<Listener>>& list, const std::shared_ptr<Listener>& listener, bool erase) {
  for (auto it = list.begin(); it != list.end();) {
    const std::shared_ptr<Listener> live = it->lock();
    if (!live) {
      it = list.erase(it);
      continue;
    }
    if (live == listener) {
      if (erase) list.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

}  // namespace

const QeZOreChangeListenerClient Layout::Data::inkChangeListenerTable = makeInkChangeTable();
const QeZOreUpdateListenerClient Layout::Data::inkUpdateListenerTable = makeInkUpdateTable();
const QeIPageUpdateListener Layout::Data::iPageUpdateListener = makePageTable();

const std::string Layout::DOCUMENT_LAYER_NAME = "SNT_LAYER";
const std::string Layout::BACKGROUND_LAYER_NAME = "backgroundLayer";
const std::string Layout::BACKGROUND_OBJECT_LAYER_NAME = "background-objects";
const std::string Layout::DEFAULT_GROUP_NAME = "Group";

void Layout::Data::destroy(_qeReference* engine, _qeReference* userObject) {
  std::lock_guard<std::mutex> records(gRecordMutex);
  auto* data = static_cast<Data*>(velinor::engine::registered_user_param(engine, userObject));
  if (!data) return;
  // Listener objects stay registered; their next call finds no record and takes itself off.
  for (UserObject* object : {&data->pageListenerObject, &data->inkListenerObject})
    if (!object->isNull()) (void)object->setUserParam_(nullptr);
  delete data;
}

Layout::Layout(std::shared_ptr<velinor::document::Layout> layout, Page page)
    : mLayout(std::move(layout)), mPage(std::move(page)) {
  if (mLayout && !mLayout->isNull()) detail::bindRecordOnce<Data>(*mLayout, gBindingMutex);
}

Layout::Data* Layout::user_data(const Layout* layout) {
  if (!layout || !layout->mLayout) throw EngineError(QE_INVALID_STATE, "user_data: no layout");
  const UserObject bound = IUserObjectHost(*layout->mLayout).getBoundObject_().get();
  auto* data = bound.isNull() ? nullptr : static_cast<Data*>(bound.getUserParam_().get());
  if (!data) throw EngineError(QE_INVALID_STATE, "user_data: the layout has no record");
  return data;
}

Page Layout::make_page(_qeReference* page) {
  return Page(velinor::engine::acquire<velinor::document::Page>(page));
}

namespace {

// The listener object is made and handed to the engine (`attach`) with the first listener of its kind; a
// listener is never listed twice. The engine is called under the registration mutex only.
template <typename Listener, typename Attach>
void addTo(Layout::Data* data, std::vector<std::weak_ptr<Listener>>& list, UserObject& object,
           const std::shared_ptr<Listener>& listener, Attach&& attach) {
  std::lock_guard<std::mutex> registration(data->registrationMutex);
  bool registered;
  {
    std::lock_guard<std::mutex> guard(data->mutex);
    registered = !object.isNull();
  }
  if (!registered) {
    UserObject made(data, nullptr);
    attach(made);
    std::lock_guard<std::mutex> guard(data->mutex);
    object = made;
  }
  std::lock_guard<std::mutex> guard(data->mutex);
  if (!contains(list, listener, false)) list.push_back(listener);
}

// The engine lets go of the listener object (`detach`) with the last listener.
template <typename Listener, typename Detach>
void removeFrom(Layout::Data* data, std::vector<std::weak_ptr<Listener>>& list, UserObject& object,
                const std::shared_ptr<Listener>& listener, Detach&& detach) {
  std::lock_guard<std::mutex> registration(data->registrationMutex);
  UserObject leaving;
  {
    std::lock_guard<std::mutex> guard(data->mutex);
    contains(list, listener, true);
    if (!list.empty() || object.isNull()) return;
    leaving = object;
  }
  detach(leaving);
  (void)leaving.setUserParam_(nullptr);
  std::lock_guard<std::mutex> guard(data->mutex);
  object = UserObject();
}

}  // namespace

// The model lock comes before the record's mutex, as everywhere else.
void Layout::addInkListener(std::shared_ptr<InkListener> listener) {
  Data* data = user_data(this);
  if (!listener) return;
  Page page(mPage);
  ModelLock lock(page);
  addTo(data, data->inkListeners, data->inkListenerObject, listener, [&](const UserObject& object) {
    object.registerInterface(QE_ZOreChangeListener, &Data::inkChangeListenerTable);
    object.registerInterface(QE_ZOreUpdateListener, &Data::inkUpdateListenerTable);
    page.ink().addListener_(object).get();
  });
}

void Layout::removeInkListener(std::shared_ptr<InkListener> listener) {
  Data* data = user_data(this);
  Page page(mPage);
  ModelLock lock(page);
  removeFrom(data, data->inkListeners, data->inkListenerObject, listener,
             [&](const UserObject& object) { page.ink().removeListener_(object).get(); });
}

void Layout::addLayoutListener(std::shared_ptr<LayoutListener> listener) {
  Data* data = user_data(this);
  if (!listener) return;
  ModelLock lock(mPage);
  addTo(data, data->layoutListeners, data->pageListenerObject, listener, [&](const UserObject& object) {
    object.registerInterface(QE_IPageUpdateListener, &Data::iPageUpdateListener);
    mPage._page().addListener_(object).get();
  });
}

void Layout::removeLayoutListener(std::shared_ptr<LayoutListener> listener) {
  Data* data = user_data(this);
  ModelLock lock(mPage);
  removeFrom(data, data->layoutListeners, data->pageListenerObject, listener,
             [&](const UserObject& object) { mPage._page().removeListener_(object).get(); });
}

velinor::ink::Ink Layout::_ink() const { return velinor::document::IPagePriv(_page()).getInk2_().get(); }

namespace {
// A JSON value as the ink keeps tag data, and back; a null handle stays null.
velinor::engine::EngineObject asObject(const velinor::json::Json& value) {
  return velinor::engine::acquire<velinor::engine::EngineObject>(value.reference());
}
velinor::json::Json asJson(const velinor::engine::EngineObject& value) {
  return velinor::engine::acquire<velinor::json::Json>(value.reference());
}
velinor::ink::InkTagIterator lookupById(const velinor::ink::Ink& ink, long long id) {
  velinor::ink::InkTagQuery query;
  query.id = id;
  return ink.tagLookup_(&query).get();
}
// Whether a tag has the id. The ink refuses a lookup of an id it never handed out (INVALID_ARGUMENT): no tag
// has it either.
std::optional<velinor::ink::InkTagIterator> findTag(const velinor::ink::Ink& ink, long long id) {
  velinor::ink::InkTagQuery query;
  query.id = id;
  auto found = ink.tagLookup_(&query);
  if (!found.valid) {
    if (found.engineError.code == QE_INVALID_ARGUMENT) return std::nullopt;
    throw found.engineError;
  }
  if (found.value.isAtEnd_().get()) return std::nullopt;
  return found.value;
}
// The tag of that id, or "unexpected failure" when there is none.
velinor::ink::InkTagIterator existingTag(const velinor::ink::Ink& ink, long long id) {
  std::optional<velinor::ink::InkTagIterator> found = findTag(ink, id);
  if (!found) throw std::runtime_error("unexpected failure");
  return *found;
}
}  // namespace

long long Layout::addTag(const velinor::ink::InkIntervals& intervals, const std::string& name,
                         const velinor::json::Json& data) {
  Transaction transaction(*this);
  const auto added = _ink().addTag_(name, intervals, asObject(data));
  if (!added.valid) return -1;  // the transaction rolls back
  transaction.commitAsGhost();
  return added.value;
}

void Layout::updateTag(long long id, const velinor::ink::InkIntervals& intervals, const velinor::json::Json& data) {
  Transaction transaction(*this);
  if (_ink().updateTag_(id, intervals, asObject(data)).valid) transaction.commitAsGhost();
}

void Layout::removeTag(long long id) {
  Transaction transaction(*this);
  lookupById(_ink(), id).remove_().get();
  transaction.commitAsGhost();
}

bool Layout::hasTag(long long id) {
  if (id < 0) return false;
  return findTag(_ink(), id).has_value();
}

std::vector<long long> Layout::tags(const std::string& name) const {
  velinor::ink::InkTagQuery query;
  query.name = name;
  std::vector<long long> ids;
  for (velinor::ink::InkTagIterator it = _ink().tagLookup_(&query).get(); !it.isAtEnd_().get(); it.next_().get())
    ids.push_back(it.getId_().get());
  return ids;
}

void Layout::setMetadata(long long id, const velinor::json::Json& data) {
  Transaction transaction(*this);
  existingTag(_ink(), id).setData_(asObject(data)).get();
  transaction.commitAsGhost();
}

bool Layout::hasMetadata(long long id) {
  ModelLock lock(*this);
  return !existingTag(_ink(), id).getData_().get().isNull();
}

velinor::json::Json Layout::metadata(long long id) {
  ModelLock lock(*this);
  return asJson(existingTag(_ink(), id).getData_().get());
}

}  // namespace atk::core
