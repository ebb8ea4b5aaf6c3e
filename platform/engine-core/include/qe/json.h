/* JSON in the engine core: documents (QE_JsonDocument 3013) that make and hold JSON nodes, value objects
 * (QE_Json 3000) that stand for one node, the client interfaces QE_IJson (3002) and QE_IJsonObjectIterator
 * (3003), the text reader (3007), the event parser (3012) with its handler interface (3010), and the
 * service table 21 of the directory.
 *
 * Nodes are counted: a function that answers a new node gives the caller one hold, which it drops with
 * releaseNode. Containers take holds of their own, so a node put into an object stays there after the
 * caller's release. A node seen through a container is the stored node itself: changes made through it
 * show in the container. A node has at most one parent; putting a node that already has one stores a copy.
 * Numbers keep 64-bit integers apart from reals. Object members keep their order. */
#ifndef QE_JSON_H
#define QE_JSON_H

#include "qe/module.h"
#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QE_Json = 3000,
  QE_JsonObjectIterator = 3001,
  QE_JsonTextReader = 3007,
  QE_IJsonEventHandler = 3010,
  QE_JsonParser = 3012,
  QE_JsonDocument = 3013,
};

typedef enum QeJsonType {
  QE_JSON_NULL = 0,
  QE_JSON_STRING = 1,
  QE_JSON_NUMBER = 2,
  QE_JSON_BOOLEAN = 3,
  QE_JSON_OBJECT = 4,
  QE_JSON_ARRAY = 5,
} QeJsonType;

/* Value type codes of the event parser and of createValue. */
enum {
  QE_VALUE_INT8 = 0x10208,
  QE_VALUE_INT16 = 0x10210,
  QE_VALUE_INT32 = 0x10220,
  QE_VALUE_INT64 = 0x10240,
  QE_VALUE_UINT8 = 0x10308,
  QE_VALUE_UINT16 = 0x10310,
  QE_VALUE_UINT32 = 0x10320,
  QE_VALUE_UINT64 = 0x10340,
  QE_VALUE_FLOAT32 = 0x10420,
  QE_VALUE_FLOAT64 = 0x10440,
  QE_VALUE_BOOLEAN = 0x20308,   /* one byte */
  QE_VALUE_CHARACTER = 0x30200, /* one byte */
  QE_VALUE_STRING = 0x131200,   /* a _qeString record (UTF-8) */
  QE_VALUE_STRING_COPY = 0x133200,
};

/* Nesting deeper than this is refused by the parser. */
#define QE_JSON_MAX_DEPTH 512

typedef struct QeJsonNode QeJsonNode;

/* ---- QE_IJson (3002), as clients call it -------------------------------------------------------------
 * Strings: a charset reference (null: the engine's default) before the first string record. String
 * results use the two-call rule: the output record's byteCount is set to the full length, and the bytes
 * are written only when they fit. Lookups that find nothing answer null without an error. Paths are keys
 * joined by "."; setters create the objects missing along the path. */
typedef struct QeIJson {
  int32_t (*getType)(_qeReference* engine, _qeReference* value);
  _qeReference* (*createNull)(_qeReference* engine);
  _qeReference* (*createString)(_qeReference* engine, _qeReference* charset, const _qeString* text);
  _qeReference* (*createNumber)(_qeReference* engine, double number);
  _qeReference* (*createBoolean)(_qeReference* engine, bool value);
  _qeReference* (*createObject)(_qeReference* engine);
  _qeReference* (*createArray)(_qeReference* engine);
  _qeReference* (*parse)(_qeReference* engine, _qeReference* charset, const _qeString* text);
  int32_t (*getStringValue)(_qeReference* engine, _qeReference* value, _qeReference* charset, _qeString* result);
  int32_t (*getNumberValue)(_qeReference* engine, _qeReference* value, double* result);
  int32_t (*getBooleanValue)(_qeReference* engine, _qeReference* value, bool* result); /* 10 */
  _qeReference* (*getObjectEntries)(_qeReference* engine, _qeReference* value);
  _qeReference* (*getObjectEntryValue)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                       const _qeString* key);
  int32_t (*putObjectEntry)(_qeReference* engine, _qeReference* value, _qeReference* charset, const _qeString* key,
                            _qeReference* entry);
  int32_t (*removeObjectEntry)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                               const _qeString* key);
  int32_t (*getArrayLength)(_qeReference* engine, _qeReference* value);
  _qeReference* (*getArrayValueAt)(_qeReference* engine, _qeReference* value, int32_t index);
  /* index -1 or the length appends. */
  int32_t (*insertArrayValueAt)(_qeReference* engine, _qeReference* value, int32_t index, _qeReference* element);
  int32_t (*removeArrayValueAt)(_qeReference* engine, _qeReference* value, int32_t index);
  _qeReference* (*createStringFromTimestamp)(_qeReference* engine, int64_t timestamp);
  int32_t (*getStringValueAsTimestamp)(_qeReference* engine, _qeReference* value, int64_t* result); /* 20 */
  _qeReference* (*createInteger)(_qeReference* engine, int64_t number);
  int32_t (*getIntegerValue)(_qeReference* engine, _qeReference* value, int64_t* result);
  _qeReference* (*generateUUID)(_qeReference* engine);
  _qeReference* (*getValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                   const _qeString* path);
  int32_t (*setValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset, const _qeString* path,
                             _qeReference* entry);
  int32_t (*removeValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                const _qeString* path);
  int32_t (*getStringValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                   const _qeString* path, _qeString* result);
  int32_t (*setStringValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                   const _qeString* path, const _qeString* text);
  int32_t (*getNumberValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                   const _qeString* path, double* result);
  int32_t (*setNumberValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                   const _qeString* path, double number); /* 30 */
  int32_t (*getBooleanValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                    const _qeString* path, bool* result);
  int32_t (*setBooleanValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                    const _qeString* path, bool flag);
  int32_t (*getIntegerValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                    const _qeString* path, int64_t* result);
  int32_t (*setIntegerValueForPath)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                    const _qeString* path, int64_t number);
  /* With a default: a path that leads nowhere gives the default, with success. */
  int32_t (*getStringValueForPath2)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                    const _qeString* path, _qeString* result, const _qeString* defaultText);
  int32_t (*getNumberValueForPath2)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                    const _qeString* path, double* result, double defaultNumber);
  int32_t (*getBooleanValueForPath2)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                     const _qeString* path, bool* result, bool defaultFlag);
  int32_t (*getIntegerValueForPath2)(_qeReference* engine, _qeReference* value, _qeReference* charset,
                                     const _qeString* path, int64_t* result, int64_t defaultNumber);
  /* 1 equal, 0 not, -1 failure. */
  int32_t (*equals)(_qeReference* engine, _qeReference* value, _qeReference* other);
} QeIJson;

/* QE_IJsonObjectIterator (3003): the generic iterator's three entries, then the entry at the cursor. */
typedef struct QeIJsonObjectIterator {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  int32_t (*getKey)(_qeReference* engine, _qeReference* iterator, _qeReference* charset, _qeString* result);
  _qeReference* (*getValue)(_qeReference* engine, _qeReference* iterator);
} QeIJsonObjectIterator;

/* ---- Documents (3013): their methods, counted from the first method after the table header ---------- */
typedef struct QeJsonDocumentMethods {
  QeMethodTableHeader header;
  QeJsonNode* (*createNull)(QeModuleContext* context, void* document); /* 0 */
  QeJsonNode* (*createBoolean)(QeModuleContext* context, void* document, int32_t value);
  QeJsonNode* (*createInteger)(QeModuleContext* context, void* document, int64_t value);
  QeJsonNode* (*createReal)(QeModuleContext* context, void* document, double value);
  /* byteCount -1: up to the zero byte. The text must be UTF-8. */
  QeJsonNode* (*createString)(QeModuleContext* context, void* document, const char* text, int32_t byteCount);
  QeJsonNode* (*createObject)(QeModuleContext* context, void* document);
  QeJsonNode* (*createArray)(QeModuleContext* context, void* document);
  /* A scalar from a value type code (QE_VALUE_*) and a pointer to the value. */
  QeJsonNode* (*createValue)(QeModuleContext* context, void* document, int32_t typeCode, const void* value);
  /* QeJsonType, -1 on failure. */
  int32_t (*getType)(QeModuleContext* context, void* document, const QeJsonNode* node); /* 8 */
  int32_t (*getBoolean)(QeModuleContext* context, void* document, const QeJsonNode* node, int32_t* value);
  /* Reals are truncated toward zero, saturating. */
  int32_t (*getInteger)(QeModuleContext* context, void* document, const QeJsonNode* node, int64_t* value);
  int32_t (*getReal)(QeModuleContext* context, void* document, const QeJsonNode* node, double* value);
  /* The node's own bytes (zero-terminated), valid while the node lives and is not changed. */
  int32_t (*getString)(QeModuleContext* context, void* document, const QeJsonNode* node, const char** text,
                       int32_t* byteCount);
  /* Members of an object or elements of an array; -1 for other nodes. */
  int32_t (*getCount)(QeModuleContext* context, void* document, const QeJsonNode* node);
  /* Nodes answered by the next three are not held for the caller. */
  QeJsonNode* (*getElement)(QeModuleContext* context, void* document, const QeJsonNode* node, int32_t index);
  const char* (*getMemberName)(QeModuleContext* context, void* document, const QeJsonNode* node, int32_t index,
                               int32_t* byteCount);
  /* null without a report when the object has no such member. */
  QeJsonNode* (*findMember)(QeModuleContext* context, void* document, const QeJsonNode* node, const char* name,
                            int32_t byteCount); /* 16 */
  /* Adds or replaces a member; the object takes a hold of its own on the value. */
  int32_t (*setMember)(QeModuleContext* context, void* document, QeJsonNode* object, const char* name,
                       int32_t byteCount, QeJsonNode* value);
  /* 1 when removed, 0 (not reported) when there was no such member. */
  int32_t (*removeMember)(QeModuleContext* context, void* document, QeJsonNode* object, const char* name,
                          int32_t byteCount);
  /* index -1 or the count appends. */
  int32_t (*insertElement)(QeModuleContext* context, void* document, QeJsonNode* array, int32_t index,
                           QeJsonNode* value);
  int32_t (*removeElement)(QeModuleContext* context, void* document, QeJsonNode* array, int32_t index);
  /* 1 when the two nodes hold equal values (integers and reals compare by value). */
  int32_t (*equals)(QeModuleContext* context, void* document, const QeJsonNode* first, const QeJsonNode* second);
  /* Counts every change made below the node; a reader compares two readings to see a change. */
  uint64_t (*getVersion)(QeModuleContext* context, void* document, const QeJsonNode* node);
  /* A deep copy, held for the caller, with no parent. */
  QeJsonNode* (*copyNode)(QeModuleContext* context, void* document, const QeJsonNode* node);
  /* The node's parent, or null; not held. */
  QeJsonNode* (*getParent)(QeModuleContext* context, void* document, const QeJsonNode* node);
  /* Parses UTF-8 JSON text into a new node held for the caller; INVALID_ARGUMENT on bad text. */
  QeJsonNode* (*parse)(QeModuleContext* context, void* document, const char* text, int32_t byteCount); /* 25 */
  /* Writes the node as JSON text into a print formatter; pretty 1 indents members and elements. */
  int32_t (*write)(QeModuleContext* context, void* document, const QeJsonNode* node, void* formatter, int32_t pretty);
  const void* reserved27[10];
  /* The value of a node of another document (or of this one), as a node of this document held for the
   * caller: the data handle of a store. */
  QeJsonNode* (*importNode)(QeModuleContext* context, void* document, const QeJsonNode* node); /* 37 */
  /* Drops a data handle that importNode gave. */
  void (*removeNode)(QeModuleContext* context, void* document, QeJsonNode* node);
  QeJsonNode* (*retainNode)(QeModuleContext* context, void* document, QeJsonNode* node);
  void (*releaseNode)(QeModuleContext* context, void* document, QeJsonNode* node); /* 40 */
} QeJsonDocumentMethods;

/* Parameter block of QE_Json (3000) made by a module: the value object holds the document and a hold of
 * its own on the node. */
typedef struct QeJsonParameters {
  void* document;
  QeJsonNode* node;
} QeJsonParameters;

/* ---- Text reader (3007) and event parser (3012) ----------------------------------------------------- */

/* Reads what a text reader parses: fills up to byteCount bytes, answers how many (0 at the end, -1 on
 * failure). */
typedef int32_t (*QeJsonReadFn)(void* buffer, uint32_t byteCount, void* parameter);

/* The reader keeps its own copy of the bytes. */
typedef struct QeJsonTextReaderParameters {
  const char* bytes;
  int32_t byteCount; /* -1: up to the zero byte */
} QeJsonTextReaderParameters;

/* The reader reads all of its input through the function when it is created. */
typedef struct QeJsonTextReaderStreamParameters {
  QeJsonReadFn read;
  void* parameter;
  uintptr_t reserved;
} QeJsonTextReaderStreamParameters;

typedef struct QeJsonTextReaderMethods {
  QeMethodTableHeader header;
  /* Messages about the text go to the formatter (held), each line led by the source name. */
  int32_t (*setErrorLog)(QeModuleContext* context, void* reader, void* formatter, const char* sourceName);
} QeJsonTextReaderMethods;

/* The events of QE_IJsonEventHandler (3010), in the order of the interface. Each answers non-zero to go
 * on and 0 to stop the parse. Around every member value come memberValueBegin and memberValueEnd; around
 * every array element elementBegin and elementEnd. Value events get a type code and a pointer to the
 * value: integers an int64_t (QE_VALUE_INT64, or a uint64_t with QE_VALUE_UINT64 above the int64 range),
 * reals a double, booleans one byte, strings and member names a _qeString whose bytes end with a zero. */
typedef int32_t (*QeJsonValueEventFn)(QeModuleContext* context, void* handler, int32_t typeCode, const void* value);
typedef int32_t (*QeJsonEventFn)(QeModuleContext* context, void* handler);
typedef struct QeIJsonEventHandler {
  QeJsonValueEventFn booleanValue;  /* 1 */
  QeJsonValueEventFn integerValue;  /* 2 */
  QeJsonValueEventFn realValue;     /* 3 */
  QeJsonValueEventFn stringValue;   /* 4 */
  QeJsonValueEventFn nullValue;     /* 5 */
  QeJsonEventFn objectStart;        /* 6 */
  int32_t (*memberName)(QeModuleContext* context, void* handler, const _qeString* name); /* 7 */
  QeJsonEventFn memberValueBegin;   /* 8 */
  QeJsonEventFn memberValueEnd;     /* 9 */
  QeJsonEventFn objectEnd;          /* 10 */
  QeJsonEventFn arrayStart;         /* 11 */
  QeJsonEventFn elementBegin;       /* 12 */
  QeJsonEventFn elementEnd;         /* 13 */
  QeJsonEventFn arrayEnd;           /* 14 */
} QeIJsonEventHandler;

/* Parameter block of QE_JsonParser: the handler (an object whose type answers interface 3010 with a
 * QeIJsonEventHandler), the text reader, and where messages go (both may be null). All are held. */
typedef struct QeJsonParserParameters {
  void* handler;
  void* reader;
  void* errorLog;
  const char* sourceName;
} QeJsonParserParameters;

typedef struct QeJsonParserMethods {
  QeMethodTableHeader header;
  /* 1 when the whole text was read and every event went on. Bad text is INVALID_ARGUMENT; a stop by the
   * handler keeps the handler's error, or reports CANCELED when it set none. */
  int32_t (*run)(QeModuleContext* context, void* parser);
} QeJsonParserMethods;

/* ---- Table 21: JSON services --------------------------------------------------------------------------- */
typedef struct QeJsonServices {
  /* A new document, held for the caller (release with the hold services). */
  void* (*createDocument)(QeModuleContext* context);
  /* A new value object (3000) over the node, not held (hand out a reference, hold it, or discard it). */
  void* (*wrapNode)(QeModuleContext* context, void* document, QeJsonNode* node);
  /* The document and node of a value object; neither is held for the caller. */
  int32_t (*unwrap)(QeModuleContext* context, void* value, void** document, QeJsonNode** node);
  /* Parses UTF-8 JSON text into a new value object (3000), not held; INVALID_ARGUMENT on bad text. */
  void* (*parseValue)(QeModuleContext* context, const char* text, int32_t byteCount);
  /* Writes a value object as JSON text into a print formatter (pretty 1: indented). */
  int32_t (*writeValue)(QeModuleContext* context, void* value, void* formatter, int32_t pretty);
} QeJsonServices;

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeJsonParameters) == 8, "JSON value block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeJsonParserParameters) == 16, "JSON parser block is 16 bytes on the device");
#endif

#ifdef __cplusplus
}
#endif

#endif
