// Open files as the core sees them: one abstract stream with 64-bit positions, whatever lies behind it
// (a file descriptor, bytes in memory, a host driver, or nothing but a count).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qe/fs.h"
#include "kernel/core.h"

namespace qecore::io {

using Bytes = std::vector<uint8_t>;

// Failures are reported on the engine and answered as -1 or false.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual int64_t read(Engine& engine, void* buffer, size_t size) = 0;
  virtual int64_t write(Engine& engine, const void* buffer, size_t size) = 0;
  virtual bool flush(Engine& engine) = 0;
  virtual int64_t tell(Engine& engine) = 0;
  virtual bool seek(Engine& engine, int64_t offset, int32_t origin) = 0;
  // Once, when the last reference goes; what is written and not yet flushed goes out here.
  virtual bool close(Engine& engine) { return flush(engine); }
  // Room for `size` more bytes written; only a hint, for streams that keep their bytes.
  virtual void expect(size_t) {}
  // Hands the whole content over without a copy and leaves the stream empty; false where the stream
  // keeps no bytes of its own (read it instead).
  virtual bool takeAll(Bytes&) { return false; }
};

// A file descriptor, closed with the stream.
std::unique_ptr<Stream> fileStream(int fd, bool writable);

// Bytes in memory. A writable one hands its whole content to `save` on flush and close, when changed.
using SaveFn = std::function<bool(Engine&, const Bytes&)>;
// `changed` makes the first flush save even without a write (a file opened to be emptied).
std::unique_ptr<Stream> memoryStream(Bytes bytes, bool writable, SaveFn save = nullptr, bool changed = false);

// Keeps nothing; its position is the number of bytes written.
std::unique_ptr<Stream> countingStream();

// A stream of a mounted host driver.
std::unique_ptr<Stream> driverStream(void* stream, const QeDriverStreamFunctions* functions);

// Reads to the end.
bool readRest(Engine& engine, Stream& stream, Bytes& out);
bool writeAll(Engine& engine, Stream& stream, const void* bytes, size_t size);

// Reports the last system error for a path.
void reportSystemError(Engine& engine, const char* what, const std::string& path, int error);

}  // namespace qecore::io
