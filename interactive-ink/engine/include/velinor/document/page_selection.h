// A selection of a page's strokes and layout items: the ink's selection calls (interfaces 3121 and 3129,
// answered by the page selection), its own (3222) and its extent.
#pragma once

#include <string>

#include "velinor/document/enumerations.h"
#include "velinor/document/layout.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/selection.h"

namespace velinor::document {

class Page;
class LayoutItem;
class LayoutGroup;

// The layout questions (3225, entries 0-14) are answered over the page's layout: the selection's layers are
// limited to what it selects, and the changes (viewport, layers, pens, fonts) are refused.
class PageSelection : public LayoutOperations<engine::ManagedObject> {
 public:
  using LayoutOperations::LayoutOperations;
  PageSelection() noexcept = default;
  // An empty selection of the page; throws "<CODE>: PageSelection: <text>" when refused.
  explicit PageSelection(const Page& page);

  engine::Expected<void> addChangeListener_(const engine::UserObject& listener) const noexcept;
  engine::Expected<void> removeChangeListener_(const engine::UserObject& listener) const noexcept;
  engine::Expected<void> selectRectangle_(const ink::Rectangle* rectangle, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectPolygon_(const ink::Point* points, int count, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectCircle_(const ink::Circle* circle, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectAll_() const noexcept;
  engine::Expected<void> selectNone_() const noexcept;
  // Only with another page selection.
  engine::Expected<void> combine_(const engine::EngineObject& other, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<bool> isEmpty_() const noexcept;

  engine::Expected<ink::Ink> getInk_() const noexcept;
  engine::Expected<void> parse_(const std::string& text, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectInterval_(const ink::InkInterval* interval, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectTag_(long long tagId, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectStroke_(const ink::InkStroke& stroke, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectIntervals_(const ink::InkIntervals& intervals,
                                          ink::SelectionModifier modifier) const noexcept;
  // A fraction from 0 to 1 inclusive.
  engine::Expected<void> adjustToStrokeBoundaries_(float threshold) const noexcept;
  engine::Expected<void> adjustToTagBoundaries_(const std::string& tagName, float threshold) const noexcept;
  engine::Expected<void> hitStroke_(const ink::Circle* circle, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> hitTag_(const std::string& tagName, const ink::Circle* circle, long long* tagId,
                                 ink::SelectionModifier modifier) const noexcept;

  engine::Expected<Page> getPage_() const noexcept;
  engine::Expected<void> hit_(const ink::Circle* circle, const LayerIterator& layer,
                              ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectLayer_(const LayerIterator& layer, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectItem_(const LayoutItemIterator& item, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<ink::InkSelection> getInkSelection_() const noexcept;
  engine::Expected<ink::Extent> getExtent_() const noexcept;

  void selectAll() const;
  void selectNone() const;
  bool isEmpty() const;
  Page getPage() const;
  ink::InkSelection getInkSelection() const;
  ink::Extent getExtent() const;
};

// Entries 5-9 of 3222 on any object answering it.
class IPageSelectionPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IPageSelectionPriv() noexcept = default;
  explicit IPageSelectionPriv(const engine::ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> selectLayoutItem_(const LayoutItem& item, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectLayoutGroup_(const LayoutGroup& group, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectLayoutIterator_(const engine::ManagedObject& iterator,
                                               ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> select_(const engine::ManagedObject& object, ink::SelectionModifier modifier) const noexcept;
  engine::Expected<void> selectByType_(LayoutItemType type, ink::SelectionModifier modifier) const noexcept;
  // The engine item type ids the module takes (3264-3271, or the ink's 3102, 3104, 3109-3112).
  engine::Expected<void> selectByType_(int32_t typeId, ink::SelectionModifier modifier) const noexcept;
};

}  // namespace velinor::document

// An ink's raw strokes may be read as a page selection.
namespace velinor::engine {
template <>
struct stroke_trait<document::PageSelection> : std::true_type {};
}  // namespace velinor::engine
namespace velinor::ink::detail {
template <>
constexpr const char* raw_strokes_name<document::PageSelection>() {
  return "getRawStrokes_<velinor::document::PageSelection>";
}
}  // namespace velinor::ink::detail
