// Fields and active areas of a page's content: field paths ("field" or "area/field"), creation, lookup,
// counting, renaming and removal, each write in one transaction of the page history.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "content/content.h"
#include "module/tables.h"

namespace doc::content {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

const char* const kFieldNames[] = {"textField", "shapeField", "mathField", "analyzerField", "musicField",
                                   "drawingField"};

bool named(Context* c, const QeDomNode* node, const char* name) {
  if (!node || dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return false;
  const char* own = dom(c)->nodeName(c, node);
  return own && std::strcmp(own, name) == 0;
}

// A field path split at its one optional "/". Parts longer than the buffers are refused as invalid.
struct Path {
  char area[256] = {};
  char field[256] = {};
  bool twoParts = false;
  bool valid = false;
};
Path parsePath(const char* text) {
  Path p;
  if (!text) return p;
  const char* slash = std::strchr(text, '/');
  if (slash && std::strchr(slash + 1, '/')) return p;
  const size_t total = std::strlen(text);
  if (slash) {
    const size_t n = static_cast<size_t>(slash - text);
    if (n >= sizeof p.area || total - n - 1 >= sizeof p.field) return p;
    std::memcpy(p.area, text, n);
    std::memcpy(p.field, slash + 1, total - n - 1);
    p.twoParts = true;
  } else {
    if (total >= sizeof p.field) return p;
    std::memcpy(p.field, text, total);
  }
  p.valid = true;
  return p;
}

QeDomNode* findId(Context* c, QeDomNode* from, const char* id) {
  QeDomNode* found = dom(c)->findByAttribute(c, from, "id", id);
  if (!found) clearError(c);
  return found;
}

// The area of a two-part path: an "activeArea" with that id under "content", or null.
QeDomNode* areaOf(Context* c, QeDomNode* content, const char* id) {
  QeDomNode* area = findId(c, content, id);
  return named(c, area, "activeArea") ? area : nullptr;
}
QeDomNode* lookup(Context* c, QeDomNode* content, const Path& p) {
  if (!p.twoParts) return findId(c, content, p.field);
  QeDomNode* area = areaOf(c, content, p.area);
  return area ? findId(c, area, p.field) : nullptr;
}

QeDomNode* contentOf(Context* c, void* target) { return target ? dom(c)->nodeOfObject(c, target) : nullptr; }
void* objectOf(Context* c, QeDomNode* node) { return dom(c)->nodeObject(c, dom(c)->ownerTree(c, node), node); }

// A page transaction: rolled back unless committed.
class Transaction {
 public:
  Transaction(Context* c, QeDomNode* node) : c_(c), history_(pageHistory(c, node)) {
    open_ = history_ && services(c)->history->beginTransaction(c, history_);
  }
  ~Transaction() {
    if (open_) rollbackKeepingError(c_, history_);
  }
  explicit operator bool() const { return open_; }
  // Before a refusal is reported: the rollback would clear the message.
  void rollback() {
    if (open_) services(c_)->history->rollbackTransaction(c_, history_);
    open_ = false;
  }
  bool commit() {
    open_ = false;
    return commitOrUndo(c_, history_);
  }

 private:
  Context* c_;
  void* history_;
  bool open_ = false;
};

bool validType(Context* c, int32_t type) {
  if (type >= 0 && type <= 5) return true;
  report(c, QE_INVALID_ARGUMENT);
  return false;
}

void* addNewField(Context* c, void* target, int32_t type, const char* path) {
  QeDomNode* content = contentOf(c, target);
  if (!content) return nullptr;
  const Path p = parsePath(path);
  if (!p.valid || !validType(c, type)) {
    if (!p.valid) report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  Transaction t(c, content);
  if (!t) return nullptr;
  void* tree = dom(c)->ownerTree(c, content);
  QeDomNode* parent = content;
  if (p.twoParts) {
    QeDomNode* found = findId(c, content, p.area);
    if (found && !named(c, found, "activeArea")) {
      t.rollback();
      report(c, QE_INVALID_ARGUMENT);
      return nullptr;
    }
    if (!found) {
      found = dom(c)->createElement(c, tree, "activeArea");
      if (!found || !dom(c)->setTextAttribute(c, found, "id", p.area) || !dom(c)->appendChild(c, content, found))
        return nullptr;
    }
    parent = found;
  }
  if (findId(c, parent, p.field)) {
    t.rollback();
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, ": tried to add an already existing field '%s'", p.field);
    return nullptr;
  }
  QeDomNode* field = dom(c)->createElement(c, tree, kFieldNames[type]);
  if (!field || !dom(c)->setTextAttribute(c, field, "id", p.field) || !dom(c)->appendChild(c, parent, field))
    return nullptr;
  // The handle is made before the commit: without it the call fails and changes nothing.
  void* object = objectOf(c, field);
  if (!object) return nullptr;
  if (!t.commit()) {
    drop(c, object);
    return nullptr;
  }
  return object;
}

void* getField(Context* c, void* target, const char* path) {
  QeDomNode* content = contentOf(c, target);
  if (!content) return nullptr;
  const Path p = parsePath(path);
  QeDomNode* field = p.valid ? lookup(c, content, p) : nullptr;
  if (!field) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  return objectOf(c, field);
}

int32_t removeField(Context* c, void* target, const char* path) {
  QeDomNode* content = contentOf(c, target);
  if (!content) return 0;
  const Path p = parsePath(path);
  QeDomNode* field = p.valid ? lookup(c, content, p) : nullptr;
  if (!field) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Transaction t(c, content);
  if (!t) return 0;
  dom(c)->freeNode(c, field);
  return t.commit() ? 1 : 0;
}

// Fields of a kind in document order: children of "content", with an area's own at the area's place.
QeDomNode* walkFields(Context* c, QeDomNode* content, int32_t type, int32_t index, int32_t* count) {
  int32_t n = 0;
  for (QeDomNode* child = dom(c)->firstChild(c, content); child; child = dom(c)->nextSibling(c, child)) {
    if (named(c, child, kFieldNames[type])) {
      if (n++ == index) return child;
    } else if (named(c, child, "activeArea")) {
      for (QeDomNode* f = dom(c)->firstChild(c, child); f; f = dom(c)->nextSibling(c, f))
        if (named(c, f, kFieldNames[type]) && n++ == index) return f;
    }
  }
  if (count) *count = n;
  return nullptr;
}
int32_t getFieldCount(Context* c, void* target, int32_t type) {
  QeDomNode* content = contentOf(c, target);
  if (!content || !validType(c, type)) return -1;
  int32_t count = 0;
  walkFields(c, content, type, -1, &count);
  return count;
}
void* getFieldAt(Context* c, void* target, int32_t type, int32_t index) {
  QeDomNode* content = contentOf(c, target);
  if (!content || !validType(c, type)) return nullptr;
  QeDomNode* field = index >= 0 ? walkFields(c, content, type, index, nullptr) : nullptr;
  if (!field) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  return objectOf(c, field);
}

int32_t renameField(Context* c, void* target, const char* oldPath, const char* newPath) {
  QeDomNode* content = contentOf(c, target);
  if (!content) return 0;
  if (!oldPath || !newPath) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  const Path from = parsePath(oldPath), to = parsePath(newPath);
  for (const auto& [path, text] : {std::pair{&from, oldPath}, std::pair{&to, newPath}}) {
    if (!path->valid) {
      services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "%s contains more than one slash delimiter", text);
      return 0;
    }
  }
  Transaction t(c, content);
  if (!t) return 0;
  QeDomNode* field = lookup(c, content, from);
  if (!field) {
    t.rollback();
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "no field corresponding to %s was found", oldPath);
    return 0;
  }
  QeDomNode* parent = content;
  if (to.twoParts) {
    parent = areaOf(c, content, to.area);
    if (!parent) {
      t.rollback();
      services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "no active area to receive %s was found", newPath);
      return 0;
    }
  }
  if (findId(c, parent, to.field)) {
    t.rollback();
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "%s already exists", newPath);
    return 0;
  }
  const bool stays = from.twoParts == to.twoParts && (!from.twoParts || std::strcmp(from.area, to.area) == 0);
  if (!stays && !(dom(c)->detach(c, field) && dom(c)->appendChild(c, parent, field))) return 0;
  if (!dom(c)->setTextAttribute(c, field, "id", to.field)) return 0;
  return t.commit() ? 1 : 0;
}

void* addActiveArea(Context* c, void* target, const QeExtent* extent, const char* id) {
  QeDomNode* content = contentOf(c, target);
  if (!content) return nullptr;
  if (!id || std::strchr(id, '/')) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  if (findId(c, content, id)) {
    report(c, QE_INVALID_STATE);
    return nullptr;
  }
  Transaction t(c, content);
  if (!t) return nullptr;
  QeDomNode* area = dom(c)->createElement(c, dom(c)->ownerTree(c, content), "activeArea");
  bool ok = area && dom(c)->setTextAttribute(c, area, "id", id);
  if (ok && extent)
    ok = dom(c)->setFloatAttribute(c, area, "xmin", extent->xmin) &&
         dom(c)->setFloatAttribute(c, area, "ymin", extent->ymin) &&
         dom(c)->setFloatAttribute(c, area, "xmax", extent->xmax) &&
         dom(c)->setFloatAttribute(c, area, "ymax", extent->ymax);
  if (!ok || !dom(c)->appendChild(c, content, area)) return nullptr;
  void* object = objectOf(c, area);
  if (!object) return nullptr;
  if (!t.commit()) {
    drop(c, object);
    return nullptr;
  }
  return object;
}

QeDomNode* findArea(Context* c, QeDomNode* content, const char* id) {
  QeDomNode* area = id ? areaOf(c, content, id) : nullptr;
  if (!area) report(c, QE_INVALID_ARGUMENT);
  return area;
}
void* getActiveArea(Context* c, void* target, const char* id) {
  QeDomNode* content = contentOf(c, target);
  QeDomNode* area = content ? findArea(c, content, id) : nullptr;
  return area ? objectOf(c, area) : nullptr;
}
int32_t removeActiveArea(Context* c, void* target, const char* id) {
  QeDomNode* content = contentOf(c, target);
  QeDomNode* area = content ? findArea(c, content, id) : nullptr;
  if (!area) return 0;
  Transaction t(c, content);
  if (!t) return 0;
  dom(c)->freeNode(c, area);
  return t.commit() ? 1 : 0;
}
int32_t getActiveAreaCount(Context* c, void* target) {
  QeDomNode* content = contentOf(c, target);
  return content ? dom(c)->countChildElements(c, content, "activeArea") : -1;
}
void* getActiveAreaAt(Context* c, void* target, int32_t index) {
  QeDomNode* content = contentOf(c, target);
  if (!content) return nullptr;
  QeDomNode* area = index >= 0 ? dom(c)->childElementAt(c, content, "activeArea", index) : nullptr;
  if (!area) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  return objectOf(c, area);
}

}  // namespace

const QeContentElementTable kContentTable = {
    addNewField, getField,      removeField,   getFieldCount,    getFieldAt,         addGuideEx,
    getGuide,    transformGuide, renameField,  addActiveArea,    getActiveArea,      removeActiveArea,
    getActiveAreaCount, getActiveAreaAt, setGestureConfiguration, getGestureConfiguration,
};

}  // namespace doc::content
