// String items (QE_LayoutItemString): typeset text of the page ink, a run of glyphs with its label, its style
// runs and which glyphs are selected; and the detached string items of a detached layout
// (QE_DetachedLayoutItemString), which keep copies of what they show and never consult the page again.
#include <charconv>
#include <cstring>

#include "interfaces/entry.h"
#include "layout/item_measures.h"
#include "layout/layout.h"
#include "layout/string_item.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::layout {

namespace {

using QeRef = _qeReference*;

StringItem* self(void* item) { return static_cast<StringItem*>(item); }
uint32_t stringSize() { return sizeof(StringItem); }
uint32_t detachedSize() { return sizeof(DetachedStringItem); }

const QeStyleManagerMethods* managerMethods(Context* c) {
  return static_cast<const QeStyleManagerMethods*>(services(c)->types->getMethodTable(c, QE_StyleManager));
}

// The raw index of a glyph in the page ink; false when the ink does not hold it (reported).
bool rawIndexOf(Context* c, void* ink, void* glyph, uint32_t* raw) {
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  ClientHandles h(c);
  QeInkStrokeId id{};
  QeRef inkRef = inks ? h(ink) : nullptr;
  QeRef glyphRef = inkRef ? h(glyph) : nullptr;
  if (!glyphRef || !inks->getStrokeId(c->engine, inkRef, glyphRef, &id)) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return false;
  }
  *raw = static_cast<uint32_t>(id.bytes[0] | id.bytes[1] << 8) << 16 | static_cast<uint32_t>(id.bytes[2] | id.bytes[3] << 8);
  return true;
}
// Where a glyph starts, as the style manager takes positions.
uint64_t glyphPosition(uint32_t raw) { return uint64_t{raw} << 32 | QE_INK_START_INCLUSIVE; }

// The glyph's classes and override declarations as the page's style sheet gives them.
bool glyphSources(Context* c, void* manager, uint32_t raw, QeTextBuffer* classes, QeTextBuffer* declarations) {
  QeStyleTextBuffer a{}, b{};
  if (classes) a = {classes->data, classes->length, classes->capacity};
  if (declarations) b = {declarations->data, declarations->length, declarations->capacity};
  const int32_t ok = managerMethods(c)->styleSourcesAt(c, manager, QE_Glyph, glyphPosition(raw), classes ? &a : nullptr,
                                                       declarations ? &b : nullptr);
  if (classes) *classes = {a.data, a.length, a.capacity};
  if (declarations) *declarations = {b.data, b.length, b.capacity};
  return ok != 0;
}

// 1 when the glyph lies in the intervals: its whole extent from its first sample to exactly its last.
int32_t glyphSelected(Context* c, void* ink, uint32_t raw, void* intervals) {
  if (!intervals) return 0;
  const auto* ops = static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
  const InkSegment span = {{QE_INK_START_INCLUSIVE, 0, 0, raw}, {QE_INK_END_INCLUSIVE, 255, 3, raw}};
  const QeInkSegmentParameters block = {ink, &span, 1, 0};
  void* segment = services(c)->types->createObjectWithParams(c, QE_InkSegment, &block, sizeof block);
  if (!segment || !ops) return -1;
  ClientHandles h(c);
  QeRef s = h(segment);
  QeRef i = h(intervals);
  bool meets = false;
  if (!s || !i || ops->intersects(c->engine, i, s, &meets) < 0) return -1;
  return meets ? 1 : 0;
}

// Appends a glyph's label (its best alternate); a label without characters is that many zero bytes.
bool appendLabel(Context* c, QeTextBuffer* label, void* glyph) {
  const auto* g = static_cast<const QeGlyphMethods*>(implementation(c, glyph, QE_IGlyph));
  const QeGlyphAlternate* best = g ? g->getBestAlternate(c, glyph) : nullptr;
  if (!best) return true;
  uint32_t n = best->labelByteCount;
  if (n == 0xFFFFFFFFu) n = best->label ? static_cast<uint32_t>(std::strlen(best->label)) : 0;
  if (best->label) return appendText(c, label, best->label, n);
  const uint32_t start = label->length;
  if (!appendText(c, label, "", 0)) return false;
  for (uint32_t k = 0; k < n; ++k) {
    if (!appendText(c, label, "x", 1)) return false;
    label->data[start + k] = 0;
  }
  return true;
}
// The label of every glyph, then one counted zero byte.
bool buildLabel(Context* c, QeTextBuffer* label, void* const* glyphs, uint32_t count, uint32_t stride) {
  if (label->capacity < count + 2) {
    void* room = services(c)->memory->reallocateArray(c, label->data, 1, count + 2);
    if (!room) return false;
    label->data = static_cast<char*>(room);
    label->capacity = count + 2;
  }
  for (uint32_t k = 0; k < count; ++k) {
    void* glyph = *reinterpret_cast<void* const*>(reinterpret_cast<const unsigned char*>(glyphs) + size_t{k} * stride);
    if (!appendLabel(c, label, glyph)) return false;
  }
  return appendText(c, label, "\0", 1);
}

// Insets of the style runs: each of the four grows to the largest candidate, never below 0.
bool runInsets(Context* c, void* manager, const QeInkStyle* style, int32_t kind, float insets[4]) {
  float candidate[4] = {0, 0, 0, 0};
  if (!managerMethods(c)->styleMargins(c, manager, style, kind, 0, 0, candidate)) return false;
  growInsets(insets, candidate);
  return true;
}

// A glyph's box: the bounds of its samples.
void widenByGlyph(Context* c, void* glyph, QeExtent* box) {
  const auto* table = static_cast<const QeInkStrokeMethods*>(implementation(c, glyph, QE_ZOreStroke));
  const float none[4] = {0, 0, 0, 0};
  if (table) widenByStrokeSamples(c, table, glyph, none, box);
}
int32_t extentOf(Context* c, const StringItem* s, QeExtent* extent) {
  QeExtent box = emptyExtent();
  if (s->singleGlyph) widenByGlyph(c, s->singleGlyph, &box);
  for (uint32_t k = 0; s->glyphs && k < s->glyphCount; ++k) widenByGlyph(c, s->glyphs[k].glyph, &box);
  box.xmin -= s->insets[0];
  box.ymin -= s->insets[1];
  box.xmax += s->insets[2];
  box.ymax += s->insets[3];
  widen(extent, box);
  return 1;
}

// 1 when the glyph's transform scales or turns it (a translation does not).
int32_t stretched(Context* c, void* glyph) {
  const auto* strokes = static_cast<const QeZOreStrokeApi*>(services(c)->types->getFunctionTable(c, QE_ZOreStroke));
  ClientHandles h(c);
  QeRef g = strokes ? h(glyph) : nullptr;
  float m[6];
  if (!g || !strokes->getTransform(c->engine, g, m)) return -1;
  return m[0] != 1.0f || m[1] != 0.0f || m[3] != 0.0f || m[4] != 1.0f ? 1 : 0;
}

void releaseGlyphs(Context* c, GlyphEntry*& glyphs, uint32_t count) {
  for (uint32_t k = 0; glyphs && k < count; ++k) drop(c, glyphs[k].glyph);
  release(c, glyphs);
  glyphs = nullptr;
}

void releaseString(Context* c, StringItem* s) {
  drop(c, s->tree);
  drop(c, s->ink);
  drop(c, s->manager);
  drop(c, s->selection);
  drop(c, s->singleGlyph);
  releaseGlyphs(c, s->glyphs, s->glyphCount);
  release(c, s->runs);
  release(c, s->label.data);
  release(c, s->classes);
  release(c, s->overrideStyle);
  s->tree = s->ink = s->manager = s->selection = s->singleGlyph = nullptr;
  s->runs = nullptr;
  s->label = {nullptr, 0, 0};
  s->classes = s->overrideStyle = nullptr;
}

// One glyph, one run: the resolved style, the glyph's label and the insets of its style.
bool singleGlyphSetUp(Context* c, StringItem* s, void* item) {
  s->tagId = -1;
  s->glyphCount = 1;
  s->runCount = 1;
  if (!buildLabel(c, &s->label, &s->singleGlyph, 1, sizeof(void*))) return false;
  const int32_t kind = services(c)->objects->getType(c, item);
  return managerMethods(c)->styleMargins(c, s->manager, &s->singleStyle, kind, 0, 0, s->insets) != 0;
}

// The page that owns a tree and its style manager (held into the record).
bool holdPageManager(Context* c, StringItem* s, void** page) {
  *page = s->tree ? dom(c)->getOwner(c, s->tree) : nullptr;
  void* manager = *page && isA(c, *page, QE_Page) ? page::methodsOf(*page)->getStyleManager(c, *page) : nullptr;
  s->manager = hold(c, manager);
  if (!s->manager && !errorCode(c)) report(c, QE_INVALID_STATE);
  return s->manager != nullptr;
}

// The page's style for a glyph type: defaults, then override, classes and the sheet, the earlier winning.
bool resolveGlyphStyleFor(Context* c, StringItem* s) {
  const QeStyleManagerMethods* m = managerMethods(c);
  uint32_t settled[QE_STYLE_PROPERTY_COUNT] = {};
  return m->defaultStyle(c, s->manager, &s->singleStyle) &&
         (!s->overrideStyle || m->applyInlineStyle(c, s->manager, s->overrideStyle, nullptr, &s->singleStyle, settled)) &&
         (!s->classes || m->applyClassSelectors(c, s->manager, QE_Glyph, s->classes, &s->singleStyle, settled)) &&
         m->applyTypeSelectors(c, s->manager, QE_Glyph, &s->singleStyle, settled);
}

bool constructTreeGlyph(Context* c, StringItem* s, void* item, const QeStringTreeGlyphParameters* b) {
  s->singleGlyph = hold(c, b->glyph);
  s->tree = hold(c, b->tree);
  void* page = nullptr;
  if (!s->singleGlyph || !s->tree || !holdPageManager(c, s, &page)) return false;
  return resolveGlyphStyleFor(c, s) && singleGlyphSetUp(c, s, item);
}

bool constructAttachedGlyph(Context* c, StringItem* s, void* item, const QeAttachedGlyphParameters* b) {
  s->element = b->element;
  s->tree = hold(c, b->tree);
  s->ink = hold(c, b->ink);
  s->manager = hold(c, b->styleManager);
  void* iterator = b->styleIterator;
  if (!s->tree || !s->ink || !s->manager || !iterator || !isA(c, iterator, QE_StyleIterator)) {
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  const auto* it = static_cast<const QeStyleIteratorMethods*>(static_cast<QeObjectHeader*>(iterator)->methods);
  if (!it->getStrokeStyle(c, iterator, &s->singleStyle)) return false;
  s->singleGlyph = it->getStroke(c, iterator);  // held for us
  if (!s->singleGlyph || !isA(c, s->singleGlyph, QE_Glyph)) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return false;
  }
  return rawIndexOf(c, s->ink, s->singleGlyph, &s->singleRaw) && singleGlyphSetUp(c, s, item);
}

// A caller's text as the item's own zero-terminated copy; an absent text stays null.
bool ownText(Context* c, QeRef charset, const _qeString& text, char** out) {
  if (!text.bytes || !text.byteCount) return true;
  api::Text copy(c, charset, &text);
  if (!copy) return false;
  *out = services(c)->text->duplicate(c, copy.get(), -1);
  return *out != nullptr;
}

bool constructPublic(Context* c, StringItem* s, void* item, const QeStringItemParameters* b) {
  void* layout = b->layout ? services(c)->references->resolveReference(c, b->layout) : nullptr;
  void* glyph = b->glyph ? services(c)->references->resolveReference(c, b->glyph) : nullptr;
  // Other ink items answer the glyph table too: only a glyph is one.
  if (!layout || !isA(c, layout, QE_LayoutBase) || !glyph || !isA(c, glyph, QE_Glyph) ||
      !implementation(c, glyph, QE_ZOreStroke) || !implementation(c, glyph, QE_IGlyph)) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return false;
  }
  s->singleGlyph = hold(c, glyph);
  QeDomNode* node = dom(c)->nodeOfObject(c, layout);
  s->tree = node ? hold(c, dom(c)->ownerTree(c, node)) : nullptr;
  void* page = nullptr;
  if (!s->tree || !holdPageManager(c, s, &page)) return false;
  return ownText(c, b->charset, b->classes, &s->classes) && ownText(c, b->charset, b->overrideStyle, &s->overrideStyle) &&
         resolveGlyphStyleFor(c, s) && singleGlyphSetUp(c, s, item);
}

// Style runs of a tag from per-glyph runs: one run is the single style; several are merged by neighbours.
bool runsFrom(Context* c, StringItem* s, const QeGlyphStyleRun* runs, uint32_t count) {
  if (count == 0) return false;
  if (count == 1 || s->glyphCount == 0) {
    s->singleStyle = runs[0].style;
    s->runCount = 1;
    return true;
  }
  auto* table = static_cast<QeGlyphStyleRun*>(services(c)->memory->reallocateArray(c, nullptr, s->glyphCount, sizeof(QeGlyphStyleRun)));
  if (!table) return false;
  std::memset(table, 0, sizeof(QeGlyphStyleRun) * s->glyphCount);
  for (uint32_t g = 0; g < s->glyphCount; ++g) {
    table[g].style = runs[0].style;
    table[g].firstItem = table[g].lastItem = g;
  }
  for (uint32_t r = 0; r < count; ++r)
    for (uint32_t g = runs[r].firstItem; g <= runs[r].lastItem && g < s->glyphCount; ++g) table[g].style = runs[r].style;
  s->runCount = mergeGlyphRuns(table, s->glyphCount);
  if (s->runCount == 1) {
    s->singleStyle = table[0].style;
    release(c, table);
  } else {
    s->runs = table;
  }
  return true;
}

// The glyphs of an intervals object of the page ink, each held: the ink's items between each interval's
// first and last stroke, in order.
bool takeGlyphs(Context* c, void* ink, void* intervals, GlyphEntry** out, uint32_t* count) {
  const auto* ops = static_cast<const QeZOreIntervalsApi*>(services(c)->types->getFunctionTable(c, QE_ZOreIntervals));
  const auto* items = static_cast<const QeInkStrokeSetImpl*>(implementation(c, ink, QE_ZOreStrokeSet));
  ClientHandles h(c);
  QeRef ref = ops && items ? h(intervals) : nullptr;
  const int32_t n = ref ? ops->getIntervalCount(c->engine, ref) : -1;
  *count = 0;
  if (n < 0) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return false;
  }
  const uint32_t total = items->getCount(c, ink);
  uint32_t capacity = 0;
  int64_t last = -1;
  for (int32_t k = 0; k < n; ++k) {
    QeInkInterval interval{};
    if (!ops->getIntervalAt(c->engine, ref, k, &interval)) return false;
    for (int64_t i = interval.firstStroke < last + 1 ? last + 1 : interval.firstStroke; i <= interval.lastStroke; ++i) {
      if (i < 0 || i >= int64_t{total}) return report(c, QE_INVALID_STATE), false;
      if (*count == capacity) {
        capacity = capacity ? capacity * 2 : 8;
        void* grown = services(c)->memory->reallocateArray(c, *out, capacity, sizeof(GlyphEntry));
        if (!grown) return false;
        *out = static_cast<GlyphEntry*>(grown);
      }
      uint8_t handedOver = 0;
      void* glyph = items->getAt(c, ink, uint32_t(i), &handedOver);
      glyph = !glyph ? nullptr : handedOver ? services(c)->holds->holdNewObject(c, glyph) : hold(c, glyph);
      if (!glyph) return false;
      (*out)[(*count)++] = {glyph, 0};
      last = i;
    }
  }
  return true;
}

// The ink segment of a tag, held for the caller; null when the ink has no such tag (reported).
void* tagSegment(Context* c, void* ink, int64_t tag) {
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  ClientHandles h(c);
  QeRef inkRef = inks ? h(ink) : nullptr;
  QeRef segmentRef = inkRef ? inks->getTagSegment(c->engine, inkRef, tag) : nullptr;
  void* segment = segmentRef ? hold(c, services(c)->references->resolveReference(c, segmentRef)) : nullptr;
  if (segmentRef) h.keep(segmentRef);
  if (!segment && !errorCode(c)) report(c, QE_INVALID_STATE);
  return segment;
}

bool constructTextTag(Context* c, StringItem* s, void* item, const QeAttachedTextTagParameters* b) {
  s->element = b->element;
  s->tagId = static_cast<int64_t>(uint64_t{b->tagHigh} << 32 | b->tagLow);
  s->tree = hold(c, b->tree);
  s->ink = hold(c, b->ink);
  s->manager = hold(c, b->styleManager);
  if (!s->tree || !s->ink || !s->manager) {
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  // Selection flags are read against the selection's intervals, held as they are.
  if (b->intervals && !(s->selection = hold(c, b->intervals))) return false;
  void* segment = tagSegment(c, s->ink, s->tagId);
  if (!segment) return false;
  bool ok = takeGlyphs(c, s->ink, segment, &s->glyphs, &s->glyphCount);
  bool all = true;
  for (uint32_t k = 0; ok && k < s->glyphCount; ++k) {
    uint32_t raw = 0;
    ok = rawIndexOf(c, s->ink, s->glyphs[k].glyph, &raw);
    const int32_t in = ok ? glyphSelected(c, s->ink, raw, s->selection) : -1;
    ok = ok && in >= 0;
    s->glyphs[k].selected = in == 1;
    all = all && in == 1;
  }
  // Every glyph selected: the caller's runs stand; otherwise the tag's own runs.
  if (ok && all && b->runs && b->runs->count) {
    ok = runsFrom(c, s, b->runs->runs, b->runs->count);
  } else if (ok) {
    QeGlyphStyleRuns runs{nullptr, 0, 0};
    ok = managerMethods(c)->glyphStyleRuns(c, s->manager, segment, &runs) != 0;
    if (ok && runs.count == 0) ok = managerMethods(c)->defaultStyle(c, s->manager, &s->singleStyle) != 0;
    else if (ok) ok = runsFrom(c, s, runs.runs, runs.count);
    s->runCount = s->runCount ? s->runCount : 1;
    release(c, runs.runs);
  }
  drop(c, segment);
  if (!ok) return false;
  if (!buildLabel(c, &s->label, s->glyphs ? &s->glyphs->glyph : nullptr, s->glyphCount, sizeof(GlyphEntry)))
    return false;
  const int32_t kind = services(c)->objects->getType(c, item);
  if (s->runCount == 1) return managerMethods(c)->styleMargins(c, s->manager, &s->singleStyle, kind, 0, 0, s->insets) != 0;
  for (uint32_t r = 0; r < s->runCount; ++r)
    if (!runInsets(c, s->manager, &s->runs[r].style, kind, s->insets)) return false;
  return true;
}

int32_t construct(Context* c, void* item, const void* parameters, int32_t size) {
  const bool treeGlyph = size == static_cast<int32_t>(sizeof(QeStringTreeGlyphParameters));
  const bool glyph = size == static_cast<int32_t>(sizeof(QeAttachedGlyphParameters));
  const bool bindings = size == static_cast<int32_t>(sizeof(QeStringItemParameters));
  const bool tag = size == static_cast<int32_t>(sizeof(QeAttachedTextTagParameters));
  if ((!treeGlyph && !glyph && !bindings && !tag) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, item, QE_UserObjectBase)) return 0;
  StringItem* s = self(item);
  std::memset(reinterpret_cast<unsigned char*>(s) + sizeof(QeObjectHeader), 0, sizeof *s - sizeof(QeObjectHeader));
  const bool ok =
      treeGlyph ? constructTreeGlyph(c, s, item, static_cast<const QeStringTreeGlyphParameters*>(parameters))
      : glyph   ? constructAttachedGlyph(c, s, item, static_cast<const QeAttachedGlyphParameters*>(parameters))
      : bindings ? constructPublic(c, s, item, static_cast<const QeStringItemParameters*>(parameters))
                 : constructTextTag(c, s, item, static_cast<const QeAttachedTextTagParameters*>(parameters));
  if (!ok) {
    // The core runs no destroy after a failed constructor.
    releaseString(c, s);
    destroyBase(c, item, QE_UserObjectBase);
    return 0;
  }
  return 1;
}

void destroy(Context* c, void* item) {
  releaseString(c, self(item));
  destroyBase(c, item, QE_UserObjectBase);
}

void* parentGroupNode(Context* c, void* item) {
  const StringItem* s = self(item);
  if (!s->element) return nullptr;
  if (!dom(c)->parent(c, s->element)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return parentNodeObject(c, s->tree, s->element);
}
QeDomNode* elementNode(Context*, void* item) { return self(item)->element; }
void* ownerTree(Context*, void* item) { return self(item)->element ? self(item)->tree : nullptr; }

bool appendHex(Context* c, QeTextBuffer* buffer, const char* prefix, uint64_t value) {
  char digits[17];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, 16);
  return error == std::errc() && appendText(c, buffer, prefix, static_cast<uint32_t>(std::strlen(prefix))) &&
         appendText(c, buffer, digits, static_cast<uint32_t>(end - digits));
}
int32_t appendId(Context* c, void* item, QeTextBuffer* buffer) {
  const StringItem* s = self(item);
  if (!s->element) return appendHex(c, buffer, "detached_s", reinterpret_cast<uintptr_t>(item)) ? 1 : 0;
  if (s->tagId == -1) return appendHex(c, buffer, "sg", s->singleRaw) ? 1 : 0;
  return appendHex(c, buffer, "s", static_cast<uint64_t>(s->tagId)) ? 1 : 0;
}

const char* getLabel(Context*, void* item) { return self(item)->label.data; }
int32_t getGlyphCount(Context*, void* item) { return static_cast<int32_t>(self(item)->glyphCount); }
void* getGlyphAt(Context*, void* item, int32_t i) {
  const StringItem* s = self(item);
  return s->singleGlyph ? s->singleGlyph : s->glyphs[i].glyph;
}
int32_t isGlyphSelected(Context*, void* item, int32_t i) {
  const StringItem* s = self(item);
  return s->singleGlyph ? 1 : s->glyphs[i].selected;
}
int32_t getStyleCount(Context*, void* item) { return static_cast<int32_t>(self(item)->runCount); }
int32_t getStyleAt(Context*, void* item, int32_t i, QeInkStyle* out) {
  const StringItem* s = self(item);
  *out = s->runCount == 1 ? s->singleStyle : s->runs[i].style;
  return 1;
}
// The glyph whose style sources stand for run i.
void* runGlyph(const StringItem* s, int32_t i) {
  if (s->singleGlyph) return s->singleGlyph;
  if (!s->glyphs) return nullptr;
  return s->runCount == 1 ? s->glyphs[0].glyph : s->glyphs[s->runs[i].firstItem].glyph;
}
int32_t sourcesAt(Context* c, void* item, int32_t i, QeTextBuffer* buffer, bool classes) {
  const StringItem* s = self(item);
  if (!s->element) {
    const char* text = classes ? s->classes : s->overrideStyle;
    return !text || appendText(c, buffer, text, static_cast<uint32_t>(std::strlen(text))) ? 1 : 0;
  }
  void* glyph = runGlyph(s, i);
  uint32_t raw = 0;
  if (!glyph) return 1;
  if (!rawIndexOf(c, s->ink, glyph, &raw)) return 0;
  return glyphSources(c, s->manager, raw, classes ? buffer : nullptr, classes ? nullptr : buffer) ? 1 : 0;
}
int32_t getStyleClassesAt(Context* c, void* item, int32_t i, QeTextBuffer* buffer) {
  return sourcesAt(c, item, i, buffer, true);
}
int32_t getOverrideStyleAt(Context* c, void* item, int32_t i, QeTextBuffer* buffer) {
  return sourcesAt(c, item, i, buffer, false);
}
int32_t getStyleRangeAt(Context*, void* item, int32_t i, int32_t* first, int32_t* last) {
  const StringItem* s = self(item);
  if (s->runCount == 1) {
    *first = 0;
    *last = static_cast<int32_t>(s->glyphCount) - 1;
  } else {
    *first = static_cast<int32_t>(s->runs[i].firstItem);
    *last = static_cast<int32_t>(s->runs[i].lastItem);
  }
  return 1;
}
int32_t containsStretchedGlyphs(Context* c, void* item) {
  const StringItem* s = self(item);
  if (s->singleGlyph) return stretched(c, s->singleGlyph);
  for (uint32_t k = 0; k < s->glyphCount; ++k) {
    const int32_t r = stretched(c, s->glyphs[k].glyph);
    if (r != 0) return r;
  }
  return 0;
}

int32_t getExtent(Context* c, void* item, QeExtent* extent) { return extentOf(c, self(item), extent); }
const QeExtentProviderImpl kExtent = {getExtent};

const void* stringInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutItem:
    case QE_ILayoutItemString: return QE_INTERFACE_API_TABLE;
    case QE_IExtentProvider: return &kExtent;
    default: return nullptr;
  }
}

constexpr int kStringDescriptor = 27;
const StringMethods kStringMethods = {
    {{destroy, &kDescriptors[kStringDescriptor]}, parentGroupNode, elementNode, ownerTree, appendId},
    getLabel,
    getGlyphCount,
    getGlyphAt,
    isGlyphSelected,
    getStyleCount,
    getStyleAt,
    getStyleClassesAt,
    getOverrideStyleAt,
    getStyleRangeAt,
    containsStretchedGlyphs};
const QeConstructorTable kStringConstructors = {nullptr, nullptr, construct, nullptr};

// ---- detached string items

DetachedStringItem* detached(void* item) { return static_cast<DetachedStringItem*>(item); }

void releaseDetached(Context* c, DetachedStringItem* d) {
  releaseGlyphs(c, d->base.glyphs, d->base.glyphCount);
  release(c, d->runs);
  release(c, d->base.label.data);
  drop(c, d->classPool);
  drop(c, d->overridePool);
  d->runs = nullptr;
  d->base.label = {nullptr, 0, 0};
  d->classPool = d->overridePool = nullptr;
}

// The pool's copy of a non-empty text; null stays null.
bool intern(Context* c, void* pool, QeTextBuffer* text, const char** out) {
  *out = nullptr;
  if (!pool || text->length == 0) return true;
  if (!appendText(c, text, "\0", 1)) return false;
  const auto* methods = static_cast<const QeStringPoolMethods*>(static_cast<const QeObjectHeader*>(pool)->methods);
  int32_t isNew = 0;
  *out = methods->intern(c, pool, text->data, static_cast<int32_t>(text->length - 1), &isNew);
  return *out != nullptr;
}

// Style and texts of one glyph of the page ink, as a run record of its own.
bool glyphRun(Context* c, DetachedStringItem* d, void* ink, void* manager, void* glyph, uint32_t index,
              DetachedStyleRun* run, uint32_t* raw) {
  if (!rawIndexOf(c, ink, glyph, raw)) return false;
  std::memset(run, 0, sizeof *run);
  run->first = run->last = index;
  if (!managerMethods(c)->resolveGlyphStyle(c, manager, *raw, &run->style)) return false;
  if (!d->classPool && !d->overridePool) return true;
  QeTextBuffer classes{nullptr, 0, 0}, declarations{nullptr, 0, 0};
  bool ok = glyphSources(c, manager, *raw, &classes, &declarations) && intern(c, d->classPool, &classes, &run->classes) &&
            intern(c, d->overridePool, &declarations, &run->overrideStyle);
  release(c, classes.data);
  release(c, declarations.data);
  return ok;
}

bool sameRun(const DetachedStyleRun& a, const DetachedStyleRun& b) {
  return stylesEqual(a.style, b.style) && a.classes == b.classes && a.overrideStyle == b.overrideStyle;
}

bool detachedCommon(Context* c, DetachedStringItem* d, void* page, void* classPool, void* overridePool, const char* id,
                    uint32_t idLength, void** ink, void** manager) {
  *ink = nullptr;
  *manager = page && isA(c, page, QE_Page) ? page::methodsOf(page)->getStyleManager(c, page) : nullptr;
  if (!*manager || !pageTree(c, page, nullptr, ink) || !*ink) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return false;
  }
  if (id) {
    // The identifier field holds 24 bytes: a longer one is refused, not cut.
    if (idLength > sizeof d->id) return report(c, QE_INVALID_ARGUMENT), false;
    std::memcpy(d->id, id, idLength);
    d->idLength = idLength;
  }
  if (classPool && !(d->classPool = hold(c, classPool))) return false;
  if (overridePool && !(d->overridePool = hold(c, overridePool))) return false;
  return true;
}

bool detachedOneGlyph(Context* c, DetachedStringItem* d, const QeDetachedStringRunParameters* b, void** manager) {
  void* ink = nullptr;
  d->hide = b->hide;
  if (!b->glyph) return report(c, QE_INVALID_ARGUMENT), false;
  if (!detachedCommon(c, d, b->page, b->classPool, b->overridePool, b->id, b->idLength, &ink, manager)) return false;
  d->base.glyphs = static_cast<GlyphEntry*>(services(c)->memory->reallocateArray(c, nullptr, 1, sizeof(GlyphEntry)));
  d->runs = static_cast<DetachedStyleRun*>(services(c)->memory->reallocateArray(c, nullptr, 1, sizeof(DetachedStyleRun)));
  if (!d->base.glyphs || !d->runs) return false;
  d->base.glyphs[0] = {hold(c, b->glyph), 1};
  d->base.glyphCount = 1;
  if (!d->base.glyphs[0].glyph) return false;
  uint32_t raw = 0;
  if (!glyphRun(c, d, ink, *manager, b->glyph, 0, &d->runs[0], &raw)) return false;
  d->runCount = 1;
  return true;
}

bool detachedTypeset(Context* c, DetachedStringItem* d, const QeDetachedTypesetParameters* b, void** manager) {
  void* ink = nullptr;
  d->hide = b->hide;
  if (!detachedCommon(c, d, b->page, b->classPool, b->overridePool, b->id, b->idLength, &ink, manager)) return false;
  void* segment = tagSegment(c, ink, b->tagId);
  if (!segment) return false;
  bool ok = takeGlyphs(c, ink, segment, &d->base.glyphs, &d->base.glyphCount);
  drop(c, segment);
  if (!ok) return false;
  if (d->base.glyphCount == 0) return report(c, QE_INVALID_STATE), false;
  d->runs = static_cast<DetachedStyleRun*>(
      services(c)->memory->reallocateArray(c, nullptr, d->base.glyphCount, sizeof(DetachedStyleRun)));
  if (!d->runs) return false;
  for (uint32_t i = 0; i < d->base.glyphCount; ++i) {
    DetachedStyleRun run;
    uint32_t raw = 0;
    if (!glyphRun(c, d, ink, *manager, d->base.glyphs[i].glyph, i, &run, &raw)) return false;
    const int32_t in = glyphSelected(c, ink, raw, b->selection);
    if (in < 0) return false;
    d->base.glyphs[i].selected = static_cast<uint8_t>(in);
    // Hidden glyphs keep their place but draw nothing.
    if (d->hide && !in) run.style.color &= ~0xFFu;
    if (d->runCount && sameRun(d->runs[d->runCount - 1], run)) ++d->runs[d->runCount - 1].last;
    else d->runs[d->runCount++] = run;
  }
  return true;
}

int32_t constructDetached(Context* c, void* item, const void* parameters, int32_t size) {
  const bool one = size == static_cast<int32_t>(sizeof(QeDetachedStringRunParameters));
  const bool typeset = size == static_cast<int32_t>(sizeof(QeDetachedTypesetParameters));
  if ((!one && !typeset) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, item, QE_UserObjectBase)) return 0;
  DetachedStringItem* d = detached(item);
  std::memset(reinterpret_cast<unsigned char*>(d) + sizeof(QeObjectHeader), 0, sizeof *d - sizeof(QeObjectHeader));
  void* manager = nullptr;
  bool ok = one ? detachedOneGlyph(c, d, static_cast<const QeDetachedStringRunParameters*>(parameters), &manager)
                : detachedTypeset(c, d, static_cast<const QeDetachedTypesetParameters*>(parameters), &manager);
  // Glyphs are held as a table even for one: the base's single-glyph field stays empty.
  if (ok) ok = buildLabel(c, &d->base.label, &d->base.glyphs->glyph, d->base.glyphCount, sizeof(GlyphEntry));
  for (uint32_t r = 0; ok && r < d->runCount; ++r)
    ok = runInsets(c, manager, &d->runs[r].style, QE_LayoutItemString, d->base.insets);
  if (!ok) {
    releaseDetached(c, d);
    destroyBase(c, item, QE_UserObjectBase);
    return 0;
  }
  return 1;
}

void destroyDetached(Context* c, void* item) {
  releaseDetached(c, detached(item));
  destroyBase(c, item, QE_UserObjectBase);
}
void* noNode(Context*, void*) { return nullptr; }
QeDomNode* noElement(Context*, void*) { return nullptr; }
int32_t detachedAppendId(Context* c, void* item, QeTextBuffer* buffer) {
  const DetachedStringItem* d = detached(item);
  if (d->idLength) return appendText(c, buffer, d->id, d->idLength) ? 1 : 0;
  return appendHex(c, buffer, "detached_s", reinterpret_cast<uintptr_t>(item)) ? 1 : 0;
}
int32_t detachedStyleCount(Context*, void* item) { return static_cast<int32_t>(detached(item)->runCount); }
int32_t detachedStyleAt(Context*, void* item, int32_t i, QeInkStyle* out) {
  *out = detached(item)->runs[i].style;
  return 1;
}
int32_t detachedText(Context* c, const char* text, QeTextBuffer* buffer) {
  return !text || appendText(c, buffer, text, static_cast<uint32_t>(std::strlen(text))) ? 1 : 0;
}
int32_t detachedClassesAt(Context* c, void* item, int32_t i, QeTextBuffer* buffer) {
  return detachedText(c, detached(item)->runs[i].classes, buffer);
}
int32_t detachedOverrideAt(Context* c, void* item, int32_t i, QeTextBuffer* buffer) {
  return detachedText(c, detached(item)->runs[i].overrideStyle, buffer);
}
int32_t detachedRangeAt(Context*, void* item, int32_t i, int32_t* first, int32_t* last) {
  *first = static_cast<int32_t>(detached(item)->runs[i].first);
  *last = static_cast<int32_t>(detached(item)->runs[i].last);
  return 1;
}

const void* detachedInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutItem:
    case QE_ILayoutItemString: return QE_INTERFACE_API_TABLE;
    case QE_IExtentProvider: return &kExtent;
    default: return nullptr;
  }
}
int32_t detachedReportedType(Context*, void*) { return QE_LayoutItemString; }

constexpr int kDetachedDescriptor = 105;
const StringMethods kDetachedMethods = {
    {{destroyDetached, &kDescriptors[kDetachedDescriptor]}, noNode, noElement, noNode, detachedAppendId},
    getLabel,
    getGlyphCount,
    getGlyphAt,
    isGlyphSelected,
    detachedStyleCount,
    detachedStyleAt,
    detachedClassesAt,
    detachedOverrideAt,
    detachedRangeAt,
    containsStretchedGlyphs};
const QeConstructorTable kDetachedConstructors = {nullptr, nullptr, constructDetached, nullptr};

// ---- QE_ILayoutItemString (3283)

Context* enterString(QeRef engine, QeRef reference, void** item) {
  return enterItem(engine, reference, item, QE_LayoutItemString);
}
const StringMethods* methodsOf(void* item) {
  return static_cast<const StringMethods*>(static_cast<const QeObjectHeader*>(item)->methods);
}
bool inRange(Context* c, int32_t index, int32_t count) {
  if (index < 0 || index >= count) return report(c, QE_INDEX_OUT_OF_BOUNDS), false;
  return true;
}
int32_t apiGetLabel(QeRef e, QeRef i, QeRef charset, _qeString* out) {
  void* item = nullptr;
  Context* c = enterString(e, i, &item);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  const char* label = methodsOf(item)->getLabel(c, item);
  return exportItemText(c, charset, label, label ? services(c)->text->stringLength(c, label) : 0, out);
}
int32_t apiGetGlyphCount(QeRef e, QeRef i) {
  void* item = nullptr;
  Context* c = enterString(e, i, &item);
  return c ? methodsOf(item)->getGlyphCount(c, item) : -1;
}
QeRef apiGetGlyphAt(QeRef e, QeRef i, int32_t index) {
  void* item = nullptr;
  Context* c = enterString(e, i, &item);
  if (!c || !inRange(c, index, methodsOf(item)->getGlyphCount(c, item))) return nullptr;
  void* glyph = methodsOf(item)->getGlyphAt(c, item, index);
  return glyph ? services(c)->references->newReference(c, glyph, 0) : nullptr;
}
int32_t apiIsGlyphSelected(QeRef e, QeRef i, int32_t index) {
  void* item = nullptr;
  Context* c = enterString(e, i, &item);
  if (!c || !inRange(c, index, methodsOf(item)->getGlyphCount(c, item))) return -1;
  return methodsOf(item)->isGlyphSelected(c, item, index);
}
int32_t apiGetStyleCount(QeRef e, QeRef i) {
  void* item = nullptr;
  Context* c = enterString(e, i, &item);
  return c ? methodsOf(item)->getStyleCount(c, item) : -1;
}
int32_t apiGetStyleAt(QeRef e, QeRef i, int32_t index, QeInkStyle* out) {
  void* item = nullptr;
  Context* c = enterString(e, i, &item);
  if (!c || !inRange(c, index, methodsOf(item)->getStyleCount(c, item))) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  return methodsOf(item)->getStyleAt(c, item, index, out);
}
int32_t apiTextAt(QeRef e, QeRef i, int32_t index, QeRef charset, _qeString* out, bool classes) {
  void* item = nullptr;
  Context* c = enterString(e, i, &item);
  if (!c || !inRange(c, index, methodsOf(item)->getStyleCount(c, item))) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  QeTextBuffer buffer{nullptr, 0, 0};
  const StringMethods* m = methodsOf(item);
  int32_t ok = classes ? m->getStyleClassesAt(c, item, index, &buffer) : m->getOverrideStyleAt(c, item, index, &buffer);
  if (ok) ok = exportItemText(c, charset, buffer.data, static_cast<int32_t>(buffer.length), out);
  release(c, buffer.data);
  return ok;
}
int32_t apiGetStyleClassesAt(QeRef e, QeRef i, int32_t index, QeRef charset, _qeString* out) {
  return apiTextAt(e, i, index, charset, out, true);
}
int32_t apiGetOverrideStyleAt(QeRef e, QeRef i, int32_t index, QeRef charset, _qeString* out) {
  return apiTextAt(e, i, index, charset, out, false);
}
int32_t apiGetStyleRangeAt(QeRef e, QeRef i, int32_t index, int32_t* first, int32_t* last) {
  void* item = nullptr;
  Context* c = enterString(e, i, &item);
  if (!c || !inRange(c, index, methodsOf(item)->getStyleCount(c, item))) return 0;
  if (!first || !last) return report(c, QE_INVALID_USER_BUFFER), 0;
  return methodsOf(item)->getStyleRangeAt(c, item, index, first, last);
}
int32_t apiContainsStretchedGlyphs(QeRef e, QeRef i) {
  void* item = nullptr;
  Context* c = enterString(e, i, &item);
  return c ? methodsOf(item)->containsStretchedGlyphs(c, item) : -1;
}

}  // namespace
}  // namespace doc::layout

namespace doc {
const QeClassRecord kStringItemClass = {layout::stringSize, &layout::kStringMethods.common.header,
                                        &layout::kStringConstructors, layout::stringInterface, nullptr, nullptr};
const QeClassRecord kDetachedStringItemClass = {layout::detachedSize, &layout::kDetachedMethods.common.header,
                                                &layout::kDetachedConstructors, layout::detachedInterface, nullptr,
                                                layout::detachedReportedType};
const QeILayoutItemString kStringItemApi = {
    layout::apiGetLabel,           layout::apiGetGlyphCount,   layout::apiGetGlyphAt,
    layout::apiIsGlyphSelected,    layout::apiGetStyleCount,   layout::apiGetStyleAt,
    layout::apiGetStyleClassesAt,  layout::apiGetStyleRangeAt, layout::apiGetOverrideStyleAt,
    layout::apiContainsStretchedGlyphs};
}  // namespace doc
