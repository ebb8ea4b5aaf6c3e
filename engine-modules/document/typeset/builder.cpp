// The typeset builder (QE_TypesetBuilder): provisional tag ids for pieces of ink that a new result tree
// refers to, made real ink tags when the tree is committed; tags the new tree dropped leave the ink.
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "module/tables.h"
#include "qe/dom.h"
#include "qe/ink.h"

namespace doc::typeset {
namespace {

struct Pending {
  int64_t id;
  int64_t tag;  // -1 until made
  char* name;
  void* intervals;  // held, or null
  Pending* next;
};

struct TagList {
  int64_t* data;
  uint32_t count;
  uint32_t capacity;
};

struct Builder {
  QeObjectHeader header;
  void* ink;       // held
  void* tree;      // held
  void* document;  // held: a tree of the builder's own with one root element
  QeDomNode* root;
  uint32_t tagData;
  int64_t counter;
  Pending* pending;
  TagList before;
  TagList after;
  QeDomNode* open;  // the element the writer fills (open .. finish)
};

Builder* self(void* object) { return static_cast<Builder*>(object); }
const QeDomServices* dom(Context* c) { return services(c)->dom; }

template <typename F>
F inkWord(void* ink, int word) {
  const void* const* words = static_cast<const void* const*>(static_cast<QeObjectHeader*>(ink)->methods);
  return reinterpret_cast<F>(const_cast<void*>(words[word]));
}

bool append(Context* c, TagList& list, int64_t tag) {
  // The list grows by one entry at a time.
  void* grown = services(c)->memory->reallocateArray(c, list.data, sizeof(int64_t), list.count + 1);
  if (!grown) return false;
  list.data = static_cast<int64_t*>(grown);
  list.capacity = list.count + 1;
  list.data[list.count++] = tag;
  return true;
}

// A "tag" value as a signed 64-bit number; false for a text that is not wholly a number or a kind that
// holds none (INVALID_OPERATION).
bool tagValue(Context* c, QeDomNode* element, int64_t* out) {
  const QeDomValue* v = dom(c)->getAttribute(c, element, "tag");
  if (!v) return false;
  switch (v->valueType) {
    case QE_DOM_VALUE_INT64: *out = v->value.int64Value; return true;
    case QE_DOM_VALUE_INT32: *out = v->value.int32Value; return true;
    case QE_DOM_VALUE_DOUBLE:
    case QE_DOM_VALUE_FLOAT: {
      // Rounded to the nearest integer; values no 64-bit id can hold are refused, never converted.
      const double d = v->valueType == QE_DOM_VALUE_DOUBLE ? v->value.doubleValue : v->value.floatValue;
      if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return false;
      *out = static_cast<int64_t>(std::llround(d));
      return true;
    }
    case QE_DOM_VALUE_UINT32: *out = v->value.uint32Value; return true;
    case QE_DOM_VALUE_UINT64: *out = static_cast<int64_t>(v->value.uint64Value); return v->value.uint64Value <= INT64_MAX;
    case QE_DOM_VALUE_BOOL: *out = v->value.boolValue ? 1 : 0; return true;
    case QE_DOM_VALUE_TEXT: {
      const char* text = v->value.text;
      if (!text || !*text) return false;
      char* end = nullptr;
      errno = 0;
      const long long value = std::strtoll(text, &end, 10);
      if (*end || errno) return false;
      *out = value;
      return true;
    }
    default: report(c, QE_INVALID_OPERATION); return false;
  }
}

struct Walk {
  Context* c;
  Builder* b;
  bool ok;
  TagList* into;
};

int32_t collectOne(Context* c, QeDomNode* element, void* user) {
  auto* w = static_cast<Walk*>(user);
  int64_t value = -1;
  if (!tagValue(c, element, &value) || value == -1 || !append(c, *w->into, value)) {
    w->ok = false;
    return 0;
  }
  return 1;
}

Pending* find(Builder* b, int64_t id) {
  for (Pending* p = b->pending; p; p = p->next)
    if (p->id == id) return p;
  return nullptr;
}

int32_t commitOne(Context* c, QeDomNode* element, void* user) {
  auto* w = static_cast<Walk*>(user);
  int64_t value = -1;
  if (!tagValue(c, element, &value)) {
    w->ok = false;
    return 0;
  }
  if (value >= 0) return 1;
  Pending* p = value == INT64_MIN ? nullptr : find(w->b, -value);
  if (!p) {
    report(c, QE_INVALID_STATE);
    w->ok = false;
    return 0;
  }
  if (p->tag < 0) {
    p->tag = inkWord<QeInkAddTagFn>(w->b->ink, QE_INK_WORD_ADD_TAG)(c, w->b->ink, p->name, p->intervals, nullptr, nullptr,
                                                                   nullptr, -1, w->b->tagData);
    if (p->tag < 0) {
      w->ok = false;
      return 0;
    }
  }
  if (!dom(c)->setInt64Attribute(c, element, "tag", p->tag)) {
    w->ok = false;
    return 0;
  }
  return 1;
}

// ---- methods

QeDomNode* exportTo(Context* c, void* object, void* targetTree, QeDomNode* target, int32_t) {
  Builder* b = self(object);
  if (!b->root || !b->document || !targetTree || !target) return nullptr;
  QeDomNode* copy = dom(c)->importNode(c, targetTree, b->root, 1);
  if (!copy) return nullptr;
  if (!dom(c)->appendChild(c, target, copy)) {
    dom(c)->freeNode(c, copy);
    return nullptr;
  }
  return copy;
}

int64_t newTagForObject(Context* c, void* object, const char* name, void* intervals) {
  Builder* b = self(object);
  auto* p = static_cast<Pending*>(allocate(c, sizeof(Pending)));
  if (!p) return -1;
  p->name = duplicateText(c, name ? name : "");
  if (!p->name) {
    release(c, p);
    return -1;
  }
  p->intervals = hold(c, intervals);
  p->tag = -1;
  p->id = b->counter++;
  p->next = b->pending;
  b->pending = p;
  return p->id;
}

int64_t newTagForRange(Context* c, void* object, const char* name, const InkSegment* range) {
  Builder* b = self(object);
  if (!range) {
    report(c, QE_INVALID_USER_BUFFER);
    return -1;
  }
  const QeInkSegmentParameters block = {b->ink, range, 1, 0};
  void* segment = services(c)->types->createObjectWithParams(c, QE_InkSegment, &block, sizeof block);
  if (!segment) return -1;
  segment = services(c)->holds->holdNewObject(c, segment);
  const int64_t id = newTagForObject(c, object, name, segment);
  drop(c, segment);
  return id;
}

void* findEntry(Context*, void* object, int64_t id) { return find(self(object), id); }

int32_t commitTags(Context* c, void* object, QeDomNode* node) {
  Walk w{c, self(object), true, nullptr};
  const int32_t n = dom(c)->forEachMatch(c, dom(c)->ownerTree(c, node), node, commitOne, &w, ".//*[@tag]");
  return n >= 0 && w.ok ? 1 : 0;
}

int32_t collectTags(Context* c, void* object, QeDomNode* node, int32_t beforeFlag) {
  Builder* b = self(object);
  Walk w{c, b, true, beforeFlag ? &b->before : &b->after};
  const int32_t n = dom(c)->forEachMatch(c, dom(c)->ownerTree(c, node), node, collectOne, &w, ".//*[@tag]");
  return n >= 0 && w.ok ? 1 : 0;
}

int32_t deleteUnusedTags(Context* c, void* object) {
  Builder* b = self(object);
  for (uint32_t k = 0; k < b->before.count; ++k) {
    bool kept = false;
    for (uint32_t j = 0; j < b->after.count && !kept; ++j) kept = b->after.data[j] == b->before.data[k];
    if (!kept && !inkWord<QeInkDeleteTagFn>(b->ink, QE_INK_WORD_DELETE_TAG)(c, b->ink, b->before.data[k])) return 0;
  }
  return 1;
}

// ---- the function table a result writer uses

int32_t openResult(Context* c, void* object, QeDomNode* root) {
  Builder* b = self(object);
  if (!root) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  b->open = root;
  b->before.count = 0;
  return collectTags(c, object, root, 1);
}
// Every candidate is written: choosing only the selected ones is not this builder's.
int32_t selectedOnly(Context*, void*) { return 0; }
int64_t tagSegment(Context* c, void* object, const char* kind, void* segment) {
  if (!kind || !segment) {
    report(c, QE_INVALID_USER_BUFFER);
    return -1;
  }
  return newTagForObject(c, object, kind, segment);
}
int32_t finishResult(Context* c, void* object) {
  Builder* b = self(object);
  if (!b->open) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  b->after.count = 0;
  return commitTags(c, object, b->open) && collectTags(c, object, b->open, 0) && deleteUnusedTags(c, object);
}

// ---- construction

void destroy(Context* c, void* object) {
  Builder* b = self(object);
  for (Pending* p = b->pending; p;) {
    Pending* next = p->next;
    drop(c, p->intervals);
    release(c, p->name);
    release(c, p);
    p = next;
  }
  b->pending = nullptr;
  release(c, b->before.data);
  release(c, b->after.data);
  b->before = b->after = TagList{};
  drop(c, b->document);
  drop(c, b->tree);
  drop(c, b->ink);
  b->document = b->tree = b->ink = nullptr;
  destroyBase(c, object, QE_UserObjectBase);
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeTypesetBuilderParameters))) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!parameters) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const auto* block = static_cast<const QeTypesetBuilderParameters*>(parameters);
  if (!block->ink || !block->tree) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  Builder* b = self(object);
  std::memset(reinterpret_cast<unsigned char*>(b) + sizeof(QeObjectHeader), 0, sizeof(Builder) - sizeof(QeObjectHeader));
  b->ink = hold(c, block->ink);
  b->tree = hold(c, block->tree);
  b->tagData = block->tagData;
  b->counter = 2;
  const QeDomTreeParameters plain{0, 0};
  void* document = services(c)->types->createObjectWithParams(c, QE_DomTree, &plain, sizeof plain);
  bool ok = document != nullptr;
  if (ok) b->document = hold(c, document);
  if (ok && block->rootName && *block->rootName) {
    b->root = dom(c)->createElement(c, b->document, block->rootName);
    ok = b->root && dom(c)->appendChild(c, dom(c)->documentNode(c, b->document), b->root);
    if (!ok && b->root) dom(c)->freeNode(c, b->root);
  }
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    destroy(c, object);
    services(c)->memory->exchangeError(c, code);
    return 0;
  }
  return 1;
}

uint32_t instanceSize() { return sizeof(Builder); }

struct Methods {
  QeMethodTableHeader header;
  QeDomNode* (*exportTo)(Context*, void*, void*, QeDomNode*, int32_t);
  const void* intervalsFromPositions;  // the math result builder's stroke descriptors are not built
  int64_t (*newTagForObject)(Context*, void*, const char*, void*);
  int64_t (*newTagForRange)(Context*, void*, const char*, const InkSegment*);
  void* (*findEntry)(Context*, void*, int64_t);
  int32_t (*commitTags)(Context*, void*, QeDomNode*);
  int32_t (*collectTags)(Context*, void*, QeDomNode*, int32_t);
  int32_t (*deleteUnusedTags)(Context*, void*);
};

}  // namespace

extern const Methods kBuilderMethods;
const Methods kBuilderMethods = {{destroy, &kDescriptors[kTypesetBuilderIndex]}, exportTo, nullptr, newTagForObject,
                                 newTagForRange, findEntry, commitTags, collectTags, deleteUnusedTags};
const QeConstructorTable kBuilderConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace doc::typeset

namespace doc {
const QeClassRecord kTypesetBuilderClass = {typeset::instanceSize, &typeset::kBuilderMethods,
                                            &typeset::kBuilderConstructors, nullptr, nullptr, nullptr};
const QeTypesetBuilderFunctions kTypesetBuilderFunctions = {typeset::openResult, typeset::selectedOnly,
                                                             typeset::tagSegment, typeset::finishResult};
}  // namespace doc
