// Style classes and inline styles written into the ink as tags, and the queries over the styled ink: style
// sources, glyph style runs, distinct styles, widest strokes, named metrics.
#include <cfloat>

#include "range_index.h"
#include "style.h"
#include "tables.h"

namespace ink::style {

namespace {

Manager* self(void* o) { return static_cast<Manager*>(o); }

struct Words {
  const char** atoms = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

// The words of a class list (space separated), interned, in list order.
bool internWords(Context* context, Manager* m, const char* list, Words* out) {
  const char* p = list ? list : "";
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    if (p == start) break;
    const char* atom = intern(context, m, start, static_cast<int32_t>(p - start));
    if (!atom || !growArray(context, out->atoms, out->capacity, out->count + 1)) return false;
    out->atoms[out->count++] = atom;
  }
  return true;
}

void segmentsOf(Context* context, void* intervals, const InkSegment** segments, uint32_t* count) {
  intervalsOf(context, intervals, segments, count);
}

// A segment object of the ink over a list (held for the caller).
void* segmentObject(Context* context, Ink* ink, const IntervalList& list) {
  const QeInkSegmentParameters block{ink, list.segments, list.count, 0};
  void* segment = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
  if (segment && !hold(context, segment)) {
    services(context)->types->discardObject(context, segment);
    return nullptr;
  }
  return segment;
}

// The tag's intervals become `list`.
bool updateTag(Context* context, Ink* ink, int64_t tagId, const IntervalList& list) {
  void* segment = segmentObject(context, ink, list);
  if (!segment) return false;
  uint8_t changed = 0;
  const int32_t ok = Ink_updateTagImpl(context, ink, tagId, segment, &changed, 1, nullptr, 0);
  drop(context, segment);
  return ok != 0;
}

// The tag's intervals joined with the given ones.
bool extendTag(Context* context, Ink* ink, int64_t tagId, const InkSegment* added, uint32_t addedCount) {
  const InkSegment* current;
  uint32_t count;
  if (!tagIntervals(context, ink, tagId, &current, &count)) return false;
  IntervalList joined;
  initIntervals(&joined);
  bool ok = appendIntervals(context, &joined, current, count) && addIntervals(context, &joined, added, addedCount) &&
            updateTag(context, ink, tagId, joined);
  freeIntervals(context, &joined);
  return ok;
}

bool intersectsTag(Context* context, Ink* ink, int64_t tagId, const InkSegment* segments, uint32_t count) {
  const InkSegment* tagged;
  uint32_t taggedCount;
  return tagIntervals(context, ink, tagId, &tagged, &taggedCount) &&
         intersectsIntervals(tagged, taggedCount, segments, count);
}

// Class tags inside the given intervals, and empty ones, are removed (entries from `from` on).
bool removeClassTagsWithin(Context* context, Manager* m, uint32_t from, const Words& words, const InkSegment* segments,
                           uint32_t count, const int64_t* keys, uint32_t keyCount) {
  for (uint32_t k = from; k < keyCount; ++k) {
    const int64_t id = keys[k];
    if (id < 0) continue;
    const InkSegment* tagged;
    uint32_t taggedCount;
    if (!tagIntervals(context, m->ink, id, &tagged, &taggedCount)) continue;
    bool remove = taggedCount == 0;
    if (!remove) {
      const char* name = Ink_getTagNameImpl(context, m->ink, id);
      const char* atom = name ? lookUpAtom(context, m, name, -1) : nullptr;
      bool named = false;
      for (uint32_t w = 0; w < words.count && !named; ++w) named = atom && words.atoms[w] == atom;
      remove = named && containsIntervals(segments, count, tagged, taggedCount);
    }
    if (remove && !Ink_deleteTagImpl(context, m->ink, id)) return false;
  }
  return true;
}

// A copy of the keys of the index (tag edits do not change the index until the next refresh).
int64_t* indexKeys(Context* context, Manager* m) {
  auto* keys = static_cast<int64_t*>(allocate(context, sizeof(int64_t) * (m->index.count + 1)));
  if (keys)
    for (uint32_t k = 0; k < m->index.count; ++k) keys[k] = m->index.entries[k].key;
  return keys;
}

bool sameStyle(const QeInkStyle& a, const QeInkStyle& b) {
  for (int i = 0; i < kPropertyCount; ++i) {
    if (kProperties[i].kind == QE_STYLE_VALUE_TEXT) {
      const char* x = textField(&a, i);
      const char* y = textField(&b, i);
      if (x != y && !sameText(x, y)) return false;
    }
  }
  return a.fontWeight == b.fontWeight && a.fontSize == b.fontSize && a.fontLineHeight == b.fontLineHeight &&
         a.color == b.color && a.width == b.width && a.fillColor == b.fillColor &&
         a.textDecorationColor == b.textDecorationColor &&
         a.textDecorationBackgroundColor == b.textDecorationBackgroundColor &&
         a.textDecorationWidth == b.textDecorationWidth && a.backgroundColor == b.backgroundColor &&
         a.beginArrowSize == b.beginArrowSize && a.endArrowSize == b.endArrowSize;
}

float propertyDefault(int32_t property) {
  switch (property) {
    case 4: return 10.0f;
    case 5: return 1.2f;
    case 7: case 15: return 1.0f;
    case 18: case 20: return 0.0f;
    default: return -FLT_MAX;
  }
}

float largestNumber(Manager* m, int32_t property, float start) {
  float best = start;
  for (uint32_t k = 0; k < m->index.count; ++k) {
    const QeStyleDeclaration& slot = static_cast<const Selector*>(m->index.entries[k].selector)->declarations[property];
    if (slot.text && slot.kind == QE_STYLE_VALUE_NUMBER && slot.value.number > best) best = slot.value.number;
  }
  return best;
}

float largestStrokeWidth(Manager* m, bool arrows) {
  const float width = largestNumber(m, kPenWidth, 1.0f);
  if (!arrows) return width;
  const float arrow = std::max(largestNumber(m, kBeginArrowSize, 4.0f), largestNumber(m, kEndArrowSize, 4.0f));
  return width + arrow * 0.5f;
}

bool hasArrow(Context* context, void* item, bool begin) {
  const void* impl = implementation(context, item, QE_IPrimitive);
  if (!impl || impl == QE_INTERFACE_API_TABLE) return false;
  const auto* primitive = static_cast<const PrimitiveImpl*>(impl);
  return (begin ? primitive->getFirstDecoration(context, item) : primitive->getLastDecoration(context, item)) != 0;
}

void* itemOf(Ink* ink, uint32_t raw) {
  if (raw >= ink->rawStrokeCount) return nullptr;
  const uint32_t first = ink->rawStrokes[raw].firstItem;
  return first < ink->itemCount ? ink->items[first].item : ink->rawStrokes[raw].stroke;
}

// ---- metric registry (search tree by key, then text)

int compareMetric(float key, const char* text, const MetricNode* node) {
  if (key < node->key) return -1;
  if (key > node->key) return 1;
  return std::strcmp(text, node->text);
}

MetricNode* findMetric(MetricNode* node, float key, const char* text) {
  while (node) {
    const int c = compareMetric(key, text, node);
    if (c == 0) return node;
    node = c < 0 ? node->left : node->right;
  }
  return nullptr;
}

}  // namespace

// Without recursion (rotating left children up as it goes).
void freeMetrics(Context* context, MetricNode* node) {
  while (node) {
    if (node->left) {
      MetricNode* left = node->left;
      node->left = left->right;
      left->right = node;
      node = left;
      continue;
    }
    MetricNode* right = node->right;
    release(context, node->text);
    release(context, node);
    node = right;
  }
}

int32_t registerMetric(Context* context, void* manager, const char* text, float key, float value) {
  Manager* m = self(manager);
  if (!text) text = "";
  if (MetricNode* node = findMetric(m->metrics, key, text)) {
    node->value = value;
    return 1;
  }
  auto* node = static_cast<MetricNode*>(allocate(context, sizeof(MetricNode)));
  char* copy = node ? duplicateText(context, text) : nullptr;
  if (!copy) {
    release(context, node);
    return 0;
  }
  *node = {nullptr, nullptr, 0, key, copy, value};
  bool grown = false;
  m->metrics = avlInsert(m->metrics, node, &grown, [](const MetricNode* a, const MetricNode* b) {
    return compareMetric(a->key, a->text, b) < 0;
  });
  return 1;
}

int32_t hasMetric(Context*, void* manager, float key, const char* text) {
  return findMetric(self(manager)->metrics, key, text ? text : "") ? 1 : 0;
}

float lookupMetric(Context*, void* manager, float key, const char* text) {
  const MetricNode* node = findMetric(self(manager)->metrics, key, text ? text : "");
  return node ? node->value : 0.0f;
}

int32_t glyphStyleRuns(Context* context, void* manager, void* intervals, QeGlyphStyleRuns* runs) {
  Manager* m = self(manager);
  if (!runs) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const InkSegment* segments;
  uint32_t count;
  segmentsOf(context, intervals, &segments, &count);
  uint32_t ordinal = 0;
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t r = segments[i].from.rawIndex; r <= segments[i].to.rawIndex; ++r, ++ordinal) {
      QeInkStyle style;
      if (!resolveStyleAt(context, m, kTypeGlyph, makeBound(r, 0, 0, QE_INK_START_INCLUSIVE), &style)) return 0;
      if (runs->count == 0 || !sameStyle(runs->runs[runs->count - 1].style, style)) {
        if (!growArray(context, runs->runs, runs->capacity, runs->count + 1)) return 0;
        QeGlyphStyleRun& run = runs->runs[runs->count++];
        std::memset(&run, 0, sizeof run);
        run.style = style;
        run.firstItem = ordinal;
      }
      runs->runs[runs->count - 1].lastItem = ordinal;
    }
  }
  return 1;
}

int32_t styleSourcesAt(Context* context, void* manager, int32_t itemType, uint64_t position,
                       QeStyleTextBuffer* classes, QeStyleTextBuffer* declarations) {
  Manager* m = self(manager);
  if (!refreshIfDirty(context, m)) return 0;
  uint32_t accumulated[kPropertyCount] = {};
  for (uint32_t k = 0; k < m->index.count; ++k) {
    const QeStyleIndexEntry& entry = m->index.entries[k];
    if (!entryApplies(context, m, entry, itemType, position)) continue;
    const auto* s = static_cast<const Selector*>(entry.selector);
    QeInkStyle scratch = kDefaultStyle;
    uint32_t flags[kPropertyCount] = {};
    m->lastDecorationSource = nullptr;
    applySelector(context, m, entry.selector, &scratch, flags);
    bool contributed = false;
    bool mine[kPropertyCount] = {};
    for (int i = 0; i < kPropertyCount; ++i)
      if (flags[i] != 0 && accumulated[i] != 1) {
        accumulated[i] = flags[i];
        mine[i] = contributed = true;
      }
    if (!contributed) continue;
    if (declarations && s->priority == kPriorityCustom) {
      for (int i = 0; i < kPropertyCount; ++i) {
        if (!mine[i]) continue;
        if ((declarations->length && !appendText(context, declarations, "; ", 2)) ||
            !appendText(context, declarations, kProperties[i].name, kProperties[i].length) ||
            !appendText(context, declarations, ": ", 2) ||
            !appendText(context, declarations, s->declarations[i].text, s->declarations[i].length))
          return 0;
      }
    }
    if (classes && (s->kind == kClassSelector || s->kind == kTypeClassSelector) && s->priority != kPriorityCustom &&
        !prependWord(context, classes, s->classAtom))
      return 0;
  }
  return 1;
}

int32_t enumerateStyleRuns(Context* context, void* manager, void* intervals, int32_t itemType,
                           const char* properties, QeStyleRunCallback callback, void* user) {
  Manager* m = self(manager);
  IndexList list{};
  if (!readPropertyList(context, properties, &list)) {
    release(context, list.items);
    return 0;
  }
  void* seen = services(context)->types->createObject(context, QE_StringPool);
  if (!seen || !hold(context, seen)) {
    if (seen) services(context)->types->discardObject(context, seen);
    release(context, list.items);
    return 0;
  }
  auto* it = static_cast<StyleIterator*>(newIterator(context, m, intervals));
  int32_t result = it ? 1 : 0;
  QeStyleTextBuffer key{}, text{};
  bool first = true, passedOver = false;
  while (result && !iteratorIsAtEnd(context, it)) {
    const bool look = first || passedOver || iteratorStyleChanged(context, it);
    first = false;
    if (look) {
      passedOver = !(itemType == kTypeInk || iteratorItemType(context, it) == itemType);
      if (!passedOver) {
        QeInkStyle style;
        if (!iteratorStyle(context, it, &style)) {
          result = 0;
          break;
        }
        // The key separates the texts, so that ("ab", "c") and ("a", "bc") stay apart.
        key.length = 0;
        for (uint32_t k = 0; result && k < list.count; ++k) {
          const QeStyleDeclaration* slot = nullptr;
          iteratorDeclarationText(it, list.items[k], &slot);
          if ((k && !appendText(context, &key, "\x1F", 1)) ||
              (slot && !appendText(context, &key, slot->text, slot->length)))
            result = 0;
        }
        int32_t isNew = 0;
        if (result && !methodsOf<QeStringPoolMethods>(seen)->intern(context, seen, key.data ? key.data : "",
                                                                       static_cast<int32_t>(key.length), &isNew))
          result = 0;
        if (result && isNew) {
          text.length = 0;
          for (uint32_t k = 0; result && k < list.count; ++k) {
            const int p = list.items[k];
            const QeStyleDeclaration* slot = nullptr;
            const char* value = iteratorDeclarationText(it, p, &slot);
            if (!value) value = kDefaultTexts[p];
            if ((k && !appendText(context, &text, "; ", 2)) ||
                !appendText(context, &text, kProperties[p].name, kProperties[p].length) ||
                !appendText(context, &text, ": ", 2) ||
                !appendText(context, &text, value, static_cast<uint32_t>(std::strlen(value))) ||
                !appendText(context, &text, "", 0))
              result = 0;
          }
          if (result && text.length && callback) {
            if (!growArray(context, text.data, text.capacity, text.length + 1)) {
              result = 0;
            } else {
              text.data[text.length] = '\0';
              callback(context, m, text.data, user);
            }
          }
        }
      }
    }
    iteratorNext(context, it);
  }
  release(context, key.data);
  release(context, text.data);
  drop(context, it);
  drop(context, seen);
  release(context, list.items);
  return result;
}

int32_t setInlineStyle(Context* context, void* manager, const char* text, const char* end, void* intervals) {
  Manager* m = self(manager);
  if (!m->ink) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (!text || !atomTable(context, m)) return 0;
  const uint32_t length = end ? static_cast<uint32_t>(end - text) : static_cast<uint32_t>(std::strlen(text));
  // The text must parse before it becomes a tag.
  Selector* check = newClassSelector(context, m, ".STYLE", kPriorityCustom);
  if (!check || !hold(context, check)) {
    if (check) services(context)->types->discardObject(context, check);
    return 0;
  }
  const int32_t parsed = parseDeclarations(context, m, text, static_cast<int32_t>(length), check->declarations);
  drop(context, check);
  if (!parsed) return 0;
  if (!m->styleAtom && !(m->styleAtom = intern(context, m, ".STYLE", -1))) return 0;
  if (!refreshIfDirty(context, m)) return 0;
  const InkSegment* segments;
  uint32_t count;
  segmentsOf(context, intervals, &segments, &count);
  int32_t result = 0;
  bool merged = false;
  int64_t last = -1;
  for (uint32_t k = 0; k < m->index.count && !merged; ++k) {
    const int64_t id = m->index.entries[k].key;
    if (id < 0) break;
    if (id == last) continue;
    last = id;
    const char* name = Ink_getTagNameImpl(context, m->ink, id);
    if (name && std::strcmp(name, ".STYLE") == 0) {
      const char* data = tagDataText(context, Ink_getTagDataImpl(context, m->ink, id));
      if (data && std::strlen(data) == length && std::memcmp(data, text, length) == 0) {
        result = extendTag(context, m->ink, id, segments, count) ? 1 : 0;
        merged = true;
        break;
      }
    }
    if (intersectsTag(context, m->ink, id, segments, count)) break;
  }
  if (!merged) {
    void* data = newTextData(context, m, text, length);
    if (data && hold(context, data)) {
      uint8_t nameNew = 0, kept = 0;
      result = Ink_addTagImpl(context, m->ink, ".STYLE", intervals, data, &nameNew, &kept, -1, kCategoryStyle) != -1;
      drop(context, data);
    } else if (data) {
      services(context)->types->discardObject(context, data);
    }
  }
  markDirty(m);
  return result;
}

int32_t addStyleClasses(Context* context, void* manager, const char* classes, void* intervals) {
  Manager* m = self(manager);
  if (!m->ink) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (!atomTable(context, m)) return 0;
  Words words;
  if (!internWords(context, m, classes, &words)) {
    release(context, words.atoms);
    return 0;
  }
  if (words.count == 0) return 1;
  if (!refreshIfDirty(context, m)) {
    release(context, words.atoms);
    return 0;
  }
  const InkSegment* segments;
  uint32_t count;
  segmentsOf(context, intervals, &segments, &count);
  int64_t* keys = indexKeys(context, m);
  const uint32_t keyCount = m->index.count;
  int64_t* recorded = static_cast<int64_t*>(allocate(context, sizeof(int64_t) * words.count));
  bool ok = keys && recorded;
  int32_t current = static_cast<int32_t>(words.count) - 1;
  uint32_t recordedCount = 0, at = 0;
  int64_t last = -1;
  for (; ok && at < keyCount && current >= 0; ++at) {
    const int64_t id = keys[at];
    if (id < 0) break;
    if (id == last) continue;
    last = id;
    const char* name = Ink_getTagNameImpl(context, m->ink, id);
    const char* atom = name ? lookUpAtom(context, m, name, -1) : nullptr;
    if (atom && atom == words.atoms[current]) {
      recorded[recordedCount++] = id;
      --current;
      continue;
    }
    if (intersectsTag(context, m->ink, id, segments, count)) break;
  }
  if (ok && current < 0) {
    ok = removeClassTagsWithin(context, m, at, words, segments, count, keys, keyCount);
    for (uint32_t k = 0; ok && k < recordedCount; ++k) ok = extendTag(context, m->ink, recorded[k], segments, count);
  } else if (ok) {
    ok = removeClassTagsWithin(context, m, 0, words, segments, count, keys, keyCount);
    for (uint32_t w = 0; ok && w < words.count; ++w) {
      uint8_t nameNew = 0, kept = 0;
      ok = Ink_addTagImpl(context, m->ink, words.atoms[w], intervals, nullptr, &nameNew, &kept, -1, kCategoryStyle) !=
           -1;
    }
  }
  release(context, keys);
  release(context, recorded);
  release(context, words.atoms);
  markDirty(m);
  return ok ? 1 : 0;
}

int32_t removeStyleClass(Context* context, void* manager, const char* name, const char* end, void* intervals,
                         void*) {
  Manager* m = self(manager);
  if (!m->ink) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  const char* atom = name ? intern(context, m, name, end ? static_cast<int32_t>(end - name) : -1) : nullptr;
  if (!atom || !refreshIfDirty(context, m)) return 0;
  const InkSegment* segments;
  uint32_t count;
  segmentsOf(context, intervals, &segments, &count);
  bool ok = true;
  int64_t last = -1;
  int64_t* keys = indexKeys(context, m);
  if (!keys) return 0;
  const uint32_t keyCount = m->index.count;
  for (uint32_t k = 0; ok && k < keyCount; ++k) {
    const auto* s = static_cast<const Selector*>(m->index.entries[k].selector);
    const int64_t id = keys[k];
    if (id < 0 || id == last || s->classAtom != atom || (s->kind != kClassSelector && s->kind != kTypeClassSelector))
      continue;
    last = id;
    const InkSegment* tagged;
    uint32_t taggedCount;
    if (!tagIntervals(context, m->ink, id, &tagged, &taggedCount) ||
        !intersectsIntervals(tagged, taggedCount, segments, count))
      continue;
    IntervalList rest;
    initIntervals(&rest);
    ok = appendIntervals(context, &rest, tagged, taggedCount) &&
         removeIntervals(context, &rest, m->ink, segments, count) && updateTag(context, m->ink, id, rest);
    freeIntervals(context, &rest);
  }
  release(context, keys);
  markDirty(m);
  return ok ? 1 : 0;
}

int32_t removeStyleClasses(Context* context, void* manager, const char* classes, void* intervals) {
  Manager* m = self(manager);
  if (!m->ink) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  const char* p = classes ? classes : "";
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    if (p > start && !removeStyleClass(context, m, start, p, intervals, nullptr)) return 0;
  }
  return 1;
}

float maxPropertyValue(Context* context, void* manager, int32_t property) {
  Manager* m = self(manager);
  refreshIfDirty(context, m);
  if (property < 4 || property > 20) return -FLT_MAX;
  return largestNumber(m, property, propertyDefault(property));
}

float maxStrokeWidth(Context* context, void* manager, void* intervals, int32_t arrows) {
  Manager* m = self(manager);
  refreshIfDirty(context, m);
  if (!arrows) return maxPropertyValue(context, m, kPenWidth);
  if (!intervals || !m->ink) return largestStrokeWidth(m, true);
  const InkSegment* segments;
  uint32_t count;
  segmentsOf(context, intervals, &segments, &count);
  bool arrowCounts = false;
  for (uint32_t i = 0; i < count && !arrowCounts; ++i) {
    const Bound from = fromOf(segments[i]), to = toOf(segments[i]);
    for (uint32_t r = strokeOf(from); r <= strokeOf(to) && !arrowCounts; ++r) {
      const int32_t type = itemTypeAt(context, m->ink, r);
      if (type != kTypeLine && type != kTypeArc) continue;
      void* item = itemOf(m->ink, r);
      const bool startsAtItem = r != strokeOf(from) || (static_cast<uint32_t>(from) & 0xFFFFFFFFu) == 3 ||
                                (static_cast<uint32_t>(from) & 0xFFFFFFFFu) == 0xFF03;
      const bool endsAtItem = r != strokeOf(to) || (static_cast<uint32_t>(to) & 0xFFFFu) == 0xFF03 ||
                              (static_cast<uint32_t>(to) & 0xFFFFu) == 0xFF05;
      arrowCounts = (startsAtItem && hasArrow(context, item, true)) || (endsAtItem && hasArrow(context, item, false));
    }
  }
  return largestStrokeWidth(m, arrowCounts);
}

float maxTagStrokeWidth(Context* context, void* manager, int64_t tagId, int32_t arrows) {
  Manager* m = self(manager);
  void* segment = m->ink ? Ink_getTagSegmentImpl(context, m->ink, tagId) : nullptr;
  clearError(context);
  return maxStrokeWidth(context, m, segment, arrows);
}

float maxItemStrokeWidth(Context* context, void* manager, void* item) {
  Manager* m = self(manager);
  refreshIfDirty(context, m);
  const bool arrows = item && (isA(context, item, QE_LinePrimitive) || isA(context, item, QE_ArcPrimitive)) &&
                      (hasArrow(context, item, true) || hasArrow(context, item, false));
  return largestStrokeWidth(m, arrows);
}

namespace {
// QE_ISelection as the ink's selections implement it (selection.cpp).
struct SelectionShapes {
  int32_t (*addChangeListener)(Context*, void*, void*, int32_t);
  int32_t (*removeChangeListener)(Context*, void*, void*);
  int32_t (*combine)(Context*, void*, void*, uint32_t);
  int32_t (*selectAll)(Context*, void*);
  int32_t (*selectNone)(Context*, void*);
  int32_t (*selectRectangle)(Context*, void*, const QeRectangle*, uint32_t);
};
}  // namespace

float maxRectStrokeWidth(Context* context, void* manager, float x1, float y1, float x2, float y2) {
  Manager* m = self(manager);
  if (!m->ink) return 0.0f;
  const QeInkSelectionModuleParameters block{m->ink, nullptr};
  void* selection = services(context)->types->createObjectWithParams(context, QE_InkSelection, &block, sizeof block);
  if (!selection || !hold(context, selection)) {
    if (selection) services(context)->types->discardObject(context, selection);
    return 0.0f;
  }
  const void* impl = implementation(context, selection, QE_ISelection);
  const QeRectangle rectangle{x1, y1, x2 - x1, y2 - y1};
  const bool selected = impl && impl != QE_INTERFACE_API_TABLE &&
                        static_cast<const SelectionShapes*>(impl)->selectRectangle(context, selection, &rectangle, 0);
  drop(context, selection);
  return selected ? maxPropertyValue(context, m, kPenWidth) : 0.0f;
}

}  // namespace ink::style
