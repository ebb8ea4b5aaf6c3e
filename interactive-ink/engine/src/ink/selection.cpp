#include "velinor/ink/selection.h"

#include "../detail.h"
#include "velinor/engine/binding.h"

namespace velinor::ink {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeISelectionApi> selectionApi{QE_ISelection};
InterfaceSlot<QeISelectionApi> selectionPrivApi{QE_ISelection};
InterfaceSlot<QeZOreSelectionApi> inkSelectionApi{QE_ZOreSelection};

_qeReference* const kDefaultCharset = nullptr;

int32_t m(SelectionModifier modifier) { return static_cast<int32_t>(modifier); }

// The entries of 3129 and of 3121 (0-8), shared by the interface wrappers and InkSelection.
Expected<Ink> inkSelection_getInk(_qeReference* self) {
  return call<Created<Ink>>(inkSelectionApi, "getInk_", &QeZOreSelectionApi::getInk, self);
}
Expected<void> inkSelection_parse(_qeReference* self, const std::string& text, SelectionModifier modifier) {
  const _qeString record = engine::detail::engine_text(text);
  return call<Action>(inkSelectionApi, "parse_",
                   &QeZOreSelectionApi::parse, self, kDefaultCharset, &record, m(modifier));
}
Expected<void> inkSelection_selectInterval(_qeReference* self, const InkInterval* interval,
                                           SelectionModifier modifier) {
  return call<Action>(inkSelectionApi, "selectInterval_",
                   &QeZOreSelectionApi::selectInterval, self, interval, m(modifier));
}
Expected<void> inkSelection_selectTag(_qeReference* self, long long tagId, SelectionModifier modifier) {
  return call<Action>(inkSelectionApi, "selectTag_",
                   &QeZOreSelectionApi::selectTag, self, static_cast<int64_t>(tagId), m(modifier));
}
Expected<void> inkSelection_selectStroke(_qeReference* self, const InkStroke& stroke, SelectionModifier modifier) {
  return call<Action>(inkSelectionApi, "selectStroke_",
                   &QeZOreSelectionApi::selectStroke, self, stroke.reference(), m(modifier));
}
Expected<void> inkSelection_selectIntervals(_qeReference* self, const InkIntervals& intervals,
                                            SelectionModifier modifier) {
  return call<Action>(inkSelectionApi, "selectIntervals_",
                   &QeZOreSelectionApi::selectIntervals, self, intervals.reference(), m(modifier));
}
Expected<void> inkSelection_adjustToStrokeBoundaries(_qeReference* self, float threshold) {
  return call<Action>(inkSelectionApi, "adjustToStrokeBoundaries_",
                   &QeZOreSelectionApi::adjustToStrokeBoundaries, self, threshold);
}
Expected<void> inkSelection_adjustToTagBoundaries(_qeReference* self, const std::string& tagName, float threshold) {
  const _qeString record = engine::detail::engine_text(tagName);
  return call<Action>(inkSelectionApi, "adjustToTagBoundaries_",
                   &QeZOreSelectionApi::adjustToTagBoundaries, self, kDefaultCharset, &record, threshold);
}
Expected<void> inkSelection_hitStroke(_qeReference* self, const Circle* circle, SelectionModifier modifier) {
  return call<Action>(inkSelectionApi, "hitStroke_", &QeZOreSelectionApi::hitStroke, self, circle, m(modifier));
}
Expected<void> inkSelection_hitTag(_qeReference* self, const std::string& tagName, const Circle* circle,
                                   long long* tagId, SelectionModifier modifier) {
  const _qeString record = engine::detail::engine_text(tagName);
  return call<Action>(inkSelectionApi, "hitTag_",
                   &QeZOreSelectionApi::hitTag, self, kDefaultCharset, &record, circle,
                       reinterpret_cast<int64_t*>(tagId), m(modifier));
}
Expected<void> anySelection_addChangeListener(_qeReference* self, const UserObject& listener) {
  return call<Action>(selectionApi, "addChangeListener_",
                   &QeISelectionApi::addChangeListener, self, listener.reference());
}
Expected<void> anySelection_removeChangeListener(_qeReference* self, const UserObject& listener) {
  return call<Action>(selectionApi, "removeChangeListener_",
                   &QeISelectionApi::removeChangeListener, self, listener.reference());
}
Expected<void> anySelection_selectRectangle(_qeReference* self, const Rectangle* rectangle,
                                            SelectionModifier modifier) {
  return call<Action>(selectionApi, "selectRectangle_",
                   &QeISelectionApi::selectRectangle, self, rectangle, m(modifier));
}
Expected<void> anySelection_selectPolygon(_qeReference* self, const Point* points, int count,
                                          SelectionModifier modifier) {
  return call<Action>(selectionApi, "selectPolygon_",
                   &QeISelectionApi::selectPolygon, self, points, count, m(modifier));
}
Expected<void> anySelection_selectCircle(_qeReference* self, const Circle* circle, SelectionModifier modifier) {
  return call<Action>(selectionApi, "selectCircle_", &QeISelectionApi::selectCircle, self, circle, m(modifier));
}
Expected<void> anySelection_selectAll(_qeReference* self) {
  return call<Action>(selectionApi, "selectAll_", &QeISelectionApi::selectAll, self);
}
Expected<void> anySelection_selectNone(_qeReference* self) {
  return call<Action>(selectionApi, "selectNone_", &QeISelectionApi::selectNone, self);
}
Expected<void> anySelection_combine(_qeReference* self, const EngineObject& other, SelectionModifier modifier) {
  return call<Action>(selectionApi, "combine_", &QeISelectionApi::combine, self, other.reference(), m(modifier));
}
Expected<bool> anySelection_isEmpty(_qeReference* self) {
  return call<Truth>(selectionApi, "isEmpty_", &QeISelectionApi::isEmpty, self);
}
}  // namespace

std::string to_string(SelectionModifier modifier) {
  switch (modifier) {
    case SelectionModifier::SET: return "SelectionModifier::SET";
    case SelectionModifier::UNION: return "SelectionModifier::UNION";
    case SelectionModifier::INTERSECTION: return "SelectionModifier::INTERSECTION";
    case SelectionModifier::DIFFERENCE: return "SelectionModifier::DIFFERENCE";
  }
  return engine::detail::kUnnamedValue;
}

std::string to_string(GeometricSelectionMode mode) {
  switch (mode) {
    case GeometricSelectionMode::EXACT: return "GeometricSelectionMode::EXACT";
    case GeometricSelectionMode::INTERSECTION: return "GeometricSelectionMode::INTERSECTION";
  }
  return engine::detail::kUnnamedValue;
}

InkSelection::InkSelection(const Ink& ink)
    : InkIntervals(adopt_reference,
                   create_object("InkSelection", QE_InkSelection, QeInkSelectionParameters{ink.reference()})) {}

Expected<bool> ISelectionPriv::equals_(const EngineObject& other) const {
  return call<Truth>(selectionPrivApi, "equals_", &QeISelectionApi::equals, reference(), other.reference());
}
Expected<bool> ISelectionPriv::intersects_(const EngineObject& other) const {
  return call<Truth>(selectionPrivApi, "intersects_", &QeISelectionApi::intersects, reference(), other.reference());
}

Expected<Ink> ZOreSelection::getInk_() const { return inkSelection_getInk(reference()); }
Expected<void> ZOreSelection::parse_(const std::string& text, SelectionModifier modifier) const {
  return inkSelection_parse(reference(), text, modifier);
}
Expected<void> ZOreSelection::selectInterval_(const InkInterval* interval, SelectionModifier modifier) const {
  return inkSelection_selectInterval(reference(), interval, modifier);
}
Expected<void> ZOreSelection::selectTag_(long long tagId, SelectionModifier modifier) const {
  return inkSelection_selectTag(reference(), tagId, modifier);
}
Expected<void> ZOreSelection::selectStroke_(const InkStroke& stroke, SelectionModifier modifier) const {
  return inkSelection_selectStroke(reference(), stroke, modifier);
}
Expected<void> ZOreSelection::selectIntervals_(const InkIntervals& intervals, SelectionModifier modifier) const {
  return inkSelection_selectIntervals(reference(), intervals, modifier);
}
Expected<void> ZOreSelection::adjustToStrokeBoundaries_(float threshold) const {
  return inkSelection_adjustToStrokeBoundaries(reference(), threshold);
}
Expected<void> ZOreSelection::adjustToTagBoundaries_(const std::string& tagName, float threshold) const {
  return inkSelection_adjustToTagBoundaries(reference(), tagName, threshold);
}
Expected<void> ZOreSelection::hitStroke_(const Circle* circle, SelectionModifier modifier) const {
  return inkSelection_hitStroke(reference(), circle, modifier);
}
Expected<void> ZOreSelection::hitTag_(const std::string& tagName, const Circle* circle, long long* tagId,
                                      SelectionModifier modifier) const {
  return inkSelection_hitTag(reference(), tagName, circle, tagId, modifier);
}
Expected<Ink> InkSelection::getInk_() const { return inkSelection_getInk(reference()); }
Expected<void> InkSelection::parse_(const std::string& text, SelectionModifier modifier) const {
  return inkSelection_parse(reference(), text, modifier);
}
Expected<void> InkSelection::selectInterval_(const InkInterval* interval, SelectionModifier modifier) const {
  return inkSelection_selectInterval(reference(), interval, modifier);
}
Expected<void> InkSelection::selectTag_(long long tagId, SelectionModifier modifier) const {
  return inkSelection_selectTag(reference(), tagId, modifier);
}
Expected<void> InkSelection::selectStroke_(const InkStroke& stroke, SelectionModifier modifier) const {
  return inkSelection_selectStroke(reference(), stroke, modifier);
}
Expected<void> InkSelection::selectIntervals_(const InkIntervals& intervals, SelectionModifier modifier) const {
  return inkSelection_selectIntervals(reference(), intervals, modifier);
}
Expected<void> InkSelection::adjustToStrokeBoundaries_(float threshold) const {
  return inkSelection_adjustToStrokeBoundaries(reference(), threshold);
}
Expected<void> InkSelection::adjustToTagBoundaries_(const std::string& tagName, float threshold) const {
  return inkSelection_adjustToTagBoundaries(reference(), tagName, threshold);
}
Expected<void> InkSelection::hitStroke_(const Circle* circle, SelectionModifier modifier) const {
  return inkSelection_hitStroke(reference(), circle, modifier);
}
Expected<void> InkSelection::hitTag_(const std::string& tagName, const Circle* circle, long long* tagId,
                                     SelectionModifier modifier) const {
  return inkSelection_hitTag(reference(), tagName, circle, tagId, modifier);
}
Expected<void> ISelection::addChangeListener_(const UserObject& listener) const {
  return anySelection_addChangeListener(reference(), listener);
}
Expected<void> ISelection::removeChangeListener_(const UserObject& listener) const {
  return anySelection_removeChangeListener(reference(), listener);
}
Expected<void> ISelection::selectRectangle_(const Rectangle* rectangle, SelectionModifier modifier) const {
  return anySelection_selectRectangle(reference(), rectangle, modifier);
}
Expected<void> ISelection::selectPolygon_(const Point* points, int count, SelectionModifier modifier) const {
  return anySelection_selectPolygon(reference(), points, count, modifier);
}
Expected<void> ISelection::selectCircle_(const Circle* circle, SelectionModifier modifier) const {
  return anySelection_selectCircle(reference(), circle, modifier);
}
Expected<void> ISelection::selectAll_() const { return anySelection_selectAll(reference()); }
Expected<void> ISelection::selectNone_() const { return anySelection_selectNone(reference()); }
Expected<void> ISelection::combine_(const EngineObject& other, SelectionModifier modifier) const {
  return anySelection_combine(reference(), other, modifier);
}
Expected<bool> ISelection::isEmpty_() const { return anySelection_isEmpty(reference()); }
Expected<void> InkSelection::addChangeListener_(const UserObject& listener) const {
  return anySelection_addChangeListener(reference(), listener);
}
Expected<void> InkSelection::removeChangeListener_(const UserObject& listener) const {
  return anySelection_removeChangeListener(reference(), listener);
}
Expected<void> InkSelection::selectRectangle_(const Rectangle* rectangle, SelectionModifier modifier) const {
  return anySelection_selectRectangle(reference(), rectangle, modifier);
}
Expected<void> InkSelection::selectPolygon_(const Point* points, int count, SelectionModifier modifier) const {
  return anySelection_selectPolygon(reference(), points, count, modifier);
}
Expected<void> InkSelection::selectCircle_(const Circle* circle, SelectionModifier modifier) const {
  return anySelection_selectCircle(reference(), circle, modifier);
}
Expected<void> InkSelection::selectAll_() const { return anySelection_selectAll(reference()); }
Expected<void> InkSelection::selectNone_() const { return anySelection_selectNone(reference()); }
Expected<void> InkSelection::combine_(const EngineObject& other, SelectionModifier modifier) const {
  return anySelection_combine(reference(), other, modifier);
}
Expected<bool> InkSelection::isEmpty_() const { return anySelection_isEmpty(reference()); }

}  // namespace velinor::ink
