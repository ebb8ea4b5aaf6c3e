#include "atk/core/model/layout.h"

#include <algorithm>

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

void tellAdded(const std::vector<std::weak_ptr<InkListener>>& listeners, const velinor::ink::InkStroke& item) {
  for (const auto& weak : listeners) {
    const std::shared_ptr<InkListener> listener = weak.lock();
    if (!listener) continue;
    switch (kindOf(item)) {
      case ItemKind::STROKE: listener->onStrokeAdded(item); break;
      case ItemKind::GLYPH: listener->onGlyphAdded(velinor::ink::Glyph(item)); break;
      case ItemKind::OTHER: break;
    }
  }
}

void tellRemoved(const std::vector<std::weak_ptr<InkListener>>& listeners, const velinor::ink::InkStroke& item) {
  for (const auto& weak : listeners) {
    const std::shared_ptr<InkListener> listener = weak.lock();
    if (!listener) continue;
    switch (kindOf(item)) {
      case ItemKind::STROKE: listener->onStrokeRemoved(item); break;
      case ItemKind::GLYPH: listener->onGlyphRemoved(velinor::ink::Glyph(item)); break;
      case ItemKind::OTHER: break;
    }
  }
}

void onInkChangePostAddStroke(void*, _qeReference* self, _qeReference* ink, bool, uint32_t, uint32_t itemIndex) {
  guarded(__func__, [&] {
    bool orphan = false;
    const auto listeners = copyOf(self, &Layout::Data::inkListeners, &orphan);
    if (orphan) return dropFromInk(self, ink);
    if (listeners.empty()) return;
    const velinor::ink::Ink source = velinor::engine::acquire<velinor::ink::Ink>(ink);
    const velinor::ink::InkStroke item = source.getStrokeAt_(static_cast<int>(itemIndex)).get();
    tellAdded(listeners, item);
  });
}

void onInkChangePreErase(void*, _qeReference* self, _qeReference* ink, _qeReference* erased) {
  guarded(__func__, [&] {
    bool orphan = false;
    const auto listeners = copyOf(self, &Layout::Data::inkListeners, &orphan);
    if (orphan) return dropFromInk(self, ink);
    if (listeners.empty()) return;
    const velinor::ink::Ink source = velinor::engine::acquire<velinor::ink::Ink>(ink);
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
  guarded(__func__, [&] {
    bool orphan = false;
    const auto listeners = copyOf(self, &Layout::Data::inkListeners, &orphan);
    if (orphan) return dropFromInk(self, ink);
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
  if (!mLayout || mLayout->isNull()) return;
  const IUserObjectHost host(*mLayout);
  std::lock_guard<std::mutex> lock(gBindingMutex);
  if (!host.getBoundObject_().get().isNull()) return;
  Data* data = new Data();
  UserObject object;
  try {
    object = UserObject(data, &Data::destroy);
  } catch (...) {
    delete data;
    throw;
  }
  host.bind_(object).get();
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

// The model lock comes before the record's mutex, as everywhere else.
void Layout::addInkListener(std::shared_ptr<InkListener> listener) {
  Data* data = user_data(this);
  if (!listener) return;
  Page page(mPage);
  ModelLock lock(page);
  std::lock_guard<std::mutex> guard(data->mutex);
  if (data->inkListenerObject.isNull()) {
    UserObject object(data, nullptr);
    object.registerInterface(QE_ZOreChangeListener, &Data::inkChangeListenerTable);
    object.registerInterface(QE_ZOreUpdateListener, &Data::inkUpdateListenerTable);
    page.ink().addListener_(object).get();
    data->inkListenerObject = object;
  }
  if (contains(data->inkListeners, listener, false)) return;
  data->inkListeners.push_back(listener);
}

void Layout::removeInkListener(std::shared_ptr<InkListener> listener) {
  Data* data = user_data(this);
  Page page(mPage);
  ModelLock lock(page);
  std::lock_guard<std::mutex> guard(data->mutex);
  contains(data->inkListeners, listener, true);
  if (data->inkListeners.empty() && !data->inkListenerObject.isNull()) {
    page.ink().removeListener_(data->inkListenerObject).get();
    (void)data->inkListenerObject.setUserParam_(nullptr);
    data->inkListenerObject = UserObject();
  }
}

void Layout::addLayoutListener(std::shared_ptr<LayoutListener> listener) {
  Data* data = user_data(this);
  if (!listener) return;
  ModelLock lock(mPage);
  std::lock_guard<std::mutex> guard(data->mutex);
  if (data->pageListenerObject.isNull()) {
    UserObject object(data, nullptr);
    object.registerInterface(QE_IPageUpdateListener, &Data::iPageUpdateListener);
    mPage._page().addListener_(object).get();
    data->pageListenerObject = object;
  }
  if (contains(data->layoutListeners, listener, false)) return;
  data->layoutListeners.push_back(listener);
}

void Layout::removeLayoutListener(std::shared_ptr<LayoutListener> listener) {
  Data* data = user_data(this);
  ModelLock lock(mPage);
  std::lock_guard<std::mutex> guard(data->mutex);
  contains(data->layoutListeners, listener, true);
  if (data->layoutListeners.empty() && !data->pageListenerObject.isNull()) {
    mPage._page().removeListener_(data->pageListenerObject).get();
    (void)data->pageListenerObject.setUserParam_(nullptr);
    data->pageListenerObject = UserObject();
  }
}

}  // namespace atk::core
