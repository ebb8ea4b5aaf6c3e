// QE_ZipArchive (225): an archive read over an open file (made only when the archive is readable), or
// opened for writing through the file services; and the zip extractor (208, QE_IZipExtractor 218).
#include <cerrno>
#include <new>
#include <sys/stat.h>

#include "kernel/alloc_seam.h"
#include "kernel/entry.h"
#include "io.h"
#include "objects.h"
#include "path.h"

namespace qecore::io {
namespace {

// What one extraction may write at most, in bytes.
constexpr uint64_t kExtractionCap = uint64_t{1} << 30;

int32_t constructArchive(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  Engine& engine = *Engine::fromContext(context);
  if (byteSize != static_cast<int32_t>(sizeof(QeZipArchiveParameters)) || !parameters) {
    setError(&engine, QE_NO_SUCH_CONSTRUCTOR, "a zip archive takes a block of %zu bytes",
             sizeof(QeZipArchiveParameters));
    return 0;
  }
  ObjectRecord* stream =
      resolveAs(engine, static_cast<const QeZipArchiveParameters*>(parameters)->stream, QE_FileStream, "qeFileStream");
  if (!stream) return 0;
  Bytes bytes;
  if (!streamOf(stream).seek(engine, 0, QE_SEEK_BEG) || !readRest(engine, streamOf(stream), bytes)) return 0;
  std::unique_ptr<ZipReader> reader = ZipReader::fromBytes(engine, std::move(bytes), true);
  if (!reader) return 0;
  auto* self = static_cast<ArchiveObject*>(object);
  self->reader = reader.release();
  return baseConstruct(context, object);
}

void destroyArchive(QeModuleContext* context, void* object) {
  auto* self = static_cast<ArchiveObject*>(object);
  delete self->writer;  // released without commit: the archive stays as it was
  delete self->reader;
  self->writer = nullptr;
  self->reader = nullptr;
  if (self->fileSystem) release(self->fileSystem);
  self->fileSystem = nullptr;
  baseDestroy(context, object);
}

uint32_t archiveSize() { return sizeof(ArchiveObject); }
const QeConstructorTable kArchiveConstructors = {baseConstruct, nullptr, constructArchive, nullptr};
const QeMethodTableHeader kArchiveMethods = {destroyArchive, nullptr};
const QeClassRecord kArchiveClass = {archiveSize, &kArchiveMethods, &kArchiveConstructors, nullptr, nullptr, nullptr};

// ---- the extractor

struct ZipExtractorObject {
  QeObjectHeader header;
  ObjectRecord* fileSystem;  // held
  std::string* archive;
  std::string* destination;
  ZipReader* reader;
  int32_t index;
};

void destroyExtractor(QeModuleContext* context, void* object) {
  auto* self = static_cast<ZipExtractorObject*>(object);
  delete self->archive;
  delete self->destination;
  delete self->reader;
  if (self->fileSystem) release(self->fileSystem);
  baseDestroy(context, object);
}

int32_t constructExtractor(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  Engine& engine = *Engine::fromContext(context);
  if (byteSize != static_cast<int32_t>(sizeof(QeZipExtractorParameters)) || !parameters) {
    setError(&engine, QE_NO_SUCH_CONSTRUCTOR, "a zip extractor takes a block of %zu bytes",
             sizeof(QeZipExtractorParameters));
    return 0;
  }
  const auto* block = static_cast<const QeZipExtractorParameters*>(parameters);
  ObjectRecord* fs = resolveAs(engine, block->fileSystem, QE_FileSystem, "qeFileSystem");
  std::string archive, destination;
  const _qeString archiveText{block->archive, block->archiveByteCount};
  const _qeString destinationText{block->destination, block->destinationByteCount};
  if (!fs || !textFromClient(engine, block->charset, &archiveText, archive) ||
      !textFromClient(engine, block->charset, &destinationText, destination))
    return 0;
  bool missing = false;
  std::unique_ptr<ZipReader> reader = ZipReader::open(engine, vfsOf(fs), archive, missing);
  if (!reader) {
    if (missing) setError(&engine, QE_NO_SUCH_FILE, "no archive \"%s\"", archive.c_str());
    return 0;
  }
  auto* self = static_cast<ZipExtractorObject*>(object);
  self->archive = new (qecore::seamed) std::string(std::move(archive));
  self->destination = new (qecore::seamed) std::string(std::move(destination));
  if (!self->archive || !self->destination) {
    delete self->archive;
    delete self->destination;
    setError(&engine, QE_OUT_OF_MEMORY, "cannot allocate a zip extractor");
    return 0;
  }
  self->reader = reader.release();
  self->fileSystem = fs;
  retain(fs);
  return baseConstruct(context, object);
}

ZipExtractorObject* enterExtractor(_qeReference* engineHandle, _qeReference* zip, Engine** engine) {
  *engine = enter(engineHandle);
  ObjectRecord* record = *engine ? resolveAs(**engine, zip, QE_ZipExtractor, "qeZipExtractor") : nullptr;
  return record ? static_cast<ZipExtractorObject*>(record->instance()) : nullptr;
}

// No part of the destination may be a symbolic link: writing through one could leave the folder.
bool noLinkOnTheWay(Engine& engine, Vfs& vfs, const std::string& root, const std::string& name) {
  Node node;
  if (!vfs.resolve(engine, root, node)) return false;
  if (node.kind != Node::Plain) return true;
  std::string at = node.path;
  size_t start = 0;
  while (start < name.size()) {
    const size_t slash = name.find('/', start);
    at = joinPath(at, name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    struct stat info;
    if (::lstat(at.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      setError(&engine, QE_INVALID_ARGUMENT, "\"%s\" is a symbolic link; nothing is extracted through it", at.c_str());
      return false;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

int32_t extract(_qeReference* engineHandle, _qeReference* zip) {
  Engine* engine;
  ZipExtractorObject* self = enterExtractor(engineHandle, zip, &engine);
  if (!self) return 0;
  const ZipReader& reader = *self->reader;
  // Everything is checked before anything is written.
  if (!reader.unsafeNames().empty()) {
    setError(engine, QE_INVALID_ARGUMENT, "archive entry \"%s\" would leave the destination; nothing is extracted",
             reader.unsafeNames().front().c_str());
    return 0;
  }
  uint64_t total = 0;
  for (const std::string& name : reader.names()) {
    const int64_t size = name.back() == '/' ? 0 : reader.size(name);
    if (size < 0 || (total += static_cast<uint64_t>(size)) > kExtractionCap) {
      setError(engine, QE_LIMIT_EXCEEDED, "the archive holds more than %llu bytes; nothing is extracted",
               static_cast<unsigned long long>(kExtractionCap));
      return 0;
    }
  }
  Vfs& vfs = vfsOf(self->fileSystem);
  if (!vfs.mkdir(*engine, *self->destination, QE_MKDIR_PARENTS)) return 0;
  for (self->index = 0; self->index < static_cast<int32_t>(reader.names().size()); ++self->index) {
    std::string name = reader.names()[static_cast<size_t>(self->index)];
    const bool folder = name.back() == '/';
    if (folder) name.pop_back();
    const std::string path = joinPath(*self->destination, name);
    Bytes bytes;
    if (!noLinkOnTheWay(*engine, vfs, *self->destination, name)) return 0;
    if (folder ? !vfs.mkdir(*engine, path, QE_MKDIR_PARENTS)
               : !(vfs.mkdir(*engine, path, QE_MKDIR_PARENTS | QE_MKDIR_IGNORE_LAST_COMPONENT) &&
                   reader.read(*engine, name, bytes) && vfs.replaceFile(*engine, path, bytes)))
      return 0;
  }
  return 1;
}

int32_t getEntryCount(_qeReference* engineHandle, _qeReference* zip) {
  Engine* engine;
  ZipExtractorObject* self = enterExtractor(engineHandle, zip, &engine);
  return self ? static_cast<int32_t>(self->reader->names().size() + self->reader->unsafeNames().size()) : -1;
}

int32_t getEntryIndex(_qeReference* engineHandle, _qeReference* zip) {
  Engine* engine;
  ZipExtractorObject* self = enterExtractor(engineHandle, zip, &engine);
  return self ? self->index : -1;
}

int32_t getEntryPathname(_qeReference* engineHandle, _qeReference* zip, _qeReference*, _qeString* result) {
  Engine* engine;
  ZipExtractorObject* self = enterExtractor(engineHandle, zip, &engine);
  if (!self) return 0;
  const auto& names = self->reader->names();
  if (self->index < 0 || static_cast<size_t>(self->index) >= names.size()) {
    setError(engine, QE_INDEX_OUT_OF_BOUNDS, "entry %d of %zu", self->index, names.size());
    return 0;
  }
  return textToClient(*engine, names[static_cast<size_t>(self->index)], result) ? 1 : 0;
}

const QeIZipExtractor kExtractorApi = {extract, getEntryCount, getEntryIndex, getEntryPathname};

const void* extractorInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IZipExtractor ? QE_INTERFACE_API_TABLE : nullptr;
}

uint32_t extractorSize() { return sizeof(ZipExtractorObject); }
const QeConstructorTable kExtractorConstructors = {nullptr, nullptr, constructExtractor, nullptr};
const QeMethodTableHeader kExtractorMethods = {destroyExtractor, nullptr};
const QeClassRecord kExtractorClass = {extractorSize, &kExtractorMethods, &kExtractorConstructors,
                                       extractorInterface, nullptr, nullptr};

}  // namespace

extern const QeTypeDescriptor kZipArchiveDescriptor = {
    QE_KIND_TYPE, 0, QE_ZipArchive, QE_UserObjectBase, -1, &kArchiveClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT,
    0};
extern const QeTypeDescriptor kZipExtractorDescriptor = {
    QE_KIND_TYPE, 0, QE_ZipExtractor, QE_UserObjectBase, -1, &kExtractorClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kZipExtractorInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IZipExtractor, -1, -1, nullptr, &kExtractorApi, nullptr, nullptr, QE_TYPE_FORMAT,
    0};

}  // namespace qecore::io
