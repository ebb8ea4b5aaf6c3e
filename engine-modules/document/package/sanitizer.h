// Finds damage in stored notebooks. Every finding appends one fixed line to a message log; each
// check answers the worst kind of damage it met.
#pragma once

#include <string>

#include "module/context.h"

namespace doc::sanitizer {

enum Result : int32_t {
  kError = -1,  // the checks could not run
  kValid = 0,
  kFileArchiveCorrupted = 1,
  kFileIndexLoadFailed = 2,
  kFileIndexInvalid = 3,
  kPageInkLoadFailed = 4,
  kPageTreeLoadFailed = 5,
  kPageTreeInvalid = 6,
  kPageLayoutInvalid = 7,
};

// Checks a package file (or an unpacked package folder) as the document would open it: its archive,
// then its index and the index's skeleton. `directory` (may be null) holds the working copy. Reads
// only: the store made for the check writes nothing.
int32_t verifyFile(Context* context, const char* path, const char* directory, std::string& log);

// Checks the stored files of page `id` in `store` (a QE_FileStore): its ink and tree load, the tree's
// skeleton and its layers. A page without tree file is valid. Loads through the store's cache.
int32_t verifyPageFiles(Context* context, void* store, const char* id, std::string& log);

// The same checks for a page (QE_Page) of a document, through the document's store.
int32_t verifyPage(Context* context, void* page, std::string& log);

// Reads what can be read of the stored ink of page `id` and saves it over the damaged file in the
// working folder: 0 when an ink came back, kPageInkLoadFailed when none did.
int32_t recoverInkFiles(Context* context, void* store, const char* id);

// The same for a page (QE_Page). A page whose ink is loaded is left alone and answers kValid: dropping
// its ink would lose strokes not yet saved and leave the page and the store with two inks.
int32_t recoverPageInk(Context* context, void* page);

}  // namespace doc::sanitizer
