// The text half of the decoration update: the ink the style sheet decorates, grouped by decoration kind and
// style, turned into text and handed to the builders of the kinds.
#include <cmath>
#include <cstring>

#include "layout/decoration_text.h"
#include "module/ink_calls.h"
#include "selection/page_selection.h"

namespace doc::layout {

namespace {

// In type order: the order in which a style value is matched.
constexpr const char* kKeywords[9] = {"underlined",      "double-underlined", "circled",
                                      "circled-background", "circled-outline",   "framed",
                                      "framed-background",  "framed-outline",    "strikethrough"};
constexpr uint32_t kTypesetFlag = 1u << 21;
constexpr uint32_t kSeparatorFlags = 0xC00u;

const QeStyleIteratorMethods* cursor(const void* iterator) {
  return static_cast<const QeStyleIteratorMethods*>(static_cast<const QeObjectHeader*>(iterator)->methods);
}
const QeInkSelectionMethods* inkSelection(const void* selection) {
  return static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}

bool isSpace(char ch) { return ch == ' ' || (ch >= 9 && ch <= 13); }

struct Pending {
  uint32_t typeBit;
  QeInkStyle style;
  void* selection;  // held
};
struct PendingList {
  Pending* data = nullptr;
  uint32_t count = 0, capacity = 0;
};

bool sameGroup(int32_t type, const QeInkStyle& a, const QeInkStyle& b) {
  switch (type) {
    case QE_DECORATION_CIRCLED_BACKGROUND:
    case QE_DECORATION_FRAMED_BACKGROUND:
      return a.textDecorationBackgroundColor == b.textDecorationBackgroundColor;
    case QE_DECORATION_STRIKETHROUGH:
      return true;
    case QE_DECORATION_CIRCLED:
    case QE_DECORATION_FRAMED:
      if (a.textDecorationBackgroundColor != b.textDecorationBackgroundColor) return false;
      [[fallthrough]];
    default:
      return a.textDecorationColor == b.textDecorationColor && a.textDecorationWidth == b.textDecorationWidth;
  }
}

// Adds a group to the pending records: into the first record of its kind whose compared fields agree, else
// into a new record per kind.
bool settleGroup(Context* c, void* ink, uint32_t mask, const QeInkStyle& style, void* group, PendingList& list) {
  for (int32_t type = 0; type < 9; ++type) {
    if (!(mask & (1u << type))) continue;
    for (uint32_t k = 0; k < list.count; ++k)
      if (list.data[k].typeBit == (1u << type) && sameGroup(type, list.data[k].style, style)) {
        if (!inkSelection(list.data[k].selection)->selectIntervals(c, list.data[k].selection, group, 1)) return false;
        mask &= ~(1u << type);
        break;
      }
  }
  for (int32_t type = 0; type < 9; ++type) {
    if (!(mask & (1u << type))) continue;
    if (!growArray(c, list.data, list.capacity, list.count + 1)) return false;
    void* selection = inkNewSelection(c, ink);
    if (!selection || !inkSelection(selection)->selectIntervals(c, selection, group, 0)) {
      drop(c, selection);
      return false;
    }
    Pending& p = list.data[list.count++];
    p = {1u << type, style, selection};
    p.style.textDecorationStyle = kKeywords[type];
  }
  return true;
}

uint32_t keywordMask(const char* value) {
  uint32_t mask = 0;
  for (const char* s = value; s && *s;) {
    while (*s && isSpace(*s)) ++s;
    const char* end = s;
    while (*end && !isSpace(*end)) ++end;
    const size_t n = static_cast<size_t>(end - s);
    for (int32_t type = 0; n && type < 9; ++type)
      if (std::strlen(kKeywords[type]) == n && std::memcmp(kKeywords[type], s, n) == 0) mask |= 1u << type;
    s = end;
  }
  return mask;
}

// Walks the styles of the whole ink in groups of runs of one style.
bool groupStyles(Context* c, void* ink, void* manager, PendingList& list) {
  void* scope = inkNewSelection(c, ink);
  void* group = inkNewSelection(c, ink);
  const auto* m = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
  bool ok = scope && group && selection::inkImpl(c, scope)->selectAll(c, scope);
  void* iterator = ok ? m->getIterator(c, manager, scope) : nullptr;
  ok = ok && iterator;
  const QeStyleIteratorMethods* it = iterator ? cursor(iterator) : nullptr;
  while (ok && !it->isAtEnd(c, iterator)) {
    uint32_t mask = 0;
    QeInkStyle style{};
    ok = selection::inkImpl(c, group)->selectNone(c, group) && it->getStrokeStyle(c, iterator, &style);
    if (ok) mask = keywordMask(style.textDecorationStyle);
    for (bool first = true; ok && !it->isAtEnd(c, iterator) && (first || !it->styleChanged(c, iterator)); first = false) {
      if (mask) {
        void* stroke = it->getStroke(c, iterator);
        ok = stroke && inkSelection(group)->selectStroke(c, group, stroke, 1);
        drop(c, stroke);
      }
      ok = ok && it->next(c, iterator);
    }
    if (ok && mask) ok = settleGroup(c, ink, mask, style, group, list);
  }
  drop(c, iterator);
  drop(c, group);
  drop(c, scope);
  return ok;
}

// What the text structure knows of the typeset text of one record: its glyphs, in ink order, as characters
// on lines; a glyph sits on the edge of its box opposite its origin and spans it.
struct GlyphText {
  TextCharacterRecord* characters = nullptr;
  TextBaselineRecord* baselines = nullptr;
  TextLineRecord* lines = nullptr;
  uint32_t count = 0, capacity = 0, baselineCapacity = 0, lineCount = 0, lineCapacity = 0;
};

bool readCharacter(Context*, void* user, int32_t index, TextCharacterRecord* out, TextBaselineRecord* baseline) {
  auto* t = static_cast<GlyphText*>(user);
  if (index < 0 || static_cast<uint32_t>(index) >= t->count) return false;
  *out = t->characters[index];
  if (baseline) *baseline = t->baselines[index];
  return true;
}
bool readLine(Context*, void* user, int32_t index, TextLineRecord* out) {
  auto* t = static_cast<GlyphText*>(user);
  if (index < 0 || static_cast<uint32_t>(index) >= t->lineCount) return false;
  *out = t->lines[index];
  return true;
}
// No text field here: the size comes from the style.
bool noFieldSize(Context*, void*, int32_t, float* out) {
  *out = 0.0f;
  return true;
}

bool isSeparator(const QeGlyphAlternate* best) {
  return best && best->label && best->labelByteCount == 1 && isSpace(best->label[0]);
}

// Appends the glyphs of one stretch of ink as characters; a new line where a glyph does not go on along the
// previous one.
bool readGlyphs(Context* c, void* ink, const InkSegment& stretch, GlyphText& t) {
  InkHeldItems items{};
  if (!inkItemsForIntervals(c, ink, &stretch, 1, &items)) {
    inkDropItems(c, items);  // what was found before the failure
    return false;
  }
  bool ok = true;
  for (uint32_t k = 0; ok && k < items.count; ++k) {
    void* item = items.items[k];
    if (services(c)->objects->getType(c, item) != QE_Glyph) continue;  // handwriting needs recognition
    const auto* glyph = static_cast<const QeGlyphMethods*>(services(c)->objects->queryInterface(c, item, QE_IGlyph));
    QeParallelogram p{};
    if (!glyph || !glyph->getParallelogram(c, item, &p)) continue;
    ok = growArray(c, t.characters, t.capacity, t.count + 1) &&
         growArray(c, t.baselines, t.baselineCapacity, t.count + 1);
    if (!ok) break;
    const float bx0 = p.x + p.vx, by0 = p.y + p.vy, bx1 = bx0 + p.ux, by1 = by0 + p.uy;
    bool newLine = t.lineCount == 0;
    if (!newLine) {
      const TextBaselineRecord& last = t.baselines[t.count - 1];
      const float height = std::fabs(p.vy) > std::fabs(p.vx) ? std::fabs(p.vy) : std::fabs(p.vx);
      newLine = bx0 < last.x0 || std::fabs(by0 - last.y1) > 0.5f * height;
    }
    if (newLine) {
      ok = growArray(c, t.lines, t.lineCapacity, t.lineCount + 1);
      if (!ok) break;
      t.lines[t.lineCount++] = {static_cast<int32_t>(t.count), static_cast<int32_t>(t.count),
                                std::sqrt(p.vx * p.vx + p.vy * p.vy)};
    }
    TextCharacterRecord& r = t.characters[t.count];
    r.line = static_cast<int32_t>(t.lineCount - 1);
    r.q[0] = {p.x, p.y};
    r.q[1] = {p.x + p.ux, p.y + p.uy};
    r.q[2] = {p.x + p.ux + p.vx, p.y + p.uy + p.vy};
    r.q[3] = {p.x + p.vx, p.y + p.vy};
    r.flags = kTypesetFlag | (isSeparator(glyph->getBestAlternate(c, item)) ? kSeparatorFlags : 0u);
    t.baselines[t.count] = {bx0, by0, bx1, by1, 0.5f, 0.25f};
    t.lines[t.lineCount - 1].end = static_cast<int32_t>(++t.count);
  }
  inkDropItems(c, items);
  return ok;
}

bool buildInterval(Context* c, const TextDecorationRun& run, const EntryArray& out) {
  switch (run.type) {
    case QE_DECORATION_UNDERLINED:
    case QE_DECORATION_DOUBLE_UNDERLINED:
    case QE_DECORATION_STRIKETHROUGH:
      return buildLineDecorations(c, run, out);
    case QE_DECORATION_CIRCLED:
    case QE_DECORATION_CIRCLED_BACKGROUND:
    case QE_DECORATION_CIRCLED_OUTLINE:
      return buildCircledDecorations(c, run, out);
    default:
      return buildFramedDecorations(c, run, out);
  }
}

// One text interval per stretch of the record's ink (ink between two stretches is not decorated, so the
// text breaks there), each drawn with the ink of its stretch.
bool buildRecord(Context* c, void* ink, const Pending& p, const EntryArray& out, ReferenceSizeCache* cache) {
  const InkSegment* stretches = nullptr;
  uint32_t stretchCount = 0;
  inkSelection(p.selection)->base.getSegments(c, p.selection, &stretches, &stretchCount);
  int32_t type = 0;
  while (!(p.typeBit & (1u << type))) ++type;
  GlyphText text;
  const TextSource source = {&text, readCharacter, readLine, noFieldSize};
  bool ok = true;
  for (uint32_t k = 0; ok && k < stretchCount; ++k) {
    const int32_t begin = static_cast<int32_t>(text.count);
    ok = readGlyphs(c, ink, stretches[k], text);
    if (!ok || static_cast<int32_t>(text.count) == begin) continue;
    const QeInkSegmentParameters block = {ink, &stretches[k], 1, 0};
    void* segment = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSegment, &block, sizeof block));
    ok = segment != nullptr;
    const TextDecorationRun run = {&source, begin, static_cast<int32_t>(text.count), 0, segment, p.style, type, cache};
    ok = ok && buildInterval(c, run, out);
    drop(c, segment);
  }
  release(c, text.characters);
  release(c, text.baselines);
  release(c, text.lines);
  return ok;
}

}  // namespace

bool buildTextDecorations(Context* c, void* ink, void* manager, const EntryArray& out, ReferenceSizeCache* cache) {
  if (!ink || !manager) return true;
  PendingList list;
  bool ok = groupStyles(c, ink, manager, list);
  for (uint32_t k = 0; ok && k < list.count; ++k) ok = buildRecord(c, ink, list.data[k], out, cache);
  for (uint32_t k = 0; k < list.count; ++k) drop(c, list.data[k].selection);
  release(c, list.data);
  return ok;
}

}  // namespace doc::layout
