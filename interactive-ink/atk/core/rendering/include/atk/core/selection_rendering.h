// Interaction feedback above the page (selection outlines, cursors, drag and space-management looks, ghosts):
// a retained list of groups of free layout items, reconciled with the renderer's temporaries at each `show`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/model/layout.h"
#include "atk/core/transform.h"
#include "velinor/document/items.h"

namespace atk::core {

class Renderer;

enum class SelectionRenderingType : uint16_t {
  None = 0,
  TextOverlay = 1,
  BoxOverlay = 2,
  DragOrigin = 3,
  DropArea = 4,
  DragBackground = 5,
  AvailableSpace = 6,
  SelectionHandles = 7,
  SectionHandles = 8,
  OverlapFeedback = 9,
  SpaceManagement = 10,
  Ghost = 11,
  Cursor = 12,
  InlineText = 13,
};

// One rendering group: its items, where they are, and how they are shown.
class SelectionRenderingItems {
 public:
  SelectionRenderingItems(std::vector<velinor::document::LayoutItem> items, const Extent& extent, std::string id,
                          int64_t subId, float scale, SelectionRenderingType type);
  // The extent is the item's own; an engine refusal is thrown.
  SelectionRenderingItems(const velinor::document::LayoutItem& item, std::string id, int64_t subId, float scale,
                          SelectionRenderingType type);

  const std::vector<velinor::document::LayoutItem>& layoutItems() const { return items_; }
  const Extent& extent() const { return extent_; }
  const std::string& id() const { return id_; }
  int64_t subId() const { return subId_; }
  float scale() const { return scale_; }
  int64_t idTempRendering() const { return idTempRendering_; }
  const Transform& transform() const { return transform_; }
  bool keep() const { return keep_; }
  bool useSprite() const { return useSprite_; }
  bool needUpdate() const { return needUpdate_; }
  SelectionRenderingType type() const { return type_; }

  void setIdTempRendering(int64_t id) { idTempRendering_ = id; }
  void setKeep(bool keep) { keep_ = keep; }
  // Marks the group for an update exactly when a coefficient changes.
  void setTransform(const Transform& transform);

 private:
  std::vector<velinor::document::LayoutItem> items_;
  Extent extent_;
  std::string id_;
  int64_t subId_;
  float scale_;
  int64_t idTempRendering_ = -1;
  Transform transform_{1, 1, 0, 0};
  bool keep_ = true;
  bool useSprite_ = false;
  bool needUpdate_ = true;
  SelectionRenderingType type_;
};

class SelectionRendering {
 public:
  static const std::string SELECTION_STYLE_OUTLINE;
  static const std::string SELECTION_STYLE_OVERLAY;
  static const std::string SELECTION_STYLE_OVERLAP;
  static const std::string SELECTION_STYLE_HANDLES;
  static const std::string SELECTION_STYLE_SECTION_HANDLES;
  static const std::string SELECTION_STYLE_EXTERNAL_HANDLES;
  static const std::string SELECTION_STYLE_CURSOR;
  static const std::string SELECTION_STYLE_INLINE;
  static const std::string DRAG_STYLE_BACKGROUND;
  static const std::string DRAG_STYLE_ORIGIN;
  static const std::string DRAG_STYLE_DROP_AREA_LINE;
  static const std::string DRAG_STYLE_AVAILABLE_SPACE_LINE;
  static const std::string SPACE_MANAGEMENT_STYLE_ARROW;
  // Group ids of the space-management line and arrows.
  static const std::string SpaceHandleLine;
  static const std::string SpaceHandleUpArrow;
  static const std::string SpaceHandleDownArrow;

  SelectionRendering(const Layout& layout, std::shared_ptr<Renderer> renderer);
  // Leaves whatever is shown in the renderer: owners clear first.
  ~SelectionRendering() = default;
  SelectionRendering(const SelectionRendering&) = delete;
  SelectionRendering& operator=(const SelectionRendering&) = delete;

  // The fixed style sheet of every look above.
  static std::string interactionStyle();

  // The lookups leave an empty list for a type never used.
  SelectionRenderingItems* getItem(const std::string& id, SelectionRenderingType type, int64_t subId);
  SelectionRenderingItems* getSectionHandle(const std::string& id, int64_t subId);

  void addTemporaryItems(const std::vector<velinor::document::LayoutItem>& items, const Extent& extent,
                         const std::string& id, SelectionRenderingType type, const Transform& transform,
                         int64_t subId, float scale);
  void addTemporaryItem(const velinor::document::LayoutItem& item, const std::string& id, SelectionRenderingType type,
                        const Transform& transform, int64_t subId, float scale);
  // A vertical line of the given height standing on the point.
  void addCursor(SelectionRenderingType type, const std::string& id, const Point& point, float height, int64_t subId);
  void addLineRepresentation(SelectionRenderingType type, const std::string& id, const Line& line,
                             const Transform& transform, int64_t subId, const std::string& inlineStyle);

  // Without a group: every group of the type with that id, whatever its sub id.
  void updateTransform(SelectionRenderingItems* group, const Transform& transform, const std::string& id,
                       SelectionRenderingType type, int64_t subId);
  void updateHandleTransform(SelectionRenderingItems* group, const Point& point, const std::string& id, int64_t subId,
                             SelectionRenderingType type);
  void updateCursorTransform(SelectionRenderingItems* group, const Point& point, float height, const std::string& id,
                             int64_t subId, SelectionRenderingType type);

  // Removes what was not asked for again since the last call (some types fade out), adds what is new.
  void show();
  void clear();
  void removeSectionHandles(const std::string& id);
  void clearSectionHandles();

 private:
  using Group = std::unique_ptr<SelectionRenderingItems>;
  void append(Group group);

  std::map<SelectionRenderingType, std::vector<Group>> groups_;
  std::vector<Group> sectionHandles_;
  Layout layout_;
  std::shared_ptr<Renderer> renderer_;
};

}  // namespace atk::core
