// Stored forms of the module's objects (settings, knowledge), written and read element by element
// through a stream. The core stores them through interface 17 (stored_core.cpp maps its object stream
// onto this table).
#pragma once

#include "context.h"

namespace gesture {

struct ElementStream {
  void* stream;
  // Elements of the given size, each in little-endian order on the stream; nonzero on success.
  int32_t (*write)(Context* context, void* stream, const void* elements, uint32_t elementSize, uint32_t count);
  int32_t (*read)(Context* context, void* stream, void* elements, uint32_t elementSize, uint32_t count);
  // Bytes still to be read.
  uint64_t (*remaining)(Context* context, void* stream);
  // An embedded object (type id, version, elements) or the none marker for null.
  int32_t (*writeObject)(Context* context, void* stream, void* object);
  // The embedded object, held for the caller, or null for the none marker (*ok tells failure apart).
  void* (*readObject)(Context* context, void* stream, int32_t* ok);
};

// The stored-object operations of a type: read (object holding its defaults, stored version), version,
// write.
struct StoredObject {
  int32_t (*read)(Context* context, void* object, const ElementStream* stream, int32_t version);
  int32_t (*version)(Context* context);
  int32_t (*write)(Context* context, void* object, const ElementStream* stream);
};

extern const StoredObject kSettingsStored;
extern const StoredObject kKnowledgeStored;

// What the types answer for interface 17.
extern const QeStoredObjectImpl kSettingsStoredObject;
extern const QeStoredObjectImpl kKnowledgeStoredObject;

}  // namespace gesture
