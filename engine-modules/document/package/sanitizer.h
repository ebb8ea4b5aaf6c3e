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
  kContentHasResetFields = 8,
  kUnknownField = 9,
  kInvalidResult = 10,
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

// Finds content fields of the content element that share tag ids and resets them (each listed once), then
// deletes typeset tags of the ink that overlap an earlier one; one page modification. Answers an iterator
// over the reset fields and writes kValid or kContentHasResetFields through `result`; null and kError on
// failure, with the modification rolled back.
void* verifyContent(Context* context, QeDomNode* content, int32_t* result, std::string& log);

// Checks one field (a node handle answering QE_IContentFieldPriv): its input tag exists in the ink, soft
// hyphen glyphs of its ink (erased here, outside a modification), its tag attributes meet its input, its
// type. Stroke mappings are not checked.
int32_t sanitizeContentField(Context* context, void* field, std::string& log);

// Empties the field's results and text structure and deletes their tags, keeping "conf" and "guides";
// one page modification, rolled back on failure. 1 on success.
int32_t resetContentField(Context* context, QeDomNode* field);

}  // namespace doc::sanitizer
