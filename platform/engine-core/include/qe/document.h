/* The document module `libVelinorDocument`: the records that cross between it, the engine core and the
 * bindings. Types and interfaces ids are in qe/ids.h.
 *
 * Paths and names handed to the file store are zero-terminated UTF-8 texts; texts the store hands out
 * are its own (not copies) unless a function says "a new copy", which the caller frees with the memory
 * services. */
#ifndef QE_DOCUMENT_H
#define QE_DOCUMENT_H

#include <stdbool.h>
#include <stddef.h>

#include "qe/config.h"
#include "qe/dom.h"
#include "qe/fs.h"
#include "qe/ink.h"
#include "qe/module.h"
#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Properties ------------------------------------------------------------------------------- */

#define QE_DOCUMENT_PROPERTY(n) ((int32_t)((3200u << 16) | (n)))
enum {
  QE_DOCUMENT_PROPERTY_AUTO_SAVE = QE_DOCUMENT_PROPERTY(0),        /* 1 byte, forwarded to the store */
  QE_DOCUMENT_PROPERTY_STORAGE_POLICY = QE_DOCUMENT_PROPERTY(100), /* 4 bytes, forwarded to the store */
  QE_DOCUMENT_PROPERTY_AUTO_CLEANUP = QE_DOCUMENT_PROPERTY(101),   /* 1 byte, the document's own */
  QE_DOCUMENT_PROPERTY_STORAGE_ENCODING_POLICY = QE_DOCUMENT_PROPERTY(102), /* 4 bytes, forwarded */
};

typedef enum QeDocumentStoragePolicy { QE_FAVOR_READABILITY = 0, QE_FAVOR_SPEED = 1 } QeDocumentStoragePolicy;
typedef enum QeDocumentStorageEncodingPolicy {
  QE_USE_LEGACY = 0,
  QE_USE_OPTIMIZED = 1
} QeDocumentStorageEncodingPolicy;

/* ---- Document creation blocks ------------------------------------------------------------------ */

/* The document codec's form: a package path and the media manager to load through. */
typedef struct QeDocumentOpenParameters {
  const char* path;
  void* mediaManager;
} QeDocumentOpenParameters;

/* The kit's form: a path, a temporary folder and two flags. */
typedef struct QeDocumentParameters {
  int32_t textKind;
  const char* path;
  int32_t pathByteCount;
  const char* temporaryDirectory;
  int32_t temporaryDirectoryByteCount;
  uint8_t createParentDirectories;
  uint8_t truncate;
} QeDocumentParameters;

/* ---- File store (QE_FileStore, 3251) -------------------------------------------------------------- */

/* The one creation block: five words. */
typedef struct QeFileStoreParameters {
  void* fileSystem;             /* QE_FileSystem, required */
  const char* archiveUrl;       /* "zip://" + package path + "!/", or null */
  const char* workingDirectory; /* null: the file system's temporary folder */
  void* mediaManager;           /* required */
  void* formatter;              /* a print formatter or null */
} QeFileStoreParameters;

/* getPaths: new copies (null when there is none), freed by the caller. */
typedef struct QeFileStorePaths {
  char* workingPath;
  char* archivePath;
} QeFileStorePaths;

typedef void QeFileStore;

/* The store's method table; every entry takes the context and the store first. Results are nonzero
 * for success. */
typedef struct QeFileStoreMethods {
  QeMethodTableHeader header;
  int32_t (*setArchive)(QeModuleContext* c, QeFileStore* s, const char* archiveUrl); /* 1 */
  const char* (*getArchive)(QeModuleContext* c, QeFileStore* s);
  int32_t (*setWorkingDirectory)(QeModuleContext* c, QeFileStore* s, const char* directory);
  const char* (*getWorkingDirectory)(QeModuleContext* c, QeFileStore* s);
  const char* (*getEntryName)(QeModuleContext* c, QeFileStore* s, const char* path); /* 5 */
  char* (*getExistingPath)(QeModuleContext* c, QeFileStore* s, const char* name);
  int32_t (*getPaths)(QeModuleContext* c, QeFileStore* s, const char* name, QeFileStorePaths* paths);
  /* The cached object is not held for the caller; an uncached one is. */
  int32_t (*getObject)(QeModuleContext* c, QeFileStore* s, const char* name, const char* contentType,
                       const char* loadOptions, int32_t cache, void** object);
  int32_t (*unload)(QeModuleContext* c, QeFileStore* s, const char* name);
  int32_t (*unloadAll)(QeModuleContext* c, QeFileStore* s); /* 10 */
  int32_t (*exportFile)(QeModuleContext* c, QeFileStore* s, const char* name, const char* contentType,
                        const char* destination);
  int32_t (*readData)(QeModuleContext* c, QeFileStore* s, const char* name, const char* contentType, void* buffer,
                      uint32_t* byteCount);
  int32_t (*isStored)(QeModuleContext* c, QeFileStore* s, const char* name, const char* contentType,
                      int32_t* stored);
  int32_t (*save)(QeModuleContext* c, QeFileStore* s, const char* name);
  int32_t (*commit)(QeModuleContext* c, QeFileStore* s, void* lockObject, const char* const* names,
                    int32_t count); /* 15 */
  int32_t (*commitAll)(QeModuleContext* c, QeFileStore* s, void* lockObject);
  int32_t (*setObject)(QeModuleContext* c, QeFileStore* s, const char* name, const char* contentType, void* object);
  int32_t (*importFile)(QeModuleContext* c, QeFileStore* s, const char* name, const char* contentType,
                        const char* source);
  int32_t (*copyFrom)(QeModuleContext* c, QeFileStore* s, const char* name, QeFileStore* other,
                      const char* otherName, const char* contentType);
  int32_t (*writeData)(QeModuleContext* c, QeFileStore* s, const char* name, const char* contentType,
                       const void* bytes, uint32_t byteCount); /* 20 */
  int32_t (*remove)(QeModuleContext* c, QeFileStore* s, const char* name, const char* contentType);
  int32_t (*pack)(QeModuleContext* c, QeFileStore* s);
  int32_t (*deleteWorkingFiles)(QeModuleContext* c, QeFileStore* s, const char* name);
  int32_t (*removeWorkingDirectory)(QeModuleContext* c, QeFileStore* s);
  const void* (*getHandler)(QeModuleContext* c, QeFileStore* s, const char* name, const char* contentType); /* 25 */
  int32_t (*setDefaultKeepTime)(QeModuleContext* c, QeFileStore* s, int64_t keepTime);
  int32_t (*setKeepTime)(QeModuleContext* c, QeFileStore* s, const char* name, int64_t keepTime);
  int32_t (*releaseIdle)(QeModuleContext* c, QeFileStore* s);
  int32_t (*getAutoSave)(QeModuleContext* c, QeFileStore* s);
  int32_t (*recover)(QeModuleContext* c, QeFileStore* s); /* 30 */
  void* (*getFormatter)(QeModuleContext* c, QeFileStore* s);
} QeFileStoreMethods;

QE_ASSERT_METHOD_SLOT(QeFileStoreMethods, setArchive, 0);
QE_ASSERT_METHOD_SLOT(QeFileStoreMethods, getEntryName, 4);
QE_ASSERT_METHOD_SLOT(QeFileStoreMethods, unloadAll, 9);
QE_ASSERT_METHOD_SLOT(QeFileStoreMethods, commit, 14);
QE_ASSERT_METHOD_SLOT(QeFileStoreMethods, writeData, 19);
QE_ASSERT_METHOD_SLOT(QeFileStoreMethods, getHandler, 24);
QE_ASSERT_METHOD_SLOT(QeFileStoreMethods, recover, 29);
QE_ASSERT_METHOD_SLOT(QeFileStoreMethods, getFormatter, 30);

/* ---- Client interfaces ------------------------------------------------------------------------- */

/* Commands of the asynchronous entries: the operation runs at once; on success the callback is called
 * once before the entry returns, never on failure. */
typedef enum QeDocumentAsyncCommand {
  QE_DOCUMENT_SAVE = 0,
  QE_DOCUMENT_SAVE_AS = 1,
  QE_DOCUMENT_SAVE_TO_TEMP = 2,
  QE_DOCUMENT_DISCARD_CHANGES = 3,
  QE_DOCUMENT_GET_METADATA = 4,
  QE_DOCUMENT_SET_METADATA = 5,
  QE_DOCUMENT_GET_INK = 6,
  QE_DOCUMENT_GET_LAYOUT = 7,
  QE_DOCUMENT_GET_CONTENT = 8,
  QE_DOCUMENT_PASTE = 9,
  QE_DOCUMENT_ADD_OBJECT = 10,
  QE_DOCUMENT_EXTRACT_OBJECT_TO = 11,
  QE_DOCUMENT_IMPORT_PAGE = 12,
  QE_DOCUMENT_SET_STYLE = 13,
  QE_DOCUMENT_GET_STYLE = 14,
} QeDocumentAsyncCommand;

/* A handle for GET_METADATA, GET_INK, GET_LAYOUT, GET_CONTENT and IMPORT_PAGE (temporary: valid during
 * the call); a const _qeString* for GET_STYLE; 0 otherwise. */
typedef uintptr_t QeDocumentAsyncCommandResult;
typedef void (*QeDocumentAsyncCallback)(_qeReference* engine, int32_t command, bool success,
                                        QeDocumentAsyncCommandResult result, void* user);

typedef struct QeBlob {
  void* data;
  uint32_t size;
} QeBlob;

typedef _qeReference* QeRef;
typedef const _qeString QeInText;

/* QE_IDocumentPriv (3220): every entry takes the engine and the document first. */
typedef struct QeIDocumentPriv {
  int32_t (*setTemporaryDirectory)(QeRef e, QeRef d, QeRef charset, QeInText* path); /* 0 */
  int32_t (*isModified)(QeRef e, QeRef d);
  int32_t (*save)(QeRef e, QeRef d, QeDocumentAsyncCallback callback, void* user);
  int32_t (*saveAs)(QeRef e, QeRef d, QeRef charset, QeInText* path, QeDocumentAsyncCallback callback, void* user);
  int32_t (*saveToTemp)(QeRef e, QeRef d, QeDocumentAsyncCallback callback, void* user);
  int32_t (*discardChanges)(QeRef e, QeRef d, QeDocumentAsyncCallback callback, void* user); /* 5 */
  int32_t (*getMetadata)(QeRef e, QeRef d, QeDocumentAsyncCallback callback, void* user);
  int32_t (*setMetadata)(QeRef e, QeRef d, QeRef metadata, QeDocumentAsyncCallback callback, void* user);
  int32_t (*getPageCount)(QeRef e, QeRef d);
  QeRef (*getPageAt)(QeRef e, QeRef d, int32_t index);
  QeRef (*getPage)(QeRef e, QeRef d, QeRef charset, QeInText* id); /* 10 */
  int32_t (*indexOfPage)(QeRef e, QeRef d, QeRef page);
  QeRef (*addPage)(QeRef e, QeRef d);
  QeRef (*addPageWithInk)(QeRef e, QeRef d, QeRef ink);
  int32_t (*removePage)(QeRef e, QeRef d, int32_t index);
  int32_t (*movePage)(QeRef e, QeRef d, int32_t from, int32_t to); /* 15 */
  int32_t (*containsObject)(QeRef e, QeRef d, QeRef charset, QeInText* url);
  int32_t (*removeObject)(QeRef e, QeRef d, QeRef charset, QeInText* url);
  int32_t (*addObject)(QeRef e, QeRef d, QeRef charset, QeInText* url, QeInText* path,
                       QeDocumentAsyncCallback callback, void* user);
  int32_t (*extractObjectTo)(QeRef e, QeRef d, QeRef charset, QeInText* url, QeInText* path,
                             QeDocumentAsyncCallback callback, void* user);
  int32_t (*sync)(QeRef e, QeRef d); /* 20 */
  QeRef (*getObjects)(QeRef e, QeRef d);
  int32_t (*importPage)(QeRef e, QeRef d, QeRef page, QeDocumentAsyncCallback callback, void* user);
  int32_t (*setStyleSheetFromString)(QeRef e, QeRef d, QeRef charset, QeInText* text,
                                     QeDocumentAsyncCallback callback, void* user);
  int32_t (*setStyleSheetFromFile)(QeRef e, QeRef d, QeRef charset, QeInText* path,
                                   QeDocumentAsyncCallback callback, void* user);
  int32_t (*getStyleSheet)(QeRef e, QeRef d, QeDocumentAsyncCallback callback, void* user); /* 25 */
  int32_t (*getPathname)(QeRef e, QeRef d, QeRef charset, _qeString* result);
  int32_t (*getObjectLayoutReferenceCount)(QeRef e, QeRef d, QeRef charset, QeInText* url);
  int32_t (*save2)(QeRef e, QeRef d);
  int32_t (*saveAs2)(QeRef e, QeRef d, QeRef charset, QeInText* path);
  int32_t (*saveToTemp2)(QeRef e, QeRef d); /* 30 */
  int32_t (*discardChanges2)(QeRef e, QeRef d, bool removeWorkingFiles);
  QeRef (*getMetadata2)(QeRef e, QeRef d);
  int32_t (*setMetadata2)(QeRef e, QeRef d, QeRef metadata);
  int32_t (*addObject2)(QeRef e, QeRef d, QeRef charset, QeInText* url, QeInText* path);
  int32_t (*extractObjectTo2)(QeRef e, QeRef d, QeRef charset, QeInText* url, QeInText* path); /* 35 */
  QeRef (*importPage2)(QeRef e, QeRef d, QeRef page);
  int32_t (*setStyleSheetFromString2)(QeRef e, QeRef d, QeRef charset, QeInText* text);
  int32_t (*setStyleSheetFromFile2)(QeRef e, QeRef d, QeRef charset, QeInText* path);
  int32_t (*getStyleSheet2)(QeRef e, QeRef d, QeRef charset, _qeString* result);
  QeRef (*getObjects2)(QeRef e, QeRef d, bool includeEvents); /* 40 */
  int32_t (*getPageIdAt)(QeRef e, QeRef d, int32_t index, QeRef charset, _qeString* result);
  QeRef (*cloneAndDetachPage)(QeRef e, QeRef d, int32_t index);
  int32_t (*detachPage)(QeRef e, QeRef d, QeRef page);
  int32_t (*saveMetadataToTemp)(QeRef e, QeRef d);
  QeRef (*getObjectsInPage)(QeRef e, QeRef d, int32_t index); /* 45 */
  QeRef (*importPage3)(QeRef e, QeRef d, QeRef page, bool importObjects);
  int32_t (*addObjectFromMemory)(QeRef e, QeRef d, QeRef charset, QeInText* url, const QeBlob* blob);
  int32_t (*extractObjectToMemory)(QeRef e, QeRef d, QeRef charset, QeInText* url, QeBlob* blob);
} QeIDocumentPriv;

QE_ASSERT_SLOT(QeIDocumentPriv, setTemporaryDirectory, 0);
QE_ASSERT_SLOT(QeIDocumentPriv, discardChanges, 5);
QE_ASSERT_SLOT(QeIDocumentPriv, getPage, 10);
QE_ASSERT_SLOT(QeIDocumentPriv, movePage, 15);
QE_ASSERT_SLOT(QeIDocumentPriv, sync, 20);
QE_ASSERT_SLOT(QeIDocumentPriv, getStyleSheet, 25);
QE_ASSERT_SLOT(QeIDocumentPriv, saveToTemp2, 30);
QE_ASSERT_SLOT(QeIDocumentPriv, extractObjectTo2, 35);
QE_ASSERT_SLOT(QeIDocumentPriv, getObjects2, 40);
QE_ASSERT_SLOT(QeIDocumentPriv, getObjectsInPage, 45);
QE_ASSERT_SLOT(QeIDocumentPriv, extractObjectToMemory, 48);

/* QE_IObjectIterator (3234). */
typedef struct QeIObjectIterator {
  int32_t (*isAtEnd)(QeRef e, QeRef iterator);
  int32_t (*next)(QeRef e, QeRef iterator);
  int32_t (*equals)(QeRef e, QeRef iterator, QeRef other);
  int32_t (*getUrl)(QeRef e, QeRef iterator, QeRef charset, _qeString* result);
  int32_t (*getReferenceCount)(QeRef e, QeRef iterator);
} QeIObjectIterator;

QE_ASSERT_SLOT(QeIObjectIterator, getReferenceCount, 4);

/* QE_ObjectIterator's block: the index tree, its document, live, include events and a page filter
 * (all ones: none). */
typedef struct QeObjectIteratorParameters {
  void* indexTree;
  void* document;
  uint8_t live;
  uint8_t includeEvents;
  uint32_t pageFilter;
} QeObjectIteratorParameters;

/* ---- Pages -------------------------------------------------------------------------------------- */

/* The namespace of a page tree's root element "page". */
#define QE_PAGE_NAMESPACE "http://www.velinor.com/ns/velinor/page"
#define QE_PAGE_FORMAT_VERSION 5

/* QE_Page's block: a page of a document (16 bytes on the device). */
typedef struct QePageParameters {
  const char* id;
  void* document;
  void* store;
  void* ink; /* or null */
} QePageParameters;

/* QE_DocumentPage's block: the page it wraps and its document (or null). */
typedef struct QeDocumentPageParameters {
  void* page;
  void* document;
} QeDocumentPageParameters;

/* QE_PageModel's block: its page. */
typedef struct QePageModelParameters {
  void* page;
} QePageModelParameters;

typedef enum QeLayoutGroupStatus {
  QE_LAYOUT_GROUP_ADDED = 0,
  QE_LAYOUT_GROUP_ATTRIBUTES_CHANGED = 1,
  QE_LAYOUT_GROUP_REMOVED = 2,
} QeLayoutGroupStatus;

/* The extent record of the listener interfaces: {xmin, ymin, xmax, ymax}. */
typedef struct QeExtent {
  float xmin, ymin, xmax, ymax;
} QeExtent;

/* QE_IPageUpdateListener (3229) as clients implement it: their user parameter and own handle first. A client
 * implements the first seven; slots 7-11 are the module's own. */
typedef struct QeIPageUpdateListener {
  void (*onListenerAdded)(void* user, QeRef listener, QeRef page);
  void (*onListenerRemoved)(void* user, QeRef listener, QeRef page);
  void (*onLayerUpdate)(void* user, QeRef listener, QeRef page, int32_t layer, const QeExtent* extent);
  void (*onContentFieldInputUpdate)(void* user, QeRef listener, QeRef page, QeRef field);
  void (*onContentFieldResultUpdate)(void* user, QeRef listener, QeRef page, QeRef field);
  void (*onLayoutUpdate)(void* user, QeRef listener, QeRef page, const QeExtent* extent);
  void (*onContentFieldRemoved)(void* user, QeRef listener, QeRef page, QeRef charset, const _qeString* field);
  const void* moduleSlots7to11[5];
} QeIPageUpdateListener;
QE_ASSERT_SLOT(QeIPageUpdateListener, onContentFieldRemoved, 6);

/* QE_IPageDirectUpdateListener (3705) as clients implement it (slots 3-5 are the module's own). */
typedef struct QeIPageDirectUpdateListener {
  void (*onListenerAdded)(void* user, QeRef listener, QeRef page);
  void (*onListenerRemoved)(void* user, QeRef listener, QeRef page);
  void (*onLayoutGroupChanged)(void* user, QeRef listener, QeRef page, QeRef charset, const _qeString* groupId,
                               int32_t status, const _qeString* detail);
  const void* moduleSlots3to5[3];
} QeIPageDirectUpdateListener;
QE_ASSERT_SLOT(QeIPageDirectUpdateListener, onLayoutGroupChanged, 2);

/* What a text-structure provider tells of a content field's text area: the line gap, then the left and
 * right edges, in layout units. */
typedef struct _qeTextStructureGeometry {
  float lineGap;
  float left;
  float right;
} _qeTextStructureGeometry;
QE_STATIC_ASSERT(sizeof(_qeTextStructureGeometry) == 12, "a text-structure geometry is three floats");

/* QE_ITextStructureProvider (3704) as clients implement it: engine, the provider's user object, the page,
 * the content field and the answer. Non-zero for success. */
typedef struct QeITextStructureProvider {
  int32_t (*getGeometry)(QeRef engine, QeRef provider, QeRef page, QeRef field, _qeTextStructureGeometry* out);
  int32_t (*hideListItems)(QeRef engine, QeRef provider, QeRef page, QeRef field, bool* out);
  int32_t (*getMaxIndentationLevel)(QeRef engine, QeRef provider, QeRef page, QeRef field, int* out);
} QeITextStructureProvider;

/* The same two interfaces as module objects implement them (called directly, context first). */
typedef struct QePageUpdateListenerImpl {
  void (*onListenerAdded)(QeModuleContext* c, void* listener, void* page);
  void (*onListenerRemoved)(QeModuleContext* c, void* listener, void* page);
  void (*onLayerUpdate)(QeModuleContext* c, void* listener, void* page, int32_t layer, const QeExtent* extent);
  void (*onContentFieldInputUpdate)(QeModuleContext* c, void* listener, void* page, void* tree, QeDomNode* field);
  void (*onContentFieldResultUpdate)(QeModuleContext* c, void* listener, void* page, void* tree, QeDomNode* field);
  void (*onLayoutUpdate)(QeModuleContext* c, void* listener, void* page, const QeExtent* extent);
  void (*onContentFieldRemoved)(QeModuleContext* c, void* listener, void* page, void* tree, QeDomNode* field,
                                QeDomNode* parent);
  void (*onActiveAreaUpdate)(QeModuleContext* c, void* listener, void* page, void* tree, QeDomNode* area,
                             int32_t change);
  void (*onContentFieldResultChanged)(QeModuleContext* c, void* listener, void* page, void* tree, QeDomNode* field);
  void (*onContentFieldResultGroupUpdate)(QeModuleContext* c, void* listener, void* page, void* tree,
                                          QeDomNode* field, int32_t isLastInParent, int32_t isFirstInParent);
  void (*onUpdateBegin)(QeModuleContext* c, void* listener, void* page, void* tree, int32_t removed, int32_t results,
                        int32_t inputs);
  void (*onUpdateEnd)(QeModuleContext* c, void* listener, void* page, void* tree);
} QePageUpdateListenerImpl;
QE_ASSERT_SLOT(QePageUpdateListenerImpl, onUpdateEnd, 11);

typedef struct QePageDirectUpdateListenerImpl {
  void (*onListenerAdded)(QeModuleContext* c, void* listener, void* page);
  void (*onListenerRemoved)(QeModuleContext* c, void* listener, void* page);
  void (*onLayoutGroupChanged)(QeModuleContext* c, void* listener, void* page, const char* groupId, int32_t status,
                               const char* detail);
  void (*onPageRelay)(QeModuleContext* c, void* listener, void* page);
  void (*onPageRelayPair)(QeModuleContext* c, void* listener, void* page, intptr_t a, intptr_t b);
  void (*onPageRelayValue)(QeModuleContext* c, void* listener, void* page, intptr_t value);
} QePageDirectUpdateListenerImpl;
QE_ASSERT_SLOT(QePageDirectUpdateListenerImpl, onPageRelayValue, 5);

/* QE_IPage (3221): every entry takes the engine and the page first. */
typedef struct QeIPage {
  QeRef (*getDocument)(QeRef e, QeRef p); /* 0 */
  int32_t (*getId)(QeRef e, QeRef p, QeRef charset, _qeString* result);
  int32_t (*addListener)(QeRef e, QeRef p, QeRef listener);
  int32_t (*removeListener)(QeRef e, QeRef p, QeRef listener);
  int32_t (*isModified)(QeRef e, QeRef p);
  int32_t (*save)(QeRef e, QeRef p, QeDocumentAsyncCallback callback, void* user); /* 5 */
  int32_t (*saveToTemp)(QeRef e, QeRef p, QeDocumentAsyncCallback callback, void* user);
  int32_t (*discardChanges)(QeRef e, QeRef p, QeDocumentAsyncCallback callback, void* user);
  int32_t (*getMetadata)(QeRef e, QeRef p, QeDocumentAsyncCallback callback, void* user);
  int32_t (*setMetadata)(QeRef e, QeRef p, QeRef metadata, QeDocumentAsyncCallback callback, void* user);
  int32_t (*getInk)(QeRef e, QeRef p, QeDocumentAsyncCallback callback, void* user); /* 10 */
  int32_t (*getLayout)(QeRef e, QeRef p, QeDocumentAsyncCallback callback, void* user);
  int32_t (*getContent)(QeRef e, QeRef p, QeDocumentAsyncCallback callback, void* user);
  int32_t (*erase)(QeRef e, QeRef p, QeRef selection);
  int32_t (*transform)(QeRef e, QeRef p, QeRef selection, const float* transform);
  int32_t (*paste)(QeRef e, QeRef p, QeRef selection, QeDocumentAsyncCallback callback, void* user); /* 15 */
  int32_t (*bringToFront)(QeRef e, QeRef p, QeRef selection);
  int32_t (*pushToBack)(QeRef e, QeRef p, QeRef selection);
  int32_t (*moveToLayer)(QeRef e, QeRef p, QeRef selection, QeRef layerIterator);
  int32_t (*sync)(QeRef e, QeRef p);
  int32_t (*isObjectAssociatedWithInkSegment)(QeRef e, QeRef p, QeRef object); /* 20 */
  QeRef (*getInkSegmentForObject)(QeRef e, QeRef p, QeRef object);
  int32_t (*isObjectAssociatedWithInkTagId)(QeRef e, QeRef p, QeRef object);
  int64_t (*getInkTagIdForObject)(QeRef e, QeRef p, QeRef object);
  QeRef (*getTypesetData)(QeRef e, QeRef p, QeRef field, QeRef selection, QeRef processor);
  int32_t (*setStyleSheetFromString)(QeRef e, QeRef p, QeRef charset, QeInText* text,
                                     QeDocumentAsyncCallback callback, void* user); /* 25 */
  int32_t (*setStyleSheetFromFile)(QeRef e, QeRef p, QeRef charset, QeInText* path,
                                   QeDocumentAsyncCallback callback, void* user);
  int32_t (*getStyleSheet)(QeRef e, QeRef p, QeDocumentAsyncCallback callback, void* user);
  int32_t (*stackUnder)(QeRef e, QeRef p, QeRef selection, QeRef reference);
  int32_t (*stackAbove)(QeRef e, QeRef p, QeRef selection, QeRef reference);
  int32_t (*discardChanges2)(QeRef e, QeRef p, bool removeWorkingFiles); /* 30 */
  QeRef (*getMetadata2)(QeRef e, QeRef p);
  int32_t (*setMetadata2)(QeRef e, QeRef p, QeRef metadata);
  QeRef (*getInk2)(QeRef e, QeRef p);
  QeRef (*getLayout2)(QeRef e, QeRef p);
  QeRef (*getContent2)(QeRef e, QeRef p); /* 35 */
  int32_t (*paste2)(QeRef e, QeRef p, QeRef selection);
  int32_t (*paste3)(QeRef e, QeRef p, QeRef source, QeRef pasted);
  int32_t (*setStyleSheetFromString2)(QeRef e, QeRef p, QeRef charset, QeInText* text, uint32_t priority);
  int32_t (*setStyleSheetFromFile2)(QeRef e, QeRef p, QeRef charset, QeInText* path, uint32_t priority);
  int32_t (*getStyleSheet2)(QeRef e, QeRef p, uint32_t priority, QeRef charset, _qeString* result); /* 40 */
  QeRef (*getUntypesetData)(QeRef e, QeRef p, QeRef field, QeRef selection, QeRef processor);
  int32_t (*setTextStructureProvider)(QeRef e, QeRef p, QeRef provider);
  int32_t (*containsObject)(QeRef e, QeRef p, QeRef charset, QeInText* url);
  int32_t (*extractObjectTo)(QeRef e, QeRef p, QeRef charset, QeInText* url, QeInText* path);
  int32_t (*saveMetadataToTemp)(QeRef e, QeRef p); /* 45 */
} QeIPage;
QE_ASSERT_SLOT(QeIPage, save, 5);
QE_ASSERT_SLOT(QeIPage, sync, 19);
QE_ASSERT_SLOT(QeIPage, setStyleSheetFromString, 25);
QE_ASSERT_SLOT(QeIPage, discardChanges2, 30);
QE_ASSERT_SLOT(QeIPage, getStyleSheet2, 40);
QE_ASSERT_SLOT(QeIPage, saveMetadataToTemp, 45);

/* QE_ICustomAttributeSet (3287) as clients call it: bare names, the entries add "x-". */
typedef struct QeICustomAttributeSet {
  int32_t (*setCustomAttribute)(QeRef e, QeRef target, QeRef charset, QeInText* name, QeInText* value);
  int32_t (*getCustomAttribute)(QeRef e, QeRef target, QeRef charset, QeInText* name, _qeString* value);
  int32_t (*removeCustomAttribute)(QeRef e, QeRef target, QeRef charset, QeInText* name);
  int32_t (*getCustomAttributeCount)(QeRef e, QeRef target);
  int32_t (*getCustomAttributeAt)(QeRef e, QeRef target, int32_t index, QeRef charset, _qeString* name,
                                  _qeString* value);
  int32_t (*setCustomAttributeAsFloat)(QeRef e, QeRef target, QeRef charset, QeInText* name, float value);
  int32_t (*getCustomAttributeAsFloat)(QeRef e, QeRef target, QeRef charset, QeInText* name, float* result,
                                       float fallback);
  int32_t (*setCustomAttributeAsInt64)(QeRef e, QeRef target, QeRef charset, QeInText* name, int64_t value);
  int32_t (*getCustomAttributeAsInt64)(QeRef e, QeRef target, QeRef charset, QeInText* name, int64_t* result,
                                       int64_t fallback);
} QeICustomAttributeSet;
QE_ASSERT_SLOT(QeICustomAttributeSet, getCustomAttributeAsInt64, 8);

/* The same interface as elements implement it: full names (with "x-"), internal texts. */
typedef struct QeCustomAttributeSetImpl {
  int32_t (*set)(QeModuleContext* c, void* target, const char* name, const char* value);
  const char* (*get)(QeModuleContext* c, void* target, const char* name, char* scratch);
  int32_t (*remove)(QeModuleContext* c, void* target, const char* name);
  int32_t (*count)(QeModuleContext* c, void* target);
  int32_t (*at)(QeModuleContext* c, void* target, int32_t index, const char** name, const char** value, char* scratch);
  int32_t (*setFloat)(QeModuleContext* c, void* target, const char* name, float value);
  int32_t (*getFloat)(QeModuleContext* c, void* target, const char* name, float* result, float fallback);
  int32_t (*setInt64)(QeModuleContext* c, void* target, const char* name, int64_t value);
  int32_t (*getInt64)(QeModuleContext* c, void* target, const char* name, int64_t* result, int64_t fallback);
} QeCustomAttributeSetImpl;
#define QE_CUSTOM_ATTRIBUTE_SCRATCH 50

/* ---- Page change sets (QE_PageChangeSet, 3215) ---------------------------------------------------------
 * Creation block: the object the changes come from and the flags (1: the entries own their changes;
 * 2: nothing to apply, the set asks for processing). */
typedef struct QePageChangeSetParameters {
  void* source;
  uint32_t flags;
} QePageChangeSetParameters;
typedef enum QePageChangeSetResult {
  QE_CHANGE_SET_APPLIED = 0,
  QE_CHANGE_SET_PROCESS_REQUIRED = 1,
  QE_CHANGE_SET_NEW_PATCH_PENDING = 2
} QePageChangeSetResult;
/* QE_IPageChangeSet (3239): a QePageChangeSetResult, or -1. */
typedef struct QeIPageChangeSet {
  int32_t (*apply)(_qeReference* engine, _qeReference* changeSet);
} QeIPageChangeSet;
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QePageChangeSetParameters) == 8, "change set block is 8 bytes on the device");
#endif

/* QE_IDocumentSanitizer (3294), target a QE_DocumentSanitizer (3279). Results are the damage found
 * (0 valid, 1 archive, 2 index load, 3 index, 4 ink load, 5 tree load, 6 tree, 7 layout) or -1.
 * getMessages hands back every line the checks wrote, each ending in a line feed. */
typedef struct QeIDocumentSanitizer {
  int32_t (*verifyFile)(QeRef e, QeRef s, QeRef charset, QeInText* path, QeInText* workingFolder); /* 0 */
  int32_t (*verifyDocument)(QeRef e, QeRef s, QeRef document);
  int32_t (*verifyPage)(QeRef e, QeRef s, QeRef page);
  int32_t (*recoverPageInk)(QeRef e, QeRef s, QeRef page);
  /* The content checks are not served yet: these fail with INVALID_OPERATION (result -1 written). */
  QeRef (*verifyContent)(QeRef e, QeRef s, QeRef content, int32_t* result);
  int32_t (*sanitizeContentField)(QeRef e, QeRef s, QeRef field);
  int32_t (*resetContentField)(QeRef e, QeRef s, QeRef field);
  int32_t (*getMessages)(QeRef e, QeRef s, QeRef charset, _qeString* messages); /* 7 */
} QeIDocumentSanitizer;

/* QE_ILayoutGroup (3285) on "layer" and "group" elements, target the element's node object. Words that
 * hand their work to the layout's functions are null until the layout serves them. */
typedef struct QeLayoutGroupTable {
  int32_t (*isLayer)(QeModuleContext* c, void* group);                                    /* 0 */
  int32_t (*getChildGroupCount)(QeModuleContext* c, void* group);                         /* 1 */
  void* (*getChildGroupAt)(QeModuleContext* c, void* group, int32_t index);               /* 2: held */
  void* (*getParentGroup)(QeModuleContext* c, void* group);                               /* 3: held */
  int32_t (*getIndexInParentGroup)(QeModuleContext* c, void* group);                      /* 4 */
  const void* removeChildGroupAt;                                                         /* 5 */
  const void* removeChildGroup;                                                           /* 6 */
  const void* appendChildGroup;                                                           /* 7 */
  const void* appendInto;                                                                 /* 8 */
  const void* setChildGroupIndex;                                                         /* 9 */
  const void* addToGroup;                                                                 /* 10 */
  const void* removeFromGroup;                                                            /* 11 */
  int32_t (*getBox)(QeModuleContext* c, void* group, float* x, float* y, float* width, float* height); /* 12 */
  int32_t (*setBox)(QeModuleContext* c, void* group, float x, float y, float width, float height);    /* 13 */
  const void* getId;                                                                      /* 14 */
  void* (*getTree)(QeModuleContext* c, void* group);                                      /* 15 */
  QeDomNode* (*getNode)(QeModuleContext* c, void* group);                                 /* 16 */
} QeLayoutGroupTable;

/* ---- Guides of a page's content ------------------------------------------------------------------------
 * Named sets of parallel ruling lines, stored below "content" in "guides". Bounds of -FLT_MAX / +FLT_MAX
 * mean unbounded. */
typedef enum QeGuideType { QE_HORIZONTAL_LINE_SET = 0, QE_VERTICAL_LINE_SET = 1 } QeGuideType;
typedef enum QeGuidePurpose {
  QE_GUIDE_PURPOSE_NONE = 0,
  QE_GUIDE_TEXT_BASELINE = 1,
  QE_GUIDE_TEXT_MIDLINE = 2,
  QE_GUIDE_TEXT_ASCENDER = 3,
  QE_GUIDE_TEXT_DESCENDER = 4,
  QE_GUIDE_MUSIC_STAFF = 5
} QeGuidePurpose;
typedef enum QeGuidePositioningType {
  QE_ABSOLUTE_POSITION = 0,
  QE_RELATIVE_TO_TOP = 1,
  QE_RELATIVE_TO_BOTTOM = 2,
  QE_RELATIVE_TO_LEFT = 3,
  QE_RELATIVE_TO_RIGHT = 4
} QeGuidePositioningType;
typedef struct QeGuideData {
  int32_t type;
  int32_t purpose;
  float origin;
  float spacing;
  int32_t count;
  int32_t first;
  float beginBound;
  float endBound;
} QeGuideData;
typedef struct QeGuidePositioning {
  int32_t zeroIndexed;
  int32_t lineBegin;
  int32_t lineEnd;
} QeGuidePositioning;
QE_STATIC_ASSERT(sizeof(QeGuideData) == 32, "guide data is eight words");
QE_STATIC_ASSERT(sizeof(QeGuidePositioning) == 12, "guide positioning is three words");

typedef enum QeContentFieldType {
  QE_FIELD_TEXT = 0,
  QE_FIELD_SHAPE = 1,
  QE_FIELD_MATH = 2,
  QE_FIELD_ANALYZER = 3,
  QE_FIELD_MUSIC = 4,
  QE_FIELD_DRAWING = 5
} QeContentFieldType;

/* A gesture configuration: three texts (null: none); values not stored as text are rendered into the
 * record's own buffers. */
typedef struct QeGestureConfiguration {
  const char* bundle;
  const char* name;
  const char* value;
  char buffers[3][50];
} QeGestureConfiguration;

/* QE_GuideIterator (3213): the guides of a content (the children of its "guides"), or the one with the id given (an id that
 * names no guide gives an iterator at its end). Padded to its 16 bytes on the device. */
typedef struct QeGuideIteratorParameters {
  void* tree;
  QeDomNode* content;
  void* reserved;
  const char* id; /* null: every guide */
} QeGuideIteratorParameters;
/* A guide's line set as stored: orientation 0 horizontal (positions are y values), else vertical; lines at
 * origin + k * spacing from begin to end (-FLT_MAX / FLT_MAX: open). */
typedef struct QeGuideLineSet {
  int32_t orientation;
  int32_t reserved;
  float origin;
  float spacing;
  int32_t count;
  int32_t first;
  float begin;
  float end;
} QeGuideLineSet;
QE_STATIC_ASSERT(sizeof(QeGuideLineSet) == 32, "a line set record is 32 bytes");
/* The guide iterator's method table. */
typedef struct QeGuideIteratorMethods {
  QeMethodTableHeader header;
  int32_t (*equals)(QeModuleContext* c, void* iterator, void* other);
  int32_t (*isAtEnd)(QeModuleContext* c, void* iterator);
  int32_t (*next)(QeModuleContext* c, void* iterator);
  QeDomNode* (*current)(QeModuleContext* c, void* iterator); /* 5: null at the end */
  int32_t (*getLineSet)(QeModuleContext* c, void* iterator, QeGuideLineSet* out, int32_t reserved); /* 6 */
} QeGuideIteratorMethods;
QE_ASSERT_METHOD_SLOT(QeGuideIteratorMethods, getLineSet, 4);
/* QE_IGuideIteratorPriv (3236) as clients call it, on a guide iterator. getData reads the current guide as
 * GuideData; getDataEx adds its positioning (all 0 when it has none); remove takes the current guide out of
 * the content in one modification and leaves the iterator on the guide that followed. */
typedef struct QeIGuideIteratorPriv {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  int32_t (*getId)(_qeReference* engine, _qeReference* iterator, _qeReference* charset, _qeString* id);
  int32_t (*getData)(_qeReference* engine, _qeReference* iterator, QeGuideData* data);
  int32_t (*remove)(_qeReference* engine, _qeReference* iterator);
  int32_t (*getDataEx)(_qeReference* engine, _qeReference* iterator, QeGuideData* data,
                       QeGuidePositioning* positioning);
} QeIGuideIteratorPriv;

/* QE_IContentPriv (3223): the content element's table, target the element's node object. Words the
 * content model does not serve yet are null. */
typedef struct QeContentElementTable {
  /* Objects come back held for the caller. Types: QeContentFieldType. */
  void* (*addNewField)(QeModuleContext* c, void* content, int32_t type, const char* path);       /* 0 */
  void* (*getField)(QeModuleContext* c, void* content, const char* path);                        /* 1 */
  int32_t (*removeField)(QeModuleContext* c, void* content, const char* path);                   /* 2 */
  int32_t (*getFieldCount)(QeModuleContext* c, void* content, int32_t type);                     /* 3 */
  void* (*getFieldAt)(QeModuleContext* c, void* content, int32_t type, int32_t index);           /* 4 */
  /* 5: positioning may be null (addGuide). */
  int32_t (*addGuideEx)(QeModuleContext* c, void* content, const char* id, const QeGuideData* data,
                        const QeGuidePositioning* positioning);
  void* (*getGuide)(QeModuleContext* c, void* content, const char* id); /* 6 */
  /* 7: translations and scalings only. */
  int32_t (*transformGuide)(QeModuleContext* c, void* content, const char* id, const QeInkTransform* transform);
  int32_t (*renameField)(QeModuleContext* c, void* content, const char* oldPath, const char* newPath); /* 8 */
  /* 9: extent may be null. */
  void* (*addActiveArea)(QeModuleContext* c, void* content, const QeExtent* extent, const char* id);
  void* (*getActiveArea)(QeModuleContext* c, void* content, const char* id);                     /* 10 */
  int32_t (*removeActiveArea)(QeModuleContext* c, void* content, const char* id);                /* 11 */
  int32_t (*getActiveAreaCount)(QeModuleContext* c, void* content);                              /* 12 */
  void* (*getActiveAreaAt)(QeModuleContext* c, void* content, int32_t index);                    /* 13 */
  /* 14, 15: fieldId null for the content itself. */
  int32_t (*setGestureConfiguration)(QeModuleContext* c, void* content, const char* fieldId,
                                     const struct QeGestureConfiguration* record);
  int32_t (*getGestureConfiguration)(QeModuleContext* c, void* content, const char* fieldId,
                                     struct QeGestureConfiguration* record);
} QeContentElementTable;

/* QE_IActiveArea (3245), target the area's node object. */
typedef struct QeActiveAreaTable {
  const char* (*getId)(QeModuleContext* c, void* area, char* buffer50);                    /* 0 */
  int32_t (*getIndex)(QeModuleContext* c, void* area);                                     /* 1 */
  int32_t (*setIndex)(QeModuleContext* c, void* area, int32_t index);                      /* 2 */
  int32_t (*setExtent)(QeModuleContext* c, void* area, const QeExtent* extent);            /* 3 */
  int32_t (*getExtent)(QeModuleContext* c, void* area, QeExtent* extent);                  /* 4 */
  int32_t (*getFieldCount)(QeModuleContext* c, void* area, int32_t type);                  /* 5 */
  void* (*getFieldAt)(QeModuleContext* c, void* area, int32_t type, int32_t index);        /* 6: held */
  /* 7: the input ink of the area's fields applied to an ink selection with a modifier (none: unchanged). */
  int32_t (*selectFieldsInput)(QeModuleContext* c, void* area, void* inkSelection, int32_t modifier);
} QeActiveAreaTable;

/* QE_IContentPriv (3223) as clients call it, target a page's content. Texts follow one charset argument;
 * objects come back as new references. An empty field id in the gesture entries names the content itself. */
typedef struct QeIContentPriv {
  _qeReference* (*addNewField)(QeRef e, QeRef content, int32_t type, QeRef charset, QeInText* id); /* 0 */
  _qeReference* (*getField)(QeRef e, QeRef content, QeRef charset, QeInText* id);
  int32_t (*removeField)(QeRef e, QeRef content, QeRef charset, QeInText* id);
  int32_t (*getFieldCount)(QeRef e, QeRef content, int32_t type);
  _qeReference* (*getFieldAt)(QeRef e, QeRef content, int32_t type, int32_t index);
  int32_t (*addGuide)(QeRef e, QeRef content, QeRef charset, QeInText* id, const QeGuideData* data); /* 5 */
  _qeReference* (*getGuide)(QeRef e, QeRef content, QeRef charset, QeInText* id);
  _qeReference* (*getGuides)(QeRef e, QeRef content);
  int32_t (*transformGuide)(QeRef e, QeRef content, QeRef charset, QeInText* id, const QeInkTransform* transform);
  int32_t (*renameField)(QeRef e, QeRef content, QeRef charset, QeInText* from, QeInText* to);
  _qeReference* (*addActiveArea)(QeRef e, QeRef content, const QeExtent* extent, QeRef charset, QeInText* id); /* 10 */
  _qeReference* (*getActiveArea)(QeRef e, QeRef content, QeRef charset, QeInText* id);
  int32_t (*removeActiveArea)(QeRef e, QeRef content, QeRef charset, QeInText* id);
  int32_t (*getActiveAreaCount)(QeRef e, QeRef content);
  _qeReference* (*getActiveAreaAt)(QeRef e, QeRef content, int32_t index);
  int32_t (*addGuideEx)(QeRef e, QeRef content, QeRef charset, QeInText* id, const QeGuideData* data,
                        const QeGuidePositioning* positioning); /* 15 */
  _qeReference* (*getPage)(QeRef e, QeRef content);
  int32_t (*setGestureConfiguration)(QeRef e, QeRef content, QeRef charset, QeInText* id, QeInText* bundle,
                                     QeInText* name, QeInText* script);
  int32_t (*getGestureConfiguration)(QeRef e, QeRef content, QeRef charset, QeInText* id, _qeString* bundle,
                                     _qeString* name, _qeString* script); /* 18 */
} QeIContentPriv;
QE_ASSERT_SLOT(QeIContentPriv, getGestureConfiguration, 18);

/* QE_IContentFieldPriv (3224) as clients call it, target a content field. */
typedef struct QeIContentFieldPriv {
  int32_t (*getType)(QeRef e, QeRef field); /* 0: a QeContentFieldType, or -1 */
  int32_t (*getId)(QeRef e, QeRef field, QeRef charset, _qeString* id);
  int32_t (*clear)(QeRef e, QeRef field);
  int32_t (*addItems)(QeRef e, QeRef field, QeRef items);
  int32_t (*removeItems)(QeRef e, QeRef field, QeRef items);
  _qeReference* (*getResult)(QeRef e, QeRef field); /* 5 */
  int32_t (*addGuide)(QeRef e, QeRef field, QeRef charset, QeInText* id);
  _qeReference* (*getGuide)(QeRef e, QeRef field, QeRef charset, QeInText* id);
  _qeReference* (*getGuides)(QeRef e, QeRef field);
  int32_t (*setConfiguration)(QeRef e, QeRef field, QeRef charset, QeInText* bundle, QeInText* name, QeInText* script);
  int32_t (*getConfiguration)(QeRef e, QeRef field, QeRef charset, _qeString* bundle, _qeString* name,
                              _qeString* script); /* 10 */
  int32_t (*selectInput)(QeRef e, QeRef field, QeRef selection, int32_t modifier);
  int32_t (*setLineSpacing)(QeRef e, QeRef field, float spacing);
  int32_t (*hasLineSpacing)(QeRef e, QeRef field);
  float (*getLineSpacing)(QeRef e, QeRef field); /* -1.0 on failure */
  int32_t (*removeLineSpacing)(QeRef e, QeRef field);
  int32_t (*clearResult)(QeRef e, QeRef field); /* 16 */
} QeIContentFieldPriv;
QE_ASSERT_SLOT(QeIContentFieldPriv, clearResult, 16);

/* QE_IActiveArea (3245) as clients call it, target an active area. */
typedef struct QeIActiveArea {
  int32_t (*getId)(QeRef e, QeRef area, QeRef charset, _qeString* id); /* 0 */
  int32_t (*getIndex)(QeRef e, QeRef area);
  int32_t (*setIndex)(QeRef e, QeRef area, int32_t index);
  int32_t (*setExtent)(QeRef e, QeRef area, const QeExtent* extent);
  int32_t (*getExtent)(QeRef e, QeRef area, QeExtent* extent);
  int32_t (*getFieldCount)(QeRef e, QeRef area, int32_t type); /* 5 */
  _qeReference* (*getFieldAt)(QeRef e, QeRef area, int32_t type, int32_t index);
  int32_t (*selectFieldsInput)(QeRef e, QeRef area, QeRef selection, int32_t modifier); /* 7 */
} QeIActiveArea;
QE_ASSERT_SLOT(QeIActiveArea, selectFieldsInput, 7);

/* QE_ILayoutGroup (3285) as clients call it, target a layer or group of a page layout. The box is
 * {x, y, width, height}. */
typedef struct QeILayoutGroup {
  int32_t (*isLayer)(QeRef e, QeRef group); /* 0 */
  int32_t (*getChildGroupCount)(QeRef e, QeRef group);
  _qeReference* (*getChildGroupAt)(QeRef e, QeRef group, int32_t index);
  _qeReference* (*getParentGroup)(QeRef e, QeRef group); /* null without an error: no parent */
  int32_t (*getIndexInParentGroup)(QeRef e, QeRef group);
  int32_t (*removeChildGroupAt)(QeRef e, QeRef group, int32_t index); /* 5 */
  int32_t (*removeChildGroup)(QeRef e, QeRef group, QeRef child);
  _qeReference* (*appendChildGroup)(QeRef e, QeRef group);
  int32_t (*appendInto)(QeRef e, QeRef group, QeRef target);
  int32_t (*setChildGroupIndex)(QeRef e, QeRef group, QeRef child, int32_t index);
  int32_t (*addToGroup)(QeRef e, QeRef group, QeRef selection); /* 10 */
  int32_t (*removeFromGroup)(QeRef e, QeRef group, QeRef selection);
  int32_t (*getBox)(QeRef e, QeRef group, QeRectangle* box);
  int32_t (*setBox)(QeRef e, QeRef group, const QeRectangle* box);
  int32_t (*getId)(QeRef e, QeRef group, QeRef charset, _qeString* id); /* 14 */
} QeILayoutGroup;

/* ---- Document codec (QE_DocumentCodec, 3250; parent: the codec base 203) ------------------------ */

typedef enum QeDocumentKind { QE_DOCUMENT_QORVI = 0, QE_DOCUMENT_MIRRA = 1, QE_DOCUMENT_NOTES = 2 } QeDocumentKind;

/* Creation block: the kind (an instance made without one is kind 0). */
typedef struct QeDocumentCodecParameters {
  uint32_t kind;
} QeDocumentCodecParameters;

/* The codec's method table, by the codec base's words (word w is slot w - 2); the words a document
 * codec leaves to the base are reserved here. */
typedef struct QeDocumentCodecMethods {
  QeMethodTableHeader header;
  const QeCodecDescription* (*getInfo)(QeModuleContext* c, void* codec); /* word 2: description record */
  int32_t (*word3)(QeModuleContext* c, void* codec);                      /* word 3: 0 */
  int32_t (*producedType)(QeModuleContext* c, void* codec);               /* word 4: QE_Document */
  const void* streamWords5to6[2];
  /* word 7: a new document (unheld) over the package at path, through the media manager */
  void* (*open)(QeModuleContext* c, void* codec, const char* path, void* mediaManager);
  const void* streamWords8to11[4];
  /* word 12: word 7 of the document codec given */
  void* (*openWith)(QeModuleContext* c, void* codec, void* other, const char* path, void* mediaManager);
  const void* streamWords13to17[5];
  int32_t (*furtherKindCount)(QeModuleContext* c, void* codec);           /* word 18: 2 */
  void* (*codecForKind)(QeModuleContext* c, void* codec, int32_t n);      /* word 19: kind n + 1 (unheld) */
} QeDocumentCodecMethods;

QE_ASSERT_METHOD_SLOT(QeDocumentCodecMethods, getInfo, 0);
QE_ASSERT_METHOD_SLOT(QeDocumentCodecMethods, open, 5);
QE_ASSERT_METHOD_SLOT(QeDocumentCodecMethods, openWith, 10);
QE_ASSERT_METHOD_SLOT(QeDocumentCodecMethods, furtherKindCount, 16);
QE_ASSERT_METHOD_SLOT(QeDocumentCodecMethods, codecForKind, 17);

/* The document module's published tables (context word 8): entry 0 is the content processor's table. */
typedef struct QeDocumentHookTable {
  const void* contentProcessor;
} QeDocumentHookTable;

/* ---- Layout ----------------------------------------------------------------------------------------------
 * Everything drawn on a page hangs below its "layout" element. The records below cross between the layout
 * code, the page and the bindings. */

typedef enum QeLayoutItemType {
  QE_LAYOUT_ITEM_STROKES = 1,
  QE_LAYOUT_ITEM_OBJECT = 2, /* "object" and "image" */
  QE_LAYOUT_ITEM_GUIDE = 3,
} QeLayoutItemType;

/* One item element as readLayoutItem gives it. Texts point into the page tree and stay valid until it
 * changes; a text field whose attribute holds another kind of value is null. */
typedef struct QeLayoutItemData {
  int32_t kind; /* QeLayoutItemType */
  int32_t reserved;
  union {
    struct {
      int64_t tag; /* -1: none */
      const char* pen;
      const char* font;
    } strokes;
    struct {
      const char* url;
      float x, y, width, height; /* all 0 when the box does not read */
      const char* transform;
      const char* mimeType;
    } object;
    struct {
      const char* ref;
      const char* pen;
    } guide;
  } u;
} QeLayoutItemData;

typedef struct QePenData {
  const char* brush;     /* null: none */
  const char* smoothing; /* null: none */
  float width;
  uint32_t color; /* RGBA, red in the most significant byte */
} QePenData;

typedef struct QeFontData {
  const char* family;
  float weight;
  float size;
  float lineHeight;
  const char* style;
  const char* variant;
} QeFontData;

/* The creation block of layer iterators (QE_Layout). */
typedef struct QeLayerIteratorParameters {
  void* page;
  QeDomNode* layout;
  const char* id;  /* null: every layer */
  void* selection; /* a page selection, or null */
  int32_t listen;
} QeLayerIteratorParameters;

/* QE_ILayerIteratorPriv (3226) at the module side: the operations on the current layer. Entries 11-13 are the
 * module's own: the page tree, the current layer element, its position among its parent's children. */
typedef struct QeLayerIteratorImpl {
  int32_t (*isAtEnd)(QeModuleContext* context, void* iterator);
  int32_t (*next)(QeModuleContext* context, void* iterator);
  int32_t (*equals)(QeModuleContext* context, void* iterator, void* other);
  const char* (*getId)(QeModuleContext* context, void* iterator, char* buffer); /* QE_NUMBER_TEXT_SIZE bytes */
  int32_t (*getBackgroundColor)(QeModuleContext* context, void* iterator, uint32_t* color);
  int32_t (*setBackgroundColor)(QeModuleContext* context, void* iterator, uint32_t color);
  int32_t (*remove)(QeModuleContext* context, void* iterator);
  int32_t (*getItemCount)(QeModuleContext* context, void* iterator);
  void* (*getItems)(QeModuleContext* context, void* iterator); /* a new item iterator */
  void* (*getLayoutIterator)(QeModuleContext* context, void* iterator);
  int32_t (*addItem)(QeModuleContext* context, void* iterator, const void* data);
  void* (*getTree)(QeModuleContext* context, void* iterator);
  QeDomNode* (*getLayer)(QeModuleContext* context, void* iterator);
  int32_t (*getLayerPosition)(QeModuleContext* context, void* iterator);
} QeLayerIteratorImpl;

/* QE_ILayerIteratorPriv (3226). */
typedef struct QeILayerIteratorPriv {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  int32_t (*getId)(_qeReference* engine, _qeReference* iterator, _qeReference* charset, _qeString* id);
  int32_t (*getBackgroundColor)(_qeReference* engine, _qeReference* iterator, uint32_t* color);
  int32_t (*setBackgroundColor)(_qeReference* engine, _qeReference* iterator, uint32_t color);
  int32_t (*remove)(_qeReference* engine, _qeReference* iterator);
  int32_t (*getItemCount)(_qeReference* engine, _qeReference* iterator);
  _qeReference* (*getItems)(_qeReference* engine, _qeReference* iterator);
  int32_t (*addItem)(_qeReference* engine, _qeReference* iterator, const QeLayoutItemData* data);
  _qeReference* (*getLayoutIterator)(_qeReference* engine, _qeReference* iterator);
} QeILayerIteratorPriv;

/* ---- QE_LayoutItemGuide (3269): a guide of a page layout -------------------------------------------- */
/* Bound form: QeLayoutItemObjectParameters {page, page tree, layout element, "guide" element}. Detached form
 * from the bindings' data (texts absent when their pointer or count is 0): */
typedef struct QeGuideItemParameters {
  _qeReference* charset;
  _qeString guideId;
  QeGuideData data;
  QeGuidePositioning positioning;
  _qeReference* layout; /* a page's layout element */
  _qeString classes;
  _qeString overrideStyle;
} QeGuideItemParameters;
#if UINTPTR_MAX == 0xFFFFFFFFu
QE_STATIC_ASSERT(sizeof(QeGuideItemParameters) == 76, "public guide item block is 76 bytes on the device");
#endif
QE_STATIC_ASSERT(sizeof(QeGuideItemParameters) != 4 * sizeof(void*), /* the bound form: four pointers */
                 "guide item blocks differ in size");
/* QE_ILayoutItemGuide (3282). */
typedef struct QeILayoutItemGuide {
  int32_t (*getContentGuideId)(_qeReference* engine, _qeReference* item, _qeReference* charset, _qeString* id);
  int32_t (*getData)(_qeReference* engine, _qeReference* item, QeGuideData* data);
  int32_t (*setLineRange)(_qeReference* engine, _qeReference* item, int32_t first, int32_t count);
} QeILayoutItemGuide;

/* ---- QE_SelectedItemIterator (3258): the items a page selection holds in one layer ------------------ */
typedef struct QeSelectedItemIteratorParameters {
  void* selection;  /* a QE_PageSelection */
  int32_t layer;    /* the index of the selection's list */
  int32_t listen;   /* 1: a change of the selection ends it */
} QeSelectedItemIteratorParameters;
#if UINTPTR_MAX == 0xFFFFFFFFu
QE_STATIC_ASSERT(sizeof(QeSelectedItemIteratorParameters) == 12, "selected item iterator block is 12 bytes on the device");
#endif
/* The type's own function: the selected ink of the current strokes item as a new segment, or null. */
typedef struct QeSelectedItemIteratorFunctions {
  void* (*getInkSegment)(QeModuleContext* context, void* iterator);
} QeSelectedItemIteratorFunctions;

/* ---- QE_LayoutIterator (3273): a page selection's content in drawing order, one item at a time ---- */

/* Creation forms: a client handle of a page selection, or the selection itself (padded to 16 bytes). */
typedef struct QeLayoutIteratorHandleParameters {
  _qeReference* selection;
} QeLayoutIteratorHandleParameters;
typedef struct QeLayoutIteratorParameters {
  void* selection;
  uint32_t reserved[3];
} QeLayoutIteratorParameters;
#if UINTPTR_MAX == 0xFFFFFFFFu
QE_STATIC_ASSERT(sizeof(QeLayoutIteratorHandleParameters) == 4 && sizeof(QeLayoutIteratorParameters) == 16,
                 "layout iterator blocks are 4 and 16 bytes on the device");
#endif
QE_STATIC_ASSERT(sizeof(QeLayoutIteratorHandleParameters) != sizeof(QeLayoutIteratorParameters),
                 "layout iterator blocks differ in size");

/* The layout iterator's own table (QE_ILayoutIterator as it implements it); entry 3, the current item's type
 * (-1: none), is the module's. getItem answers a new item, not held. */
typedef struct QeLayoutIteratorImpl {
  int32_t (*equals)(QeModuleContext* context, void* iterator, void* other);
  int32_t (*isAtEnd)(QeModuleContext* context, void* iterator);
  int32_t (*next)(QeModuleContext* context, void* iterator);
  int32_t (*currentKind)(QeModuleContext* context, void* iterator);
  void* (*getItem)(QeModuleContext* context, void* iterator);
  int32_t (*styleChanged)(QeModuleContext* context, void* iterator);
  int32_t (*groupChanged)(QeModuleContext* context, void* iterator);
} QeLayoutIteratorImpl;

/* QE_ILayoutIterator (3286) as clients call it. */
typedef struct QeILayoutIterator {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  _qeReference* (*getItem)(_qeReference* engine, _qeReference* iterator);
  int32_t (*styleChanged)(_qeReference* engine, _qeReference* iterator);
  int32_t (*groupChanged)(_qeReference* engine, _qeReference* iterator);
} QeILayoutIterator;

/* The creation block of pen and font iterators. */
typedef struct QePenIteratorParameters {
  void* layoutElement; /* the node handle of the page's "layout" element */
  const char* id;      /* null: every pen (font) */
} QePenIteratorParameters;
typedef QePenIteratorParameters QeFontIteratorParameters;

/* The layout's operations: the function table of QE_LayoutBase (3205), reached with getApiTable. Every
 * entry takes (context, page, layout element) first unless noted; words that a later part of the layout
 * builds are null until then. */
/* A growable list of texts, each freed by its owner. */
typedef struct QeTextList {
  char** data;
  uint32_t count;
  uint32_t capacity;
} QeTextList;

typedef struct QeLayoutMethods {
  /* 0: takes the page tree instead of page and layout element. */
  int32_t (*readLayoutItem)(QeModuleContext* context, void* tree, QeDomNode* item,
                            QeLayoutItemData* out);
  int32_t (*getViewport)(QeModuleContext* context, void* page, QeDomNode* layout, float* x, float* y,
                         float* width, float* height);
  int32_t (*setViewport)(QeModuleContext* context, void* page, QeDomNode* layout, float x, float y,
                         float width, float height);
  int32_t (*getLayerCount)(QeModuleContext* context, void* page, QeDomNode* layout);
  void* (*getLayer)(QeModuleContext* context, void* page, QeDomNode* layout, const char* id);
  /* 5: takes the page tree instead of the page. */
  QeDomNode* (*findLayer)(QeModuleContext* context, void* tree, QeDomNode* layout,
                                       const char* id);
  int32_t (*addLayer)(QeModuleContext* context, void* page, QeDomNode* layout, const char* id,
                      int32_t position);
  int32_t (*getTransform)(QeModuleContext* context, void* page, QeDomNode* layout, const char* id,
                          double* out);
  /* 8: a page selection of the new stroke (held for the caller), or null; pen and style may be null. */
  void* (*addStroke)(QeModuleContext* context, void* page, QeDomNode* layout, const char* layer, void* stroke,
                     const char* pen, const char* style);
  const void* word9;
  /* 10: rectangle {x, y, width, height}; a page selection of the new "object" element, or null. */
  void* (*addObject)(QeModuleContext* context, void* page, QeDomNode* layout, const char* layer, const char* url,
                     const float* rectangle, const char* mimeType);
  const void* word11;
  void* (*addStrokeToGroup)(QeModuleContext* context, void* page, QeDomNode* layout, QeDomNode* group,
                            void* stroke, const char* pen, const char* style); /* 12 */
  const void* word13;
  void* (*addObjectToGroup)(QeModuleContext* context, void* page, QeDomNode* layout, QeDomNode* group,
                            const char* url, const float* rectangle, const char* mimeType); /* 14 */
  const void* editingWords15to22[8];
  /* 23: runs inside the page's own modification; removes the selected items, then erases the selected ink. */
  int32_t (*erase)(QeModuleContext* context, void* page, QeDomNode* layout, void* selection);
  /* 24: runs inside the page's own modification; the selection's non-stroke items get matrix · their transform. */
  int32_t (*transform)(QeModuleContext* context, void* page, QeDomNode* layout, void* selection, const double* matrix);
  /* 25: one modification; mode 0 to the end, 1 to the front, 2 before the anchor selection's first element,
   * 3 after its last (no anchor for 0 and 1). */
  int32_t (*reorderItems)(QeModuleContext* context, void* page, QeDomNode* layout, void* selection, void* anchor,
                          uint32_t mode);
  /* 26: one modification; selected runs split where the selection holds only part of them. */
  int32_t (*moveToLayer)(QeModuleContext* context, void* page, QeDomNode* layout, void* selection, QeDomNode* layer);
  /* 27-30: group primitives, each one modification of the page. */
  int32_t (*ungroup)(QeModuleContext* context, void* page, QeDomNode* layout, QeDomNode* group);
  QeDomNode* (*createGroup)(QeModuleContext* context, void* page, QeDomNode* layout, QeDomNode* parent);
  int32_t (*appendInto)(QeModuleContext* context, void* page, QeDomNode* layout, QeDomNode* group,
                        QeDomNode* parent);
  int32_t (*setChildGroupIndex)(QeModuleContext* context, void* page, QeDomNode* layout, QeDomNode* parent,
                                QeDomNode* child, int32_t index); /* 30 */
  /* 31: one modification; the selection's items appended to the group, its neighbouring runs merged. */
  int32_t (*addToGroup)(QeModuleContext* context, void* page, QeDomNode* layout, void* selection, QeDomNode* group);
  /* 32: takes the page tree only; appends copies of the urls of the layers' objects (the caller frees them and
   * the list). */
  int32_t (*collectObjectUrls)(QeModuleContext* context, void* tree, QeTextList* list);
  /* 33: written outside a modification. */
  int32_t (*replaceInAttributes)(QeModuleContext* context, void* page, QeDomNode* layout, const char* attribute,
                                 const char* value, const char* replacement);
  /* 34: 1 when no two typeset strings of the ink share a stroke. */
  int32_t (*checkTypesetTags)(QeModuleContext* context, void* ink);
  int32_t (*getPenCount)(QeModuleContext* context, void* page, QeDomNode* layout); /* 35 */
  /* 36, 39: take the layout element's node handle only. */
  void* (*getPen)(QeModuleContext* context, void* layoutElement, const char* id);
  int32_t (*addPen)(QeModuleContext* context, void* page, QeDomNode* layout, const char* id,
                    const QePenData* data);
  int32_t (*getFontCount)(QeModuleContext* context, void* page, QeDomNode* layout);
  void* (*getFont)(QeModuleContext* context, void* layoutElement, const char* id);
  int32_t (*addFont)(QeModuleContext* context, void* page, QeDomNode* layout, const char* id,
                     const QeFontData* data); /* 40 */
} QeLayoutMethods;
QE_ASSERT_METHOD_SLOT(QeLayoutMethods, transform, 22);
QE_ASSERT_METHOD_SLOT(QeLayoutMethods, ungroup, 25);
QE_ASSERT_METHOD_SLOT(QeLayoutMethods, checkTypesetTags, 32);
QE_ASSERT_SLOT(QeLayoutMethods, addStroke, 8);
QE_ASSERT_SLOT(QeLayoutMethods, addObjectToGroup, 14);
QE_ASSERT_SLOT(QeLayoutMethods, collectObjectUrls, 32);
QE_ASSERT_SLOT(QeLayoutMethods, getPenCount, 35);

/* ---- Layout items (QE_LayoutItem 3263 and its kinds) */

/* A growable text: appends make room for length + 1 + n bytes (capacity grows by half, or to fit); no NUL is
 * written. */
typedef struct QeTextBuffer {
  char* data;
  uint32_t length;
  uint32_t capacity;
} QeTextBuffer;

/* ---- Content fields: the implementation table of QE_IContentFieldPriv (3224) that field elements answer ---- */

/* The kinds `getType` writes. */
#define QE_CONTENT_FIELD_TEXT 0
#define QE_CONTENT_FIELD_SHAPE 1
#define QE_CONTENT_FIELD_MATH 2
#define QE_CONTENT_FIELD_ANALYZER 3
#define QE_CONTENT_FIELD_MUSIC 4
#define QE_CONTENT_FIELD_DRAWING 5

/* A field's configuration: bundle, name and text, each null when absent; numeric attribute values are
 * formatted into the areas. Texts point into the DOM and stay valid while it is unchanged. */
typedef struct QeContentFieldConfiguration {
  const char* bundle;
  const char* name;
  const char* text;
  char numbers[3][50];
} QeContentFieldConfiguration;

/* Null entries are operations a kind of field does not offer. */
typedef struct QeContentFieldImpl {
  int32_t (*getType)(QeModuleContext* context, void* field, int32_t* type);                     /* 0 */
  int32_t (*getId)(QeModuleContext* context, void* field, QeTextBuffer* id);                    /* 1 */
  int32_t (*clear)(QeModuleContext* context, void* field);                                      /* 2 */
  int32_t (*addItems)(QeModuleContext* context, void* field, void* items);                      /* 3 */
  int32_t (*removeItems)(QeModuleContext* context, void* field, void* items, int32_t removeCovered); /* 4 */
  void* (*getResult)(QeModuleContext* context, void* field);                                    /* 5: held */
  const void* reserved6[2];
  int32_t (*setConfiguration)(QeModuleContext* context, void* field, const QeContentFieldConfiguration* configuration);
  int32_t (*getConfiguration)(QeModuleContext* context, void* field, QeContentFieldConfiguration* configuration);
  const void* reserved10[4];
  int32_t (*clearResult)(QeModuleContext* context, void* field);                                /* 14 */
} QeContentFieldImpl;
QE_ASSERT_SLOT(QeContentFieldImpl, setConfiguration, 8);
QE_ASSERT_SLOT(QeContentFieldImpl, clearResult, 14);

/* The extent providers' own table (interface 3235): widens `extent` to cover the target. */
typedef struct QeExtentProviderImpl {
  int32_t (*getExtent)(QeModuleContext* context, void* target, QeExtent* extent);
} QeExtentProviderImpl;
/* QE_IExtentProvider (3235) as clients call it: the extent is emptied first, then widened. */
typedef struct QeIExtentProvider {
  int32_t (*getExtent)(_qeReference* engine, _qeReference* target, QeExtent* extent);
} QeIExtentProvider;

/* QE_ILayoutItem (3246). */
typedef struct QeILayoutItem {
  _qeReference* (*getParentGroup)(_qeReference* engine, _qeReference* item);
  int32_t (*getId)(_qeReference* engine, _qeReference* item, _qeReference* charset, _qeString* id);
} QeILayoutItem;

/* The creation block of object items (QE_LayoutItemObject 3268). */
typedef struct QeLayoutItemObjectParameters {
  void* owner; /* the page */
  void* tree;  /* the page tree */
  QeDomNode* layout;
  QeDomNode* element;
} QeLayoutItemObjectParameters;

/* The creation blocks of detached object items (QE_DetachedLayoutItemObject 3504): from caller data, or a
 * copy of a page's object element into another tree (the element is imported, not deep). */
typedef struct QeDetachedObjectParameters {
  const char* url;
  float x, y, width, height;
  const char* mimeType; /* or null */
} QeDetachedObjectParameters;
typedef struct QeDetachedObjectCopyParameters {
  void* page;
  void* tree; /* the page tree */
  QeDomNode* layout;
  QeDomNode* element;
  const char* id; /* or null */
  uint32_t idLength; /* at most 24 */
  void* document;    /* the tree that receives the copy */
} QeDetachedObjectCopyParameters;

/* QE_ILayoutItemStyle (3280) at the module side: the item's resolved style and its style sources. The text
 * getters append to a growable text (no terminating zero) and leave it unchanged when it cannot grow. */
typedef struct QeLayoutItemStyleImpl {
  int32_t (*getStyle)(QeModuleContext* context, void* item, QeInkStyle* out);
  int32_t (*getClasses)(QeModuleContext* context, void* item, QeTextBuffer* buffer);
  int32_t (*getOverrideStyle)(QeModuleContext* context, void* item, QeTextBuffer* buffer);
} QeLayoutItemStyleImpl;

/* QE_ILayoutItemInkElement (3288) at the module side. */
typedef struct QeLayoutItemInkElementImpl {
  void* (*getInkStroke)(QeModuleContext* context, void* item); /* lent */
} QeLayoutItemInkElementImpl;

/* QE_ILayoutItemStyle (3280) and QE_ILayoutItemInkElement (3288) as clients call them. */
typedef struct QeILayoutItemStyle {
  int32_t (*getStyle)(_qeReference* engine, _qeReference* item, QeInkStyle* style);
  int32_t (*getClasses)(_qeReference* engine, _qeReference* item, _qeReference* charset, _qeString* classes);
  int32_t (*getOverrideStyle)(_qeReference* engine, _qeReference* item, _qeReference* charset, _qeString* style);
} QeILayoutItemStyle;
typedef struct QeILayoutItemInkElement {
  _qeReference* (*getInkStroke)(_qeReference* engine, _qeReference* item); /* a new reference */
} QeILayoutItemInkElement;

/* QE_LayoutItemStroke (3264), attached form: made by the layout iterator over a stroke element. */
typedef struct QeAttachedStrokeParameters {
  void* tree;            /* the page layout's DOM tree (held by the item) */
  QeDomNode* element;    /* the stroke's element in that tree */
  void* styleIterator;   /* a style iterator of the page ink on the stroke's run (held by the item) */
} QeAttachedStrokeParameters;
#if UINTPTR_MAX == 0xFFFFFFFFu
QE_STATIC_ASSERT(sizeof(QeAttachedStrokeParameters) == 12, "attached stroke block is 12 bytes on the device");
#endif

/* QE_LayoutItemStroke (3264), public form: a stroke of any ink shown with classes and an override style
 * (a null or empty text: none) as the page's style sheet resolves them. */
typedef struct QeStrokeItemParameters {
  _qeReference* stroke;
  _qeReference* layout;   /* a page's layout element */
  _qeReference* charset;  /* of both texts; null: the engine's default */
  _qeString classes;
  _qeString overrideStyle;
} QeStrokeItemParameters;
#if UINTPTR_MAX == 0xFFFFFFFFu
QE_STATIC_ASSERT(sizeof(QeStrokeItemParameters) == 28, "public stroke block is 28 bytes on the device");
#endif

/* QE_LayoutItemStroke (3264), copy form: a stroke item of a detached layout. */
typedef struct QeDetachedStrokeCopyParameters {
  void* stroke;             /* the ink object to show (held) */
  const char* id;           /* or null */
  uint32_t idLength;        /* at most 24 */
  const char* classes;      /* zero-terminated, or null */
  const char* overrideStyle; /* zero-terminated, or null */
  QeInkStyle style;
  void* classesPool;        /* string pool owning the classes text, or null */
  void* overrideStylePool;  /* string pool owning the override style text, or null */
  void* styleManager;       /* for the insets; may be null */
} QeDetachedStrokeCopyParameters;
#if UINTPTR_MAX == 0xFFFFFFFFu
QE_STATIC_ASSERT(sizeof(QeDetachedStrokeCopyParameters) == 116, "stroke copy block is 116 bytes on the device");
#endif
/* The stroke item tells its forms apart by their sizes. */
QE_STATIC_ASSERT(sizeof(QeAttachedStrokeParameters) != sizeof(QeStrokeItemParameters) &&
                     sizeof(QeAttachedStrokeParameters) != sizeof(QeDetachedStrokeCopyParameters) &&
                     sizeof(QeStrokeItemParameters) != sizeof(QeDetachedStrokeCopyParameters),
                 "stroke item blocks differ in size");

/* QE_LayoutItemString (3270): typeset text of the page ink. Forms by size. One glyph over a layout tree: */
typedef struct QeStringTreeGlyphParameters {
  void* tree;
  void* glyph;
} QeStringTreeGlyphParameters;
/* Made by the layout iterator over a single glyph, its style iterator on the glyph. */
typedef struct QeAttachedGlyphParameters {
  void* tree;
  void* ink;
  QeDomNode* element;
  void* styleManager;
  void* styleIterator;
} QeAttachedGlyphParameters;
/* The bindings' form: a glyph shown with classes and an override style (null or empty: none). */
typedef struct QeStringItemParameters {
  _qeReference* glyph;
  _qeReference* layout;
  _qeReference* charset;
  _qeString classes;
  _qeString overrideStyle;
} QeStringItemParameters;
/* The runs a caller already has for a tag, taken when every glyph of the tag is selected. */
typedef struct QeGlyphStyleRunList {
  const QeGlyphStyleRun* runs;
  uint32_t count;
} QeGlyphStyleRunList;
/* Made by the layout iterator over a text tag of the page ink. */
typedef struct QeAttachedTextTagParameters {
  void* tree;
  void* ink;
  QeDomNode* element;
  void* styleManager;
  void* intervals; /* the selection the glyphs' selected flags are read against, or null */
  const QeGlyphStyleRunList* runs;
  uint32_t tagLow;
  uint32_t tagHigh;
  uint32_t reserved[2];
} QeAttachedTextTagParameters;
#if UINTPTR_MAX == 0xFFFFFFFFu
QE_STATIC_ASSERT(sizeof(QeStringTreeGlyphParameters) == 8 && sizeof(QeAttachedGlyphParameters) == 20 &&
                     sizeof(QeStringItemParameters) == 28 && sizeof(QeAttachedTextTagParameters) == 40,
                 "string item blocks are 8, 20, 28 and 40 bytes on the device");
#endif
QE_STATIC_ASSERT(sizeof(QeStringTreeGlyphParameters) != sizeof(QeAttachedGlyphParameters) &&
                     sizeof(QeStringTreeGlyphParameters) != sizeof(QeStringItemParameters) &&
                     sizeof(QeStringTreeGlyphParameters) != sizeof(QeAttachedTextTagParameters) &&
                     sizeof(QeAttachedGlyphParameters) != sizeof(QeStringItemParameters) &&
                     sizeof(QeAttachedGlyphParameters) != sizeof(QeAttachedTextTagParameters) &&
                     sizeof(QeStringItemParameters) != sizeof(QeAttachedTextTagParameters),
                 "string item blocks differ in size");

/* QE_DetachedLayoutItemString (3298): copies for a detached layout. One glyph of a string run: */
typedef struct QeDetachedStringRunParameters {
  void* page;
  void* glyph;
  void* classPool;    /* string pools for the texts, or null: then none are kept */
  void* overridePool;
  uint8_t hide;       /* not read for one glyph */
  uint8_t padding[3];
  const char* id;     /* or null */
  uint32_t idLength;  /* at most 24 */
} QeDetachedStringRunParameters;
/* A whole typeset string, its glyphs selected by the working selection. */
typedef struct QeDetachedTypesetParameters {
  void* page;
  uint32_t reserved;
  int64_t tagId;
  void* selection;
  void* classPool;
  void* overridePool;
  uint8_t hide;       /* unselected glyphs are drawn transparent */
  uint8_t padding[3];
  const char* id;
  uint32_t idLength;
} QeDetachedTypesetParameters;
#if UINTPTR_MAX == 0xFFFFFFFFu
QE_STATIC_ASSERT(sizeof(QeDetachedStringRunParameters) == 28 && sizeof(QeDetachedTypesetParameters) == 40,
                 "detached string blocks are 28 and 40 bytes on the device");
#endif
QE_STATIC_ASSERT(sizeof(QeDetachedStringRunParameters) != sizeof(QeDetachedTypesetParameters),
                 "detached string blocks differ in size");

/* QE_ILayoutItemString (3283). Counts and flags answer -1 on failure. */
typedef struct QeILayoutItemString {
  int32_t (*getLabel)(_qeReference* engine, _qeReference* item, _qeReference* charset, _qeString* label);
  int32_t (*getGlyphCount)(_qeReference* engine, _qeReference* item);
  _qeReference* (*getGlyphAt)(_qeReference* engine, _qeReference* item, int32_t index);
  int32_t (*isGlyphSelected)(_qeReference* engine, _qeReference* item, int32_t index);
  int32_t (*getStyleCount)(_qeReference* engine, _qeReference* item);
  int32_t (*getStyleAt)(_qeReference* engine, _qeReference* item, int32_t index, QeInkStyle* style);
  int32_t (*getStyleClassesAt)(_qeReference* engine, _qeReference* item, int32_t index, _qeReference* charset,
                               _qeString* classes);
  int32_t (*getStyleRangeAt)(_qeReference* engine, _qeReference* item, int32_t index, int32_t* first, int32_t* last);
  int32_t (*getOverrideStyleAt)(_qeReference* engine, _qeReference* item, int32_t index, _qeReference* charset,
                                _qeString* style);
  int32_t (*containsStretchedGlyphs)(_qeReference* engine, _qeReference* item);
} QeILayoutItemString;

/* What an object item's getData fills. Texts point into the page tree. */
typedef struct QeLayoutObjectData {
  const char* url;
  float x, y, width, height;
  const char* transform;
  const char* mimeType;
} QeLayoutObjectData;

/* QE_ILayoutItemObject (3281). The transform is {xx, xy, tx, yx, yy, ty}. */
typedef struct QeILayoutItemObject {
  int32_t (*getUrl)(_qeReference* engine, _qeReference* item, _qeReference* charset, _qeString* url);
  int32_t (*getData)(_qeReference* engine, _qeReference* item, QeLayoutObjectData* data);
  int32_t (*getTransform)(_qeReference* engine, _qeReference* item, float* transform);
} QeILayoutItemObject;

/* QE_ILayoutItemArc (3247), QE_ILayoutItemLine (3248), QE_ILayoutItemPoint (3249): the geometry of the
 * primitive an item holds, read on every call. Decorations answer -1 on failure. */
typedef struct QeILayoutItemArc {
  int32_t (*getEndPointParametrization)(_qeReference* engine, _qeReference* item, QeEndpointEllipticArc* out);
  int32_t (*getCenterParametrization)(_qeReference* engine, _qeReference* item, QeCenterEllipticArc* out);
  int32_t (*getFirstDecoration)(_qeReference* engine, _qeReference* item);
  int32_t (*getLastDecoration)(_qeReference* engine, _qeReference* item);
} QeILayoutItemArc;
typedef struct QeILayoutItemLine {
  int32_t (*getLineSegment)(_qeReference* engine, _qeReference* item, QeLineSegment* out);
  int32_t (*getFirstDecoration)(_qeReference* engine, _qeReference* item);
  int32_t (*getLastDecoration)(_qeReference* engine, _qeReference* item);
} QeILayoutItemLine;
typedef struct QeILayoutItemPoint {
  int32_t (*getPoint)(_qeReference* engine, _qeReference* item, QeInkPoint* out);
} QeILayoutItemPoint;

/* The creation block of layout item iterators (QE_LayoutItemIterator 3257): the items below a layer or group
 * element, or the one item element given. Padded to its 24 bytes on the device. */
typedef struct QeLayoutItemIteratorParameters {
  void* page;
  QeDomNode* layout;
  QeDomNode* start;
  int32_t listen; /* 1: a layer update of the page ends it */
  uint32_t reserved[2];
} QeLayoutItemIteratorParameters;

/* The item iterators' own table (QE_ILayoutItemIterator as they implement it). */
typedef struct QeLayoutItemIteratorImpl {
  int32_t (*isAtEnd)(QeModuleContext* context, void* iterator);
  int32_t (*next)(QeModuleContext* context, void* iterator);
  int32_t (*equals)(QeModuleContext* context, void* iterator, void* other);
  void* (*getTree)(QeModuleContext* context, void* iterator);
  QeDomNode* (*current)(QeModuleContext* context, void* iterator);
  int32_t (*getData)(QeModuleContext* context, void* iterator, QeLayoutItemData* out);
} QeLayoutItemIteratorImpl;

/* QE_ILayoutItemIterator (3228) as clients call it. */
typedef struct QeILayoutItemIterator {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  int32_t (*getData)(_qeReference* engine, _qeReference* iterator, QeLayoutItemData* data);
} QeILayoutItemIterator;

/* The own entries of the pen and font iterator types (their getApiTable). */
typedef struct QePenIteratorFunctions {
  const char* (*getId)(QeModuleContext* context, void* iterator, char* buffer); /* buffer: 50 bytes */
  int32_t (*getData)(QeModuleContext* context, void* iterator, void* data);    /* QePenData / QeFontData */
  int32_t (*setData)(QeModuleContext* context, void* iterator, const void* data);
} QePenIteratorFunctions;

/* QE_IPenIterator (3227) and QE_IFontIterator (3244): the same six entries over QePenData / QeFontData. */
typedef struct QeIPenIterator {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  int32_t (*getId)(_qeReference* engine, _qeReference* iterator, _qeReference* charset, _qeString* id);
  int32_t (*getData)(_qeReference* engine, _qeReference* iterator, void* data);
  int32_t (*setData)(_qeReference* engine, _qeReference* iterator, const void* data);
} QeIPenIterator;
typedef QeIPenIterator QeIFontIterator;

/* ---- Page selections (QE_PageSelection 3202) --------------------------------------------------------
 * Selected strokes of a page's ink (held by an ink selection the page selection owns) and selected layout
 * items ("strokes", "object", "image", "guide" elements), one list per layer in document order. */

/* Modifiers: QE_SELECT_SET, _UNION, _INTERSECTION, _DIFFERENCE (qe/config.h), as the ink's selections. */
typedef uint32_t QeSelectionModifier;
typedef enum QeGeometricSelectionMode { QE_GEOMETRIC_EXACT = 0, QE_GEOMETRIC_INTERSECTION = 1 } QeGeometricSelectionMode;
typedef enum QeSelectionExtentMode {
  QE_EXTENT_PRECISE_STYLING = 0,
  QE_EXTENT_APPROXIMATE_STYLING = 1,
  QE_EXTENT_NO_STYLING = 2,
} QeSelectionExtentMode;
/* Properties (4 bytes each): the geometric mode (also set on the owned ink selections) and the extent mode. */
#define QE_PAGE_SELECTION_GEOMETRIC_MODE ((int32_t)(3202u << 16))
#define QE_PAGE_SELECTION_EXTENT_MODE ((int32_t)((3202u << 16) | 1u))

/* The three creation forms, told apart by their sizes: a client's page handle; a page object (the second
 * word is not read); the page ink, the node object of the page's "layout" element and the page (or null:
 * the page that owns the layout's tree). */
typedef struct QePageSelectionHandleParameters {
  QeRef page;
} QePageSelectionHandleParameters;
typedef struct QePageSelectionPageParameters {
  void* page;
  void* reserved;
} QePageSelectionPageParameters;
typedef struct QePageSelectionInkParameters {
  void* ink;
  void* layout;
  void* page;
} QePageSelectionInkParameters;

/* The page selection's method table; words 2-4 are those of every ink-intervals object (they answer the
 * owned ink selection's ink and intervals). Results are 1 for success and 0 for failure unless noted. */
typedef struct QePageSelectionMethods {
  QeInkIntervalsHead base;
  int32_t (*hit)(QeModuleContext* c, void* selection, const QeCircle* circle, void* layerIterator, uint32_t modifier); /* 5 */
  int32_t (*selectLayer)(QeModuleContext* c, void* selection, void* layerIterator, uint32_t modifier);
  int32_t (*selectItem)(QeModuleContext* c, void* selection, void* itemIterator, uint32_t modifier);
  int32_t (*selectLayoutItem)(QeModuleContext* c, void* selection, void* item, uint32_t modifier);
  int32_t (*selectLayoutGroup)(QeModuleContext* c, void* selection, void* group, uint32_t modifier);
  int32_t (*selectLayoutIterator)(QeModuleContext* c, void* selection, void* iterator, uint32_t modifier); /* 10 */
  int32_t (*select)(QeModuleContext* c, void* selection, void* object, uint32_t modifier);
  int32_t (*selectByType)(QeModuleContext* c, void* selection, int32_t itemType, uint32_t modifier);
  void* (*getInkSelection)(QeModuleContext* c, void* selection); /* 13: not a new reference */
  void* (*getPage)(QeModuleContext* c, void* selection);         /* not a new reference */
  void (*suspendInkNotifications)(QeModuleContext* c, void* selection);
  void (*resumeInkNotifications)(QeModuleContext* c, void* selection);
  int32_t (*resyncStrokesItems)(QeModuleContext* c, void* selection, int32_t notify);
  int32_t (*rebuildInkFromItems)(QeModuleContext* c, void* selection); /* 18 */
  void (*onListenerAdded)(QeModuleContext* c, void* selection, void* page);
  void (*onListenerRemoved)(QeModuleContext* c, void* selection, void* page);
  void (*onLayerUpdate)(QeModuleContext* c, void* selection, void* page, int32_t layer, const QeExtent* extent); /* 21 */
  /* The module's own: the selected elements of a layer (borrowed, valid until the selection changes). */
  int32_t (*getLayerItems)(QeModuleContext* c, void* selection, int32_t layer, QeDomNode* const** items,
                           uint32_t* count);
} QePageSelectionMethods;
QE_ASSERT_METHOD_SLOT(QePageSelectionMethods, hit, 3);
QE_ASSERT_METHOD_SLOT(QePageSelectionMethods, getInkSelection, 11);
QE_ASSERT_METHOD_SLOT(QePageSelectionMethods, onLayerUpdate, 19);

/* QE_ILayout (3225) as a page selection implements it: a read-only view of the page layout. Entries that
 * would change the layout or its styles take (context, target) only here and refuse with INVALID_OPERATION
 * ("operation not permitted on a PageSelection", or no message for the viewport, layers, pens and fonts). */
typedef int32_t (*QeLayoutViewRefusal)(QeModuleContext* c, void* view);
typedef struct QeLayoutViewImpl {
  int32_t (*getViewport)(QeModuleContext* c, void* view, float* x, float* y, float* width, float* height); /* 0 */
  QeLayoutViewRefusal setViewport;
  int32_t (*getLayerCount)(QeModuleContext* c, void* view);
  void* (*getLayer)(QeModuleContext* c, void* view, const char* id); /* 3: null id: every layer */
  QeLayoutViewRefusal addLayer;
  int32_t (*getTransform)(QeModuleContext* c, void* view, const char* id, double* out); /* 5 */
  QeLayoutViewRefusal addStroke, addGuide, addObject, addLayoutItem, addStrokeToGroup, addGuideToGroup;
  QeLayoutViewRefusal addObjectToGroup, addLayoutItemToGroup, applyStyle, resolveStyle, removeStyle, listStyles;
  QeLayoutViewRefusal setFontSpaceWidth; /* 18 */
  int32_t (*hasFontSpaceWidth)(QeModuleContext* c, void* view); /* refused: -1 */
  float (*getFontSpaceWidth)(QeModuleContext* c, void* view);   /* refused: -1.0 */
  QeLayoutViewRefusal replaceInAttributes;
  int32_t (*getPenCount)(QeModuleContext* c, void* view); /* 22 */
  void* (*getPen)(QeModuleContext* c, void* view, const char* id);
  QeLayoutViewRefusal addPen;
  int32_t (*getFontCount)(QeModuleContext* c, void* view);
  void* (*getFont)(QeModuleContext* c, void* view, const char* id);
  QeLayoutViewRefusal addFont; /* 27 */
} QeLayoutViewImpl;
QE_ASSERT_SLOT(QeLayoutViewImpl, setFontSpaceWidth, 18);
QE_ASSERT_SLOT(QeLayoutViewImpl, addFont, 27);

/* QE_ILayout (3225) as the "layout" element of a page implements it: each slot works on the element's page
 * and layout. Texts are zero-terminated; absent optional texts are null. Iterators come without a hold (new
 * objects); the objects the additions answer are held for the caller. listStyles reports each style through
 * the callback. */
typedef void (*QeLayoutStyleSink)(void* user, const char* style);
typedef struct QeLayoutImpl {
  int32_t (*getViewport)(QeModuleContext* c, void* layout, float* x, float* y, float* width, float* height); /* 0 */
  int32_t (*setViewport)(QeModuleContext* c, void* layout, float x, float y, float width, float height);
  int32_t (*getLayerCount)(QeModuleContext* c, void* layout);
  void* (*getLayer)(QeModuleContext* c, void* layout, const char* id); /* null id: every layer */
  int32_t (*addLayer)(QeModuleContext* c, void* layout, const char* id, int32_t position);
  int32_t (*getTransform)(QeModuleContext* c, void* layout, const char* id, double* out); /* 5 */
  void* (*addStroke)(QeModuleContext* c, void* layout, const char* layer, void* stroke, const char* pen,
                     const char* style);
  void* (*addGuide)(QeModuleContext* c, void* layout, const char* layer, const char* guide, const char* style,
                    const char* overrideStyle);
  void* (*addObject)(QeModuleContext* c, void* layout, const char* layer, const char* url, const float* rectangle,
                     const char* mimeType);
  void* (*addLayoutItem)(QeModuleContext* c, void* layout, const char* layer, void* item);
  void* (*addStrokeToGroup)(QeModuleContext* c, void* layout, void* group, void* stroke, const char* pen,
                            const char* style); /* 10 */
  void* (*addGuideToGroup)(QeModuleContext* c, void* layout, void* group, const char* guide, const char* style,
                           const char* overrideStyle);
  void* (*addObjectToGroup)(QeModuleContext* c, void* layout, void* group, const char* url, const float* rectangle,
                            const char* mimeType);
  void* (*addLayoutItemToGroup)(QeModuleContext* c, void* layout, void* group, void* item);
  int32_t (*applyStyle)(QeModuleContext* c, void* layout, void* selection, const char* style,
                        const char* overrideStyle);
  int32_t (*resolveStyle)(QeModuleContext* c, void* layout, int32_t typeId, const char* style,
                          const char* overrideStyle, void* inkStyle); /* 15 */
  int32_t (*removeStyle)(QeModuleContext* c, void* layout, void* selection, const char* style);
  int32_t (*listStyles)(QeModuleContext* c, void* layout, void* selection, int32_t typeId, const char* properties,
                        QeLayoutStyleSink sink, void* user);
  int32_t (*setFontSpaceWidth)(QeModuleContext* c, void* layout, const char* font, float size, float width);
  int32_t (*hasFontSpaceWidth)(QeModuleContext* c, void* layout, const char* font, float size);
  float (*getFontSpaceWidth)(QeModuleContext* c, void* layout, const char* font, float size); /* 20 */
  int32_t (*replaceInAttributes)(QeModuleContext* c, void* layout, const char* attribute, const char* value,
                                 const char* replacement);
  int32_t (*getPenCount)(QeModuleContext* c, void* layout);
  void* (*getPen)(QeModuleContext* c, void* layout, const char* id);
  int32_t (*addPen)(QeModuleContext* c, void* layout, const char* id, const QePenData* data);
  int32_t (*getFontCount)(QeModuleContext* c, void* layout); /* 25 */
  void* (*getFont)(QeModuleContext* c, void* layout, const char* id);
  int32_t (*addFont)(QeModuleContext* c, void* layout, const char* id, const QeFontData* data);
} QeLayoutImpl;
QE_ASSERT_SLOT(QeLayoutImpl, addStroke, 6);
QE_ASSERT_SLOT(QeLayoutImpl, setFontSpaceWidth, 18);
QE_ASSERT_SLOT(QeLayoutImpl, addFont, 27);

/* QE_ILayout (3225) as clients call it, on a layout element or a page selection. */
typedef void (*QeLayoutStyleCallback)(QeRef engine, QeRef target, QeRef charset, const _qeString* style, void* user);
typedef struct QeILayout {
  int32_t (*getViewport)(QeRef e, QeRef t, float* viewport); /* 0: x, y, width, height */
  int32_t (*setViewport)(QeRef e, QeRef t, const float* viewport);
  int32_t (*getLayerCount)(QeRef e, QeRef t);
  QeRef (*getLayer)(QeRef e, QeRef t, QeRef charset, const _qeString* id);
  QeRef (*getLayers)(QeRef e, QeRef t);
  int32_t (*addLayer)(QeRef e, QeRef t, QeRef charset, const _qeString* id); /* 5 */
  int32_t (*getPenCount)(QeRef e, QeRef t);
  QeRef (*getPen)(QeRef e, QeRef t, QeRef charset, const _qeString* id);
  QeRef (*getPens)(QeRef e, QeRef t);
  int32_t (*addPen)(QeRef e, QeRef t, QeRef charset, const _qeString* id, const QePenData* data);
  int32_t (*getTransform)(QeRef e, QeRef t, QeRef charset, const _qeString* id, float* out); /* 10 */
  int32_t (*getFontCount)(QeRef e, QeRef t);
  QeRef (*getFont)(QeRef e, QeRef t, QeRef charset, const _qeString* id);
  QeRef (*getFonts)(QeRef e, QeRef t);
  int32_t (*addFont)(QeRef e, QeRef t, QeRef charset, const _qeString* id, const QeFontData* data);
  QeRef (*addStroke)(QeRef e, QeRef t, QeRef charset, const _qeString* layer, QeRef stroke,
                     const _qeString* pen); /* 15 */
  QeRef (*addGuide)(QeRef e, QeRef t, QeRef charset, const _qeString* layer, const _qeString* guide,
                    const _qeString* style);
  QeRef (*addObject)(QeRef e, QeRef t, QeRef charset, const _qeString* layer, const _qeString* url,
                     const float* rectangle, const _qeString* mimeType);
  QeRef (*addLayoutItem)(QeRef e, QeRef t, QeRef charset, const _qeString* layer, QeRef item);
  int32_t (*applyStyle)(QeRef e, QeRef t, QeRef selection, QeRef charset, const _qeString* style);
  int32_t (*resolveStyle)(QeRef e, QeRef t, int32_t typeId, QeRef charset, const _qeString* style,
                          void* inkStyle); /* 20 */
  int32_t (*removeStyle)(QeRef e, QeRef t, QeRef selection, QeRef charset, const _qeString* style);
  QeRef (*getPage)(QeRef e, QeRef t);
  QeRef (*addStroke2)(QeRef e, QeRef t, QeRef charset, const _qeString* layer, QeRef stroke, const _qeString* pen,
                      const _qeString* style);
  QeRef (*addGuide2)(QeRef e, QeRef t, QeRef charset, const _qeString* layer, const _qeString* guide,
                     const _qeString* style, const _qeString* overrideStyle);
  int32_t (*applyStyle2)(QeRef e, QeRef t, QeRef selection, QeRef charset, const _qeString* style,
                         const _qeString* overrideStyle); /* 25 */
  int32_t (*resolveStyle2)(QeRef e, QeRef t, int32_t typeId, QeRef charset, const _qeString* style,
                           const _qeString* overrideStyle, void* inkStyle);
  int32_t (*listStyles)(QeRef e, QeRef t, QeRef selection, int32_t typeId, QeRef charset,
                        const _qeString* properties, QeLayoutStyleCallback callback, void* user);
  int32_t (*setFontSpaceWidth)(QeRef e, QeRef t, QeRef charset, const _qeString* font, float size, float width);
  int32_t (*hasFontSpaceWidth)(QeRef e, QeRef t, QeRef charset, const _qeString* font, float size);
  float (*getFontSpaceWidth)(QeRef e, QeRef t, QeRef charset, const _qeString* font, float size); /* 30 */
  int32_t (*insertLayer)(QeRef e, QeRef t, QeRef charset, const _qeString* id, int32_t position);
  int32_t (*replaceInAttributes)(QeRef e, QeRef t, QeRef charset, const _qeString* attribute,
                                 const _qeString* value, const _qeString* replacement);
  QeRef (*addStrokeToGroup)(QeRef e, QeRef t, QeRef group, QeRef stroke, QeRef charset, const _qeString* pen,
                            const _qeString* style);
  QeRef (*addGuideToGroup)(QeRef e, QeRef t, QeRef group, QeRef charset, const _qeString* guide,
                           const _qeString* style, const _qeString* overrideStyle);
  QeRef (*addObjectToGroup)(QeRef e, QeRef t, QeRef group, QeRef charset, const _qeString* url,
                            const float* rectangle, const _qeString* mimeType); /* 35 */
  QeRef (*addLayoutItemToGroup)(QeRef e, QeRef t, QeRef group, QeRef item);
} QeILayout;
QE_STATIC_ASSERT(sizeof(QeILayout) == 37 * sizeof(void*), "ILayout has 37 entries");

/* QE_IPageModelInternal (3501): the page model's internal table. pasteSelection copies what a page selection
 * selects into the target page (inside the caller's transaction and field batch); the map is the ink's paste
 * map, or null. Selections that hold strokes are not pasted yet (INVALID_OPERATION). */
typedef struct QePageModelInternal {
  int32_t (*pasteSelection)(QeModuleContext* c, void* targetPage, void* selection, void* map);
} QePageModelInternal;

/* QE_IPageSelectionPriv (3222): every entry takes the engine and the page selection first. */
typedef struct QeIPageSelectionPriv {
  QeRef (*getPage)(QeRef e, QeRef selection);
  int32_t (*hit)(QeRef e, QeRef selection, const QeCircle* circle, QeRef layerIterator, int32_t modifier);
  int32_t (*selectLayer)(QeRef e, QeRef selection, QeRef layerIterator, int32_t modifier);
  int32_t (*selectItem)(QeRef e, QeRef selection, QeRef itemIterator, int32_t modifier);
  QeRef (*getInkSelection)(QeRef e, QeRef selection);
  int32_t (*selectLayoutItem)(QeRef e, QeRef selection, QeRef item, int32_t modifier);
  int32_t (*selectLayoutGroup)(QeRef e, QeRef selection, QeRef group, int32_t modifier);
  int32_t (*selectLayoutIterator)(QeRef e, QeRef selection, QeRef iterator, int32_t modifier);
  int32_t (*select)(QeRef e, QeRef selection, QeRef object, int32_t modifier);
  int32_t (*selectByType)(QeRef e, QeRef selection, int32_t itemType, int32_t modifier);
} QeIPageSelectionPriv;

QE_STATIC_ASSERT(sizeof(QePageSelectionHandleParameters) != sizeof(QePageSelectionPageParameters) &&
                     sizeof(QePageSelectionHandleParameters) != sizeof(QePageSelectionInkParameters) &&
                     sizeof(QePageSelectionPageParameters) != sizeof(QePageSelectionInkParameters),
                 "page selection forms differ in size");

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeFileStoreParameters) == 20, "file store block is 20 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDocumentOpenParameters) == 8, "document open block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDocumentParameters) == 24, "document block is 24 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDocumentHookTable) == 4, "hook table is one word on the device");
QE_STATIC_ASSERT(sizeof(QeObjectIteratorParameters) == 16, "object iterator block is 16 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeBlob) == 8, "blob is 2 words on the device");
QE_STATIC_ASSERT(sizeof(QePageParameters) == 16, "page block is 16 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDocumentPageParameters) == 8, "document page block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(QePageModelParameters) == 4, "page model block is one word on the device");
QE_STATIC_ASSERT(sizeof(QeIPage) == 46 * 4, "IPage has 46 entries");
QE_STATIC_ASSERT(sizeof(QeIDocumentPriv) == 49 * 4, "IDocumentPriv has 49 entries");
QE_STATIC_ASSERT(sizeof(QePenIteratorParameters) == 8, "pen and font iterator blocks are 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeLayerIteratorParameters) == 20, "layer iterator block is 20 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeTextBuffer) == 12, "a growable text is 3 words on the device");
QE_STATIC_ASSERT(sizeof(QeLayoutItemObjectParameters) == 16, "object item block is 16 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeLayoutObjectData) == 28, "object data is 7 words on the device");
QE_STATIC_ASSERT(sizeof(QeLayoutItemIteratorParameters) == 24, "item iterator block is 24 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDetachedObjectParameters) == 24, "detached object block is 24 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDetachedObjectCopyParameters) == 28, "detached object copy block is 28 bytes on the device");
QE_STATIC_ASSERT(sizeof(QePenData) == 16, "a pen record is 4 words on the device");
QE_STATIC_ASSERT(sizeof(QeFontData) == 24, "a font record is 6 words on the device");
QE_STATIC_ASSERT(sizeof(QeLayoutItemData) == 40, "an item record is 40 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeLayoutMethods) == 41 * 4, "the layout has 41 operations");
QE_STATIC_ASSERT(sizeof(QeIContentPriv) == 19 * 4, "IContentPriv has 19 entries");
QE_STATIC_ASSERT(sizeof(QeIContentFieldPriv) == 17 * 4, "IContentFieldPriv has 17 entries");
QE_STATIC_ASSERT(sizeof(QeILayoutGroup) == 15 * 4, "ILayoutGroup has 15 entries");
QE_STATIC_ASSERT(sizeof(QePageSelectionInkParameters) == 12, "page selection ink block is 12 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeGuideIteratorParameters) == 16, "guide iterator block is 16 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeIPageSelectionPriv) == 10 * 4, "IPageSelectionPriv has 10 entries");
#endif
QE_STATIC_ASSERT(sizeof(QeDetachedObjectParameters) != sizeof(QeDetachedObjectCopyParameters),
                 "detached object forms differ in size");
QE_STATIC_ASSERT(offsetof(QeLayoutItemData, u) == 8, "kind fields start at the next multiple of 8");

/* ---- QE_DecorationGeometry (3500): the outlines a page draws over its ink (text decorations, fill areas) */

/* Made by the page with {page}. */
typedef struct QeDecorationGeometryParameters {
  void* page;
} QeDecorationGeometryParameters;

enum QeDecorationType {
  QE_DECORATION_UNDERLINED = 0,
  QE_DECORATION_DOUBLE_UNDERLINED = 1,
  QE_DECORATION_CIRCLED = 2,
  QE_DECORATION_CIRCLED_BACKGROUND = 3,
  QE_DECORATION_CIRCLED_OUTLINE = 4,
  QE_DECORATION_FRAMED = 5,
  QE_DECORATION_FRAMED_BACKGROUND = 6,
  QE_DECORATION_FRAMED_OUTLINE = 7,
  QE_DECORATION_STRIKETHROUGH = 8,
  QE_DECORATION_FILL_AREA = 9,
};

/* Rectangles that expandRegions grows along with its first one. */
typedef struct QeDecorationRegions {
  QeExtent* rectangles;
  uint32_t count;
} QeDecorationRegions;

/* The geometry's method table. Accessors bring the entries up to date first; an index outside the entries
 * is INDEX_OUT_OF_BOUNDS. */
typedef struct QeDecorationGeometryMethods {
  QeMethodTableHeader header;
  int32_t (*attachInk)(QeModuleContext*, void* geometry, void* ink); /* 2 */
  void (*invalidate)(QeModuleContext*, void* geometry);
  int32_t (*update)(QeModuleContext*, void* geometry, QeExtent* changed);
  int32_t (*getCount)(QeModuleContext*, void* geometry); /* 5 */
  int32_t (*getType)(QeModuleContext*, void* geometry, int32_t index);
  int32_t (*getStyle)(QeModuleContext*, void* geometry, int32_t index, QeInkStyle* out);
  uint32_t (*getPointCount)(QeModuleContext*, void* geometry, int32_t index);
  const QeInkPoint* (*getPoints)(QeModuleContext*, void* geometry, int32_t index);
  void* (*getSelection)(QeModuleContext*, void* geometry, int32_t index); /* 10, borrowed */
  int32_t (*getExtent)(QeModuleContext*, void* geometry, int32_t index, QeExtent* out);
  int32_t (*expandRegion)(QeModuleContext*, void* geometry, QeExtent* region);
  int32_t (*expandRegions)(QeModuleContext*, void* geometry, QeExtent* region, const QeDecorationRegions* others);
  int32_t (*isDecorationTag)(QeModuleContext*, void* geometry, int32_t category, const char* name);
  void (*invalidateSource)(QeModuleContext*, void* geometry); /* 15 */
  /* The stamp of the entries: renewed (always upwards) whenever an update finds them changed. */
  int64_t (*getStamp)(QeModuleContext*, void* geometry);
  /* The damaged-rectangle list: pairs of selection and outline extents of replaced entries. */
  const QeExtent* (*getDamaged)(QeModuleContext*, void* geometry, uint32_t* count);
} QeDecorationGeometryMethods;
QE_ASSERT_METHOD_SLOT(QeDecorationGeometryMethods, attachInk, 0);
QE_ASSERT_METHOD_SLOT(QeDecorationGeometryMethods, getCount, 3);
QE_ASSERT_METHOD_SLOT(QeDecorationGeometryMethods, getSelection, 8);
QE_ASSERT_METHOD_SLOT(QeDecorationGeometryMethods, invalidateSource, 13);
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeDecorationGeometryParameters) == 4, "decoration geometry block is one word on the device");
#endif


/* ---- QE_FillAreaDecorationHelper (3274): writes fill areas into a page's ink ---------------------- */

/* Made with {page reference}. */
typedef struct QeFillAreaHelperParameters {
  _qeReference* page;
} QeFillAreaHelperParameters;

/* QE_IFillAreaDecorationHelper (3289). */
typedef struct QeIFillAreaDecorationHelper {
  int32_t (*setStyle)(_qeReference* engine, _qeReference* helper, _qeReference* charset, const _qeString* style);
  int32_t (*addSegment)(_qeReference* engine, _qeReference* helper, _qeReference* selection, int32_t reversed);
  int32_t (*createFillArea)(_qeReference* engine, _qeReference* helper);
  int32_t (*clear)(_qeReference* engine, _qeReference* helper);
  int32_t (*removeFillAreas)(_qeReference* engine, _qeReference* helper, _qeReference* selection, int32_t exact);
  int32_t (*hasFillAreas)(_qeReference* engine, _qeReference* helper, _qeReference* selection, int32_t exact);
  int32_t (*setStyle2)(_qeReference* engine, _qeReference* helper, _qeReference* charset, const _qeString* style,
                       const _qeString* overrideStyle);
} QeIFillAreaDecorationHelper;
QE_ASSERT_SLOT(QeIFillAreaDecorationHelper, setStyle2, 6);

/* The helper's shared table (the type's static functions): on an ink or page selection. */
typedef struct QeFillAreaSharedFunctions {
  int32_t (*removeFillAreas)(QeModuleContext*, void* selection, int32_t exact);
  int32_t (*hasFillAreas)(QeModuleContext*, void* selection, int32_t exact); /* 1, 0, or -1 on failure */
} QeFillAreaSharedFunctions;
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeFillAreaHelperParameters) == 4, "fill-area helper block is one word on the device");
#endif


/* ---- Decoration items: QE_LayoutItemDecoration (3271) over an entry of a page's decoration geometry, and
 * QE_FillAreaDecoration (3299), a detached copy of one decoration ------------------------------------- */

/* A decoration item: the geometry, the entry, the page tree and the layer or group it is listed under. */
typedef struct QeDecorationItemParameters {
  void* geometry;
  uint32_t index;
  void* tree;
  QeDomNode* group;
} QeDecorationItemParameters;
/* A detached decoration from caller data (the factory's form): the points are copied. */
typedef struct QeFillAreaDecorationParameters {
  int32_t type;
  QeInkStyle style;
  const char* classes;       /* or null */
  const char* overrideStyle; /* or null */
  const QeInkPoint* points;
  int32_t pointCount;
  QeExtent extent;
} QeFillAreaDecorationParameters;
/* A detached decoration copied from an entry of a page's geometry (the detached layout's form). */
typedef struct QeFillAreaDecorationCopyParameters {
  void* geometry;
  uint32_t index;
  const char* id; /* or null */
  uint32_t idLength;
} QeFillAreaDecorationCopyParameters;

/* QE_DetachedLayout (3800): a copy of what a page selection shows. The bindings' form names the selection by
 * reference; the module's form gives the object (padded, so the two forms differ in size everywhere). */
typedef struct QeDetachedLayoutParameters {
  _qeReference* selection;
  uint8_t keepStyleClasses;     /* keep the items' class and override-style texts */
  uint8_t hideUnselectedGlyphs; /* whole typeset strings draw unselected glyphs transparent */
  uint8_t splitTypesetStrings;
  uint8_t padding;
} QeDetachedLayoutParameters;
typedef struct QeDetachedLayoutObjectParameters {
  void* selection; /* a page selection */
  uint8_t keepStyleClasses;
  uint8_t hideUnselectedGlyphs;
  uint8_t splitTypesetStrings;
  uint8_t padding;
  uint32_t reserved;
  void* reserved2;
} QeDetachedLayoutObjectParameters;
QE_STATIC_ASSERT(sizeof(QeDetachedLayoutParameters) != sizeof(QeDetachedLayoutObjectParameters),
                 "detached layout blocks differ in size");
#if UINTPTR_MAX == 0xFFFFFFFFu
QE_STATIC_ASSERT(sizeof(QeDetachedLayoutParameters) == 8 && sizeof(QeDetachedLayoutObjectParameters) == 16,
                 "detached layout blocks are 8 and 16 bytes on the device");
#endif
/* Its method table (words 2-10); indexes are checked by the callers. */
typedef struct QeDetachedLayoutMethods {
  QeMethodTableHeader header;
  int32_t (*getItemCount)(QeModuleContext*, void* layout);
  int32_t (*getItemTypeAt)(QeModuleContext*, void* layout, int32_t index);
  void* (*getItemAt)(QeModuleContext*, void* layout, int32_t index); /* borrowed */
  int32_t (*getGroupCount)(QeModuleContext*, void* layout);
  void* (*getGroupAt)(QeModuleContext*, void* layout, int32_t index); /* a new unheld DOM node object */
  int32_t (*getGroupRangeAt)(QeModuleContext*, void* layout, int32_t index, int32_t* first, int32_t* last);
  int32_t (*getGroupExtentAt)(QeModuleContext*, void* layout, int32_t index, QeExtent* extent);
  int32_t (*getStyleCount)(QeModuleContext*, void* layout);
  int32_t (*getStyleRangeAt)(QeModuleContext*, void* layout, int32_t index, int32_t* first, int32_t* last);
} QeDetachedLayoutMethods;
QE_ASSERT_METHOD_SLOT(QeDetachedLayoutMethods, getItemCount, 0);
QE_ASSERT_METHOD_SLOT(QeDetachedLayoutMethods, getStyleRangeAt, 8);
/* QE_IDetachedLayout (3700). Counts and item types answer -1 on failure. */
typedef struct QeIDetachedLayout {
  int32_t (*getItemCount)(_qeReference* engine, _qeReference* layout);
  int32_t (*getItemTypeAt)(_qeReference* engine, _qeReference* layout, int32_t index);
  _qeReference* (*getItemAt)(_qeReference* engine, _qeReference* layout, int32_t index);
  int32_t (*getGroupCount)(_qeReference* engine, _qeReference* layout);
  _qeReference* (*getGroupAt)(_qeReference* engine, _qeReference* layout, int32_t index);
  int32_t (*getGroupRangeAt)(_qeReference* engine, _qeReference* layout, int32_t index, int32_t* fromItem,
                             int32_t* toItem);
  int32_t (*getGroupExtentAt)(_qeReference* engine, _qeReference* layout, int32_t index, QeExtent* extent);
  int32_t (*getStyleCount)(_qeReference* engine, _qeReference* layout);
  int32_t (*getStyleRangeAt)(_qeReference* engine, _qeReference* layout, int32_t index, int32_t* fromItem,
                             int32_t* toItem);
} QeIDetachedLayout;

/* QE_ILayoutItemDecoration (3284). */
typedef struct QeILayoutItemDecoration {
  int32_t (*getType)(_qeReference* engine, _qeReference* item);
  int32_t (*getPointCount)(_qeReference* engine, _qeReference* item);
  const QeInkPoint* (*getPointArray)(_qeReference* engine, _qeReference* item);
  _qeReference* (*getDecoratedSelection)(_qeReference* engine, _qeReference* item);
} QeILayoutItemDecoration;

/* QE_ILayoutItemFactory (3706): slot 2 has no entry. */
typedef struct QeILayoutItemFactory {
  _qeReference* (*createObject)(_qeReference* engine, _qeReference* charset, const _qeString* url,
                                const QeRectangle* rectangle, const _qeString* mimeType);
  _qeReference* (*createDecoration)(_qeReference* engine, int32_t type, const QeInkStyle* style,
                                    const QeInkPoint* points, int32_t count, const QeExtent* extent);
  const void* slot2;
} QeILayoutItemFactory;
/* QE_LayoutItemFactory (3806), the module's own factory: new unheld items, or null. */
typedef struct QeLayoutItemFactoryFunctions {
  void* (*createObject)(QeModuleContext*, const char* url, const QeRectangle* rectangle, const char* mimeType);
  void* (*createDecoration)(QeModuleContext*, int32_t type, const QeInkStyle* style, const QeInkPoint* points,
                            int32_t count, const QeExtent* extent);
  void* (*createFillArea)(QeModuleContext*, const QeInkStyle* style, const QeInkPoint* points, int32_t count,
                          const QeExtent* extent, const char* classes, const char* overrideStyle);
} QeLayoutItemFactoryFunctions;
QE_STATIC_ASSERT(sizeof(QeFillAreaDecorationParameters) != sizeof(QeFillAreaDecorationCopyParameters),
                 "fill-area decoration forms differ in size");
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeDecorationItemParameters) == 16, "decoration item block is 16 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeFillAreaDecorationParameters) == 120, "fill-area decoration block is 120 bytes");
QE_STATIC_ASSERT(sizeof(QeFillAreaDecorationCopyParameters) == 16, "fill-area copy block is 16 bytes");
#endif



/* QE_IContentFieldProcessor (3230): a field handed to an object that processes fields. The processor's own
 * table gets a record of five words {field, page ink, 0, 0, 0}. */
typedef int32_t (*QeFieldProgressFn)(uint32_t done, uint32_t total, void* user);
typedef struct QeIContentFieldProcessor {
  int32_t (*process)(_qeReference* e, _qeReference* processor, _qeReference* field, QeFieldProgressFn callback,
                     void* user);
} QeIContentFieldProcessor;
typedef struct QeContentFieldProcessorImpl {
  int32_t (*process)(QeModuleContext* c, void* processor, void* const* record, QeFieldProgressFn callback,
                     void* user);
} QeContentFieldProcessorImpl;

/* QE_IContentFieldIterator (3296): as clients call it, and as iterators implement it. */
typedef struct QeIContentFieldIterator {
  int32_t (*isAtEnd)(_qeReference* e, _qeReference* iterator);
  int32_t (*next)(_qeReference* e, _qeReference* iterator);
  int32_t (*equals)(_qeReference* e, _qeReference* iterator, _qeReference* other);
  _qeReference* (*getField)(_qeReference* e, _qeReference* iterator);
} QeIContentFieldIterator;
typedef struct QeContentFieldIteratorImpl {
  int32_t (*isAtEnd)(QeModuleContext* c, void* iterator);
  int32_t (*next)(QeModuleContext* c, void* iterator);
  int32_t (*equals)(QeModuleContext* c, void* iterator, void* other);
  void* (*getField)(QeModuleContext* c, void* iterator); /* held for the caller */
} QeContentFieldIteratorImpl;

/* The creation block of content field iterators (QE_ContentFieldIterator, 3295): a page tree and a list of
 * its field elements, copied by the iterator. */
typedef struct QeContentFieldList {
  QeDomNode** fields;
  uint32_t count;
  uint32_t capacity;
} QeContentFieldList;
typedef struct QeContentFieldListParameters {
  void* tree;
  const QeContentFieldList* list;
} QeContentFieldListParameters;
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeContentFieldListParameters) == 8, "field list block is 8 bytes on the device");
#endif

/* The document dispatches on the block size. */
QE_STATIC_ASSERT(sizeof(QeDocumentOpenParameters) != sizeof(QeDocumentParameters), "document forms differ in size");

/* ---- Typeset builder (QE_TypesetBuilder, 3256): what a math result writer needs of it ------------------ */

/* Made from {page DOM tree, page ink, root element name, tag data word given to every ink tag it makes}. */
typedef struct QeTypesetBuilderParameters {
  void* tree;
  void* ink;
  const char* rootName;
  uint32_t tagData;
} QeTypesetBuilderParameters;

/* The type's function table. A writer opens the builder on the result element it writes into, asks for a
 * provisional id per piece of ink (1 or more; 0 or less fails) and stores it in "tag" as its negative; finish
 * gives every negative "tag" below the root its real ink tag and removes the tags the new tree dropped. */
typedef struct QeTypesetBuilderFunctions {
  int32_t (*open)(QeModuleContext* context, void* builder, QeDomNode* root);
  int32_t (*selectedOnly)(QeModuleContext* context, void* builder);
  int64_t (*tagSegment)(QeModuleContext* context, void* builder, const char* kind, void* segment);
  int32_t (*finish)(QeModuleContext* context, void* builder);
} QeTypesetBuilderFunctions;
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeTypesetBuilderParameters) == 16, "typeset builder block is 16 bytes on the device");
#endif

/* ---- Pages and documents as the gesture module calls them ----------------------------------------------
 * Method words of QE_Page (3201) and QE_Document (3200) that the gesture module reads, counted from the
 * start of the method table (word 0 destroy, word 1 the descriptor); the words between are not named here.
 * Texts a page hands out stay its own. */
typedef struct QeGesturePageMethods {
  QeMethodTableHeader header;
  const void* words2to12[11];
  void* (*getInk)(QeModuleContext* context, void* page); /* 13: the page's ink, or null */
  const void* words14to15[2];
  void* (*getContent)(QeModuleContext* context, void* page); /* 16: held for the caller */
  const void* words17to24[8];
  const char* (*getId)(QeModuleContext* context, void* page);     /* 25 */
  void* (*getDocument)(QeModuleContext* context, void* page);     /* 26: not held; null when none */
  const void* words27to41[15];
  /* 42: the state the page keeps for a content field element (a math field's QE_MathFieldResult of
   * qe/math.h; a text field's QeTextFieldResult), made on first request; null (reported) when the page does not hold
   * the field. The guides of a content are read through its getGuide (word 6) as QeGuideIteratorMethods. */
  void* (*getFieldState)(QeModuleContext* context, void* page, void* fieldElement);
  /* 43: the recognition flags of a field's kept state (a math result is only marked for a new index). */
  int32_t (*updateFieldStateFlags)(QeModuleContext* context, void* page, void* fieldElement, int32_t f1, int32_t f2,
                                   int32_t f3, int32_t f4);
  /* 44: forgets the field's state; success when there was none. */
  int32_t (*removeFieldState)(QeModuleContext* context, void* page, void* fieldElement);
} QeGesturePageMethods;
QE_ASSERT_METHOD_SLOT(QeGesturePageMethods, getInk, 11);
QE_ASSERT_METHOD_SLOT(QeGesturePageMethods, getContent, 14);
QE_ASSERT_METHOD_SLOT(QeGesturePageMethods, getId, 23);
QE_ASSERT_METHOD_SLOT(QeGesturePageMethods, getDocument, 24);
QE_ASSERT_METHOD_SLOT(QeGesturePageMethods, getFieldState, 40);
QE_ASSERT_METHOD_SLOT(QeGesturePageMethods, removeFieldState, 42);

/* A content field as the content's field interface hands it out (a DOM node handle): its third word the
 * field's DOM document, its fourth the field element. */
typedef struct QeContentFieldHandle {
  QeObjectHeader header;
  void* domDocument;
  void* element;
} QeContentFieldHandle;

/* ---- Text field results (QE_TextFieldResult, 702) as the gesture module reads them ----------------------
 * The state page word 42 gives for a text field: the recognition result of the engine's text recognition
 * (outside this system; a page or a test fills it). Only the parts the module reads are named. Item ids of
 * all ones mean none. */
typedef struct QeTextItem {
  int64_t id;
  uint32_t flags; /* 0x80000 non-observable, 0x100000 second hidden flag, 0x2000000 removed */
  int32_t line;
  const InkSegment* inkRanges; /* its own ink, in the model's ink */
  uint32_t inkRangeCount;
} QeTextItem;
typedef struct QeTextCharRecord {
  const QeTextItem* item;
  int64_t itemId;
  int32_t line;
  float position; /* along the field's writing direction */
} QeTextCharRecord;
typedef struct QeTextWordRecord {
  const QeTextItem* item;
  int64_t itemId;
  int32_t firstChar, endChar;  /* [firstChar, endChar) */
  int32_t firstLine, endLine;  /* [firstLine, endLine) */
} QeTextWordRecord;
typedef struct QeTextLineRecord {
  float originX, originY;
  float angle;     /* of the baseline, radians */
  float sizeValue; /* the 32-bit value line information passes through */
} QeTextLineRecord;
struct QeTextModel;
typedef struct QeTextModelOperations {
  /* Four corner points (x, y each) of character index, in the model's order: success flag. */
  int32_t (*charBox)(QeModuleContext* context, const struct QeTextModel* model, int32_t index, float corners[8]);
  /* The two ends of line index's baseline (x0, y0, x1, y1): success flag. */
  int32_t (*lineBaseline)(QeModuleContext* context, const struct QeTextModel* model, int32_t line, float ends[4]);
  int32_t (*charOfItem)(QeModuleContext* context, const struct QeTextModel* model, int64_t itemId); /* -1: none */
  int32_t (*wordOfItem)(QeModuleContext* context, const struct QeTextModel* model, int64_t itemId); /* -1: none */
} QeTextModelOperations;
typedef struct QeTextModel {
  const QeTextModelOperations* operations;
  const QeTextCharRecord* chars;
  uint32_t charCount;
  const QeTextWordRecord* words;
  uint32_t wordCount;
  const QeTextLineRecord* lines;
  uint32_t lineCount;
  double angle, cosine, sine; /* the field's writing direction */
  void* ink;                  /* the ink the field's items live in; not held for the reader */
} QeTextModel;
typedef struct QeTextFieldResult {
  QeObjectHeader header;
  int64_t resultId;
  void* ink;          /* the ink the field's items live in; not held for the reader */
  QeTextModel* model; /* null: none */
} QeTextFieldResult;

typedef struct QeGestureDocumentMethods {
  QeMethodTableHeader header;
  const void* words2to10[9];
  /* 11: the metadata ("meta.json"), a JSON value object (QE_Json) not held for the caller; null when
   * it cannot be read. */
  void* (*getMetadata)(QeModuleContext* context, void* document);
  const void* words12to24[13];
  /* 25: stores a named block of bytes in the package, under the name itself (inObjects 0) or under
   * "objects/" + name (1); INVALID_STATE when the document is not open. */
  int32_t (*storeBytes)(QeModuleContext* context, void* document, const char* name, const void* bytes,
                        uint32_t byteCount, int32_t inObjects);
} QeGestureDocumentMethods;
QE_ASSERT_METHOD_SLOT(QeGestureDocumentMethods, getMetadata, 9);
QE_ASSERT_METHOD_SLOT(QeGestureDocumentMethods, storeBytes, 23);

/* The metadata key that switches the gesture event log of a document's pages. */
#define QE_GESTURE_EVENT_LOGGER_KEY "com.velinor.gesture.eventLogger.enabled"

/* ---- Content processor (QE_ContentProcessor, 3214) ------------------------------------------------------
 * Creation block: stop-cancels flag (stopping also cancels pending work) and a reference to a configuration
 * manager (null: a new one). Exactly 8 bytes on the device. */
typedef struct QeContentProcessorParameters {
  uint8_t stopCancels;
  uint8_t unused[3];
  _qeReference* configurationManager;
} QeContentProcessorParameters;
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeContentProcessorParameters) == 8, "content processor block is 8 bytes on the device");
#endif
typedef enum QeContentProcessorAction {
  QE_CONTENT_PROCESSOR_RECOGNIZE = 0,
  QE_CONTENT_PROCESSOR_RECOGNIZE_THEN_BEAUTIFY = 1
} QeContentProcessorAction;
/* Property keys: (3214 << 16) | n. FIELD_COUNT is read only; IDLE_TIMEOUT is 8 bytes (engine clock units),
 * CHECK_TEXT_STRUCTURE 1 byte, the others 4. */
enum {
  QE_CONTENT_PROCESSOR_MAX_FIELDS = (3214 << 16) | 0,
  QE_CONTENT_PROCESSOR_MAX_TEXT_FIELDS = (3214 << 16) | 1,
  QE_CONTENT_PROCESSOR_IDLE_TIMEOUT = (3214 << 16) | 2,
  QE_CONTENT_PROCESSOR_CHECK_TEXT_STRUCTURE = (3214 << 16) | 3,
  QE_CONTENT_PROCESSOR_FIELD_COUNT = (3214 << 16) | 100
};

/* QE_IContentProcessorPriv (3237) as clients call it: engine and processor first. Fields are content field
 * node handles (3021 answering 3224), pages QE_Page objects. Slots 6-8 answer 1, 0, or -1 on failure. */
typedef struct QeIContentProcessorPriv {
  int32_t (*addListener)(QeRef e, QeRef processor, QeRef listener); /* 0 */
  int32_t (*removeListener)(QeRef e, QeRef processor, QeRef listener);
  QeRef (*getConfigurationManager)(QeRef e, QeRef processor);
  int32_t (*process)(QeRef e, QeRef processor, QeRef field, int32_t action);
  int32_t (*sync)(QeRef e, QeRef processor);
  int32_t (*cancel)(QeRef e, QeRef processor); /* 5 */
  int32_t (*isCanceling)(QeRef e, QeRef processor);
  int32_t (*isProcessPending)(QeRef e, QeRef processor, QeRef field);
  int32_t (*isProcessPendingOnPage)(QeRef e, QeRef processor, QeRef page);
  int32_t (*configure)(QeRef e, QeRef processor, QeRef field, int32_t action);
  int32_t (*monitorPage)(QeRef e, QeRef processor, QeRef page); /* 10 */
  int32_t (*unMonitorPage)(QeRef e, QeRef processor, QeRef page);
  int32_t (*refreshResources)(QeRef e, QeRef processor, QeRef field); /* 12 */
} QeIContentProcessorPriv;
QE_ASSERT_SLOT(QeIContentProcessorPriv, refreshResources, 12);

/* QE_IContentProcessorListener (3238) as clients implement it: their user parameter and own handle first.
 * References are the caller's for the call only; optional ones may be null. onConfigured answers 0 to fail
 * the configuration. onErrorEx's message is a NUL-terminated text in the charset given. */
typedef struct QeIContentProcessorListener {
  void (*onAttached)(void* user, QeRef listener, QeRef processor); /* 0 */
  void (*onDetached)(void* user, QeRef listener, QeRef processor);
  void (*onRecognizerCreated)(void* user, QeRef listener, QeRef page, QeRef field, QeRef recognizer);
  int32_t (*onConfigured)(void* user, QeRef listener, QeRef page, QeRef field, QeRef configurer);
  void (*onProgress)(void* user, QeRef listener, QeRef page, QeRef field, float progress);
  void (*onResultAvailable)(void* user, QeRef listener, QeRef page, QeRef field, QeRef result); /* 5 */
  void (*onError)(void* user, QeRef listener, QeRef page, QeRef field, int32_t code);
  void (*onFieldProcessingStart)(void* user, QeRef listener, QeRef page, QeRef field);
  void (*onActiveAreaProcessingStart)(void* user, QeRef listener, QeRef page, QeRef area);
  void (*onPageProcessingStart)(void* user, QeRef listener, QeRef page);
  void (*onFieldProcessingEnd)(void* user, QeRef listener, QeRef page, QeRef field); /* 10 */
  void (*onActiveAreaProcessingEnd)(void* user, QeRef listener, QeRef page, QeRef area);
  void (*onPageProcessingEnd)(void* user, QeRef listener, QeRef page);
  void (*onErrorEx)(void* user, QeRef listener, QeRef page, QeRef field, int32_t code, QeRef charset,
                    const char* message); /* 13 */
} QeIContentProcessorListener;
QE_ASSERT_SLOT(QeIContentProcessorListener, onErrorEx, 13);

/* The same interface as the processor calls it (module objects, context first; the invokers reach client
 * tables). onError carries the processor's collected error text. */
typedef struct QeContentProcessorListenerImpl {
  void (*onAttached)(QeModuleContext* c, void* listener, void* processor); /* 0 */
  void (*onDetached)(QeModuleContext* c, void* listener, void* processor);
  void (*onRecognizerCreated)(QeModuleContext* c, void* listener, void* page, void* field, void* recognizer);
  int32_t (*onConfigured)(QeModuleContext* c, void* listener, void* page, void* field, void* configurer);
  void (*onProgress)(QeModuleContext* c, void* listener, void* page, void* field, float progress);
  void (*onResultAvailable)(QeModuleContext* c, void* listener, void* page, void* field, void* result); /* 5 */
  void (*onError)(QeModuleContext* c, void* listener, void* page, void* field, int32_t code, const char* text);
  void (*onFieldProcessingStart)(QeModuleContext* c, void* listener, void* page, void* field);
  void (*onActiveAreaProcessingStart)(QeModuleContext* c, void* listener, void* page, void* area);
  void (*onPageProcessingStart)(QeModuleContext* c, void* listener, void* page);
  void (*onFieldProcessingEnd)(QeModuleContext* c, void* listener, void* page, void* field); /* 10 */
  void (*onActiveAreaProcessingEnd)(QeModuleContext* c, void* listener, void* page, void* area);
  void (*onPageProcessingEnd)(QeModuleContext* c, void* listener, void* page);
} QeContentProcessorListenerImpl;
QE_ASSERT_SLOT(QeContentProcessorListenerImpl, onPageProcessingEnd, 12);

/* ---- Typeset transforms (QE_ITypesetTransform, 3503, an internal interface) ---------------------------
 * A transform record: the ink ranges it applies to and its components; flags bit 0 translation, 1 rotation,
 * 2 scale, 3 skewX, 4 skewY, 5 scale not uniform. Arrays of records grow to max(1.5 x capacity, needed);
 * each record owns its ranges (freed with the intervals operations' freeIntervalArray). */
typedef struct QeTypesetTransformRecord {
  QeInkIntervalList ranges;
  double tx, ty;
  double a;
  double sx, sy;
  double skewX, skewY;
  uint8_t flags;
} QeTypesetTransformRecord;
typedef struct QeTypesetTransformRecords {
  QeTypesetTransformRecord* records;
  uint32_t count;
  uint32_t capacity;
} QeTypesetTransformRecords;
enum {
  QE_TYPESET_TRANSFORM_TRANSLATION = 1,
  QE_TYPESET_TRANSFORM_ROTATION = 2,
  QE_TYPESET_TRANSFORM_SCALE = 4,
  QE_TYPESET_TRANSFORM_SKEW_X = 8,
  QE_TYPESET_TRANSFORM_SKEW_Y = 16,
  QE_TYPESET_TRANSFORM_NON_UNIFORM = 32
};
/* A growable array of points (two floats each) that slot 0 copies a stroke into when the stroke does not
 * show its points in place; the caller frees `points` with the memory service. */
typedef struct QeTypesetPointBuffer {
  QeInkPoint* points;
  uint32_t count;
  uint32_t capacity;
} QeTypesetPointBuffer;
/* Receives a stroke's points: x and y read through pointers that step `stride` bytes per point. */
typedef int32_t (*QeTypesetStrokePointsFn)(QeModuleContext* c, void* user, int32_t index, const float* x,
                                           int32_t xStride, const float* y, int32_t yStride, int32_t count);
/* Ink items listed by slot 2, each held by the list: the caller releases them (the holds' releaseObject)
 * and frees `items` with the memory service. */
typedef struct QeTypesetInkItems {
  void** items;
  uint32_t count;
  uint32_t capacity;
} QeTypesetInkItems;
enum {
  QE_TYPESET_ITEMS_BY_STROKE = 0, /* in stroke order */
  QE_TYPESET_ITEMS_NO_GLYPH_OR_POINT = 1,
  QE_TYPESET_ITEMS_ALL = 2,
  QE_TYPESET_ITEMS_NO_GLYPH = 3 /* 4 lists the same */
};
/* The interface's function table (looked up by id). The text buffer of slot 4 is scratch the caller frees
 * with the memory service (null pointer at first). */
typedef struct QeTypesetTransformFunctions {
  /* The callback's answer for the stroke's points (its own array when it shows one, else a copy in the
   * buffer); 0 when the points cannot be had. */
  int32_t (*withStrokePoints)(QeModuleContext* c, QeTypesetPointBuffer* buffer, int32_t index, void* stroke,
                              QeTypesetStrokePointsFn callback, void* user);           /* 0 */
  /* The ink of the field's input tag (the "tag" of its "input" child) as a segment, borrowed; null without. */
  void* (*inputTagRecord)(QeModuleContext* c, void* tree, QeDomNode* field, void* ink);   /* 1 */
  /* The ink items of the intervals (any ink intervals object, or null) into `out` (emptied first), filtered
   * by mode; a mode above 4 fails. */
  int32_t (*collectInkItems)(QeModuleContext* c, void* ink, void* intervals, QeTypesetInkItems* out,
                             int32_t mode);                                                 /* 2 */
  int32_t (*readTransformElements)(QeModuleContext* c, void* elementObject, QeDomNode* element,
                                   QeTypesetTransformRecords* out);                        /* 3 */
  QeDomNode* (*makeTransformElement)(QeModuleContext* c, void* tree, const QeTypesetTransformRecord* record,
                                     char** buffer);                                       /* 4 */
  int32_t (*writeTransformElements)(QeModuleContext* c, void* tree, QeDomNode* parent,
                                    const QeTypesetTransformRecords* records);             /* 5 */
  /* The transforms the ink's items hold over the ranges, one record per stroke part (the out array is
   * emptied first, its ranges freed). */
  int32_t (*readInkTransforms)(QeModuleContext* c, void* ink, const InkSegment* ranges, uint32_t count,
                               QeTypesetTransformRecords* out);                            /* 6 */
} QeTypesetTransformFunctions;
QE_ASSERT_SLOT(QeTypesetTransformFunctions, readInkTransforms, 6);
QE_ASSERT_SLOT(QeTypesetTransformFunctions, collectInkItems, 2);

/* ---- Typeset data (QE_TypesetData, 3218) ----------------------------------------------------------------
 * Initializer: the page selection to typeset, the field's node object, the content processor or null, a
 * word not read, the processor's request counter and applied stamp of the field (-1 when the page asks), and
 * the mode (0 typeset, 1 the reverse path). */
typedef struct QeTypesetDataParameters {
  void* selection;
  void* field;
  void* processor;
  uint32_t unused;
  int64_t requestCounter;
  int64_t appliedStamp;
  int32_t mode;
} QeTypesetDataParameters;
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeTypesetDataParameters) == 40, "typeset data block is 40 bytes on the device");
#endif
/* QE_TypesetItem (3219): one item of a typeset data object. */
typedef struct QeTypesetItemParameters {
  void* data;
  int32_t index;
} QeTypesetItemParameters;
/* QE_ITypesetDataPriv (3242) as clients call it; counts answer -1 on failure. */
typedef struct QeITypesetDataPriv {
  int32_t (*getItemCount)(QeRef e, QeRef data); /* 0 */
  QeRef (*getItemAt)(QeRef e, QeRef data, int32_t index);
  int32_t (*apply)(QeRef e, QeRef data, bool flag, QeRef selection);
  int32_t (*getApplyFlagAt)(QeRef e, QeRef data, int32_t index, bool* out);
  int32_t (*setApplyFlagAt)(QeRef e, QeRef data, int32_t index, bool value);
  int32_t (*getSpanCount)(QeRef e, QeRef data); /* 5 */
  int32_t (*getSpanBoundaries)(QeRef e, QeRef data, int32_t index, int32_t* first, int32_t* last);
  int32_t (*getSpanStyleAt)(QeRef e, QeRef data, int32_t index, QeInkStyle* out);
  QeRef (*getSpanTextIntervalAt)(QeRef e, QeRef data, int32_t index); /* 8 */
} QeITypesetDataPriv;
QE_ASSERT_SLOT(QeITypesetDataPriv, getSpanTextIntervalAt, 8);

#ifdef __cplusplus
}
#endif

#endif
