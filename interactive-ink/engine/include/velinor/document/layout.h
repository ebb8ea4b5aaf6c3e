// A page's layout and the iterators of a document's layouts and objects. Each iterator stands on its first
// element (or the one asked for by id) or is already at its end; a missing id gives an ended iterator, not
// an error.
#pragma once

#include <cstdint>
#include <string>

#include "qe/document.h"

#include "velinor/engine/expected.h"
#include "velinor/engine/iterator.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/geometry.h"

namespace velinor::document {

// The objects (embedded files) of a document, or of one of its pages (interface 3234).
class ObjectIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  ObjectIterator() noexcept = default;

  engine::Expected<bool> isAtEnd_() const noexcept;
  engine::Expected<void> next_() const noexcept;
  // True when both are at their end (a null iterator counts as ended) or on the same object.
  engine::Expected<bool> equals_(const engine::Iterator& other) const noexcept;
  engine::Expected<std::string> getUrl_() const noexcept;
  // The object's reference count as the document keeps it.
  engine::Expected<int> getReferenceCount_() const noexcept;

  bool isAtEnd() const;
  void next() const;
  bool equals(const engine::Iterator& other) const;
  std::string getUrl() const;
  int getReferenceCount() const;
};

// A pen of a layout: brush and smoothing (null: none), width, colour 0xRRGGBBAA.
using PenData = QePenData;
// A font of a layout; every text field is required when written.
using FontData = QeFontData;


// One item element of a layout, as the item iterators read it. Texts point into the page and stay valid
// until it changes.
using LayoutItemData = QeLayoutItemData;

// The items below a layer, group or single item, in document order (interface 3208/3235).
class LayoutItemIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  LayoutItemIterator() noexcept = default;

  engine::Expected<bool> isAtEnd_() const noexcept;
  engine::Expected<void> next_() const noexcept;
  engine::Expected<bool> equals_(const engine::Iterator& other) const noexcept;
  engine::Expected<LayoutItemData> getData_() const noexcept;
  // The current item's extent.
  engine::Expected<ink::Extent> getExtent_() const noexcept;

  bool isAtEnd() const;
  void next() const;
  bool equals(const engine::Iterator& other) const;
  LayoutItemData getData() const;
  ink::Extent getExtent() const;
};

// The item-iterator interface on whatever object answers it; it behaves as LayoutItemIterator.
class ILayoutItemIterator : public LayoutItemIterator {
 public:
  using LayoutItemIterator::LayoutItemIterator;
  ILayoutItemIterator() noexcept = default;
  explicit ILayoutItemIterator(const engine::ManagedObject& object)
      : LayoutItemIterator(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

// The pens of a layout (interface 3227).
class PenIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  PenIterator() noexcept = default;

  engine::Expected<bool> isAtEnd_() const noexcept;
  engine::Expected<void> next_() const noexcept;
  engine::Expected<bool> equals_(const engine::Iterator& other) const noexcept;
  engine::Expected<std::string> getId_() const noexcept;
  // The texts point into the page and stay valid until it changes.
  engine::Expected<PenData> getData_() const noexcept;
  engine::Expected<void> setData_(const PenData& data) const noexcept;

  bool isAtEnd() const;
  void next() const;
  bool equals(const engine::Iterator& other) const;
  std::string getId() const;
  PenData getData() const;
  void setData(const PenData& data) const;
};

// The fonts of a layout (interface 3244).
class FontIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  FontIterator() noexcept = default;

  engine::Expected<bool> isAtEnd_() const noexcept;
  engine::Expected<void> next_() const noexcept;
  engine::Expected<bool> equals_(const engine::Iterator& other) const noexcept;
  engine::Expected<std::string> getId_() const noexcept;
  engine::Expected<FontData> getData_() const noexcept;
  engine::Expected<void> setData_(const FontData& data) const noexcept;

  bool isAtEnd() const;
  void next() const;
  bool equals(const engine::Iterator& other) const;
  std::string getId() const;
  FontData getData() const;
  void setData(const FontData& data) const;
};

class LayerIterator;

// The layout questions of interface 3225 (entries 0-14), shared by a page's layout, the interface wrapper
// and a page selection (which answers them over its page's layout and refuses the changes).
template <typename Base>
class LayoutOperations : public Base {
 public:
  using Base::Base;
  LayoutOperations() noexcept = default;

  engine::Expected<ink::Rectangle> getViewport_() const noexcept;
  engine::Expected<void> setViewport_(const ink::Rectangle* viewport) const noexcept;
  engine::Expected<int> getLayerCount_() const noexcept;
  // An ended iterator, not a failure, when no layer has the id.
  engine::Expected<LayerIterator> getLayer_(const std::string& id) const noexcept;
  engine::Expected<LayerIterator> getLayers_() const noexcept;
  engine::Expected<void> addLayer_(const std::string& id) const noexcept;
  engine::Expected<int> getPenCount_() const noexcept;
  engine::Expected<PenIterator> getPen_(const std::string& id) const noexcept;
  engine::Expected<PenIterator> getPens_() const noexcept;
  engine::Expected<void> addPen_(const std::string& id, const PenData* data) const noexcept;
  engine::Expected<ink::Transform> getTransform_(const std::string& id) const noexcept;
  engine::Expected<int> getFontCount_() const noexcept;
  engine::Expected<FontIterator> getFont_(const std::string& id) const noexcept;
  engine::Expected<FontIterator> getFonts_() const noexcept;
  engine::Expected<void> addFont_(const std::string& id, const FontData* data) const noexcept;

  ink::Rectangle getViewport() const;
  void setViewport(const ink::Rectangle* viewport) const;
  int getLayerCount() const;
  LayerIterator getLayer(const std::string& id) const;
  LayerIterator getLayers() const;
  void addLayer(const std::string& id) const;
  int getPenCount() const;
  PenIterator getPen(const std::string& id) const;
  PenIterator getPens() const;
  void addPen(const std::string& id, const PenData* data) const;
  ink::Transform getTransform(const std::string& id) const;
  int getFontCount() const;
  FontIterator getFont(const std::string& id) const;
  FontIterator getFonts() const;
  void addFont(const std::string& id, const FontData* data) const;
};

// A page's layout (interfaces 3225 and 3235).
class Layout : public LayoutOperations<engine::ManagedObject> {
 public:
  using LayoutOperations::LayoutOperations;
  Layout() noexcept = default;

  engine::Expected<ink::Extent> getExtent_() const noexcept;
  ink::Extent getExtent() const;
};

// The layout interface on whatever object answers it; it behaves as Layout.
class ILayout : public LayoutOperations<engine::ManagedObject> {
 public:
  using LayoutOperations::LayoutOperations;
  ILayout() noexcept = default;
  explicit ILayout(const engine::ManagedObject& object)
      : LayoutOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

// The layers of a layout, or of a page selection (limited to what it selects; those refuse remove_ and
// addItem_). Interfaces 3226 (entries 0-9) and 3235.
class LayerIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  LayerIterator() noexcept = default;

  engine::Expected<bool> isAtEnd_() const noexcept;
  engine::Expected<void> next_() const noexcept;
  engine::Expected<bool> equals_(const engine::Iterator& other) const noexcept;
  engine::Expected<std::string> getId_() const noexcept;
  // 0xRRGGBBAA; 0xFFFFFF00 for a layer that never had one.
  engine::Expected<uint32_t> getBackgroundColor_() const noexcept;
  engine::Expected<void> setBackgroundColor_(uint32_t color) const noexcept;
  // The iterator then stands on the layer that followed.
  engine::Expected<void> remove_() const noexcept;
  engine::Expected<int> getItemCount_() const noexcept;
  engine::Expected<LayoutItemIterator> getItems_() const noexcept;
  engine::Expected<void> addItem_(const LayoutItemData* data) const noexcept;
  engine::Expected<ink::Extent> getExtent_() const noexcept;

  bool isAtEnd() const;
  void next() const;
  bool equals(const engine::Iterator& other) const;
  std::string getId() const;
  uint32_t getBackgroundColor() const;
  void setBackgroundColor(uint32_t color) const;
  void remove() const;
  int getItemCount() const;
  LayoutItemIterator getItems() const;
  void addItem(const LayoutItemData* data) const;
  ink::Extent getExtent() const;
};

extern template class LayoutOperations<engine::ManagedObject>;

}  // namespace velinor::document
