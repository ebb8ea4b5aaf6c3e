// Typeset transforms: records of how typeset ink was moved, scaled, rotated and skewed, stored as
// "transform" elements with a "range" and the components that are present.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "module/tables.h"
#include "page/page.h"
#include "qe/dom.h"
#include "qe/ink.h"

namespace doc::typeset {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }
const QeInkIntervalsOperations* intervals(Context* c) {
  return static_cast<const QeInkIntervalsOperations*>(services(c)->types->getFunctionTable(c, QE_InkIntervals));
}

constexpr double kEpsilon = 1.1920928955078125e-7;

void freeRanges(Context* c, QeTypesetTransformRecords* out) {
  const QeInkIntervalsOperations* ops = intervals(c);
  for (uint32_t k = 0; k < out->count; ++k)
    if (ops) ops->freeIntervalArray(c, &out->records[k].ranges);
  out->count = 0;
}

// Arrays of this interface grow to max(1.5 x capacity, needed).
template <typename T>
bool growTo(Context* c, T*& data, uint32_t& capacity, uint32_t needed) {
  if (needed <= capacity) return true;
  uint32_t grownCapacity = static_cast<uint32_t>(static_cast<double>(capacity) * 1.5);
  if (grownCapacity < needed) grownCapacity = needed;
  void* grown = services(c)->memory->reallocateArray(c, data, sizeof(T), grownCapacity);
  if (!grown) return false;
  data = static_cast<T*>(grown);
  capacity = grownCapacity;
  return true;
}

bool reserve(Context* c, QeTypesetTransformRecords* out, uint32_t needed) {
  return growTo(c, out->records, out->capacity, needed);
}

// Any attribute value as text: integers in base 10, doubles with 17 digits, floats with 9.
bool valueText(Context* c, QeDomNode* element, const char* name, char buffer[50], const char** text) {
  const QeDomValue* v = dom(c)->getAttribute(c, element, name);
  if (!v) return false;
  switch (v->valueType) {
    case QE_DOM_VALUE_TEXT: *text = v->value.text; return *text != nullptr;
    case QE_DOM_VALUE_INT64: std::snprintf(buffer, 50, "%lld", static_cast<long long>(v->value.int64Value)); break;
    case QE_DOM_VALUE_INT32: std::snprintf(buffer, 50, "%d", static_cast<int>(v->value.int32Value)); break;
    case QE_DOM_VALUE_UINT32: std::snprintf(buffer, 50, "%u", static_cast<unsigned>(v->value.uint32Value)); break;
    case QE_DOM_VALUE_UINT64:
      std::snprintf(buffer, 50, "%llu", static_cast<unsigned long long>(v->value.uint64Value));
      break;
    case QE_DOM_VALUE_DOUBLE: {
      const auto r = std::to_chars(buffer, buffer + 49, v->value.doubleValue, std::chars_format::general, 17);
      *r.ptr = 0;
      break;
    }
    case QE_DOM_VALUE_FLOAT: {
      const auto r = std::to_chars(buffer, buffer + 49, v->value.floatValue, std::chars_format::general, 9);
      *r.ptr = 0;
      break;
    }
    case QE_DOM_VALUE_BOOL: std::snprintf(buffer, 50, "%s", v->value.boolValue ? "true" : "false"); break;
    default: return false;
  }
  *text = buffer;
  return true;
}

// A component: numbers directly, booleans 1 or 0, text only when wholly a number (locale-independent);
// otherwise the fallback. Kinds that hold no number are reported and read as the fallback.
bool number(Context* c, QeDomNode* element, const char* name, double fallback, double* out) {
  const QeDomValue* v = dom(c)->getAttribute(c, element, name);
  if (!v) return false;
  *out = fallback;
  switch (v->valueType) {
    case QE_DOM_VALUE_DOUBLE: *out = v->value.doubleValue; break;
    case QE_DOM_VALUE_FLOAT: *out = v->value.floatValue; break;
    case QE_DOM_VALUE_INT64: *out = static_cast<double>(v->value.int64Value); break;
    case QE_DOM_VALUE_INT32: *out = v->value.int32Value; break;
    case QE_DOM_VALUE_UINT32: *out = v->value.uint32Value; break;
    case QE_DOM_VALUE_UINT64: *out = static_cast<double>(v->value.uint64Value); break;
    case QE_DOM_VALUE_BOOL: *out = v->value.boolValue ? 1.0 : 0.0; break;
    case QE_DOM_VALUE_TEXT: {
      const char* text = v->value.text ? v->value.text : "";
      const char* end = text + std::strlen(text);
      double parsed = 0.0;
      const auto r = std::from_chars(text, end, parsed);
      *out = r.ec == std::errc() && r.ptr == end && *text ? parsed : fallback;
      break;
    }
    default: report(c, QE_INVALID_OPERATION); break;
  }
  return true;
}

bool scaleDiffers(double s) {
  const float f = static_cast<float>(s);
  return std::fabs(f - 1.0f) > 2.384185791015625e-7f * std::max(1.0f, std::fabs(f));
}

// Flags from the components; `scaled` tells whether a scale away from 1 was seen.
void setFlags(QeTypesetTransformRecord& r, bool scaled) {
  if (std::fabs(r.tx) >= kEpsilon || std::fabs(r.ty) >= kEpsilon) r.flags |= QE_TYPESET_TRANSFORM_TRANSLATION;
  if (std::fabs(r.a) >= kEpsilon) r.flags |= QE_TYPESET_TRANSFORM_ROTATION;
  if (std::fabs(r.skewX) >= kEpsilon) r.flags |= QE_TYPESET_TRANSFORM_SKEW_X;
  if (std::fabs(r.skewY) >= kEpsilon) r.flags |= QE_TYPESET_TRANSFORM_SKEW_Y;
  if (scaled) r.flags |= QE_TYPESET_TRANSFORM_SCALE;
  if (std::fabs(r.sx - r.sy) > std::max(2.220446049250313e-16, 4.440892098500626e-16 * std::max(std::fabs(r.sx), std::fabs(r.sy))))
    r.flags |= QE_TYPESET_TRANSFORM_NON_UNIFORM;
}

void* inkOf(Context* c, QeDomNode* element) {
  void* tree = dom(c)->ownerTree(c, element);
  void* page = tree ? dom(c)->getOwner(c, tree) : nullptr;
  return page && isA(c, page, QE_Page) ? page::methodsOf(page)->getInk(c, page) : nullptr;
}

int32_t readTransformElements(Context* c, void*, QeDomNode* element, QeTypesetTransformRecords* out) {
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  freeRanges(c, out);
  if (!element || dom(c)->nodeType(c, element) != QE_DOM_ELEMENT_NODE) return 1;
  const QeInkIntervalsOperations* ops = intervals(c);
  if (!ops) return 0;
  if (!reserve(c, out, static_cast<uint32_t>(dom(c)->countChildElements(c, element, "transform")))) return 0;
  void* ink = inkOf(c, element);
  for (QeDomNode* t = dom(c)->firstChildElement(c, element, "transform"); t;
       t = dom(c)->nextSibling(c, t)) {
    if (dom(c)->nodeType(c, t) != QE_DOM_ELEMENT_NODE || !sameText(dom(c)->nodeName(c, t), "transform")) continue;
    QeTypesetTransformRecord& r = out->records[out->count];
    std::memset(&r, 0, sizeof r);
    ops->initIntervalArray(&r.ranges);
    r.sx = r.sy = 1.0;
    bool scaleRead = false, scaled = false;
    double s = 1.0;
    number(c, t, "tx", 0.0, &r.tx);
    number(c, t, "ty", 0.0, &r.ty);
    number(c, t, "a", 0.0, &r.a);
    if (number(c, t, "s", 1.0, &s)) {
      r.sx = r.sy = s;
      scaleRead = true;
      scaled = scaled || scaleDiffers(s);
    }
    if (number(c, t, "sx", 1.0, &r.sx)) {
      scaleRead = true;
      scaled = scaled || scaleDiffers(r.sx);
    }
    if (number(c, t, "sy", 1.0, &r.sy)) {
      scaleRead = true;
      scaled = scaled || scaleDiffers(r.sy);
    }
    number(c, t, "skewX", 0.0, &r.skewX);
    number(c, t, "skewY", 0.0, &r.skewY);
    setFlags(r, scaleRead && scaled);
    char buffer[50];
    const char* range = nullptr;
    // The record counts once its ranges are there, so that a failure frees what was read.
    if (!valueText(c, t, "range", buffer, &range) || !ops->parseIntervals(c, &r.ranges, range, ink)) {
      ops->freeIntervalArray(c, &r.ranges);
      if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
      return 0;
    }
    ++out->count;
  }
  return 1;
}

QeDomNode* makeTransformElement(Context* c, void* tree, const QeTypesetTransformRecord* r, char** buffer) {
  const QeInkIntervalsOperations* ops = intervals(c);
  if (!tree || !r || !ops) {
    report(c, QE_INVALID_USER_BUFFER);
    return nullptr;
  }
  QeDomNode* e = dom(c)->createElement(c, tree, "transform");
  if (!e) return nullptr;
  char* text = ops->formatIntervals(c, r->ranges.segments, r->ranges.count);
  if (buffer) {
    release(c, *buffer);
    *buffer = text;
  }
  bool ok = text && dom(c)->setTextAttribute(c, e, "range", text);
  if (!buffer) release(c, text);
  auto set = [&](const char* name, double value) { ok = ok && dom(c)->setDoubleAttribute(c, e, name, value); };
  if (r->flags & QE_TYPESET_TRANSFORM_TRANSLATION) {
    set("tx", r->tx);
    set("ty", r->ty);
  }
  if (r->flags & QE_TYPESET_TRANSFORM_ROTATION) set("a", r->a);
  if (r->flags & QE_TYPESET_TRANSFORM_SCALE) {
    if (r->flags & QE_TYPESET_TRANSFORM_NON_UNIFORM) {
      set("sx", r->sx);
      set("sy", r->sy);
    } else {
      set("s", r->sx);
    }
  }
  if (r->flags & QE_TYPESET_TRANSFORM_SKEW_X) set("skewX", r->skewX);
  if (r->flags & QE_TYPESET_TRANSFORM_SKEW_Y) set("skewY", r->skewY);
  if (!ok) {
    dom(c)->freeNode(c, e);
    return nullptr;
  }
  return e;
}

int32_t writeTransformElements(Context* c, void* tree, QeDomNode* parent, const QeTypesetTransformRecords* records) {
  if (!records || !records->count) return 1;
  char* buffer = nullptr;
  bool ok = parent != nullptr;
  for (uint32_t k = 0; ok && k < records->count; ++k) {
    QeDomNode* e = makeTransformElement(c, tree, &records->records[k], &buffer);
    ok = e && dom(c)->appendChild(c, parent, e);
    if (e && !ok) dom(c)->freeNode(c, e);
  }
  release(c, buffer);
  return ok ? 1 : 0;
}

void* inputTagRecord(Context* c, void*, QeDomNode* field, void* ink) {
  QeDomNode* input = field && ink ? dom(c)->firstChildElement(c, field, "input") : nullptr;
  const int64_t tag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  if (tag == -1) return nullptr;
  const auto get = reinterpret_cast<QeInkGetTagSegmentFn>(
      const_cast<void*>(static_cast<const void* const*>(static_cast<QeObjectHeader*>(ink)->methods)[QE_INK_WORD_GET_TAG_SEGMENT]));
  return get(c, ink, tag);
}

int32_t withStrokePoints(Context* c, QeTypesetPointBuffer* buffer, int32_t index, void* stroke,
                         QeTypesetStrokePointsFn callback, void* user) {
  const auto* table = stroke ? static_cast<const QeInkStrokeMethods*>(implementation(c, stroke, QE_ZOreStroke)) : nullptr;
  if (!table || !buffer || !callback) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  const uint32_t count = table->getSampleCount(c, stroke);
  if (count > 0x7FFFFFFF) {
    report(c, QE_LIMIT_EXCEEDED);
    return 0;
  }
  const QeInkPoint* points = table->isPointArrayCompatible(c, stroke) ? table->getPointArray(c, stroke) : nullptr;
  if (!points && count) {
    if (!growTo(c, buffer->points, buffer->capacity, count)) return 0;
    buffer->count = count;
    if (!table->getPoints(c, stroke, 0, count, buffer->points)) return 0;
    points = buffer->points;
  }
  static const QeInkPoint kNone = {0.0f, 0.0f};
  if (!points) points = &kNone;
  constexpr int32_t stride = sizeof(QeInkPoint);
  return callback(c, user, index, &points->x, stride, &points->y, stride, static_cast<int32_t>(count));
}

void clearItems(Context* c, QeTypesetInkItems* out) {
  for (uint32_t k = 0; k < out->count; ++k) services(c)->holds->releaseObject(c, out->items[k]);
  out->count = 0;
}

// The intervals list their strokes in raw stroke order, which is the order mode 0 asks for.
int32_t collectInkItems(Context* c, void*, void* set, QeTypesetInkItems* out, int32_t mode) {
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  clearItems(c, out);
  if (mode < 0 || mode > 4) return 0;
  if (!set) return 1;
  const QeInkIntervalsOperations* ops = intervals(c);
  if (!ops || !isA(c, set, QE_InkIntervals)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  const uint32_t n = ops->getStrokeCount(c, set);
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t owned = 0;
    void* item = ops->getStrokeAt(c, set, k, &owned);
    if (!item) {
      if (!errorCode(c)) report(c, QE_INVALID_STATE);
      return 0;
    }
    const bool glyph = isA(c, item, QE_Glyph), point = isA(c, item, QE_PointPrimitive);
    const bool dropped = (mode == 1 && (glyph || point)) || (mode >= 3 && glyph);
    if (dropped) {
      if (owned) services(c)->types->discardObject(c, item);
      continue;
    }
    void* held = owned ? services(c)->holds->holdNewObject(c, item) : services(c)->holds->retainObject(c, item);
    if (!held) {
      if (owned) services(c)->types->discardObject(c, item);
      return 0;
    }
    if (!growTo(c, out->items, out->capacity, out->count + 1)) {
      services(c)->holds->releaseObject(c, held);
      return 0;
    }
    out->items[out->count++] = held;
  }
  return 1;
}

// An affine map a b c / d e f as [a b; d e] = R(a) . [sx, sy.tan(skewX); 0, sy] plus the translation (c, f).
// A map that loses a dimension has no such form.
bool decompose(const double m[6], QeTypesetTransformRecord& r) {
  const double a = m[0], b = m[1], d = m[3], e = m[4];
  const double sx = std::hypot(a, d), det = a * e - b * d;
  if (!(sx > 0.0) || !std::isfinite(sx) || !(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
  r.tx = m[2];
  r.ty = m[5];
  r.a = std::atan2(d, a);
  r.sx = sx;
  r.sy = det / sx;
  r.skewX = std::atan2((a * b + d * e) / sx, r.sy);
  r.skewY = 0.0;
  setFlags(r, scaleDiffers(r.sx) || scaleDiffers(r.sy));
  return true;
}

bool identity(const double m[6]) {
  return m[0] == 1.0 && m[1] == 0.0 && m[2] == 0.0 && m[3] == 0.0 && m[4] == 1.0 && m[5] == 0.0;
}

// The part of a range that lies on raw stroke k.
InkSegment partOn(const InkSegment& s, uint32_t k) {
  InkSegment part = s;
  if (s.from.rawIndex < k) part.from = {QE_INK_START_INCLUSIVE, 0, 0, k};
  if (s.to.rawIndex > k) part.to = {QE_INK_END_INCLUSIVE, 255, 0xFFFF, k};
  return part;
}

int32_t readInkTransforms(Context* c, void* ink, const InkSegment* ranges, uint32_t count,
                          QeTypesetTransformRecords* out) {
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  freeRanges(c, out);
  const QeInkIntervalsOperations* ops = intervals(c);
  if (!count) return 1;
  if (!ops || !ink || !ranges) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // A range reaching past the ink's last stroke ends at the first stroke the ink does not have.
    bool more = true;
    for (uint64_t k = ranges[i].from.rawIndex; more && k <= ranges[i].to.rawIndex; ++k) {
      const InkSegment part = partOn(ranges[i], static_cast<uint32_t>(k));
      const QeInkSegmentParameters block = {ink, &part, 1, 0};
      void* made = services(c)->types->createObjectWithParams(c, QE_InkSegment, &block, sizeof block);
      void* segment = made ? services(c)->holds->holdNewObject(c, made) : nullptr;
      if (!segment) return 0;
      uint8_t owned = 0;
      void* item = ops->getStrokeAt(c, segment, 0, &owned);
      if (!item) {
        more = false;
        services(c)->memory->reportError(c, 0, nullptr);
      }
      const double* m = item && isA(c, item, QE_InkItem)
                            ? reinterpret_cast<QeInkItemGetTransformFn>(const_cast<void*>(static_cast<const void* const*>(
                                  static_cast<QeObjectHeader*>(item)->methods)[QE_INK_ITEM_WORD_GET_TRANSFORM]))(c, item)
                            : nullptr;
      double matrix[6];
      const bool held = m != nullptr && !identity(m);
      if (held) std::memcpy(matrix, m, sizeof matrix);
      if (item && owned) services(c)->types->discardObject(c, item);
      services(c)->holds->releaseObject(c, segment);
      if (!held) continue;
      if (!reserve(c, out, out->count + 1)) return 0;
      QeTypesetTransformRecord& r = out->records[out->count];
      std::memset(&r, 0, sizeof r);
      ops->initIntervalArray(&r.ranges);
      if (!decompose(matrix, r)) {
        report(c, QE_INVALID_STATE);
        return 0;
      }
      if (!ops->appendIntervals(c, &r.ranges, &part, 1)) {
        ops->freeIntervalArray(c, &r.ranges);
        return 0;
      }
      ++out->count;
    }
  }
  return 1;
}

}  // namespace
}  // namespace doc::typeset

namespace doc {
const QeTypesetTransformFunctions kTypesetTransformFunctions = {
    typeset::withStrokePoints, typeset::inputTagRecord, typeset::collectInkItems, typeset::readTransformElements, typeset::makeTransformElement,
    typeset::writeTransformElements, typeset::readInkTransforms};
}  // namespace doc
