#include "atk/core/selection_rendering.h"

#include <cmath>

#include "atk/core/animation.h"
#include "atk/core/page_view.h"
#include "atk/core/renderer.h"
#include "atk/core/transaction.h"
#include "qe/qe.h"
#include "velinor/document/primitive_items.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace atk::core {

const std::string SelectionRendering::SELECTION_STYLE_OUTLINE = "selection-outline";
const std::string SelectionRendering::SELECTION_STYLE_OVERLAY = "selection-overlay";
const std::string SelectionRendering::SELECTION_STYLE_OVERLAP = "selection-overlap";
const std::string SelectionRendering::SELECTION_STYLE_HANDLES = "selection-handles";
const std::string SelectionRendering::SELECTION_STYLE_SECTION_HANDLES = "section-handles";
const std::string SelectionRendering::SELECTION_STYLE_EXTERNAL_HANDLES = "selection-external-handles";
const std::string SelectionRendering::SELECTION_STYLE_CURSOR = "selection-cursor";
const std::string SelectionRendering::SELECTION_STYLE_INLINE = "selection-inline";
const std::string SelectionRendering::DRAG_STYLE_BACKGROUND = "drag-background";
const std::string SelectionRendering::DRAG_STYLE_ORIGIN = "drag-origin";
const std::string SelectionRendering::DRAG_STYLE_DROP_AREA_LINE = "drag-drop-area-line";
const std::string SelectionRendering::DRAG_STYLE_AVAILABLE_SPACE_LINE = "drag-available-area-line";
const std::string SelectionRendering::SPACE_MANAGEMENT_STYLE_ARROW = "space-management-arrow";
const std::string SelectionRendering::SpaceHandleLine = "SpaceLine";
const std::string SelectionRendering::SpaceHandleUpArrow = "SpaceUpArrow";
const std::string SelectionRendering::SpaceHandleDownArrow = "SpaceDownArrow";

namespace {

using Type = SelectionRenderingType;
using velinor::document::LayoutItem;

constexpr float kGhostAlpha = 0.68f;
constexpr animation::Milliseconds kFadeDuration{200};

int32_t engineType(const LayoutItem& item) {
  const int32_t type = qeGetType(velinor::engine::Context::raw_engine(), item.reference());
  if (type < 0) velinor::engine::throw_last_error();
  return type;
}

template <typename Typed>
Typed as(const LayoutItem& item) {
  return Typed(velinor::engine::adopt_reference, velinor::engine::acquire_reference(item.reference()));
}

Extent extentOf(const LayoutItem& item) {
  const velinor::ink::Extent e = item.getExtent_().get();
  return {e.xMin, e.yMin, e.xMax, e.yMax};
}

// Several items are drawn once into a sprite unless text or ink comes first; an image always is.
bool spriteWanted(const std::vector<LayoutItem>& items) {
  const bool several = items.size() >= 2;
  for (const auto& item : items) {
    const int32_t type = engineType(item);
    if (type == LayoutItemStringType || type == LayoutItemStrokeType) return several;
    if (type == LayoutItemObjectType) {
      const auto data = as<velinor::document::LayoutItemObject>(item).getData_().get();
      if (data.mimeType && std::string(data.mimeType).rfind("image/", 0) == 0) return true;
    }
  }
  return false;
}

bool fades(Type type) {
  return type == Type::TextOverlay || type == Type::BoxOverlay || type == Type::SelectionHandles ||
         type == Type::Cursor;
}

std::shared_ptr<animation::AlphaAnimation> fadeBetween(float from, float to) {
  return std::make_shared<animation::AlphaAnimation>(
      from, to, animation::EasingFunction::exponential(1.0f, animation::AnimationDirection::In), kFadeDuration,
      animation::Animation::EndCallback());
}

uint32_t temporaryId(const SelectionRenderingItems& group) { return static_cast<uint32_t>(group.idTempRendering()); }

}  // namespace

SelectionRenderingItems::SelectionRenderingItems(std::vector<LayoutItem> items, const Extent& extent, std::string id,
                                                 int64_t subId, float scale, SelectionRenderingType type)
    : items_(std::move(items)), extent_(extent), id_(std::move(id)), subId_(subId), scale_(scale), type_(type) {
  useSprite_ = spriteWanted(items_);
}

SelectionRenderingItems::SelectionRenderingItems(const LayoutItem& item, std::string id, int64_t subId, float scale,
                                                 SelectionRenderingType type)
    : SelectionRenderingItems(std::vector<LayoutItem>{item}, extentOf(item), std::move(id), subId, scale, type) {}

void SelectionRenderingItems::setTransform(const Transform& transform) {
  needUpdate_ = transform.m00 != transform_.m00 || transform.m01 != transform_.m01 || transform.m02 != transform_.m02 ||
                transform.m10 != transform_.m10 || transform.m11 != transform_.m11 || transform.m12 != transform_.m12;
  transform_ = transform;
}

SelectionRendering::SelectionRendering(const Layout& layout, std::shared_ptr<Renderer> renderer)
    : layout_(layout), renderer_(std::move(renderer)) {}

std::string SelectionRendering::interactionStyle() {
  const std::string polyline = "Polyline";
  const std::pair<const std::string*, std::string> rules[] = {
      {&SELECTION_STYLE_OUTLINE, "{-velinor-pen-brush:" + polyline + "; color:#1a8cffff; -velinor-pen-width:0.208;}"},
      {&SELECTION_STYLE_OVERLAY, "{-velinor-pen-fill-color:#44aadf44; -velinor-pen-fill-style:solid;}"},
      {&SELECTION_STYLE_OVERLAP,
       "{color:#00000025; -velinor-pen-fill-color:#0000000A; -velinor-pen-fill-style:solid;}"},
      {&SELECTION_STYLE_HANDLES,
       "{color:#ffffffff; -velinor-pen-fill-color:#1a8cffff; -velinor-pen-fill-style:solid; "
       "-velinor-pen-width:0.104;}"},
      {&SELECTION_STYLE_EXTERNAL_HANDLES,
       "{color:#1a8cffff; -velinor-pen-fill-color:#ffffffff; -velinor-pen-fill-style:solid; "
       "-velinor-pen-width:0.208;}"},
      {&SELECTION_STYLE_SECTION_HANDLES,
       "{-velinor-pen-brush:default round; color:#1a8cffff; -velinor-pen-fill-color:#ffffffff; "
       "-velinor-pen-fill-style:solid; -velinor-pen-width:2.0;}"},
      {&SELECTION_STYLE_CURSOR, "{color:#000000ff; -velinor-pen-width:0.208;}"},
      {&SELECTION_STYLE_INLINE, "{-velinor-pen-brush:" + polyline +
                                    "; color:#00000000; -velinor-pen-fill-color:#1a8eff44; "
                                    "-velinor-pen-fill-style:solid;}"},
      {&DRAG_STYLE_BACKGROUND,
       "{-velinor-pen-fill-color:#ffffffbb; -velinor-pen-fill-style:solid; -velinor-pen-brush:default;}"},
      {&DRAG_STYLE_ORIGIN, "{-velinor-pen-fill-color:#ffffffaa; -velinor-pen-fill-style:solid; -velinor-pen-brush:" +
                               polyline + "; color:#ffffff00; -velinor-pen-width:0.1;}"},
      {&DRAG_STYLE_DROP_AREA_LINE,
       "{-velinor-pen-brush:" + polyline + "; color:#1a8cffff; -velinor-pen-width:1.0;}"},
      {&DRAG_STYLE_AVAILABLE_SPACE_LINE,
       "{-velinor-pen-brush:" + polyline + "; color:#1a8cffff; -velinor-pen-width:0.3;}"},
      {&SPACE_MANAGEMENT_STYLE_ARROW, "{-velinor-pen-fill-color:#1a8cffff; -velinor-pen-fill-style:solid;}"},
  };
  std::string sheet;
  for (const auto& [name, block] : rules) sheet += "." + *name + block;
  return sheet;
}

SelectionRenderingItems* SelectionRendering::getItem(const std::string& id, SelectionRenderingType type,
                                                     int64_t subId) {
  for (const auto& group : groups_[type])
    if (group->id() == id && group->subId() == subId) return group.get();
  return nullptr;
}

SelectionRenderingItems* SelectionRendering::getSectionHandle(const std::string& id, int64_t subId) {
  for (const auto& group : sectionHandles_)
    if (group->id() == id && group->subId() == subId) return group.get();
  return nullptr;
}

void SelectionRendering::append(Group group) {
  const Type type = group->type();
  groups_[type].push_back(std::move(group));
}

void SelectionRendering::addTemporaryItems(const std::vector<LayoutItem>& items, const Extent& extent,
                                           const std::string& id, SelectionRenderingType type,
                                           const Transform& transform, int64_t subId, float scale) {
  if (items.empty()) return;
  auto group = std::make_unique<SelectionRenderingItems>(items, extent, id, subId, scale, type);
  group->setTransform(transform);
  append(std::move(group));
}

void SelectionRendering::addTemporaryItem(const LayoutItem& item, const std::string& id, SelectionRenderingType type,
                                          const Transform& transform, int64_t subId, float scale) {
  addTemporaryItems({item}, extentOf(item), id, type, transform, subId, scale);
}

void SelectionRendering::addCursor(SelectionRenderingType type, const std::string& id, const Point& point,
                                   float height, int64_t subId) {
  Group group;
  {
    ModelLock lock(layout_);
    const LayoutItem line = layout_.makeLine({0, 0}, {0, -height}, SELECTION_STYLE_CURSOR, "", false, false);
    group = std::make_unique<SelectionRenderingItems>(line, id, subId, 1.0f, type);
  }
  group->setTransform(Transform(1, 1, point.x, point.y));
  append(std::move(group));
}

void SelectionRendering::addLineRepresentation(SelectionRenderingType type, const std::string& id, const Line& line,
                                               const Transform& transform, int64_t subId, const std::string&) {
  const std::string& classes = (type == Type::DropArea || type == Type::SpaceManagement) ? DRAG_STYLE_DROP_AREA_LINE
                               : type == Type::AvailableSpace ? DRAG_STYLE_AVAILABLE_SPACE_LINE
                                                              : SELECTION_STYLE_OUTLINE;
  Group group;
  {
    ModelLock lock(layout_);
    const LayoutItem item = layout_.makeLine(line.p1, line.p2, classes, "", false, false);
    group = std::make_unique<SelectionRenderingItems>(item, id, subId, 1.0f, type);
  }
  group->setTransform(transform);
  append(std::move(group));
}

void SelectionRendering::updateTransform(SelectionRenderingItems* group, const Transform& transform,
                                         const std::string& id, SelectionRenderingType type, int64_t subId) {
  if (group) {
    if (group->type() == type && group->id() == id && group->subId() == subId) {
      group->setTransform(transform);
      group->setKeep(true);
    }
    return;
  }
  for (const auto& each : groups_[type])
    if (each->id() == id) {
      each->setTransform(transform);
      each->setKeep(true);
    }
}

void SelectionRendering::updateHandleTransform(SelectionRenderingItems* group, const Point& point,
                                               const std::string& id, int64_t subId, SelectionRenderingType type) {
  if (!group || group->layoutItems().empty()) return;
  const LayoutItem& first = group->layoutItems().front();
  if (type == Type::SectionHandles) {
    const auto segment = as<velinor::document::LayoutItemLine>(first).getLineSegment_().get();
    const Point centre{0.5f * (segment.x1 + segment.x2), 0.5f * (segment.y1 + segment.y2)};
    if (renderer_ && group->idTempRendering() != -1)
      renderer_->updateTemporary(temporaryId(*group), Transform(1, 1, point.x - centre.x, point.y - centre.y));
    return;
  }
  Transform translation(1, 1, point.x, point.y);
  if (type == Type::SpaceManagement) {
    if (id == SpaceHandleLine) {
      const auto segment = as<velinor::document::LayoutItemLine>(first).getLineSegment_().get();
      translation = Transform(1, 1, 0, point.y - (segment.y1 + segment.y2) / 2);
    } else if (id == SpaceHandleUpArrow || id == SpaceHandleDownArrow) {
      const Extent e = extentOf(first);
      translation = Transform(1, 1, point.x - (e.xmin + e.xmax) / 2, point.y - (e.ymin + e.ymax) / 2);
    }
  } else {
    const auto arc = as<velinor::document::LayoutItemArc>(first).getCenterParametrization_().get();
    translation = Transform(1, 1, point.x - arc.cx, point.y - arc.cy);
  }
  updateTransform(group, translation, id, type, subId);
}

void SelectionRendering::updateCursorTransform(SelectionRenderingItems* group, const Point& point, float height,
                                               const std::string& id, int64_t subId, SelectionRenderingType type) {
  if (!group || group->layoutItems().empty()) return;
  const auto segment = as<velinor::document::LayoutItemLine>(group->layoutItems().front()).getLineSegment_().get();
  const float length = std::hypot(segment.x1 - segment.x2, segment.y1 - segment.y2);
  const float factor = std::fabs(length - height) < geom::EPSILON ? 1.0f : height / length;
  updateTransform(group, Transform(1, factor, point.x, point.y), id, type, subId);
}

void SelectionRendering::show() {
  if (groups_.empty() || !renderer_) return;
  RenderingUpdateSession session(renderer_);
  ModelLock lock(layout_);
  const auto animator = renderer_->animator();
  for (auto& [type, list] : groups_) {
    for (auto it = list.begin(); it != list.end();) {
      SelectionRenderingItems& group = **it;
      const bool shown = group.idTempRendering() != -1;
      if (shown && !group.keep()) {
        const uint32_t id = temporaryId(group);
        if (fades(type) && animator) {
          auto fadeOut = fadeBetween(1.0f, 0.0f);
          // Weak: a strong renderer here would close a cycle through the pad, its animator and this animation.
          std::weak_ptr<Renderer> weakRenderer = renderer_;
          fadeOut->addEndCallback([weakRenderer, id](float) {
            if (const auto renderer = weakRenderer.lock()) renderer->removeTemporary(id);
          });
          renderer_->applyAnimation(id, fadeOut);
        } else {
          renderer_->removeTemporary(id);
        }
        group.setIdTempRendering(-1);
        it = list.erase(it);
        continue;
      }
      if (type != Type::SpaceManagement) group.setKeep(false);
      if (!shown) {
        const uint32_t id = renderer_->addTemporaries(group.layoutItems(), group.extent(), group.transform(),
                                                      static_cast<int>(type), type == Type::Ghost ? kGhostAlpha : 1.0f,
                                                      group.useSprite(), group.scale(), false, false);
        group.setIdTempRendering(id);
        if (fades(type) && animator) renderer_->applyAnimation(id, fadeBetween(0.0f, 1.0f));
      } else if (group.needUpdate()) {
        renderer_->updateTemporary(temporaryId(group), group.transform());
      }
      ++it;
    }
  }
}

void SelectionRendering::clear() {
  if (groups_.empty()) return;
  if (renderer_) {
    RenderingUpdateSession session(renderer_);
    for (const auto& [type, list] : groups_)
      for (const auto& group : list)
        if (group->idTempRendering() != -1) renderer_->removeTemporary(temporaryId(*group));
  }
  groups_.clear();
}

void SelectionRendering::removeSectionHandles(const std::string& id) {
  for (auto it = sectionHandles_.begin(); it != sectionHandles_.end();) {
    if ((*it)->id() != id) {
      ++it;
      continue;
    }
    if (renderer_ && (*it)->idTempRendering() != -1) renderer_->removeTemporary(temporaryId(**it));
    it = sectionHandles_.erase(it);
  }
}

void SelectionRendering::clearSectionHandles() {
  if (sectionHandles_.empty()) return;
  if (renderer_) {
    RenderingUpdateSession session(renderer_);
    for (const auto& group : sectionHandles_)
      if (group->idTempRendering() != -1) renderer_->removeTemporary(temporaryId(*group));
  }
  sectionHandles_.clear();
}

}  // namespace atk::core
