// Views of engine objects through the generic interfaces that module types implement: objects that
// others are attached to, objects that are compiled, and objects that run.
#pragma once

#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/trampolines.h"

namespace velinor::engine {

class IAttachTarget : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IAttachTarget() noexcept = default;
  explicit IAttachTarget(const ManagedObject& object) : ManagedObject(object) {}

  // Any binding object is passed as it is, without a reference of its own.
  Expected<void> attach_(const ManagedObject& object) const;
  Expected<void> detach_(const ManagedObject& object) const;
  Expected<int> getAttachedCount_() const;
  // A null answer is a failure, whatever the engine reports.
  Expected<EngineObject> getAttachedAt_(int index) const;
};

// The progress function may be null; the engine calls it only during the call.
class ICompilable : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ICompilable() noexcept = default;
  explicit ICompilable(const ManagedObject& object) : ManagedObject(object) {}

  Expected<bool> isCompiled_() const;
  Expected<void> compile_(NotifyProgressFunction progress, void* userParam) const;
  Expected<void> decompile_(NotifyProgressFunction progress, void* userParam) const;
};

class IRunnable : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IRunnable() noexcept = default;
  explicit IRunnable(const ManagedObject& object) : ManagedObject(object) {}

  Expected<void> run_(NotifyProgressFunction progress, void* userParam) const;
};

}  // namespace velinor::engine
