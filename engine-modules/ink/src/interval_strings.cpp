// The text form of interval lists: "[0:0,0:5]U]1:2.5,2:0[".
#include "intervals.h"
#include "ink_object.h"
#include "qe/text.h"

namespace ink {
namespace {

constexpr uint8_t kEndExclusive = QE_INK_END_EXCLUSIVE, kStartInclusive = QE_INK_START_INCLUSIVE,
                  kCaret = QE_INK_EMPTY, kEndInclusive = QE_INK_END_INCLUSIVE,
                  kStartExclusive = QE_INK_START_EXCLUSIVE;

struct ParsedBound {
  uint32_t stroke = 0;
  uint32_t point = 0;
  uint32_t fraction = 0;
  bool hasPoint = false;
  bool declaredLast = false;  // "$"
};

class Parser {
 public:
  Parser(Context* context, const char* text, const void* ink)
      : context_(context), ink_(static_cast<const Ink*>(ink)), at_(text), end_(text + std::strlen(text)) {
    at_ = skip(at_);
    quoted_ = at_;
  }

  int32_t run(IntervalList* list) {
    list->count = 0;
    if (at_ >= end_) return 1;
    for (;;) {
      uint8_t fromKind = 0;
      switch (*at_) {
        case '[':
        case '{': fromKind = kStartInclusive; break;
        case ']':
        case '(':
        case '}': fromKind = kStartExclusive; break;
        case '-':
        case '*': fromKind = sameAsRightMarker(at_ + 1) ? kStartInclusive : kStartExclusive; break;
        default: return fail("failed because of invalid left bound marker");
      }
      ++at_;
      ParsedBound left, right;
      if (!readBound(left, "failed: could not read left stroke index")) return 0;
      if (!checkStroke(left.stroke)) return 0;
      if (at_ >= end_ || (*at_ != ',' && *at_ != ';')) return fail("failed because of invalid separator");
      at_ = skip(at_ + 1);
      if (!readBound(right, "failed: could not read right stroke index")) return 0;
      if (!checkStroke(right.stroke)) return 0;
      uint8_t toKind;
      if (at_ < end_ && *at_ == ']') toKind = kEndInclusive;
      else if (at_ < end_ && (*at_ == '[' || *at_ == ')')) toKind = kEndExclusive;
      else return fail("failed because of invalid right bound marker");
      ++at_;
      if (!right.hasPoint) {
        // Without a point, the end of the stroke.
        const uint32_t n = ink_ ? recordedCount(right.stroke) : 0;
        right.point = n ? n - 1 : 32767;
        right.fraction = 255;
        right.declaredLast = n == 0;
        toKind = kEndInclusive;
      }
      const uint32_t leftCount = left.declaredLast ? left.point + 1
                                 : ink_                                   ? recordedCount(left.stroke)
                                 : left.stroke == right.stroke && right.declaredLast ? right.point + 1
                                                                                     : kUnknownSampleCount;
      const uint32_t rightCount = right.declaredLast ? right.point + 1 : ink_ ? recordedCount(right.stroke)
                                                                              : kUnknownSampleCount;
      if (!checkCount(left, leftCount) || !checkCount(right, rightCount)) return 0;
      Bound from = canonical(left, leftCount, fromKind), to = canonical(right, rightCount, toKind);
      if (placeOf(from) == placeOf(to) && fromKind == kStartExclusive && toKind == kEndExclusive)
        from = withKind(from, kCaret), to = withKind(to, kCaret);
      if ((ink_ && (!validIn(from) || !validIn(to))) || !valid(from, to) || !pushInterval(context_, list, from, to))
        return fail("failed");
      at_ = skip(at_);
      if (at_ >= end_) break;
      if (!unionSign()) return fail("failed");
      at_ = skip(at_);
      if (at_ >= end_) break;
    }
    return isNormalized(list->segments, list->count) ? 1 : normalizeIntervals(context_, list);
  }

 private:
  const char* skip(const char* p) const {
    const QeTextServices* text = services(context_)->text;
    return text ? text->skipWhiteSpace(context_, p, end_) : p;
  }

  int32_t fail(const char* reason) {
    report("Parsing interval string \"%s\" %s", quoted_, reason);
    return 0;
  }
  template <typename... Args>
  void report(const char* format, Args... args) {
    services(context_)->memory->reportError(context_, QE_INVALID_ARGUMENT, format, args...);
  }

  // "-" and "*" take the inclusiveness of the first right marker that follows.
  bool sameAsRightMarker(const char* p) const {
    for (; p < end_; ++p)
      if (*p == ']' || *p == ')' || *p == '[') return *p == ']';
    return false;
  }

  bool digits(uint64_t& value, uint32_t& count) {
    value = 0;
    count = 0;
    while (at_ < end_ && *at_ >= '0' && *at_ <= '9') {
      // Too long to be an index: kept above every limit, read to its end.
      value = value > 0xFFFFFFFFull ? value : value * 10 + static_cast<uint64_t>(*at_ - '0');
      ++at_;
      ++count;
    }
    return count > 0;
  }

  bool readBound(ParsedBound& bound, const char* missingStroke) {
    uint64_t value;
    uint32_t count;
    if (!digits(value, count)) return fail(missingStroke), false;
    if (value > 0x7FFFFFFF) return fail("failed"), false;
    bound.stroke = static_cast<uint32_t>(value);
    if (at_ >= end_ || *at_ != ':') return true;
    ++at_;
    if (!digits(value, count) || value >= 32768) return fail("failed"), false;
    bound.hasPoint = true;
    bound.point = static_cast<uint32_t>(value);
    if (at_ < end_ && *at_ == '.') {
      ++at_;
      if (!digits(value, count) || count > 9) return fail("failed"), false;
      uint64_t scale = 1;
      for (uint32_t i = 0; i < count; ++i) scale *= 10;
      uint64_t fraction = value * 200 / scale;
      if ((value * 200) % scale * 2 >= scale) ++fraction;
      if (fraction >= 200) {
        ++bound.point;
        fraction = 0;
      }
      bound.fraction = static_cast<uint32_t>(fraction);
    }
    if (at_ < end_ && *at_ == '$') {
      if (bound.fraction != 0) return fail("failed"), false;
      ++at_;
      bound.declaredLast = true;
    }
    return true;
  }

  uint32_t recordedCount(uint32_t stroke) const {
    return stroke < ink_->rawStrokeCount ? ink_->rawStrokes[stroke].sampleCount : 0;
  }

  bool checkStroke(uint32_t stroke) {
    if (!ink_ || stroke < ink_->rawStrokeCount) return true;
    report("Parsing interval string \"%s\" failed because stroke index %d is not in the range [0,%d]", quoted_,
           static_cast<int32_t>(stroke), static_cast<int32_t>(ink_->rawStrokeCount));
    return false;
  }

  bool checkCount(const ParsedBound& bound, uint32_t count) {
    if (ink_ && bound.declaredLast && bound.point + 1 != recordedCount(bound.stroke)) return fail("failed"), false;
    if (bound.point + 1 <= count) return true;
    report("Parsing interval string \"%s\" failed because at stroke index %d, point index %d is exceeding sample count %d",
           quoted_, static_cast<int32_t>(bound.stroke), static_cast<int32_t>(bound.point), static_cast<int32_t>(count));
    return false;
  }

  static Bound canonical(const ParsedBound& bound, uint32_t count, uint8_t kind) {
    uint32_t fraction = bound.fraction;
    if (bound.point == count - 1 && (fraction == 0 || fraction == 255))
      fraction = kind == kStartInclusive || kind == kEndInclusive ? 255 : 0;
    return makeBound(bound.stroke, bound.point, static_cast<uint8_t>(fraction), kind);
  }

  bool validIn(Bound b) const {
    const uint32_t stroke = strokeOf(b);
    if (stroke >= ink_->rawStrokeCount || !ink_->rawStrokes[stroke].stroke) return false;
    const uint32_t last = ink_->rawStrokes[stroke].sampleCount - 1;
    const uint32_t point = pointOf(b), fraction = fractionOf(b);
    if (point > last) return false;
    if (fraction == 255) return point == last && (kindOf(b) == kStartInclusive || kindOf(b) == kEndInclusive);
    return fraction == 0 || (fraction < 200 && point < last);
  }

  static bool valid(Bound from, Bound to) {
    if (placeOf(from) == placeOf(to))
      return (kindOf(from) == kStartInclusive && kindOf(to) == kEndInclusive) ||
             (kindOf(from) == kCaret && kindOf(to) == kCaret);
    if (!(from < to)) return false;
    if (kindOf(from) != kStartInclusive && kindOf(from) != kStartExclusive) return false;
    if (kindOf(to) != kEndInclusive && kindOf(to) != kEndExclusive) return false;
    auto fractionOk = [](Bound b) {
      return fractionOf(b) != 255 || kindOf(b) == kStartInclusive || kindOf(b) == kEndInclusive;
    };
    return fractionOk(from) && fractionOk(to);
  }

  bool unionSign() {
    if (*at_ == 'U' || *at_ == 'u') {
      ++at_;
      return true;
    }
    if (end_ - at_ >= 3 && std::memcmp(at_, "\xE2\x88\xAA", 3) == 0) {
      at_ += 3;
      return true;
    }
    return false;
  }

  Context* context_;
  const Ink* ink_;
  const char* at_;
  const char* end_;
  const char* quoted_;
};

// Writes a number's digits backwards, ending at `end`; answers the first byte.
char* digitsBefore(char* end, uint64_t value) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  return end;
}

char* fractionBefore(char* end, uint8_t fraction) {
  if (fraction == 0) return end;
  if (fraction == 255) {
    *--end = '$';
    return end;
  }
  uint32_t thousandths = fraction * 5u;
  int width = 3;
  while (thousandths % 10 == 0) thousandths /= 10, --width;
  for (int i = 0; i < width; ++i, thousandths /= 10) *--end = static_cast<char>('0' + thousandths % 10);
  *--end = '.';
  return end;
}

char* boundBefore(char* end, Bound b) {
  end = fractionBefore(end, fractionOf(b));
  end = digitsBefore(end, pointOf(b));
  *--end = ':';
  const int32_t stroke = static_cast<int32_t>(strokeOf(b));
  end = digitsBefore(end, stroke < 0 ? uint64_t(-int64_t{stroke}) : uint64_t(stroke));
  if (stroke < 0) *--end = '-';
  return end;
}

}  // namespace

int32_t parseIntervals(Context* context, IntervalList* list, const char* text, const void* ink) {
  if (!text) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Parser parser(context, text, ink);
  return parser.run(list);
}

char* formatIntervals(Context* context, const InkSegment* segments, uint32_t count) {
  IntervalList normal;
  initIntervals(&normal);
  if (!isNormalized(segments, count)) {
    if (!appendIntervals(context, &normal, segments, count) || !normalizeIntervals(context, &normal)) {
      freeIntervals(context, &normal);
      return nullptr;
    }
    segments = normal.segments;
    count = normal.count;
  }
  char* text = nullptr;
  uint32_t length = 0, capacity = 0;
  bool ok = growArray(context, text, capacity, 18 * count + 1);
  for (uint32_t i = 0; ok && i < count; ++i) {
    char scratch[64];
    char* end = scratch + sizeof scratch;
    char* p = end;
    *--p = segments[i].to.kind == kEndInclusive ? ']' : '[';
    p = boundBefore(p, toOf(segments[i]));
    *--p = ',';
    p = boundBefore(p, fromOf(segments[i]));
    *--p = segments[i].from.kind == kStartInclusive ? '[' : ']';
    if (i > 0) *--p = 'U';
    const uint32_t size = static_cast<uint32_t>(end - p);
    ok = growArray(context, text, capacity, length + size + 1);
    if (ok) std::memcpy(text + length, p, size), length += size;
  }
  freeIntervals(context, &normal);
  if (!ok) {
    release(context, text);
    return nullptr;
  }
  text[length] = 0;
  return text;
}

}  // namespace ink
