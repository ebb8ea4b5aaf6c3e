// Module codecs (types derived from 203) as handlers of the media manager.
#pragma once

#include <string>
#include <vector>

#include "objects.h"

namespace qecore::io {

// One handler per concrete codec type of the engine, in registry order.
std::vector<const QeMediaHandlerSpec*> codecHandlers(Engine& engine);
bool isCodecHandler(Engine& engine, const QeMediaHandlerSpec* spec);
// The first codec whose signature starts the bytes, or null.
const QeMediaHandlerSpec* findCodecBySignature(Engine& engine, const Bytes& bytes);
bool loadWithCodec(Engine& engine, const QeMediaHandlerSpec* spec, const std::string& path, const Bytes& bytes,
                   const std::string& options, ObjectRecord* formatter, ObjectRecord** loaded);
// Writes into `sink` (an open file from the start).
bool storeWithCodec(Engine& engine, const QeMediaHandlerSpec* spec, ObjectRecord* object, ObjectRecord* sink,
                    const std::string& options, ObjectRecord* formatter);

}  // namespace qecore::io
