// The page's field states (method words 42 to 44): one recognition state per content field, kept under the
// field's key ("area/field" inside an active area, else the field's id) so that a field that goes and comes
// back with its id finds its state again.
#include <cstdio>
#include <string>

#include "page/page.h"
#include "qe/math.h"

namespace doc::page {

struct FieldStates {
  struct Entry {
    char* key;
    void* state;  // held
  };
  Entry* items;
  uint32_t count;
  uint32_t capacity;
};

namespace {

const QeDomServices* dom(Ctx* c) { return services(c)->dom; }

// An "id" as text: texts as stored, numbers by the core's C-locale rendering.
bool idText(Ctx* c, const QeDomNode* element, std::string& out) {
  QeDomNode* attribute = element ? dom(c)->getAttributeNode(c, element, "id") : nullptr;
  const QeDomValue* value = element ? dom(c)->getAttribute(c, element, "id") : nullptr;
  if (!attribute || !value) return false;
  char buffer[50];
  switch (value->valueType) {
    case QE_DOM_VALUE_FLOAT:
      std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value->value.floatValue));
      out = buffer;
      return true;
    case QE_DOM_VALUE_DOUBLE:
      std::snprintf(buffer, sizeof buffer, "%.17g", value->value.doubleValue);
      out = buffer;
      return true;
    default: {
      const char* text = dom(c)->nodeText(c, attribute);
      if (!text) return false;
      out = text;
      return true;
    }
  }
}

bool isField(Ctx* c, const QeDomNode* node) {
  static const char* const kFields[] = {"textField",     "shapeField", "mathField",
                                        "analyzerField", "musicField", "drawingField"};
  if (!node || dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return false;
  const char* name = dom(c)->nodeName(c, node);
  for (const char* field : kFields)
    if (sameText(name, field)) return true;
  return false;
}

// The page's tree and ink (loading the page), and the key of a field of that tree; false (reported) else.
bool keyOf(Ctx* c, void* self, QeDomNode* field, void** tree, void** ink, std::string& key) {
  if (!methodsOf(self)->ensureLoaded(c, self, ink, tree)) return false;
  if (!isField(c, field) || dom(c)->ownerTree(c, field) != *tree) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  if (!fieldKey(c, field, dom(c)->parent(c, field), key)) {
    report(c, QE_INVALID_STATE);  // a field without id has no state
    return false;
  }
  return true;
}

FieldStates::Entry* find(FieldStates* states, const std::string& key) {
  for (uint32_t k = 0; states && k < states->count; ++k)
    if (key == states->items[k].key) return &states->items[k];
  return nullptr;
}

// A math field's state is the math module's result over the page's tree and ink; the other fields' states
// are made by the text recognition, which this system does not have.
void* makeState(Ctx* c, void* tree, void* ink, QeDomNode* field) {
  if (!sameText(dom(c)->nodeName(c, field), "mathField")) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  void* handle = dom(c)->nodeObject(c, tree, field);
  if (!handle) return nullptr;
  const QeMathFieldResultParameters block{tree, ink, handle};
  void* state = hold(c, services(c)->types->createObjectWithParams(c, QE_MathFieldResult, &block,
                                                                   static_cast<int32_t>(sizeof block)));
  drop(c, handle);
  return state;
}

// A state made over a tree the page no longer has (the page was reloaded) is not the field's any more.
bool current(Ctx* c, const void* state, const void* tree) {
  return !isA(c, state, QE_MathFieldResult) || static_cast<const QeMathFieldResult*>(state)->tree == tree;
}

}  // namespace

bool fieldKey(Ctx* c, const QeDomNode* field, const QeDomNode* parent, std::string& out) {
  std::string area;
  out.clear();
  if (parent && dom(c)->nodeType(c, parent) == QE_DOM_ELEMENT_NODE &&
      sameText(dom(c)->nodeName(c, parent), "activeArea") && idText(c, parent, area))
    out = area + "/";
  std::string own;
  if (!idText(c, field, own)) return false;
  out += own;
  return !out.empty();
}

void* getFieldState(Ctx* c, void* self, QeDomNode* field) {
  void* tree = nullptr;
  void* ink = nullptr;
  std::string key;
  if (!keyOf(c, self, field, &tree, &ink, key)) return nullptr;
  Record* r = recordOf(self);
  lockModel(c, r->model);
  FieldStates::Entry* entry = find(r->fieldStates, key);
  void* state = entry && current(c, entry->state, tree) ? entry->state : nullptr;
  unlockModel(c, r->model);
  if (state) return state;
  void* made = makeState(c, tree, ink, field);
  if (!made) return nullptr;
  lockModel(c, r->model);
  FieldStates* states = r->fieldStates;
  if (!states) states = r->fieldStates = static_cast<FieldStates*>(allocate(c, sizeof(FieldStates)));
  entry = states ? find(states, key) : nullptr;
  bool ok = states != nullptr;
  if (entry) {
    drop(c, entry->state);
    entry->state = made;
  } else if (ok) {
    if (states->count == states->capacity) {
      const uint32_t grown = states->capacity ? states->capacity * 2 : 4;
      void* items = services(c)->memory->reallocateArray(c, states->items, sizeof(FieldStates::Entry), grown);
      if (items) {
        states->items = static_cast<FieldStates::Entry*>(items);
        states->capacity = grown;
      }
    }
    char* copy = states->count < states->capacity ? duplicateText(c, key.c_str()) : nullptr;
    ok = copy != nullptr;
    if (ok) states->items[states->count++] = {copy, made};
  }
  unlockModel(c, r->model);
  if (!ok) {
    drop(c, made);
    return nullptr;
  }
  return made;
}

// Runs visit(states, entry or null) under the page model's lock for the field's key; 0 when the field has none.
template <typename Visit>
int32_t withEntry(Ctx* c, void* self, QeDomNode* field, Visit visit) {
  void* tree = nullptr;
  void* ink = nullptr;
  std::string key;
  if (!keyOf(c, self, field, &tree, &ink, key)) return 0;
  Record* r = recordOf(self);
  lockModel(c, r->model);
  visit(r->fieldStates, find(r->fieldStates, key));
  unlockModel(c, r->model);
  return 1;
}

// The flags only tell the text recognition's states what to redo; a math result is marked for a new index.
int32_t updateFieldStateFlags(Ctx* c, void* self, QeDomNode* field, int32_t, int32_t, int32_t, int32_t) {
  return withEntry(c, self, field, [&](FieldStates*, FieldStates::Entry* entry) {
    if (entry && isA(c, entry->state, QE_MathFieldResult)) static_cast<QeMathFieldResult*>(entry->state)->stale = 1;
  });
}

int32_t removeFieldState(Ctx* c, void* self, QeDomNode* field) {
  void* state = nullptr;
  const int32_t ok = withEntry(c, self, field, [&](FieldStates* states, FieldStates::Entry* entry) {
    if (!entry) return;
    state = entry->state;
    release(c, entry->key);
    *entry = states->items[--states->count];
  });
  drop(c, state);  // outside the lock: a state going may call back into the page
  return ok;
}

void freeFieldStates(Ctx* c, Record* r) {
  FieldStates* states = r->fieldStates;
  r->fieldStates = nullptr;
  if (!states) return;
  for (uint32_t k = 0; k < states->count; ++k) {
    release(c, states->items[k].key);
    drop(c, states->items[k].state);
  }
  release(c, states->items);
  release(c, states);
}

}  // namespace doc::page
