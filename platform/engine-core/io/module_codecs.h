// Module codecs (types derived from the codec base 203) that open objects from a path: a document codec
// opens a package. The media manager asks them when none of its handlers can load a file. Every codec's
// method table holds all the base's words (those it leaves to the base are 0): word 2 describes the
// format, word 7 opens a path, words 18 and 19 count and make the codecs of further kinds.
#pragma once

#include <string>

#include "kernel/core.h"

namespace qecore::io {

// Tries the codecs whose media type equals `base` (when given) or whose extensions hold the path's.
// `found` tells whether one took the file; `loaded` is then the object, held for the caller, or null
// with the codec's error.
bool openWithModuleCodec(Engine& engine, ObjectRecord* manager, const std::string& path, const std::string& base,
                         ObjectRecord** loaded, bool& found);

}  // namespace qecore::io
