#include "velinor/ink/ink.h"

#include "../detail.h"
#include "velinor/engine/binding.h"

namespace velinor::ink {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeZOreStrokeSetApi> strokeSetApi{QE_ZOreStrokeSet};
InterfaceSlot<QeZOreIntervalsApi> intervalsApi{QE_ZOreIntervals};
InterfaceSlot<QeZOrePrivApi> inkApi{QE_ZOrePriv};
InterfaceSlot<QeZOreTagIteratorPrivApi> tagIteratorApi{QE_ZOreTagIteratorPriv};
InterfaceSlot<QeZOreDerivedPropertyManagerApi> propertyApi{QE_ZOreDerivedPropertyManager};

_qeReference* const kDefaultCharset = nullptr;

QeInkTagQuery engine_query(const InkTagQuery& query) {
  return QeInkTagQuery{query.id, kDefaultCharset, engine::detail::engine_text(query.name), query.intervals.reference(),
                       static_cast<int32_t>(query.mode)};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr int kIdBytes = 10;

Expected<InkTagCategory> as_category(const Expected<int32_t>& value) {
  if (!value.valid) return Expected<InkTagCategory>::fromErrorCode(value.engineError);
  return success<InkTagCategory>(static_cast<InkTagCategory>(value.value));
}


}  // namespace

// ---- Printers and ids

std::string to_string(InkIntervalsMatchMode mode) {
  switch (mode) {
    case InkIntervalsMatchMode::INCLUDE: return "InkIntervalsMatchMode::INCLUDE";
    case InkIntervalsMatchMode::EXACT: return "InkIntervalsMatchMode::EXACT";
    case InkIntervalsMatchMode::INTERSECT: return "InkIntervalsMatchMode::INTERSECT";
    case InkIntervalsMatchMode::INCLUDED_BY: return "InkIntervalsMatchMode::INCLUDED_BY";
  }
  return engine::detail::kUnnamedValue;
}

std::string to_string(InkTagCategory category) {
  switch (category) {
    case InkTagCategory::ANY: return "InkTagCategory::ANY";
    case InkTagCategory::EXTERNAL: return "InkTagCategory::EXTERNAL";
    case InkTagCategory::ANNOTATION: return "InkTagCategory::ANNOTATION";
    case InkTagCategory::DECORATION: return "InkTagCategory::DECORATION";
    case InkTagCategory::LAYOUT: return "InkTagCategory::LAYOUT";
    case InkTagCategory::STYLE: return "InkTagCategory::STYLE";
    case InkTagCategory::TYPESET: return "InkTagCategory::TYPESET";
    case InkTagCategory::STRUCTURE: return "InkTagCategory::STRUCTURE";
    case InkTagCategory::TEXT: return "InkTagCategory::TEXT";
    case InkTagCategory::SHAPE: return "InkTagCategory::SHAPE";
    case InkTagCategory::MATH: return "InkTagCategory::MATH";
    case InkTagCategory::ANALYZER: return "InkTagCategory::ANALYZER";
    case InkTagCategory::MUSIC: return "InkTagCategory::MUSIC";
    case InkTagCategory::DRAWING: return "InkTagCategory::DRAWING";
  }
  return engine::detail::kUnnamedValue;
}

std::string to_string(TagAction action) {
  switch (action) {
    case TagAction::ADDED: return "TagAction::ADDED";
    case TagAction::UPDATED: return "TagAction::UPDATED";
    case TagAction::DELETED: return "TagAction::DELETED";
  }
  return engine::detail::kUnnamedValue;
}

std::string to_string(ChangeFlag flag) {
  switch (flag) {
    case ChangeFlag::DATA_CHANGED: return "ChangeFlag::DATA_CHANGED";
    case ChangeFlag::TRANSFORM_APPLIED: return "ChangeFlag::TRANSFORM_APPLIED";
  }
  return engine::detail::kUnnamedValue;
}

std::string to_string(const InkStrokeId& id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * kIdBytes);
  for (int i = 0; i < kIdBytes; ++i) {
    const unsigned char byte = id.bytes[i];
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

std::optional<InkStrokeId> parseInkStrokeId(const std::string& text) {
  if (text.size() != 2 * kIdBytes) return std::nullopt;
  InkStrokeId id{};
  for (int i = 0; i < kIdBytes; ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    id.bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return id;
}

// ---- Stroke sets and intervals

Expected<int> ZOreStrokeSet::getStrokeCount_() const {
  return call<Count<int>>(strokeSetApi, "getStrokeCount_", &QeZOreStrokeSetApi::getStrokeCount, reference());
}
Expected<InkStroke> ZOreStrokeSet::getStrokeAt_(int index) const {
  return call<Neighbour<InkStroke>>(strokeSetApi, "getStrokeAt_", &QeZOreStrokeSetApi::getStrokeAt, reference(),
                                    index);
}

Expected<InkSegment> ZOreIntervals::toSegment_() const {
  return call<Created<InkSegment>>(intervalsApi, "toSegment_", &QeZOreIntervalsApi::toSegment, reference());
}
Expected<int> ZOreIntervals::getIntervalCount_() const {
  return call<Count<int>>(intervalsApi, "getIntervalCount_", &QeZOreIntervalsApi::getIntervalCount, reference());
}
Expected<InkInterval> ZOreIntervals::getIntervalAt_(int index) const {
  return call_out<InkInterval>(intervalsApi, "getIntervalAt_", &QeZOreIntervalsApi::getIntervalAt, reference(), index);
}
Expected<bool> ZOreIntervals::lookup_(const InkCursor* cursor, int* index) const {
  return call<Truth>(intervalsApi, "lookup_", &QeZOreIntervalsApi::lookup, reference(), cursor, index);
}
Expected<bool> ZOreIntervals::intersects_(const ZOreIntervals& other, bool* flag) const {
  return call<Truth>(intervalsApi, "intersects_", &QeZOreIntervalsApi::intersects, reference(), other.reference(),
                     flag);
}

Expected<float> ZOreIntervalsPriv::getLength_() const {
  return call<Measure>(intervalsApi, "getLength_", &QeZOreIntervalsApi::getLength, reference());
}
Expected<Extent> ZOreIntervalsPriv::getExtent_() const {
  return call_out<Extent>(intervalsApi, "getExtent_", &QeZOreIntervalsApi::getExtent, reference());
}

// ---- Tag cursors

Expected<bool> InkTagIterator::isAtEnd_() const {
  return call<Truth>(tagIteratorApi, "isAtEnd_", &QeZOreTagIteratorPrivApi::isAtEnd, reference());
}
Expected<void> InkTagIterator::next_() const {
  return call<Action>(tagIteratorApi, "next_", &QeZOreTagIteratorPrivApi::next, reference());
}
Expected<bool> InkTagIterator::equals_(const Iterator& other) const {
  return call<Truth>(tagIteratorApi, "equals_", &QeZOreTagIteratorPrivApi::equals, reference(), other.reference());
}
Expected<void> InkTagIterator::remove_() const {
  return call<Action>(tagIteratorApi, "remove_", &QeZOreTagIteratorPrivApi::remove, reference());
}
Expected<int64_t> InkTagIterator::getId_() const {
  return call<Count<int64_t>>(tagIteratorApi, "getId_", &QeZOreTagIteratorPrivApi::getId, reference());
}
Expected<std::string> InkTagIterator::getName_() const {
  return call_text(tagIteratorApi, "getName_", &QeZOreTagIteratorPrivApi::getName, reference(), kDefaultCharset);
}
Expected<InkSegment> InkTagIterator::getSegment_() const {
  return call<Created<InkSegment>>(tagIteratorApi, "getSegment_", &QeZOreTagIteratorPrivApi::getSegment,
                                   reference());
}
Expected<EngineObject> InkTagIterator::getData_() const {
  return call<Neighbour<EngineObject>>(tagIteratorApi, "getData_", &QeZOreTagIteratorPrivApi::getData, reference());
}
Expected<void> InkTagIterator::setData_(const EngineObject& data) const {
  return call<Action>(tagIteratorApi, "setData_", &QeZOreTagIteratorPrivApi::setData, reference(), data.reference());
}
Expected<InkTagCategory> ZOreTagIteratorPriv::getCategory_() const {
  return as_category(
      call_out<int32_t>(tagIteratorApi, "getCategory_", &QeZOreTagIteratorPrivApi::getCategory, reference()));
}

// ---- Ink

_qeReference* detail::raw_strokes(const ManagedObject& ink, const char* method, EngineError* error) {
  Expected<EngineObject> list =
      call<Created<EngineObject>>(inkApi, method, &QeZOrePrivApi::getRawStrokes, ink.reference());
  if (!list.valid) {
    *error = list.engineError;
    return nullptr;
  }
  return acquire_reference(list.value.reference());
}

Ink::Ink() : ZOreStrokeSet(adopt_reference, create_object("Ink", QE_Ink)) {}

Expected<void> Ink::addListener_(const UserObject& listener) const {
  return call<Action>(inkApi, "addListener_", &QeZOrePrivApi::addListener, reference(), listener.reference());
}
Expected<void> Ink::removeListener_(const UserObject& listener) const {
  return call<Action>(inkApi, "removeListener_", &QeZOrePrivApi::removeListener, reference(), listener.reference());
}
Expected<void> Ink::addStroke_(const InkStroke& stroke) const {
  return call<Action>(inkApi, "addStroke_", &QeZOrePrivApi::addStroke, reference(), stroke.reference());
}
Expected<void> Ink::addStrokeEx_(const InkStroke& stroke, const int64_t* tagIds, int count) const {
  return call<Action>(inkApi, "addStrokeEx_", &QeZOrePrivApi::addStrokeEx, reference(), stroke.reference(), tagIds,
                      count);
}
Expected<void> Ink::paste_(const EngineObject& source) const {
  return call<Action>(inkApi, "paste_", &QeZOrePrivApi::paste, reference(), source.reference());
}
Expected<void> Ink::erase_(const InkIntervals& intervals) const {
  return call<Action>(inkApi, "erase_", &QeZOrePrivApi::erase, reference(), intervals.reference());
}
Expected<void> Ink::chop_(const InkIntervals& intervals) const {
  return call<Action>(inkApi, "chop_", &QeZOrePrivApi::chop, reference(), intervals.reference());
}
Expected<void> Ink::transform_(const InkIntervals& intervals, const Transform* transform) const {
  return call<Action>(inkApi, "transform_", &QeZOrePrivApi::transform, reference(), intervals.reference(),
                      transform ? &transform->a : nullptr);
}
Expected<InkInterval> Ink::getStrokeInterval_(const InkStroke& stroke) const {
  return call_out<InkInterval>(inkApi, "getStrokeInterval_", &QeZOrePrivApi::getStrokeInterval, reference(),
                               stroke.reference());
}
Expected<int64_t> Ink::addTag_(const std::string& name, const InkIntervals& intervals,
                               const EngineObject& data) const {
  const _qeString record = engine::detail::engine_text(name);
  return call<Count<int64_t>>(inkApi, "addTag_", &QeZOrePrivApi::addTag, reference(), kDefaultCharset, &record,
                              intervals.reference(), data.reference());
}
Expected<void> Ink::updateTag_(int64_t tagId, const InkIntervals& intervals, const EngineObject& data) const {
  return call<Action>(inkApi, "updateTag_", &QeZOrePrivApi::updateTag, reference(), tagId, intervals.reference(),
                      data.reference());
}
Expected<int> Ink::tagLookupCount_(const InkTagQuery* query) const {
  const QeInkTagQuery record = engine_query(*query);
  return call<Count<int>>(inkApi, "tagLookupCount_", &QeZOrePrivApi::tagLookupCount, reference(), &record);
}
Expected<InkTagIterator> Ink::tagLookup_(const InkTagQuery* query) const {
  const QeInkTagQuery record = engine_query(*query);
  return call<Created<InkTagIterator>>(inkApi, "tagLookup_", &QeZOrePrivApi::tagLookup, reference(), &record);
}
InkTagIterator Ink::tagLookup(const InkTagQuery* query) const { return tagLookup_(query).get(); }
Expected<InkStrokeId> Ink::getStrokeId_(const InkStroke& stroke) const {
  return call_out<InkStrokeId>(inkApi, "getStrokeId_", &QeZOrePrivApi::getStrokeId, reference(), stroke.reference());
}
Expected<InkStroke> Ink::getStrokeFromId_(const InkStrokeId* id) const {
  return call<Neighbour<InkStroke>>(inkApi, "getStrokeFromId_", &QeZOrePrivApi::getStrokeFromId, reference(), id);
}

Expected<HistoryManager> Ink::getHistoryManager_() const { return IVersionable(*this).getHistoryManager_(); }
Expected<void> Ink::lock_() const { return IVersionable(*this).lock_(); }
Expected<void> Ink::unlock_() const { return IVersionable(*this).unlock_(); }
Expected<bool> Ink::isLocked_() const { return IVersionable(*this).isLocked_(); }

// ---- ZOrePriv

Expected<std::string> ZOrePriv::getChannelUnit_(const std::string& channel) const {
  const _qeString record = engine::detail::engine_text(channel);
  return call_text(inkApi, "getChannelUnit_", &QeZOrePrivApi::getChannelUnit, reference(), kDefaultCharset,
                   &record);
}
Expected<void> ZOrePriv::setSelectionFilter_(const InkIntervals& intervals) const {
  return call<Action>(inkApi, "setSelectionFilter_", &QeZOrePrivApi::setSelectionFilter, reference(),
                      intervals.reference());
}
Expected<InkSegment> ZOrePriv::getTagSegment_(int64_t tagId) const {
  return call<Created<InkSegment>>(inkApi, "getTagSegment_", &QeZOrePrivApi::getTagSegment, reference(), tagId);
}
Expected<std::string> ZOrePriv::getTagName_(int64_t tagId) const {
  return call_text(inkApi, "getTagName_", &QeZOrePrivApi::getTagName, reference(), tagId, kDefaultCharset);
}
Expected<EngineObject> ZOrePriv::getTagData_(int64_t tagId) const {
  return call<Neighbour<EngineObject>>(inkApi, "getTagData_", &QeZOrePrivApi::getTagData, reference(), tagId);
}
Expected<void> ZOrePriv::deleteTag_(int64_t tagId) const {
  return call<Action>(inkApi, "deleteTag_", &QeZOrePrivApi::deleteTag, reference(), tagId);
}
Expected<int64_t> ZOrePriv::addTagWithCategory_(const std::string& name, const InkIntervals& intervals,
                                                const EngineObject& data, InkTagCategory category) const {
  const _qeString record = engine::detail::engine_text(name);
  return call<Count<int64_t>>(inkApi, "addTagWithCategory_", &QeZOrePrivApi::addTagWithCategory, reference(),
                              kDefaultCharset, &record, intervals.reference(), data.reference(),
                              static_cast<int32_t>(category));
}
Expected<EngineObject> ZOrePriv::compact_() const {
  return call<Created<EngineObject>>(inkApi, "compact_", &QeZOrePrivApi::compact, reference());
}
Expected<json::Json> ZOrePriv::getMetadata_() const {
  return call<Neighbour<json::Json>>(inkApi, "getMetadata_", &QeZOrePrivApi::getMetadata, reference());
}
Expected<void> ZOrePriv::setMetadata_(const json::Json& metadata) const {
  return call<Action>(inkApi, "setMetadata_", &QeZOrePrivApi::setMetadata, reference(), metadata.reference());
}
Expected<EngineObject> ZOrePriv::registerInkStrokeFormat_(const InkStrokeFormat& format) const {
  return call<Created<EngineObject>>(inkApi, "registerInkStrokeFormat_", &QeZOrePrivApi::registerInkStrokeFormat,
                                     reference(), format.reference());
}
Expected<InkTagCategory> ZOrePriv::getTagCategory_(int64_t tagId) const {
  return as_category(call_out<int32_t>(inkApi, "getTagCategory_", &QeZOrePrivApi::getTagCategory, reference(), tagId));
}

// ---- Derived properties

Expected<void> ZOreDerivedPropertyManager::registerProperty_(int32_t propertyId, const UserObject& provider,
                                                             uint32_t value) const {
  return call<Action>(propertyApi, "registerProperty_", &QeZOreDerivedPropertyManagerApi::registerProperty,
                      reference(), propertyId, provider.reference(), value);
}
Expected<void> ZOreDerivedPropertyManager::unregisterProperty_(int32_t propertyId) const {
  return call<Action>(propertyApi, "unregisterProperty_", &QeZOreDerivedPropertyManagerApi::unregisterProperty,
                      reference(), propertyId);
}
Expected<const void*> ZOreDerivedPropertyManager::getStrokeProperty_(int32_t propertyId,
                                                                    const InkStroke& stroke) const {
  return call<Held<const void*>>(propertyApi, "getStrokeProperty_", &QeZOreDerivedPropertyManagerApi::getStrokeProperty,
                                 reference(), propertyId, stroke.reference());
}
Expected<const void*> ZOreDerivedPropertyManager::getTagProperty_(int32_t propertyId, int64_t tagId) const {
  return call<Held<const void*>>(propertyApi, "getTagProperty_", &QeZOreDerivedPropertyManagerApi::getTagProperty,
                                 reference(), propertyId, tagId);
}

}  // namespace velinor::ink
