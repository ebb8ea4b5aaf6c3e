// A binding family over the probe module, written the way the library's own families are.
#pragma once

#include <string>

#include "probe_module.h"
#include "velinor/engine/binding.h"
#include "velinor/engine/func_stub.h"
#include "velinor/engine/user_object.h"

namespace probe {

using velinor::engine::Expected;

class Probe : public velinor::engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  Probe() noexcept = default;
  explicit Probe(int32_t value);

  Expected<void> setValue_(int32_t value) const;
  Expected<int32_t> getValue_() const;
  Expected<bool> isPositive_() const;
  Expected<Probe> getFirstChild_() const;
  Probe getFirstChild() const { return getFirstChild_().get(); }
  Expected<void> setFirstChild_(const Probe& child) const;
  Expected<Probe> createChild_() const;
  Expected<std::string> getText_() const;
  Expected<void> setText_(const std::string& text) const;
  Expected<void> fail_(int32_t code) const;
  using VisitFunction = int32_t (*)(int32_t value, void* userParam);
  Expected<int32_t> visit_(VisitFunction function, void* userParam) const;
  Expected<int32_t> notify_(const velinor::engine::UserObject& listener, int32_t value) const;
};

// The slot of the family; tests that count fetches make slots of their own.
velinor::engine::InterfaceSlot<ProbeApi>& probeApi();

}  // namespace probe
