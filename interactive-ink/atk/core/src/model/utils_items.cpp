// The model utilities that read layout items and keep a named tag following a working selection.
#include "item_types.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/utils.h"
#include "velinor/document/primitive_items.h"
#include "velinor/document/string_items.h"
#include "velinor/json/json.h"

namespace atk::core {

using detail::as;

Path Utils::extract_path(const velinor::document::LayoutItemDecoration& decoration) {
  const int count = decoration.getPointCount_().get();
  const velinor::ink::Point* points = decoration.getPointArray_().get();
  Path path;
  if (count <= 0 || !points) return path;
  PointerInfo sample;
  sample.x = points[0].x;
  sample.y = points[0].y;
  path.startAt(sample);
  for (int k = 1; k < count; ++k) {
    if (points[k].x == path.last().x && points[k].y == path.last().y) continue;
    sample.x = points[k].x;
    sample.y = points[k].y;
    path.lineTo(sample);
  }
  return path;
}

velinor::ink::InkStyle Utils::getFirstStyle(const velinor::document::LayoutItem& item) {
  switch (detail::itemType(item)) {
    case QE_LayoutItemStroke: return as<velinor::document::LayoutItemStroke>(item).getStyle_().get();
    case QE_LayoutItemArc: return as<velinor::document::LayoutItemArc>(item).getStyle_().get();
    case QE_LayoutItemLine: return as<velinor::document::LayoutItemLine>(item).getStyle_().get();
    case QE_LayoutItemString: return as<velinor::document::LayoutItemString>(item).getStyleAt_(0).get();
    default: return velinor::ink::InkStyle{};
  }
}

namespace {
// Nothing selected: no placed item and no ink.
bool holdsNothing(const Selection& selection) { return selection.isEmpty() && selection.inkItemsCount() == 0; }
}  // namespace

void Utils::loadTagInfo(TagInfo& info) {
  const std::vector<long long> ids = info.scope.tags(*info.tagName);
  if (ids.empty()) return;
  *info.tagId = ids.front();
  info.selection->selectTag(*info.tagId, Selection::Mode::SET);
  info.selection->combine(info.scope, Selection::Mode::INTERSECTION);
}

void Utils::updateTagInfo(TagInfo& info, Selection selection, Selection::Mode mode) {
  info.selection->combine(selection, mode);
  Layout layout = info.scope.layout();
  if (*info.tagId != -1 && !layout.hasTag(*info.tagId)) *info.tagId = -1;
  if (*info.tagId != -1) {
    Selection tagged(layout);
    tagged.selectTag(*info.tagId, Selection::Mode::SET);
    tagged.combine(selection, mode);
    if (holdsNothing(tagged)) {
      layout.removeTag(*info.tagId);
      *info.tagId = -1;
    } else {
      layout.updateTag(*info.tagId, tagged, velinor::json::Json());
    }
    return;
  }
  if (!holdsNothing(*info.selection))
    *info.tagId = layout.addTag(info.selection->clone(), *info.tagName, velinor::json::Json());
}

void Utils::clearTagInfo(TagInfo& info) { updateTagInfo(info, info.selection->clone(), Selection::Mode::DIFFERENCE); }

}  // namespace atk::core
