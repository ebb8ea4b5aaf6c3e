// Interfaces that module types implement: attach targets (152), compilables (153), input consumers (163)
// and runnables (164). The client tables check the references and hand each call to the type's own
// table; a type that implements none of them answers NO_SUCH_INTERFACE.
#include "input_part.h"
#include "kernel/entry.h"

namespace qecore {
namespace {

// The type's own table of the interface, with the engine and the object; null (reported) otherwise.
template <typename Impl>
const Impl* implOf(_qeReference* engineHandle, _qeReference* reference, int32_t interfaceId, const char* what,
                   Engine*& engine, ObjectRecord*& object) {
  engine = enter(engineHandle);
  object = engine ? resolve(*engine, reference) : nullptr;
  if (!object) return nullptr;
  const void* table = queryInterface(*engine, object, interfaceId);
  if (!table || table == QE_INTERFACE_API_TABLE) {
    setError(engine, QE_NO_SUCH_INTERFACE, "target is not a %s", what);
    return nullptr;
  }
  return static_cast<const Impl*>(table);
}

// Calls `work(engine, impl, instance)` when the target implements the interface, else answers `failure`.
template <typename Impl, typename Result, typename Work>
Result dispatch(_qeReference* engineHandle, _qeReference* reference, int32_t interfaceId, const char* what,
                Result failure, Work&& work) {
  Engine* engine;
  ObjectRecord* object;
  const Impl* impl = implOf<Impl>(engineHandle, reference, interfaceId, what, engine, object);
  return impl ? work(*engine, *impl, object->instance()) : failure;
}

// An argument object given by reference.
void* argument(Engine& engine, _qeReference* reference) {
  ObjectRecord* object = resolve(engine, reference);
  return object ? object->instance() : nullptr;
}

// A new client reference to an object a module answered (not held for the caller).
_qeReference* handOut(Engine& engine, void* instance) {
  ObjectRecord* record = ObjectRecord::of(instance);
  if (!record) {
    if (instance) setError(&engine, QE_INTERNAL_ERROR, "the module answered no engine object");
    return nullptr;
  }
  return newReference(engine, record, false);
}

// ---- 152

int32_t attach(_qeReference* e, _qeReference* target, _qeReference* object) {
  return dispatch<QeAttachTargetImpl>(e, target, QE_IAttachTarget, "qeAttachTarget", 0,
                                      [&](Engine& engine, const QeAttachTargetImpl& impl, void* self) {
                                        void* attached = argument(engine, object);
                                        return attached ? impl.attach(&engine.context, self, attached) : 0;
                                      });
}

int32_t detach(_qeReference* e, _qeReference* target, _qeReference* object) {
  return dispatch<QeAttachTargetImpl>(e, target, QE_IAttachTarget, "qeAttachTarget", 0,
                                      [&](Engine& engine, const QeAttachTargetImpl& impl, void* self) {
                                        void* attached = argument(engine, object);
                                        return attached ? impl.detach(&engine.context, self, attached) : 0;
                                      });
}

int32_t getAttachedCount(_qeReference* e, _qeReference* target) {
  return dispatch<QeAttachTargetImpl>(e, target, QE_IAttachTarget, "qeAttachTarget", -1,
                                      [&](Engine& engine, const QeAttachTargetImpl& impl, void* self) {
                                        return impl.getAttachedCount(&engine.context, self);
                                      });
}

_qeReference* getAttachedAt(_qeReference* e, _qeReference* target, int32_t index) {
  return dispatch<QeAttachTargetImpl>(e, target, QE_IAttachTarget, "qeAttachTarget", static_cast<_qeReference*>(nullptr),
                                      [&](Engine& engine, const QeAttachTargetImpl& impl, void* self) {
                                        return handOut(engine, impl.getAttachedAt(&engine.context, self, index));
                                      });
}

const QeIAttachTarget kAttachTargetApi = {attach, detach, getAttachedCount, getAttachedAt};

// ---- 153 and 164

int32_t isCompiled(_qeReference* e, _qeReference* object) {
  return dispatch<QeCompilableImpl>(e, object, QE_ICompilable, "qeCompilable", -1,
                                    [&](Engine& engine, const QeCompilableImpl& impl, void* self) {
                                      return impl.isCompiled(&engine.context, self);
                                    });
}

int32_t compile(_qeReference* e, _qeReference* object, QeNotifyProgressFn progress, void* parameter) {
  return dispatch<QeCompilableImpl>(e, object, QE_ICompilable, "qeCompilable", 0,
                                    [&](Engine& engine, const QeCompilableImpl& impl, void* self) {
                                      return impl.compile(&engine.context, self, progress, parameter);
                                    });
}

int32_t decompile(_qeReference* e, _qeReference* object, QeNotifyProgressFn progress, void* parameter) {
  return dispatch<QeCompilableImpl>(e, object, QE_ICompilable, "qeCompilable", 0,
                                    [&](Engine& engine, const QeCompilableImpl& impl, void* self) {
                                      return impl.decompile(&engine.context, self, progress, parameter);
                                    });
}

int32_t run(_qeReference* e, _qeReference* object, QeNotifyProgressFn progress, void* parameter) {
  return dispatch<QeRunnableImpl>(e, object, QE_IRunnable, "qeRunnable", 0,
                                  [&](Engine& engine, const QeRunnableImpl& impl, void* self) {
                                    return impl.run(&engine.context, self, progress, parameter);
                                  });
}

const QeICompilable kCompilableApi = {isCompiled, compile, decompile};
const QeIRunnable kRunnableApi = {run};

// ---- 163

int32_t consumerClear(_qeReference* e, _qeReference* consumer, int32_t flag) {
  return dispatch<QeInputConsumerImpl>(e, consumer, QE_IInputConsumer, "qeInputConsumer", 0,
                                       [&](Engine& engine, const QeInputConsumerImpl& impl, void* self) {
                                         return impl.clear(&engine.context, self, flag);
                                       });
}

// A null source detaches the consumer from its source.
int32_t setSource(_qeReference* e, _qeReference* consumer, _qeReference* source) {
  return dispatch<QeInputConsumerImpl>(e, consumer, QE_IInputConsumer, "qeInputConsumer", 0,
                                       [&](Engine& engine, const QeInputConsumerImpl& impl, void* self) {
                                         void* input = source ? argument(engine, source) : nullptr;
                                         if (source && !input) return 0;
                                         return impl.setSource(&engine.context, self, input);
                                       });
}

_qeReference* getSource(_qeReference* e, _qeReference* consumer) {
  return dispatch<QeInputConsumerImpl>(e, consumer, QE_IInputConsumer, "qeInputConsumer",
                                       static_cast<_qeReference*>(nullptr),
                                       [&](Engine& engine, const QeInputConsumerImpl& impl, void* self) {
                                         return handOut(engine, impl.getSource(&engine.context, self));
                                       });
}

const QeIInputConsumer kInputConsumerApi = {consumerClear, setSource, getSource};

}  // namespace

const QeTypeDescriptor kAttachTargetInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IAttachTarget, -1, -1, nullptr, &kAttachTargetApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kCompilableInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_ICompilable, -1, -1, nullptr, &kCompilableApi, nullptr, nullptr, QE_TYPE_FORMAT,
    0};
const QeTypeDescriptor kInputConsumerInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IInputConsumer, -1, -1, nullptr, &kInputConsumerApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kRunnableInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IRunnable, -1, -1, nullptr, &kRunnableApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};

namespace {

const QeTypeDescriptor* const kDescriptors[] = {
    &kInputCharacterDescriptor,
    &kInputStringDescriptor,
    &kFloatStructuredInputDescriptor,
    &kInputCharacterInterfaceDescriptor,
    &kInputStringInterfaceDescriptor,
    &kInputInterfaceDescriptor,
    &kStructuredInputInterfaceDescriptor,
    &kFloatStructuredInputInterfaceDescriptor,
    &kAttachTargetInterfaceDescriptor,
    &kCompilableInterfaceDescriptor,
    &kInputConsumerInterfaceDescriptor,
    &kRunnableInterfaceDescriptor,
};

}  // namespace

const DescriptorList kInputDescriptors = {kDescriptors, sizeof kDescriptors / sizeof kDescriptors[0]};

}  // namespace qecore
