// The document object (QE_Document): a notebook package with its index, metadata and relation cache,
// kept through one file store, and the cache of its pages.
#pragma once

#include "module/context.h"

namespace doc::document {

// The namespace of the package index's root element.
inline constexpr const char* kIndexNamespace = "http://www.velinor.com/ns/velinor/document";

struct Document;

typedef int32_t (*Bool)(Context*, Document*);
// The method table, in the order of its words (word 2 first after the header).
struct DocumentMethods {
  QeMethodTableHeader header;
  void* (*getFileStore)(Context*, Document*);                          // 2
  int32_t (*setTemporaryDirectory)(Context*, Document*, const char*);  // 3
  const char* (*getTemporaryDirectory)(Context*, Document*);          // 4
  int32_t (*isModified)(Context*, Document*);                          // 5
  int32_t (*save)(Context*, Document*);                                // 6
  int32_t (*saveAs)(Context*, Document*, const char*);                 // 7
  int32_t (*saveToTemp)(Context*, Document*);                          // 8
  int32_t (*saveMetadataToTemp)(Context*, Document*);                  // 9
  int32_t (*discardChanges)(Context*, Document*, int32_t);             // 10
  void* (*getMetadata)(Context*, Document*);                           // 11
  int32_t (*setMetadata)(Context*, Document*, void*);                  // 12
  int32_t (*getPageCount)(Context*, Document*);                        // 13
  const char* (*getPageIdAt)(Context*, Document*, int32_t);            // 14
  void* (*getPageAt)(Context*, Document*, int32_t);                    // 15: a new document page, held
  void* (*getPage)(Context*, Document*, const char*);                  // 16
  int32_t (*indexOfPage)(Context*, Document*, void*);                  // 17
  void* (*addPage)(Context*, Document*);                               // 18
  void* (*addPageWithInk)(Context*, Document*, void*);                 // 19
  int32_t (*removePage)(Context*, Document*, int32_t);                 // 20
  int32_t (*movePage)(Context*, Document*, int32_t, int32_t);          // 21
  int32_t (*containsObject)(Context*, Document*, const char*);         // 22
  int32_t (*removeObject)(Context*, Document*, const char*);           // 23
  int32_t (*addObject)(Context*, Document*, const char*, const char*); // 24
  int32_t (*addObjectFromMemory)(Context*, Document*, const char*, const void*, uint32_t, int32_t);  // 25
  int32_t (*extractObjectTo)(Context*, Document*, const char*, const char*);                        // 26
  int32_t (*extractObjectToMemory)(Context*, Document*, const char*, void*, uint32_t*);              // 27
  int32_t (*importObject)(Context*, Document*, const char*, Document*, const char*);                  // 28
  const void* importLayoutObjects;                                                                    // 29
  void* (*getObjects)(Context*, Document*, int32_t includeEvents, int32_t pageIndex);                 // 30: held
  int32_t (*getObjectLayoutReferenceCount)(Context*, Document*, const char*, int32_t, int32_t*);      // 31
  int32_t (*setPageObjectReferences)(Context*, Document*, const char*, const char* const*, int32_t);  // 32
  int32_t (*addObjectReference)(Context*, Document*, const char*, const char*);                       // 33
  int32_t (*removeObjectReference)(Context*, Document*, const char*, const char*);                    // 34
  QeJsonNode* (*getObjectPageRecord)(Context*, Document*, const char*, const char*);                  // 35
  void* (*importPage)(Context*, Document*, void*, int32_t);                                           // 36
  int32_t (*setCleanupDelays)(Context*, Document*, int32_t, int32_t, int32_t, int32_t);               // 37
  int32_t (*isPageLoaded)(Context*, Document*, const char*);                                          // 38
  int32_t (*setStyleSheet)(Context*, Document*, void*);                                               // 39
  void* (*getStyleSheet)(Context*, Document*);                                                        // 40
  const char* (*getPathname)(Context*, Document*);                                                   // 41
  int32_t (*setPageRelationVersion)(Context*, Document*, const char*, int64_t);                       // 42
  int32_t (*markPageRemoved)(Context*, Document*, const char*);                                       // 43
  const void* cloneAndDetachPage;                                                                     // 44
  int32_t (*detachPage)(Context*, Document*, void*);                                                  // 45
};
QE_ASSERT_METHOD_SLOT(DocumentMethods, getFileStore, 0);
QE_ASSERT_METHOD_SLOT(DocumentMethods, removePage, 18);
QE_ASSERT_METHOD_SLOT(DocumentMethods, extractObjectToMemory, 25);
QE_ASSERT_METHOD_SLOT(DocumentMethods, addObjectReference, 31);
QE_ASSERT_METHOD_SLOT(DocumentMethods, getStyleSheet, 38);
QE_ASSERT_METHOD_SLOT(DocumentMethods, getPathname, 39);
QE_ASSERT_METHOD_SLOT(DocumentMethods, markPageRemoved, 41);

}  // namespace doc::document
