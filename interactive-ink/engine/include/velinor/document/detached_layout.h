// Reading a layout in drawing order: a layout iterator walks what a page selection covers one item at a time
// (interface 3286); a detached layout is a copy of it gathered once and read by index: items, the groups
// with the item range of each, and the runs of items that share one style (interface 3700).
#pragma once

#include <cstdint>

#include "velinor/document/items.h"
#include "velinor/document/layout.h"
#include "velinor/document/page_selection.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/iterator.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/geometry.h"

namespace velinor::document {

template <typename Base>
class LayoutIteratorOperations : public Base {
 public:
  using Base::Base;
  LayoutIteratorOperations() noexcept = default;

  engine::Expected<bool> isAtEnd_() const noexcept;
  engine::Expected<void> next_() const noexcept;
  engine::Expected<bool> equals_(const engine::Iterator& other) const noexcept;
  // Its engine type tells the item's class (3264 stroke ... 3271 decoration).
  engine::Expected<LayoutItem> getItem_() const noexcept;
  // True at the first item, on decorations and where a new element starts; within a run of strokes, when
  // the stroke's style differs from the one before.
  engine::Expected<bool> styleChanged_() const noexcept;
  // True when the item's group differs from the one the iterator stood on at the last next_.
  engine::Expected<bool> groupChanged_() const noexcept;

  bool isAtEnd() const;
  void next() const;
  LayoutItem getItem() const;
};

class LayoutIterator : public LayoutIteratorOperations<engine::Iterator> {
 public:
  using LayoutIteratorOperations::LayoutIteratorOperations;
  LayoutIterator() noexcept = default;
  // On the first item the selection covers, or at its end; throws "<CODE>: LayoutIterator: <text>".
  explicit LayoutIterator(const PageSelection& selection);

  engine::Expected<ink::Extent> getExtent_() const noexcept;
};

class ILayoutIterator : public LayoutIteratorOperations<engine::Iterator> {
 public:
  using LayoutIteratorOperations::LayoutIteratorOperations;
  ILayoutIterator() noexcept = default;
  explicit ILayoutIterator(const engine::ManagedObject& object)
      : LayoutIteratorOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

// The private call of a layer iterator (3226, entry 10): a layout iterator over its current layer's items.
class ILayerIteratorPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ILayerIteratorPriv() noexcept = default;
  explicit ILayerIteratorPriv(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<LayoutIterator> getLayoutIterator_() const noexcept;
};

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

extern template class LayoutIteratorOperations<engine::Iterator>;
extern template class DetachedLayoutOperations<engine::ManagedObject>;

}  // namespace velinor::document
