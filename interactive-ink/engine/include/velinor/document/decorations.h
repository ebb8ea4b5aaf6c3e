// Decoration items (underlines, circles, fill areas...) and the factory of detached object and decoration
// items, which belong to no layout.
#pragma once

#include <string>

#include "velinor/document/enumerations.h"
#include "velinor/document/items.h"
#include "velinor/document/page_selection.h"
#include "velinor/engine/expected.h"
#include "velinor/ink/geometry.h"

namespace velinor::document {

// Interface 3284.
template <typename Base>
class DecorationOperations : public Base {
 public:
  using Base::Base;
  DecorationOperations() noexcept = default;

  engine::Expected<DecorationType> getType_() const noexcept;
  engine::Expected<int> getPointCount_() const noexcept;
  // The engine's array of getPointCount_() points; callers copy what they keep.
  engine::Expected<const ink::Point*> getPointArray_() const noexcept;
  // What the decoration decorates, as a new selection of its page.
  engine::Expected<PageSelection> getDecoratedSelection_() const noexcept;

  DecorationType getType() const;
  int getPointCount() const;
  PageSelection getDecoratedSelection() const;
};

// Its classes and override style answer only for a fill area.
class LayoutItemDecoration : public DecorationOperations<ItemStyleOperations<LayoutItem>> {
 public:
  using DecorationOperations::DecorationOperations;
  LayoutItemDecoration() noexcept = default;
};

class ILayoutItemDecoration : public DecorationOperations<engine::ManagedObject> {
 public:
  using DecorationOperations::DecorationOperations;
  ILayoutItemDecoration() noexcept = default;
  explicit ILayoutItemDecoration(const engine::ManagedObject& object)
      : DecorationOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

// Interface 3706. Each method throws std::runtime_error "Context not configured" before an engine exists;
// every other failure is in the Expected.
struct ILayoutItemFactory {
  // An empty MIME type is passed as an empty text, never as none.
  static engine::Expected<LayoutItemObject> createObject_(const std::string& url, const ink::Rectangle* rectangle,
                                                          const std::string& mimeType);
  static engine::Expected<LayoutItemDecoration> createDecoration_(DecorationType type, const ink::InkStyle* style,
                                                                  const ink::Point* points, int count,
                                                                  const ink::Extent* extent);
  // The module's table has no fill-area entry: refused with INVALID_OPERATION, nothing is created.
  static engine::Expected<LayoutItemDecoration> createFillArea_(const ink::InkStyle* style, const ink::Point* points,
                                                                int count, const ink::Extent* extent,
                                                                std::string& text1, std::string& text2);
};

class Page;

// Interface 3289: writes fill areas from outline segments into a page.
template <typename Base>
class FillAreaOperations : public Base {
 public:
  using Base::Base;
  FillAreaOperations() noexcept = default;

  // Sets the classes and clears the override style.
  engine::Expected<void> setStyle_(const std::string& classes) const noexcept;
  // `segment`: an ink or page selection of one stretch of the outline.
  engine::Expected<void> addSegment_(const engine::ManagedObject& segment, bool reversed) const noexcept;
  engine::Expected<void> createFillArea_() const noexcept;
  engine::Expected<void> clear_() const noexcept;
  engine::Expected<void> removeFillAreas_(const engine::ManagedObject& selection, bool mode) const noexcept;
  engine::Expected<bool> hasFillAreas_(const engine::ManagedObject& selection, bool mode) const noexcept;
  // An empty text clears its one.
  engine::Expected<void> setStyle2_(const std::string& classes, const std::string& overrideStyle) const noexcept;

  void removeFillAreas(const engine::ManagedObject& selection, bool mode) const;
  bool hasFillAreas(const engine::ManagedObject& selection, bool mode) const;
};

class FillAreaDecorationHelper : public FillAreaOperations<engine::ManagedObject> {
 public:
  using FillAreaOperations::FillAreaOperations;
  FillAreaDecorationHelper() noexcept = default;
  // Throws "<CODE>: FillAreaDecorationHelper: <text>" when refused.
  explicit FillAreaDecorationHelper(const Page& page);
};

class IFillAreaDecorationHelper : public FillAreaOperations<engine::ManagedObject> {
 public:
  using FillAreaOperations::FillAreaOperations;
  IFillAreaDecorationHelper() noexcept = default;
  explicit IFillAreaDecorationHelper(const engine::ManagedObject& object)
      : FillAreaOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

extern template class FillAreaOperations<engine::ManagedObject>;
extern template class DecorationOperations<ItemStyleOperations<LayoutItem>>;
extern template class DecorationOperations<engine::ManagedObject>;

}  // namespace velinor::document
