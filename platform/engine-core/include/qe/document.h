/* The document module `libVelinorDocument`: the records that cross between it, the engine core and the
 * bindings. Types and interfaces ids are in qe/ids.h.
 *
 * Paths and names handed to the file store are zero-terminated UTF-8 texts; texts the store hands out
 * are its own (not copies) unless a function says "a new copy", which the caller frees with the memory
 * services. */
#ifndef QE_DOCUMENT_H
#define QE_DOCUMENT_H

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

/* The document module's published tables (context word 8): entry 0 is the content processor's table. */
typedef struct QeDocumentHookTable {
  const void* contentProcessor;
} QeDocumentHookTable;

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeFileStoreParameters) == 20, "file store block is 20 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDocumentOpenParameters) == 8, "document open block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDocumentParameters) == 24, "document block is 24 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDocumentHookTable) == 4, "hook table is one word on the device");
#endif
/* The document dispatches on the block size. */
QE_STATIC_ASSERT(sizeof(QeDocumentOpenParameters) != sizeof(QeDocumentParameters), "document forms differ in size");

#ifdef __cplusplus
}
#endif

#endif
