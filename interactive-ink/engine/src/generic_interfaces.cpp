#include "velinor/engine/generic_interfaces.h"

#include "velinor/engine/binding.h"

namespace velinor::engine {

namespace {

InterfaceSlot<QeIAttachTarget> attachTargetApi{QE_IAttachTarget};
InterfaceSlot<QeICompilable> compilableApi{QE_ICompilable};
InterfaceSlot<QeIRunnable> runnableApi{QE_IRunnable};

// Calls a word that takes a progress function and its user pointer. The record lives for the call only.
template <typename Table, typename Function>
Expected<void> call_with_progress(InterfaceSlot<Table>& slot, const char* method, Function Table::*word,
                                  _qeReference* object, NotifyProgressFunction progress, void* userParam) {
  ProgressData data{userParam, progress};
  return call<Action>(slot, method, word, object, progress_stub(progress), &data);
}

}  // namespace

Expected<void> IAttachTarget::attach_(const ManagedObject& object) const {
  return call<Action>(attachTargetApi, "attach_", &QeIAttachTarget::attach, reference(), object.reference());
}

Expected<void> IAttachTarget::detach_(const ManagedObject& object) const {
  return call<Action>(attachTargetApi, "detach_", &QeIAttachTarget::detach, reference(), object.reference());
}

Expected<int> IAttachTarget::getAttachedCount_() const {
  return call<Count<int>>(attachTargetApi, "getAttachedCount_", &QeIAttachTarget::getAttachedCount, reference());
}

Expected<EngineObject> IAttachTarget::getAttachedAt_(int index) const {
  return call<Created<EngineObject>>(attachTargetApi, "getAttachedAt_", &QeIAttachTarget::getAttachedAt, reference(),
                                     index);
}

Expected<bool> ICompilable::isCompiled_() const {
  return call<Truth>(compilableApi, "isCompiled_", &QeICompilable::isCompiled, reference());
}

Expected<void> ICompilable::compile_(NotifyProgressFunction progress, void* userParam) const {
  return call_with_progress(compilableApi, "compile_", &QeICompilable::compile, reference(), progress, userParam);
}

Expected<void> ICompilable::decompile_(NotifyProgressFunction progress, void* userParam) const {
  return call_with_progress(compilableApi, "decompile_", &QeICompilable::decompile, reference(), progress, userParam);
}

Expected<void> IRunnable::run_(NotifyProgressFunction progress, void* userParam) const {
  return call_with_progress(runnableApi, "run_", &QeIRunnable::run, reference(), progress, userParam);
}

}  // namespace velinor::engine
