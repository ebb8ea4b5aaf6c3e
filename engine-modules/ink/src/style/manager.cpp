// The style manager (QE_StyleManager 3113): the sheets of one ink by priority, the style index over the ink's
// tags, and resolution by type, class list, inline style and ink position.
#include "range_index.h"
#include "style.h"
#include "tables.h"

namespace ink::style {

namespace {

Manager* self(void* o) { return static_cast<Manager*>(o); }
const QeOutputServices* output(Context* c) { return services(c)->output; }

// ---- inline-tag map and metric tree nodes are freed here; their AVL insertion lives where they are used

void freeTagNodes(Context* context, TagNode* node) {
  while (node) {
    freeTagNodes(context, node->left);
    TagNode* right = node->right;
    drop(context, node->selector);
    release(context, node);
    node = right;
  }
}

// ---- the ink's update listener (3132): tag changes that touch styling mark the manager dirty

bool indexHasKey(const QeStyleIndex& index, int64_t key) {
  uint32_t low = 0, high = index.count;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (index.entries[mid].key == key) return true;
    if (index.entries[mid].key > key)
      low = mid + 1;
    else
      high = mid;
  }
  return false;
}

// Whether a change of one tag touches what the style index is made of.
bool touchesStyling(Context* context, Manager* m, int64_t tagId, int32_t operation, int32_t category,
                    const char* name) {
  if (indexHasKey(m->index, tagId)) return true;
  if (operation == 2) return false;
  if (category == kCategoryStyle || (m->extraCategory != -1 && category == m->extraCategory)) return true;
  const char* atom = name ? lookUpAtom(context, m, name, -1) : nullptr;
  for (uint32_t s = 0; s < m->selectorCount; ++s) {
    const Selector* sel = m->selectors[s];
    if (sel->kind == kTagSelector ? tagOf(sel) == tagId : (atom && sel->kind != kTypeSelector && sel->classAtom == atom))
      return true;
  }
  return false;
}

void onInkUpdate(Context* context, void* listener, void* ink, const _qeExtent*, const void* changes, int32_t count) {
  Manager* m = self(listener);
  if (m->dirty || !changes || count <= 0) return;
  const auto* tagInfo = static_cast<const QeInkUpdateTagInfo*>(changes);
  bool dirty = false;
  for (int32_t k = 0; k < count && !dirty; ++k) {
    const int64_t id = tagInfo[k].tagId;
    dirty = touchesStyling(context, m, id, tagInfo[k].change, Ink_getTagCategoryImpl(context, static_cast<Ink*>(ink), id),
                           Ink_getTagNameImpl(context, static_cast<Ink*>(ink), id));
  }
  clearError(context);
  if (dirty) markDirty(m);
}

// The ink's own tag notices (its change-listener interface) are followed too, so that tags changed through the
// ink restyle it whether or not the ink batches update notices.
void afterTagChange(Context* context, Manager* m, Ink* ink, int64_t tagId, int32_t operation, int32_t category,
                    const char* name) {
  if (m->dirty) return;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  if (touchesStyling(context, m, tagId, operation, category, name)) markDirty(m);
  services(context)->memory->exchangeError(context, saved);
  (void)ink;
}
void postAddTag(Context* context, void* listener, void* ink, int32_t success, int64_t tagId, const void*, uint8_t,
                uint8_t) {
  if (!success) return;
  afterTagChange(context, self(listener), static_cast<Ink*>(ink), tagId, 0,
                 Ink_getTagCategoryImpl(context, static_cast<Ink*>(ink), tagId),
                 Ink_getTagNameImpl(context, static_cast<Ink*>(ink), tagId));
}
void postUpdateTag(Context* context, void* listener, void* ink, int32_t result, int64_t tagId, const void*, void*,
                   uint8_t, int32_t) {
  if (!result) return;
  afterTagChange(context, self(listener), static_cast<Ink*>(ink), tagId, 1,
                 Ink_getTagCategoryImpl(context, static_cast<Ink*>(ink), tagId),
                 Ink_getTagNameImpl(context, static_cast<Ink*>(ink), tagId));
}
void postDeleteTag(Context* context, void* listener, void* ink, int32_t result, int64_t tagId, const char* name,
                   void*, void*, int32_t category) {
  if (result) afterTagChange(context, self(listener), static_cast<Ink*>(ink), tagId, 3, category, name);
}
ChangeListenerTable tagFollower() {
  ChangeListenerTable table{};
  table.postAddTag = postAddTag;
  table.postUpdateTag = postUpdateTag;
  table.postDeleteTag = postDeleteTag;
  return table;
}
const ChangeListenerTable kTagFollower = tagFollower();

void ignoreNotice(Context*, void*, void*) {}
const UpdateListenerTable kUpdateListener = {ignoreNotice, ignoreNotice, onInkUpdate};

const void* getInterface(Context*, int32_t id) {
  if (id == QE_ZOreUpdateListener) return &kUpdateListener;
  if (id == QE_ZOreChangeListener) return &kTagFollower;
  if (id == QE_IStyleManager) return QE_INTERFACE_API_TABLE;
  return nullptr;
}

// ---- creation and destruction

void destroy(Context* context, void* object) {
  Manager* m = self(object);
  if (m->ink && m->listening) Ink_removeListenerImpl(context, m->ink, m);
  m->listening = 0;
  for (uint32_t k = 0; k < m->selectorCount; ++k) drop(context, m->selectors[k]);
  release(context, m->selectors);
  for (uint32_t k = 0; k < m->removedCount; ++k) drop(context, m->removed[k]);
  release(context, m->removed);
  freeTagNodes(context, m->inlineTags);
  release(context, m->index.entries);
  for (uint32_t b = 0; b < m->bucketCount; ++b) {
    for (InlineNode* node = m->buckets[b]; node;) {
      InlineNode* next = node->next;
      release(context, node->text);
      freeBlock(context, node->block);
      release(context, node);
      node = next;
    }
  }
  release(context, m->buckets);
  freeMetrics(context, m->metrics);
  drop(context, m->styleListener);
  drop(context, m->ink);
  drop(context, m->fileSystem);
  drop(context, m->messages);
  drop(context, m->ownAtoms);
  std::memset(reinterpret_cast<unsigned char*>(m) + sizeof(QeObjectHeader), 0, sizeof(Manager) - sizeof(QeObjectHeader));
  destroyBase(context, object, QE_UserObjectBase);
}

int32_t setInk(Context* context, void* manager, void* ink);

int32_t build(Context* context, void* object, void* ink, void* fileSystem) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  Manager* m = self(object);
  std::memset(reinterpret_cast<unsigned char*>(m) + sizeof(QeObjectHeader), 0, sizeof(Manager) - sizeof(QeObjectHeader));
  m->extraCategory = -1;
  if (fileSystem && !(m->fileSystem = hold(context, fileSystem))) {
    destroy(context, object);
    return 0;
  }
  const QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
  void* messages =
      services(context)->types->createObjectWithParams(context, QE_StringPrintFormatter, &block, sizeof block);
  if (!messages || !(m->messages = hold(context, messages))) {
    if (messages) services(context)->types->discardObject(context, messages);
    destroy(context, object);
    return 0;
  }
  if (ink && !setInk(context, m, ink)) {
    destroy(context, object);
    return 0;
  }
  return 1;
}

int32_t constructEmpty(Context* context, void* object) { return build(context, object, nullptr, nullptr); }

int32_t constructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeStyleManagerParameters)) || !parameters) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* b = static_cast<const QeStyleManagerParameters*>(parameters);
  if (b->ink && !isA(context, b->ink, QE_Ink)) {
    services(context)->memory->reportError(context, QE_INVALID_OBJECT, "ink is not a qeInk");
    return 0;
  }
  return build(context, object, b->ink, b->fileSystem);
}

// ---- methods

int32_t setInk(Context* context, void* manager, void* ink) {
  Manager* m = self(manager);
  if (m->ink == ink) return 1;
  if (ink && !isA(context, ink, QE_Ink)) {
    services(context)->memory->reportError(context, QE_INVALID_OBJECT, "ink is not a qeInk");
    return 0;
  }
  if (m->ink) {
    if (m->listening && !Ink_removeListenerImpl(context, m->ink, m)) return 0;
    m->listening = 0;
    drop(context, m->ink);
    m->ink = nullptr;
  }
  markDirty(m);
  if (!ink) return 1;
  m->ink = static_cast<Ink*>(hold(context, ink));
  if (!m->ink) return 0;
  // The ink does not hold its listener: the manager holds the ink, never the other way round.
  if (!Ink_addListenerImpl(context, m->ink, m, 130, 0)) return 0;
  m->listening = 1;
  return 1;
}

int32_t setStyleListener(Context* context, void* manager, void* listener) {
  Manager* m = self(manager);
  if (listener && !hold(context, listener)) return 0;
  drop(context, m->styleListener);
  m->styleListener = listener;
  return 1;
}

int32_t setExtraStylingCategory(Context* context, void* manager, int32_t category) {
  if (category == kCategoryStyle) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  self(manager)->extraCategory = category;
  return 1;
}

void* atomTableMethod(Context* context, void* manager) { return atomTable(context, self(manager)); }

int32_t loadFromBuffer(Context* context, void* manager, const char* bytes, int32_t length, int32_t priority) {
  if (length == 0) return 1;
  Manager* m = self(manager);
  const int32_t result = parseSheet(context, m, bytes ? bytes : "", length, priority, "from buffer");
  markDirty(m);
  return result;
}

int32_t loadFromFile(Context* context, void* manager, const char* fileName, int32_t priority) {
  Manager* m = self(manager);
  const QeFileServices* files = services(context)->files;
  void* fs = m->fileSystem ? m->fileSystem : files->getDefaultFileSystem(context);
  void* stream = fileName && fs ? files->open(context, fs, fileName, QE_OPEN_READ) : nullptr;
  if (!stream) {
    if (!errorCode(context)) report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  // Sheets are small: read whole, then parsed as a buffer.
  char* bytes = nullptr;
  uint32_t length = 0, capacity = 0;
  int32_t ok = 1;
  for (;;) {
    if (!growArray(context, bytes, capacity, length + 4096)) {
      ok = 0;
      break;
    }
    const int32_t got = files->read(context, stream, bytes + length, capacity - length);
    if (got < 0) {
      ok = 0;
      break;
    }
    if (got == 0) break;
    length += static_cast<uint32_t>(got);
  }
  drop(context, stream);
  int32_t result = 0;
  if (ok) {
    result = length ? parseSheet(context, m, bytes, static_cast<int32_t>(length), priority, fileName) : 1;
    markDirty(m);
  }
  release(context, bytes);
  return result;
}

int32_t parseDeclarationsMethod(Context* context, void* manager, const char* bytes, int32_t length,
                                QeStyleDeclaration* block) {
  if (!block) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (length == 0) return 1;
  return parseDeclarations(context, self(manager), bytes ? bytes : "", length, block);
}

void removeIndexEntriesOf(Manager* m, const Selector* selector) {
  uint32_t kept = 0;
  for (uint32_t k = 0; k < m->index.count; ++k)
    if (m->index.entries[k].selector != selector) m->index.entries[kept++] = m->index.entries[k];
  m->index.count = kept;
}

int32_t clear(Context* context, void* manager, int32_t priority) {
  Manager* m = self(manager);
  ++m->clearGeneration;
  uint32_t k = 0;
  while (k < m->selectorCount) {
    Selector* s = m->selectors[k];
    if (priority != -1 && s->priority != priority) {
      ++k;
      continue;
    }
    removeIndexEntriesOf(m, s);
    if (!growArray(context, m->removed, m->removedCapacity, m->removedCount + 1) || !hold(context, s)) return 0;
    m->removed[m->removedCount++] = s;
    drop(context, s);
    std::memmove(m->selectors + k, m->selectors + k + 1, sizeof(Selector*) * (m->selectorCount - k - 1));
    --m->selectorCount;
  }
  return 1;
}

void* getIteratorMethod(Context* context, void* manager, void* intervals) {
  return newIterator(context, self(manager), intervals);
}

int32_t resolveStyle(Context* context, void* manager, int32_t itemType, const char* classes, const char* inlineStyle,
                     QeInkStyle* out);

int32_t ignoreOverrideStyle(Context*, void* manager, int32_t ignore) {
  self(manager)->ignoreOverride = ignore ? 1 : 0;
  return 1;
}

int32_t printStyleSheet(Context* context, void* manager, int32_t priority, void* formatter) {
  Manager* m = self(manager);
  if (!isA(context, formatter, QE_PrintFormatter) && !isA(context, formatter, QE_StringPrintFormatter)) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  bool first = true;
  int32_t ok = 1;
  for (uint32_t k = 0; ok && k < m->selectorCount; ++k) {
    const Selector* s = m->selectors[k];
    if ((priority != -1 && s->priority != priority) || !anyDeclared(s->declarations)) continue;
    if (!first) ok = output(context)->newLine(context, formatter);
    first = false;
    ok = ok && printSelectorBlock(context, s, formatter);
  }
  const unsigned char nul = 0;
  ok = ok && output(context)->write(context, formatter, &nul, 1);
  output(context)->flush(context, formatter);
  return ok ? 1 : 0;
}

int32_t refreshMethod(Context* context, void* manager) { return refreshIfDirty(context, self(manager)); }

int32_t findPropertyMethod(Context*, void*, const char* name, uint32_t length) { return findProperty(name, length); }

int32_t insertSelectorsMethod(Context* context, void* manager, int32_t priority, void* const* selectors,
                              uint32_t count) {
  return insertSelectors(context, self(manager), priority, selectors, count);
}

float maxPropertyMethod(Context* context, void* manager, int32_t property) {
  return maxPropertyValue(context, manager, property);
}

int32_t defaultStyle(Context* context, void*, QeInkStyle* out) {
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  *out = kDefaultStyle;
  return 1;
}

void applySelectorMethod(Context* context, void* manager, void* selector, QeInkStyle* out, uint32_t* settled) {
  applySelector(context, self(manager), selector, out, settled);
}

void* findSelector(Context* context, void* manager, int32_t typeId, const char* className, uint32_t length,
                   int64_t tagId, int32_t priority) {
  Manager* m = self(manager);
  const char* atom = nullptr;
  if (className && !(atom = lookUpAtom(context, m, className, length ? static_cast<int32_t>(length) : -1)))
    return nullptr;
  uint32_t k = 0;
  while (k < m->selectorCount && m->selectors[k]->priority != priority) ++k;
  for (; k < m->selectorCount && m->selectors[k]->priority == priority; ++k) {
    Selector* s = m->selectors[k];
    if (tagId != -1) {
      if (s->kind == kTagSelector && tagOf(s) == tagId) return s;
    } else if (!atom) {
      if (s->kind == kTypeSelector && typeOfSelector(s) == typeId) return s;
    } else if (typeId) {
      if (s->kind == kTypeClassSelector && typeOfSelector(s) == typeId && s->classAtom == atom) return s;
    } else if (s->kind == kClassSelector && s->classAtom == atom) {
      return s;
    }
  }
  return nullptr;
}

// Words of a class list from the last to the first.
template <typename Visit>
bool eachWordBackwards(const char* list, Visit visit) {
  const char* end = list + std::strlen(list);
  while (end > list) {
    while (end > list && end[-1] == ' ') --end;
    const char* start = end;
    while (start > list && start[-1] != ' ') --start;
    if (start < end && !visit(start, static_cast<uint32_t>(end - start))) return false;
    end = start;
  }
  return true;
}

int32_t applyClassSelectors(Context* context, void* manager, int32_t itemType, const char* classes, QeInkStyle* out,
                            uint32_t* settled) {
  Manager* m = self(manager);
  if (!refreshIfDirty(context, m)) return 0;
  if (!classes) return 1;
  if (!atomTable(context, m)) return 0;
  eachWordBackwards(classes, [&](const char* word, uint32_t length) {
    const char* atom = lookUpAtom(context, m, word, static_cast<int32_t>(length));
    if (!atom) return true;
    for (uint32_t k = 0; k < m->selectorCount; ++k) {
      Selector* s = m->selectors[k];
      if ((s->kind == kClassSelector && s->classAtom == atom) ||
          (s->kind == kTypeClassSelector && s->classAtom == atom && typeOfSelector(s) == itemType))
        applyBlock(context, m, s->declarations, atom, out, settled);
    }
    return true;
  });
  return 1;
}

int32_t applyTypeSelectors(Context* context, void* manager, int32_t itemType, QeInkStyle* out, uint32_t* settled) {
  Manager* m = self(manager);
  const int32_t result = refreshIfDirty(context, m);
  auto pass = [&](int32_t type) {
    for (uint32_t k = 0; k < m->selectorCount; ++k) {
      Selector* s = m->selectors[k];
      if (s->kind == kTypeSelector && typeOfSelector(s) == type)
        applyBlock(context, m, s->declarations, nullptr, out, settled);
    }
  };
  pass(itemType);
  if (isItemKind(itemType)) pass(kTypeInk);
  return result;
}

int32_t resolveSelectorSetMethod(Context* context, void* manager, const uint32_t* set, uint32_t firstWord,
                                 QeInkStyle* out, uint32_t* settled) {
  return resolveSelectorSet(context, self(manager), set, firstWord, out, settled);
}

int32_t resolveStyleAtMethod(Context* context, void* manager, int32_t itemType, uint64_t position, QeInkStyle* out) {
  return resolveStyleAt(context, self(manager), itemType, position, out);
}

uint32_t inlineHash(Context* context, const char* text, uint32_t length) {
  const QeHasher* hasher = services(context)->hashing->getHasher(context, 0);
  QeHashState state;
  hasher->start(&state);
  hasher->add(&state, text, length);
  return hasher->finish(&state);
}

int32_t applyInlineStyle(Context* context, void* manager, const char* text, const char* end, QeInkStyle* out,
                         uint32_t* settled) {
  Manager* m = self(manager);
  if (!text) return 1;
  const uint32_t length = end ? static_cast<uint32_t>(end - text) : static_cast<uint32_t>(std::strlen(text));
  if (!m->buckets) {
    m->buckets = static_cast<InlineNode**>(allocate(context, 16 * sizeof(InlineNode*)));
    if (!m->buckets) return 0;
    std::memset(m->buckets, 0, 16 * sizeof(InlineNode*));
    m->bucketCount = 16;
    m->inlineThreshold = 12;
  }
  const uint32_t hash = inlineHash(context, text, length);
  InlineNode* node = m->buckets[hash & (m->bucketCount - 1)];
  while (node && !(std::strlen(node->text) == length && std::memcmp(node->text, text, length) == 0))
    node = node->next;
  if (!node) {
    node = static_cast<InlineNode*>(allocate(context, sizeof(InlineNode)));
    if (!node) return 0;
    node->text = services(context)->text->duplicate(context, text, static_cast<int32_t>(length));
    if (!node->text) {
      release(context, node);
      return 0;
    }
    freshBlock(node->block);
    InlineNode*& head = m->buckets[hash & (m->bucketCount - 1)];
    node->next = head;
    head = node;
    if (++m->inlineCount > m->inlineThreshold) {
      const uint32_t grown = m->bucketCount * 2;
      auto* buckets = static_cast<InlineNode**>(allocate(context, grown * sizeof(InlineNode*)));
      if (buckets) {
        std::memset(buckets, 0, grown * sizeof(InlineNode*));
        for (uint32_t b = 0; b < m->bucketCount; ++b)
          for (InlineNode* n = m->buckets[b]; n;) {
            InlineNode* next = n->next;
            InlineNode*& to = buckets[inlineHash(context, n->text, static_cast<uint32_t>(std::strlen(n->text))) &
                                      (grown - 1)];
            n->next = to;
            to = n;
            n = next;
          }
        release(context, m->buckets);
        m->buckets = buckets;
        m->bucketCount = grown;
        m->inlineThreshold = grown * 3 / 4;
      }
    }
    if (!parseDeclarations(context, m, node->text, static_cast<int32_t>(length), node->block)) return 0;
  }
  if (!m->styleAtom) m->styleAtom = intern(context, m, ".STYLE", -1);
  applyBlock(context, m, node->block, m->styleAtom, out, settled);
  return m->styleAtom ? 1 : 0;
}

const QeStyleIndex* styleIndexMethod(Context* context, void* manager) {
  Manager* m = self(manager);
  return refreshIfDirty(context, m) ? &m->index : nullptr;
}

int32_t isStylingTag(Context* context, void* manager, int64_t tagId, const char* name, int32_t category) {
  Manager* m = self(manager);
  if (!refreshIfDirty(context, m)) return 0;
  if (category == kCategoryStyle) return 1;
  if (m->extraCategory != -1 && category == m->extraCategory) return 1;
  if (category != -1) return 0;
  if (indexHasKey(m->index, tagId)) return 1;
  const char* atom = name ? lookUpAtom(context, m, name, -1) : nullptr;
  for (uint32_t k = 0; k < m->selectorCount; ++k) {
    const Selector* s = m->selectors[k];
    if (s->kind == kTagSelector ? tagOf(s) == tagId : (atom && s->kind != kTypeSelector && s->classAtom == atom))
      return 1;
  }
  return 0;
}

int32_t resolveGlyphStyle(Context* context, void* manager, uint32_t item, QeInkStyle* out) {
  return resolveStyleAt(context, self(manager), kTypeGlyph, makeBound(item, 0, 0, QE_INK_START_INCLUSIVE), out);
}

bool contains(const char* text, const char* word) { return text && word && std::strstr(text, word); }

int32_t styleMargins(Context* context, void*, const QeInkStyle* style, int32_t itemType, int32_t beginArrow,
                     int32_t endArrow, float* margins) {
  if (!style || !margins) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  float m = 0.0f;
  switch (itemType) {
    case 3264: m = contains(style->brush, "Qalam") ? 4.0f * style->width : style->width; break;
    case 3265: case 3266: case 3267: case 3269: m = style->width; break;
    case 3271: case 3299: m = style->textDecorationWidth; break;
    default: break;
  }
  for (int k = 0; k < 4; ++k) margins[k] = m;
  if ((itemType == 3265 || itemType == 3266) && (beginArrow || endArrow)) {
    float a = 0.0f;
    if (beginArrow) a = std::max(0.0f, style->beginArrowSize * 0.5f);
    if (endArrow) a = std::max(a, style->endArrowSize * 0.5f);
    if (itemType == 3266 && style->endArrowSize == 0.0f) a = std::max(a, 2.0f);
    for (int k = 0; k < 4; ++k) margins[k] = std::max(margins[k], a + style->width);
  }
  if (contains(style->brush, "shadow")) {
    margins[2] += 2.0f;
    margins[3] += 2.0f;
  }
  return 1;
}

uint32_t instanceSize() { return sizeof(Manager); }
const QeConstructorTable kConstructors = {constructEmpty, nullptr, constructWith, nullptr};

}  // namespace

const QeStyleManagerMethods kManagerMethods = {
    {destroy, descriptorAt(kStyleManagerIndex)},
    setInk,
    setStyleListener,
    setExtraStylingCategory,
    atomTableMethod,
    loadFromFile,
    loadFromBuffer,
    parseDeclarationsMethod,
    clear,
    getIteratorMethod,
    addStyleClasses,
    removeStyleClass,
    removeStyleClasses,
    resolveStyle,
    ignoreOverrideStyle,
    printStyleSheet,
    refreshMethod,
    findPropertyMethod,
    insertSelectorsMethod,
    maxPropertyMethod,
    defaultStyle,
    applySelectorMethod,
    findSelector,
    applyClassSelectors,
    applyTypeSelectors,
    resolveSelectorSetMethod,
    resolveStyleAtMethod,
    applyInlineStyle,
    styleIndexMethod,
    isStylingTag,
    glyphStyleRuns,
    resolveGlyphStyle,
    maxStrokeWidth,
    maxTagStrokeWidth,
    maxItemStrokeWidth,
    maxRectStrokeWidth,
    setInlineStyle,
    styleSourcesAt,
    registerMetric,
    hasMetric,
    lookupMetric,
    enumerateStyleRuns,
    styleMargins,
};

const QeClassRecord kManagerClass = {instanceSize, &kManagerMethods, &kConstructors, getInterface, nullptr, nullptr};

namespace {

int32_t resolveStyle(Context* context, void* manager, int32_t itemType, const char* classes, const char* inlineStyle,
                     QeInkStyle* out) {
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Manager* m = self(manager);
  *out = kDefaultStyle;
  uint32_t settled[kPropertyCount] = {};
  m->lastDecorationSource = nullptr;
  if (inlineStyle && !applyInlineStyle(context, m, inlineStyle, nullptr, out, settled)) return 0;
  if (classes && !applyClassSelectors(context, m, itemType, classes, out, settled)) return 0;
  return applyTypeSelectors(context, m, itemType, out, settled);
}

}  // namespace

// ---- shared helpers

void markDirty(Manager* manager) {
  manager->dirty = 1;
  ++manager->generation;
}

void* atomTable(Context* context, Manager* manager) {
  if (!manager->ownAtoms) {
    void* pool = services(context)->types->createObject(context, QE_StringPool);
    if (!pool) return nullptr;
    if (!(manager->ownAtoms = hold(context, pool))) {
      services(context)->types->discardObject(context, pool);
      return nullptr;
    }
  }
  return manager->ownAtoms;
}

const char* intern(Context* context, Manager* manager, const char* text, int32_t length) {
  void* pool = atomTable(context, manager);
  return pool ? methodsOf<QeStringPoolMethods>(pool)->intern(context, pool, text, length, nullptr) : nullptr;
}

const char* lookUpAtom(Context* context, Manager* manager, const char* text, int32_t length) {
  void* pool = manager->ownAtoms;
  return pool ? methodsOf<QeStringPoolMethods>(pool)->lookUp(context, pool, text, length) : nullptr;
}

void applyBlock(Context* context, Manager* m, const QeStyleDeclaration* block, const char* source, QeInkStyle* out,
                uint32_t* settled) {
  for (int i = 0; i < kPropertyCount; ++i) {
    const QeStyleDeclaration& slot = block[i];
    if (settled[i] == 1 || !slot.text) continue;
    if (i == kDecorationStyle) {
      if (std::strcmp(slot.text, "none") == 0) {
        settled[i] = 1;
      } else if (settled[i] == 0) {
        setTextField(out, i, slot.text);
        settled[i] = 2;
        m->lastDecorationSource = source;
      } else if (source != m->lastDecorationSource) {
        const char* old = textField(out, i);
        if (!std::strstr(old, slot.text)) {
          const size_t a = std::strlen(slot.text), b = std::strlen(old);
          char* joined = static_cast<char*>(allocate(context, static_cast<uint32_t>(a + b + 2)));
          if (joined) {
            std::memcpy(joined, slot.text, a);
            joined[a] = ' ';
            std::memcpy(joined + a + 1, old, b + 1);
            if (const char* atom = intern(context, m, joined, -1)) setTextField(out, i, atom);
            release(context, joined);
          }
        }
        m->lastDecorationSource = source;
      }
      continue;
    }
    if (kProperties[i].kind == QE_STYLE_VALUE_TEXT) {
      setTextField(out, i, slot.text);
      settled[i] = 1;
    } else if (slot.kind == kProperties[i].kind) {
      setField(out, i, slot);
      settled[i] = 1;
    }
  }
}

void applySelector(Context* context, Manager* manager, void* selector, QeInkStyle* out, uint32_t* settled) {
  const Selector* s = static_cast<const Selector*>(selector);
  const char* source = s->kind == kClassSelector || s->kind == kTypeClassSelector ? s->classAtom : nullptr;
  applyBlock(context, manager, s->declarations, source, out, settled);
}

int32_t resolveSelectorSet(Context* context, Manager* m, const uint32_t* set, uint32_t firstWord, QeInkStyle* out,
                           uint32_t* settled) {
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  uint32_t own[kPropertyCount];
  if (!settled) settled = own;
  *out = kDefaultStyle;
  std::memset(settled, 0, sizeof(uint32_t) * kPropertyCount);
  m->lastDecorationSource = nullptr;
  const uint32_t count = m->index.count;
  auto allSettled = [&] {
    for (int i = 0; i < kPropertyCount; ++i)
      if (settled[i] != 1) return false;
    return true;
  };
  for (uint32_t w = firstWord; set && w < m->index.wordCount && w * 32 < count; ++w) {
    for (uint32_t b = 0; b < 32 && w * 32 + b < count; ++b) {
      if (!(set[w] >> b & 1)) continue;
      applySelector(context, m, m->index.entries[w * 32 + b].selector, out, settled);
      if (allSettled()) return 1;
    }
  }
  if (settled[kDecorationStyle] != 0) {
    if (settled[kDecorationColor] == 0) out->textDecorationColor = out->color;
    if (settled[kDecorationWidth] == 0) out->textDecorationWidth = out->width;
  }
  return 1;
}

int32_t insertSelectors(Context* context, Manager* m, int32_t priority, void* const* selectors, uint32_t count) {
  if (count == 0) return 1;
  uint32_t at = 0;
  while (at < m->selectorCount && m->selectors[at]->priority >= priority) ++at;
  if (!growArray(context, m->selectors, m->selectorCapacity, m->selectorCount + count)) return 0;
  std::memmove(m->selectors + at + count, m->selectors + at, sizeof(Selector*) * (m->selectorCount - at));
  for (uint32_t k = 0; k < count; ++k) {
    if (!hold(context, selectors[k])) {
      for (uint32_t j = 0; j < k; ++j) drop(context, m->selectors[at + j]);
      std::memmove(m->selectors + at, m->selectors + at + count, sizeof(Selector*) * (m->selectorCount - at));
      return 0;
    }
    m->selectors[at + k] = static_cast<Selector*>(selectors[k]);
  }
  m->selectorCount += count;
  return 1;
}

Selector* newClassSelector(Context* context, Manager* manager, const char* name, int32_t priority) {
  const QeStyleClassSelectorParameters b{name, priority, atomTable(context, manager)};
  if (!b.atomTable) return nullptr;
  return static_cast<Selector*>(
      services(context)->types->createObjectWithParams(context, QE_StyleSelectorMatcher, &b, sizeof b));
}

}  // namespace ink::style
