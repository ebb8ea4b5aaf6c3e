// QE_IActiveArea (3245): the entries through which clients reach an active area of a page's content (a
// node of an "activeArea" element).
#include <cstring>

#include "content/content.h"
#include "interfaces/entry.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::content {

namespace {

using QeRef = _qeReference*;

Context* enter(QeRef engine, QeRef reference, void** target, const QeActiveAreaTable** table) {
  return api::enterNode(engine, reference, QE_IActiveArea, target, table);
}

int32_t apiGetId(QeRef e, QeRef a, QeRef charset, _qeString* out) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return api::exportElementId(c, area, charset, out);
}
int32_t apiGetIndex(QeRef e, QeRef a) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  return c ? t->getIndex(c, area) : -1;
}
int32_t apiSetIndex(QeRef e, QeRef a, int32_t index) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  if (index < 0) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  return t->setIndex(c, area, index);
}
int32_t apiSetExtent(QeRef e, QeRef a, const QeExtent* extent) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  if (!extent) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return t->setExtent(c, area, extent);
}
int32_t apiGetExtent(QeRef e, QeRef a, QeExtent* extent) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  if (!extent) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  t->getExtent(c, area, extent);
  return 1;
}
bool knownType(Context* c, int32_t type) {
  if (static_cast<uint32_t>(type) <= 5) return true;
  report(c, QE_INVALID_ARGUMENT);
  return false;
}
int32_t apiGetFieldCount(QeRef e, QeRef a, int32_t type) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  return c && knownType(c, type) ? t->getFieldCount(c, area, type) : -1;
}
QeRef apiGetFieldAt(QeRef e, QeRef a, int32_t type, int32_t index) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c || !knownType(c, type)) return nullptr;
  if (index < 0 || index >= t->getFieldCount(c, area, type)) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  void* field = t->getFieldAt(c, area, type, index);
  if (!field) return nullptr;
  // The field's node comes held: the reference takes that hold over.
  QeRef reference = services(c)->references->newReference(c, field, QE_REFERENCE_ADOPT);
  if (!reference) drop(c, field);
  return reference;
}
int32_t apiSelectFieldsInput(QeRef e, QeRef a, QeRef s, int32_t modifier) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  void* selection = services(c)->references->resolveReference(c, s);
  if (!selection) return 0;
  // Ink selections, and page selections through the ink-selection words they serve.
  if (!isA(c, selection, QE_InkSelection) && !implementation(c, selection, QE_ZOreSelection)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  return t->selectFieldsInput(c, area, selection, modifier);
}

}  // namespace

}  // namespace doc::content

namespace doc {
const QeIActiveArea kActiveAreaApi = {content::apiGetId,         content::apiGetIndex,      content::apiSetIndex,
                                      content::apiSetExtent,     content::apiGetExtent,     content::apiGetFieldCount,
                                      content::apiGetFieldAt,    content::apiSelectFieldsInput};
}  // namespace doc
