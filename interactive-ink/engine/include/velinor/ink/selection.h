// Ink selections: the interval set a user builds by hitting, lassoing or combining the ink of one Ink.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/stroke_trait.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/ink.h"

namespace velinor::ink {

enum class SelectionModifier : int32_t { SET = 0, UNION = 1, INTERSECTION = 2, DIFFERENCE = 3 };
enum class GeometricSelectionMode : int32_t { EXACT = 0, INTERSECTION = 1 };
std::string to_string(SelectionModifier modifier);
std::string to_string(GeometricSelectionMode mode);

// Interface 3121, entries 0-8, of any object that answers it (ink and page selections).
class ISelection : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ISelection() noexcept = default;
  explicit ISelection(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> addChangeListener_(const engine::UserObject& listener) const;
  engine::Expected<void> removeChangeListener_(const engine::UserObject& listener) const;
  engine::Expected<void> selectRectangle_(const Rectangle* rectangle, SelectionModifier modifier) const;
  engine::Expected<void> selectPolygon_(const Point* points, int count, SelectionModifier modifier) const;
  engine::Expected<void> selectCircle_(const Circle* circle, SelectionModifier modifier) const;
  engine::Expected<void> selectAll_() const;
  engine::Expected<void> selectNone_() const;
  engine::Expected<void> combine_(const engine::EngineObject& other, SelectionModifier modifier) const;
  engine::Expected<bool> isEmpty_() const;
};

// Interface 3121, entries 9-10.
class ISelectionPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ISelectionPriv() noexcept = default;
  explicit ISelectionPriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<bool> equals_(const engine::EngineObject& other) const;
  engine::Expected<bool> intersects_(const engine::EngineObject& other) const;
};

// Interface 3129 of any object that answers it.
class ZOreSelection : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreSelection() noexcept = default;
  explicit ZOreSelection(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<Ink> getInk_() const;
  engine::Expected<void> parse_(const std::string& text, SelectionModifier modifier) const;
  engine::Expected<void> selectInterval_(const InkInterval* interval, SelectionModifier modifier) const;
  engine::Expected<void> selectTag_(long long tagId, SelectionModifier modifier) const;
  engine::Expected<void> selectStroke_(const InkStroke& stroke, SelectionModifier modifier) const;
  engine::Expected<void> selectIntervals_(const InkIntervals& intervals, SelectionModifier modifier) const;
  engine::Expected<void> adjustToStrokeBoundaries_(float threshold) const;
  engine::Expected<void> adjustToTagBoundaries_(const std::string& tagName, float threshold) const;
  engine::Expected<void> hitStroke_(const Circle* circle, SelectionModifier modifier) const;
  engine::Expected<void> hitTag_(const std::string& tagName, const Circle* circle, long long* tagId,
                                 SelectionModifier modifier) const;
};

// A selection of one ink's ink: an interval set with both selection interfaces.
class InkSelection : public InkIntervals {
 public:
  using InkIntervals::InkIntervals;
  // An empty selection of the ink; a refusal throws "<CODE>: InkSelection: <text>".
  explicit InkSelection(const Ink& ink);

  // 3129
  engine::Expected<Ink> getInk_() const;
  engine::Expected<void> parse_(const std::string& text, SelectionModifier modifier) const;
  engine::Expected<void> selectInterval_(const InkInterval* interval, SelectionModifier modifier) const;
  engine::Expected<void> selectTag_(long long tagId, SelectionModifier modifier) const;
  engine::Expected<void> selectStroke_(const InkStroke& stroke, SelectionModifier modifier) const;
  engine::Expected<void> selectIntervals_(const InkIntervals& intervals, SelectionModifier modifier) const;
  void selectIntervals(const InkIntervals& intervals, SelectionModifier modifier) const {
    selectIntervals_(intervals, modifier).get();
  }
  engine::Expected<void> adjustToStrokeBoundaries_(float threshold) const;
  engine::Expected<void> adjustToTagBoundaries_(const std::string& tagName, float threshold) const;
  engine::Expected<void> hitStroke_(const Circle* circle, SelectionModifier modifier) const;
  engine::Expected<void> hitTag_(const std::string& tagName, const Circle* circle, long long* tagId,
                                 SelectionModifier modifier) const;
  // 3121, entries 0-8
  engine::Expected<void> addChangeListener_(const engine::UserObject& listener) const;
  engine::Expected<void> removeChangeListener_(const engine::UserObject& listener) const;
  engine::Expected<void> selectRectangle_(const Rectangle* rectangle, SelectionModifier modifier) const;
  engine::Expected<void> selectPolygon_(const Point* points, int count, SelectionModifier modifier) const;
  engine::Expected<void> selectCircle_(const Circle* circle, SelectionModifier modifier) const;
  engine::Expected<void> selectAll_() const;
  void selectAll() const { selectAll_().get(); }
  engine::Expected<void> selectNone_() const;
  engine::Expected<void> combine_(const engine::EngineObject& other, SelectionModifier modifier) const;
  engine::Expected<bool> isEmpty_() const;
};

namespace detail {
template <>
constexpr const char* raw_strokes_name<InkSelection>() {
  return "getRawStrokes_<velinor::ink::InkSelection>";
}
}  // namespace detail

}  // namespace velinor::ink

namespace velinor::engine {
template <>
struct stroke_trait<ink::InkSelection> : std::true_type {};
}  // namespace velinor::engine
