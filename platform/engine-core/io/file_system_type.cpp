// QE_FileSystem (200) with QE_IFileSystem (210), open files (201, QE_IFileStream 211) and file maps (204,
// QE_IFileMap 217), as clients call them.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/alloc_seam.h"
#include "kernel/entry.h"
#include "io.h"
#include "objects.h"
#include "path.h"

namespace qecore::io {
namespace {

// ---- the file system object

int32_t constructFileSystem(QeModuleContext* context, void* object) {
  auto* self = static_cast<FileSystemObject*>(object);
  self->vfs = new (qecore::seamed) Vfs;
  if (!self->vfs) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot allocate a file system");
    return 0;
  }
  return baseConstruct(context, object);
}

void destroyFileSystem(QeModuleContext* context, void* object) {
  auto* self = static_cast<FileSystemObject*>(object);
  if (self->vfs) self->vfs->unmountAll();
  delete self->vfs;
  self->vfs = nullptr;
  baseDestroy(context, object);
}

// ---- client entries of 210

struct Call {
  Engine* engine = nullptr;
  ObjectRecord* fs = nullptr;
  explicit operator bool() const { return fs != nullptr; }
};

Call enterFs(_qeReference* engineHandle, _qeReference* fs) {
  Call call;
  call.engine = enter(engineHandle);
  if (call.engine) call.fs = resolveAs(*call.engine, fs, QE_FileSystem, "qeFileSystem");
  return call;
}

bool pathArgument(Call& call, _qeReference* charset, const _qeString* text, std::string& path) {
  return textFromClient(*call.engine, charset, text, path);
}

int32_t mount(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path, void* user,
              const QeDriverFunctions* functions, int32_t pathnameType, _qeReference* driverCharset) {
  Call call = enterFs(engineHandle, fs);
  Mount mount;
  if (!call || !pathArgument(call, charset, path, mount.prefix)) return 0;
  if (pathnameType < QE_PATHNAME_ANY || pathnameType > QE_PATHNAME_URL) {
    setError(call.engine, QE_INVALID_ARGUMENT, "unknown pathname type %d", pathnameType);
    return 0;
  }
  mount.charset = "UTF-8";
  if (driverCharset) {
    ObjectRecord* record = resolveAs(*call.engine, driverCharset, QE_Charset, "qeCharset");
    if (!record) return 0;
    mount.charset = charsetName(record->instance());
  }
  mount.user = user;
  mount.functions = functions;
  return vfsOf(call.fs).mount(*call.engine, std::move(mount)) ? 1 : 0;
}

int32_t unmountPath(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path) {
  Call call = enterFs(engineHandle, fs);
  std::string prefix;
  return call && pathArgument(call, charset, path, prefix) && vfsOf(call.fs).unmountPath(*call.engine, prefix) ? 1 : 0;
}

int32_t unmountUser(_qeReference* engineHandle, _qeReference* fs, void* user) {
  Call call = enterFs(engineHandle, fs);
  return call && vfsOf(call.fs).unmountUser(*call.engine, user) ? 1 : 0;
}

_qeReference* open(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path,
                   uint32_t flags) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  if (!call || !pathArgument(call, charset, path, name)) return nullptr;
  auto stream = vfsOf(call.fs).open(*call.engine, name, flags);
  ObjectRecord* object = stream ? newStreamObject(*call.engine, std::move(stream), call.fs) : nullptr;
  return object ? newReference(*call.engine, object, true) : nullptr;
}

_qeReference* map(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path,
                  uint32_t flags);

int32_t exists(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  if (!call || !pathArgument(call, charset, path, name)) return 0;
  const int answer = vfsOf(call.fs).exists(*call.engine, name);
  return answer < 0 ? 0 : answer;  // a failure is told by the pending error
}

int32_t isDirectory(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  if (!call || !pathArgument(call, charset, path, name)) return 0;
  const int answer = vfsOf(call.fs).isDirectory(*call.engine, name);
  return answer < 0 ? 0 : answer;
}

int32_t find(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path,
             const QeFindParameters* parameters, QeFindCallback callback, void* userParam) {
  Call call = enterFs(engineHandle, fs);
  std::string start;
  if (!call || !pathArgument(call, charset, path, start)) return 0;
  if (!parameters) {
    setError(call.engine, QE_INVALID_ARGUMENT, "find needs its parameters");
    return 0;
  }
  return vfsOf(call.fs).find(*call.engine, start, *parameters,
                             [&](const std::string& entry) { return !callback || callback(entry.c_str(), userParam); })
             ? 1
             : 0;
}

template <bool (Vfs::*operation)(Engine&, const std::string&, const std::string&)>
int32_t twoPaths(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* source,
                 const _qeString* destination) {
  Call call = enterFs(engineHandle, fs);
  std::string from, to;
  if (!call || !pathArgument(call, charset, source, from) || !pathArgument(call, charset, destination, to)) return 0;
  return (vfsOf(call.fs).*operation)(*call.engine, from, to) ? 1 : 0;
}

int32_t unlink(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  return call && pathArgument(call, charset, path, name) && vfsOf(call.fs).unlink(*call.engine, name) ? 1 : 0;
}

int32_t mkdir(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path,
              uint32_t flags) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  return call && pathArgument(call, charset, path, name) && vfsOf(call.fs).mkdir(*call.engine, name, flags) ? 1 : 0;
}

int32_t rmdir(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path,
              uint32_t flags) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  return call && pathArgument(call, charset, path, name) && vfsOf(call.fs).rmdir(*call.engine, name, flags) ? 1 : 0;
}

int32_t setTempDir(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  if (!call || !pathArgument(call, charset, path, name)) return 0;
  vfsOf(call.fs).setTempDir(name);
  return 1;
}

int32_t hasTempDir(_qeReference* engineHandle, _qeReference* fs) {
  Call call = enterFs(engineHandle, fs);
  std::string folder;
  return call ? (vfsOf(call.fs).tempDir(folder) ? 1 : 0) : -1;
}

int32_t getTempDir(_qeReference* engineHandle, _qeReference* fs, _qeReference*, _qeString* result) {
  Call call = enterFs(engineHandle, fs);
  if (!call) return 0;
  std::string folder;
  if (!vfsOf(call.fs).tempDir(folder)) {
    setError(call.engine, QE_INVALID_STATE, "no temporary folder is set");
    return 0;
  }
  return textToClient(*call.engine, folder, result) ? 1 : 0;
}

int32_t normalizePath(_qeReference* engineHandle, _qeReference* fs, int32_t pathnameType, _qeReference* charset,
                      const _qeString* path, _qeString* result) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  if (!call || !pathArgument(call, charset, path, name)) return 0;
  std::string normal = normalizeAny(name);
  switch (pathnameType) {
    case QE_PATHNAME_ANY:
    case QE_PATHNAME_UNIX: break;
    case QE_PATHNAME_WINDOWS:
      for (char& c : normal)
        if (c == '/') c = '\\';
      break;
    case QE_PATHNAME_URL:
      if (!isZipPath(normal)) normal = "file://" + normal;
      break;
    default:
      setError(call.engine, QE_INVALID_ARGUMENT, "unknown pathname type %d", pathnameType);
      return 0;
  }
  return textToClient(*call.engine, normal, result) ? 1 : 0;
}

int32_t computeHash(_qeReference* engineHandle, _qeReference* fs, int32_t algorithm, _qeReference* charset,
                    const _qeString* path, unsigned char* buffer, int32_t size) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  if (!call || !pathArgument(call, charset, path, name)) return -1;
  return vfsOf(call.fs).computeHash(*call.engine, algorithm, name, buffer, size);
}

const QeIFileSystem kFileSystemApi = {
    mount,
    unmountPath,
    unmountUser,
    open,
    map,
    exists,
    find,
    twoPaths<&Vfs::copy>,
    twoPaths<&Vfs::rename>,
    unlink,
    isDirectory,
    mkdir,
    rmdir,
    setTempDir,
    hasTempDir,
    getTempDir,
    normalizePath,
    computeHash,
};

const void* fileSystemInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IFileSystem ? QE_INTERFACE_API_TABLE : nullptr;
}

uint32_t fileSystemSize() { return sizeof(FileSystemObject); }
const QeConstructorTable kFileSystemConstructors = {constructFileSystem, nullptr, nullptr, nullptr};
const QeMethodTableHeader kFileSystemMethods = {destroyFileSystem, nullptr};
const QeClassRecord kFileSystemClass = {fileSystemSize, &kFileSystemMethods, &kFileSystemConstructors,
                                        fileSystemInterface, nullptr, nullptr};

// ---- open files

void destroyStream(QeModuleContext* context, void* object) {
  auto* self = static_cast<FileStreamObject*>(object);
  if (self->stream) {
    // Nobody is left to tell; what was not flushed is written as far as it can be.
    const int32_t saved = errorCode(Engine::fromContext(context));
    self->stream->close(*Engine::fromContext(context));
    if (!saved) clearError(Engine::fromContext(context));
  }
  delete self->stream;
  self->stream = nullptr;
  if (self->owner) release(self->owner);
  self->owner = nullptr;
  baseDestroy(context, object);
}

ObjectRecord* enterStream(_qeReference* engineHandle, _qeReference* stream, Engine** engine) {
  *engine = enter(engineHandle);
  return *engine ? resolveAs(**engine, stream, QE_FileStream, "qeFileStream") : nullptr;
}

int32_t streamRead(_qeReference* engineHandle, _qeReference* stream, void* buffer, uint32_t size) {
  Engine* engine;
  ObjectRecord* record = enterStream(engineHandle, stream, &engine);
  if (!record) return -1;
  if (!buffer && size) {
    setError(engine, QE_INVALID_USER_BUFFER, "null buffer of %u bytes", size);
    return -1;
  }
  const int64_t got = streamOf(record).read(*engine, buffer, std::min<uint32_t>(size, INT32_MAX));
  return static_cast<int32_t>(got);
}

int32_t streamWrite(_qeReference* engineHandle, _qeReference* stream, const void* buffer, uint32_t size) {
  Engine* engine;
  ObjectRecord* record = enterStream(engineHandle, stream, &engine);
  if (!record) return -1;
  if (!buffer && size) {
    setError(engine, QE_INVALID_USER_BUFFER, "null buffer of %u bytes", size);
    return -1;
  }
  return static_cast<int32_t>(streamOf(record).write(*engine, buffer, std::min<uint32_t>(size, INT32_MAX)));
}

int32_t streamFlush(_qeReference* engineHandle, _qeReference* stream) {
  Engine* engine;
  ObjectRecord* record = enterStream(engineHandle, stream, &engine);
  return record && streamOf(record).flush(*engine) ? 1 : 0;
}

int64_t streamTell(_qeReference* engineHandle, _qeReference* stream) {
  Engine* engine;
  ObjectRecord* record = enterStream(engineHandle, stream, &engine);
  return record ? streamOf(record).tell(*engine) : -1;
}

int32_t streamSeek(_qeReference* engineHandle, _qeReference* stream, int64_t offset, int32_t origin) {
  Engine* engine;
  ObjectRecord* record = enterStream(engineHandle, stream, &engine);
  return record && streamOf(record).seek(*engine, offset, origin) ? 1 : 0;
}

const QeIFileStream kFileStreamApi = {streamRead, streamWrite, streamFlush, streamTell, streamSeek};

const void* streamInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IFileStream ? QE_INTERFACE_API_TABLE : nullptr;
}

uint32_t streamSize() { return sizeof(FileStreamObject); }
// Made only by the core, over a stream it opened.
const QeConstructorTable kStreamConstructors = {baseConstruct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kStreamMethods = {destroyStream, nullptr};
const QeClassRecord kStreamClass = {streamSize, &kStreamMethods, &kStreamConstructors, streamInterface, nullptr,
                                    nullptr};

// ---- file maps

struct FileMapObject {
  QeObjectHeader header;
  void* address;
  size_t length;
  bool mapped;  // by mmap; otherwise a copy that the object owns
};

void destroyMap(QeModuleContext* context, void* object) {
  auto* self = static_cast<FileMapObject*>(object);
  if (self->mapped && self->address)
    ::munmap(self->address, self->length);
  else
    delete[] static_cast<uint8_t*>(self->address);
  self->address = nullptr;
  baseDestroy(context, object);
}

_qeReference* map(_qeReference* engineHandle, _qeReference* fs, _qeReference* charset, const _qeString* path,
                  uint32_t flags) {
  Call call = enterFs(engineHandle, fs);
  std::string name;
  if (!call || !pathArgument(call, charset, path, name)) return nullptr;
  Engine& engine = *call.engine;
  if (!(flags & (QE_MAP_READ | QE_MAP_WRITE)) || (flags & ~3u)) {
    setError(&engine, QE_INVALID_ARGUMENT, "map flags 0x%x name neither reading nor writing", flags);
    return nullptr;
  }
  Node node;
  if (!vfsOf(call.fs).resolve(engine, name, node)) return nullptr;
  void* address = nullptr;
  size_t length = 0;
  bool mapped = false;
  if (node.kind == Node::Plain) {
    const bool writing = flags & QE_MAP_WRITE;
    const int fd = ::open(node.path.c_str(), (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
      reportSystemError(engine, "cannot map", name, errno);
      if (fd >= 0) ::close(fd);
      return nullptr;
    }
    length = static_cast<size_t>(info.st_size);
    if (length) {
      address = ::mmap(nullptr, length, PROT_READ | (writing ? PROT_WRITE : 0), MAP_SHARED, fd, 0);
      if (address == MAP_FAILED) {
        reportSystemError(engine, "cannot map", name, errno);
        ::close(fd);
        return nullptr;
      }
      mapped = true;
    }
    ::close(fd);
  } else {
    if (flags & QE_MAP_WRITE) {
      setError(&engine, QE_INVALID_OPERATION, "only plain files can be mapped for writing");
      return nullptr;
    }
    Bytes bytes;
    if (!vfsOf(call.fs).readFile(engine, name, bytes)) return nullptr;
    length = bytes.size();
    address = new (qecore::seamed) uint8_t[length ? length : 1];
    if (!address) {
      setError(&engine, QE_OUT_OF_MEMORY, "cannot copy \"%s\"", name.c_str());
      return nullptr;
    }
    if (length) std::memcpy(address, bytes.data(), length);
  }
  if (length > INT32_MAX) {
    setError(&engine, QE_LIMIT_EXCEEDED, "\"%s\" is too large to map", name.c_str());
    if (mapped) ::munmap(address, length);
    return nullptr;
  }
  ObjectRecord* object = createObject(engine, QE_FileMap, Construction::Default, nullptr, 0, nullptr);
  if (!object) {
    if (mapped) ::munmap(address, length);
    else delete[] static_cast<uint8_t*>(address);
    return nullptr;
  }
  auto* self = static_cast<FileMapObject*>(object->instance());
  self->address = address;
  self->length = length;
  self->mapped = mapped;
  return newReference(engine, object, false);
}

ObjectRecord* enterMap(_qeReference* engineHandle, _qeReference* map, Engine** engine) {
  *engine = enter(engineHandle);
  return *engine ? resolveAs(**engine, map, QE_FileMap, "qeFileMap") : nullptr;
}

void* mapAddress(_qeReference* engineHandle, _qeReference* map) {
  Engine* engine;
  ObjectRecord* record = enterMap(engineHandle, map, &engine);
  return record ? static_cast<FileMapObject*>(record->instance())->address : nullptr;
}

int32_t mapLength(_qeReference* engineHandle, _qeReference* map) {
  Engine* engine;
  ObjectRecord* record = enterMap(engineHandle, map, &engine);
  return record ? static_cast<int32_t>(static_cast<FileMapObject*>(record->instance())->length) : -1;
}

const QeIFileMap kFileMapApi = {mapAddress, mapLength};

const void* mapInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IFileMap ? QE_INTERFACE_API_TABLE : nullptr;
}

uint32_t mapSize() { return sizeof(FileMapObject); }
const QeConstructorTable kMapConstructors = {baseConstruct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kMapMethods = {destroyMap, nullptr};
const QeClassRecord kMapClass = {mapSize, &kMapMethods, &kMapConstructors, mapInterface, nullptr, nullptr};

}  // namespace

Vfs& vfsOf(ObjectRecord* fileSystem) { return *static_cast<FileSystemObject*>(fileSystem->instance())->vfs; }
Stream& streamOf(ObjectRecord* stream) { return *static_cast<FileStreamObject*>(stream->instance())->stream; }

ObjectRecord* newStreamObject(Engine& engine, std::unique_ptr<Stream> stream, ObjectRecord* owner) {
  ObjectRecord* object = createObject(engine, QE_FileStream, Construction::Default, nullptr, 0, nullptr);
  if (!object) return nullptr;
  auto* self = static_cast<FileStreamObject*>(object->instance());
  self->stream = stream.release();
  self->owner = owner;
  if (owner) retain(owner);
  retain(object);
  return object;
}

ObjectRecord* recordAs(Engine& engine, const void* instance, int32_t typeId, const char* what) {
  ObjectRecord* record = instance ? ObjectRecord::of(instance) : nullptr;
  if (!record || !isA(record->type, typeId)) {
    setError(&engine, QE_INVALID_OBJECT, "target is not a %s", what);
    return nullptr;
  }
  return record;
}

extern const QeTypeDescriptor kFileSystemDescriptor = {
    QE_KIND_TYPE, 0, QE_FileSystem, QE_UserObjectBase, -1, &kFileSystemClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kFileSystemInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IFileSystem, -1, -1, nullptr, &kFileSystemApi, nullptr, nullptr, QE_TYPE_FORMAT,
    0};
extern const QeTypeDescriptor kFileStreamDescriptor = {
    QE_KIND_TYPE, 0, QE_FileStream, QE_UserObjectBase, -1, &kStreamClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT,
    0};
extern const QeTypeDescriptor kFileStreamInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IFileStream, -1, -1, nullptr, &kFileStreamApi, nullptr, nullptr, QE_TYPE_FORMAT,
    0};
extern const QeTypeDescriptor kFileMapDescriptor = {
    QE_KIND_TYPE, 0, QE_FileMap, QE_UserObjectBase, -1, &kMapClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kFileMapInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IFileMap, -1, -1, nullptr, &kFileMapApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};

}  // namespace qecore::io
