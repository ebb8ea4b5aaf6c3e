// What the kernel reaches of the file part: its descriptors, its service tables, the file functions of
// the qe interface and the print formatter's form over a file stream.
#pragma once

#include "kernel/builtin/builtin.h"
#include "qe/fs.h"

namespace qecore {

extern const DescriptorList kIoDescriptors;
namespace io {
extern const QeFileServices kFileServices;
extern const QeMediaServices kMediaServices;
}  // namespace io
const QeFileServices* fileServices();
const QeMediaServices* mediaServices();

_qeReference* loadObjectFromFile(Engine& engine, _qeReference* charset, const _qeString* path,
                                 const _qeString* mediaType);
bool storeObjectToFile(Engine& engine, _qeReference* object, _qeReference* charset, const _qeString* path,
                       const _qeString* mediaType);
// Type property 0 of QE_MediaManager: a new reference to the default media manager.
bool defaultMediaManagerProperty(Engine& engine, void* buffer, int32_t byteSize);

// A print formatter over an open file: the write function and its parameter (the stream, held until
// releaseStreamWriter).
bool streamWriter(Engine& engine, _qeReference* stream, QeWriteFn* write, void** parameter);
void releaseStreamWriter(void* parameter);
bool isStreamWriter(QeWriteFn write);

}  // namespace qecore
