/* The engine-module protocol: the records through which a module registers its types and interfaces
 * with the engine core, and the services of the core that a module reaches through its engine context.
 *
 * Modules are procedural: every function takes the module context first, reports failures with
 * reportError and answers 0 (or null, or -1 for counts) on failure. No exception crosses these entries. */
#ifndef QE_MODULE_H
#define QE_MODULE_H

#include <stdarg.h>
#include <stddef.h>

#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QeModuleContext QeModuleContext;
typedef struct QeTypeDescriptor QeTypeDescriptor;
typedef struct QeEngineCoreTable QeEngineCoreTable;

#define QE_MODULE_MAGIC 0xB3C762DEu
#define QE_MODULE_VERSION 0x08090000u
#define QE_TYPE_FORMAT 0x01000000u

/* Pins a table member to the slot number that callers use (words of a function table, or words after
 * the header of a method table). */
#define QE_ASSERT_SLOT(table, member, slot) \
  QE_STATIC_ASSERT(offsetof(table, member) == (slot) * sizeof(void*), #table "." #member " is slot " #slot)
#define QE_ASSERT_METHOD_SLOT(table, member, slot)                                                      \
  QE_STATIC_ASSERT(offsetof(table, member) == sizeof(QeMethodTableHeader) + (slot) * sizeof(void*), \
                   #table "." #member " is method slot " #slot)

/* ---- Module descriptor ------------------------------------------------------------------------ */

typedef int32_t (*QeDescriptorCallback)(QeModuleContext* context, const QeTypeDescriptor* descriptor, void* user);
typedef int32_t (*QeEnumerateDescriptorsFn)(QeModuleContext* context, QeDescriptorCallback callback, void* user);
/* Answers the descriptor to register (the one given or a replacement) or null to leave it out. */
typedef const QeTypeDescriptor* (*QeRegistrationFilter)(QeModuleContext* context, const QeTypeDescriptor* descriptor,
                                                        int32_t published, void* user);
typedef int32_t (*QeRegisterModuleFn)(const QeEngineCoreTable* core, _qeReference* engine,
                                      QeRegistrationFilter filter, void* user);

typedef struct QeModuleDependency {
  const char* name;
  uint32_t version; /* 0: any version */
  const struct QeModuleDependency* next;
} QeModuleDependency;

/* The one data symbol a module exports (VelinorInk, VelinorDocument, ...). */
struct QeModuleDescriptor {
  uint32_t magic;
  const char* name;
  uint32_t version;
  uint32_t version2;
  QeEnumerateDescriptorsFn enumerateDescriptors;
  const QeModuleDependency* dependencies;
  QeRegisterModuleFn registerModule;
  uintptr_t reserved[2];
};

/* Names of the descriptors that the core looks for in a module library. */
#define QE_MODULE_SYMBOL_NAMES \
  { "VelinorInk", "VelinorDocument", "VelinorMath", "VelinorGesture", "VelinorPrediction", "Velinor2D" }

/* ---- Types ------------------------------------------------------------------------------------ */

enum QeTypeKind {
  QE_KIND_PUBLIC_INTERFACE = 0,
  QE_KIND_INTERNAL_INTERFACE = 1,
  QE_KIND_ABSTRACT_TYPE = 2,
  QE_KIND_TYPE = 3,
};

/* Every instance begins with this header; the type's own fields follow its parent's. The engine word
 * belongs to the core. */
typedef struct QeObjectHeader {
  const void* methods;
  uintptr_t engineWord;
} QeObjectHeader;

typedef struct QePropertyDescriptor QePropertyDescriptor;

typedef uint32_t (*QeInstanceSizeFn)(void);
/* Answers a table of the type's own, QE_INTERFACE_API_TABLE when the interface's registered table
 * serves objects of the type, or null when the type does not implement the interface. */
typedef const void* (*QeGetInterfaceFn)(QeModuleContext* context, int32_t interfaceId);
typedef int32_t (*QeGetPropertyFn)(QeModuleContext* context, void* object, int32_t key,
                                   const QePropertyDescriptor** descriptor, void** holder);
typedef int32_t (*QeReportedTypeFn)(QeModuleContext* context, void* object);

#define QE_INTERFACE_API_TABLE ((const void*)(uintptr_t)1)
/* Refuses an interface that a parent type serves: the object does not implement it. */
#define QE_INTERFACE_REFUSED ((const void*)(uintptr_t)2)

/* Interface 97: whether an object stands for another (a handle and the object it wraps, two handles on one
 * object). Types answer it with their own table from getInterface. */
enum { QE_IEquality = 97 };
typedef struct QeEqualityImpl {
  int32_t (*equals)(QeModuleContext* context, const void* self, const void* other);
} QeEqualityImpl;

typedef int32_t (*QeConstructFn)(QeModuleContext* context, void* object);
typedef int32_t (*QeCopyConstructFn)(QeModuleContext* context, void* object, const void* source);
typedef int32_t (*QeConstructWithParamsFn)(QeModuleContext* context, void* object, const void* parameters,
                                           int32_t byteSize);
typedef int32_t (*QeConstructWithArgumentFn)(QeModuleContext* context, void* object, void* argument);
typedef void (*QeDestroyFn)(QeModuleContext* context, void* object);

typedef struct QeConstructorTable {
  QeConstructFn construct;
  QeCopyConstructFn copyConstruct;
  QeConstructWithParamsFn constructWithParams;
  QeConstructWithArgumentFn constructWithArgument;
} QeConstructorTable;

/* The first two words of every method table: destroy (which runs the parent's destroy last) and the
 * type's descriptor. A type's own methods follow. */
typedef struct QeMethodTableHeader {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
} QeMethodTableHeader;

typedef struct QeClassRecord {
  QeInstanceSizeFn instanceSize;
  const void* methodTable; /* starts with a QeMethodTableHeader */
  const QeConstructorTable* constructors;
  QeGetInterfaceFn getInterface;
  QeGetPropertyFn getProperty;
  QeReportedTypeFn reportedType;
} QeClassRecord;

typedef int32_t (*QePropertyGetFn)(QeModuleContext* context, void* holder, void* buffer);
typedef int32_t (*QePropertySetFn)(QeModuleContext* context, void* holder, const void* buffer);

struct QePropertyDescriptor {
  int32_t key; /* (type id << 16) | property number */
  int32_t byteSize;
  QePropertyGetFn get;
  QePropertySetFn set; /* null: read only */
  uint32_t one;
};

struct QeTypeDescriptor {
  int32_t kind;
  uint32_t typeFlags;
  int32_t id;
  int32_t parentId;        /* -1 for interfaces */
  int32_t secondaryTypeId; /* -1 when none */
  const QeClassRecord* classRecord;
  const void* apiTable;     /* interface function table, or a type's static functions */
  const void* invokerTable; /* interfaces that clients implement */
  const void* auxTable;
  uint32_t format; /* QE_TYPE_FORMAT */
  uint32_t reserved;
};

/* ---- Services of the core, reached through the module context ---------------------------------- */

/* Table 0: memory and errors. */
typedef struct QeMemoryServices {
  void* (*allocateArray)(QeModuleContext* context, uint32_t elementSize, uint32_t count);
  void (*freeMemory)(QeModuleContext* context, void* block);
  /* Keeps the old block valid on failure. */
  void* (*reallocateArray)(QeModuleContext* context, void* block, uint32_t elementSize, uint32_t count);
  /* Zeroed memory that lives as long as the engine. */
  void* (*allocateContextBlock)(QeModuleContext* context, uint32_t elementSize, uint32_t count);
  void* (*allocate)(QeModuleContext* context, uint32_t byteSize, int32_t zeroFill);
  int32_t (*checkReadableBuffer)(QeModuleContext* context, const void* buffer, uint32_t byteSize);
  int32_t (*checkWritableBuffer)(QeModuleContext* context, void* buffer, uint32_t byteSize);
  const void* reserved7[5];
  /* A null format reports the code alone; code 0 clears the error. */
  void (*reportError)(QeModuleContext* context, int32_t code, const char* format, ...);
  int32_t (*getErrorCode)(QeModuleContext* context);
  void (*reportErrorV)(QeModuleContext* context, int32_t code, const char* format, va_list arguments);
  /* Answers the current error and clears it, for saving around a call. */
  int32_t (*exchangeError)(QeModuleContext* context, int32_t code);
} QeMemoryServices;

/* Table 1: types and object creation. */
typedef struct QeTypeServices {
  int32_t (*registerType)(QeModuleContext* context, const QeTypeDescriptor* descriptor);
  const void* reserved1;
  const QeTypeDescriptor* (*lookupType)(QeModuleContext* context, int32_t typeId);
  const void* reserved3;
  const QeConstructorTable* (*getConstructorTable)(QeModuleContext* context, int32_t typeId);
  const void* (*getMethodTable)(QeModuleContext* context, int32_t typeId);
  const void* (*getFunctionTable)(QeModuleContext* context, int32_t typeId);
  const void* reserved7[10];
  /* New objects are unheld: the caller holds them, hands out a reference, or discards them. */
  void* (*createObject)(QeModuleContext* context, int32_t typeId);
  /* Frees an object that nobody holds, running its destroy chain. */
  void (*discardObject)(QeModuleContext* context, void* object);
  const void* reserved19;
  void* (*createObjectWithParams)(QeModuleContext* context, int32_t typeId, const void* parameters, int32_t byteSize);
  void* (*createObjectWithArgument)(QeModuleContext* context, int32_t typeId, void* argument);
} QeTypeServices;

/* Table 2: object queries. */
typedef struct QeObjectServices {
  int32_t (*isInstanceOf)(QeModuleContext* context, const void* object, int32_t typeId);
  int32_t (*getType)(QeModuleContext* context, const void* object);
  const void* reserved2;
  void* (*cloneObject)(QeModuleContext* context, const void* object);
  const void* reserved4[2];
  /* A table of the type's own, the interface's registered table, or null (reported NO_SUCH_INTERFACE). */
  const void* (*queryInterface)(QeModuleContext* context, const void* object, int32_t interfaceId);
  int32_t (*getProperty)(QeModuleContext* context, void* object, int32_t key, const QePropertyDescriptor** descriptor,
                         void** holder);
} QeObjectServices;

/* Table 3: internal holds, counted apart from client references. */
typedef struct QeHoldServices {
  const void* reserved0[4];
  void* (*retainObject)(QeModuleContext* context, void* object);
  void* (*holdNewObject)(QeModuleContext* context, void* object);
  const void* reserved6;
  void (*releaseObject)(QeModuleContext* context, void* object);
  /* holds << 16 | client references */
  uint32_t (*getHoldCount)(QeModuleContext* context, const void* object);
} QeHoldServices;

/* Table 4: client references. */
typedef struct QeReferenceServices {
  /* A new client reference to the object (flags: QE_REFERENCE_ADOPT takes over one internal hold). */
  _qeReference* (*newReference)(QeModuleContext* context, void* object, uint32_t flags);
  const void* reserved1;
  int32_t (*releaseReference)(QeModuleContext* context, _qeReference* reference, uint32_t flags);
  /* The object of a live reference; a stale or forged one is reported NO_SUCH_REFERENCE. */
  void* (*resolveReference)(QeModuleContext* context, _qeReference* reference);
} QeReferenceServices;

#define QE_REFERENCE_ADOPT 4u

/* A re-entrant lock that works across threads. */
typedef struct QeLock {
  void* impl;
} QeLock;

/* Table 9: locks (no context). */
typedef struct QeLockServices {
  const void* reserved0[12];
  int32_t (*initLock)(QeLock* lock);
  void (*destroyLock)(QeLock* lock);
  void (*acquireLock)(QeLock* lock);
  void (*releaseLock)(QeLock* lock);
} QeLockServices;

/* Table 10: clock. */
typedef struct QeClockServices {
  int64_t (*currentTime)(QeModuleContext* context); /* microseconds */
} QeClockServices;

/* Table 12: engine properties. */
typedef struct QeEngineServices {
  /* QE_ENGINE_PROPERTY_DEFAULT_CHARSET answers the default charset object (not held for the caller). */
  void* (*getEngineProperty)(QeModuleContext* context, int32_t key);
  /* A private engine context: an engine of its own holding only the core's types, in which a module registers
   * and uses types it keeps out of the engine it serves. Null on failure, reported on `context`. */
  QeModuleContext* (*createPrivateContext)(QeModuleContext* context);
  /* Destroys a private context; the module releases the objects it holds there first. */
  void (*destroyPrivateContext)(QeModuleContext* privateContext);
} QeEngineServices;

/* Tables of the later parts of the core, each declared in the header of its part. */
struct QeStringServices;  /* qe/text.h */
struct QeTextServices;    /* qe/text.h */
struct QeHashServices;    /* qe/text.h */
struct QeOutputServices;  /* qe/text.h */
struct QeCharsetServices; /* qe/text.h */
struct QeJsonServices;    /* qe/json.h */
struct QeHistoryServices; /* qe/history.h */
struct QeDomServices;     /* qe/dom.h */
struct QeFileServices;    /* qe/fs.h */
struct QeMediaServices;   /* qe/fs.h */
struct QeThreadServices;  /* qe/threads.h */
struct QeStoredObjectServices; /* below */

/* The service directory: table T of the directory holds service T.s at its slot s. Tables that a later
 * part of the core fills are null until then. */
typedef struct QeServiceDirectory {
  const QeMemoryServices* memory;        /* 0 */
  const QeTypeServices* types;           /* 1 */
  const QeObjectServices* objects;       /* 2 */
  const QeHoldServices* holds;           /* 3 */
  const QeReferenceServices* references; /* 4 */
  const void* reserved5[4];
  const QeLockServices* locks;   /* 9 */
  const QeClockServices* clock;  /* 10 */
  const struct QeThreadServices* threads; /* 11 */
  const QeEngineServices* engine; /* 12 */
  const void* reserved13;
  const struct QeStringServices* strings; /* 14 */
  const void* reserved15;
  const struct QeTextServices* text; /* 16 */
  const void* reserved17;
  const struct QeHashServices* hashing;     /* 18 */
  const struct QeOutputServices* output;    /* 19 */
  const struct QeCharsetServices* charsets; /* 20 */
  const struct QeJsonServices* json;        /* 21 */
  const struct QeHistoryServices* history;  /* 22 */
  const struct QeDomServices* dom;          /* 23 */
  const struct QeFileServices* files;       /* 24 */
  const struct QeMediaServices* media;      /* 25 */
  const struct QeStoredObjectServices* stored; /* 26 */
} QeServiceDirectory;

/* Client directory: user objects that stand for a client's implementation of an interface. */
typedef struct QeClientBinding {
  void* userParam;
  _qeReference* userObject; /* the client's reference, passed back to its functions */
} QeClientBinding;

typedef struct QeClientServices {
  const void* reserved0;
  /* For a user object: its user parameter and the reference to pass to its registered functions. */
  int32_t (*getClientBinding)(QeModuleContext* context, void* userObject, QeClientBinding* binding);
  /* The objects to which user objects are bound (interface 170): bind one, answer the bound one. */
  int32_t (*bindUserObject)(QeModuleContext* context, void* host, void* userObject);
  void* (*getBoundUserObject)(QeModuleContext* context, void* host);
  /* The table that a user object registered for an interface, or null. */
  const void* (*getClientInterface)(QeModuleContext* context, void* userObject, int32_t interfaceId);
} QeClientServices;

/* A type's own implementation of QE_IUserObjectHost (170), answered by its getInterface. A type that
 * answers QE_INTERFACE_API_TABLE instead gets the core's binding storage. */
typedef struct QeUserObjectHostImpl {
  int32_t (*bind)(QeModuleContext* context, void* host, void* userObject);
  void* (*getBoundObject)(QeModuleContext* context, void* host);
} QeUserObjectHostImpl;

/* A type's implementation of QE_IIterator (150), answered by its getInterface. */
typedef struct QeIteratorImpl {
  int32_t (*isAtEnd)(QeModuleContext* context, void* iterator);
  int32_t (*next)(QeModuleContext* context, void* iterator);
  int32_t (*equals)(QeModuleContext* context, void* iterator, void* other);
} QeIteratorImpl;

/* A type's implementation of QE_IPrintable (224): writes the object's text into a print formatter. */
typedef struct QePrintableImpl {
  int32_t (*print)(QeModuleContext* context, void* object, void* formatter);
} QePrintableImpl;

/* ---- Stored objects (interface 17) ----------------------------------------------------------- */

/* An object stream of the core, handed to the load and store entries of interface 17. Like every object
 * it starts with its method table; the stream reads or writes depending on how the core opened it. All
 * multi-byte elements travel little-endian. Positions for padding count from the start of the object's
 * own body. */
typedef struct QeObjectStreamMethods {
  QeMethodTableHeader header; /* no destroy: the core owns the stream */
  const void* reserved[2];
  /* Reads or writes count elements of elementSize bytes (1, 2, 4 or 8 are byte-swapped as needed);
   * 1 on success, 0 with a report. */
  int32_t (*transfer)(QeModuleContext* context, void* stream, void* elements, uint32_t elementSize, uint32_t count);
  /* Bytes from the current position to the next multiple of 4 (0 to 3). */
  uint32_t (*paddingBytes)(QeModuleContext* context, void* stream);
  /* Skips (reading: they must be zero) or writes (zeros) that many bytes; 1 on success. */
  int32_t (*transferPadding)(QeModuleContext* context, void* stream);
  /* 1 for a stream being read, 0 for one being written. */
  int32_t (*isReading)(QeModuleContext* context, void* stream);
  /* Bytes of the object's body still to be read (0 for a stream being written). */
  uint64_t (*remaining)(QeModuleContext* context, void* stream);
  /* An embedded object (its type, storage version and body) or, for null, the none marker. */
  int32_t (*storeObject)(QeModuleContext* context, void* stream, void* object);
  /* The embedded object, held for the caller, or null for the none marker; *ok tells that from failure. */
  void* (*loadObject)(QeModuleContext* context, void* stream, int32_t* ok);
} QeObjectStreamMethods;

/* Interface 17: what a type answers to be stored and loaded. load gets an object holding its defaults
 * and the storage version it was written with (never above the type's own). */
typedef struct QeStoredObjectImpl {
  int32_t (*load)(QeModuleContext* context, void* object, void* stream, int32_t storedVersion);
  int32_t (*storageVersion)(QeModuleContext* context);
  int32_t (*store)(QeModuleContext* context, void* object, void* stream);
} QeStoredObjectImpl;

static inline const QeObjectStreamMethods* qeObjectStreamMethods(void* stream) {
  return (const QeObjectStreamMethods*)((const QeObjectHeader*)stream)->methods;
}
/* Writing and reading with the direction checked: a write on a stream being read fails, and so on. */
static inline int32_t qeStreamWrite(QeModuleContext* context, void* stream, const void* elements, uint32_t elementSize,
                                    uint32_t count) {
  const QeObjectStreamMethods* m = qeObjectStreamMethods(stream);
  return m->isReading(context, stream) ? 0 : m->transfer(context, stream, (void*)elements, elementSize, count);
}
static inline int32_t qeStreamRead(QeModuleContext* context, void* stream, void* elements, uint32_t elementSize,
                                   uint32_t count) {
  const QeObjectStreamMethods* m = qeObjectStreamMethods(stream);
  return m->isReading(context, stream) ? m->transfer(context, stream, elements, elementSize, count) : 0;
}

/* Table 26: stored objects in memory. The bytes are the container that qeStoreObjectToFile writes. */
typedef struct QeStoredObjectServices {
  /* The object's stored form in a block of the core's memory (freeMemory); null with a report. */
  unsigned char* (*storeToMemory)(QeModuleContext* context, void* object, uint32_t* byteCount);
  /* A new object read from a stored form, held for the caller; null with a report. */
  void* (*loadFromMemory)(QeModuleContext* context, const void* bytes, uint32_t byteCount);
} QeStoredObjectServices;

/* The engine context as a module sees it. Words carry a flag in bit 0 that readers clear
 * (qeContextWord). */
struct QeModuleContext {
  _qeReference* engine;       /* 0 */
  uintptr_t services;         /* 1: const QeServiceDirectory* */
  uintptr_t reserved2[2];
  uintptr_t inkModuleTable;   /* 4: the ink module's published tables */
  uintptr_t clients;          /* 5: const QeClientServices* */
  uintptr_t reserved6[2];
  uintptr_t documentHooks;    /* 8: the document module's published tables */
  uintptr_t reserved9[7];
};

static inline const void* qeContextWord(uintptr_t word) { return (const void*)(word & ~(uintptr_t)1); }

static inline const QeServiceDirectory* qeServices(const QeModuleContext* context) {
  return (const QeServiceDirectory*)qeContextWord(context->services);
}

static inline const QeClientServices* qeClientServices(const QeModuleContext* context) {
  return (const QeClientServices*)qeContextWord(context->clients);
}

/* What registration receives: word 7 gives the module context of an engine. */
typedef QeModuleContext* (*QeGetContextFn)(_qeReference* engine, int32_t reserved);
struct QeEngineCoreTable {
  uint32_t apiVersion;
  const void* reserved1[6];
  QeGetContextFn getContext;
};

/* The module host's entry: checks the descriptor's magic, version and dependencies, then registers the
 * module with the engine through its register function. Answers that function's result, 0 when a check
 * fails (reported). Modules found on the search path are registered by qeCreateEngine itself. */
QE_API int32_t qeRegisterModule(_qeReference* engine, const QeModuleDescriptor* module, QeRegistrationFilter filter,
                                void* user);

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeModuleDescriptor) == 36, "module descriptor is 36 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeModuleDependency) == 12, "dependency record is 3 words on the device");
QE_STATIC_ASSERT(sizeof(QeTypeDescriptor) == 44, "type descriptor is 11 words on the device");
QE_STATIC_ASSERT(sizeof(QeClassRecord) == 24, "class record is 6 words on the device");
QE_STATIC_ASSERT(sizeof(QePropertyDescriptor) == 20, "property descriptor is 5 words on the device");
QE_STATIC_ASSERT(sizeof(QeObjectHeader) == 8, "object header is 2 words on the device");
#endif
QE_ASSERT_METHOD_SLOT(QeObjectStreamMethods, transfer, 2);

#ifdef __cplusplus
}
#endif

#endif
