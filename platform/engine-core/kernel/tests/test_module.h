// A small module linked into the tests: a few types and an interface, registered through the real core.
#pragma once

#include <vector>

#include "qe/module.h"

namespace testmodule {

enum : int32_t {
  kValueInterface = 9000,  // public interface with an API table
  kBase = 9001,            // abstract, parent 4, answers kValueInterface
  kThing = 9002,           // type, parent kBase, property 1 (int32, writable) and 2 (read only)
  kSubThing = 9003,        // type, parent kThing, reports itself as kThing
  kHost = 9005,            // type, parent 4, holds a user object (interface 170)
  kBadParent = 9006,       // type whose parent is never registered
  kListenerInterface = 9007,  // implemented by clients; the module calls them through its invoker table
  kThingValueProperty = kThing << 16 | 1,
  kThingConstantProperty = kThing << 16 | 2,
};

struct ThingParameters {
  int32_t value;
  int32_t unused;
};

// Interface kValueInterface as clients call it.
struct ValueInterface {
  int32_t (*getValue)(_qeReference* engine, _qeReference* object);
  int32_t (*setValue)(_qeReference* engine, _qeReference* object, int32_t value);
};

// kListenerInterface: what clients register on a user object, and the module's invoker of it.
struct ListenerTable {
  int32_t (*changed)(_qeReference* engine, _qeReference* userObject, int32_t value);
};
struct ListenerInvoker {
  int32_t (*changed)(QeModuleContext* context, void* userObject, int32_t value);
};

// The module context of an engine, as the module's own code sees it.
QeModuleContext* contextOf(_qeReference* engine);

extern const QeModuleDescriptor descriptor;     // name "Test", depends on "Engine"
extern const QeTypeDescriptor thingDescriptor;  // for filters

// Type ids whose destroy function ran, in order.
std::vector<int32_t>& destroyLog();

}  // namespace testmodule
