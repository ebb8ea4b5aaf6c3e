// QE_ILayoutItemStyle (3280) and QE_ILayoutItemInkElement (3288) as clients call them, on any item whose own
// table answers the interface (stroke and primitive items, decorations, fill areas).
#include "interfaces/entry.h"
#include "layout/layout.h"
#include "module/tables.h"

namespace doc::api {
namespace {

// The target and its own table for the interface; INVALID_OPERATION when it has none.
template <typename Table>
Context* enterItem(QeRef engine, QeRef reference, int32_t interfaceId, void** item, const Table** table) {
  Context* c = entryContext(engine);
  if (!c) return nullptr;
  *item = services(c)->references->resolveReference(c, reference);
  if (!*item) return nullptr;
  const void* own = implementation(c, *item, interfaceId);
  if (!own || own == QE_INTERFACE_API_TABLE) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  *table = static_cast<const Table*>(own);
  return c;
}

int32_t getStyle(QeRef e, QeRef i, QeInkStyle* out) {
  void* item = nullptr;
  const QeLayoutItemStyleImpl* t = nullptr;
  Context* c = enterItem(e, i, QE_ILayoutItemStyle, &item, &t);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  return t->getStyle(c, item, out);
}
int32_t styleText(QeRef e, QeRef i, QeRef charset, _qeString* out, bool classes) {
  void* item = nullptr;
  const QeLayoutItemStyleImpl* t = nullptr;
  Context* c = enterItem(e, i, QE_ILayoutItemStyle, &item, &t);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  auto read = classes ? t->getClasses : t->getOverrideStyle;
  if (!read) return report(c, QE_INVALID_OPERATION), 0;
  QeTextBuffer buffer{nullptr, 0, 0};
  int32_t ok = read(c, item, &buffer);
  if (ok) ok = layout::exportItemText(c, charset, buffer.data, static_cast<int32_t>(buffer.length), out);
  release(c, buffer.data);
  return ok;
}
int32_t getClasses(QeRef e, QeRef i, QeRef charset, _qeString* out) { return styleText(e, i, charset, out, true); }
int32_t getOverrideStyle(QeRef e, QeRef i, QeRef charset, _qeString* out) {
  return styleText(e, i, charset, out, false);
}

QeRef getInkStroke(QeRef e, QeRef i) {
  void* item = nullptr;
  const QeLayoutItemInkElementImpl* t = nullptr;
  Context* c = enterItem(e, i, QE_ILayoutItemInkElement, &item, &t);
  if (!c) return nullptr;
  void* stroke = t->getInkStroke(c, item);
  if (!stroke) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return nullptr;
  }
  return services(c)->references->newReference(c, stroke, 0);
}

}  // namespace
}  // namespace doc::api

namespace doc {
const QeILayoutItemStyle kLayoutItemStyleApi = {api::getStyle, api::getClasses, api::getOverrideStyle};
const QeILayoutItemInkElement kLayoutItemInkElementApi = {api::getInkStroke};
}  // namespace doc
