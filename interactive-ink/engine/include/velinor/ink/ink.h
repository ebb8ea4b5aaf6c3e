// The ink container of the ink module with its tags, and the interval sets that name stretches of ink.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "velinor/engine/expected.h"
#include "velinor/engine/history.h"
#include "velinor/engine/iterator.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/stroke_trait.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/stroke.h"
#include "velinor/json/json.h"

namespace velinor::ink {

// The caller's forms of places and stretches of ink: {stroke, sample index plus fraction, included}.
using InkCursor = QeInkCursor;
using InkInterval = QeInkInterval;

enum class InkIntervalsMatchMode : int32_t { INCLUDE = 0, EXACT = 1, INTERSECT = 2, INCLUDED_BY = 3 };
enum class InkTagCategory : int32_t {
  ANY = -1,
  EXTERNAL = 0,
  ANNOTATION = 1,
  DECORATION = 10,
  LAYOUT = 11,
  STYLE = 12,
  TYPESET = 13,
  STRUCTURE = 14,
  TEXT = 100,
  SHAPE = 101,
  MATH = 102,
  ANALYZER = 103,
  MUSIC = 104,
  DRAWING = 105,
};
enum class TagAction : int32_t { ADDED = 0, UPDATED = 1, DELETED = 2 };
enum class ChangeFlag : int32_t { DATA_CHANGED = 1, TRANSFORM_APPLIED = 2 };

std::string to_string(InkIntervalsMatchMode mode);
std::string to_string(InkTagCategory category);
std::string to_string(TagAction action);
std::string to_string(ChangeFlag flag);

// A stroke's id within its ink. Bytes 0-9 are the ink's; bytes 10-11 stay the caller's.
using InkStrokeId = QeInkStrokeId;
// The 10 id bytes as 20 lower-case hex digits.
std::string to_string(const InkStrokeId& id);
// Exactly 20 hex digits of either case; anything else is no id.
std::optional<InkStrokeId> parseInkStrokeId(const std::string& text);

class InkSegment;

// Stroke count and stroke by index (interface 3128).
class ZOreStrokeSet : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreStrokeSet() noexcept = default;
  explicit ZOreStrokeSet(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<int> getStrokeCount_() const;
  // An empty stroke when the engine gives none without an error.
  engine::Expected<InkStroke> getStrokeAt_(int index) const;
};

// Interval sets (interface 3127, entries 0-4, and 3128).
class ZOreIntervals : public ZOreStrokeSet {
 public:
  using ZOreStrokeSet::ZOreStrokeSet;
  ZOreIntervals() noexcept = default;

  engine::Expected<InkSegment> toSegment_() const;
  engine::Expected<int> getIntervalCount_() const;
  engine::Expected<InkInterval> getIntervalAt_(int index) const;
  engine::Expected<bool> lookup_(const InkCursor* cursor, int* index) const;
  engine::Expected<bool> intersects_(const ZOreIntervals& other, bool* flag) const;
};

class InkIntervals : public ZOreIntervals {
 public:
  using ZOreIntervals::ZOreIntervals;
  InkIntervals() noexcept = default;
};

class InkSegment : public InkIntervals {
 public:
  using InkIntervals::InkIntervals;
  InkSegment() noexcept = default;
};

// Interface 3127, entries 5-6.
class ZOreIntervalsPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreIntervalsPriv() noexcept = default;
  explicit ZOreIntervalsPriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<float> getLength_() const;
  engine::Expected<Extent> getExtent_() const;
};

// What tags to find: id -1 any; an empty name any; empty intervals anywhere, else by mode.
struct InkTagQuery {
  int64_t id = -1;
  std::string name;
  InkIntervals intervals;
  InkIntervalsMatchMode mode = InkIntervalsMatchMode::INCLUDE;
};

// A cursor over the tags that a query found (interface 3131, entries 0-8).
class InkTagIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  InkTagIterator() noexcept = default;

  engine::Expected<bool> isAtEnd_() const;
  engine::Expected<void> next_() const;
  engine::Expected<bool> equals_(const engine::Iterator& other) const;
  engine::Expected<void> remove_() const;
  engine::Expected<int64_t> getId_() const;
  engine::Expected<std::string> getName_() const;
  engine::Expected<InkSegment> getSegment_() const;
  engine::Expected<engine::EngineObject> getData_() const;
  engine::Expected<void> setData_(const engine::EngineObject& data) const;
};

// Entry 9 of interface 3131.
class ZOreTagIteratorPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreTagIteratorPriv() noexcept = default;
  explicit ZOreTagIteratorPriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<InkTagCategory> getCategory_() const;
};

class Ink;

namespace detail {
// The ink's entry 8 with the error name of the class asked for.
_qeReference* raw_strokes(const engine::ManagedObject& ink, const char* method, engine::EngineError* error);
template <typename T>
constexpr const char* raw_strokes_name();
}  // namespace detail

// An ink: its strokes (3128), entries 0-15 of interface 3126, and its lock and history (168).
class Ink : public ZOreStrokeSet {
 public:
  using ZOreStrokeSet::ZOreStrokeSet;
  // A new ink without a format; a refusal throws "<CODE>: Ink: <text>".
  Ink();

  engine::Expected<void> addListener_(const engine::UserObject& listener) const;
  engine::Expected<void> removeListener_(const engine::UserObject& listener) const;
  engine::Expected<void> addStroke_(const InkStroke& stroke) const;
  engine::Expected<void> addStrokeEx_(const InkStroke& stroke, const int64_t* tagIds, int count) const;
  engine::Expected<void> paste_(const engine::EngineObject& source) const;
  engine::Expected<void> erase_(const InkIntervals& intervals) const;
  engine::Expected<void> chop_(const InkIntervals& intervals) const;
  engine::Expected<void> transform_(const InkIntervals& intervals, const Transform* transform) const;
  // A new list of all the ink's strokes, seen as T.
  template <typename T>
  engine::Expected<T> getRawStrokes_() const {
    static_assert(engine::stroke_trait<T>::value, "the raw strokes are read through a stroke-holding class");
    engine::EngineError error(0);
    _qeReference* list = detail::raw_strokes(*this, detail::raw_strokes_name<T>(), &error);
    if (!list) return engine::Expected<T>::fromErrorCode(error);
    return engine::success<T>(engine::adopt_reference, list);
  }
  template <typename T>
  T getRawStrokes() const {
    return getRawStrokes_<T>().get();
  }
  engine::Expected<InkInterval> getStrokeInterval_(const InkStroke& stroke) const;
  engine::Expected<int64_t> addTag_(const std::string& name, const InkIntervals& intervals,
                                    const engine::EngineObject& data) const;
  engine::Expected<void> updateTag_(int64_t tagId, const InkIntervals& intervals,
                                    const engine::EngineObject& data) const;
  engine::Expected<int> tagLookupCount_(const InkTagQuery* query) const;
  engine::Expected<InkTagIterator> tagLookup_(const InkTagQuery* query) const;
  InkTagIterator tagLookup(const InkTagQuery* query) const;
  engine::Expected<InkStrokeId> getStrokeId_(const InkStroke& stroke) const;
  engine::Expected<InkStroke> getStrokeFromId_(const InkStrokeId* id) const;

  engine::Expected<engine::HistoryManager> getHistoryManager_() const;
  engine::Expected<void> lock_() const;
  engine::Expected<void> unlock_() const;
  engine::Expected<bool> isLocked_() const;
};

// Entries 16-27 of interface 3126.
class ZOrePriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOrePriv() noexcept = default;
  explicit ZOrePriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<std::string> getChannelUnit_(const std::string& channel) const;
  engine::Expected<void> setSelectionFilter_(const InkIntervals& intervals) const;
  engine::Expected<InkSegment> getTagSegment_(int64_t tagId) const;
  engine::Expected<std::string> getTagName_(int64_t tagId) const;
  engine::Expected<engine::EngineObject> getTagData_(int64_t tagId) const;
  engine::Expected<void> deleteTag_(int64_t tagId) const;
  engine::Expected<int64_t> addTagWithCategory_(const std::string& name, const InkIntervals& intervals,
                                                const engine::EngineObject& data, InkTagCategory category) const;
  engine::Expected<engine::EngineObject> compact_() const;
  engine::Expected<json::Json> getMetadata_() const;
  engine::Expected<void> setMetadata_(const json::Json& metadata) const;
  engine::Expected<engine::EngineObject> registerInkStrokeFormat_(const InkStrokeFormat& format) const;
  engine::Expected<InkTagCategory> getTagCategory_(int64_t tagId) const;
};

// Interface 3138 over an ink.
class ZOreDerivedPropertyManager : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreDerivedPropertyManager() noexcept = default;
  explicit ZOreDerivedPropertyManager(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> registerProperty_(int32_t propertyId, const engine::UserObject& provider,
                                           uint32_t value) const;
  engine::Expected<void> unregisterProperty_(int32_t propertyId) const;
  engine::Expected<const void*> getStrokeProperty_(int32_t propertyId, const InkStroke& stroke) const;
  engine::Expected<const void*> getTagProperty_(int32_t propertyId, int64_t tagId) const;
};

namespace detail {
template <>
constexpr const char* raw_strokes_name<engine::EngineObject>() {
  return "getRawStrokes_<velinor::engine::EngineObject>";
}
template <>
constexpr const char* raw_strokes_name<Ink>() {
  return "getRawStrokes_<velinor::ink::Ink>";
}
template <>
constexpr const char* raw_strokes_name<InkIntervals>() {
  return "getRawStrokes_<velinor::ink::InkIntervals>";
}
template <>
constexpr const char* raw_strokes_name<InkSegment>() {
  return "getRawStrokes_<velinor::ink::InkSegment>";
}
}  // namespace detail

}  // namespace velinor::ink

namespace velinor::engine {
template <>
struct stroke_trait<ink::Ink> : std::true_type {};
template <>
struct stroke_trait<ink::InkIntervals> : std::true_type {};
template <>
struct stroke_trait<ink::InkSegment> : std::true_type {};
}  // namespace velinor::engine
