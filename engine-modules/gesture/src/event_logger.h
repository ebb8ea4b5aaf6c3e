// The gesture event logger (3362): a module-side sampler listener that keeps copies of the strokes written
// on a page and stores them in the page's document package when it is removed.
#pragma once

#include "context.h"

namespace gesture {

struct EventLoggerFunctions {
  // Whether the page's document metadata switches the log on (any missing step: false, nothing reported).
  int32_t (*isEnabled)(Context* context, void* page);
};
extern const EventLoggerFunctions kEventLoggerFunctions;
extern const QeClassRecord kEventLoggerClass;

// Whether the logger found what it needs when it was added (a file name and an ink to collect into).
bool eventLoggerReady(const void* logger);

// A page id that may become one folder name below "events/": not empty, no separator, no "..", no
// control character.
inline bool isSafeEventFolder(const char* id) {
  if (!id || !*id) return false;
  for (const char* p = id; *p; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\') return false;
    if (byte == '.' && p[1] == '.') return false;
  }
  return true;
}

// The time text as a file name part: blanks become "_" and colons "-".
inline void toEventFileTime(char* text) {
  for (char* p = text; *p; ++p) {
    if (*p == ' ') *p = '_';
    if (*p == ':') *p = '-';
  }
}

}  // namespace gesture
