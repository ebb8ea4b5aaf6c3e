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

bool reserve(Context* c, QeTypesetTransformRecords* out, uint32_t needed) {
  if (needed <= out->capacity) return true;
  uint32_t capacity = static_cast<uint32_t>(static_cast<double>(out->capacity) * 1.5);
  if (capacity < needed) capacity = needed;
  void* grown = services(c)->memory->reallocateArray(c, out->records, sizeof(QeTypesetTransformRecord), capacity);
  if (!grown) return false;
  out->records = static_cast<QeTypesetTransformRecord*>(grown);
  out->capacity = capacity;
  return true;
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
    if (std::fabs(r.tx) >= kEpsilon || std::fabs(r.ty) >= kEpsilon) r.flags |= QE_TYPESET_TRANSFORM_TRANSLATION;
    if (std::fabs(r.a) >= kEpsilon) r.flags |= QE_TYPESET_TRANSFORM_ROTATION;
    if (std::fabs(r.skewX) >= kEpsilon) r.flags |= QE_TYPESET_TRANSFORM_SKEW_X;
    if (std::fabs(r.skewY) >= kEpsilon) r.flags |= QE_TYPESET_TRANSFORM_SKEW_Y;
    if (scaleRead && scaled) r.flags |= QE_TYPESET_TRANSFORM_SCALE;
    if (std::fabs(r.sx - r.sy) > std::max(2.220446049250313e-16, 4.440892098500626e-16 * std::max(std::fabs(r.sx), std::fabs(r.sy))))
      r.flags |= QE_TYPESET_TRANSFORM_NON_UNIFORM;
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

}  // namespace
}  // namespace doc::typeset

namespace doc {
const QeTypesetTransformFunctions kTypesetTransformFunctions = {
    nullptr, typeset::inputTagRecord, nullptr, typeset::readTransformElements, typeset::makeTransformElement,
    typeset::writeTransformElements, nullptr};
}  // namespace doc
