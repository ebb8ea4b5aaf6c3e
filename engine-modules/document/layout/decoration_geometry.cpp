// The decoration geometry of a page: computes lazily the outlines drawn over the page's ink as
// decorations, keeps them with their extents until the ink's decoration tags or the styles change, and
// grows redraw regions so that a decoration is always redrawn whole.
#include <cmath>
#include <cstring>

#include "layout/decoration_text.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::layout {

namespace {

constexpr float kMax = 3.4028235e38f;
constexpr QeExtent kEmpty = {kMax, kMax, -kMax, -kMax};
// Past this many pairs the damaged list folds into one pair, so that a page nobody redraws cannot grow it
// without bound.
constexpr uint32_t kMaxDamagedPairs = 1024;

constexpr const char* kFillSegmentName = "DECORATION_FILL_SEGMENT";
constexpr const char* kFillAreaName = "DECORATION_FILL_AREA";

struct Geometry {
  QeObjectHeader header;
  void* page;     // not held: the page holds the geometry
  void* ink;      // while it notifies this geometry (not held)
  void* manager;  // the page's style manager (not held)
  uint8_t dirty;
  uint8_t busy;
  DecorationEntry* entries;
  uint32_t count;
  uint32_t capacity;
  int64_t stamp;
  QeExtent* damaged;
  uint32_t damagedCount;
  uint32_t damagedCapacity;
  int32_t referenceField;  // reference-size cache of the text decorations
  float referenceSize;
};
Geometry* self(void* object) { return static_cast<Geometry*>(object); }

const QeStyleManagerMethods* styles(void* manager) {
  return static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
}

// The ink's method words this file calls.
using InkAddListener = int32_t (*)(Context*, void*, void*, int32_t, uint8_t);
using InkRemoveListener = int32_t (*)(Context*, void*, void*);

// A stamp greater than the last one, also for two renewals in one microsecond.
void renewStamp(Context* c, Geometry* g) {
  const int64_t now = services(c)->clock->currentTime(c);
  g->stamp = now > g->stamp ? now : g->stamp + 1;
}

void unite(QeExtent* into, const QeExtent& box) {
  if (box.xmin < into->xmin) into->xmin = box.xmin;
  if (box.ymin < into->ymin) into->ymin = box.ymin;
  if (box.xmax > into->xmax) into->xmax = box.xmax;
  if (box.ymax > into->ymax) into->ymax = box.ymax;
}
// Edges that meet count as touching.
bool touches(const QeExtent& a, const QeExtent& r) {
  return a.xmax >= r.xmin && a.xmin <= r.xmax && a.ymax >= r.ymin && a.ymin <= r.ymax;
}

void clearEntries(Context* c, DecorationEntry* entries, uint32_t& count) {
  for (uint32_t k = 0; k < count; ++k) {
    release(c, entries[k].points);
    drop(c, entries[k].selection);
  }
  count = 0;
}

// Appends the pairs of the replaced entries; past the cap the list folds into one pair.
bool noteDamaged(Context* c, Geometry* g, const DecorationEntry* old, uint32_t count) {
  if (!count) return true;
  const uint64_t needed = static_cast<uint64_t>(g->damagedCount) + 2ull * count;
  if (needed > 2ull * kMaxDamagedPairs) {
    QeExtent selections = kEmpty, outlines = kEmpty;
    for (uint32_t k = 0; k + 1 < g->damagedCount; k += 2) {
      unite(&selections, g->damaged[k]);
      unite(&outlines, g->damaged[k + 1]);
    }
    for (uint32_t k = 0; k < count; ++k) {
      unite(&selections, old[k].selectionExtent);
      unite(&outlines, old[k].outlineExtent);
    }
    if (!growArray(c, g->damaged, g->damagedCapacity, 2)) return false;
    g->damaged[0] = selections;
    g->damaged[1] = outlines;
    g->damagedCount = 2;
    return true;
  }
  if (!growArray(c, g->damaged, g->damagedCapacity, static_cast<uint32_t>(needed))) return false;
  for (uint32_t k = 0; k < count; ++k) {
    g->damaged[g->damagedCount++] = old[k].selectionExtent;
    g->damaged[g->damagedCount++] = old[k].outlineExtent;
  }
  return true;
}

// Coordinates agree within the larger of the tolerance and the float's own precision.
bool agrees(float a, float b, float tolerance) {
  const float scale = std::fmax(std::fabs(a), std::fabs(b)) * 2.3841858e-7f;
  return std::fabs(a - b) <= std::fmax(tolerance, scale);
}
bool sameDecoration(const DecorationEntry& old, const DecorationEntry& now) {
  if (!old.pointCount || old.pointCount != now.pointCount || old.type != now.type ||
      old.style.textDecorationColor != now.style.textDecorationColor ||
      !(old.style.textDecorationWidth == now.style.textDecorationWidth))
    return false;
  const float tolerance = 0.01f * (old.selectionExtent.ymax - old.selectionExtent.ymin);
  const QeInkPoint& a0 = old.points[0];
  const QeInkPoint& b0 = now.points[0];
  const QeInkPoint& a1 = old.points[old.pointCount - 1];
  const QeInkPoint& b1 = now.points[now.pointCount - 1];
  return agrees(a0.x, b0.x, tolerance) && agrees(a0.y, b0.y, tolerance) && agrees(a1.x, b1.x, tolerance) &&
         agrees(a1.y, b1.y, tolerance);
}

// Compares the new entries with the old ones: what found no partner counts as changed.
bool compareEntries(Context* c, Geometry* g, const DecorationEntry* old, uint32_t oldCount, QeExtent* changed) {
  auto* oldLeft = static_cast<uint8_t*>(allocate(c, oldCount + 1));
  auto* newLeft = static_cast<uint8_t*>(allocate(c, g->count + 1));
  if (!oldLeft || !newLeft) {
    release(c, oldLeft);
    release(c, newLeft);
    return false;
  }
  std::memset(oldLeft, 1, oldCount);
  std::memset(newLeft, 1, g->count);
  for (uint32_t n = 0; n < g->count; ++n)
    for (uint32_t o = 0; o < oldCount; ++o)
      if (oldLeft[o] && sameDecoration(old[o], g->entries[n])) {
        oldLeft[o] = newLeft[n] = 0;
        break;
      }
  bool any = false;
  for (uint32_t o = 0; o < oldCount; ++o)
    if (oldLeft[o]) {
      any = true;
      if (changed) unite(changed, old[o].selectionExtent);
    }
  for (uint32_t n = 0; n < g->count; ++n)
    if (newLeft[n]) {
      any = true;
      if (changed) unite(changed, g->entries[n].selectionExtent);
    }
  release(c, oldLeft);
  release(c, newLeft);
  if (any) renewStamp(c, g);
  return true;
}

int32_t update(Context* c, void* object, QeExtent* changed) {
  Geometry* g = self(object);
  if (!g->dirty || g->busy) return 1;
  g->busy = 1;
  DecorationEntry* old = g->entries;
  uint32_t oldCount = g->count;
  bool ok = noteDamaged(c, g, old, oldCount);
  g->referenceField = 0;
  g->entries = nullptr;
  g->count = g->capacity = 0;
  if (ok) {
    ReferenceSizeCache cache = {0, 0.0f};
    ok = buildTextDecorations(c, g->ink, g->manager, EntryArray{&g->entries, &g->count, &g->capacity}, &cache);
    FillAreaBuild build = {g->ink, g->manager, &g->entries, &g->count, &g->capacity};
    ok = ok && (g->ink == nullptr || buildFillAreas(c, build));
  }
  if (ok) ok = compareEntries(c, g, old, oldCount, changed);
  clearEntries(c, old, oldCount);
  release(c, old);
  g->busy = 0;
  g->dirty = 0;
  return ok ? 1 : 0;
}

// Brings the entries up to date and checks an index; false when the update fails or the index is outside.
bool current(Context* c, Geometry* g, int32_t index) {
  if (!update(c, g, nullptr)) return false;
  if (index < 0 || static_cast<uint32_t>(index) >= g->count) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return false;
  }
  return true;
}

int32_t getCount(Context* c, void* object) {
  return update(c, object, nullptr) ? static_cast<int32_t>(self(object)->count) : 0;
}
int32_t getType(Context* c, void* object, int32_t index) {
  return current(c, self(object), index) ? self(object)->entries[index].type : -1;
}
int32_t getStyle(Context* c, void* object, int32_t index, QeInkStyle* out) {
  if (!current(c, self(object), index)) return 0;
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  *out = self(object)->entries[index].style;
  return 1;
}
uint32_t getPointCount(Context* c, void* object, int32_t index) {
  return current(c, self(object), index) ? self(object)->entries[index].pointCount : 0;
}
const QeInkPoint* getPoints(Context* c, void* object, int32_t index) {
  return current(c, self(object), index) ? self(object)->entries[index].points : nullptr;
}
void* getSelection(Context* c, void* object, int32_t index) {
  return current(c, self(object), index) ? self(object)->entries[index].selection : nullptr;
}
int32_t getExtent(Context* c, void* object, int32_t index, QeExtent* out) {
  if (!current(c, self(object), index)) return 0;
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const QeExtent& e = self(object)->entries[index].outlineExtent;
  *out = {std::fmin(e.xmin, kMax), std::fmin(e.ymin, kMax), std::fmax(e.xmax, -kMax), std::fmax(e.ymax, -kMax)};
  return 1;
}

// Grows `region` by every damaged pair and entry that touches it as it was on entry.
bool growRegion(Geometry* g, QeExtent* region) {
  const QeExtent r0 = *region;
  bool touched = false;
  auto pair = [&](const QeExtent& a, const QeExtent& b) {
    if (touches(a, r0) || touches(b, r0)) {
      unite(region, a);
      unite(region, b);
      touched = true;
    }
  };
  for (uint32_t k = 0; k + 1 < g->damagedCount; k += 2) pair(g->damaged[k], g->damaged[k + 1]);
  for (uint32_t k = 0; k < g->count; ++k) pair(g->entries[k].selectionExtent, g->entries[k].outlineExtent);
  return touched;
}

bool prepareRegion(Context* c, Geometry* g, const QeExtent* region) {
  if (!region) {
    report(c, QE_INVALID_USER_BUFFER);
    return false;
  }
  if (g->manager && !styles(g->manager)->refreshIfDirty(c, g->manager)) return false;
  return update(c, g, nullptr) != 0;
}
int32_t expandRegion(Context* c, void* object, QeExtent* region) {
  if (!prepareRegion(c, self(object), region)) return 0;
  growRegion(self(object), region);
  return 1;
}
int32_t expandRegions(Context* c, void* object, QeExtent* region, const QeDecorationRegions* others) {
  Geometry* g = self(object);
  if (!prepareRegion(c, g, region)) return 0;
  if (growRegion(g, region) && others && others->rectangles)
    for (uint32_t k = 0; k < others->count; ++k) {
      QeExtent& r = others->rectangles[k];
      if (r.xmax > r.xmin && r.ymax > r.ymin) growRegion(g, &r);
    }
  g->damagedCount = 0;
  return 1;
}

int32_t isDecorationTag(Context*, void*, int32_t category, const char* name) {
  return category == QE_TAG_DECORATION || sameText(name, kFillSegmentName) || sameText(name, kFillAreaName) ? 1 : 0;
}
void invalidate(Context*, void* object) { self(object)->dirty = 1; }
int64_t getStamp(Context*, void* object) { return self(object)->stamp; }
const QeExtent* getDamaged(Context*, void* object, uint32_t* count) {
  if (count) *count = self(object)->damagedCount;
  return self(object)->damaged;
}

int32_t attachInk(Context* c, void* object, void* ink) {
  if (!ink) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  // Not owned: the page keeps both the ink and the geometry.
  return methodWord<InkAddListener>(ink, 3)(c, ink, object, 130, 0) ? 1 : 0;
}

// ---- what the ink and the style manager tell

void inkAttached(Context*, void* object, void* ink) { self(object)->ink = ink; }
void inkDetached(Context*, void* object, void*) { self(object)->ink = nullptr; }
// A tag record starts with the tag's name.
void tagRecordEvent(Geometry* g, const void* record) {
  const char* name = record ? *static_cast<const char* const*>(record) : nullptr;
  if (sameText(name, kFillSegmentName) || sameText(name, kFillAreaName)) g->dirty = 1;
}
void postAddTag(Context*, void* object, void*, int32_t, int64_t, const void* record, uint8_t, uint8_t) {
  tagRecordEvent(self(object), record);
}
void postUpdateTag(Context*, void* object, void*, int32_t, int64_t, const void* record, void*, uint8_t, int32_t) {
  tagRecordEvent(self(object), record);
}
void postDeleteTag(Context*, void* object, void*, int32_t, int64_t, const char* name, void*, void*, int32_t) {
  if (sameText(name, kFillSegmentName) || sameText(name, kFillAreaName)) self(object)->dirty = 1;
}

// The ink's listener table: 34 slots, the tag events and the attach/detach pair filled.
struct InkChangeTable {
  void (*attached)(Context*, void*, void*);
  void (*detached)(Context*, void*, void*);
  const void* slots2to18[17];
  void (*postAddTag)(Context*, void*, void*, int32_t, int64_t, const void*, uint8_t, uint8_t);
  const void* slot20;
  void (*postUpdateTag)(Context*, void*, void*, int32_t, int64_t, const void*, void*, uint8_t, int32_t);
  const void* slot22;
  void (*postDeleteTag)(Context*, void*, void*, int32_t, int64_t, const char*, void*, void*, int32_t);
  const void* rest[10];
};
static_assert(sizeof(InkChangeTable) == 34 * sizeof(void*), "the ink calls 34 slots");
const InkChangeTable kInkListener = {inkAttached, inkDetached, {}, postAddTag, nullptr, postUpdateTag,
                                     nullptr,     postDeleteTag, {}};

struct DecorationSourceTable {
  void (*styleChanged)(Context*, void* listener, void* manager);
};
void stylesChanged(Context*, void* object, void*) { self(object)->dirty = 1; }
const DecorationSourceTable kDecorationSource = {stylesChanged};

// ---- construction

void destroy(Context* c, void* object) {
  Geometry* g = self(object);
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  if (g->ink) methodWord<InkRemoveListener>(g->ink, 4)(c, g->ink, object);
  g->ink = nullptr;
  g->referenceField = 0;
  clearEntries(c, g->entries, g->count);
  release(c, g->entries);
  release(c, g->damaged);
  g->entries = nullptr;
  g->damaged = nullptr;
  services(c)->memory->exchangeError(c, code);
  destroyBase(c, object, QE_IteratorBase);
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeDecorationGeometryParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  void* page = static_cast<const QeDecorationGeometryParameters*>(parameters)->page;
  if (!constructBase(c, object, QE_IteratorBase)) return 0;
  Geometry* g = self(object);
  std::memset(reinterpret_cast<char*>(g) + sizeof(QeObjectHeader), 0, sizeof(Geometry) - sizeof(QeObjectHeader));
  if (!page) {
    report(c, QE_INVALID_ARGUMENT);
    destroyBase(c, object, QE_IteratorBase);
    return 0;
  }
  g->dirty = 1;
  g->stamp = services(c)->clock->currentTime(c);
  g->page = page;
  g->manager = page::methodsOf(page)->getStyleManager(c, page);
  // The manager tells its decoration source when its styles change, and holds it meanwhile.
  if (g->manager && !styles(g->manager)->setStyleListener(c, g->manager, object)) {
    destroyBase(c, object, QE_IteratorBase);
    return 0;
  }
  return 1;
}

const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_IDecorationSource: return &kDecorationSource;
    case QE_ZOreChangeListener: return &kInkListener;
    default: return nullptr;
  }
}
int32_t getProperty(Context*, void*, int32_t, const QePropertyDescriptor**, void**) { return 0; }
uint32_t instanceSize() { return sizeof(Geometry); }

}  // namespace

const QeDecorationGeometryMethods kDecorationGeometryMethods = {
    {destroy, &kDescriptors[kDecorationGeometryIndex]},
    attachInk, invalidate, update, getCount, getType, getStyle, getPointCount, getPoints, getSelection, getExtent,
    expandRegion, expandRegions, isDecorationTag, invalidate, getStamp, getDamaged,
};
const QeConstructorTable kDecorationGeometryConstructors = {nullptr, nullptr, construct, nullptr};

void* newDecorationGeometry(Context* c, void* page) {
  const QeDecorationGeometryParameters block = {page};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_DecorationGeometry, &block, sizeof block));
}

void releaseDecorationGeometry(Context* c, void* geometry, void* styleManager) {
  if (!geometry) return;
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  if (styleManager) styles(styleManager)->setStyleListener(c, styleManager, nullptr);
  drop(c, geometry);
  services(c)->memory->exchangeError(c, code);
}

}  // namespace doc::layout

namespace doc {
const QeClassRecord kDecorationGeometryClass = {layout::instanceSize, &layout::kDecorationGeometryMethods,
                                                &layout::kDecorationGeometryConstructors, layout::getInterface,
                                                layout::getProperty, nullptr};
}  // namespace doc
