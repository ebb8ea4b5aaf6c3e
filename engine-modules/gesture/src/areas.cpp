// The sampler's active areas (named rectangles of the page) and the marks it keeps per tagged shape,
// primitive and music item of its ink, all under the areas lock.
#include <charconv>

#include "names.h"
#include "qe/document.h"
#include "qe/dom.h"
#include "qe/text.h"
#include "qe/ink.h"
#include "sampler.h"
#include "tables.h"

namespace gesture {
namespace {

constexpr uint32_t kFirstBuckets = 16;

// xxHash, 32 bits, seed 0.
uint32_t xxh32(const unsigned char* p, size_t length) {
  constexpr uint32_t P1 = 2654435761u, P2 = 2246822519u, P3 = 3266489917u, P4 = 668265263u, P5 = 374761393u;
  auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
  auto read32 = [](const unsigned char* q) {
    return uint32_t{q[0]} | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16 | uint32_t{q[3]} << 24;
  };
  const unsigned char* end = p + length;
  uint32_t h;
  if (length >= 16) {
    uint32_t v1 = P1 + P2, v2 = P2, v3 = 0, v4 = 0u - P1;
    const unsigned char* limit = end - 16;
    do {
      v1 = rotl(v1 + read32(p) * P2, 13) * P1;
      v2 = rotl(v2 + read32(p + 4) * P2, 13) * P1;
      v3 = rotl(v3 + read32(p + 8) * P2, 13) * P1;
      v4 = rotl(v4 + read32(p + 12) * P2, 13) * P1;
      p += 16;
    } while (p <= limit);
    h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
  } else {
    h = P5;
  }
  h += static_cast<uint32_t>(length);
  for (; p + 4 <= end; p += 4) h = rotl(h + read32(p) * P3, 17) * P4;
  for (; p < end; ++p) h = rotl(h + *p * P5, 11) * P1;
  h ^= h >> 15;
  h *= P2;
  h ^= h >> 13;
  h *= P3;
  h ^= h >> 16;
  return h;
}

uint32_t hashOf(const AreaNode& n) { return xxh32(reinterpret_cast<const unsigned char*>(n.id), std::strlen(n.id)); }
uint32_t hashOf(const MarkNode& n) { return static_cast<uint32_t>(n.tagId); }

class Locked {
 public:
  Locked(Context* context, QeLock& lock) : locks_(services(context)->locks), lock_(lock) { locks_->acquireLock(&lock_); }
  ~Locked() { locks_->releaseLock(&lock_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  const QeLockServices* locks_;
  QeLock& lock_;
};

// Inserts a zero-filled node at the head of its chain, growing the buckets when the count passes the
// threshold (the old buckets stay when the larger array cannot be had). Null when no node can be made.
template <typename Node, typename Fill>
Node* insert(Context* context, HashMap<Node>& map, Fill fill) {
  if (!map.buckets) {
    map.buckets = static_cast<Node**>(services(context)->memory->allocate(context, sizeof(Node*) * kFirstBuckets, 1));
    if (!map.buckets) return nullptr;
    map.bucketCount = kFirstBuckets;
    map.threshold = kFirstBuckets * 3 / 4;
  }
  auto* node = static_cast<Node*>(services(context)->memory->allocate(context, sizeof(Node), 1));
  if (!node) return nullptr;
  if (!fill(*node)) {
    services(context)->memory->freeMemory(context, node);
    return nullptr;
  }
  if (map.count + 1 > map.threshold) {
    const uint32_t grown = map.bucketCount * 2;
    auto* buckets = static_cast<Node**>(services(context)->memory->allocate(context, sizeof(Node*) * grown, 1));
    if (buckets) {
      for (uint32_t b = 0; b < map.bucketCount; ++b)
        for (Node* n = map.buckets[b]; n;) {
          Node* next = n->next;
          Node*& head = buckets[hashOf(*n) & (grown - 1)];
          n->next = head;
          head = n;
          n = next;
        }
      services(context)->memory->freeMemory(context, map.buckets);
      map.buckets = buckets;
      map.bucketCount = grown;
      map.threshold = grown * 3 / 4;
    }
  }
  Node*& head = map.buckets[hashOf(*node) & (map.bucketCount - 1)];
  node->next = head;
  head = node;
  ++map.count;
  return node;
}

template <typename Node, typename Match>
Node** find(HashMap<Node>& map, uint32_t hash, Match match) {
  if (!map.buckets) return nullptr;
  for (Node** link = &map.buckets[hash & (map.bucketCount - 1)]; *link; link = &(*link)->next)
    if (match(**link)) return link;
  return nullptr;
}

template <typename Node, typename Release>
void clear(Context* context, HashMap<Node>& map, Release release) {
  for (uint32_t b = 0; map.buckets && b < map.bucketCount; ++b)
    for (Node* n = map.buckets[b]; n;) {
      Node* next = n->next;
      release(n);
      services(context)->memory->freeMemory(context, n);
      n = next;
    }
  if (map.buckets) services(context)->memory->freeMemory(context, map.buckets);
  map = {};
}

// ---- active areas

AreaNode** findArea(Context* context, Sampler* s, const char* id) {
  const uint32_t h = xxh32(reinterpret_cast<const unsigned char*>(id), std::strlen(id));
  return find(s->areas, h, [&](const AreaNode& n) { return sameText(context, n.id, id); });
}

// The "id" attribute of an element as text: numbers in decimal, locale-independent.
bool idText(Context* context, void* element, char (&buffer)[50], const char** text) {
  const QeDomServices* dom = services(context)->dom;
  const QeDomValue* value = dom ? dom->getAttribute(context, static_cast<const QeDomNode*>(element), "id") : nullptr;
  if (!value) return false;
  char* end = buffer + sizeof buffer - 1;
  std::to_chars_result r{buffer, std::errc()};
  switch (value->valueType) {
    case QE_DOM_VALUE_TEXT:
      *text = value->value.text;
      return *text != nullptr;
    case QE_DOM_VALUE_INT64:
      r = std::to_chars(buffer, end, value->value.int64Value);
      break;
    case QE_DOM_VALUE_INT32:
      r = std::to_chars(buffer, end, value->value.int32Value);
      break;
    case QE_DOM_VALUE_UINT32:
      r = std::to_chars(buffer, end, value->value.uint32Value);
      break;
    case QE_DOM_VALUE_UINT64:
      r = std::to_chars(buffer, end, value->value.uint64Value);
      break;
    case QE_DOM_VALUE_BOOL:
      std::strcpy(buffer, value->value.boolValue ? "true" : "false");
      *text = buffer;
      return true;
    case QE_DOM_VALUE_DOUBLE:
      r = std::to_chars(buffer, end, value->value.doubleValue, std::chars_format::general, 17);
      break;
    case QE_DOM_VALUE_FLOAT:
      r = std::to_chars(buffer, end, value->value.floatValue, std::chars_format::general, 9);
      break;
    default:
      return false;
  }
  if (r.ec != std::errc()) return false;
  *r.ptr = 0;
  *text = buffer;
  return true;
}

// The page tells the area's tree before its element.
void onActiveAreaUpdate(Context* context, void* listener, void* page, void* tree, void* element, int32_t kind) {
  Sampler* s = static_cast<Sampler*>(listener);
  if (!page || !element || !tree || !s->page || kind < 0 || kind > 2) return;
  Locked lock(context, s->areasLock);
  if (kind == 2) {
    char buffer[50];
    const char* id = nullptr;
    if (!idText(context, element, buffer, &id)) return;
    AreaNode** link = findArea(context, s, id);
    if (!link) return;
    AreaNode* node = *link;
    *link = node->next;
    services(context)->memory->freeMemory(context, node->id);
    services(context)->memory->freeMemory(context, node);
    --s->areas.count;
    return;
  }
  const auto* target = static_cast<const QeIGestureTargetImpl*>(
      services(context)->objects->queryInterface(context, s->page, QE_IGestureTarget));
  if (!target || target == QE_INTERFACE_API_TABLE || !target->getActiveArea) return;
  float rect[4] = {};
  char* id = target->getActiveArea(context, s->page, element, tree, rect);
  if (!id) return;
  if (AreaNode** link = findArea(context, s, id)) {
    std::memcpy((*link)->rect, rect, sizeof rect);
  } else {
    insert(context, s->areas, [&](AreaNode& n) {
      n.id = services(context)->text->duplicate(context, id, -1);
      std::memcpy(n.rect, rect, sizeof rect);
      return n.id != nullptr;
    });
  }
  services(context)->memory->freeMemory(context, id);
}

// Buckets first to last, each chain from its head; an edge point is inside.
char* hitActiveArea(Context* context, void* sampler, const float* point) {
  Sampler* s = static_cast<Sampler*>(sampler);
  Locked lock(context, s->areasLock);
  for (uint32_t b = 0; s->areas.buckets && b < s->areas.bucketCount; ++b)
    for (AreaNode* n = s->areas.buckets[b]; n; n = n->next)
      if (n->rect[0] <= point[0] && point[0] <= n->rect[2] && n->rect[1] <= point[1] && point[1] <= n->rect[3])
        return services(context)->text->duplicate(context, n->id, -1);
  return nullptr;
}

// ---- item marks

HashMap<MarkNode>* marksOf(Sampler* s, int32_t kind) {
  if (kind == QE_GESTURE_TARGET_SHAPE || kind == QE_GESTURE_TARGET_PRIMITIVE) return &s->shapeMarks;
  if (kind == QE_GESTURE_TARGET_MUSIC_ELEMENT) return &s->musicMarks;
  return nullptr;
}

MarkNode** findMark(HashMap<MarkNode>& map, int64_t id) {
  return find(map, static_cast<uint32_t>(id), [&](const MarkNode& n) { return n.tagId == id; });
}

int32_t setItemMark(Context* context, void* sampler, int64_t id, int32_t kind, const uint16_t* mark) {
  Sampler* s = static_cast<Sampler*>(sampler);
  Locked lock(context, s->areasLock);
  HashMap<MarkNode>* map = marksOf(s, kind);
  MarkNode** link = map ? findMark(*map, id) : nullptr;
  if (!link || !mark) return 0;
  (*link)->mark = *mark;
  return 1;
}

int32_t getItemMark(Context* context, void* sampler, int64_t id, int32_t kind, uint16_t* mark) {
  Sampler* s = static_cast<Sampler*>(sampler);
  Locked lock(context, s->areasLock);
  HashMap<MarkNode>* map = marksOf(s, kind);
  MarkNode** link = map ? findMark(*map, id) : nullptr;
  if (!link || !mark) return 0;
  *mark = (*link)->mark;
  return 1;
}

// The kind a tag's name stands for, -1 for other names or an unknown tag (asked of the ink's C API).
int32_t tagKind(Context* context, void* ink, int64_t tagId) {
  const auto* inks = static_cast<const QeZOrePrivApi*>(functionTable(context, QE_ZOrePriv));
  if (!inks || !inks->getTagName) return -1;
  _qeReference* reference = services(context)->references->newReference(context, ink, 0);
  if (!reference) return -1;
  char buffer[32] = {};
  _qeString name{buffer, sizeof buffer - 1};
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const int32_t found = inks->getTagName(context->engine, reference, tagId, nullptr, &name);
  services(context)->references->releaseReference(context, reference, 0);
  services(context)->memory->exchangeError(context, saved);
  if (!found || name.byteCount <= 0 || name.byteCount >= static_cast<int32_t>(sizeof buffer)) return -1;
  buffer[name.byteCount] = 0;
  return enumNames(context)->kindFromName(context, buffer);
}

MarkNode* track(Context* context, HashMap<MarkNode>& map, int64_t tagId) {
  MarkNode** link = findMark(map, tagId);
  return link ? *link : insert(context, map, [&](MarkNode& n) {
    n.tagId = tagId;
    return true;
  });
}

}  // namespace

// The ink's tagged shape, primitive and music items when the sampler starts listening to it, found
// through the ink's tag lookup.
void onInkAttachedMarks(Context* context, Sampler* s, void* ink) {
  const auto* inks = static_cast<const QeZOrePrivApi*>(functionTable(context, QE_ZOrePriv));
  const auto* iterators = static_cast<const QeZOreTagIteratorPrivApi*>(functionTable(context, QE_ZOreTagIteratorPriv));
  if (!inks || !inks->tagLookup || !iterators) return;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  _qeReference* inkReference = services(context)->references->newReference(context, ink, 0);
  for (int32_t kind = 0; inkReference && kind < QE_GESTURE_TARGET_KIND_COUNT; ++kind) {
    HashMap<MarkNode>* map = marksOf(s, kind);
    if (!map) continue;
    const char* name = enumNames(context)->kindName(context, kind);
    const QeInkTagQuery query{-1, nullptr, {name, static_cast<int32_t>(std::strlen(name))}, nullptr, 0};
    _qeReference* it = inks->tagLookup(context->engine, inkReference, &query);
    for (; it && !iterators->isAtEnd(context->engine, it); iterators->next(context->engine, it)) {
      const int64_t tagId = iterators->getId(context->engine, it);
      Locked lock(context, s->areasLock);
      if (MarkNode* node = track(context, *map, tagId)) node->mark &= 0xFF00;
    }
    if (it) services(context)->references->releaseReference(context, it, 0);
  }
  if (inkReference) services(context)->references->releaseReference(context, inkReference, 0);
  services(context)->memory->exchangeError(context, saved);
}

void onInkUpdateMarks(Context* context, Sampler* s, void* ink, const void* records, int32_t count) {
  // change: 0 added, 1 modified, 2 removed.
  const auto* changes = static_cast<const QeInkUpdateTagInfo*>(records);
  for (int32_t k = 0; changes && k < count; ++k) {
    const QeInkUpdateTagInfo& c = changes[k];
    if (c.change == 2) {
      Locked lock(context, s->areasLock);
      for (HashMap<MarkNode>* map : {&s->shapeMarks, &s->musicMarks}) {
        MarkNode** link = findMark(*map, c.tagId);
        if (!link) continue;
        MarkNode* node = *link;
        *link = node->next;
        services(context)->memory->freeMemory(context, node);
        --map->count;
        break;
      }
      continue;
    }
    const int32_t kind = tagKind(context, ink, c.tagId);
    Locked lock(context, s->areasLock);
    HashMap<MarkNode>* map = marksOf(s, kind);
    if (!map) continue;
    if (MarkNode* node = track(context, *map, c.tagId)) node->mark &= 0xFF00;  // the family answer is asked again
  }
}

void freeAreasAndMarks(Context* context, Sampler* s) {
  clear(context, s->areas, [&](AreaNode* n) { services(context)->memory->freeMemory(context, n->id); });
  clear(context, s->shapeMarks, [](MarkNode*) {});
  clear(context, s->musicMarks, [](MarkNode*) {});
}

const SamplerFunctions kSamplerFunctions = {hitActiveArea, setItemMark, getItemMark};
const PageUpdateListener kPageUpdateListener = {{}, onActiveAreaUpdate, {}};
static_assert(sizeof(PageUpdateListener) == sizeof(QePageUpdateListenerImpl), "the page reads the whole table");

}  // namespace gesture
