// Layout items: the base every item kind shares, object items, the extent provider and layout groups as
// far as items reach them.
#pragma once

#include <string>

#include "qe/document.h"
#include "velinor/document/custom_attributes.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/geometry.h"

namespace velinor::document {

// A layer or group of a layout. Null for an item outside any group.
class LayoutGroup : public CustomAttributeOperations<engine::ManagedObject> {
 public:
  using CustomAttributeOperations::CustomAttributeOperations;
  LayoutGroup() noexcept = default;
};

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

}  // namespace velinor::document
