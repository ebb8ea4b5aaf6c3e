// Arc, line and point items: stroke items whose ink object is one of the ink's geometric primitives. They
// keep no geometry of their own and read the primitive on every call; the rest is the stroke item's.
#include <cstring>

#include "layout/item_measures.h"
#include "layout/layout.h"
#include "module/tables.h"

namespace doc::layout {

namespace {

const ItemMethods* strokeMethods() { return static_cast<const ItemMethods*>(kStrokeItemClass.methodTable); }
void* heldPrimitive(Context*, void* item) { return static_cast<HeldStroke*>(item)->stroke; }
const QePrimitiveImpl* primitiveOf(Context* c, void* item) {
  void* primitive = static_cast<HeldStroke*>(item)->stroke;
  return primitive ? static_cast<const QePrimitiveImpl*>(implementation(c, primitive, QE_IPrimitive)) : nullptr;
}

uint32_t primitiveItemSize() { return kStrokeItemClass.instanceSize(); }

// The stroke item's record forms; the kinds do not check which primitive they are given.
int32_t construct(Context* c, void* item, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeStrokeItemParameters)) &&
      size != static_cast<int32_t>(sizeof(QeAttachedStrokeParameters)) &&
      size != static_cast<int32_t>(sizeof(QeDetachedStrokeCopyParameters))) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  return kStrokeItemClass.constructors->constructWithParams(c, item, parameters, size);
}
void destroy(Context* c, void* item) { strokeMethods()->header.destroy(c, item); }
void* parentGroup(Context* c, void* item) { return strokeMethods()->getParentGroupNode(c, item); }
QeDomNode* element(Context* c, void* item) { return strokeMethods()->getElementNode(c, item); }
void* ownerTree(Context* c, void* item) { return strokeMethods()->getOwnerTree(c, item); }
int32_t appendId(Context* c, void* item, QeTextBuffer* buffer) { return strokeMethods()->appendId(c, item, buffer); }

int32_t readData(Context* c, void* item, void* out, int32_t size) {
  const QePrimitiveImpl* p = primitiveOf(c, item);
  return p ? p->getData(c, static_cast<HeldStroke*>(item)->stroke, out, size) : 0;
}
int32_t endPointForm(Context* c, void* item, QeEndpointEllipticArc* out) {
  return readData(c, item, out, sizeof *out);
}
int32_t centreForm(Context* c, void* item, QeCenterEllipticArc* out) { return readData(c, item, out, sizeof *out); }
int32_t segment(Context* c, void* item, QeLineSegment* out) { return readData(c, item, out, sizeof *out); }
int32_t firstDecoration(Context* c, void* item) {
  const QePrimitiveImpl* p = primitiveOf(c, item);
  return p ? static_cast<int32_t>(p->getFirstDecoration(c, static_cast<HeldStroke*>(item)->stroke)) : -1;
}
int32_t lastDecoration(Context* c, void* item) {
  const QePrimitiveImpl* p = primitiveOf(c, item);
  return p ? static_cast<int32_t>(p->getLastDecoration(c, static_cast<HeldStroke*>(item)->stroke)) : -1;
}
// Answers what the point read answered (a failed read is not a point).
int32_t point(Context* c, void* item, QeInkPoint* out) {
  const HeldStroke* h = static_cast<HeldStroke*>(item);
  // The ink's reads trust their range: a stroke without samples has no point to read.
  if (!h->strokeTable || h->strokeTable->getSampleCount(c, h->stroke) < 1) return 0;
  return h->strokeTable->getPoints(c, h->stroke, 0, 1, out) != 0 ? 1 : 0;
}

struct ArcMethods {
  ItemMethods common;
  void* (*primitive)(Context*, void*);  // 6
  int32_t (*getEndPointParametrization)(Context*, void*, QeEndpointEllipticArc*);
  int32_t (*getCenterParametrization)(Context*, void*, QeCenterEllipticArc*);
  int32_t (*getFirstDecoration)(Context*, void*);
  int32_t (*getLastDecoration)(Context*, void*);
};
struct LineMethods {
  ItemMethods common;
  void* (*primitive)(Context*, void*);
  int32_t (*getLineSegment)(Context*, void*, QeLineSegment*);
  int32_t (*getFirstDecoration)(Context*, void*);
  int32_t (*getLastDecoration)(Context*, void*);
};
struct PointMethods {
  ItemMethods common;
  void* (*primitive)(Context*, void*);
  int32_t (*getPoint)(Context*, void*, QeInkPoint*);
};
constexpr int kArcDescriptor = 22, kLineDescriptor = 23, kPointDescriptor = 24;
const ArcMethods kArcMethods = {
    {{destroy, &kDescriptors[kArcDescriptor]}, parentGroup, element, ownerTree, appendId},
    heldPrimitive, endPointForm, centreForm, firstDecoration, lastDecoration};
const LineMethods kLineMethods = {
    {{destroy, &kDescriptors[kLineDescriptor]}, parentGroup, element, ownerTree, appendId},
    heldPrimitive, segment, firstDecoration, lastDecoration};
const PointMethods kPointMethods = {
    {{destroy, &kDescriptors[kPointDescriptor]}, parentGroup, element, ownerTree, appendId}, heldPrimitive, point};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// Arcs are not sample strokes to their callers, although the stroke item serves that interface.
const void* arcInterface(Context*, int32_t id) {
  if (id == QE_ILayoutItemArc) return QE_INTERFACE_API_TABLE;
  if (id == QE_ZOreStroke) return QE_INTERFACE_REFUSED;
  return nullptr;
}
const void* lineInterface(Context*, int32_t id) { return id == QE_ILayoutItemLine ? QE_INTERFACE_API_TABLE : nullptr; }
const void* pointInterface(Context*, int32_t id) {
  return id == QE_ILayoutItemPoint ? QE_INTERFACE_API_TABLE : nullptr;
}

// ---- the function interfaces: context, target, kind, out record, then the method word
using QeRef = _qeReference*;
Context* enterKind(QeRef engine, QeRef reference, void** object, int32_t type) {
  return enterItem(engine, reference, object, type);
}
template <class Table>
const Table* tableOf(void* item) {
  return static_cast<const Table*>(static_cast<const QeObjectHeader*>(item)->methods);
}

int32_t apiEndPoint(QeRef e, QeRef i, QeEndpointEllipticArc* out) {
  void* item = nullptr;
  Context* c = enterKind(e, i, &item, QE_LayoutItemArc);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  return tableOf<ArcMethods>(item)->getEndPointParametrization(c, item, out);
}
int32_t apiCentre(QeRef e, QeRef i, QeCenterEllipticArc* out) {
  void* item = nullptr;
  Context* c = enterKind(e, i, &item, QE_LayoutItemArc);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  return tableOf<ArcMethods>(item)->getCenterParametrization(c, item, out);
}
int32_t apiArcFirst(QeRef e, QeRef i) {
  void* item = nullptr;
  Context* c = enterKind(e, i, &item, QE_LayoutItemArc);
  return c ? tableOf<ArcMethods>(item)->getFirstDecoration(c, item) : -1;
}
int32_t apiArcLast(QeRef e, QeRef i) {
  void* item = nullptr;
  Context* c = enterKind(e, i, &item, QE_LayoutItemArc);
  return c ? tableOf<ArcMethods>(item)->getLastDecoration(c, item) : -1;
}
int32_t apiSegment(QeRef e, QeRef i, QeLineSegment* out) {
  void* item = nullptr;
  Context* c = enterKind(e, i, &item, QE_LayoutItemLine);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  return tableOf<LineMethods>(item)->getLineSegment(c, item, out);
}
int32_t apiLineFirst(QeRef e, QeRef i) {
  void* item = nullptr;
  Context* c = enterKind(e, i, &item, QE_LayoutItemLine);
  return c ? tableOf<LineMethods>(item)->getFirstDecoration(c, item) : -1;
}
int32_t apiLineLast(QeRef e, QeRef i) {
  void* item = nullptr;
  Context* c = enterKind(e, i, &item, QE_LayoutItemLine);
  return c ? tableOf<LineMethods>(item)->getLastDecoration(c, item) : -1;
}
int32_t apiPoint(QeRef e, QeRef i, QeInkPoint* out) {
  void* item = nullptr;
  Context* c = enterKind(e, i, &item, QE_LayoutItemPoint);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  return tableOf<PointMethods>(item)->getPoint(c, item, out);
}

}  // namespace
}  // namespace doc::layout

namespace doc {
const QeClassRecord kArcItemClass = {layout::primitiveItemSize, &layout::kArcMethods.common.header,
                                     &layout::kConstructors, layout::arcInterface, nullptr, nullptr};
const QeClassRecord kLineItemClass = {layout::primitiveItemSize, &layout::kLineMethods.common.header,
                                      &layout::kConstructors, layout::lineInterface, nullptr, nullptr};
const QeClassRecord kPointItemClass = {layout::primitiveItemSize, &layout::kPointMethods.common.header,
                                       &layout::kConstructors, layout::pointInterface, nullptr, nullptr};
const QeILayoutItemArc kArcItemApi = {layout::apiEndPoint, layout::apiCentre, layout::apiArcFirst,
                                      layout::apiArcLast};
const QeILayoutItemLine kLineItemApi = {layout::apiSegment, layout::apiLineFirst, layout::apiLineLast};
const QeILayoutItemPoint kPointItemApi = {layout::apiPoint};
}  // namespace doc
