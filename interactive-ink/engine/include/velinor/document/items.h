// Layout items: the base every item kind shares, object items, the extent provider and layout groups as
// far as items reach them.
#pragma once

#include <string>

#include "qe/document.h"
#include "velinor/document/custom_attributes.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/stroke.h"

namespace velinor::document {

class LayoutGroup;
class PageSelection;

// The tree calls of a layer or group (interface 3285).
template <typename Base>
class LayoutGroupOperations : public Base {
 public:
  using Base::Base;
  LayoutGroupOperations() noexcept = default;

  engine::Expected<bool> isLayer_() const noexcept;
  engine::Expected<int> getChildGroupCount_() const noexcept;
  engine::Expected<LayoutGroup> getChildGroupAt_(int index) const noexcept;
  // An empty group, not a failure, for a group without a parent (a layer).
  engine::Expected<LayoutGroup> getParentGroup_() const noexcept;
  engine::Expected<int> getIndexInParentGroup_() const noexcept;
  engine::Expected<void> removeChildGroupAt_(int index) const noexcept;
  engine::Expected<void> removeChildGroup_(const LayoutGroup& child) const noexcept;
  engine::Expected<LayoutGroup> appendChildGroup_() const noexcept;
  engine::Expected<void> appendInto_(const engine::ManagedObject& target) const noexcept;
  engine::Expected<void> setChildGroupIndex_(const LayoutGroup& child, int index) const noexcept;
  engine::Expected<void> addToGroup_(const PageSelection& selection) const noexcept;
  engine::Expected<void> removeFromGroup_(const PageSelection& selection) const noexcept;
  engine::Expected<ink::Rectangle> getBox_() const noexcept;
  // The pointer is passed on as it is.
  engine::Expected<void> setBox_(const ink::Rectangle* box) const noexcept;
  engine::Expected<std::string> getId_() const noexcept;

  bool isLayer() const;
  int getChildGroupCount() const;
  LayoutGroup getChildGroupAt(int index) const;
  LayoutGroup getParentGroup() const;
  int getIndexInParentGroup() const;
  void removeChildGroupAt(int index) const;
  void removeChildGroup(const LayoutGroup& child) const;
  LayoutGroup appendChildGroup() const;
  void appendInto(const engine::ManagedObject& target) const;
  void setChildGroupIndex(const LayoutGroup& child, int index) const;
  void addToGroup(const PageSelection& selection) const;
  void removeFromGroup(const PageSelection& selection) const;
  ink::Rectangle getBox() const;
  void setBox(const ink::Rectangle* box) const;
  std::string getId() const;
};

// The style of an item (interface 3280): resolved, and the classes and override style it comes from.
template <typename Base>
class ItemStyleOperations : public Base {
 public:
  using Base::Base;
  ItemStyleOperations() noexcept = default;

  engine::Expected<ink::InkStyle> getStyle_() const noexcept;
  engine::Expected<std::string> getClasses_() const noexcept;
  engine::Expected<std::string> getOverrideStyle_() const noexcept;

  ink::InkStyle getStyle() const;
  std::string getClasses() const;
  std::string getOverrideStyle() const;
};

// The ink object an item shows (interface 3288), as a stroke.
template <typename Base>
class InkElementOperations : public Base {
 public:
  using Base::Base;
  InkElementOperations() noexcept = default;

  engine::Expected<ink::InkStroke> getInkStroke_() const noexcept;
  ink::InkStroke getInkStroke() const;
};

// A layer or group of a layout. Null for an item outside any group.
class LayoutGroup : public LayoutGroupOperations<CustomAttributeOperations<engine::ManagedObject>> {
 public:
  using LayoutGroupOperations::LayoutGroupOperations;
  LayoutGroup() noexcept = default;

  engine::Expected<ink::Extent> getExtent_() const noexcept;
  ink::Extent getExtent() const;
};

class ILayoutGroup : public LayoutGroupOperations<engine::ManagedObject> {
 public:
  using LayoutGroupOperations::LayoutGroupOperations;
  ILayoutGroup() noexcept = default;
  explicit ILayoutGroup(const engine::ManagedObject& object)
      : LayoutGroupOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

class ILayoutItemStyle : public ItemStyleOperations<engine::ManagedObject> {
 public:
  using ItemStyleOperations::ItemStyleOperations;
  ILayoutItemStyle() noexcept = default;
  explicit ILayoutItemStyle(const engine::ManagedObject& object)
      : ItemStyleOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

class ILayoutItemInkElement : public InkElementOperations<engine::ManagedObject> {
 public:
  using InkElementOperations::InkElementOperations;
  ILayoutItemInkElement() noexcept = default;
  explicit ILayoutItemInkElement(const engine::ManagedObject& object)
      : InkElementOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

extern template class ItemStyleOperations<engine::ManagedObject>;
extern template class InkElementOperations<engine::ManagedObject>;
extern template class LayoutGroupOperations<engine::ManagedObject>;
extern template class LayoutGroupOperations<CustomAttributeOperations<engine::ManagedObject>>;

// Interface 3246 on any item.
class ILayoutItem : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ILayoutItem() noexcept = default;
  explicit ILayoutItem(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  // An empty group, not a failure, for an item outside any group.
  engine::Expected<LayoutGroup> getParentGroup_() const noexcept;
  engine::Expected<std::string> getId_() const noexcept;

  LayoutGroup getParentGroup() const;
  std::string getId() const;
};

// The base of every item kind.
class LayoutItem : public ILayoutItem {
 public:
  using ILayoutItem::ILayoutItem;
  LayoutItem() noexcept = default;

  engine::Expected<ink::Extent> getExtent_() const noexcept;
  ink::Extent getExtent() const;
};

// What an object item holds. The texts belong to the page and stay valid until it changes.
using LayoutItemObjectData = QeLayoutObjectData;

// An embedded object (an image...) with its rectangle and transform (interface 3281).
class ILayoutItemObject : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ILayoutItemObject() noexcept = default;
  explicit ILayoutItemObject(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<std::string> getUrl_() const noexcept;
  engine::Expected<LayoutItemObjectData> getData_() const noexcept;
  engine::Expected<ink::Transform> getTransform_() const noexcept;
};

class LayoutItemObject : public CustomAttributeOperations<LayoutItem> {
 public:
  using CustomAttributeOperations::CustomAttributeOperations;
  LayoutItemObject() noexcept = default;

  engine::Expected<std::string> getUrl_() const noexcept;
  engine::Expected<LayoutItemObjectData> getData_() const noexcept;
  engine::Expected<ink::Transform> getTransform_() const noexcept;

  std::string getUrl() const;
  LayoutItemObjectData getData() const;
  ink::Transform getTransform() const;
};

// The extent of whatever object provides one (interface 3235).
class IExtentProvider : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IExtentProvider() noexcept = default;
  explicit IExtentProvider(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<ink::Extent> getExtent_() const noexcept;
  ink::Extent getExtent() const;
};

extern template class CustomAttributeOperations<LayoutItem>;
extern template class ItemStyleOperations<LayoutItem>;

}  // namespace velinor::document
