// What the kernel reaches of the file part.
#include <cstring>

#include "kernel/entry.h"
#include "io.h"
#include "objects.h"
#include "path.h"

namespace qecore::io {

extern const QeTypeDescriptor kFileSystemDescriptor, kFileSystemInterfaceDescriptor, kFileStreamDescriptor,
    kFileStreamInterfaceDescriptor, kFileMapDescriptor, kFileMapInterfaceDescriptor, kZipArchiveDescriptor,
    kZipExtractorDescriptor, kZipExtractorInterfaceDescriptor, kByteBufferDescriptor, kMediaManagerDescriptor,
    kMediaManagerInterfaceDescriptor, kMediaHandlerDescriptor, kMediaHandlerInterfaceDescriptor,
    kMediaHandlerIteratorDescriptor, kMediaHandlerIteratorInterfaceDescriptor, kCodecBaseDescriptor,
    kLexerBaseDescriptor, kParserBaseDescriptor, kStreamHolderDescriptor, kBinaryJsonDescriptor;

namespace {

const QeTypeDescriptor* const kDescriptors[] = {
    &kFileSystemDescriptor,         &kFileSystemInterfaceDescriptor,
    &kFileStreamDescriptor,         &kFileStreamInterfaceDescriptor,
    &kFileMapDescriptor,            &kFileMapInterfaceDescriptor,
    &kZipArchiveDescriptor,         &kZipExtractorDescriptor,
    &kZipExtractorInterfaceDescriptor, &kByteBufferDescriptor,
    &kMediaManagerDescriptor,       &kMediaManagerInterfaceDescriptor,
    &kMediaHandlerDescriptor,       &kMediaHandlerInterfaceDescriptor,
    &kMediaHandlerIteratorDescriptor, &kMediaHandlerIteratorInterfaceDescriptor,
    &kCodecBaseDescriptor,          &kLexerBaseDescriptor,
    &kParserBaseDescriptor,         &kStreamHolderDescriptor,
    &kBinaryJsonDescriptor,
};

uint32_t writeToStream(const void* bytes, uint32_t byteCount, void* parameter) {
  auto* stream = static_cast<ObjectRecord*>(parameter);
  const int64_t put = streamOf(stream).write(*stream->engine, bytes, byteCount);
  return put < 0 ? 0 : static_cast<uint32_t>(put);
}

}  // namespace
}  // namespace qecore::io

namespace qecore {

using namespace io;

const DescriptorList kIoDescriptors = {kDescriptors, sizeof kDescriptors / sizeof kDescriptors[0]};
const QeFileServices* fileServices() { return &kFileServices; }
const QeMediaServices* mediaServices() { return &kMediaServices; }

_qeReference* loadObjectFromFile(Engine& engine, _qeReference* charset, const _qeString* path,
                                 const _qeString* mediaType) {
  std::string pathText, typeText;
  if (!textFromClient(engine, charset, path, pathText) ||
      (mediaType && !textFromClient(engine, charset, mediaType, typeText)))
    return nullptr;
  ObjectRecord* manager = defaultMediaManager(engine);
  ObjectRecord* loaded = nullptr;
  if (!manager || !loadObject(engine, manager, pathText, typeText, nullptr, &loaded)) return nullptr;
  return newReference(engine, loaded, true);
}

bool storeObjectToFile(Engine& engine, _qeReference* object, _qeReference* charset, const _qeString* path,
                       const _qeString* mediaType) {
  ObjectRecord* target = resolve(engine, object);
  std::string pathText, typeText;
  if (!target || !textFromClient(engine, charset, path, pathText) ||
      (mediaType && !textFromClient(engine, charset, mediaType, typeText)))
    return false;
  ObjectRecord* manager = defaultMediaManager(engine);
  return manager && storeObject(engine, manager, target, pathText, typeText, nullptr);
}

bool defaultMediaManagerProperty(Engine& engine, void* buffer, int32_t byteSize) {
  if (!buffer || byteSize != static_cast<int32_t>(sizeof(_qeReference*))) {
    setError(&engine, QE_INVALID_USER_BUFFER, "the default media manager takes %zu bytes, not %d",
             sizeof(_qeReference*), byteSize);
    return false;
  }
  ObjectRecord* manager = defaultMediaManager(engine);
  _qeReference* reference = manager ? newReference(engine, manager, false) : nullptr;
  std::memcpy(buffer, &reference, sizeof reference);
  return reference != nullptr;
}

bool streamWriter(Engine& engine, _qeReference* stream, QeWriteFn* write, void** parameter) {
  ObjectRecord* record = resolveAs(engine, stream, QE_FileStream, "qeFileStream");
  if (!record) return false;
  retain(record);
  *write = writeToStream;
  *parameter = record;
  return true;
}

bool isStreamWriter(QeWriteFn write) { return write == writeToStream; }

void releaseStreamWriter(void* parameter) {
  if (parameter) release(static_cast<ObjectRecord*>(parameter));
}

}  // namespace qecore
