#include "velinor/document/page_selection.h"

#include <utility>

#include "../detail.h"
#include "binding.h"
#include "velinor/document/items.h"
#include "velinor/document/layout.h"
#include "velinor/document/page.h"

namespace velinor::document {

using detail::safe_call;
using engine::Action;
using engine::Created;
using engine::Expected;
using ink::SelectionModifier;
using Api = QeIPageSelectionPriv;

namespace {
// The public and private halves keep their own slots.
detail::InterfaceSlot<Api>& selectionApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_IPageSelectionPriv};
  return slot;
}
detail::InterfaceSlot<Api>& selectionPrivApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_IPageSelectionPriv};
  return slot;
}

int32_t mode(SelectionModifier modifier) { return static_cast<int32_t>(modifier); }
}  // namespace

PageSelection::PageSelection(const Page& page)
    : LayoutOperations(engine::adopt_reference,
                    engine::create_object("PageSelection", QE_PageSelection,
                                          QePageSelectionHandleParameters{page.reference()})) {}

#define VELINOR_SELECTION_CALL(View, Result, name, parameters, arguments)                                 \
  Expected<Result> PageSelection::name parameters const noexcept {                                      \
    return detail::through<ink::View>(reference(), [&](const ink::View& s) { return s.name arguments; });     \
  }
VELINOR_SELECTION_CALL(ISelection, void, addChangeListener_, (const engine::UserObject& listener), (listener))
VELINOR_SELECTION_CALL(ISelection, void, removeChangeListener_, (const engine::UserObject& listener), (listener))
VELINOR_SELECTION_CALL(ISelection, void, selectRectangle_,
                       (const ink::Rectangle* rectangle, SelectionModifier modifier), (rectangle, modifier))
VELINOR_SELECTION_CALL(ISelection, void, selectPolygon_, (const ink::Point* points, int count, SelectionModifier modifier),
                       (points, count, modifier))
VELINOR_SELECTION_CALL(ISelection, void, selectCircle_, (const ink::Circle* circle, SelectionModifier modifier),
                       (circle, modifier))
VELINOR_SELECTION_CALL(ISelection, void, selectAll_, (), ())
VELINOR_SELECTION_CALL(ISelection, void, selectNone_, (), ())
VELINOR_SELECTION_CALL(ISelection, void, combine_, (const engine::EngineObject& other, SelectionModifier modifier),
                       (other, modifier))
VELINOR_SELECTION_CALL(ISelection, bool, isEmpty_, (), ())
VELINOR_SELECTION_CALL(ZOreSelection, ink::Ink, getInk_, (), ())
VELINOR_SELECTION_CALL(ZOreSelection, void, parse_, (const std::string& text, SelectionModifier modifier),
                       (text, modifier))
VELINOR_SELECTION_CALL(ZOreSelection, void, selectInterval_,
                       (const ink::InkInterval* interval, SelectionModifier modifier), (interval, modifier))
VELINOR_SELECTION_CALL(ZOreSelection, void, selectTag_, (long long tagId, SelectionModifier modifier),
                       (tagId, modifier))
VELINOR_SELECTION_CALL(ZOreSelection, void, selectStroke_, (const ink::InkStroke& stroke, SelectionModifier modifier),
                       (stroke, modifier))
VELINOR_SELECTION_CALL(ZOreSelection, void, selectIntervals_,
                       (const ink::InkIntervals& intervals, SelectionModifier modifier), (intervals, modifier))
VELINOR_SELECTION_CALL(ZOreSelection, void, adjustToStrokeBoundaries_, (float threshold), (threshold))
VELINOR_SELECTION_CALL(ZOreSelection, void, adjustToTagBoundaries_, (const std::string& tagName, float threshold),
                       (tagName, threshold))
VELINOR_SELECTION_CALL(ZOreSelection, void, hitStroke_, (const ink::Circle* circle, SelectionModifier modifier),
                       (circle, modifier))
VELINOR_SELECTION_CALL(ZOreSelection, void, hitTag_,
                       (const std::string& tagName, const ink::Circle* circle, long long* tagId,
                        SelectionModifier modifier),
                       (tagName, circle, tagId, modifier))
#undef VELINOR_SELECTION_CALL

Expected<Page> PageSelection::getPage_() const noexcept {
  return safe_call<Created<Page>>(selectionApi(), "getPage_", &Api::getPage, reference());
}
Expected<void> PageSelection::hit_(const ink::Circle* circle, const LayerIterator& layer,
                                   SelectionModifier modifier) const noexcept {
  return safe_call<Action>(selectionApi(), "hit_", &Api::hit, reference(), circle, layer.reference(), mode(modifier));
}
Expected<void> PageSelection::selectLayer_(const LayerIterator& layer, SelectionModifier modifier) const noexcept {
  return safe_call<Action>(selectionApi(), "selectLayer_", &Api::selectLayer, reference(), layer.reference(),
                           mode(modifier));
}
Expected<void> PageSelection::selectItem_(const LayoutItemIterator& item, SelectionModifier modifier) const noexcept {
  return safe_call<Action>(selectionApi(), "selectItem_", &Api::selectItem, reference(), item.reference(),
                           mode(modifier));
}
Expected<ink::InkSelection> PageSelection::getInkSelection_() const noexcept {
  return safe_call<Created<ink::InkSelection>>(selectionApi(), "getInkSelection_", &Api::getInkSelection,
                                               reference());
}
Expected<ink::Extent> PageSelection::getExtent_() const noexcept { return detail::extent_of(reference()); }

void PageSelection::selectAll() const { selectAll_().get(); }
void PageSelection::selectNone() const { selectNone_().get(); }
bool PageSelection::isEmpty() const { return isEmpty_().get(); }
Page PageSelection::getPage() const { return getPage_().get(); }
ink::InkSelection PageSelection::getInkSelection() const { return getInkSelection_().get(); }
ink::Extent PageSelection::getExtent() const { return getExtent_().get(); }

Expected<void> IPageSelectionPriv::selectLayoutItem_(const LayoutItem& item, SelectionModifier modifier) const noexcept {
  return safe_call<Action>(selectionPrivApi(), "selectLayoutItem_", &Api::selectLayoutItem, reference(),
                           item.reference(), mode(modifier));
}
Expected<void> IPageSelectionPriv::selectLayoutGroup_(const LayoutGroup& group,
                                                      SelectionModifier modifier) const noexcept {
  return safe_call<Action>(selectionPrivApi(), "selectLayoutGroup_", &Api::selectLayoutGroup, reference(),
                           group.reference(), mode(modifier));
}
Expected<void> IPageSelectionPriv::selectLayoutIterator_(const engine::ManagedObject& iterator,
                                                         SelectionModifier modifier) const noexcept {
  return safe_call<Action>(selectionPrivApi(), "selectLayoutIterator_", &Api::selectLayoutIterator, reference(),
                           iterator.reference(), mode(modifier));
}
Expected<void> IPageSelectionPriv::select_(const engine::ManagedObject& object,
                                           SelectionModifier modifier) const noexcept {
  return safe_call<Action>(selectionPrivApi(), "select_", &Api::select, reference(), object.reference(),
                           mode(modifier));
}
Expected<void> IPageSelectionPriv::selectByType_(LayoutItemType type, SelectionModifier modifier) const noexcept {
  return safe_call<Action>(selectionPrivApi(), "selectByType_", &Api::selectByType, reference(),
                           static_cast<int32_t>(type), mode(modifier));
}
Expected<void> IPageSelectionPriv::selectByType_(int32_t typeId, SelectionModifier modifier) const noexcept {
  return safe_call<Action>(selectionPrivApi(), "selectByType_", &Api::selectByType, reference(), typeId,
                           mode(modifier));
}

}  // namespace velinor::document
