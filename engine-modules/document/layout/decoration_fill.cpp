// Fill areas: "DECORATION_FILL_AREA" tags whose JSON data names, in order, the "DECORATION_FILL_SEGMENT"
// tags that bound them. Each becomes one decoration entry whose outline is the raw points of the pieces'
// strokes, every piece walked forwards or backwards.
#include <cstring>

#include "layout/decoration.h"

namespace doc::layout {

namespace {

constexpr float kMax = 3.4028235e38f;
constexpr QeExtent kEmpty = {kMax, kMax, -kMax, -kMax};

struct HeldItems {
  void** items;
  uint32_t count;
  uint32_t capacity;
};

using TagLookup = void* (*)(Context*, void*, const void*);
using GetTagSegment = void* (*)(Context*, void*, int64_t);
using ItemsForIntervals = int32_t (*)(Context*, void*, const InkSegment*, uint32_t, HeldItems*);
using IsAtEnd = int32_t (*)(Context*, const void*);
using Next = int32_t (*)(Context*, void*);
using TagPart = void* (*)(Context*, const void*);
using GetSegments = const InkSegment* (*)(Context*, const void*, const InkSegment**, uint32_t*);

void dropItems(Context* c, HeldItems& items) {
  for (uint32_t k = 0; k < items.count; ++k) drop(c, items.items[k]);
  release(c, items.items);
  items = HeldItems{};
}

// The intervals of a segment of the ink (none when it answers no intervals).
uint32_t intervalsOf(Context* c, const void* segment, const InkSegment** out) {
  *out = nullptr;
  uint32_t count = 0;
  if (!segment || !isA(c, segment, QE_InkIntervals)) return 0;
  methodWord<GetSegments>(segment, 3)(c, segment, out, &count);
  return *out ? count : 0;
}

// One boundary piece: its strokes (held) and its direction.
struct Piece {
  HeldItems strokes;
  uint8_t reversed;
};
struct Pieces {
  Piece* data;
  uint32_t count;
  uint32_t capacity;
};
void freePieces(Context* c, Pieces& pieces) {
  for (uint32_t k = 0; k < pieces.count; ++k) dropItems(c, pieces.data[k].strokes);
  release(c, pieces.data);
  pieces = Pieces{};
}

const QeInkStrokeMethods* strokeTable(Context* c, const void* item) {
  return static_cast<const QeInkStrokeMethods*>(implementation(c, item, QE_ZOreStroke));
}

struct Json {
  void* document;
  const QeJsonDocumentMethods* m;
  Json(Context* c, void* doc)
      : document(doc),
        m(static_cast<const QeJsonDocumentMethods*>(services(c)->types->getMethodTable(c, QE_JsonDocument))) {}
};

// A string member's bytes, or null when absent or of another kind.
const char* stringMember(Context* c, const Json& j, const QeJsonNode* object, const char* name) {
  QeJsonNode* node = j.m->findMember(c, j.document, object, name, static_cast<int32_t>(std::strlen(name)));
  if (!node || j.m->getType(c, j.document, node) != QE_JSON_STRING) return nullptr;
  const char* text = nullptr;
  int32_t length = 0;
  return j.m->getString(c, j.document, node, &text, &length) ? text : nullptr;
}

enum class Read { kBuilt, kSkipped, kFailed };

// The pieces named by "segments": kSkipped for an area of the wrong shape, kFailed on an engine failure.
Read readPieces(Context* c, void* ink, const Json& j, const QeJsonNode* segments, Pieces& pieces, uint64_t& points) {
  const int32_t n = j.m->getCount(c, j.document, segments);
  for (int32_t k = 0; k < n; ++k) {
    const QeJsonNode* element = j.m->getElement(c, j.document, segments, k);
    if (!element || j.m->getType(c, j.document, element) != QE_JSON_OBJECT) return Read::kSkipped;
    const QeJsonNode* tagNode = j.m->findMember(c, j.document, element, "tag", 3);
    const QeJsonNode* reversedNode = j.m->findMember(c, j.document, element, "reversed", 8);
    int64_t tag = -1;
    int32_t reversed = 0;
    if (!tagNode || !reversedNode || j.m->getType(c, j.document, tagNode) != QE_JSON_NUMBER ||
        j.m->getType(c, j.document, reversedNode) != QE_JSON_BOOLEAN ||
        !j.m->getInteger(c, j.document, tagNode, &tag) || tag < 0 ||
        !j.m->getBoolean(c, j.document, reversedNode, &reversed)) {
      clearError(c);
      return Read::kSkipped;
    }
    void* segment = methodWord<GetTagSegment>(ink, 33)(c, ink, tag);
    const InkSegment* intervals = nullptr;
    const uint32_t intervalCount = intervalsOf(c, segment, &intervals);
    if (!intervalCount) {
      clearError(c);
      return Read::kSkipped;
    }
    if (!growArray(c, pieces.data, pieces.capacity, pieces.count + 1)) return Read::kFailed;
    Piece& piece = pieces.data[pieces.count++];
    piece = Piece{HeldItems{}, static_cast<uint8_t>(reversed ? 1 : 0)};
    if (!methodWord<ItemsForIntervals>(ink, 54)(c, ink, intervals, intervalCount, &piece.strokes)) return Read::kFailed;
    if (!piece.strokes.count) return Read::kSkipped;
    for (uint32_t s = 0; s < piece.strokes.count; ++s) {
      const QeInkStrokeMethods* table = strokeTable(c, piece.strokes.items[s]);
      if (!table) return Read::kFailed;
      points += table->getSampleCount(c, piece.strokes.items[s]);
    }
    // The point block must be one allocation: an area past it cannot be drawn and is left out.
    if (points > 0xFFFFFFFFull / sizeof(QeInkPoint)) return Read::kSkipped;
  }
  return Read::kBuilt;
}

bool anySettled(const uint32_t* settled) {
  for (int k = 0; k < QE_STYLE_PROPERTY_COUNT; ++k)
    if (settled[k]) return true;
  return false;
}

// The area's style: its override declarations and classes on the manager's default, else the style of the
// ink where the area begins.
bool areaStyle(Context* c, void* ink, void* manager, const InkSegment& first, const char* classes,
               const char* overrideStyle, QeInkStyle* out) {
  if (!manager) return true;
  const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
  if (!styles->defaultStyle(c, manager, out)) return false;
  uint32_t settled[QE_STYLE_PROPERTY_COUNT] = {};
  if (overrideStyle && !styles->applyInlineStyle(c, manager, overrideStyle, nullptr, out, settled) && errorCode(c))
    return false;
  if (classes && !styles->applyClassSelectors(c, manager, 0, classes, out, settled) && errorCode(c)) return false;
  clearError(c);
  if (anySettled(settled)) return true;
  HeldItems items{};
  if (!methodWord<ItemsForIntervals>(ink, 54)(c, ink, &first, 1, &items)) return false;
  const int32_t type = items.count ? services(c)->objects->getType(c, items.items[0]) : QE_InkItem;
  dropItems(c, items);
  uint64_t position = 0;
  std::memcpy(&position, &first.from, sizeof position);
  return styles->resolveStyleAt(c, manager, type, position, out) != 0;
}

// Copies the pieces' points in walking order into the entry.
bool copyPoints(Context* c, const Pieces& pieces, DecorationEntry* entry) {
  entry->points = static_cast<QeInkPoint*>(allocate(c, entry->pointCount * static_cast<uint32_t>(sizeof(QeInkPoint))));
  if (!entry->points && entry->pointCount) return false;
  uint32_t at = 0;
  for (uint32_t p = 0; p < pieces.count; ++p) {
    const Piece& piece = pieces.data[p];
    for (uint32_t s = 0; s < piece.strokes.count; ++s) {
      void* stroke = piece.strokes.items[piece.reversed ? piece.strokes.count - 1 - s : s];
      const QeInkStrokeMethods* table = strokeTable(c, stroke);
      const uint32_t n = table->getSampleCount(c, stroke);
      if (n && !table->getPoints(c, stroke, 0, n, entry->points + at)) return false;
      if (piece.reversed)
        for (uint32_t a = at, b = at + n; a + 1 < b; ++a, --b) {
          const QeInkPoint t = entry->points[a];
          entry->points[a] = entry->points[b - 1];
          entry->points[b - 1] = t;
        }
      at += n;
    }
  }
  return true;
}

Read buildArea(Context* c, const FillAreaBuild& b, void* area, void* data) {
  const InkSegment* intervals = nullptr;
  if (!intervalsOf(c, area, &intervals) || !data || !isA(c, data, QE_Json)) return Read::kSkipped;
  void* document = nullptr;
  QeJsonNode* root = nullptr;
  // A value parsed on its own answers no document: its node is read with none.
  if (!services(c)->json->unwrap(c, data, &document, &root) || !root) {
    clearError(c);
    return Read::kSkipped;
  }
  const Json j(c, document);
  if (j.m->getType(c, document, root) != QE_JSON_OBJECT) return Read::kSkipped;
  const char* classes = stringMember(c, j, root, "style");
  const char* overrideStyle = stringMember(c, j, root, "overrideStyle");
  const QeJsonNode* segments = j.m->findMember(c, document, root, "segments", 8);
  if (!segments || j.m->getType(c, document, segments) != QE_JSON_ARRAY) return Read::kSkipped;
  Pieces pieces{};
  uint64_t points = 0;
  Read result = readPieces(c, b.ink, j, segments, pieces, points);
  if (result == Read::kBuilt) {
    if (!growArray(c, *b.entries, *b.capacity, *b.count + 1)) {
      result = Read::kFailed;
    } else {
      DecorationEntry* entry = &(*b.entries)[(*b.count)++];
      std::memset(entry, 0, sizeof *entry);
      entry->type = QE_DECORATION_FILL_AREA;
      entry->pointCount = static_cast<uint32_t>(points);
      entry->selection = hold(c, area);
      const bool ok = entry->selection &&
                      areaStyle(c, b.ink, b.manager, intervals[0], classes, overrideStyle, &entry->style) &&
                      copyPoints(c, pieces, entry);
      if (!ok) {
        // A failed build keeps its entry, without points.
        release(c, entry->points);
        entry->points = nullptr;
        entry->pointCount = 0;
        result = Read::kFailed;
      }
      if (!computeEntryExtents(c, entry)) result = Read::kFailed;
    }
  }
  freePieces(c, pieces);
  return result;
}

}  // namespace


bool buildFillAreas(Context* c, const FillAreaBuild& b) {
  const InkTagQuery query = {-1, "DECORATION_FILL_AREA", nullptr, 0, 0xFFFFFFFFu};
  void* iterator = hold(c, methodWord<TagLookup>(b.ink, 32)(c, b.ink, &query));
  if (!iterator) return false;
  bool ok = true;
  for (;;) {
    const int32_t atEnd = methodWord<IsAtEnd>(iterator, 3)(c, iterator);
    if (atEnd != 0) {
      ok = atEnd == 1;
      break;
    }
    void* area = hold(c, methodWord<TagPart>(iterator, 10)(c, iterator));
    void* data = hold(c, methodWord<TagPart>(iterator, 11)(c, iterator));
    clearError(c);
    const Read read = buildArea(c, b, area, data);
    drop(c, data);
    drop(c, area);
    if (read == Read::kFailed || !methodWord<Next>(iterator, 4)(c, iterator)) {
      ok = false;
      break;
    }
  }
  drop(c, iterator);
  return ok;
}

}  // namespace doc::layout
