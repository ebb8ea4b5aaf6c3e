// Questions the layout answers by walking selections of its page: stacking, items of a tag, objects.
#include <functional>

#include "item_types.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/selection.h"
#include "atk/core/transaction.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace atk::core {

using velinor::document::LayoutItem;
using velinor::document::LayoutItemObject;

namespace {

// The objects of a selection, in drawing order, that the test keeps.
std::vector<LayoutItemObject> objectsOf(const Selection& selection,
                                        const std::function<bool(const LayoutItemObject&)>& keep) {
  std::vector<LayoutItemObject> found;
  for (const velinor::document::LayoutIterator it = selection.items(); !it.isAtEnd_().get(); it.next_().get()) {
    const LayoutItem item = it.getItem_().get();
    if (detail::itemType(item) != QE_LayoutItemObject) continue;
    const auto object = velinor::engine::acquire<LayoutItemObject>(item.reference());
    if (keep(object)) found.push_back(object);
  }
  return found;
}
}  // namespace

bool Layout::isAbove(const Selection& a, const Selection& b) const {
  if (b.isEmpty()) return true;
  Selection both(*this);
  both.combine(b, Selection::Mode::SET).combine(a, Selection::Mode::UNION);
  bool insideB = true;
  for (const velinor::document::LayoutIterator it = both.items(); !it.isAtEnd_().get(); it.next_().get()) {
    const LayoutItem item = it.getItem_().get();
    if (detail::itemType(item) == QE_LayoutItemDecoration) continue;
    Selection alone(*this);
    alone.selectLayoutItem(item, Selection::Mode::SET);
    if (insideB) insideB = b.intersects(alone);
    if (!insideB && !a.intersects(alone)) return false;
  }
  return true;
}

std::vector<LayoutItem> Layout::layoutItemsFromTag(long long tagId) {
  ModelLock lock(*this);
  Selection tagged(*this);
  try {
    tagged.selectTag(tagId, Selection::Mode::SET);
  } catch (const velinor::engine::EngineError&) {
    return {};
  }
  return tagged.layoutItems();
}

std::vector<LayoutItemObject> Layout::layoutItemObjectsFromMimeType(const std::string& mimeType) const {
  if (mimeType.empty()) return {};
  ModelLock lock(*this);
  Selection objects(*this);
  objects.selectByType(QE_LayoutItemObject, Selection::Mode::SET);
  return objectsOf(objects, [&](const LayoutItemObject& o) {
    const char* type = o.getData_().get().mimeType;
    return type && mimeType == type;
  });
}

std::vector<LayoutItemObject> Layout::layoutItemObjectsFromUrl(const std::string& url) {
  if (url.empty()) return {};
  ModelLock lock(*this);
  Selection objects(*this);
  objects.selectByType(QE_LayoutItemObject, Selection::Mode::SET);
  return objectsOf(objects, [&](const LayoutItemObject& o) { return o.getUrl_().get() == url; });
}

std::vector<LayoutItemObject> Layout::layoutItemObjectsFromCustomAttribute(const std::string& key,
                                                                           const std::string& value, Selection scope) {
  if (key.empty() || value.empty()) return {};
  ModelLock lock(*this);
  Selection objects = scope.clone();
  objects.selectByType(QE_LayoutItemObject, objects.isEmpty() ? Selection::Mode::SET : Selection::Mode::INTERSECTION);
  return objectsOf(objects, [&](const LayoutItemObject& o) {
    const auto attribute = o.getCustomAttribute_(key);
    return attribute.valid && attribute.value == value;
  });
}

std::vector<LayoutItemObject> Layout::layoutItemObjectsFromCustomAttribute(const std::string& key,
                                                                           const std::string& value) {
  return layoutItemObjectsFromCustomAttribute(key, value, Selection(*this));
}

}  // namespace atk::core
