#include "probe_binding.h"

namespace probe {

using namespace velinor::engine;

InterfaceSlot<ProbeApi>& probeApi() {
  static InterfaceSlot<ProbeApi> slot{kProbeApi};
  return slot;
}

namespace {
// A visit callback that throws answers 0 to the engine.
using VisitStub = FuncStub<int32_t(int32_t), 0>;
}  // namespace

Probe::Probe(int32_t value)
    : ManagedObject(adopt_reference, create_object("Probe", kProbeType, ProbeParameters{value})) {}

Expected<void> Probe::setValue_(int32_t value) const {
  return call<Action>(probeApi(), "setValue_", &ProbeApi::setValue, reference(), value);
}

Expected<int32_t> Probe::getValue_() const {
  return call<Count<>>(probeApi(), "getValue_", &ProbeApi::getValue, reference());
}

Expected<bool> Probe::isPositive_() const {
  return call<Truth>(probeApi(), "isPositive_", &ProbeApi::isPositive, reference());
}

Expected<Probe> Probe::getFirstChild_() const {
  return call<Neighbour<Probe>>(probeApi(), "getFirstChild_", &ProbeApi::getFirstChild, reference());
}

Expected<void> Probe::setFirstChild_(const Probe& child) const {
  return call<Action>(probeApi(), "setFirstChild_", &ProbeApi::setFirstChild, reference(), child.reference());
}

Expected<Probe> Probe::createChild_() const {
  return call<Created<Probe>>(probeApi(), "createChild_", &ProbeApi::createChild, reference());
}

Expected<std::string> Probe::getText_() const {
  return call_text(probeApi(), "getText_", &ProbeApi::getText, reference(), static_cast<_qeReference*>(nullptr));
}

Expected<void> Probe::setText_(const std::string& text) const {
  const _qeString record{text.data(), static_cast<int32_t>(text.size())};
  return call<Action>(probeApi(), "setText_", &ProbeApi::setText, reference(), nullptr, &record);
}

Expected<void> Probe::fail_(int32_t code) const {
  return call<Action>(probeApi(), "fail_", &ProbeApi::fail, reference(), code);
}

Expected<int32_t> Probe::visit_(VisitFunction function, void* userParam) const {
  VisitStub::Data data = VisitStub::data(function, userParam);
  return call<ActionResult<>>(probeApi(), "visit_", &ProbeApi::visit, reference(), VisitStub::stubFor(function),
                              &data);
}

Expected<int32_t> Probe::notify_(const UserObject& listener, int32_t value) const {
  return call<ActionResult<>>(probeApi(), "notify_", &ProbeApi::notify, reference(), listener.reference(), value);
}

}  // namespace probe
