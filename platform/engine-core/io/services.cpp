// The file and media services that modules reach through the service directory (slots 24 and 25).
// Every entry takes the module context first; a null context or target answers 0 without a report.
#include <cstdlib>
#include <cstring>

#include "kernel/alloc_seam.h"
#include "kernel/entry.h"
#include "io.h"
#include "objects.h"
#include "path.h"

namespace qecore::io {

namespace holder {
int32_t read(QeModuleContext*, void*, void*, uint32_t, uint32_t);
int32_t write(QeModuleContext*, void*, const void*, uint32_t, uint32_t);
int32_t pad(QeModuleContext*, void*, uint32_t);
int32_t skip(QeModuleContext*, void*, uint32_t);
int32_t chunkNext(QeModuleContext*, void*, uint32_t*, uint32_t*);
int32_t chunkSkipRest(QeModuleContext*, void*);
int32_t chunkBegin(QeModuleContext*, void*, uint32_t, uint32_t, uint32_t);
int32_t chunkEnd(QeModuleContext*, void*);
}  // namespace holder

namespace {

// A file system, or an archive opened for writing, whose names are relative to its root.
struct Target {
  Engine* engine = nullptr;
  ObjectRecord* record = nullptr;
  Vfs* vfs = nullptr;
  ArchiveWriter* archive = nullptr;
  explicit operator bool() const { return record != nullptr; }
};

Target targetOf(QeModuleContext* context, void* object, const char* path = "") {
  Target target;
  if (!context || !object) return target;
  target.engine = Engine::fromContext(context);
  ObjectRecord* record = ObjectRecord::of(object);
  if (record && isA(record->type, QE_FileSystem)) {
    target.vfs = &vfsOf(record);
  } else if (record && isA(record->type, QE_ZipArchive) && static_cast<ArchiveObject*>(object)->writer) {
    target.archive = static_cast<ArchiveObject*>(object)->writer;
    target.vfs = &vfsOf(static_cast<ArchiveObject*>(object)->fileSystem);
  } else {
    setError(target.engine, QE_INVALID_OBJECT, "target is neither a qeFileSystem nor an archive open for writing");
    return target;
  }
  if (!path) {
    setError(target.engine, QE_INVALID_ARGUMENT, "null path");
    return target;
  }
  if (target.archive && *path && !isSafeRelativeName(path)) {
    setError(target.engine, QE_INVALID_ARGUMENT, "\"%s\" is no name inside an archive", path);
    return target;
  }
  target.record = record;
  return target;
}

char* copyText(Engine& engine, const std::string& text) {
  char* copy = static_cast<char*>(qecore::seamMalloc(text.size() + 1));
  if (!copy) {
    setError(&engine, QE_OUT_OF_MEMORY, "cannot copy a text of %zu bytes", text.size());
    return nullptr;
  }
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void* heldInstance(ObjectRecord* record) { return record ? record->instance() : nullptr; }

void* getDefaultFileSystem(QeModuleContext* context) {
  if (!context) return nullptr;
  ObjectRecord* manager = defaultMediaManager(*Engine::fromContext(context));
  return manager ? static_cast<MediaManagerObject*>(manager->instance())->fileSystem->instance() : nullptr;
}

int32_t mkdir(QeModuleContext* context, void* fs, const char* path, uint32_t flags) {
  Target t = targetOf(context, fs, path);
  if (!t) return 0;
  return t.archive || t.vfs->mkdir(*t.engine, path, flags) ? 1 : 0;
}

char* getTempDir(QeModuleContext* context, void* fs) {
  Target t = targetOf(context, fs);
  std::string folder;
  if (!t || t.archive || !t.vfs->tempDir(folder)) return nullptr;
  return copyText(*t.engine, folder);
}

void* open(QeModuleContext* context, void* fs, const char* path, uint32_t flags) {
  Target t = targetOf(context, fs, path);
  if (!t) return nullptr;
  if (!t.archive) {
    auto stream = t.vfs->open(*t.engine, path, flags);
    return stream ? heldInstance(newStreamObject(*t.engine, std::move(stream), t.record)) : nullptr;
  }
  const bool writing = flags & QE_OPEN_WRITE;
  const bool keep = (flags & QE_OPEN_READ) && !(flags & QE_OPEN_TRUNCATE);
  Bytes bytes;
  if ((!writing || keep) && t.archive->exists(path) && !t.archive->read(*t.engine, path, bytes)) return nullptr;
  if (!writing && !t.archive->exists(path)) {
    setError(t.engine, QE_NO_SUCH_FILE, "no file \"%s\" in the archive", path);
    return nullptr;
  }
  SaveFn save;
  if (writing)
    save = [writer = t.archive, name = std::string(path)](Engine&, const Bytes& content) {
      writer->put(name, content);
      return true;
    };
  return heldInstance(newStreamObject(*t.engine, memoryStream(std::move(bytes), writing, save, writing && !keep),
                                      t.record));
}

int32_t exists(QeModuleContext* context, void* fs, const char* path) {
  Target t = targetOf(context, fs, path);
  if (!t) return -1;
  return t.archive ? (t.archive->exists(path) ? 1 : 0) : t.vfs->exists(*t.engine, path);
}

int32_t isDirectory(QeModuleContext* context, void* fs, const char* path) {
  Target t = targetOf(context, fs, path);
  if (!t) return -1;
  return t.archive ? (t.archive->isDirectory(path) ? 1 : 0) : t.vfs->isDirectory(*t.engine, path);
}

int32_t stat(QeModuleContext* context, void* fs, const char* path, QeFileStatus* status) {
  Target t = targetOf(context, fs, path);
  if (!t || !status) return 0;
  if (!t.archive) return t.vfs->stat(*t.engine, path, *status) ? 1 : 0;
  Bytes bytes;
  const bool folder = t.archive->isDirectory(path);
  if (!folder && !t.archive->read(*t.engine, path, bytes)) return 0;
  *status = {folder ? 040755 : 0100644, 0177777, static_cast<int64_t>(bytes.size())};
  return 1;
}

int64_t size(QeModuleContext* context, void* fs, const char* path) {
  QeFileStatus status;
  return stat(context, fs, path, &status) ? status.fileSize : -1;
}

int32_t copy(QeModuleContext* context, void* fs, const char* source, const char* destination) {
  Target t = targetOf(context, fs, destination);
  if (!t || !source) return 0;
  if (!t.archive) return t.vfs->copy(*t.engine, source, destination) ? 1 : 0;
  // Into an archive: the source is a path of the archive's file system.
  Bytes bytes;
  if (!t.vfs->readFile(*t.engine, source, bytes)) return 0;
  t.archive->put(destination, std::move(bytes));
  return 1;
}

int32_t unlink(QeModuleContext* context, void* fs, const char* path) {
  Target t = targetOf(context, fs, path);
  if (!t) return 0;
  if (!t.archive) return t.vfs->unlink(*t.engine, path) ? 1 : 0;
  if (t.archive->isDirectory(path) && t.archive->exists(path) && *path) {
    setError(t.engine, QE_IO_FAILURE, "\"%s\" is a folder", path);
    return 0;
  }
  t.archive->remove(path);
  return 1;
}

int32_t rename(QeModuleContext* context, void* fs, const char* source, const char* destination) {
  Target t = targetOf(context, fs, destination);
  if (!t || !source) return 0;
  if (!t.archive) return t.vfs->rename(*t.engine, source, destination) ? 1 : 0;
  Bytes bytes;
  if (!isSafeRelativeName(source) || !t.archive->read(*t.engine, source, bytes)) {
    if (!errorCode(t.engine)) setError(t.engine, QE_INVALID_ARGUMENT, "\"%s\" is no name inside an archive", source);
    return 0;
  }
  t.archive->remove(source);
  t.archive->put(destination, std::move(bytes));
  return 1;
}

int32_t rmdir(QeModuleContext* context, void* fs, const char* path, uint32_t flags) {
  Target t = targetOf(context, fs, path);
  if (!t) return 0;
  if (!t.archive) return t.vfs->rmdir(*t.engine, path, flags) ? 1 : 0;
  t.archive->remove(path);
  return 1;
}

int32_t find(QeModuleContext* context, void* fs, const char* path, const QeFindParameters* parameters,
             QeFindCallback callback, void* userParam) {
  Target t = targetOf(context, fs, path);
  if (!t || !parameters) return 0;
  auto found = [&](const std::string& entry) { return !callback || callback(entry.c_str(), userParam); };
  if (!t.archive) return t.vfs->find(*t.engine, path, *parameters, found) ? 1 : 0;
  // An archive being written: its files, as names relative to its root.
  if (!(parameters->typeFlags & QE_FIND_REG)) return 1;
  const std::string folder = path;
  for (const std::string& name : t.archive->files()) {
    if (!folder.empty() && name.compare(0, folder.size() + 1, folder + "/") != 0) continue;
    if (!found(name)) break;
  }
  return 1;
}

int32_t computeHash(QeModuleContext* context, void* fs, int32_t algorithm, const char* path, unsigned char* buffer,
                    int32_t bufferSize) {
  Target t = targetOf(context, fs, path);
  if (!t) return -1;
  if (t.archive) {
    setError(t.engine, QE_INVALID_OPERATION, "an archive being written has no digests");
    return -1;
  }
  return t.vfs->computeHash(*t.engine, algorithm, path, buffer, bufferSize);
}

char* normalizePath(QeModuleContext* context, const char* path) {
  if (!context || !path) return nullptr;
  return copyText(*Engine::fromContext(context), normalizeAny(path));
}

int32_t isValidPath(QeModuleContext* context, const char* name) {
  return context && name && isSafeRelativeName(name) ? 1 : 0;
}

char* appendPath(QeModuleContext* context, const char* base, const char* component) {
  if (!context || !base || !component) return nullptr;
  return copyText(*Engine::fromContext(context), joinPath(base, component));
}

Stream* streamAt(QeModuleContext* context, void* object) {
  if (!context) return nullptr;
  ObjectRecord* record = recordAs(*Engine::fromContext(context), object, QE_FileStream, "qeFileStream");
  return record ? &streamOf(record) : nullptr;
}

int32_t read(QeModuleContext* context, void* stream, void* buffer, uint32_t bytes) {
  Stream* s = streamAt(context, stream);
  if (!s) return -1;
  if (!buffer && bytes) {
    setError(Engine::fromContext(context), QE_INVALID_USER_BUFFER, "null buffer of %u bytes", bytes);
    return -1;
  }
  return static_cast<int32_t>(s->read(*Engine::fromContext(context), buffer, std::min<uint32_t>(bytes, INT32_MAX)));
}

int32_t write(QeModuleContext* context, void* stream, const void* buffer, uint32_t bytes) {
  Stream* s = streamAt(context, stream);
  if (!s) return -1;
  if (!buffer && bytes) {
    setError(Engine::fromContext(context), QE_INVALID_USER_BUFFER, "null buffer of %u bytes", bytes);
    return -1;
  }
  return static_cast<int32_t>(s->write(*Engine::fromContext(context), buffer, std::min<uint32_t>(bytes, INT32_MAX)));
}

int32_t flush(QeModuleContext* context, void* stream) {
  Stream* s = streamAt(context, stream);
  return s && s->flush(*Engine::fromContext(context)) ? 1 : 0;
}

int64_t tell(QeModuleContext* context, void* stream) {
  Stream* s = streamAt(context, stream);
  return s ? s->tell(*Engine::fromContext(context)) : -1;
}

int32_t seek(QeModuleContext* context, void* stream, int64_t offset, int32_t origin) {
  Stream* s = streamAt(context, stream);
  return s && s->seek(*Engine::fromContext(context), offset, origin) ? 1 : 0;
}

void* newCountingStream(QeModuleContext* context) {
  return context ? heldInstance(newStreamObject(*Engine::fromContext(context), countingStream(), nullptr)) : nullptr;
}

void* openArchive(QeModuleContext* context, void* fs, const char* archivePath) {
  if (!context) return nullptr;
  Engine& engine = *Engine::fromContext(context);
  ObjectRecord* fileSystem = recordAs(engine, fs, QE_FileSystem, "qeFileSystem");
  if (!fileSystem || !archivePath) return nullptr;
  auto writer = std::make_unique<ArchiveWriter>(vfsOf(fileSystem), archivePath);
  if (!writer->open(engine)) return nullptr;
  ObjectRecord* object = createObject(engine, QE_ZipArchive, Construction::Default, nullptr, 0, nullptr);
  if (!object) return nullptr;
  auto* self = static_cast<ArchiveObject*>(object->instance());
  self->writer = writer.release();
  self->fileSystem = fileSystem;
  retain(fileSystem);
  retain(object);
  return object->instance();
}

int32_t commitArchive(QeModuleContext* context, void* archive) {
  if (!context) return 0;
  Engine& engine = *Engine::fromContext(context);
  ObjectRecord* record = recordAs(engine, archive, QE_ZipArchive, "qeZipArchive");
  if (!record) return 0;
  ArchiveWriter* writer = static_cast<ArchiveObject*>(archive)->writer;
  if (!writer) {
    setError(&engine, QE_INVALID_OPERATION, "the archive is not open for writing");
    return 0;
  }
  return writer->commit(engine) ? 1 : 0;
}

void* newStreamHolder(QeModuleContext* context, void* stream) {
  if (!context) return nullptr;
  ObjectRecord* object =
      createObject(*Engine::fromContext(context), QE_StreamHolder, Construction::WithArgument, nullptr, 0, stream);
  if (!object) return nullptr;
  retain(object);
  return object->instance();
}

const void* byteBufferData(QeModuleContext* context, void* buffer, uint32_t* byteCount) {
  if (!context) return nullptr;
  ObjectRecord* record = recordAs(*Engine::fromContext(context), buffer, QE_ByteBuffer, "qeByteBuffer");
  if (!record) return nullptr;
  const Bytes& bytes = *static_cast<ByteBufferObject*>(buffer)->bytes;
  if (byteCount) *byteCount = static_cast<uint32_t>(bytes.size());
  static const uint8_t kEmpty = 0;
  return bytes.empty() ? &kEmpty : bytes.data();
}

// ---- media services

void* getDefaultMediaManager(QeModuleContext* context) {
  return context ? heldInstance(defaultMediaManager(*Engine::fromContext(context))) : nullptr;
}

ObjectRecord* managerAt(QeModuleContext* context, void* object) {
  return context ? recordAs(*Engine::fromContext(context), object, QE_MediaManager, "qeMediaManager") : nullptr;
}

void* getFileSystem(QeModuleContext* context, void* mediaManager) {
  ObjectRecord* manager = managerAt(context, mediaManager);
  return manager ? static_cast<MediaManagerObject*>(mediaManager)->fileSystem->instance() : nullptr;
}

ObjectRecord* formatterAt(QeModuleContext* context, void* formatter, bool& ok) {
  ok = true;
  if (!formatter) return nullptr;
  ObjectRecord* record = recordAs(*Engine::fromContext(context), formatter, QE_PrintFormatter, "qePrintFormatter");
  ok = record != nullptr;
  return record;
}

void* load(QeModuleContext* context, void* mediaManager, const char* path, const char* mediaType, void* formatter) {
  ObjectRecord* manager = managerAt(context, mediaManager);
  bool ok;
  ObjectRecord* log = manager ? formatterAt(context, formatter, ok) : nullptr;
  ObjectRecord* loaded = nullptr;
  if (!manager || !ok || !path) return nullptr;
  return loadObject(*Engine::fromContext(context), manager, path, mediaType ? mediaType : "", log, &loaded)
             ? loaded->instance()
             : nullptr;
}

int32_t store(QeModuleContext* context, void* mediaManager, void* object, const char* path, const char* mediaType,
              void* formatter) {
  ObjectRecord* manager = managerAt(context, mediaManager);
  bool ok;
  ObjectRecord* log = manager ? formatterAt(context, formatter, ok) : nullptr;
  if (!manager || !ok || !path || !object) return 0;
  return storeObject(*Engine::fromContext(context), manager, ObjectRecord::of(object), path,
                     mediaType ? mediaType : "", log)
             ? 1
             : 0;
}

const QeMediaHandlerSpec* findHandlerService(QeModuleContext* context, void* mediaManager, const char* mediaType,
                                             const char* path) {
  if (!managerAt(context, mediaManager)) return nullptr;
  Engine& engine = *Engine::fromContext(context);
  const QeMediaHandlerSpec* spec = mediaType && *mediaType ? findHandler(engine, mediaType, "", 0) : nullptr;
  return spec ? spec : findHandler(engine, "", path ? path : "", 0);
}

int32_t registerHandlerService(QeModuleContext* context, const QeMediaHandlerSpec* spec) {
  return context && registerHandler(*Engine::fromContext(context), spec) ? 1 : 0;
}

}  // namespace

const QeFileServices kFileServices = {
    getDefaultFileSystem, mkdir, getTempDir, open, exists, isDirectory, size, copy, unlink, rename, rmdir, find, stat,
    computeHash, normalizePath, isValidPath, appendPath, read, write, flush, tell, seek, newCountingStream, openArchive,
    commitArchive, newStreamHolder, holder::read, holder::write, holder::pad, holder::skip, holder::chunkNext,
    holder::chunkSkipRest, holder::chunkBegin, holder::chunkEnd, byteBufferData,
};

const QeMediaServices kMediaServices = {getDefaultMediaManager, getFileSystem, load, store, findHandlerService,
                                        registerHandlerService};

}  // namespace qecore::io
