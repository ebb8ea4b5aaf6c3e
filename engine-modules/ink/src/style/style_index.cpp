// The style index: the selectors that apply to the ink's tags and item types, rebuilt when the manager is dirty,
// and resolution at a place of the ink.
#include <initializer_list>

#include "qe/json.h"
#include "range_index.h"
#include "style.h"

namespace ink::style {

namespace {

const RangeIndexOps& tags() { return kRangeIndexOps; }

bool addEntry(Context* context, Manager* m, int64_t key, uint32_t aux, Selector* selector) {
  if (!growArray(context, m->index.entries, m->index.capacity, m->index.count + 1)) return false;
  m->index.entries[m->index.count++] = {key, aux, selector};
  return true;
}

TagNode* findTagNode(TagNode* node, int64_t id) {
  while (node && node->tagId != id) node = id < node->tagId ? node->left : node->right;
  return node;
}

// The entry of a ".STYLE" tag: its inline declarations parsed once for the manager's life.
bool addInlineEntry(Context* context, Manager* m, int64_t tagId) {
  if (TagNode* node = findTagNode(m->inlineTags, tagId)) return addEntry(context, m, tagId, 0, node->selector);
  Selector* selector = newClassSelector(context, m, ".STYLE", kPriorityCustom);
  if (!selector || !hold(context, selector)) {
    if (selector) services(context)->types->discardObject(context, selector);
    return false;
  }
  const char* text = tagDataText(context, Ink_getTagDataImpl(context, m->ink, tagId));
  auto* node = static_cast<TagNode*>(allocate(context, sizeof(TagNode)));
  if (!node || !parseDeclarations(context, m, text ? text : "", text ? -1 : 0, selector->declarations)) {
    release(context, node);
    drop(context, selector);
    return false;
  }
  *node = {nullptr, nullptr, 0, tagId, selector};
  bool grown = false;
  m->inlineTags = avlInsert(m->inlineTags, node, &grown, [](const TagNode* a, const TagNode* b) {
    return a->tagId < b->tagId;
  });
  return addEntry(context, m, tagId, 0, selector);
}

bool queryIds(Context* context, Manager* m, const char* name, uint32_t category, IdSet* out) {
  const TagQuery query{-1, name, nullptr, 0, category};
  return tags().queryTags(context, m->ink->rangeIndex, &query, out) != 0;
}

// Entries of tag selectors and type selectors (both rebuild paths end with them).
bool addSelectorEntries(Context* context, Manager* m) {
  for (uint32_t k = 0; k < m->selectorCount; ++k) {
    Selector* s = m->selectors[k];
    if (s->kind == kTagSelector) {
      if (m->ink && Ink_hasTag(context, m->ink, tagOf(s)) && !addEntry(context, m, tagOf(s), 0, s)) return false;
    } else if (s->kind == kTypeSelector) {
      const int32_t type = typeOfSelector(s);
      if (type == kTypeInk) {
        if (!addEntry(context, m, s->priority - 8, kTypeInk, s)) return false;
      } else if (isItemKind(type)) {
        if (!addEntry(context, m, s->priority - 4, static_cast<uint32_t>(type), s)) return false;
      }
    }
  }
  return true;
}

bool passByCategory(Context* context, Manager* m, uint32_t category) {
  if (!m->styleAtom && !(m->styleAtom = intern(context, m, ".STYLE", -1))) return false;
  IdSet ids{};
  if (!queryIds(context, m, nullptr, category, &ids)) {
    freeIdSet(context, &ids);
    return false;
  }
  bool ok = true;
  for (uint32_t i = 0; ok && i < ids.count; ++i) {
    const int64_t id = ids.ids[i];
    const char* name = Ink_getTagNameImpl(context, m->ink, id);
    if (!name) continue;
    if (std::strcmp(name, ".STYLE") == 0 && !m->ignoreOverride) {
      ok = addInlineEntry(context, m, id);
      continue;
    }
    const char* atom = lookUpAtom(context, m, name, -1);
    bool matched = false;
    for (uint32_t k = 0; ok && k < m->selectorCount; ++k) {
      Selector* s = m->selectors[k];
      if (!atom || s->classAtom != atom) continue;
      if (s->kind == kClassSelector) {
        ok = addEntry(context, m, id, 0, s);
        matched = true;
      } else if (s->kind == kTypeClassSelector) {
        ok = addEntry(context, m, id, static_cast<uint32_t>(typeOfSelector(s)), s);
        matched = true;
      }
    }
    if (ok && !matched) {
      Selector* made = newClassSelector(context, m, name, QE_STYLE_SHEET_DOCUMENT);
      void* list[1] = {made};
      ok = made && insertSelectors(context, m, QE_STYLE_SHEET_DOCUMENT, list, 1) && addEntry(context, m, id, 0, made);
      if (made && !ok && services(context)->holds->getHoldCount(context, made) == 0)
        services(context)->types->discardObject(context, made);
    }
  }
  freeIdSet(context, &ids);
  return ok;
}

bool inkHoldsAnyCategoryTags(Context* context, Manager* m) {
  IdSet ids{};
  bool any = false;
  if (queryIds(context, m, nullptr, kCategoryAny, &ids))
    for (uint32_t i = 0; i < ids.count && !any; ++i)
      any = Ink_getTagCategoryImpl(context, m->ink, ids.ids[i]) == -1;
  freeIdSet(context, &ids);
  return any;
}

bool rebuildByNames(Context* context, Manager* m) {
  IdSet ids{};
  bool ok = queryIds(context, m, ".STYLE", kCategoryStyle, &ids);
  for (uint32_t i = 0; ok && i < ids.count; ++i) ok = addInlineEntry(context, m, ids.ids[i]);
  for (uint32_t k = 0; ok && k < m->selectorCount; ++k) {
    Selector* s = m->selectors[k];
    if (s->kind != kClassSelector && s->kind != kTypeClassSelector) continue;
    if (!queryIds(context, m, s->classAtom, kCategoryAny, &ids)) ok = false;
    const uint32_t aux = s->kind == kTypeClassSelector ? static_cast<uint32_t>(typeOfSelector(s)) : 0;
    for (uint32_t i = 0; ok && i < ids.count; ++i) ok = addEntry(context, m, ids.ids[i], aux, s);
  }
  freeIdSet(context, &ids);
  return ok && addSelectorEntries(context, m);
}

bool entryBefore(const QeStyleIndexEntry& a, const QeStyleIndexEntry& b) {
  if (a.key != b.key) return a.key > b.key;
  return rankOf(static_cast<const Selector*>(a.selector)) > rankOf(static_cast<const Selector*>(b.selector));
}

void sortIndex(QeStyleIndex& index) {
  // insertion sort keeps entries of equal key and rank in the order they were added
  for (uint32_t i = 1; i < index.count; ++i) {
    const QeStyleIndexEntry e = index.entries[i];
    uint32_t j = i;
    while (j > 0 && entryBefore(e, index.entries[j - 1])) {
      index.entries[j] = index.entries[j - 1];
      --j;
    }
    index.entries[j] = e;
  }
}

struct DecorationSourceImpl {
  void (*styleChanged)(Context*, void* listener, void* manager);
};

// The style listener: a module object with its own table, or a client's user object with a registered one. The
// engine's error is the same after the call as before it.
void tellStyleListener(Context* context, Manager* m) {
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const void* impl = implementation(context, m->styleListener, QE_IDecorationSource);
  if (impl && impl != QE_INTERFACE_API_TABLE) {
    static_cast<const DecorationSourceImpl*>(impl)->styleChanged(context, m->styleListener, m);
  } else if (isA(context, m->styleListener, QE_UserObject)) {
    const QeClientServices* clients = qeClientServices(context);
    QeClientBinding binding{};
    const auto* table = clients->getClientBinding(context, m->styleListener, &binding)
                            ? static_cast<const QeIDecorationSourceClient*>(
                                  clients->getClientInterface(context, m->styleListener, QE_IDecorationSource))
                            : nullptr;
    if (table && table->styleChanged) {
      _qeReference* manager = services(context)->references->newReference(context, m, 0);
      if (manager) {
        table->styleChanged(binding.userParam, binding.userObject, manager);
        services(context)->references->releaseReference(context, manager, 0);
      }
    }
  }
  services(context)->memory->exchangeError(context, saved);
}

}  // namespace

int32_t refreshIfDirty(Context* context, Manager* m) {
  if (!m->dirty) return 1;
  m->index.count = 0;
  bool ok = true;
  if (m->ink) {
    if (!inkHoldsAnyCategoryTags(context, m)) {
      ok = passByCategory(context, m, kCategoryStyle);
      if (ok && m->extraCategory != -1) ok = passByCategory(context, m, static_cast<uint32_t>(m->extraCategory));
      ok = ok && addSelectorEntries(context, m);
    } else {
      ok = rebuildByNames(context, m);
    }
  } else {
    ok = addSelectorEntries(context, m);
  }
  if (ok && m->index.count >= 2) sortIndex(m->index);
  m->index.wordCount = m->index.count / 32 + 1;
  // A failed rebuild keeps the manager dirty: later queries must not answer from a partial index.
  if (!ok) return 0;
  m->dirty = 0;
  if (m->styleListener) tellStyleListener(context, m);
  return 1;
}

int32_t itemTypeAt(Context* context, Ink* ink, uint32_t rawIndex) {
  if (!ink || rawIndex >= ink->rawStrokeCount) return 0;
  const RawStroke& raw = ink->rawStrokes[rawIndex];
  void* item = raw.firstItem < ink->itemCount ? ink->items[raw.firstItem].item : raw.stroke;
  if (!item) return 0;
  for (int32_t type : {kTypeGlyph, kTypeArc, kTypeLine, kTypePoint})
    if (isA(context, item, type)) return type;
  return kTypeStroke;
}

bool tagIntervals(Context* context, Ink* ink, int64_t tagId, const InkSegment** segments, uint32_t* count) {
  *segments = nullptr;
  *count = 0;
  TagRecord* record = ink ? tags().findTag(context, ink->rangeIndex, tagId) : nullptr;
  if (!record || !record->name) return false;
  intervalsOf(context, record->segment, segments, count);
  return true;
}

bool entryApplies(Context* context, Manager* m, const QeStyleIndexEntry& entry, int32_t itemType, Bound position) {
  if (entry.key < 0) return entry.aux == kTypeInk || static_cast<int32_t>(entry.aux) == itemType;
  if (isItemKind(static_cast<int32_t>(entry.aux)) && static_cast<int32_t>(entry.aux) != itemType) return false;
  const InkSegment* segments;
  uint32_t count;
  if (!tagIntervals(context, m->ink, entry.key, &segments, &count)) return false;
  return intersectsInterval(segments, count, withKind(position, QE_INK_START_INCLUSIVE),
                            withKind(position, QE_INK_END_INCLUSIVE)) != 0;
}

int32_t resolveStyleAt(Context* context, Manager* m, int32_t itemType, uint64_t position, QeInkStyle* out) {
  if (!refreshIfDirty(context, m)) return 0;
  uint32_t local[32];
  uint32_t* set = m->index.wordCount <= 32 ? local
                                           : static_cast<uint32_t*>(allocate(context, 4 * m->index.wordCount));
  if (!set) return 0;
  std::memset(set, 0, 4 * m->index.wordCount);
  for (uint32_t k = 0; k < m->index.count; ++k)
    if (entryApplies(context, m, m->index.entries[k], itemType, position)) set[k / 32] |= 1u << (k % 32);
  const int32_t result = resolveSelectorSet(context, m, set, 0, out, nullptr);
  if (set != local) release(context, set);
  return result;
}

// Tag data of inline styles is a JSON string value.
const char* tagDataText(Context* context, void* data) {
  if (!data) return nullptr;
  void* document = nullptr;
  QeJsonNode* node = nullptr;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const char* text = nullptr;
  int32_t length = 0;
  if (services(context)->json->unwrap(context, data, &document, &node) &&
      !methodsOf<QeJsonDocumentMethods>(document)->getString(context, document, node, &text, &length))
    text = nullptr;
  services(context)->memory->exchangeError(context, saved);
  return text;
}

void* newTextData(Context* context, Manager*, const char* text, uint32_t length) {
  void* document = services(context)->json->createDocument(context);
  if (!document) return nullptr;
  QeJsonNode* node = methodsOf<QeJsonDocumentMethods>(document)->createString(context, document, text,
                                                                                static_cast<int32_t>(length));
  void* value = node ? services(context)->json->wrapNode(context, document, node) : nullptr;
  if (node) methodsOf<QeJsonDocumentMethods>(document)->releaseNode(context, document, node);
  drop(context, document);
  return value;
}

}  // namespace ink::style
