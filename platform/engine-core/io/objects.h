// The engine objects of the file part: their instances, and what the parts of the core share of them.
#pragma once

#include <string>
#include <vector>

#include "qe/fs.h"
#include "stream.h"
#include "vfs.h"
#include "zip.h"

namespace qecore::io {

struct FileSystemObject {
  QeObjectHeader header;
  Vfs* vfs;
};

struct FileStreamObject {
  QeObjectHeader header;
  Stream* stream;
  ObjectRecord* owner;  // held: the file system or archive the stream's bytes go back to
};

struct ArchiveObject {
  QeObjectHeader header;
  ArchiveWriter* writer;  // opened for writing
  ZipReader* reader;      // read over a stream
  ObjectRecord* fileSystem;  // held
};

struct MediaManagerObject {
  QeObjectHeader header;
  ObjectRecord* fileSystem;  // held
};

struct MediaHandlerObject {
  QeObjectHeader header;
  const QeMediaHandlerSpec* spec;
};

struct ByteBufferObject {
  QeObjectHeader header;
  Bytes* bytes;
};

// A new stream object (held once, for the caller) over `stream`; `owner` is held by it when given.
ObjectRecord* newStreamObject(Engine& engine, std::unique_ptr<Stream> stream, ObjectRecord* owner);
// The instance behind a module's object pointer when it is of the type; reported otherwise.
ObjectRecord* recordAs(Engine& engine, const void* instance, int32_t typeId, const char* what);
Vfs& vfsOf(ObjectRecord* fileSystem);
Stream& streamOf(ObjectRecord* stream);

// The engine's default media manager (created on first use, lives as long as the engine; not held for
// the caller) and the handlers that every media manager knows.
ObjectRecord* defaultMediaManager(Engine& engine);
bool loadObject(Engine& engine, ObjectRecord* mediaManager, const std::string& path, const std::string& mediaType,
                ObjectRecord* formatter, ObjectRecord** loaded);
bool storeObject(Engine& engine, ObjectRecord* mediaManager, ObjectRecord* object, const std::string& path,
                 const std::string& mediaType, ObjectRecord* formatter);
const QeMediaHandlerSpec* findHandler(Engine& engine, const std::string& mediaType, const std::string& path,
                                      int32_t objectType);
bool registerHandler(Engine& engine, const QeMediaHandlerSpec* spec);
std::vector<const QeMediaHandlerSpec*> handlers(Engine& engine);

extern const QeTypeDescriptor* const kIoDescriptorArray[];
extern const size_t kIoDescriptorCount;

}  // namespace qecore::io
