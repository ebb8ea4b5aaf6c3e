// QE_ILayoutGroup (3285) as clients call it: each entry resolves its handle, finds the element's own table
// and hands the call to it. Words the element table does not serve answer INVALID_OPERATION.
#include "interfaces/entry.h"
#include "module/tables.h"

namespace doc::api {
namespace {

template <typename Table>
struct Entered {
  Context* context = nullptr;
  void* object = nullptr;
  const Table* table = nullptr;
  explicit operator bool() const { return table != nullptr; }
};

template <typename Table>
Entered<Table> enter(QeRef engine, QeRef reference, int32_t interfaceId) {
  Entered<Table> e;
  e.context = entryContext(engine);
  if (!e.context) return e;
  e.object = reference ? services(e.context)->references->resolveReference(e.context, reference) : nullptr;
  if (!e.object) {
    if (!errorCode(e.context)) report(e.context, QE_INVALID_OBJECT);
    return e;
  }
  const void* own = implementation(e.context, e.object, interfaceId);
  if (!own || own == QE_INTERFACE_API_TABLE) {
    report(e.context, QE_INVALID_OPERATION);
    return e;
  }
  e.table = static_cast<const Table*>(own);
  return e;
}

QeRef adopt(Context* c, void* held) {
  if (!held) return nullptr;
  QeRef reference = services(c)->references->newReference(c, held, QE_REFERENCE_ADOPT);
  if (!reference) drop(c, held);
  return reference;
}

// The word is not served: the failure every unserved entry gives.
template <typename Result>
Result unserved(QeRef engine) {
  if (Context* c = entryContext(engine)) report(c, QE_INVALID_OPERATION);
  return Result{};
}

// ---- layout groups

using GroupEntered = Entered<QeLayoutGroupTable>;
GroupEntered group(QeRef engine, QeRef reference) {
  return enter<QeLayoutGroupTable>(engine, reference, QE_ILayoutGroup);
}

int32_t groupIsLayer(QeRef engine, QeRef g) {
  GroupEntered e = group(engine, g);
  return e ? e.table->isLayer(e.context, e.object) : -1;
}
int32_t groupGetChildGroupCount(QeRef engine, QeRef g) {
  GroupEntered e = group(engine, g);
  return e ? e.table->getChildGroupCount(e.context, e.object) : -1;
}
QeRef groupGetChildGroupAt(QeRef engine, QeRef g, int32_t index) {
  GroupEntered e = group(engine, g);
  return e ? adopt(e.context, e.table->getChildGroupAt(e.context, e.object, index)) : nullptr;
}
QeRef groupGetParentGroup(QeRef engine, QeRef g) {
  GroupEntered e = group(engine, g);
  return e ? adopt(e.context, e.table->getParentGroup(e.context, e.object)) : nullptr;
}
int32_t groupGetIndexInParentGroup(QeRef engine, QeRef g) {
  GroupEntered e = group(engine, g);
  return e ? e.table->getIndexInParentGroup(e.context, e.object) : -1;
}
int32_t groupRemoveChildGroupAt(QeRef engine, QeRef, int32_t) { return unserved<int32_t>(engine); }
int32_t groupRemoveChildGroup(QeRef engine, QeRef, QeRef) { return unserved<int32_t>(engine); }
QeRef groupAppendChildGroup(QeRef engine, QeRef) { return unserved<QeRef>(engine); }
int32_t groupAppendInto(QeRef engine, QeRef, QeRef) { return unserved<int32_t>(engine); }
int32_t groupSetChildGroupIndex(QeRef engine, QeRef, QeRef, int32_t) { return unserved<int32_t>(engine); }
int32_t groupAddToGroup(QeRef engine, QeRef, QeRef) { return unserved<int32_t>(engine); }
int32_t groupRemoveFromGroup(QeRef engine, QeRef, QeRef) { return unserved<int32_t>(engine); }
int32_t groupGetBox(QeRef engine, QeRef g, QeRectangle* box) {
  GroupEntered e = group(engine, g);
  if (!e) return 0;
  if (!box) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return e.table->getBox(e.context, e.object, &box->x, &box->y, &box->width, &box->height);
}
int32_t groupSetBox(QeRef engine, QeRef g, const QeRectangle* box) {
  GroupEntered e = group(engine, g);
  if (!e) return 0;
  if (!box) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return e.table->setBox(e.context, e.object, box->x, box->y, box->width, box->height);
}
int32_t groupGetId(QeRef engine, QeRef g, QeRef cs, _qeString* id) {
  GroupEntered e = group(engine, g);
  return e ? exportElementId(e.context, e.object, cs, id) : 0;
}

}  // namespace
}  // namespace doc::api

namespace doc {
const QeILayoutGroup kLayoutGroupApi = {
    api::groupIsLayer,          api::groupGetChildGroupCount, api::groupGetChildGroupAt,  api::groupGetParentGroup,
    api::groupGetIndexInParentGroup, api::groupRemoveChildGroupAt, api::groupRemoveChildGroup,
    api::groupAppendChildGroup, api::groupAppendInto,         api::groupSetChildGroupIndex, api::groupAddToGroup,
    api::groupRemoveFromGroup,  api::groupGetBox,             api::groupSetBox,           api::groupGetId,
};
}  // namespace doc
