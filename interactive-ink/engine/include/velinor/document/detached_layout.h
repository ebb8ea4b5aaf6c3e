// A copy of what a page selection shows, gathered once and read by index: items in drawing order, the
// groups with the item range of each, and the runs of items that share one style (interface 3700).
#pragma once

#include <cstdint>

#include "velinor/document/items.h"
#include "velinor/document/page_selection.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/geometry.h"

namespace velinor::document {

// Item indexes, both inclusive.
struct IDetachedLayout_getGroupRangeAt_result_t {
  int32_t fromItem;
  int32_t toItem;
};
struct IDetachedLayout_getStyleRangeAt_result_t {
  int32_t fromItem;
  int32_t toItem;
};

template <typename Base>
class DetachedLayoutOperations : public Base {
 public:
  using Base::Base;
  DetachedLayoutOperations() noexcept = default;

  engine::Expected<int> getItemCount_() const noexcept;
  // The item's engine type (3264 stroke ... 3271 decoration).
  engine::Expected<int> getItemTypeAt_(int index) const noexcept;
  engine::Expected<LayoutItem> getItemAt_(int index) const noexcept;
  engine::Expected<int> getGroupCount_() const noexcept;
  engine::Expected<LayoutGroup> getGroupAt_(int index) const noexcept;
  engine::Expected<IDetachedLayout_getGroupRangeAt_result_t> getGroupRangeAt_(int index) const noexcept;
  engine::Expected<ink::Extent> getGroupExtentAt_(int index) const noexcept;
  engine::Expected<int> getStyleCount_() const noexcept;
  engine::Expected<IDetachedLayout_getStyleRangeAt_result_t> getStyleRangeAt_(int index) const noexcept;

  int getItemCount() const;
  int getItemTypeAt(int index) const;
  LayoutItem getItemAt(int index) const;
  int getGroupCount() const;
  LayoutGroup getGroupAt(int index) const;
  IDetachedLayout_getGroupRangeAt_result_t getGroupRangeAt(int index) const;
  ink::Extent getGroupExtentAt(int index) const;
  int getStyleCount() const;
  IDetachedLayout_getStyleRangeAt_result_t getStyleRangeAt(int index) const;
};

class DetachedLayout : public DetachedLayoutOperations<engine::ManagedObject> {
 public:
  using DetachedLayoutOperations::DetachedLayoutOperations;
  DetachedLayout() noexcept = default;
  // The three flags go to the engine unchanged, in this order; a refusal throws
  // "<CODE>: DetachedLayout: <text>".
  DetachedLayout(const PageSelection& selection, bool keepStyleClasses, bool hideUnselectedGlyphs,
                 bool splitTypesetStrings);
};

class IDetachedLayout : public DetachedLayoutOperations<engine::ManagedObject> {
 public:
  using DetachedLayoutOperations::DetachedLayoutOperations;
  IDetachedLayout() noexcept = default;
  explicit IDetachedLayout(const engine::ManagedObject& object)
      : DetachedLayoutOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

extern template class DetachedLayoutOperations<engine::ManagedObject>;

}  // namespace velinor::document
