// Objects that answer interface 17 in the core's stored-object container (stored.cpp).
#pragma once

#include "qe/module.h"
#include "stream.h"

namespace qecore::io {

extern const QeStoredObjectServices kStoredServices;
extern const QeMediaHandlerSpec kStoredHandler;

// The object's container bytes in `out`; false with a report.
bool storeObjectBytes(Engine& engine, ObjectRecord* object, Bytes& out);
// A new object (held once for the caller) read from container bytes; null with a report.
ObjectRecord* loadObjectBytes(Engine& engine, const void* bytes, size_t byteCount);
// Whether the bytes start like a container.
bool looksStored(const void* bytes, size_t byteCount);

}  // namespace qecore::io
