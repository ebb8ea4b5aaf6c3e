// The iterators of a document's layouts and objects. Each stands on its first element (or the one asked
// for by id) or is already at its end; a missing id gives an ended iterator, not an error.
#pragma once

#include <string>

#include "qe/document.h"

#include "velinor/engine/expected.h"
#include "velinor/engine/iterator.h"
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

// A page's layout. Only the handle so far: its own interface comes with the module's layout interface.
class Layout : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  Layout() noexcept = default;
};

// The layers of a layout. Only the handle so far: its own interface comes with the module's layers.
class LayerIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  LayerIterator() noexcept = default;
};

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

}  // namespace velinor::document
