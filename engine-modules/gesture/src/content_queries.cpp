#include "content_queries.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "qe/document.h"
#include "qe/dom.h"
#include "qe/ink.h"
#include "qe/math.h"
#include "qe/text.h"
#include "task.h"

namespace gesture {
namespace {

const QeGesturePageMethods* pageMethods(void* page) {
  return static_cast<const QeGesturePageMethods*>(static_cast<const QeObjectHeader*>(page)->methods);
}

// The page's content root with its field interface, held for one call.
class Fields {
 public:
  Fields(Context* context, void* page) : context_(context) {
    if (!isA(context, page, QE_Page)) return;
    // The page hands the content out held for us.
    root_ = pageMethods(page)->getContent ? pageMethods(page)->getContent(context, page) : nullptr;
    const void* table = root_ ? services(context)->objects->queryInterface(context, root_, QE_IContentPriv) : nullptr;
    if (table && table != QE_INTERFACE_API_TABLE) table_ = static_cast<const QeContentElementTable*>(table);
  }
  ~Fields() {
    if (root_) services(context_)->holds->releaseObject(context_, root_);
  }
  Fields(const Fields&) = delete;
  Fields& operator=(const Fields&) = delete;
  int32_t count(int32_t type) const {
    return table_ && table_->getFieldCount ? table_->getFieldCount(context_, root_, type) : 0;
  }
  bool usable() const { return table_ && table_->getFieldCount && table_->getFieldAt; }
  // The field's handle (held; release it) or null.
  void* at(int32_t type, int32_t index) const { return table_->getFieldAt(context_, root_, type, index); }
  // The guide iterator (held; release it) or null.
  void* guides() const { return table_ && table_->getGuide ? table_->getGuide(context_, root_, nullptr) : nullptr; }

 private:
  Context* context_;
  void* root_ = nullptr;
  const QeContentElementTable* table_ = nullptr;
};

// A math field's state is the math module's field result: its index records, in field order, are the
// field's entries (the record's tag the item id, its character position the sequence value).
const QeMathFieldResult* mathState(Context* context, void* page, void* field) {
  void* element = static_cast<QeContentFieldHandle*>(field)->element;
  // A page that keeps no field states (its word 42 empty) holds no math entries.
  const auto getFieldState = pageMethods(page)->getFieldState;
  void* state = getFieldState ? getFieldState(context, page, element) : nullptr;
  if (!state || !isA(context, state, QE_MathFieldResult)) return nullptr;
  auto* result = static_cast<QeMathFieldResult*>(state);
  if (result->stale) {
    const auto* methods = static_cast<const QeMathFieldResultMethods*>(result->header.methods);
    if (!methods->buildIndex || !methods->buildIndex(context, result)) return nullptr;
  }
  return result;
}

// The first entry with the id, or -1.
int64_t entryOf(const QeMathFieldResult* state, int64_t itemId) {
  for (uint32_t j = 0; state && j < state->recordCount; ++j)
    if (state->records[j].tag == itemId) return j;
  return -1;
}

const float* boxOf(const QeMathIndexRecord& record) { return &record.box.minX; }

void append(BoxList* list, const float* box) {
  if (list->count >= list->capacity) return;  // a full list drops the box
  std::memcpy(list->boxes + 4 * static_cast<size_t>(list->count), box, 4 * sizeof(float));
  ++list->count;
}

int32_t mathItemBoxes(Context* context, void* page, int64_t itemId, BoxList* list, uint8_t fixedCapacity) {
  if (!list) return 0;
  list->count = 0;
  Fields fields(context, page);
  const int32_t n = fields.count(QE_FIELD_MATH);
  if (!fields.usable() || n <= 0) return 0;
  for (int32_t i = 0; i < n; ++i) {
    void* field = fields.at(QE_FIELD_MATH, i);
    if (!field) return 0;
    const QeMathFieldResult* state = mathState(context, page, field);
    const int64_t j = entryOf(state, itemId);
    int32_t result = -1;
    if (!state) {
      result = 0;
    } else if (j >= 0) {
      if (!fixedCapacity && list->capacity < state->recordCount) {
        const uint64_t grown =
            std::max<uint64_t>(uint64_t{list->capacity} + list->capacity / 2, state->recordCount);
        void* block = grown <= 0x3FFFFFFFu ? services(context)->memory->reallocateArray(
                                                 context, list->boxes, 4 * sizeof(float), static_cast<uint32_t>(grown))
                                           : nullptr;
        if (!block) result = 0;
        else list->boxes = static_cast<float*>(block), list->capacity = static_cast<uint32_t>(grown);
      }
      if (result != 0) {
        append(list, boxOf(state->records[j]));
        if (static_cast<uint64_t>(j) + 1 < state->recordCount && state->records[j + 1].tag == itemId)
          append(list, boxOf(state->records[j + 1]));
        result = 1;
      }
    }
    services(context)->holds->releaseObject(context, field);
    if (result >= 0) return result;
  }
  return 1;
}

int32_t isMathItem(Context* context, void* page, int64_t itemId) {
  Fields fields(context, page);
  const int32_t n = fields.usable() ? fields.count(QE_FIELD_MATH) : 0;
  for (int32_t i = 0; i < n; ++i) {
    void* field = fields.at(QE_FIELD_MATH, i);
    if (!field) continue;
    const bool holds = entryOf(mathState(context, page, field), itemId) >= 0;
    services(context)->holds->releaseObject(context, field);
    if (holds) return 1;
  }
  return 0;
}

// A text field's state is its recognition result (QE_TextFieldResult): none for a state of another type.
const QeTextFieldResult* textState(Context* context, void* page, void* field) {
  void* element = static_cast<QeContentFieldHandle*>(field)->element;
  const auto getFieldState = pageMethods(page)->getFieldState;
  void* state = getFieldState ? getFieldState(context, page, element) : nullptr;
  return state && isA(context, state, QE_TextFieldResult) ? static_cast<const QeTextFieldResult*>(state) : nullptr;
}

// Calls visit(field result) for every text field in order (a missing field as null) until visit answers
// something other than -1; that answer, or `otherwise`.
template <typename Visit>
int32_t forEachTextField(Context* context, void* page, int32_t otherwise, Visit&& visit) {
  Fields fields(context, page);
  const int32_t n = fields.usable() ? fields.count(QE_FIELD_TEXT) : 0;
  for (int32_t i = 0; i < n; ++i) {
    void* field = fields.at(QE_FIELD_TEXT, i);
    const int32_t answer = visit(field ? textState(context, page, field) : nullptr, field != nullptr);
    if (field) services(context)->holds->releaseObject(context, field);
    if (answer != -1) return answer;
  }
  return otherwise;
}

int32_t isTextItem(Context* context, void* page, int64_t itemId, uint8_t asField, uint8_t asWord, uint8_t asChar) {
  return forEachTextField(context, page, 0, [&](const QeTextFieldResult* r, bool) {
    if (!r) return -1;
    const QeTextModel* m = r->model;
    const bool holds = (asField && r->resultId == itemId) ||
                       (m && asWord && m->operations->wordOfItem(context, m, itemId) >= 0) ||
                       (m && asChar && m->operations->charOfItem(context, m, itemId) >= 0);
    return holds ? 1 : -1;
  });
}

void corner(float* to, const float* corners, int k) { to[0] = corners[2 * k], to[1] = corners[2 * k + 1]; }

int32_t textItemGeometry(Context* context, void* page, int64_t itemId, uint8_t isWord, TextItemGeometry* out) {
  if (!out) return 0;
  return forEachTextField(context, page, 0, [&](const QeTextFieldResult* r, bool) {
    const QeTextModel* m = r ? r->model : nullptr;
    if (!m) return -1;
    int32_t line = -1;
    if (isWord) {
      const int32_t w = m->operations->wordOfItem(context, m, itemId);
      if (w < 0 || static_cast<uint32_t>(w) >= m->wordCount) return -1;
      const QeTextWordRecord& word = m->words[w];
      if (word.endLine != word.firstLine + 1 || word.endChar <= word.firstChar) return -1;
      float a[8], b[8];
      if (!m->operations->charBox(context, m, word.firstChar, a) || !m->operations->charBox(context, m, word.endChar - 1, b))
        return -1;
      // Drawn right to left, the last character's corners come first.
      const bool reversed = a[0] > b[0];
      const float* left = reversed ? b : a;
      const float* right = reversed ? a : b;
      corner(out->quad, left, 0), corner(out->quad + 2, right, 1), corner(out->quad + 4, right, 2);
      corner(out->quad + 6, left, 3);
      line = word.firstLine;
    } else {
      const int32_t c = m->operations->charOfItem(context, m, itemId);
      if (c < 0 || static_cast<uint32_t>(c) >= m->charCount || !m->operations->charBox(context, m, c, out->quad)) return -1;
      line = m->chars[c].line;
    }
    if (line < 0 || static_cast<uint32_t>(line) >= m->lineCount) return -1;
    const QeTextLineRecord& l = m->lines[line];
    const double cosine = std::cos(static_cast<double>(l.angle)), sine = std::sin(static_cast<double>(l.angle));
    if (cosine * cosine < 1e-10) return -1;  // a vertical line has no slope
    float ends[4];
    if (!m->operations->lineBaseline(context, m, line, ends)) return -1;
    const double slope = sine / cosine;
    out->slope = static_cast<float>(slope);
    out->intercept = static_cast<float>(static_cast<double>(l.originY) - slope * static_cast<double>(l.originX));
    std::memcpy(&out->lineValue, &l.sizeValue, sizeof out->lineValue);
    std::memcpy(out->baseline, ends, sizeof ends);
    return 1;
  });
}

int32_t hasTextLineInBand(Context* context, void* page, float, float y0, float, float y1) {
  const float lo = std::min(y0, y1), hi = std::max(y0, y1);
  return forEachTextField(context, page, 0, [&](const QeTextFieldResult* r, bool) {
    const QeTextModel* m = r ? r->model : nullptr;
    if (!m) return 0;  // a field that cannot be read ends the search
    for (uint32_t k = 0; k < m->lineCount; ++k)
      if (lo < m->lines[k].originY && m->lines[k].originY < hi) return 1;
    return -1;
  });
}

// Calls visit(x, y) for every point of the ink the segments cover, a stroke entered or left inside at the
// interpolated point; false when the ink cannot be read.
template <typename Visit>
bool forEachInkPoint(Context* context, void* ink, const InkSegment* ranges, uint32_t count, Visit&& visit) {
  const auto* reader = static_cast<const QeZOreIntervalsApi*>(functionTable(context, QE_ZOreIntervals));
  const auto* sets = static_cast<const QeZOreStrokeSetApi*>(functionTable(context, QE_ZOreStrokeSet));
  const auto* strokes = static_cast<const QeZOreStrokeApi*>(functionTable(context, QE_ZOreStroke));
  if (!reader || !sets || !strokes) return false;
  const QeInkSegmentParameters block{ink, ranges, count, 0};
  void* segment = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
  segment = segment ? services(context)->holds->retainObject(context, segment) : nullptr;
  _qeReference* intervals = segment ? services(context)->references->newReference(context, segment, 0) : nullptr;
  _qeReference* inkReference = intervals ? services(context)->references->newReference(context, ink, 0) : nullptr;
  bool ok = inkReference != nullptr;
  const int32_t n = ok ? reader->getIntervalCount(context->engine, intervals) : 0;
  for (int32_t k = 0; ok && k < n; ++k) {
    QeInkInterval interval;
    ok = reader->getIntervalAt(context->engine, intervals, k, &interval) != 0;
    for (int32_t s = interval.firstStroke; ok && s <= interval.lastStroke; ++s) {
      _qeReference* stroke = sets->getStrokeAt(context->engine, inkReference, s);
      const int32_t points = stroke ? strokes->getSampleCount(context->engine, stroke) : 0;
      ok = stroke != nullptr;
      auto at = [&](double position) {
        const double p = std::clamp(position, 0.0, static_cast<double>(points - 1));
        const auto i = static_cast<int32_t>(std::floor(p));
        QeInkPoint a{}, b{};
        if (!strokes->getPoints(context->engine, stroke, i, 1, &a)) return false;
        b = a;
        if (i + 1 < points && !strokes->getPoints(context->engine, stroke, i + 1, 1, &b)) return false;
        const double f = p - i;
        visit(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y));
        return true;
      };
      if (ok && points > 0) {
        const double from = s == interval.firstStroke && std::isfinite(interval.firstPoint) ? interval.firstPoint : 0.0;
        const double to = s == interval.lastStroke && std::isfinite(interval.lastPoint) ? interval.lastPoint : points - 1.0;
        ok = at(from);
        for (double q = std::floor(from) + 1; ok && q < to; q += 1) ok = at(q);
        if (ok && to > from) ok = at(to);
      }
      if (stroke) services(context)->references->releaseReference(context, stroke, 0);
    }
  }
  if (inkReference) services(context)->references->releaseReference(context, inkReference, 0);
  if (intervals) services(context)->references->releaseReference(context, intervals, 0);
  if (segment) services(context)->holds->releaseObject(context, segment);
  return ok;
}

float charInkRise(Context* context, const QeTextModel* m, int32_t index) {
  if (!m || index < 0 || static_cast<uint32_t>(index) >= m->charCount) return 0;
  const QeTextCharRecord& c = m->chars[index];
  if (!c.item || (c.item->flags & (0x80000u | 0x100000u | 0x2000000u))) return 0;
  if (c.line < 0 || static_cast<uint32_t>(c.line) >= m->lineCount) return 0;
  // The lowest point across the writing direction.
  double lowest = FLT_MAX;
  if (c.item->inkRangeCount && c.item->inkRanges && m->ink)
    forEachInkPoint(context, m->ink, c.item->inkRanges, c.item->inkRangeCount,
                    [&](double x, double y) { lowest = std::min(lowest, y * m->cosine - x * m->sine); });
  const QeTextLineRecord& l = m->lines[c.line];
  // A line of size 0 has no scale to measure the rise in.
  if (l.sizeValue == 0 || !std::isfinite(l.sizeValue)) return 0;
  const double t = std::tan(static_cast<double>(l.angle) - m->angle);
  const double u0 = static_cast<float>(m->cosine * l.originY - m->sine * l.originX);
  const double w0 = static_cast<float>(m->sine * l.originY + m->cosine * l.originX);
  const double h = u0 - t * w0 + t * c.position;
  return static_cast<float>((h - lowest) / l.sizeValue);
}

int32_t isMusicItem(Context*, void*, int64_t) { return 1; }

int32_t selectMathGroup(Context* context, void* page, int64_t itemId, _qeReference* selection) {
  const auto* selections = static_cast<const QeISelectionApi*>(functionTable(context, QE_ISelection));
  const auto* zore = static_cast<const QeZOreSelectionApi*>(functionTable(context, QE_ZOreSelection));
  if (!selection || !selections || !zore) return 0;
  selections->selectNone(context->engine, selection);
  Fields fields(context, page);
  const int32_t n = fields.usable() ? fields.count(QE_FIELD_MATH) : 0;
  int32_t outcome = 0;
  for (int32_t i = 0; i < n; ++i) {
    void* field = fields.at(QE_FIELD_MATH, i);
    if (!field) continue;
    const QeMathFieldResult* state = mathState(context, page, field);
    const int64_t j = entryOf(state, itemId);
    if (!state || j < 0) {
      outcome = state ? 1 : 0;
      services(context)->holds->releaseObject(context, field);
      continue;
    }
    // The item, then its group: earlier entries of a lower sequence value, later ones of a higher.
    auto select = [&](int64_t k) {
      return zore->selectTag(context->engine, selection, state->records[k].tag, kSelectUnion);
    };
    int32_t result = select(j);
    const int32_t g = state->records[j].character;
    if (g >= 0) {
      for (int64_t k = j - 1; result && k >= 0; --k) {
        const int32_t v = state->records[k].character;
        if (!(v >= 0 && v < g)) break;
        result = select(k);
      }
      for (int64_t k = j + 1; result && k < static_cast<int64_t>(state->recordCount); ++k) {
        if (!(state->records[k].character > g)) break;
        result = select(k);
      }
    }
    services(context)->holds->releaseObject(context, field);
    return result;
  }
  return outcome;
}

// What the guide element the iterator stands on says beside its line set: its purpose, the first word of
// its positioning and its id.
int32_t purposeOf(Context* context, const QeDomNode* guide) {
  static const char* const kPurposes[] = {"baseline", "midline", "ascender", "descender", "staff"};
  const QeDomValue* v = services(context)->dom->getAttribute(context, guide, "purpose");
  if (!v) return QE_GUIDE_PURPOSE_NONE;
  if (v->valueType != QE_DOM_VALUE_TEXT || !v->value.text) return -1;
  for (int32_t k = 0; k < 5; ++k)
    if (std::strcmp(v->value.text, kPurposes[k]) == 0) return k + 1;
  return -1;
}
int32_t positioningOf(Context* context, const QeDomNode* guide) {
  const int64_t type = services(context)->dom->getInt64Attribute(context, guide, "zeroIndexedPos", QE_ABSOLUTE_POSITION);
  return type >= INT32_MIN && type <= INT32_MAX ? static_cast<int32_t>(type) : -1;
}
char* idOf(Context* context, const QeDomNode* guide) {
  const QeDomValue* v = services(context)->dom->getAttribute(context, guide, "id");
  if (v && v->valueType == QE_DOM_VALUE_TEXT && v->value.text)
    return services(context)->text->duplicate(context, v->value.text, static_cast<int32_t>(std::strlen(v->value.text)));
  if (v && v->valueType == QE_DOM_VALUE_INT64) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v->value.int64Value).ptr;
    return services(context)->text->duplicate(context, digits, static_cast<int32_t>(end - digits));
  }
  return nullptr;
}

char* baselineGuideNear(Context* context, void* page, int32_t maxLines, float* yOut, float, float a, float b,
                        float c) {
  Fields fields(context, page);
  void* iterator = fields.guides();
  if (!iterator) return nullptr;
  const auto* it = static_cast<const QeGuideIteratorMethods*>(static_cast<const QeObjectHeader*>(iterator)->methods);
  char* found = nullptr;
  for (; isA(context, iterator, QE_GuideIterator) && !it->isAtEnd(context, iterator); it->next(context, iterator)) {
    QeGuideLineSet set{};
    const QeDomNode* guide = it->current(context, iterator);
    if (!guide || !it->getLineSet(context, iterator, &set, 0)) break;
    if (set.orientation != QE_HORIZONTAL_LINE_SET || purposeOf(context, guide) != QE_GUIDE_TEXT_BASELINE ||
        positioningOf(context, guide) != QE_ABSOLUTE_POSITION)
      continue;
    const float dy = set.spacing;
    const double line = dy == 0 ? 0.0 : std::floor(((a + b) / 2 - set.origin) / dy + 0.5);
    if (!(std::fabs(line) < 2e9)) continue;
    const auto k = static_cast<int32_t>(line);
    const float y = set.origin + static_cast<float>(k) * dy;
    if (k < set.first || set.count < 0 || (set.count > 0 && k >= set.first + set.count)) continue;
    if (!(a <= y - c * dy && b >= y + c * dy)) continue;
    if (maxLines > 0 && !(y - static_cast<float>(maxLines) * dy < a && b < y + static_cast<float>(maxLines) * dy))
      continue;
    found = idOf(context, guide);
    if (found && yOut) *yOut = y;
    break;
  }
  services(context)->holds->releaseObject(context, iterator);
  return found;
}

int64_t lastInkTimestamp(Context* context, void* page) {
  void* ink = isA(context, page, QE_Page) && pageMethods(page)->getInk ? pageMethods(page)->getInk(context, page) : nullptr;
  return ink ? lastStrokeTimestamp(context, ink) : 0;
}

}  // namespace

bool forEachMathEntry(Context* context, void* page, const std::function<bool(int64_t, const float*)>& visit) {
  Fields fields(context, page);
  const int32_t n = fields.usable() ? fields.count(QE_FIELD_MATH) : 0;
  for (int32_t i = 0; i < n; ++i) {
    void* field = fields.at(QE_FIELD_MATH, i);
    if (!field) return false;
    const QeMathFieldResult* state = mathState(context, page, field);
    bool go = true;
    for (uint32_t j = 0; go && state && j < state->recordCount; ++j) go = visit(state->records[j].tag, boxOf(state->records[j]));
    services(context)->holds->releaseObject(context, field);
    if (!go) return false;
  }
  return true;
}

const ResultBuilderTable kResultBuilder = {nullptr,          isTextItem,       nullptr,           nullptr,
                                           mathItemBoxes,    isMathItem,       isMusicItem,       textItemGeometry,
                                           baselineGuideNear, nullptr,         nullptr,           selectMathGroup,
                                           hasTextLineInBand, charInkRise,     lastInkTimestamp};

}  // namespace gesture
