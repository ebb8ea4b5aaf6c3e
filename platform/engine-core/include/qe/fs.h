/* Files of the engine core: the file system (QE_FileSystem, 200) with "zip://archive!/entry" paths and
 * mounted host drivers, open files (211), file maps (217), zip archives (225), the zip extractor (208),
 * the media manager (202) with its handlers, stream holders (16) and the codec, lexer and parser bases.
 *
 * Client tables take the engine first; service tables (directory slots 24 and 25) take the module
 * context first and report failures through the context's error functions. */
#ifndef QE_FS_H
#define QE_FS_H

#include "qe/io.h"
#include "qe/module.h"
#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Types of this part that ids.h does not list. */
enum QeFileIds {
  QE_StreamHolder = 16,
  QE_FileStream = 201,
  QE_CodecBase = 203,
  QE_FileMap = 204,
  QE_MediaHandler = 207,
  QE_MediaHandlerIterator = 209,
  QE_LexerBase = 221,
  QE_ParserBase = 222,
  QE_ZipArchive = 225,
  QE_ByteBuffer = 229,
};

typedef enum QeSeekOrigin { QE_SEEK_BEG = 0, QE_SEEK_CUR = 1, QE_SEEK_END = 2 } QeSeekOrigin;

/* WRITE without READ creates or empties the file; READ|WRITE keeps what is there (append by seeking to
 * the end); TRUNCATE empties it in any case. */
enum QeOpenFlag { QE_OPEN_READ = 1, QE_OPEN_WRITE = 2, QE_OPEN_TRUNCATE = 4 };
enum QeMapFlag { QE_MAP_READ = 1, QE_MAP_WRITE = 2 };
typedef enum QePathnameType {
  QE_PATHNAME_ANY = 0,
  QE_PATHNAME_WINDOWS = 1,
  QE_PATHNAME_UNIX = 2,
  QE_PATHNAME_URL = 3
} QePathnameType;
enum QeMkdirFlag { QE_MKDIR_DEFAULT = 0, QE_MKDIR_PARENTS = 1, QE_MKDIR_IGNORE_LAST_COMPONENT = 2 };
enum QeRmdirFlag { QE_RMDIR_DEFAULT = 0, QE_RMDIR_RECURSIVE = 1 };
enum QeFindTypeFlag {
  QE_FIND_REG = 1,
  QE_FIND_DIR = 2,
  QE_FIND_LNK = 4,
  QE_FIND_CHR = 8,
  QE_FIND_BLK = 16,
  QE_FIND_FIFO = 32,
  QE_FIND_SOCK = 64,
  QE_FIND_OTHER = 128,
  QE_FIND_ALL = 255
};
typedef enum QeHashAlgorithm { QE_HASH_SHA1 = 0, QE_HASH_SHA256 = 1 } QeHashAlgorithm;
typedef enum QeDriverError {
  QE_DRIVER_NO_ERROR = 0,
  QE_DRIVER_IO_FAILURE = 1,
  QE_DRIVER_NO_SUCH_FILE = 2,
  QE_DRIVER_OUT_OF_MEMORY = 3
} QeDriverError;

/* What find reports. Depth 0 is the start folder; a minimum of 0xFFFFFFFF means no minimum. */
typedef struct QeFindParameters {
  uint32_t minDepth;
  uint32_t maxDepth; /* 0xFFFFFFFF: no limit */
  uint32_t typeFlags;
  uint8_t options[4];
} QeFindParameters;

/* Answers true to go on, false to stop. The entry is the full path, null-terminated UTF-8. */
typedef bool (*QeFindCallback)(const void* entry, void* userParam);

typedef struct QeFileStatus {
  int32_t fileModeValue;
  int32_t fileModeMask;
  int64_t fileSize;
} QeFileStatus;

/* ---- Host drivers mounted into a file system --------------------------------------------------- */

typedef struct QeDriverStreamFunctions {
  uint32_t header; /* 1 */
  uint32_t (*close)(void* stream);
  uint32_t (*read)(void* buffer, uint32_t size, uint32_t count, void* stream);
  uint32_t (*write)(const void* buffer, uint32_t size, uint32_t count, void* stream);
  uint32_t (*flush)(void* stream);
  int64_t (*tell)(void* stream);
  uint32_t (*seek)(void* stream, int64_t offset, int32_t origin); /* null: the stream cannot seek */
} QeDriverStreamFunctions;

typedef bool (*QeDriverRootCallback)(const void* root, void* closure);
typedef bool (*QeDriverFileCallback)(const void* reserved, const void* folder, const void* name, uint32_t modeValue,
                                     uint32_t modeMask, void* closure);

/* Paths cross in the driver charset given to mount. Entries answer a QeDriverError, 0 meaning done. */
typedef struct QeDriverFunctions {
  uint32_t header; /* 1 */
  uint32_t (*unmount)(void* user);
  uint32_t (*open)(void* user, const void* path, uint32_t flags, void** stream,
                   const QeDriverStreamFunctions** streamFunctions);
  uint32_t (*listRoots)(void* user, QeDriverRootCallback callback, void* closure);
  uint32_t (*listFiles)(void* user, const void* folder, QeDriverFileCallback callback, void* closure);
  uint32_t (*status)(void* user, const void* path, QeFileStatus* status);
  uint32_t (*exists)(void* user, const void* path); /* 1 exists, 0 not or unknown */
  uint32_t (*rename)(void* user, const void* from, const void* to);
  uint32_t (*unlink)(void* user, const void* path);
  uint32_t (*mkdir)(void* user, const void* path);
  uint32_t (*rmdir)(void* user, const void* path);
  const void* reserved[4];
} QeDriverFunctions;

/* ---- Client interfaces ------------------------------------------------------------------------- */

/* QE_IFileSystem (210). Flags answer 1 or 0, -1 on failure; actions 1 or 0. */
typedef struct QeIFileSystem {
  int32_t (*mount)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path, void* user,
                   const QeDriverFunctions* functions, int32_t pathnameType, _qeReference* driverCharset);
  int32_t (*unmountPath)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path);
  int32_t (*unmountUser)(_qeReference* engine, _qeReference* fs, void* user);
  _qeReference* (*open)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path,
                        uint32_t flags);
  _qeReference* (*map)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path,
                       uint32_t flags);
  int32_t (*exists)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path);
  int32_t (*find)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path,
                  const QeFindParameters* parameters, QeFindCallback callback, void* userParam);
  int32_t (*copy)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* source,
                  const _qeString* destination);
  int32_t (*rename)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* source,
                    const _qeString* destination);
  int32_t (*unlink)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path);
  int32_t (*isDirectory)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path);
  int32_t (*mkdir)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path,
                   uint32_t flags);
  int32_t (*rmdir)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path,
                   uint32_t flags);
  int32_t (*setTempDir)(_qeReference* engine, _qeReference* fs, _qeReference* charset, const _qeString* path);
  int32_t (*hasTempDir)(_qeReference* engine, _qeReference* fs);
  /* Text results: the record offers a buffer and its size; the engine fills what fits and sets the full
   * length. */
  int32_t (*getTempDir)(_qeReference* engine, _qeReference* fs, _qeReference* charset, _qeString* result);
  int32_t (*normalizePath)(_qeReference* engine, _qeReference* fs, int32_t pathnameType, _qeReference* charset,
                           const _qeString* path, _qeString* result);
  /* Writes at most `size` bytes of the digest; answers the digest length, -1 on failure. */
  int32_t (*computeHash)(_qeReference* engine, _qeReference* fs, int32_t algorithm, _qeReference* charset,
                         const _qeString* path, unsigned char* buffer, int32_t size);
} QeIFileSystem;

/* QE_IFileStream (211). Reads and writes answer the byte count, -1 on failure. */
typedef struct QeIFileStream {
  int32_t (*read)(_qeReference* engine, _qeReference* stream, void* buffer, uint32_t size);
  int32_t (*write)(_qeReference* engine, _qeReference* stream, const void* buffer, uint32_t size);
  int32_t (*flush)(_qeReference* engine, _qeReference* stream);
  int64_t (*tell)(_qeReference* engine, _qeReference* stream);
  int32_t (*seek)(_qeReference* engine, _qeReference* stream, int64_t offset, int32_t origin);
} QeIFileStream;

/* QE_IFileMap (217). */
typedef struct QeIFileMap {
  void* (*getAddress)(_qeReference* engine, _qeReference* map);
  int32_t (*getLength)(_qeReference* engine, _qeReference* map);
} QeIFileMap;

/* QE_IZipExtractor (218): the archive and the folder to extract into. extract writes every entry. */
typedef struct QeIZipExtractor {
  int32_t (*extract)(_qeReference* engine, _qeReference* zip);
  int32_t (*getEntryCount)(_qeReference* engine, _qeReference* zip);
  int32_t (*getEntryIndex)(_qeReference* engine, _qeReference* zip);
  int32_t (*getEntryPathname)(_qeReference* engine, _qeReference* zip, _qeReference* charset, _qeString* result);
} QeIZipExtractor;

/* QE_IMediaManager (212). Media types may carry options after ';': "nohist", "lax", "encoding=z". */
typedef struct QeIMediaManager {
  _qeReference* (*lookupByObjectType)(_qeReference* engine, _qeReference* mm, int32_t typeId);
  _qeReference* (*lookupByMediaType)(_qeReference* engine, _qeReference* mm, _qeReference* charset,
                                     const _qeString* mediaType);
  _qeReference* (*lookupByPathname)(_qeReference* engine, _qeReference* mm, _qeReference* charset,
                                    const _qeString* path);
  _qeReference* (*load)(_qeReference* engine, _qeReference* mm, _qeReference* charset, const _qeString* path,
                        const _qeString* mediaType, _qeReference* formatter);
  int32_t (*store)(_qeReference* engine, _qeReference* mm, _qeReference* object, _qeReference* charset,
                   const _qeString* path, const _qeString* mediaType, _qeReference* formatter);
} QeIMediaManager;

/* QE_IMediaHandler (213). */
typedef struct QeIMediaHandler {
  int32_t (*getName)(_qeReference* engine, _qeReference* handler, _qeReference* charset, _qeString* result);
  int32_t (*getMediaType)(_qeReference* engine, _qeReference* handler, _qeReference* charset, _qeString* result);
  int32_t (*getFileExtensions)(_qeReference* engine, _qeReference* handler, _qeReference* charset,
                               _qeString* result);
  int32_t (*isPartialRepresentation)(_qeReference* engine, _qeReference* handler);
  int32_t (*getObjectType)(_qeReference* engine, _qeReference* handler);
  int32_t (*canLoad)(_qeReference* engine, _qeReference* handler);
  int32_t (*canStore)(_qeReference* engine, _qeReference* handler);
} QeIMediaHandler;

/* QE_IMediaHandlerIterator (214). */
typedef struct QeIMediaHandlerIterator {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  _qeReference* (*get)(_qeReference* engine, _qeReference* iterator);
} QeIMediaHandlerIterator;

/* ---- Parameter blocks -------------------------------------------------------------------------- */

/* QE_MediaManager: the file system it loads from and stores to (the caller's reference, not taken). */
typedef struct QeMediaManagerParameters {
  _qeReference* fileSystem;
} QeMediaManagerParameters;

/* QE_ZipExtractor: the archive and the destination folder. */
typedef struct QeZipExtractorParameters {
  _qeReference* fileSystem;
  _qeReference* charset;
  const char* archive;
  int32_t archiveByteCount;
  const char* destination;
  int32_t destinationByteCount;
} QeZipExtractorParameters;

/* QE_PrintFormatter over an open file. */
typedef struct QeStreamPrintFormatterParameters {
  _qeReference* stream;
  uintptr_t reserved;
  int32_t eolType;
} QeStreamPrintFormatterParameters;

/* QE_ZipArchive read over an open file: the archive is valid when it can be read. */
typedef struct QeZipArchiveParameters {
  _qeReference* stream;
} QeZipArchiveParameters;

/* QE_ByteBuffer: a copy of `byteCount` bytes (none for null). */
typedef struct QeByteBufferParameters {
  const void* bytes;
  uint32_t byteCount;
  uint32_t reserved;
} QeByteBufferParameters;

/* The type property key of QE_MediaManager for its default manager, and the object property key of a
 * media manager for its file system: both the plain number 0. */
enum { QE_MEDIA_MANAGER_PROPERTY_DEFAULT = 0, QE_MEDIA_MANAGER_PROPERTY_FILE_SYSTEM = 0 };

/* ---- Services for modules (directory slots 24 and 25) ------------------------------------------ */

/* Objects are instances (void*). "New" results are held for the caller, who releases them with the
 * hold services; texts that a service allocates are freed with the memory services. */
typedef struct QeFileServices {
  void* (*getDefaultFileSystem)(QeModuleContext* context); /* not held for the caller */
  int32_t (*mkdir)(QeModuleContext* context, void* fs, const char* path, uint32_t flags);
  char* (*getTempDir)(QeModuleContext* context, void* fs); /* null when none is set (no error) */
  void* (*open)(QeModuleContext* context, void* fs, const char* path, uint32_t flags);
  int32_t (*exists)(QeModuleContext* context, void* fs, const char* path); /* 1, 0, -1 */
  int32_t (*isDirectory)(QeModuleContext* context, void* fs, const char* path);
  int64_t (*size)(QeModuleContext* context, void* fs, const char* path);
  int32_t (*copy)(QeModuleContext* context, void* fs, const char* source, const char* destination);
  /* A missing file is no failure. */
  int32_t (*unlink)(QeModuleContext* context, void* fs, const char* path);
  int32_t (*rename)(QeModuleContext* context, void* fs, const char* source, const char* destination);
  int32_t (*rmdir)(QeModuleContext* context, void* fs, const char* path, uint32_t flags);
  int32_t (*find)(QeModuleContext* context, void* fs, const char* path, const QeFindParameters* parameters,
                  QeFindCallback callback, void* userParam);
  int32_t (*stat)(QeModuleContext* context, void* fs, const char* path, QeFileStatus* status);
  int32_t (*computeHash)(QeModuleContext* context, void* fs, int32_t algorithm, const char* path,
                         unsigned char* buffer, int32_t size);
  char* (*normalizePath)(QeModuleContext* context, const char* path);
  /* True for a name that may become a path below its folder. */
  int32_t (*isValidPath)(QeModuleContext* context, const char* name);
  char* (*appendPath)(QeModuleContext* context, const char* base, const char* component);

  /* Open files. */
  int32_t (*read)(QeModuleContext* context, void* stream, void* buffer, uint32_t size);
  int32_t (*write)(QeModuleContext* context, void* stream, const void* buffer, uint32_t size);
  int32_t (*flush)(QeModuleContext* context, void* stream);
  int64_t (*tell)(QeModuleContext* context, void* stream);
  int32_t (*seek)(QeModuleContext* context, void* stream, int64_t offset, int32_t origin);
  /* A stream that keeps nothing and counts what is written (its tell). */
  void* (*newCountingStream)(QeModuleContext* context);

  /* Archives opened for writing answer the file operations above with entry names relative to the
   * root. Nothing reaches the archive before commit; releasing without commit drops the changes. */
  void* (*openArchive)(QeModuleContext* context, void* fs, const char* archivePath);
  int32_t (*commitArchive)(QeModuleContext* context, void* archive);

  /* Stream holders (QE_StreamHolder, 16) over a stream, with chunks of {tag, version, length}. */
  void* (*newStreamHolder)(QeModuleContext* context, void* stream);
  int32_t (*holderRead)(QeModuleContext* context, void* holder, void* buffer, uint32_t elementSize, uint32_t count);
  int32_t (*holderWrite)(QeModuleContext* context, void* holder, const void* buffer, uint32_t elementSize,
                         uint32_t count);
  int32_t (*holderPad)(QeModuleContext* context, void* holder, uint32_t alignment);
  int32_t (*holderSkip)(QeModuleContext* context, void* holder, uint32_t byteCount);
  /* 1 with the next chunk's tag and version, 0 at the end, -1 on failure. */
  int32_t (*chunkNext)(QeModuleContext* context, void* holder, uint32_t* tag, uint32_t* version);
  int32_t (*chunkSkipRest)(QeModuleContext* context, void* holder);
  int32_t (*chunkBegin)(QeModuleContext* context, void* holder, uint32_t tag, uint32_t version, uint32_t length);
  int32_t (*chunkEnd)(QeModuleContext* context, void* holder);

  /* Byte buffers (QE_ByteBuffer, 229). */
  const void* (*byteBufferData)(QeModuleContext* context, void* buffer, uint32_t* byteCount);
} QeFileServices;

/* A media handler that a part of the core or a module adds to every media manager. */
typedef struct QeMediaHandlerSpec {
  const char* name;
  const char* mediaType;
  const char* fileExtensions; /* ".a;.b" */
  int32_t objectType;
  int32_t partialRepresentation;
  /* Null when the handler cannot load or store. Options are the media type's parameters (";"-separated). */
  void* (*load)(QeModuleContext* context, const void* bytes, uint32_t byteCount, const char* options,
                void* formatter);
  /* Writes through the stream service table. */
  int32_t (*store)(QeModuleContext* context, void* object, void* stream, const char* options, void* formatter);
} QeMediaHandlerSpec;

typedef struct QeMediaServices {
  void* (*getDefaultMediaManager)(QeModuleContext* context); /* not held for the caller */
  void* (*getFileSystem)(QeModuleContext* context, void* mediaManager); /* not held */
  /* The media type picks the handler; without one the path's extension does. */
  void* (*load)(QeModuleContext* context, void* mediaManager, const char* path, const char* mediaType,
                void* formatter);
  int32_t (*store)(QeModuleContext* context, void* mediaManager, void* object, const char* path,
                   const char* mediaType, void* formatter);
  /* The handler for a media type, else for the path's extension; null (no error) when none. */
  const QeMediaHandlerSpec* (*findHandler)(QeModuleContext* context, void* mediaManager, const char* mediaType,
                                           const char* path);
  /* The spec is kept, not copied; a later handler of the same media type comes before an earlier one. */
  int32_t (*registerHandler)(QeModuleContext* context, const QeMediaHandlerSpec* spec);
} QeMediaServices;

/* ---- Codec, lexer and parser bases ------------------------------------------------------------- */

/* The bytes a file of the format starts with; the third word is always 0. */
typedef struct QeCodecSignature {
  const unsigned char* bytes;
  uint32_t length;
  uint32_t reserved;
} QeCodecSignature;

/* What a codec announces of its format (word 2 of every codec's method table). */
typedef struct QeCodecDescription {
  const char* name;
  const char* mediaType;
  const char* extension; /* ".ink" */
  const QeCodecSignature* signature; /* or null */
} QeCodecDescription;

/* ---- Lexer base (QE_LexerBase, 221) ---------------------------------------------------------------------
 * The base type holds only the object header, so lexers of any layout derive from it. QeLexer is the record
 * a lexer keeps when it shares this layout (it sets it up in its constructor: line and column 1, nothing to
 * read, and frees what the record owns when destroyed). A lexer reads from one of three inputs, set by its
 * three resets: a zero-terminated text, its own buffer refilled from its stream, or bytes and a length. */
typedef enum QeLexerValueKind {
  QE_LEXER_VALUE_NONE = 0,
  QE_LEXER_VALUE_U64 = 1,
  QE_LEXER_VALUE_S64 = 2,
  QE_LEXER_VALUE_F64 = 3,
  QE_LEXER_VALUE_TEXT = 4
} QeLexerValueKind;

/* The last token: kind 0 at the end of the input, -1 for bytes no rule takes. Lines and columns count from
 * 1; the end is the position after the token. text points into the input, valid until the next token. */
typedef struct QeLexerToken {
  int32_t kind;
  int32_t startLine, startColumn;
  int32_t endLine, endColumn;
  const char* text;
  uint32_t length;
  int32_t valueKind; /* QeLexerValueKind */
  union {
    uint64_t u64;
    int64_t s64;
    double f64;
    const char* text;
  } value;
} QeLexerToken;

typedef struct QeLexer {
  QeObjectHeader header;
  const char* input;   /* the bytes being read: a caller's text or bytes, or buffer */
  uint32_t inputSize;
  uint32_t position;   /* next byte to read */
  char* buffer;        /* owned (the engine's memory), or null */
  uint32_t bufferCapacity;
  uint8_t atEnd;       /* no refill follows the input */
  uint8_t reserved[3];
  void* stream;        /* held, or null: what the own buffer is refilled from */
  int32_t startCondition;
  int32_t line, column;
  QeLexerToken token;
  void* messages;      /* print formatter, held, or null */
  char* sourceName;    /* owned, or null: leads every message */
} QeLexer;

/* A lexer's methods after the table header, in this order. Each answers 1 on success. */
typedef struct QeLexerMethods {
  QeMethodTableHeader header;
  int32_t (*setInputText)(QeModuleContext* context, void* lexer, const char* text); /* zero-terminated, lent */
  int32_t (*setInputBuffer)(QeModuleContext* context, void* lexer); /* its own buffer, from its stream */
  int32_t (*setInputBytes)(QeModuleContext* context, void* lexer, const char* bytes, uint32_t byteCount); /* lent */
  int32_t (*getPosition)(QeModuleContext* context, void* lexer, int32_t* line, int32_t* column);
  const void* reserved;
  /* The next token's kind; the token is in the lexer's record. */
  int32_t (*nextToken)(QeModuleContext* context, void* lexer);
} QeLexerMethods;

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeFindParameters) == 16, "find parameters are 16 bytes");
QE_STATIC_ASSERT(sizeof(QeDriverFunctions) == 60, "driver table is 60 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeDriverStreamFunctions) == 28, "driver stream table is 28 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeZipExtractorParameters) == 24, "zip extractor block is 24 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeStreamPrintFormatterParameters) == 12, "stream formatter block is 12 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeMediaManagerParameters) == 4, "media manager block is 4 bytes on the device");
#endif
QE_STATIC_ASSERT(sizeof(QeFindParameters) == 16, "find parameters hold no pointers");
QE_STATIC_ASSERT(sizeof(QeFileStatus) == 16, "file status holds no pointers");
/* The print formatter dispatches on the block size. */
QE_STATIC_ASSERT(sizeof(QeStreamPrintFormatterParameters) != sizeof(QePrintFormatterWriteParameters),
                 "formatter forms differ in size");
QE_STATIC_ASSERT(sizeof(QeStreamPrintFormatterParameters) != sizeof(QeStringPrintFormatterParameters),
                 "formatter forms differ in size");

#ifdef __cplusplus
}
#endif

#endif
