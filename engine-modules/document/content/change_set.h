// Page change sets (QE_PageChangeSet): recorded DOM and ink changes of a page, by version, carried from
// the producer that computed them to the client that applies them through their target.
#pragma once

#include "module/context.h"
#include "qe/document.h"

namespace doc::changeset {

struct Entry {
  uint64_t version;
  uint32_t a;
  uint32_t b;
  void* domChange1;  // DOM change objects (3042) or null
  void* domChange2;
  void* inkChange;   // ink change log (3149) or null
};

enum : uint32_t { kOwnsChanges = 1, kProcessRequired = 2 };

struct ChangeSet {
  QeObjectHeader header;
  void* source;  // held
  void* target;  // held (the core has no weak handles yet)
  uint32_t flags;
  char* label;
  int64_t stamp;
  Entry* entries;
  uint32_t count;
  uint32_t capacity;
};

// The method table (words after the header, word 2 first).
struct Methods {
  QeMethodTableHeader header;
  int32_t (*apply)(Context*, void*);  // 2
  int32_t (*addEntry)(Context*, void*, uint32_t versionLow, uint32_t versionHigh, uint32_t a, uint32_t b,
                      void* domChange1, void* domChange2, void* inkChange);  // 3
  int32_t (*discardUpTo)(Context*, void*, uint32_t versionLow, uint32_t versionHigh);  // 4
  int32_t (*setTarget)(Context*, void*, void*);  // 5
};

// Word 14 of a change set's target: its application of the set.
using ApplyChangeSet = int32_t (*)(Context*, void* target, void* changeSet);

}  // namespace doc::changeset
