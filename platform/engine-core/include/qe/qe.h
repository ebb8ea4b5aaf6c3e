/* The ink engine core's public function interface.
 *
 * The engine and every engine object are opaque references. Functions report failure by their result
 * (false, null, or -1 for counts, indices and truth values); the code and message of the failure are
 * then read with qeGetError and qeGetErrorMessage, kept per engine and per thread. */
#ifndef QE_QE_H
#define QE_QE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "qe/errors.h"
#include "qe/ids.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
#define QE_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define QE_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

#if defined(__GNUC__)
#define QE_API __attribute__((visibility("default")))
#else
#define QE_API
#endif

/* An engine or an engine object, as clients see it: a checked handle, never a pointer to the object. */
typedef struct _qeReference _qeReference;

/* A text crossing the interface: its bytes and their count, no terminating zero counted. Always passed
 * after a charset reference (null: the engine's default charset). */
typedef struct _qeString {
  const char* bytes;
  int32_t byteCount;
} _qeString;

#define QE_API_VERSION 0x08090000u

/* Creation parameters of an engine. All fields may be zero. */
typedef struct QeModuleDescriptor QeModuleDescriptor;
typedef struct QeEngineParameters {
  /* Folders searched for engine modules, separated by ':'. Null: the folder of libVelinorEngine. */
  const char* moduleSearchPath;
  /* Modules linked into the caller, registered before those found on the search path. */
  const QeModuleDescriptor* const* linkedModules;
  int32_t linkedModuleCount;
  /* QE_ENGINE_NO_MODULE_SEARCH: register the linked modules only. */
  uint32_t flags;
} QeEngineParameters;

#define QE_ENGINE_NO_MODULE_SEARCH 1u

QE_API _qeReference* qeCreateEngine(uint32_t apiVersion, const QeEngineParameters* parameters);
QE_API void qeDestroyEngine(_qeReference* engine);
QE_API const void* qeGetInterface(_qeReference* engine, int32_t interfaceId);

QE_API _qeReference* qeCreateObject(_qeReference* engine, int32_t typeId);
QE_API _qeReference* qeCreateObjectEx(_qeReference* engine, int32_t typeId, const void* parameters, int32_t byteSize);
QE_API _qeReference* qeAcquireObject(_qeReference* engine, _qeReference* object);
QE_API bool qeReleaseObject(_qeReference* engine, _qeReference* object);
QE_API _qeReference* qeCloneObject(_qeReference* engine, _qeReference* object);
QE_API int32_t qeIsSame(_qeReference* engine, _qeReference* first, _qeReference* second);
QE_API int32_t qeGetType(_qeReference* engine, _qeReference* object);

/* Object property ids hold the owning type id in their upper 16 bits and a key in the lower 16. */
QE_API bool qeGetProperty(_qeReference* engine, _qeReference* object, int32_t propertyId, void* buffer, int32_t byteSize);
QE_API bool qeSetProperty(_qeReference* engine, _qeReference* object, int32_t propertyId, const void* buffer,
                          int32_t byteSize);
QE_API bool qeGetTypeProperty(_qeReference* engine, int32_t typeId, int32_t key, void* buffer, int32_t byteSize);
QE_API bool qeSetTypeProperty(_qeReference* engine, int32_t typeId, int32_t key, const void* buffer,
                              int32_t byteSize);

QE_API _qeReference* qeLoadObjectFromFile(_qeReference* engine, _qeReference* charset, const _qeString* path,
                                          const _qeString* mediaType);
QE_API bool qeStoreObjectToFile(_qeReference* engine, _qeReference* object, _qeReference* charset,
                                const _qeString* path, const _qeString* mediaType);

/* With a null engine these report the calling thread's last failure of qeCreateEngine. */
QE_API int32_t qeGetError(_qeReference* engine);
QE_API const char* qeGetErrorMessage(_qeReference* engine);
/* Called from a callback: makes the engine call that invoked it fail with the code. */
QE_API void qeSetError(_qeReference* engine, int32_t code);

/* Type properties of the engine core. */
enum {
  QE_ENGINE_PROPERTY_DEFAULT_CHARSET = 5,   /* type QE_Engine: a charset reference */
  QE_USER_OBJECT_PROPERTY_LIMIT = 0,        /* type QE_UserObjectBase: uint32_t, 0 for no limit */
  QE_USER_OBJECT_PROPERTY_COUNT = 1,        /* type QE_UserObjectBase: uint32_t, read only */
};

/* Object properties of every counted object (type QE_UserObjectBase). */
enum {
  QE_PROPERTY_USER_REFERENCE_COUNT = 0x00040000,
  QE_PROPERTY_ATTACH_REFERENCE_COUNT = 0x00040001,
  QE_PROPERTY_MEMORY_USAGE = 0x00040002,
};

/* Parameter block of QE_UserObject. */
typedef void (*QeUserObjectDestroyFn)(_qeReference* engine, _qeReference* userObject);
typedef struct QeUserObjectParameters {
  void* userParam;
  QeUserObjectDestroyFn destroy;
} QeUserObjectParameters;

/* QE_IUserObjectPriv (169). */
typedef struct QeIUserObjectPriv {
  void* (*getUserParam)(_qeReference* engine, _qeReference* userObject);
  int32_t (*setUserParam)(_qeReference* engine, _qeReference* userObject, void* userParam);
  int32_t (*registerInterface)(_qeReference* engine, _qeReference* userObject, int32_t interfaceId,
                               const void* table);
  _qeReference* (*getHost)(_qeReference* engine, _qeReference* userObject);
} QeIUserObjectPriv;

/* QE_IUserObjectHost (170). */
typedef struct QeIUserObjectHost {
  int32_t (*bind)(_qeReference* engine, _qeReference* host, _qeReference* userObject);
  _qeReference* (*getBoundObject)(_qeReference* engine, _qeReference* host);
} QeIUserObjectHost;

/* QE_IIterator (150). */
typedef struct QeIIterator {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
} QeIIterator;

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeUserObjectParameters) == 8, "user object block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(_qeString) == 8, "a string record is 8 bytes on the device");
#endif

#ifdef __cplusplus
}
#endif

#endif
