// The shape every C API entry of the module shares: the context from the engine handle, the target
// resolved and checked (by type or by interface), texts imported, results turned into references.
#pragma once

#include "tables.h"

namespace ink {

// The engine's context with its last error cleared, or null (nothing to report to).
Context* entryContext(_qeReference* engine);

struct Target {
  Context* context = nullptr;
  void* object = nullptr;
  const void* impl = nullptr;  // the object's table of the interface (interface check)
};

// Interface check: a target whose type does not implement the interface is INVALID_OPERATION.
bool enterInterface(_qeReference* engine, _qeReference* reference, int32_t interfaceId, Target& target);
// Type check: a target that is not an instance of the type is INVALID_OPERATION (with the message, if any).
bool enterType(_qeReference* engine, _qeReference* reference, int32_t typeId, Target& target,
               const char* message = nullptr);

// A caller's object argument, INVALID_OBJECT when it does not resolve to an instance of the type.
void* argumentOfType(Context* context, _qeReference* reference, int32_t typeId);

// A caller's text as a zero-terminated copy in the engine's default charset (freed with release()).
// Until the core's string services are there, the default charset (UTF-8) is the one accepted.
char* importText(Context* context, _qeReference* charset, const _qeString* text);
// A module text lent to the caller: the bytes stay the module's as long as their object lives.
int32_t exportText(Context* context, const char* text, _qeReference* charset, _qeString* out);

// A new client reference to an unheld object; the object is discarded when none can be made.
_qeReference* handOut(Context* context, void* object);

}  // namespace ink
