// The pending stroke (3365): every operation locks, forwards to the inner builder and unlocks.
#include "pending.h"

#include "tables.h"

namespace gesture {
namespace {

PendingStroke* pendingOf(const void* object) { return static_cast<PendingStroke*>(const_cast<void*>(object)); }

class Locked {
 public:
  Locked(Context* context, PendingStroke* p) : locks_(services(context)->locks), p_(p) { locks_->acquireLock(&p_->lock); }
  ~Locked() { locks_->releaseLock(&p_->lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  const QeLockServices* locks_;
  PendingStroke* p_;
};

template <auto Slot, typename Result, typename Object, typename... Args>
Result forward(Context* context, Object object, Args... args) {
  PendingStroke* p = pendingOf(object);
  Locked lock(context, p);
  return (p->innerMethods->*Slot)(context, p->inner, args...);
}

int32_t addSampleVarArgs(Context* context, void* object, const char* types, ...) {
  va_list values;
  va_start(values, types);
  PendingStroke* p = pendingOf(object);
  int32_t result;
  {
    Locked lock(context, p);
    result = p->innerMethods->addSampleV(context, p->inner, types, values);
  }
  va_end(values);
  return result;
}

int32_t addSampleList(Context* context, void* object, const char* types, va_list values) {
  PendingStroke* p = pendingOf(object);
  Locked lock(context, p);
  return p->innerMethods->addSampleV(context, p->inner, types, values);
}

void clear(Context* context, void* object) {
  PendingStroke* p = pendingOf(object);
  Locked lock(context, p);
  p->innerMethods->clear(context, p->inner);
}

uint32_t pendingSize() { return sizeof(PendingStroke); }

void destroy(Context* context, void* object) {
  PendingStroke* p = pendingOf(object);
  if (p->lockMade) services(context)->locks->destroyLock(&p->lock);
  if (p->inner) services(context)->holds->releaseObject(context, p->inner);
  destroyBase(context, object, QE_UserObjectBase);
}

// A wrong block fails creation without a code of its own. The fitting modes make a stroke fitter; the
// fitter takes no incremental flag at creation, so the flag is kept here.
int32_t construct(Context* context, void* object, const void* block, int32_t byteSize) {
  if (!block || byteSize != static_cast<int32_t>(sizeof(PendingParameters))) return 0;
  const auto* parameters = static_cast<const PendingParameters*>(block);
  if (!parameters->format) return 0;
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  PendingStroke* p = pendingOf(object);
  const QeObjectHeader header = p->header;
  std::memset(p, 0, sizeof *p);
  p->header = header;
  const bool plain = parameters->fittingMode == QE_INK_SAMPLER_NO_FITTING;
  p->incremental = parameters->fittingMode == QE_INK_SAMPLER_INCREMENTAL_INVALIDATE_NO_FITTING;
  void* inner = services(context)->types->createObjectWithArgument(
      context, plain ? QE_InkStrokeBuilder : QE_StrokeFitter, parameters->format);
  if (inner) p->inner = services(context)->holds->retainObject(context, inner);
  if (p->inner) {
    p->innerMethods = methodSlots<StrokeBuilderMethodSlots>(p->inner);
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    p->innerStroke = static_cast<const StrokeReadSlots*>(
        services(context)->objects->queryInterface(context, p->inner, QE_ZOreStroke));
    services(context)->memory->exchangeError(context, saved);
    p->lockMade = services(context)->locks->initLock(&p->lock) != 0;
  }
  if (!p->inner || !p->innerStroke || !p->lockMade) {
    destroy(context, object);
    return 0;
  }
  return 1;
}

// Reading the pending stroke as a stroke: each entry under the lock, on the inner builder.
template <auto Slot, typename Result, typename... Args>
Result read(Context* context, const void* object, Args... args) {
  PendingStroke* p = pendingOf(object);
  Locked lock(context, p);
  return (p->innerStroke->*Slot)(context, p->inner, args...);
}

using S = StrokeReadSlots;
const StrokeReadSlots kStrokeTable = {
    read<&S::getFormat, void*, uint8_t*>,
    read<&S::getTimestamp, int64_t>,
    read<&S::isFirstPointIncluded, int32_t>,
    read<&S::isLastPointIncluded, int32_t>,
    read<&S::isFirstPointPenDown, int32_t>,
    read<&S::isLastPointPenUp, int32_t>,
    read<&S::getSampleCount, uint32_t>,
    read<&S::isPointArrayCompatible, int32_t>,
    read<&S::getPointArray, const QeInkPoint*>,
    read<&S::getPoints, int32_t, uint32_t, uint32_t, QeInkPoint*>,
    read<&S::isFloatArrayCompatible, int32_t, uint32_t>,
    read<&S::getFloatArray, const float*, uint32_t>,
    read<&S::getValuesAsFloat, int32_t, uint32_t, uint32_t, uint32_t, float*, uint32_t>,
    read<&S::isInt32ArrayCompatible, int32_t, uint32_t>,
    read<&S::getInt32Array, const int32_t*, uint32_t>,
    read<&S::getValuesAsInt32, int32_t, uint32_t, uint32_t, uint32_t, int32_t*, uint32_t>,
    read<&S::isInt64ArrayCompatible, int32_t, uint32_t>,
    read<&S::getInt64Array, const int64_t*, uint32_t>,
    read<&S::getValuesAsInt64, int32_t, uint32_t, uint32_t, uint32_t, int64_t*, uint32_t>,
};

const void* pendingInterface(Context*, int32_t id) { return id == QE_ZOreStroke ? &kStrokeTable : nullptr; }

const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

const StrokeBuilderMethodSlots kMethods = {
    destroy,
    descriptorAt(kPendingIndex),
    forward<&StrokeBuilderMethodSlots::getFormat, void*, const void*, uint8_t*>,
    clear,
    addSampleVarArgs,
    addSampleList,
    forward<&StrokeBuilderMethodSlots::addSampleA_f, int32_t, void*, const float*, uint32_t>,
    forward<&StrokeBuilderMethodSlots::appendSample, int32_t, void*, const void*, uint32_t>,
    forward<&StrokeBuilderMethodSlots::getSampleCount, uint32_t, const void*>,
    forward<&StrokeBuilderMethodSlots::getUnitOfKind, int32_t, const void*, uint32_t, void*>,
    forward<&StrokeBuilderMethodSlots::createStroke, void*, void*, int32_t, void*>,
    forward<&StrokeBuilderMethodSlots::setValuesFromFloat, int32_t, void*, uint32_t, uint32_t, uint32_t, const void*, uint32_t>,
    forward<&StrokeBuilderMethodSlots::setValuesFromDouble, int32_t, void*, uint32_t, uint32_t, uint32_t, const void*, uint32_t>,
    forward<&StrokeBuilderMethodSlots::setValuesFromInt32, int32_t, void*, uint32_t, uint32_t, uint32_t, const void*, uint32_t>,
    forward<&StrokeBuilderMethodSlots::setValuesFromInt64, int32_t, void*, uint32_t, uint32_t, uint32_t, const void*, uint32_t>,
    forward<&StrokeBuilderMethodSlots::getDifferentialExtent, int32_t, const void*, _qeExtent*>,
};

}  // namespace

const QeClassRecord kPendingStrokeClass = {pendingSize, &kMethods, &kConstructors, pendingInterface, nullptr, nullptr};

}  // namespace gesture
