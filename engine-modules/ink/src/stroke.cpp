// InkStroke: the handle through which strokes reach clients; it holds one ink item and answers for it.
#include "tables.h"

namespace ink {
namespace {

const void* itemIn(const void* stroke) { return static_cast<const Stroke*>(stroke)->item; }
const StrokeImpl& of(const void* stroke) { return itemMethods(itemIn(stroke))->stroke; }

template <auto Member, typename R, typename... A>
R forward(Context* context, const void* stroke, A... a) {
  return (of(stroke).*Member)(context, itemIn(stroke), a...);
}

const StrokeImpl kForwarding = {
    forward<&StrokeImpl::getFormat, void*, uint8_t*>,
    forward<&StrokeImpl::getTimestamp, int64_t>,
    forward<&StrokeImpl::isFirstPointIncluded, int32_t>,
    forward<&StrokeImpl::isLastPointIncluded, int32_t>,
    forward<&StrokeImpl::isFirstPointPenDown, int32_t>,
    forward<&StrokeImpl::isLastPointPenUp, int32_t>,
    forward<&StrokeImpl::getSampleCount, uint32_t>,
    forward<&StrokeImpl::isPointArrayCompatible, int32_t>,
    forward<&StrokeImpl::getPointArray, const QeInkPoint*>,
    forward<&StrokeImpl::getPoints, int32_t, uint32_t, uint32_t, QeInkPoint*>,
    forward<&StrokeImpl::isFloatArrayCompatible, int32_t, uint32_t>,
    forward<&StrokeImpl::getFloatArray, const float*, uint32_t>,
    forward<&StrokeImpl::getValuesAsFloat, int32_t, uint32_t, uint32_t, uint32_t, float*, uint32_t>,
    forward<&StrokeImpl::isInt32ArrayCompatible, int32_t, uint32_t>,
    forward<&StrokeImpl::getInt32Array, const int32_t*, uint32_t>,
    forward<&StrokeImpl::getValuesAsInt32, int32_t, uint32_t, uint32_t, uint32_t, int32_t*, uint32_t>,
    forward<&StrokeImpl::isInt64ArrayCompatible, int32_t, uint32_t>,
    forward<&StrokeImpl::getInt64Array, const int64_t*, uint32_t>,
    forward<&StrokeImpl::getValuesAsInt64, int32_t, uint32_t, uint32_t, uint32_t, int64_t*, uint32_t>,
};

int32_t construct(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeInkStrokeParameters)) || !parameters) return 0;
  void* item = static_cast<const QeInkStrokeParameters*>(parameters)->item;
  if (!isA(context, item, QE_InkItem) || isA(context, item, QE_InkStroke)) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  static_cast<Stroke*>(object)->item = hold(context, item);
  return static_cast<Stroke*>(object)->item ? 1 : 0;
}

void destroy(Context* context, void* object) {
  drop(context, static_cast<Stroke*>(object)->item);
  static_cast<Stroke*>(object)->item = nullptr;
  destroyBase(context, object, QE_UserObjectBase);
}

// Handles on one item stand for each other and for the item.
int32_t handleEquals(Context* context, const void* self, const void* other) {
  if (isA(context, other, QE_InkStroke)) return itemIn(other) == itemIn(self);
  return isA(context, other, QE_InkItem) && other == itemIn(self);
}
const QeEqualityImpl kEquality = {handleEquals};

// The item's own primitive table; a handle on anything but an arc or a line has none to offer.
const PrimitiveImpl* primitiveOf(Context* context, const void* stroke) {
  const int32_t type = items(context)->getItemType(context, itemIn(stroke));
  const void* table = type == QE_ArcPrimitive || type == QE_LinePrimitive
                          ? implementation(context, itemIn(stroke), QE_IPrimitive)
                          : nullptr;
  if (!table) report(context, QE_INVALID_OPERATION);
  return static_cast<const PrimitiveImpl*>(table);
}
const PrimitiveImpl kPrimitiveForwarding = {
    [](Context* c, const void* s, void* out, int32_t size) {
      const PrimitiveImpl* p = primitiveOf(c, s);
      return p ? p->getData(c, itemIn(s), out, size) : 0;
    },
    [](Context* c, const void* s) {
      const PrimitiveImpl* p = primitiveOf(c, s);
      return p ? p->getFirstDecoration(c, itemIn(s)) : 0xFFFFFFFFu;
    },
    [](Context* c, const void* s, float* out) {
      const PrimitiveImpl* p = primitiveOf(c, s);
      return p ? p->getFirstTangentAngle(c, itemIn(s), out) : 0;
    },
    [](Context* c, const void* s) {
      const PrimitiveImpl* p = primitiveOf(c, s);
      return p ? p->getLastDecoration(c, itemIn(s)) : 0xFFFFFFFFu;
    },
    [](Context* c, const void* s, float* out) {
      const PrimitiveImpl* p = primitiveOf(c, s);
      return p ? p->getLastTangentAngle(c, itemIn(s), out) : 0;
    },
};

// Asked without an object, a handle offers IPrimitive but not IGlyph; the IGlyph entries look at its item.
const void* getInterface(Context*, int32_t id) {
  if (id == QE_ZOreStroke) return &kForwarding;
  if (id == QE_IEquality) return &kEquality;
  if (id == QE_IPrimitive) return &kPrimitiveForwarding;
  return nullptr;
}

int32_t reportedType(Context* context, void* object) {
  return items(context)->getItemType(context, static_cast<Stroke*>(object)->item);
}

uint32_t instanceSize() { return sizeof(Stroke); }
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};
const QeMethodTableHeader kMethods = {destroy, descriptorAt(kStrokeIndex)};

void* copyStroke(Context* context, void* stroke) {
  void* copy = items(context)->copyItem(context, static_cast<Stroke*>(stroke)->item, 1);
  if (!copy) return nullptr;
  const QeInkStrokeParameters parameters = {copy};
  void* handle = services(context)->types->createObjectWithParams(context, QE_InkStroke, &parameters, sizeof parameters);
  if (!handle) services(context)->types->discardObject(context, copy);
  return handle;
}

}  // namespace

const StrokeFunctions kStrokeFunctions = {copyStroke};

const QeClassRecord kStrokeClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, reportedType};

}  // namespace ink
